/*
 * Keeps text as an ordered list of paragraphs, each holding UTF-16 units, format runs and a
 * paragraph format. Each paragraph's start position equals the end of the one before it, and the
 * final terminator is not counted in positions. A text allocator, shared by reference or made
 * lazily, produces the paragraphs and the ref-counted formats; default text and paragraph formats
 * stand in when callers pass none. Edits find a paragraph with FindParagraph, change it, split or
 * merge neighbours, then run RecomputeStarts and ensure the last paragraph carries a terminator.
 * The On... hooks run before each change.
 */
#include "uikit/orl/text/styled_text.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"

#include <cstring>
#include <vector>

namespace Calyxa::Orl {

namespace {

// Only LF (10) and CR (13) count as paragraph breaks.
bool StyledIsBreak(char16_t c) { return c == 10 || c == 13; }

// Counts units up to count or up to the first NUL, whichever comes first. A negative count reads
// to the NUL, and null text counts zero. Example: count 5 over "ab", NUL, "cd" gives 2.
int64_t StyledWideCount(const char16_t* text, ptrdiff_t count) {
  if (!text) return 0;
  // A NUL inside the count ends the input too.
  int64_t n = 0;
  while ((count < 0 || n < count) && text[n]) ++n;
  return n;
}

// Holds one reference; releases it when it goes.
template <class T>
struct StyledRef {
  // Used for a format reference that must be released on every return path of an insert.
  T* p = nullptr;
  explicit StyledRef(T* value) : p(value) {}
  StyledRef(const StyledRef&) = delete;
  StyledRef& operator=(const StyledRef&) = delete;
  ~StyledRef() {
    if (p) p->Release();
  }
};

}  // namespace

// A passed allocator gains a reference; with none, GetAllocator makes one. The defaults are an
// empty paragraph format and a copy of the allocator's default text format. A default the heap
// refuses stays null, and the append and insert paths check the text one.
StyledText::StyledText(TextAllocator* allocator) : allocator_(allocator) {
  if (allocator_) allocator_->AddRef();
  TextAllocator* a = GetAllocator();
  if (!a) return;
  ParagraphFormat empty;
  defaultParagraphFormat_ = a->AllocateParagraphFormat(empty);
  defaultTextFormat_ = a->AllocateTextFormat(*a->GetDefaultTextFormat());
}

// Paragraphs and the default formats go before the allocator reference, which is released last,
// after everything it produced.
StyledText::~StyledText() {
  Clear();
  if (defaultTextFormat_) defaultTextFormat_->Release();
  if (defaultParagraphFormat_) defaultParagraphFormat_->Release();
  paragraphs_.Clear();
  if (allocator_) allocator_->Release();
}

// Made lazily in the heap that holds this object, or in the global heap when none does. The
// reference from its creation is the one the destructor releases.
TextAllocator* StyledText::GetAllocator() {
  if (!allocator_) {
    MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
    allocator_ = new (heap ? heap : GlobalHeap) TextAllocator(heap ? heap : GlobalHeap, 0);
  }
  return allocator_;
}

void StyledText::Clear() {
  // Each paragraph's text is freed before the paragraph is deleted. No hook runs here, and the
  // link flag drops because no text remains.
  for (size_t i = paragraphs_.GetSize(); i-- > 0;) {
    paragraphs_[i]->FreeText();
    delete paragraphs_[i];
  }
  paragraphs_.Truncate(0);
  flags_ &= uint8_t(~Flag_HasLinks);
}

void StyledText::SetDefaultParagraphFormat(const ParagraphFormat& format) {
  if (!allocator_) return;
  // When allocation fails, the previous default stays in place.
  if (ParagraphFormat* own = allocator_->AllocateParagraphFormat(format)) {
    if (defaultParagraphFormat_) defaultParagraphFormat_->Release();
    defaultParagraphFormat_ = own;
  }
}

void StyledText::SetDefaultTextFormat(const TextFormat& format) {
  if (!allocator_) return;
  TextFormat* own = nullptr;
  if (format.IsPresent(TextFormat::Present_Image)) {
    // A default stands for text to come, never for an image; the slot stays marked.
    TextFormat copy(format, nullptr);
    copy.ReleaseImage();
    own = allocator_->AllocateTextFormat(copy);
  } else {
    own = allocator_->AllocateTextFormat(format);
  }
  if (!own) return;
  if (defaultTextFormat_) defaultTextFormat_->Release();
  defaultTextFormat_ = own;
}

Paragraph* StyledText::GetLastParagraph() const {
  return paragraphs_.GetSize() ? paragraphs_[paragraphs_.GetSize() - 1] : nullptr;
}

// The terminator is not counted: the length ends where the last paragraph's units end.
int64_t StyledText::GetLength() const {
  const Paragraph* last = GetLastParagraph();
  return last ? last->GetStartPosition() + last->GetLengthWithoutTerminator() : 0;
}

// The position just after a paragraph's units, which is where the next paragraph starts.
int64_t StyledText::StartAfter(size_t index) const {
  const Paragraph* p = paragraphs_[index];
  return p->GetStartPosition() + p->GetLengthWithoutTerminator();
}

// Binary search for the first paragraph that starts at or after position, or that extends past it.
// Example: "ab" plus a break (start 0, 3 units), then "cd" (start 3). Position 3 gives index 1,
// offset 0. Position 5, the end of the text, finds nothing and returns -1, which is why the
// inserting callers fall back to the last paragraph. A negative position also returns -1.
int64_t StyledText::FindParagraph(int64_t position, int64_t* offset) const {
  size_t lo = 0, hi = paragraphs_.GetSize();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const Paragraph* p = paragraphs_[mid];
    if (p->GetStartPosition() >= position || p->GetStartPosition() + p->GetLengthWithoutTerminator() > position) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  if (lo == paragraphs_.GetSize()) return -1;
  const Paragraph* p = paragraphs_[lo];
  if (p->GetStartPosition() > position) return -1;
  if (offset) *offset = position - p->GetStartPosition();
  return int64_t(lo);
}

// Each non-empty paragraph's units, breaks included, are encoded to UTF-8 and appended. The
// encoder is given one byte more than the encoded length.
String StyledText::GetText() const {
  String out;
  for (size_t i = 0; i < paragraphs_.GetSize(); ++i) {
    const Paragraph* p = paragraphs_[i];
    const int64_t n = p->GetLengthWithoutTerminator();
    if (n == 0) continue;
    const ptrdiff_t bytes = UTF8::GetWideEncodedLength(p->GetText(), n);
    std::vector<char> buffer(size_t(bytes) + 1);
    UTF8::EncodeWide(buffer.data(), bytes + 1, p->GetText(), n);
    out.AppendText(buffer.data(), bytes);
  }
  return out;
}

bool StyledText::GetTextWide(WStringBuffer* out, int64_t start, int64_t end) const {
  // An end that is negative or past the text means the text's end. An empty or reversed range, or
  // a start no paragraph holds, gives an empty buffer and the result of that resize. Otherwise the
  // rest of each paragraph is copied, from the start paragraph on, until end - start units are
  // written, then a NUL.
  const int64_t length = GetLength();
  if (end < 0 || end > length) end = length;
  int64_t offset = 0;
  const int64_t first = start < end ? FindParagraph(start, &offset) : -1;
  if (first < 0) {
    return out->Resize(0);
  }
  if (!out->Resize(size_t(end - start))) return false;
  char16_t* dst = out->GetBuffer();
  int64_t left = end - start;
  for (size_t i = size_t(first); i < paragraphs_.GetSize() && left > 0; ++i, offset = 0) {
    const Paragraph* p = paragraphs_[i];
    int64_t n = p->GetLengthWithoutTerminator() - offset;
    if (n > left) n = left;
    std::memcpy(dst, p->GetText() + offset, size_t(n) * sizeof(char16_t));
    dst += n;
    left -= n;
  }
  *dst = 0;
  return true;
}

void StyledText::GetTextAndParagraphFormat(int64_t start, int64_t end, TextFormat* outText,
                                           ParagraphFormat* outParagraph) const {
  // Text formats of every part of the range are intersected into one. Paragraph formats count only
  // for paragraphs whose start lies inside the range (offset zero), so a paragraph entered mid-way
  // adds none. A negative end means the text's end; start == end gives empty formats.
  TextFormat* text = nullptr;
  ParagraphFormat* para = nullptr;
  int64_t o = 0;
  const int64_t first = start != end ? FindParagraph(start, &o) : -1;
  if (first >= 0) {
    int64_t r = (end < 0 ? GetLength() : end) - start;
    for (size_t i = size_t(first); i < paragraphs_.GetSize(); ++i, o = 0) {
      const Paragraph* p = paragraphs_[i];
      int64_t k = p->GetLengthWithoutTerminator() - o;
      if (r < k) k = r;
      if (k <= 0) break;
      // Each part comes back as a reference this loop owns, and both inputs to an intersection are
      // released once the result exists.
      TextFormat* part = p->GetTextFormat(o, o + k);
      if (!text) {
        text = part;
      } else if (part) {
        TextFormat* common = text->Intersection(*part);
        text->Release();
        part->Release();
        text = common;
      }
      if (o == 0 && p->GetFormat()) {
        if (!para) {
          para = new (GlobalHeap) ParagraphFormat(*p->GetFormat(), nullptr);
        } else {
          ParagraphFormat* common = para->Intersection(*p->GetFormat());
          para->Release();
          para = common;
        }
      }
      // The range ends in this paragraph, so later paragraphs are not read.
      if (k == r) break;
      r -= k;
    }
  }
  if (outText) {
    TextFormat empty(nullptr);
    *outText = text ? *text : empty;
  }
  if (outParagraph) {
    ParagraphFormat empty;
    *outParagraph = para ? *para : empty;
  }
  // The results were copied into the outputs, so the references this call held are dropped.
  if (text) text->Release();
  if (para) para->Release();
}

// The pointers are borrowed, not owned. They fall back to the defaults where the paragraph has no
// format there, or no paragraph holds position; the result says whether one did.
bool StyledText::GetTextAndParagraphFormatAt(int64_t position, const TextFormat** outText,
                                             const ParagraphFormat** outParagraph) const {
  int64_t offset = 0;
  const int64_t index = FindParagraph(position, &offset);
  const TextFormat* text = defaultTextFormat_;
  const ParagraphFormat* para = defaultParagraphFormat_;
  if (index >= 0) {
    const Paragraph* p = paragraphs_[size_t(index)];
    if (const TextFormat* at = p->GetTextFormatAt(offset)) text = at;
    if (p->GetFormat()) para = p->GetFormat();
  }
  if (outText) *outText = text;
  if (outParagraph) *outParagraph = para;
  return index >= 0;
}

void StyledText::NoteLinks(const TextFormat* format) {
  if (format && format->HasUrl()) flags_ |= Flag_HasLinks;
}

// ---------------------------------------------------------------------------------------------
// Paragraph list

Paragraph* StyledText::PlaceParagraph(size_t index, Paragraph* paragraph) {
  // Takes ownership: a refused push deletes the paragraph. The array grows at the end, entries
  // from index on shift down one place, and the new one goes in at index. Only the new paragraph's
  // start is set; later ones keep stale starts until RecomputeStarts.
  if (!paragraph) return nullptr;
  if (!paragraphs_.PushBack(paragraph)) {
    delete paragraph;
    return nullptr;
  }
  const size_t n = paragraphs_.GetSize();
  if (index < n - 1) {
    std::memmove(&paragraphs_[index + 1], &paragraphs_[index], (n - 1 - index) * sizeof(Paragraph*));
    paragraphs_[index] = paragraph;
  }
  paragraph->SetStartPosition(index == 0 ? 0 : StartAfter(index - 1));
  return paragraph;
}

Paragraph* StyledText::InsertNewParagraph(size_t index, const ParagraphFormat* format) {
  if (!allocator_) return nullptr;
  // An index past the end appends. A null format means the default paragraph format.
  if (index > paragraphs_.GetSize()) index = paragraphs_.GetSize();
  Paragraph* p = PlaceParagraph(index, allocator_->AllocateParagraph());
  if (p) p->SetParagraphFormat(allocator_, format ? format : defaultParagraphFormat_);
  return p;
}

Paragraph* StyledText::InsertParagraphCopy(size_t index, const Paragraph& source) {
  if (!allocator_) return nullptr;
  if (index > paragraphs_.GetSize()) index = paragraphs_.GetSize();
  Paragraph* copy = new (allocator_->GetHeap()) Paragraph(source, allocator_);
  // A copy left incomplete, with part of its text not copied, is freed, and null is returned.
  if (copy && !copy->IsComplete()) {
    copy->FreeText();
    delete copy;
    return nullptr;
  }
  return PlaceParagraph(index, copy);
}

Paragraph* StyledText::AppendNewParagraph(const ParagraphFormat* format) {
  return InsertNewParagraph(paragraphs_.GetSize(), format);
}

Paragraph* StyledText::AppendParagraphCopy(const Paragraph& paragraph) {
  return InsertParagraphCopy(paragraphs_.GetSize(), paragraph);
}

// Runs the removal hook and frees the text before removing. RemoveParagraphAt alone only deletes
// the paragraph and closes the gap.
void StyledText::DestroyParagraph(size_t index) {
  Paragraph* p = paragraphs_[index];
  OnParagraphRemoving(p);
  p->FreeText();
  RemoveParagraphAt(index);
}

void StyledText::RemoveParagraphAt(size_t index) {
  const size_t n = paragraphs_.GetSize();
  if (index >= n) return;
  delete paragraphs_[index];
  std::memmove(&paragraphs_[index], &paragraphs_[index + 1], (n - 1 - index) * sizeof(Paragraph*));
  paragraphs_.Truncate(n - 1);
}

// Each start is the end of the one before, so a change at from needs every later start redone.
void StyledText::RecomputeStarts(size_t from) {
  for (size_t i = from; i < paragraphs_.GetSize(); ++i) {
    paragraphs_[i]->SetStartPosition(i == 0 ? 0 : StartAfter(i - 1));
  }
}

// The new paragraph at index + 1 receives the current one's units from offset through its full
// GetLength and shares its format object. The current paragraph keeps all its units, which callers
// cut afterwards. Starts are not recomputed here, and both callers have already checked
// allocator_.
Paragraph* StyledText::SplitOff(size_t index, int64_t offset) {
  Paragraph* current = paragraphs_[index];
  Paragraph* tail = PlaceParagraph(index + 1, allocator_->AllocateParagraph());
  if (!tail) return nullptr;
  // The same format object, shared.
  tail->SetParagraphFormat(allocator_, current->GetFormat());
  tail->CopyFrom(allocator_, *current, offset, 0, current->GetLength() - offset);
  return tail;
}

// With no paragraphs, an empty one is made first. The terminator uses the default text format.
void StyledText::EnsureTerminator() {
  Paragraph* last = GetLastParagraph();
  if (!last) last = AppendNewParagraph(defaultParagraphFormat_);
  if (last && !last->EndsWithBreak()) last->AppendTerminator(allocator_, defaultTextFormat_);
}

// ---------------------------------------------------------------------------------------------
// Appending and inserting

int64_t StyledText::AppendText(const char* text, ptrdiff_t byteLength, int breakMode, const TextFormat* textFormat,
                               const ParagraphFormat* paragraphFormat) {
  if (!text) return 0;
  // A negative length reads up to the NUL.
  if (byteLength < 0) byteLength = ptrdiff_t(std::strlen(text));
  OnTextInserting(GetLastParagraph() ? GetLastParagraph()->GetStartPosition() : 0, byteLength, text);
  // Decoded up to a NUL, which ends the input.
  std::vector<char16_t> units;
  units.reserve(size_t(byteLength) + 1);
  const char* cursor = text;
  const char* end = text + byteLength;
  while (cursor < end) {
    const uint32_t ch = UTF8::DecodeNextChar(&cursor, end);
    if (ch == 0) break;
    // Code points above the basic plane become surrogate pairs. For U+1F600: 0xF600 >> 10 = 0x3D
    // gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
    if (ch >= 0x10000) {
      units.push_back(char16_t(0xD800 + ((ch - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    } else {
      units.push_back(char16_t(ch));
    }
  }
  // The NUL is stored, but the count passed on excludes it.
  units.push_back(0);
  return AppendWideText(units.data(), ptrdiff_t(units.size() - 1), breakMode, textFormat, paragraphFormat);
}

int64_t StyledText::AppendWideText(const char16_t* text, ptrdiff_t count, int breakMode, const TextFormat* textFormat,
                                   const ParagraphFormat* paragraphFormat) {
  const int64_t n = StyledWideCount(text, count);
  // Text that would push the total past kMaxTextLength is refused whole, returning 0.
  if (n > kMaxTextLength - GetLength()) return 0;
  if (!textFormat) textFormat = defaultTextFormat_;
  if (!paragraphFormat) paragraphFormat = defaultParagraphFormat_;
  // Without an allocator or its default formats (the heap refused them) nothing can be stored.
  if (!allocator_ || !textFormat) return 0;
  Paragraph* last = GetLastParagraph();
  OnWideTextInserting(last ? last->GetStartPosition() : 0, n, text);
  const char16_t newline = GetNewlineUnit();
  int64_t pos = 0, stored = 0;
  bool first = true, afterCr = false;
  // The first pass continues the existing last paragraph: its terminator comes off, new units go
  // at its end, and an empty one takes the given paragraph format. Each later pass starts a new
  // paragraph. Each chunk runs up to and including one CR or LF.
  do {
    // With Break_CrLfAsOne the LF after a CR is skipped, so "a\r\nb" stores "a\r" and "b" (3
    // units). Break_Each also gives the lone LF a paragraph of its own (4 units).
    if (breakMode == Break_CrLfAsOne && afterCr && pos < n && text[pos] == 10) ++pos;
    afterCr = false;
    Paragraph* p = nullptr;
    int64_t offset = 0;
    if (first && last) {
      p = last;
      p->RemoveTerminator();
      offset = p->GetLength();
      if (offset == 0) p->SetParagraphFormat(allocator_, paragraphFormat);
    } else {
      if (pos >= n) break;
      p = AppendNewParagraph(paragraphFormat);
      if (!p) break;
    }
    first = false;
    int64_t k = 0;
    while (pos + k < n && !StyledIsBreak(text[pos + k])) ++k;
    if (pos + k < n) {
      afterCr = text[pos + k] == 13;
      ++k;
    }
    if (k > 0) {
      // A gap of k units is opened at offset and the runs are widened over it. Then the units are
      // copied in and formatted from offset to the paragraph's end.
      char16_t* gap = p->MakeRoom(offset, k);
      if (!gap) break;
      p->GetRuns().ExpandRuns(offset, k);
      p->Touch();
      std::memcpy(gap, text + pos, size_t(k) * sizeof(char16_t));
      p->SetFinalBreak(newline);
      p->SetTextFormat(allocator_, *textFormat, offset, -1);
      pos += k;
      stored += k;
    }
  } while (pos < n);
  Paragraph* end = GetLastParagraph();
  // When the last chunk ended with a break, an empty paragraph follows so the terminator lands
  // after the break. An empty text with no paragraphs also gets its first paragraph here.
  if (end && end->EndsWithBreak()) end = AppendNewParagraph(paragraphFormat);
  if (!end) end = AppendNewParagraph(paragraphFormat);
  if (end) end->AppendTerminator(allocator_, textFormat);
  NoteLinks(textFormat);
  // The count includes break units but not skipped LFs.
  return stored;
}

int64_t StyledText::SetText(const char* text, ptrdiff_t byteLength) {
  // Replaces everything, using Break_Each and the default formats.
  Clear();
  return AppendText(text, byteLength, Break_Each, defaultTextFormat_, defaultParagraphFormat_);
}

int64_t StyledText::SetTextWide(const char16_t* text, ptrdiff_t count) {
  Clear();
  return AppendWideText(text, count, Break_Each, defaultTextFormat_, defaultParagraphFormat_);
}

int64_t StyledText::InsertWideText(const char16_t* text, int64_t position, ptrdiff_t count, int breakMode,
                                   const TextFormat* textFormat, const ParagraphFormat* paragraphFormat) {
  const int64_t n = StyledWideCount(text, count);
  // Empty input is refused here, unlike in AppendWideText, as is input that would exceed
  // kMaxTextLength.
  if (n == 0 || n > kMaxTextLength - GetLength()) return 0;
  if (!textFormat) textFormat = defaultTextFormat_;
  if (!paragraphFormat) paragraphFormat = defaultParagraphFormat_;
  if (!allocator_ || !textFormat) return 0;
  const int64_t length = GetLength();
  if (position < 0) position = 0;
  if (position > length) position = length;
  OnWideTextInserting(position, n, text);
  // One owned copy of the format serves every insertion below, and StyledRef drops this reference
  // on each return.
  StyledRef<TextFormat> format(allocator_->AllocateTextFormat(*textFormat));
  if (!format.p) return 0;

  int64_t offset = 0;
  int64_t found = FindParagraph(position, &offset);
  // At the end of the text FindParagraph finds nothing, so the position is placed at the end of
  // the last paragraph's units.
  if (found < 0 && paragraphs_.GetSize()) {
    found = int64_t(paragraphs_.GetSize() - 1);
    offset = position - paragraphs_[size_t(found)]->GetStartPosition();
  }
  if (found < 0) {
    if (!AppendNewParagraph(paragraphFormat)) return 0;
    found = 0;
    offset = 0;
  }
  size_t index = size_t(found);
  const char16_t newline = GetNewlineUnit();
  int64_t pos = 0, inserted = 0;
  bool afterCr = false;
  while (pos < n) {
    // Break_None drops every CR and LF and never splits, so "a\nb" inserts "ab" and counts 2.
    if (breakMode == Break_None) {
      while (pos < n && StyledIsBreak(text[pos])) ++pos;
      if (pos >= n) break;
    }
    Paragraph* p = paragraphs_[index];
    if (p->IsEmpty()) p->SetParagraphFormat(allocator_, paragraphFormat);
    if (breakMode == Break_CrLfAsOne && afterCr && text[pos] == 10) {
      ++pos;
      afterCr = false;
      continue;
    }
    afterCr = false;
    int64_t k = 0;
    while (pos + k < n && !StyledIsBreak(text[pos + k])) ++k;
    const bool atBreak = pos + k < n;
    // Text with no break after it, or with breaks ignored, goes straight into the current
    // paragraph.
    if (!atBreak || breakMode == Break_None) {
      if (!p->InsertFormattedText(offset, text + pos, k, format.p)) break;
      offset += k;
      pos += k;
      inserted += k;
      continue;
    }
    // A break: the units after the offset move to a new paragraph.
    afterCr = text[pos + k] == 13;
    const int64_t tailLength = p->GetLength() - offset;
    if (!SplitOff(index, offset)) break;
    // Example: inserting "a\nb" at offset 1 of "xyz". The split copies "yz" to a new paragraph,
    // "a" and the LF go in at 1, and the old "yz" after them is cut. The loop then continues in
    // the new paragraph at offset 0, giving "xa" plus LF, then "byz". If this insertion fails, the
    // split-off copy is removed.
    if (!p->InsertFormattedText(offset, text + pos, k + 1, format.p)) {
      RemoveParagraphAt(index + 1);
      break;
    }
    p->RemoveText(offset + k + 1, offset + k + 1 + tailLength);
    p->SetFinalBreak(newline);
    pos += k + 1;
    inserted += k + 1;
    ++index;
    offset = 0;
  }
  // Starts are redone once, from the first touched paragraph on, after all splits.
  RecomputeStarts(size_t(found));
  Paragraph* last = GetLastParagraph();
  if (!last->EndsWithBreak()) last->AppendTerminator(allocator_, defaultTextFormat_);
  NoteLinks(textFormat);
  return inserted;
}

int64_t StyledText::InsertStyledText(const StyledText& source, int64_t position, int64_t count) {
  int64_t n = source.GetLength();
  // A negative count, or one above the source length, means the whole source.
  if (count >= 0 && count < n) n = count;
  if (!allocator_ || n <= 0 || source.paragraphs_.GetSize() == 0 || n > kMaxTextLength - GetLength()) return 0;
  const int64_t length = GetLength();
  if (position < 0) position = 0;
  if (position > length) position = length;
  OnTextInserting(position, n, "");
  int64_t offset = 0;
  int64_t found = FindParagraph(position, &offset);
  if (found < 0 && paragraphs_.GetSize()) {
    found = int64_t(paragraphs_.GetSize() - 1);
    offset = position - paragraphs_[size_t(found)]->GetStartPosition();
  }
  if (found < 0) {
    if (!AppendNewParagraph(defaultParagraphFormat_)) return 0;
    found = 0;
    offset = 0;
  }
  size_t index = size_t(found);
  Paragraph* target = paragraphs_[index];
  const Paragraph* first = source.paragraphs_[0];
  const int64_t firstLength = first->GetLengthWithoutTerminator();
  const bool firstHasBreak = first->EndsWithBreak();
  // No split is needed when the part fits inside the source's first paragraph without reaching its
  // break, or when the source has one paragraph. The units are then copied in at offset. The
  // source's paragraph format is taken only when inserting at a paragraph start.
  if (n < firstLength || (n == firstLength && !firstHasBreak) || source.paragraphs_.GetSize() == 1) {
    target->CopyFrom(allocator_, *first, 0, offset, n);
    if (offset == 0) target->SetParagraphFormat(allocator_, first->GetFormat());
  } else {
    // Otherwise the target splits at offset, receives the whole first source paragraph with its
    // break, and loses its old tail, which lives on in the split-off paragraph.
    const int64_t tailLength = target->GetLength() - offset;
    Paragraph* tail = SplitOff(index, offset);
    if (!tail) return 0;
    target->CopyFrom(allocator_, *first, 0, offset, firstLength);
    if (offset == 0) target->SetParagraphFormat(allocator_, first->GetFormat());
    target->RemoveText(offset + firstLength, offset + firstLength + tailLength);
    target->SetFinalBreak(GetNewlineUnit());
    int64_t left = n - firstLength;
    size_t at = index + 1;
    for (size_t s = 1; s < source.paragraphs_.GetSize() && left > 0; ++s) {
      const Paragraph* sp = source.paragraphs_[s];
      const int64_t spLength = sp->GetLengthWithoutTerminator();
      // A source paragraph wholly inside the count, break included, goes in as a copy before the
      // tail. A partial last one is copied to the tail's start, and its paragraph format replaces
      // the tail's.
      if (left > spLength || (left == spLength && sp->EndsWithBreak())) {
        if (Paragraph* copy = InsertParagraphCopy(at, *sp)) {
          copy->SetFinalBreak(GetNewlineUnit());
          ++at;
        }
        left -= spLength;
      } else {
        tail = paragraphs_[at];
        tail->CopyFrom(allocator_, *sp, 0, 0, left);
        tail->SetParagraphFormat(allocator_, sp->GetFormat());
        left = 0;
      }
    }
  }
  RecomputeStarts(index);
  Paragraph* last = GetLastParagraph();
  if (!last->EndsWithBreak()) last->AppendTerminator(allocator_, defaultTextFormat_);
  if (source.flags_ & Flag_HasLinks) flags_ |= Flag_HasLinks;
  return n;
}

StyledText* StyledText::CopyStyledText(int64_t start, int64_t end) const {
  // The copy shares this allocator, since its constructor adds a reference, and belongs to the
  // caller. Without an allocator the result is null.
  if (!allocator_) return nullptr;
  StyledText* copy = new (allocator_->GetHeap()) StyledText(allocator_);
  if (copy) CopyStyledTextInto(copy, start, end);
  return copy;
}

void StyledText::CopyStyledTextInto(StyledText* destination, int64_t start, int64_t end) const {
  // The destination is cleared first. A negative start means 0; an end that is negative or past
  // the text means its end. A start inside a paragraph copies that paragraph's rest from offset.
  // Later paragraphs that fit are copied whole, and a final partial one is copied from its
  // beginning.
  destination->Clear();
  const int64_t length = GetLength();
  if (end < 0 || end > length) end = length;
  if (start < 0) start = 0;
  int64_t n = end - start;
  destination->OnTextInserting(start, n, "");
  TextAllocator* a = destination->GetAllocator();
  int64_t offset = 0;
  const int64_t found = n > 0 ? FindParagraph(start, &offset) : -1;
  if (found >= 0) {
    size_t i = size_t(found);
    if (offset > 0) {
      const Paragraph* p = paragraphs_[i];
      int64_t k = p->GetLengthWithoutTerminator() - offset;
      if (k > n) k = n;
      if (Paragraph* d = destination->AppendNewParagraph(p->GetFormat())) d->CopyFrom(a, *p, offset, 0, k);
      n -= k;
      ++i;
    }
    for (; i < paragraphs_.GetSize() && n > 0; ++i) {
      const Paragraph* p = paragraphs_[i];
      if (n < p->GetLengthWithoutTerminator()) {
        if (Paragraph* d = destination->AppendNewParagraph(p->GetFormat())) d->CopyFrom(a, *p, 0, 0, n);
        break;
      }
      destination->AppendParagraphCopy(*p);
      n -= p->GetLengthWithoutTerminator();
    }
  }
  Paragraph* last = destination->GetLastParagraph();
  // A copy ending on a break gets an empty paragraph after it, in the same format, to carry the
  // terminator.
  if (last && last->EndsWithBreak()) destination->AppendNewParagraph(last->GetFormat());
  destination->EnsureTerminator();
  if (flags_ & Flag_HasLinks) destination->flags_ |= Flag_HasLinks;
}

// ---------------------------------------------------------------------------------------------
// Removing and formatting

void StyledText::RemoveText(int64_t position, int64_t count) {
  // A count that is negative or past the end is cut to the end of the text.
  const int64_t length = GetLength();
  if (position < 0) position = 0;
  if (count < 0 || count > length - position) count = length - position;
  OnTextRemoving(position, count);
  int64_t o = 0;
  const int64_t found = count > 0 ? FindParagraph(position, &o) : -1;
  if (found < 0) return;
  const size_t index = size_t(found);
  Paragraph* p = paragraphs_[index];
  // The first paragraph loses at most what lies from o to its end. When the removal reaches that
  // end, its break is gone and it must merge with what remains of the next paragraph.
  int64_t removed = p->GetLength() - o;
  if (count < removed) removed = count;
  const bool joined = o + removed >= p->GetLength();
  p->RemoveText(o, o + removed);
  int64_t left = count - removed;
  // Example: "ab\n", "cd\n", "ef" with RemoveText(1, 4). The first paragraph loses "b\n", leaving
  // 2 units to remove. "cd\n" is longer than that, so its rest from 2, the LF, is appended and the
  // paragraph destroyed, giving "a\n" and "ef".
  while (index + 1 < paragraphs_.GetSize()) {
    Paragraph* q = paragraphs_[index + 1];
    // Paragraphs that the remaining count covers completely are destroyed whole.
    if (left >= q->GetLength() && left > 0) {
      left -= q->GetLength();
      DestroyParagraph(index + 1);
      continue;
    }
    // An empty next paragraph is kept when nothing remains to remove.
    if (joined && !(left == 0 && q->GetLength() == 0)) {
      p->CopyFrom(allocator_, *q, left, p->GetLength(), q->GetLength() - left);
      DestroyParagraph(index + 1);
    }
    break;
  }
  RecomputeStarts(index);
  EnsureTerminator();
}

void StyledText::SetTextFormat(const TextFormat& format, int64_t start, int64_t end) {
  if (!allocator_) return;
  // A negative end means the text's end. After the hook, an empty or reversed range, or a start no
  // paragraph holds, changes nothing.
  if (end < 0) end = GetLength();
  OnTextFormatApplying(start, end);
  int64_t o = 0;
  const int64_t found = end > start ? FindParagraph(start, &o) : -1;
  if (found < 0) return;
  int64_t r = end - start;
  for (size_t i = size_t(found); i < paragraphs_.GetSize() && r > 0; ++i, o = 0) {
    Paragraph* p = paragraphs_[i];
    const int64_t units = p->GetLengthWithoutTerminator();
    int64_t partEnd = o + r;
    // Where the range reaches a paragraph's end, its terminator is included and r grows by one, so
    // the terminator does not use up a requested unit. Example: "ab" plus terminator with [0, 2)
    // formats 0 to 3 and leaves r at 0.
    if (partEnd >= units) {
      partEnd = units;
      if (p->HasTerminator()) {
        ++partEnd;
        ++r;
      }
    }
    p->SetTextFormat(allocator_, format, o, partEnd);
    r -= partEnd - o;
  }
  NoteLinks(&format);
}

void StyledText::SetParagraphFormat(const ParagraphFormat& format, int64_t start, int64_t end) {
  // Every paragraph that meets [start, end), the one holding start included; an empty range
  // means the paragraph at start.
  if (end < 0) end = GetLength();
  int64_t o = 0;
  int64_t found = FindParagraph(start, &o);
  // A start at or past the end of the text picks the last paragraph.
  if (found < 0 && paragraphs_.GetSize() && start >= GetLength()) found = int64_t(paragraphs_.GetSize() - 1);
  if (found < 0) return;
  for (size_t i = size_t(found); i < paragraphs_.GetSize(); ++i) {
    Paragraph* p = paragraphs_[i];
    if (i > size_t(found) && p->GetStartPosition() >= end) break;
    p->SetParagraphFormat(allocator_, &format);
  }
}

}  // namespace Calyxa::Orl
