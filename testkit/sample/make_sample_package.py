#!/usr/bin/env python3
"""Makes the sample package folder of one program year: setup.inf (code page
1250, CR LF) and the package archive data1.dat made by kvpack from a small
tree of sample program files. The engine is copied beside them by the caller.

usage: make_sample_package.py <out folder> <kvpack program> [year]
"""
import os
import subprocess
import sys


def main():
    out, kvpack = sys.argv[1], sys.argv[2]
    year = sys.argv[3] if len(sys.argv) > 3 else "2025"
    os.makedirs(out, exist_ok=True)

    tree = os.path.join(out, "_sample_tree")
    os.makedirs(os.path.join(tree, "Sablonok"), exist_ok=True)
    with open(os.path.join(tree, "olvass_el.txt"), "wb") as f:
        f.write("Morvel {} – mintaprogram\r\n".format(year).encode("cp1250"))
    with open(os.path.join(tree, "Sablonok", "szamla.txt"), "wb") as f:
        f.write(("Számla sablon " * 200 + "\r\n").encode("cp1250"))

    subprocess.run(kvpack.split() + [os.path.join(out, "data1.dat"), tree], check=True)

    script = f"""[Configuration]
TopBanner=Morvel {year}
Application=Morvel
Organization=Kelvora
Language=11
Path=C:\\KELVORA.WIN
UnInstall=1
UnInstallLogFile=$DefaultDestination$\\{year}\\uninstall.log
DriveToWinDrive=1

[Variables]
$varProgramYear$={year}
$varPastProgYear$={int(year) - 1}

[Install Type Page]
Visible=1

[Destination Page]
Visible=1

[Copy Files Page]
Visible=1

[Finish Page]
Visible=1

[Components]
Count=1
Component1.Name=Morvel {year}
Component1.PackName=data1
Component1.Size=4096
Component1.Checked=1

[Files]
Count=2
File1.CompID=1
File1.SourceFile=olvass_el.txt
File1.TargetFile=$DefaultDestination$\\{year}\\olvass_el.txt
File2.CompID=1
File2.SourceFile=Sablonok\\szamla.txt
File2.TargetFile=$DefaultDestination$\\{year}\\Sablonok\\szamla.txt
"""
    with open(os.path.join(out, "setup.inf"), "wb") as f:
        f.write(script.replace("\n", "\r\n").encode("cp1250"))


if __name__ == "__main__":
    main()
