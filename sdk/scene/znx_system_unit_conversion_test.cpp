#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_test_support.h"
#include "sdk/scene/znx_system_unit_conversion.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

ZnxVector4 Read(const ZnxProperty& p) {
  ZnxVector3 v;
  p.Get(&v, ZnxPropertyTypeCode<ZnxVector3>::kCode);
  return ZnxVector4(v[0], v[1], v[2], 0.0);
}

void Write(ZnxProperty& p, double x, double y, double z) {
  const ZnxVector3 v(x, y, z);
  p.Set(&v, ZnxPropertyTypeCode<ZnxVector3>::kCode, true);
}

double ReadDouble(const ZnxProperty& p) {
  double v = 0.0;
  p.Get(&v, ZnxPropertyTypeCode<double>::kCode);
  return v;
}

ZnxAffineMatrix World(ZnxNode* n) {
  return ZnxAffineMatrix(n->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite)));
}

void ExpectNear(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b, double tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), tolerance) << r << "," << c;
  }
}

ZnxAffineMatrix Scaled(double f, const ZnxAffineMatrix& m) {
  ZnxAffineMatrix s;
  s.ScaleRowsInPlace(ZnxVector4(f, f, f, 1.0));
  return s * m;
}

class UnitConversion : public scene_test::SceneTest {
 protected:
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

  void SetUnit(double scale) { mScene->GetGlobalSettings()->SetSystemUnit(ZnxSystemUnit(scale)); }

  // A curve node on the property in the base layer, channel 0 driven by a curve with the keys.
  ZnxAnimCurve* Animate(ZnxProperty& property, std::initializer_list<float> keys,
                        ZnxAnimCurveNode** made = nullptr) {
    ZnxAnimCurveNode* curveNode = mLayer->CreateCurveNode(property);
    if (made) *made = curveNode;
    EXPECT_NE(curveNode, nullptr);
    if (curveNode->GetChannelCount() == 0) {
      for (const char* axis : {"X", "Y", "Z"}) ZnxProperty::Create(curveNode, ZnxNumberDT, axis);
    }
    ZnxProperty channel = curveNode->GetChannel(0);
    const double value = Read(property)[0];
    channel.Set(&value, ZnxPropertyTypeCode<double>::kCode, true);
    ZnxAnimCurve* curve = ZnxAnimCurve::Create(mScene, "curve");
    int64_t frame = 0;
    for (float key : keys) {
      const int32_t index = curve->KeyAdd(ZnxTime(frame += 1000));
      curve->KeySetValue(index, key);
    }
    channel.ConnectSource(curve);
    return curve;
  }

  ZnxScene* mScene = nullptr;
  ZnxNode* mRoot = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
};

}  // namespace

// A top-level node with every pivot and another rotation order, a child and a grandchild:
// converted from centimetres to metres every world matrix is S(1/100) times the old one, and
// converted back every world matrix is as before.
TEST_F(UnitConversion, WorldTransformsScaleByTheFactorAndComeBack) {
  SetUnit(1.0);
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 100, 200, 300);
  Write(top->LclRotation, 30, 45, 60);
  Write(top->LclScaling, 2, 1, 3);
  Write(top->RotationPivot, 10, 0, 5);
  Write(top->RotationOffset, 1, 2, 3);
  Write(top->ScalingPivot, 2, 2, 2);
  Write(top->ScalingOffset, -1, 0, 4);
  Write(top->PreRotation, 10, 0, 0);
  Write(top->PostRotation, 0, 20, 0);
  // With rotation active, the order and the pre- and post-rotation take part.
  const int32_t zyx = 5;
  top->RotationOrder.Set(&zyx, 17, true);
  top->SetRotationActive(true);
  ZnxNode* child = Child(top, "child");
  Write(child->LclTranslation, 50, 0, -20);
  Write(child->LclRotation, 0, 90, 0);
  Write(child->RotationPivot, 3, 3, 3);
  ZnxNode* leaf = Child(child, "leaf");
  Write(leaf->LclTranslation, 0, 7, 0);
  for (ZnxNode* n : {top, child, leaf}) n->UpdatePivotsAndLimitsFromProperties();

  ZnxNode* nodes[] = {top, child, leaf};
  ZnxAffineMatrix before[3];
  for (int i = 0; i < 3; ++i) before[i] = World(nodes[i]);
  const ZnxVector4 placed = before[0].GetTranslation();
  EXPECT_GT(std::fabs(placed[0] - 100.0) + std::fabs(placed[1] - 200.0) +
                std::fabs(placed[2] - 300.0),
            1.0)
      << "the pivots take part";

  ZnxConvertSceneUnits(ZnxSystemUnit::m, mScene);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 100.0);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetOriginalSystemUnit().GetScaleFactor(), 1.0);
  for (int i = 0; i < 3; ++i) ExpectNear(World(nodes[i]), Scaled(0.01, before[i]), 1e-9);
  // Only the top-level node takes the factor; the deeper ones keep their values.
  EXPECT_NEAR(Read(top->LclTranslation)[0], 1.0, 1e-12);
  EXPECT_NEAR(Read(top->LclScaling)[2], 0.03, 1e-12);
  EXPECT_DOUBLE_EQ(Read(child->LclTranslation)[0], 50.0);

  ZnxConvertSceneUnits(ZnxSystemUnit::cm, mScene);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetOriginalSystemUnit().GetScaleFactor(), 100.0);
  for (int i = 0; i < 3; ++i) ExpectNear(World(nodes[i]), before[i], 1e-9);
}

