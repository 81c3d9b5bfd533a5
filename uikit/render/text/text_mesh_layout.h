#pragma once
// What a text mesh asks of a laid-out text, on the render side: the drawing records in order
// (glyphs, colours, pen positions, fonts, backgrounds, selections, cursors, underlines, images),
// the text parameters, and per font its flags, metrics, outlines and prerendered texture glyphs.
// The text engine adapts its own layout to this; nothing here knows the engine.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class GlyphCache;
class GlyphOutlineSource;
class Image;

// A glyph the font brings prerendered in a texture: its bounds and origin in normalised texture
// coordinates, the texture's size in pixels.
struct TextureGlyphInfo {
  Image* Texture = nullptr;  // none: the glyph draws nothing
  uint32_t Width = 0, Height = 0;
  float U1 = 0, V1 = 0, U2 = 0, V2 = 0;
  float OriginU = 0, OriginV = 0;
  bool AlphaOnly = true;
};

class TextMeshFont : public RefCountBase {
 public:
  enum Flags : uint32_t {
    Flag_DeviceFont = 0x10,
    Flag_SnapHint = 0x80,
    Flag_NoGlyphShapes = 0x1000,
    Flag_HasLayout = 0x2000,
    Flag_TextureGlyphFill = 0x10000,
  };

  virtual uint32_t GetFlags() const = 0;
  // Outline units per em (1024 in the usual fonts).
  virtual float GetNominalGlyphHeight() const { return 1024; }
  virtual float GetGlyphWidth(uint16_t index) const = 0;
  virtual RectF GetGlyphBounds(uint16_t index) const = 0;
  // The outlines the shape cache reads; none when the font has none.
  virtual const GlyphOutlineSource* GetOutlineSource() const = 0;
  // The key the glyph cache knows the font by (its font registry node).
  virtual const void* GetHandle(GlyphCache* cache) = 0;
  // Prerendered glyphs: the height they were rendered at, and the glyph of an index.
  virtual float GetTextureGlyphHeight() const { return 0; }
  virtual bool GetTextureGlyph(uint16_t index, TextureGlyphInfo* out) const { return (void)index, (void)out, false; }
};

// The raster glyph key fields a text asks for, once for its glyphs and once for its shadow.
struct TextGlyphParams {
  uint16_t Flags = 0;
  uint16_t BlurX = 0, BlurY = 0;  // 1/16 pixel
  uint16_t Strength = 0;
};

struct TextMeshParams {
  enum Flags : uint32_t {
    Flag_FineSize = 0x1,
    Flag_Bold = 0x8,
    Flag_Italic = 0x10,
    // Bits 12-15: the outline level of outlined text.
  };
  TextGlyphParams Text, Shadow;
  uint32_t ShadowColor = 0;  // 0: no shadow
  float ShadowOffsetX = 0, ShadowOffsetY = 0;
  uint32_t Flags = 0;
  // Only the shadows of raster glyphs are drawn (a knocked-out text).
  bool ShadowOnly = false;
};

struct TextMeshRecord {
  enum Kind : uint8_t {
    Kind_Glyph,
    Kind_Color,
    Kind_Background,
    Kind_Position,
    Kind_Font,
    Kind_Selection,
    Kind_Cursor,
    Kind_Underline,
    Kind_Image,
  };
  enum GlyphFlags : uint8_t { Glyph_Invisible = 1, Glyph_Bold = 2, Glyph_Italic = 4 };

  Kind Type = Kind_Glyph;
  uint8_t GlyphFlagBits = 0;
  uint16_t GlyphIndex = 0;
  uint16_t UnderlineStyle = 0;  // 0-1 solid, 2-3 dotted, 4-5 wavy
  uint32_t Color = 0;           // glyphs' colour, fill of backgrounds, selections, cursors, underlines
  uint32_t BorderColor = 0;     // backgrounds
  float Advance = 0;            // glyphs and images
  float X = 0, Y = 0;           // positions and underlines
  float Length = 0;             // underlines
  RectF Rect;                   // selections and cursors
  TextMeshFont* Font = nullptr;  // fonts
  float Size = 0;                // fonts: the font size in layout units
  Image* Picture = nullptr;      // images
  float ScaleX = 1, ScaleY = 1, BaselineOffset = 0;
};

class TextMeshLayout {
 public:
  // The record at *position (0 for the first), moving *position on to the next one; false,
  // with nothing read, at the end.
  virtual bool ReadRecord(size_t* position, TextMeshRecord* out) const = 0;
  virtual const TextMeshParams& GetParams() const = 0;
  // The rectangle of backgrounds, which also limits selections of an unclipped text.
  virtual RectF GetRect() const = 0;
  // Empty: no clipping.
  virtual RectF GetClipRect() const = 0;

 protected:
  ~TextMeshLayout() = default;
};

}  // namespace Calyxa::Render
