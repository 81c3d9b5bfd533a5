/*
 * Tests the NURBS surface evaluator on a 5 x 3 control grid whose points sit at their (u, v)
 * indices with set heights, comparing positions with de Boor values. Prepare follows the caller's
 * setup order: orders, forms, steps, control points, knots, weights and scratch. Evaluate then
 * sizes the output buffers from the vertex counts and runs the evaluation. The cases cover span
 * counting with repeated knots, rational weights and the mapping, a wrapping closed direction,
 * each refusal path, and recounting and rebuilding when an evaluator is reused.
 */
#include "sdk/geometry/znx_nurbs_surface_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/geometry/znx_weighted_mapping.h"

namespace {

// A 5 x 3 grid: U cubic with one interior knot, V quadratic Bezier; point (u, v) at (u, v, z).
const double kUKnots[] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
// Order 3 over 3 points takes 6 knots and gives one span, on [0, 1].
const double kVKnots[] = {0, 0, 0, 1, 1, 1};
// Heights run row by row with U fastest: entry n belongs to point (n % 5, n / 5).
const double kHeights[15] = {0, 1, 0, 2, 1, 1, 3, 2, 0, 1, 0, 2, 1, 1, 0};

struct Grid {
  explicit Grid(std::vector<double> weights) : mWeights(std::move(weights)) {
    for (int32_t n = 0; n < 15; ++n)
      mPoints.emplace_back(n % 5, n / 5, kHeights[n], mWeights[n]);
  }
  std::vector<ZnxVector4> mPoints;
  std::vector<double> mWeights;
  // Three doubles of homogeneous scratch for each of the 15 points.
  std::vector<double> mScratch = std::vector<double>(45);
};

struct Evaluation {
  explicit Evaluation(ZnxNurbsSurfaceEvaluator* evaluator) : mEvaluator(evaluator) {}
  // The evaluator is released with the run, even when an assertion returns early.
  ~Evaluation() { ZnxSurfaceEvaluator::Destroy(mEvaluator); }
  ZnxNurbsSurfaceEvaluator* mEvaluator;
  std::vector<ZnxVector4> mPositions;
  std::vector<ZnxVector4> mNormals;
};

// The caller's sequence for a surface, up to the vertex counts.
ZnxNurbsSurfaceEvaluator* Prepare(Grid& grid, int32_t step = 2) {
  ZnxNurbsSurfaceEvaluator* evaluator = ZnxNurbsSurfaceEvaluator::Create(4, 3);
  evaluator->SetUClosed(0);
  evaluator->SetVClosed(0);
  // With step 2, U gives 2 spans x 2 + 1 = 5 vertices and V gives 1 x 2 + 1 = 3, for 15 in all.
  evaluator->SetUStep(step);
  evaluator->SetVStep(step);
  evaluator->SetControlPoints(grid.mPoints.data(), 5, 3);
  // The codes are the EDataCode values: 1 for U knots, 2 for V knots, 0 for weights and 5 for
  // scratch.
  evaluator->SetNurbsData(1, const_cast<double*>(kUKnots));
  evaluator->SetNurbsData(2, const_cast<double*>(kVKnots));
  evaluator->SetNurbsData(0, grid.mWeights.data());
  evaluator->SetNurbsData(5, grid.mScratch.data());
  return evaluator;
}

bool Evaluate(Evaluation& run, ZnxWeightedMapping* mapping = nullptr) {
  // The counts are read before evaluation, so the buffers match what Evaluate writes.
  const int32_t count = run.mEvaluator->GetUVertexCount() * run.mEvaluator->GetVVertexCount();
  // The fourth component is preset to 7, so the tests can check that the evaluator leaves it
  // alone.
  run.mPositions.assign(count, ZnxVector4(0, 0, 0, 7));
  run.mNormals.assign(count, ZnxVector4());
  run.mEvaluator->SetPositionBuffer(run.mPositions.data());
  run.mEvaluator->SetNormalBuffer(run.mNormals.data());
  return run.mEvaluator->Evaluate(mapping);
}

struct Expected {
  int32_t mVertex;
  double mX, mY, mZ;
};

// From de Boor's algorithm on the homogeneous grid, at the sample parameters (steps of
// 1 / (2 + 1e-8) from each span's first knot).
const Expected kPolynomial[] = {
    {0, 0, 0, 0},
    {1, 1.1874999953124998, 0, 0.65624999953125007},
    {2, 2, 0, 0.75},
    {4, 3.9999999850000001, 0, 1.0000000149999999},
    {6, 1.1874999953124998, 0.99999999500000003, 1.7343749972656251},
    {8, 2.8124999953124998, 0.99999999500000003, 0.92187500273437495},
    {13, 2.8124999953124998, 1.9999999900000001, 0.90625000046875015},
    {14, 3.9999999850000001, 1.9999999900000001, 2.4999999448063232e-08},
};
// The same with weight 2 on point (2, 1).
const Expected kRational[] = {
    {1, 1.1874999953124998, 0, 0.65624999953125007},
    {6, 1.2777777730092594, 0.99999999555555563, 1.763888886261574},
    {7, 2, 0.999999996, 1.4999999989999999},
    {8, 2.7222222174537034, 0.99999999555555563, 1.0416666698958335},
    {11, 1.1874999973437497, 1.9999999875000003, 1.4687500092968753},
    {12, 2, 1.9999999850000001, 1.2500000087499994},
};

void ExpectPositions(const Evaluation& run, const Expected* expected, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    const ZnxVector4& p = run.mPositions[expected[n].mVertex];
    SCOPED_TRACE(expected[n].mVertex);
    EXPECT_NEAR(p[0], expected[n].mX, 1e-9);
    EXPECT_NEAR(p[1], expected[n].mY, 1e-9);
    EXPECT_NEAR(p[2], expected[n].mZ, 1e-9);
    EXPECT_EQ(p[3], 7.0);  // the fourth double is the caller's
  }
}

