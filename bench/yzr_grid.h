#pragma once
// The YZR file of the YZR benchmarks: 16 mesh objects of 62,500 triangles each (1,000,000 in
// all; the format counts vertices and faces in 16 bits), each a 125 x 250 grid of quads with a
// texture coordinate per vertex and smoothing groups in bands of 25 rows.

#include <unistd.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/formats/yzr/toolkit/yzr_test_writer.h"

namespace yzr_bench {

constexpr int32_t kYzrBenchMeshes = 16;
// 125 x 250 quads: 62,500 triangles on 126 x 251 = 31,626 vertices.
constexpr int32_t kYzrBenchRows = 125;
constexpr int32_t kYzrBenchColumns = 250;

inline YzrTestChunk YzrBenchMesh(int32_t index) {
  using namespace yzr_test;
  std::vector<Point> points;
  std::vector<std::pair<float, float>> uvs;
  for (int32_t y = 0; y <= kYzrBenchRows; ++y) {
    for (int32_t x = 0; x <= kYzrBenchColumns; ++x) {
      points.push_back({float(x) / kYzrBenchColumns + float(index), float(y) / kYzrBenchRows, float((x * y) % 7) / 7});
      uvs.push_back({float(x) / kYzrBenchColumns, float(y) / kYzrBenchRows});
    }
  }
  std::vector<Face> faces;
  std::vector<uint32_t> groups;
  for (int32_t y = 0; y < kYzrBenchRows; ++y) {
    for (int32_t x = 0; x < kYzrBenchColumns; ++x) {
      const uint16_t a = uint16_t(y * (kYzrBenchColumns + 1) + x), b = uint16_t(a + 1);
      const uint16_t c = uint16_t(a + kYzrBenchColumns + 1), d = uint16_t(c + 1);
      faces.push_back({a, b, d});
      faces.push_back({a, d, c});
      // Bands of 25 rows share a smoothing group; their seams split the vertices.
      groups.insert(groups.end(), 2, (y / 25) % 2 ? 1u : 2u);
    }
  }
  return MeshObject("Grid" + std::to_string(index),
                    {PointArray(points), TexVerts(uvs), FaceArray(faces, {SmoothGroup(groups)})});
}

// Writes the file into the temporary folder; its path, or "" when it cannot be written.
inline std::string WriteYzrGrid() {
  YzrTestChunk mdata(0x3D3D);
  for (int32_t m = 0; m < kYzrBenchMeshes; ++m) mdata.Add(YzrBenchMesh(m));
  const std::string bytes = YzrTestChunk(0x4D4D).Add(mdata).Bytes();
  const std::string path = ZnxPathUtils::GetTempFolder().CStr() + std::string("yzr_import_bench_") +
                           std::to_string(getpid()) + ".yzr";
  return yzr_test::WriteFile(path, bytes) ? path : "";
}

}  // namespace yzr_bench
