#pragma once
// The glyph cache's parameters and the records that the text side and the cache exchange.

#include <cstdint>

namespace Calyxa::Render {

class GlyphOutlineSource;
class ShapeData;

struct GlyphCacheParams {
  uint32_t CacheWidth = 1024;
  uint32_t CacheHeight = 1024;
  uint32_t TextureCount = 1;
  uint32_t MaxSlotHeight = 48;
  uint32_t GlyphPadding = 2;
  uint32_t StagingWidth = 256;
  uint32_t StagingHeight = 512;
  float RasterScaleLimit = 1.0f;
  uint32_t ShapeCacheLimit = 500;
  float SlantAngle = 0.25f;
  float EmboldenRatio = 0.045f;
  float OutlineWidthRatio = 0.01f;
  float EffectHeightFactor = 1.0f;
  uint8_t EnableFitting = 1;
  uint8_t VectorFallback = 1;
  // What a text does with a glyph that gets no slot: 1 skip it and its shadow, 2 draw a box,
  // 3 and 4 draw its outline, 5 its outline when VectorFallback allows, else nothing.
  uint8_t FallbackMode = 5;
  // Prerendered font glyphs are drawn up to this many times their rendered height.
  float TextureGlyphFactor = 1.0f;
  uint8_t QueueFlag = 1;
};

// A font's own bitmap of a glyph: coverage rows (the pitch is the width) and where the glyph
// origin lies in it.
struct GlyphBitmap {
  const uint8_t* Data = nullptr;
  uint32_t Width = 0, Height = 0;
  int32_t OriginX = 0, OriginY = 0;
  uint32_t Size = 0;
};

// What the text side knows of a glyph when it asks for a raster one.
struct GlyphRequest {
  float NominalSize = 1024;         // the font's reference size of outline coordinates
  uint32_t BitmapSize = 0;          // non-zero: the font supplies Bitmap
  float Bounds[4] = {0, 0, 0, 0};   // x1, y1, x2, y2 of the outline
  float ScaleFactor = 1.0f;         // applied to blur radii
  uint32_t ShapeNominalSize = 0;    // non-zero: the font made the outline for that size
  uint32_t HintedShapeSize = 0;     // the size the font made the outline for, 0 for its own
  const ShapeData* Shape = nullptr;
  const GlyphBitmap* Bitmap = nullptr;
  // The font's fitting heights (capital and lower-case tops, font units); <= 0: none. Read from
  // Source when a glyph is fitted and both are still 0.
  int32_t FitHeight1 = 0, FitHeight2 = 0;
  // The font the outline came from (set by the glyph shape lookup).
  const GlyphOutlineSource* Source = nullptr;
};

// Key flags of raster glyphs (GlyphKey::Flags).
enum GlyphKeyFlags : uint16_t {
  GlyphKey_QuarterSizes = 0x1,
  GlyphKey_Fit = 0x2,
  GlyphKey_Oversample = 0x4,
  GlyphKey_Knockout = 0x20,
};

enum GlyphFailure : uint32_t {
  GlyphFailure_None = 0,
  GlyphFailure_NoOutline = 2,
  GlyphFailure_TooTall = 3,
  GlyphFailure_NoTextures = 4,
  GlyphFailure_CacheFull = 5,
  // The texture could not take the pixels (no mapping, or larger than the staging image).
  GlyphFailure_UpdateFailed = 6,
};

}  // namespace Calyxa::Render
