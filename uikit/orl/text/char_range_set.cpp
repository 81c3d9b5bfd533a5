/*
 * Keeps the ranges sorted and disjoint, so their ends rise with their starts and one binary search
 * finds where any value falls. Add and Remove each find the run of ranges a change reaches, build
 * at most three replacement ranges on the stack, and hand them to Replace, which resizes the array
 * once and shifts the tail.
 */
#include "uikit/orl/text/char_range_set.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Orl {

// The test End > value flips only once along the array; with ranges [0,5) and [10,15), value 4
// gives 0, 5 gives 1 and 15 gives 2.
size_t CharRangeSet::FirstEndingAfter(int64_t value) const {
  size_t lo = 0, hi = ranges_.GetSize();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (ranges_[mid].End() > value) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

int64_t CharRangeSet::Find(int64_t value) const {
  const size_t i = FirstEndingAfter(value);
  return i < ranges_.GetSize() && ranges_[i].Start <= value ? int64_t(i) : -1;
}

bool CharRangeSet::Replace(size_t from, size_t to, const Range* with, size_t count) {
  const size_t size = ranges_.GetSize();
  const size_t removed = to - from;
  // Growing resizes before moving anything, so a refused resize returns false with the set
  // unchanged; shrinking moves the tail down first, while the old slots still exist.
  if (count > removed) {
    if (!ranges_.Resize(size + count - removed)) return false;
    Range* data = ranges_.GetData();
    std::memmove(data + to + (count - removed), data + to, (size - to) * sizeof(Range));
  } else if (count < removed) {
    Range* data = ranges_.GetData();
    std::memmove(data + from + count, data + to, (size - to) * sizeof(Range));
    ranges_.Resize(size - (removed - count));
  }
  std::copy(with, with + count, ranges_.GetData() + from);
  return true;
}

bool CharRangeSet::Add(int64_t start, int64_t length, void* data) {
  if (length <= 0) return true;
  const int64_t end = start + length;
  // Every range that overlaps the new one or touches it.
  const size_t from = FirstEndingAfter(start - 1);
  size_t to = from;
  while (to < ranges_.GetSize() && ranges_[to].Start <= end) ++to;
  Range pieces[3];
  size_t count = 0;
  Range merged{start, 0, data};
  int64_t mergedEnd = end;
  Range right{0, 0, nullptr};
  // Only the first range can start before start and only the last can end after end, so there are
  // never more than three pieces: for [0,10) of A and Add(4, 2, B) they are [0,4) A, [4,6) B and
  // [6,10) A.
  for (size_t k = from; k < to; ++k) {
    const Range& r = ranges_[k];
    if (r.Data == data) {
      merged.Start = std::min(merged.Start, r.Start);
      mergedEnd = std::max(mergedEnd, r.End());
      continue;
    }
    // Another data's range keeps what lies outside the new one.
    if (r.Start < start) pieces[count++] = Range{r.Start, start - r.Start, r.Data};
    if (r.End() > end) right = Range{end, r.End() - end, r.Data};
  }
  merged.Length = mergedEnd - merged.Start;
  pieces[count++] = merged;
  if (right.Length > 0) pieces[count++] = right;
  return Replace(from, to, pieces, count);
}

bool CharRangeSet::Remove(int64_t start, int64_t length) {
  if (length <= 0) return true;
  const int64_t end = start + length;
  // Unlike Add, a range that only touches the removed span is left alone.
  const size_t from = FirstEndingAfter(start);
  size_t to = from;
  while (to < ranges_.GetSize() && ranges_[to].Start < end) ++to;
  if (from == to) return true;
  Range pieces[2];
  size_t count = 0;
  const Range& first = ranges_[from];
  const Range& last = ranges_[to - 1];
  if (first.Start < start) pieces[count++] = Range{first.Start, start - first.Start, first.Data};
  if (last.End() > end) pieces[count++] = Range{end, last.End() - end, last.Data};
  return Replace(from, to, pieces, count);
}

}  // namespace Calyxa::Orl
