/*
 * Builds the view and projection matrices for showing a flat frame in 3D. SetupView3D places a
 * camera on the frame's centre looking along z and derives near, far and camera distance from the
 * focal length or field of view. MakeLookMatrix then builds the view, and an orthographic or
 * perspective projection follows, in either handedness.
 */
#include "uikit/orl/movie/view_3d.h"

#include <cmath>

namespace Calyxa::Orl {

using Render::Matrix3x4;
using Render::Matrix4x4;
using Render::RectF;

namespace {

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
float Dot(const Vec3& a, const Vec3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

// Unit length unless the vector is too short to turn.
Vec3 Normalised(const Vec3& v) {
  const float lengthSquared = Dot(v, v);
  // The negated test also returns a NaN vector unchanged.
  if (!(lengthSquared >= 1e-24f)) return v;
  const float inverse = 1.0f / std::sqrt(lengthSquared);
  return {v.X * inverse, v.Y * inverse, v.Z * inverse};
}

constexpr float kParallel = 1.0f / 70368744177664.0f;  // 2^-46

}  // namespace

// Rows are right, up and direction, each translated by minus its dot with the eye so the eye maps
// to the origin. It returns false, writing nothing, when up is nearly parallel to direction.
bool MakeLookMatrix(Matrix3x4* out, const Vec3& eye, const Vec3& direction, const Vec3& up) {
  const Vec3 right = Normalised(Cross(up, direction));
  if (!(Dot(right, right) > kParallel)) return false;
  const Vec3 up2 = Cross(direction, right);
  if (!(Dot(up2, up2) > kParallel)) return false;
  const Vec3 rows[3] = {right, up2, direction};
  for (int i = 0; i < 3; ++i) {
    out->M[i][0] = rows[i].X;
    out->M[i][1] = rows[i].Y;
    out->M[i][2] = rows[i].Z;
    out->M[i][3] = -Dot(rows[i], eye);
  }
  return true;
}

void SetupView3D(Matrix3x4* eye, Matrix4x4* projection, const RectF& frame, float centerX, float centerY,
                 float fieldOfView, float focalLength, bool leftHanded) {
  const float width = std::fabs(frame.x2 - frame.x1);
  float f = focalLength;
  // Example: focalLength 0, frame 800 wide and a 90-degree field of view give near 1, far 100000
  // and f 400.
  const float nearZ = f != 0 ? f / 100.0f : 1.0f;
  const float farZ = f != 0 ? f * 100.0f : (width > 100000.0f ? width : 100000.0f);
  if (f == 0) {
    f = width / 2;
    if (fieldOfView > 0) f = f / std::tan(fieldOfView * float(M_PI) / 180.0f / 2.0f);
  }
  if (eye) {
    // With f 400 the eye sits at z -400; right-handed it then looks along +z with up (0,-1,0).
    const float z = std::fmax(-farZ, -f);
    const Vec3 position{centerX, centerY, z};
    const Vec3 direction = Normalised(leftHanded ? Vec3{0, 0, -z} : Vec3{0, 0, z});
    const Vec3 up = leftHanded ? Vec3{0, 1, 0} : Vec3{0, -1, 0};
    MakeLookMatrix(eye, position, direction, up);
  }
  if (!projection) return;
  // Edges are relative to the centre with y flipped: x 0..800 centred at 400 gives l -400, r 400,
  // so m[0][0] is 1/400.
  const float l = frame.x1 - centerX, r = frame.x2 - centerX;
  const float b = centerY - frame.y2, t = centerY - frame.y1;
  float(*m)[4] = projection->M;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = 0;
  }
  if (fieldOfView <= 0) {
    m[0][0] = 2 / (r - l);
    m[1][1] = 2 / (t - b);
    m[0][3] = (l + r) / (l - r);
    m[1][3] = (b + t) / (b - t);
    m[3][3] = 1;
    // Depth runs from 0 at the near plane to 1 at the far one, as in the perspective branch.
    m[2][2] = leftHanded ? 1 / (farZ - nearZ) : 1 / (nearZ - farZ);
    m[2][3] = nearZ / (nearZ - farZ);
    return;
  }
  m[0][0] = 2 * f / (r - l);
  m[1][1] = 2 * f / (t - b);
  m[2][3] = nearZ * farZ / (nearZ - farZ);
  if (leftHanded) {
    m[0][2] = (l + r) / (l - r);
    m[1][2] = (b + t) / (b - t);
    m[2][2] = farZ / (farZ - nearZ);
    m[3][2] = 1;
  } else {
    m[0][2] = (l + r) / (r - l);
    m[1][2] = (b + t) / (t - b);
    m[2][2] = farZ / (nearZ - farZ);
    m[3][2] = -1;
  }
}

}  // namespace Calyxa::Orl
