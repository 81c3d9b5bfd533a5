#include "sdk/shading/znx_control_point_deformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::SetVector;

ZnxTime Seconds(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

// Two turns about Z, 20 degrees apart, whose quaternions come out of their matrices with
// opposite signs; false when no candidate does.
bool OppositeSignedTurns(double& first, double& second) {
  for (double start : {230.0, 170.0, 260.0, 350.0}) {
    ZnxAffineMatrix a, b;
    a.SetRotationOnlyXYZ(ZnxVector4(0, 0, start, 0));
    b.SetRotationOnlyXYZ(ZnxVector4(0, 0, start + 20.0, 0));
    if (a.GetQuaternion().DotProduct(b.GetQuaternion()) < 0.0) {
      first = start;
      second = start + 20.0;
      return true;
    }
  }
  return false;
}

ZnxVector4 Point(double x, double y, double z) { return ZnxVector4(x, y, z, 1.0); }

// Rotation by the angle about Z, as the SDK's row-vector matrices turn a point.
ZnxVector4 TurnZ(const ZnxVector4& v, double degrees) {
  const double a = degrees * M_PI / 180.0;
  return Point(v[0] * std::cos(a) - v[1] * std::sin(a), v[0] * std::sin(a) + v[1] * std::cos(a),
               v[2]);
}

class ControlPointDeformerTest : public transform_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    mBlendShape = nullptr;
    mStack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "Take");
    mLayer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "Layer0");
    mStack->AddMember(mLayer);
    mScene->SetCurrentAnimationStack(mStack);
    mMeshNode = NewNode("meshNode");
    mMesh = ZnxMesh::Create(mScene, "mesh");
    mMeshNode->AddNodeAttribute(mMesh);
  }

  void SetPoints(const std::vector<ZnxVector4>& points) {
    mMesh->InitControlPoints(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) mMesh->SetControlPointAt(points[i], int32_t(i));
  }
  std::vector<ZnxVector4> Points() const {
    const ZnxVector4* p = mMesh->GetControlPoints();
    return std::vector<ZnxVector4>(p, p + mMesh->GetControlPointsCount());
  }

  ZnxSkin* AddSkin(int32_t type) {
    ZnxSkin* skin = ZnxSkin::Create(mScene, "skin");
    skin->SetSkinningType(type);
    mMesh->AddDeformer(skin);
    return skin;
  }
  // A link node at the origin when bound (TransformLink identity), now turned and moved.
  ZnxCluster* AddCluster(ZnxSkin* skin, int32_t mode, double turnZ, ZnxVector4 move,
                         const std::vector<std::pair<int32_t, double>>& weights) {
    ZnxNode* link = NewNode("link");
    SetVector(link->LclTranslation, move[0], move[1], move[2]);
    SetVector(link->LclRotation, 0, 0, turnZ);
    ZnxCluster* cluster = ZnxCluster::Create(mScene, "cluster");
    cluster->SetLink(link);
    cluster->SetLinkMode(mode);
    for (const auto& [index, weight] : weights) cluster->AddControlPointIndex(index, weight);
    skin->AddCluster(cluster);
    return cluster;
  }

  // Blend shapes then skin at the time, as the node queries do without a global position.
  std::vector<ZnxVector4> Deform(ZnxTime time = Seconds(1.0)) {
    std::vector<ZnxVector4> points = Points();
    ZnxControlPointDeformer deformer;
    EXPECT_TRUE(deformer.Initialize(mMeshNode, mMesh));
    if (mMesh->GetShapeCount() > 0) {
      EXPECT_TRUE(deformer.ApplyBlendShapes(points.data(), time));
    }
    if (mMesh->GetDeformerCount(ZnxDeformer::eSkin) > 0) {
      EXPECT_TRUE(deformer.ApplySkin(points.data(), time));
    }
    return points;
  }

  // A blend-shape channel with one target per full weight; target t moves every point by
  // offsets[t]. The percentage is keyed when given, else left static.
  ZnxBlendShapeChannel* AddChannel(const std::vector<double>& fullWeights,
                                   const std::vector<ZnxVector4>& offsets, double percent,
                                   bool keyed = true, int32_t targetPoints = -1) {
    if (!mBlendShape) {
      mBlendShape = ZnxBlendShape::Create(mScene, "blend");
      mMesh->AddDeformer(mBlendShape);
    }
    ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, "channel");
    mBlendShape->AddBlendShapeChannel(channel);
    const std::vector<ZnxVector4> base = Points();
    const int32_t count = targetPoints < 0 ? int32_t(base.size()) : targetPoints;
    for (size_t t = 0; t < fullWeights.size(); ++t) {
      ZnxShape* shape = ZnxShape::Create(mScene, "target");
      shape->InitControlPoints(count);
      for (int32_t k = 0; k < count; ++k) shape->SetControlPointAt(base[k] + offsets[t], k);
      channel->AddTargetShape(shape, fullWeights[t]);
    }
    if (keyed) {
      ZnxAnimCurve* curve = channel->DeformPercent.GetCurve(mLayer, true);
      const int32_t key = curve->KeyAdd(Seconds(0.0));
      curve->KeySetValue(key, static_cast<float>(percent));
    } else {
      ZnxBlendShapeChannel::SetDeformPercent(channel, percent);
    }
    return channel;
  }

  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxNode* mMeshNode = nullptr;
  ZnxMesh* mMesh = nullptr;
  ZnxBlendShape* mBlendShape = nullptr;
};

