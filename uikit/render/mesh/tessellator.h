#pragma once
// The tessellator: filled vector paths in, triangle meshes per fill style out. The HAL's fill
// workspace holds the one tessellator, on two of its arenas: a working arena, rewound during a
// tessellation, and a result arena that holds the meshes until the next Clear.
//
// The paths' sweep and triangulation are not built yet: only the object and its arenas stand.

#include "uikit/render/context/linear_arena.h"

namespace Calyxa::Render {

class Tessellator {
 public:
  Tessellator(LinearArena* workArena, LinearArena* resultArena) : work_(workArena), result_(resultArena) {}
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  LinearArena* GetWorkArena() const { return work_; }
  LinearArena* GetResultArena() const { return result_; }

 private:
  LinearArena* work_;
  LinearArena* result_;
};

}  // namespace Calyxa::Render
