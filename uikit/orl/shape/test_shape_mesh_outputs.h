#pragma once
// Mesh outputs for fuzz targets and benchmarks that mesh shapes without a renderer: one that
// counts what it is handed, and one that stops the process when an index or a vertex range falls
// outside its mesh.

#include "uikit/orl/shape/shape_mesh_passes.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Calyxa::Orl::Testing {

class CountingMeshOutput : public ShapeMeshOutput {
 public:
  bool Begin(const ShapeMeshRecord* records, uint32_t count, const Render::Matrix2x4&) override {
    for (uint32_t i = 0; i < count; ++i) vertices += records[i].VertexCount;
    return true;
  }
  void SetVertices(uint32_t, uint32_t, uint32_t, const ShapeMeshVertex*) override {}
  void SetIndices(uint32_t, uint32_t, uint32_t count, const uint16_t*) override { indices += count; }
  void End() override {}
  uint64_t vertices = 0, indices = 0;
};

class CheckingMeshOutput : public ShapeMeshOutput {
 public:
  bool Begin(const ShapeMeshRecord* records, uint32_t count, const Render::Matrix2x4&) override {
    vertexCounts.clear();
    for (uint32_t i = 0; i < count; ++i) vertexCounts.push_back(records[i].VertexCount);
    return true;
  }
  void SetVertices(uint32_t mesh, uint32_t first, uint32_t count, const ShapeMeshVertex*) override {
    if (mesh >= vertexCounts.size() || uint64_t(first) + count > vertexCounts[mesh]) std::abort();
  }
  void SetIndices(uint32_t mesh, uint32_t, uint32_t count, const uint16_t* indices) override {
    if (mesh >= vertexCounts.size()) std::abort();
    for (uint32_t i = 0; i < count; ++i) {
      if (indices[i] >= vertexCounts[mesh]) std::abort();
    }
  }
  void End() override {}
  std::vector<uint32_t> vertexCounts;
};

}  // namespace Calyxa::Orl::Testing
