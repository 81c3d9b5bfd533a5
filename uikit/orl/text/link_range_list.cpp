/*
 * Keeps linked ranges in one array, sorted by start and never overlapping, and stores each new
 * range by trimming or splitting whatever it covers. Insert finds the first range that ends after
 * the new start. It splits a range the new one falls inside, or trims a left neighbour's end. It
 * then removes ranges wholly covered and trims the start of one reaching past the end. Last it
 * opens a slot and joins touching neighbours. Each range holds one reference on its saved text:
 * every trim copies the kept part and releases the old text, and removal and clearing release too.
 */
#include "uikit/orl/text/link_range_list.h"

#include "uikit/orl/text/styled_text.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

// The part [from, to) of a range's saved text, in the range's own positions; null without one.
StyledText* SavedPart(const LinkRange& range, int64_t from, int64_t to) {
  // Saved text counts from the range's own start. For "uvwxyz" at 10, from 11 to 16 copies offsets
  // 1 to 6, giving "vwxyz".
  return range.Saved ? range.Saved->CopyStyledText(from - range.Start, to - range.Start) : nullptr;
}

// Nulling the pointer keeps a later release on the same range from dropping the reference twice.
void ReleaseSaved(LinkRange& range) {
  if (range.Saved) range.Saved->Release();
  range.Saved = nullptr;
}

}  // namespace

// Because ranges are sorted and apart, their ends rise with their starts, so a binary search
// works. With 0+6 and 10+6, position 6 gives 1 (the first ends at 6) and position 5 gives 0.
size_t LinkRangeList::FindFirstEndingAfter(int64_t position) const {
  size_t lo = 0, hi = ranges_.GetSize();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (ranges_[mid].End() <= position) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool LinkRangeList::OpenAt(size_t index) {
  const size_t size = ranges_.GetSize();
  if (!ranges_.Resize(size + 1)) return false;
  // Ranges are moved bytewise. The slot left at `index` still holds the pointer now owned by
  // `index + 1`, so it is blanked.
  std::memmove(static_cast<void*>(&ranges_[index + 1]), &ranges_[index], (size - index) * sizeof(LinkRange));
  ranges_[index] = LinkRange();
  return true;
}

void LinkRangeList::RemoveAt(size_t index) {
  const size_t size = ranges_.GetSize();
  if (index >= size) return;
  ReleaseSaved(ranges_[index]);
  std::memmove(static_cast<void*>(&ranges_[index]), &ranges_[index + 1], (size - index - 1) * sizeof(LinkRange));
  // The last slot duplicates the range just moved down, so it is blanked before the shrink.
  ranges_[size - 1] = LinkRange();
  ranges_.Resize(size - 1);
}

void LinkRangeList::Clear() {
  for (size_t i = 0; i < ranges_.GetSize(); ++i) ReleaseSaved(ranges_[i]);
  ranges_.Clear();
}

void LinkRangeList::MergeWithNext(size_t index) {
  if (index + 1 >= ranges_.GetSize()) return;
  LinkRange& a = ranges_[index];
  const LinkRange& b = ranges_[index + 1];
  // Only the very same saved text joins: two links without one may still be different links.
  if (a.End() != b.Start || !a.Saved || a.Saved != b.Saved || a.PressCount != b.PressCount ||
      a.HoverCount != b.HoverCount) {
    return;
  }
  a.Length += b.Length;
  // Both ranges hold their own reference to the same text: RemoveAt drops the right one's and `a`
  // keeps its own.
  RemoveAt(index + 1);
}

bool LinkRangeList::Insert(const LinkRange& range) {
  LinkRange incoming = range;
  // An empty range is refused, and its reference is released so the caller's text is not leaked.
  if (incoming.Length <= 0) {
    ReleaseSaved(incoming);
    return false;
  }
  const int64_t start = incoming.Start, end = incoming.End();
  size_t at = FindFirstEndingAfter(start);
  // A range the new one falls inside: cut in two around it.
  if (at < ranges_.GetSize() && ranges_[at].Start < start && ranges_[at].End() > end) {
    LinkRange& outer = ranges_[at];
    LinkRange tail = outer;
    tail.Start = end;
    tail.Length = outer.End() - end;
    tail.Saved = SavedPart(outer, end, outer.End());
    StyledText* head = SavedPart(outer, outer.Start, start);
    // Both parts are copied before OpenAt because growing the array can move it and leave `outer`
    // dangling. `cut` is fetched again afterwards for the same reason.
    if (!OpenAt(at + 1)) {
      if (tail.Saved) tail.Saved->Release();
      if (head) head->Release();
      ReleaseSaved(incoming);
      return false;
    }
    LinkRange& cut = ranges_[at];
    ReleaseSaved(cut);
    cut.Saved = head;
    cut.Length = start - cut.Start;
    ranges_[at + 1] = tail;
    ++at;
  } else if (at < ranges_.GetSize() && ranges_[at].Start < start) {
    // The left neighbour loses its end.
    LinkRange& left = ranges_[at];
    // Example "over an end": XYZ at 4 trims "abcdef"@0 to 0+4 "abcd".
    StyledText* head = SavedPart(left, left.Start, start);
    ReleaseSaved(left);
    left.Saved = head;
    left.Length = start - left.Start;
    ++at;
  }
  // Ranges wholly covered go; one reaching past the end loses its start.
  while (at < ranges_.GetSize() && ranges_[at].Start < end) {
    LinkRange& next = ranges_[at];
    if (next.End() <= end) {
      RemoveAt(at);
      continue;
    }
    // Example "over a start": XYZ at 8 ends at 11, so "uvwxyz"@10 keeps 11 to 16, "vwxyz". The
    // copy and the new length both read the old Start, so Start changes last.
    StyledText* tail = SavedPart(next, end, next.End());
    ReleaseSaved(next);
    next.Saved = tail;
    next.Length = next.End() - end;
    next.Start = end;
    break;
  }
  if (!OpenAt(at)) {
    ReleaseSaved(incoming);
    return false;
  }
  ranges_[at] = incoming;
  // The right join runs first: it removes `at + 1` and leaves `at` in place, whereas a left join
  // first would shift the new range down.
  MergeWithNext(at);
  if (at > 0) MergeWithNext(at - 1);
  return true;
}

}  // namespace Calyxa::Orl
