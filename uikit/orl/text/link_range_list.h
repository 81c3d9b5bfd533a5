#pragma once
// A text field's linked ranges, sorted by start and never overlapping. Inserting a range takes
// over the text it covers from the ranges already there (cutting a range it falls inside in
// two), and joins a neighbour it touches when both carry the same saved text and counts.

#include "uikit/kernel/array_buf.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class StyledText;

// A run of linked text (one URL over adjacent runs) and how it is styled now.
struct LinkRange {
  int64_t Start = 0;
  int64_t Length = 0;
  // The range's text as it was with the link style applied (counted).
  StyledText* Saved = nullptr;
  int32_t PressCount = 0;
  int32_t HoverCount = 0;

  int64_t End() const { return Start + Length; }
};

class LinkRangeList {
 public:
  LinkRangeList() = default;
  LinkRangeList(const LinkRangeList&) = delete;
  LinkRangeList& operator=(const LinkRangeList&) = delete;
  ~LinkRangeList() { Clear(); }

  size_t GetSize() const { return ranges_.GetSize(); }
  LinkRange& operator[](size_t i) { return ranges_[i]; }
  const LinkRange& operator[](size_t i) const { return ranges_[i]; }

  // The index of the first range ending after `position` (the size when none does).
  size_t FindFirstEndingAfter(int64_t position) const;
  // Takes the range's saved text (its reference passes to the list, or is released when the
  // range is empty or the heap refuses). False when nothing could be stored.
  bool Insert(const LinkRange& range);
  void RemoveAt(size_t index);
  void Clear();

 private:
  // Room for one range at `index`; false when the heap refuses.
  bool OpenAt(size_t index);
  // Joins ranges[index] with its right neighbour when they touch and agree.
  void MergeWithNext(size_t index);

  ArrayBuf<LinkRange> ranges_;
};

}  // namespace Calyxa::Orl
