/*
 * Ties providers to key sets and runs the sets' lifetimes under one lock. On its first key
 * request, a provider gets a counted reference to the manager and a set. The provider's destructor
 * retires that set, moving it from the live list to the retired list and clearing its owner.
 * DestroyRetiredSets and every DestroyKeySet delete the retired sets that have no key in use;
 * DestroyAll also deletes idle live sets and retires the rest.
 */
#include "uikit/render/mesh/mesh_key_manager.h"

#include "uikit/render/mesh/mesh_key.h"

namespace Calyxa::Render {

MeshProvider::~MeshProvider() { MeshKeyManager::RetireKeySet(this); }

// Goes through the virtual GetBounds, so an override of GetBounds also serves identity bounds.
RectF* MeshProvider::GetIdentityBounds(RectF* out, uint32_t value) {
  Matrix2x4 identity;
  identity.SetIdentity();
  return GetBounds(out, identity, value);
}

RectF* MeshProvider::GetBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) {
  (void)matrix, (void)value;
  *out = RectF{};
  return out;
}

RectF* MeshProvider::GetCorrectBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) {
  (void)matrix, (void)value;
  *out = RectF{};
  return out;
}

// Sets are linked through their own prevSet_ and nextSet_, so a set can sit on only one list at a
// time.
void MeshKeyManager::SetList::Append(MeshKeySet* set) {
  set->prevSet_ = Last;
  set->nextSet_ = nullptr;
  if (Last) Last->nextSet_ = set;
  else First = set;
  Last = set;
}

void MeshKeyManager::SetList::Unlink(MeshKeySet* set) {
  if (set->prevSet_) set->prevSet_->nextSet_ = set->nextSet_;
  else First = set->nextSet_;
  if (set->nextSet_) set->nextSet_->prevSet_ = set->prevSet_;
  else Last = set->prevSet_;
  set->prevSet_ = set->nextSet_ = nullptr;
}

// Linear; it tells DestroySetLocked which list to unlink from.
bool MeshKeyManager::SetList::Contains(const MeshKeySet* set) const {
  for (const MeshKeySet* s = First; s; s = s->nextSet_) {
    if (s == set) return true;
  }
  return false;
}

size_t MeshKeyManager::SetList::Count() const {
  size_t n = 0;
  for (const MeshKeySet* s = First; s; s = s->nextSet_) ++n;
  return n;
}

MeshKeyManager::~MeshKeyManager() = default;

size_t MeshKeyManager::GetLiveSetCount() const { return live_.Count(); }
size_t MeshKeyManager::GetRetiredSetCount() const { return retired_.Count(); }

MeshKey* MeshKeyManager::CreateMatchingKey(MeshProvider* provider, uint32_t variant, uint16_t flags, const float* values,
                                           const MeshTolerances& tolerances) {
  // The reference is taken before the compare-exchange; a thread that loses the race gives its
  // extra reference back, so the provider ends up holding a single one.
  if (!provider->KeyManager.load()) {
    AddRef();
    MeshKeyManager* expected = nullptr;
    if (!provider->KeyManager.compare_exchange_strong(expected, this)) Release();
  }
  if (!provider->KeySet) {
    Lock::Locker locker(&lock_);
    // Checked again under the lock so that two threads cannot make two sets for one provider.
    if (!provider->KeySet) {
      auto* set = new (heap_) MeshKeySet(this, provider);
      // On failure the provider keeps its manager reference but gets no set.
      if (!set) return nullptr;
      live_.Append(set);
      provider->KeySet = set;
    }
  }
  return MeshKeySet::CreateMatchingKey(provider->KeySet, variant, flags, values, tolerances);
}

void MeshKeyManager::RetireKeySet(MeshProvider* provider) {
  // The exchange lets only one of this function and DetachOwnerLocked give up the provider's
  // reference.
  MeshKeyManager* manager = provider->KeyManager.exchange(nullptr);
  if (!manager) return;
  manager->Retire(provider);
  manager->Release();
}

void MeshKeyManager::Retire(MeshProvider* provider) {
  Lock::Locker locker(&lock_);
  MeshKeySet* set = provider->KeySet;
  provider->KeySet = nullptr;
  if (!set) return;
  live_.Unlink(set);
  retired_.Append(set);
  // With owner_ cleared, forwarding stops and the keys' Release destroys idle keys.
  set->owner_ = nullptr;
}

void MeshKeyManager::DetachOwnerLocked(MeshKeySet* set) {
  if (MeshProvider* owner = set->owner_) {
    owner->KeySet = nullptr;
    set->owner_ = nullptr;
    if (MeshKeyManager* manager = owner->KeyManager.exchange(nullptr)) manager->Release();
  }
}

void MeshKeyManager::DestroySetLocked(MeshKeySet* set) {
  DetachOwnerLocked(set);
  // Deleting runs ~MeshKeySet, which releases this manager; every caller holds its own reference
  // around this call.
  if (retired_.Contains(set)) retired_.Unlink(set);
  else live_.Unlink(set);
  delete set;
}

void MeshKeyManager::DestroyRetiredLocked() {
  // A set whose key a render cache still uses stays until that use ends (the last key of a
  // retired set takes the set with it); freeing it here would leave the cache a dangling key.
  for (MeshKeySet* set = retired_.First; set;) {
    if (set->HasKeyInUse()) {
      set = set->nextSet_;
      continue;
    }
    retired_.Unlink(set);
    delete set;
    // Its meshes' going may have taken other sets with them.
    set = retired_.First;
  }
}

void MeshKeyManager::DestroyKeySet(MeshKeySet* set) {
  // The destruction may release the last outside reference to this manager.
  AddRef();
  {
    Lock::Locker locker(&lock_);
    DestroySetLocked(set);
    DestroyRetiredLocked();
  }
  Release();
}

void MeshKeyManager::DestroyRetiredSets() {
  // The reference is held for the same reason as in DestroyKeySet.
  AddRef();
  {
    Lock::Locker locker(&lock_);
    DestroyRetiredLocked();
  }
  Release();
}

void MeshKeyManager::DestroyAll() {
  AddRef();
  {
    Lock::Locker locker(&lock_);
    DestroyRetiredLocked();
    // Both branches take the set off the live list, so the loop ends when that list is empty. Sets
    // still in use lose their owner and wait on the retired list for their last key.
    while (MeshKeySet* set = live_.First) {
      if (!set->HasKeyInUse()) {
        DestroySetLocked(set);
        continue;
      }
      DetachOwnerLocked(set);
      live_.Unlink(set);
      retired_.Append(set);
    }
  }
  Release();
}

}  // namespace Calyxa::Render
