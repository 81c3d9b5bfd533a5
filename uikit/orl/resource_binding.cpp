/*
 * Keeps one binding's table of counted resource entries. SetResourceData grows and fills the table
 * under its lock, and GetResourceData reads it under the lock. Once the table is frozen, Resolve
 * reads it without the lock. Clear detaches the table under the lock and destroys the entries
 * after releasing it.
 */
#include "uikit/orl/resource_binding.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/resource.h"

#include <new>

namespace Calyxa::Orl {

ResourceBindData::ResourceBindData(Resource* resource, ResourceBinding* binding)
    : resource_(resource), binding_(binding) {
  if (resource_) resource_->AddRef();
}

// SetResource counts the other entry's resource before releasing its own, so self-assignment keeps
// the resource alive.
ResourceBindData& ResourceBindData::operator=(const ResourceBindData& other) {
  SetResource(other.resource_);
  binding_ = other.binding_;
  return *this;
}

void ResourceBindData::SetResource(Resource* resource) {
  if (resource) resource->AddRef();
  if (resource_) resource_->Release();
  resource_ = resource;
}

void ResourceBindData::Clear() {
  if (resource_) resource_->Release();
  resource_ = nullptr;
  binding_ = nullptr;
}

ResourceBinding::ResourceBinding(MemoryHeap* heap) : heap_(heap ? heap : GlobalHeap) {}

ResourceBinding::~ResourceBinding() { Clear(); }

void ResourceBinding::Clear() {
  ResourceBindData* entries;
  uint32_t count;
  {
    Lock::Locker hold(&lock_);
    entries = entries_;
    count = count_;
    entries_ = nullptr;
    count_ = 0;
  }
  // Outside the lock: a resource going away may reach its movie's bindings.
  for (uint32_t i = 0; i < count; ++i) entries[i].~ResourceBindData();
  if (entries) GlobalHeap->Free(entries);
}

void ResourceBinding::GetResourceData(ResourceBindData* out, uint32_t index) {
  Lock::Locker hold(&lock_);
  if (index < count_) {
    *out = entries_[index];
  } else {
    out->Clear();
  }
}

void ResourceBinding::Resolve(ResourceBindData* out, uint32_t index) {
  // The acquire load pairs with Freeze's release store, so every entry written before freezing is
  // visible here without the lock.
  if (IsFrozen() && index < count_) {
    *out = entries_[index];
    return;
  }
  GetResourceData(out, index);
}

uint32_t ResourceBinding::GetCount() {
  Lock::Locker hold(&lock_);
  return count_;
}

bool ResourceBinding::SetResourceData(uint32_t index, const ResourceBindData& entry) {
  Lock::Locker hold(&lock_);
  // The index plus 16 is rounded down to a multiple of 16: index 0 gives 16, index 16 gives 32,
  // and index 31 gives 47 & ~15 = 32. The sum is done in 64 bits so an index near 2^32 cannot
  // wrap.
  const uint64_t wanted = (uint64_t(index) + 16) & ~uint64_t(15);
  if (count_ < wanted) {
    if (wanted > (uint64_t(1) << 28)) return false;
    auto* entries = static_cast<ResourceBindData*>(heap_->Alloc(size_t(wanted) * sizeof(ResourceBindData)));
    if (!entries) return false;
    // Every slot is constructed empty, so the slots past the old count read as empty entries.
    for (uint64_t i = 0; i < wanted; ++i) new (&entries[i]) ResourceBindData;
    // Copies counted first, so no resource drops to no reference while the table moves.
    for (uint32_t i = 0; i < count_; ++i) entries[i] = entries_[i];
    for (uint32_t i = 0; i < count_; ++i) entries_[i].~ResourceBindData();
    if (entries_) GlobalHeap->Free(entries_);
    entries_ = entries;
    count_ = uint32_t(wanted);
  }
  entries_[index] = entry;
  return true;
}

}  // namespace Calyxa::Orl
