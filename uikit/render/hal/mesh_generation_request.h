#pragma once
// What a mesh provider fills when it generates a mesh: it begins the request with its counts,
// then writes vertices (in its own vertex format) and 16-bit indices. A mesh request places the
// data in the staging ring, to be merged later, or in an item of the mesh's own; a complex-mesh
// request lays the layers out in one item, each layer in its GPU format.

#include <cstdint>

namespace Calyxa::Render {

class ComplexMesh;
class HAL;
class MeshBase;
class MeshCache;
struct ComplexLayerDesc;
struct Matrix2x4;
struct VertexFormat;

class MeshGenerationRequest {
 public:
  // Status values: 0 staged, 1 written into an item of its own, 2 no staging room, 3 the cache
  // had no room, 5 the item could not be made, 6 not begun, 7 the item could not be locked.
  enum Status : int32_t {
    Status_Staged = 0,
    Status_OwnItem = 1,
    Status_NoStagingRoom = 2,
    Status_NoRoom = 3,
    Status_Partial = 5,
    Status_NotBegun = 6,
    Status_LockFailed = 7,
  };

  MeshGenerationRequest(MeshCache* cache, bool wait) : Cache(cache), Wait(wait) {}
  virtual ~MeshGenerationRequest() = default;
  // The cache's hook before a write.
  void BeginHook();
  // `count` vertices in the provider's format from `first` on, into layer `layer` (0 for a
  // plain mesh). Writes outside the counts given at the start are dropped.
  virtual void WriteVertices(const void* vertices, uint32_t first, uint32_t count, uint32_t layer = 0) = 0;
  virtual void WriteIndices(const uint16_t* indices, uint32_t first, uint32_t count, uint32_t layer = 0) = 0;

  MeshCache* Cache;
  bool Wait;
  int32_t Status = Status_NotBegun;
  uint8_t* VertexData = nullptr;
  uint8_t* IndexData = nullptr;
};

class MeshRequest : public MeshGenerationRequest {
 public:
  MeshRequest(MeshCache* cache, bool wait, MeshBase* mesh, const VertexFormat* source, const VertexFormat* single,
              const VertexFormat* merged)
      : MeshGenerationRequest(cache, wait), Mesh(mesh), SourceFormat(source), SingleFormat(single), MergedFormat(merged) {}
  // The provider's counts and bounds; true when the data has a place (status 0 or 1). A provider
  // that writes its vertices in a box of its own gives the box-to-mesh matrix.
  bool Begin(uint32_t vertexCount, uint32_t indexCount, const float bounds[8] = nullptr,
             const Matrix2x4* vertexMatrix = nullptr);
  void WriteVertices(const void* vertices, uint32_t first, uint32_t count, uint32_t layer = 0) override;
  void WriteIndices(const uint16_t* indices, uint32_t first, uint32_t count, uint32_t layer = 0) override;

  MeshBase* Mesh;
  const VertexFormat* SourceFormat;
  const VertexFormat* SingleFormat;
  const VertexFormat* MergedFormat;
};

class ComplexMeshRequest : public MeshGenerationRequest {
 public:
  ComplexMeshRequest(HAL* hal, ComplexMesh* mesh, MeshCache* cache, bool wait)
      : MeshGenerationRequest(cache, wait), Hal(hal), Mesh(mesh) {}
  // Makes the layers' fills and an item for them; true when the item is locked for writing.
  bool Begin(const ComplexLayerDesc* layers, uint32_t count, const Matrix2x4& matrix);
  void WriteVertices(const void* vertices, uint32_t first, uint32_t count, uint32_t layer) override;
  void WriteIndices(const uint16_t* indices, uint32_t first, uint32_t count, uint32_t layer) override;

  HAL* Hal;
  ComplexMesh* Mesh;
  const ComplexLayerDesc* Layers = nullptr;
  uint32_t LayerCount = 0;
};

}  // namespace Calyxa::Render
