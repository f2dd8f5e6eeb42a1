#!/usr/bin/env python3
"""The engine's unattended install under Wine against the floor of the same
work, each figure the median of runs that take turns with their floor:

  install_bench.py files <release build> <work folder>
      packages of 1,000, 10,000 and 100,000 small files: the engine's
      unattended install (as the bootstrapper starts it) against a bare
      unpacker of the same archive (the system's calls and zlib, nothing
      else). Goals: the engine's time grows at most 11 times per ten times
      the files, and 100,000 files take at most 3 times the bare unpacker.
      The last install of each size is uninstalled again from its entry, as
      a user would, and checked to leave none of its files.

  install_bench.py year <release build> <work folder>
      a program year of 311 files and 200 MB of content: the bootstrapper's
      unattended run ("/SILENT /Y2025 /DRIVE=C", from a local web-update
      site) against the floor of the same work (the same downloads by curl,
      the installer package unzipped, the archive by the bare unpacker); and
      the engine alone against the bare unpacker. Goals: at least 0.6 of the
      floor's speed through the bootstrapper, 0.7 for the engine alone.

Run by scripts/bench.sh inside its Wine environment (WINEPREFIX, display,
one CPU). The packages are made by package_maker (native build).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
YEAR = "2025"
ENGINE_ARGS = ["installDrive=C", "acceptEULA=true", "installMode=minimal", "createShortCut_Morvel=true",
               "skipFinishScreen=true", "/y" + YEAR, "/silent"]


def fail(text):
    print("install_bench: " + text, file=sys.stderr)
    sys.exit(1)


def run(args, cwd=None, timeout=3600):
    """Seconds the command took; fails the benchmark when it fails."""
    # The output goes to a file, not a pipe: the first window of a run starts
    # Wine's desktop process, which inherits the pipe and holds it open for
    # about a second after the program has ended; the time would be Wine's.
    with tempfile.TemporaryFile() as output:
        started = time.monotonic()
        done = subprocess.run(args, cwd=cwd, timeout=timeout, stdout=output, stderr=subprocess.STDOUT)
        seconds = time.monotonic() - started
        output.seek(0)
        text = output.read().decode(errors="replace")
    if done.returncode != 0:
        fail("%s ended with %d:\n%s" % (" ".join(args), done.returncode, text[-2000:]))
    return seconds, text


def winepath(path):
    return subprocess.run(["winepath", "-w", path], check=True, stdout=subprocess.PIPE).stdout.decode().strip()


class Machine:
    def __init__(self, build, work):
        self.build = build
        self.work = work
        self.prefix = os.environ["WINEPREFIX"]
        self.root = os.path.join(self.prefix, "drive_c", "KELVORA.WIN")
        self.dest = os.path.join(self.root, YEAR)
        self.bench = os.path.join(build, "bench")
        self.maker = os.path.join(os.path.dirname(build), "bench-native", "bench", "package_maker")

    def clear(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def files_in_year(self):
        return sum(len(files) for _, _, files in os.walk(self.dest))

    def package(self, name, *what):
        folder = os.path.join(self.work, name)
        if not os.path.exists(os.path.join(folder, "setup.inf")):
            subprocess.run([self.maker, what[0], folder] + list(what[1:]), check=True, stdout=subprocess.DEVNULL)
        shutil.copyfile(os.path.join(self.build, "installer", "Installer.exe"), os.path.join(folder, "Installer.exe"))
        return folder

    def bare_unpack(self, folder):
        self.clear()
        seconds, _ = run(["wine", os.path.join(self.bench, "bare_unpack.exe"), winepath(os.path.join(folder, "data1.dat")),
                          "C:\\KELVORA.WIN\\" + YEAR])
        return seconds

    def engine_install(self, folder, expected):
        self.clear()
        seconds, _ = run(["wine", "./Installer.exe"] + ENGINE_ARGS, cwd=folder)
        self.check_installed(expected)
        return seconds

    def check_installed(self, expected):
        status = os.path.join(self.dest, "install.dat")
        text = open(status, "rb").read().decode("utf-8", errors="replace") if os.path.exists(status) else ""
        # The year's files, the uninstall log and install.dat.
        found = self.files_in_year()
        if "installStatus=ERROR" in text or found < expected:
            fail("the install is not whole: %d files of %d\n%s" % (found, expected, text))

    def uninstall(self):
        """Seconds of the uninstall from the entry the install made."""
        entry = r"C:\Program Files (x86)\Common Files\Brindlecor Shared\setup.exe"
        log = "/lC:\\KELVORA.WIN\\%s\\uninstall.log" % YEAR
        seconds, out = run(["wine", os.path.join(self.bench, "wizard_walk.exe"), entry, "/u", log])
        left = self.files_in_year() if os.path.exists(self.dest) else 0
        if left:
            fail("the uninstall left %d files: %s" % (left, out))
        return seconds


def median(values):
    return statistics.median(values)


def verdict(ok):
    return "MET" if ok else "NOT MET"


def files_bench(machine):
    sizes = [1000, 10000, 100000]
    engine, bare, removal = {}, {}, {}
    for n in sizes:
        folder = machine.package("files-%d" % n, "files", str(n))
        # The largest takes minutes a run: once; the others three times.
        rounds = 1 if n >= 100000 else 3
        engine[n], bare[n] = [], []
        for _ in range(rounds):
            bare[n].append(machine.bare_unpack(folder))
            engine[n].append(machine.engine_install(folder, n))
        removal[n] = machine.uninstall()
        machine.clear()
        print("  %7d files: engine %8.2f s, bare unpacker %7.2f s (%.2fx); uninstall from its entry %7.2f s, "
              "nothing left" % (n, median(engine[n]), median(bare[n]), median(engine[n]) / median(bare[n]), removal[n]),
              flush=True)
    for small, large in zip(sizes, sizes[1:]):
        grew = median(engine[large]) / median(engine[small])
        bare_grew = median(bare[large]) / median(bare[small])
        print("  %d -> %d files: the engine grew %.1fx (goal: at most 11x) %s; the bare unpacker %.1fx"
              % (small, large, grew, verdict(grew <= 11), bare_grew))
    ratio = median(engine[100000]) / median(bare[100000])
    print("  100000 files: %.2fx the bare unpacker (goal: at most 3x) %s" % (ratio, verdict(ratio <= 3)))


def start_server(site, state):
    os.makedirs(state, exist_ok=True)
    port_file = os.path.join(state, "year.port")
    if os.path.exists(port_file):
        os.remove(port_file)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "testkit", "webserver", "kv_update_server.py"),
                               "--root", site, "--port", "0", "--port-file", port_file, "--idle-timeout", "300",
                               "--max-lifetime", "1800"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return server, int(open(port_file).read().strip())
        time.sleep(0.05)
    server.kill()
    fail("the local web-update site did not start")


def year_bench(machine):
    folder = machine.package("year", "year", "200", "311")
    site = os.path.join(machine.work, "year-site")
    shutil.rmtree(site, ignore_errors=True)
    subprocess.run([sys.executable, os.path.join(ROOT, "testkit", "sample", "make_sample_site.py"), site, folder,
                    os.path.join(machine.build, "installer", "Installer.exe"), YEAR], check=True)
    server, port = start_server(site, os.path.join(machine.work, "year-server"))
    try:
        bootstrapper = os.path.join(machine.work, "year-bootstrapper")
        shutil.rmtree(bootstrapper, ignore_errors=True)
        os.makedirs(bootstrapper)
        shutil.copyfile(os.path.join(machine.build, "bootstrap", "installKelvora.exe"),
                        os.path.join(bootstrapper, "installKelvora.exe"))
        with open(os.path.join(bootstrapper, "setup.settings"), "w") as f:
            f.write("WebUpdateServer=127.0.0.1:%d\r\n" % port)
        fetched = os.path.join(machine.work, "year-floor")
        base = "http://127.0.0.1:%d" % port
        downloads = ["/projectSetup/api/installers.json", "/webupdate2/%s/download.inf" % YEAR,
                     "/webupdate2/%s/data1.dat" % YEAR, "/projectSetup/api/installer.zip"]

        def through_bootstrapper():
            machine.clear()
            seconds, _ = run(["wine", "./installKelvora.exe", "/SILENT", "/Y" + YEAR, "/DRIVE=C"], cwd=bootstrapper)
            machine.check_installed(311)
            return seconds

        def floor():
            # The same downloads, the package unzipped, the archive unpacked bare.
            shutil.rmtree(fetched, ignore_errors=True)
            os.makedirs(fetched)
            machine.clear()
            started = time.monotonic()
            for path in downloads:
                subprocess.run(["curl", "-sf", "-o", os.path.join(fetched, os.path.basename(path)), base + path],
                               check=True)
            subprocess.run(["unzip", "-qo", os.path.join(fetched, "installer.zip"), "-d", fetched], check=True)
            run(["wine", os.path.join(machine.bench, "bare_unpack.exe"), winepath(os.path.join(fetched, "data1.dat")),
                 "C:\\KELVORA.WIN\\" + YEAR])
            return time.monotonic() - started

        boot, flo, engine, bare = [], [], [], []
        for _ in range(3):
            flo.append(floor())
            boot.append(through_bootstrapper())
            bare.append(machine.bare_unpack(folder))
            engine.append(machine.engine_install(folder, 311))
        machine.clear()
    finally:
        server.kill()
        server.wait()
    speed = median(flo) / median(boot)
    print("  through the bootstrapper %.2f s; floor (curl, unzip, bare unpacker) %.2f s: %.2f of the floor "
          "(goal: at least 0.6) %s" % (median(boot), median(flo), speed, verdict(speed >= 0.6)))
    speed = median(bare) / median(engine)
    print("  the engine alone %.2f s; bare unpacker %.2f s: %.2f of the bare unpacker (goal: at least 0.7) %s"
          % (median(engine), median(bare), speed, verdict(speed >= 0.7)))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("files", "year"):
        print(__doc__, file=sys.stderr)
        return 2
    machine = Machine(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
    os.makedirs(machine.work, exist_ok=True)
    if sys.argv[1] == "files":
        print("The engine's install of many small files under Wine (median of 3; 100,000 files once):", flush=True)
        files_bench(machine)
    else:
        print("A program year of 311 files and 200 MB under Wine (median of 3):", flush=True)
        year_bench(machine)
    return 0


if __name__ == "__main__":
    sys.exit(main())
