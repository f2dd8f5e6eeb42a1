#!/usr/bin/env python3
"""A web-update server on this machine, for the tests and the main job.

Serves a folder tree (the web-update site: projectSetup/api/installers.json,
webupdate2/<year>/download.inf and the year's files) on 127.0.0.1 and no other
address. Per-path routes override the tree: another status, a literal or
generated body, a delay before the answer, a slow (chunked-in-time) body, a
trickle (one byte every few seconds), a body that falls silent after its first
bytes until the client goes away, or a body cut short of its announced
Content-Length. Every request is written to a
request log as one JSON line (method, path, headers, body length).

In proxy mode the server is an HTTP proxy with basic authentication: a request
in absolute form without the right Proxy-Authorization is answered 407; one
with it is forwarded to its target, which must be 127.0.0.1 or localhost.

It stops by itself after an idle time and after an overall time.

Configuration: a JSON file (--config) and/or command-line options:
  {"root": "site", "routes": {"/path": {"status": 500, "body": "...",
   "generate": 1000000, "content_type": "text/plain", "headers": {"X": "1"},
   "delay": 0.5, "chunk": 4096, "chunk_delay": 0.01, "truncate_after": 1000,
   "trickle": 2.0, "silent_after": 100, "silent_for": 600, "chunked": true,
   "head_length": 203}}}
"trickle" sends the body a byte at a time, that many seconds apart.
"silent_after" sends that many body bytes, then nothing until the client
closes the connection (at most "silent_for" seconds, then the rest follows).
"chunked" sends the body in chunked transfer coding without a length (a HEAD
still announces "head_length", default the body's size).
"root" is relative to the configuration file. Generated bodies are the bytes
generated_byte(i) for i = 0 .. size-1.
"""

import argparse
import base64
import http.client
import http.server
import json
import os
import posixpath
import signal
import socket
import sys
import threading
import time
import urllib.parse

LOOPBACK_HOSTS = {"127.0.0.1", "localhost"}
HOP_BY_HOP = {"connection", "keep-alive", "proxy-authorization", "proxy-authenticate", "proxy-connection", "te",
              "trailers", "transfer-encoding", "upgrade"}


def generated_byte(i):
    """The generated body pattern; tests compute the same bytes."""
    return (i * 131 + (i >> 8) + (i >> 16) * 7) & 0xFF


_BLOCK = bytes((i * 131 + (i >> 8)) & 0xFF for i in range(65536))
_SHIFTS = [bytes((b + k) & 0xFF for b in range(256)) for k in range(256)]


def generated_bytes(start, count):
    """generated_byte(i) for i in start .. start+count-1, a 64 KiB block at a time."""
    out = bytearray()
    i = start
    end = start + count
    while i < end:
        block, offset = divmod(i, 65536)
        n = min(65536 - offset, end - i)
        out += _BLOCK[offset:offset + n].translate(_SHIFTS[(block * 7) & 0xFF])
        i += n
    return bytes(out)


class Settings:
    def __init__(self):
        self.root = None
        self.routes = {}
        self.request_log = None
        self.proxy = False
        self.proxy_user = None
        self.proxy_password = None
        self.log_lock = threading.Lock()
        self.last_activity = time.monotonic()
        self.active = 0
        self.activity_lock = threading.Lock()


