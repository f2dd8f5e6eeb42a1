#!/usr/bin/env python3
"""The shipped installKelvora.exe under Wine where its start and its
administrator mode meet a hostile machine:
- publishing into a folder on a full drive (a small tmpfs mapped as a drive
  letter) and into a read-only one, each holding a previous list, package and
  upload batch: the run ends with exit code 1, says so in its log, and the
  folder holds exactly what it held before;
- no display (DISPLAY unset, and one that does not exist): exit code 1 and the
  reason in the daily log, no abort.

Usage: shipped_publish_and_start.py <installKelvora.exe> <work folder>
Runs inside the Wine test bed (scripts/wine-env.sh: WINEPREFIX and a display),
as root for the mounts; without root the drive cases skip with the reason.
"""

import hashlib
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shipped_hostile_site import Site, installer_list, package_zip, run_bootstrapper, wine_path  # noqa: E402

LETTER = "p:"


def snapshot(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in sorted(os.listdir(folder))}


def mount_small_drive(folder, size):
    os.makedirs(folder, exist_ok=True)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s" % size, "kv-publish-drive", folder],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def unmount(folder):
    subprocess.run(["umount", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def previous_pair(folder):
    """A published list, its package and their upload batch."""
    old_package = package_zip([("installer.exe", b"MZ old engine")])
    os.makedirs(os.path.join(folder, "pub"), exist_ok=True)
    files = {
        "installer.zip": old_package,
        "installers.json": (installer_list(hashlib.md5(old_package).hexdigest().upper(), "a.dat") + "\r\n").encode(),
        "uploadToFtp_20240101080000000.bat": b"\r\nCHCP 65001\r\nECHO ON\r\n",
    }
    for name, data in files.items():
        with open(os.path.join(folder, "pub", name), "wb") as f:
            f.write(data)


def publish_cases(exe, work, site, failures):
    if os.geteuid() != 0:
        print("SKIP the full and read-only publishing folders: mounting needs root")
        return
    prefix = os.environ["WINEPREFIX"]
    link = os.path.join(prefix, "dosdevices", LETTER)
    # The new package: incompressible bytes too large for the drive's rest.
    new_package = os.path.join(work, "installer.zip")
    with open(new_package, "wb") as f:
        f.write(package_zip([("installer.exe", b"MZ new engine"), ("data.bin", os.urandom(1200 * 1024))]))
    winscp = os.path.join(work, "WinSCP.com")
    script = os.path.join(work, "upload.txt")
    for fn in (winscp, script):
        with open(fn, "wb") as f:
            f.write(b"MZ")
    for what in ("full", "read-only"):
        drive = os.path.join(work, "drive-" + what)
        if not mount_small_drive(drive, "1m"):
            print("SKIP the %s publishing folder: no tmpfs could be mounted" % what)
            continue
        try:
            previous_pair(drive)
            if what == "read-only":
                subprocess.run(["mount", "-o", "remount,ro", drive], check=True)
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(drive, link)
            before = snapshot(os.path.join(drive, "pub"))
            code, log = run_bootstrapper(exe, work, site.port, [
                "mode=INSTALLER_EXE_UPDATE", "NEWINSTALLERZIPFN=" + wine_path(new_package), "DESTFOLDER=P:\\pub",
                "WINSCPEXEFN=" + wine_path(winscp), "FTPCOMMANDFN=" + wine_path(script)])
            after = snapshot(os.path.join(drive, "pub"))
            problems = []
            if code != 1:
                problems.append("exit code %d, not 1" % code)
            if "doUpdateInstallersJson >>> A közzététel nem történt meg: a(z) P:\\pub\\ mappában az előző " \
               "installers.json, installer.zip és feltöltő parancsfájl maradt változatlanul." not in log:
                problems.append("the log does not say the previous pair stayed")
            if after != before:
                problems.append("the folder changed: %s -> %s" % (sorted(before), sorted(after)))
            print("publishing into a %s folder: exit code %d" % (what, code))
            for line in log.splitlines():
                if "ERROR" in line:
                    print("  " + line)
            if problems:
                failures.append("publishing into a %s folder" % what)
                print("  FAIL: " + "; ".join(problems))
                print("  --- log\n" + "\n".join(log.splitlines()[-15:]))
        finally:
            if os.path.lexists(link):
                os.remove(link)
            unmount(drive)


def display_cases(exe, work, site, failures):
    for what, display in (("no display", None), ("a display that does not exist", ":987")):
        saved = os.environ.get("DISPLAY")
        if display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = display
        try:
            code, log = run_bootstrapper(exe, work, site.port, ["/SILENT", "/Y2025", "/DRIVE=C"])
        finally:
            if saved is not None:
                os.environ["DISPLAY"] = saved
        problems = []
        if code != 1:
            problems.append("exit code %d, not 1" % code)
        if "   ERROR   > installKelvora >>> a program nem indítható vagy futása megszakadt: Az ablak nem hozható " \
           "létre: InstallerMainFrm" not in log:
            problems.append("the log lacks the reason")
        print("%s: exit code %d" % (what, code))
        if problems:
            failures.append(what)
            print("  FAIL: " + "; ".join(problems))
            print("  --- log\n" + "\n".join(log.splitlines()[-15:]))


def main():
    exe, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    site = Site(work)
    failures = []
    try:
        package = package_zip([("installer.exe", b"MZ engine")])
        site.publish({"projectSetup/api/installers.json": installer_list(hashlib.md5(package).hexdigest(), "a.dat"),
                      "projectSetup/api/installer.zip": package})
        publish_cases(exe, work, site, failures)
        display_cases(exe, work, site, failures)
    finally:
        site.stop()
    if failures:
        print("failed: " + ", ".join(failures))
        return 1
    print("all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
