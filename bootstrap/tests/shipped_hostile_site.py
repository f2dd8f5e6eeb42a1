#!/usr/bin/env python3
"""The shipped installKelvora.exe under Wine against a local web-update site
that sends what no site of ours sends: an installer list nested 20 000 levels
deep, file names and package entries that Windows would hand to a device, and
an installer list that trickles in a byte every two seconds (the rule on slow
transfers ends it after its minute), and a year's script that goes on past
any script's size without announcing a length.
Each run must end with exit code 1 and say why in the bootstrapper's log,
without writing anything where the name points.

Usage: shipped_hostile_site.py <installKelvora.exe> <work folder>
Runs inside the Wine test bed (scripts/wine-env.sh: WINEPREFIX and a display).
"""

import hashlib
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "testkit", "webserver", "kv_update_server.py")
YEAR = 2025
DEEP = 20000


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def package_zip(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return out.getvalue()


def installer_list(md5, files, deep_member=None):
    """installers.json of one year; `deep_member` holds DEEP nested arrays."""
    year = {"year": YEAR, "defaultExpiration": "2099.12.31", "files": files}
    text = json.dumps({"installerUrl": "installer.zip", "installerMD5": md5, "installers": [year]})
    if deep_member:
        marker = json.dumps(files if deep_member == "files" else "2099.12.31")
        key = '"%s": ' % deep_member
        at = text.index(key + marker)
        text = text[:at] + key + "[" * DEEP + "]" * DEEP + text[at + len(key) + len(marker):]
    return text


class Site:
    """The web-update site on a free port of 127.0.0.1, its tree on disk."""

    def __init__(self, work, name="site", options=()):
        self.root = os.path.join(work, name)
        self.state = os.path.join(work, name + "-server")
        os.makedirs(self.state, exist_ok=True)
        port_file = os.path.join(self.state, "site.port")
        if os.path.exists(port_file):
            os.remove(port_file)
        os.makedirs(self.root, exist_ok=True)
        self.log = open(os.path.join(self.state, "site.out"), "wb")
        self.process = subprocess.Popen(
            [sys.executable, SERVER, "--root", self.root, "--port", "0", "--port-file", port_file,
             "--request-log", os.path.join(self.state, "site-requests.jsonl"), "--idle-timeout", "300",
             "--max-lifetime", "900"] + list(options), stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            time.sleep(0.05)
        self.port = int(open(port_file).read().strip())

    def publish(self, files):
        """Replaces the whole tree by `files`: site path -> bytes or text."""
        shutil.rmtree(self.root, ignore_errors=True)
        for path, data in files.items():
            full = os.path.join(self.root, *path.split("/"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data.encode("utf-8") if isinstance(data, str) else data)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


def year_site(package, files="a.dat", deep_member=None):
    md5 = hashlib.md5(package).hexdigest().upper()
    return {
        "projectSetup/api/installers.json": installer_list(md5, files, deep_member),
        "projectSetup/api/installer.zip": package,
        "webupdate2/%d/download.inf" % YEAR: "[Setup]\r\nAppName=Morvel\r\n",
        "webupdate2/%d/a.dat" % YEAR: "a" * 1000,
    }


def log_text(data):
    """The daily log's text: code page 1250, or UTF-8 after a byte-order mark."""
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", "replace")
    return data.decode("cp1250", "replace")


def run_bootstrapper(exe, work, port, args):
    """A fresh program folder beside the site; returns (exit code, log text)."""
    folder = os.path.join(work, "bootstrapper")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(exe, os.path.join(folder, "installKelvora.exe"))
    with open(os.path.join(folder, "setup.settings"), "wb") as f:
        f.write(b"WebUpdateServer=127.0.0.1:%d\r\n" % port)
    code = subprocess.run(["wine", "./installKelvora.exe"] + args, cwd=folder, timeout=300,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    log = ""
    log_folder = os.path.join(folder, "Log")
    if os.path.isdir(log_folder):
        for name in sorted(os.listdir(log_folder)):
            log += log_text(open(os.path.join(log_folder, name), "rb").read())
    return code, log


def main():
    exe, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    engine = b"MZ not a program, never started"
    good_package = package_zip([("installer.exe", engine)])
    unattended = ["/SILENT", "/Y%d" % YEAR, "/DRIVE=C"]
    pub = os.path.join(work, "pub")
    new_package = os.path.join(work, "installer.zip")
    with open(new_package, "wb") as f:
        f.write(good_package)
    admin = ["mode=INSTALLER_EXE_UPDATE", "NEWINSTALLERZIPFN=" + wine_path(new_package), "DESTFOLDER=" + wine_path(pub)]
    too_deep = "fillInstallerSettingsByJsonStr >>> a JSON szöveg túl mélyen egymásba ágyazott"

    cases = [
        # (what, site, arguments, words the log must hold)
        ("a 20 000-deep files in an unattended run", year_site(good_package, deep_member="files"), unattended,
         [too_deep]),
        ("a 20 000-deep defaultExpiration in an unattended run",
         year_site(good_package, deep_member="defaultExpiration"), unattended, [too_deep]),
        ("a 20 000-deep files in administrator mode", year_site(good_package, deep_member="files"), admin,
         ["doUpdateInstallersJson >>> a JSON szöveg túl mélyen egymásba ágyazott"]),
        ("a file named con in the list", year_site(good_package, files="a.dat;con"), unattended,
         ['érvénytelen fájlnév az installers.json-ban >>> "con"', "Nem sikerült minden fájlt letölteni"]),
        ("a package entry nul.txt", year_site(package_zip([("nul.txt", "to the null device"),
                                                            ("installer.exe", engine)])), unattended,
         ['downloadUpdater >>> Nem biztonságos ZIP bejegyzésnév: "nul.txt"']),
        ("a package entry sub/com1.log", year_site(package_zip([("installer.exe", engine),
                                                                 ("sub/com1.log", "to a serial port")])),
         unattended, ['downloadUpdater >>> Nem biztonságos ZIP bejegyzésnév: "sub/com1.log"']),
    ]

    site = Site(work)
    failures = []
    try:
        for what, files, args, words in cases:
            shutil.rmtree(pub, ignore_errors=True)
            os.makedirs(pub)
            site.publish(files)
            started = time.time()
            code, log = run_bootstrapper(exe, work, site.port, args)
            print("%s: exit code %d after %.1f s" % (what, code, time.time() - started))
            problems = []
            if code != 1:
                problems.append("exit code %d, not 1" % code)
            problems += ["the log lacks: " + w for w in words if w not in log]
            if os.listdir(pub):
                problems.append("the publishing folder holds " + ", ".join(os.listdir(pub)))
            if problems:
                failures.append(what)
                print("  FAIL: " + "; ".join(problems))
                print("  --- log\n" + "\n".join(log.splitlines()[-30:]))
    finally:
        site.stop()
    # A list that trickles: below the floor of 1 KiB/s over a minute, the
    # transfer ends with words instead of holding the run for hours.
    listed = year_site(good_package)
    trickled = "/projectSetup/api/installers.json"
    trickling = Site(work, "trickling-site", ["--body", trickled + "=" + listed[trickled[1:]],
                                              "--trickle", trickled + "=2"])
    try:
        trickling.publish(listed)
        started = time.time()
        code, log = run_bootstrapper(exe, work, trickling.port, unattended)
        took = time.time() - started
        print("a trickling installer list: exit code %d after %.1f s" % (code, took))
        problems = []
        if code != 1:
            problems.append("exit code %d, not 1" % code)
        if "túl lassan küldi az adatokat" not in log:
            problems.append("the log lacks the slow server's words")
        if problems:
            failures.append("a trickling installer list")
            print("  FAIL: " + "; ".join(problems))
            print("  --- log\n" + "\n".join(log.splitlines()[-30:]))
    finally:
        trickling.stop()
    # A year's script of 17 MiB in chunks, no length announced: refused at
    # its ceiling of 16 MiB, before the engine could choke on it.
    script = "/webupdate2/%d/download.inf" % YEAR
    endless = Site(work, "endless-site", ["--generate", script + "=%d" % (17 << 20), "--chunked", script])
    try:
        endless.publish(listed)
        code, log = run_bootstrapper(exe, work, endless.port, unattended)
        print("a year's script past its ceiling: exit code %d" % code)
        problems = []
        if code != 1:
            problems.append("exit code %d, not 1" % code)
        words = "A kiszolgáló több adatot küldött, mint amennyi a fájl lehet: 16777216 bájtnál többet."
        if words not in log:
            problems.append("the log lacks: " + words)
        if problems:
            failures.append("a year's script past its ceiling")
            print("  FAIL: " + "; ".join(problems))
            print("  --- log\n" + "\n".join(log.splitlines()[-30:]))
    finally:
        endless.stop()
    total = len(cases) + 2

    if failures:
        print("%d of %d cases failed" % (len(failures), total))
        return 1
    print("all %d cases passed" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
