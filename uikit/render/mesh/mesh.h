#pragma once
// A mesh stands for one tessellation of one shape at one mesh key: the provider that makes its
// vertices on demand, the matrix it was made for, and the bookkeeping that ties it to the GPU
// mesh cache (its staged data, its own cache item, the batch items that hold it) and to the
// primitives that draw it. A ComplexMesh's triangles fall into fill layers, each with its own
// fill, vertex range and fill matrices.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

class ComplexMesh;
class FillManager;
class GradientImage;
class HAL;
class Mesh;
class MeshCacheItem;
class MeshProvider;
class PrimitiveFill;
class StagingBuffer;
struct Scale9Data;
struct VertexFormat;

// What the GPU mesh cache keeps with a mesh.
struct MeshCacheData {
  uint32_t VertexCount = 0;
  uint32_t IndexCount = 0;
  // The mesh's place in the staging ring while its data waits there to be merged, and the
  // format the provider wrote it in.
  StagingBuffer* StagingOwner = nullptr;
  const VertexFormat* StagingFormat = nullptr;
  uint64_t StagingOffset = 0;
  uint64_t StagingSize = 0;
  uint32_t StagingVertexCount = 0;
  uint32_t StagingIndexCount = 0;
  uint64_t StagingIndexStart = 0;
  uint32_t StagingUseCount = 0;
  // Too large (or not meant) to be merged: it is generated into an item of its own.
  bool NotMergeable = false;
  // Generating it failed: drawn as a failed batch.
  bool Failed = false;
  float Bounds[8] = {};
  // A provider that writes its vertices in a box of its own gives the box-to-mesh matrix: the
  // positions are mapped through it as they enter the GPU format, so the mesh draws under its
  // item's matrix alone.
  Matrix2x4 VertexMatrix;
  bool HasVertexMatrix = false;
};

class MeshCacheListener {
 public:
  virtual ~MeshCacheListener() = default;
  virtual void OnCacheItemReleased() = 0;
};

class MeshBase : public RefCountBase, public MeshCacheListener {
 public:
  // Nothing but its key holds it: no cache item and no holder.
  virtual bool IsUnreferenced() const = 0;
  // The mesh as one of several fill layers, or null (asked per drawn item and frame).
  virtual ComplexMesh* AsComplexMesh() { return nullptr; }
  // The mesh as one drawn with its primitive's fill, or null.
  virtual Mesh* AsMesh() { return nullptr; }

  MeshProvider* GetProvider() const { return provider_; }
  // The provider loses the mesh (its key set is going): the destroy callback goes out now.
  void DetachProvider();
  MeshCacheItem* GetCacheItem() const { return cacheItem_; }
  void SetCacheItem(MeshCacheItem* item) { cacheItem_ = item; }
  MeshCacheData& GetCacheData() { return cacheData_; }
  const MeshCacheData& GetCacheData() const { return cacheData_; }
  const Matrix2x4& GetCreationMatrix() const { return creationMatrix_; }
  float GetParameter() const { return parameter_; }
  uint32_t GetVariant() const { return variant_; }
  uint32_t GetProviderValue() const { return providerValue_; }
  void SetStagingReference(RefCountBase* object);
  // The scale-9 record a mesh made under a scale-9 grid was keyed with (a copy is kept); null
  // for others. False when memory runs out.
  bool SetScale9(const Scale9Data& record);
  const Scale9Data* GetScale9() const { return scale9_; }

  // The staging ring's list of live allocations, oldest first.
  MeshBase* StagingPrev = nullptr;
  MeshBase* StagingNext = nullptr;

 protected:
  MeshBase(MeshProvider* provider, const Matrix2x4& matrix, float parameter, uint32_t variant, uint32_t providerValue);
  ~MeshBase() override;
  // Leaves the staging ring, releases the staging reference and tells the provider.
  void ReleaseBase();

  MeshCacheItem* cacheItem_ = nullptr;
  MeshCacheData cacheData_;
  MeshProvider* provider_;
  RefCountBase* stagingReference_ = nullptr;
  Scale9Data* scale9_ = nullptr;
  Matrix2x4 creationMatrix_;
  float parameter_;
  uint32_t variant_;
  uint32_t providerValue_;
};

class Mesh : public MeshBase {
 public:
  // Allocated on `heap` (the global heap when none); none when memory runs out.
  static Mesh* Create(MeshProvider* provider, const Matrix2x4& matrix, float parameter, uint32_t variant,
                      uint32_t providerValue, MemoryHeap* heap = nullptr);

  bool IsUnreferenced() const override { return holders_.GetSize() == 0 && !cacheItem_; }
  Mesh* AsMesh() override { return this; }
  void OnCacheItemReleased() override;

