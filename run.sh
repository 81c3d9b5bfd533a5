#!/usr/bin/env bash
# Installs what is missing, builds the Release build and starts the viewer with the given file.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=OFF
cmake --build build/release -j "$(nproc)"
viewer=build/release/vistrel
if [[ ! -x "$viewer" ]]; then
  echo "run.sh: the viewer is not built yet; the SDK libraries built, but there is no vistrel program to start." >&2
  exit 1
fi
exec "$viewer" "$@"
