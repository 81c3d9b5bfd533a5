#pragma once
// The CPU bodies of the drawable-image commands: fills, pixel reads and writes, colour
// arithmetic, copies, searches, noise, dissolve and flood fill over mapped pixels. Each body
// writes only inside its target and reads sources only inside their bounds, whatever the
// rectangles, points, counts and seeds a script passed.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/drawable/pixel_surface.h"
#include "uikit/render/image/image.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

// Where a command with a source writes: the destination rectangle and the offset from source
// to destination (a source pixel is read at destination - offset).
struct SourceClip {
  Rect Dest;
  int32_t OffsetX = 0, OffsetY = 0;
};

// Clips the source rectangle (in a source of sw x sh) moved to (dx, dy) against the target of
// tw x th. False when nothing is to be done.
bool ClipSourceRects(uint32_t sw, uint32_t sh, uint32_t tw, uint32_t th, const Rect& rect, int32_t dx, int32_t dy, SourceClip* out);

// Channel selectors (1 red, 2 green, 4 blue, 8 alpha) to the shift of their byte in a pixel
// word; -1 for anything else.
int32_t ChannelShift(int32_t selector);

// Fills and single pixels.
void DrawableClear(PixelSurface& target, uint32_t color);
void DrawableFillRect(PixelSurface& target, const Rect& rect, uint32_t color);
void DrawableSetPixel(PixelSurface& target, int32_t x, int32_t y, uint32_t color, bool withAlpha);
uint32_t DrawableGetPixel(PixelSurface& target, int32_t x, int32_t y);
// Writes values row by row over the rectangle (already clamped to the target); false when the
// input ran out first.
bool DrawableSetPixels(PixelSurface& target, const Rect& rect, const uint32_t* values, size_t count);
// Reads the rectangle row by row into out (room for its area); the number of words written.
size_t DrawableGetPixels(PixelSurface& target, const Rect& rect, uint32_t* out, size_t capacity);

// Colour arithmetic over a clipped destination rectangle.
void DrawableColorTransform(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Cxform& cx);
void DrawableMerge(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const int32_t multipliers[4]);
void DrawableCopyChannel(PixelSurface& target, PixelSurface& source, const SourceClip& clip, int32_t sourceChannel, int32_t destChannel);
// table: 1024 words (red, green, blue, alpha quarters); present: bit 0 red ... bit 3 alpha.
void DrawablePaletteMap(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const uint32_t* table, uint32_t present);
// Equal pixels give 0; those that differ in alpha alone 0xZZFFFFFF (ZZ the alpha difference),
// others 0xFFRRGGBB (the colour differences), each byte taken modulo 256.
void DrawableCompare(PixelSurface& result, PixelSurface& first, PixelSurface& second, const SourceClip& clip);
// Answers the number of pixels that passed the test and took `color`; those that failed take
// the source's pixel with `copySource` and keep their own without.
uint32_t DrawableThreshold(PixelSurface& target, PixelSurface& source, const SourceClip& clip, int32_t operation, uint32_t threshold,
                           uint32_t color, uint32_t mask, bool copySource = true);
// alpha: the alpha image or none, with the point under the source rectangle's top-left.
void DrawableCopyPixels(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Rect& sourceRect, PixelSurface* alpha,
                        int32_t alphaX, int32_t alphaY, bool mergeAlpha);
void DrawableScroll(PixelSurface& target, int32_t dx, int32_t dy);

// Searches and counts.
Rect DrawableGetColorBoundsRect(PixelSurface& target, uint32_t mask, uint32_t color, bool findColor);
// counts: 1024 entries, incremented.
void DrawableHistogram(PixelSurface& target, const Rect& rect, uint32_t* counts);
bool DrawableHitTest(PixelSurface& target, const Rect& rect, int32_t firstX, int32_t firstY, uint32_t firstThreshold,
                     PixelSurface* second, int32_t secondX, int32_t secondY, uint32_t secondThreshold);

// Noise.
void DrawableNoise(PixelSurface& target, uint32_t seed, int32_t low, int32_t high, uint32_t channels, bool grey);
struct PerlinParams {
  float BaseX = 0, BaseY = 0;
  int32_t Octaves = 0;
  int32_t Seed = 0;
  uint32_t Channels = 7;
  bool Grey = false;
  const float* Offsets = nullptr;  // pairs
  uint32_t OffsetCount = 0;        // at most 16 are used
};
void DrawablePerlinNoise(PixelSurface& target, const PerlinParams& p);
// The perlin octave cap: further octaves weigh less than 2^-32 of the sum.
constexpr int32_t kPerlinMaxOctaves = 32;
// The dissolve register's tap mask for index b (a register of b + 1 bits), b 0..31.
uint32_t DissolveTaps(uint32_t b);
// Returns the final register state, or seed unchanged when the rectangle misses the source.
int32_t DrawablePixelDissolve(PixelSurface& target, PixelSurface& source, bool sourceIsTarget, const Rect& sourceRect, int32_t destX,
                              int32_t destY, int32_t seed, int32_t pixelCount, uint32_t fillColor);
void DrawableFloodFill(PixelSurface& target, int32_t x, int32_t y, uint32_t color);

}  // namespace Calyxa::Render