void ExpectWeightsSumToOne(const ZnxWeightedMapping& mapping, int32_t vertices) {
  // Dividing by W in BuildMapping should make each vertex's relation weights sum to 1.
  for (int32_t v = 0; v < vertices; ++v)
    EXPECT_NEAR(mapping.GetRelationSum(ZnxWeightedMapping::eDestination, v, false), 1.0, 1e-12)
        << v;
}

}  // namespace

TEST(NurbsSurfaceEvaluator, VertexCountsFollowTheNonEmptySpans) {
  Grid grid(std::vector<double>(15, 1.0));
  Evaluation run{Prepare(grid, 4)};
  EXPECT_EQ(run.mEvaluator->GetUVertexCount(), 9);  // 2 spans x 4 + 1
  // One V span at step 4 gives 4 + 1.
  EXPECT_EQ(run.mEvaluator->GetVVertexCount(), 5);
  ASSERT_TRUE(Evaluate(run));
  EXPECT_EQ(run.mEvaluator->GetUSpanCount(), 2);
  // The last sample sits just below the end of the range, on the last control point.
  EXPECT_NEAR(run.mPositions[8][0], 4.0, 1e-7);
  EXPECT_NEAR(run.mPositions[8][2], 1.0, 1e-7);

  // A double interior knot: still 2 spans, the second window 2 columns on.
  const double doubled[] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
  std::vector<ZnxVector4> wide(18, ZnxVector4(0, 0, 0, 1));
  // The x of each point is its column index, so a position's x reads directly as a column
  // position.
  for (int32_t n = 0; n < 18; ++n) wide[n][0] = n % 6;
  std::vector<double> weights(18, 1.0), scratch(54);
  ZnxNurbsSurfaceEvaluator* evaluator = ZnxNurbsSurfaceEvaluator::Create(4, 3);
  // Step 1 gives one sample per span plus the end: 3 U vertices for the 2 non-empty spans.
  evaluator->SetUStep(1);
  evaluator->SetVStep(1);
  evaluator->SetControlPoints(wide.data(), 6, 3);
  evaluator->SetNurbsData(1, const_cast<double*>(doubled));
  evaluator->SetNurbsData(2, const_cast<double*>(kVKnots));
  evaluator->SetNurbsData(0, weights.data());
  evaluator->SetNurbsData(5, scratch.data());
  Evaluation second{evaluator};
  EXPECT_EQ(evaluator->GetUVertexCount(), 3);
  ZnxWeightedMapping mapping(18, 6);
  ASSERT_TRUE(Evaluate(second, &mapping));
  // Vertex 1 starts the second span at u = 1, in the window of columns 2 to 5: the double
  // knot puts it halfway between columns 2 and 3.
  EXPECT_NEAR(second.mPositions[1][0], 2.5, 1e-12);
  // Control point 1, at column 1 of row 0, lies outside the second window. Point 3, at column 3,
  // lies inside it.
  EXPECT_EQ(mapping.GetRelationIndex(ZnxWeightedMapping::eDestination, 1, 1), -1);
  EXPECT_GE(mapping.GetRelationIndex(ZnxWeightedMapping::eDestination, 1, 3), 0);
}

