#!/usr/bin/env bash
# Installs what building and running the viewer needs and is missing (the tests' tools are
# ./test.sh's), builds the viewer in the Release build and starts it with the given file (all
# arguments together are the one path, so a path with spaces needs no quotes). Without a
# display the viewer says so and ends.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/configure-release.sh >/dev/null
cmake --build build/release -j "$(nproc)" --target vistrel
exec build/release/vistrel "$@"
