#include "uikit/orl/text/format_position.h"

#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"

namespace Calyxa::Orl {

FormatPosition::FormatPosition(TextView* view, const Paragraph* paragraph, CompositionSource* composition)
    : view_(view), paragraph_(paragraph), composition_(composition) {
  if (composition_) composition_->AddRef();
  if (paragraph_) absolute_ = uint64_t(paragraph_->GetStartPosition());
}

FormatPosition& FormatPosition::operator=(const FormatPosition& other) {
  if (this == &other) return *this;
  if (other.composition_) other.composition_->AddRef();
  if (composition_) composition_->Release();
  view_ = other.view_;
  paragraph_ = other.paragraph_;
  composition_ = other.composition_;
  offset_ = other.offset_;
  compositionOffset_ = other.compositionOffset_;
  absolute_ = other.absolute_;
  SetCharFormat(nullptr, false);
  current_.Position = other.current_.Position;
  current_.Code = other.current_.Code;
  if (other.current_.Format) {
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
  if (current_.Format && currentOwned_) current_.Format->Release();
  current_.Format = format;
  currentOwned_ = owned;
}

uint64_t FormatPosition::CompositionLength() const { return composition_ ? composition_->GetLength() : 0; }

bool FormatPosition::IsAtEnd() const {
  if (!paragraph_) return true;
  if (offset_ < paragraph_->GetLength()) return false;
  // A composition at the very end of the paragraph still has characters to show.
  const uint64_t n = CompositionLength();
  return n == 0 || uint64_t(paragraph_->GetStartPosition() + offset_) != composition_->GetStart() ||
         compositionOffset_ >= n;
}

const FormatPosition::Char& FormatPosition::GetCurrentChar() {
  SetCharFormat(nullptr, false);
  current_.Code = 0;
  current_.Position = offset_;
  if (!paragraph_) return current_;
  const uint64_t n = CompositionLength();
  if (n != 0 && uint64_t(paragraph_->GetStartPosition() + offset_) == composition_->GetStart() &&
      compositionOffset_ < n) {
    current_.Code = composition_->GetChar(compositionOffset_);
    current_.Position = offset_ + int64_t(compositionOffset_);
    const TextFormat* base = paragraph_->GetTextFormatAt(offset_ < paragraph_->GetLength() ? offset_ : offset_ - 1);
    const TextFormat* over = composition_->GetFormatAt(compositionOffset_);
    if (!over) over = composition_->GetBaseFormat();
    TextFormat* merged = nullptr;
    if (base && over) {
      merged = base->Merge(*over);
    } else if (base || over) {
      merged = new TextFormat(base ? *base : *over, nullptr);
    }
    if (merged) {
      TextAllocator* allocator = composition_->GetAllocator();
      if (allocator) {
        TextFormat* shared = allocator->AllocateTextFormat(*merged);
        merged->Release();
        merged = shared;
      }
      SetCharFormat(merged, true);
    }
  } else if (offset_ < paragraph_->GetLength()) {
    current_.Code = paragraph_->GetText()[offset_];
    SetCharFormat(paragraph_->GetTextFormatAt(offset_), false);
  }
  if (view_ && view_->IsPassword() && current_.Code != 0) current_.Code = u'*';
  return current_;
}

void FormatPosition::Advance(int64_t n) {
  if (!paragraph_ || n <= 0) return;
  uint64_t left = uint64_t(n);
  const uint64_t length = CompositionLength();
  if (length != 0) {
    const uint64_t here = uint64_t(paragraph_->GetStartPosition() + offset_);
    const uint64_t start = composition_->GetStart();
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
  const int64_t room = paragraph_->GetLength() - offset_;
  const uint64_t step = room <= 0 ? 0 : (left > uint64_t(room) ? uint64_t(room) : left);
  offset_ += int64_t(step);
  absolute_ += step;
}

}  // namespace Calyxa::Orl
