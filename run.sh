#!/usr/bin/env bash
# Installs what is missing, builds the Release build and starts the viewer with the given file
# (all arguments together are the one path, so a path with spaces needs no quotes).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF
cmake --build build/release -j "$(nproc)"
exec build/release/vistrel "$@"
