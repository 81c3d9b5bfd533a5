/*
 * Implements the formatter's cursor and the reordered-text iterator it can read from.
 * GetCurrentCharAny takes the current character from the first source that applies. The
 * composition string comes first, when the cursor sits at its start with characters left. Then
 * come reordered characters while any remain, and then the paragraph's text with its run's format.
 * For plain text it records how far the run goes, so the inline GetCurrentChar can skip the
 * lookup. AdvanceAny crosses the same sources in that order and never passes the paragraph's end.
 */
#include "uikit/orl/text/format_position.h"

#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"

namespace Calyxa::Orl {

// A count of 0 or less gives remaining 0 and index -1: the iterator counts as active but yields
// nothing.
ReorderedText::ReorderedText(const Paragraph* paragraph, const char16_t* chars, const int64_t* sources, int64_t count)
    : paragraph_(paragraph), chars_(chars), sources_(sources), count_(count < 0 ? 0 : count), index_(count > 0 ? 0 : -1),
      remaining_(count < 0 ? 0 : count) {}

ReorderedText::Char ReorderedText::GetCurrentChar() const {
  Char c;
  if (index_ < 0 || index_ >= count_) return c;
  c.Code = chars_[index_];
  c.Position = sources_[index_];
  // The format is looked up only for a source position inside the paragraph; otherwise it stays
  // null.
  if (paragraph_ && c.Position >= 0 && c.Position < paragraph_->GetLength()) c.Format = paragraph_->GetTextFormatAt(c.Position);
  return c;
}

void ReorderedText::Advance(int64_t n) {
  if (remaining_ < 0 || n <= 0) return;
  const int64_t step = n < remaining_ ? n : remaining_;
  remaining_ -= step;
  position_ += step;
  // Clamped at the end: with 3 left, Advance(5) takes 3, leaves remaining 0 and sets index to -1.
  index_ = remaining_ > 0 ? index_ + step : -1;
}

FormatPosition::FormatPosition(TextView* view, const Paragraph* paragraph, CompositionSource* composition)
    : view_(view), paragraph_(paragraph), composition_(composition) {
  if (composition_) composition_->AddRef();
  if (paragraph_) {
    // Start and length are read once, and password mode is taken from the view now.
    absolute_ = uint64_t(paragraph_->GetStartPosition());
    length_ = paragraph_->GetLength();
  }
  password_ = view_ && view_->IsPassword();
}

FormatPosition& FormatPosition::operator=(const FormatPosition& other) {
  if (this == &other) return *this;
  // The other's composition is counted before this one's is released, so assigning a cursor over
  // the same composition never drops it to zero.
  if (other.composition_) other.composition_->AddRef();
  if (composition_) composition_->Release();
  view_ = other.view_;
  reordered_ = other.reordered_;
  runHint_ = other.runHint_;
  // The copy owns its format: it finds its run again.
  plainEnd_ = 0;
  plainFormat_ = nullptr;
  paragraph_ = other.paragraph_;
  composition_ = other.composition_;
  offset_ = other.offset_;
  length_ = other.length_;
  password_ = other.password_;
  compositionOffset_ = other.compositionOffset_;
  absolute_ = other.absolute_;
  // Releases any format this cursor owned before taking the other's.
  SetCharFormat(nullptr, false);
  current_.Position = other.current_.Position;
  current_.Code = other.current_.Code;
  if (other.current_.Format) {
    // The copy takes its own reference and owns the format, even one the other only borrowed, so
    // each cursor releases exactly what it holds.
    other.current_.Format->AddRef();
    SetCharFormat(other.current_.Format, true);
  }
  return *this;
}

FormatPosition::~FormatPosition() {
  SetCharFormat(nullptr, false);
  if (composition_) composition_->Release();
}

void FormatPosition::SetCharFormat(TextFormat* format, bool owned) {
  // Only formats made or referenced by this cursor are released; borrowed paragraph formats are
  // not.
  if (current_.Format && currentOwned_) current_.Format->Release();
  current_.Format = format;
  currentOwned_ = owned;
}

uint64_t FormatPosition::CompositionLength() const { return composition_ ? composition_->GetLength() : 0; }

bool FormatPosition::IsAtEndPastText() const {
  // A composition at the very end of the paragraph still has characters to show.
  const uint64_t n = CompositionLength();
  // True with no composition, with one anchored elsewhere, or once all its characters are used.
  return n == 0 || uint64_t(paragraph_->GetStartPosition() + offset_) != composition_->GetStart() ||
         compositionOffset_ >= n;
}

bool FormatPosition::IsInComposition() const {
  const uint64_t n = CompositionLength();
  return n != 0 && paragraph_ && uint64_t(paragraph_->GetStartPosition() + offset_) == composition_->GetStart() &&
         compositionOffset_ < n;
}

const FormatPosition::Char& FormatPosition::GetCurrentCharAny() {
  // Clears the fast path and releases the previous call's owned format.
  plainEnd_ = 0;
  SetCharFormat(nullptr, false);
  current_.Code = 0;
  current_.Position = offset_;
  if (!paragraph_) return current_;
  const uint64_t n = CompositionLength();
  if (n != 0 && uint64_t(paragraph_->GetStartPosition() + offset_) == composition_->GetStart() &&
      compositionOffset_ < n) {
    current_.Code = composition_->GetChar(compositionOffset_);
    current_.Position = offset_ + int64_t(compositionOffset_);
    // The paragraph's format at the composition point, or at its last unit when the composition
    // sits at the paragraph's end.
    const TextFormat* base = paragraph_->GetTextFormatAt(offset_ < paragraph_->GetLength() ? offset_ : offset_ - 1);
    const TextFormat* over = composition_->GetFormatAt(compositionOffset_);
    if (!over) over = composition_->GetBaseFormat();
    TextFormat* merged = nullptr;
    // Both present: base->Merge(*over); only one: a copy of it.
    if (base && over) {
      merged = base->Merge(*over);
    } else if (base || over) {
      merged = new TextFormat(base ? *base : *over, nullptr);
    }
    if (merged) {
      TextAllocator* allocator = composition_->GetAllocator();
      // With an allocator, the temporary is swapped for the allocator's result. Either way
      // SetCharFormat marks the format as owned, to be released on the next call.
      if (allocator) {
        TextFormat* shared = allocator->AllocateTextFormat(*merged);
        merged->Release();
        merged = shared;
      }
      SetCharFormat(merged, true);
    }
  } else if (reordered_.IsActive() && reordered_.GetRemaining() > 0) {
    const ReorderedText::Char c = reordered_.GetCurrentChar();
    current_.Code = c.Code;
    current_.Position = c.Position;
    // Reordered formats come from the paragraph and are borrowed.
    SetCharFormat(const_cast<TextFormat*>(c.Format), false);
  } else if (offset_ < paragraph_->GetLength()) {
    current_.Code = paragraph_->GetText()[offset_];
    // Characters are asked for in order: the run of the last one, or the next, usually holds it.
    const FormatRunArray& runs = paragraph_->GetRuns();
    const size_t count = runs.GetCount();
    TextFormat* format = nullptr;
    // Tries at most the hinted run and the one after it; a run starting past the offset ends the
    // search.
    for (size_t k = runHint_; k < count && k < runHint_ + 2; ++k) {
      if (runs[k].Start <= offset_ && offset_ < runs[k].End()) {
        format = runs[k].Format;
        runHint_ = k;
        break;
      }
      if (runs[k].Start > offset_) break;
    }
    if (!format) {
      // On a miss, the paragraph's own lookup is used and the hint moves to the run found.
      format = paragraph_->GetTextFormatAt(offset_);
      if (format && count > 0) runHint_ = runs.FindRunIndex(offset_);
    }
    SetCharFormat(format, false);
    // The characters after this one in the same run come the same way, until the run or the
    // paragraph ends.
    if (composition_ == nullptr && !reordered_.IsActive() && runHint_ < count && runs[runHint_].Start <= offset_ &&
        offset_ < runs[runHint_].End() && runs[runHint_].Format == format) {
      plainEnd_ = runs[runHint_].End() < length_ ? runs[runHint_].End() : length_;
      plainFormat_ = format;
    }
  }
  // Masks every source, composition characters included, but leaves code 0 as it is.
  if (view_ && view_->IsPassword() && current_.Code != 0) current_.Code = u'*';
  return current_;
}

void FormatPosition::AdvanceAny(int64_t n) {
  if (!paragraph_ || n <= 0) return;
  // Composition units count in absolute_ but not in offset_. From paragraph start 0 at offset 2,
  // with a composition of 3 at 4, n = 4 takes 2 units to reach it and 2 into it. That leaves
  // offset 4, compositionOffset 2 and absolute_ up by 4.
  uint64_t left = uint64_t(n);
  const uint64_t length = CompositionLength();
  if (length != 0) {
    const uint64_t here = uint64_t(paragraph_->GetStartPosition() + offset_);
    const uint64_t start = composition_->GetStart();
    // Entered only when the composition lies at or ahead of the cursor within reach of n;
    // otherwise all units go to the text after it.
    if (here <= start && left >= start - here && compositionOffset_ < length) {
      const uint64_t before = start - here;
      offset_ += int64_t(before);
      absolute_ += before;
      left -= before;
      uint64_t inside = length - compositionOffset_;
      if (inside > left) inside = left;
      compositionOffset_ += inside;
      absolute_ += inside;
      left -= inside;
    }
  }
  if (reordered_.IsActive() && reordered_.GetRemaining() > 0) {
    // Reordered characters stand for the paragraph's units one for one.
    const int64_t take = int64_t(left) < reordered_.GetRemaining() ? int64_t(left) : reordered_.GetRemaining();
    reordered_.Advance(take);
    offset_ += take;
    absolute_ += uint64_t(take);
    left -= uint64_t(take);
  }
  const int64_t room = paragraph_->GetLength() - offset_;
  // Clamped at the paragraph's length; any units left over are dropped.
  const uint64_t step = room <= 0 ? 0 : (left > uint64_t(room) ? uint64_t(room) : left);
  offset_ += int64_t(step);
  absolute_ += step;
}

}  // namespace Calyxa::Orl
