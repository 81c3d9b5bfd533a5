#pragma once
// Test support: a mesh cache whose items keep their vertices and indices in memory, with a
// byte budget that makes it run out of room on demand; and a HAL that uses it, with the GPU
// formats of the shapes' vertices.

#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/vertex_format.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render::Testing {

class MemoryMeshCache : public MeshCache {
 public:
  class Item : public MeshCacheItem {
   public:
    using MeshCacheItem::MeshCacheItem;
    std::vector<uint8_t> Vertices, Indices;
  };

  explicit MemoryMeshCache(const MeshCacheParams& params = MeshCacheParams{}) : MeshCache(nullptr, params) {
    GetStaging().Create(GetHeap(), params.StagingBytes);
  }
  int AllocCacheItem(MeshCacheItem** out, uint32_t kind, const MeshListView& meshes, uint64_t vertexBytes, uint32_t vertexCount,
                     uint32_t indexCount, bool) override {
    *out = nullptr;
    ++Allocations;
    const uint64_t bytes = vertexBytes + 2 * uint64_t(indexCount);
    if (UsedBytes() + bytes > BudgetBytes) return Alloc_NoRoom;
    auto* item = new Item(&lists_, kind, meshes, bytes, vertexCount, indexCount);
    item->Vertices.resize(vertexBytes);
    item->Indices.resize(2 * size_t(indexCount));
    *out = item;
    return Alloc_Created;
  }
  bool LockItemBuffers(MeshCacheItem* item, uint8_t** vertices, uint8_t** indices) override {
    auto* own = static_cast<Item*>(item);
    *vertices = own->Vertices.data();
    *indices = own->Indices.data();
    return true;
  }
  uint64_t UsedBytes() const {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < MeshCacheLists::List_Count; ++i) sum += lists_.GetBytes(i);
    return sum;
  }

  uint64_t BudgetBytes = ~uint64_t{0};
  int Allocations = 0;
};

// The single-draw, merged and instanced formats: float position, byte colour, and a batch
// index in the merged and instanced ones.
inline const VertexFormat* TestSingleFormat() {
  static const VertexElement elements[] = {{0, 0x162}, {8, 0x214}, {0, 0}};
  static const VertexFormat format{12, elements};
  return &format;
}
inline const VertexFormat* TestBatchFormat() {
  static const VertexElement elements[] = {{0, 0x162}, {8, 0x214}, {12, 0x10411}, {0, 0}};
  static const VertexFormat format{16, elements};
  return &format;
}
inline const VertexFormat* TestInstancedFormat() {
  static const VertexElement elements[] = {{0, 0x162}, {8, 0x214}, {12, 0x10411}, {0, 0}};
  static const VertexFormat format{16, elements};
  return &format;
}

class MeshCacheHal : public RecordingHal {
 public:
  MeshCache* GetMeshCache() const override { return Cache; }
  void MapVertexFormat(uint32_t, const VertexFormat*, const VertexFormat** single, const VertexFormat** batch,
                       const VertexFormat** instanced, uint32_t) override {
    *single = TestSingleFormat();
    *batch = Merging ? TestBatchFormat() : nullptr;
    *instanced = Instancing ? TestInstancedFormat() : nullptr;
  }
  unsigned GetBatchLimit(Primitive*) const override { return BatchLimit; }
  void DrawProcessedPrimitive(Primitive*, PrimitiveBatch* first, PrimitiveBatch* end) override {
    Drawn.push_back({first, end});
  }

  MeshCache* Cache = nullptr;
  bool Merging = true;
  bool Instancing = true;
  unsigned BatchLimit = 24;
  std::vector<std::pair<PrimitiveBatch*, PrimitiveBatch*>> Drawn;
};

}  // namespace Calyxa::Render::Testing
