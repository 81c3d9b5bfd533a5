/*
 * Adapts an engine Font to the render side's text mesh font and glyph outline interfaces. Flag,
 * metric and texture-glyph queries forward to the font and return zero or empty values when there
 * is none. GetGlyphOutline converts a glyph's shape records into packed paths through
 * WriteGlyphOutline on first request. It caches the result, or a failure marker, per glyph index
 * for the source's lifetime. The cache is mutable so const callers fill it, and the destructor
 * releases each cached outline, then the font.
 */
#include "uikit/orl/text/text_mesh_font.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/render/text/font_hinting.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/packed_path_data.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

// A glyph whose outline could not be made: asked again, it is not tried again.
Render::ShapeData* const kOutlineFailed = reinterpret_cast<Render::ShapeData*>(uintptr_t(1));

// The font flags both sides share bit for bit.
constexpr uint32_t kSharedFlags = Render::TextMeshFont::Flag_DeviceFont | Render::TextMeshFont::Flag_SnapHint |
                                  Render::TextMeshFont::Flag_NoGlyphShapes | Render::TextMeshFont::Flag_HasLayout;
// GetFlags passes the font's bits through kSharedFlags unchanged, which is only correct while each
// pair of flags has the same value; this holds that at compile time.
static_assert(uint32_t(Font::Flag_DeviceFont) == uint32_t(Render::TextMeshFont::Flag_DeviceFont) &&
              uint32_t(Font::Flag_TextMeshHint) == uint32_t(Render::TextMeshFont::Flag_SnapHint) &&
              uint32_t(Font::Flag_NoGlyphShapes) == uint32_t(Render::TextMeshFont::Flag_NoGlyphShapes) &&
              uint32_t(Font::Flag_HasLayout) == uint32_t(Render::TextMeshFont::Flag_HasLayout));

// Outline coordinates held to what the packed writer keeps (29 signed bits), whatever the
// records add up to.
int32_t OutlineUnit(float v) {
  // NaN is the only value unequal to itself, and it becomes 0.
  if (!(v == v)) return 0;
  const double d = std::trunc(double(v));
  // Truncates toward zero, then clamps to plus or minus 268435455 (2^28 - 1) so the int32
  // conversion cannot overflow; e.g. 1.9 gives 1, -1.9 gives -1, 3e9 gives 268435455.
  return int32_t(d < -268435455.0 ? -268435455.0 : d > 268435455.0 ? 268435455.0 : d);
}

}  // namespace

// Clears out first. A font with no shape record for the glyph decodes its own packed outline;
// otherwise the shape's paths are walked one by one.
bool WriteGlyphOutline(const Font& font, uint32_t index, Render::ShapeData* out) {
  out->ClearBytes();
  // An index past the shape count returns false with out left cleared.
  if (index >= font.GetGlyphShapeCount()) return false;
  const GlyphShapeData* glyph = font.GetGlyphShape(index);
  if (!glyph) {
    // Fonts without SWF records (compacted ones) write their packed outline themselves.
    return font.DecodeGlyphShape(index, out);
  }
  ShapePathState state;
  float start[2];
  uint32_t styles[3];
  float c[6];
  bool first = true;
  for (;;) {
    const int r = glyph->ReadPathInfo(&state, start, styles);
    if (r == ShapeData::Path_End) break;
    // Glyph outlines have one fill: any fill index on a side is that fill.
    const uint32_t fill0 = styles[0] ? 1 : 0, fill1 = styles[1] ? 1 : 0;
    // A path with fill on both sides or neither encloses nothing, so its edges are skipped; e.g.
    // styles {2, 0} give fill0 1, fill1 0 and the path is written.
    if (fill0 == fill1) {
      glyph->SkipPathData(&state);
      continue;
    }
    Render::PathWriteState w;
    // The start point is rounded like every edge, so the deltas below begin from the same integer
    // position; the first written path passes 2, later ones 1.
    out->StartPath(&w, first ? 2 : 1, fill0, fill1, 0, float(OutlineUnit(start[0])), float(OutlineUnit(start[1])));
    first = false;
    for (;;) {
      const int e = glyph->ReadEdge(&state, c);
      if (e == ShapeData::Edge_End) break;
      if (e == ShapeData::Edge_Line) {
        // Edge ends are absolute, but the writer takes deltas from its current point, so each
        // coordinate is rounded and then w.X or w.Y subtracted.
        out->WriteLine(&w, OutlineUnit(c[0]) - w.X, OutlineUnit(c[1]) - w.Y);
      } else if (e == ShapeData::Edge_Curve) {
        out->WriteCurve(&w, OutlineUnit(c[0]) - w.X, OutlineUnit(c[1]) - w.Y, OutlineUnit(c[2]) - w.X, OutlineUnit(c[3]) - w.Y);
      } else {
        // Loaded glyphs hold no cubics; a run-time one is drawn by its chord.
        out->WriteLine(&w, OutlineUnit(c[4]) - w.X, OutlineUnit(c[5]) - w.Y);
      }
    }
    // Every written path is closed back to its start before it ends.
    out->WriteClosingLine(&w);
    out->EndPath();
  }
  out->EndShape();
  // A writer that ran out of memory shows only here, through HasFailed.
  return !out->HasFailed();
}

