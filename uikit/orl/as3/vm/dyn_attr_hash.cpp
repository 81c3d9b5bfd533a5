/*
 * Stores an object's dynamic attributes in one heap block that Allocate lays out as the header,
 * then keys and values indexed by entry, then buckets, then a bitmap of used entries. Set takes
 * the lowest free entry from the bitmap and Link threads it into the chain of its home bucket.
 * Find and Remove walk that chain and compare string nodes by pointer. Resize builds a new block
 * and moves the entries into it, and Destroy releases them. NextUsed drives Destroy, Resize, Visit
 * and outside enumeration, so each of them sees entries in index order.
 */
#include "uikit/orl/as3/vm/dyn_attr_hash.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// Rounds up to a multiple of 8 so the keys start aligned after the header; for example, 57 becomes
// 64.
size_t AlignUp8(size_t n) { return (n + 7) & ~size_t(7); }

}  // namespace

// This static instance has null arrays and a limit of 0. Find and NextUsed return -1 at once and
// IsFull is true, so Set never writes into it.
DynAttrHash* DynAttrHash::Empty() {
  static DynAttrHash empty;
  return &empty;
}

DynAttrHash* DynAttrHash::Allocate(MemoryHeap* heap, uint64_t capacity) {
  // Capacity must be a power of two from 8 to 2^31, and limit, the number of entries, is four
  // fifths of it. Capacity 8 gives limit 6 and one bitmap word, and capacity 128 gives limit 102
  // and two words.
  if (capacity < kMinCapacity || capacity > (uint64_t(1) << 31) || (capacity & (capacity - 1))) return nullptr;
  const uint64_t limit = capacity * 4 / 5;
  const size_t words = size_t((limit + 63) / 64);
  const size_t keysAt = AlignUp8(sizeof(DynAttrHash));
  const size_t valuesAt = keysAt + size_t(limit) * sizeof(Key);
  const size_t bucketsAt = valuesAt + size_t(limit) * sizeof(Value);
  const size_t bitmapAt = bucketsAt + size_t(capacity) * sizeof(Bucket);
  const size_t total = bitmapAt + words * sizeof(uint64_t);
  AllocInfo info;
  info.StatId = StatMV_VM_DynAttrHash_Mem;
  char* block = static_cast<char*>(heap->Alloc(total, &info));
  if (!block) return nullptr;
  DynAttrHash* table = new (block) DynAttrHash;
  table->mask_ = uint32_t(capacity - 1);
  table->limit_ = uint32_t(limit);
  table->heap_ = heap;
  table->keys_ = reinterpret_cast<Key*>(block + keysAt);
  table->values_ = reinterpret_cast<Value*>(block + valuesAt);
  table->buckets_ = reinterpret_cast<Bucket*>(block + bucketsAt);
  table->bitmap_ = reinterpret_cast<uint64_t*>(block + bitmapAt);
  // Every bucket starts free, and the cleared bitmap marks every entry unused.
  for (uint64_t i = 0; i < capacity; ++i) table->buckets_[i] = Bucket{-1, -1};
  std::memset(table->bitmap_, 0, words * sizeof(uint64_t));
  return table;
}

DynAttrHash* DynAttrHash::Create(MemoryHeap* heap, uint64_t capacity) { return Allocate(heap, capacity); }

void DynAttrHash::Destroy(DynAttrHash* table) {
  if (!table || table->IsSharedEmpty()) return;
  // Each key holds one reference, taken in Set, hence one Release per used entry.
  for (int64_t e = table->NextUsed(-1); e >= 0; e = table->NextUsed(e)) {
    table->keys_[e].name->Release();
    table->values_[e].~Value();
  }
  GlobalHeap->Free(table);
}

uint64_t DynAttrHash::HomeOf(int64_t entry) const { return keys_[entry].name->GetHash() & mask_; }

