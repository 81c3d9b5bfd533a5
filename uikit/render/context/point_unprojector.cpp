#include "uikit/render/context/point_unprojector.h"

namespace Calyxa::Render {

bool PointUnprojector::GetLocalPoint(float* x, float* y) {
  if (ScreenX == kNoPoint || ScreenY == kNoPoint) return false;
  Projection.GetInverse(&InverseProjection);
  Matrix3x4 viewWorld;
  viewWorld.SetProduct(View, World);
  Matrix4x4 widened;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) widened.M[i][j] = viewWorld.M[i][j];
  }
  widened.M[3][0] = widened.M[3][1] = widened.M[3][2] = 0;
  widened.M[3][3] = 1;
  Matrix4x4 toLocal;
  widened.GetInverse(&toLocal);

  // Two points of the view ray through the screen point, at eye depths -0.5 and -100, in local
  // coordinates.
  float local[2][4];
  const float depths[2] = {-0.5f, -100.0f};
  for (int k = 0; k < 2; ++k) {
    const float* zRow = Projection.M[2];
    const float* wRow = Projection.M[3];
    const float z = zRow[2] * depths[k] + zRow[3];
    const float w = wRow[2] * depths[k] + wRow[3];
    float p[4];
    InverseProjection.Transform(p, ScreenX * w, ScreenY * w, z * w, w);
    // Under a perspective projection every such point lies on a ray from the eye, so scaling by
    // w keeps it on the ray.
    p[0] *= p[3];
    p[1] *= p[3];
    p[2] *= p[3];
    for (int i = 0; i < 3; ++i) {
      local[k][i] = toLocal.M[i][0] * p[0] + toLocal.M[i][1] * p[1] + toLocal.M[i][2] * p[2] + toLocal.M[i][3];
    }
  }
  const float dx = local[1][0] - local[0][0], dy = local[1][1] - local[0][1], dz = local[1][2] - local[0][2];
  const float k = dz != 0 ? -(local[0][2] / dz) : 0.0f;
  LastX = local[0][0] + k * dx;
  LastY = local[0][1] + k * dy;
  *x = LastX;
  *y = LastY;
  return true;
}

}  // namespace Calyxa::Render
