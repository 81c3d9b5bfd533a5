/*
 * Tests how a node turns its properties into global and local transforms, world bounding boxes and
 * ray hits. The tests cover parent chains, inherit types, pivots, limits, look-at targets, a
 * looped parent chain and skin and blend-shape deformation. Each test builds nodes through the
 * shared scene fixture, writes transform properties with SetVector and reads results back with
 * ExpectXYZ. Most evaluations follow a property write directly. Pivots and limits are the
 * exception: UpdatePivotsAndLimitsFromProperties must run before their new values take effect.
 * NewCube supplies the triangulated box that the bounding-box and skinning tests measure.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::GetVector;
using transform_test::SetVector;

// Adds a cube builder to the shared scene fixture, which supplies mScene, mManager and NewNode.
class NodeEvaluationTest : public transform_test::SceneFixture {
 protected:
  // A closed box from -half to +half on every axis, as twelve triangles.
  ZnxMesh* NewCube(double half) {
    ZnxMesh* mesh = ZnxMesh::Create(mScene, "cube");
    mesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i) {
      // Bit 0 of the index picks X, bit 1 picks Y and bit 2 picks Z, so index 5 (binary 101) is
      // (+half, -half, +half).
      mesh->SetControlPointAt(ZnxVector4((i & 1) ? half : -half, (i & 2) ? half : -half,
                                         (i & 4) ? half : -half, 1.0),
                              i);
    }
    // Each row is one face's four corners in loop order; by the bit rule the rows are the faces at
    // -Z, +Z, -Y, +Y, -X and +X.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
      // Fans each quad into two triangles that share corner f[0]: t = 0 gives f0, f1, f2 and t = 1
      // gives f0, f2, f3.
      for (int t = 0; t < 2; ++t) {
        mesh->BeginPolygon();
        mesh->AddPolygon(f[0]);
        mesh->AddPolygon(f[t + 1]);
        mesh->AddPolygon(f[t + 2]);
        mesh->EndPolygon();
      }
    }
    return mesh;
  }
};

TEST_F(NodeEvaluationTest, StaticHierarchyComposesFromProperties) {
  ZnxNode* parent = NewNode("parent");
  ZnxNode* child = NewNode("child", parent);
  SetVector(parent->LclTranslation, 10, 0, 0);
  SetVector(parent->LclRotation, 0, 0, 90);
  SetVector(child->LclTranslation, 1, 0, 0);
  // A node inside a scene reports the scene's evaluator rather than one of its own.
  EXPECT_EQ(child->GetAnimationEvaluator(), mScene->GetAnimationEvaluator());
  const ZnxAffineMatrix& global = child->EvaluateGlobalTransform();
  // The child offset (1, 0, 0) is turned 90 degrees about Z by the parent to (0, 1, 0), then moved
  // by the parent's (10, 0, 0), giving (10, 1, 0).
  ExpectXYZ(global.GetTranslation(), 10, 1, 0);
  ExpectXYZ(global.GetRotation(), 0, 0, 90);
  ExpectXYZ(child->EvaluateLocalTransform().GetTranslation(), 1, 0, 0);
  ExpectXYZ(child->EvaluateLocalTranslation(), 1, 0, 0);
  ExpectXYZ(parent->EvaluateLocalRotation(), 0, 0, 90);
  ExpectXYZ(child->EvaluateLocalScaling(), 1, 1, 1);

  // A property written between two queries at the same time is seen, by the node and below.
  SetVector(parent->LclTranslation, 20, 0, 0);
  ExpectXYZ(child->EvaluateGlobalTransform().GetTranslation(), 20, 1, 0);
  SetVector(child->LclTranslation, 2, 0, 0);
  // Under the parent's 90 degree turn the new child offset (2, 0, 0) becomes (0, 2, 0), added to
  // the parent's 20 in X.
  ExpectXYZ(child->EvaluateGlobalTransform().GetTranslation(), 20, 2, 0);
  // Other times give the same static pose without a stack.
  ExpectXYZ(child->EvaluateGlobalTransform(ZnxTime(ZnxTime::kOneSecond)).GetTranslation(), 20, 2, 0);
  // With no current stack set, the scene evaluator gives zero for ZnxTime(123).
  EXPECT_EQ(mScene->GetAnimationEvaluator()->ValidateTime(ZnxTime(123)).Get(), 0);

  // A node in no scene is evaluated by the manager's default evaluator.
  ZnxNode* loose = ZnxNode::Create(mManager, "loose");
  // The loose node is created on the manager with no scene around it.
  SetVector(loose->LclScaling, 3, 3, 3);
  ZnxAnimEvaluator* standard = loose->GetAnimationEvaluator();
  EXPECT_EQ(standard, mManager->FindDefaultEvaluator());
  ExpectXYZ(loose->EvaluateGlobalTransform().GetScaling(), 3, 3, 3);
  SetVector(loose->LclScaling, 4, 4, 4);
  // Writing the scaling again and re-evaluating checks that the default evaluator returns no stale
  // result.
  ExpectXYZ(loose->EvaluateGlobalTransform().GetScaling(), 4, 4, 4);
}

TEST_F(NodeEvaluationTest, InheritTypesUnderAParentScaledByTwo) {
  struct Case {
    int32_t mType;
    double mScale;
  };
  // Type 2 leaves the parent's scaling out of the child's global scale, while types 0 and 1 keep
  // it. With a uniform parent scale of 2, the first two cases therefore expect 2 and the last
  // expects 1.
  const Case cases[] = {{0, 2.0}, {1, 2.0}, {2, 1.0}};
  for (const Case& c : cases) {
    // Labels any failure with the inherit type under test.
    SCOPED_TRACE(c.mType);
    ZnxNode* parent = NewNode("parent");
    ZnxNode* child = NewNode("child", parent);
    SetVector(parent->LclScaling, 2, 2, 2);
    // A uniform parent scale leaves the child's 90 degree Z rotation unchanged in every case.
    SetVector(child->LclRotation, 0, 0, 90);
    SetVector(child->LclTranslation, 1, 0, 0);
    child->SetTransformationInheritType(c.mType);
    const ZnxAffineMatrix& global = child->EvaluateGlobalTransform();
    ExpectXYZ(global.GetScaling(), c.mScale, c.mScale, c.mScale);
    ExpectXYZ(global.GetRotation(), 0, 0, 90);
    // The translation is always carried by the parent's scaling.
    ExpectXYZ(global.GetTranslation(), 2, 0, 0);
  }
}

TEST_F(NodeEvaluationTest, PivotsPreRotationAndLimits) {
  ZnxNode* node = NewNode("node");
  node->SetPreRotation(0, ZnxVector4(90, 0, 0, 0));
  // RotationActive is still off, so the 90 degree pre-rotation is not applied yet.
  ExpectXYZ(node->EvaluateGlobalTransform().GetRotation(), 0, 0, 0);
  // Once rotation is active, the X pre-rotation appears in the global rotation.
  node->SetRotationActive(true);
  ExpectXYZ(node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite), 0, false, true).GetRotation(),
            90, 0, 0);

  // Translation limits clamp only while the channel is active.
  bool on = true;
  // Turns on the X maximum of the translation limits through its property.
  node->FindProperty("TranslationMaxX").Set(&on, 9, true);
  SetVector(node->TranslationMax, 1, 0, 0);
  SetVector(node->LclTranslation, 5, 7, 0);
  // Limits are read from the properties only in UpdatePivotsAndLimitsFromProperties, so it runs
  // after each property change.
  node->UpdatePivotsAndLimitsFromProperties();
  // The X maximum of 1 is set but the translation channel is inactive, so (5, 7, 0) passes through
  // unclamped.
  ExpectXYZ(node->EvaluateLocalTranslation(), 5, 7, 0);
  node->TranslationActive.Set(&on, 9, true);
  node->UpdatePivotsAndLimitsFromProperties();
  // With TranslationActive on, X is clamped from 5 to the maximum of 1; Y has no active limit and
  // stays 7.
  ExpectXYZ(node->EvaluateLocalTranslation(), 1, 7, 0);

  // The destination set is used for one evaluation and the source set loaded back.
  ZnxNode* pivoted = NewNode("pivoted");
  SetVector(pivoted->LclRotation, 0, 0, 90);
  pivoted->SetRotationPivot(1, ZnxVector4(1, 0, 0, 0));
  // The node turns 90 degrees about Z around the pivot (1, 0, 0), so the origin moves to (1, 0, 0)
  // + R(-1, 0, 0) = (1, 0, 0) + (0, -1, 0) = (1, -1, 0).
  ExpectXYZ(pivoted->EvaluateGlobalTransform(ZnxTime(5), 1).GetTranslation(), 1, -1, 0);
  // After the evaluation with set 1, the transform data again holds set 0, which has no rotation
  // pivot.
  EXPECT_FALSE(pivoted->GetTransformData().HasRotationPivot());
  // Set 0 has no pivot, so the same rotation leaves the origin in place.
  ExpectXYZ(pivoted->EvaluateGlobalTransform(ZnxTime(5), 0, false, true).GetTranslation(), 0, 0, 0);
}

TEST_F(NodeEvaluationTest, LookAtTargetTurnsTheXAxis) {
  ZnxNode* node = NewNode("node");
  ZnxNode* target = NewNode("target");
  SetVector(node->LclTranslation, 1, 1, 1);
  SetVector(target->LclTranslation, 1, 1, 6);
  node->SetTarget(target);
  ASSERT_EQ(node->GetTarget(), target);
  // The target stays where NewNode placed it, under the scene root.
  ASSERT_EQ(target->GetParent(), mScene->GetRootNode());
  // Without the look-at flag (third argument) the X row keeps the node's own orientation.
  ExpectXYZ(node->EvaluateGlobalTransform().GetRow(0), 1, 0, 0);
  // The direction to the target, (0, 0, 5), becomes the X row, and the node's translation is
  // untouched.
  const ZnxAffineMatrix& turned = node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite), 0, true, true);
  ExpectXYZ(turned.GetRow(0), 0, 0, 1);
  ExpectXYZ(turned.GetRow(1), 0, 1, 0);
  ExpectXYZ(turned.GetTranslation(), 1, 1, 1);
  // Straight above: the up vector falls back to Z, and the frame stays a rotation.
  SetVector(target->LclTranslation, 1, 9, 1);
  // The target is now straight up in Y from the node, parallel to the usual up axis.
  const ZnxAffineMatrix& above = node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite), 0, true, true);
  ExpectXYZ(above.GetRow(0), 0, 1, 0);
  // A determinant of 1 shows the fallback frame is right-handed and unscaled.
  EXPECT_NEAR(above.Determinant(), 1.0, 1e-9);
  ExpectXYZ(above.GetRow(1), 0, 0, 1);
}

TEST_F(NodeEvaluationTest, LoopedParentChainEnds) {
  ZnxNode* a = ZnxNode::Create(mManager, "a");
  ZnxNode* b = ZnxNode::Create(mManager, "b");
  SetVector(a->LclTranslation, 1, 0, 0);
  SetVector(b->LclTranslation, 0, 1, 0);
  // Connected directly, as a file could: AddChild would refuse the second link.
  a->GetRootProperty().ConnectSource(b);
  // After this second link, each node is the other's parent.
  b->GetRootProperty().ConnectSource(a);
  ASSERT_EQ(a->GetParent(), b);
  ASSERT_EQ(b->GetParent(), a);
  const ZnxVector4 t = a->EvaluateGlobalTransform(ZnxTime(7)).GetTranslation();
  // The evaluation must stop at the repeated node and still produce finite numbers.
  EXPECT_TRUE(std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]));
  b->EvaluateGlobalTransform(ZnxTime(8));
  // Removes one of the two links after the checks, undoing the loop.
  b->GetRootProperty().DisconnectSource(a);
}

TEST_F(NodeEvaluationTest, WorldBoxCoversEveryRotatedCorner) {
  ZnxNode* node = NewNode("node");
  ZnxVector4 min, max, center;
  // Without an attribute there is nothing to measure: min and max come back as +DBL_MAX and
  // -DBL_MAX, an empty box, with a zero centre.
  EXPECT_FALSE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center));
  EXPECT_EQ(min, ZnxVector4(DBL_MAX, DBL_MAX, DBL_MAX, 0));
  EXPECT_EQ(max, ZnxVector4(-DBL_MAX, -DBL_MAX, -DBL_MAX, 0));
  ExpectXYZ(center, 0, 0, 0);

  node->AddNodeAttribute(NewCube(0.5));
  SetVector(node->LclTranslation, 10, 0, 0);
  ASSERT_TRUE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center));
  // A half-size of 0.5 around the node's X translation of 10 gives 9.5 to 10.5.
  ExpectXYZ(min, 9.5, -0.5, -0.5);
  ExpectXYZ(max, 10.5, 0.5, 0.5);
  ExpectXYZ(center, 10, 0, 0);
  // Turned 45 degrees about Z the box reaches sqrt(1/2) from the centre in X and Y.
  SetVector(node->LclRotation, 0, 0, 45);
  ASSERT_TRUE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center));
  // Corner (0.5, -0.5) turns to (r, 0) and corner (0.5, 0.5) to (0, r), so r = 0.7071 is the reach
  // on both X and Y.
  const double r = std::sqrt(0.5);
  ExpectXYZ(min, 10 - r, -r, -0.5);
  ExpectXYZ(max, 10 + r, r, 0.5);
  // The geometric transform applies to the attribute only.
  node->SetGeometricTranslation(0, ZnxVector4(0, 0, 3, 0));
  ASSERT_TRUE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center));
  // The geometric offset lies along Z, which the Z rotation leaves alone, so the centre moves from
  // (10, 0, 0) to (10, 0, 3).
  ExpectXYZ(center, 10, 0, 3);
}

TEST_F(NodeEvaluationTest, RayHitsTheNearestTriangle) {
  ZnxNode* node = NewNode("node");
  ZnxMesh* triangle = ZnxMesh::Create(mScene, "triangle");
  triangle->InitControlPoints(3);
  triangle->SetControlPointAt(ZnxVector4(-1, -1, 0, 1), 0);
  triangle->SetControlPointAt(ZnxVector4(1, -1, 0, 1), 1);
  triangle->SetControlPointAt(ZnxVector4(0, 1, 0, 1), 2);
  triangle->BeginPolygon();
  for (int i = 0; i < 3; ++i) triangle->AddPolygon(i);
  triangle->EndPolygon();
  node->AddNodeAttribute(triangle);

  struct Case {
    ZnxVector4 mOrigin;
    ZnxVector4 mDirection;
    bool mCulling;
    bool mHit;
  };
  const Case cases[] = {
      {ZnxVector4(0, 0, 10, 1), ZnxVector4(0, 0, -1, 0), false, true},
      {ZnxVector4(0, 0, 10, 1), ZnxVector4(0, 0, -1, 0), true, true},
      {ZnxVector4(0, 0, -10, 1), ZnxVector4(0, 0, 1, 0), true, false},  // faces away
      {ZnxVector4(0, 0, -10, 1), ZnxVector4(0, 0, 1, 0), false, true},
      {ZnxVector4(0, 0, 10, 1), ZnxVector4(1, 0, 0, 0), false, false},  // parallel
      {ZnxVector4(0, 0, -10, 1), ZnxVector4(0, 0, -1, 0), false, false},  // behind
      {ZnxVector4(5, 0, 10, 1), ZnxVector4(0, 0, -1, 0), false, false},  // beside
  };
  for (const Case& c : cases) {
    // The hit starts as (9, 9, 9, 9), so the checks prove the call writes all four components,
    // with w set to 1.
    ZnxVector4 hit(9, 9, 9, 9);
    EXPECT_EQ(node->EvaluateRayIntersection(hit, c.mOrigin, c.mDirection, c.mCulling), c.mHit);
    if (c.mHit) {
      ExpectXYZ(hit, 0, 0, 0);
      EXPECT_EQ(hit[3], 1.0);
    }
  }
  // The query follows the node's global transform.
  SetVector(node->LclTranslation, 0, 0, 4);
  ZnxVector4 hit;
  // The direction has length 2, yet the hit is still the plane point (0, 0, 4), so the result does
  // not need a unit direction.
  ASSERT_TRUE(node->EvaluateRayIntersection(hit, ZnxVector4(0, 0, 10, 1), ZnxVector4(0, 0, -2, 0)));
  ExpectXYZ(hit, 0, 0, 4);

  // A mesh with a quadrilateral is not tested at all.
  ZnxNode* quadNode = NewNode("quad");
  ZnxMesh* quad = ZnxMesh::Create(mScene, "quad");
  quad->InitControlPoints(4);
  quad->SetControlPointAt(ZnxVector4(-1, -1, 0, 1), 0);
  quad->SetControlPointAt(ZnxVector4(1, -1, 0, 1), 1);
  quad->SetControlPointAt(ZnxVector4(1, 1, 0, 1), 2);
  quad->SetControlPointAt(ZnxVector4(-1, 1, 0, 1), 3);
  quad->BeginPolygon();
  for (int i = 0; i < 4; ++i) quad->AddPolygon(i);
  quad->EndPolygon();
  quadNode->AddNodeAttribute(quad);
  // A ray straight through the quad's middle still reports no hit.
  EXPECT_FALSE(quadNode->EvaluateRayIntersection(hit, ZnxVector4(0, 0, 10, 1), ZnxVector4(0, 0, -1, 0)));
}

TEST_F(NodeEvaluationTest, DeformedMeshesAreMeasuredWhereTheyAreDrawn) {
  ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "Take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "Layer0");
  stack->AddMember(layer);
  // Making the stack current gives the evaluator animation to read at the explicit time passed to
  // the queries below.
  mScene->SetCurrentAnimationStack(stack);
  ZnxTime time;
  time.SetSecondDouble(1.0);

  // A cube bound at the origin to a link that now stands at (0, 0, 5); its own node moved to
  // (10, 0, 0) after binding does not carry the skinned points.
  ZnxNode* node = NewNode("skinned");
  // The cube is bound at the origin, with corners at plus and minus 0.5.
  ZnxMesh* cube = NewCube(0.5);
  node->AddNodeAttribute(cube);
  SetVector(node->LclTranslation, 10, 0, 0);
  ZnxNode* link = NewNode("link");
  SetVector(link->LclTranslation, 0, 0, 5);
  ZnxSkin* skin = ZnxSkin::Create(mScene, "skin");
  skin->SetSkinningType(ZnxSkin::eLinear);
  cube->AddDeformer(skin);
  ZnxCluster* cluster = ZnxCluster::Create(mScene, "cluster");
  cluster->SetLink(link);
  cluster->SetLinkMode(ZnxCluster::eNormalize);
  for (int i = 0; i < 8; ++i) cluster->AddControlPointIndex(i, 1.0);
  skin->AddCluster(cluster);
  ZnxVector4 min, max, center;
  // Every point is weighted 1 to the link, which sits at (0, 0, 5), so the cube is drawn centred
  // there. The node's own X translation of 10 has no effect on it.
  ASSERT_TRUE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center, time));
  ExpectXYZ(min, -0.5, -0.5, 4.5);
  ExpectXYZ(max, 0.5, 0.5, 5.5);
  ZnxVector4 hit;
  ASSERT_TRUE(node->EvaluateRayIntersection(hit, ZnxVector4(0, 0, 10, 1), ZnxVector4(0, 0, -1, 0),
                                            false, time));
  // A ray down from z = 10 first meets the top face at 5 + 0.5.
  ExpectXYZ(hit, 0, 0, 5.5);
  // The static pose is the rigid one.
  ASSERT_TRUE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center));
  ExpectXYZ(center, 10, 0, 0);
  // A point that no cluster weights follows its node.
  cluster->GetControlPointWeights()[7] = 0.0;
  ASSERT_TRUE(node->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center, time));
  // Corner 7 is (+0.5, +0.5, +0.5); with weight 0 it follows the node to (10.5, 0.5, 0.5). The
  // other seven points still reach z = 5.5, so the maximum combines both.
  ExpectXYZ(max, 10.5, 0.5, 5.5);

  // Blend shapes move the points in the node's frame: a target 2 higher, at 50 percent.
  ZnxNode* shaped = NewNode("shaped");
  // The node stands 4 below the origin.
  SetVector(shaped->LclTranslation, 0, 0, -4);
  ZnxMesh* triangle = ZnxMesh::Create(mScene, "triangle");
  triangle->InitControlPoints(3);
  ZnxShape* target = ZnxShape::Create(mScene, "target");
  target->InitControlPoints(3);
  const ZnxVector4 corners[3] = {ZnxVector4(-1, -1, 0, 1), ZnxVector4(1, -1, 0, 1),
                                 ZnxVector4(0, 1, 0, 1)};
  for (int i = 0; i < 3; ++i) {
    triangle->SetControlPointAt(corners[i], i);
    target->SetControlPointAt(corners[i] + ZnxVector4(0, 0, 2, 0), i);
  }
  triangle->BeginPolygon();
  for (int i = 0; i < 3; ++i) triangle->AddPolygon(i);
  triangle->EndPolygon();
  shaped->AddNodeAttribute(triangle);
  ZnxBlendShape* blendShape = ZnxBlendShape::Create(mScene, "blend");
  triangle->AddDeformer(blendShape);
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, "channel");
  blendShape->AddBlendShapeChannel(channel);
  channel->AddTargetShape(target, 100.0);
  ZnxAnimCurve* curve = channel->DeformPercent.GetCurve(layer, true);
  // A single key of 50 at time zero holds the channel at 50 percent at one second too. Each point
  // therefore moves half of 2, to local z = 1, and the node's -4 places it at global z = -3.
  curve->KeySetValue(curve->KeyAdd(ZnxTime(0)), 50.0f);
  ASSERT_TRUE(shaped->EvaluateRayIntersection(hit, ZnxVector4(0, 0, 10, 1),
                                              ZnxVector4(0, 0, -1, 0), false, time));
  ExpectXYZ(hit, 0, 0, -3);
  ASSERT_TRUE(shaped->EvaluateGlobalBoundingBoxMinMaxCenter(min, max, center, time));
  ExpectXYZ(min, -1, -1, -3);
  // All three moved points share z = -3, so the box is flat in Z.
  ExpectXYZ(max, 1, 1, -3);
}

TEST_F(NodeEvaluationTest, AnimationIntervalNeedsAStack) {
  ZnxNode* node = NewNode("node");
  ZnxTimeSpan span;
  // With no stack there is no interval: the span is left as the empty range from +infinity to
  // -infinity.
  EXPECT_FALSE(node->GetAnimationInterval(span));
  EXPECT_EQ(span.GetStart().Get(), ZnxTime::kInfinite);
  EXPECT_EQ(span.GetStop().Get(), ZnxTime::kMinusInfinite);
  ZnxNode* loose = ZnxNode::Create(mManager, "loose");
  // A node in no scene has no stack either.
  EXPECT_FALSE(loose->GetAnimationInterval(span));
}

}  // namespace