  // The batch items whose mesh lists hold this mesh.
  size_t GetHolderCount() const { return holders_.GetSize(); }
  MeshCacheItem* GetHolder(size_t i) const { return holders_[i]; }
  bool HasHolder(const MeshCacheItem* item) const;
  bool AddHolder(MeshCacheItem* item);
  void RemoveHolder(const MeshCacheItem* item);
  // The highest list rank among the holder items; 0 without holders.
  unsigned GetMaxHolderValue() const;

  Matrix2x4 Matrix;

 protected:
  using MeshBase::MeshBase;
  ~Mesh() override;

 private:
  ArrayBuf<MeshCacheItem*> holders_;
};

// One layer of a complex mesh.
struct ComplexFillRecord {
  PrimitiveFill* Fill = nullptr;  // counted
  const VertexFormat* MappedFormat = nullptr;
  const VertexFormat* MappedCompanion = nullptr;
  uint32_t StartIndex = 0;
  uint32_t IndexCount = 0;
  uint64_t VertexOffset = 0;
  uint32_t VertexCount = 0;
  uint32_t StyleA = 0;
  uint32_t StyleB = 0;
  uint32_t MergeFlags = 0;
};

// How the provider describes one layer (32 bytes).
struct ComplexLayerDesc {
  uint32_t VertexCount = 0;
  uint32_t IndexCount = 0;
  const VertexFormat* Format = nullptr;
  uint32_t StyleA = 0;
  uint32_t StyleB = 0;
  uint32_t MergeFlags = 0;
  uint32_t Reserved = 0;
};

class ComplexMesh : public MeshBase {
 public:
  static ComplexMesh* Create(MeshProvider* provider, FillManager* fills, const Matrix2x4& matrix, float parameter,
                             uint32_t variant, uint32_t providerValue, MemoryHeap* heap = nullptr);

  bool IsUnreferenced() const override { return !holder_ && !cacheItem_; }
  ComplexMesh* AsComplexMesh() override { return this; }
  void OnCacheItemReleased() override { cacheItem_ = nullptr; }

  // Makes a fill for every layer and lays the layers out one after the other; false when the
  // records cannot be sized or a fill cannot be made.
  bool InitFills(HAL* hal, const ComplexLayerDesc* layers, unsigned count, const Matrix2x4& meshMatrix,
                 uint64_t* vertexBytes, uint32_t* vertexCount, uint32_t* indexCount);
  // Remakes the fills from the provider; false when its owner has gone.
  bool UpdateFills(HAL* hal);
  // The fill matrices (style matrix times mesh matrix), or none when they cannot be sized.
  const Matrix2x4* UpdateFillMatrices(HAL* hal, const Matrix2x4& meshMatrix);

  size_t GetFillCount() const { return fills_.GetSize(); }
  const ComplexFillRecord& GetFillRecord(size_t i) const { return fills_[i]; }
  size_t GetFillMatrixCount() const { return matrices_.GetSize(); }
  const Matrix2x4* GetFillMatrices() const { return matrices_.GetData(); }
  // Maps the layers' vertex coordinates into the shape's space (the provider's vertex box).
  const Matrix2x4& GetMeshMatrix() const { return meshMatrix_; }
  // Resizes the records (new ones without fill); the dropped records' fills are released first.
  bool ResizeFills(size_t n);
  // New entries are the identity.
  bool ResizeFillMatrices(size_t n);

  MeshCacheItem* GetHolder() const { return holder_; }
  void SetHolder(MeshCacheItem* item) { holder_ = item; }
  bool IsFailed() const { return failed_; }
  void SetFailed(bool failed) { failed_ = failed; }
  // Links in the HAL's list of complex meshes that use images.
  ComplexMesh* ImageUsersPrev = nullptr;
  ComplexMesh* ImageUsersNext = nullptr;
  bool IsImageUser() const { return imageUser_; }
  void SetImageUser(bool on) { imageUser_ = on; }

 protected:
  ComplexMesh(MeshProvider* provider, FillManager* fills, const Matrix2x4& matrix, float parameter, uint32_t variant,
              uint32_t providerValue);
  ~ComplexMesh() override;

 private:
  FillManager* fillManager_;
  MeshCacheItem* holder_ = nullptr;
  bool failed_ = false;
  bool imageUser_ = false;
  Matrix2x4 meshMatrix_;
  ArrayBuf<ComplexFillRecord> fills_;
  ArrayBuf<Matrix2x4> matrices_;
  ArrayBuf<GradientImage*> gradients_;  // counted
};

// The storage growth the containers of the render core share: capacity the next multiple of 4
// past n + n / 4 when n exceeds it, n when n falls below half of it.
size_t GrowCapacity(size_t n, size_t capacity);

}  // namespace Calyxa::Render
