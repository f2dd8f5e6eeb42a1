#!/usr/bin/env bash
# The main job: builds the Windows programs, makes a sample package of one
# program year, installs it unattended with Installer.exe under Wine the way
# the bootstrapper starts it, and prints the exit code and install.dat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target Installer kvpack

build="$root/build/windows"
source scripts/wine-env.sh
trap wine_env_down EXIT
wine_env_up "$build"

year=2025
package="$build/main-job/package"
rm -rf "$package"
python3 testkit/sample/make_sample_package.py "$package" "wine $build/testkit/kvpack.exe" "$year"
cp "$build/installer/Installer.exe" "$package/"

dest="$WINEPREFIX/drive_c/KELVORA.WIN/$year"
mkdir -p "$dest"
rm -f "$dest/install.dat"

echo "Installing Morvel $year from $package"
set +e
(cd "$package" && wine ./Installer.exe installDrive=C acceptEULA=true installMode=minimal \
  createShortCut_Morvel=true skipFinishScreen=true "/y$year" /silent)
code=$?
set -e
echo "Installer.exe exit code: $code"
if [ -f "$dest/install.dat" ]; then
  echo "install.dat:"; iconv -f CP1250 -t UTF-8 "$dest/install.dat"
else
  echo "install.dat: not written (no file was restored and no error was reported)"
fi
echo "setup-params.log:"; cat "$package/setup-params.log"
exit "$code"
