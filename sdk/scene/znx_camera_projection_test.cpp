#include <gtest/gtest.h>

#include <cmath>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"

namespace {

class CameraProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mCamera = ZnxCamera::Create(mManager, "cam");
    // A 35 mm lens on the default 0.816 x 0.612 inch film back, clipping 10 .. 4000.
    SetNumber(mCamera->FocalLength, 35.0);
  }
  void TearDown() override { mManager->Destroy(); }

  static void SetNumber(ZnxProperty& property, double value) { property.Set(&value, 12, true); }
  static void SetInt(ZnxProperty& property, int32_t value) { property.Set(&value, 10, true); }

  static void ExpectMatrix(const ZnxMatrix& actual, const double (&expected)[16]) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_NEAR(actual.Get(i / 4, i % 4), expected[i], 1e-9) << "element " << i / 4 << i % 4;
    }
  }

  ZnxManager* mManager = nullptr;
  ZnxCamera* mCamera = nullptr;
};

// Worked out by hand: 1 / t = 2 F / film width with F = 3.5 cm and film width 2.07264 cm;
// the depth terms of a -1 .. 1 range for near 10 and far 4000.
constexpr double kM11Width = 3.377335186042922;  // fit to width: film width spans 640 px
constexpr double kM11Height = 4.503113581390562;  // fit to height
constexpr double kM22 = -1.005012531328321;
constexpr double kM32 = -20.050125313283207;

TEST_F(CameraProjectionTest, PerspectiveForBothFitModes) {
  const double width[16] = {kM11Width / (4.0 / 3.0), 0, 0, 0, 0, kM11Width, 0, 0, 0, 0, kM22, -1,
                            0, 0, kM32, 0};
  ExpectMatrix(mCamera->ComputeProjectionMatrix(640, 480, false), width);
  const double height[16] = {kM11Width, 0, 0, 0, 0, kM11Height, 0, 0, 0, 0, kM22, -1,
                             0, 0, kM32, 0};
  ExpectMatrix(mCamera->ComputeProjectionMatrix(640, 480, true), height);

  // The near and far planes land on the depths -1 and 1; without fit to height the film width
  // spans the viewport's height (m11), so half of it at the near plane lands on y = 1.
  const ZnxMatrix p = mCamera->ComputeProjectionMatrix(640, 480, false);
  const double halfFilm = 0.816 * 2.54 * 0.5;  // cm, seen by a 3.5 cm lens
  const ZnxVector4 nearCorner = p.MultiplyNormalize(ZnxVector4(0, 10.0 * halfFilm / 3.5, -10, 1));
  EXPECT_NEAR(nearCorner[1], 1.0, 1e-12);
  EXPECT_NEAR(nearCorner[2], -1.0, 1e-12);
  EXPECT_NEAR(p.MultiplyNormalize(ZnxVector4(0, 0, -4000, 1))[2], 1.0, 1e-12);
}

TEST_F(CameraProjectionTest, OrthographicUsesZoomAndAZeroToOneDepthRange) {
  SetInt(mCamera->CameraProjectionType, ZnxCamera::eOrthogonal);
  SetNumber(mCamera->OrthoZoom, 2.0);
  const double expected[16] = {0.01, 0, 0, 0, 0, 0.02, 0, 0, 0, 0, -0.0002506265664160401, 0,
                               0, 0, -0.002506265664160401, 1};
  ExpectMatrix(mCamera->ComputeProjectionMatrix(100, 50, false), expected);
  ExpectMatrix(mCamera->ComputeProjectionMatrix(100, 50, true), expected);
  const ZnxMatrix p = mCamera->ComputeProjectionMatrix(100, 50, true);
  EXPECT_NEAR(p.MultiplyNormalize(ZnxVector4(0, 0, -10, 1))[2], 0.0, 1e-12);
  EXPECT_NEAR(p.MultiplyNormalize(ZnxVector4(0, 0, -4000, 1))[2], 1.0, 1e-12);
}

