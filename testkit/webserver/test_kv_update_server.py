#!/usr/bin/env python3
"""Checks the local web-update server the HTTP tests rely on: routes, generated
and cut-short bodies, the request log, the authenticating proxy, and that it
stops by itself."""

import base64
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
import kv_update_server  # noqa: E402


def start(state, name, *args):
    port_file = os.path.join(state, name + ".port")
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "kv_update_server.py"), "--port", "0",
                             "--port-file", port_file, "--request-log", os.path.join(state, name + ".jsonl"), *args],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(port_file):
            with open(port_file) as f:
                return proc, int(f.read())
        time.sleep(0.05)
    proc.kill()
    raise RuntimeError("server did not start")


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.state = tempfile.mkdtemp(prefix="kvws-")
        cls.site, cls.port = start(cls.state, "site", "--config", os.path.join(HERE, "test-site.json"))
        cls.proxy, cls.proxy_port = start(cls.state, "proxy", "--proxy", "--proxy-user", "u", "--proxy-password", "p")

    @classmethod
    def tearDownClass(cls):
        for proc in (cls.site, cls.proxy):
            proc.terminate()
            proc.wait(5)
        shutil.rmtree(cls.state, ignore_errors=True)

    def get(self, path, port=None, headers=None, timeout=10):
        conn = http.client.HTTPConnection("127.0.0.1", port or self.port, timeout=timeout)
        conn.request("GET", path, headers=headers or {})
        reply = conn.getresponse()
        return reply, reply.read()

    def test_files_routes_and_missing_paths(self):
        reply, body = self.get("/projectSetup/api/installers.json?x=1")
        self.assertEqual(reply.status, 200)
        self.assertEqual(json.loads(body)["installerUrl"], "kelvoraInstaller.zip")
        reply, body = self.get("/err500/projectSetup/api/installers.json")
        self.assertEqual((reply.status, body), (500, b"Internal Server Error"))
        self.assertEqual(self.get("/../../etc/passwd")[0].status, 404)
        reply, _ = self.get("/redirect/installers.json")
        self.assertEqual((reply.status, reply.getheader("Location")), (302, "/projectSetup/api/installers.json"))

    def test_generated_and_cut_short_bodies(self):
        _, body = self.get("/webupdate2/2025/morvel.dat")
        self.assertEqual(len(body), 6000000)
        self.assertTrue(all(body[i] == kv_update_server.generated_byte(i) for i in range(0, 6000000, 997)))
        with self.assertRaises(http.client.IncompleteRead) as cut:
            self.get("/webupdate2/2025/truncated.dat")
        self.assertEqual(len(cut.exception.partial), 50000)

    def test_a_chunked_body_goes_beyond_the_length_its_head_announced(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("HEAD", "/webupdate2/2025/oversize.dat")
        reply = conn.getresponse()
        reply.read()
        self.assertEqual(reply.getheader("Content-Length"), "203")
        conn.close()
        reply, body = self.get("/webupdate2/2025/oversize.dat")
        self.assertEqual((reply.getheader("Transfer-Encoding"), reply.getheader("Content-Length")), ("chunked", None))
        self.assertEqual(body, kv_update_server.generated_bytes(0, 5000))

    def test_a_chunked_route_can_be_set_on_the_command_line(self):
        args = kv_update_server.parse_args(["--generate", "/w/x.dat=10", "--chunked", "/w/x.dat"])
        self.assertEqual(kv_update_server.build_settings(args).routes["/w/x.dat"], {"generate": 10, "chunked": True})

    def test_a_delayed_answer_outlasts_a_short_time_out(self):
        with self.assertRaises(OSError):
            self.get("/slow/projectSetup/api/installers.json", timeout=0.2)

    def test_a_trickle_sends_one_byte_at_a_time(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("GET", "/webupdate2/2025/trickle.dat")
        reply = conn.getresponse()
        self.assertEqual((reply.status, reply.getheader("Content-Length")), (200, "100000"))
        first = reply.read(1)
        second = reply.read(1)
        self.assertEqual(first + second, kv_update_server.generated_bytes(0, 2))
        # The next byte is a pause away.
        conn.sock.settimeout(0.05)
        with self.assertRaises(OSError):
            reply.read(1)
        conn.close()

    def test_a_silent_body_stops_after_its_first_bytes_and_lets_the_client_go(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("GET", "/webupdate2/2025/silent.dat")
        reply = conn.getresponse()
        self.assertEqual(reply.getheader("Content-Length"), "100000")
        self.assertEqual(reply.read(100), kv_update_server.generated_bytes(0, 100))
        conn.sock.settimeout(0.5)
        with self.assertRaises(OSError):
            reply.read(1)
        conn.close()
        # The server serves on once the silent client has gone.
        self.assertEqual(self.get("/webupdate2/2025/data1.dat")[0].status, 200)

    def test_requests_are_logged(self):
        self.get("/webupdate2/2025/data1.dat?logged=1", headers={"X-Proba": "igen"})
        with open(os.path.join(self.state, "site.jsonl"), encoding="utf-8") as f:
            entries = [json.loads(line) for line in f]
        entry = [e for e in entries if e["path"].endswith("logged=1")][-1]
        self.assertEqual((entry["method"], entry["headers"]["X-Proba"]), ("GET", "igen"))

    def test_the_proxy_wants_its_user(self):
        target = "http://127.0.0.1:%d/webupdate2/2025/data1.dat" % self.port
        self.assertEqual(self.get(target, port=self.proxy_port)[0].status, 407)
        wrong = {"Proxy-Authorization": "Basic " + base64.b64encode(b"u:x").decode()}
        self.assertEqual(self.get(target, port=self.proxy_port, headers=wrong)[0].status, 407)
        right = {"Proxy-Authorization": "Basic " + base64.b64encode(b"u:p").decode()}
        reply, body = self.get(target, port=self.proxy_port, headers=right)
        self.assertEqual((reply.status, body), (200, b"data1 of 2025\r\n"))
        self.assertEqual(self.get("http://example.com/", port=self.proxy_port, headers=right)[0].status, 403)

    def test_an_idle_server_stops_by_itself(self):
        proc, _ = start(self.state, "idle", "--idle-timeout", "0.3")
        self.assertEqual(proc.wait(5), 0)


if __name__ == "__main__":
    unittest.main()
