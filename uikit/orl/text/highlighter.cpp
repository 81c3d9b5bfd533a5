/*
 * Keeps highlight ranges in an array sorted by id and answers what applies at a position. Add,
 * Find and Remove bisect on id, while AddRange and RemoveRange scan every range to edit its base
 * start and length. Each change marks the effective ranges stale until UpdateEffectiveRanges
 * derives them from the composition span. PositionIterator merges the ranges covering one
 * position, and RangeIterator splits the text into runs of uniform highlighting. Both read
 * effective ranges in array order, so a higher id overrides a lower one.
 */
#include "uikit/orl/text/highlighter.h"

#include <cstring>

namespace Calyxa::Orl {

void HighlightState::Apply(const HighlightDesc& desc) {
  const uint8_t style = desc.GetUnderlineStyle();
  // Every flag but the underline style accumulates, and a nonzero style replaces the held one, so
  // style 0 keeps the earlier style. State 0x0B with desc 0x12 gives 0x1B, then 0x1A.
  Flags = uint8_t(Flags | (desc.Flags & ~HighlightDesc::Flag_UnderlineStyleMask));
  if (style != 0) Flags = uint8_t((Flags & ~HighlightDesc::Flag_UnderlineStyleMask) | style);
  // Colours come only from ranges carrying the matching flag.
  if (desc.Flags & HighlightDesc::Flag_Background) BackgroundColor = desc.BackgroundColor;
  if (desc.Flags & HighlightDesc::Flag_TextColor) TextColor = desc.TextColor;
  if (desc.Flags & HighlightDesc::Flag_UnderlineColor) UnderlineColor = desc.UnderlineColor;
}

namespace {

// Lookups read the effective range; without a composition it is the range itself.
void SyncEffective(HighlightDesc* d) {
  d->EffectiveStart = d->Start;
  d->EffectiveLength = d->Length;
}

bool Covers(const HighlightDesc& d, uint64_t p) {
  // Zero length never covers. Comparing p - start with the length avoids overflowing start +
  // length, e.g. for the default start uint64_t(-1).
  return d.EffectiveLength != 0 && d.EffectiveStart <= p && p - d.EffectiveStart < d.EffectiveLength;
}

}  // namespace

size_t Highlighter::LowerBound(int32_t id) const {
  // Returns the first desc whose id is not below id, or the size when all ids are lower.
  size_t lo = 0, hi = descs_.GetSize();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (descs_[mid].Id < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool Highlighter::InsertAt(size_t index, const HighlightDesc& desc) {
  const size_t n = descs_.GetSize();
  if (!descs_.Resize(n + 1)) return false;
  HighlightDesc* data = descs_.GetData();
  // The tail is moved bytewise to open the slot that Resize added.
  std::memmove(static_cast<void*>(data + index + 1), data + index, (n - index) * sizeof(HighlightDesc));
  data[index] = desc;
  effectiveValid_ = false;
  return true;
}

void Highlighter::EraseAt(size_t index) {
  const size_t n = descs_.GetSize();
  HighlightDesc* data = descs_.GetData();
  std::memmove(static_cast<void*>(data + index), data + index + 1, (n - index - 1) * sizeof(HighlightDesc));
  if (n == 1) {
    descs_.Clear();
  } else {
    descs_.Resize(n - 1);
  }
  effectiveValid_ = false;
}

HighlightDesc* Highlighter::Add(const HighlightDesc& desc) {
  const size_t at = LowerBound(desc.Id);
  // Ids stay unique, which Find and Remove rely on.
  if (at < descs_.GetSize() && descs_[at].Id == desc.Id) return nullptr;
  if (!InsertAt(at, desc)) return nullptr;
  return &descs_[at];
}

HighlightDesc* Highlighter::AddNew(HighlightDesc* desc) {
  // Starts after the last id given and skips any that Add took. Clear and Remove leave lastId_ as
  // it is.
  int32_t id = lastId_ + 1;
  while (Find(id)) ++id;
  lastId_ = id;
  // The chosen id is written back into the caller's desc.
  desc->Id = id;
  return Add(*desc);
}

HighlightDesc* Highlighter::Find(int32_t id) {
  const size_t at = LowerBound(id);
  return at < descs_.GetSize() && descs_[at].Id == id ? &descs_[at] : nullptr;
}

bool Highlighter::Remove(int32_t id) {
  const size_t at = LowerBound(id);
  if (at >= descs_.GetSize() || descs_[at].Id != id) return false;
  EraseAt(at);
  return true;
}

void Highlighter::Clear() {
  descs_.Clear();
  effectiveValid_ = false;
}

void Highlighter::AddRange(uint64_t start, uint64_t length, const HighlightDesc& desc) {
  const uint64_t end = start + length;
  bool extended = false;
  for (size_t i = 0; i < descs_.GetSize(); ++i) {
    HighlightDesc& d = descs_[i];
    const uint64_t s = d.Start, e = d.Start + d.Length;
    // A range holding start and ending before end is stretched to end; a range ending exactly at
    // start counts.
    if (s <= start && start <= e && e < end) {
      d.Length = end - s;
    } else if (start < s && s < end) {
      d.Start = start;
      d.Length = end >= e ? length : e - start;
    } else {
      continue;
    }
    SyncEffective(&d);
    extended = true;
  }
  effectiveValid_ = false;
  // A range that already holds the whole span is neither stretched nor moved, so it does not stop
  // the add. desc's own id is replaced.
  if (extended) return;
  HighlightDesc added = desc;
  added.Start = start;
  added.Length = length;
  SyncEffective(&added);
  AddNew(&added);
}

void Highlighter::RemoveRange(uint64_t start, uint64_t length) {
  const uint64_t end = start + length;
  // Tails are queued and added after the scan, since adding would shift descs_ under i and d.
  // Eight fit here and the rest go to moreTails.
  HighlightDesc tails[8];
  ArrayBuf<HighlightDesc> moreTails;
  size_t tailCount = 0;
  for (size_t i = 0; i < descs_.GetSize(); ++i) {
    HighlightDesc& d = descs_[i];
    const uint64_t s = d.Start, e = d.Start + d.Length;
    // [2,10) less [4,6) leaves [2,4) and a tail [6,10); positions past the cut do not move.
    if (s < start && start < e) {
      d.Length = start - s;
      SyncEffective(&d);
      if (end < e) {
        HighlightDesc tail = d;
        tail.Start = end;
        tail.Length = e - end;
        SyncEffective(&tail);
        if (tailCount < 8) {
          tails[tailCount++] = tail;
        } else {
          moreTails.PushBack(tail);
        }
      }
    } else if (start <= s && s < end) {
      if (e > end) {
        d.Start = end;
        d.Length = e - end;
        SyncEffective(&d);
      } else {
        // The loop revisits this slot, which now holds the next desc; at 0, the unsigned wrap is
        // undone by ++i.
        EraseAt(i--);
      }
    }
  }
  effectiveValid_ = false;
  // Each tail gets a new id, so its place in the id order can differ from its head's.
  for (size_t i = 0; i < tailCount; ++i) AddNew(&tails[i]);
  for (size_t i = 0; i < moreTails.GetSize(); ++i) AddNew(&moreTails[i]);
}

void Highlighter::SetBackgroundColor(uint32_t argb) {
  // Flag_Background is not set, so the colour shows only on ranges that already carry it.
  for (size_t i = 0; i < descs_.GetSize(); ++i) descs_[i].BackgroundColor = argb;
  effectiveValid_ = false;
}

bool Highlighter::IntersectsRange(uint64_t a, uint64_t b) const {
  for (size_t i = 0; i < descs_.GetSize(); ++i) {
    const HighlightDesc& d = descs_[i];
    // Uses base ranges: true when one covers a or starts in [a, b).
    if (d.Start <= a && a - d.Start < d.Length) return true;
    if (a <= d.Start && d.Start < b) return true;
  }
  return false;
}

void Highlighter::UpdateEffectiveRanges(const CompositionSpan* composition) {
  composition_ = composition ? *composition : CompositionSpan{};
  const uint64_t c = composition_.Start, n = composition_.Length;
  for (size_t i = 0; i < descs_.GetSize(); ++i) {
    HighlightDesc& d = descs_[i];
    // Each call starts from the base range, so repeated calls do not add up.
    SyncEffective(&d);
    if (n == 0) continue;
    // With 3 units composed at 5, [8,10) moves to start 11. [4,7) with a negative Offset grows to
    // [4,10), and with Offset 2 it starts at 6. [2,5) stays.
    if (d.Start > c) {
      d.EffectiveStart += n;
    } else if (d.Length != 0 && c - d.Start < d.Length) {
      if (d.Offset < 0) {
        d.EffectiveLength += n;
      } else {
        d.EffectiveStart = d.Start + uint64_t(d.Offset);
      }
    }
  }
  effectiveValid_ = true;
}

Highlighter::PositionIterator::PositionIterator(const Highlighter* highlighter, uint64_t position, uint64_t end)
    : highlighter_(highlighter), position_(position), end_(end) {
  Recompute();
}

void Highlighter::PositionIterator::Advance(uint64_t n) {
  if (position_ >= end_ || n == 0) return;
  // Clamps to end without forming position + n, which could overflow.
  position_ = end_ - position_ < n ? end_ : position_ + n;
  Recompute();
}

void Highlighter::PositionIterator::Recompute() {
  state_ = HighlightState{};
  valid_ = false;
  if (!highlighter_ || position_ >= end_) return;
  valid_ = true;
  // Later, higher-id ranges override the colours that earlier ones set.
  for (size_t i = 0; i < highlighter_->GetCount(); ++i) {
    const HighlightDesc& d = highlighter_->GetDesc(i);
    if (Covers(d, position_)) state_.Apply(d);
  }
}

Highlighter::RangeIterator::RangeIterator(const Highlighter* highlighter, uint64_t position, uint8_t mask)
    : highlighter_(highlighter), mask_(mask) {
  Compute(position);
}

void Highlighter::RangeIterator::Next() {
  if (IsDone()) return;
  // The run was the last one, and length 0 makes IsDone true.
  if (!hasNext_) {
    run_.Length = 0;
    return;
  }
  Compute(next_);
}

void Highlighter::RangeIterator::Compute(uint64_t t) {
  for (;;) {
    run_ = Run{};
    bool found = false;
    uint64_t runEnd = 0;
    bool hasStartAfter = false;
    uint64_t startAfter = 0;
    for (size_t i = 0; i < highlighter_->GetCount(); ++i) {
      const HighlightDesc& d = highlighter_->GetDesc(i);
      if ((d.Flags & mask_) == 0) continue;
      const uint64_t es = d.EffectiveStart, ee = d.EffectiveStart + d.EffectiveLength;
      if (Covers(d, t)) {
        // The first covering range in id order is the base: its fields describe the run, and its
        // effective end bounds it.
        if (!found) {
          found = true;
          run_.BaseStart = d.Start;
          run_.BaseLength = d.Length;
          run_.BaseOffset = d.Offset;
          run_.Id = d.Id;
          run_.State.Apply(d);
          runEnd = ee;
        } else if ((d.Flags & mask_) != mask_) {
          run_.State.Apply(d);
          if (ee < runEnd) runEnd = ee;
        }
      } else if (es > t && (!hasStartAfter || es < startAfter)) {
        hasStartAfter = true;
        startAfter = es;
      }
    }
    if (found) {
      // A base [0,10) and a partial range [3,5) give runs [0,3), [3,5) with both applied, then
      // [5,10).
      if (hasStartAfter && startAfter < runEnd) runEnd = startAfter;
      run_.Start = t;
      run_.Length = runEnd - t;
      // The next run starts where this one ends, so that a range that outlasts the base is
      // not skipped when no range starts inside it.
      hasNext_ = true;
      next_ = runEnd;
      return;
    }
    // Nothing covers t or starts later, so run_ keeps length 0 and IsDone is true.
    if (!hasStartAfter) {
      hasNext_ = false;
      return;
    }
    // A gap is skipped by retrying at the next start.
    t = startAfter;
  }
}

}  // namespace Calyxa::Orl
