#!/usr/bin/env bash
# The one Release configuration. ./run.sh builds the viewer from it and ./test.sh builds and tests
# all of it, so the command a new user types first is the build CI proves. Its files compile one
# by one, never in batches: each source then shows that it includes what it uses.
set -euo pipefail
cd "$(dirname "$0")/.."
exec cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=ON -DVISTREL_UNITY=OFF \
  -DVISTREL_SANITIZE=OFF -DVISTREL_WARNINGS_AS_ERRORS=OFF
