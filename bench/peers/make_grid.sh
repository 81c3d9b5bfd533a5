#!/usr/bin/env bash
# Writes the peers' OBJ grid: an n x n grid of quads split into triangles, with a position, a
# texture coordinate and a normal per grid point ("v", "vt", "vn") and "f a/a/a b/b/b c/c/c"
# faces; about 2 * n^2 triangles (1,000,000 by default, about 88 MB).
#   bench/peers/make_grid.sh FILE [triangles]
set -euo pipefail
file=${1:?usage: make_grid.sh FILE [triangles]}
triangles=${2:-1000000}
awk -v t="$triangles" 'BEGIN {
  n = 1; while (2 * n * n < t) n++;
  for (y = 0; y <= n; y++) for (x = 0; x <= n; x++) printf "v %.6f %.6f %.6f\n", x / n, y / n, ((x * y) % 7) / 7;
  for (y = 0; y <= n; y++) for (x = 0; x <= n; x++) printf "vt %.6f %.6f\n", x / n, y / n;
  for (y = 0; y <= n; y++) for (x = 0; x <= n; x++) printf "vn 0.000000 0.000000 1.000000\n";
  w = 0;
  for (y = 0; y < n && w < t; y++) for (x = 0; x < n && w < t; x++) {
    a = y * (n + 1) + x + 1; b = a + 1; c = a + n + 1; d = c + 1;
    printf "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d; w++;
    if (w < t) { printf "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c; w++ }
  }
}' > "$file"
