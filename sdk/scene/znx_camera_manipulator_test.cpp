#include "sdk/scene/znx_camera_manipulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class CameraManipulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mCamera = ZnxCamera::Create(mScene, "camera");
    mCameraNode = ZnxNode::Create(mScene, "cameraNode");
    mCameraNode->SetNodeAttribute(mCamera);
    mScene->GetRootNode()->AddChild(mCameraNode);
    SetTriple(mCameraNode->LclTranslation, 0.0, 0.0, 10.0);
    SetTriple(mCamera->InterestPosition, 0.0, 0.0, 0.0);
    SetTriple(mCamera->UpVector, 0.0, 1.0, 0.0);
    mManipulator = ZnxCameraManipulator::Create(mScene, "ZnxPlayerCameraManipulator");
    const float width = 600.0f;
    mManipulator->ViewportWidth.Set(&width, 11, true);
    mManipulator->ViewportHeight.Set(&width, 11, true);
  }
  void TearDown() override { mManager->Destroy(); }

  static void SetTriple(ZnxProperty& property, double x, double y, double z) {
    const ZnxVector3 value(x, y, z);
    property.Set(&value, 14, true);
  }
  static ZnxVector4 Triple(const ZnxProperty& property) {
    ZnxVector3 value;
    property.Get(&value, 14);
    return ZnxVector4(value[0], value[1], value[2], 1.0);
  }
  static void SetBool(ZnxProperty& property, bool value) { property.Set(&value, 9, true); }
  static ZnxTime Seconds(double seconds) {
    return ZnxTime(static_cast<int64_t>(seconds * ZnxTime::kOneSecond));
  }

  // The host's connection sequence, so that the manipulator hears the change.
  void Attach() {
    mManipulator->Camera.NotifySetRequest();
    mManipulator->Camera.DisconnectAllSources();
    mManipulator->Camera.ConnectSource(mCamera);
    mManipulator->Camera.NotifySetDone();
  }

  static void ExpectPoint(const ZnxVector4& v, double x, double y, double z, double e = 1e-9) {
    EXPECT_NEAR(v[0], x, e);
    EXPECT_NEAR(v[1], y, e);
    EXPECT_NEAR(v[2], z, e);
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxCamera* mCamera = nullptr;
  ZnxNode* mCameraNode = nullptr;
  ZnxCameraManipulator* mManipulator = nullptr;
};

TEST_F(CameraManipulatorTest, WithoutCameraNothingHappensAndItIsNeverSaved) {
  EXPECT_FALSE(mManipulator->GetObjectFlag(ZnxObject::eSavable));
  EXPECT_EQ(mManipulator->GetCamera(), nullptr);
  mManipulator->BeginAction(ZnxCameraManipulator::Orbit, 0.0f, 0.0f);
  EXPECT_EQ(mManipulator->GetCurrentAction(), ZnxCameraManipulator::None);
  EXPECT_FALSE(mManipulator->FrameAll(ZnxTime(ZnxTime::kInfinite)));
  mManipulator->Update(Seconds(0.1));
  ExpectPoint(Triple(mCameraNode->LclTranslation), 0.0, 0.0, 10.0);
}

TEST_F(CameraManipulatorTest, LookAtBasisHandlesDegenerateInput) {
  Attach();
  ZnxVector4 back, up, side;
  const ZnxVector4 point(2.0, 3.0, 4.0, 1.0);
  // A camera at its target and a zero up vector still give an orthonormal frame.
  EXPECT_DOUBLE_EQ(mManipulator->ComputeLookAtBasis(back, up, side, point, point, ZnxVector4()), 0.0);
  ExpectPoint(back, 1.0, 0.0, 0.0);
  ExpectPoint(up, 0.0, 1.0, 0.0);
  ExpectPoint(side, 0.0, 0.0, 1.0);
  // The usual case: back points from the target to the camera.
  EXPECT_DOUBLE_EQ(mManipulator->ComputeLookAtBasis(back, up, side, ZnxVector4(0, 0, 10, 1),
                                                    ZnxVector4(0, 0, 0, 1), ZnxVector4(0, 1, 0, 1)),
                   10.0);
  ExpectPoint(back, 0.0, 0.0, 1.0);
  ExpectPoint(up, 0.0, 1.0, 0.0);
  ExpectPoint(side, -1.0, 0.0, 0.0);
}

