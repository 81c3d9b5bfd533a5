/*
 * Runs one set of typed grid checks against both ZnxNurbs and ZnxNurbsSurface, then checks each
 * class on its own: multiplicities for the first, and knot-vector limits, rationality and curves
 * on the surface for the second. Each fixture creates a manager in SetUp and destroys it in
 * TearDown. Tests create their objects from that manager and never destroy them one by one.
 * NewSurface gives the typed tests a surface that passes IsValid, and most tests then break it or
 * copy it in one specific way.
 */
#include "sdk/geometry/znx_nurbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"

namespace {

// The two surface representations share the grid, orders, forms and knots.
template <typename T>
class NurbsGridTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // A valid open surface: orders 3 x 2, 4 x 3 points, clamped knots.
  T* NewSurface() {
    T* surface = T::Create(mManager, "s");
    surface->SetOrder(3, 2);
    // Form 2 in both directions: with order 3 and 4 points U needs 4 + 3 = 7 knots, and V with
    // order 2 and 3 points needs 3 + 2 = 5, the lengths copied below.
    EXPECT_TRUE(surface->InitControlPoints(4, 2, 3, 2));
    // Each end repeats its value as often as the order: three times in U, twice in V.
    const double u[] = {0, 0, 0, 1, 2, 2, 2};
    const double v[] = {0, 0, 1, 2, 2};
    std::copy(u, u + 7, surface->GetUKnotVector());
    std::copy(v, v + 5, surface->GetVKnotVector());
    // Point i sits at (i % 4, i / 4, 0) with weight 1, so index 7 is (3, 1), whose x the copy test
    // reads back.
    for (int32_t i = 0; i < 12; ++i)
      surface->SetControlPointAt(ZnxVector4(i % 4, i / 4, 0, 1), i);
    return surface;
  }

  ZnxManager* mManager = nullptr;
};

using SurfaceClasses = ::testing::Types<ZnxNurbs, ZnxNurbsSurface>;
TYPED_TEST_SUITE(NurbsGridTest, SurfaceClasses);

}  // namespace

// A surface that was never sized reports no knots, null knot arrays, span count -1, form 2 and
// surface mode 4, and IsValid refuses it.
TYPED_TEST(NurbsGridTest, NewSurfaceIsEmpty) {
  TypeParam* surface = TypeParam::Create(this->mManager, "s");
  EXPECT_EQ(surface->GetUKnotCount(), 0);
  EXPECT_EQ(surface->GetVKnotCount(), 0);
  EXPECT_EQ(surface->GetUKnotVector(), nullptr);
  EXPECT_EQ(surface->GetVKnotVector(), nullptr);
  EXPECT_EQ(surface->GetUSpanCount(), -1);
  EXPECT_EQ(surface->GetVSpanCount(), -1);
  EXPECT_EQ(surface->GetUType(), 2);
  EXPECT_EQ(surface->GetSurfaceMode(), 4);
  EXPECT_FALSE(surface->IsValid());
}

TYPED_TEST(NurbsGridTest, KnotAndSpanCountsFollowTheForm) {
  struct Case {
    int32_t mForm, mKnots, mSpans;
  };
  // At order 4 with 6 points, form 2 gives 6 + 4 = 10 knots and 6 - 4 + 1 = 3 spans. Form 1 adds
  // one knot and one span (11, 4). Form 0 gives 13 knots and one span per point (6). Any other
  // form, here 3 and -7, is sized as form 2.
  for (const Case& c : {Case{0, 13, 6}, Case{1, 11, 4}, Case{2, 10, 3}, Case{3, 10, 3},
                        Case{-7, 10, 3}}) {
    SCOPED_TRACE(c.mForm);
    TypeParam* surface = TypeParam::Create(this->mManager, "s");
    surface->SetOrder(4, 4);
    ASSERT_TRUE(surface->InitControlPoints(6, c.mForm, 6, c.mForm));
    EXPECT_EQ(surface->GetUKnotCount(), c.mKnots);
    EXPECT_EQ(surface->GetVKnotCount(), c.mKnots);
    EXPECT_EQ(surface->GetUSpanCount(), c.mSpans);
    // The point count is 6 x 6 whatever the form.
    EXPECT_EQ(surface->GetControlPointsCount(), 36);
    // Sized knots start at zero, not with whatever the allocator held.
    for (int32_t i = 0; i < c.mKnots; ++i) EXPECT_EQ(surface->GetUKnotVector()[i], 0.0);
  }
}

