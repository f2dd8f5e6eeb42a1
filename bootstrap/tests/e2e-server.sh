#!/usr/bin/env bash
# Starts the local web-update server for the bootstrapper's end-to-end test,
# serving <state dir>/site (which the test fills) on a free port of 127.0.0.1,
# with a few routes of a slow server: a year file and a list that trickle, a
# year file and the test server's list that fall silent after their first
# bytes, a year file that announces no length, and a year file the server
# answers with status 500.
# Writes <state dir>/site.port, site.pid and site-requests.jsonl; the server
# stops by itself when idle, testkit/webserver/stop.sh <state dir> at once.
# Usage: bootstrap/tests/e2e-server.sh <state dir>
set -euo pipefail
state=${1:?usage: e2e-server.sh <state dir>}
here=$(cd "$(dirname "$0")" && pwd)
server=$here/../../testkit/webserver
bash "$server/stop.sh" "$state"
rm -rf "$state/site"
mkdir -p "$state/site"
rm -f "$state/site.port" "$state/site-requests.jsonl" "$state/site.out"
py=$(command -v python3 || echo /usr/bin/python3)
setsid "$py" "$server/kv_update_server.py" --root "$state/site" --port 0 --port-file "$state/site.port" \
  --pid-file "$state/site.pid" --request-log "$state/site-requests.jsonl" --idle-timeout 120 --max-lifetime 900 \
  --generate /webupdate2/2024/trickle.dat=100000 --trickle /webupdate2/2024/trickle.dat=0.4 \
  --generate /trickle/projectSetup/api/installers.json=5000 --trickle /trickle/projectSetup/api/installers.json=0.4 \
  --generate /webupdate2/2024/silent.dat=100000 --silent-after /webupdate2/2024/silent.dat=100 \
  --generate /projectSetup/api_test/installers.json=5000 --silent-after /projectSetup/api_test/installers.json=10 \
  --generate /webupdate2/2024/unannounced.dat=300000 --chunked /webupdate2/2024/unannounced.dat \
  --status /webupdate2/2024/broken.dat=500 \
  </dev/null >"$state/site.out" 2>&1 &
for _ in $(seq 100); do
  [ -s "$state/site.port" ] && break
  sleep 0.05
done
if [ ! -s "$state/site.port" ]; then
  echo "the web-update server did not start:" >&2
  cat "$state/site.out" >&2 || true
  exit 1
fi
echo "site on 127.0.0.1:$(cat "$state/site.port")"
