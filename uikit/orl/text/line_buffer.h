#pragma once
// The formatted lines of one text view or static text: one variable-size record per line with
// its glyph entries and a slot array of font handles, colours and images, plus the view
// rectangle and the scroll state. Coordinates are twips. A line comes in a short form for the
// usual case and a long form when a field outgrows the short one.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/text/highlighter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Calyxa::Orl {

class FontHandle;
class ImageDesc;
class LineBuffer;

struct LineGlyph {
  enum Flags : uint16_t {
    Flag_JustifyPoint = 0x0002,
    Flag_WordWrapBreak = 0x0008,
    Flag_SizeInSixteenths = 0x0010,
    Flag_Composition = 0x0020,  // a character of an input method's composition
    Flag_NegativeAdvance = 0x0040,
    Flag_Link = 0x0080,
    Flag_LineEnd = 0x0100,
    Flag_Invisible = 0x0200,
    Flag_Underline = 0x0400,
    Flag_ImageSlot = 0x0800,
    Flag_ColorSlot = 0x1000,
    Flag_FontSlot = 0x2000,
    Flag_HasSlots = 0x4000,
  };

  uint16_t Index;  // 0xffff: no glyph
  uint16_t Advance;  // magnitude, twips
  uint16_t SizeAndCount;  // bits 0-11 size, 12-15 text positions consumed
  uint16_t Flags;

  int32_t GetIndex() const { return Index == 0xffff ? -1 : Index; }
  int32_t GetAdvance() const { return (Flags & Flag_NegativeAdvance) ? -int32_t(Advance) : int32_t(Advance); }
  // Stores the magnitude (up to 0xFFFF) and the sign flag.
  void SetAdvance(int32_t advance) {
    const int64_t magnitude = advance < 0 ? -int64_t(advance) : int64_t(advance);
    Advance = uint16_t(magnitude > 0xFFFF ? 0xFFFF : magnitude);
    Flags = advance < 0 ? uint16_t(Flags | Flag_NegativeAdvance) : uint16_t(Flags & ~Flag_NegativeAdvance);
  }
  // Pixels.
  float GetSize() const;
  // Whole pixels, or sixteenths when the size is below 256 pixels and not whole.
  void SetSize(float pixels);
  unsigned GetCharCount() const { return SizeAndCount >> 12; }
  void SetCharCount(unsigned count) { SizeAndCount = uint16_t((SizeAndCount & 0x0FFF) | ((count & 15) << 12)); }
  // Slot bits count only with Flag_HasSlots.
  unsigned GetSlotCount() const;
};
static_assert(sizeof(LineGlyph) == 8);

// A line record. It has no fields of its own: the bytes behind it are the record.
class Line {
 public:
  enum Header : uint32_t {
    Header_SizeMask = 0x07FFFFFF,
    Header_AlignShift = 27,
    Header_AlignMask = 3u << 27,
    Header_Reordered = 1u << 29,
    Header_OwnsSlots = 1u << 30,
    Header_Short = 1u << 31,
  };
  enum Align : uint8_t { Align_Left = 0, Align_Right = 1, Align_Center = 2 };

  static constexpr uint32_t kShortGlyphs = 30;
  static constexpr uint32_t kLongGlyphs = 42;

  // What the format pass asks before choosing a form.
  static bool NeedsLongForm(uint32_t glyphCount, uint32_t slotCount, int32_t leading, uint32_t height, int32_t width,
                            int64_t textPosition = 0, uint32_t textLength = 0);

  uint32_t GetHeader() const { return Read<uint32_t>(0); }
  void SetHeader(uint32_t header) { Write<uint32_t>(0, header); }
  bool IsShort() const { return (GetHeader() & Header_Short) != 0; }
  uint32_t GetSize() const { return GetHeader() & Header_SizeMask; }
  Align GetAlignment() const { return Align((GetHeader() & Header_AlignMask) >> Header_AlignShift); }
  void SetAlignment(Align align);