TEST(NurbsSurfaceEvaluator, PolynomialSurfaceMatchesDeBoorAndMapsToOne) {
  Grid grid(std::vector<double>(15, 1.0));
  Evaluation run{Prepare(grid)};
  ZnxWeightedMapping mapping(15, 15);
  ASSERT_TRUE(Evaluate(run, &mapping));
  ExpectPositions(run, kPolynomial, std::size(kPolynomial));
  ExpectWeightsSumToOne(mapping, 15);
  // Corner vertex 0 is control point 0 alone.
  EXPECT_EQ(mapping.GetRelationCount(ZnxWeightedMapping::eDestination, 0), 1);
  EXPECT_NEAR(mapping.GetRelation(ZnxWeightedMapping::eDestination, 0, 0)->mWeight, 1.0, 1e-12);
}

TEST(NurbsSurfaceEvaluator, WeightPullsTheSurfaceAndNormalsFollowTheDerivatives) {
  std::vector<double> weights(15, 1.0);
  // Point 7 is column 2 of row 1, the centre of the grid.
  weights[7] = 2.0;
  Grid grid(weights);
  Evaluation run{Prepare(grid)};
  ZnxWeightedMapping mapping(15, 15);
  ASSERT_TRUE(Evaluate(run, &mapping));
  ExpectPositions(run, kRational, std::size(kRational));
  ExpectWeightsSumToOne(mapping, 15);
  // Vertex 7 (u = 1, v just below 0.5): basis product 0.5 x 0.5 for point 7, so its weight is
  // 0.25 x 2 / W with W = 1 + 0.25.
  const int32_t at = mapping.GetRelationIndex(ZnxWeightedMapping::eDestination, 7, 7);
  ASSERT_GE(at, 0);
  EXPECT_NEAR(mapping.GetRelation(ZnxWeightedMapping::eDestination, 7, at)->mWeight, 0.4, 1e-12);

  // dV x dU against central differences of de Boor's surface.
  const Expected normals[] = {{6, 0.5843621656, 1.377572044, -3.390946517},
                              {7, -1.439999995, 0.4800000097, -1.92},
                              {8, -1.604938265, -0.7417695406, -3.390946488}};
  for (const Expected& e : normals) {
    SCOPED_TRACE(e.mVertex);
    EXPECT_NEAR(run.mNormals[e.mVertex][0], e.mX, 1e-5);
    EXPECT_NEAR(run.mNormals[e.mVertex][1], e.mY, 1e-5);
    EXPECT_NEAR(run.mNormals[e.mVertex][2], e.mZ, 1e-5);
  }
}

