#!/usr/bin/env bash
# Builds the benchmarks (build presets `bench`, in the tree of the shipped
# programs, and `bench-native`: Release, no sanitizers) and runs them: under
# Wine, both programs' downloads against a bare WinHTTP read loop (12.6 MB and
# 200 MB; speed and CPU time), what the progress display costs in the
# bootstrapper's unpacking and in the engine's Restore (each a ratio of
# timings of one run), how soon the bootstrapper's cancel ends the unpacking
# of 20,000 files and the filling of a 100,000-year list, how the engine's
# uninstall grows with the blocks of its log and keeps to a bare delete
# loop, what the journal's records cost a run of many small files, the
# engine's unattended install of 1,000 to 100,000 small files and of a 200 MB
# program year (through the bootstrapper too) against bare unpacking of the
# same work, and the script reader's memory; natively, the package-archive
# reader against zlib, the script reader's memory and how work grows with
# what a server sends. Benchmarks are never part of the
# tests. Optional argument: the Restore package's content size in MB
# (default 200).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
size_mb=${1:-200}

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset bench -j "$(nproc)"
cmake --preset bench-native >/dev/null
cmake --build --preset bench-native -j "$(nproc)"

# Under Wine every socket read is a round trip to the wineserver, and when
# the reading thread, the wineserver and the local server sit on different
# CPUs of a virtual machine, each round trip waits for a CPU to wake. That
# costs a thread other than the main one several times the whole transfer
# (a bare read loop on a second thread is itself 2-5x slower than on the main
# thread here), however little the thread does. The bootstrapper must read
# on a thread of its own, so its figure would measure the host's scheduler,
# not the progress display. Everything from here on (Xvfb, the wineserver,
# the local server, the programs) therefore shares one CPU: the round trips
# cost alike on every thread, and whatever the window and the progress take
# comes straight out of the transfer's time.
#
# The CPU is a free one: of the CPUs this script may use, the idlest over a
# one-second look at /proc/stat that no other benchmark run holds. A run holds
# its CPU by a lock on a file per CPU for as long as it lives, so two runs on
# one machine never share one, even when they start together and both see the
# same idle CPU.
allowed=$(python3 -c 'import os; print(" ".join(map(str, sorted(os.sched_getaffinity(0)))))')
idle_times() { awk '/^cpu[0-9]+ /{print substr($1, 4), $5 + $6}' /proc/stat; }
declare -A idle_before
while read -r n idle; do idle_before[$n]=$idle; done < <(idle_times)
sleep 1
by_idleness=$(idle_times | while read -r n idle; do
  [[ " $allowed " == *" $n "* ]] && echo "$((idle - ${idle_before[$n]:-$idle})) $n"
done | sort -k1,1nr | awk '{print $2}')
lock_dir=${XDG_RUNTIME_DIR:-/tmp}
cpu=""
for n in $by_idleness; do
  exec {cpu_lock}>"$lock_dir/kv-bench-cpu$n.lock"
  if flock -n "$cpu_lock"; then
    cpu=$n
    break
  fi
  exec {cpu_lock}>&-
done
if [ -z "$cpu" ]; then
  echo "every CPU this run may use is held by another benchmark run" >&2
  exit 1
fi
echo "Wine runs pinned to CPU $cpu"
taskset -cp "$cpu" $$ >/dev/null

build="$root/build/release"
work="$build/bench-run"
state="$work/server"
source scripts/wine-env.sh
cleanup() {
  rm -rf "${download:-}"
  bash testkit/webserver/stop.sh "$state" >/dev/null 2>&1 || true
  wine_env_down
}
trap cleanup EXIT
wine_env_up "$build"

# The downloads: a 12.6 MB file (the size of the package that was shipped
# with debug information) and a 200 MB one from the local web-update server,
# each by both programs' paths beside a bare read loop.
rm -rf "$work"
mkdir -p "$work/site/projectSetup/api" "$state"
head -c $((12600 * 1024)) /dev/urandom > "$work/site/projectSetup/api/installer.zip"
head -c $((200 * 1024 * 1024)) /dev/urandom > "$work/site/projectSetup/api/big.dat"
python3 testkit/webserver/kv_update_server.py --root "$work/site" --port 0 --port-file "$state/site.port" \
  --pid-file "$state/site.pid" --idle-timeout 300 --max-lifetime 1800 </dev/null >"$state/site.out" 2>&1 &
for _ in $(seq 100); do [ -s "$state/site.port" ] && break; sleep 0.05; done
port=$(cat "$state/site.port")

bench="$build/bench/progress_bench.exe"
# The downloads land on a RAM disk: the disk's write-back of gigabytes
# written one after another would hold up whichever kind ran when it began,
# and made the bare loop alone differ from itself by up to a fifth between
# runs. The difference between the kinds is what the programs do.
download=$(mktemp -d /dev/shm/kv-bench-download.XXXXXX)
wine "$bench" download "http://127.0.0.1:$port/projectSetup/api/installer.zip" "$(winepath -w "$download")" 10 5
wine "$bench" download "http://127.0.0.1:$port/projectSetup/api/big.dat" "$(winepath -w "$download")" 7
rm -rf "$download"
rm -f "$work/site/projectSetup/api/big.dat"
wine "$bench" unpack "$(winepath -w "$work/unpack")"
wine "$bench" unpack-cancel "$(winepath -w "$work/unpack-cancel")"
wine "$bench" year-list-cancel
wine "$bench" restore "$(winepath -w "$work/restore")" --size "$size_mb"
# The engine's uninstall of 500 files recorded in 200 blocks against one block,
# and the one block against a bare loop deleting the same files (goal 3x).
wine "$build/bench/uninstall_bench.exe" "$(winepath -w "$work/uninstall")"
# What the journal's records of a 3,000-file run cost against unpacking them.
wine "$build/bench/journal_bench.exe" "$(winepath -w "$work/journal")"
# The engine's install of many small files, and a program year through the
# bootstrapper and alone, against bare unpacking of the same archives; the
# largest package is uninstalled again from its entry and checked.
python3 bench/install_bench.py year "$build" "$work/install"
python3 bench/install_bench.py files "$build" "$work/install"
rm -rf "$work/install"
echo "Script reader's memory (32-bit, under Wine):"
wine "$build/bench/script_memory_bench.exe" "$(winepath -w "$work/script-memory")" || true

echo "Package-archive reader (native):"
# The reader inflates on a second thread: it gets every CPU back.
taskset -c "${allowed// /,}" "$root/build/bench-native/bench/backup_bench" --size "$size_mb"

echo "Script reader's memory (native):"
"$root/build/bench-native/bench/script_memory_bench" "$build/bench-run/script-memory" || true

echo "Growth with what a server sends (each size against its tenth, median of 3, goal at most 14x), native:"
"$root/build/bench-native/bench/growth_bench" "$build/bench-run/growth" || true
echo "... and under Wine (several minutes; the package's steps beside bare loops of the system's file calls):"
cmake --build "$build" --target growth_bench >/dev/null
wine "$build/bench/growth_bench.exe" "$(winepath -w "$work/growth")" || true
