#pragma once
// Gathers the centre lines of one line style's strokes, joins paths that meet, dashes and snaps
// them, before the outline stroker outlines them. Its points live in pages of a workspace arena.
//
// Only the object and its arena stand so far: collection, dashing and snapping are not built yet.

#include "uikit/render/context/linear_arena.h"

namespace Calyxa::Render {

class StrokePathCollector {
 public:
  explicit StrokePathCollector(LinearArena* arena) : arena_(arena) {}
  StrokePathCollector(const StrokePathCollector&) = delete;
  StrokePathCollector& operator=(const StrokePathCollector&) = delete;

  LinearArena* GetArena() const { return arena_; }

 private:
  LinearArena* arena_;
};

}  // namespace Calyxa::Render
