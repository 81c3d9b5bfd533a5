/*
 * Walks a paragraph's text in two ways: RunIterator yields pieces that are either a whole format
 * run or a gap without a format, and CharIterator steps one unit at a time while tracking the run
 * or gap it is in. Both clamp a negative start to 0, find their run through the run array's index
 * search, and hold a reference on the current format that SetFormat swaps. The char iterator
 * searches again only when it crosses runEnd_.
 */
#include "uikit/orl/text/paragraph_iterators.h"

#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/text_format.h"

namespace Calyxa::Orl {

RunIterator::RunIterator(const Paragraph& paragraph, int64_t position) : paragraph_(paragraph) {
  const FormatRunArray& runs = paragraph_.GetRuns();
  if (position < 0) position = 0;
  int64_t start = position;
  if (position >= paragraph_.GetLength()) {
    // Past the text: already finished.
    run_ = runs.GetCount();
    Load(paragraph_.GetLength());
    return;
  }
  run_ = runs.GetCount() ? runs.FindRunIndex(position) : 0;
  if (run_ < runs.GetCount()) {
    const FormatRun& r = runs[run_];
    if (r.Start <= position && position < r.End()) {
      start = r.Start;
    } else if (r.End() <= position) {
      start = r.End();
      ++run_;
    } else {
      start = 0;  // before the first run: the leading gap
    }
  } else {
    start = 0;  // no runs: the whole paragraph is one gap
  }
  Load(start);
}

void RunIterator::SetFormat(TextFormat* format) {
  // Taking the new reference before dropping the old one keeps a format from being freed when it
  // is set again over itself.
  if (format) format->AddRef();
  if (piece_.Format) piece_.Format->Release();
  piece_.Format = format;
}

bool RunIterator::IsFinished() const { return piece_.Start >= paragraph_.GetLength(); }

void RunIterator::Load(int64_t position) {
  const FormatRunArray& runs = paragraph_.GetRuns();
  const int64_t length = paragraph_.GetLength();
  piece_.Start = position;
  piece_.Text = paragraph_.GetText() ? paragraph_.GetText() + (position < length ? position : length) : nullptr;
  // Once the run has begun, the piece is that run clipped to the paragraph's end; otherwise it is
  // the gap up to the next run's start or the end.
  if (run_ < runs.GetCount() && runs[run_].Start <= position) {
    const FormatRun& r = runs[run_];
    piece_.Length = (r.End() < length ? r.End() : length) - position;
    SetFormat(r.Format);
  } else {
    const int64_t next = run_ < runs.GetCount() ? runs[run_].Start : length;
    piece_.Length = (next < length ? next : length) - position;
    SetFormat(nullptr);
  }
  if (piece_.Length < 0) piece_.Length = 0;
}

void RunIterator::Next() {
  if (IsFinished()) return;
  const FormatRunArray& runs = paragraph_.GetRuns();
  const int64_t end = piece_.Start + piece_.Length;
  // The piece was the run itself, so move on to the following run; after a gap, run_ already names
  // the run that closes it.
  if (run_ < runs.GetCount() && runs[run_].Start <= piece_.Start) ++run_;
  // An empty piece jumps to the end so Next cannot stall. Example: runs [2,5) in 8 units give gap
  // [0,2), run [2,5), gap [5,8), then finished.
  Load(piece_.Length > 0 ? end : paragraph_.GetLength());
}

CharIterator::CharIterator(const Paragraph& paragraph, int64_t position)
    : paragraph_(paragraph), index_(position < 0 ? 0 : position) {
  Locate();
}

void CharIterator::SetFormat(TextFormat* format) {
  if (format) format->AddRef();
  if (format_) format_->Release();
  format_ = format;
}

bool CharIterator::IsFinished() const { return index_ >= paragraph_.GetLength(); }

void CharIterator::Locate() {
  const FormatRunArray& runs = paragraph_.GetRuns();
  const int64_t length = paragraph_.GetLength();
  if (index_ >= length || runs.GetCount() == 0) {
    run_ = runs.GetCount();
    runEnd_ = length;
    SetFormat(nullptr);
    return;
  }
  run_ = runs.FindRunIndex(index_);
  const FormatRun& r = runs[run_];
  if (r.Start <= index_ && index_ < r.End()) {
    runEnd_ = r.End();
    SetFormat(r.Format);
  } else {
    if (r.End() <= index_) ++run_;
    runEnd_ = run_ < runs.GetCount() ? runs[run_].Start : length;
    SetFormat(nullptr);
  }
}

char16_t CharIterator::GetUnit() const { return IsFinished() ? char16_t(0) : paragraph_.GetText()[index_]; }

const char16_t* CharIterator::GetAddress(int64_t* left) const {
  // The count includes the current unit: at index 3 of 8 units, left is 5.
  if (left) *left = IsFinished() ? 0 : paragraph_.GetLength() - index_;
  return IsFinished() ? nullptr : paragraph_.GetText() + index_;
}

void CharIterator::Advance(int64_t n) {
  for (; n > 0 && !IsFinished(); --n) {
    ++index_;
    // Searching again only on crossing runEnd_ keeps single steps inside a run free of the lookup.
    if (index_ >= runEnd_ || IsFinished()) Locate();
  }
}

}  // namespace Calyxa::Orl
