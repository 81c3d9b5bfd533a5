/*
 * Runs the patch evaluator end to end through a small harness. Tessellate builds an evaluator for
 * a Layout, sizes the position and normal buffers from the vertex counts it reports, fills them
 * with a sentinel fourth component and evaluates. Each test then checks one thing: vertex counts,
 * positions against closed-form values, normals, the control-point-to-vertex mapping, refusals, or
 * reuse. Every evaluation uses the analytic grid from GridPoint, so vertices that land on control
 * points can be checked by hand.
 */
#include "sdk/geometry/znx_surface_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/geometry/znx_weighted_mapping.h"

namespace {

// The control grid every evaluation below uses; the expected values were computed from it
// with the closed forms of each basis (Bernstein polynomials, the Catmull-Rom formula, and
// de Boor's algorithm for the uniform cubic B-spline) independently of this code.
ZnxVector4 GridPoint(int32_t u, int32_t v) {
  // x = u + v/4, y = v + u²/10, z = ((7u + 13v) mod 5) − 2, w = 1. For example, (3, 3) gives
  // (3.75, 3.9, −2), which is the expected Bezier vertex (12, 12) below, because that vertex ends
  // the first window on control column and row 3.
  return ZnxVector4(u + 0.25 * v, v + 0.1 * u * u, double((7 * u + 13 * v) % 5) - 2.0, 1.0);
}

struct Layout {
  // Fields run U before V within each pair, and the brace lists in the tests rely on this field
  // order.
  int32_t uType, vType, uCount, vCount, uStep, vStep, uClosed, vClosed;
};

// points keeps the control grid alive after the evaluator is destroyed, so the mapping test can
// apply weights to it.
struct Result {
  bool evaluated = false;
  int32_t uVertices = 0, vVertices = 0;
  std::vector<ZnxVector4> points, positions, normals;
};

// The grid is row-major with v outer, so point (u, v) lands at v * uCount + u, matching the
// evaluator's convention.
std::vector<ZnxVector4> MakeGrid(const Layout& layout) {
  std::vector<ZnxVector4> points;
  for (int32_t v = 0; v < layout.vCount; ++v) {
    for (int32_t u = 0; u < layout.uCount; ++u) points.push_back(GridPoint(u, v));
  }
  return points;
}

// The points are taken by value so a test can pass a modified grid, as the collapsed-row test
// does.
Result Tessellate(const Layout& layout, std::vector<ZnxVector4> points,
           ZnxWeightedMapping* mapping = nullptr) {
  Result result;
  result.points = std::move(points);
  ZnxSurfaceEvaluator* evaluator =
      ZnxSurfaceEvaluator::CreatePatchEvaluator(layout.uType, layout.vType);
  evaluator->SetUClosed(layout.uClosed);
  evaluator->SetVClosed(layout.vClosed);
  evaluator->SetUStep(layout.uStep);
  evaluator->SetVStep(layout.vStep);
  evaluator->SetControlPoints(result.points.data(), layout.uCount, layout.vCount);
  result.uVertices = evaluator->GetUVertexCount();
  result.vVertices = evaluator->GetVVertexCount();
  // Vertex counts of 0 give empty buffers; Evaluate is still called and must then return false.
  const size_t count = size_t(result.uVertices) * size_t(result.vVertices);
  // A w of 7 is a sentinel: the evaluator writes only x, y and z, so a 7 left in w shows the
  // fourth double was never touched.
  result.positions.assign(count, ZnxVector4(0, 0, 0, 7));
  result.normals.assign(count, ZnxVector4(0, 0, 0, 7));
  evaluator->SetPositionBuffer(result.positions.data());
  evaluator->SetNormalBuffer(result.normals.data());
  // The mapping is sized before evaluation, with the uCount * vCount control points as sources and
  // the vertices as destinations.
  if (mapping) mapping->Reset(layout.uCount * layout.vCount, int32_t(count));
  result.evaluated = evaluator->Evaluate(mapping);
  ZnxSurfaceEvaluator::Destroy(evaluator);
  return result;
}

Result Tessellate(const Layout& layout, ZnxWeightedMapping* mapping = nullptr) {
  return Tessellate(layout, MakeGrid(layout), mapping);
}

void ExpectNear(const ZnxVector4& actual, const double (&expected)[3], double tolerance) {
  // Only x, y and z are compared; w is checked separately where it matters.
  for (int32_t x = 0; x < 3; ++x) EXPECT_NEAR(actual[x], expected[x], tolerance) << "axis " << x;
}

// These match the EPatchType codes 0..4.
constexpr int32_t kBez = 0, kQuad = 1, kCard = 2, kBSpl = 3, kLin = 4;

// ---- vertex counts --------------------------------------------------------------------------

TEST(SurfaceEvaluator, VertexCountsFollowTheWindows) {
  struct Case {
    Layout layout;
    int32_t uVertices, vVertices;
  };
  // The expected counts follow this rule. An open direction has windows = (count − order) / stride
  // + 1 and vertices = windows * step * stride + 1. A closed direction has count / stride windows
  // and no extra vertex. For example, Bezier with 7 columns gives (7 − 4) / 3 + 1 = 2 windows and
  // 2 * 4 * 3 + 1 = 25 vertices.
  const Case cases[] = {
      {{kBez, kBez, 4, 4, 4, 4, 0, 0}, 13, 13},    // one window, parameter 1 included
      {{kBez, kBez, 7, 4, 4, 4, 0, 0}, 25, 13},    // two windows, three columns apart
      {{kBSpl, kBSpl, 6, 6, 2, 2, 0, 1}, 7, 12},   // open (2 + 1) x 2 + 1, closed 6 x 2
      {{kQuad, kLin, 5, 3, 2, 2, 0, 0}, 9, 5},
      {{kCard, kBSpl, 5, 6, 3, 2, 1, 0}, 15, 7},
      {{kLin, kLin, 3, 2, 2, 3, 0, 0}, 5, 4},
      // Closed with a stride above 1: once round the grid, windows two or three columns apart.
      {{kLin, kQuad, 4, 4, 1, 2, 1, 1}, 4, 8},
      {{kBez, kBez, 6, 4, 2, 1, 1, 0}, 12, 4},
      // Counts below the order, or below 2, cannot be evaluated.
      {{kBez, kBez, 3, 4, 4, 4, 0, 0}, 0, 13},
      {{kBSpl, kQuad, 6, 2, 1, 1, 0, 0}, 4, 0},
      {{kLin, kLin, 1, 0, 1, 1, 1, 1}, 0, 0},
      // Steps that would give grids past the limit.
      {{kLin, kLin, 2, 2, 1 << 23, 1, 0, 0}, 0, 2},
      {{kBez, kLin, 7, 2, 1 << 30, 1, 0, 0}, 0, 2},
      {{kLin, kLin, 1 << 12, 2, 1 << 11, 1, 0, 0}, 0, 2},
      {{kLin, kLin, 2, 2, 3000, 3000, 0, 0}, 0, 0},  // each direction fits, the grid does not
  };
  for (const Case& c : cases) {
    const Result result = Tessellate(c.layout);
    SCOPED_TRACE(testing::Message() << c.layout.uType << "/" << c.layout.vType << " "
                                    << c.layout.uCount << "x" << c.layout.vCount);
    // The limit cases work out as follows. 2^23 + 1 exceeds 2^22; step 2^30 times stride 3 leaves
    // the int32 range; 4095 * 2048 + 1 is about 8.4 million; and 3001 * 3001 is about 9 million,
    // so both counts drop to 0.
    EXPECT_EQ(result.uVertices, c.uVertices);
    EXPECT_EQ(result.vVertices, c.vVertices);
    // Evaluation succeeds exactly when both counts are nonzero.
    EXPECT_EQ(result.evaluated, c.uVertices > 0 && c.vVertices > 0);
  }
}

TEST(SurfaceEvaluator, StepsAndTypes) {
  // 99 is not a patch type code.
  ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(kBez, 99);
  EXPECT_EQ(evaluator->GetUOrder(), 4);
  // Bezier windows advance three columns, so neighbouring windows share their end column.
  EXPECT_EQ(evaluator->GetUStride(), 3);
  // An unknown type gives the linear basis.
  EXPECT_EQ(evaluator->GetVOrder(), 2);
  EXPECT_EQ(evaluator->GetVStride(), 1);
  // Steps below 1 are clamped to 1 rather than rejected.
  EXPECT_EQ(evaluator->SetUStep(0), 1);
  EXPECT_EQ(evaluator->SetVStep(-5), 1);
  EXPECT_EQ(evaluator->SetUStep(8), 8);
  evaluator->SetUPatchType(kQuad);
  // Installing a type resets the step of 8 set above back to 4.
  EXPECT_EQ(evaluator->GetUStep(), 4);
  EXPECT_EQ(evaluator->GetUOrder(), 3);
  EXPECT_EQ(evaluator->GetUStride(), 2);
  evaluator->SetUStep(8);
  evaluator->SetUPatchType(17);  // unknown: nothing changes
  EXPECT_EQ(evaluator->GetUStep(), 8);
  EXPECT_EQ(evaluator->GetUOrder(), 3);
  ZnxSurfaceEvaluator::Destroy(evaluator);
  ZnxSurfaceEvaluator::Destroy(nullptr);
}

// ---- positions against the closed forms ---------------------------------------------------

TEST(SurfaceEvaluator, PositionsMatchTheClosedForms) {
  struct Case {
    Layout layout;
    int32_t i, j;
    double expected[3];
  };
  // Vertices at window ends reproduce control points. For example, Quad/Lin 5x3 vertex (8, 4) is
  // the last vertex in both directions and equals GridPoint(4, 2) = (4.5, 3.6, 2).
  const Case cases[] = {
      {{0, 0, 7, 4, 4, 4, 0, 0}, 0, 0, {0, 0, -2}},
      {{0, 0, 7, 4, 4, 4, 0, 0}, 5, 3, {1.4375, 0.97916666666666674, -0.20726634837962943}},
      {{0, 0, 7, 4, 4, 4, 0, 0}, 12, 12, {3.75, 3.9000000000000004, -2}},
      {{0, 0, 7, 4, 4, 4, 0, 0}, 17, 7, {4.6874999999999991, 3.629166666666666, 0.30302473154578186}},
      {{0, 0, 7, 4, 4, 4, 0, 0}, 24, 12, {6.75, 6.6000000000000005, -1}},
      {{1, 4, 5, 3, 2, 2, 0, 0}, 0, 0, {0, 0, -2}},
      {{1, 4, 5, 3, 2, 2, 0, 0}, 3, 1, {1.625, 0.76249999999999996, 0.15625}},
      {{1, 4, 5, 3, 2, 2, 0, 0}, 6, 3, {3.375, 2.4500000000000002, 0.375}},
      {{1, 4, 5, 3, 2, 2, 0, 0}, 8, 4, {4.5, 3.6000000000000001, 2}},
      {{2, 3, 5, 6, 3, 2, 1, 0}, 0, 0, {1.25, 1.1000000000000001, -1.1666666666666665}},
      {{2, 3, 5, 6, 3, 2, 1, 0}, 4, 2, {2.8333333333333339, 2.5444444444444447, -0.96296296296296302}},
      {{2, 3, 5, 6, 3, 2, 1, 0}, 14, 6, {1.4814814814814814, 3.9888888888888885, 0.96296296296296269}},
      {{2, 3, 5, 6, 3, 2, 1, 0}, 7, 5, {4.3935185185185182, 4.7037037037037033, -0.7206790123456791}},
      {{3, 3, 6, 6, 2, 2, 0, 1}, 0, 0, {1.25, 1.1333333333333333, -0.75}},
      {{3, 3, 6, 6, 2, 2, 0, 1}, 3, 11, {2.65625, 1.2833333333333332, 0.66059027777777779}},
      {{3, 3, 6, 6, 2, 2, 0, 1}, 6, 6, {4.9999999999999991, 5.6333333333333329, -0.75}},
      {{3, 3, 6, 6, 2, 2, 0, 1}, 5, 9, {4.1249999999999991, 3.7583333333333333, 0}},
      {{4, 4, 3, 2, 2, 3, 0, 0}, 0, 0, {0, 0, -2}},
      {{4, 4, 3, 2, 2, 3, 0, 0}, 1, 1, {0.58333333333333337, 0.38333333333333336, -0.83333333333333348}},
      {{4, 4, 3, 2, 2, 3, 0, 0}, 4, 3, {2.25, 1.3999999999999999, 0}},
      {{4, 4, 3, 2, 2, 3, 0, 0}, 3, 2, {1.6666666666666665, 0.91666666666666674, -0.33333333333333326}},
      {{4, 1, 4, 4, 1, 2, 1, 1}, 0, 0, {0, 0, -2}},
      {{4, 1, 4, 4, 1, 2, 1, 1}, 3, 3, {3.375, 2.4000000000000004, 0.6875}},
      {{4, 1, 4, 4, 1, 2, 1, 1}, 2, 7, {2.3125, 1.6499999999999999, 1.375}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout.uType << "/" << c.layout.vType << " vertex "
                                    << c.i << "," << c.j);
    const Result result = Tessellate(c.layout);
    ASSERT_TRUE(result.evaluated);
    ASSERT_LT(c.i, result.uVertices);
    ASSERT_LT(c.j, result.vVertices);
    // Vertex (i, j) is stored at j * uVertices + i.
    const ZnxVector4& position = result.positions[size_t(c.j) * result.uVertices + c.i];
    ExpectNear(position, c.expected, 1e-12);
    EXPECT_EQ(position[3], 7.0);  // the fourth double is the caller's
  }
}

TEST(SurfaceEvaluator, NormalIsTheCrossProductOfTheScaledDerivatives) {
  // One Bezier window at step 4 gives a 13 x 13 grid.
  const Result result = Tessellate({kBez, kBez, 4, 4, 4, 4, 0, 0});
  ASSERT_TRUE(result.evaluated);
  const double expected[3] = {0.0095272864824459819, -0.006520306622540507,
                              -0.014583333333333327};
  // Index 3 * 13 + 5 is vertex (5, 3). The expected vector has a length of about 0.019, so the
  // normal is compared unnormalised.
  ExpectNear(result.normals[3 * 13 + 5], expected, 1e-14);
  EXPECT_EQ(result.normals[3 * 13 + 5][3], 7.0);
  // The corners of a Bezier patch are its corner control points.
  const int32_t corners[4][2] = {{0, 0}, {12, 0}, {0, 12}, {12, 12}};
  for (const auto& corner : corners) {
    // Vertices 0 and 12 lie at parameters 0 and 1, on control columns and rows 0 and 3, hence
    // corner / 4.
    const ZnxVector4 point = GridPoint(corner[0] / 4, corner[1] / 4);
    const double xyz[3] = {point[0], point[1], point[2]};
    ExpectNear(result.positions[corner[1] * 13 + corner[0]], xyz, 1e-12);
  }
}

// A collapsed control row makes dU vanish along vertex row 0; the fix gives the whole row the
// normal of dV(0, 0) x dU(0, 1) instead of a zero vector.
TEST(SurfaceEvaluator, CollapsedRowTakesItsNeighboursNormal) {
  const Layout layout = {kBez, kBez, 4, 4, 4, 4, 0, 0};
  std::vector<ZnxVector4> points = MakeGrid(layout);
  // Indices 0..3 form control row v = 0, which is collapsed here to a single point.
  for (int32_t u = 0; u < 4; ++u) points[u] = ZnxVector4(1, 2, 0, 1);
  // This evaluator only reads the degenerate flags, and no Evaluate call is made before reading
  // them.
  ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(kBez, kBez);
  evaluator->SetControlPoints(points.data(), 4, 4);
  EXPECT_TRUE(evaluator->IsVStartDegenerate());
  EXPECT_FALSE(evaluator->IsVEndDegenerate());
  EXPECT_FALSE(evaluator->IsUStartDegenerate());
  EXPECT_FALSE(evaluator->IsUEndDegenerate());
  ZnxSurfaceEvaluator::Destroy(evaluator);

  const Result result = Tessellate(layout, points);
  ASSERT_TRUE(result.evaluated);
  const double expected[3] = {0.0089183666087962934, -0.003368236400462962,
                              0.0033205385561342581};
  // Indices 0..12 are vertex row 0, and each of them must get the same vector.
  for (int32_t i = 0; i < 13; ++i) ExpectNear(result.normals[i], expected, 1e-14);
}

// ---- mapping --------------------------------------------------------------------------------

// Every vertex is the weighted sum of the control points the mapping names; the weights of a
// vertex sum to 1, and no zero weight is stored.
TEST(SurfaceEvaluator, MappingReproducesThePositions) {
  const Layout layouts[] = {
      {kBez, kBez, 7, 4, 2, 3, 0, 0},   {kQuad, kLin, 5, 3, 2, 2, 0, 0},
      {kCard, kBSpl, 5, 6, 3, 2, 1, 0}, {kBSpl, kBSpl, 6, 6, 2, 2, 0, 1},
      {kLin, kLin, 3, 2, 2, 3, 0, 0},   {kLin, kQuad, 4, 4, 1, 2, 1, 1},
      {kBez, kBez, 6, 4, 2, 1, 1, 0},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.uType << "/" << layout.vType);
    // The mapping starts empty; Tessellate resets it to the right sizes.
    ZnxWeightedMapping mapping(0, 0);
    const Result result = Tessellate(layout, &mapping);
    ASSERT_TRUE(result.evaluated);
    for (int32_t vertex = 0; vertex < int32_t(result.positions.size()); ++vertex) {
      const int32_t relations = mapping.GetRelationCount(ZnxWeightedMapping::eDestination, vertex);
      ASSERT_GT(relations, 0);
      double sum[3] = {0, 0, 0};
      for (int32_t r = 0; r < relations; ++r) {
        const ZnxWeightedMapping::Element* element =
            mapping.GetRelation(ZnxWeightedMapping::eDestination, vertex, r);
        EXPECT_NE(element->mWeight, 0.0);
        // mIndex is a control-point index into the row-major grid.
        for (int32_t x = 0; x < 3; ++x) sum[x] += element->mWeight * result.points[element->mIndex][x];
      }
      ExpectNear(result.positions[vertex], sum, 1e-12);
      EXPECT_NEAR(mapping.GetRelationSum(ZnxWeightedMapping::eDestination, vertex, false), 1.0,
                  1e-12);
    }
  }