TEST_F(CameraManipulatorTest, ConnectingAlignsTheCameraToItsTarget) {
  Attach();
  ASSERT_EQ(mManipulator->GetCamera(), mCamera);
  EXPECT_EQ(mManipulator->GetCameraNode(), mCameraNode);
  // Row 0 of the orientation is the back axis, from the target toward the camera.
  const ZnxAffineMatrix orientation = mManipulator->GetCameraOrientation();
  ExpectPoint(orientation.GetRow(0), 0.0, 0.0, 1.0, 1e-9);
  ExpectPoint(orientation.GetRow(1), 0.0, 1.0, 0.0, 1e-9);
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 10.0);
}

TEST_F(CameraManipulatorTest, DollyMovesAlongTheViewAndStopsBeforeTheTarget) {
  Attach();
  SetBool(mManipulator->Smooth, false);
  // Distance 10: the dolly scale is clamp(10 / 1000, 0.01, 1000) = 0.01 per pixel, so a
  // 100-pixel drag upward (d = dy - dx = -100) comes 1 unit closer.
  mManipulator->BeginAction(ZnxCameraManipulator::Dolly, 0.0f, 100.0f);
  mManipulator->MoveAction(0.0f, 0.0f, 0.0f);
  mManipulator->EndAction();
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 9.0);
  // A huge wheel step would pass the target: the camera stops one unit in front of it.
  mManipulator->DoAction(ZnxCameraManipulator::Dolly, 0.0f, 100.0f * -150.0f, 0.0f);
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 1.0);
  mManipulator->DoAction(ZnxCameraManipulator::Dolly, 0.0f, -150.0f, 0.0f);
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 1.0);
  mManipulator->Update(Seconds(1.0 / 60.0));
  ExpectPoint(Triple(mCameraNode->LclTranslation), 0.0, 0.0, 1.0);
}

TEST_F(CameraManipulatorTest, OrbitTurnsThreePixelsPerDegreeAboutTheTarget) {
  Attach();
  SetBool(mManipulator->Smooth, false);
  mManipulator->BeginAction(ZnxCameraManipulator::Orbit, 10.0f, 10.0f);
  EXPECT_EQ(mManipulator->GetCurrentAction(), ZnxCameraManipulator::Orbit);
  mManipulator->MoveAction(100.0f, 10.0f, 0.0f);  // 90 pixels: 30 degrees about the up axis
  mManipulator->EndAction();
  // By hand: (0, 0, 10) turned by -30 degrees about +Y (not flipped, so dx is negated).
  const double s = 10.0 * std::sin(30.0 * 3.14159265358979323846 / 180.0);
  const double c = 10.0 * std::cos(30.0 * 3.14159265358979323846 / 180.0);
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), -s, 0.0, c, 1e-9);
  mManipulator->Update(Seconds(1.0 / 60.0));
  ExpectPoint(Triple(mCameraNode->LclTranslation), -s, 0.0, c, 1e-9);
  // The camera still looks at the target.
  ExpectPoint(mManipulator->GetCameraOrientation().GetRow(0), -s / 10.0, 0.0, c / 10.0, 1e-9);
}

TEST_F(CameraManipulatorTest, PanMovesCameraAndTargetTogether) {
  Attach();
  SetBool(mManipulator->Smooth, false);
  // Perspective pan scale: distance / width = 10 / 600 per pixel along the side and up rows.
  mManipulator->BeginAction(ZnxCameraManipulator::Pan, 0.0f, 0.0f);
  mManipulator->MoveAction(60.0f, 0.0f, 0.0f);
  mManipulator->EndAction();
  // Side row is (-1, 0, 0): 60 pixels move both by -1 along X.
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), -1.0, 0.0, 10.0);
  ExpectPoint(mManipulator->GetDesiredTargetPosition(), -1.0, 0.0, 0.0);
  mManipulator->Update(Seconds(0.0));
  ExpectPoint(Triple(mCamera->InterestPosition), -1.0, 0.0, 0.0);
}

