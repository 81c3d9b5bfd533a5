#pragma once
// Owns the mesh key sets of a HAL's mesh providers, serialises their creation under its lock and
// retires the sets of providers that have gone; retired sets are destroyed at the next frame
// start, never while the provider's thread may still hold them, and never while a render cache
// still uses one of their keys: such a set goes with its last key.

#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Render {

class MeshKey;
class MeshKeySet;
class MeshProvider;
struct MeshTolerances;

class MeshKeyManager : public RefCountBase {
 public:
  explicit MeshKeyManager(MemoryHeap* heap) : heap_(heap) {}
  ~MeshKeyManager() override;

  // Gives the provider a reference to this manager and a key set if it has none, then the first
  // matching key (its use count raised) or a new one; none when memory runs out.
  MeshKey* CreateMatchingKey(MeshProvider* provider, uint32_t variant, uint16_t flags, const float* values,
                             const MeshTolerances& tolerances);
  // The provider is going: its set moves to the retired list, to be destroyed at the next frame
  // start. Nothing when the manager reference was already given up.
  static void RetireKeySet(MeshProvider* provider);
  // At the start of every frame.
  void DestroyRetiredSets();
  // At HAL shutdown and reset; sets with a key still in use are retired instead.
  void DestroyAll();
  // A set whose last key went (also destroys the retired sets).
  void DestroyKeySet(MeshKeySet* set);

  Lock* GetLock() { return &lock_; }
  MemoryHeap* GetHeap() const { return heap_; }
  size_t GetLiveSetCount() const;
  size_t GetRetiredSetCount() const;

 private:
  struct SetList {
    MeshKeySet* First = nullptr;
    MeshKeySet* Last = nullptr;
    void Append(MeshKeySet* set);
    void Unlink(MeshKeySet* set);
    bool Contains(const MeshKeySet* set) const;
    size_t Count() const;
  };

  void Retire(MeshProvider* provider);
  // The provider gives up its set and its reference to this manager.
  void DetachOwnerLocked(MeshKeySet* set);
  void DestroySetLocked(MeshKeySet* set);
  void DestroyRetiredLocked();

  Lock lock_;
  MemoryHeap* heap_;
  SetList live_;
  SetList retired_;
};

}  // namespace Calyxa::Render
