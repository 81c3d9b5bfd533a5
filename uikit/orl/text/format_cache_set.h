#pragma once
// The text allocator's caches: an open hash set of format pointers whose chains live in the slot
// array, each chain headed by the entry in its home slot. The set holds no references; a format
// leaves it when it dies. Lookups match by identity, or by the formats' own equality. Identity is
// a format's stamp, never its address: an address is given again once its format is freed.

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

// A number no other format of the process has had or will have: a format's identity for the
// caches that name formats without holding them.
uint64_t NextFormatStamp();

class FormatCacheSet {
 public:
  using HashFn = uint64_t (*)(const void* value);
  using EqualFn = bool (*)(const void* a, const void* b);
  using StampFn = uint64_t (*)(const void* value);

  FormatCacheSet(MemoryHeap* heap, HashFn hash, EqualFn equal, StampFn stamp)
      : heap_(heap), hash_(hash), equal_(equal), stamp_(stamp) {}
  FormatCacheSet(const FormatCacheSet&) = delete;
  FormatCacheSet& operator=(const FormatCacheSet&) = delete;
  ~FormatCacheSet() { Rehash(0); }

  bool HasTable() const { return table_ != nullptr; }
  uint64_t GetCount() const { return table_ ? table_->Count : 0; }
  uint64_t GetCapacity() const { return table_ ? table_->Mask + 1 : 0; }

  // The slot of the value (by identity, or by equality when `byEqual`), or -1.
  int64_t Find(const void* value, uint64_t hash, bool byEqual) const;
  const void* GetAt(int64_t slot) const { return SlotsOf(table_)[slot].Value; }
  void SetAt(int64_t slot, const void* value) {
    SlotsOf(table_)[slot].Value = value;
    SlotsOf(table_)[slot].Stamp = value ? stamp_(value) : 0;
  }
  // False when the table cannot be made or grown (the value is then not cached).
  bool Insert(const void* value, uint64_t hash);
  bool Remove(const void* value, uint64_t hash, bool byEqual);
  // Removes the value's own entry wherever it sits: in the chain of its hash, or, when its
  // fields changed since it was put in, in another. False when the set does not hold it.
  bool RemoveIdentical(const void* value);
  // 0 frees the table. False when the heap refuses (the old table stays).
  bool Rehash(uint64_t count);
  // Removes every entry whose value is null or which `keep` rejects.
  template <class Keep>
  void RemoveIf(Keep keep);

 private:
  struct Slot {
    int64_t Next;  // -2 empty, -1 end of chain
    uint64_t Home;
    const void* Value;
    uint64_t Stamp;  // the value's
  };
  struct Table {
    uint64_t Count;
    uint64_t Mask;
  };
  // The slots follow the 16-byte header in the same block.
  static Slot* SlotsOf(Table* t) { return reinterpret_cast<Slot*>(t + 1); }
  static const Slot* SlotsOf(const Table* t) { return reinterpret_cast<const Slot*>(t + 1); }
  static constexpr int64_t kEmpty = -2;
  static constexpr int64_t kEnd = -1;

  bool Matches(const Slot& s, uint64_t home, const void* value, uint64_t stamp, bool byEqual) const;
  void InsertInto(Table* table, const void* value, uint64_t hash);
  void RemoveSlot(int64_t slot, int64_t previous);

  MemoryHeap* heap_;
  HashFn hash_;
  EqualFn equal_;
  StampFn stamp_;
  Table* table_ = nullptr;
};

template <class Keep>
void FormatCacheSet::RemoveIf(Keep keep) {
  if (!table_) return;
  // Removal moves a successor into its head slot, so a slot is looked at again until it keeps.
  for (uint64_t i = 0; i <= table_->Mask;) {
    const Slot& s = SlotsOf(table_)[i];
    if (s.Next != kEmpty && (!s.Value || !keep(s.Value))) {
      // Find its predecessor in its chain.
      int64_t previous = -1;
      for (int64_t k = int64_t(s.Home); k != int64_t(i); k = SlotsOf(table_)[k].Next) previous = k;
      RemoveSlot(int64_t(i), previous);
      continue;
    }
    ++i;
  }
}

}  // namespace Calyxa::Orl
