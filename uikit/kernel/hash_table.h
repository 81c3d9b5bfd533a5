#pragma once
// The kit's open hash table: collision chains live inside the table block (each entry's `next`
// is the slot of the next entry of its chain), a chain's head always sits in its home slot, and
// no entry is allocated on its own. Capacity is a power of two, at least 8, doubled when the
// table is more than 80 % full.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/memory_heap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace Calyxa {

// Hash of a 32-bit key over its four bytes, the most significant first.
struct IntHash4 {
  uint64_t operator()(uint32_t key) const {
    uint64_t h = 5381;
    for (int shift = 24; shift >= 0; shift -= 8) h = h * 65599 + ((key >> shift) & 0xFF);
    return h;
  }
};

// Hash of a pointer key over its eight bytes, the most significant first.
struct PointerHash8 {
  uint64_t operator()(const void* key) const {
    const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(key));
    uint64_t h = 5381;
    for (int shift = 56; shift >= 0; shift -= 8) h = h * 65599 + ((v >> shift) & 0xFF);
    return h;
  }
};

// Hash of a 64-bit key over its eight bytes, the most significant first.
struct IntHash8 {
  uint64_t operator()(uint64_t key) const {
    uint64_t h = 5381;
    for (int shift = 56; shift >= 0; shift -= 8) h = h * 65599 + ((key >> shift) & 0xFF);
    return h;
  }
};

template <typename K, typename V, typename HashF, typename EqualF = std::equal_to<K>,
          ContainerHeap Where = ContainerHeap::Global, unsigned StatId = Stat_Default_Mem>
class HashTable {
 public:
  static constexpr int64_t kEmpty = -2;
  static constexpr int64_t kEndOfChain = -1;

  struct Entry {
    int64_t next;
    uint64_t home;
    K key;
    V value;
  };

  HashTable() = default;
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  ~HashTable() { Clear(); }

  size_t GetSize() const { return table_ ? size_t(table_->entryCount) : 0; }
  size_t GetCapacity() const { return table_ ? size_t(table_->sizeMask + 1) : 0; }
  // Slot i of the table, for callers that walk it (and for tests of its layout).
  const Entry& GetSlot(size_t i) const { return Slots()[i]; }
  // A caller may replace an entry's key in place only by one equal to it (and so of one hash).
  Entry& GetSlot(size_t i) { return Slots()[i]; }

  // Inserts without looking for an equal key; callers look up first. False when memory is short.
  bool Add(const K& key, const V& value) {
    const uint64_t hash = HashF()(key);
    if (!GrowForInsert()) return false;
    Insert(K(key), V(value), hash);
    return true;
  }

  // Replaces the value of an equal key, or adds the pair.
  bool Set(const K& key, const V& value) {
    if (V* existing = Get(key)) {
      *existing = value;
      return true;
    }
    return Add(key, value);
  }

  // Slot index of the key, or -1.
  int64_t FindIndex(const K& key) const {
    if (!table_) return -1;
    const uint64_t index = HashF()(key) & table_->sizeMask;
    const Entry* slots = Slots();
    if (slots[index].next == kEmpty || slots[index].home != index) return -1;
    for (int64_t i = int64_t(index); i != kEndOfChain; i = slots[i].next) {
      if (slots[i].home == index && EqualF()(slots[i].key, key)) return i;
    }
    return -1;
  }

  V* Get(const K& key) {
    const int64_t i = FindIndex(key);
    return i < 0 ? nullptr : &Slots()[i].value;
  }

  bool Remove(const K& key) {
    if (!table_) return false;
    Entry* slots = Slots();
    const uint64_t index = HashF()(key) & table_->sizeMask;
    if (slots[index].next == kEmpty || slots[index].home != index) return false;
    int64_t prev = -1;
    int64_t i = int64_t(index);
    while (i != kEndOfChain && !(slots[i].home == index && EqualF()(slots[i].key, key))) {
      prev = i;
      i = slots[i].next;
    }
    if (i == kEndOfChain) return false;
    int64_t emptied = i;
    if (i != int64_t(index)) {
      slots[prev].next = slots[i].next;
    } else if (slots[i].next != kEndOfChain) {
      const int64_t successor = slots[i].next;
      slots[i].key = std::move(slots[successor].key);
      slots[i].value = std::move(slots[successor].value);
      slots[i].next = slots[successor].next;
      emptied = successor;
    }
    slots[emptied].key.~K();
    slots[emptied].value.~V();
    slots[emptied].next = kEmpty;
    --table_->entryCount;
    return true;
  }

