#pragma once
// The outline stroker turns a stroke's centre line into the closed outline of the stroke, with
// joins and caps, for the tessellator to fill; the polygon collector gathers closed polygons for
// the stroke code. Both keep their points in pages of a workspace arena of the HAL.
//
// Only the objects and their arenas stand so far: the outlining itself is not built yet.

#include "uikit/render/context/linear_arena.h"

namespace Calyxa::Render {

class OutlineStroker {
 public:
  explicit OutlineStroker(LinearArena* arena) : arena_(arena) {}
  OutlineStroker(const OutlineStroker&) = delete;
  OutlineStroker& operator=(const OutlineStroker&) = delete;

  LinearArena* GetArena() const { return arena_; }

 private:
  LinearArena* arena_;
};

class PolygonCollector {
 public:
  explicit PolygonCollector(LinearArena* arena) : arena_(arena) {}
  PolygonCollector(const PolygonCollector&) = delete;
  PolygonCollector& operator=(const PolygonCollector&) = delete;

  LinearArena* GetArena() const { return arena_; }

 private:
  LinearArena* arena_;
};

}  // namespace Calyxa::Render
