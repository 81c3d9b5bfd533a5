#pragma once
// The movie's 3D viewing: the eye and projection matrices that display objects drawn in 3D use,
// and the look-at matrix they are built from.

#include "uikit/kernel/render_matrix.h"

namespace Calyxa::Orl {

// The last hit test's point in normalised device coordinates and the main timeline's own 3D
// matrices (identity when it has none), kept for unprojecting the mouse onto 3D objects.
struct View3DBlock {
  float NdcX = 0, NdcY = 0;
  Render::Matrix4x4 Projection{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  Render::Matrix3x4 View{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
};

struct Vec3 {
  float X, Y, Z;
};

// Rows (right, −right·eye), (up', −up'·eye), (direction, −direction·eye) with right = up ×
// direction (normalised) and up' = direction × right. False, with `out` untouched, when up and
// direction are (nearly) parallel or a vector is (nearly) zero.
bool MakeLookMatrix(Render::Matrix3x4* out, const Vec3& eye, const Vec3& direction, const Vec3& up);

// The eye and projection matrices for a frame rectangle (twips) seen from above `center`: the
// focal length 0 takes the one that shows the frame's width under the field of view (half the
// width without one); a field of view of 0 or less projects orthographically. `leftHanded` turns
// the z axis. Either output may be null.
void SetupView3D(Render::Matrix3x4* eye, Render::Matrix4x4* projection, const Render::RectF& frame, float centerX,
                 float centerY, float fieldOfView, float focalLength, bool leftHanded);

}  // namespace Calyxa::Orl