def route_option(text, convert):
    path, sep, value = text.partition("=")
    if not sep or not path.startswith("/"):
        raise argparse.ArgumentTypeError("expected /PATH=VALUE, got %r" % text)
    return path, convert(value)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "KvUpdateServer/1"
    settings = None  # set by main

    def log_message(self, fmt, *args):
        pass

    # --- every verb goes through one entry ---
    def do_GET(self):
        self.handle_any()

    do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_GET

    def handle_any(self):
        s = self.settings
        with s.activity_lock:
            s.active += 1
            s.last_activity = time.monotonic()
        try:
            body = self.read_body()
            proxied = "://" in self.path
            self.write_log(body, proxied)
            if s.proxy:
                self.handle_proxy(body, proxied)
            elif proxied:
                self.answer(400, b"absolute-form requests need proxy mode\n", "text/plain")
            else:
                self.handle_site(body)
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            self.close_connection = True
        finally:
            with s.activity_lock:
                s.active -= 1
                s.last_activity = time.monotonic()

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def write_log(self, body, proxied):
        s = self.settings
        if not s.request_log:
            return
        headers = {}
        for name, value in self.headers.items():
            headers[name] = headers[name] + ", " + value if name in headers else value
        entry = {"time": time.time(), "method": self.command, "path": self.path, "headers": headers,
                 "body_length": len(body), "body": body[:4096].decode("utf-8", "replace"), "proxied": proxied}
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with s.log_lock:
            with open(s.request_log, "a", encoding="utf-8") as f:
                f.write(line)

    def answer(self, status, body, content_type, extra_headers=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra_headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    # --- the site ---
    def handle_site(self, body):
        path = urllib.parse.urlsplit(self.path).path
        route = self.settings.routes.get(path)
        if route is not None:
            self.serve_route(route)
            return
        file_name = self.file_for(path)
        if file_name and os.path.isfile(file_name):
            if self.command in ("GET", "HEAD"):
                with open(file_name, "rb") as f:
                    data = f.read()
                self.answer(200, data, content_type_for(file_name))
            else:
                self.answer(200, body, "text/plain; charset=utf-8", {"X-Echo-Method": self.command})
            return
        if self.command in ("POST", "PUT", "PATCH", "DELETE", "OPTIONS"):
            self.answer(200, body, "text/plain; charset=utf-8", {"X-Echo-Method": self.command})
            return
        self.answer(404, b"<html><body><h1>404 Not Found</h1></body></html>\n", "text/html; charset=utf-8")

    def file_for(self, url_path):
        root = self.settings.root
        if not root:
            return None
        clean = posixpath.normpath(urllib.parse.unquote(url_path))
        parts = [p for p in clean.split("/") if p and p not in (".", "..")]
        return os.path.join(root, *parts) if parts else None

    def serve_route(self, route):
        delay = float(route.get("delay", 0))
        if delay > 0:
            time.sleep(delay)
        status = int(route.get("status", 200))
        if "generate" in route:
            size = int(route["generate"])
            data = None
        else:
            data = route.get("body", "").encode("utf-8")
            size = len(data)
        content_type = route.get("content_type", "application/octet-stream" if data is None else
                                 "text/plain; charset=utf-8")
        chunked = bool(route.get("chunked")) and self.command != "HEAD"
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(route.get("head_length", size) if self.command == "HEAD" else size))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        truncate = route.get("truncate_after")
        if truncate is not None:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD":
            return
        if chunked:
            self.send_chunked(data, size, int(route.get("chunk", 65536)))
            return
        limit = size if truncate is None else min(size, int(truncate))
        chunk = int(route.get("chunk", 65536))
        chunk_delay = float(route.get("chunk_delay", 0))
        if "trickle" in route:
            chunk, chunk_delay = 1, float(route["trickle"])
        silent_after = route.get("silent_after")
        sent = 0
        while sent < limit:
            if silent_after is not None and sent == int(silent_after):
                if self.hold_silence(float(route.get("silent_for", 600))):
                    return
            n = min(chunk, limit - sent)
            if silent_after is not None and sent < int(silent_after):
                n = min(n, int(silent_after) - sent)
            piece = generated_bytes(sent, n) if data is None else data[sent:sent + n]
            self.wfile.write(piece)
            self.wfile.flush()
            sent += n
            if chunk_delay > 0 and sent < limit:
                time.sleep(chunk_delay)
        if truncate is not None:
            # Announced more than was sent: end the connection now.
            self.close_connection = True
            self.wfile.flush()
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def send_chunked(self, data, size, chunk):
        """The body in chunked transfer coding, no length announced; stops
        early when the client goes away."""
        sent = 0
        try:
            while sent < size:
                n = min(chunk, size - sent)
                piece = generated_bytes(sent, n) if data is None else data[sent:sent + n]
                self.wfile.write(b"%x\r\n" % n + piece + b"\r\n")
                sent += n
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            self.close_connection = True

    def hold_silence(self, seconds):
        """Sends nothing for up to `seconds`; True when the client went away
        meanwhile (the connection then ends)."""
        self.wfile.flush()
        self.connection.settimeout(0.1)
        end = time.monotonic() + seconds
        try:
            while time.monotonic() < end:
                try:
                    if self.connection.recv(4096) == b"":
                        self.close_connection = True
                        return True
                except socket.timeout:
                    continue
        except OSError:
            self.close_connection = True
            return True
        finally:
            try:
                self.connection.settimeout(None)
            except OSError:
                pass
        return False

    # --- proxy mode ---
    def handle_proxy(self, body, proxied):
        if not proxied:
            self.answer(400, b"a proxy takes absolute-form requests only\n", "text/plain")
            return
        if not self.proxy_authorized():
            self.answer(407, b"<html><body>407 Proxy Authentication Required</body></html>\n",
                        "text/html; charset=utf-8", {"Proxy-Authenticate": 'Basic realm="kelvora-proxy"'})
            return
        target = urllib.parse.urlsplit(self.path)
        if target.scheme != "http" or target.hostname not in LOOPBACK_HOSTS:
            self.answer(403, b"this proxy reaches 127.0.0.1 only\n", "text/plain")
            return
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
        upstream = http.client.HTTPConnection("127.0.0.1", target.port or 80, timeout=60)
        try:
            path = target.path or "/"
            if target.query:
                path += "?" + target.query
            upstream.request(self.command, path, body=body or None, headers=headers)
            reply = upstream.getresponse()
            self.send_response(reply.status, reply.reason)
            for name, value in reply.getheaders():
                if name.lower() not in HOP_BY_HOP:
                    self.send_header(name, value)
            self.end_headers()
            if self.command == "HEAD":
                return
            while True:
                piece = reply.read(65536)
                if not piece:
                    break
                self.wfile.write(piece)
        finally:
            upstream.close()

    def proxy_authorized(self):
        s = self.settings
        if s.proxy_user is None:
            return True
        expected = "Basic " + base64.b64encode(
            ("%s:%s" % (s.proxy_user, s.proxy_password or "")).encode("utf-8")).decode("ascii")
        return self.headers.get("Proxy-Authorization", "") == expected


