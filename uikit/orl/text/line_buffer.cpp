/*
 * Stores laid-out text lines as variable-size records and finds, walks, releases and scales them.
 * Each Line record has a 32-byte short header or a 48-byte long one, then 8 bytes per glyph, then
 * 8-byte slots; a glyph whose flags call for slots consumes a font, colour and image slot in that
 * order, and font and image slots hold counted pointers. LineBuffer keeps an array of record
 * pointers in line order, allocating each zeroed record in InsertLine and releasing its slots
 * before freeing it. GlyphIterator walks one line's glyphs, carrying the current font and colour
 * across glyphs and merging highlighter state by text position.
 */
#include "uikit/orl/text/line_buffer.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/image_desc.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

// LineGlyph

float LineGlyph::GetSize() const {
  // The low 12 bits hold the size, in whole pixels or, with the flag, in sixteenths of a pixel.
  const float size = float(SizeAndCount & 0x0FFF);
  return (Flags & Flag_SizeInSixteenths) ? size / 16.0f : size;
}

void LineGlyph::SetSize(float pixels) {
  // Negative sizes and NaN, which fails the comparison, are stored as zero.
  if (!(pixels > 0)) pixels = 0;
  const float sixteenths = std::floor(pixels * 16.0f);
  uint32_t stored;
  // Fractional sizes under 256 px keep sixteenths: 12.5 gives 200 with the flag set and reads back
  // as 12.5. Whole sizes such as 12 store 12, and anything from 4095 up is clamped to 0x0FFF.
  if (pixels < 256.0f && std::fmod(sixteenths, 16.0f) != 0) {
    stored = uint32_t(sixteenths);
    Flags = uint16_t(Flags | Flag_SizeInSixteenths);
  } else {
    stored = pixels >= 4095.0f ? 0x0FFF : uint32_t(pixels);
    Flags = uint16_t(Flags & ~Flag_SizeInSixteenths);
  }
  // Only the low 12 bits change; the top four bits of the word are kept.
  SizeAndCount = uint16_t((SizeAndCount & 0xF000) | (stored & 0x0FFF));
}

unsigned LineGlyph::GetSlotCount() const {
  // With no slot flag set a glyph owns no slots, whatever its kind bits say.
  if (!(Flags & Flag_HasSlots)) return 0;
  return ((Flags & Flag_FontSlot) ? 1u : 0u) + ((Flags & Flag_ColorSlot) ? 1u : 0u) + ((Flags & Flag_ImageSlot) ? 1u : 0u);
}

// Line

bool Line::NeedsLongForm(uint32_t glyphCount, uint32_t slotCount, int32_t leading, uint32_t height, int32_t width,
                         int64_t textPosition, uint32_t textLength) {
  // The short form's position has 24 bits (all ones meaning none) and its length 8: a line past
  // them would come back at another place.
  return glyphCount > 255 || slotCount > 255 || leading < -128 || leading > 127 || height > 65535 || width > 65535 ||
         width < 0 || textPosition >= 0xFFFFFF || textLength > 255;
}

// Only the alignment bits of the header change; size and form bits are kept.
void Line::SetAlignment(Align align) {
  SetHeader((GetHeader() & ~uint32_t(Header_AlignMask)) | ((uint32_t(align) << Header_AlignShift) & Header_AlignMask));
}

void Line::SetGlyphCount(uint32_t count) {
  if (IsShort()) {
    // The short form has one byte for the count, so it is clamped to 255; NeedsLongForm decides
    // the form before this.
    Write<uint8_t>(28, uint8_t(count > 255 ? 255 : count));
  } else {
    Write<uint32_t>(4, count);
  }
}

int64_t Line::GetTextPosition() const {
  if (!IsShort()) return Read<uint32_t>(8);
  // Short records share one word between the position, in the low 24 bits, and the length, in the
  // top 8; 0xFFFFFF reads back as -1, meaning no position.
  const uint32_t position = Read<uint32_t>(8) & 0xFFFFFF;
  return position == 0xFFFFFF ? -1 : int64_t(position);
}

void Line::SetTextPosition(int64_t position) {
  if (IsShort()) {
    const uint32_t low = position < 0 ? 0xFFFFFF : uint32_t(position) & 0xFFFFFF;
    // The top byte holds the text length, so it is kept when the position is written.
    Write<uint32_t>(8, (Read<uint32_t>(8) & 0xFF000000u) | low);
  } else {
    Write<uint32_t>(8, uint32_t(position));
  }
}

