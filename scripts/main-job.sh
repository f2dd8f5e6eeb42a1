#!/usr/bin/env bash
# The main job: builds both programs as they are shipped (the `release`
# preset), serves a sample web-update site on 127.0.0.1, installs its program
# year with installKelvora under Wine as a user's unattended run would
# ("/SILENT /Y<year> /DRIVE=C"), and prints what happened: the bootstrapper's
# log, the engine's install.dat, the installed files and how long the year
# took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

build="$root/build/release"
job="$build/main-job"
year=2025

source scripts/wine-env.sh
state="$job/server"
cleanup() {
  bash testkit/webserver/stop.sh "$state" >/dev/null 2>&1 || true
  wine_env_down
}
trap cleanup EXIT
wine_env_up "$build"

# The sample year: its script and package archive, then the site around them.
rm -rf "$job"
mkdir -p "$job/bootstrapper" "$state"
python3 testkit/sample/make_sample_package.py "$job/package" "wine $build/testkit/kvpack.exe" "$year"
python3 testkit/sample/make_sample_site.py "$job/site" "$job/package" "$build/installer/Installer.exe" "$year"

python3 testkit/webserver/kv_update_server.py --root "$job/site" --port 0 --port-file "$state/site.port" \
  --pid-file "$state/site.pid" --request-log "$state/site-requests.jsonl" --idle-timeout 300 --max-lifetime 1800 \
  </dev/null >"$state/site.out" 2>&1 &
for _ in $(seq 100); do [ -s "$state/site.port" ] && break; sleep 0.05; done
port=$(cat "$state/site.port")
echo "Sample web-update site on 127.0.0.1:$port"

# The bootstrapper as a user downloads it, pointed at the local site.
cp "$build/bootstrap/installKelvora.exe" "$job/bootstrapper/"
printf 'WebUpdateServer=127.0.0.1:%s\r\n' "$port" > "$job/bootstrapper/setup.settings"

dest="$WINEPREFIX/drive_c/KELVORA.WIN/$year"
rm -rf "$WINEPREFIX/drive_c/KELVORA.WIN"

echo "Installing Morvel $year with installKelvora /SILENT /Y$year /DRIVE=C"
set +e
started=$(date +%s.%N)
(cd "$job/bootstrapper" && timeout 600 wine ./installKelvora.exe /SILENT "/Y$year" /DRIVE=C)
code=$?
ended=$(date +%s.%N)
set -e
echo "installKelvora exit code: $code"

# The programs' logs and install.dat are in code page 1250, or in UTF-8 after a
# byte-order mark when a line needs a letter the code page lacks.
as_utf8() {
  if [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" = efbbbf ]; then tail -c +4 "$1"; else iconv -f CP1250 -t UTF-8 "$1"; fi
}

echo "--- bootstrapper log"
logs=("$job"/bootstrapper/Log/*.log)
if [ -f "${logs[0]}" ]; then for f in "${logs[@]}"; do as_utf8 "$f"; done | tail -40; else echo "(no log)"; fi
echo "--- requests the site answered"
python3 -c 'import json,sys
for line in open(sys.argv[1]):
    r = json.loads(line); print(r.get("method", ""), r.get("path", ""))' "$state/site-requests.jsonl" || true
echo "--- C:\\KELVORA.WIN\\$year\\install.dat"
if [ -f "$dest/install.dat" ]; then as_utf8 "$dest/install.dat"; else echo "(not written)"; fi
echo "--- installed files"
if [ -d "$dest" ]; then (cd "$dest" && find . -type f | sort); else echo "(none)"; fi

LC_ALL=C awk -v a="$started" -v b="$ended" 'BEGIN { printf "The year took %.1f s\n", b - a }'

if [ -f "$dest/olvass_el.txt" ] && ! grep -q "installStatus=ERROR" "$dest/install.dat" 2>/dev/null; then
  echo "RESULT: MORVEL $year=SUCCESS"
else
  echo "RESULT: MORVEL $year=FAIL"
  exit 1
fi
