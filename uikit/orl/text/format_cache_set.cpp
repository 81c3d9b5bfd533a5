/*
 * Implements the format caches' hash set with chains linked through the slots themselves, each
 * chain's head kept in its home slot (hash & Mask). Find and Remove walk from the home slot,
 * matching by home plus stamp, or by the formats' equality when asked. Insert grows the table once
 * more than four fifths of its slots are used. Rehash reinserts every live value into a fresh
 * power-of-two table from the heap.
 */
#include "uikit/orl/text/format_cache_set.h"

#include "uikit/kernel/memory_heap.h"

#include <atomic>

namespace Calyxa::Orl {

namespace {
// Passed to the heap with each table allocation.
constexpr uint32_t kStatTextFormatCache = 74;
std::atomic<uint64_t> gFormatStamps{0};
}  // namespace

// The atomic add gives each caller its own value even with relaxed ordering; the +1 keeps 0, the
// stamp null values get, unused.
uint64_t NextFormatStamp() { return gFormatStamps.fetch_add(1, std::memory_order_relaxed) + 1; }

bool FormatCacheSet::Matches(const Slot& s, uint64_t home, const void* value, uint64_t stamp, bool byEqual) const {
  // A parked member of another chain fails here. Equal stamps mean the same format, and a null
  // value never matches, by stamp or by equality.
  if (s.Home != home) return false;
  if (value && s.Stamp == stamp) return true;
  return byEqual && s.Value && value && equal_(s.Value, value);
}

int64_t FormatCacheSet::Find(const void* value, uint64_t hash, bool byEqual) const {
  if (!table_) return -1;
  const uint64_t home = hash & table_->Mask;
  const Slot* slot = &SlotsOf(table_)[home];
  // An empty home slot, or one holding a parked member of another chain, means no entry has this
  // hash.
  if (slot->Next == kEmpty || slot->Home != home) return -1;
  const uint64_t stamp = value ? stamp_(value) : 0;
  for (int64_t i = int64_t(home);;) {
    if (Matches(SlotsOf(table_)[i], home, value, stamp, byEqual)) return i;
    i = SlotsOf(table_)[i].Next;
    if (i == kEnd) return -1;
  }
}

void FormatCacheSet::InsertInto(Table* t, const void* value, uint64_t hash) {
  t->Count += 1;
  const uint64_t i = hash & t->Mask;
  const uint64_t stamp = value ? stamp_(value) : 0;
  Slot& head = SlotsOf(t)[i];
  // Free home slot: the value starts a one-entry chain.
  if (head.Next == kEmpty) {
    head = {kEnd, i, value, stamp};
    return;
  }
  // Linear probe from the next index for a free slot to park an entry in.
  uint64_t f = (i + 1) & t->Mask;
  while (SlotsOf(t)[f].Next != kEmpty) f = (f + 1) & t->Mask;
  if (head.Home != i) {
    // A member of another chain sits here: move it out and relink its predecessor.
    uint64_t k = head.Home;
    while (SlotsOf(t)[k].Next != int64_t(i)) k = uint64_t(SlotsOf(t)[k].Next);
    SlotsOf(t)[k].Next = int64_t(f);
    SlotsOf(t)[f] = head;
    head = {kEnd, i, value, stamp};
  } else {
    // Same chain: the old head is parked and the new value heads the chain. With Mask 7, hashes 3
    // and 11 both home at 3; if slot 4 is free the chain becomes 3 → 4, newest first.
    SlotsOf(t)[f] = head;
    head = {int64_t(f), i, value, stamp};
  }
}

bool FormatCacheSet::Insert(const void* value, uint64_t hash) {
  if (!table_) {
    if (!Rehash(8)) return false;
  } else if ((table_->Mask + 1) * 4 < table_->Count * 5) {
    if (!Rehash((table_->Mask + 1) * 2)) return false;
  }
  InsertInto(table_, value, hash);
  return true;
}

void FormatCacheSet::RemoveSlot(int64_t slot, int64_t previous) {
  // A middle or last entry is simply unlinked. A head with a successor takes the successor's
  // contents and frees the successor's slot instead, so the head never leaves its home.
  Slot& s = SlotsOf(table_)[slot];
  if (previous >= 0) {
    SlotsOf(table_)[previous].Next = s.Next;
    s.Next = kEmpty;
  } else if (s.Next != kEnd) {
    const int64_t next = s.Next;
    s = SlotsOf(table_)[next];
    SlotsOf(table_)[next].Next = kEmpty;
  } else {
    s.Next = kEmpty;
  }
  table_->Count -= 1;
}

bool FormatCacheSet::Remove(const void* value, uint64_t hash, bool byEqual) {
  if (!table_) return false;
  const uint64_t home = hash & table_->Mask;
  if (SlotsOf(table_)[home].Next == kEmpty || SlotsOf(table_)[home].Home != home) return false;
  const uint64_t stamp = value ? stamp_(value) : 0;
  int64_t previous = -1;
  // previous trails i so RemoveSlot can relink around a middle entry.
  for (int64_t i = int64_t(home); i != kEnd; previous = i, i = SlotsOf(table_)[i].Next) {
    if (Matches(SlotsOf(table_)[i], home, value, stamp, byEqual)) {
      RemoveSlot(i, previous);
      return true;
    }
  }
  return false;
}

bool FormatCacheSet::RemoveIdentical(const void* value) {
  if (!table_ || !value) return false;
  if (Remove(value, hash_(value), false)) return true;
  // Not in its hash's chain: put in under other fields, or not held at all. A look at every
  // slot tells; the tables stay small (their limits follow the formats in use).
  const uint64_t stamp = stamp_(value);
  for (uint64_t i = 0; i <= table_->Mask; ++i) {
    const Slot& s = SlotsOf(table_)[i];
    if (s.Next == kEmpty || s.Stamp != stamp) continue;
    int64_t previous = -1;
    // previous stays -1 when slot i heads its chain.
    for (int64_t k = int64_t(s.Home); k != int64_t(i); k = SlotsOf(table_)[k].Next) previous = k;
    RemoveSlot(int64_t(i), previous);
    return true;
  }
  return false;
}

bool FormatCacheSet::Rehash(uint64_t count) {
  if (count == 0) {
    if (table_) heap_->Free(table_);
    table_ = nullptr;
    return true;
  }
  // The smallest power of two of at least 8 and at least count, so Mask works as the modulus:
  // count 20 gives 32.
  uint64_t capacity = 8;
  while (capacity < count) capacity <<= 1;
  const AllocInfo info{kStatTextFormatCache};
  // One block: the 16-byte Count/Mask header, then the slots.
  auto* fresh = static_cast<Table*>(heap_->Alloc(16 + sizeof(Slot) * capacity, &info));
  // The old table is untouched on failure, so the set keeps working at its old size.
  if (!fresh) return false;
  fresh->Count = 0;
  fresh->Mask = capacity - 1;
  for (uint64_t i = 0; i < capacity; ++i) SlotsOf(fresh)[i].Next = kEmpty;
  if (table_) {
    for (uint64_t i = 0; i <= table_->Mask; ++i) {
      const Slot& s = SlotsOf(table_)[i];
      // Each value is hashed anew rather than its slot copied, because homes change with the mask;
      // InsertInto also rebuilds Count.
      if (s.Next != kEmpty) InsertInto(fresh, s.Value, hash_(s.Value));
    }
    heap_->Free(table_);
  }
  table_ = fresh;
  return true;
}

}  // namespace Calyxa::Orl
