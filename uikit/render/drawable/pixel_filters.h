#pragma once
// The CPU bodies of the filters a drawable image applies to itself: the blur, the colour matrix,
// the drop shadow, the glow and the bevel, over straight (unpremultiplied) pixels as the images
// keep them. They follow the GPU filters' definitions: a blur of n pixels is a box of n taps
// along each axis (an even n samples between pixels, so its end taps weigh half), run once per
// pass over colours premultiplied by alpha, with nothing outside the source rectangle; the colour
// matrix maps each straight colour by its 4 x 4 multipliers and adds its offsets, clamped; the
// shadows, glows and bevels colour the blurred alpha seen from their distance and place it
// against the source as their options say; the displacement map moves each pixel by its map's
// channel, (c - 128) x scale / 256. A host that hands over its back end late still gets them,
// rather than nothing.

#include "uikit/render/drawable/pixel_ops.h"

namespace Calyxa::Render {

class Filter;

// Whether the CPU has a body for the filter's type. The displacement map has one too, for a host
// without a back end only (it needs the map's pixels as a second source): see
// DrawableApplyFilter.
bool HasFilterBody(const Filter& filter);

// Applies the filter to the source pixels under `clip` (the source may be the target): the
// colour matrix and the displacement map (with `map`, the map's pixels) write the destination
// rectangle, the others that rectangle widened by their reach (blur and distance; clipped to the
// target). False, and nothing written, for a type without a body or for want of
// memory.
bool DrawableApplyFilter(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Filter& filter,
                         PixelSurface* map = nullptr);

}  // namespace Calyxa::Render
