#pragma once
// A hash table keyed by interned string nodes: two equal texts are one node, so a key is found by
// identity, with one probe of the node's stored 24-bit hash and no text comparison. Open
// addressing with the chains inside the table's own entry array: every key whose bucket holds an
// entry of its own chain is reached from that bucket. The listener tables of the event
// dispatcher use it, one per phase. Entries are never removed.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"

#include <cstdint>
#include <type_traits>

namespace Calyxa::Orl::AS3 {

template <typename V>
class StringNodeHash {
  static_assert(std::is_trivially_copyable_v<V>, "entries move as bytes");

 public:
  static constexpr int32_t kFree = -2;
  static constexpr int32_t kEnd = -1;
  static constexpr uint32_t kInitialSize = 8;

  struct Entry {
    int32_t next;  // the next entry of the chain, kEnd at its end, kFree for a free entry
    ASStringNode* key;  // counted
    V value;
  };

  // Entries come from the heap; none until the first Add.
  explicit StringNodeHash(MemoryHeap* heap) : heap_(heap) {}
  StringNodeHash(const StringNodeHash&) = delete;
  StringNodeHash& operator=(const StringNodeHash&) = delete;
  ~StringNodeHash() { Clear(); }

  uint32_t GetCount() const { return count_; }
  // The entry array's length (a power of two; 0 before the first Add).
  uint32_t GetSize() const { return entries_ ? mask_ + 1 : 0; }
  const Entry* GetEntries() const { return entries_; }

  V* Find(const ASStringNode* key) const {
    if (!entries_) return nullptr;
    int32_t i = int32_t(key->GetHash() & mask_);
    // A bucket that holds another chain's entry (or nothing) starts no chain of its own.
    if (entries_[i].next == kFree || (entries_[i].key->GetHash() & mask_) != uint32_t(i)) return nullptr;
    for (; i >= 0; i = entries_[i].next) {
      if (entries_[i].key == key) return &entries_[i].value;
    }
    return nullptr;
  }

  // Adds a key that the table does not hold (it gains a reference). The table is made with 8
  // entries, and doubles before an insertion when more than four fifths of its entries are in
  // use. False, with nothing changed, when the heap refuses.
  bool Add(ASStringNode* key, const V& value) {
    if (!entries_) {
      if (!Allocate(kInitialSize)) return false;
    } else if (uint64_t(count_) * 5 > uint64_t(mask_ + 1) * 4 && !Grow()) {
      return false;
    }
    key->AddRef();
    Insert(key, value);
    ++count_;
    return true;
  }

  template <typename F>
  void ForEach(F&& f) const {
    for (uint32_t i = 0; entries_ && i <= mask_; ++i) {
      if (entries_[i].next != kFree) f(entries_[i].key, entries_[i].value);
    }
  }

  // Lets go of every key and the entry array; the values are the caller's.
  void Clear() {
    if (!entries_) return;
    for (uint32_t i = 0; i <= mask_; ++i) {
      if (entries_[i].next != kFree) entries_[i].key->Release();
    }
    heap_->Free(entries_);
    entries_ = nullptr;
    count_ = 0;
    mask_ = 0;
  }

 private:
  bool Allocate(uint32_t size) {
    auto* entries = static_cast<Entry*>(heap_->Alloc(sizeof(Entry) * size));
    if (!entries) return false;
    for (uint32_t i = 0; i < size; ++i) entries[i] = Entry{kFree, nullptr, V()};
    entries_ = entries;
    mask_ = size - 1;
    return true;
  }

  bool Grow() {
    Entry* old = entries_;
    const uint32_t oldSize = mask_ + 1;
    if (oldSize > (uint32_t(1) << 30) || !Allocate(oldSize * 2)) {
      entries_ = old;
      mask_ = oldSize - 1;
      return false;
    }
    // The keys keep their references: they only move.
    for (uint32_t i = 0; i < oldSize; ++i) {
      if (old[i].next != kFree) Insert(old[i].key, old[i].value);
    }
    heap_->Free(old);
    return true;
  }

  // The new key always takes its own bucket. An entry of the same chain that sat there moves to
  // the first free entry after it and stays linked behind the new one; an entry of another chain
  // moves there too, its predecessor re-linked, and the new key starts a chain of its own.
  void Insert(ASStringNode* key, const V& value) {
    const uint32_t bucket = key->GetHash() & mask_;
    Entry& head = entries_[bucket];
    if (head.next == kFree) {
      head = Entry{kEnd, key, value};
      return;
    }
    uint32_t free = (bucket + 1) & mask_;
    while (entries_[free].next != kFree) free = (free + 1) & mask_;
    const uint32_t home = head.key->GetHash() & mask_;
    entries_[free] = head;
    if (home == bucket) {
      head = Entry{int32_t(free), key, value};
      return;
    }
    uint32_t before = home;
    while (entries_[before].next != int32_t(bucket)) before = uint32_t(entries_[before].next);
    entries_[before].next = int32_t(free);
    head = Entry{kEnd, key, value};
  }

  MemoryHeap* heap_;
  Entry* entries_ = nullptr;
  uint32_t count_ = 0;
  uint32_t mask_ = 0;
};

}  // namespace Calyxa::Orl::AS3