TEST_F(CameraManipulatorTest, PanWithoutViewportWidthLeavesTheCameraFinite) {
  const float zero = 0.0f;
  mManipulator->ViewportWidth.Set(&zero, 11, true);
  Attach();
  mManipulator->DoAction(ZnxCameraManipulator::Pan, 50.0f, 50.0f, 0.0f);
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 10.0);
}

TEST_F(CameraManipulatorTest, SmoothingApproachesWithoutOvershooting) {
  Attach();
  mManipulator->DoAction(ZnxCameraManipulator::Dolly, 0.0f, -100.0f, 0.0f);  // desired z = 9
  // SmoothSpeed 10 at 60 frames per second: a sixth of the way.
  mManipulator->Update(Seconds(1.0 / 60.0));
  EXPECT_NEAR(Triple(mCameraNode->LclTranslation)[2], 10.0 - 1.0 / 6.0, 1e-6);
  // A long frame clamps the factor to 1: exactly there, never beyond.
  mManipulator->Update(Seconds(5.0));
  EXPECT_NEAR(Triple(mCameraNode->LclTranslation)[2], 9.0, 1e-12);
}

TEST_F(CameraManipulatorTest, OrthographicZoomStaysAboveItsFloor) {
  const int32_t ortho = ZnxCamera::eOrthogonal;
  mCamera->CameraProjectionType.Set(&ortho, 17, true);
  const double zoom = 1.0;
  mCamera->OrthoZoom.Set(&zoom, 12, true);
  Attach();
  SetBool(mManipulator->Smooth, false);
  // An orbit on an orthographic camera is a free pan.
  mManipulator->BeginAction(ZnxCameraManipulator::Orbit, 0.0f, 0.0f);
  EXPECT_EQ(mManipulator->GetCurrentAction(), ZnxCameraManipulator::FreePan);
  mManipulator->EndAction();
  mManipulator->DoAction(ZnxCameraManipulator::Dolly, 0.0f, 500.0f, 0.0f);
  EXPECT_DOUBLE_EQ(mManipulator->GetDesiredOrthoZoom(), 1.5);  // 1 + 500 * 1 / 1000
  mManipulator->DoAction(ZnxCameraManipulator::Dolly, 0.0f, -5000.0f, 0.0f);
  EXPECT_DOUBLE_EQ(mManipulator->GetDesiredOrthoZoom(), 0.001);
  mManipulator->Update(Seconds(1.0));
  double written = 0.0;
  mCamera->OrthoZoom.Get(&written, 12);
  EXPECT_DOUBLE_EQ(written, 0.001);
}

TEST_F(CameraManipulatorTest, TinyMotionAccumulatesUntilItCounts) {
  Attach();
  mManipulator->BeginAction(ZnxCameraManipulator::Dolly, 0.0f, 0.0f);
  mManipulator->MoveAction(0.0f, 5e-7f, 0.0f);
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 10.0);
  mManipulator->MoveAction(0.0f, 100.0f, 0.0f);  // measured from 0, not from 5e-7
  EXPECT_NEAR(mManipulator->GetDesiredCameraPosition()[2], 11.0, 1e-6);
}

TEST_F(CameraManipulatorTest, FrameAllWithoutMeasurableNodesChangesNothing) {
  Attach();
  EXPECT_FALSE(mManipulator->FrameAll(ZnxTime(ZnxTime::kInfinite)));
  EXPECT_FALSE(mManipulator->FrameSelected(ZnxTime(ZnxTime::kInfinite)));
  ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, 10.0);
}

