#pragma once
// The OBJ grid of the import benchmarks: a grid of quads split into triangles, (n+1)^2
// positions and normals and the requested number of triangles (about 77 bytes per triangle),
// written to the temporary folder. The caller removes the file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sdk/foundation/znx_path_utils.h"

inline std::string WriteObjGrid(int64_t triangles, const char* prefix = "obj_import_bench_") {
  int64_t n = 1;
  while (2 * n * n < triangles) ++n;
  const std::string path = ZnxPathUtils::GetTempFolder().CStr() + std::string(prefix) + std::to_string(getpid()) +
                           "_" + std::to_string(triangles) + ".obj";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  for (int64_t y = 0; y <= n; ++y) {
    for (int64_t x = 0; x <= n; ++x) {
      std::fprintf(file, "v %.6f %.6f %.6f\n", double(x) / n, double(y) / n, double((x * y) % 7) / 7);
    }
  }
  for (int64_t y = 0; y <= n; ++y) {
    for (int64_t x = 0; x <= n; ++x) std::fprintf(file, "vn 0.000000 0.000000 1.000000\n");
  }
  int64_t written = 0;
  for (int64_t y = 0; y < n && written < triangles; ++y) {
    for (int64_t x = 0; x < n && written < triangles; ++x) {
      const int64_t a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
      std::fprintf(file, "f %lld//%lld %lld//%lld %lld//%lld\n", (long long)a, (long long)a,
                   (long long)b, (long long)b, (long long)d, (long long)d);
      if (++written < triangles) {
        std::fprintf(file, "f %lld//%lld %lld//%lld %lld//%lld\n", (long long)a, (long long)a,
                     (long long)d, (long long)d, (long long)c, (long long)c);
        ++written;
      }
    }
  }
  std::fclose(file);
  return path;
}
