/*
 * Builds the meshes of a shape layer whose bitmap fill sits under a scale-9 grid.
 * GetImageLayerFill finds the bitmap fill through the layer's first path. ImageLayerMesh::Build
 * then picks the rectangle to cut and has the render core's image mesh cut it along the grid.
 * ImageLayerPass hands each resulting triangle to the mesh output as a mesh of its own, packed
 * into the same 16-bit vertex box as tessellated meshes. GetUndistortMatrix gives each triangle's
 * way back from where the grid put it to the unstretched rectangle's texture coordinates.
 */
#include "uikit/orl/shape/shape_image_layer.h"

#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/image/paint_fill.h"
#include "uikit/render/mesh/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Calyxa::Orl {

const Render::PaintFill* GetImageLayerFill(const ShapeMeshProvider& provider, uint32_t layer, uint32_t* outIndex) {
  const ShapeData* shape = provider.GetShape();
  // Cleared first so that a caller sees index 0 on every null return below.
  if (outIndex) *outIndex = 0;
  if (!shape || layer >= provider.LayerCount()) return nullptr;
  ShapePathState state = provider.GetLayer(layer).Position;
  float start[2];
  uint32_t styles[3];
  const int r = shape->ReadPathInfo(&state, start, styles);
  if (r == ShapeData::Path_End) return nullptr;
  // A zero index means no fill on that side: the first style is taken, and the second only when
  // the first is 0.
  const uint32_t index = styles[0] ? styles[0] : styles[1];
  FillStyle style;
  if (index == 0 || !shape->GetFillStyle(index, &style) || !style.Fill || !style.Fill->GetImage()) return nullptr;
  if (outIndex) *outIndex = index;
  return style.Fill;
}

bool ImageLayerMesh::Build(const ShapeMeshProvider& provider, const Render::Scale9GridMapper& grid, uint32_t layer) {
  // Reset first so that a build that fails part-way reports no triangles.
  triangles_ = 0;
  fill_ = GetImageLayerFill(provider, layer, &fillIndex_);
  if (!fill_) return false;
  // The nine-slice image covers the whole shape; a clipped bitmap its own path.
  rect_ = provider.GetLayer(layer).LayerMode == ShapeLayerRecord::Mode_SingleFill ? provider.GetIdentityBounds()
                                                                                  : provider.GetLayerFillBounds(layer);
  // Rejects empty and inverted rectangles, and NaN bounds too, since every comparison with NaN is
  // false.
  if (!(rect_.x2 > rect_.x1 && rect_.y2 > rect_.y1)) return false;
  // Texture coordinates as the unstretched point: the unit square onto the rectangle.
  Render::Matrix2x4 unit, orientation;
  // Maps (u, v) in the unit square to (x1 + u * width, y1 + v * height): for a rectangle from (4,
  // 4) to (20, 20), u = 0.5 lands at x = 12.
  unit.SetIdentity();
  unit.M[0][0] = rect_.x2 - rect_.x1;
  unit.M[1][1] = rect_.y2 - rect_.y1;
  unit.M[0][3] = rect_.x1;
  unit.M[1][3] = rect_.y1;
  orientation.SetIdentity();
  if (!mesh_.Build(nullptr, grid, rect_, unit, orientation)) return false;
  // Three indices per triangle, capped at kMaxImageLayerTriangles so that callers can size
  // per-triangle tables by that constant.
  triangles_ = std::min<uint32_t>(mesh_.GetIndexCount() / 3, kMaxImageLayerTriangles);
  return triangles_ != 0;
}

void ImageLayerMesh::GetCorner(uint32_t t, unsigned k, float* x, float* y) const {
  // Triangle t takes index entries 3t to 3t + 2; t must be below GetTriangleCount().
  const Render::Scale9ImageMesh::Vertex& v = mesh_.GetVertices()[mesh_.GetIndices()[3 * t + k]];
  *x = v.x;
  *y = v.y;
}

