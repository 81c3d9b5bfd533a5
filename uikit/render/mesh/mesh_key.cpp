/*
 * Keeps each provider's tessellation keys in a circular list behind a sentinel key, and uses Match
 * to decide whether a new draw's scale values can reuse a key's mesh. CreateMatchingKey either
 * raises a found key's use count or appends a fresh key that has no mesh. Release drops a use and,
 * at zero, either keeps the key as a cache entry for its mesh or destroys it. DestroyKey may in
 * turn have the manager delete the whole set. While the provider lives, the set forwards provider
 * queries to it; once owner_ is cleared, they fall back to defaults.
 */
#include "uikit/render/mesh/mesh_key.h"

#include "uikit/kernel/lock.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_key_manager.h"

#include <cstring>

namespace Calyxa::Render {
namespace {

// Inclusive bounds; a NaN on either side does not fail the test.
bool OutsideBand(float key, float value, float low, float high) { return key * low > value || value > key * high; }

// Every value from first up to, but not including, end must lie in its band; an empty range
// passes.
bool ValuesInBand(const float* key, const float* values, unsigned first, unsigned end, float low, float high) {
  for (unsigned i = first; i < end; ++i) {
    if (OutsideBand(key[i], values[i], low, high)) return false;
  }
  return true;
}

}  // namespace

bool MeshKey::Match(uint32_t variant, uint16_t flags, const float* values, const MeshTolerances& t) const {
  // A key without a mesh never matches, so lookups skip a key that has not yet been given one.
  if (flags != flags_ || !mesh_ || mesh_->GetVariant() != variant) return false;
  // Degenerate keys skip every value check, the parameter included.
  if (flags & Key_Degenerate) return true;
  if (flags & Key_3D) {
    // The == form makes a NaN on either side fail, unlike the band tests.
    for (unsigned i = 0; i < 8; ++i) {
      if (!(values_[i] == values[i])) return false;
    }
    if (!ValuesInBand(values_, values, 8, 11, t.Band3DLow, t.Band3DHigh)) return false;
    // Values 13 to 15 of a 3D key are never compared; only the last one, value 16, is checked
    // below.
    if (!(values_[11] == values[11]) || !(values_[12] == values[12])) return false;
  } else {
    // Key_DefaultBand overrides Key_ScaleBand. For example, with a low of 0.5 and a high of 2, a
    // key value of 2 accepts values from 1 to 4.
    const bool scaleBand = (flags & Key_ScaleBand) && !(flags & Key_DefaultBand);
    float low = scaleBand ? t.ScaleBandLow : t.DefaultBandLow;
    float high = scaleBand ? t.ScaleBandHigh : t.DefaultBandHigh;
    switch (flags & Kind_Mask) {
      case Kind_Fill:
        if (!ValuesInBand(values_, values, 0, 3, low, high)) return false;
        break;
      case Kind_Stroke: {
        float strokeLow = t.StrokeBandLow, strokeHigh = t.StrokeBandHigh;
        if (flags & Key_StrokeAspect) {
          const bool sameSkew = !OutsideBand(values_[2], values[2], 0.999f, 1.001f);
          // Cross-multiplying compares the ratios values[0]/values[1] without a division, so a
          // zero value cannot divide. When both skew and aspect agree within 0.1%, the stroke is
          // matched with the fill band instead of the stroke band.
          const bool sameAspect = !OutsideBand(values_[0] * values[1], values_[1] * values[0], 0.999f, 1.001f);
          if (sameSkew && sameAspect) strokeLow = low, strokeHigh = high;
        }
        if (!ValuesInBand(values_, values, 0, 3, strokeLow, strokeHigh)) return false;
        break;
      }
      case Kind_FineStroke:
        if (!ValuesInBand(values_, values, 0, 3, t.FineBandLow, t.FineBandHigh)) return false;
        break;
      // Any other kind compares only the parameter below.
      default:
        break;
    }
  }
  // The parameter is the last stored value: index 3 for 2D keys, 16 for 3D. A tolerance of 0.01
  // accepts 0.99 to 1.01 times the key's value.
  const unsigned last = count_ - 1u;
  return !OutsideBand(values_[last], values[last], 1.0f - t.ParameterTolerance, 1.0f + t.ParameterTolerance);
}

void MeshKey::SetMesh(MeshBase* mesh) {
  if (mesh_) mesh_->Release();
  mesh_ = mesh;
}

void MeshKey::Release() {
  // A key kept at use count zero stays listed as a cache entry: a later lookup revives it through
  // AddUse, and eviction of its mesh destroys it through ReleaseKeyForMesh.
  if (--useCount_ > 0) return;
  // Nothing asks a retired set for a key again: its idle keys are kept for no one.
  if (!mesh_ || mesh_->IsUnreferenced() || (flags_ & (Key_3D | Key_NotCacheable)) || set_->IsRetired()) {
    set_->DestroyKey(this);
  }
}

MeshKeySet::MeshKeySet(MeshKeyManager* manager, MeshProvider* owner) : manager_(manager), owner_(owner) {
  // This reference is given back in the destructor.
  manager_->AddRef();
  // An empty set's sentinel links to itself.
  keys_.prev_ = keys_.next_ = &keys_;
  keys_.set_ = this;
}

MeshKeySet::~MeshKeySet() {
  // Every mesh first loses its provider, so that releasing one cannot reach another's key.
  for (MeshKey* k = keys_.next_; k != &keys_; k = k->next_) {
    if (k->mesh_) k->mesh_->DetachProvider();
  }
  // Unlinks from the front each time until only the sentinel is left.
  while (keys_.next_ != &keys_) {
    MeshKey* k = keys_.next_;
    k->prev_->next_ = k->next_;
    k->next_->prev_ = k->prev_;
    FreeKey(k);
  }
  // The manager outlives its sets' destruction, which it runs itself.
  manager_->Release();
}

bool MeshKeySet::IsRetired() const {
  // Retire and DetachOwnerLocked clear owner_ under this same lock, so the read takes it too.
  Lock::Locker locker(manager_->GetLock());
  return owner_ == nullptr;
}

// Linear in the number of keys, as is GetKeyCount.
bool MeshKeySet::HasKeyInUse() const {
  for (const MeshKey* k = keys_.next_; k != &keys_; k = k->next_) {
    if (k->useCount_ > 0) return true;
  }
  return false;
}

size_t MeshKeySet::GetKeyCount() const {
  size_t n = 0;
  for (const MeshKey* k = keys_.next_; k != &keys_; k = k->next_) ++n;
  return n;
}

MeshKey* MeshKeySet::CreateMatchingKey(MeshKeySet* set, uint32_t variant, uint16_t flags, const float* values,
                                       const MeshTolerances& tolerances) {
  if (!set) return nullptr;
  // A new key starts at one use with no mesh, so it matches nothing until SetMesh gives it one.
  if (MeshKey* key = set->FindMatchingKey(variant, flags, values, tolerances)) {
    key->AddUse();
    return key;
  }
  return set->CreateKey(values, flags);
}

MeshKey* MeshKeySet::FindMatchingKey(uint32_t variant, uint16_t flags, const float* values, const MeshTolerances& tolerances) const {
  // Keys are tried in creation order, and the first match wins even when a later key would fit
  // more closely.
  for (MeshKey* k = keys_.next_; k != &keys_; k = k->next_) {
    if (k->Match(variant, flags, values, tolerances)) return k;
  }
  return nullptr;
}

MeshKey* MeshKeySet::CreateKey(const float* values, uint16_t flags) {
  auto* key = new (manager_->GetHeap()) MeshKey;
  if (!key) return nullptr;
  key->set_ = this;
  key->flags_ = flags;
  // values must hold at least count_ floats (4 for 2D, 17 for 3D); the spare slot of values_ stays
  // zero.
  key->count_ = (flags & MeshKey::Key_3D) ? MeshKey::kValues3D : MeshKey::kValues2D;
  std::memcpy(key->values_, values, sizeof(float) * key->count_);
  // Inserting before the sentinel appends at the tail, which keeps creation order.
  key->prev_ = keys_.prev_;
  key->next_ = &keys_;
  keys_.prev_->next_ = key;
  keys_.prev_ = key;
  return key;
}

void MeshKeySet::FreeKey(MeshKey* key) {
  if (MeshBase* mesh = key->mesh_) {
    key->mesh_ = nullptr;
    // Detaching before Release keeps the mesh's release from reaching back into this set's keys.
    mesh->DetachProvider();
    mesh->Release();
  }
  delete key;
}

void MeshKeySet::DestroyKey(MeshKey* key) {
  // After this call the set itself may have been deleted, so callers must not touch it again.
  key->prev_->next_ = key->next_;
  key->next_->prev_ = key->prev_;
  FreeKey(key);
  // A retired set stays only for the keys still in use.
  if (IsEmpty() || (IsRetired() && !HasKeyInUse())) manager_->DestroyKeySet(this);
}

void MeshKeySet::ReleaseKeyForMesh(MeshBase* mesh) {
  for (MeshKey* k = keys_.next_; k != &keys_; k = k->next_) {
    if (k->mesh_ == mesh) {
      // A key still in use keeps its mesh; only an idle cached key goes. Only the first key
      // holding the mesh is looked at.
      if (k->useCount_ == 0) DestroyKey(k);
      return;
    }
  }
}

bool MeshKeySet::GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) {
  // Once the set is retired, generation fails; the queries below give the base provider's defaults
  // or zero counts, or leave out untouched.
  return owner_ && owner_->GetMeshData(hal, mesh, request, variant);
}

RectF* MeshKeySet::GetIdentityBounds(RectF* out, uint32_t value) {
  return owner_ ? owner_->GetIdentityBounds(out, value) : MeshProvider::GetIdentityBounds(out, value);
}

RectF* MeshKeySet::GetBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) {
  return owner_ ? owner_->GetBounds(out, matrix, value) : MeshProvider::GetBounds(out, matrix, value);
}

RectF* MeshKeySet::GetCorrectBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) {
  return owner_ ? owner_->GetCorrectBounds(out, matrix, value) : MeshProvider::GetCorrectBounds(out, matrix, value);
}

uint32_t MeshKeySet::GetFillMatrixCount(uint32_t variant, uint32_t value) {
  return owner_ ? owner_->GetFillMatrixCount(variant, value) : 0;
}

void MeshKeySet::GetFillData(FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) {
  if (owner_) owner_->GetFillData(out, variant, styleIndex, value);
}

void MeshKeySet::GetFillMatrix(HAL* hal, MeshBase* mesh, Matrix2x4* out, uint32_t variant, uint32_t index, uint32_t value) {
  if (owner_) owner_->GetFillMatrix(hal, mesh, out, variant, index, value);
}

}  // namespace Calyxa::Render
