#pragma once
// The TessBase of implementations that only take outlines (the glyph fitter, the cell
// rasterizer, the stroke path collector, the outline stroker and the polygon collector): they
// produce no meshes, so every mesh operation answers nothing.

#include "uikit/render/mesh/tess_base.h"

namespace Calyxa::Render {

class TessOutlineBase : public TessBase {
 public:
  void FinalizePath(uint32_t, uint32_t, bool, bool) override {}
  void Transform(const Matrix2x4&) override {}
  void StretchTo(Matrix2x4* inverse, float, float, float, float) override {
    if (inverse) inverse->SetIdentity();
  }
  unsigned GetVertexCount() const override { return 0; }
  unsigned GetMeshCount() const override { return 0; }
  unsigned GetMeshVertexCount(unsigned) const override { return 0; }
  unsigned GetMeshTriCount(unsigned) const override { return 0; }
  void GetMesh(unsigned, TessMesh*) const override {}
  unsigned GetVertices(TessMesh*, TessVertex*, unsigned) const override { return 0; }
  void GetTrianglesI16(unsigned, uint16_t*, unsigned, unsigned) const override {}
};

}  // namespace Calyxa::Render
