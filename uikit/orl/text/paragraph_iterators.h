#pragma once
// Walks over one paragraph for the layout and the HTML writer: by format runs (a gap between runs
// is a piece of its own, without a format) or unit by unit with the format of each unit. They
// hold a reference to the current format, not to the paragraph, which must outlive them.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class Paragraph;
class TextFormat;

class RunIterator {
 public:
  struct Piece {
    const char16_t* Text = nullptr;
    int64_t Start = 0;
    int64_t Length = 0;
    TextFormat* Format = nullptr;  // null in a gap
  };

  // From the paragraph's first unit: its first run, or the gap before it.
  explicit RunIterator(const Paragraph& paragraph) : RunIterator(paragraph, 0) {}
  // From the whole run or gap that holds the position.
  RunIterator(const Paragraph& paragraph, int64_t position);
  RunIterator(const RunIterator&) = delete;
  RunIterator& operator=(const RunIterator&) = delete;
  ~RunIterator() { SetFormat(nullptr); }

  bool IsFinished() const;
  const Piece& GetPiece() const { return piece_; }
  void Next();

 private:
  void Load(int64_t position);
  void SetFormat(TextFormat* format);

  const Paragraph& paragraph_;
  size_t run_ = 0;  // the first run that does not end at or before the piece
  Piece piece_;
};

class CharIterator {
 public:
  CharIterator(const Paragraph& paragraph, int64_t position);
  CharIterator(const CharIterator&) = delete;
  CharIterator& operator=(const CharIterator&) = delete;
  ~CharIterator() { SetFormat(nullptr); }

  bool IsFinished() const;
  // Null in a gap and past the text.
  TextFormat* GetFormat() const { return format_; }
  int64_t GetIndex() const { return index_; }
  // 0 past the text.
  char16_t GetUnit() const;
  // The current unit's address with the units left from it; null past the text.
  const char16_t* GetAddress(int64_t* left) const;
  void Advance(int64_t n = 1);

 private:
  void Locate();
  void SetFormat(TextFormat* format);

  const Paragraph& paragraph_;
  int64_t index_;
  size_t run_ = 0;
  int64_t runEnd_ = 0;  // where the current run or gap ends
  TextFormat* format_ = nullptr;
};

}  // namespace Calyxa::Orl
