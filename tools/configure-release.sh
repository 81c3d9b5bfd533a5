#!/usr/bin/env bash
# The one Release configuration. ./run.sh builds the viewer from it, and ./test.sh runs ./run.sh
# itself, so the command a new user types first is the build CI proves. Its files compile one by
# one, never in batches: each source then shows that it includes what it uses. The tests are
# configured (the header check compiles their helpers' headers) but built by the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O2, as Debian builds its packages: -O3 took an eighth longer to compile.
exec cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_TESTS=ON -DVISTREL_UNITY=OFF \
  -DVISTREL_SANITIZE=OFF -DVISTREL_WARNINGS_AS_ERRORS=OFF \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
