#!/usr/bin/env bash
# A full disk for the failure drills under Wine: a tmpfs of 2 MiB mounted in
# the prefix and mapped as drive Y:, with the marker file Y:\kv-full-disk.txt
# that tells a test the drive really is that small disk. Mounting needs root;
# where it is not permitted the drive stays absent and C:\kv-full-disk.txt
# says why, for the tests to skip with. `down` unmounts and unmaps.
# Usage: testkit/full-disk.sh up|down   (WINEPREFIX names the prefix)
set -uo pipefail
prefix=${WINEPREFIX:?WINEPREFIX names the Wine prefix}
mountpoint="$prefix/kv-full-disk"
link="$prefix/dosdevices/y:"
reason="$prefix/drive_c/kv-full-disk.txt"

down() {
  rm -f "$link"
  if mountpoint -q "$mountpoint"; then umount "$mountpoint" || exit 1; fi
  rm -rf "$mountpoint"
}

case ${1:-} in
  up)
    down
    mkdir -p "$mountpoint" "$(dirname "$reason")"
    if ! out=$(mount -t tmpfs -o size=2m kv-full-disk "$mountpoint" 2>&1); then
      printf 'a tmpfs could not be mounted for the full disk (%s)\r\n' "$out" >"$reason"
      echo "full-disk.sh: no full disk: $out"
      exit 0
    fi
    printf 'the full-disk drive of the tests\r\n' >"$mountpoint/kv-full-disk.txt"
    ln -sfn "$mountpoint" "$link"
    rm -f "$reason"
    ;;
  down) down ;;
  *)
    echo "usage: full-disk.sh up|down" >&2
    exit 2
    ;;
esac
