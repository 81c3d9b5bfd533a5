#include "uikit/render/mesh/stroke_path_collector.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/hal_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Calyxa::Render {
namespace {

using Points = std::vector<std::pair<float, float>>;

class StrokePathCollectorTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    arena = new LinearArena(GlobalHeap, 8192);
    paths = new StrokePathCollector(arena);
  }
  void TearDown() override {
    delete paths;
    delete arena;
    Calyxa::Testing::KitTest::TearDown();
  }
  void Add(const Points& points, bool closed = false) {
    for (const auto& [x, y] : points) paths->AddVertex(x, y);
    paths->FinalizePath(closed ? 1 : 0, 0, false, false);
  }
  std::vector<Points> Output() const {
    std::vector<Points> out;
    for (uint32_t k = 0; k < paths->GetOutputPathCount(); ++k) {
      const StrokePathRecord& r = paths->GetOutputPath(k);
      Points p;
      for (uint32_t i = 0; i < r.Count(); ++i) p.emplace_back(paths->GetOutputPoint(r.first + i).x, paths->GetOutputPoint(r.first + i).y);
      out.push_back(p);
    }
    return out;
  }
  void Dash(std::vector<float> lengths, float phase) {
    DashPattern pattern{};
    for (size_t i = 0; i < lengths.size(); ++i) pattern.lengths[i] = lengths[i];
    pattern.count = uint32_t(lengths.size());
    pattern.phase = phase;
    paths->ApplyDashes(pattern, MeshTolerances(), 1.0f);
  }

  LinearArena* arena = nullptr;
  StrokePathCollector* paths = nullptr;
};