void Line::SetTextLength(uint32_t length) {
  if (IsShort()) {
    // Lengths over 255 clamp to 255 while the position bits are kept.
    Write<uint32_t>(8, (Read<uint32_t>(8) & 0xFFFFFF) | ((length > 255 ? 255u : length) << 24));
  } else {
    Write<uint32_t>(32, length);
  }
}

void Line::SetWidth(int32_t width) {
  if (IsShort()) {
    // The short form's 16-bit width clamps to 0 to 65535; a negative width becomes 0.
    Write<uint16_t>(20, uint16_t(width < 0 ? 0 : width > 0xFFFF ? 0xFFFF : width));
  } else {
    Write<int32_t>(20, width);
  }
}

void Line::SetHeight(uint32_t height) {
  if (IsShort()) {
    Write<uint16_t>(22, uint16_t(height > 0xFFFF ? 0xFFFF : height));
  } else {
    Write<uint32_t>(24, height);
  }
}

// The ascent is clamped to 16 bits in both forms; only its offset differs.
void Line::SetAscent(uint32_t ascent) { Write<uint16_t>(IsShort() ? 26 : 38, uint16_t(ascent > 0xFFFF ? 0xFFFF : ascent)); }

void Line::SetLeading(int32_t leading) {
  if (IsShort()) {
    Write<int8_t>(29, int8_t(leading < -128 ? -128 : leading > 127 ? 127 : leading));
  } else {
    Write<int16_t>(40, int16_t(leading < -32768 ? -32768 : leading > 32767 ? 32767 : leading));
  }
}

uint64_t* Line::GetSlots() {
  const uintptr_t after = reinterpret_cast<uintptr_t>(GetGlyphs() + GetGlyphCount());
  // Slots start at the first 8-byte boundary after the last glyph, so an address ending in 0x4
  // moves up to the next multiple of 8.
  return reinterpret_cast<uint64_t*>((after + 7) & ~uintptr_t(7));
}

bool Line::EndsWithLineEnd() const {
  const uint32_t n = GetGlyphCount();
  if (n == 0) return false;
  const LineGlyph& last = GetGlyphs()[n - 1];
  // A line-end glyph with no characters does not count as an ending.
  return (last.Flags & LineGlyph::Flag_LineEnd) && last.GetCharCount() != 0;
}

void Line::ReleaseSlots() {
  // Records without the ownership bit hold no references, so there is nothing to drop.
  if (!(GetHeader() & Header_OwnsSlots)) return;
  const LineGlyph* glyphs = GetGlyphs();
  const uint64_t* slot = GetSlots();
  const uint32_t n = GetGlyphCount();
  // Slots are read in the same glyph order and font, colour, image order that
  // GlyphIterator::Resolve uses; a colour slot holds no reference and is only stepped over.
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t flags = glyphs[i].Flags;
    if (!(flags & LineGlyph::Flag_HasSlots)) continue;
    if (flags & LineGlyph::Flag_FontSlot) {
      if (FontHandle* handle = SlotFont(*slot)) handle->Release();
      ++slot;
    }
    if (flags & LineGlyph::Flag_ColorSlot) ++slot;
    if (flags & LineGlyph::Flag_ImageSlot) {
      if (ImageDesc* image = SlotImage(*slot)) image->Release();
      ++slot;
    }
  }
  // A zero glyph count makes a second call walk no glyphs, so no reference is released twice.
  SetGlyphCount(0);
}

uint64_t Line::MakeFontSlot(FontHandle* handle) {
  // The slot takes its own reference, which ReleaseSlots drops when the record goes.
  if (handle) handle->AddRef();
  return uint64_t(reinterpret_cast<uintptr_t>(handle));
}

uint64_t Line::MakeImageSlot(ImageDesc* image) {
  if (image) image->AddRef();
  return uint64_t(reinterpret_cast<uintptr_t>(image));
}

// GlyphIterator

GlyphIterator::GlyphIterator(const Line* line, const Highlighter* highlighter, uint64_t end)
    : glyph_(line->GetGlyphs()),
      end_(line->GetGlyphs() + line->GetGlyphCount()),
      slot_(line->GetSlots()),
      highlighting_(highlighter != nullptr) {
  if (highlighter) {
    const int64_t position = line->GetTextPosition();
    // A line without a text position starts the highlighter at the largest uint64_t value.
    positions_ = Highlighter::PositionIterator(highlighter, position < 0 ? uint64_t(-1) : uint64_t(position), end);
  }
  // Resolves the first glyph right away, so its font, colour and image are ready before the first
  // Next.
  Resolve();
}