// The translation and scaling curves of top-level nodes carry the factor, keys and channel
// values alike; a deeper node's curves are left alone.
TEST_F(UnitConversion, AnimatedTranslationOfTopLevelNodesIsScaled) {
  SetUnit(1.0);
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 100, 0, 0);
  ZnxAnimCurveNode* curveNode = nullptr;
  ZnxAnimCurve* moved = Animate(top->LclTranslation, {100.0f, 300.0f}, &curveNode);
  ZnxNode* deep = Child(top, "deep");
  ZnxAnimCurve* kept = Animate(deep->LclTranslation, {5.0f});

  ZnxConvertSceneUnits(ZnxSystemUnit::m, mScene);
  EXPECT_FLOAT_EQ(moved->KeyGetValue(0), 1.0f);
  EXPECT_FLOAT_EQ(moved->KeyGetValue(1), 3.0f);
  EXPECT_NEAR(ReadDouble(curveNode->GetChannel(0)), 1.0, 1e-12);
  EXPECT_FLOAT_EQ(kept->KeyGetValue(0), 5.0f);
}

// Clusters of skinned geometry, clip planes of cameras and limits are scaled throughout the
// tree, not only at the top.
TEST_F(UnitConversion, ClustersCamerasAndLimitsBelowTheTopAreScaled) {
  SetUnit(1.0);
  ZnxNode* top = Child(mRoot, "top");
  ZnxNode* skinned = Child(top, "skinned");
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  skinned->SetNodeAttribute(mesh);
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  mesh->AddDeformer(skin);
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  skin->AddCluster(cluster);
  ZnxAffineMatrix transform(ZnxVector4(10, 20, 30, 0), ZnxVector4(0, 45, 0, 0),
                            ZnxVector4(1, 1, 1, 0));
  cluster->SetTransformMatrix(transform);
  cluster->SetTransformLinkMatrix(transform.Inverse());

  ZnxNode* eye = Child(top, "eye");
  ZnxCamera* camera = ZnxCamera::Create(mManager, "camera");
  eye->SetNodeAttribute(camera);
  camera->SetNearPlane(10.0);
  camera->SetFarPlane(5000.0);
  Write(eye->TranslationMin, -100, -200, -300);
  Write(eye->ScalingMax, 4, 4, 4);

  ZnxConvertSceneUnits(ZnxSystemUnit::m, mScene);
  ExpectNear(cluster->GetTransformMatrix(), Scaled(0.01, transform), 1e-12);
  ExpectNear(cluster->GetTransformLinkMatrix(), Scaled(0.01, transform.Inverse()), 1e-12);
  EXPECT_NEAR(camera->GetNearPlane(), 0.1, 1e-12);
  EXPECT_NEAR(camera->GetFarPlane(), 50.0, 1e-12);
  EXPECT_NEAR(Read(eye->TranslationMin)[1], -2.0, 1e-12);
  EXPECT_NEAR(Read(eye->ScalingMax)[0], 0.04, 1e-12);

  ZnxConvertSceneUnits(ZnxSystemUnit::cm, mScene);
  ExpectNear(cluster->GetTransformMatrix(), transform, 1e-9);
  EXPECT_NEAR(camera->GetNearPlane(), 10.0, 1e-9);
  EXPECT_NEAR(camera->GetFarPlane(), 5000.0, 1e-9);
}

