#include "uikit/render/hal/mesh_cache.h"

namespace Calyxa::Render {

void MeshCache::AttachLockRecord(QueueLockHolders* record) {
  if (lockRecord_) {
    lockRecord_->Mask &= ~1u;
    lockRecord_->Holders[0] = nullptr;
  }
  lockRecord_ = record;
  if (!record) return;
  record->Holders[0] = &unlocker_;
  if (IsLocked()) record->Mask |= 1u;
}

void MeshCache::Unlocker::Unlock() {
  cache_->UnlockBuffers();
  if (cache_->lockRecord_) cache_->lockRecord_->Mask &= ~1u;
}

}  // namespace Calyxa::Render
