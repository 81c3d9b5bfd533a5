#include "uikit/render/mesh/scale9_grid.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/mesh/affine_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Render {
namespace scale9_test {

Matrix2x4 Scale(float sx, float sy) {
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = sx;
  m.M[1][1] = sy;
  return m;
}

Matrix2x4 Identity() { return Scale(1, 1); }

float MappedX(const Matrix2x4& m, float x, float y) {
  MapPoint(m, &x, &y);
  return x;
}

class Scale9Test : public Calyxa::Testing::KitTest {};

// Each row: grid, bounds, owner scale, and the parent-space x of the lattice point that the
// top-left cell maps the grid's corner to, computed from the margins by hand.
TEST_F(Scale9Test, CellMatricesKeepCornersAndShrinkThemTogether) {
  struct Row {
    const char* what;
    RectF grid, bounds;
    float scale;
    float gridCornerX;
  };
  const Row rows[] = {
      // Corners keep their size: 10 owner units stay 10 parent units at scale 2.
      {"plain", {10, 10, 90, 90}, {0, 0, 100, 100}, 2.0f, 10.0f},
      // The grid touches the bounds on the left: the margin becomes 0.9 wide, starting at 9.1
      // (parent x 18.2).
      {"touching", {10, 10, 90, 90}, {10, 0, 100, 100}, 2.0f, 18.2f + 0.9f},
      // Scaled down to 10 units the two 40-unit corners do not fit: they share 1/(8 + 0.05).
      {"shrunk", {40, 40, 60, 60}, {0, 0, 100, 100}, 0.1f, 10.0f * 4.0f / 8.05f},
  };
  for (const Row& row : rows) {
    auto* mapper = new Scale9GridMapper(row.grid, Scale(row.scale, row.scale), Identity(), row.bounds);
    EXPECT_NEAR(MappedX(mapper->GetCellMatrix(Scale9GridMapper::Cell_TopLeft), row.grid.x1, row.grid.y1), row.gridCornerX,
                1e-3f)
        << row.what;
    mapper->Release();
  }
}

TEST_F(Scale9Test, ZeroSizeUsesATinyLengthAndStaysFinite) {
  Scale9GridMapper* mapper = new Scale9GridMapper({10, 10, 90, 90}, Scale(0, 1), Identity(), {0, 0, 100, 100});
  for (unsigned c = 0; c < Scale9GridMapper::Cell_Count; ++c) {
    for (const auto& row : mapper->GetCellMatrix(c).M) {
      for (float v : row) EXPECT_TRUE(std::isfinite(v)) << "cell " << c;
    }
  }
  mapper->Release();
}

TEST_F(Scale9Test, PointsOnGridLinesTakeTheInnerCell) {
  Scale9GridMapper* mapper = new Scale9GridMapper({10, 10, 90, 90}, Scale(2, 2), Identity(), {0, 0, 100, 100});
  EXPECT_EQ(Scale9GridMapper::CellOfCode(mapper->RegionCode(10, 50)), unsigned(Scale9GridMapper::Cell_Centre));
  EXPECT_EQ(Scale9GridMapper::CellOfCode(mapper->RegionCode(9.99f, 50)), unsigned(Scale9GridMapper::Cell_Left));
  EXPECT_EQ(Scale9GridMapper::CellOfCode(mapper->RegionCode(95, 5)), unsigned(Scale9GridMapper::Cell_TopRight));
  // A corner point keeps its distance to the owner's corner in parent space: (5, 5) of the
  // owner at scale 2 must land 5 parent units in, that is 2.5 owner units after the back map.
  float x = 5, y = 5;
  mapper->Transform(&x, &y);
  EXPECT_NEAR(x, 2.5f, 1e-4f);
  EXPECT_NEAR(y, 2.5f, 1e-4f);
  // Beyond the bounds the outer cell extrapolates.
  x = -10, y = 50;
  EXPECT_EQ(mapper->Transform(&x, &y), 4u);
  EXPECT_NEAR(x, -5.0f, 1e-4f);
  // Corner columns keep scale 1; the centre stretches 180 parent units over 80.
  EXPECT_NEAR(mapper->GetXScale(), (1.0f + 2.25f + 1.0f) / 3.0f, 1e-4f);
  mapper->Release();
}

TEST_F(Scale9Test, ImageMeshCutsAlongTheGrid) {
  Scale9GridMapper* mapper = new Scale9GridMapper({10, 10, 90, 90}, Scale(2, 2), Identity(), {0, 0, 100, 100});
  Scale9ImageMesh mesh;
  // Inside one cell: the quad alone.
  ASSERT_TRUE(mesh.Build(nullptr, *mapper, {20, 20, 80, 80}, Identity(), Identity()));
  EXPECT_EQ(mesh.GetVertexCount(), 4u);
  EXPECT_EQ(mesh.GetIndexCount(), 6u);
  // Over the whole grid: 4 corners, 8 crossings, 4 grid corners; two triangles per cell.
  ASSERT_TRUE(mesh.Build(nullptr, *mapper, {0, 0, 100, 100}, Identity(), Identity()));
  EXPECT_EQ(mesh.GetVertexCount(), 16u);
  EXPECT_EQ(mesh.GetIndexCount(), 18u * 3u);
  EXPECT_FALSE(mesh.IndicesOnHeap());
  for (uint32_t i = 0; i < mesh.GetIndexCount(); ++i) EXPECT_LT(mesh.GetIndices()[i], mesh.GetVertexCount());
  // The texture coordinates follow the unit square of the rectangle.
  for (unsigned i = 0; i < mesh.GetVertexCount(); ++i) {
    const Scale9ImageMesh::Vertex& v = mesh.GetVertices()[i];
    EXPECT_GE(v.u, -1e-5f);
    EXPECT_LE(v.u, 1.0f + 1e-5f);
  }
  mapper->Release();
}

// A convex quad meets each grid line at most twice, so a mesh stays within 54 indices; the
// storage still grows past its 72 inline entries without losing them.
TEST_F(Scale9Test, IndicesPastTheInlineEntriesMoveToTheHeap) {
  InlineGrowArray<uint16_t, Scale9ImageMesh::kInlineEntries> a;
  for (uint16_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(a.Push(i));
    EXPECT_EQ(a.OnHeap(), i >= Scale9ImageMesh::kInlineEntries) << i;
  }
  for (uint16_t i = 0; i < 300; ++i) ASSERT_EQ(a[i], i);
}

}  // namespace scale9_test
}  // namespace Calyxa::Render
