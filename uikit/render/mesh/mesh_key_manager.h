#pragma once
// Owns the mesh key sets of a HAL's mesh providers, serialises their creation under its lock and
// retires the sets of providers that have gone; retired sets are destroyed at the next frame.
//
// Key sets are not built yet: the lists stay empty and their operations have nothing to do.

#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

class MeshKeyManager : public RefCountBase {
 public:
  explicit MeshKeyManager(MemoryHeap* heap) : heap_(heap) {}

  Lock* GetLock() { return &lock_; }
  MemoryHeap* GetHeap() const { return heap_; }
  // At the start of every frame.
  void DestroyRetiredSets() {}
  // At HAL shutdown and reset.
  void DestroyAll() {}

 private:
  Lock lock_;
  MemoryHeap* heap_;
};

}  // namespace Calyxa::Render
