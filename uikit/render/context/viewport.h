#pragma once
// The viewport record that a movie's root carries in its render tree: the render surface and
// the part of it the movie is drawn to, in pixels.

#include <cstdint>

namespace Calyxa::Render {

struct Viewport {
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
};

}  // namespace Calyxa::Render
