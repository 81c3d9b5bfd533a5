#pragma once
// The element storage of Array: a dense run of values for the indices from 0 upward and a hash of
// (index, value) pairs beyond it, so that a few far-apart indices cost memory in proportion to the
// elements and not to the length. Indices run from 0 to 2^32 - 2 and the length is at most
// 2^32 - 1. Every operation that walks the part beyond the dense run visits the stored keys, never
// the index range, so that an array of length 4294967295 with two elements costs two steps.
//
// Invariants: dense size <= length; every key of the hash lies above the dense size and below the
// length; when the hash holds keys the bounds are exactly its lowest and highest key, otherwise
// both are 0. A hole inside the dense run is an undefined value; beyond it, an index without key.

#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Calyxa::Orl::AS3 {

class SparseArray {
 public:
  using SparseHash = HashTable<uint64_t, Value, IntHash8>;
  // The largest length; the largest index is one less.
  static constexpr uint64_t kMaxLength = 0xFFFFFFFFu;
  static constexpr int64_t kNoIndex = -1;

  SparseArray() = default;
  SparseArray(const SparseArray&) = delete;
  SparseArray& operator=(const SparseArray&) = delete;

  uint64_t GetLength() const { return length_; }
  size_t GetDenseSize() const { return dense_.GetSize(); }
  size_t GetSparseCount() const { return sparse_.GetSize(); }
  uint64_t GetLowSparseIndex() const { return low_; }
  uint64_t GetHighSparseIndex() const { return high_; }
  bool IsDense() const { return dense_.GetSize() == length_; }

  // The element, or the undefined hole value; never looks at the length.
  const Value& At(uint64_t index) const;
  // The stored element, or null for a hole beyond the dense run.
  Value* Find(uint64_t index);

  // Each returns false, with the array unchanged, when the index or the new length would pass
  // the limits above or memory is short.
  bool Set(uint64_t index, const Value& value);
  bool PushBack(const Value& value);
  // Drops the elements at or above the new length; growing only makes holes.
  bool Resize(uint64_t newLength);
  bool AppendValues(size_t count, const Value* values);
  // The positions [start, start + count) of source that lie below its length, holes kept as holes.
  bool AppendRange(const SparseArray& source, uint64_t start, uint64_t count);
  // Moves the values in; their slots are left undefined.
  bool AppendFromStack(Value* values, size_t count);

  // Makes [start, start + count) holes; without keepLength a range reaching the end shortens the
  // array to start.
  void DeleteRange(uint64_t start, uint64_t count, bool keepLength);
  // Removes [start, start + count) and shifts the rest down; the removed positions are appended to
  // target (when given) with their holes, so its length grows by the number of positions removed.
  bool CutRange(uint64_t start, uint64_t count, SparseArray* target);
  // Opens a gap of count at start (at most the length) and stores the values there.
  bool Insert(uint64_t start, uint64_t count, const Value* values);
  bool Reverse();
  // The next index after previous (kNoIndex to begin) that enumeration visits: every dense index,
  // then the stored keys in ascending order; kNoIndex at the end.
  int64_t NextIndex(int64_t previous) const;
  bool Assign(const SparseArray& other);
  // Becomes values[0 .. count) (moved in: their slots are left undefined) followed by holes up
  // to length (at least count). False, with the array unchanged, when memory is short or length
  // passes the largest length.
  bool AssignMoved(Value* values, size_t count, uint64_t length);
  // Reorders the dense run in place so that element j becomes the one that was at sourceOf(j),
  // a permutation of the dense indices; values move, nothing is copied or allocated but a bit
  // per element.
  template <typename SourceOf>
  void PermuteDense(SourceOf&& sourceOf) {
    const size_t n = dense_.GetSize();
    std::vector<bool> done(n);
    for (size_t start = 0; start < n; ++start) {
      if (done[start]) continue;
      Value held;
      held.Swap(dense_[start]);
      for (size_t j = start;;) {
        done[j] = true;
        const size_t from = sourceOf(j);
        if (from == start) {
          dense_[j].Swap(held);
          break;
        }
        dense_[j].Swap(dense_[from]);
        j = from;
      }
    }
  }

  // The keys beyond the dense run in [from, end), ascending: the work follows the stored
  // elements, not the range.
  std::vector<uint64_t> SparseKeysIn(uint64_t from, uint64_t end) const;

  template <typename F>
  void ForEachSparse(F&& visit) {
    sparse_.ForEach(visit);
  }
  // Every stored value, dense first, for the collector.
  template <typename F>
  void ForEachValue(F&& visit) {
    for (size_t i = 0; i < dense_.GetSize(); ++i) visit(dense_[i]);
    sparse_.ForEach([&](const uint64_t&, Value& v) { visit(v); });
  }

 private:
  // The stored keys at or above from, ascending.
  std::vector<uint64_t> KeysFrom(uint64_t from) const { return SparseKeysIn(from, UINT64_MAX); }
  void RecomputeBounds();
  void ClearSparse();
  // Moves the keys at the dense size into the dense run while they hold values; keys with
  // undefined values met at its end become holes.
  bool PullFromSparse();
  bool AddSparse(uint64_t index, const Value& value);
  // Moves every key at or above from by delta (up when positive), dropping none.
  bool ShiftKeys(uint64_t from, int64_t delta);

  uint64_t length_ = 0;
  uint64_t low_ = 0;
  uint64_t high_ = 0;
  Value holeValue_;
  ValueArray dense_;
  SparseHash sparse_;
};

}  // namespace Calyxa::Orl::AS3