TextMeshFontSource::TextMeshFontSource(Font* font) : font_(font) {
  if (font_) font_->AddRef();
}

TextMeshFontSource::~TextMeshFontSource() {
  for (Render::ShapeData* outline : outlines_) {
    // Empty entries and the failure marker are not objects and are not released.
    if (outline && outline != kOutlineFailed) outline->Release();
  }
  if (font_) font_->Release();
}

uint32_t TextMeshFontSource::GetFlags() const { return font_ ? font_->GetFontFlags() & kSharedFlags : 0; }

float TextMeshFontSource::GetNominalGlyphHeight() const {
  const float h = font_ ? font_->GetNominalGlyphHeight() : 0;
  // A font without a positive nominal height reports 1024, so callers always get a positive
  // height.
  return h > 0 ? h : 1024;
}

float TextMeshFontSource::GetGlyphWidth(uint16_t index) const { return font_ ? font_->GetGlyphWidth(index) : 0; }

Render::RectF TextMeshFontSource::GetGlyphBounds(uint16_t index) const {
  return font_ ? font_->GetGlyphBounds(index) : Render::RectF();
}

const Render::GlyphOutlineSource* TextMeshFontSource::GetOutlineSource() const {
  // Returns no outline source without a font, when the font is flagged as having no glyph shapes,
  // or when it has none; otherwise this object serves outlines.
  if (!font_ || (font_->GetFontFlags() & Font::Flag_NoGlyphShapes) || font_->GetGlyphShapeCount() == 0) return nullptr;
  return this;
}

const void* TextMeshFontSource::GetHandle(Render::GlyphCache* cache) {
  return cache && font_ ? static_cast<const void*>(cache->GetFontHandle(font_)) : nullptr;
}

float TextMeshFontSource::GetTextureGlyphHeight() const { return font_ ? font_->GetTextureGlyphHeight() : 0; }

bool TextMeshFontSource::GetTextureGlyph(uint16_t index, Render::TextureGlyphInfo* out) const {
  const TextureGlyphData* data = font_ ? font_->GetTextureGlyphData() : nullptr;
  const TextureGlyph* glyph = data ? font_->GetTextureGlyph(index) : nullptr;
  // Both a texture glyph and its image are required; otherwise false with out untouched.
  if (!glyph || !glyph->GetImage()) return false;
  *out = Render::TextureGlyphInfo();
  out->Texture = glyph->GetImage();
  out->Width = data->TextureWidth;
  out->Height = data->TextureHeight;
  out->U1 = glyph->UvBounds[0], out->V1 = glyph->UvBounds[1];
  out->U2 = glyph->UvBounds[2], out->V2 = glyph->UvBounds[3];
  out->OriginU = glyph->UvOrigin[0], out->OriginV = glyph->UvOrigin[1];
  return true;
}

float TextMeshFontSource::GetReferenceSize() const { return GetNominalGlyphHeight(); }

// Descent is reported as a magnitude whatever sign the font stores.
float TextMeshFontSource::GetDescent() const { return font_ ? std::fabs(font_->Descent) : 0; }

const Render::ShapeData* TextMeshFontSource::GetGlyphOutline(uint16_t index) const {
  if (!font_ || index >= font_->GetGlyphShapeCount()) return nullptr;
  // Grows the cache with null entries to reach the index; e.g. a first request for index 5 makes
  // six entries.
  if (outlines_.size() <= index) outlines_.resize(size_t(index) + 1, nullptr);
  Render::ShapeData*& slot = outlines_[index];
  // Converts only once: success or failure stays in the slot, so a failed glyph is not retried.
  if (!slot) {
    auto* outline = new Render::ShapeData;
    if (outline && WriteGlyphOutline(*font_, index, outline)) {
      slot = outline;
    } else {
      if (outline) outline->Release();
      slot = kOutlineFailed;
    }
  }
  return slot == kOutlineFailed ? nullptr : slot;
}

void TextMeshFontSource::GetFitHeights(int32_t* capitals, int32_t* lowerCase) const {
  *capitals = *lowerCase = 0;
  if (!font_) return;
  // Fills the font's CapitalTop and LowerCaseTop before they are read; negative values are
  // reported as 0.
  Render::CalcHintingHeights(font_, nullptr);
  *capitals = font_->CapitalTop > 0 ? font_->CapitalTop : 0;
  *lowerCase = font_->LowerCaseTop > 0 ? font_->LowerCaseTop : 0;
}

}  // namespace Calyxa::Orl
