#include "uikit/kernel/render_matrix.h"

#include <cmath>

namespace Calyxa::Render {

void Matrix2x4::SetIdentity() {
  for (auto& row : M) row[0] = row[1] = row[2] = row[3] = 0;
  M[0][0] = M[1][1] = 1;
}

float Matrix2x4::GetXScale() const { return std::sqrt(M[0][0] * M[0][0] + M[1][0] * M[1][0]); }
float Matrix2x4::GetYScale() const { return std::sqrt(M[0][1] * M[0][1] + M[1][1] * M[1][1]); }

Matrix2x4& Matrix2x4::Prepend(const Matrix2x4& m) {
  Matrix2x4 r;
  for (int i = 0; i < 2; ++i) {
    const float a = M[i][0], b = M[i][1];
    r.M[i][0] = a * m.M[0][0] + b * m.M[1][0];
    r.M[i][1] = a * m.M[0][1] + b * m.M[1][1];
    r.M[i][2] = 0;
    r.M[i][3] = a * m.M[0][3] + b * m.M[1][3] + M[i][3];
  }
  *this = r;
  return *this;
}

void Matrix2x4::SetToProduct(const Matrix2x4& first, const Matrix2x4& second) {
  Matrix2x4 r;
  for (int i = 0; i < 2; ++i) {
    const float x = second.M[i][0], y = second.M[i][1];
    r.M[i][0] = x * first.M[0][0] + y * first.M[1][0];
    r.M[i][1] = x * first.M[0][1] + y * first.M[1][1];
    r.M[i][2] = 0;
    r.M[i][3] = x * first.M[0][3] + y * first.M[1][3] + second.M[i][3];
  }
  *this = r;
}

void Matrix2x4::SetToProduct3(const Matrix2x4& first, const Matrix2x4& second, const Matrix2x4& third) {
  Matrix2x4 outer;
  outer.SetToProduct(second, third);
  SetToProduct(first, outer);
}

void Matrix3x4::SetIdentity() {
  for (auto& row : M) row[0] = row[1] = row[2] = row[3] = 0;
  M[0][0] = M[1][1] = M[2][2] = 1;
}

void Matrix3x4::SetProductWith2D(const Matrix3x4& a, const Matrix2x4& b) {
  Matrix3x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = a.M[i][0] * b.M[0][j] + a.M[i][1] * b.M[1][j];
    r.M[i][2] += a.M[i][2];
    r.M[i][3] += a.M[i][3];
  }
  *this = r;
}

void Matrix3x4::SetProduct2DWith(const Matrix2x4& m, const Matrix3x4& p) {
  Matrix3x4 r;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = m.M[i][0] * p.M[0][j] + m.M[i][1] * p.M[1][j] + m.M[i][2] * p.M[2][j];
    r.M[i][3] += m.M[i][3];
  }
  for (int j = 0; j < 4; ++j) r.M[2][j] = p.M[2][j];
  *this = r;
}

void Matrix4x4::SetIdentity() {
  for (auto& row : M) row[0] = row[1] = row[2] = row[3] = 0;
  for (int i = 0; i < 4; ++i) M[i][i] = 1;
}

}  // namespace Calyxa::Render
