#include "uikit/orl/shape/shape_bounds.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/workspaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

class ShapeBoundsTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    shape_ = new ShapePathData();
  }
  void TearDown() override {
    shape_->Release();
    KitTest::TearDown();
  }
  // A closed polygon path.
  void Polygon(const std::vector<float>& xy, uint32_t fill0, uint32_t fill1, uint32_t line = 0) {
    shape_->StartPath(fill0, fill1, line);
    shape_->MoveTo(xy[0], xy[1]);
    for (size_t i = 2; i < xy.size(); i += 2) shape_->LineTo(xy[i], xy[i + 1]);
    shape_->CloseFigure();
  }
  Render::Matrix2x4 Scale(float s) {
    Render::Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = m.M[1][1] = s;
    return m;
  }

  ShapePathData* shape_ = nullptr;
};

TEST_F(ShapeBoundsTest, CurvesReachTheirExtremes) {
  shape_->AddFillStyle(0xFF000000);
  shape_->StartPath(1, 0, 0);
  shape_->MoveTo(0, 0);
  shape_->CurveTo(50, 100, 100, 0);  // peak at y = 50
  shape_->CubicTo(100, -30, 0, -30, 0, 0);  // trough at y = -22.5
  shape_->ClosePath();
  const RectF b = FillBounds(*shape_, Scale(1));
  EXPECT_FLOAT_EQ(b.x1, 0);
  EXPECT_FLOAT_EQ(b.x2, 100);
  EXPECT_FLOAT_EQ(b.y2, 50);
  EXPECT_FLOAT_EQ(b.y1, -22.5f);
  // A cubic's x extreme: 0 → 75 at t = 1/2.
  EXPECT_GE(b.x2, 75.0f);
}

TEST_F(ShapeBoundsTest, StrokesWidenByTheirScaledHalfWidth) {
  const struct {
    uint32_t flags;
    float widen;  // twips each side under a uniform scale of 2, for a 40-twip line
  } cases[] = {
      {0, 40},  // scaled with the matrix
      {StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale, 20},  // not scaled
      {StrokeStyle::Flag_NoVScale, 40},  // horizontal scale only
  };
  for (const auto& c : cases) {
    shape_->Clear();
    StrokeStyle line;
    line.Width = 40;
    line.Flags = c.flags;
    shape_->AddLineStyle(line);
    shape_->StartPath(0, 0, 1);
    shape_->MoveTo(0, 0);
    shape_->LineTo(100, 0);
    shape_->ClosePath();
    const RectF b = FillBounds(*shape_, Scale(2));
    EXPECT_NEAR(b.x1, -c.widen, 1e-3) << c.flags;
    EXPECT_NEAR(b.x2, 200 + c.widen, 1e-3) << c.flags;
    EXPECT_NEAR(b.y2, c.widen, 1e-3) << c.flags;
  }
  // No paths with a fill side or a line: nothing.
  shape_->Clear();
  Polygon({0, 0, 10, 0, 10, 10}, 0, 0);
  EXPECT_TRUE(IsEmptyBounds(FillBounds(*shape_, Scale(1))));
}

