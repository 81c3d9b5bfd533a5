/*
 * Exercises ZnxGeometryConverter's deformer transfer and clean-up on small hand-built objects. A
 * fixture gives each test its own manager and scene. It also has helpers that make a mesh with n
 * control points, build a cluster from index-weight pairs, and read a cluster back in stored
 * order. The tests cover skin remapping, target shapes built by mapping and by evaluator, blend
 * shape removal with and without curve clean-up, and gathering control points by index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_surface_evaluator.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

using Weights = std::vector<std::pair<int32_t, double>>;

class DeformerTransferTest : public ::testing::Test {
 protected:
  // A fresh manager and scene for every test, so no test sees another's objects.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Scene objects are never destroyed one by one; only the manager is destroyed here.
  void TearDown() override { mManager->Destroy(); }

  // A mesh with n control points and no polygons, which is enough for the transfers to read point
  // counts.
  ZnxMesh* Points(const char* name, int32_t n) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, name);
    mesh->InitControlPoints(n);
    return mesh;
  }
  // Pairs are added in the order given.
  ZnxCluster* Cluster(int32_t mode, const Weights& weights) {
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
    cluster->SetLinkMode(mode);
    for (auto [index, weight] : weights) cluster->AddControlPointIndex(index, weight);
    return cluster;
  }
  // Reads pairs back in stored order, so comparisons check the order as well as the values. The
  // remapped clusters list destinations in ascending order.
  static Weights Of(ZnxCluster* cluster) {
    Weights out;
    for (int32_t i = 0; i < cluster->GetControlPointIndicesCount(); ++i) {
      out.emplace_back(cluster->GetControlPointIndices()[i], cluster->GetControlPointWeights()[i]);
    }
    return out;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// Three source points onto three destination points: d0 = s0 + s1 (half each after
// normalising), d1 = s2 entered twice (one entry of 1 after normalising), d2 reached by a
// zero weight only (all zeros after normalising).
TEST_F(DeformerTransferTest, SkinClustersFollowTheWeightMapping) {
  ZnxMesh* source = Points("source", 3);
  ZnxMesh* destination = Points("destination", 3);
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  // Additive first cluster: the cluster matrix is not normalised, and every new cluster
  // takes that mode.
  skin->AddCluster(Cluster(1, {{0, 1.0}, {1, 0.5}}));
  skin->AddCluster(Cluster(2, {{1, 0.5}, {2, -2.0}}));
  source->AddDeformer(skin);
  ZnxSkin* stale = ZnxSkin::Create(mManager, "stale");
  destination->AddDeformer(stale);

  // Each Add names a source element, then a destination element, then a weight.
  ZnxWeightedMapping weights(3, 3);
  weights.Add(0, 0, 3.0);
  weights.Add(1, 0, 3.0);
  weights.Add(2, 1, 1.0);
  weights.Add(2, 1, 1.0);
  // A zero weight only, so d2 sums to zero in every cluster and gets no entry in either.
  weights.Add(0, 2, 0.0);
  ZnxGeometryConverter converter(mManager);
  // This call normalises weights in place.
  converter.TransferSkin(source, destination, weights);

  ASSERT_EQ(destination->GetDeformerCount(ZnxDeformer::eSkin), 1) << "the old skin goes";
  auto* made = ZnxObjectCast<ZnxSkin>(destination->GetDeformer(0, ZnxDeformer::eSkin));
  ASSERT_NE(made, nullptr);
  // The stale skin is destroyed, so only its name can tell it apart.
  EXPECT_STRNE(made->GetName(), "stale");
  ASSERT_EQ(made->GetClusterCount(), 2);
  // Cluster 0: d0 = |1·0.5| + |0.5·0.5| = 0.75. Cluster 1: d0 = |0.5·0.5| = 0.25,
  // d1 = |−2·0.5| twice = 2.
  EXPECT_EQ(Of(made->GetCluster(0)), (Weights{{0, 0.75}}));
  EXPECT_EQ(Of(made->GetCluster(1)), (Weights{{0, 0.25}, {1, 2.0}}));
  // Both new clusters take the first cluster's mode 1, though the second was made with mode 2.
  EXPECT_EQ(made->GetCluster(0)->GetLinkMode(), 1);
  EXPECT_EQ(made->GetCluster(1)->GetLinkMode(), 1);

  // Normalised first cluster: influences per source point sum to 1 and the clusters become
  // "total one".
  ZnxMesh* normalised = Points("normalised", 1);
  ZnxMesh* one = Points("one", 1);
  ZnxSkin* second = ZnxSkin::Create(mManager, "skin");
  // With an identity mapping only the cluster matrix shapes the result: weights 3 and 1 on the one
  // point normalise to 0.75 and 0.25.
  second->AddCluster(Cluster(0, {{0, 3.0}}));
  second->AddCluster(Cluster(1, {{0, 1.0}}));
  normalised->AddDeformer(second);
  ZnxWeightedMapping identity(1, 1);
  identity.Add(0, 0, 1.0);
  converter.TransferSkin(normalised, one, identity);
  auto* total = ZnxObjectCast<ZnxSkin>(one->GetDeformer(0, ZnxDeformer::eSkin));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(Of(total->GetCluster(0)), (Weights{{0, 0.75}}));
  EXPECT_EQ(Of(total->GetCluster(1)), (Weights{{0, 0.25}}));
  // Mode 0 on the first cluster becomes 2 for every new cluster, including the one made with mode
  // 1.
  EXPECT_EQ(total->GetCluster(0)->GetLinkMode(), 2);
  EXPECT_EQ(total->GetCluster(1)->GetLinkMode(), 2);

  // No source skin: the destination's skins still go.
  converter.TransferSkin(Points("bare", 1), one, identity);
  EXPECT_EQ(one->GetDeformerCount(ZnxDeformer::eSkin), 0);
}

TEST_F(DeformerTransferTest, TargetShapesFollowTheMatrixAfterTheShapesAlreadyThere) {
  ZnxMesh* source = Points("source", 2);
  ZnxMesh* destination = Points("destination", 3);
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  blend->AddBlendShapeChannel(ZnxBlendShapeChannel::Create(mManager, "channel"));
  source->AddDeformer(blend);
  ZnxShape* target = ZnxShape::Create(mManager, "target");
  target->InitControlPoints(2);
  // These fourth components of 0 come out as 1 in the transferred shape.
  target->GetControlPoints()[0] = ZnxVector4(2, 4, 6, 0);
  target->GetControlPoints()[1] = ZnxVector4(10, 20, 30, 0);
  ASSERT_TRUE(source->AddShape(0, 0, target, 80.0));
  // The destination already has the blend shape and channel, with one shape.
  ZnxBlendShape* existing = ZnxBlendShape::Create(mManager, "blend");
  existing->AddBlendShapeChannel(ZnxBlendShapeChannel::Create(mManager, "channel"));
  destination->AddDeformer(existing);
  ZnxShape* first = ZnxShape::Create(mManager, "first");
  ASSERT_TRUE(destination->AddShape(0, 0, first));

  // d0 = ½ s0 + ½ s1, d1 = s1, d2 unreached; an entry naming a point past the target is
  // skipped.
  ZnxWeightedMapping weights(5, 3);
  weights.Add(0, 0, 0.5);
  weights.Add(1, 0, 0.5);
  weights.Add(1, 1, 1.0);
  weights.Add(4, 1, 1.0);
  ZnxGeometryConverter converter(mManager);
  converter.TransferBlendShapesByMatrix(source, destination, weights);
  ZnxBlendShapeChannel* channel = existing->GetBlendShapeChannel(0);
  ASSERT_EQ(channel->GetTargetShapeCount(), 2);
  EXPECT_EQ(channel->GetTargetShape(0), first);
  ZnxShape* made = channel->GetTargetShape(1);
  ASSERT_EQ(made->GetControlPointsCount(), 3);
  // d0 = 0.5·(2, 4, 6) + 0.5·(10, 20, 30) = (6, 12, 18). d2 has no entries and stays at the origin
  // with w = 1.
  const ZnxVector4 expected[3] = {{6, 12, 18, 1}, {10, 20, 30, 1}, {0, 0, 0, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(made->GetControlPoints()[i][k], expected[i][k]) << i << k;
  }
  // The 80 given when the source shape was added comes across as the new shape's full weight.
  EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[1], 80.0);

  // Missing blend shapes and channels are made on the way.
  ZnxMesh* bare = Points("bare", 1);
  // A one-point mesh with no blend shape, so both the blend shape and the channel have to be
  // created.
  converter.TransferBlendShapesByMatrix(source, bare, weights);
  auto* madeBlend = ZnxObjectCast<ZnxBlendShape>(bare->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_NE(madeBlend, nullptr);
  EXPECT_STREQ(madeBlend->GetName(), "blend");
  EXPECT_EQ(madeBlend->GetBlendShapeChannel(0)->GetTargetShapeCount(), 1);
}

// Runs once without clean-up and once with it, each on a fresh mesh. curvesBefore is taken inside
// the loop, so a curve left by the first pass does not skew the second.
TEST_F(DeformerTransferTest, RemovingBlendShapesKeepsSharedCurvesAndCleansOthersOnRequest) {
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(ZnxAnimStack::Create(mScene, "take"), "base");
  for (bool cleanUp : {false, true}) {
    ZnxMesh* mesh = Points("mesh", 1);
    mScene->GetRootProperty().ConnectSource(mesh);
    ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
    blend->AddBlendShapeChannel(ZnxBlendShapeChannel::Create(mManager, "a"));
    blend->AddBlendShapeChannel(ZnxBlendShapeChannel::Create(mManager, "b"));
    mesh->AddDeformer(blend);
    // Channel a's curve has no other user; channel b's curve gets one below.
    ZnxAnimCurve* lonely = mesh->GetShapeChannel(0, 0, layer, true);
    ZnxAnimCurve* shared = mesh->GetShapeChannel(0, 1, layer, true);
    ASSERT_NE(lonely, nullptr);
    ASSERT_NE(shared, nullptr);
    // A second user keeps the shared curve alive.
    ZnxNode* other = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "user");
    ASSERT_TRUE(other->GetRootProperty().ConnectSource(shared));
    const int32_t curvesBefore = mScene->GetSourceObjectCount<ZnxAnimCurve>();

    ZnxGeometryConverter::RemoveBlendShapes(mesh, cleanUp);
    EXPECT_EQ(mesh->GetDeformerCount(ZnxDeformer::eBlendShape), 0);
    // With clean-up only the lonely curve goes, because the shared curve has a second destination.
    EXPECT_EQ(mScene->GetSourceObjectCount<ZnxAnimCurve>(), curvesBefore - (cleanUp ? 1 : 0)) << cleanUp;
    EXPECT_TRUE(other->GetRootProperty().IsConnectedSource(shared));
    if (!cleanUp) {
      // Without clean-up the lonely curve survives, detached from its curve node.
      EXPECT_EQ(lonely->GetRootProperty().CountDestinations(), 1) << "only the scene holds it now";
    }
  }
}

// A linear 2 x 2 patch stepped twice each way: its target shape becomes a 3 x 3 grid.
TEST_F(DeformerTransferTest, TargetShapesThroughASurfaceEvaluator) {
  // The mesh only carries the blend shape; the evaluator takes its points from the target shapes.
  ZnxMesh* source = Points("patch stand-in", 4);
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  blend->AddBlendShapeChannel(ZnxBlendShapeChannel::Create(mManager, "channel"));
  source->AddDeformer(blend);
  ZnxShape* target = ZnxShape::Create(mManager, "target");
  target->InitControlPoints(4);
  // Gives points (0, 0, 5), (2, 0, 5), (0, 2, 5) and (2, 2, 5): i % 2 picks x and i / 2 picks y.
  for (int32_t i = 0; i < 4; ++i) target->GetControlPoints()[i] = ZnxVector4(2 * (i % 2), 2 * (i / 2), 5, 1);
  ASSERT_TRUE(source->AddShape(0, 0, target));
  // Too few points for the grid: skipped, not read past its end.
  ZnxShape* shortTarget = ZnxShape::Create(mManager, "short");
  shortTarget->InitControlPoints(3);
  ASSERT_TRUE(source->AddShape(0, 0, shortTarget));

  ZnxSurfaceEvaluator* evaluator = ZnxSurfaceEvaluator::CreatePatchEvaluator(4, 4);
  evaluator->SetUStep(2);
  evaluator->SetVStep(2);
  ZnxMesh* destination = Points("grid", 9);
  ZnxGeometryConverter converter(mManager);
  // u and v counts of 2 ask for four points, which the short target cannot supply.
  converter.TransferBlendShapesByEvaluator(source, destination, *evaluator, 2, 2);
  // The evaluator is destroyed after the transfer has already cleared the buffers it set.
  ZnxSurfaceEvaluator::Destroy(evaluator);

  auto* made = ZnxObjectCast<ZnxBlendShape>(destination->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetBlendShapeChannel(0)->GetTargetShapeCount(), 1);
  ZnxShape* grid = made->GetBlendShapeChannel(0)->GetTargetShape(0);
  ASSERT_EQ(grid->GetControlPointsCount(), 9);
  // Points are compared as a set, so the order the evaluator writes them does not matter. Nine
  // distinct integer positions from 0 to 2 make the 3 x 3 grid.
  std::set<std::pair<int, int>> seen;
  for (int32_t i = 0; i < 9; ++i) {
    const ZnxVector4& p = grid->GetControlPoints()[i];
    EXPECT_DOUBLE_EQ(p[2], 5.0);
    EXPECT_DOUBLE_EQ(p[0], std::round(p[0]));
    EXPECT_DOUBLE_EQ(p[1], std::round(p[1]));
    seen.emplace(static_cast<int>(p[0]), static_cast<int>(p[1]));
  }
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_EQ(*seen.begin(), std::make_pair(0, 0));
  EXPECT_EQ(*seen.rbegin(), std::make_pair(2, 2));
  ZnxLayerElementNormal* normals = grid->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  // Normals are by control point, one for each of the nine grid points.
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(normals->GetDirectArray().GetCount(), 9);
  // The grid is flat: its normals point along z.
  const ZnxVector4 middle = normals->GetDirectArray().GetAt(4);
  EXPECT_DOUBLE_EQ(middle[0], 0.0);
  EXPECT_DOUBLE_EQ(middle[1], 0.0);
  EXPECT_NE(middle[2], 0.0);
}

// Indices 7 and −1 fall outside the three points and give the default (0, 0, 0, 1); the repeated 2
// is copied twice.
TEST(GatherControlPoints, PicksByIndexAndBoundsBadEntries) {
  ZnxArray<ZnxVector4> points;
  for (int32_t i = 0; i < 3; ++i) points.Add(ZnxVector4(i, 0, 0, 1));
  ZnxArray<int32_t> indices;
  for (int32_t i : {2, 2, 0, 7, -1}) indices.Add(i);
  ZnxGeometryConverter::GatherControlPoints(points, indices);
  ASSERT_EQ(points.GetCount(), 5);
  const double x[5] = {2, 2, 0, 0, 0};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(points[i][0], x[i]) << i;
}

}  // namespace