TEST_F(ControlPointDeformerTest, SkinningTable) {
  struct ClusterSpec {
    int32_t mMode;
    double mTurnZ;
    ZnxVector4 mMove;
    std::vector<std::pair<int32_t, double>> mWeights;
  };
  struct Case {
    const char* mName;
    int32_t mType;
    std::vector<ClusterSpec> mClusters;
    ZnxVector4 mPoint;
    ZnxVector4 mExpected;
  };
  const ZnxVector4 p = Point(1, 2, 3);
  const ZnxVector4 none(0, 0, 0, 0);
  const ZnxVector4 move(4, 0, 0, 0);
  const ZnxVector4 moved = p + move;
  double turn1 = 0.0, turn2 = 0.0;
  ASSERT_TRUE(OppositeSignedTurns(turn1, turn2));
  const Case cases[] = {
      // At the bind pose the deformation is the identity.
      {"bind pose", ZnxSkin::eLinear, {{0, 0, none, {{0, 1.0}}}}, p, p},
      {"one full weight", ZnxSkin::eLinear, {{0, 0, move, {{0, 1.0}}}}, p, moved},
      // Two agreeing halves normalise to one whole.
      {"halves", ZnxSkin::eLinear, {{0, 0, move, {{0, 0.5}}}, {0, 0, move, {{0, 0.5}}}}, p, moved},
      // Total-one: a quarter of the deformed point and three quarters of the rest point.
      {"total one", ZnxSkin::eLinear, {{2, 0, move, {{0, 0.25}}}}, p, p + move * 0.25},
      {"total one, dual quaternion", ZnxSkin::eDualQuaternion, {{2, 0, move, {{0, 0.25}}}}, p,
       p + move * 0.25},
      // Additive: the weight scales the move, the rest of the point stays.
      {"additive", ZnxSkin::eLinear, {{1, 0, move, {{0, 0.5}}}}, p, p + move * 0.5},
      // A turn of 90 degrees about Z, linear: the point and its turned image averaged.
      {"linear average", ZnxSkin::eLinear,
       {{0, 90, none, {{0, 0.5}}}, {0, 0, none, {{0, 0.5}}}}, Point(1, 0, 0),
       Point(0.5, 0.5, 0)},
      // Dual quaternions blend the rotations: half of 90 degrees keeps the length.
      {"dual quaternion average", ZnxSkin::eDualQuaternion,
       {{0, 90, none, {{0, 0.5}}}, {0, 0, none, {{0, 0.5}}}}, Point(1, 0, 0),
       TurnZ(Point(1, 0, 0), 45)},
      // Quaternions of opposite signs: aligned, the two turns average to the middle one.
      {"opposite signs", ZnxSkin::eDualQuaternion,
       {{0, turn1, none, {{0, 0.5}}}, {0, turn2, none, {{0, 0.5}}}}, Point(1, 0, 0),
       TurnZ(Point(1, 0, 0), (turn1 + turn2) / 2)},
      // Indices outside the points are ignored; an unweighted point stays.
      {"bad indices", ZnxSkin::eLinear, {{0, 0, move, {{5, 1.0}, {99, 1.0}}}}, p, p},
      // A skinning type outside the known ones leaves the points.
      {"unknown type", 7, {{0, 0, move, {{0, 1.0}}}}, p, p},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Restart();
    SetPoints({c.mPoint});
    ZnxSkin* skin = AddSkin(c.mType);
    for (const ClusterSpec& spec : c.mClusters) {
      AddCluster(skin, spec.mMode, spec.mTurnZ, spec.mMove, spec.mWeights);
    }
    const std::vector<ZnxVector4> result = Deform();
    ExpectXYZ(result[0], c.mExpected[0], c.mExpected[1], c.mExpected[2], 1e-9);
    EXPECT_EQ(result[0][3], 1.0);
  }
}

