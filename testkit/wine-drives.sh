#!/usr/bin/env bash
# Adds the test drives to a Wine prefix: D: fixed, E: CD-ROM, N: network, each
# a folder under <prefix>/kv-drives/. Wine reads drive types when its server
# starts, so run this while no wineserver runs for the prefix (before
# `wineserver -p`); it waits for the server it starts to end, and says so when
# a server stays up (one that was already running must be restarted to see the
# types). Idempotent.
# Usage: testkit/wine-drives.sh <prefix>
set -euo pipefail
prefix=${1:?usage: wine-drives.sh <wine prefix>}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}

drives=("d:" hd fixed "e:" cdrom cdrom "n:" network network)
for ((i = 0; i < ${#drives[@]}; i += 3)); do
  letter=${drives[i]} type=${drives[i + 1]} folder=${drives[i + 2]}
  mkdir -p "$prefix/kv-drives/$folder"
  ln -sfn "../kv-drives/$folder" "$prefix/dosdevices/$letter"
  wine reg add 'HKLM\Software\Wine\Drives' /v "$letter" /d "$type" /f /reg:64 >/dev/null 2>&1
done
if ! timeout 60 wineserver -w; then
  echo "wine-drives.sh: a wineserver keeps running for $prefix; restart it so it reads the drive types" >&2
fi
