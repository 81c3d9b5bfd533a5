#pragma once
// The resource library: the loader's registry of shareable resources by key. Any number of
// threads may ask for the resource of a key at once: the first receives a slot and produces the
// resource, the others wait on that slot and share the result. The library holds no reference
// to a resource; a resource removes its own entry when its last reference goes. The holder owns
// the library and a set of pinned resources kept alive whatever their users do.

#include "uikit/kernel/event.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/resource.h"

#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class ResourceLibHolder;
class ResourceSlot;

// A caller's hold on a key's resource or slot.
class BindHandle {
 public:
  enum State : int {
    State_Resolved = 1,      // the resource is there (counted)
    State_Waiting = 2,       // another caller is producing it: wait
    State_NeedsResolve = 3,  // this caller must produce it and resolve or fail the slot
    State_Invalid = 4,       // nothing (a failed wait keeps the slot for its error text)
  };

  BindHandle() = default;
  BindHandle(const BindHandle&) = delete;
  BindHandle& operator=(const BindHandle&) = delete;
  // A producer that leaves its slot neither resolved nor failed fails it, so that no waiter is
  // left waiting for ever.
  ~BindHandle() { Clear(); }
  void Clear();

  int GetState() const { return state_; }
  Resource* GetResource() const { return state_ == State_Resolved ? resource_ : nullptr; }
  ResourceSlot* GetSlot() const { return slot_; }
  // The resource with a reference for the caller, waiting for its producer when needed; null
  // when it failed or when there is none.
  Resource* WaitForResolve();
  // The failed slot's message, or "".
  const char* GetErrorMessage() const;

 private:
  friend class ResourceLib;

  int state_ = State_Invalid;
  Resource* resource_ = nullptr;
  ResourceSlot* slot_ = nullptr;
};

// Stands in the library while its resource is produced.
class ResourceSlot : public RefCountBase {
 public:
  enum State : int { Slot_Waiting = 0, Slot_Resolved = 1, Slot_Failed = 2 };

  // Lists `resource` under the slot's key and wakes the waiters.
  void Resolve(Resource* resource);
  // Takes the key out of the library (a later bind starts afresh) and wakes the waiters, who find
  // the message.
  void SetError(const char* message);
  const char* GetErrorMessage() const { return error_.ToCStr(); }
  int GetState() const { return state_; }
  const ResourceKey& GetKey() const { return key_; }

 protected:
  ~ResourceSlot() override;

 private:
  friend class BindHandle;
  friend class ResourceLib;
  ResourceSlot(ResourceLib* lib, const ResourceKey& key);

  ResourceLib* lib_;
  int state_ = Slot_Waiting;
  Resource* resource_ = nullptr;
  ResourceKey key_;
  String error_;
  Event event_;
};

class ResourceLib : public RefCountBase {
 public:
  explicit ResourceLib(ResourceLibHolder* holder);

  // The handle's new state (1, 2 or 3), or 4 when no slot could be made (the handle is then
  // unchanged). The handle should be empty.
  int BindResourceKey(BindHandle* handle, const ResourceKey& key);

  virtual void RemoveResource(Resource* resource);
  virtual void PinResource(Resource* resource);
  virtual void UnpinResource(Resource* resource);
  void UnpinAll();

  // Where image resources made by image loads live.
  MemoryHeap* GetImageHeap() const { return imageHeap_; }
  bool IsDebugHeap() const { return debugHeap_; }
  // Entries listed and table capacity, for tests of the table.
  size_t GetEntryCount();
  size_t GetTableCapacity();

 protected:
  ~ResourceLib() override;

 private:
  friend class ResourceLibHolder;
  friend class ResourceSlot;

  enum EntryKind : int { Entry_Resource = 0, Entry_Slot = 1 };
  struct Entry {
    EntryKind kind = Entry_Resource;
    void* pointer = nullptr;
  };
  struct KeyHash {
    uint64_t operator()(const ResourceKey& key) const { return key.GetHashCode(); }
  };
  struct KeyEqual {
    bool operator()(const ResourceKey& a, const ResourceKey& b) const { return a == b; }
  };
  using Table = HashTable<ResourceKey, Entry, KeyHash, KeyEqual>;

  ResourceLibHolder* holder_;
  Lock lock_;
  Table table_;
  MemoryHeap* imageHeap_ = nullptr;
  bool debugHeap_;
};

// What the loader front object holds: the library and the pinned resources.
class ResourceLibHolder : public RefCountBase {
 public:
  explicit ResourceLibHolder(bool debugHeap);

  // Null when the library could not be made.
  ResourceLib* GetLib() const { return lib_; }
  bool IsDebugHeap() const { return debugHeap_; }

 protected:
  ~ResourceLibHolder() override;

 private:
  friend class ResourceLib;
  struct PointerHash {
    uint64_t operator()(Resource* p) const {
      const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(p));
      return v ^ (v >> 6);
    }
  };

  ResourceLib* lib_ = nullptr;
  HashTable<Resource*, bool, PointerHash> pinned_;
  bool debugHeap_;
};

}  // namespace Orl
}  // namespace Calyxa
