/*
 * Checks the axis-system queries and the remapping of scene content from Y up to Z up, both
 * right-handed. The query tests walk every signed arrangement of the three axes and compare the
 * reported handedness with the sign of the basis determinant. A hand-built matrix mapping (x, y,
 * z) to (x, -z, y) is the expected conversion in the conversion tests. The AxisRemap fixture
 * builds a scene with an animation stack and layer, then adds nodes, curve nodes and keyed curves.
 * Each test runs RemapNodes, RemapPoseMatrices or ConvertScene and checks values, curve placement,
 * limits, cameras, clusters, pose order and world transforms over time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_limits.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property_type_code.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_test_support.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

constexpr int32_t kDouble3 = ZnxPropertyTypeCode<ZnxVector3>::kCode;
constexpr int32_t kDouble = ZnxPropertyTypeCode<double>::kCode;

ZnxVector3 Read(const ZnxProperty& p) {
  ZnxVector3 v;
  p.Get(&v, kDouble3);
  return v;
}

void Write(ZnxProperty& p, double x, double y, double z) {
  const ZnxVector3 v(x, y, z);
  p.Set(&v, kDouble3, true);
}

void ExpectVector(const ZnxVector3& got, double x, double y, double z, const char* what) {
  EXPECT_NEAR(got[0], x, 1e-9) << what;
  EXPECT_NEAR(got[1], y, 1e-9) << what;
  EXPECT_NEAR(got[2], z, 1e-9) << what;
}

void ExpectNear(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b, double tolerance,
                const char* what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << what << " " << r << "," << c;
  }
}

// Y up, front +Z, coordinate +X; and Z up, front -Y, coordinate +X. Both right-handed.
const ZnxAxisSystem kYUp(2, 2, 0);
// Traced through the three-argument constructor: up 3 gives axis 2, and front -2 picks the second
// remaining axis, 1, with sign -1. That leaves coordinate axis 0, whose sign works out to +1.
const ZnxAxisSystem kZUp(3, -2, 0);

// The Y-up to Z-up conversion worked out by hand: (x, y, z) becomes (x, -z, y), as rows of a
// matrix that a point multiplies from the left.
ZnxAffineMatrix YUpToZUpByHand() {
  // Row i is where axis i goes: X stays X, Y becomes +Z, and Z becomes -Y.
  ZnxAffineMatrix m;
  m.SetRow(0, ZnxVector4(1, 0, 0, 0));
  m.SetRow(1, ZnxVector4(0, 0, 1, 0));
  m.SetRow(2, ZnxVector4(0, -1, 0, 0));
  m.SetRow(3, ZnxVector4(0, 0, 0, 1));
  return m;
}

// Cofactor expansion along row 0 of the upper-left 3x3 block. For a signed permutation the result
// is +1 or -1.
double Determinant3(const ZnxAffineMatrix& m) {
  return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
         m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
         m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

TEST(AxisSystemQueries, HandednessOfAll48SystemsFollowsTheBasisDeterminant) {
  int32_t systems = 0;
  // Three up axes times two front axes times eight sign triples give the 48 systems counted at the
  // end.
  for (int32_t up = 0; up < 3; ++up) {
    for (int32_t front = 0; front < 3; ++front) {
      if (front == up) continue;
      // The three indexes sum to 3, so this yields the remaining axis; for example, up 1 and front
      // 2 give coordinate 0.
      const int32_t coord = 3 - up - front;
      for (int32_t us : {1, -1}) {
        for (int32_t fs : {1, -1}) {
          for (int32_t cs : {1, -1}) {
            ZnxAxisSystem axes;
            axes.SetAxes(up, us, front, fs, coord, cs);
            ZnxAffineMatrix basis;
            axes.GetMatrix(basis);
            EXPECT_EQ(basis.Get(0, coord), cs);
            EXPECT_EQ(basis.Get(1, up), us);
            EXPECT_EQ(basis.Get(2, front), fs);
            // A positive determinant counts as right-handed, and GetHandedness is expected to
            // agree without building the matrix.
            const double det = Determinant3(basis);
            EXPECT_EQ(axes.GetHandedness(),
                      det > 0 ? ZnxAxisSystem::eRightHanded : ZnxAxisSystem::eLeftHanded)
                << up << fs << front << us << coord << cs;
            int32_t sign = 0;
            EXPECT_EQ(axes.GetUpAxis(sign), up + 1);
            EXPECT_EQ(sign, us);
            // The lowest axis other than up; a front on it reports parity 1, any other front
            // reports 2.
            const int32_t lower = up == 0 ? 1 : 0;
            EXPECT_EQ(axes.GetFrontAxisParity(sign), front == lower ? 1 : 2);
            EXPECT_EQ(sign, fs);
            ++systems;
          }
        }
      }
    }
  }
  EXPECT_EQ(systems, 48);
}

TEST(AxisSystemQueries, ConstructedSystemsReportTheHandednessTheyWereGiven) {
  // Every value the three-argument constructor accepts (6 x 4 x 2 systems) must report back its
  // handedness, abs(up) and abs(front).
  for (int32_t up : {1, -1, 2, -2, 3, -3}) {
    for (int32_t front : {1, -1, 2, -2}) {
      for (int32_t system : {0, 1}) {
        const ZnxAxisSystem axes(up, front, system);
        EXPECT_EQ(axes.GetHandedness(), system) << up << " " << front;
        int32_t sign = 0;
        EXPECT_EQ(axes.GetUpAxis(sign), std::abs(up));
        EXPECT_EQ(axes.GetFrontAxisParity(sign), std::abs(front));
      }
    }
  }
}

TEST(AxisSystemQueries, ConversionMatrixIsTheSignedPermutation) {
  ZnxMatrix c;
  kZUp.ComputeConversionMatrix(kYUp, c);
  const ZnxAffineMatrix want = YUpToZUpByHand();
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) EXPECT_NEAR(c.Get(r, col), want.Get(r, col), 1e-12);
  }
  // (1, 2, 3) as a row times C.
  const double p[4] = {1, 2, 3, 1};
  double q[4] = {0, 0, 0, 0};
  for (int col = 0; col < 4; ++col) {
    for (int r = 0; r < 4; ++r) q[col] += p[r] * c.Get(r, col);
  }
  // The column sums give q[0] = 1 from row 0, q[1] = 3 * -1 = -3 from row 2 and q[2] = 2 * 1 = 2
  // from row 1, which is (x, -z, y).
  EXPECT_NEAR(q[0], 1, 1e-12);
  EXPECT_NEAR(q[1], -3, 1e-12);
  EXPECT_NEAR(q[2], 2, 1e-12);
}

class AxisRemap : public scene_test::SceneTest {
 protected:
  // The layer, created under the stack and connected to the scene's root property, is where
  // CurveNodeOf creates curve nodes.
  void SetUp() override {
    SceneTest::SetUp();
    mScene = ZnxScene::Create(mManager, "scene");
    mRoot = mScene->GetRootNode();
    mStack = ZnxAnimStack::Create(mScene, "take");
    mLayer = ZnxAnimLayer::Create(mStack, "base");
    mScene->GetRootProperty().ConnectSource(mLayer);
  }

  ZnxNode* Child(ZnxNode* parent, const char* name) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    parent->AddChild(node);
    return node;
  }

  ZnxAnimCurveNode* CurveNodeOf(ZnxProperty& property) {
    ZnxAnimCurveNode* curveNode = mLayer->CreateCurveNode(property);
    EXPECT_NE(curveNode, nullptr);
    // A curve node without channels gets X, Y and Z number channels, so channel indexes 0 to 2
    // exist for the remap.
    if (curveNode->GetChannelCount() == 0) {
      for (const char* axis : {"X", "Y", "Z"}) ZnxProperty::Create(curveNode, ZnxNumberDT, axis);
    }
    return curveNode;
  }

  // A curve with keys (value, slope) one second apart, connected behind the channel's others.
  ZnxAnimCurve* Curve(ZnxAnimCurveNode* curveNode, int32_t channel,
                      std::initializer_list<float> values) {
    ZnxAnimCurve* curve = ZnxAnimCurve::Create(mScene, "curve");
    // Key k sits at k seconds, so a three-value curve spans 0 to 2 seconds.
    int64_t second = 0;
    for (float value : values) {
      const ZnxTime time(second++ * ZnxTime::kOneSecond);
      const int32_t index = curve->KeyAdd(time);
      // User slopes of half the value, on the key's right and the next key's left.
      curve->KeySet(index, time, value, CurveKeyFlag::kCubic, CurveKeyFlag::kModeUser,
                    value * 0.5f, value * 0.5f, 0, 1.0f / 3.0f, 1.0f / 3.0f, 0, 0);
    }
    curveNode->ConnectToChannel(curve, channel, false);
    return curve;
  }

  ZnxScene* mScene = nullptr;
  ZnxNode* mRoot = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
};

TEST_F(AxisRemap, TopLevelTranslationCurvesAndLimitsChangeAxes) {
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 1, 2, 3);
  ZnxAnimCurveNode* curveNode = CurveNodeOf(top->LclTranslation);
  for (int32_t c = 0; c < 3; ++c) {
    const double value = c + 1.0;
    curveNode->GetChannel(c).Set(&value, kDouble, true);
  }
  ZnxAnimCurve* x = Curve(curveNode, 0, {4.0f});
  ZnxAnimCurve* y = Curve(curveNode, 1, {5.0f, 6.0f});
  ZnxAnimCurve* z = Curve(curveNode, 2, {7.0f, -8.0f});
  // zSecond is channel 2's second curve; the remap moves only each channel's first curve.
  ZnxAnimCurve* zSecond = Curve(curveNode, 2, {9.0f});

  ZnxLimits& limits = top->GetTranslationLimits();
  limits.SetMin(ZnxVector3(0, 10, -1));
  limits.SetMax(ZnxVector3(0, 20, 5));
  limits.SetMinActive(false, true, true);
  limits.SetMaxActive(false, false, true);

  // The role map from Y up to Z up sends source Y to Z with sign +1, source Z to Y with sign -1,
  // and X to X. So (1, 2, 3) becomes (1, -3, 2).
  kZUp.RemapNodes(mRoot, kYUp, false);

  ExpectVector(Read(top->LclTranslation), 1, -3, 2, "translation value");
  double channels[3];
  for (int32_t c = 0; c < 3; ++c) curveNode->GetChannel(c).Get(&channels[c], kDouble);
  EXPECT_NEAR(channels[0], 1, 1e-12);
  EXPECT_NEAR(channels[1], -3, 1e-12);
  EXPECT_NEAR(channels[2], 2, 1e-12);

  EXPECT_EQ(curveNode->GetCurve(0), x) << "X stays";
  EXPECT_FLOAT_EQ(x->KeyGetValue(0), 4.0f);
  // Old Y goes to Z unchanged, behind the curve that stayed there.
  EXPECT_EQ(curveNode->GetCurve(2, 1), y);
  EXPECT_FLOAT_EQ(y->KeyGetValue(1), 6.0f);
  EXPECT_FLOAT_EQ(y->KeyGetRightDerivative(0), 2.5f);
  EXPECT_EQ(curveNode->GetCurve(1), z) << "old Z goes to Y";
  EXPECT_FLOAT_EQ(z->KeyGetValue(0), -7.0f);
  EXPECT_FLOAT_EQ(z->KeyGetValue(1), 8.0f);
  // Key 0's slope of 3.5, on its right and on key 1's left, becomes -3.5 because values and
  // derivatives are both negated.
  EXPECT_FLOAT_EQ(z->KeyGetRightDerivative(0), -3.5f);
  EXPECT_FLOAT_EQ(z->KeyGetLeftDerivative(1), -3.5f);
  // A second curve stays on the channel where it was, now its first.
  EXPECT_EQ(curveNode->GetCurveCount(2), 2);
  EXPECT_EQ(curveNode->GetCurve(2, 0), zSecond);
  EXPECT_FLOAT_EQ(zSecond->KeyGetValue(0), 9.0f);

  // Z's [-1, 5] becomes Y's [-5, 1], its bound flags swapped; Y's carry over to Z.
  ExpectVector(limits.GetMin(), 0, -5, 10, "limit minimum");
  ExpectVector(limits.GetMax(), 0, 1, 20, "limit maximum");
  bool a, b, c;
  limits.GetMinActive(a, b, c);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(c);
  limits.GetMaxActive(a, b, c);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_FALSE(c);
  // The TranslationMin property carries the same remapped values as the limits record.
  ExpectVector(Read(top->TranslationMin), 0, -5, 10, "limit property");
}

TEST_F(AxisRemap, InactiveRotationIsSwitchedOnAndCarriesTheConversion) {
  ZnxNode* off = Child(mRoot, "off");
  Write(off->PreRotation, 10, 20, 30);
  Write(off->PostRotation, 5, 5, 5);
  const int32_t zyx = 5;
  off->RotationOrder.Set(&zyx, 17, true);
  // off is never made active, so RemapNodes takes it through ActivateRotation.
  off->UpdatePivotsAndLimitsFromProperties();
  ZnxNode* on = Child(mRoot, "on");
  Write(on->PostRotation, 0, 40, 0);
  on->RotationOrder.Set(&zyx, 17, true);
  on->SetRotationActive(true);
  on->UpdatePivotsAndLimitsFromProperties();

  kZUp.RemapNodes(mRoot, kYUp, false);

  EXPECT_TRUE(off->GetRotationActive());
  int32_t order = -1;
  off->GetRotationOrder(ZnxNode::eSourcePivot, order);
  // ActivateRotation resets the order to 0 and zeroes the pre- and post-rotation before the
  // conversion is applied.
  EXPECT_EQ(order, 0);
  ExpectVector(Read(off->PostRotation), 0, 0, 0, "post-rotation cleared");
  // The pre-rotation started from zero: it is the conversion's own rotation, +90 about X.
  ExpectVector(Read(off->PreRotation), 90, 0, 0, "pre-rotation");

  on->GetRotationOrder(ZnxNode::eSourcePivot, order);
  EXPECT_EQ(order, 5) << "an active node keeps its order";
  ExpectVector(Read(on->PostRotation), 0, 40, 0, "and its post-rotation");
}

TEST_F(AxisRemap, EqualSystemsChangeNothing) {
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 1, 2, 3);
  // RemapNodes returns at its equality check, so ActivateRotation never runs and the rotation
  // stays inactive.
  kYUp.RemapNodes(mRoot, ZnxAxisSystem(2, 2, 0), false);
  EXPECT_FALSE(top->GetRotationActive());
  ExpectVector(Read(top->LclTranslation), 1, 2, 3, "translation");
}

TEST_F(AxisRemap, RootIsLeftAloneAndDeepOnlyTouchesCamerasAndClusters) {
  // Giving the root its own translation lets the test confirm that the remap leaves the root
  // itself alone.
  Write(mRoot->LclTranslation, 7, 8, 9);
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 1, 2, 3);
  ZnxNode* eye = Child(top, "eye");
  ZnxCamera* camera = ZnxCamera::Create(mManager, "camera");
  eye->SetNodeAttribute(camera);
  Write(camera->Position, 1, 2, 3);
  Write(camera->UpVector, 0, 1, 0);
  Write(camera->InterestPosition, 0, 0, 4);
  ZnxNode* skinned = Child(top, "skinned");
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  skinned->SetNodeAttribute(mesh);
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  mesh->AddDeformer(skin);
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  skin->AddCluster(cluster);
  const ZnxAffineMatrix bind(ZnxVector4(1, 2, 3, 0), ZnxVector4(0, 30, 0, 0),
                             ZnxVector4(1, 1, 1, 0));
  cluster->SetTransformMatrix(bind);
  cluster->SetTransformLinkMatrix(bind);
  // The parent matrix is set too, but RemapClusters converts only the transform, link and
  // associate-model matrices.
  cluster->SetTransformParentMatrix(bind);

  // deepOnly skips the direct children's terms but still walks the whole subtree for cameras and
  // clusters.
  kZUp.RemapNodes(mRoot, kYUp, true);

  ExpectVector(Read(top->LclTranslation), 1, 2, 3, "deep-only leaves the top level");
  ExpectVector(Read(mRoot->LclTranslation), 7, 8, 9, "the root");
  ExpectVector(Read(camera->Position), 1, -3, 2, "camera position");
  // The up vector goes through the same point carry, (x, -z, y), so (0, 1, 0) becomes (0, 0, 1)
  // and interest (0, 0, 4) becomes (0, -4, 0).
  ExpectVector(Read(camera->UpVector), 0, 0, 1, "camera up");
  ExpectVector(Read(camera->InterestPosition), 0, -4, 0, "camera interest");
  const ZnxAffineMatrix converted = YUpToZUpByHand() * bind;
  ExpectNear(cluster->GetTransformMatrix(), converted, 1e-12, "cluster transform");
  ExpectNear(cluster->GetTransformLinkMatrix(), converted, 1e-12, "cluster link");
  ExpectNear(cluster->GetTransformParentMatrix(), bind, 0, "cluster parent unchanged");

  // The reverse conversion, Z up to Y up, maps (x, y, z) to (x, z, -y), so the untouched top level
  // (1, 2, 3) becomes (1, 3, -2).
  kYUp.ConvertNodesBelow(mRoot, kZUp);
  ExpectVector(Read(top->LclTranslation), 1, 3, -2, "the full walk converts the top level");
  ExpectVector(Read(camera->Position), 1, 2, 3, "and converts the camera back");
}

TEST_F(AxisRemap, PoseEntriesWithLocalMatricesStayFirst) {
  ZnxNode* a = Child(mRoot, "a");
  ZnxNode* b = Child(a, "b");
  ZnxPose* pose = ZnxPose::Create(static_cast<ZnxObject*>(mScene), "pose");
  const ZnxAffineMatrix placed(ZnxVector4(1, 2, 3, 0), ZnxVector4(0, 0, 45, 0),
                               ZnxVector4(1, 1, 1, 0));
  pose->Add(a, ZnxMatrix(placed), false);
  // The third argument marks b's entry as local, as IsLocalMatrix(0) confirms after the remap.
  pose->Add(b, ZnxMatrix(placed), true);
  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxPose>(), 1);

  ZnxMatrix c;
  kZUp.ComputeConversionMatrix(kYUp, c);
  // The backward walk skips b at index 1, then removes a at index 0 and re-adds it at the end, so
  // b moves to the front.
  kZUp.RemapPoseMatrices(mScene, c);

  ASSERT_EQ(pose->GetCount(), 2);
  EXPECT_EQ(pose->GetNode(0), b);
  EXPECT_TRUE(pose->IsLocalMatrix(0));
  EXPECT_EQ(pose->GetNode(1), a);
  EXPECT_FALSE(pose->IsLocalMatrix(1));
  const ZnxAffineMatrix want = YUpToZUpByHand() * placed;
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_NEAR(pose->GetMatrix(1).Get(r, col), want.Get(r, col), 1e-12);
      EXPECT_NEAR(pose->GetMatrix(0).Get(r, col), placed.Get(r, col), 1e-12);
    }
  }
}

// A small animated hierarchy with pivots: after the conversion every world matrix, at every
// time, is the old one carried into the new axes.
TEST_F(AxisRemap, WorldTransformsAreTheOldOnesInTheNewAxesAtEveryTime) {
  // ConvertScene reads its source system from the global settings, so they must say Y up before
  // the conversion.
  mScene->GetGlobalSettings()->SetAxisSystem(kYUp);
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 10, 20, 30);
  Write(top->LclRotation, 15, 25, 35);
  Write(top->LclScaling, 2, 1, 3);
  Write(top->RotationPivot, 1, 2, 3);
  Write(top->RotationOffset, -1, 0, 2);
  Write(top->PreRotation, 0, 30, 0);
  const int32_t yxz = 3;
  top->RotationOrder.Set(&yxz, 17, true);
  top->SetRotationActive(true);
  ZnxNode* child = Child(top, "child");
  Write(child->LclTranslation, 4, -5, 6);
  Write(child->LclRotation, 0, 0, 60);
  ZnxNode* leaf = Child(child, "leaf");
  Write(leaf->LclTranslation, 0, 3, 0);
  // Refreshes each node's pivots and limits from the properties just written, before any transform
  // is evaluated.
  for (ZnxNode* n : {top, child, leaf}) n->UpdatePivotsAndLimitsFromProperties();
  ZnxAnimCurveNode* moves = CurveNodeOf(top->LclTranslation);
  Curve(moves, 0, {10.0f, 12.0f, 11.0f});
  Curve(moves, 1, {20.0f, -20.0f, 0.0f});
  Curve(moves, 2, {30.0f, 31.0f, 50.0f});
  ZnxAnimCurveNode* turns = CurveNodeOf(child->LclRotation);
  Curve(turns, 2, {0.0f, 90.0f, 45.0f});

  ZnxNode* nodes[] = {top, child, leaf};
  // The half seconds fall between keys, so interpolated values are compared as well as keyed ones.
  const ZnxTime times[] = {ZnxTime(0), ZnxTime(ZnxTime::kOneSecond / 2),
                           ZnxTime(ZnxTime::kOneSecond * 3 / 2), ZnxTime(ZnxTime::kOneSecond * 2)};
  ZnxAffineMatrix before[3][4];
  for (int n = 0; n < 3; ++n) {
    // World matrices of the Y-up scene, recorded before the conversion.
    for (int t = 0; t < 4; ++t) before[n][t] = nodes[n]->EvaluateGlobalTransform(times[t]);
  }

  kZUp.ConvertScene(mScene);
  // ConvertScene stores the target system in the settings as its last step.
  EXPECT_EQ(mScene->GetGlobalSettings()->GetAxisSystem(), kZUp);

  const ZnxAffineMatrix c = YUpToZUpByHand();
  for (int n = 0; n < 3; ++n) {
    for (int t = 0; t < 4; ++t) {
      // Each new world matrix must equal the conversion placed on the left of the old one, within
      // 1e-6.
      ExpectNear(nodes[n]->EvaluateGlobalTransform(times[t]), c * before[n][t], 1e-6,
                 nodes[n]->GetName());
    }
  }
}

}  // namespace
