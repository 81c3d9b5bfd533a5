// The YZR writer's key-framer tracks: key counts from the take, sampled values turned Z-up,
// relative rotation keys, computed targets and rolls, fields of view and parent names.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/formats/yzr/znx_yzr_writer_test_support.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_null.h"

namespace {

using namespace yzr_writer_test;

// Track values are one flat array: PointKey reads key k as a point, and FloatKey returns the start
// of key k's group of width floats, at k * width (key 2 of a width-4 track starts at float 8); k
// must stay below the track's keyCount.
const YzrPoint& PointKey(const YzrTrack& track, uint32_t k) { return static_cast<const YzrPoint*>(track.values)[k]; }
const float* FloatKey(const YzrTrack& track, uint32_t k, uint32_t width) {
  return static_cast<const float*>(track.values) + size_t(k) * width;
}

class YzrWriterMotion : public YzrWriterTest {
 protected:
  ZnxMesh* Triangle() { return MakeMesh(mManager, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}}); }
  // Every motion looked up is pushed, null or not, so that TearDown can release each one the test
  // obtained.
  YzrObjectMotion* Object(const char* name) {
    YzrObjectMotion* motion = nullptr;
    YzrGetObjectMotionByName(mDatabase, name, &motion);
    mObjects.push_back(motion);
    return motion;
  }
  // The motions are released before the base TearDown closes the database and destroys the
  // manager.
  void TearDown() override {
    for (YzrObjectMotion*& m : mObjects) YzrReleaseObjectMotion(&m);
    YzrWriterTest::TearDown();
  }
  std::vector<YzrObjectMotion*> mObjects;
};

TEST_F(YzrWriterMotion, KeysRunFromFrameZeroToTheLastKeyedFrame) {
  ZnxNode* node = AddNode("Box", Triangle());
  // At 30 frames a second, the keys at 10/30 s and 40/30 s land on frames 10 and 40. So position,
  // rotation and scale are each sampled on every frame from 0 to 40: 41 keys, each with spline
  // flags 7.
  Keys(node->LclTranslation, "X", {{10.0 / 30, 1.0f}, {40.0 / 30, 4.0f}});
  AddNode("Still", Triangle());
  ASSERT_TRUE(Export()) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrObjectMotion* box = Object("Box");
  ASSERT_NE(box, nullptr);
  for (const YzrTrack* track : {&box->position, &box->rotation, &box->scale}) {
    ASSERT_EQ(track->keyCount, 41u);
    for (uint32_t k = 0; k < 41; ++k) {
      EXPECT_EQ(track->keys[k].frame, k);
      EXPECT_EQ(track->keys[k].splineFlags, 7);
    }
  }
  // Before the first key the curve holds its first value; between keys it moves.
  EXPECT_FLOAT_EQ(PointKey(box->position, 0).x, 1.0f);
  // Frame 40 is the last key, so it holds that key's value, 4, exactly.
  EXPECT_FLOAT_EQ(PointKey(box->position, 40).x, 4.0f);
  // A node without curves, with animation on, gets one key.
  YzrObjectMotion* still = Object("Still");
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->position.keyCount, 1u);
  YzrKeyframerSettings* settings = nullptr;
  YzrGetKeyframerSettings(mDatabase, &settings);
  ASSERT_NE(settings, nullptr);
  // The length is the last keyed frame, 40, one less than the 41 keys.
  EXPECT_EQ(settings->animationLength, 40);
  YzrReleaseKeyframerSettings(&settings);
}

