/*
 * Turns laid-out text lines into a packed stream of fixed-size drawing records and freezes that
 * stream into a reference-counted layout. Build walks the visible lines glyph by glyph, culls
 * glyphs outside the view horizontally, and writes records through the Builder: line starts,
 * colour and font changes, merged underline runs and background rectangles, then each glyph. Each
 * Builder call appends a zeroed record whose first byte is its type and lists every non-null font,
 * image and handle once. The TextLayout constructor copies records and lists into one block and
 * references each pointer until the destructor releases it.
 */
#include "uikit/orl/text/text_layout.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/render/image/image.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

using Render::RectF;

namespace {

// Indexed by RecordType; each size covers the last field written, e.g. an underline has its argb
// at offset 16, giving 20 bytes, and an image its advance at 28, giving 32.
constexpr uint8_t kRecordSizes[TextLayout::Record_TypeCount] = {8, 8, 12, 12, 16, 24, 20, 24, 32, 16};

// Records are packed back to back with sizes such as 12 and 20, so a field can fall at any
// alignment; memcpy writes it without an aligned store.
template <class T>
void Put(uint8_t* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

void PutRect(uint8_t* record, size_t offset, const RectF& r) {
  Put(record, offset, r.x1);
  Put(record, offset + 4, r.y1);
  Put(record, offset + 8, r.x2);
  Put(record, offset + 12, r.y2);
}

// Highlighter styles 2-6 become the layout's 1-5; the plain underline and anything else is 0.
uint16_t LayoutUnderlineStyle(uint8_t style) { return style >= 2 && style <= 6 ? uint16_t(style - 1) : uint16_t(0); }

}  // namespace

size_t TextLayout::RecordSize(uint8_t type) { return type < Record_TypeCount ? kRecordSizes[type] : 0; }

template <class T, size_t N>
TextLayout::InlineArray<T, N>::~InlineArray() {
  if (data_ != inline_) GlobalHeap->Free(data_);
}

// Doubles the capacity until the new entries fit: with capacity 1024, size 1020 and count 12 it
// allocates 2048. Entries move by memcpy, so T must be trivially copyable. The returned slots
// already count in the size.
template <class T, size_t N>
T* TextLayout::InlineArray<T, N>::Grow(size_t count) {
  size_t capacity = capacity_ * 2;
  while (capacity - size_ < count) capacity *= 2;
  MemoryHeap* heap = heap_ ? heap_ : GlobalHeap;
  T* fresh = static_cast<T*>(heap->Alloc(capacity * sizeof(T)));
  if (!fresh) return nullptr;
  std::memcpy(fresh, data_, size_ * sizeof(T));
  if (data_ != inline_) GlobalHeap->Free(data_);
  data_ = fresh;
  capacity_ = capacity;
  T* at = data_ + size_;
  size_ += count;
  return at;
}

template <class T, size_t N>
bool TextLayout::InlineArray<T, N>::Append(const T* values, size_t count) {
  T* at = Extend(count);
  if (!at) return false;
  std::memcpy(at, values, count * sizeof(T));
  return true;
}

// The header's inline members call these; an optimised build keeps no copy of a template it
// inlined everywhere here, so every array the builder holds is instantiated once.
template class TextLayout::InlineArray<uint8_t, 1024>;
template class TextLayout::InlineArray<FontResource*, 32>;
template class TextLayout::InlineArray<Render::Image*, 32>;
template class TextLayout::InlineArray<FontHandle*, 32>;

// Builder

TextLayout::Builder::Builder(MemoryHeap* heap)
    : Filter(TextFilterDesc::MakeDefault()), stream_(heap), fonts_(heap), images_(heap), handles_(heap) {}

TextLayout::Builder::~Builder() = default;

// Zeroing makes unwritten bytes, such as bytes 1-3 of a colour record, read as zero. On a null
// return each caller writes nothing, so that record is simply missing.
uint8_t* TextLayout::Builder::Append(uint8_t type) {
  const size_t size = RecordSize(type);
  uint8_t* record = stream_.Extend(size);
  if (!record) return nullptr;
  std::memset(record, 0, size);
  record[0] = type;
  return record;
}

namespace {

// Linear search keeps each pointer once in order of first use; null pointers are never listed, so
// the constructor can call AddRef on every entry.
template <class List, class T>
void AddOnce(List* list, T* value) {
  if (!value) return;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    if (list->GetData()[i] == value) return;
  }
  list->Append(&value, 1);
}

}  // namespace

