// libFuzzer target of run-time shape paths: the input's bytes, as a path command stream or as a
// packed drawing stream, are walked, analysed into drawing layers by the shape mesh provider,
// bounded, hit-tested and meshed layer by layer into a checking output; every index handed
// over must lie within its mesh. Input: byte 0 bit 0 picks the packed drawing format, bit 1
// edge AA; the rest is the stream. The shape has three solid fills and two lines (one with
// square caps and mitred joins).

#include "uikit/kernel/render_matrix.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/orl/shape/shape_bounds.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/orl/shape/test_shape_mesh_outputs.h"
#include "uikit/render/hal/workspaces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

using namespace Calyxa;
using namespace Calyxa::Orl;

namespace {

using CheckingOutput = Calyxa::Orl::Testing::CheckingMeshOutput;

template <typename Shape>
void AddStyles(Shape* shape) {
  for (uint32_t c : {0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u}) {
    FillStyle fill;
    fill.Color = c;
    if constexpr (std::is_same_v<Shape, DrawingShape>) {
      shape->AddFillStyle(fill);
    } else {
      shape->AddFillStyle(c);
    }
  }
  StrokeStyle thin, square;
  thin.Width = 20;
  square.Width = 100;
  square.Flags = 0x80 | 0x200 | 0x20;
  shape->AddLineStyle(thin);
  shape->AddLineStyle(square);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Calyxa::System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 14)) return 0;
  const uint8_t mode = data[0];
  ShapeData* shape;
  if (mode & 1) {
    auto* drawing = new DrawingShape();
    AddStyles(drawing);
    drawing->SetBytes(data + 1, uint32_t(size - 1));
    shape = drawing;
  } else {
    auto* paths = new ShapePathData();
    AddStyles(paths);
    paths->SetBytes(data + 1, uint32_t(size - 1));
    shape = paths;
  }
  auto* provider = new ShapeMeshProvider(shape);
  Render::Matrix2x4 m;
  m.SetIdentity();
  const RectF b = provider->GetIdentityBounds();
  for (float t : {0.25f, 0.5f, 0.75f}) {
    (void)provider->HitTest(m, b.x1 + (b.x2 - b.x1) * t, b.y1 + (b.y2 - b.y1) * t, 0, nullptr, true);
  }
  // A workspace of the input's own: one kept across inputs kept the blocks of the largest shape
  // so far, and every input that grew it was run a second time by the fuzzer's leak check.
  Render::MeshWorkspace workspace(GlobalHeap);
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;
  for (uint32_t layer = 0; layer < provider->LayerCount() && layer < 4; ++layer) {
    key.Layer = layer;
    CheckingOutput out;
    CreateShapeMeshData(*provider, &workspace, ShapeMeshSettings(), key, &out, (mode & 2) ? uint32_t(MeshFlag_EdgeAA) : 0u);
  }
  provider->Release();
  shape->Release();
  return 0;
}
