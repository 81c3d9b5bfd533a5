/*
 * Tests the plain camera and the camera switcher. It covers a new camera's defaults, the format
 * and aspect presets with their clamps, pixel ratio, film back and clip-plane limits, copying and
 * reset, the foreground texture check, and how a node finds each attribute. It also covers the
 * switcher's names and index. Each test gets its own manager, and where a formula decides a value,
 * the expected number is worked out by hand.
 */
#include "sdk/scene/znx_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_node.h"

namespace {

class CameraTest : public ::testing::Test {
 protected:
  // Each test gets a new manager, destroyed afterwards, which creates every object the test uses.
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  static double Number(const ZnxProperty& property) {
    double value = 0.0;
    property.Get(&value, 12);
    return value;
  }
  static int32_t Int(const ZnxProperty& property) {
    int32_t value = 0;
    property.Get(&value, 10);
    return value;
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(CameraTest, NewCameraHasItsDefaults) {
  // The second camera inherits from the page the first one filled.
  for (int i = 0; i < 2; ++i) {
    ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetAttributeType(), ZnxNodeAttribute::eCamera);
    EXPECT_STREQ(camera->GetKindName(), "Camera");
    ASSERT_EQ(camera->GetKindFlags().GetCount(), 1);
    EXPECT_STREQ(camera->GetKindFlags().GetStringAt(0), "Camera");
    EXPECT_DOUBLE_EQ(Number(camera->FieldOfView), 25.114999771118164);
    EXPECT_DOUBLE_EQ(Number(camera->FieldOfViewX), 40.0);
    EXPECT_DOUBLE_EQ(Number(camera->FieldOfViewY), 40.0);
    EXPECT_DOUBLE_EQ(Number(camera->FilmAspectRatio), 0.816 / 0.612);
    // The focal length is derived from the 25.115-degree field of view rather than stored
    // separately.
    EXPECT_DOUBLE_EQ(Number(camera->FocalLength), camera->ComputeFocalLength(25.115));
    // By hand: the film height (0.612 in, vertical aperture mode) over the tangent of half the
    // 25.115-degree field, halved: about 34.89 mm.
    const double focal = 0.612 * 25.4 / std::tan(25.115 * std::numbers::pi / 180.0 / 2.0) / 2.0;
    EXPECT_NEAR(Number(camera->FocalLength), focal, 1e-9);
    EXPECT_NEAR(focal, 34.89, 0.01);
    EXPECT_EQ(camera->GetApertureMode(), 2);
    EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 10.0);
    EXPECT_DOUBLE_EQ(camera->GetFarPlane(), 4000.0);
    EXPECT_EQ(Int(camera->FrameSamplingCount), 7);
    // Only a lower bound of 106 properties is checked, not an exact count.
    EXPECT_EQ(camera->GetPropertyCount() >= 106, true);
    // A new camera's last up direction has 0 as its fourth component, unlike after Reset.
    EXPECT_EQ(camera->GetLastUpDirection()[3], 0.0);
  }
  // Creation order is file order: the first property after "Color" is "Position".
  ZnxCamera* camera = ZnxCamera::Create(mManager, "order");
  ZnxProperty first = camera->GetFirstProperty();
  ASSERT_TRUE(first.IsValid());
  EXPECT_STREQ(first.GetName(), "Color");
  EXPECT_STREQ(camera->GetNextProperty(first).GetName(), "Position");
}

TEST_F(CameraTest, FormatPresetsKeepTheAspectMode) {
  struct Case {
    int32_t mode;
    double width;
    double height;
    int32_t modeAfter;
  };
  const double ratio = 0.99999999995625;
  // Each case gives the aspect mode and size set before preset 5, then the sizes and mode expected
  // afterwards. Modes 0 and 2 both end in mode 2 at 1920 by 1080; modes 1, 3 and 4 keep their
  // mode.
  const Case cases[] = {
      {0, 1920, 1080, 2},
      {2, 1920, 1080, 2},
      {1, 1920.0 / 1080.0 * ratio, 1.0, 1},
      {3, 1920, 1080.0 / 1920.0, 3},
      {4, 1920.0 / 1080.0, 1080, 4},
  };
  for (const Case& c : cases) {
    ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
    camera->SetAspect(c.mode, 320, 200);
    camera->SetFormat(5);
    EXPECT_DOUBLE_EQ(Number(camera->AspectWidth), c.width) << c.mode;
    EXPECT_DOUBLE_EQ(Number(camera->AspectHeight), c.height) << c.mode;
    EXPECT_EQ(camera->GetPixelRatio(), ratio);
    EXPECT_EQ(camera->GetFormat(), 5);
    EXPECT_EQ(camera->GetAspectRatioMode(), c.modeAfter);
  }
  ZnxCamera* camera = ZnxCamera::Create(mManager, "other");
  camera->SetFormat(5);
  // An out-of-range format, or 0, leaves format 0 and the 1920 width from the preset set earlier.
  for (int32_t bad : {11, -1, 0}) {
    camera->SetFormat(bad);
    EXPECT_EQ(camera->GetFormat(), 0);
    EXPECT_DOUBLE_EQ(Number(camera->AspectWidth), 1920);
  }
}

TEST_F(CameraTest, AspectModesClampByMode) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  struct Case {
    int32_t mode;
    double width;
    double height;
  } const cases[] = {{0, -5, -5}, {1, 0.001, 1.0}, {2, 1.0, 1.0}, {3, 1.0, 0.001}, {4, 0.001, 1.0}};
  for (const Case& c : cases) {
    camera->SetFormat(2);
    // For -5 by -5, mode 0 keeps the raw values, while the other modes clamp to 0.001 or 1.0 per
    // side. Every SetAspect call drops the format to 0.
    camera->SetAspect(c.mode, -5, -5);
    EXPECT_DOUBLE_EQ(Number(camera->AspectWidth), c.width) << c.mode;
    EXPECT_DOUBLE_EQ(Number(camera->AspectHeight), c.height) << c.mode;
    EXPECT_EQ(camera->GetFormat(), 0);
  }
}