// Nodes two levels down that do not inherit scaling take the factor in their own scaling,
// unless the option is off.
TEST_F(UnitConversion, NonInheritingNodesTakeTheFactorInTheirScaling) {
  const struct {
    bool option;
    double expected;
  } cases[] = {{true, 0.02}, {false, 2.0}};
  for (const auto& c : cases) {
    SetUnit(1.0);
    ZnxNode* top = Child(mRoot, "top");
    ZnxNode* middle = Child(top, "middle");
    ZnxNode* loose = Child(middle, "loose");
    top->SetTransformationInheritType(2);  // top level: takes the factor once, as every top node
    middle->SetTransformationInheritType(2);
    loose->SetTransformationInheritType(2);
    Write(middle->LclScaling, 2, 2, 2);
    Write(loose->LclScaling, 2, 2, 2);
    ZnxSystemUnitConversionOptions options;
    options.ScaleNonInheritingNodes = c.option;
    ZnxConvertSceneUnits(ZnxSystemUnit::m, mScene, options);
    EXPECT_NEAR(Read(loose->LclScaling)[1], c.expected, 1e-12) << c.option;
    EXPECT_NEAR(Read(middle->LclScaling)[1], c.expected, 1e-12) << c.option;
    EXPECT_NEAR(Read(top->LclScaling)[1], 0.01, 1e-12) << c.option;
    mRoot->RemoveChild(top);
  }
}

// Pose entries: global ones and local ones of top-level nodes become S(f)·M and global; a
// local entry deeper down is left as it is.
TEST_F(UnitConversion, PoseEntriesOfTopLevelNodesAreScaledAndBecomeGlobal) {
  SetUnit(100.0);
  ZnxNode* top = Child(mRoot, "top");
  ZnxNode* deep = Child(top, "deep");
  ZnxPose* pose = ZnxPose::Create(static_cast<ZnxObject*>(mScene), "pose");
  const ZnxMatrix m(ZnxAffineMatrix(ZnxVector4(1, 2, 3, 0), ZnxVector4(0, 0, 30, 0),
                                    ZnxVector4(1, 1, 1, 0)));
  pose->Add(top, m, true);
  pose->Add(deep, m, true);

  ZnxConvertSceneUnits(ZnxSystemUnit::cm, mScene);
  ASSERT_EQ(pose->GetCount(), 2);
  const int32_t t = pose->Find(top), d = pose->Find(deep);
  EXPECT_FALSE(pose->IsLocalMatrix(t));
  EXPECT_NEAR(pose->GetMatrix(t).Get(3, 2), 300.0, 1e-9);
  EXPECT_NEAR(pose->GetMatrix(t).Get(0, 0), 100.0 * m.Get(0, 0), 1e-9);
  EXPECT_TRUE(pose->IsLocalMatrix(d));
  EXPECT_NEAR(pose->GetMatrix(d).Get(3, 2), 3.0, 1e-12);
}

// Lights that decay with distance: the intensity animation takes f, f² or f³; the static value
// and non-decaying lights keep theirs.
TEST_F(UnitConversion, DecayingLightIntensityAnimationIsScaled) {
  const struct {
    int32_t decay;
    float expected;
  } cases[] = {{0, 3.0f}, {1, 30.0f}, {2, 300.0f}, {3, 3000.0f}};
  for (const auto& c : cases) {
    SetUnit(10.0);
    ZnxNode* lamp = Child(mRoot, "lamp");
    ZnxLight* light = ZnxLight::Create(mManager, "light");
    lamp->SetNodeAttribute(light);
    light->DecayType.Set(&c.decay, 17, true);
    ZnxProperty& intensity = light->Intensity;
    const double level = 3.0;
    intensity.Set(&level, ZnxPropertyTypeCode<double>::kCode, true);
    ZnxAnimCurve* curve = Animate(intensity, {3.0f});
    ZnxProperty radius = ZnxProperty::Create(light, ZnxNumberDT, "sphere_radius");
    radius.Set(&level, ZnxPropertyTypeCode<double>::kCode, true);

    ZnxConvertSceneUnits(ZnxSystemUnit::cm, mScene);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), c.expected) << c.decay;
    EXPECT_DOUBLE_EQ(ReadDouble(intensity), 3.0) << c.decay;
    EXPECT_DOUBLE_EQ(ReadDouble(radius), 30.0) << c.decay;
    mRoot->RemoveChild(lamp);
  }
}