TEST_F(YzrWriterMotion, WithoutAnimationEveryTrackHoldsTheStaticValue) {
  ZnxNode* node = AddNode("Box", Triangle());
  // Translation (1, 2, 3) is written Z-up as (1, -3, 2), and scale (2, 3, 4) as (2, 4, 3): the
  // scale swaps Y and Z without the sign change.
  node->LclTranslation.Set(ZnxVector3(1, 2, 3));
  node->LclScaling.Set(ZnxVector3(2, 3, 4));
  // The curve holds 9 at both keys, yet x is expected as 1: with Animation off, the property's
  // value is written, not the curve's.
  Keys(node->LclTranslation, "X", {{0.0, 9.0f}, {1.0, 9.0f}});
  ZnxNode* flat = AddNode("Flat", Triangle());
  // A zero scale is expected back as (1, 1, 1).
  flat->LclScaling.Set(ZnxVector3(0, 0, 0));
  ASSERT_TRUE(Export("scene.yzr", {{"Animation", false}})) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrObjectMotion* box = Object("Box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->position.keyCount, 1u);
  EXPECT_EQ(box->position.keys[0].frame, 0u);
  EXPECT_EQ(box->position.keys[0].splineFlags, 7);
  const YzrPoint p = PointKey(box->position, 0);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, -3.0f);
  EXPECT_EQ(p.z, 2.0f);
  const YzrPoint s = PointKey(box->scale, 0);
  EXPECT_EQ(s.x, 2.0f);
  EXPECT_EQ(s.y, 4.0f);
  EXPECT_EQ(s.z, 3.0f);
  // No rotation: angle 0 about -X.
  const float* r = FloatKey(box->rotation, 0, 4);
  EXPECT_EQ(r[0], 0.0f);
  EXPECT_EQ(r[1], -1.0f);
  EXPECT_EQ(r[2], 0.0f);
  EXPECT_EQ(r[3], 0.0f);
  const YzrPoint none = PointKey(Object("Flat")->scale, 0);
  EXPECT_EQ(none.x, 1.0f);
  EXPECT_EQ(none.y, 1.0f);
  EXPECT_EQ(none.z, 1.0f);
  YzrKeyframerSettings* settings = nullptr;
  YzrGetKeyframerSettings(mDatabase, &settings);
  EXPECT_EQ(settings->animationLength, 30);  // the take's stop, 1 s
  YzrReleaseKeyframerSettings(&settings);
}

TEST_F(YzrWriterMotion, RotationKeysAreTurnsFromTheKeyBefore) {
  ZnxNode* node = AddNode("Spin", Triangle());
  // The Y rotation holds 90 from 0 s to 20/30 s, so frames 0 to 20 give 21 keys.
  Keys(node->LclRotation, "Y", {{0.0, 90.0f}, {20.0 / 30, 90.0f}});
  ASSERT_TRUE(Export()) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrObjectMotion* spin = Object("Spin");
  ASSERT_NE(spin, nullptr);
  ASSERT_EQ(spin->rotation.keyCount, 21u);
  // The first key carries the whole turn from no rotation: angle -pi/2, with only the last
  // component nonzero, about 0.7071 in size whatever its sign.
  const float* first = FloatKey(spin->rotation, 0, 4);
  EXPECT_NEAR(first[0], -M_PI / 2, 1e-6);
  EXPECT_NEAR(first[1], 0.0, 1e-6);
  EXPECT_NEAR(first[2], 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(first[3]), 0.7071068, 1e-6);
  // Each later key is the turn from the key before. Since the curve stays at 90, every one is the
  // no-turn value an unrotated node gets.
  for (uint32_t k = 1; k < 21; ++k) {
    const float* later = FloatKey(spin->rotation, k, 4);
    EXPECT_EQ(later[0], 0.0f) << k;
    EXPECT_EQ(later[1], -1.0f) << k;
  }
}

TEST_F(YzrWriterMotion, RootWithoutCurvesOrWithOneTimeGivesAHundredFrames) {
  AddNode("Box", Triangle());
  ASSERT_TRUE(Export()) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrKeyframerSettings* settings = nullptr;
  YzrGetKeyframerSettings(mDatabase, &settings);
  EXPECT_EQ(settings->animationLength, 100);
  Close();
  // Child 0 of the root is Box. A single key at 0.5 s gives only one keyed time, and the length
  // stays 100.
  Keys(mScene->GetRootNode()->GetChild(0)->LclTranslation, "X", {{0.5, 1.0f}});
  ASSERT_TRUE(Export()) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrGetKeyframerSettings(mDatabase, &settings);
  EXPECT_EQ(settings->animationLength, 100);
  YzrReleaseKeyframerSettings(&settings);
}

