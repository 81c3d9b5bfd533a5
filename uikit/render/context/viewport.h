#pragma once
// The viewport record that a movie's root carries in its render tree: the render surface and
// the part of it the movie is drawn to, in pixels.

#include <cstdint>

namespace Calyxa::Render {

// A rectangle of whole pixels, x2 and y2 excluded.
struct RectI {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;

  bool operator==(const RectI&) const = default;
};

struct Viewport {
  enum FlagBits : uint32_t {
    View_IsRenderTarget = 0x1,
    View_Premultiplied = 0x2,  // source colours are premultiplied by alpha
    View_UseScissorRect = 0x4,
    View_Orientation_Mask = 0x30,
    View_Orientation_R90 = 0x10,
    View_Orientation_Keep = 0x20,
    View_Orientation_L90 = 0x30,
    View_NoClear = 0x200,
  };

  int32_t BufferWidth = 0;
  int32_t BufferHeight = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 1;
  int32_t Height = 1;
  int32_t ScissorLeft = 0;
  int32_t ScissorTop = 0;
  int32_t ScissorWidth = 0;
  int32_t ScissorHeight = 0;
  uint32_t Flags = 0;

  bool operator==(const Viewport&) const = default;

  // Turned by a quarter: width and height swap on the buffer.
  bool IsQuarterTurn() const {
    const uint32_t o = Flags & View_Orientation_Mask;
    return o == View_Orientation_R90 || o == View_Orientation_L90;
  }
  // The part of the buffer the viewport covers (turned by a quarter when asked and flagged),
  // cut by the scissor rectangle when flag 0x4 is set; false, with `out` zero, when nothing
  // is left. A viewport or buffer of no or negative size leaves nothing.
  bool GetClippedRect(RectI* out, bool useOrientation) const;
  // The same, moved by (-Left, -Top).
  bool GetClippedRectRelative(RectI* out, bool useOrientation) const;
};

}  // namespace Calyxa::Render