  // The corner vertex of a Bezier patch is control point 0 alone.
  ZnxWeightedMapping mapping(0, 0);
  // At u = v = 0 only control point 0 has a nonzero Bernstein weight, and zero weights are not
  // stored, so exactly one relation remains.
  ASSERT_TRUE(Tessellate({kBez, kBez, 4, 4, 4, 4, 0, 0}, &mapping).evaluated);
  ASSERT_EQ(mapping.GetRelationCount(ZnxWeightedMapping::eDestination, 0), 1);
  EXPECT_EQ(mapping.GetRelation(ZnxWeightedMapping::eDestination, 0, 0)->mIndex, 0);
  EXPECT_NEAR(mapping.GetRelation(ZnxWeightedMapping::eDestination, 0, 0)->mWeight, 1.0, 1e-15);
}

// ---- refusals and reuse ---------------------------------------------------------------------

TEST(SurfaceEvaluator, RefusesWhatItCannotEvaluate) {
  // 16 points make a 4 x 4 grid, and 169 = 13 * 13 vertices for one Bezier window at step 4; out
  // later serves as both buffers.
  std::vector<ZnxVector4> points(16, ZnxVector4(1, 1, 1, 1));
  std::vector<ZnxVector4> out(169, ZnxVector4(5, 5, 5, 5));
  ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(kBez, kBez);
  // Nothing has been set yet.
  EXPECT_FALSE(evaluator->Evaluate(nullptr));  // no control points
  evaluator->SetControlPoints(points.data(), 4, 4);
  EXPECT_FALSE(evaluator->Evaluate(nullptr));  // no buffers
  evaluator->SetPositionBuffer(out.data());
  EXPECT_FALSE(evaluator->Evaluate(nullptr));
  evaluator->SetNormalBuffer(out.data());
  // Fewer columns than the order: refused, nothing written.
  evaluator->SetControlPoints(points.data(), 3, 4);
  EXPECT_FALSE(evaluator->Evaluate(nullptr));
  // An order of 7 is outside 1..4.
  evaluator->SetUOrder(7);
  evaluator->SetControlPoints(points.data(), 4, 4);
  EXPECT_FALSE(evaluator->Evaluate(nullptr));
  evaluator->SetUOrder(4);
  evaluator->SetUStride(0);
  EXPECT_EQ(evaluator->GetUVertexCount(), 0);
  EXPECT_FALSE(evaluator->Evaluate(nullptr));
  // Every refusal above left the sentinel 5 untouched.
  EXPECT_EQ(out[0][0], 5.0);
  evaluator->SetUStride(3);
  // Order 4, stride 3 and 4 x 4 points again give one 13 x 13 window, which matches out.
  EXPECT_TRUE(evaluator->Evaluate(nullptr));
  ZnxSurfaceEvaluator::Destroy(evaluator);
}