void TextLayout::Builder::AddGlyph(uint16_t index, float advance, bool invisible, bool bold, bool italic) {
  uint8_t* r = Append(Record_Glyph);
  if (!r) return;
  r[1] = uint8_t((invisible ? Glyph_Invisible : 0) | (bold ? Glyph_FauxBold : 0) | (italic ? Glyph_FauxItalic : 0));
  Put(r, 2, index);
  Put(r, 4, advance);
}

void TextLayout::Builder::SetColor(uint32_t argb) {
  if (uint8_t* r = Append(Record_Color)) Put(r, 4, argb);
}

void TextLayout::Builder::SetFrameColors(uint32_t first, uint32_t second) {
  if (uint8_t* r = Append(Record_FrameColors)) {
    Put(r, 4, first);
    Put(r, 8, second);
  }
}

void TextLayout::Builder::SetLineStart(float x, float baselineY) {
  if (uint8_t* r = Append(Record_LineStart)) {
    Put(r, 4, x);
    Put(r, 8, baselineY);
  }
}

// The Font record is written even for a null font, which then carries a null pointer but is not
// added to the font list.
void TextLayout::Builder::SetFont(FontResource* font, float size) {
  if (uint8_t* r = Append(Record_Font)) {
    Put(r, 4, size);
    Put(r, 8, font);
  }
  AddOnce(&fonts_, font);
  currentFont_ = font;
  Font* glyphs = font ? font->GetFont() : nullptr;
  const float nominal = glyphs ? glyphs->GetNominalGlyphHeight() : 0;
  // Example: size 20 over a nominal height of 10 gives 2; a null font or a nominal height of zero
  // or below gives 1.
  currentScale_ = nominal > 0 ? size / nominal : 1.0f;
}

void TextLayout::Builder::AddBackground(const RectF& rect, uint32_t argb) {
  if (uint8_t* r = Append(Record_Background)) {
    Put(r, 4, argb);
    PutRect(r, 8, rect);
  }
}

void TextLayout::Builder::AddUnderline(float x, float y, float length, uint16_t style, uint32_t argb) {
  if (uint8_t* r = Append(Record_Underline)) {
    Put(r, 2, style);
    Put(r, 4, x);
    Put(r, 8, y);
    Put(r, 12, length);
    Put(r, 16, argb);
  }
}

void TextLayout::Builder::AddCursor(const RectF& rect, uint32_t argb) {
  if (uint8_t* r = Append(Record_Cursor)) {
    Put(r, 4, argb);
    PutRect(r, 8, rect);
  }
}

void TextLayout::Builder::AddImage(Render::Image* image, float scaleX, float scaleY, float baselineOffset,
                                   float advance) {
  if (uint8_t* r = Append(Record_Image)) {
    Put(r, 8, image);
    Put(r, 16, scaleX);
    Put(r, 20, scaleY);
    Put(r, 24, baselineOffset);
    Put(r, 28, advance);
  }
  AddOnce(&images_, image);
}

void TextLayout::Builder::SetFontHandle(FontHandle* handle) {
  if (uint8_t* r = Append(Record_FontHandle)) Put(r, 8, handle);
  AddOnce(&handles_, handle);
}

// TextLayout

TextLayout::TextLayout(const Builder& builder)
    : filter_(builder.Filter), viewRect_(builder.ViewRect), clipRect_(builder.ClipRect) {
  // Rounds the stream up to a multiple of 8 so the pointer table after it is aligned, e.g. 44
  // bytes become 48.
  const size_t streamBytes = (builder.GetRecordsSize() + 7) & ~size_t(7);
  const size_t pointers = builder.GetFontCount() + builder.GetImageCount() + builder.GetFontHandleCount();
  const size_t bytes = streamBytes + pointers * sizeof(void*);
  if (bytes == 0) return;
  MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
  block_ = static_cast<uint8_t*>(heap ? heap->Alloc(bytes, 8) : GlobalHeap->Alloc(bytes, 8));
  // On a refused allocation the counts stay zero, so nothing is referenced and the destructor
  // releases nothing.
  if (!block_) return;
  std::memset(block_, 0, bytes);
  std::memcpy(block_, builder.GetRecords(), builder.GetRecordsSize());
  recordsSize_ = builder.GetRecordsSize();
  // The table holds fonts, then images, then handles, back to back; each slice starts where the
  // previous count ends.
  void** table = reinterpret_cast<void**>(block_ + streamBytes);
  fonts_ = reinterpret_cast<FontResource**>(table);
  fontCount_ = uint32_t(builder.GetFontCount());
  for (uint32_t i = 0; i < fontCount_; ++i) {
    fonts_[i] = builder.GetFont(i);
    fonts_[i]->AddRef();
  }
  images_ = reinterpret_cast<Render::Image**>(table + fontCount_);
  imageCount_ = uint32_t(builder.GetImageCount());
  for (uint32_t i = 0; i < imageCount_; ++i) {
    images_[i] = builder.GetImage(i);
    images_[i]->AddRef();
  }
  handles_ = reinterpret_cast<FontHandle**>(table + fontCount_ + imageCount_);
  handleCount_ = uint32_t(builder.GetFontHandleCount());
  for (uint32_t i = 0; i < handleCount_; ++i) {
    handles_[i] = builder.GetFontHandle(i);
    handles_[i]->AddRef();
  }
}

