#pragma once
// A set of character ranges, each with a data pointer: sorted by start, never overlapping. Adding
// a range cuts or removes what it overlaps and joins touching neighbours that carry the same
// data; removing one shortens, splits or removes what it covers. The editor's restrict set is one
// (with no data).

#include "uikit/kernel/array_buf.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class CharRangeSet {
 public:
  struct Range {
    int64_t Start;
    int64_t Length;
    void* Data;
    int64_t End() const { return Start + Length; }
  };

  // The index of the range holding the value, or -1.
  int64_t Find(int64_t value) const;
  bool Contains(int64_t value) const { return Find(value) >= 0; }
  // A range of `length` values from `start` (nothing for length 0 or less). False when the heap
  // refuses: the set is then as before.
  bool Add(int64_t start, int64_t length, void* data = nullptr);
  // False when the heap refuses a split: the set is then as before.
  bool Remove(int64_t start, int64_t length);
  void Clear() { ranges_.Clear(); }

  size_t GetCount() const { return ranges_.GetSize(); }
  size_t GetCapacity() const { return ranges_.GetCapacity(); }
  const Range& GetRange(size_t i) const { return ranges_[i]; }

 private:
  // The first range that ends after `value` (GetCount when none).
  size_t FirstEndingAfter(int64_t value) const;
  bool Replace(size_t from, size_t to, const Range* with, size_t count);

  ArrayBuf<Range> ranges_;
};

}  // namespace Calyxa::Orl
