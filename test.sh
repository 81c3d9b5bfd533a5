#!/usr/bin/env bash
# Installs what is missing, builds the Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; then runs them again in a plain Release build.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
jobs=$(nproc)

# A layering mistake fails in seconds here rather than after the build.
if [[ -f tools/check-layers.sh ]]; then
  bash tools/check-layers.sh
fi
start=$SECONDS
# Line tables are all a sanitizer's report needs; full debug information made each of the sixty
# test programs over a hundred megabytes, and the build ran a CI machine out of disk.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_SANITIZE=ON -DVISTREL_TESTS=ON \
  -DVISTREL_WARNINGS_AS_ERRORS=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build/test -j "$jobs"
echo "test.sh: configured and built in $((SECONDS - start)) s" >&2

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A system library's own leak must not hide a program's exit code: the file names each such
# library, so a leak of the project's code still fails.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan-suppressions.txt}
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 600)

# The sanitizers keep freed memory out of use for a while, so a test that compares the address
# of a destroyed object with a new one passes under them for the wrong reason; without them the
# allocator hands the address out again. The optimiser also takes liberties that Debug does not.
start=$SECONDS
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=ON -DVISTREL_UNITY=ON \
  -DVISTREL_WARNINGS_AS_ERRORS=ON
cmake --build build/release -j "$jobs"
echo "test.sh: Release configured and built in $((SECONDS - start)) s" >&2
(cd build/release && ctest --output-on-failure -j "$jobs" --timeout 600)
