#pragma once
// For tests that check glyphs against FreeType: a glyph's outline as loaded by FreeType
// (font units, y up) written as packed paths (y down), so the kit's own caches and providers
// can draw what FreeType draws.

#include "uikit/render/text/packed_path_data.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace Calyxa::Render::Testing {

// Appends the outline's contours to `shape` and ends the shape. False when FreeType cannot
// walk the outline or it holds cubic curves (TrueType has none).
inline bool WriteFreeTypeOutline(const FT_Outline& outline, ShapeData* shape) {
  struct Writer {
    ShapeData* Shape;
    PathWriteState State{};
    bool Open = false;
    bool First = true;
    void Close() {
      if (!Open) return;
      Shape->WriteClosingLine(&State);
      Shape->EndPath();
      Open = false;
    }
  };
  auto move = [](const FT_Vector* to, void* user) {
    auto* w = static_cast<Writer*>(user);
    w->Close();
    w->Shape->StartPath(&w->State, w->First ? 2 : 1, 1, 0, 0, float(to->x), float(-to->y));
    w->First = false;
    w->Open = true;
    return 0;
  };
  auto line = [](const FT_Vector* to, void* user) {
    auto* w = static_cast<Writer*>(user);
    w->Shape->WriteLine(&w->State, int32_t(to->x) - w->State.X, int32_t(-to->y) - w->State.Y);
    return 0;
  };
  auto conic = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* w = static_cast<Writer*>(user);
    w->Shape->WriteCurve(&w->State, int32_t(c->x) - w->State.X, int32_t(-c->y) - w->State.Y,
                         int32_t(to->x) - w->State.X, int32_t(-to->y) - w->State.Y);
    return 0;
  };
  auto cubic = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
  Writer writer{shape};
  FT_Outline_Funcs funcs = {move, line, conic, cubic, 0, 0};
  if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &writer) != 0) return false;
  writer.Close();
  shape->EndShape();
  return true;
}

}  // namespace Calyxa::Render::Testing
