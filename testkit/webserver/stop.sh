#!/usr/bin/env bash
# Stops the servers that start.sh started for <state dir>, by the process ids
# they wrote, and only when that id still belongs to this server program.
# Usage: testkit/webserver/stop.sh <state dir>
set -uo pipefail
state=${1:?usage: stop.sh <state dir>}
for pid_file in "$state"/site.pid "$state"/proxy.pid; do
  [ -f "$pid_file" ] || continue
  pid=$(cat "$pid_file")
  if [[ "$pid" =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q kv_update_server.py; then
    kill "$pid" 2>/dev/null || true
    # Gone, or ended and waiting for its parent to collect it.
    for _ in $(seq 50); do
      state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
      [ -z "$state" ] || [ "$state" = Z ] && break
      sleep 0.05
    done
  fi
  rm -f "$pid_file"
done
exit 0