TEST_F(ShapeBoundsTest, FillHitRules) {
  shape_->AddFillStyle(0xFF000000);
  shape_->AddFillStyle(0xFFFFFFFF);
  // Filled on both sides of its edges: never hit.
  Polygon({0, 0, 100, 0, 100, 100, 0, 100}, 1, 2);
  EXPECT_FALSE(FillHitTest(*shape_, Scale(1), 50, 50));

  // A vertical edge left of the point from (0, 0) down to (0, 100), closed far to the left: a
  // point level with the upper end (smaller y) crosses it, one level with the lower end does not.
  shape_->Clear();
  shape_->AddFillStyle(1);
  Polygon({0, 0, 0, 100, -1000, 100, -1000, 0}, 1, 0);
  EXPECT_FALSE(FillHitTest(*shape_, Scale(1), 10, 50)) << "right of the edge is outside";
  EXPECT_TRUE(FillHitTest(*shape_, Scale(1), -10, 0));
  EXPECT_FALSE(FillHitTest(*shape_, Scale(1), -10, 100));

  // Two overlapping layers: a point inside the first counts as soon as the second starts,
  // though the even-odd count over both would cancel.
  shape_->Clear();
  shape_->AddFillStyle(1);
  Polygon({0, 0, 100, 0, 100, 100, 0, 100}, 1, 0);
  shape_->BeginLayer();
  Polygon({0, 0, 100, 0, 100, 100, 0, 100}, 1, 0);
  EXPECT_TRUE(FillHitTest(*shape_, Scale(1), 50, 50));
  EXPECT_FALSE(FillHitTest(*shape_, Scale(1), 150, 50));
  // Under a matrix the point is in the mapped space.
  EXPECT_TRUE(FillHitTest(*shape_, Scale(2), 150, 150));
}

TEST_F(ShapeBoundsTest, StrokeHitWithinHalfTheScaledWidth) {
  StrokeStyle line;
  line.Width = 20;
  shape_->AddLineStyle(line);
  shape_->StartPath(0, 0, 1);
  shape_->MoveTo(0, 0);
  shape_->LineTo(100, 0);
  shape_->CurveTo(150, 50, 100, 100);
  shape_->ClosePath();
  const Render::Matrix2x4 m = Scale(1);
  const MatrixPointTransformer map(m);
  EXPECT_TRUE(StrokeHitTest(*shape_, map, 50, 9.9f));
  EXPECT_FALSE(StrokeHitTest(*shape_, map, 50, 10.5f));
  EXPECT_TRUE(StrokeHitTest(*shape_, map, 125, 50)) << "the curve's apex (x 125)";
  EXPECT_FALSE(StrokeHitTest(*shape_, map, 50, 50));
  // The fill test ignores a path without fills.
  EXPECT_FALSE(FillHitTest(*shape_, m, 50, 5));
}

TEST_F(ShapeBoundsTest, CapsAndJoinsByTheirExactOutline) {
  Render::StrokeWorkspace ws(GlobalHeap);
  const Render::Matrix2x4 m = Scale(1);
  const MatrixPointTransformer map(m);
  const struct {
    const char* name;
    uint32_t flags;
    bool hitBeforeStart;  // (-5, 0), left of a line starting at x 0
  } caps[] = {
      {"round", 0, true},
      {"square", 0x80 | 0x200, true},
      {"none", 0x40 | 0x100, false},
  };
  for (const auto& c : caps) {
    shape_->Clear();
    StrokeStyle line;
    line.Width = 20;
    line.Flags = c.flags;
    shape_->AddLineStyle(line);
    shape_->StartPath(0, 0, 1);
    shape_->MoveTo(0, 0);
    shape_->LineTo(100, 0);
    shape_->ClosePath();
    EXPECT_EQ(StrokeHitTestExact(*shape_, map, -5, 0, &ws, Render::MeshTolerances()), c.hitBeforeStart) << c.name;
    EXPECT_TRUE(StrokeHitTestExact(*shape_, map, 50, 9, &ws, Render::MeshTolerances())) << c.name;
    EXPECT_FALSE(StrokeHitTestExact(*shape_, map, 50, 11, &ws, Render::MeshTolerances())) << c.name;
  }
  // A sharp mitred corner reaches past the half-width margin: the tip of a 20-twip line
  // turning back at a tenth of a right angle lies far beyond 10 twips from the corner.
  shape_->Clear();
  StrokeStyle miter;
  miter.Width = 20;
  miter.Flags = 0x20 | 0x40 | 0x100;  // miter joins, no caps
  miter.MiterLimit = 100;
  shape_->AddLineStyle(miter);
  shape_->StartPath(0, 0, 1);
  shape_->MoveTo(0, 0);
  shape_->LineTo(1000, 0);
  shape_->LineTo(0, 150);
  shape_->ClosePath();
  RectF simple = kEmptyBounds, exact = kEmptyBounds;
  StrokeBoundsSimple(*shape_, map, &simple);
  StrokeBoundsExact(*shape_, map, &ws, Render::MeshTolerances(), &exact);
  EXPECT_GT(exact.x2, simple.x2 + 20) << exact.x2 << " against " << simple.x2;
  // The provider uses the exact outline when given a workspace.
  shape_->EndShape();
  auto* provider = new ShapeMeshProvider(shape_);
  EXPECT_GT(provider->GetCorrectBoundsAt(m, 0, &ws).x2, simple.x2 + 20);
  EXPECT_NEAR(provider->GetCorrectBoundsAt(m, 0).x2, simple.x2, 1e-3);
  provider->Release();
}

