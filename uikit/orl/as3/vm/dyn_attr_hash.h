#pragma once
// The dynamic attributes of an object, in one block: a header, the keys and values by entry
// index, the buckets and a bitmap of the used entries. A name's home bucket is its string node's
// hash masked by the capacity; a chain's head always sits in its home bucket and its other
// members in buckets found by linear probing. Entries keep their index while the table grows, and
// enumeration runs over the bitmap in entry order.

#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class DynAttrHash {
 public:
  struct Key {
    uint32_t flags;       // 1 = DontEnum
    ASStringNode* name;   // counted
  };
  struct Bucket {
    int64_t entry;  // -1 = free
    int64_t next;   // next bucket of the chain, -1 at its end
  };
  static constexpr uint32_t kMinCapacity = 8;

  // The shared table of objects that have no attributes.
  static DynAttrHash* Empty();
  // A table of the capacity (a power of two, at least 8) on the heap; null when memory is short.
  static DynAttrHash* Create(MemoryHeap* heap, uint64_t capacity);
  // Releases every key and value and frees the block; nothing for the shared empty table.
  static void Destroy(DynAttrHash* table);

  bool IsSharedEmpty() const { return this == Empty(); }
  uint32_t GetCapacity() const { return buckets_ ? mask_ + 1 : 0; }
  uint32_t GetLimit() const { return limit_; }
  uint32_t GetCount() const { return count_; }
  bool IsFull() const { return count_ >= limit_; }

  // Entry index of the name, or -1.
  int64_t Find(const ASStringNode* name) const;
  // Overwrites the value (and flags) of a present name, or adds it when there is room (IsFull()
  // false). Returns the entry index, or -1 when there was no room.
  int64_t Set(ASStringNode* name, const Value& value, uint32_t flags);
  bool Remove(const ASStringNode* name);
  // A new table of capacity for n entries with these entries moved into it (the smallest power of
  // two at least n, at least 8); this table's block is freed. Null, with this table unchanged,
  // when memory is short. n = 0 destroys the table and gives the shared empty one.
  DynAttrHash* Resize(uint64_t n);

  bool IsUsed(int64_t entry) const { return entry >= 0 && entry < limit_ && (bitmap_[entry >> 6] >> (entry & 63)) & 1; }
  const Key& KeyAt(int64_t entry) const { return keys_[entry]; }
  Value& ValueAt(int64_t entry) const { return values_[entry]; }
  // The first used entry after `after` (-1 = from the start), or -1.
  int64_t NextUsed(int64_t after) const;
  // Bucket i, for tests of the layout.
  const Bucket& BucketAt(uint32_t i) const { return buckets_[i]; }

  void Visit(GcCollector* collector, GcVisitFn visit);

 private:
  DynAttrHash() = default;
  static DynAttrHash* Allocate(MemoryHeap* heap, uint64_t capacity);
  uint64_t HomeOf(int64_t entry) const;
  int64_t FreeBucketAfter(uint64_t b) const;
  int64_t TakeFreeEntry();
  void Link(int64_t entry);

  uint32_t mask_ = 0;
  uint32_t limit_ = 0;
  uint32_t count_ = 0;
  MemoryHeap* heap_ = nullptr;
  Key* keys_ = nullptr;
  Value* values_ = nullptr;
  Bucket* buckets_ = nullptr;
  uint64_t* bitmap_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3
