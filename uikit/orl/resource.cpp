/*
 * Reference counting for resource keys and resources. A resource's last Release removes it from
 * its library before deleting it.
 */
#include "uikit/orl/resource.h"

#include "uikit/orl/resource_lib.h"

namespace Calyxa::Orl {

// The new data is counted before the old is released, so assigning a key to itself never drops its
// data's last reference.
ResourceKey& ResourceKey::operator=(const ResourceKey& other) {
  if (other.interface_) other.interface_->AddRef(other.data_);
  if (interface_) interface_->Release(data_);
  interface_ = other.interface_;
  data_ = other.data_;
  return *this;
}

bool Resource::TryAddRef() {
  int32_t count = std::atomic_ref<int32_t>(refCount_).load();
  // A failed compare-and-set means another thread changed the count; it is reread, and a count of
  // 0 ends the attempt.
  while (count != 0) {
    if (CompareAndSet(&refCount_, count, count + 1)) return true;
    count = std::atomic_ref<int32_t>(refCount_).load();
  }
  return false;
}

int32_t Resource::Release() {
  const int32_t before = AtomicExchangeAdd(&refCount_, -1);
  if (before != 1) return before - 1;
  if (ResourceLib* lib = lib_.exchange(nullptr)) lib->RemoveResource(this);
  delete this;
  return 0;
}

}  // namespace Calyxa::Orl