TEST_F(CameraManipulatorTest, FramingPositionLooksAlongTheViewDirection) {
  Attach();
  // A 2-unit cube at the origin seen from +Z. By hand: the box's spread across the view axis
  // is 2 x 2 (z collapses), extent = sqrt((2/a)^2 + (2/a)^2) with a the film aspect; the
  // distance is extent / atan(fov / 2 in radians). The near plane (10) would cut the cube: it
  // comes in to half the distance of the nearest face, and the camera stays where it is.
  double aspect = 0.0;
  mCamera->FilmAspectRatio.Get(&aspect, 12);
  double focal = 0.0;
  mCamera->FocalLength.Get(&focal, 12);
  const double fov = mCamera->ComputeFieldOfView(focal);
  const double extent = std::sqrt(2.0 * (2.0 / aspect) * (2.0 / aspect));
  const double d = extent / std::atan(fov * 3.14159265358979323846 / 360.0);
  ASSERT_GT(mCamera->GetNearPlane(), (d - 1.0) / 2.0);
  const ZnxVector4 p = mManipulator->ComputeFramingPosition(
      ZnxVector4(-1, -1, -1, 1), ZnxVector4(1, 1, 1, 1), ZnxVector4(0, 0, 0, 1),
      ZnxVector4(0, 0, 5, 1), mManipulator->GetDesiredOrientation(), ZnxTime(ZnxTime::kInfinite));
  ExpectPoint(p, 0.0, 0.0, d, 1e-9);
  EXPECT_NEAR(mCamera->GetNearPlane(), (d - 1.0) / 2.0, 1e-9);
  EXPECT_GE(mCamera->GetFarPlane(), d + 1.0);
}

// Framing puts any box between the clip planes and in front of the camera: a thousandth of a
// unit (the near plane comes in instead of the camera going back), a hundred thousand units
// (the far plane goes out), and a rod seen end-on (the camera stays outside it).
TEST_F(CameraManipulatorTest, FramingKeepsTheBoxBetweenTheClipPlanes) {
  Attach();
  struct Case {
    double halfX, halfY, halfZ;
  } const cases[] = {{0.0005, 0.0005, 0.0005}, {50000, 50000, 50000}, {0.5, 0.5, 50}};
  for (const Case& c : cases) {
    SetTriple(mCamera->InterestPosition, 0.0, 0.0, 0.0);
    mCamera->NearPlane.Set(1.0);
    mCamera->FarPlane.Set(1000.0);
    const ZnxVector4 p = mManipulator->ComputeFramingPosition(
        ZnxVector4(-c.halfX, -c.halfY, -c.halfZ, 1), ZnxVector4(c.halfX, c.halfY, c.halfZ, 1),
        ZnxVector4(0, 0, 0, 1), ZnxVector4(0, 0, 5, 1), mManipulator->GetDesiredOrientation(),
        ZnxTime(ZnxTime::kInfinite));
    const double nearest = p[2] - c.halfZ;
    const double farthest = p[2] + c.halfZ;
    const double size = std::max({c.halfX, c.halfY, c.halfZ}) * 2.0;
    EXPECT_GE(nearest, 0.1 * 2.0 * c.halfZ - 1e-12) << "half depth " << c.halfZ;
    EXPECT_LT(p[2], 20.0 * size) << "the box is a dot, half size " << c.halfX;
    EXPECT_LE(mCamera->GetNearPlane(), nearest) << "half depth " << c.halfZ;
    EXPECT_GE(mCamera->GetFarPlane(), farthest) << "half depth " << c.halfZ;
  }
}

// Nulls, lights and cameras have no geometry: they count with their positions, except the
// driven camera's own node.
TEST_F(CameraManipulatorTest, FrameAllCountsNodesWithoutGeometryByTheirPositions) {
  Attach();
  SetBool(mManipulator->Smooth, false);
  const double positions[2][3] = {{100, 0, 0}, {140, 30, -20}};
  for (const auto& position : positions) {
    ZnxNode* node = ZnxNode::Create(mScene, "marker");
    node->SetNodeAttribute(ZnxCamera::Create(mScene, "other camera"));
    SetTriple(node->LclTranslation, position[0], position[1], position[2]);
    mScene->GetRootNode()->AddChild(node);
  }
  // A plain transform without any attribute does not count.
  ZnxNode* group = ZnxNode::Create(mScene, "group");
  SetTriple(group->LclTranslation, -500, 0, 0);
  mScene->GetRootNode()->AddChild(group);
  ASSERT_TRUE(mManipulator->FrameAll(ZnxTime(ZnxTime::kInfinite)));
  ExpectPoint(mManipulator->GetDesiredTargetPosition(), 120.0, 15.0, -10.0);
}