TEST(NurbsSurfaceEvaluator, ClosedDirectionWrapsRoundTheGrid) {
  // Uniform periodic cubic in U over 4 columns (4 + 2 * 4 - 1 knots), open linear in V.
  const double uKnots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const double vKnots[] = {0, 0, 1, 1};
  std::vector<ZnxVector4> points;
  const double xs[] = {1, 0, -1, 0};
  const double ys[] = {0, 1, 0, -1};
  // The ring is a unit square turned 45 degrees, lifted to z = v for each row.
  for (int32_t v = 0; v < 2; ++v)
    for (int32_t u = 0; u < 4; ++u) points.emplace_back(xs[u], ys[u], v, 1);
  std::vector<double> weights(8, 1.0), scratch(24);
  Evaluation run{ZnxNurbsSurfaceEvaluator::Create(4, 2)};
  run.mEvaluator->SetUClosed(1);
  run.mEvaluator->SetUStep(1);
  run.mEvaluator->SetVStep(1);
  run.mEvaluator->SetControlPoints(points.data(), 4, 2);
  run.mEvaluator->SetNurbsData(1, const_cast<double*>(uKnots));
  run.mEvaluator->SetNurbsData(2, const_cast<double*>(vKnots));
  run.mEvaluator->SetNurbsData(0, weights.data());
  run.mEvaluator->SetNurbsData(5, scratch.data());
  // Closed U has 11 knots, and intervals 3 to 6 give 4 spans and 4 vertices with no end sample.
  // Open linear V has 4 knots, 1 span and 2 vertices.
  EXPECT_EQ(run.mEvaluator->GetUVertexCount(), 4);
  EXPECT_EQ(run.mEvaluator->GetVVertexCount(), 2);
  ASSERT_TRUE(Evaluate(run));
  // Each sample starts a span: (P_c + 4 P_c+1 + P_c+2) / 6, the columns wrapping.
  for (int32_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    const double x = (xs[c] + 4 * xs[(c + 1) % 4] + xs[(c + 2) % 4]) / 6;
    const double y = (ys[c] + 4 * ys[(c + 1) % 4] + ys[(c + 2) % 4]) / 6;
    EXPECT_NEAR(run.mPositions[c][0], x, 1e-12);
    EXPECT_NEAR(run.mPositions[c][1], y, 1e-12);
    // The second row samples v just below 1, so its height is 1 only to within 1e-7.
    EXPECT_NEAR(run.mPositions[4 + c][2], 1.0, 1e-7);
  }
}

