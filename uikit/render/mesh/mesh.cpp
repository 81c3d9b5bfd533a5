/*
 * Builds and tears down meshes for the render HAL. MeshBase keeps the provider link, an optional
 * scale9 record and a staging reference, and both destructors here end with ReleaseBase. Mesh
 * evicts the cache items that hold it, and ComplexMesh owns per-layer fills, gradient images and
 * fill matrices. InitFills builds each layer's fill from provider data, lays layers back to back
 * in the vertex and index buffers, then composes fill matrices with the mesh matrix; UpdateFills
 * later rebuilds fills in place.
 */
#include "uikit/render/mesh/mesh.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/image/gradient_image.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh_provider.h"
#include "uikit/render/mesh/scale9_grid.h"
#include "uikit/render/mesh/vertex_format.h"

namespace Calyxa::Render {

// Growth adds a quarter, shrinking happens only below half use, and the result rounds up to 4. For
// example, n=10 over 8 gives 12, n=3 under 16 gives 4, and n=9 under 16 keeps 16.
size_t GrowCapacity(size_t n, size_t capacity) {
  size_t wanted = capacity;
  if (n > capacity) wanted = n + n / 4;
  else if (n < capacity / 2) wanted = n;
  return (wanted + 3) / 4 * 4;
}

namespace {

template <typename T>
bool SizeWithGrowth(ArrayBuf<T>& array, size_t n) {
  const size_t capacity = GrowCapacity(n, array.GetCapacity());
  if (capacity > array.GetCapacity() && !array.Reserve(capacity)) return false;
  if (!array.Resize(n)) return false;
  // Shrinking the storage waits until the size is already down to n.
  if (capacity < array.GetCapacity()) array.Reserve(capacity);
  return true;
}

}  // namespace

MeshBase::MeshBase(MeshProvider* provider, const Matrix2x4& matrix, float parameter, uint32_t variant, uint32_t providerValue)
    : provider_(provider), creationMatrix_(matrix), parameter_(parameter), variant_(variant), providerValue_(providerValue) {
  if (provider_) provider_->OnMeshCreated(matrix, parameter);
}

MeshBase::~MeshBase() {
  if (scale9_) {
    // The record was placement-built in a GlobalHeap block, so it is destroyed and freed by hand.
    scale9_->~Scale9Data();
    GlobalHeap->Free(scale9_);
  }
}

bool MeshBase::SetScale9(const Scale9Data& record) {
  // Allocated on first use; a failed allocation returns false without a record.
  if (!scale9_) {
    void* block = GlobalHeap->Alloc(sizeof(Scale9Data));
    if (!block) return false;
    scale9_ = new (block) Scale9Data;
  }
  *scale9_ = record;
  return true;
}

void MeshBase::DetachProvider() {
  if (MeshProvider* provider = provider_) {
    // The provider is cleared before the callback, so it is told at most once, even if the
    // callback reaches back into this mesh.
    provider_ = nullptr;
    provider->OnMeshDestroyed(this);
  }
}

void MeshBase::SetStagingReference(RefCountBase* object) {
  // The new reference is taken before the old one is dropped, so setting the same object again
  // keeps it alive.
  if (object) object->AddRef();
  if (stagingReference_) stagingReference_->Release();
  stagingReference_ = object;
}

void MeshBase::ReleaseBase() {
  if (cacheData_.StagingOwner) cacheData_.StagingOwner->Remove(this);
  if (stagingReference_) stagingReference_->Release();
  stagingReference_ = nullptr;
  DetachProvider();
}

Mesh* Mesh::Create(MeshProvider* provider, const Matrix2x4& matrix, float parameter, uint32_t variant, uint32_t providerValue,
                   MemoryHeap* heap) {
  return new (heap ? heap : GlobalHeap) Mesh(provider, matrix, parameter, variant, providerValue);
}

Mesh::~Mesh() {
  // Each eviction takes the item from this mesh's holders.
  while (holders_.GetSize()) {
    // Eviction normally removes the item from holders_. If there is no cache or the list did not
    // shrink, the item is cut off here, so the loop always ends.
    MeshCacheItem* item = holders_[holders_.GetSize() - 1];
    MeshCache* cache = item->GetCache();
    const size_t before = holders_.GetSize();
    if (cache) cache->Evict(item, nullptr, this);
    if (holders_.GetSize() == before) holders_.Truncate(before - 1);
  }
  if (cacheItem_) {
    if (MeshCache* cache = cacheItem_->GetCache()) cache->Evict(cacheItem_, nullptr, this);
    cacheItem_ = nullptr;
  }
  holders_.Reserve(0);
  ReleaseBase();
}

void Mesh::OnCacheItemReleased() {
  cacheItem_ = nullptr;
  // A mesh left with neither a cache item nor holders is reported as evicted.
  if (holders_.GetSize() == 0 && provider_) provider_->OnMeshEvicted(this);
}

bool Mesh::HasHolder(const MeshCacheItem* item) const {
  for (size_t i = 0; i < holders_.GetSize(); ++i) {
    if (holders_[i] == item) return true;
  }
  return false;
}

// Duplicates are refused, so each item appears once; the result is true if the item is present or
// appended.
bool Mesh::AddHolder(MeshCacheItem* item) { return HasHolder(item) || holders_.PushBack(item); }

void Mesh::RemoveHolder(const MeshCacheItem* item) {
  for (size_t i = 0; i < holders_.GetSize(); ++i) {
    if (holders_[i] == item) {
      for (size_t j = i + 1; j < holders_.GetSize(); ++j) holders_[j - 1] = holders_[j];
      holders_.Truncate(holders_.GetSize() - 1);
      return;
    }
  }
}

unsigned Mesh::GetMaxHolderValue() const {
  unsigned best = 0;
  for (size_t i = 0; i < holders_.GetSize(); ++i) {
    MeshCache* cache = holders_[i]->GetCache();
    // Holders without a cache rank 0, and so does an empty list.
    const unsigned rank = cache ? cache->GetListRank(holders_[i]) : 0;
    if (rank > best) best = rank;
  }
  return best;
}

ComplexMesh* ComplexMesh::Create(MeshProvider* provider, FillManager* fills, const Matrix2x4& matrix, float parameter,
                                 uint32_t variant, uint32_t providerValue, MemoryHeap* heap) {
  return new (heap ? heap : GlobalHeap) ComplexMesh(provider, fills, matrix, parameter, variant, providerValue);
}

ComplexMesh::ComplexMesh(MeshProvider* provider, FillManager* fills, const Matrix2x4& matrix, float parameter,
                         uint32_t variant, uint32_t providerValue)
    : MeshBase(provider, matrix, parameter, variant, providerValue), fillManager_(fills) {
  meshMatrix_.SetIdentity();
}

ComplexMesh::~ComplexMesh() {
  if (holder_) {
    if (MeshCache* cache = holder_->GetCache()) cache->Evict(holder_, nullptr, this);
    holder_ = nullptr;
  }
  if (cacheItem_) {
    if (MeshCache* cache = cacheItem_->GetCache()) cache->Evict(cacheItem_, nullptr, this);
    cacheItem_ = nullptr;
  }
  for (size_t i = 0; i < gradients_.GetSize(); ++i) {
    if (gradients_[i]) gradients_[i]->Release();
  }
  gradients_.Resize(0);
  matrices_.Resize(0);
  // ResizeFills(0) releases every fill.
  ResizeFills(0);
  ReleaseBase();
}

bool ComplexMesh::ResizeFills(size_t n) {
  // Fills past n are released and nulled before the resize, so a failed resize holds no released
  // pointers.
  for (size_t i = n; i < fills_.GetSize(); ++i) {
    if (fills_[i].Fill) fills_[i].Fill->Release();
    fills_[i].Fill = nullptr;
  }
  const size_t old = fills_.GetSize();
  if (!SizeWithGrowth(fills_, n)) return false;
  for (size_t i = old; i < n; ++i) fills_[i] = ComplexFillRecord{};
  return true;
}

bool ComplexMesh::ResizeFillMatrices(size_t n) {
  const size_t old = matrices_.GetSize();
  if (!SizeWithGrowth(matrices_, n)) return false;
  for (size_t i = old; i < n; ++i) matrices_[i].SetIdentity();
  return true;
}

bool ComplexMesh::InitFills(HAL* hal, const ComplexLayerDesc* layers, unsigned count, const Matrix2x4& meshMatrix,
                            uint64_t* vertexBytes, uint32_t* vertexCount, uint32_t* indexCount) {
  if (!ResizeFills(count) || fills_.GetSize() != count) return false;
  imageUser_ = false;
  *vertexBytes = 0;
  *vertexCount = 0;
  *indexCount = 0;
  // References from the previous layout are dropped; this layout collects its own.
  for (size_t i = 0; i < gradients_.GetSize(); ++i) {
    if (gradients_[i]) gradients_[i]->Release();
  }
  gradients_.Resize(0);
  TextureManager* textures = hal ? hal->GetTextureManager() : nullptr;
  for (unsigned i = 0; i < count; ++i) {
    const ComplexLayerDesc& layer = layers[i];
    FillData a(FillData::Kind_FillType), b(FillData::Kind_FillType);
    a.Format = b.Format = GetDefaultVertexFormat();
    if (provider_) provider_->GetFillData(&a, variant_, layer.StyleA, providerValue_);
    // Merge flag value 2 marks a layer that blends a second style.
    if ((layer.MergeFlags & 2) && provider_) provider_->GetFillData(&b, variant_, layer.StyleB, providerValue_);
    GradientImage* slotA = nullptr;
    GradientImage* slotB = nullptr;
    PrimitiveFill* fill = fillManager_ ? fillManager_->MakeMergedFill(layer.MergeFlags, layer.Format, a, b, &slotA, &slotB,
                                                                      textures, parameter_)
                                       : nullptr;
    // Slots handed out by the manager are released. Earlier layers keep their new fills, and the
    // outputs hold partial sums.
    if (!fill) {
      if (slotA) slotA->Release();
      if (slotB) slotB->Release();
      return false;
    }
    ComplexFillRecord& record = fills_[i];
    if (record.Fill) record.Fill->Release();
    record.Fill = fill;
    if (a.Kind == FillData::Kind_Image || b.Kind == FillData::Kind_Image) imageUser_ = true;
    // Layers sit back to back: 10 vertices at stride 20 with 12 indices put the next layer at
    // StartIndex 12 and VertexOffset 200.
    record.StartIndex = *indexCount;
    record.IndexCount = layer.IndexCount;
    record.VertexOffset = *vertexBytes;
    record.VertexCount = layer.VertexCount;
    record.StyleA = layer.StyleA;
    record.StyleB = layer.StyleB;
    record.MergeFlags = layer.MergeFlags;
    for (GradientImage* kept : {slotA, slotB}) {
      // A gradient that cannot be stored is released at once.
      if (kept && !gradients_.PushBack(kept)) kept->Release();
    }
    const VertexFormat* single = nullptr;
    const VertexFormat* batch = nullptr;
    const VertexFormat* instanced = nullptr;
    if (hal && fill->GetFormat()) hal->MapVertexFormat(fill->GetType(), fill->GetFormat(), &single, &batch, &instanced, 0);
    record.MappedFormat = single ? single : fill->GetFormat();
    // The companion is what instanced draws of the layer read: the single layout plus the
    // instance index, at the single format's stride the layer's vertices are written in.
    (void)batch;
    record.MappedCompanion = instanced;
    // A layer with no format takes no vertex bytes but still adds its counts.
    const uint32_t stride = record.MappedFormat ? record.MappedFormat->Size : 0;
    *vertexBytes += uint64_t(stride) * layer.VertexCount;
    *vertexCount += layer.VertexCount;
    *indexCount += layer.IndexCount;
  }
  meshMatrix_ = meshMatrix;
  UpdateFillMatrices(hal, meshMatrix_);
  return true;
}

const Matrix2x4* ComplexMesh::UpdateFillMatrices(HAL* hal, const Matrix2x4& m) {
  const uint32_t n = provider_ ? provider_->GetFillMatrixCount(variant_, providerValue_) : 0;
  if (!ResizeFillMatrices(n)) return nullptr;
  // The provider is dereferenced only when n > 0, which requires a provider.
  for (uint32_t j = 0; j < n; ++j) {
    Matrix2x4 s;
    s.SetIdentity();
    provider_->GetFillMatrix(hal, this, &s, variant_, j, providerValue_);
    Matrix2x4& out = matrices_[j];
    for (int r = 0; r < 2; ++r) {
      // Applies m, then s. Linear parts multiply, m's translation goes through s's linear part
      // plus s's translation, and z is dropped. Scaling by 2 after translating by (5,7) gives
      // translation (10,14).
      out.M[r][0] = s.M[r][0] * m.M[0][0] + s.M[r][1] * m.M[1][0];
      out.M[r][1] = s.M[r][0] * m.M[0][1] + s.M[r][1] * m.M[1][1];
      out.M[r][2] = 0;
      out.M[r][3] = s.M[r][0] * m.M[0][3] + s.M[r][1] * m.M[1][3] + s.M[r][3];
    }
  }
  // Returns null when the array could not be sized.
  return matrices_.GetData();
}

bool ComplexMesh::UpdateFills(HAL* hal) {
  if (!provider_ || !provider_->IsValid()) return false;
  TextureManager* textures = hal ? hal->GetTextureManager() : nullptr;
  for (size_t i = 0; i < fills_.GetSize(); ++i) {
    ComplexFillRecord& record = fills_[i];
    if (!record.Fill) continue;
    FillData a(FillData::Kind_FillType), b(FillData::Kind_FillType);
    a.Format = b.Format = GetDefaultVertexFormat();
    provider_->GetFillData(&a, variant_, record.StyleA, providerValue_);
    if (record.MergeFlags & 2) provider_->GetFillData(&b, variant_, record.StyleB, providerValue_);
    GradientImage* slotA = nullptr;
    GradientImage* slotB = nullptr;
    PrimitiveFill* fill = fillManager_ ? fillManager_->MakeMergedFill(record.MergeFlags, record.Fill->GetFormat(), a, b,
                                                                      &slotA, &slotB, textures, parameter_)
                                       : nullptr;
    // New gradients are appended; earlier ones stay in gradients_.
    for (GradientImage* kept : {slotA, slotB}) {
      if (kept && !gradients_.PushBack(kept)) kept->Release();
    }
    // A failed rebuild keeps the old fill, and the result is still true.
    if (fill) {
      record.Fill->Release();
      record.Fill = fill;
    }
  }
  UpdateFillMatrices(hal, meshMatrix_);
  return true;
}

}  // namespace Calyxa::Render