TEST_F(ControlPointDeformerTest, BlendTypeMixesPerPointByTheSkinsWeights) {
  SetPoints({Point(1, 0, 0), Point(1, 0, 0), Point(1, 0, 0)});
  ZnxSkin* skin = AddSkin(ZnxSkin::eBlend);
  const std::vector<std::pair<int32_t, double>> all = {{0, 0.5}, {1, 0.5}, {2, 0.5}};
  AddCluster(skin, 0, 90, ZnxVector4(0, 0, 0, 0), all);
  AddCluster(skin, 0, 0, ZnxVector4(0, 0, 0, 0), all);
  skin->AddControlPointIndex(0, 0.0);
  skin->AddControlPointIndex(1, 1.0);
  skin->AddControlPointIndex(2, 0.25);
  const ZnxVector4 linear = Point(0.5, 0.5, 0);
  const ZnxVector4 dual = TurnZ(Point(1, 0, 0), 45);
  const std::vector<ZnxVector4> result = Deform();
  ExpectXYZ(result[0], linear[0], linear[1], linear[2]);
  ExpectXYZ(result[1], dual[0], dual[1], dual[2]);
  const ZnxVector4 mix = linear * 0.75 + dual * 0.25;
  ExpectXYZ(result[2], mix[0], mix[1], mix[2]);
}

TEST_F(ControlPointDeformerTest, ClusterMatricesComposeBindAndLinkTransforms) {
  // Bound with the mesh's node at (0, 10, 0) and the link at (5, 0, 0); the link now at
  // (5, 0, 2): the point follows the link's move from its bound world place.
  SetPoints({Point(1, 0, 0)});
  ZnxSkin* skin = AddSkin(ZnxSkin::eLinear);
  ZnxCluster* cluster = AddCluster(skin, 0, 0, ZnxVector4(5, 0, 2, 0), {{0, 1.0}});
  ZnxAffineMatrix meshBound, linkBound;
  meshBound.SetTranslationOnly(ZnxVector4(0, 10, 0, 1));
  linkBound.SetTranslationOnly(ZnxVector4(5, 0, 0, 1));
  cluster->SetTransformMatrix(meshBound);
  cluster->SetTransformLinkMatrix(linkBound);
  ExpectXYZ(Deform()[0], 1, 10, 2);
  // Given the mesh node's world matrix, the result is relative to it.
  ZnxAffineMatrix global;
  global.SetTranslationOnly(ZnxVector4(0, 0, 7, 1));
  std::vector<ZnxVector4> points = Points();
  ZnxControlPointDeformer deformer;
  ASSERT_TRUE(deformer.Initialize(mMeshNode, mMesh));
  ASSERT_TRUE(deformer.ApplySkin(points.data(), Seconds(1.0), &global));
  ExpectXYZ(points[0], 1, 10, -5);
}