def content_type_for(file_name):
    ext = os.path.splitext(file_name)[1].lower()
    return {".json": "application/json; charset=utf-8", ".inf": "text/plain", ".txt": "text/plain; charset=utf-8",
            ".zip": "application/zip"}.get(ext, "application/octet-stream")


def write_atomically(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(tmp, path)


def parse_args(argv):
    p = argparse.ArgumentParser(description="Local web-update server for tests (127.0.0.1 only).")
    p.add_argument("--root", help="folder tree to serve")
    p.add_argument("--config", help="JSON configuration file")
    p.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    p.add_argument("--port-file", help="file that receives the port")
    p.add_argument("--pid-file", help="file that receives the process id")
    p.add_argument("--request-log", help="JSON-lines file of the requests")
    p.add_argument("--status", action="append", default=[], type=lambda t: route_option(t, int),
                   metavar="/PATH=CODE")
    p.add_argument("--body", action="append", default=[], type=lambda t: route_option(t, str),
                   metavar="/PATH=TEXT")
    p.add_argument("--generate", action="append", default=[], type=lambda t: route_option(t, int),
                   metavar="/PATH=SIZE")
    p.add_argument("--delay", action="append", default=[], type=lambda t: route_option(t, float),
                   metavar="/PATH=SECONDS")
    p.add_argument("--slow", action="append", default=[], type=lambda t: route_option(t, str),
                   metavar="/PATH=CHUNK:SECONDS")
    p.add_argument("--truncate", action="append", default=[], type=lambda t: route_option(t, int),
                   metavar="/PATH=BYTES")
    p.add_argument("--trickle", action="append", default=[], type=lambda t: route_option(t, float),
                   metavar="/PATH=SECONDS", help="one body byte every SECONDS")
    p.add_argument("--silent-after", action="append", default=[], type=lambda t: route_option(t, int),
                   metavar="/PATH=BYTES", help="fall silent after BYTES until the client goes away")
    p.add_argument("--chunked", action="append", default=[], metavar="/PATH",
                   help="send the body in chunked coding, no length announced")
    p.add_argument("--proxy", action="store_true", help="act as a proxy with basic authentication")
    p.add_argument("--proxy-user")
    p.add_argument("--proxy-password")
    p.add_argument("--idle-timeout", type=float, default=600.0, help="stop after this many idle seconds")
    p.add_argument("--max-lifetime", type=float, default=3600.0, help="stop after this many seconds in all")
    return p.parse_args(argv)


def build_settings(args):
    s = Settings()
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            config = json.load(f)
        base = os.path.dirname(os.path.abspath(args.config))
        if config.get("root"):
            s.root = os.path.join(base, config["root"])
        s.routes = {path: dict(route) for path, route in config.get("routes", {}).items()}
    if args.root:
        s.root = os.path.abspath(args.root)

    def route(path):
        return s.routes.setdefault(path, {})

    for path, code in args.status:
        route(path)["status"] = code
    for path, text in args.body:
        route(path)["body"] = text
    for path, size in args.generate:
        route(path)["generate"] = size
    for path, seconds in args.delay:
        route(path)["delay"] = seconds
    for path, spec in args.slow:
        chunk, _, seconds = spec.partition(":")
        route(path).update({"chunk": int(chunk), "chunk_delay": float(seconds or 0)})
    for path, count in args.truncate:
        route(path)["truncate_after"] = count
    for path, seconds in args.trickle:
        route(path)["trickle"] = seconds
    for path, count in args.silent_after:
        route(path)["silent_after"] = count
    for path in args.chunked:
        route(path)["chunked"] = True
    s.request_log = args.request_log
    s.proxy = args.proxy
    s.proxy_user = args.proxy_user
    s.proxy_password = args.proxy_password
    return s


def watch(server, settings, idle_timeout, max_lifetime):
    started = time.monotonic()
    while True:
        time.sleep(0.2)
        now = time.monotonic()
        with settings.activity_lock:
            idle = settings.active == 0 and now - settings.last_activity > idle_timeout
        if idle or now - started > max_lifetime:
            server.shutdown()
            return


def main(argv):
    args = parse_args(argv)
    settings = build_settings(args)
    Handler.settings = settings
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    port = server.server_address[1]
    if args.pid_file:
        write_atomically(args.pid_file, "%d\n" % os.getpid())
    if args.port_file:
        write_atomically(args.port_file, "%d\n" % port)
    print("listening on 127.0.0.1:%d" % port, flush=True)
    threading.Thread(target=watch, args=(server, settings, args.idle_timeout, args.max_lifetime),
                     daemon=True).start()
    # Stopped from outside: end the serving loop so the pid file goes too.
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=server.shutdown, daemon=True).start())
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        if args.pid_file:
            try:
                os.remove(args.pid_file)
            except OSError:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
