/*
 * Feeds a TextLayout's record stream to the render side's text mesh reader. ReadRecord decodes one
 * layout record at a time from a byte position the caller keeps. It maps glyph, colour, frame
 * colour, line start, font, background, underline, cursor and image records to TextMeshRecord
 * kinds and passes over the rest. Font records create or reuse one TextMeshFontSource per Font,
 * held until the source is destroyed. The text filter's blur and shadow are converted once, in the
 * constructor.
 */
#include "uikit/orl/text/text_mesh_layout_source.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/text/text_mesh_font.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

// Record fields sit at fixed byte offsets with no alignment promise, so they are copied out with
// memcpy.
template <class T>
T ReadField(const uint8_t* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// Four consecutive floats from the offset, taken in RectF's member order.
Render::RectF ReadRect(const uint8_t* record, size_t offset) {
  return Render::RectF{ReadField<float>(record, offset), ReadField<float>(record, offset + 4), ReadField<float>(record, offset + 8),
                       ReadField<float>(record, offset + 12)};
}

// The filter keeps blurs in sixteenths of a layout unit (a twentieth of a pixel); the glyph
// keys take sixteenths of a pixel.
uint16_t PixelSixteenths(uint16_t layoutSixteenths) { return uint16_t((uint32_t(layoutSixteenths) + 10) / 20); }

// The flag bit that only marks a descriptor as holding passes; it is no glyph key flag.
constexpr uint16_t kPassesMarker = 0x80;
// Shadow bits that draw the shadow without the text; they are kept out of the shadow's key flags
// and become ShadowOnly instead.
constexpr uint16_t kKnockout = 0x20, kHideObject = 0x40;

}  // namespace

Render::TextMeshParams TextMeshParamsFromFilter(const TextFilterDesc& filter) {
  Render::TextMeshParams p;
  // The passes marker is removed so it never reaches the glyph key.
  p.Text.Flags = uint16_t(filter.GetU16(TextFilterDesc::BlurFlags) & ~kPassesMarker);
  // Rounds to nearest with halves up; e.g. 100 layout sixteenths give (100 + 10) / 20 = 5, and 30
  // give 2.
  p.Text.BlurX = PixelSixteenths(filter.GetU16(TextFilterDesc::BlurX));
  p.Text.BlurY = PixelSixteenths(filter.GetU16(TextFilterDesc::BlurY));
  p.Text.Strength = filter.GetU16(TextFilterDesc::BlurStrength);
  const uint16_t shadowFlags = filter.GetU16(TextFilterDesc::ShadowFlags);
  p.Shadow.Flags = uint16_t(shadowFlags & ~(kPassesMarker | kKnockout | kHideObject));
  p.Shadow.BlurX = PixelSixteenths(filter.GetU16(TextFilterDesc::ShadowBlurX));
  p.Shadow.BlurY = PixelSixteenths(filter.GetU16(TextFilterDesc::ShadowBlurY));
  p.Shadow.Strength = filter.GetU16(TextFilterDesc::ShadowStrength);
  p.ShadowColor = filter.GetU32(TextFilterDesc::ShadowColor);
  // A zero alpha byte means no shadow, so the whole colour is cleared; e.g. 0x00FF0000 becomes 0.
  if ((p.ShadowColor >> 24) == 0) p.ShadowColor = 0;
  const float dx = filter.GetF32(TextFilterDesc::ShadowOffsetX), dy = filter.GetF32(TextFilterDesc::ShadowOffsetY);
  // Offsets that are no numbers place the shadow on the text.
  p.ShadowOffsetX = dx == dx ? dx : 0;
  p.ShadowOffsetY = dy == dy ? dy : 0;
  // Only a visible shadow can stand in for the text.
  p.ShadowOnly = p.ShadowColor != 0 && (shadowFlags & (kKnockout | kHideObject)) != 0;
  return p;
}

TextLayoutMeshSource::TextLayoutMeshSource(TextLayout* layout) : layout_(layout) {
  if (layout_) {
    layout_->AddRef();
    // Without a layout, params_ keeps its defaults.
    params_ = TextMeshParamsFromFilter(layout_->GetFilter());
  }
}

TextLayoutMeshSource::~TextLayoutMeshSource() {
  // Each source's creation reference was kept in fonts_ and is dropped here, then the layout's.
  for (TextMeshFontSource* font : fonts_) font->Release();
  if (layout_) layout_->Release();
}

Render::RectF TextLayoutMeshSource::GetRect() const { return layout_ ? layout_->GetViewRect() : Render::RectF(); }

