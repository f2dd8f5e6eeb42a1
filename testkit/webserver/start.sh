#!/usr/bin/env bash
# Starts the local web-update server and an authenticating proxy in front of it
# for the HTTP tests, in the background, each on a free port of 127.0.0.1.
# Writes into <state dir>: site.port, proxy.port (the ports), site.pid,
# proxy.pid, site-requests.jsonl and proxy-requests.jsonl (the request logs).
# Both servers stop by themselves when idle; stop.sh stops them at once.
# Usage: testkit/webserver/start.sh <state dir>
set -euo pipefail
state=${1:?usage: start.sh <state dir>}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$state"
bash "$here/stop.sh" "$state"
rm -f "$state"/*.port "$state"/*-requests.jsonl "$state"/*.out

py=$(command -v python3 || echo /usr/bin/python3)

# Proxy credentials the tests use (kvlib/tests/httpfuncs2TestServer.h names them too).
proxy_user=kelvora-proxy
proxy_password=Proxy-Titok-2025

start_one() {
  local name=$1
  shift
  # Own session and no inherited output, so the caller (ctest) does not wait for it.
  setsid "$py" "$here/kv_update_server.py" --port 0 --port-file "$state/$name.port" --pid-file "$state/$name.pid" \
    --request-log "$state/$name-requests.jsonl" "$@" </dev/null >"$state/$name.out" 2>&1 &
}

start_one site --config "$here/test-site.json"
start_one proxy --proxy --proxy-user "$proxy_user" --proxy-password "$proxy_password"

for _ in $(seq 100); do
  [ -s "$state/site.port" ] && [ -s "$state/proxy.port" ] && break
  sleep 0.05
done
if [ ! -s "$state/site.port" ] || [ ! -s "$state/proxy.port" ]; then
  echo "the web-update server did not start:" >&2
  cat "$state"/*.out >&2 || true
  exit 1
fi
echo "site on 127.0.0.1:$(cat "$state/site.port"), proxy on 127.0.0.1:$(cat "$state/proxy.port")"