GlyphIterator::~GlyphIterator() { Release(); }

void GlyphIterator::Release() {
  if (image_) image_->Release();
  image_ = nullptr;
  if (fontHandle_) fontHandle_->Release();
  fontHandle_ = nullptr;
}

void GlyphIterator::Next() {
  if (glyph_ == end_) return;
  // pending_ keeps the character count of the glyph left behind until it is used, and is only
  // refilled once it is zero.
  if (pending_ == 0) pending_ = glyph_->GetCharCount();
  ++glyph_;
  // The highlight position moves only when a glyph with characters follows, so glyphs without
  // characters stay on the state of the text before them. Example: glyphs of 3, 0 and 2 characters
  // advance by 3 only on reaching the third.
  if (glyph_ != end_ && glyph_->GetCharCount() > 0 && pending_ != 0 && highlighting_ && !positions_.IsAtEnd()) {
    positions_.Advance(pending_);
    pending_ = 0;
  }
  Resolve();
}

void GlyphIterator::Resolve() {
  // The image belongs to a single glyph, while the font handle and colours carry over until
  // another slot replaces them.
  if (image_) image_->Release();
  image_ = nullptr;
  if (glyph_ == end_) return;
  const LineGlyph& g = *glyph_;
  if (g.Flags & LineGlyph::Flag_HasSlots) {
    if (g.Flags & LineGlyph::Flag_FontSlot) {
      // A glyph carries a font slot only when the font changes; the handle then stays referenced
      // for the glyphs after it.
      FontHandle* handle = Line::SlotFont(*slot_++);
      if (handle) handle->AddRef();
      if (fontHandle_) fontHandle_->Release();
      fontHandle_ = handle;
    }
    if (g.Flags & LineGlyph::Flag_ColorSlot) formatColor_ = color_ = Line::SlotColor(*slot_++);
    if (g.Flags & LineGlyph::Flag_ImageSlot) {
      image_ = Line::SlotImage(*slot_++);
      if (image_) image_->AddRef();
    }
  }
  if (g.Flags & LineGlyph::Flag_Underline) {
    underlineStyle_ = 1;
    // The underline takes the colour in force before any highlight is applied.
    underlineColor_ = color_;
  } else {
    underlineStyle_ = 0;
  }
  if (!highlighting_ || positions_.IsAtEnd()) {
    backgroundColor_ = 0;
    return;
  }
  // The format colour is restored for each glyph, so a highlight's text colour does not carry into
  // the next glyph.
  color_ = formatColor_;
  // Glyphs without characters that are not word-wrap breaks skip the highlight lookup, keeping the
  // background already set.
  if (g.GetCharCount() == 0 && !(g.Flags & LineGlyph::Flag_WordWrapBreak)) return;
  const HighlightState& state = positions_.GetState();
  if (state.Flags & HighlightDesc::Flag_TextColor) color_ = state.TextColor;
  if (state.Flags & HighlightDesc::Flag_UnderlineStyleMask) underlineStyle_ = state.Flags & HighlightDesc::Flag_UnderlineStyleMask;
  underlineColor_ = (state.Flags & HighlightDesc::Flag_UnderlineColor) ? state.UnderlineColor : color_;
  backgroundColor_ = (state.Flags & HighlightDesc::Flag_Background) ? state.BackgroundColor : 0;
}

// LineBuffer

Line* LineBuffer::AllocLine(uint32_t size, bool longForm) {
  // A record must hold at least the empty header of its form, and its size must fit in the
  // header's size bits.
  if (size < LineSize(0, 0, longForm) || size > Line::Header_SizeMask) return nullptr;
  MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
  // Allocates from the heap that holds this buffer when there is one, 8-byte aligned as the slots
  // need.
  void* memory = heap ? heap->Alloc(size, 8) : GlobalHeap->Alloc(size, 8);
  if (!memory) return nullptr;
  // Every field starts at zero, glyphs and slots too, so that a record released before the
  // format pass filled it finds nothing to release.
  std::memset(memory, 0, size);
  Line* line = new (memory) Line;
  // The header records the size, the ownership of slot references and the short-form bit.
  line->SetHeader(size | Line::Header_OwnsSlots | (longForm ? 0u : uint32_t(Line::Header_Short)));
  return line;
}

