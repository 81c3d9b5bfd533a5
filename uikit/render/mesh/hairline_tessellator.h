#pragma once
// The hairliner turns the thin, translucent strokes of a shape into one planar graph of centre
// lines with zero-coverage fringes. It keeps its points in pages of the fill workspace's arena.
//
// Only the object and its arena stand so far: the hairlining itself is not built yet.

#include "uikit/render/context/linear_arena.h"

namespace Calyxa::Render {

class HairlineTessellator {
 public:
  explicit HairlineTessellator(LinearArena* arena) : arena_(arena) {}
  HairlineTessellator(const HairlineTessellator&) = delete;
  HairlineTessellator& operator=(const HairlineTessellator&) = delete;

  LinearArena* GetArena() const { return arena_; }

 private:
  LinearArena* arena_;
};

}  // namespace Calyxa::Render
