#pragma once
// The render side's open hash map: one table of entries whose collision chains live inside the
// table (each entry keeps the slot its key hashes to and the index of the next entry of its
// chain), so a lookup touches one array. Keys are plain bytes (a pointer, a 16-byte record, an
// integer); values are plain, or counted objects when the policy counts them.
//
// The table grows to twice its capacity (8 at first) when an insertion finds it more than 80 %
// full.

#include "uikit/kernel/memory_heap.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace Calyxa::Render {

// Values kept as they are.
struct HashMapPlainValues {
  template <typename V>
  static void AddRef(const V&) {}
  template <typename V>
  static void Release(const V&) {}
};

// Values are counted objects: the map holds one reference to each.
struct HashMapCountedValues {
  template <typename V>
  static void AddRef(V value) {
    if (value) value->AddRef();
  }
  template <typename V>
  static void Release(V value) {
    if (value) value->Release();
  }
};

// The hash of a key of k bytes, the last byte first: h = h * 65599 + byte from 5381.
inline uint64_t HashMapHashBytes(const void* key, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(key);
  uint64_t h = 5381;
  for (size_t i = size; i-- > 0;) h = h * 65599 + bytes[i];
  return h;
}

template <typename K, typename V, typename Policy = HashMapPlainValues>
class HashMap {
  static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>);

 public:
  static constexpr int64_t kEmpty = -2;
  static constexpr int64_t kEnd = -1;

  HashMap() = default;
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;
  ~HashMap() { Clear(); }

  uint64_t GetCount() const { return table_ ? table_->Count : 0; }
  uint64_t GetCapacity() const { return table_ ? table_->Mask + 1 : 0; }

  // The value of the key, or null.
  V* Find(const K& key) {
    const int64_t i = FindIndex(key);
    return i < 0 ? nullptr : &Entries()[i].Value;
  }
  // Replaces the value of an existing key (the old one released, the new one referenced), or
  // adds the pair. False when memory runs out.
  bool Set(const K& key, V value) {
    if (V* found = Find(key)) {
      Policy::AddRef(value);
      Policy::Release(*found);
      *found = value;
      return true;
    }
    return Add(key, value);
  }
  // Adds the pair, the value referenced; the key must not be present yet.
  bool Add(const K& key, V value) {
    if (!AddMoved(key, value)) return false;
    Policy::AddRef(value);
    return true;
  }
  // Removes the key, releasing its value; false when it is absent.
  bool Remove(const K& key) {
    const int64_t i = FindIndex(key);
    if (i < 0) return false;
    Policy::Release(Entries()[i].Value);
    Unlink(i);
    return true;
  }
  // Capacity 8 below 8, else the smallest power of two at least n; 0 clears. Entries move to
  // the new table; false (the map unchanged) when memory runs out.
  bool Resize(uint64_t n) {
    if (n == 0) {
      Clear();
      return true;
    }
    uint64_t capacity = 8;
    while (capacity < n) capacity <<= 1;
    if (table_ && capacity < table_->Count) return false;
    Table* old = table_;
    Table* fresh = NewTable(capacity);
    if (!fresh) return false;
    table_ = fresh;
    if (old) {
      Entry* entries = reinterpret_cast<Entry*>(old + 1);
      for (uint64_t i = 0; i <= old->Mask; ++i) {
        if (entries[i].Next != kEmpty) Insert(entries[i].Key, entries[i].Value);
      }
      GlobalHeap->Free(old);
    }
    return true;
  }
  // Releases every value and frees the table.
  void Clear() {
    if (!table_) return;
    Entry* entries = Entries();
    for (uint64_t i = 0; i <= table_->Mask; ++i) {
      if (entries[i].Next != kEmpty) Policy::Release(entries[i].Value);
    }
    GlobalHeap->Free(table_);
    table_ = nullptr;
  }
  // Every pair, in table order.
  template <typename F>
  void ForEach(F&& visit) const {
    if (!table_) return;
    const Entry* entries = reinterpret_cast<const Entry*>(table_ + 1);
    for (uint64_t i = 0; i <= table_->Mask; ++i) {
      if (entries[i].Next != kEmpty) visit(entries[i].Key, entries[i].Value);
    }
  }

 private:
  struct Table {
    uint64_t Count;
    uint64_t Mask;
  };
  struct Entry {
    int64_t Next;
    uint64_t Home;
    K Key;
    V Value;
  };

  Entry* Entries() const { return reinterpret_cast<Entry*>(table_ + 1); }
  static uint64_t Hash(const K& key) { return HashMapHashBytes(&key, sizeof(K)); }
  static bool Equal(const K& a, const K& b) { return std::memcmp(&a, &b, sizeof(K)) == 0; }

  static Table* NewTable(uint64_t capacity) {
    void* memory = GlobalHeap->Alloc(sizeof(Table) + capacity * sizeof(Entry), alignof(Entry) > 8 ? alignof(Entry) : 8);
    if (!memory) return nullptr;
    auto* table = static_cast<Table*>(memory);
    table->Count = 0;
    table->Mask = capacity - 1;
    Entry* entries = reinterpret_cast<Entry*>(table + 1);
    for (uint64_t i = 0; i < capacity; ++i) entries[i].Next = kEmpty;
    return table;
  }

  int64_t FindIndex(const K& key) const {
    if (!table_) return -1;
    const uint64_t home = Hash(key) & table_->Mask;
    const Entry* entries = Entries();
    if (entries[home].Next == kEmpty || entries[home].Home != home) return -1;
    for (int64_t i = int64_t(home); i != kEnd; i = entries[i].Next) {
      if (entries[i].Home == home && Equal(entries[i].Key, key)) return i;
    }
    return -1;
  }

  bool AddMoved(const K& key, V value) {
    if (!table_) {
      if (!Resize(8)) return false;
    } else if (table_->Count * 5 > (table_->Mask + 1) * 4) {
      if (!Resize((table_->Mask + 1) * 2)) return false;
    }
    Insert(key, value);
    return true;
  }

  // Stores into a table with at least one free slot.
  void Insert(const K& key, V value) {
    Entry* entries = Entries();
    const uint64_t mask = table_->Mask;
    const uint64_t home = Hash(key) & mask;
    ++table_->Count;
    Entry& natural = entries[home];
    if (natural.Next == kEmpty) {
      natural = Entry{kEnd, home, key, value};
      return;
    }
    uint64_t free = (home + 1) & mask;
    while (entries[free].Next != kEmpty) free = (free + 1) & mask;
    if (natural.Home == home) {
      // The occupant heads this chain: it moves to the free slot, the new entry takes the head.
      entries[free] = natural;
      natural = Entry{int64_t(free), home, key, value};
      return;
    }
    // The occupant belongs to another chain: it moves, its predecessor follows it.
    int64_t prev = int64_t(natural.Home);
    while (entries[prev].Next != int64_t(home)) prev = entries[prev].Next;
    entries[prev].Next = int64_t(free);
    entries[free] = natural;
    natural = Entry{kEnd, home, key, value};
  }

  // Takes the entry at i out of its chain, keeping every chain reachable from its home slot.
  void Unlink(int64_t i) {
    Entry* entries = Entries();
    const uint64_t home = entries[i].Home;
    if (uint64_t(i) == home) {
      const int64_t next = entries[i].Next;
      if (next == kEnd) {
        entries[i].Next = kEmpty;
      } else {
        entries[i] = entries[next];
        entries[next].Next = kEmpty;
      }
    } else {
      int64_t prev = int64_t(home);
      while (entries[prev].Next != i) prev = entries[prev].Next;
      entries[prev].Next = entries[i].Next;
      entries[i].Next = kEmpty;
    }
    --table_->Count;
  }

  Table* table_ = nullptr;
};

}  // namespace Calyxa::Render
