#pragma once
// A paragraph of styled text: its UTF-16 units, its paragraph format and the format runs over
// its units. Every paragraph but the last ends with the document's newline unit; the last ends
// with a NUL terminator once the document is complete, and the terminator shares the run before
// it. Formats come from a TextAllocator and are shared by count.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/text/format_runs.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class ParagraphFormat;
class TextAllocator;
class TextFormat;

// Positions are 32-bit wherever text is laid out; text that would pass this is refused.
constexpr int64_t kMaxTextLength = 0x7FFFFFFF;

class Paragraph : public HeapObject {
 public:
  explicit Paragraph(TextAllocator* allocator);
  // A copy with the formats exchanged for the allocator's own. On a refused allocation the copy
  // holds no text (IsComplete says so).
  Paragraph(const Paragraph& source, TextAllocator* allocator);
  Paragraph(const Paragraph&) = delete;
  Paragraph& operator=(const Paragraph&) = delete;
  ~Paragraph();

  const char16_t* GetText() const { return text_; }
  int64_t GetLength() const { return length_; }
  int64_t GetCapacity() const { return capacity_; }
  bool HasTerminator() const { return length_ > 0 && text_[length_ - 1] == 0; }
  int64_t GetLengthWithoutTerminator() const { return HasTerminator() ? length_ - 1 : length_; }
  // Ends with a carriage return or a line feed.
  bool EndsWithBreak() const { return length_ > 0 && (text_[length_ - 1] == 10 || text_[length_ - 1] == 13); }
  bool IsEmpty() const { return GetLengthWithoutTerminator() == 0; }
  bool IsComplete() const { return complete_; }

  ParagraphFormat* GetFormat() const { return format_; }
  const FormatRunArray& GetRuns() const { return runs_; }
  FormatRunArray& GetRuns() { return runs_; }
  int64_t GetStartPosition() const { return runs_.GetStartPosition(); }
  void SetStartPosition(int64_t start) { runs_.SetStartPosition(start); }
  int32_t GetId() const { return id_; }
  int16_t GetModCounter() const { return counter_; }
  void Touch() { counter_ = int16_t(uint16_t(counter_) + 1); }

  // Room for count units at the position; the gap's address, or null when the text would pass
  // kMaxTextLength or the heap refuses (nothing changes then).
  char16_t* MakeRoom(int64_t position, int64_t count);
  // count -1: up to the NUL. False when refused.
  bool InsertText(int64_t position, const char16_t* text, int64_t count);
  // `format` is one the caller holds from the allocator; the run takes its own reference.
  bool InsertFormattedText(int64_t position, const char16_t* text, int64_t count, TextFormat* format);
  void RemoveText(int64_t start, int64_t end);
  bool CopyFrom(TextAllocator* allocator, const Paragraph& source, int64_t sourceStart, int64_t position, int64_t count);
  void SetParagraphFormat(TextAllocator* allocator, const ParagraphFormat* format);
  // end -1: to the paragraph's end.
  void SetTextFormat(TextAllocator* allocator, const TextFormat& format, int64_t start, int64_t end);
  // A free-standing format (count 1) that the runs over the range share; null when the heap refuses.
  TextFormat* GetTextFormat(int64_t start, int64_t end) const;
  // Not counted for the caller; null in a gap or past the text.
  TextFormat* GetTextFormatAt(int64_t position) const;
  void RemoveTerminator();
  void AppendTerminator(TextAllocator* allocator, const TextFormat* format);
  void JoinTerminatorRun();
  // Frees the units (length and capacity 0); runs and format stay.
  void FreeText();
  // Replaces a final carriage return or line feed by the newline unit.
  void SetFinalBreak(char16_t newline);

 private:
  char16_t* text_ = nullptr;
  int64_t length_ = 0;
  int64_t capacity_ = 0;
  ParagraphFormat* format_ = nullptr;
  FormatRunArray runs_;
  int32_t id_ = 0;
  int16_t counter_ = 0;
  bool complete_ = true;
};

}  // namespace Calyxa::Orl