  uint32_t GetParagraphId() const { return Read<uint32_t>(IsShort() ? 4 : 28); }
  void SetParagraphId(uint32_t id) { Write<uint32_t>(IsShort() ? 4 : 28, id); }
  uint32_t GetGlyphCount() const { return IsShort() ? Read<uint8_t>(28) : Read<uint32_t>(4); }
  void SetGlyphCount(uint32_t count);
  // -1 when the line has none (0xffffff in the short form).
  int64_t GetTextPosition() const;
  void SetTextPosition(int64_t position);
  uint32_t GetTextLength() const { return IsShort() ? Read<uint32_t>(8) >> 24 : Read<uint32_t>(32); }
  void SetTextLength(uint32_t length);
  int32_t GetX() const { return Read<int32_t>(12); }
  void SetX(int32_t x) { Write<int32_t>(12, x); }
  int32_t GetY() const { return Read<int32_t>(16); }
  void SetY(int32_t y) { Write<int32_t>(16, y); }
  int32_t GetWidth() const { return IsShort() ? int32_t(Read<uint16_t>(20)) : Read<int32_t>(20); }
  void SetWidth(int32_t width);
  uint32_t GetHeight() const { return IsShort() ? Read<uint16_t>(22) : Read<uint32_t>(24); }
  void SetHeight(uint32_t height);
  uint16_t GetModCount() const { return Read<uint16_t>(IsShort() ? 24 : 36); }
  void SetModCount(uint16_t count) { Write<uint16_t>(IsShort() ? 24 : 36, count); }
  uint32_t GetAscent() const { return Read<uint16_t>(IsShort() ? 26 : 38); }
  void SetAscent(uint32_t ascent);
  // As stored, signed.
  int32_t GetRawLeading() const { return IsShort() ? int32_t(Read<int8_t>(29)) : int32_t(Read<int16_t>(40)); }
  // Negative leading reads as 0.
  int32_t GetLeading() const { return GetRawLeading() < 0 ? 0 : GetRawLeading(); }
  void SetLeading(int32_t leading);

  LineGlyph* GetGlyphs() { return reinterpret_cast<LineGlyph*>(Bytes() + (IsShort() ? kShortGlyphs : kLongGlyphs)); }
  const LineGlyph* GetGlyphs() const {
    return reinterpret_cast<const LineGlyph*>(Bytes() + (IsShort() ? kShortGlyphs : kLongGlyphs));
  }
  uint64_t* GetSlots();
  const uint64_t* GetSlots() const { return const_cast<Line*>(this)->GetSlots(); }
  // The last glyph ends the paragraph or the text and consumes a character.
  bool EndsWithLineEnd() const;
  // Releases the counted slots when the record owns them; the glyph count becomes 0.
  void ReleaseSlots();

  // Slot values.
  static FontHandle* SlotFont(uint64_t slot) { return reinterpret_cast<FontHandle*>(uintptr_t(slot)); }
  static ImageDesc* SlotImage(uint64_t slot) { return reinterpret_cast<ImageDesc*>(uintptr_t(slot)); }
  static uint32_t SlotColor(uint64_t slot) { return uint32_t(slot); }
  // Counted slots take their own reference.
  static uint64_t MakeFontSlot(FontHandle* handle);
  static uint64_t MakeImageSlot(ImageDesc* image);
  static uint64_t MakeColorSlot(uint32_t argb) { return argb; }

 private:
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(this); }
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }
  template <class T>
  T Read(size_t offset) const {
    T value;
    std::memcpy(&value, Bytes() + offset, sizeof value);
    return value;
  }
  template <class T>
  void Write(size_t offset, T value) {
    std::memcpy(Bytes() + offset, &value, sizeof value);
  }
};

// Walks the glyphs of one line and tells, for each, the font handle, colour, image, underline
// and highlight background that apply. Holds its own references to the font handle and image.
class GlyphIterator {
 public:
  // `end`: the text position where highlighting stops (the end of the text).
  GlyphIterator(const Line* line, const Highlighter* highlighter, uint64_t end = uint64_t(-1));
  GlyphIterator(const GlyphIterator&) = delete;
  GlyphIterator& operator=(const GlyphIterator&) = delete;
  ~GlyphIterator();

  bool IsFinished() const { return glyph_ == end_; }
  const LineGlyph& GetGlyph() const { return *glyph_; }
  FontHandle* GetFontHandle() const { return fontHandle_; }
  ImageDesc* GetImage() const { return image_; }
  uint32_t GetFormatColor() const { return formatColor_; }
  uint32_t GetColor() const { return color_; }
  uint32_t GetUnderlineColor() const { return underlineColor_; }
  uint8_t GetUnderlineStyle() const { return underlineStyle_; }
  uint32_t GetBackgroundColor() const { return backgroundColor_; }
  void Next();
  // Drops the references early.
  void Release();