// Probes forward with wrap-around. The loop ends because fewer buckets are in use than exist: the
// count never passes the limit, and the limit is below the capacity.
int64_t DynAttrHash::FreeBucketAfter(uint64_t b) const {
  uint64_t f = b;
  do f = (f + 1) & mask_;
  while (buckets_[f].entry != -1);
  return int64_t(f);
}

int64_t DynAttrHash::Find(const ASStringNode* name) const {
  if (count_ == 0) return -1;
  const uint64_t b = name->GetHash() & mask_;
  // A chain head always occupies its home bucket. A free home, or one held by a member of another
  // chain, therefore means the name is absent.
  if (buckets_[b].entry == -1 || HomeOf(buckets_[b].entry) != b) return -1;
  for (int64_t i = int64_t(b); i != -1; i = buckets_[i].next) {
    // Names match by node pointer, not by text.
    if (keys_[buckets_[i].entry].name == name) return buckets_[i].entry;
  }
  return -1;
}

int64_t DynAttrHash::TakeFreeEntry() {
  const size_t words = (size_t(limit_) + 63) / 64;
  for (size_t w = 0; w < words; ++w) {
    if (bitmap_[w] == ~uint64_t(0)) continue;
    // ctz of the inverted word gives the lowest clear bit. Bits past the limit in the last word
    // are also clear: with limit 6 and entries 0 to 5 taken this yields 6, which the next check
    // turns into -1.
    const int64_t e = int64_t(w * 64) + __builtin_ctzll(~bitmap_[w]);
    if (e >= limit_) return -1;
    bitmap_[w] |= uint64_t(1) << (e & 63);
    return e;
  }
  return -1;
}

// There are three cases. A free home takes the entry as a chain head. A home that holds its own
// chain's head gets the entry as the second link, placed in the next free bucket. A home held by a
// member of another chain moves that member to a free bucket and repairs its predecessor's link,
// so every head stays at home.
void DynAttrHash::Link(int64_t entry) {
  const uint64_t b = HomeOf(entry);
  Bucket& home = buckets_[b];
  if (home.entry == -1) {
    home = Bucket{entry, -1};
    return;
  }
  const int64_t f = FreeBucketAfter(b);
  if (HomeOf(home.entry) == b) {
    // Second in the chain of its home.
    buckets_[f] = Bucket{entry, home.next};
    home.next = f;
    return;
  }
  // The occupant belongs to another chain: it moves out and the new entry takes its home.
  int64_t p = int64_t(HomeOf(home.entry));
  while (buckets_[p].next != int64_t(b)) p = buckets_[p].next;
  buckets_[p].next = f;
  buckets_[f] = home;
  home = Bucket{entry, -1};
}

int64_t DynAttrHash::Set(ASStringNode* name, const Value& value, uint32_t flags) {
  const int64_t found = Find(name);
  // A present name is overwritten even when the table is full.
  if (found >= 0) {
    values_[found].Assign(value);
    keys_[found].flags = flags;
    return found;
  }
  if (IsFull()) return -1;
  const int64_t entry = TakeFreeEntry();
  if (entry < 0) return -1;
  // The key keeps a reference until Remove or Destroy. The value slot is raw memory, hence
  // placement new.
  name->AddRef();
  keys_[entry] = Key{flags, name};
  new (&values_[entry]) Value(value);
  ++count_;
  Link(entry);
  return entry;
}