TEST_F(ControlPointDeformerTest, BlendShapeSelectionTable) {
  struct Case {
    const char* mName;
    std::vector<double> mFullWeights;
    double mPercent;
    ZnxVector4 mExpected;  // the move of every point
  };
  // Target t moves the points by (10^t, 0, 0) at its full weight; the chosen target applies
  // at the percentage / 100.
  const Case cases[] = {
      {"half way", {100}, 50, ZnxVector4(0.5, 0, 0, 0)},
      {"zero", {100}, 0, ZnxVector4(0, 0, 0, 0)},
      {"negative", {100}, -20, ZnxVector4(0, 0, 0, 0)},
      {"full", {100}, 100, ZnxVector4(1, 0, 0, 0)},
      {"above the last weight", {100}, 150, ZnxVector4(0, 0, 0, 0)},
      {"first of two", {50, 100}, 25, ZnxVector4(0.25, 0, 0, 0)},
      {"at the first weight", {50, 100}, 50, ZnxVector4(0.5, 0, 0, 0)},
      {"between", {50, 100}, 75, ZnxVector4(7.5, 0, 0, 0)},
      {"at the last weight", {50, 100}, 100, ZnxVector4(10, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Restart();
    SetPoints({Point(1, 2, 3), Point(-1, 0, 4)});
    std::vector<ZnxVector4> offsets;
    for (size_t t = 0; t < c.mFullWeights.size(); ++t) {
      offsets.push_back(ZnxVector4(std::pow(10.0, double(t)), 0, 0, 0));
    }
    AddChannel(c.mFullWeights, offsets, c.mPercent);
    const std::vector<ZnxVector4> before = Points();
    const std::vector<ZnxVector4> result = Deform();
    for (size_t k = 0; k < result.size(); ++k) {
      const ZnxVector4 expected = before[k] + c.mExpected;
      ExpectXYZ(result[k], expected[0], expected[1], expected[2], 1e-6);
    }
  }
}

TEST_F(ControlPointDeformerTest, BlendShapesAddUpAndStayInBounds) {
  SetPoints({Point(0, 0, 0), Point(1, 1, 1), Point(2, 2, 2)});
  // A target shorter than the mesh moves only the points it has.
  AddChannel({100}, {ZnxVector4(0, 4, 0, 0)}, 50, true, 2);
  // An unanimated percentage still counts.
  AddChannel({100}, {ZnxVector4(0, 0, 2, 0)}, 100, false);
  // Weights sized apart from the targets: only pairs that exist count.
  ZnxBlendShapeChannel* unweighted = AddChannel({100}, {ZnxVector4(9, 9, 9, 0)}, 100);
  unweighted->ResizeFullWeights(0);
  const std::vector<ZnxVector4> result = Deform();
  ExpectXYZ(result[0], 0, 2, 2);
  ExpectXYZ(result[1], 1, 3, 3);
  ExpectXYZ(result[2], 2, 2, 4);
}

TEST_F(ControlPointDeformerTest, BlendShapesThenSkin) {
  SetPoints({Point(1, 0, 0)});
  AddChannel({100}, {ZnxVector4(0, 2, 0, 0)}, 50);
  AddCluster(AddSkin(ZnxSkin::eLinear), 0, 90, ZnxVector4(0, 0, 0, 0), {{0, 1.0}});
  // (1, 1, 0) turned 90 degrees about Z.
  ExpectXYZ(Deform()[0], -1, 1, 0);
}

TEST_F(ControlPointDeformerTest, FailuresLeaveThePointsAlone) {
  SetPoints({Point(1, 2, 3)});
  ZnxVector4 point = Point(1, 2, 3);
  ZnxControlPointDeformer deformer;
  EXPECT_FALSE(deformer.ApplyBlendShapes(&point, Seconds(1.0)));
  EXPECT_FALSE(deformer.ApplySkin(&point, Seconds(1.0)));
  EXPECT_FALSE(deformer.Initialize(nullptr, mMesh));
  EXPECT_FALSE(deformer.Initialize(mMeshNode, nullptr));
  // A geometry that is not the node's.
  ZnxMesh* other = ZnxMesh::Create(mScene, "other");
  EXPECT_FALSE(deformer.Initialize(mMeshNode, other));
  // No skin: the skin step refuses, the blend step has nothing to do.
  ASSERT_TRUE(deformer.Initialize(mMeshNode, mMesh));
  EXPECT_EQ(deformer.GetCount(), 1);
  EXPECT_FALSE(deformer.ApplySkin(&point, Seconds(1.0)));
  EXPECT_FALSE(deformer.ApplySkin(nullptr, Seconds(1.0)));
  EXPECT_TRUE(deformer.ApplyBlendShapes(&point, Seconds(1.0)));
  ExpectXYZ(point, 1, 2, 3);
  deformer.Release();
  EXPECT_FALSE(deformer.IsReady());
  // Without a current stack there is no layer to read.
  mScene->SetCurrentAnimationStack(nullptr);
  if (!mScene->GetCurrentAnimationStack()) {
    EXPECT_FALSE(deformer.Initialize(mMeshNode, mMesh));
  }
  // A node outside any scene.
  ZnxNode* loose = ZnxNode::Create(mManager, "loose");
  ZnxMesh* looseMesh = ZnxMesh::Create(mManager, "looseMesh");
  loose->AddNodeAttribute(looseMesh);
  EXPECT_FALSE(deformer.Initialize(loose, looseMesh));
}

TEST_F(ControlPointDeformerTest, FirstClusterWithoutLinkSetsTheRuleButAddsNothing) {
  SetPoints({Point(1, 2, 3)});
  ZnxSkin* skin = AddSkin(ZnxSkin::eLinear);
  ZnxCluster* unlinked = ZnxCluster::Create(mScene, "unlinked");
  unlinked->SetLinkMode(ZnxCluster::eTotalOne);
  unlinked->AddControlPointIndex(0, 1.0);
  skin->AddCluster(unlinked);
  AddCluster(skin, ZnxCluster::eNormalize, 0, ZnxVector4(4, 0, 0, 0), {{0, 0.5}});
  // Total-one by the first cluster: half of the move.
  ExpectXYZ(Deform()[0], 3, 2, 3);
}

TEST_F(ControlPointDeformerTest, GlobalPositionFromAPose) {
  ZnxNode* parent = NewNode("parent");
  ZnxNode* child = NewNode("child", parent);
  SetVector(parent->LclTranslation, 0, 5, 0);
  SetVector(child->LclTranslation, 1, 0, 0);
  const ZnxTime time = Seconds(1.0);
  ExpectXYZ(ZnxControlPointDeformer::GetGlobalPosition(child, time).GetTranslation(), 1, 5, 0);

  ZnxPose* rest = ZnxPose::Create(mScene, "rest");
  ZnxMatrix parentMatrix, childMatrix;
  parentMatrix.SetRow(3, ZnxVector4(0, 0, 9, 1));
  childMatrix.SetRow(3, ZnxVector4(2, 0, 0, 1));
  rest->Add(parent, parentMatrix);
  rest->Add(child, childMatrix, true);
  // A local entry goes under its parent's pose position, or under the given one.
  ExpectXYZ(ZnxControlPointDeformer::GetGlobalPosition(child, time, rest).GetTranslation(), 2, 0, 9);
  ZnxAffineMatrix given;
  given.SetTranslationOnly(ZnxVector4(0, 3, 0, 1));
  ExpectXYZ(ZnxControlPointDeformer::GetGlobalPosition(child, time, rest, &given).GetTranslation(),
            2, 3, 0);
  // A bind pose's entries are global.
  ZnxPose* bind = ZnxPose::Create(mScene, "bind");
  bind->SetIsBindPose(true);
  bind->Add(child, childMatrix, true);
  ExpectXYZ(ZnxControlPointDeformer::GetGlobalPosition(child, time, bind).GetTranslation(), 2, 0, 0);
}

}  // namespace