// A reused evaluator given a larger grid grows its buffers and matches a fresh one.
TEST(SurfaceEvaluator, ReusedEvaluatorFollowsANewGrid) {
  // One window at step 2 gives 3 x 3 vertices, well inside the 25-slot buffers.
  const Layout small = {kBSpl, kBSpl, 4, 4, 2, 2, 0, 0};
  const Layout large = {kBSpl, kBSpl, 9, 7, 2, 2, 1, 1};
  std::vector<ZnxVector4> smallPoints = MakeGrid(small);
  std::vector<ZnxVector4> largePoints = MakeGrid(large);
  ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(kBSpl, kBSpl);
  // Steps are set by hand because Tessellate is not used here.
  evaluator->SetUStep(2);
  evaluator->SetVStep(2);
  evaluator->SetControlPoints(smallPoints.data(), 4, 4);
  std::vector<ZnxVector4> positions(25), normals(25);
  evaluator->SetPositionBuffer(positions.data());
  evaluator->SetNormalBuffer(normals.data());
  ASSERT_TRUE(evaluator->Evaluate(nullptr));

  evaluator->SetUClosed(1);
  evaluator->SetVClosed(1);
  evaluator->SetControlPoints(largePoints.data(), 9, 7);
  // Closed at step 2: 9 windows * 2 = 18 and 7 windows * 2 = 14.
  ASSERT_EQ(evaluator->GetUVertexCount(), 18);
  ASSERT_EQ(evaluator->GetVVertexCount(), 14);
  // New vectors mean new pointers, so both buffers are set again.
  positions.assign(18 * 14, ZnxVector4());
  normals.assign(18 * 14, ZnxVector4());
  evaluator->SetPositionBuffer(positions.data());
  evaluator->SetNormalBuffer(normals.data());
  ASSERT_TRUE(evaluator->Evaluate(nullptr));
  ZnxSurfaceEvaluator::Destroy(evaluator);

  const Result fresh = Tessellate(large, largePoints);
  ASSERT_EQ(fresh.positions.size(), positions.size());
  for (size_t n = 0; n < positions.size(); ++n) {
    // Exact equality requires the reused evaluator to give bit-identical results to a fresh one,
    // once its tables and buffers follow the new layout.
    EXPECT_EQ(positions[n][0], fresh.positions[n][0]) << n;
    EXPECT_EQ(normals[n][2], fresh.normals[n][2]) << n;
  }
}

}  // namespace
