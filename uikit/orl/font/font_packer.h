#pragma once
// Pre-renders the glyphs of a movie's fonts at bind time: every outline is rasterized once at a
// nominal pixel size into a few 8-bit alpha textures, and each font gets texture glyph data that
// tells, per glyph, which texture holds it and where. Identical outlines of one font share one
// rectangle. Runs when the loader has font packing parameters.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa {
class Log;
class MemoryHeap;
namespace Render {
class ImageCreator;
}
}  // namespace Calyxa

namespace Calyxa::Orl {

class FontResource;
class GlyphShapeData;

// Loader state 19.
class FontPackParams : public State {
 public:
  FontPackParams() : State(State_FontPackParams) {}

  uint32_t NominalGlyphSize = 48;  // the pixel size of 1536 em units
  uint32_t PadPixels = 3;
  uint32_t TextureWidth = 1024, TextureHeight = 1024;
  bool SeparateTextures = false;  // each font on textures of its own
  uint32_t MaxGlyphCount = 0;     // fonts with more glyphs are left alone; 0: no limit
};

// Packs the fonts that have no texture glyph data yet. Nothing without parameters or an image
// creator. Each texture takes the next id of `imageIdCounter`. The glyph data and textures
// belong to the fonts, which outlive any one binding: they come from the global heap, whatever
// `heap` the binding offers.
void GenerateFontTextures(FontPackParams* params, FontResource* const* fonts, uint32_t fontCount,
                          Render::ImageCreator* creator, Log* log, uint32_t* imageIdCounter, MemoryHeap* heap);

// The outline's path and edge values folded into a Bernstein hash, and the comparison that goes
// with it.
uint32_t GlyphShapeHash(const GlyphShapeData& outline);
bool GlyphShapesEqual(const GlyphShapeData& a, const GlyphShapeData& b);

}  // namespace Calyxa::Orl