// Changing an order after sizing leaves the vectors as they are; the reported count is what
// they hold, so a reader never runs past them, and the surface is refused until resized.
TYPED_TEST(NurbsGridTest, OrderChangedAfterSizingIsCaughtUntilResized) {
  TypeParam* surface = this->NewSurface();
  ASSERT_TRUE(surface->IsValid());
  surface->SetOrder(4, 2);
  // Order 4 with 4 points in form 2 would need 8 knots, but the count stays 7, which is what the U
  // vector still holds.
  EXPECT_EQ(surface->GetUKnotCount(), 7);
  ZnxStatus status;
  EXPECT_FALSE(surface->IsValid(&status));
  EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidParameter);
  ASSERT_TRUE(surface->InitControlPoints(4, 2, 3, 2));
  // Sizing again rebuilds U with 4 + 4 = 8 knots.
  EXPECT_EQ(surface->GetUKnotCount(), 8);
}

TYPED_TEST(NurbsGridTest, ImpossibleGridsAreRefused) {
  TypeParam* surface = this->NewSurface();
  // A refused init does not keep the previous grid: the valid 4 x 3 surface is left with no
  // points, no U count and no knots.
  EXPECT_FALSE(surface->InitControlPoints(-1, 2, 3, 2));
  EXPECT_EQ(surface->GetControlPointsCount(), 0);
  EXPECT_EQ(surface->GetUCount(), 0);
  EXPECT_EQ(surface->GetUKnotVector(), nullptr);
  // 2^20 x 2^20 = 2^40 points is refused even though each count alone is positive, and nothing is
  // sized.
  EXPECT_FALSE(surface->InitControlPoints(1 << 20, 2, 1 << 20, 2));
  EXPECT_EQ(surface->GetControlPointsCount(), 0);
  // An order that cannot size a knot vector, whether negative or very large, makes the whole init
  // fail and leaves no knots.
  surface->SetOrder(-100, 2);
  EXPECT_FALSE(surface->InitControlPoints(4, 2, 3, 2));
  surface->SetOrder(2000000000, 2);
  EXPECT_FALSE(surface->InitControlPoints(4, 2, 3, 2));
  EXPECT_EQ(surface->GetUKnotCount(), 0);
}