TextLayout::~TextLayout() {
  for (uint32_t i = 0; i < fontCount_; ++i) fonts_[i]->Release();
  for (uint32_t i = 0; i < imageCount_; ++i) images_[i]->Release();
  for (uint32_t i = 0; i < handleCount_; ++i) handles_[i]->Release();
  GlobalHeap->Free(block_);
}

// Null also comes back exactly at the stream's end or when a record would run past it. A reader
// starts at GetRecords and feeds each returned pointer back until null.
const uint8_t* TextLayout::ReadRecord(const uint8_t* position, uint8_t* out) const {
  if (!block_ || position < block_ || position >= block_ + recordsSize_) return nullptr;
  const size_t size = RecordSize(*position);
  if (size == 0 || size_t(block_ + recordsSize_ - position) < size) return nullptr;
  std::memcpy(out, position, size);
  return position + size;
}

void TextLayout::Build(const LineBuffer& lines, Builder* b, const Highlighter* highlighter,
                       const TextFilterDesc& filter, Log* log) {
  const uint32_t count = lines.GetLineCount();
  const uint32_t first = lines.GetFirstVisibleLine();
  float yOffset = 0;
  if (first != 0 && first < count) yOffset = -float(lines.GetLine(first)->GetY() - lines.GetLine(0)->GetY());
  const bool noCulling = lines.IsNoCulling();
  const bool fits = lines.TextFits();
  const RectF& view = lines.GetViewRect();
  const float hScroll = float(lines.GetHScroll());
  bool clipping = false;
  // Vertical overflow clips to the whole view; the per-glyph edge check below then never replaces
  // it.
  if (!noCulling && !fits && lines.FirstLineCrossesBottom(yOffset)) {
    clipping = true;
    b->ClipRect = view;
  }
  // These persist across lines, so a colour or font carried from one line to the next emits
  // nothing new; a first colour of 0 emits no Color record.
  uint32_t prevColor = 0;
  FontResource* prevFont = nullptr;
  float prevSize = 0;

  for (uint32_t i = first; i < count; ++i) {
    // The first line that is not visible ends the loop, so later lines are not examined.
    if (!noCulling && !lines.IsLineVisible(i, yOffset)) break;
    const Line* line = lines.GetLine(i);
    float x = float(line->GetX()) + view.x1;
    const float ascent = float(line->GetAscent());
    const float height = float(line->GetHeight());
    const float baseline = float(line->GetY()) + view.y1 + ascent + yOffset;
    const float leading = float(line->GetLeading());
    bool lineStartPending = true;

    bool runOpen = false;
    uint32_t runColor = 0;
    uint8_t runStyle = 0;
    float runX = 0, runBaseline = 0, runLength = 0;
    auto closeRun = [&]() {
      if (!runOpen) return;
      // The underline sits below the baseline by half the line's part below the ascent, e.g.
      // height 20 and ascent 16 give 2.
      b->AddUnderline(runX - hScroll, runBaseline + (height - ascent) / 2, runLength, LayoutUnderlineStyle(runStyle),
                      runColor);
      runOpen = false;
    };
    uint32_t prevBackground = 0;
    RectF background;
    auto flushBackground = [&]() {
      if (prevBackground == 0) return;
      RectF shifted = background;
      shifted.x1 -= hScroll;
      shifted.x2 -= hScroll;
      b->AddBackground(shifted, prevBackground);
    };

    GlyphIterator it(line, highlighter);
    for (; !it.IsFinished(); it.Next()) {
      const LineGlyph& g = it.GetGlyph();
      const float advance = float(g.GetAdvance());
      const float size = g.GetSize() * 20.0f;
      ImageDesc* image = it.GetImage();
      FontHandle* handle = it.GetFontHandle();
      float extent;
      if (image) {
        extent = image->Width;
      } else if (noCulling) {
        extent = 0;
      } else if (g.Index == 0xffff) {
        extent = advance * size / 1024.0f;
      } else {
        Font* font = handle ? handle->GetFont() : nullptr;
        // Without a font to ask, the advance stands for the glyph's extent.
        extent = font ? size / 1024.0f * font->GetGlyphBounds(g.Index).x2 : advance;
      }
      const float sx = x - hScroll;
      if (!noCulling) {
        // A glyph wholly left of the view is skipped but still advances x, so later glyphs keep
        // their place: with view.x1 0, sx -30 and extent 20 it is skipped. The first glyph
        // starting at or past the truncated right edge ends the line.
        if (view.x1 >= sx + extent) {
          x += advance;
          continue;
        }
        if (std::trunc(sx) >= std::trunc(view.x2)) break;
      }
      // The line start comes from the first glyph that survives culling, so a fully culled line
      // writes no records.
      if (lineStartPending) {
        b->SetLineStart(sx, baseline);
        lineStartPending = false;
      }
      // The first visible glyph straddling either vertical edge turns clipping on, with the view
      // widened by 40 above and below; this happens at most once per Build.
      if (!clipping && !(g.Flags & LineGlyph::Flag_Invisible) && !noCulling && !fits &&
          ((sx < view.x1 && view.x1 < sx + extent) || (sx < view.x2 && view.x2 < sx + extent))) {
        clipping = true;
        b->ClipRect = RectF{view.x1, view.y1 - 40, view.x2, view.y2 + 40};
      }
      // Images skip the colour, font, underline and background handling below; a missing render
      // image is logged and only its advance is kept.
      if (image) {
        if (Render::Image* renderImage = image->GetRenderImage()) {
          b->AddImage(renderImage, image->Matrix.GetXScale(), image->Matrix.GetYScale(), image->BaselineOffset, advance);
        } else {
          Log::LogMessageById(log, LogMessageId{LogMessageId::Warning}, "An image in TextLayout is NULL");
        }
        x += advance;
        continue;
      }
      const uint32_t color = it.GetColor();
      if (color != prevColor) {
        b->SetColor(color);
        prevColor = color;
      }
      FontResource* font = handle ? handle->GetResource() : nullptr;
      if (font != prevFont || size != prevSize) {
        b->SetFont(font, size);
        b->SetFontHandle(handle);
        prevFont = font;
        prevSize = size;
      }
      const uint32_t underlineColor = it.GetUnderlineColor();
      const uint8_t underlineStyle = it.GetUnderlineStyle();
      // A run continues while underline colour and style match and is open only for a non-zero
      // style; a line-end glyph closes it without starting another. Three glyphs of advance 10
      // with one style and non-zero colour make one underline of length 30 at the first glyph's x.
      if (g.Flags & LineGlyph::Flag_LineEnd) {
        closeRun();
      } else {
        if (runOpen && underlineColor == runColor && underlineStyle == runStyle) {
          if (underlineColor != 0) runLength += advance;
        } else {
          closeRun();
          runX = x;
          runBaseline = baseline;
          runLength = advance;
        }
        runOpen = underlineStyle != 0;
        runColor = underlineColor;
        runStyle = underlineStyle;
      }
      const uint32_t backgroundColor = it.GetBackgroundColor();
      // The rectangle spans ascent to descent plus leading; equal non-zero colours on neighbouring
      // glyphs union into one rectangle, and a change writes the previous one.
      const RectF glyphRect{x, baseline - ascent, x + advance, baseline - ascent + height + leading};
      if (backgroundColor != prevBackground) {
        flushBackground();
        background = glyphRect;
      } else if (backgroundColor != 0) {
        background.Union(glyphRect);
      }
      prevBackground = backgroundColor;
      const uint32_t handleFlags = handle ? handle->GetFlags() : 0;
      b->AddGlyph(g.Index, advance, (g.Flags & LineGlyph::Flag_Invisible) != 0, (handleFlags & 2) != 0,
                  (handleFlags & 1) != 0);
      x += advance;
    }
    closeRun();
    flushBackground();
  }
  // The filter is set last; Build sets ClipRect only when it clips and never sets ViewRect.
  b->Filter = filter;
}

}  // namespace Calyxa::Orl
