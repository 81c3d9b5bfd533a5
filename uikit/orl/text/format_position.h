#pragma once
// The line formatter's cursor: the characters to lay out, one by one, with their formats and
// positions. It shows a composition string in place at its position, and in password mode every
// non-zero character as '*'. Copies are independent cursors.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/text/paragraph.h"

#include <cstdint>

namespace Calyxa::Orl {

class TextAllocator;
class TextFormat;
class TextView;

// The composition string an input method shows inside the text.
class CompositionSource : public RefCountBaseNTS {
 public:
  virtual uint64_t GetStart() const = 0;  // document position
  virtual uint64_t GetLength() const = 0;
  virtual char16_t GetChar(uint64_t offset) const = 0;
  // Not counted; null for none.
  virtual const TextFormat* GetFormatAt(uint64_t offset) const = 0;
  virtual const TextFormat* GetBaseFormat() const = 0;
  virtual TextAllocator* GetAllocator() const = 0;
};

// A paragraph's characters in display order, as the text-reordering hook gives them: each with
// the position it came from. The arrays belong to the caller and must outlive the iterator.
class ReorderedText {
 public:
  struct Char {
    const TextFormat* Format = nullptr;  // not counted
    int64_t Position = -1;
    char16_t Code = 0;
  };

  ReorderedText() = default;
  ReorderedText(const Paragraph* paragraph, const char16_t* chars, const int64_t* sources, int64_t count);
  bool IsActive() const { return remaining_ >= 0; }
  int64_t GetRemaining() const { return remaining_; }
  // Empty when the index is -1 or past the characters.
  Char GetCurrentChar() const;
  void Advance(int64_t n);

 private:
  const Paragraph* paragraph_ = nullptr;
  const char16_t* chars_ = nullptr;
  const int64_t* sources_ = nullptr;
  int64_t count_ = 0;
  int64_t index_ = -1;
  int64_t remaining_ = -1;
  int64_t position_ = 0;
};

class FormatPosition {
 public:
  struct Char {
    TextFormat* Format = nullptr;  // counted by the position that made it
    int64_t Position = 0;  // in the paragraph
    char16_t Code = 0;
  };

  FormatPosition() = default;
  FormatPosition(TextView* view, const Paragraph* paragraph, CompositionSource* composition = nullptr);
  FormatPosition(const FormatPosition& other) { *this = other; }
  FormatPosition& operator=(const FormatPosition& other);
  ~FormatPosition();

  bool IsEmpty() const { return paragraph_ == nullptr; }
  const Paragraph* GetParagraph() const { return paragraph_; }
  // The paragraph's units laid out so far (the composition's not counted).
  int64_t GetOffset() const { return offset_; }
  uint64_t GetCompositionOffset() const { return compositionOffset_; }
  uint64_t GetAbsolutePosition() const { return absolute_; }
  // The current character is one of the composition's.
  bool IsInComposition() const;
  // Past the paragraph's last unit and the composition. The paragraph must not change while a
  // cursor over it is in use (its length is taken once).
  bool IsAtEnd() const { return paragraph_ == nullptr || (offset_ >= length_ && IsAtEndPastText()); }
  // The current character; its format stays valid until the next call or Advance.
  const Char& GetCurrentChar() {
    // Plain text inside the run of the last character (the formatter's usual case): the slow
    // path marks how far that run goes on.
    if (offset_ < plainEnd_) {
      const char16_t code = paragraph_->GetText()[offset_];
      current_.Code = password_ && code != 0 ? u'*' : code;
      current_.Position = offset_;
      current_.Format = plainFormat_;
      return current_;
    }
    return GetCurrentCharAny();
  }
  void Advance(int64_t n = 1) {
    // One unit of plain text, the formatter's usual step.
    if (n == 1 && composition_ == nullptr && !reordered_.IsActive() && offset_ < length_) {
      ++offset_;
      ++absolute_;
      return;
    }
    AdvanceAny(n);
  }
  // From here on the characters come in this order (until they run out).
  void SetReorderedText(const ReorderedText& reordered) {
    reordered_ = reordered;
    plainEnd_ = 0;
  }

 private:
  void SetCharFormat(TextFormat* format, bool owned);
  bool IsAtEndPastText() const;
  const Char& GetCurrentCharAny();
  void AdvanceAny(int64_t n);
  uint64_t CompositionLength() const;

  TextView* view_ = nullptr;
  const Paragraph* paragraph_ = nullptr;
  CompositionSource* composition_ = nullptr;
  int64_t offset_ = 0;
  int64_t length_ = 0;  // the paragraph's
  bool password_ = false;  // the view's, taken once
  uint64_t compositionOffset_ = 0;
  uint64_t absolute_ = 0;
  Char current_;
  bool currentOwned_ = false;
  ReorderedText reordered_;
  size_t runHint_ = 0;  // the run that held the last character asked for
  // Up to here (exclusive) the characters are plain text of the run of the last one, whose format
  // is plainFormat_: no composition, no reordering, no format of the cursor's own. 0 for none.
  int64_t plainEnd_ = 0;
  TextFormat* plainFormat_ = nullptr;
};

}  // namespace Calyxa::Orl
