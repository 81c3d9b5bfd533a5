#pragma once
// The document model of the text engine: paragraphs of UTF-16 units with their format runs,
// default character and paragraph formats, all from one TextAllocator. Positions are unit
// indexes in the whole document, paragraph breaks included. Every paragraph but the last ends
// with the newline unit (LF, or CR when the document asks); after each edit the last one ends
// with a NUL terminator.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class WStringBuffer;
}

namespace Calyxa::Orl {

class ImageDesc;
class Paragraph;
class ParagraphFormat;
class TextAllocator;
class TextStyleSource;
class TextFormat;

class StyledText : public RefCountBaseNTS {
 public:
  // How line breaks in inserted text are read.
  enum BreakMode : int {
    Break_CrLfAsOne = 0,  // CR LF is one break
    Break_Each = 1,       // every CR and every LF
    Break_None = 2,       // insertion only: breaks dropped, one paragraph
  };
  enum Flags : uint8_t { Flag_HasLinks = 1, Flag_NewlineIsCr = 2 };

  // Without an allocator one is made on the heap that holds this text.
  explicit StyledText(TextAllocator* allocator = nullptr);

  TextAllocator* GetAllocator();
  void Clear();
  void SetDefaultParagraphFormat(const ParagraphFormat& format);
  void SetDefaultTextFormat(const TextFormat& format);
  const ParagraphFormat* GetDefaultParagraphFormat() const { return defaultParagraphFormat_; }
  const TextFormat* GetDefaultTextFormat() const { return defaultTextFormat_; }
  uint8_t GetFlags() const { return flags_; }
  bool HasLinks() const { return (flags_ & Flag_HasLinks) != 0; }
  void SetNewlineIsCr(bool on) { flags_ = on ? uint8_t(flags_ | Flag_NewlineIsCr) : uint8_t(flags_ & ~Flag_NewlineIsCr); }
  char16_t GetNewlineUnit() const { return (flags_ & Flag_NewlineIsCr) ? 13 : 10; }

  size_t GetParagraphCount() const { return paragraphs_.GetSize(); }
  Paragraph* GetParagraph(size_t index) const { return paragraphs_[index]; }
  Paragraph* GetLastParagraph() const;
  int64_t GetLength() const;
  // The paragraph containing the position, or starting exactly at it; -1 when none.
  int64_t FindParagraph(int64_t position, int64_t* offset) const;
  String GetText() const;
  // end -1: to the end. False when the buffer cannot be sized.
  bool GetTextWide(WStringBuffer* out, int64_t start = 0, int64_t end = -1) const;
  // Free-standing copies of what the range shares; either output may be null.
  void GetTextAndParagraphFormat(int64_t start, int64_t end, TextFormat* outText, ParagraphFormat* outParagraph) const;
  // Not counted; false (with the defaults) when no paragraph holds the position.
  bool GetTextAndParagraphFormatAt(int64_t position, const TextFormat** outText,
                                   const ParagraphFormat** outParagraph) const;

  // Length -1: up to the NUL. Formats null: the defaults. Each returns the units stored
  // (breaks included); 0 when nothing is stored or the text would pass the position limit.
  int64_t AppendText(const char* text, ptrdiff_t byteLength = -1, int breakMode = Break_Each,
                     const TextFormat* textFormat = nullptr, const ParagraphFormat* paragraphFormat = nullptr);
  int64_t AppendWideText(const char16_t* text, ptrdiff_t count = -1, int breakMode = Break_Each,
                         const TextFormat* textFormat = nullptr, const ParagraphFormat* paragraphFormat = nullptr);
  int64_t SetText(const char* text, ptrdiff_t byteLength = -1);
  int64_t SetTextWide(const char16_t* text, ptrdiff_t count = -1);
  int64_t InsertWideText(const char16_t* text, int64_t position, ptrdiff_t count = -1, int breakMode = Break_Each,
                         const TextFormat* textFormat = nullptr, const ParagraphFormat* paragraphFormat = nullptr);
  int64_t InsertStyledText(const StyledText& source, int64_t position, int64_t count = -1);
  // A new text (count 1) on this text's allocator; null when the heap refuses.
  StyledText* CopyStyledText(int64_t start, int64_t end = -1) const;
  void CopyStyledTextInto(StyledText* destination, int64_t start, int64_t end = -1) const;
  void RemoveText(int64_t position, int64_t count);
  void SetTextFormat(const TextFormat& format, int64_t start, int64_t end = -1);
  void SetParagraphFormat(const ParagraphFormat& format, int64_t start, int64_t end = -1);
  void EnsureTerminator();
  // Appends HTML text: the tags the HTML writer writes, BR and SPAN, with formats from the
  // defaults and, when given, the style sheet's element, class and link styles (an element the
  // reader does not know may end its line, or hide its text, by its style's display). With
  // condenseWhite, runs of white space become one space and line breaks come only from tags.
  // The units appended.
  // A single-line field (multiline false) takes no breaks from tags. With `images`, the
  // descriptor of every image tag is added to it with a reference.
  int64_t ParseHtml(const char* utf8, size_t size, bool condenseWhite = false, const TextStyleSource* styles = nullptr,
                    bool multiline = true, ArrayBuf<ImageDesc*>* images = nullptr);
  // The same over UTF-16 units.
  int64_t ParseHtml(const char16_t* text, size_t count, bool condenseWhite = false,
                    const TextStyleSource* styles = nullptr, bool multiline = true,
                    ArrayBuf<ImageDesc*>* images = nullptr);

  Paragraph* AppendNewParagraph(const ParagraphFormat* format = nullptr);
  Paragraph* AppendParagraphCopy(const Paragraph& paragraph);
  Paragraph* InsertNewParagraph(size_t index, const ParagraphFormat* format = nullptr);
  Paragraph* InsertParagraphCopy(size_t index, const Paragraph& paragraph);
  void RemoveParagraphAt(size_t index);

 protected:
  ~StyledText() override;

  // Notifications at the points of change; nothing here listens.
  virtual void OnTextInserting(int64_t, int64_t, const char*) {}
  virtual void OnWideTextInserting(int64_t, int64_t, const char16_t*) {}
  virtual void OnTextRemoving(int64_t, int64_t) {}
  virtual void OnParagraphRemoving(Paragraph*) {}
  // A text format is about to be applied to [start, end).
  virtual void OnTextFormatApplying(int64_t, int64_t) {}

 private:
  Paragraph* PlaceParagraph(size_t index, Paragraph* paragraph);
  void DestroyParagraph(size_t index);
  void RecomputeStarts(size_t from);
  int64_t StartAfter(size_t index) const;
  // Splits paragraph `index` at the offset: a new paragraph after it with its format takes the
  // units from the offset on. The new paragraph, or null when refused.
  Paragraph* SplitOff(size_t index, int64_t offset);
  void NoteLinks(const TextFormat* format);

  TextAllocator* allocator_ = nullptr;
  ArrayBuf<Paragraph*> paragraphs_;
  ParagraphFormat* defaultParagraphFormat_ = nullptr;
  TextFormat* defaultTextFormat_ = nullptr;
  uint8_t flags_ = 0;
};

}  // namespace Calyxa::Orl