TEST_F(StrokePathCollectorTest, PathsJoinWhileCollectingAndWhenConnected) {
  // A->B then B->C: one path already while collecting.
  Add({{0, 0}, {10, 0}});
  Add({{10, 0}, {10, 10}});
  ASSERT_EQ(paths->GetInputPathCount(), 1u);
  EXPECT_EQ(paths->GetInputPath(0).Count(), 3u);
  EXPECT_FLOAT_EQ(paths->GetLastY(), 10.0f);
  // B->C before A->B, and a lone point that makes no path.
  paths->Clear();
  EXPECT_EQ(arena->GetBlockCount(), 0u);
  Add({{10, 0}, {10, 10}});
  Add({{50, 50}});
  Add({{0, 0}, {10, 0}});
  Add({{10, 10}, {0, 10}, {0, 0}});
  Add({{20, 20}, {30, 20}});
  ASSERT_EQ(paths->GetInputPathCount(), 4u);
  paths->ConnectPaths();
  const auto out = Output();
  ASSERT_EQ(out.size(), 2u);
  // Sorted by start: (0,0) first; it runs on through (10,0) and (10,10) and closes.
  EXPECT_EQ(out[0], (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  EXPECT_TRUE(paths->GetOutputPath(0).Closed());
  EXPECT_EQ(out[1], (Points{{20, 20}, {30, 20}}));
  EXPECT_FALSE(paths->GetOutputPath(1).Closed());
  Matrix2x4 inverse;
  inverse.SetIdentity();
  paths->StretchTo(&inverse, 0, 0, 1, 1);
  EXPECT_EQ(paths->GetMeshCount(), 0u);
}

TEST_F(StrokePathCollectorTest, DashesAlongALine) {
  struct Case {
    std::vector<float> lengths;
    float phase;
    Points line;
    std::vector<Points> dashes;
  } cases[] = {
      // Phase 12 of {10, 5}: a gap at 0, dashes from 3 to 13 and from 18, the last cut by the end.
      {{10, 5}, 12, {{0, 0}, {40, 0}}, {{{0, 0}}, {{3, 0}, {13, 0}}, {{18, 0}, {28, 0}}, {{33, 0}, {40, 0}}}},
      // Three lengths act as six: the second 4 is a gap.
      {{4, 2, 1}, 0, {{0, 0}, {20, 0}}, {{{0, 0}, {4, 0}}, {{6, 0}, {7, 0}}, {{11, 0}, {13, 0}}, {{14, 0}, {18, 0}}, {{20, 0}}}},
      // A phase beyond the pattern is taken modulo it; a negative one from the end.
      {{10, 5}, 12 + 15 * 1000, {{0, 0}, {40, 0}}, {{{0, 0}}, {{3, 0}, {13, 0}}, {{18, 0}, {28, 0}}, {{33, 0}, {40, 0}}}},
      {{10, 5}, -3, {{0, 0}, {20, 0}}, {{{0, 0}}, {{3, 0}, {13, 0}}, {{18, 0}, {20, 0}}}},
      // A repeated point keeps the path's true end.
      {{100, 5}, 0, {{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 0}}, {{{0, 0}, {5, 0}, {10, 0}}}},
      // Patterns that cannot advance leave the line whole.
      {{0, 0}, 0, {{0, 0}, {40, 0}}, {{{0, 0}, {40, 0}}}},
      {{-5, 0}, 3, {{0, 0}, {40, 0}}, {{{0, 0}, {40, 0}}}},
      {{1e-5f, 1e-5f}, 0, {{0, 0}, {40, 0}}, {{{0, 0}, {40, 0}}}},
      {{0.01f, 0.01f}, 0, {{0, 0}, {1e5f, 0}}, {{{0, 0}, {1e5f, 0}}}},
      {{}, 0, {{0, 0}, {40, 0}}, {{{0, 0}, {40, 0}}}},
  };
  for (const Case& c : cases) {
    paths->Clear();
    Add(c.line);
    paths->ConnectPaths();
    Dash(c.lengths, c.phase);
    const auto out = Output();
    ASSERT_EQ(out.size(), c.dashes.size()) << c.lengths.size() << " lengths, phase " << c.phase;
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_EQ(out[k].size(), c.dashes[k].size()) << "dash " << k;
      for (size_t i = 0; i < out[k].size(); ++i) {
        EXPECT_NEAR(out[k][i].first, c.dashes[k][i].first, 1e-3) << "dash " << k << " point " << i;
        EXPECT_NEAR(out[k][i].second, c.dashes[k][i].second, 1e-3) << "dash " << k << " point " << i;
      }
    }
  }
}

// Dashes run over many pages of points and records: each keeps its own two points.
TEST_F(StrokePathCollectorTest, ManyDashesKeepTheirPoints) {
  Add({{0, 0}, {100, 0}});
  paths->ConnectPaths();
  Dash({1, 1}, 0);
  const auto out = Output();
  // 50 dashes, and the gap that ends on the last point leaves it alone.
  ASSERT_EQ(out.size(), 51u);
  for (size_t k = 0; k < 50; ++k) EXPECT_EQ(out[k], (Points{{float(2 * k), 0}, {float(2 * k + 1), 0}})) << "dash " << k;
  EXPECT_EQ(out[50], (Points{{100, 0}}));
}

// A closed square dashes round its closing side too; a curve is flattened before dashing.
TEST_F(StrokePathCollectorTest, DashesRoundClosedPathsAndCurves) {
  Add({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  paths->ConnectPaths();
  Dash({5, 5}, 0);
  double drawn = 0;
  for (const Points& p : Output()) {
    for (size_t i = 1; i < p.size(); ++i) drawn += std::hypot(p[i].first - p[i - 1].first, p[i].second - p[i - 1].second);
  }
  EXPECT_NEAR(drawn, 20.0, 1e-3);

  paths->Clear();
  paths->AddVertex(0, 0);
  paths->QuadTo(50, 100, 100, 0);
  paths->FinalizePath(0, 0, false, false);
  paths->ConnectPaths();
  Dash({1000, 1}, 0);
  const auto out = Output();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_GT(out[0].size(), 4u);
  EXPECT_EQ(out[0].back(), (std::pair<float, float>{100, 0}));
  float top = 0;
  for (const auto& p : out[0]) top = std::max(top, p.second);
  EXPECT_NEAR(top, 50.0f, 1.0f);
}

TEST_F(StrokePathCollectorTest, SnapToPixelsAndMoves) {
  Add({{10.3f, 20.7f}, {50.6f, 20.7f}, {50.6f, 40.2f}, {10.3f, 40.2f}, {10.3f, 20.7f}});
  Add({{100, 100}, {110.3f, 120.6f}});
  Add({{-1.2f, 5.5f}, {-1.2f, 9.25f}});
  paths->ConnectPaths();
  paths->SnapToPixels(0.5f, 0.5f);
  const auto out = Output();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (Points{{-0.5f, 5.5f}, {-0.5f, 9.25f}}));
  EXPECT_EQ(out[1], (Points{{10.5f, 21.5f}, {51.5f, 21.5f}, {51.5f, 40.5f}, {10.5f, 40.5f}, {10.5f, 21.5f}}));
  EXPECT_EQ(out[2], (Points{{100, 100}, {110.3f, 120.6f}}));

  struct Doubler : StrokePointTransformer {
    void TransformPoint(float* x, float* y) override {
      *x *= 2;
      *y *= 2;
    }
  } doubler;
  paths->TransformOutput(&doubler);
  paths->Translate(1, -1);
  EXPECT_EQ(Output()[0], (Points{{0, 10}, {0, 17.5f}}));
}

}  // namespace
}  // namespace Calyxa::Render
