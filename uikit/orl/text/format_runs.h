#pragma once
// The format runs of a paragraph: sorted, non-overlapping spans of units with the character
// format that covers them (counted). Gaps are allowed and have no format of their own. Runs are
// found by bisection and edited in place; formats are compared by address, which the
// allocator's sharing makes meaningful.

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

class TextFormat;

struct FormatRun {
  int64_t Start = 0;
  int64_t Length = 0;
  TextFormat* Format = nullptr;

  int64_t End() const { return Start + Length; }
};

class FormatRunArray {
 public:
  FormatRunArray() = default;
  FormatRunArray(const FormatRunArray&) = delete;
  FormatRunArray& operator=(const FormatRunArray&) = delete;
  ~FormatRunArray() { ReleaseAll(); }

  size_t GetCount() const { return count_; }
  const FormatRun& operator[](size_t i) const { return runs_[i]; }
  FormatRun& operator[](size_t i) { return runs_[i]; }
  const FormatRun* GetRuns() const { return runs_; }
  int64_t GetStartPosition() const { return startPosition_; }
  void SetStartPosition(int64_t start) { startPosition_ = start; }

  // The run that contains the position, else the last run before it; 0 before the first run
  // and for an empty array.
  size_t FindRunIndex(int64_t position) const;
  // False when the storage cannot grow (nothing changes then).
  bool InsertRunAt(size_t index, const FormatRun& run);
  void RemoveRunAt(size_t index);
  bool AppendRuns(const FormatRun* runs, size_t n);
  void ReleaseAll();
  // Sets the storage to `count` entries rounded up to 4 (never below the runs held); 0 frees an
  // empty array's storage. False when the heap refuses.
  bool Reserve(size_t count);

  // Before n units are inserted at the position.
  void ExpandRuns(int64_t position, int64_t n);
  // When units [position, position + n) are deleted; n -1: to the end.
  void RemoveRuns(int64_t position, int64_t n);
  // Puts the run's format (the caller's reference is not taken; the array adds its own) on its
  // range, cutting and joining neighbours. False when the storage cannot grow.
  bool SetRun(const FormatRun& run);

 private:
  // Room for `count` runs, growing by a quarter.
  bool Grow(size_t count);
  bool SetCapacity(size_t capacity);
  void ShrinkIfSparse();
  void RemoveRunRange(size_t from, size_t to);
  // Joins runs index and index + 1 when they touch and share a format; true when joined.
  bool JoinWithNext(size_t index);

  FormatRun* runs_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  int64_t startPosition_ = 0;
};

}  // namespace Calyxa::Orl