TEST_F(CameraTest, PixelRatioClampsAndKeepsFormatWhenUnchanged) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  camera->SetPixelRatio(100);
  // The pixel ratio is held between 0.05 and 20.
  EXPECT_DOUBLE_EQ(camera->GetPixelRatio(), 20.0);
  camera->SetPixelRatio(0.0);
  EXPECT_DOUBLE_EQ(camera->GetPixelRatio(), 0.05);
  camera->SetFormat(5);
  // Setting the same ratio again keeps format 5; a different ratio drops it to 0.
  camera->SetPixelRatio(camera->GetPixelRatio());
  EXPECT_EQ(camera->GetFormat(), 5);
  camera->SetPixelRatio(1.5);
  EXPECT_EQ(camera->GetFormat(), 0);
  // A zero size returns the given ratio unchanged. Otherwise the ratio is divided by width over
  // height, here 640 / 480.
  EXPECT_DOUBLE_EQ(ZnxCamera::ComputePixelRatio(0, 0, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(ZnxCamera::ComputePixelRatio(640, 480, 1.3333333333),
                   1.3333333333 / (640.0 / 480.0));
}

TEST_F(CameraTest, FilmBackPresetsAndClamps) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  camera->SetApertureFormat(7);
  EXPECT_EQ(camera->GetApertureFormat(), 7);
  // Preset 7 sets width 0.864 and squeeze 2.0, and the film aspect becomes that width over the
  // height 0.732.
  EXPECT_DOUBLE_EQ(camera->GetApertureWidth(), 0.864);
  EXPECT_DOUBLE_EQ(camera->GetSqueezeRatio(), 2.0);
  EXPECT_DOUBLE_EQ(Number(camera->FilmAspectRatio), 0.864 / 0.732);
  camera->SetApertureWidth(0);
  // A width of 0 is raised to 0.0001, and the preset drops to format 0.
  EXPECT_DOUBLE_EQ(camera->GetApertureWidth(), 0.0001);
  EXPECT_EQ(camera->GetApertureFormat(), 0);
  EXPECT_DOUBLE_EQ(Number(camera->FilmAspectRatio), 0.0001 / 0.732);
  camera->SetApertureFormat(42);
  // An unknown preset reads back as 0.
  EXPECT_EQ(camera->GetApertureFormat(), 0);
  // A zero height written straight into the property (as a file may) does not make the
  // aspect ratio infinite.
  const double zero = 0.0;
  camera->FilmHeight.Set(&zero, 12);
  camera->SetApertureFormat(0);
  EXPECT_TRUE(std::isfinite(Number(camera->FilmAspectRatio)));
}

TEST_F(CameraTest, ClipPlanesStayOrdered) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  // Setting the near plane past the far one pushes the far plane up with it. Setting the far plane
  // below the near one pulls the near plane down.
  camera->SetNearPlane(5000);
  EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 5000);
  EXPECT_DOUBLE_EQ(camera->GetFarPlane(), 5000);
  ZnxCamera* other = ZnxCamera::Create(mManager, "other");
  other->SetFarPlane(5);
  EXPECT_DOUBLE_EQ(other->GetNearPlane(), 5);
  EXPECT_DOUBLE_EQ(other->GetFarPlane(), 5);
  other->SetNearPlane(0);
  // The near plane is at least 0.001, and the far plane is at most 600000.
  EXPECT_DOUBLE_EQ(other->GetNearPlane(), 0.001);
  other->SetFarPlane(1e9);
  EXPECT_DOUBLE_EQ(other->GetFarPlane(), 600000.0);
}