TEST(NurbsSurfaceEvaluator, UnusableSurfacesAreRefused) {
  // Knot 5 is smaller than knot 4.
  const double decreasing[] = {0, 0, 0, 0, 1, 0.5, 2, 2, 2};
  const double notANumber[] = {0, 0, 0, 0, NAN, 2, 2, 2, 2};
  // All-equal knots are in order but leave no interval of positive length.
  const double empty[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* mName;
    void (*mBreak)(ZnxNurbsSurfaceEvaluator*, Grid&);
    const double* mUKnots;
  };
  const Case cases[] = {
      {"order 5", [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetUOrder(5); }, nullptr},
      {"order 0", [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetVOrder(0); }, nullptr},
      {"fewer points than the order",
       [](ZnxNurbsSurfaceEvaluator* e, Grid& g) { e->SetControlPoints(g.mPoints.data(), 5, 2); },
       nullptr},
      {"decreasing knots", nullptr, decreasing},
      {"knot not a number", nullptr, notANumber},
      {"no span", nullptr, empty},
      {"no knots", [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetNurbsData(2, nullptr); },
       nullptr},
      {"knot vector too short",
       [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetKnotCounts(8, 6); }, nullptr},
      {"zero weight", [](ZnxNurbsSurfaceEvaluator*, Grid& g) { g.mWeights[3] = 0; }, nullptr},
      {"negative weight", [](ZnxNurbsSurfaceEvaluator*, Grid& g) { g.mWeights[0] = -1; },
       nullptr},
      {"no weights", [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetNurbsData(0, nullptr); },
       nullptr},
      {"no scratch", [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetNurbsData(5, nullptr); },
       nullptr},
      {"grid too large",
       [](ZnxNurbsSurfaceEvaluator* e, Grid&) { e->SetUStep(2000); e->SetVStep(2000); },
       nullptr},
  };
  // Each case starts from a fresh, working surface and changes one thing, so any refusal comes
  // from that change alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Grid grid(std::vector<double>(15, 1.0));
    Evaluation run{Prepare(grid)};
    if (c.mUKnots) run.mEvaluator->SetNurbsData(1, const_cast<double*>(c.mUKnots));
    if (c.mBreak) c.mBreak(run.mEvaluator, grid);
    std::vector<ZnxVector4> positions(15, ZnxVector4(9, 9, 9, 9)), normals(15);
    run.mEvaluator->SetPositionBuffer(positions.data());
    run.mEvaluator->SetNormalBuffer(normals.data());
    EXPECT_FALSE(run.mEvaluator->Evaluate(nullptr));
    // Positions preset to 9 show that a refused evaluation writes nothing.
    EXPECT_EQ(positions[0][0], 9.0);
  }
  // The exact knot count is accepted.
  Grid grid(std::vector<double>(15, 1.0));
  Evaluation run{Prepare(grid)};
  // 9 and 6 are exactly what an open cubic over 5 points and an open quadratic over 3 points need.
  run.mEvaluator->SetKnotCounts(9, 6);
  EXPECT_TRUE(Evaluate(run));
}

TEST(NurbsSurfaceEvaluator, KnotChangesRecountAndReuseRebuilds) {
  Grid grid(std::vector<double>(15, 1.0));
  Evaluation run{Prepare(grid)};
  // One V span at step 2, plus the end, gives 3 vertices.
  EXPECT_EQ(run.mEvaluator->GetVVertexCount(), 3);
  // New V knots after the query are counted again: these leave no non-empty span.
  const double collapsed[] = {0, 0, 0, 0, 1, 1};
  run.mEvaluator->SetNurbsData(2, const_cast<double*>(collapsed));
  // Interval 2, the only domain interval, now has length 0, so no span remains.
  EXPECT_EQ(run.mEvaluator->GetVVertexCount(), 0);
  run.mEvaluator->SetNurbsData(2, const_cast<double*>(kVKnots));
  EXPECT_EQ(run.mEvaluator->GetVVertexCount(), 3);
  ASSERT_TRUE(Evaluate(run));

  // The same evaluator on a larger grid: the tables and buffers follow the new size.
  std::vector<ZnxVector4> points(35, ZnxVector4(1, 2, 3, 1));
  std::vector<double> weights(35, 1.0), scratch(105);
  // Order 3 over 7 points takes 10 knots: 5 unit spans, giving 5 x 2 + 1 = 11 V vertices.
  const double vKnots[] = {0, 0, 0, 1, 2, 3, 4, 5, 5, 5};
  run.mEvaluator->SetControlPoints(points.data(), 5, 7);
  run.mEvaluator->SetNurbsData(2, const_cast<double*>(vKnots));
  run.mEvaluator->SetNurbsData(0, weights.data());
  run.mEvaluator->SetNurbsData(5, scratch.data());
  EXPECT_EQ(run.mEvaluator->GetVVertexCount(), 11);
  ASSERT_TRUE(Evaluate(run));
  EXPECT_NEAR(run.mPositions.back()[2], 3.0, 1e-12);
  // New weights in place are taken at the next evaluation.
  weights.assign(35, 3.0);
  // The weights were changed with no new SetNurbsData call. The constant points keep every
  // position at (1, 2, 3) whatever the weights.
  ASSERT_TRUE(Evaluate(run));
  EXPECT_NEAR(run.mPositions[17][1], 2.0, 1e-12);
}