TEST_F(YzrWriterMotion, LongTakesAreCutAtTenMinutes) {
  ZnxNode* node = AddNode("Box", Triangle());
  // A key at 100000 s would be frame 3000000 at 30 frames a second. The tracks stop at
  // kMaxKeyFrames, so frames 0 through kMaxKeyFrames give kMaxKeyFrames + 1 keys, and the length
  // is kMaxKeyFrames.
  Keys(node->LclTranslation, "X", {{0.0, 0.0f}, {100000.0, 1.0f}});
  ASSERT_TRUE(Export()) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrObjectMotion* box = Object("Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->position.keyCount, uint32_t(ZnxYzrWriter::kMaxKeyFrames + 1));
  YzrKeyframerSettings* settings = nullptr;
  YzrGetKeyframerSettings(mDatabase, &settings);
  EXPECT_EQ(settings->animationLength, ZnxYzrWriter::kMaxKeyFrames);
  YzrReleaseKeyframerSettings(&settings);
}

TEST_F(YzrWriterMotion, ComputedTargetsAndRollsOfLightsAndCamerasWithoutTargetNodes) {
  ZnxLight* light = ZnxLight::Create(mManager, "");
  light->LightType.Set<int32_t>(ZnxLight::eSpot);
  // The outer angle, 40, is expected as both the hotspot and the falloff.
  light->OuterAngle.Set<double>(40.0);
  AddNode("Spot", light);
  ZnxCamera* camera = ZnxCamera::Create(mManager, "");
  // The camera's own roll, 5, is added to the computed part. 90 less 90 * pi / 3.1416 is about
  // 0.00021, so the expected roll is about 5.00021; with the true pi the part would be 0, which is
  // outside the 1e-5 tolerance.
  camera->Roll.Set<double>(5.0);
  AddNode("Cam", camera);
  ASSERT_TRUE(Export("scene.yzr", {{"Animation", false}})) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  YzrSpotMotion* spot = nullptr;
  YzrGetSpotMotionByName(mDatabase, "Spot", &spot);
  ASSERT_NE(spot, nullptr);
  ASSERT_EQ(spot->targetPosition.keyCount, 1u);
  // With no target node, the spot's target is computed 10 units away, at (0, 0, -10) in the file's
  // Z-up axes, and its roll is 0.
  const YzrPoint down = PointKey(spot->targetPosition, 0);
  EXPECT_NEAR(down.x, 0.0f, 1e-6);
  EXPECT_NEAR(down.y, 0.0f, 1e-6);
  EXPECT_NEAR(down.z, -10.0f, 1e-6);
  ASSERT_EQ(spot->roll.keyCount, 1u);
  EXPECT_EQ(*FloatKey(spot->roll, 0, 1), 0.0f);
  EXPECT_EQ(*FloatKey(spot->hotspot, 0, 1), 40.0f);
  EXPECT_EQ(*FloatKey(spot->falloff, 0, 1), 40.0f);
  YzrReleaseSpotMotion(&spot);
  YzrCameraMotion* cam = nullptr;
  YzrGetCameraMotionByName(mDatabase, "Cam", &cam);
  ASSERT_NE(cam, nullptr);
  // The camera's computed target lies 10 units along X.
  const YzrPoint aim = PointKey(cam->targetPosition, 0);
  EXPECT_NEAR(aim.x, 10.0f, 1e-6);
  EXPECT_NEAR(aim.y, 0.0f, 1e-6);
  EXPECT_NEAR(aim.z, 0.0f, 1e-6);
  // 90 - acos(0) in degrees with pi as 3.1416.
  EXPECT_NEAR(*FloatKey(cam->roll, 0, 1), 5.0 + 90.0 - (M_PI / 2) * 180.0 / 3.1416, 1e-5);
  YzrReleaseCameraMotion(&cam);
}

TEST_F(YzrWriterMotion, FieldsOfViewBecomeHorizontal) {
  // A vertical field of view of 40 over a 0.8 by 0.6 aperture widens to 2 atan(4/3 tan 20
  // degrees), about 51.774, where 4/3 is width over height. A horizontal one stays 40.
  const struct {
    int32_t mode;
    double fov;
    double expected;
  } cases[] = {{ZnxCamera::eVertical, 40.0, 2.0 * std::atan(4.0 / 3.0 * std::tan(20.0 * M_PI / 180)) * 180 / M_PI},
               {ZnxCamera::eHorizontal, 40.0, 40.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ZnxCamera* camera = ZnxCamera::Create(mManager, "");
    camera->SetApertureMode(c.mode);
    camera->FieldOfView.Set<double>(c.fov);
    camera->SetApertureWidth(0.8);
    camera->SetApertureHeight(0.6);
    camera->SetSqueezeRatio(1.0);
    ZnxNode* node = AddNode("Cam", camera);
    ASSERT_TRUE(Export()) << mStatusText;
    ASSERT_NE(Open(), nullptr);
    YzrCameraMotion* motion = nullptr;
    YzrGetCameraMotionByName(mDatabase, "Cam", &motion);
    ASSERT_NE(motion, nullptr);
    EXPECT_NEAR(*FloatKey(motion->fieldOfView, 0, 1), c.expected, 1e-4);
    YzrReleaseCameraMotion(&motion);
    Close();
    // Each case adds a node named Cam. Destroying it after its check leaves the next case's lookup
    // by name only the new node.
    node->Destroy();
  }
  // The constant 51.774 that the next test expects is checked here against the formula.
  EXPECT_NEAR(2.0 * std::atan(4.0 / 3.0 * std::tan(20.0 * M_PI / 180)) * 180 / M_PI, 51.774, 1e-3);
}

TEST_F(YzrWriterMotion, AnAnimatedFieldOfViewIsConvertedOnACopy) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "");
  camera->SetApertureMode(ZnxCamera::eVertical);
  camera->SetApertureWidth(0.8);
  camera->SetApertureHeight(0.6);
  camera->SetSqueezeRatio(1.0);
  AddNode("Cam", camera);
  // Keys of 40 at 0 s and 1 s give 31 keys, frames 0 to 30. The middle one, frame 15, is 40 made
  // horizontal, about 51.774.
  Keys(camera->FieldOfView, nullptr, {{0.0, 40.0f}, {1.0, 40.0f}});
  for (int32_t round = 0; round < 2; ++round) {
    ASSERT_TRUE(Export()) << mStatusText;
    ASSERT_NE(Open(), nullptr);
    YzrCameraMotion* motion = nullptr;
    YzrGetCameraMotionByName(mDatabase, "Cam", &motion);
    ASSERT_NE(motion, nullptr);
    ASSERT_EQ(motion->fieldOfView.keyCount, 31u);
    // Twice the same: the scene's curve keeps its vertical values.
    EXPECT_NEAR(*FloatKey(motion->fieldOfView, 15, 1), 51.774, 1e-3) << round;
    YzrReleaseCameraMotion(&motion);
  }
  // The curve is looked up without creating one. Its first key must still be the vertical 40 after
  // two exports.
  ZnxAnimCurve* curve = camera->FieldOfView.GetCurveInLayer(Layer(), "FieldOfView", nullptr, false);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->KeyGetValue(0), 40.0f);
}

