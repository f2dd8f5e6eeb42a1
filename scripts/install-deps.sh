#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the main job need.
# Idempotent: a machine that already has everything only pays for the checks.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev zlib1g-dev libgcrypt20-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  libz-mingw-w64-dev libgcrypt-mingw-w64-dev nlohmann-json3-dev googletest
  wine wine32 wine64 xvfb xauth x11-utils librsvg2-bin python3 x11-apps imagemagick
  locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  missing+=(wine32)
fi

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine maps the Hungarian locale to code page 1250 only when the host knows it.
if ! locale -a 2>/dev/null | grep -qi '^hu_HU.utf8$'; then
  sed -i 's/^# *hu_HU.UTF-8 UTF-8/hu_HU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^hu_HU.UTF-8 UTF-8' /etc/locale.gen || echo 'hu_HU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