TEST_F(CameraProjectionTest, FilmOffsetShiftsEachAxisOnItsOwn) {
  // 0.1 inch on a 0.816 inch film back shifts by 0.245.. of the half-width; 0.05 on 0.612
  // by 0.163.. of the half-height.
  constexpr double kTx = 0.2450980392156863;
  constexpr double kTy = 0.16339869281045752;
  struct Case {
    double mOffsetX, mOffsetY, mM20, mM21;
  };
  const Case cases[] = {{0.1, 0.0, kTx, 0.0}, {0.0, 0.05, 0.0, kTy}, {0.1, 0.05, kTx, kTy}};
  for (const Case& c : cases) {
    SetNumber(mCamera->FilmOffsetX, c.mOffsetX);
    SetNumber(mCamera->FilmOffsetY, c.mOffsetY);
    // Clip x' = x - tx w with w = -z: the shift shows in row 2.
    const double expected[16] = {kM11Width / (4.0 / 3.0), 0, 0, 0, 0, kM11Width, 0, 0,
                                 c.mM20, c.mM21, kM22, -1, 0, 0, kM32, 0};
    ExpectMatrix(mCamera->ComputeProjectionMatrix(640, 480, false), expected);
  }
  // Orthographic: w = 1 and the offset scales with the zoom.
  SetInt(mCamera->CameraProjectionType, ZnxCamera::eOrthogonal);
  SetNumber(mCamera->OrthoZoom, 2.0);
  SetNumber(mCamera->FilmOffsetY, 0.0);
  const ZnxMatrix p = mCamera->ComputeProjectionMatrix(100, 50, false);
  EXPECT_NEAR(p.Get(3, 0), -2.0 * kTx, 1e-12);
  EXPECT_NEAR(p.Get(3, 1), 0.0, 1e-12);
}

TEST_F(CameraProjectionTest, UnusableSettingsGiveTheIdentity) {
  struct Case {
    const char* mWhat;
    int32_t mWidth, mHeight;
    double mFilmWidth, mFilmHeight, mNear, mFar, mFocal;
    int32_t mType;
    double mZoom;
  };
  const Case cases[] = {
      {"zero width", 0, 480, 0.816, 0.612, 10, 4000, 35, 0, 1},
      {"negative height", 640, -1, 0.816, 0.612, 10, 4000, 35, 0, 1},
      {"zero film width", 640, 480, 0.0, 0.612, 10, 4000, 35, 0, 1},
      {"zero film height", 640, 480, 0.816, 0.0, 10, 4000, 35, 0, 1},
      {"NaN film width", 640, 480, NAN, 0.612, 10, 4000, 35, 0, 1},
      {"zero near", 640, 480, 0.816, 0.612, 0, 4000, 35, 0, 1},
      {"far before near", 640, 480, 0.816, 0.612, 10, 5, 35, 0, 1},
      {"near equals far", 640, 480, 0.816, 0.612, 10, 10, 35, 0, 1},
      {"zero focal length", 640, 480, 0.816, 0.612, 10, 4000, 0, 0, 1},
      {"zero ortho zoom", 640, 480, 0.816, 0.612, 10, 4000, 35, 1, 0},
      {"unknown type", 640, 480, 0.816, 0.612, 10, 4000, 35, 7, 1},
  };
  for (const Case& c : cases) {
    // Raw property writes: the grouped setters would repair some of these values.
    SetNumber(mCamera->FilmWidth, c.mFilmWidth);
    SetNumber(mCamera->FilmHeight, c.mFilmHeight);
    SetNumber(mCamera->NearPlane, c.mNear);
    SetNumber(mCamera->FarPlane, c.mFar);
    SetNumber(mCamera->FocalLength, c.mFocal);
    SetInt(mCamera->CameraProjectionType, c.mType);
    SetNumber(mCamera->OrthoZoom, c.mZoom);
    const ZnxMatrix p = mCamera->ComputeProjectionMatrix(c.mWidth, c.mHeight, true);
    EXPECT_EQ(p.Compare(ZnxMatrix(), 0.0), 0) << c.mWhat;
    EXPECT_EQ(mCamera->ComputeWorldToScreenMatrix(c.mWidth, c.mHeight, ZnxMatrix())
                  .Compare(ZnxMatrix(), 0.0),
              0)
        << c.mWhat;
  }
}