TEST_F(YzrWriterMotion, ParentNamesNameObjectsOrTheirDummies) {
  // Arm has no attribute, so objects under it name the dummy written for it, "$$$DUMMY.Arm". Body
  // has a mesh, so Head names Body itself.
  ZnxNode* arm = AddNode("Arm");
  AddNode("Hand", Triangle(), arm);
  ZnxNode* body = AddNode("Body", Triangle());
  AddNode("Head", Triangle(), body);
  ZnxNode* root = AddNode("Znx_Root");
  // Znx_Root, scaled 2.54, is the reference node. That scale times 0.393700787 comes to about 1.0,
  // the master scale the mesh settings are expected to hold.
  root->LclScaling.Set(ZnxVector3(2.54, 2.54, 2.54));
  AddNode("Leg", Triangle(), root);
  ZnxLight* omni = ZnxLight::Create(mManager, "");
  // A light under Arm names the same dummy as a mesh does.
  AddNode("Lamp", omni, arm);
  // Both settings give the same parent names; only the RootNode dummy depends on ReferenceNode.
  for (bool reference : {true, false}) {
    SCOPED_TRACE(reference);
    ASSERT_TRUE(Export("scene.yzr", {{"ReferenceNode", reference}})) << mStatusText;
    ASSERT_NE(Open(), nullptr);
    EXPECT_STREQ(Object("Hand")->node.parentName, "$$$DUMMY.Arm");
    EXPECT_STREQ(Object("Head")->node.parentName, "Body");
    // Below the reference node, which is not written: a parent the file does not hold, so
    // the node is at the top (the file links parents by node number).
    EXPECT_STREQ(Object("Leg")->node.parentName, "");
    ASSERT_NE(Object("$$$DUMMY.Arm"), nullptr);
    // The reference node is not written itself, and carries the scene's unit.
    EXPECT_EQ(Object("$$$DUMMY.Znx_Root"), nullptr);
    EXPECT_EQ(Object("$$$DUMMY.RootNode") != nullptr, reference);
    YzrOmniMotion* lamp = nullptr;
    YzrGetOmniMotionByName(mDatabase, "Lamp", &lamp);
    ASSERT_NE(lamp, nullptr);
    EXPECT_STREQ(lamp->node.parentName, "$$$DUMMY.Arm");
    YzrReleaseOmniMotion(&lamp);
    YzrMeshSettings* settings = nullptr;
    YzrGetMeshSettings(mDatabase, &settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_NEAR(settings->masterScale, 2.54 * 0.393700787, 1e-6);
    YzrReleaseMeshSettings(&settings);
    Close();
  }
}

TEST_F(YzrWriterMotion, TargetsOfCamerasAreNotDummies) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "");
  ZnxNode* cam = AddNode("Cam", camera);
  ZnxNode* aim = AddNode("Aim");
  // Aim has no attribute and serves as the camera's target. No object node is written for it, and
  // its (1, 2, 3) becomes the camera's target, (1, -3, 2) Z-up.
  aim->LclTranslation.Set(ZnxVector3(1, 2, 3));
  cam->SetTarget(aim);
  ZnxLight* sun = ZnxLight::Create(mManager, "");
  // A directional light is expected to add no omni or spot node and no omni or spot light record.
  sun->LightType.Set<int32_t>(ZnxLight::eDirectional);
  AddNode("Sun", sun);
  // With ReferenceNode off there is no RootNode dummy, so the object node count can be 0.
  ASSERT_TRUE(Export("scene.yzr", {{"ReferenceNode", false}})) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(YzrGetObjectNodeCount(mDatabase), 0);
  EXPECT_EQ(YzrGetOmniNodeCount(mDatabase) + YzrGetSpotNodeCount(mDatabase), 0);
  EXPECT_EQ(YzrGetOmniLightCount(mDatabase) + YzrGetSpotLightCount(mDatabase), 0);
  YzrCameraMotion* motion = nullptr;
  YzrGetCameraMotionByName(mDatabase, "Cam", &motion);
  ASSERT_NE(motion, nullptr);
  const YzrPoint target = PointKey(motion->targetPosition, 0);
  EXPECT_EQ(target.x, 1.0f);
  EXPECT_EQ(target.y, -3.0f);
  EXPECT_EQ(target.z, 2.0f);
  // The target's own node is not written: its parent name leads nowhere in the file.
  EXPECT_STREQ(motion->targetParentName, "");
  YzrReleaseCameraMotion(&motion);
}

}  // namespace
