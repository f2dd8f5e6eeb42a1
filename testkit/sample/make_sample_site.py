#!/usr/bin/env python3
"""Makes a sample web-update site for one program year: the year's script
(download.inf) and package archive under webupdate2/<year>/, the installer
package (a ZIP holding the engine as installer.exe) and installers.json
under projectSetup/api/.

usage: make_sample_site.py <site folder> <package folder> <Installer.exe> [year]
The package folder is one made by make_sample_package.py.
"""
import hashlib
import json
import os
import shutil
import sys
import zipfile


def main():
    site, package, engine = sys.argv[1], sys.argv[2], sys.argv[3]
    year = sys.argv[4] if len(sys.argv) > 4 else "2025"

    year_folder = os.path.join(site, "webupdate2", year)
    api = os.path.join(site, "projectSetup", "api")
    os.makedirs(year_folder, exist_ok=True)
    os.makedirs(api, exist_ok=True)

    shutil.copyfile(os.path.join(package, "setup.inf"), os.path.join(year_folder, "download.inf"))
    shutil.copyfile(os.path.join(package, "data1.dat"), os.path.join(year_folder, "data1.dat"))

    zip_path = os.path.join(api, "installer.zip")
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(engine, "installer.exe")
    with open(zip_path, "rb") as f:
        md5 = hashlib.md5(f.read()).hexdigest()

    listing = {
        "installerUrl": "installer.zip",
        "installerMD5": md5,
        "installers": [{"year": int(year), "defaultExpiration": "2099.12.31", "files": "data1.dat"}],
    }
    with open(os.path.join(api, "installers.json"), "w", encoding="utf-8") as f:
        json.dump(listing, f, indent=2)


if __name__ == "__main__":
    main()
