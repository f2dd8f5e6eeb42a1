#!/usr/bin/env bash
# Builds the presets and runs every test: the Windows programs and their
# tests under Wine; the shipped programs of the `release` preset (size, format,
# imports, both programs' end-to-end runs, and the main job's year through the
# shipped installKelvora); the portable libraries natively under ASan/UBSan
# (the threaded archive reader also under ThreadSanitizer); then the fuzzers
# for a short bounded time. Exit code is non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
# Every build of the run is warning-free: a warning fails it.
cmake --preset native -DKV_WERROR=ON >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset windows -DKV_WERROR=ON >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset release -DKV_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"
# The end-to-end programs of both executables run against the shipped
# programs only (ctest --preset release), not again in the debug build.
cmake --build --preset release -j "$jobs" --target installer_exe_tests bootstrap_e2e_tests

status=0
ctest --preset native -j "$jobs" || status=1

# The package-archive reader inflates on a second thread: its tests also run
# under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKV_SANITIZE_THREAD=ON -DKV_WERROR=ON >/dev/null
cmake --build build/tsan --target installer_backup_tests -j "$jobs"
ctest --test-dir build/tsan -R '^installer_backup_tests$' --output-on-failure || status=1

source scripts/wine-env.sh
trap wine_env_down EXIT
wine_env_up "$root/build/windows"
# One program at a time: the window tests share one display, and a window of
# another test program could take their activation.
ctest --preset windows -j 1 || status=1
ctest --preset release -j 1 || status=1
# The shipped bootstrapper end to end: the main job installs its sample year.
bash scripts/main-job.sh || status=1

bash scripts/run-fuzzers.sh "$root/build/native" "${KV_FUZZ_SECONDS:-20}" || status=1

# The long output above is cut when shown; the failures come again at its end,
# each with the lines that say why.
if [ $status -ne 0 ]; then
  echo "=== what failed"
  for log in build/*/Testing/Temporary/LastTest.log; do
    grep -n -B1 -A12 -E '(: Failure$|^\[  FAILED  \] [A-Za-z].*\([0-9]+ ms\)$|\*\*\*(Failed|Timeout|Exception))' "$log" \
      | cut -c1-400 | head -200 | sed "s|^|${log%%/Testing*}: |"  || true
  done
fi
exit $status