Render::RectF TextLayoutMeshSource::GetClipRect() const { return layout_ ? layout_->GetClipRect() : Render::RectF(); }

// A linear search by Font pointer keeps one source per font across all records read; a null font
// gives null.
TextMeshFontSource* TextLayoutMeshSource::GetFontSource(Font* font) const {
  if (!font) return nullptr;
  for (TextMeshFontSource* source : fonts_) {
    if (source->GetFont() == font) return source;
  }
  auto* source = new TextMeshFontSource(font);
  if (!source) return nullptr;
  fonts_.push_back(source);
  return source;
}

// position is a byte offset into the stream that the caller starts at 0 and passes back unchanged
// between calls.
bool TextLayoutMeshSource::ReadRecord(size_t* position, Render::TextMeshRecord* out) const {
  using R = Render::TextMeshRecord;
  if (!layout_) return false;
  const uint8_t* records = layout_->GetRecords();
  const size_t size = layout_->GetRecordsSize();
  // Records without a counterpart (font handles, unknown types' neighbours) are passed over.
  while (*position < size) {
    const uint8_t* r = records + *position;
    const size_t length = TextLayout::RecordSize(r[0]);
    // An unknown type (size 0) or a record running past the end stops the stream for good by
    // moving position to the end.
    if (length == 0 || length > size - *position) {
      *position = size;
      return false;
    }
    *position += length;
    *out = R();
    switch (r[0]) {
      case TextLayout::Record_Glyph:
        out->Type = R::Kind_Glyph;
        // Only the invisible, faux bold and faux italic bits are carried, each mapped to its
        // render-side bit.
        out->GlyphFlagBits = uint8_t(((r[1] & TextLayout::Glyph_Invisible) ? R::Glyph_Invisible : 0) |
                                     ((r[1] & TextLayout::Glyph_FauxBold) ? R::Glyph_Bold : 0) |
                                     ((r[1] & TextLayout::Glyph_FauxItalic) ? R::Glyph_Italic : 0));
        out->GlyphIndex = ReadField<uint16_t>(r, 2);
        out->Advance = ReadField<float>(r, 4);
        return true;
      case TextLayout::Record_Color:
        out->Type = R::Kind_Color;
        out->Color = ReadField<uint32_t>(r, 4);
        return true;
      case TextLayout::Record_FrameColors:
        // The field's own background and border, over the layout rectangle.
        out->Type = R::Kind_Background;
        out->Color = ReadField<uint32_t>(r, 4);
        out->BorderColor = ReadField<uint32_t>(r, 8);
        return true;
      case TextLayout::Record_LineStart:
        out->Type = R::Kind_Position;
        out->X = ReadField<float>(r, 4);
        out->Y = ReadField<float>(r, 8);
        return true;
      case TextLayout::Record_Font: {
        // The resource pointer sits at offset 8 after the size at 4; a null resource yields a null
        // font in the record.
        auto* resource = ReadField<FontResource*>(r, 8);
        TextMeshFontSource* font = GetFontSource(resource ? resource->GetFont() : nullptr);
        out->Type = R::Kind_Font;
        out->Font = font;
        out->Size = ReadField<float>(r, 4);
        return true;
      }
      case TextLayout::Record_Background:
        // A highlighted run's background: a filled rectangle behind its glyphs.
        out->Type = R::Kind_Selection;
        out->Color = ReadField<uint32_t>(r, 4);
        out->Rect = ReadRect(r, 8);
        return true;
      case TextLayout::Record_Underline:
        out->Type = R::Kind_Underline;
        out->UnderlineStyle = ReadField<uint16_t>(r, 2);
        out->X = ReadField<float>(r, 4);
        out->Y = ReadField<float>(r, 8);
        out->Length = ReadField<float>(r, 12);
        out->Color = ReadField<uint32_t>(r, 16);
        return true;
      case TextLayout::Record_Cursor:
        out->Type = R::Kind_Cursor;
        out->Color = ReadField<uint32_t>(r, 4);
        out->Rect = ReadRect(r, 8);
        return true;
      case TextLayout::Record_Image:
        out->Type = R::Kind_Image;
        out->Picture = ReadField<Render::Image*>(r, 8);
        out->ScaleX = ReadField<float>(r, 16);
        out->ScaleY = ReadField<float>(r, 20);
        out->BaselineOffset = ReadField<float>(r, 24);
        out->Advance = ReadField<float>(r, 28);
        return true;
      default:
        break;
    }
  }
  // Returns false once the end is reached without another record it maps.
  return false;
}

}  // namespace Calyxa::Orl
