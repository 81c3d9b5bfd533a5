#pragma once
// The pixel filters of raster glyphs, each on 8-bit coverage: the horizontal oversampling
// filter (a fixed 5-tap kernel through lookup tables), the recursive Gaussian blur, the
// strength curve and the knockout of the glyph's own coverage.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Calyxa::Render {

// For every value v, floor(v x weight) of the three kernel weights: centre, +-1 and +-2.
struct OversampleTables {
  uint8_t Centre[256], Near[256], Far[256];
  OversampleTables();
};

// Filters the first min(n, 256) pixels of the row; rows shorter than 5 pixels stay as they are.
void OversampleRow(const OversampleTables& tables, uint8_t* row, size_t n);

// Blurs the image along rows with radius bx, then along columns with radius by (radii below
// 0.62 count as 0.62). The two vectors are working storage, grown as needed.
void BlurImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, float bx, float by,
               std::vector<float>* floats, std::vector<uint8_t>* bytes);

// Every pixel v becomes pivot + round((v - pivot) x factor), clamped to 0..255; 1 changes nothing.
void ApplyStrength(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, float factor, int pivot);

// Leaves only what lies outside the glyph's own coverage `glyph` (same layout as pixels).
void Knockout(uint8_t* pixels, const uint8_t* glyph, size_t count);

}  // namespace Calyxa::Render
