#pragma once
// Test support: a mesh provider that writes quads and triangles in the shapes' 12-byte vertex
// format (16-bit position, packed colour, two factor bytes), counts its calls, and answers the
// complex-mesh fill queries with solid colours and given fill matrices.

#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_provider.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/vertex_format.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render::Testing {

struct ShapeVertex {
  int16_t X, Y;
  uint32_t Color;
  uint8_t Factors[4];
};
static_assert(sizeof(ShapeVertex) == 12, "the default vertex format is 12 bytes");

class TestMeshProvider : public MeshProvider {
 public:
  // Quads of `Side` units from (X, Y) to the right, then triangles; plain meshes only.
  bool GetMeshData(HAL*, MeshBase* mesh, MeshGenerationRequest* request, uint32_t) override {
    ++Calls;
    if (Fail) return false;
    auto* r = static_cast<MeshRequest*>(request);
    std::vector<ShapeVertex> vertices;
    std::vector<uint16_t> indices;
    for (uint32_t q = 0; q < Quads; ++q) {
      const int16_t x = int16_t(X + q * Side), y = Y;
      const uint16_t base = uint16_t(vertices.size());
      vertices.push_back({x, y, Color, {255, 255, 0, 0}});
      vertices.push_back({int16_t(x + Side), y, Color, {255, 255, 0, 0}});
      vertices.push_back({int16_t(x + Side), int16_t(y + Side), Color, {255, 255, 0, 0}});
      vertices.push_back({x, int16_t(y + Side), Color, {255, 255, 0, 0}});
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(base + i));
    }
    for (uint32_t t = 0; t < Triangles; ++t) {
      const uint16_t base = uint16_t(vertices.size());
      vertices.push_back({X, Y, Color, {255, 255, 0, 0}});
      vertices.push_back({int16_t(X + Side), Y, Color, {255, 255, 0, 0}});
      vertices.push_back({X, int16_t(Y + Side), Color, {255, 255, 0, 0}});
      for (uint16_t i : {0, 1, 2}) indices.push_back(uint16_t(base + i));
    }
    LastMesh = mesh;
    if (!r->Begin(uint32_t(vertices.size()), uint32_t(indices.size()))) return false;
    r->WriteVertices(vertices.data(), 0, uint32_t(vertices.size()));
    r->WriteIndices(indices.data(), 0, uint32_t(indices.size()));
    return true;
  }
  void OnMeshEvicted(MeshBase*) override { ++Evictions; }
  uint32_t GetFillMatrixCount(uint32_t, uint32_t) override { return uint32_t(FillMatrices.size()); }
  void GetFillData(FillData* out, uint32_t, uint32_t styleIndex, uint32_t) override {
    *out = FillData::ForColor(0xFF000000u | styleIndex);
    out->Format = GetDefaultVertexFormat();
  }
  void GetFillMatrix(HAL*, MeshBase*, Matrix2x4* out, uint32_t, uint32_t index, uint32_t) override { *out = FillMatrices[index]; }

  uint32_t Quads = 1;
  uint32_t Triangles = 0;
  int16_t X = 0, Y = 0, Side = 10;
  uint32_t Color = 0xFFFF0000u;
  bool Fail = false;
  int Calls = 0;
  int Evictions = 0;
  MeshBase* LastMesh = nullptr;
  std::vector<Matrix2x4> FillMatrices;
};

}  // namespace Calyxa::Render::Testing