Render::Matrix2x4 ImageLayerMesh::GetUndistortMatrix(uint32_t t) const {
  float from[6], to[6];
  for (unsigned k = 0; k < 3; ++k) {
    const Render::Scale9ImageMesh::Vertex& v = mesh_.GetVertices()[mesh_.GetIndices()[3 * t + k]];
    from[2 * k] = v.x;
    from[2 * k + 1] = v.y;
    to[2 * k] = v.u;
    to[2 * k + 1] = v.v;
  }
  Render::Matrix2x4 m;
  // The resulting matrix takes the three corners, as the grid placed them, onto their (u, v)
  // points in the unit square.
  m.SetTriangleMap(from, to);
  return m;
}

bool ImageLayerPass(const ShapeMeshProvider& provider, const Render::Scale9GridMapper& grid, ShapeMeshOutput* out,
                    uint32_t layer) {
  ImageLayerMesh mesh;
  if (!mesh.Build(provider, grid, layer)) return EmptyMeshPass(out);
  const uint32_t n = mesh.GetTriangleCount();
  // The bounds start inverted so that the first corner sets all four.
  float x1 = 1e30f, y1 = 1e30f, x2 = -1e30f, y2 = -1e30f;
  for (uint32_t t = 0; t < n; ++t) {
    for (unsigned k = 0; k < 3; ++k) {
      float x, y;
      mesh.GetCorner(t, k, &x, &y);
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  }
  // Spread over the 16-bit box as tessellated meshes are; the vertex matrix takes it back.
  constexpr float kBox = 32764.0f;
  // Centres the corners' box and scales it so that its edges pack to -32764 and 32764. For x from
  // 0 to 100, sx = 100 / 65528 and cx = 50, so x = 100 packs to 32764. A box of zero width keeps a
  // scale of 1 to avoid dividing by zero.
  const float sx = x2 > x1 ? (x2 - x1) / (2 * kBox) : 1.0f, sy = y2 > y1 ? (y2 - y1) / (2 * kBox) : 1.0f;
  const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  Render::Matrix2x4 vertexMatrix;
  vertexMatrix.SetIdentity();
  vertexMatrix.M[0][0] = sx;
  vertexMatrix.M[1][1] = sy;
  vertexMatrix.M[0][3] = cx;
  vertexMatrix.M[1][3] = cy;

  std::vector<ShapeMeshRecord> records(n);
  for (uint32_t t = 0; t < n; ++t) {
    records[t].VertexCount = 3;
    records[t].IndexCount = 3;
    records[t].Format = Render::GetDefaultVertexFormat();
    // Each triangle is a mesh with its own style t, so that the per-triangle fill matrix can carry
    // that triangle's texture mapping.
    records[t].StyleA = records[t].StyleB = t;
    records[t].MeshIndex = t;
  }
  if (!out->Begin(records.data(), n, vertexMatrix)) return false;
  // Each triangle's mesh holds only its own three vertices, so the indices are the same for every
  // mesh.
  static const uint16_t kIndices[3] = {0, 1, 2};
  for (uint32_t t = 0; t < n; ++t) {
    ShapeMeshVertex v[3] = {};
    for (unsigned k = 0; k < 3; ++k) {
      float x, y;
      mesh.GetCorner(t, k, &x, &y);
      // Rounding and clamping keep float error from wrapping a corner around the 16-bit range.
      v[k].X = int16_t(std::clamp(std::round((x - cx) / sx), -32768.0f, 32767.0f));
      v[k].Y = int16_t(std::clamp(std::round((y - cy) / sy), -32768.0f, 32767.0f));
      // The image shows whole: no vertex colour mixed in, no edge fade.
      v[k].Color = 0xFFFFFFFFu;
      v[k].FactorA = v[k].FactorB = 255;
    }
    out->SetVertices(t, 0, 3, v);
    out->SetIndices(t, 0, 3, kIndices);
  }
  out->End();
  return true;
}

}  // namespace Calyxa::Orl
