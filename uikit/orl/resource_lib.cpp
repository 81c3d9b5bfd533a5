/*
 * Keeps one table entry per key under the library's lock: first a slot while a producer loads,
 * then the bare resource once the slot resolves. BindResourceKey gives the first caller a slot to
 * resolve or fail, and later callers either that slot to wait on or the listed resource with a new
 * reference. A slot counts the library and, once resolved, its resource; a handle counts its slot
 * or its resource and drops it in Clear. Releases that may come back into the library are made
 * after the lock is left.
 */
#include "uikit/orl/resource_lib.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/loader_heap_desc.h"

namespace Calyxa::Orl {

void BindHandle::Clear() {
  // Only a resolved handle counts a resource; a waiting or producing handle counts its slot
  // instead.
  if (state_ == State_Resolved && resource_) resource_->Release();
  if (slot_) {
    // A producer that gave up: its waiters learn it instead of waiting for ever.
    if (state_ == State_NeedsResolve && slot_->GetState() == ResourceSlot::Slot_Waiting) {
      slot_->SetError("Resource load abandoned before it was resolved");
    }
    slot_->Release();
  }
  state_ = State_Invalid;
  resource_ = nullptr;
  slot_ = nullptr;
}

Resource* BindHandle::WaitForResolve() {
  if (state_ == State_Resolved) {
    resource_->AddRef();
    return resource_;
  }
  // A producing handle (NeedsResolve) gets null here, as does an empty one: only a waiter blocks
  // on the event.
  if (state_ != State_Waiting || !slot_) return nullptr;
  slot_->event_.Wait(-1);
  if (Resource* resource = slot_->state_ == ResourceSlot::Slot_Resolved ? slot_->resource_ : nullptr) {
    resource->AddRef();  // the handle's
    resource->AddRef();  // the caller's
    // The resource now stands in the handle, so the slot reference taken at bind time is given
    // back.
    slot_->Release();
    slot_ = nullptr;
    state_ = State_Resolved;
    resource_ = resource;
    return resource;
  }
  // The slot is kept, so GetErrorMessage can still read its text until Clear.
  state_ = State_Invalid;
  return nullptr;
}

const char* BindHandle::GetErrorMessage() const {
  return slot_ && slot_->GetState() == ResourceSlot::Slot_Failed ? slot_->GetErrorMessage() : "";
}

// ---------------------------------------------------------------------------------------------

ResourceSlot::ResourceSlot(ResourceLib* lib, const ResourceKey& key) : lib_(lib), key_(key) { lib_->AddRef(); }

ResourceSlot::~ResourceSlot() {
  Resource* resolved = nullptr;
  {
    Lock::Locker hold(&lib_->lock_);
    if (state_ == Slot_Resolved) {
      resolved = resource_;
    } else if (state_ == Slot_Waiting) {
      // Its producer went without a word: the key is free again.
      if (ResourceLib::Entry* entry = lib_->table_.Get(key_); entry && entry->pointer == this) lib_->table_.Remove(key_);
    }
  }
  // Released outside the lock: a resource's last release removes its entry through RemoveResource,
  // which takes the same lock.
  if (resolved) resolved->Release();
  lib_->Release();
}

void ResourceSlot::Resolve(Resource* resource) {
  // A null resource fails the slot with empty text, so its waiters still wake.
  if (!resource) {
    SetError("");
    return;
  }
  {
    Lock::Locker hold(&lib_->lock_);
    // Only the first Resolve or SetError settles the slot; later calls change nothing and add no
    // reference.
    if (state_ != Slot_Waiting) return;
    resource->AddRef();
    resource_ = resource;
    state_ = Slot_Resolved;
    // The entry turns from slot to resource in place only while it still points at this slot.
    if (ResourceLib::Entry* entry = lib_->table_.Get(key_); entry && entry->pointer == this) {
      entry->kind = ResourceLib::Entry_Resource;
      entry->pointer = resource;
      resource->SetOwnerLib(lib_);
    }
  }
  event_.SetEvent();
}

void ResourceSlot::SetError(const char* message) {
  {
    Lock::Locker hold(&lib_->lock_);
    if (state_ != Slot_Waiting) return;
    state_ = Slot_Failed;
    error_ = message ? message : "";
    // With the entry gone, a later bind on the key lists a new slot, while handles already waiting
    // keep this one for its message.
    if (ResourceLib::Entry* entry = lib_->table_.Get(key_); entry && entry->pointer == this) lib_->table_.Remove(key_);
  }
  event_.SetEvent();
}

// ---------------------------------------------------------------------------------------------

ResourceLib::ResourceLib(ResourceLibHolder* holder) : holder_(holder), debugHeap_(holder && holder->IsDebugHeap()) {
  if (!GlobalHeap) return;
  imageHeap_ = GlobalHeap->CreateHeap("_ResourceLib_Images", LoaderHeapDesc(debugHeap_, 64, 4096, 5));
}

ResourceLib::~ResourceLib() {
  {
    Lock::Locker hold(&lock_);
    // Resources outlive the library: their later release must not call back.
    table_.ForEach([](const ResourceKey&, Entry& entry) {
      // Each slot counts the library, so none is alive now and every entry left is a resource.
      if (entry.kind == Entry_Resource) static_cast<Resource*>(entry.pointer)->SetOwnerLib(nullptr);
    });
    table_.Clear();
  }
  if (imageHeap_) imageHeap_->Release();
}

int ResourceLib::BindResourceKey(BindHandle* handle, const ResourceKey& key) {
  Lock::Locker hold(&lock_);
  // Example: a first bind on a key returns 3 and lists a slot; a second bind meanwhile returns 2
  // on that slot; after Resolve, binds return 1 with a new reference.
  if (Entry* entry = table_.Get(key)) {
    if (entry->kind == Entry_Slot) {
      auto* slot = static_cast<ResourceSlot*>(entry->pointer);
      slot->AddRef();
      handle->Clear();
      handle->state_ = BindHandle::State_Waiting;
      handle->slot_ = slot;
      return BindHandle::State_Waiting;
    }
    auto* resource = static_cast<Resource*>(entry->pointer);
    if (resource->TryAddRef()) {
      handle->Clear();
      handle->state_ = BindHandle::State_Resolved;
      handle->resource_ = resource;
      return BindHandle::State_Resolved;
    }
    // Its last reference is going on another thread: the entry is as good as gone.
    resource->SetOwnerLib(nullptr);
    table_.Remove(key);
  }
  auto* slot = new ResourceSlot(this, key);
  if (!slot) return BindHandle::State_Invalid;
  // When Add fails, the handle is left untouched and 4 is returned.
  if (!table_.Add(key, Entry{Entry_Slot, slot})) {
    slot->state_ = ResourceSlot::Slot_Failed;  // never listed: nothing to take out
    slot->Release();
    return BindHandle::State_Invalid;
  }
  handle->Clear();
  handle->state_ = BindHandle::State_NeedsResolve;
  handle->slot_ = slot;
  return BindHandle::State_NeedsResolve;
}

void ResourceLib::RemoveResource(Resource* resource) {
  const ResourceKey key = resource->GetKey();
  Lock::Locker hold(&lock_);
  // The entry may meanwhile be someone else's slot or resource: that one stays.
  if (Entry* entry = table_.Get(key); entry && entry->kind == Entry_Resource && entry->pointer == resource) {
    table_.Remove(key);
  }
}

void ResourceLib::PinResource(Resource* resource) {
  Lock::Locker hold(&lock_);
  // Once the holder is gone, pinning does nothing, and an already pinned resource is not counted
  // twice.
  if (!holder_ || !resource || holder_->pinned_.Get(resource)) return;
  if (holder_->pinned_.Add(resource, true)) resource->AddRef();
}

void ResourceLib::UnpinResource(Resource* resource) {
  bool wasPinned = false;
  {
    Lock::Locker hold(&lock_);
    // Remove reports whether the resource was listed, so a resource that was never pinned is not
    // released.
    wasPinned = holder_ && resource && holder_->pinned_.Remove(resource);
  }
  if (wasPinned) resource->Release();
}

void ResourceLib::UnpinAll() {
  ArrayBuf<Resource*> released;
  {
    Lock::Locker hold(&lock_);
    if (holder_) {
      holder_->pinned_.ForEach([&](Resource* const& resource, bool&) { released.PushBack(resource); });
      holder_->pinned_.Clear();
    }
  }
  // Outside the lock: a release may come back into the library.
  for (size_t i = 0; i < released.GetSize(); ++i) released[i]->Release();
}

size_t ResourceLib::GetEntryCount() {
  Lock::Locker hold(&lock_);
  return table_.GetSize();
}

size_t ResourceLib::GetTableCapacity() {
  Lock::Locker hold(&lock_);
  return table_.GetCapacity();
}

// ---------------------------------------------------------------------------------------------

ResourceLibHolder::ResourceLibHolder(bool debugHeap) : debugHeap_(debugHeap) { lib_ = new ResourceLib(this); }

ResourceLibHolder::~ResourceLibHolder() {
  if (!lib_) return;
  // Unpinning runs while holder_ still points here, because the pinned set is reached through it.
  lib_->UnpinAll();
  {
    Lock::Locker hold(&lib_->lock_);
    // From here on, Pin and Unpin through a library that outlives its holder do nothing.
    lib_->holder_ = nullptr;
  }
  // Slots that are still alive keep the library going after the holder's reference is dropped.
  lib_->Release();
}

}  // namespace Calyxa::Orl
