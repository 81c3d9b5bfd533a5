#pragma once
// The HAL's two workspaces of tessellation and stroking objects. They keep all their storage in
// arenas of 8192-byte blocks, so that one frame's meshes are built without heap traffic and
// teardown frees whole blocks.

#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/anti_aliased_stroker.h"
#include "uikit/render/mesh/hairline_tessellator.h"
#include "uikit/render/mesh/outline_stroker.h"
#include "uikit/render/mesh/stroke_path_collector.h"
#include "uikit/render/mesh/tessellator.h"

namespace Calyxa::Render {

constexpr size_t kWorkspaceBlockBytes = 8192;

// Fills: the tessellator works in A and keeps its result in B; the outline stroker, the edge AA
// stroker and the hairliner use C, the stroke-path collector D.
struct MeshWorkspace {
  explicit MeshWorkspace(MemoryHeap* heap)
      : A(heap, kWorkspaceBlockBytes), B(heap, kWorkspaceBlockBytes), C(heap, kWorkspaceBlockBytes), D(heap, kWorkspaceBlockBytes) {}
  ~MeshWorkspace() {
    D.FreeAll();
    C.FreeAll();
    B.FreeAll();
    A.FreeAll();
  }

  LinearArena A, B, C, D;
  Tessellator Tess{&A, &B};
  OutlineStroker Stroker{&C};
  StrokePathCollector Paths{&D};
  AntiAliasedStroker EdgeAAStroker{&C};
  HairlineTessellator Hairliner{&C};
};

// Strokes: the outline stroker and the polygon collector use E, the stroke-path collector F.
struct StrokeWorkspace {
  explicit StrokeWorkspace(MemoryHeap* heap) : E(heap, kWorkspaceBlockBytes), F(heap, kWorkspaceBlockBytes) {}
  ~StrokeWorkspace() {
    F.FreeAll();
    E.FreeAll();
  }

  LinearArena E, F;
  OutlineStroker Stroker{&E};
  StrokePathCollector Paths{&F};
  PolygonCollector Polygons{&E};
};

}  // namespace Calyxa::Render
