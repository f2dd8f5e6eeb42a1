#!/usr/bin/env bash
# A small drive for the full-disk drills: mounts a tmpfs of 1 MiB at <dir>, or
# unmounts it again. Mounting needs root (CI runs as root); without it the
# folder is not made, and the drills that look for it skip with the reason.
# Under Wine a drive's free space is that of the drive letter's folder, so with
# a letter (and WINEPREFIX set) the prefix gets that letter for the folder.
# Usage: testkit/small-drive.sh mount|unmount <dir> [<letter>:]
set -uo pipefail
action=${1:?usage: small-drive.sh mount|unmount <dir>}
dir=${2:?usage: small-drive.sh mount|unmount <dir>}
letter=${3:-}
link=""
if [ -n "$letter" ] && [ -n "${WINEPREFIX:-}" ]; then link="$WINEPREFIX/dosdevices/${letter,,}"; fi
case $action in
  mount)
    if mountpoint -q "$dir" 2>/dev/null; then
      if [ -n "$link" ]; then ln -sfn "$dir" "$link"; fi
      exit 0
    fi
    mkdir -p "$dir"
    if ! mount -t tmpfs -o size=1m kv-small-drive "$dir" 2>/dev/null; then
      rmdir "$dir" 2>/dev/null
      echo "small-drive.sh: no tmpfs mounted at $dir (mounting needs root); the full-disk drills skip"
    fi
    if [ -n "$link" ]; then ln -sfn "$dir" "$link"; fi
    ;;
  unmount)
    if [ -n "$link" ] && [ -L "$link" ]; then rm -f "$link"; fi
    if mountpoint -q "$dir" 2>/dev/null; then umount "$dir" || exit 1; fi
    rmdir "$dir" 2>/dev/null || true
    ;;
  *)
    echo "usage: small-drive.sh mount|unmount <dir>" >&2
    exit 2
    ;;
esac
exit 0