// A matching unit changes nothing but the recorded units; an unusable recorded factor is taken
// as centimetres (never collapsing or mirroring the scene); an unusable target does nothing.
TEST_F(UnitConversion, MatchingAndUnusableUnits) {
  ZnxNode* top = Child(mRoot, "top");
  Write(top->LclTranslation, 100, 0, 0);
  ZnxGlobalSettings* settings = mScene->GetGlobalSettings();

  SetUnit(100.0);
  ZnxConvertSceneUnits(ZnxSystemUnit::m, mScene);
  EXPECT_DOUBLE_EQ(settings->GetOriginalSystemUnit().GetScaleFactor(), 100.0);
  EXPECT_DOUBLE_EQ(Read(top->LclTranslation)[0], 100.0);

  for (double bad : {0.0, -100.0, std::nan("")}) {
    SetUnit(bad);
    Write(top->LclTranslation, 100, 0, 0);
    ZnxConvertSceneUnits(ZnxSystemUnit::m, mScene);
    EXPECT_NEAR(Read(top->LclTranslation)[0], 1.0, 1e-12) << bad;
    EXPECT_DOUBLE_EQ(settings->GetOriginalSystemUnit().GetScaleFactor(), 1.0) << bad;
    EXPECT_DOUBLE_EQ(settings->GetSystemUnit().GetScaleFactor(), 100.0) << bad;
  }

  SetUnit(1.0);
  Write(top->LclTranslation, 100, 0, 0);
  ZnxConvertSceneUnits(ZnxSystemUnit(0.0), mScene);
  EXPECT_DOUBLE_EQ(Read(top->LclTranslation)[0], 100.0);
  EXPECT_DOUBLE_EQ(settings->GetSystemUnit().GetScaleFactor(), 1.0);
  ZnxConvertSceneUnits(ZnxSystemUnit::m, nullptr);  // no scene: nothing happens
}

// Converting at a special root node sets its scaling to the factor and leaves the children's
// transforms alone; a root without the special name is refused.
TEST_F(UnitConversion, ConversionAtASpecialRoot) {
  SetUnit(100.0);
  ZnxNode* plain = Child(mRoot, "plain");
  ZnxConvertSceneAtRoot(ZnxSystemUnit::cm, mScene, plain);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 100.0);

  const double original = mScene->GetGlobalSettings()->GetOriginalSystemUnit().GetScaleFactor();
  ZnxNode* special = Child(mRoot, "Znx_Root");
  ZnxNode* below = Child(special, "below");
  Write(below->LclTranslation, 5, 0, 0);
  ZnxConvertSceneAtRoot(ZnxSystemUnit::cm, mScene, special);
  EXPECT_DOUBLE_EQ(Read(special->LclScaling)[0], 100.0);
  EXPECT_DOUBLE_EQ(Read(below->LclTranslation)[0], 5.0);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 1.0);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetOriginalSystemUnit().GetScaleFactor(),
                   original)
      << "the unit before is not recorded";
}

// A target unit with a multiplier scales the top-level nodes by it as well; converting a node
// tree scales the node's children from the given unit, whatever the scene records.
TEST_F(UnitConversion, MultiplierAndNodeTrees) {
  SetUnit(1.0);
  ZnxNode* top = Child(mRoot, "top");
  ZnxConvertSceneUnits(ZnxSystemUnit(100.0, 2.0), mScene);
  EXPECT_NEAR(Read(top->LclScaling)[0], 0.02, 1e-12);

  ZnxNode* group = Child(mRoot, "group");
  ZnxNode* member = Child(group, "member");
  Write(member->LclTranslation, 3, 0, 0);
  ZnxConvertNodeTree(ZnxSystemUnit::cm, group, ZnxSystemUnit::m);
  EXPECT_NEAR(Read(member->LclTranslation)[0], 300.0, 1e-9);
  EXPECT_DOUBLE_EQ(Read(group->LclTranslation)[0], 0.0);
  ZnxConvertNodeTree(ZnxSystemUnit::cm, group, ZnxSystemUnit(-1.0));  // refused: would mirror
  EXPECT_NEAR(Read(member->LclTranslation)[0], 300.0, 1e-9);
}