void LineBuffer::FreeLine(Line* line) {
  if (!line) return;
  // Slot references are dropped before the memory goes.
  line->ReleaseSlots();
  GlobalHeap->Free(line);
}

Line* LineBuffer::InsertLine(uint32_t index, uint32_t glyphCount, uint32_t slotCount, bool longForm) {
  const size_t n = lines_.GetSize();
  if (index > n) return nullptr;
  // The short form cannot count more than 255 glyphs or slots, so such a line is refused rather
  // than clamped.
  if (!longForm && (glyphCount > 255 || slotCount > 255)) return nullptr;
  // Example: 10 glyphs and 2 slots in the short form take 8 * 2 + 8 * 10 + 32 = 128 bytes.
  const uint64_t size = 8 * uint64_t(slotCount) + 8 * uint64_t(glyphCount) + (longForm ? 48 : 32);
  if (size > Line::Header_SizeMask) return nullptr;
  Line* line = AllocLine(uint32_t(size), longForm);
  if (!line) return nullptr;
  line->SetGlyphCount(glyphCount);
  if (!lines_.Resize(n + 1)) {
    // The new record holds no slot references yet, so it is freed without releasing any.
    GlobalHeap->Free(line);
    return nullptr;
  }
  Line** data = lines_.GetData();
  // Shifts the pointers at and after index up by one to open the gap for the new record.
  std::memmove(static_cast<void*>(data + index + 1), data + index, (n - index) * sizeof(Line*));
  data[index] = line;
  return line;
}

void LineBuffer::RemoveLines(uint32_t first, uint32_t count) {
  const size_t n = lines_.GetSize();
  if (first >= n || count == 0) return;
  // A count past the end is cut to the lines that remain.
  if (count > n - first) count = uint32_t(n - first);
  Line** data = lines_.GetData();
  for (uint32_t i = first; i < first + count; ++i) FreeLine(data[i]);
  std::memmove(static_cast<void*>(data + first), data + first + count, (n - first - count) * sizeof(Line*));
  // Removing every line frees the array's storage; a partial removal only shortens it.
  if (count == n && lines_.GetCapacity() > 1) {
    lines_.Clear();
  } else {
    lines_.Truncate(n - count);
  }
}

void LineBuffer::Destroy() {
  // Marks the scroll state as changed so the loss of every line is noticed.
  flags_ |= Flag_ScrollChanged;
  RemoveLines(0, GetLineCount());
  lines_.Clear();
}

int32_t LineBuffer::GetVScrollOffset() const {
  // Zero when the first visible line is the first one or lies out of range.
  if (firstVisible_ == 0 || firstVisible_ >= lines_.GetSize()) return 0;
  return lines_[firstVisible_]->GetY() - lines_[0]->GetY();
}

uint32_t LineBuffer::GetMinLineHeight() const {
  if (lines_.GetSize() == 0) return 0;
  // An empty buffer reports zero; otherwise the least height over all lines.
  uint32_t least = lines_[0]->GetHeight();
  for (size_t i = 1; i < lines_.GetSize(); ++i) {
    if (lines_[i]->GetHeight() < least) least = lines_[i]->GetHeight();
  }
  return least;
}

LinePosition LineBuffer::Found(uint32_t index) const {
  LinePosition p;
  p.Buffer = this;
  p.Index = index;
  p.NoCulling = IsNoCulling();
  return p;
}

// The first line of the row whose lines start at or above y and whose last one starts nearest.
uint32_t LineBuffer::RowStart(float y, bool* found) const {
  const uint32_t n = GetLineCount();
  *found = false;
  if (n == 0) return 0;
  // Binary search for the first line below y, so that lo - 1 is the last line whose top is at or
  // above y; this needs lines in order of Y.
  uint32_t lo = 0, hi = n;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (float(lines_[mid]->GetY()) <= y) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  uint32_t index = lo == 0 ? 0 : lo - 1;
  if (index >= n) index = n - 1;
  const Line* line = lines_[index];
  const float top = float(line->GetY());
  // The row spans its height plus leading, which may be negative: y 5 on a line at 0 with height
  // 18 and leading 2 lies within [0, 20).
  const float bottom = top + float(int64_t(line->GetHeight()) + line->GetRawLeading());
  if (!(top <= y && y < bottom)) return 0;
  while (index > 0 && lines_[index - 1]->GetY() == line->GetY()) --index;
  *found = true;
  return index;
}

