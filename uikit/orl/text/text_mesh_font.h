#pragma once
// A movie font as the text mesh provider and the glyph shape cache read it: its flags, metrics
// and glyph bounds in em units (1024 to the em, y down), its glyph outlines turned from the
// font's own records into the glyph cache's packed paths (made once per glyph, on first use),
// its prerendered texture glyphs, and its key in the glyph cache's font registry.

#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/text_mesh_layout.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl {

class Font;

class TextMeshFontSource final : public Render::TextMeshFont, public Render::GlyphOutlineSource {
 public:
  // Keeps a reference to the font.
  explicit TextMeshFontSource(Font* font);

  Font* GetFont() const { return font_; }

  uint32_t GetFlags() const override;
  float GetNominalGlyphHeight() const override;
  float GetGlyphWidth(uint16_t index) const override;
  Render::RectF GetGlyphBounds(uint16_t index) const override;
  const Render::GlyphOutlineSource* GetOutlineSource() const override;
  const void* GetHandle(Render::GlyphCache* cache) override;
  // Glyphs the font brings in textures (packed or read from the movie), at the height they were
  // rendered for; none without an image.
  float GetTextureGlyphHeight() const override;
  bool GetTextureGlyph(uint16_t index, Render::TextureGlyphInfo* out) const override;

  float GetReferenceSize() const override;
  float GetDescent() const override;
  // Null for an index past the font's glyphs, a glyph without an outline, or no memory.
  const Render::ShapeData* GetGlyphOutline(uint16_t index) const override;

  // The heights glyph fitting aligns to, in em units: capitals' top and lower case's top above
  // the baseline (measured once when the font has not been yet); 0 when the font has none.
  void GetFitHeights(int32_t* capitals, int32_t* lowerCase) const override;

 protected:
  ~TextMeshFontSource() override;

 private:
  Font* font_;
  // Per glyph index: null until asked for; a failed conversion is remembered as kFailed.
  mutable std::vector<Render::ShapeData*> outlines_;
};

// Writes the glyph's outline records (em units) as packed paths into `out`; false when the
// font has no such glyph or the writer ran out of memory.
bool WriteGlyphOutline(const Font& font, uint32_t index, Render::ShapeData* out);

}  // namespace Calyxa::Orl
