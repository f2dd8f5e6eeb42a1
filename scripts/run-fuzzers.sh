#!/usr/bin/env bash
# Runs every libFuzzer target of the native build for a bounded time each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
seconds=${2:-20}
status=0
shopt -s nullglob
for fuzzer in "$build_dir"/*/fuzz/*_fuzzer "$build_dir"/*/*/fuzz/*_fuzzer; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$build_dir/fuzz-corpus/$name"
  mkdir -p "$corpus"
  # Seeds kept beside a fuzzer's source start its corpus (read only).
  seeds=("$root"/*/fuzz/seeds/"$name" "$root"/*/*/fuzz/seeds/"$name")
  # The JSON readers meet deep nesting only in long inputs: their inputs may
  # grow to 64 KiB instead of libFuzzer's 4 KiB.
  options=()
  case $name in
    installers_json_fuzzer | proxysettings_fuzzer) options+=(-max_len=65536) ;;
  esac
  echo "fuzzing $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 ${options[@]+"${options[@]}"} \
      "$corpus" ${seeds[@]+"${seeds[@]}"} \
      >"$build_dir/fuzz-$name.log" 2>&1; then
    echo "fuzzer $name found a fault:"; tail -40 "$build_dir/fuzz-$name.log"; status=1
  fi
done
exit $status
