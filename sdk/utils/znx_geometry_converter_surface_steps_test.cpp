/*
 * Tests the shared surface steps directly. Patch-to-NURBS conversion is checked for order, form,
 * step, knots and weights in each supported direction type, and other types are refused. The
 * triangle grid is built under each combination of closed directions, with the other winding, and
 * on a mesh too small for its grid. Further tests cover the repair of non-positive shape weights,
 * the planar curve swap, and the knot span and basis functions against closed forms.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_surface_evaluator.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

class SurfaceStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Point i sits at (i, 2i, 0) with weight 0.25, so a converted point shows its source index and
  // whether its weight was reset; step 3, 5 shows that SetStep is passed on.
  ZnxPatch* Patch(int32_t uType, int32_t uCount, bool uClosed, int32_t vType, int32_t vCount, bool vClosed) {
    ZnxPatch* patch = ZnxPatch::Create(mManager, "patch");
    patch->InitControlPoints(uCount, uType, vCount, vType);
    patch->SetClosed(uClosed, vClosed);
    patch->SetStep(3, 5);
    for (int32_t i = 0; i < patch->GetControlPointsCount(); ++i) {
      patch->GetControlPoints()[i] = ZnxVector4(i, 2 * i, 0, 0.25);
    }
    return patch;
  }

  ZnxManager* mManager = nullptr;
};

// Copies a knot vector so that whole vectors compare in one EXPECT_EQ and print on failure.
std::vector<double> Knots(const double* knots, int32_t count) { return std::vector<double>(knots, knots + count); }

TEST_F(SurfaceStepsTest, PatchDirectionsTakeTheirOrderFormAndKnots) {
  ZnxGeometryConverter converter(mManager);
  // B-spline closed in U (periodic, 0 1 2 ...), Bezier of 7 points open in V.
  ZnxNurbs* nurbs = converter.ConvertPatchToNurbs(Patch(ZnxPatch::eBSpline, 4, true, ZnxPatch::eBezier, 7, false));
  ASSERT_NE(nurbs, nullptr);
  EXPECT_EQ(nurbs->GetUOrder(), 4);
  EXPECT_EQ(nurbs->GetVOrder(), 4);
  EXPECT_EQ(nurbs->GetUType(), ZnxNurbsGrid::ePeriodic);
  EXPECT_EQ(nurbs->GetVType(), ZnxNurbsGrid::eOpen);
  EXPECT_EQ(nurbs->GetUStep(), 3);
  EXPECT_EQ(nurbs->GetVStep(), 5);
  // Periodic: 4 + 2·4 − 1 knots counting up.
  EXPECT_EQ(Knots(nurbs->GetUKnotVector(), nurbs->GetUKnotCount()),
            (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Seven Bezier points are 3k + 1 with k = 2: a leading 0, then each of 0, 1 and 2 three times,
  // then a final 2.
  EXPECT_EQ(Knots(nurbs->GetVKnotVector(), nurbs->GetVKnotCount()),
            (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
  // 4 × 7 points are copied in order, so point 5 has y = 2 · 5 = 10.
  ASSERT_EQ(nurbs->GetControlPointsCount(), 28);
  EXPECT_EQ(nurbs->GetControlPoints()[5][1], 10.0);
  EXPECT_EQ(nurbs->GetControlPoints()[5][3], 1.0) << "every weight becomes 1";

  ZnxNurbsSurface* surface =
      converter.ConvertPatchToNurbsSurface(Patch(ZnxPatch::eBezier, 4, true, ZnxPatch::eLinear, 2, false));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->GetUType(), ZnxNurbsGrid::eOpen) << "a closed Bezier direction stays open";
  EXPECT_EQ(surface->GetVOrder(), 2);
  // Four open Bezier points of order 4 give eight knots, clamped at both ends.
  EXPECT_EQ(Knots(surface->GetUKnotVector(), surface->GetUKnotCount()),
            (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  // Four linear knots: 0, then i - 1 for the middle two, then count - 3 = 1.
  EXPECT_EQ(Knots(surface->GetVKnotVector(), surface->GetVKnotCount()), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(SurfaceStepsTest, PatchConversionRefusesOtherTypesAndKeepsOddBezierCountsOrdered) {
  ZnxGeometryConverter converter(mManager);
  // eCardinal has no order, so nothing is made; the same holds for eBezierQuadric in V.
  EXPECT_EQ(converter.ConvertPatchToNurbs(Patch(ZnxPatch::eCardinal, 4, false, ZnxPatch::eLinear, 2, false)), nullptr);
  EXPECT_EQ(converter.ConvertPatchToNurbsSurface(Patch(ZnxPatch::eLinear, 2, false, ZnxPatch::eBezierQuadric, 3, false)),
            nullptr);
  EXPECT_EQ(converter.ConvertPatchToNurbs(nullptr), nullptr);
  // Five Bezier points are not 3k + 1: the knots still rise and stay in the vector.
  ZnxNurbs* nurbs = converter.ConvertPatchToNurbs(Patch(ZnxPatch::eBezier, 5, false, ZnxPatch::eLinear, 3, true));
  ASSERT_NE(nurbs, nullptr);
  // Nine knots: the Bezier rule gives 0, then 0 0 0 1 1 1 2, then (9 - 3) / 3 = 2.
  EXPECT_EQ(Knots(nurbs->GetUKnotVector(), nurbs->GetUKnotCount()),
            (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2}));
  // A closed linear direction: closed form, K = 3 + 2 + 1.
  EXPECT_EQ(nurbs->GetVType(), ZnxNurbsGrid::eClosed);
  // Six knots: 0, then 0 1 2 3 from i - 1, then 6 - 3 = 3.
  EXPECT_EQ(Knots(nurbs->GetVKnotVector(), nurbs->GetVKnotCount()), (std::vector<double>{0, 0, 1, 2, 3, 3}));
}

// One combination of closed flags and the number of cells it should make; each cell is two
// triangles and four UVs.
struct GridCase {
  int32_t mUClosed;
  int32_t mVClosed;
  int32_t mCells;
};

TEST_F(SurfaceStepsTest, GridTrianglesCoverTheCellsWithTheirUVs) {
  // 3 × 2 grid: open gives 2 cells; closed in U adds one joining cell per row; closed in V
  // adds a joining row (2 cells) and the corner.
  for (const GridCase& row : {GridCase{0, 0, 2}, GridCase{1, 0, 3}, GridCase{0, 1, 4}, GridCase{1, 1, 6}}) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
    // Six points fill the 3 × 2 grid exactly; the evaluator supplies only its closed flags.
    mesh->InitControlPoints(6);
    ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(0, 0);
    evaluator->SetUClosed(row.mUClosed);
    evaluator->SetVClosed(row.mVClosed);
    ZnxGeometryConverter::BuildGridTriangles(mesh, *evaluator, 3, 2, 0);
    ZnxSurfaceEvaluator::Destroy(evaluator);
    ASSERT_EQ(mesh->GetPolygonCount(), 2 * row.mCells) << row.mUClosed << row.mVClosed;
    ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
    // There are four UVs per cell and one index per corner, since the mesh had no corners before.
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 4 * row.mCells);
    EXPECT_EQ(uvs->GetIndexArray().GetCount(), mesh->GetPolygonVertexCount());
    if (row.mUClosed == 0 && row.mVClosed == 0) {
      // Cell 0: P00 = 0, P10 = 1, P01 = 3, P11 = 4; triangles (0, 3, 1) and (1, 3, 4).
      const int32_t corners[6] = {0, 3, 1, 1, 3, 4};
      for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(mesh->GetPolygonVertices()[i], corners[i]);
      // Cell 1 spans column 1 to column 2 (u = 1) and row 0 to row 1 (v = 1).
      const ZnxVector2 last = uvs->GetDirectArray().GetAt(7);
      EXPECT_DOUBLE_EQ(last[0], 1.0);
      EXPECT_DOUBLE_EQ(last[1], 1.0);
      EXPECT_DOUBLE_EQ(uvs->GetDirectArray().GetAt(4)[0], 0.5);
      // The second triangle's corners read the UVs of P10, P01, P11.
      EXPECT_EQ(uvs->GetIndexArray().GetAt(3), 1);
      EXPECT_EQ(uvs->GetIndexArray().GetAt(4), 2);
      EXPECT_EQ(uvs->GetIndexArray().GetAt(5), 3);
    }
    if (row.mUClosed == 1 && row.mVClosed == 0) {
      // The joining cell (third of row 0) goes from column 2 (u = 2/3) back to column 0
      // (u = 1), its UVs in the order P00, P11, P01, P10.
      EXPECT_DOUBLE_EQ(uvs->GetDirectArray().GetAt(8)[0], 2.0 / 3.0);
      EXPECT_DOUBLE_EQ(uvs->GetDirectArray().GetAt(9)[0], 1.0);
      EXPECT_DOUBLE_EQ(uvs->GetDirectArray().GetAt(9)[1], 1.0);
      // Its triangles: (P00, P01, P10) = (2, 5, 0) and (0, 5, 3).
      const int32_t corners[6] = {2, 5, 0, 0, 5, 3};
      // Cell 2 follows four triangles of three corners each, so its corners start at 12.
      for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(mesh->GetPolygonVertices()[12 + i], corners[i]);
    }
  }
}

TEST_F(SurfaceStepsTest, GridTrianglesOfTheOtherWindingAndOfTooSmallMeshes) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  mesh->InitControlPoints(4);
  ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(0, 0);
  // Winding 1 on a 2 × 2 grid gives (P00, P10, P01) = (0, 1, 2) and (P10, P11, P01) = (1, 3, 2).
  ZnxGeometryConverter::BuildGridTriangles(mesh, *evaluator, 2, 2, 1);
  const int32_t corners[6] = {0, 1, 2, 1, 3, 2};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(mesh->GetPolygonVertices()[i], corners[i]);
  // A grid naming points the mesh does not have adds nothing.
  ZnxMesh* small = ZnxMesh::Create(mManager, "");
  small->InitControlPoints(3);
  ZnxGeometryConverter::BuildGridTriangles(small, *evaluator, 2, 2, 0);
  EXPECT_EQ(small->GetPolygonCount(), 0);
  ZnxSurfaceEvaluator::Destroy(evaluator);
}

TEST_F(SurfaceStepsTest, ShapeWeightsOfZeroOrLessBecomeOne) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  mesh->InitControlPoints(3);
  ZnxShape* shape = ZnxShape::Create(mManager, "shape");
  shape->InitControlPoints(3);
  shape->GetControlPoints()[0] = ZnxVector4(1, 2, 3, 0.5);
  shape->GetControlPoints()[1] = ZnxVector4(1, 2, 3, 0.0);
  shape->GetControlPoints()[2] = ZnxVector4(1, 2, 3, -2.0);
  // Normals are made on layer 0, and normal 1 is given w = 0 so there is a normal to repair.
  shape->InitNormals();
  shape->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(1, ZnxVector4(0, 1, 0, 0));
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
  ASSERT_TRUE(channel->AddTargetShape(shape));
  ASSERT_TRUE(blend->AddBlendShapeChannel(channel));
  ASSERT_GE(mesh->AddDeformer(blend), 0);
  // The mesh reaches the shape only through blend shape, channel and target, which is the path the
  // repair walks.
  ZnxGeometryConverter::FixShapeWeights(mesh);
  EXPECT_EQ(shape->GetControlPoints()[0][3], 0.5);
  EXPECT_EQ(shape->GetControlPoints()[1][3], 1.0);
  EXPECT_EQ(shape->GetControlPoints()[2][3], 1.0);
  EXPECT_EQ(shape->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(1)[3], 1.0);
  // A null geometry just returns.
  ZnxGeometryConverter::FixShapeWeights(nullptr);
}

TEST_F(SurfaceStepsTest, PlanarCurvesSwapTheirFirstTwoCoordinates) {
  ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mManager, "curve");
  curve->InitControlPoints(2);
  curve->GetControlPoints()[1] = ZnxVector4(1, 2, 3, 1);
  // At its starting dimension the curve is not swapped; the call returns false here and after the
  // swap below alike.
  EXPECT_FALSE(ZnxGeometryConverter::SwapPlanarCurveXY(curve));
  EXPECT_EQ(curve->GetControlPoints()[1][0], 1.0) << "a 3D curve is left alone";
  curve->SetDimension(2);
  EXPECT_FALSE(ZnxGeometryConverter::SwapPlanarCurveXY(curve));
  EXPECT_EQ(curve->GetControlPoints()[1][0], 2.0);
  EXPECT_EQ(curve->GetControlPoints()[1][1], 1.0);
  EXPECT_FALSE(ZnxGeometryConverter::SwapPlanarCurveXY(nullptr));
}

// The uniform cubic B-spline on a span, from its closed form: with s the position inside the
// span, the functions of the span's index down are s³/6, (−3s³ + 3s² + 3s + 1)/6,
// (3s³ − 6s² + 4)/6 and (1 − s)³/6.
void UniformCubic(double s, double out[4]) {
  // out[0] is the function of the span's own index. At s = 0 the four read 0, 1/6, 2/3, 1/6, and
  // at s = 1 they read 1/6, 2/3, 1/6, 0.
  out[0] = s * s * s / 6.0;
  out[1] = (-3 * s * s * s + 3 * s * s + 3 * s + 1) / 6.0;
  out[2] = (3 * s * s * s - 6 * s * s + 4) / 6.0;
  out[3] = (1 - s) * (1 - s) * (1 - s) / 6.0;
}

TEST(SurfaceBasis, UniformCubicFunctionsMatchTheClosedForm) {
  const double knots[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (double x : {3.0, 3.25, 4.5, 5.75, 6.0}) {
    // Guess -1 lies below lo = 3, so the search always runs: 3.25 gives span 3 and 6.0 gives span
    // 5.
    const int32_t span = ZnxGeometryConverter::FindKnotSpan(x, knots, 10, -1, 4);
    EXPECT_LE(knots[span], x);
    // x = 6 is the top of the range, where span 5 = 10 - 4 - 1 is kept even though x is not below
    // knots[6].
    EXPECT_TRUE(x < knots[span + 1] || span == 10 - 4 - 1) << x;
    double basis[4];
    ZnxGeometryConverter::ComputeBasisFunctions(x, span, knots, 10, 4, basis);
    double expected[4];
    // The knots are one apart, so the position inside the span is x - knots[span].
    UniformCubic(x - knots[span], expected);
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(basis[i], expected[i], 1e-12) << x << " " << i;
  }
  // At the knot starting a span: 0, 1/6, 2/3, 1/6.
  double basis[4];
  ZnxGeometryConverter::ComputeBasisFunctions(4.0, 4, knots, 10, 4, basis);
  EXPECT_NEAR(basis[0], 0.0, 1e-15);
  EXPECT_NEAR(basis[1], 1.0 / 6.0, 1e-15);
  EXPECT_NEAR(basis[2], 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(basis[3], 1.0 / 6.0, 1e-15);
  // The guess answers when x sits at the knot after it.
  EXPECT_EQ(ZnxGeometryConverter::FindKnotSpan(5.0, knots, 10, 4, 4), 4);
}

TEST(SurfaceBasis, ClampedEndsAndSurfaceProducts) {
  // Bezier knots: at the top of the range the last span still weighs the last point fully.
  const double bezier[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  // lo and hi are both 3 for 8 knots of order 4, so any x lands in span 3.
  const int32_t span = ZnxGeometryConverter::FindKnotSpan(1.0, bezier, 8, -1, 4);
  EXPECT_EQ(span, 3);
  double basis[4];
  ZnxGeometryConverter::ComputeBasisFunctions(1.0, span, bezier, 8, 4, basis);
  // basis[0] is the function of index 3, the last point.
  EXPECT_NEAR(basis[0], 1.0, 1e-15);
  // Bernstein at t = 0.25: (1 − t)³, 3t(1 − t)², 3t²(1 − t), t³ for indices 0..3.
  const double t = 0.25;
  const double linear[4] = {0, 0, 1, 1};
  double uBasis[4], vBasis[2], products[8];
  // Both start at -9 so the test can see that they are written.
  int32_t firstU = -9, firstV = -9;
  // U is Bezier of order 4 at 0.25; V uses linear knots 0 0 1 1 of order 2 at 0.75, which gives
  // span 1, so firstV = 0.
  ZnxGeometryConverter::ComputeSurfaceBasis(t, 0.75, -1, -1, 4, 2, bezier, 8, linear, 4, uBasis, vBasis, products,
                                            firstU, firstV);
  EXPECT_EQ(firstU, 0);
  EXPECT_EQ(firstV, 0);
  const double bernstein[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * (1 - t) * (1 - t), 3 * t * t * (1 - t), t * t * t};
  // The linear functions at v = 0.75: 1 - v for row 0 and v for row 1.
  const double lines[2] = {0.25, 0.75};
  for (int32_t j = 0; j < 2; ++j) {
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(products[j * 4 + i], bernstein[i] * lines[j], 1e-12) << i << j;
  }
}

}  // namespace
