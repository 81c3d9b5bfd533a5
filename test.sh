#!/usr/bin/env bash
# Installs what is missing and runs every test, in three steps:
#   1. ./run.sh exactly as a new user runs it, headless: it builds the viewer and shows a model,
#      and without a display it says so and ends;
#   2. in that Release build, compiled file by file, a source of one line for each header that no
#      source includes first, so every source and header shows it compiles on its own;
#   3. a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, and every test in it.
# The tests run once, under the sanitizers, which see more faults than a Release run would: a
# second run in the Release build, each test file compiled on its own, nearly doubled CI's time.
set -euo pipefail
cd "$(dirname "$0")"
# What ./run.sh installs, and the smoke run's own tools; the tests' tools come after it, so that
# on a new machine the smoke run shows that ./run.sh builds the viewer with its own set.
tools/install-deps.sh smoke
jobs=$(nproc)

# A layering mistake fails in seconds here rather than after the build.
bash tools/check-layers.sh

phases=()
phase_start=$SECONDS
phase_done() {
  phases+=("$(printf '%-34s %6d s' "$1" $((SECONDS - phase_start)))")
  echo "test.sh: $1 in $((SECONDS - phase_start)) s" >&2
  phase_start=$SECONDS
}
summary() {
  [[ ${#phases[@]} -gt 0 ]] || return 0
  echo "test.sh: time by phase" >&2
  printf '  %s\n' "${phases[@]}" >&2
}
trap summary EXIT

tools/smoke-run.sh
phase_done "./run.sh: build and headless start"

tools/install-deps.sh test
bash tools/check-install-sets.sh
# The smoke run configured the Release build before the tests' tools were in, and CMake looks for
# some of them (FreeType, node, Debian's python3 ...) once, when it configures: on a new machine
# the header check would compile the test helpers' headers without them.
tools/configure-release.sh >/dev/null
phase_done "the tests' tools installed"

cmake --build build/release -j "$jobs" --target vistrel_header_check
phase_done "Release: every header on its own"

# Line tables are all a sanitizer's report needs; full debug information made each of the sixty
# test programs over a hundred megabytes, and the build ran a CI machine out of disk.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVISTREL_SANITIZE=ON -DVISTREL_TESTS=ON \
  -DVISTREL_WARNINGS_AS_ERRORS=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build/test -j "$jobs"
phase_done "Debug build with sanitizers"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A system library's own leak must not hide a program's exit code: the file names each such
# library, so a leak of the project's code still fails.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan-suppressions.txt}
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 600)
phase_done "Debug tests with sanitizers"