TEST_F(CameraProjectionTest, WorldToScreenTurnsTheViewingAxisOntoMinusZ) {
  // Fit to height: the rows of the fit-to-height projection, permuted by the turn that takes
  // +X to -Z and +Z to +X.
  const double expected[16] = {0, 0, -kM22, 1, 0, kM11Height, 0, 0, kM11Width, 0, 0, 0,
                               0, 0, kM32, 0};
  ExpectMatrix(mCamera->ComputeWorldToScreenMatrix(640, 480, ZnxMatrix()), expected);

  // A camera matrix that moves the world by -5 on x: a point 105 units down +X is 100 in
  // front of the camera, in the centre of the screen.
  ZnxMatrix cameraMatrix;
  cameraMatrix.Set(3, 0, -5.0);
  const ZnxMatrix m = mCamera->ComputeWorldToScreenMatrix(640, 480, cameraMatrix);
  const ZnxVector4 centre = m.MultiplyNormalize(ZnxVector4(105, 0, 0, 1));
  EXPECT_NEAR(centre[0], 0.0, 1e-12);
  EXPECT_NEAR(centre[1], 0.0, 1e-12);
  EXPECT_NEAR(centre[2], (-100.0 * kM22 + kM32) / 100.0, 1e-12);
  // Up stays up; +Z of the world is to the right.
  EXPECT_GT(m.MultiplyNormalize(ZnxVector4(105, 10, 0, 1))[1], 0.0);
  EXPECT_GT(m.MultiplyNormalize(ZnxVector4(105, 0, 10, 1))[0], 0.0);
}

TEST_F(CameraProjectionTest, FrustumTests) {
  // World = camera frame (+X forward) for the depth test; the clip matrix maps the frame
  // with the turn onto the projection.
  const ZnxMatrix worldToCamera;
  const ZnxMatrix worldToClip = mCamera->ComputeWorldToScreenMatrix(640, 480, worldToCamera);
  struct Case {
    const char* mWhat;
    double mMin[3], mMax[3];
    bool mInside;
  };
  const Case cases[] = {
      {"straddles the near plane", {5, -1, -1}, {15, 1, 1}, true},
      {"wholly beyond the far plane", {4100, -1, -1}, {4200, 1, 1}, false},
      {"wholly before the near plane", {1, -1, -1}, {5, 1, 1}, false},
      {"far off to the side", {100, -1, 500}, {110, 1, 600}, false},
      {"encloses the frustum", {-10000, -10000, -10000}, {10000, 10000, 10000}, true},
  };
  for (const Case& c : cases) {
    ZnxVector4 corners[8];
    for (int i = 0; i < 8; ++i) {
      corners[i] = ZnxVector4(i & 1 ? c.mMax[0] : c.mMin[0], i & 2 ? c.mMax[1] : c.mMin[1],
                              i & 4 ? c.mMax[2] : c.mMin[2], 0.0);
    }
    EXPECT_EQ(mCamera->IsBoundingBoxInFrustum(worldToClip, worldToCamera, corners), c.mInside)
        << c.mWhat;
  }
  EXPECT_TRUE(mCamera->IsPointInFrustum(worldToClip, worldToCamera, ZnxVector4(100, 0, 0, 0)));
  EXPECT_FALSE(mCamera->IsPointInFrustum(worldToClip, worldToCamera, ZnxVector4(5, 0, 0, 1)));
  EXPECT_FALSE(mCamera->IsPointInFrustum(worldToClip, worldToCamera, ZnxVector4(5000, 0, 0, 1)));
  EXPECT_FALSE(mCamera->IsPointInFrustum(worldToClip, worldToCamera, ZnxVector4(100, 0, 90, 1)));
}

}  // namespace
