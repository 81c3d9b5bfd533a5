#pragma once
// Mesh keys: a shape is tessellated once per scale band and the mesh reused for every draw whose
// transformation is close enough. Each provider owns one key set; each key holds the scale
// values and flags of one tessellation and the mesh built for it. Matching compares the flags
// and the mesh's variant first, then the values against the HAL's tolerance bands.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/mesh/mesh_provider.h"

#include <cstdint>

namespace Calyxa::Render {

class MeshBase;
class MeshKeyManager;
class MeshKeySet;
struct MeshTolerances;

class MeshKey : public HeapObject {
 public:
  enum Flags : uint16_t {
    Kind_Mask = 0x7,
    Kind_Fill = 1,
    Kind_Stroke = 2,
    Kind_FineStroke = 3,
    Key_3D = 0x10,
    Key_StrokeAspect = 0x20,
    Key_ScaleBand = 0x40,
    Key_DefaultBand = 0x80,
    Key_NotCacheable = 0x100,
    Key_Degenerate = 0x8000,
  };
  static constexpr unsigned kValues2D = 4;
  static constexpr unsigned kValues3D = 17;

  bool Match(uint32_t variant, uint16_t flags, const float* values, const MeshTolerances& tolerances) const;
  // One use fewer; at none the key goes unless its mesh is still cached for a later request.
  void Release();
  void AddUse() { ++useCount_; }

  MeshKeySet* GetKeySet() const { return set_; }
  MeshBase* GetMesh() const { return mesh_; }
  // Takes the caller's reference to the mesh.
  void SetMesh(MeshBase* mesh);
  uint16_t GetFlags() const { return flags_; }
  uint16_t GetValueCount() const { return count_; }
  const float* GetValues() const { return values_; }
  int32_t GetUseCount() const { return useCount_; }

 private:
  friend class MeshKeySet;
  MeshKey* prev_ = nullptr;
  MeshKey* next_ = nullptr;
  MeshKeySet* set_ = nullptr;
  MeshBase* mesh_ = nullptr;  // counted
  uint16_t count_ = 0;
  uint16_t flags_ = 0;
  int32_t useCount_ = 1;
  float values_[kValues3D + 1] = {};
};

// One provider's keys, in creation order; it stands for the provider towards the meshes it
// made, forwarding generation and fill queries to the provider while the provider lives.
class MeshKeySet : public HeapObject, public MeshProvider {
 public:
  MeshKeySet(MeshKeyManager* manager, MeshProvider* owner);
  ~MeshKeySet() override;

  // The first matching key, its use count raised, or a new key; none when memory runs out.
  static MeshKey* CreateMatchingKey(MeshKeySet* set, uint32_t variant, uint16_t flags, const float* values,
                                    const MeshTolerances& tolerances);
  MeshKey* FindMatchingKey(uint32_t variant, uint16_t flags, const float* values, const MeshTolerances& tolerances) const;
  // A new key with use count 1 and no mesh, appended; none when memory runs out.
  MeshKey* CreateKey(const float* values, uint16_t flags);
  // Unlinks and frees the key; a set left empty, or retired with no key in use, is destroyed by
  // its manager.
  void DestroyKey(MeshKey* key);
  void ReleaseKeyForMesh(MeshBase* mesh);

  MeshProvider* GetOwner() const { return owner_; }
  MeshKeyManager* GetManager() const { return manager_; }
  bool IsEmpty() const { return keys_.next_ == &keys_; }
  // Its provider has gone or the HAL shut down: no key is asked of it again.
  bool IsRetired() const;
  bool HasKeyInUse() const;
  size_t GetKeyCount() const;

  // The provider interface, forwarded to the owner.
  bool GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) override;
  void OnMeshEvicted(MeshBase* mesh) override { ReleaseKeyForMesh(mesh); }
  RectF* GetIdentityBounds(RectF* out, uint32_t value) override;
  RectF* GetBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) override;
  RectF* GetCorrectBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) override;
  uint32_t GetLayerCount() override { return owner_ ? owner_->GetLayerCount() : 0; }
  uint32_t GetMeshCount() override { return owner_ ? owner_->GetMeshCount() : 1; }
  uint32_t GetFillMatrixCount(uint32_t variant, uint32_t value) override;
  void GetFillData(FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) override;
  void GetFillMatrix(HAL* hal, MeshBase* mesh, Matrix2x4* out, uint32_t variant, uint32_t index, uint32_t value) override;
  bool IsValid() const override { return owner_ != nullptr; }

 private:
  friend class MeshKeyManager;
  // Detaches the key's mesh from this provider and frees the key.
  static void FreeKey(MeshKey* key);

  MeshKeySet* prevSet_ = nullptr;
  MeshKeySet* nextSet_ = nullptr;
  MeshKeyManager* manager_;  // counted
  MeshProvider* owner_;
  MeshKey keys_;  // the sentinel
};

}  // namespace Calyxa::Render