 private:
  void Resolve();

  const LineGlyph* glyph_;
  const LineGlyph* end_;
  const uint64_t* slot_;
  Highlighter::PositionIterator positions_;
  bool highlighting_;
  FontHandle* fontHandle_ = nullptr;
  ImageDesc* image_ = nullptr;
  uint32_t formatColor_ = 0;
  uint32_t color_ = 0;
  uint32_t underlineColor_ = 0;
  uint32_t backgroundColor_ = 0;
  uint8_t underlineStyle_ = 0;
  unsigned pending_ = 0;
};

// A line found by a lookup; Buffer is null when nothing was found.
struct LinePosition {
  const LineBuffer* Buffer = nullptr;
  uint32_t Index = 0;
  uint32_t Reserved = 0;
  bool NoCulling = false;
};

class LineBuffer {
 public:
  enum Flags : uint8_t { Flag_ScrollChanged = 0x01, Flag_NoCulling = 0x04, Flag_TextFits = 0x20 };

  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { Destroy(); }

  static uint32_t LineSize(uint32_t glyphCount, uint32_t slotCount, bool longForm) {
    return 8 * slotCount + 8 * glyphCount + (longForm ? 48 : 32);
  }
  // A zeroed record of `size` bytes that owns its slots; null when the heap refuses.
  Line* AllocLine(uint32_t size, bool longForm);
  void FreeLine(Line* line);
  // A new record inserted at index (later lines move up); null, with nothing changed, when the
  // heap refuses or the index is past the end.
  Line* InsertLine(uint32_t index, uint32_t glyphCount, uint32_t slotCount, bool longForm);
  void RemoveLines(uint32_t first, uint32_t count);
  void Destroy();

  uint32_t GetLineCount() const { return uint32_t(lines_.GetSize()); }
  size_t GetCapacity() const { return lines_.GetCapacity(); }
  Line* GetLine(uint32_t index) const { return index < lines_.GetSize() ? lines_[index] : nullptr; }

  uint32_t GetFirstVisibleLine() const { return firstVisible_; }
  void SetFirstVisibleLine(uint32_t n) {
    firstVisible_ = n;
    flags_ |= Flag_ScrollChanged;
  }
  uint32_t GetHScroll() const { return hScroll_; }
  void SetHScroll(uint32_t twips) { hScroll_ = twips; }
  const Render::RectF& GetViewRect() const { return viewRect_; }
  void SetViewRect(const Render::RectF& rect) { viewRect_ = rect; }
  uint8_t GetFlags() const { return flags_; }
  void SetFlags(uint8_t flags) { flags_ = flags; }
  bool IsNoCulling() const { return (flags_ & Flag_NoCulling) != 0; }
  bool TextFits() const { return (flags_ & Flag_TextFits) != 0; }
  // Kept for the format pass.
  uint32_t GetFormatMark() const { return formatMark_; }
  void SetFormatMark(uint32_t mark) { formatMark_ = mark; }

  int32_t GetVScrollOffset() const;
  uint32_t GetMinLineHeight() const;

  LinePosition FindLineByY(float y) const;
  LinePosition FindLineAtPoint(float x, float y) const;
  LinePosition FindLineByTextPos(int64_t position) const;

  // The first visible line counts while its top is inside the view (plus 20 twips), a later one
  // while its bottom is.
  bool IsLineVisible(uint32_t index, float yOffset) const;
  bool FirstLineCrossesBottom(float yOffset) const;

  // Not counted: the line's slot keeps it alive.
  FontHandle* GetFirstFontHandle() const;
  void Scale(float factor);

 private:
  LinePosition Found(uint32_t index) const;
  uint32_t RowStart(float y, bool* found) const;

  ArrayBuf<Line*> lines_;
  uint32_t firstVisible_ = 0;
  Render::RectF viewRect_;
  uint32_t hScroll_ = 0;
  uint8_t flags_ = 0;
  uint32_t formatMark_ = uint32_t(-1);
};

}  // namespace Calyxa::Orl
