#pragma once
// Maps a point on the screen onto the local z = 0 plane of a display object shown with a 3D
// projection: display objects, text fields and the script geometry classes use it to take mouse
// positions into local coordinates.

#include "uikit/kernel/render_matrix.h"

namespace Calyxa::Render {

struct PointUnprojector {
  // The largest float in either screen coordinate marks that there is no point.
  static constexpr float kNoPoint = 3.4028235e38f;

  // The point in the projection's normalized coordinates.
  float ScreenX = kNoPoint, ScreenY = kNoPoint;
  // The result of the last mapping.
  float LastX = 0, LastY = 0;
  Matrix4x4 Projection;
  Matrix3x4 View;
  Matrix3x4 World;
  // Written on every mapping.
  Matrix4x4 InverseProjection;

  PointUnprojector() {
    Projection.SetIdentity();
    View.SetIdentity();
    World.SetIdentity();
    InverseProjection.SetIdentity();
  }

  // The screen point on the local plane, into *x and *y (and LastX, LastY). Without a screen
  // point nothing is computed, the outputs are left as they are and the answer is false. A view
  // ray parallel to the plane gives the near point's local x and y.
  bool GetLocalPoint(float* x, float* y);
};

}  // namespace Calyxa::Render
