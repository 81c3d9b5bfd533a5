/*
 * Holds a paragraph's UTF-16 units in a growable heap buffer beside a FormatRunArray of formats
 * over them, and keeps the two in step. Each insertion makes room in the text and then widens the
 * runs by the same count; each removal shrinks both. Formats come from a TextAllocator and are
 * counted: code here that allocates one hands it to SetRun and then releases its own reference.
 * After edits near the end, JoinTerminatorRun brings the NUL terminator back into the run before
 * it, and Touch bumps the modification counter that callers read.
 */
#include "uikit/orl/text/paragraph.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"

#include <cstring>
#include <vector>

namespace Calyxa::Orl {

namespace {

// The count stops before the NUL.
int64_t ParagraphWideLength(const char16_t* text) {
  int64_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

// With no allocator the id stays 0.
Paragraph::Paragraph(TextAllocator* allocator) : id_(allocator ? allocator->TakeParagraphId() : 0) {}

Paragraph::Paragraph(const Paragraph& source, TextAllocator* allocator) : id_(allocator->TakeParagraphId()) {
  // On a refused allocation the text stays empty and complete_ is false, so the runs are not
  // copied either.
  if (source.length_ > 0) {
    text_ = static_cast<char16_t*>(allocator->GetHeap()->Alloc(size_t(source.length_) * sizeof(char16_t)));
    if (text_) {
      std::memcpy(text_, source.text_, size_t(source.length_) * sizeof(char16_t));
      length_ = capacity_ = source.length_;
    } else {
      complete_ = false;
    }
  }
  runs_.SetStartPosition(source.runs_.GetStartPosition());
  if (complete_) {
    // Each run's format exchanged for this allocator's own.
    for (size_t i = 0; i < source.runs_.GetCount(); ++i) {
      FormatRun run = source.runs_[i];
      // Each run gets an equal format from this allocator; the run takes its own reference, so
      // `own` is released at once.
      TextFormat* own = run.Format ? allocator->AllocateTextFormat(*run.Format) : nullptr;
      run.Format = own;
      if (!runs_.InsertRunAt(runs_.GetCount(), run)) complete_ = false;
      if (own) own->Release();
    }
  }
  if (source.format_) format_ = allocator->AllocateParagraphFormat(*source.format_);
}

Paragraph::~Paragraph() {
  runs_.ReleaseAll();
  if (format_) format_->Release();
  FreeText();
}

void Paragraph::FreeText() {
  if (text_) GlobalHeap->Free(text_);
  text_ = nullptr;
  length_ = capacity_ = 0;
}

char16_t* Paragraph::MakeRoom(int64_t position, int64_t count) {
  // `count > kMaxTextLength - length_` tests the sum without letting `length_ + count` overflow.
  // Positions past the end and negative counts are refused.
  if (count < 0 || position < 0 || position > length_ || count > kMaxTextLength - length_) return nullptr;
  const int64_t need = length_ + count;
  if (need > capacity_) {
    // Text grows by pieces (appended runs, typing, a terminator put back): room for half as much
    // again keeps that from copying the paragraph at every piece.
    int64_t room = need + need / 2;
    if (room < 16) room = 16;
    if (room > kMaxTextLength) room = need;
    const size_t bytes = size_t(room) * sizeof(char16_t);
    // An existing buffer is grown with Realloc. A first buffer goes into the heap that holds this
    // paragraph when GlobalHeap knows one, otherwise into the global heap.
    void* fresh = text_                           ? GlobalHeap->Realloc(text_, bytes)
                  : GlobalHeap->GetHeapOf(this) ? GlobalHeap->AllocInHeapOf(this, bytes)
                                                : GlobalHeap->Alloc(bytes);
    if (!fresh) return nullptr;
    text_ = static_cast<char16_t*>(fresh);
    capacity_ = room;
  }
  // The units after the position move right, and the gap is left for the caller to fill. At the
  // end, nothing moves.
  std::memmove(text_ + position + count, text_ + position, size_t(length_ - position) * sizeof(char16_t));
  length_ = need;
  return text_ + position;
}

bool Paragraph::InsertText(int64_t position, const char16_t* text, int64_t count) {
  return InsertFormattedText(position, text, count, nullptr);
}

bool Paragraph::InsertFormattedText(int64_t position, const char16_t* text, int64_t count, TextFormat* format) {
  // A negative count means "up to the NUL"; a null text then counts 0 and the call succeeds
  // without change.
  if (count < 0) count = text ? ParagraphWideLength(text) : 0;
  if (count == 0) return true;
  char16_t* gap = MakeRoom(position, count);
  if (!gap) return false;
  // The runs widen over the new units before any format is set, so SetRun paints a stretch that
  // already exists in the array.
  runs_.ExpandRuns(position, count);
  Touch();
  std::memcpy(gap, text, size_t(count) * sizeof(char16_t));
  if (format) runs_.SetRun({position, count, format});
  // Text inserted just before the terminator can leave it in a run of its own; this puts it back
  // with the run before.
  JoinTerminatorRun();
  Touch();
  return true;
}

void Paragraph::RemoveText(int64_t start, int64_t end) {
  if (end <= start) return;
  if (start < length_) {
    // A removal reaching the end just cuts the length; only a middle removal moves the units after
    // it.
    if (end >= length_) {
      length_ = start;
    } else {
      std::memmove(text_ + start, text_ + end, size_t(length_ - end) * sizeof(char16_t));
      length_ -= end - start;
    }
  }
  runs_.RemoveRuns(start, end - start);
  JoinTerminatorRun();
  Touch();
}

bool Paragraph::CopyFrom(TextAllocator* allocator, const Paragraph& source, int64_t sourceStart, int64_t position,
                         int64_t count) {
  if (count <= 0) return true;
  // The plain text goes in first. The source's runs are then clipped to [sourceStart, sourceStart
  // + count) and shifted by `position - sourceStart`.
  if (!InsertText(position, source.text_ + sourceStart, count)) return false;
  const FormatRunArray& runs = source.runs_;
  const int64_t sourceEnd = sourceStart + count;
  for (size_t i = runs.GetCount() ? runs.FindRunIndex(sourceStart) : 0; i < runs.GetCount(); ++i) {
    const FormatRun& r = runs[i];
    if (r.Start >= sourceEnd) break;
    if (r.End() <= sourceStart || !r.Format) continue;
    // Example: source run 2+5, sourceStart 4, count 10, position 20 gives offset -2, start 20 and
    // length 3 (source units 4 to 7). Source run 8+6 with count 6 gives start 24 and length capped
    // to the 2 units left.
    const int64_t offset = r.Start - sourceStart;
    const int64_t start = offset > 0 ? position + offset : position;
    int64_t length = r.Length - (offset < 0 ? -offset : 0);
    const int64_t left = count - (start - position);
    if (length > left) length = left;
    if (length <= 0) continue;
    TextFormat* own = allocator->AllocateTextFormat(*r.Format);
    // A refused format leaves that stretch unformatted rather than failing the copy.
    if (!own) continue;
    runs_.SetRun({start, length, own});
    own->Release();
  }
  if (HasTerminator()) JoinTerminatorRun();
  Touch();
  return true;
}

void Paragraph::SetParagraphFormat(TextAllocator* allocator, const ParagraphFormat* format) {
  if (!format) return;
  ParagraphFormat* fresh = nullptr;
  if (format_) {
    // With a format in place, the present properties of `format` override a merged copy. The copy
    // is free-standing, so it is exchanged for the allocator's own and released.
    if (ParagraphFormat* merged = format_->Merge(*format)) {
      fresh = allocator->AllocateParagraphFormat(*merged);
      merged->Release();
    }
  } else {
    fresh = allocator->AllocateParagraphFormat(*format);
  }
  // On any refusal the old format stays.
  if (!fresh) return;
  if (format_) format_->Release();
  format_ = fresh;
  Touch();
}

void Paragraph::SetTextFormat(TextAllocator* allocator, const TextFormat& format, int64_t start, int64_t end) {
  if (end < 0) end = length_;
  if (end <= start) return;
  // The runs and gaps over the range first: SetRun edits the array under a walk. A range
  // usually meets few runs: their pieces stay on the stack.
  struct Piece {
    int64_t Start, Length;
    TextFormat* Format;
  };
  constexpr size_t kInlinePieces = 32;
  Piece inlinePieces[kInlinePieces];
  std::vector<Piece> spilled;
  size_t count = 0;
  const auto add = [&](const Piece& piece) {
    if (count < kInlinePieces) {
      inlinePieces[count] = piece;
    } else {
      // The 33rd piece moves the first 32 into the vector, so all pieces end up in one array
      // chosen below.
      if (count == kInlinePieces) spilled.assign(inlinePieces, inlinePieces + kInlinePieces);
      spilled.push_back(piece);
    }
    ++count;
  };
  int64_t at = start;
  // Example: runs 0+5 F1 and 8+4 F2, range 3 to 10. This gives the pieces 3+2 F1, gap 5+3 with no
  // format, and 8+2 F2. Gaps take a copy of `format` itself below.
  for (size_t i = runs_.GetCount() ? runs_.FindRunIndex(start) : 0; i < runs_.GetCount() && at < end; ++i) {
    const FormatRun& r = runs_[i];
    if (r.End() <= at) continue;
    if (r.Start > at) {
      const int64_t gapEnd = r.Start < end ? r.Start : end;
      add({at, gapEnd - at, nullptr});
      at = gapEnd;
      if (at >= end) break;
    }
    const int64_t pieceEnd = r.End() < end ? r.End() : end;
    add({at, pieceEnd - at, r.Format});
    at = pieceEnd;
  }
  if (at < end) add({at, end - at, nullptr});
  const Piece* pieces = count > kInlinePieces ? spilled.data() : inlinePieces;
  for (size_t k = 0; k < count; ++k) {
    const Piece& piece = pieces[k];
    TextFormat* own = nullptr;
    if (piece.Format && !piece.Format->MergeChanges(format)) {
      // The run already says all the format says: the merge would be an equal copy, so a run
      // of this allocator keeps its format.
      if (piece.Format->GetAllocator() == allocator) continue;
      // A run from another allocator gets an equal format from this one.
      own = allocator->AllocateTextFormat(*piece.Format);
    } else if (piece.Format) {
      // The merge is built on the stack with no allocator, so it only serves as a key or a model
      // for the allocator's format.
      TextFormat merged(*piece.Format, nullptr);
      merged.MergeInPlace(format);
      // Runs that come out the same share one format, so that formatting a long text does not
      // leave a format of its own in every run.
      own = allocator->FindTextFormat(merged);
      if (!own) own = allocator->AllocateTextFormat(merged);
    } else {
      own = allocator->AllocateTextFormat(format);
    }
    if (!own) continue;
    runs_.SetRun({piece.Start, piece.Length, own});
    own->Release();
  }
  Touch();
}

TextFormat* Paragraph::GetTextFormat(int64_t start, int64_t end) const {
  if (end < 0) end = length_;
  TextFormat* result = nullptr;
  for (size_t i = runs_.GetCount() ? runs_.FindRunIndex(start) : 0; i < runs_.GetCount(); ++i) {
    const FormatRun& r = runs_[i];
    if (r.Start >= end) break;
    if (r.End() <= start || !r.Format) continue;
    // The first formatted run gives a free-standing copy, and each later one narrows it with
    // Intersection, releasing the old result. Gaps are skipped. With no formatted run an empty
    // format comes back.
    if (!result) {
      result = new (GlobalHeap) TextFormat(*r.Format, nullptr);
    } else {
      TextFormat* common = result->Intersection(*r.Format);
      result->Release();
      result = common;
    }
    if (!result) return nullptr;
  }
  return result ? result : new (GlobalHeap) TextFormat(nullptr);
}

TextFormat* Paragraph::GetTextFormatAt(int64_t position) const {
  if (position < 0 || position >= length_ || runs_.GetCount() == 0) return nullptr;
  // FindRunIndex can land on a run that does not hold the position (it may fall in a gap), so the
  // run is checked.
  const FormatRun& r = runs_[runs_.FindRunIndex(position)];
  return (r.Start <= position && position < r.End()) ? r.Format : nullptr;
}

void Paragraph::RemoveTerminator() {
  if (!HasTerminator()) return;
  // The terminator's unit leaves the runs before the length drops.
  runs_.RemoveRuns(length_ - 1, 1);
  --length_;
}

void Paragraph::AppendTerminator(TextAllocator* allocator, const TextFormat* format) {
  if (HasTerminator()) return;
  const int64_t at = length_;
  char16_t* slot = MakeRoom(at, 1);
  if (!slot) return;
  runs_.ExpandRuns(at, 1);
  Touch();
  *slot = 0;
  // Only a paragraph with no runs at all gives the terminator a run in `format`; otherwise it
  // takes what ExpandRuns gave it.
  if (runs_.GetCount() == 0 && format) {
    if (TextFormat* own = allocator->AllocateTextFormat(*format)) {
      runs_.SetRun({at, 1, own});
      own->Release();
    }
  }
}

void Paragraph::JoinTerminatorRun() {
  if (!HasTerminator()) return;
  const int64_t n = length_ - 1;
  // The runs widen by one at the terminator's position and one unit is taken out after it, so
  // their total length stays the same.
  runs_.ExpandRuns(n, 1);
  runs_.RemoveRuns(n + 1, 1);
}

void Paragraph::SetFinalBreak(char16_t newline) {
  // Only a final carriage return (13) or line feed (10) is replaced; a paragraph ending in its
  // terminator is left alone.
  if (EndsWithBreak()) text_[length_ - 1] = newline;
}

}  // namespace Calyxa::Orl