bool DynAttrHash::Remove(const ASStringNode* name) {
  if (count_ == 0) return false;
  const uint64_t b = name->GetHash() & mask_;
  if (buckets_[b].entry == -1 || HomeOf(buckets_[b].entry) != b) return false;
  int64_t prev = -1;
  int64_t i = int64_t(b);
  // Unlike Find, the walk tracks the predecessor so the bucket can be unlinked.
  while (i != -1 && keys_[buckets_[i].entry].name != name) {
    prev = i;
    i = buckets_[i].next;
  }
  if (i == -1) return false;
  const int64_t entry = buckets_[i].entry;
  int64_t emptied = i;
  // A member after the head is unlinked from its predecessor, and its own bucket is freed.
  if (prev >= 0) {
    buckets_[prev].next = buckets_[i].next;
  } else if (buckets_[i].next != -1) {
    // The head leaves: its successor moves into the home bucket.
    const int64_t successor = buckets_[i].next;
    buckets_[i] = buckets_[successor];
    emptied = successor;
  }
  // Chains follow explicit next links, so freeing a bucket in the middle of a probe run breaks no
  // other chain.
  buckets_[emptied] = Bucket{-1, -1};
  // The cleared bit makes this index available to the next TakeFreeEntry.
  bitmap_[entry >> 6] &= ~(uint64_t(1) << (entry & 63));
  --count_;
  // Released last: a destructor reached from here may look at this table again.
  ASStringNode* key = keys_[entry].name;
  Value old;
  old.Swap(values_[entry]);
  values_[entry].~Value();
  key->Release();
  return true;
}

DynAttrHash* DynAttrHash::Resize(uint64_t n) {
  if (n == 0) {
    Destroy(this);
    return Empty();
  }
  // n is raised to the current count and then rounded to a power of two of at least 8; for
  // example, n 9 gives capacity 16. Going past 2^31 returns null before anything is freed.
  if (n < count_) n = count_;
  uint64_t capacity = kMinCapacity;
  while (capacity < n) {
    if (capacity >= (uint64_t(1) << 31)) return nullptr;
    capacity *= 2;
  }
  MemoryHeap* heap = heap_ ? heap_ : GlobalHeap;
  DynAttrHash* table = Allocate(heap, capacity);
  if (!table) return nullptr;
  // Entries keep their index while they fit; otherwise they close up in entry order.
  int64_t last = -1;
  // Finds the highest used entry to decide whether indices can be kept.
  for (int64_t e = NextUsed(-1); e >= 0; e = NextUsed(e)) last = e;
  const bool keepIndex = last < int64_t(table->limit_);
  int64_t next = 0;
  for (int64_t e = NextUsed(-1); e >= 0; e = NextUsed(e)) {
    // Entries 0, 3 and 9 keep their indices under a limit of 12, but become 0, 1 and 2 under a
    // limit of 6.
    const int64_t to = keepIndex ? e : next++;
    // Keys and values move bitwise together with their references. No AddRef or Release is needed,
    // and the old block is freed without running destructors.
    table->keys_[to] = keys_[e];
    std::memcpy(static_cast<void*>(&table->values_[to]), &values_[e], sizeof(Value));
    table->bitmap_[to >> 6] |= uint64_t(1) << (to & 63);
    ++table->count_;
    table->Link(to);
  }
  if (!IsSharedEmpty()) GlobalHeap->Free(this);
  return table;
}

int64_t DynAttrHash::NextUsed(int64_t after) const {
  for (int64_t e = after + 1; e < int64_t(limit_);) {
    // Shifting by e & 63 drops the bits below e within its word.
    const uint64_t word = bitmap_[e >> 6] >> (e & 63);
    if (word) {
      const int64_t found = e + __builtin_ctzll(word);
      return found < int64_t(limit_) ? found : -1;
    }
    // (e | 63) + 1 jumps to the first bit of the next word once the rest of this word is clear;
    // for example, 5 becomes 64.
    e = (e | 63) + 1;
  }
  return -1;
}

// Only values are visited, and weak ones are skipped. Keys are reference-counted string nodes.
void DynAttrHash::Visit(GcCollector* collector, GcVisitFn visit) {
  for (int64_t e = NextUsed(-1); e >= 0; e = NextUsed(e)) {
    Value& v = values_[e];
    if (!v.IsWeak()) Value::VisitChild(collector, v, visit);
  }
}

}  // namespace Calyxa::Orl::AS3