// 10,000 points against a self-intersecting star and a square with a square hole, built through
// the path writer; curve bounds of random quadratic and cubic curves. The reference is an
// independent crossing-number test and numpy's roots.
TEST_F(ShapeBoundsTest, AgreesWithAnIndependentReference) {
  std::string cases;
  char line[256];
  std::vector<std::vector<float>> polys;
  std::vector<float> star;
  for (int i = 0; i < 5; ++i) {
    const double a = 3.14159265358979 * (0.5 + 0.8 * i);  // every second point of a pentagon
    star.push_back(float(500 + 400 * std::cos(a)));
    star.push_back(float(500 + 400 * std::sin(a)));
  }
  polys.push_back(star);
  polys.push_back({1100, 100, 1900, 100, 1900, 900, 1100, 900});
  polys.push_back({1300, 300, 1300, 700, 1700, 700, 1700, 300});
  shape_->AddFillStyle(1);
  for (const auto& p : polys) {
    Polygon(p, 1, 0);
    cases += "poly " + std::to_string(p.size() / 2);
    for (float v : p) {
      std::snprintf(line, sizeof(line), " %.9g", v);
      cases += line;
    }
    cases += "\n";
  }
  uint32_t seed = 12345;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24) * range;
  };
  const Render::Matrix2x4 m = Scale(1);
  int hits = 0;
  for (int i = 0; i < 10000; ++i) {
    const float x = next(2000), y = next(1000);
    const bool hit = FillHitTest(*shape_, m, x, y);
    hits += hit;
    std::snprintf(line, sizeof(line), "point %.9g %.9g %d\n", x, y, int(hit));
    cases += line;
  }
  EXPECT_GT(hits, 1000);
  for (int i = 0; i < 200; ++i) {
    ShapePathData* curve = new ShapePathData();
    curve->AddFillStyle(1);
    curve->StartPath(1, 0, 0);
    float p[8];
    for (float& v : p) v = next(2000) - 1000;
    curve->MoveTo(p[0], p[1]);
    const bool cubic = i % 2;
    if (cubic) {
      curve->CubicTo(p[2], p[3], p[4], p[5], p[6], p[7]);
    } else {
      curve->CurveTo(p[2], p[3], p[4], p[5]);
    }
    curve->ClosePath();  // the closing edge is straight and inside the curve's hull ends
    const RectF b = FillBounds(*curve, m);
    curve->Release();
    cases += cubic ? "cubic" : "quad";
    for (int k = 0; k < (cubic ? 8 : 6); ++k) {
      std::snprintf(line, sizeof(line), " %.9g", p[k]);
      cases += line;
    }
    std::snprintf(line, sizeof(line), " %.9g %.9g %.9g %.9g\n", b.x1, b.y1, b.x2, b.y2);
    cases += line;
  }
  const std::string path = ::testing::TempDir() + "shape_reference_cases.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fwrite(cases.data(), 1, cases.size(), f);
  std::fclose(f);
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/shape/testdata/shape_reference.py";
  const Testing::ChildResult r = Testing::RunChildProcess({Testing::Python3(), script, path});
  std::remove(path.c_str());
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace
}  // namespace Calyxa::Orl