TYPED_TEST(NurbsGridTest, InvalidSurfacesAreRefusedWithAReason) {
  struct Case {
    const char* mName;
    void (*mBreak)(TypeParam*);
  };
  // Each lambda breaks NewSurface's surface in one way. For example, the V knots 0, 0, 1, 2, 2
  // with index 3 set to 0.5 become 0, 0, 1, 0.5, 2, and the one-argument init leaves 11 points for
  // a 4 x 3 grid.
  const Case cases[] = {
      {"order above 4", [](TypeParam* s) { s->SetOrder(5, 2); s->InitControlPoints(5, 2, 3, 2); }},
      {"order 0", [](TypeParam* s) { s->SetOrder(0, 2); s->InitControlPoints(4, 2, 3, 2); }},
      {"fewer points than the order",
       [](TypeParam* s) { s->SetOrder(3, 2); s->InitControlPoints(2, 2, 3, 2); }},
      {"decreasing knots", [](TypeParam* s) { s->GetVKnotVector()[3] = 0.5; }},
      {"knot not a number", [](TypeParam* s) { s->GetUKnotVector()[2] = std::nan(""); }},
      {"zero weight", [](TypeParam* s) { s->SetControlPointAt(ZnxVector4(0, 0, 0, 0), 5); }},
      {"negative weight", [](TypeParam* s) { s->SetControlPointAt(ZnxVector4(0, 0, 0, -1), 0); }},
      {"points resized alone", [](TypeParam* s) { s->InitControlPoints(11); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    // Each case starts from its own valid surface, so one break never hides behind another.
    TypeParam* surface = this->NewSurface();
    c.mBreak(surface);
    ZnxStatus status;
    EXPECT_FALSE(surface->IsValid(&status));
    EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidParameter);
    // The refusal carries a message, not just the code.
    EXPECT_STRNE(status.GetErrorString(), "");
  }
}

TYPED_TEST(NurbsGridTest, CopyReproducesTheSurfaceAndIgnoresOtherClasses) {
  TypeParam* source = this->NewSurface();
  // Step, surface mode and the UV flip flag are moved off their defaults so that Copy is seen to
  // carry them; the flip-links flag is left alone and is expected to stay false.
  source->SetStep(5, 6);
  source->SetSurfaceMode(2);
  source->SetApplyFlipUV(true);
  TypeParam* copy = TypeParam::Create(this->mManager, "c");
  copy->Copy(*source);
  EXPECT_TRUE(copy->IsValid());
  EXPECT_EQ(copy->GetUOrder(), 3);
  EXPECT_EQ(copy->GetVStep(), 6);
  EXPECT_EQ(copy->GetSurfaceMode(), 2);
  EXPECT_TRUE(copy->GetApplyFlipUV());
  EXPECT_FALSE(copy->GetApplyFlipLinks());
  ASSERT_EQ(copy->GetUKnotCount(), 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(copy->GetUKnotVector()[i], source->GetUKnotVector()[i]);
  EXPECT_EQ(copy->GetVKnotVector()[2], 1.0);
  EXPECT_EQ(copy->GetControlPointAt(7)[0], 3.0);

  ZnxMesh* mesh = ZnxMesh::Create(this->mManager, "m");
  // Copying from another class, or from the surface itself, changes nothing: the counts stay at 7
  // knots and 12 points.
  copy->Copy(*mesh);
  copy->Copy(*copy);
  EXPECT_EQ(copy->GetUKnotCount(), 7);
  EXPECT_EQ(copy->GetControlPointsCount(), 12);
}

TEST(Nurbs, MultiplicitiesAreOnePerPoint) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxNurbs* nurbs = ZnxNurbs::Create(manager, "n");
  EXPECT_EQ(nurbs->GetAttributeType(), 5);
  nurbs->SetOrder(3, 3);
  // Two U points at order 3 still size, since only IsValid refuses fewer points than the order. U
  // gets 2 + 3 = 5 knots, V gets 3 + 3 = 6, and each direction has one multiplicity per point, all
  // 1.
  ASSERT_TRUE(nurbs->InitControlPoints(2, 2, 3, 2));
  EXPECT_EQ(nurbs->GetControlPointsCount(), 6);
  EXPECT_EQ(nurbs->GetUKnotCount(), 5);
  EXPECT_EQ(nurbs->GetVKnotCount(), 6);
  ASSERT_EQ(nurbs->GetUMultiplicityCount(), 2);
  ASSERT_EQ(nurbs->GetVMultiplicityCount(), 3);
  EXPECT_EQ(std::vector<int32_t>(nurbs->GetVMultiplicityVector(), nurbs->GetVMultiplicityVector() + 3),
            (std::vector<int32_t>{1, 1, 1}));
  // An edited multiplicity must survive Copy, so the copy does not rebuild them as all 1.
  nurbs->GetUMultiplicityVector()[1] = 3;
  ZnxNurbs* copy = ZnxNurbs::Create(manager, "c");
  copy->Copy(*nurbs);
  EXPECT_EQ(copy->GetUMultiplicityVector()[1], 3);
  // This test has no fixture, so it destroys its own manager.
  manager->Destroy();
}

namespace {

class NurbsSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

}  // namespace

TEST_F(NurbsSurfaceTest, KnotVectorCheckLimitsRepeatsToTheOrder) {
  struct Case {
    std::vector<double> mKnots;
    bool mValid;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 1, 1, 1, 1}, true},
      {{0, 0, 0, 0, 0, 1, 1, 1}, false},  // a knot repeated 5 times at order 4
      {{0, 1, 0.5, 2, 3, 4, 5, 6}, false},
      {{0, 1e-7, 2e-7, 3e-7, 4e-7, 1, 1, 1}, false},  // five knots within 1e-6 count as one
  };
  for (const Case& c : cases) {
    ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mManager, "s");
    surface->SetOrder(4, 4);
    // Order 4 with 4 points in form 2 gives 4 + 4 = 8 knots per direction, matching each case's
    // length.
    ASSERT_TRUE(surface->InitControlPoints(4, 2, 4, 2));
    std::copy(c.mKnots.begin(), c.mKnots.end(), surface->GetUKnotVector());
    const double clamped[] = {0, 0, 0, 0, 1, 1, 1, 1};
    // V gets a valid clamped vector, so only U decides the result.
    std::copy(clamped, clamped + 8, surface->GetVKnotVector());
    // The fifth knot tells the cases apart in a failure message.
    EXPECT_EQ(surface->IsKnotVectorValid(), c.mValid) << c.mKnots[4];
  }
}