  void Clear() {
    if (!table_) return;
    Entry* slots = Slots();
    for (uint64_t i = 0; i <= table_->sizeMask; ++i) {
      if (slots[i].next != kEmpty) {
        slots[i].key.~K();
        slots[i].value.~V();
        slots[i].next = kEmpty;
      }
    }
    GlobalHeap->Free(table_);
    table_ = nullptr;
  }

  // Capacity for n entries: 8 up to 7, else the next power of two; never below the live count.
  // 0 empties the table. False when memory is short (the table is then unchanged).
  bool SetCapacity(size_t n) {
    if (n == 0) {
      Clear();
      return true;
    }
    if (n < GetSize()) n = GetSize();
    size_t capacity = 8;
    while (capacity < n) {
      if (capacity > (size_t(1) << 58)) return false;
      capacity *= 2;
    }
    const size_t bytes = sizeof(TableHeader) + capacity * sizeof(Entry);
    AllocInfo info;
    info.StatId = StatId;
    void* block = Where == ContainerHeap::Owner ? GlobalHeap->AllocInHeapOf(this, bytes, &info)
                                                : GlobalHeap->Alloc(bytes, &info);
    if (!block) return false;
    TableHeader* old = table_;
    table_ = static_cast<TableHeader*>(block);
    table_->entryCount = 0;
    table_->sizeMask = capacity - 1;
    for (size_t i = 0; i < capacity; ++i) Slots()[i].next = kEmpty;
    if (old) {
      Entry* oldSlots = reinterpret_cast<Entry*>(old + 1);
      for (uint64_t i = 0; i <= old->sizeMask; ++i) {
        if (oldSlots[i].next == kEmpty) continue;
        const uint64_t hash = HashF()(oldSlots[i].key);
        Insert(std::move(oldSlots[i].key), std::move(oldSlots[i].value), hash);
        oldSlots[i].key.~K();
        oldSlots[i].value.~V();
      }
      GlobalHeap->Free(old);
    }
    return true;
  }

  template <typename F>
  void ForEach(F&& visit) {
    if (!table_) return;
    for (uint64_t i = 0; i <= table_->sizeMask; ++i) {
      if (Slots()[i].next != kEmpty) visit(Slots()[i].key, Slots()[i].value);
    }
  }

 private:
  struct alignas(16) TableHeader {
    uint64_t entryCount;
    uint64_t sizeMask;
  };

  Entry* Slots() const { return reinterpret_cast<Entry*>(table_ + 1); }

  bool GrowForInsert() {
    if (!table_) return SetCapacity(8);
    if (table_->sizeMask * 4 + 4 < table_->entryCount * 5 && !SetCapacity(size_t(table_->sizeMask + 1) * 2)) {
      // Still room for one more: go on in the fuller table.
      return table_->entryCount <= table_->sizeMask;
    }
    return true;
  }

  void Insert(K&& key, V&& value, uint64_t hash) {
    Entry* slots = Slots();
    const uint64_t mask = table_->sizeMask;
    const uint64_t index = hash & mask;
    ++table_->entryCount;
    int64_t next = kEndOfChain;
    if (slots[index].next != kEmpty) {
      uint64_t f = index;
      do f = (f + 1) & mask;
      while (slots[f].next != kEmpty);
      Entry& occupant = slots[index];
      if (occupant.home == index) {
        next = int64_t(f);
      } else {
        int64_t p = int64_t(occupant.home);
        while (slots[p].next != int64_t(index)) p = slots[p].next;
        slots[p].next = int64_t(f);
      }
      new (&slots[f].key) K(std::move(occupant.key));
      new (&slots[f].value) V(std::move(occupant.value));
      slots[f].next = occupant.next;
      slots[f].home = occupant.home;
      occupant.key.~K();
      occupant.value.~V();
    }
    new (&slots[index].key) K(std::move(key));
    new (&slots[index].value) V(std::move(value));
    slots[index].next = next;
    slots[index].home = index;
  }

  TableHeader* table_ = nullptr;
};

}  // namespace Calyxa