TEST_F(CameraTest, NamesCopyAndReset) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  EXPECT_EQ(camera->GetBackgroundMediaName(), nullptr);
  camera->SetBackgroundMediaName("bg.avi");
  camera->SetForegroundMediaName("fg.avi");
  camera->SetNearPlane(20);
  ZnxCamera* copy = ZnxCamera::Create(mManager, "copy");
  // Copy carries over the background name and the near plane, but the copy's foreground name stays
  // null.
  copy->Copy(*camera);
  EXPECT_STREQ(copy->GetBackgroundMediaName(), "bg.avi");
  EXPECT_EQ(copy->GetForegroundMediaName(), nullptr);
  EXPECT_DOUBLE_EQ(copy->GetNearPlane(), 20);
  camera->SetBackgroundMediaName(nullptr);
  EXPECT_EQ(camera->GetBackgroundMediaName(), nullptr);
  // Reset restores a near plane of 10 and sets the Y and W components of the last up direction to
  // 1.
  camera->Reset();
  EXPECT_DOUBLE_EQ(camera->GetNearPlane(), 10);
  EXPECT_EQ(camera->GetLastUpDirection()[1], 1.0);
  EXPECT_EQ(camera->GetLastUpDirection()[3], 1.0);
}

TEST_F(CameraTest, ForegroundTextureOnlyAcceptsTextures) {
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  ZnxNode* notTexture = ZnxNode::Create(mManager, "node");
  // The non-texture is still connected as a source, but the getter reports no texture.
  camera->SetForegroundTexture(notTexture);
  EXPECT_EQ(camera->ForegroundTexture.GetSource(0), notTexture);
  EXPECT_EQ(camera->GetForegroundTexture(), nullptr);
  camera->SetForegroundTexture(nullptr);
  // Setting a null texture removes the source.
  EXPECT_EQ(camera->ForegroundTexture.CountSources(), 0);
}

TEST_F(CameraTest, NodeFindsItsCameraAndSwitcher) {
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  ZnxCamera* camera = ZnxCamera::Create(mManager, "cam");
  node->SetNodeAttribute(camera);
  EXPECT_EQ(node->GetCamera(), camera);
  EXPECT_EQ(node->GetCameraSwitcher(), nullptr);
  ZnxNode* other = ZnxNode::Create(mManager, "other");
  ZnxCameraSwitcher* switcher = ZnxCameraSwitcher::Create(mManager, "switcher");
  other->SetNodeAttribute(switcher);
  EXPECT_EQ(other->GetCameraSwitcher(), switcher);
  EXPECT_EQ(other->GetCamera(), nullptr);
}

TEST_F(CameraTest, SwitcherNamesAndIndex) {
  ZnxCameraSwitcher* switcher = ZnxCameraSwitcher::Create(mManager, "switcher");
  EXPECT_EQ(switcher->GetAttributeType(), ZnxNodeAttribute::eCameraSwitcher);
  // A new switcher's index is 1. Names take indices in the order they are added, and reads outside
  // the list return null.
  EXPECT_EQ(switcher->GetDefaultCameraIndex(), 1);
  EXPECT_EQ(switcher->GetCameraNameCount(), 0);
  EXPECT_EQ(switcher->AddCameraName("A"), 0);
  EXPECT_EQ(switcher->AddCameraName("B"), 1);
  EXPECT_EQ(switcher->GetCameraName(2), nullptr);
  EXPECT_EQ(switcher->GetCameraName(-1), nullptr);
  switcher->SetDefaultCameraIndex(3);
  ZnxCameraSwitcher* other = ZnxCameraSwitcher::Create(mManager, "other");
  other->AddCameraName("C");
  // Copy replaces the target's own name C with the source's A and B and takes its index of 3.
  other->Copy(*switcher);
  ASSERT_EQ(other->GetCameraNameCount(), 2);
  EXPECT_STREQ(other->GetCameraName(0), "A");
  EXPECT_STREQ(other->GetCameraName(1), "B");
  EXPECT_EQ(other->GetDefaultCameraIndex(), 3);
  switcher->ClearCameraNames();
  EXPECT_EQ(switcher->GetCameraNameCount(), 0);
}

}  // namespace