TEST_F(NurbsSurfaceTest, RationalWhenSomeWeightIsNotOne) {
  ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mManager, "s");
  surface->InitControlPoints(2, 2, 1, 2);
  surface->SetControlPointAt(ZnxVector4(0, 0, 0, 1), 0);
  // A weight 5e-7 away from 1 is treated as 1, so the surface is not rational.
  surface->SetControlPointAt(ZnxVector4(1, 0, 0, 1.0000005), 1);
  EXPECT_FALSE(surface->IsRational());
  // NaN is not close to 1, so it makes the surface rational.
  surface->SetControlPointAt(ZnxVector4(1, 0, 0, std::nan("")), 1);
  EXPECT_TRUE(surface->IsRational());
  surface->SetControlPointAt(ZnxVector4(1, 0, 0, 2), 1);
  EXPECT_TRUE(surface->IsRational());
  EXPECT_EQ(surface->GetAttributeType(), 16);
}

TEST_F(NurbsSurfaceTest, CurvesOnSurfaceAreSourceNodesAndCopiesReplaceThem) {
  ZnxNurbsSurface* source = ZnxNurbsSurface::Create(mManager, "a");
  ZnxNurbsSurface* target = ZnxNurbsSurface::Create(mManager, "b");
  ZnxNode* first = ZnxNode::Create(mManager, "c1");
  ZnxNode* second = ZnxNode::Create(mManager, "c2");
  EXPECT_TRUE(source->AddCurveOnSurface(first));
  EXPECT_TRUE(source->AddCurveOnSurface(second));
  // Adding a curve that is already present still returns true but does not add it again, so the
  // count stays 2.
  EXPECT_TRUE(source->AddCurveOnSurface(first));
  EXPECT_FALSE(source->AddCurveOnSurface(nullptr));
  EXPECT_EQ(source->GetCurveOnSurfaceCount(), 2);
  EXPECT_EQ(source->GetCurveOnSurface(1), second);
  // Indices out of range on either side give null.
  EXPECT_EQ(source->GetCurveOnSurface(2), nullptr);
  EXPECT_EQ(source->GetCurveOnSurface(-1), nullptr);

  ZnxNode* old[3];
  for (int i = 0; i < 3; ++i) {
    old[i] = ZnxNode::Create(mManager, "old");
    target->AddCurveOnSurface(old[i]);
  }
  // Copy drops the target's three curves and gives it two new nodes, not the source's own,
  // carrying the source's names.
  target->Copy(*source);
  ASSERT_EQ(target->GetCurveOnSurfaceCount(), 2);
  for (int i = 0; i < 2; ++i) {
    ZnxNode* copy = target->GetCurveOnSurface(i);
    EXPECT_NE(copy, first);
    EXPECT_NE(copy, second);
    EXPECT_STREQ(copy->GetName(), source->GetCurveOnSurface(i)->GetName());
  }
  EXPECT_TRUE(source->RemoveCurveOnSurface(first));
  EXPECT_EQ(source->GetCurveOnSurfaceCount(), 1);
  // Removing returns true only while the curve is there.
  EXPECT_FALSE(source->RemoveCurveOnSurface(first));
}
