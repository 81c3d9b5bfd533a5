#pragma once
// The listeners of one event type on one dispatcher, for one phase table: records of a priority
// and a function value, sorted by descending priority and, within one priority, in the order they
// were registered. The array grows to n + n/4 past its capacity, shrinks to n below half of it,
// and is freed with its last record.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace Calyxa::Orl::AS3 {

struct Listener {
  int32_t priority = 0;
  // Strong, or (registered with the weak flag) weak through the function's or the closure
  // owner's weak proxy.
  Value function;

  // A strong listener always is; a weak one while the object it refers to lives.
  bool IsAlive() const { return !function.IsWeak() || function.IsWeakRefAlive(); }

  // What the function is, taken when it was registered: strictly equal functions share it.
  uint64_t identity = 0;
};

class ListenerList : public HeapObject {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  size_t GetSize() const { return records_.GetSize(); }
  size_t GetCapacity() const { return records_.GetCapacity(); }
  bool IsEmpty() const { return records_.GetSize() == 0; }
  Listener& operator[](size_t i) { return records_[i]; }
  const Listener& operator[](size_t i) const { return records_[i]; }

  // The index of the first alive record whose function is strictly equal to the function, or -1.
  // A function never registered here is told at once, without a walk of the records.
  ptrdiff_t FindAlive(const Value& function) const;
  // Where a record of that priority goes: after every record of the same or a higher priority
  // (a binary search).
  size_t InsertionPoint(int32_t priority) const;
  // Inserts a record at the index (at most the size). False, with nothing changed, when memory is
  // short.
  bool InsertAt(size_t index, int32_t priority, const Value& function);
  // Releases the record and moves the ones behind it up.
  void RemoveAt(size_t index);

 private:
  ArrayBuf<Listener, ContainerHeap::Owner> records_;
  // How many records hold each identity, so that adding n different listeners does not compare
  // each with all the others.
  HashTable<uint64_t, uint32_t, IntHash8, std::equal_to<uint64_t>, ContainerHeap::Owner> identities_;
};

}  // namespace Calyxa::Orl::AS3