LinePosition LineBuffer::FindLineByY(float y) const {
  bool found;
  const uint32_t index = RowStart(y, &found);
  return found ? Found(index) : LinePosition{};
}

LinePosition LineBuffer::FindLineAtPoint(float x, float y) const {
  bool found;
  uint32_t index = RowStart(y, &found);
  if (!found) return LinePosition{};
  const int32_t rowY = lines_[index]->GetY();
  // Scans only the lines of the found row, returning the first whose [X, X + width) holds x.
  for (; index < lines_.GetSize() && lines_[index]->GetY() == rowY; ++index) {
    const Line* line = lines_[index];
    if (float(line->GetX()) <= x && x < float(int64_t(line->GetX()) + line->GetWidth())) return Found(index);
  }
  return LinePosition{};
}

LinePosition LineBuffer::FindLineByTextPos(int64_t position) const {
  // The first line that reaches the position: a caret just after a line's last character
  // belongs to that line.
  const uint32_t n = GetLineCount();
  uint32_t lo = 0, hi = n;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const Line* line = lines_[mid];
    // Example: lines at 0 with length 5 and at 5 with length 3: position 5 finds the first line, 6
    // the second.
    if (line->GetTextPosition() + int64_t(line->GetTextLength()) < position) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // A position before the found line's start matches no line.
  if (lo < n && lines_[lo]->GetTextPosition() <= position) return Found(lo);
  return LinePosition{};
}

bool LineBuffer::IsLineVisible(uint32_t index, float yOffset) const {
  const Line* line = GetLine(index);
  if (!line) return false;
  // The view's height plus 20 pixels is the limit; the first visible line only needs its top
  // inside it, the others their whole height.
  const float limit = viewRect_.y2 - viewRect_.y1 + 20.0f;
  const float top = float(line->GetY()) + yOffset;
  if (index == firstVisible_) return top <= limit;
  return top + float(line->GetHeight()) <= limit;
}

bool LineBuffer::FirstLineCrossesBottom(float yOffset) const {
  const Line* line = GetLine(firstVisible_);
  // A line of zero width or height never counts as crossing.
  if (!line || line->GetWidth() == 0 || line->GetHeight() == 0) return false;
  const float limit = viewRect_.y2 - viewRect_.y1 + 20.0f;
  const float top = float(line->GetY()) + yOffset;
  return top <= limit && limit < top + float(line->GetHeight());
}

// Returns the first font slot in line and glyph order without adding a reference, so the caller
// must not release it.
FontHandle* LineBuffer::GetFirstFontHandle() const {
  for (size_t i = 0; i < lines_.GetSize(); ++i) {
    const Line* line = lines_[i];
    const LineGlyph* glyphs = line->GetGlyphs();
    const uint64_t* slot = line->GetSlots();
    for (uint32_t k = 0; k < line->GetGlyphCount(); ++k) {
      const uint16_t flags = glyphs[k].Flags;
      if (!(flags & LineGlyph::Flag_HasSlots)) continue;
      if (flags & LineGlyph::Flag_FontSlot) return Line::SlotFont(*slot);
      // Skips the glyph's slots by their count, keeping the walk in step with the slot order.
      slot += glyphs[k].GetSlotCount();
    }
  }
  return nullptr;
}

void LineBuffer::Scale(float factor) {
  for (size_t i = 0; i < lines_.GetSize(); ++i) {
    Line* line = lines_[i];
    // Every value is scaled and truncated by the int cast: a width of 101 at factor 0.5 becomes
    // 50, and each setter clamps to what the record's form can hold.
    line->SetLeading(int32_t(float(line->GetRawLeading()) * factor));
    line->SetWidth(int32_t(float(line->GetWidth()) * factor));
    line->SetHeight(uint32_t(float(line->GetHeight()) * factor));
    line->SetAscent(uint32_t(float(line->GetAscent()) * factor));
    line->SetX(int32_t(float(line->GetX()) * factor));
    line->SetY(int32_t(float(line->GetY()) * factor));
    LineGlyph* glyphs = line->GetGlyphs();
    for (uint32_t k = 0; k < line->GetGlyphCount(); ++k) {
      LineGlyph& g = glyphs[k];
      g.SetAdvance(int32_t(float(g.GetAdvance()) * factor));
      g.SetSize(g.GetSize() * factor);
    }
  }
  flags_ |= Flag_ScrollChanged;
}

}  // namespace Calyxa::Orl
