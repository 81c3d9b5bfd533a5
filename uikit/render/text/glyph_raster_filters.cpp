/*
 * Filters 8-bit coverage buffers in place. The filters are a 5-tap horizontal kernel read from
 * precomputed tables, a separable recursive Gaussian run as a forward and a backward pass per
 * line, a linear contrast curve about a pivot, and a multiplicative knockout. No state survives
 * between calls beyond the tables and the caller's scratch vectors.
 */
#include "uikit/render/text/glyph_raster_filters.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

OversampleTables::OversampleTables() {
  const float a = 0.8888889f, b = 0.22222222f, c = 0.022222223f;
  // Dividing by the five-tap sum normalises the weights to one, so a flat run keeps roughly its
  // level.
  const float sum = a + 2 * b + 2 * c;
  const float wa = a / sum, wb = b / sum, wc = c / sum;
  for (int v = 0; v < 256; ++v) {
    Centre[v] = uint8_t(std::floor(float(v) * wa));
    Near[v] = uint8_t(std::floor(float(v) * wb));
    Far[v] = uint8_t(std::floor(float(v) * wc));
  }
}

void OversampleRow(const OversampleTables& t, uint8_t* row, size_t n) {
  if (n < 5) return;
  // Output is built in a zeroed buffer so that every tap reads unfiltered input. Only pixels 2 to
  // m - 3 are written, so the two at each end of the span become 0; a five-pixel row keeps only
  // its middle value.
  const size_t m = std::min<size_t>(n, 256);
  uint8_t out[256] = {};
  for (size_t x = 2; x + 3 <= m; ++x) {
    out[x] = uint8_t(t.Far[row[x - 2]] + t.Far[row[x + 2]] + t.Near[row[x - 1]] + t.Near[row[x + 1]] + t.Centre[row[x]]);
  }
  std::copy(out, out + m, row);
}

namespace {

// One line of n pixels at `stride` bytes apart, blurred in place (Young and van Vliet).
void BlurLine(uint8_t* line, size_t n, size_t stride, float radius, std::vector<float>* floats,
              std::vector<uint8_t>* bytes) {
  const float r = std::max(radius, 0.62f);
  // Zero margins on both sides let the recursion start and end on background and let the tail
  // spread past the line ends before it is cut off.
  const size_t margin = size_t(std::ceil(r)) + 3;
  const float sigma = r * 0.5f;
  const float q = sigma < 2.5f ? 3.97156f - 4.14554f * std::sqrt(1.0f - 0.26891f * sigma) : 0.98711f * sigma - 0.96330f;
  const float q2 = q * q, q3 = q2 * q;
  const float b0 = 1.57825f + 2.44413f * q + 1.4281f * q2 + 0.422205f * q3;
  const float b1 = 2.44413f * q + 2.85619f * q2 + 1.26661f * q3;
  const float b2 = -(1.4281f * q2 + 1.26661f * q3);
  const float b3 = 0.422205f * q3;
  const float B = 1.0f - (b1 + b2 + b3) / b0;
  const size_t total = n + 2 * margin;
  floats->assign(total, 0.0f);
  bytes->resize(total);
  float* w = floats->data();
  for (size_t i = 0; i < n; ++i) w[margin + i] = float(line[i * stride]);
  float h1 = 0, h2 = 0, h3 = 0;
  // The forward pass overwrites the buffer in place, and the backward pass then filters that
  // output.
  for (size_t i = 0; i < total; ++i) {
    const float v = B * w[i] + (b1 * h1 + b2 * h2 + b3 * h3) / b0;
    w[i] = v;
    h3 = h2;
    h2 = h1;
    h1 = v;
  }
  h1 = h2 = h3 = 0;
  for (size_t i = total; i-- > 0;) {
    const float v = B * w[i] + (b1 * h1 + b2 * h2 + b3 * h3) / b0;
    h3 = h2;
    h2 = h1;
    h1 = v;
    (*bytes)[i] = uint8_t(std::clamp(int(v + 0.5f), 0, 255));
  }
  // Only the middle n values go back, and the margins are discarded.
  for (size_t i = 0; i < n; ++i) line[i * stride] = (*bytes)[margin + i];
}

}  // namespace

void BlurImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, float bx, float by,
               std::vector<float>* floats, std::vector<uint8_t>* bytes) {
  if (!width || !height) return;
  for (uint32_t y = 0; y < height; ++y) BlurLine(pixels + size_t(y) * pitch, width, 1, bx, floats, bytes);
  // The column pass reads the row pass's results, using pitch as the stride down each column.
  for (uint32_t x = 0; x < width; ++x) BlurLine(pixels + x, height, pitch, by, floats, bytes);
}

void ApplyStrength(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, float factor, int pivot) {
  if (factor == 1.0f) return;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + size_t(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      // Adding 0.5 before truncation rounds halves up only for positive products. With pivot 8 and
      // factor 2, 64 becomes 8 + 112 = 120, and 0 becomes 8 - 15, which clamps to 0.
      const int v = pivot + int(float(int(row[x]) - pivot) * factor + 0.5f);
      row[x] = uint8_t(std::clamp(v, 0, 255));
    }
  }
}

void Knockout(uint8_t* pixels, const uint8_t* glyph, size_t count) {
  // (p x (255 - g) + 255) >> 8 approximates p x (255 - g) / 255. Full glyph coverage gives 0, none
  // keeps p, and 128 over 128 gives 64.
  for (size_t i = 0; i < count; ++i) pixels[i] = uint8_t((unsigned(pixels[i]) * (255u - glyph[i]) + 255u) >> 8);
}

}  // namespace Calyxa::Render