TEST_F(CameraManipulatorTest, RestorePutsTheCameraBackOnDestroy) {
  Attach();
  SetBool(mManipulator->Restore, true);
  SetBool(mManipulator->Smooth, false);
  mManipulator->DoAction(ZnxCameraManipulator::Pan, 60.0f, 0.0f, 0.0f);
  mManipulator->Update(Seconds(0.1));
  ExpectPoint(Triple(mCameraNode->LclTranslation), -1.0, 0.0, 10.0);
  mManipulator->Destroy();
  ExpectPoint(Triple(mCameraNode->LclTranslation), 0.0, 0.0, 10.0);
  ExpectPoint(Triple(mCamera->InterestPosition), 0.0, 0.0, 0.0);
}

}  // namespace

namespace {

// A square of two triangles in the plane z = depth, half side `half`, wound counter-clockwise
// seen from +z (facing the camera) or clockwise (facing away).
ZnxNode* FocusSquare(ZnxScene* scene, const char* name, double depth, double half, bool facingCamera) {
  ZnxNode* node = ZnxNode::Create(scene, name);
  ZnxMesh* mesh = ZnxMesh::Create(scene, name);
  mesh->InitControlPoints(4);
  const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int32_t i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(corners[i][0], corners[i][1], depth, 1.0), i);
  const int32_t front[2][3] = {{0, 1, 2}, {0, 2, 3}};
  const int32_t back[2][3] = {{0, 2, 1}, {0, 3, 2}};
  for (const auto& triangle : facingCamera ? front : back) {
    mesh->BeginPolygon();
    for (int32_t corner : triangle) mesh->AddPolygon(corner);
    mesh->EndPolygon();
  }
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return node;
}

TEST_F(CameraManipulatorTest, FocusMovesTheTargetToTheNearestSurfaceUnderThePointer) {
  Attach();
  SetBool(mManipulator->Smooth, false);
  // A wide square at depth 2 and a small one at depth 5 that faces away from the camera.
  FocusSquare(mScene, "Far", 2.0, 3.0, true);
  ZnxNode* nearNode = FocusSquare(mScene, "Near", 5.0, 1.0, false);
  const ZnxTime always(ZnxTime::kInfinite);
  struct Case {
    bool cull;
    double depth;  // of the surface hit through the centre of the view
  } const cases[] = {{false, 5.0}, {true, 2.0}};
  for (const Case& c : cases) {
    mManipulator->SyncFromCamera();
    mManipulator->FocusOnScreenPoint(300.0f, 300.0f, c.cull, always);
    // The target moves onto the surface; the camera keeps its direction and its distance 10.
    ExpectPoint(mManipulator->GetDesiredTargetPosition(), 0.0, 0.0, c.depth, 1e-6);
    ExpectPoint(mManipulator->GetDesiredCameraPosition(), 0.0, 0.0, c.depth + 10.0, 1e-6);
  }
  mManipulator->Update(Seconds(0.1));
  ExpectPoint(Triple(mCameraNode->LclTranslation), 0.0, 0.0, 12.0, 1e-6);
  // A hidden node is not hit; a pointer beside every surface changes nothing.
  mManipulator->SyncFromCamera();
  nearNode->Show.Set(false);
  mManipulator->FocusOnScreenPoint(300.0f, 300.0f, false, always);
  ExpectPoint(mManipulator->GetDesiredTargetPosition(), 0.0, 0.0, 2.0, 1e-6);
  const ZnxVector4 before = mManipulator->GetDesiredTargetPosition();
  // Without a usable viewport there is no ray.
  const float zero = 0.0f;
  mManipulator->ViewportWidth.Set(&zero, 11, true);
  mManipulator->SyncFromCamera();
  mManipulator->FocusOnScreenPoint(300.0f, 300.0f, false, always);
  ExpectPoint(mManipulator->GetDesiredTargetPosition(), before[0], before[1], before[2], 1e-9);
}

}  // namespace
