// The camera's projection and world-to-screen matrices and its frustum tests.

#include <cmath>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/scene/znx_camera.h"

namespace {

double Number(const ZnxProperty& property) {
  double value = 0.0;
  property.Get(&value, 12);
  return value;
}

int32_t Integer(const ZnxProperty& property) {
  int32_t value = 0;
  property.Get(&value, 10);
  return value;
}

bool AllFinite(const ZnxMatrix& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!std::isfinite(m.Get(r, c))) return false;
    }
  }
  return true;
}

// Film back sizes arrive in inches; the projection works in centimetres.
constexpr double kInchToCm = 2.54;

}  // namespace

ZnxMatrix ZnxCamera::ComputeProjectionMatrix(int32_t width, int32_t height,
                                             bool fitToHeight) const {
  ZnxMatrix identity;
  const double filmWidth = Number(FilmWidth);
  const double filmHeight = Number(FilmHeight);
  const double nearPlane = Number(NearPlane);
  const double farPlane = Number(FarPlane);
  // The negated tests also refuse NaN read from a file.
  if (width <= 0 || height <= 0 || !(filmWidth > 0.0) || !(filmHeight > 0.0) ||
      !(nearPlane > 0.0) || !(farPlane >= nearPlane)) {
    return identity;
  }
  const double w = width;
  const double h = height;
  const double aspect = w / h;
  const double fw = filmWidth * kInchToCm;
  const double fh = filmHeight * kInchToCm;
  const int32_t type = Integer(CameraProjectionType);
  const double zoom = Number(OrthoZoom);

  ZnxMatrix p;
  if (type == ePerspective) {
    const double focal = Number(FocalLength);
    if (!(focal > 0.0)) return identity;
    const double x = (w / fw) * (focal * 0.1) * 2.0;
    const double s = fitToHeight ? h : w;
    const double t = std::tan(2.0 * std::atan(s / x) * 0.5);
    p.Set(0, 0, 1.0 / t / aspect);
    p.Set(1, 1, 1.0 / t);
    p.Set(2, 2, (farPlane + nearPlane) / (nearPlane - farPlane));
    p.Set(2, 3, -1.0);
    p.Set(3, 2, 2.0 * farPlane * nearPlane / (nearPlane - farPlane));
    // w' = -z: a 1 here would add the constant 1 to every w and bend the projection, so
    // that points on the near plane no longer land on the depth -1.
    p.Set(3, 3, 0.0);
  } else if (type == eOrthogonal) {
    p.Set(0, 0, 2.0 / (zoom * w));
    p.Set(1, 1, 2.0 / (zoom * h));
    p.Set(2, 2, 1.0 / (nearPlane - farPlane));
    p.Set(3, 2, nearPlane / (nearPlane - farPlane));
  }

  // Each axis shifts by its own offset, also when the other one is zero.
  double offsetX = Number(FilmOffsetX) * kInchToCm;
  double offsetY = Number(FilmOffsetY) * kInchToCm;
  if (type == eOrthogonal) {
    offsetX *= zoom;
    offsetY *= zoom;
  }
  if (offsetX != 0.0 || offsetY != 0.0) {
    const double tx = offsetX / fw * 2.0;
    const double ty = offsetY / fh * 2.0;
    ZnxAffineMatrix shift;
    shift.SetTranslation(ZnxVector4(-tx, -ty, 0.0, 1.0));
    // P first, then the shift.
    p = ZnxMatrix(shift) * p;
  }
  // A zero zoom or a near plane equal to the far plane would put infinities in the matrix.
  if (!AllFinite(p)) return identity;
  return p;
}

ZnxMatrix ZnxCamera::ComputeWorldToScreenMatrix(int32_t width, int32_t height,
                                                const ZnxMatrix& cameraMatrix) const {
  const ZnxMatrix p = ComputeProjectionMatrix(width, height, true);
  if (p.Compare(ZnxMatrix(), 1e-6) == 0) return ZnxMatrix();
  // Turns the camera's +X viewing axis onto the -Z axis the projection looks down.
  ZnxAffineMatrix toProjectionAxes;
  toProjectionAxes.SetRotation(ZnxVector4(0.0, 90.0, 0.0, 0.0));
  // The camera matrix applies first, then the turn, then the projection.
  return p * ZnxMatrix(toProjectionAxes) * cameraMatrix;
}

bool ZnxCamera::IsBoundingBoxInFrustum(const ZnxMatrix& worldToClip,
                                       const ZnxMatrix& worldToCamera,
                                       const ZnxVector4* corners) const {
  if (!corners) return true;
  const double nearPlane = Number(NearPlane);
  const double farPlane = Number(FarPlane);
  bool beforeFar = false, beyondNear = false;
  bool right = false, left = false, below = false, above = false;
  for (int i = 0; i < 8; ++i) {
    ZnxVector4 point = corners[i];
    point[3] = 1.0;
    const ZnxVector4 view = worldToCamera.MultiplyNormalize(point);
    if (view[0] >= nearPlane) beyondNear = true;
    if (view[0] <= farPlane) beforeFar = true;
    const ZnxVector4 clip = worldToClip.MultiplyNormalize(point);
    if (clip[0] > -1.0) right = true;
    if (clip[0] < 1.0) left = true;
    if (clip[1] < 1.0) below = true;
    if (clip[1] > -1.0) above = true;
  }
  return beyondNear && beforeFar && right && left && below && above;
}

bool ZnxCamera::IsPointInFrustum(const ZnxMatrix& worldToClip, const ZnxMatrix& worldToCamera,
                                 const ZnxVector4& point) const {
  ZnxVector4 p = point;
  p[3] = 1.0;
  const ZnxVector4 view = worldToCamera.MultiplyNormalize(p);
  if (!(view[0] >= Number(NearPlane) && view[0] <= Number(FarPlane))) return false;
  const ZnxVector4 clip = worldToClip.MultiplyNormalize(p);
  return clip[0] >= -1.0 && clip[0] <= 1.0 && clip[1] >= -1.0 && clip[1] <= 1.0;
}
