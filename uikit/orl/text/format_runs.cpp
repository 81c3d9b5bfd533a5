/*
 * Keeps a paragraph's format runs in one heap block, sorted by start, with each non-null format
 * holding one reference per run. FindRunIndex bisects for the run at or before a position, and
 * every editor starts from it. ExpandRuns and RemoveRuns move runs as units are inserted or
 * deleted, and SetRun cuts the runs it overlaps and joins equal neighbours. Inserts grow the block
 * by a quarter, rounded up to 4 entries. Each removal calls ShrinkIfSparse, which frees an empty
 * block and shrinks one that is less than half used.
 */
#include "uikit/orl/text/format_runs.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/text/text_format.h"

#include <cstring>
#include <limits>

namespace Calyxa::Orl {

namespace {

constexpr unsigned kStatRunStorage = 2;

// Rounds up to a multiple of 4, e.g. 5 to 8 and 8 to 8; every capacity set in this file is such a
// multiple.
size_t RoundUpTo4(size_t n) { return (n + 3) & ~size_t(3); }

// A run with a null format takes and drops no reference.
void RunFormatAddRef(TextFormat* f) {
  if (f) f->AddRef();
}
void RunFormatRelease(TextFormat* f) {
  if (f) f->Release();
}

}  // namespace

// Upper-bound search: lo ends at the first run starting after the position. With starts 0, 5, 8
// and position 6, lo is 2 and run 1 is returned; position -1 leaves lo at 0, which also maps to 0.
size_t FormatRunArray::FindRunIndex(int64_t position) const {
  // The last run whose start is at or before the position.
  size_t lo = 0, hi = count_;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (runs_[mid].Start <= position) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo == 0 ? 0 : lo - 1;
}

bool FormatRunArray::SetCapacity(size_t want) {
  void* fresh = nullptr;
  if (!runs_) {
    const AllocInfo info{kStatRunStorage};
    // The heap that holds the array, or the global heap for an array outside the kit's heaps.
    fresh = GlobalHeap->GetHeapOf(this) ? GlobalHeap->AllocInHeapOf(this, want * sizeof(FormatRun), &info)
                                        : GlobalHeap->Alloc(want * sizeof(FormatRun), &info);
  } else {
    fresh = GlobalHeap->Realloc(runs_, want * sizeof(FormatRun));
  }
  // runs_ and capacity_ change only when the heap returns a block; otherwise they stay as they
  // were.
  if (!fresh) return false;
  runs_ = static_cast<FormatRun*>(fresh);
  capacity_ = want;
  return true;
}

bool FormatRunArray::Grow(size_t count) {
  if (count <= capacity_) return true;
  // Adds a quarter and rounds: 9 runs gives 9 + 2 = 11, then 12, so single inserts reallocate only
  // now and then.
  return SetCapacity(RoundUpTo4(count + count / 4));
}

bool FormatRunArray::Reserve(size_t count) {
  // Never reserves below the runs held; if that still leaves 0, the array is empty and
  // ShrinkIfSparse frees its block.
  if (count < count_) count = count_;
  if (count == 0) {
    ShrinkIfSparse();
    return true;
  }
  const size_t want = RoundUpTo4(count);
  return want == capacity_ || SetCapacity(want);
}

void FormatRunArray::ShrinkIfSparse() {
  if (count_ == 0) {
    if (runs_) GlobalHeap->Free(runs_);
    runs_ = nullptr;
    capacity_ = 0;
    return;
  }
  // Shrinks only when under half is used: 3 runs in 8 slots gives 4 slots. A refused Realloc keeps
  // the larger block.
  if (count_ >= capacity_ / 2) return;
  const size_t want = RoundUpTo4(count_);
  if (void* fresh = GlobalHeap->Realloc(runs_, want * sizeof(FormatRun))) {
    runs_ = static_cast<FormatRun*>(fresh);
    capacity_ = want;
  }
}

bool FormatRunArray::InsertRunAt(size_t index, const FormatRun& run) {
  if (index > count_ || !Grow(count_ + 1)) return false;
  // Entries are moved bytewise to open the slot; the stored copy then takes its own reference.
  std::memmove(runs_ + index + 1, runs_ + index, (count_ - index) * sizeof(FormatRun));
  runs_[index] = run;
  RunFormatAddRef(run.Format);
  ++count_;
  return true;
}

void FormatRunArray::RemoveRunAt(size_t index) {
  if (index >= count_) return;
  // The reference is dropped before the shift overwrites the entry.
  RunFormatRelease(runs_[index].Format);
  std::memmove(runs_ + index, runs_ + index + 1, (count_ - index - 1) * sizeof(FormatRun));
  --count_;
  ShrinkIfSparse();
}

bool FormatRunArray::AppendRuns(const FormatRun* runs, size_t n) {
  if (n == 0) return true;
  if (!Grow(count_ + n)) return false;
  for (size_t i = 0; i < n; ++i) {
    runs_[count_ + i] = runs[i];
    RunFormatAddRef(runs[i].Format);
  }
  count_ += n;
  return true;
}

void FormatRunArray::ReleaseAll() {
  for (size_t i = count_; i-- > 0;) RunFormatRelease(runs_[i].Format);
  count_ = 0;
  ShrinkIfSparse();
}

void FormatRunArray::ExpandRuns(int64_t p, int64_t n) {
  if (count_ == 0 || n == 0) return;
  const size_t d = FindRunIndex(p);
  FormatRun& r = runs_[d];
  // At a boundary FindRunIndex picks the run starting at p, so with {0,5},{5,5} an insert at 5
  // lengthens the second run. A p in a gap or before the first run grows no run.
  if (r.Start <= p && p <= r.End()) r.Length += n;
  // Runs before d start at or before p and stay put; only runs starting after p shift.
  for (size_t i = d; i < count_; ++i) {
    if (runs_[i].Start > p) runs_[i].Start += n;
  }
}

void FormatRunArray::RemoveRuns(int64_t p, int64_t n) {
  if (count_ == 0 || n == 0) return;
  // With a negative count, e becomes the largest position, so nothing after the cut needs to move.
  const bool toEnd = n < 0;
  const int64_t e = toEnd ? std::numeric_limits<int64_t>::max() : p + n;
  size_t i = FindRunIndex(p);
  // A run that ends at or before p keeps all its units, so work starts with the next run.
  if (runs_[i].End() <= p) ++i;
  if (i < count_ && runs_[i].Start < p) {
    // Cut at its tail, or holding the whole range.
    FormatRun& r = runs_[i];
    // For {0,10} less [2,5), the run reaches past e and loses 3 units. Otherwise it keeps only its
    // part before p.
    r.Length = r.End() > e ? r.Length - n : p - r.Start;
    ++i;
  }
  size_t j = i;
  while (j < count_ && runs_[j].End() <= e) ++j;
  RemoveRunRange(i, j);
  if (toEnd || count_ == 0) return;
  // A run reaching past e whose head lies in the deleted range loses that head, then moves with
  // the rest.
  if (i < count_ && runs_[i].Start < e) {
    const int64_t cut = e - runs_[i].Start;
    runs_[i].Length -= cut;
    runs_[i].Start = e;
  }
  for (size_t k = i; k < count_; ++k) runs_[k].Start -= n;
  // The run ending at p and the one now starting there may share a format. Deleting [2,6) from
  // {0,4,A},{4,6,A} gives {0,2},{2,4}; k steps back to 0 and the two join as {0,6}.
  size_t k = FindRunIndex(p);
  if (k > 0 && runs_[k].Start >= p) --k;
  JoinWithNext(k);
}

void FormatRunArray::RemoveRunRange(size_t from, size_t to) {
  if (to <= from) return;
  for (size_t k = from; k < to; ++k) RunFormatRelease(runs_[k].Format);
  std::memmove(runs_ + from, runs_ + to, (count_ - to) * sizeof(FormatRun));
  count_ -= to - from;
  ShrinkIfSparse();
}

bool FormatRunArray::JoinWithNext(size_t index) {
  if (index + 1 >= count_) return false;
  FormatRun& a = runs_[index];
  const FormatRun& b = runs_[index + 1];
  if (a.End() != b.Start || a.Format != b.Format) return false;
  a.Length += b.Length;
  // The merged run keeps a's reference, and RemoveRunAt drops b's.
  RemoveRunAt(index + 1);
  return true;
}

bool FormatRunArray::SetRun(const FormatRun& r) {
  if (r.Length <= 0) return true;
  if (count_ == 0) return InsertRunAt(0, r);
  // Room for the two runs a split can add, so that no step below fails half-way.
  if (!Grow(count_ + 2)) return false;
  const int64_t s = r.Start, rEnd = r.End();
  const size_t d = FindRunIndex(s);
  // p is taken after the Grow, so the inserts below find room and do not move the block under it.
  FormatRun& p = runs_[d];
  size_t idx;
  // When r does not fit inside d, it goes after d, before the first run, or after d cut back to s.
  // When s is d's start that cut leaves d empty, and the neighbour step below removes it.
  if (!(s >= p.Start && rEnd <= p.End())) {
    if (s >= p.End()) {
      idx = d + 1;
    } else if (s < p.Start) {
      idx = d;
    } else {
      p.Length = s - p.Start;
      idx = d + 1;
    }
    InsertRunAt(idx, r);
  } else if (s == p.Start) {
    // r fits inside p here, so cut is r's length and p keeps only what lies past r.
    const int64_t cut = p.Length < r.Length ? p.Length : r.Length;
    p.Start += cut;
    p.Length -= cut;
    idx = d;
    // r covers p exactly, so p's slot takes r and swaps one reference for the other.
    if (p.Length == 0) {
      RunFormatRelease(p.Format);
      p = r;
      RunFormatAddRef(r.Format);
    } else {
      InsertRunAt(idx, r);
    }
  } else if (rEnd < p.End()) {
    // r lies strictly inside p, so p becomes a head, r and a tail with p's format, each holding a
    // reference: {0,10,A} set {3,2,B} gives {0,3,A},{3,2,B},{5,5,A}.
    const FormatRun tail{rEnd, p.End() - rEnd, p.Format};
    p.Length = s - p.Start;
    idx = d + 1;
    InsertRunAt(idx, r);
    InsertRunAt(idx + 1, tail);
  } else {
    p.Length = s - p.Start;
    idx = d + 1;
    InsertRunAt(idx, r);
  }
  // Runs that r covers go; the first one reaching past r's end loses its head.
  size_t j = idx + 1;
  size_t covered = j;
  while (covered < count_ && runs_[covered].End() <= rEnd) ++covered;
  RemoveRunRange(j, covered);
  if (j < count_ && runs_[j].Start < rEnd) {
    const int64_t cut = rEnd - runs_[j].Start;
    runs_[j].Start += cut;
    runs_[j].Length -= cut;
  }
  // An empty run left by a cut is removed; otherwise a same-format neighbour joins r. For
  // {0,2,A},{2,2,B},{4,2,A},{6,4,B} set {1,7,B}, the inserted run absorbs the cut {8,2,B} into
  // {1,9,B}.
  if (idx > 0) {
    if (runs_[idx - 1].Length == 0) {
      RemoveRunAt(idx - 1);
      --idx;
    } else if (JoinWithNext(idx - 1)) {
      --idx;
    }
  }
  if (idx + 1 < count_ && runs_[idx + 1].Length == 0) {
    RemoveRunAt(idx + 1);
  } else {
    JoinWithNext(idx);
  }
  // Returns the spare room the early Grow reserved once fewer than half the slots are used.
  ShrinkIfSparse();
  return true;
}

}  // namespace Calyxa::Orl
