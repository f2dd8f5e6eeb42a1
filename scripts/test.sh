#!/usr/bin/env bash
# Builds both presets and runs every test: the Windows programs and their
# tests under Wine, the portable libraries natively under ASan/UBSan, then the
# fuzzers for a short bounded time. Exit code is non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

status=0
ctest --preset native -j "$jobs" || status=1

source scripts/wine-env.sh
trap wine_env_down EXIT
wine_env_up "$root/build/windows"
# One program at a time: the window tests share one display, and a window of
# another test program could take their activation.
ctest --preset windows -j 1 || status=1

bash scripts/run-fuzzers.sh "$root/build/native" "${KV_FUZZ_SECONDS:-20}" || status=1

exit $status
