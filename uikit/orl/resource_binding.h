#pragma once
// What one bound movie resolved for the resources that differ per binding (imported items,
// images made by the binding's image creator, fonts), by resource binding index. The binder
// fills the table while movie instances on other threads already read it: both take its lock
// until the binder freezes it, after which readers index it directly.

#include "uikit/kernel/lock.h"

#include <atomic>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class MovieDefImpl;
class Resource;
class ResourceBinding;

// One entry: a counted resource and the binding in which it was resolved (not counted), which
// tells whose movie a character belongs to.
class ResourceBindData {
 public:
  ResourceBindData() = default;
  ResourceBindData(Resource* resource, ResourceBinding* binding);
  ResourceBindData(const ResourceBindData& other) : ResourceBindData(other.resource_, other.binding_) {}
  ResourceBindData& operator=(const ResourceBindData& other);
  ~ResourceBindData() { Clear(); }

  Resource* GetResource() const { return resource_; }
  ResourceBinding* GetBinding() const { return binding_; }
  // Takes a reference to the new resource and drops the old one.
  void SetResource(Resource* resource);
  void SetBinding(ResourceBinding* binding) { binding_ = binding; }
  void Clear();

 private:
  Resource* resource_ = nullptr;
  ResourceBinding* binding_ = nullptr;
};

class ResourceBinding {
 public:
  explicit ResourceBinding(MemoryHeap* heap);
  ~ResourceBinding();
  ResourceBinding(const ResourceBinding&) = delete;
  ResourceBinding& operator=(const ResourceBinding&) = delete;

  // Releases every entry's resource and frees the table.
  void Clear();
  // The entry at the index (resource counted) under the lock; an index beyond the table gives an
  // empty entry. What `out` held is released.
  void GetResourceData(ResourceBindData* out, uint32_t index);
  // A frozen table is read without the lock.
  void Resolve(ResourceBindData* out, uint32_t index);
  // Grows the table to (index + 16) rounded down to a multiple of 16 entries when it is shorter.
  // False when memory is short.
  bool SetResourceData(uint32_t index, const ResourceBindData& entry);
  uint32_t GetCount();

  // Binding is complete: nothing is written any more.
  void Freeze() { frozen_.store(true, std::memory_order_release); }
  bool IsFrozen() const { return frozen_.load(std::memory_order_acquire); }
  MovieDefImpl* GetOwner() const { return owner_.load(std::memory_order_acquire); }
  void SetOwner(MovieDefImpl* owner) { owner_.store(owner, std::memory_order_release); }

 private:
  MemoryHeap* heap_;
  uint32_t count_ = 0;
  ResourceBindData* entries_ = nullptr;
  Lock lock_;
  std::atomic<bool> frozen_{false};
  std::atomic<MovieDefImpl*> owner_{nullptr};
};

}  // namespace Orl
}  // namespace Calyxa
