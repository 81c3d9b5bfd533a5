/*
 * Matrix helpers for rendering. A 2x4 matrix holds a 2D affine map as rows of x and y
 * coefficients, a z column that 2D products set to zero, and a translation; 3x4 and 4x4 extend
 * this to 3D and projection, and Cxform holds per-channel multiply and add rows. Products are
 * built in a local before assignment, so an argument may be the matrix itself. Append and
 * SetToProduct(first, second) apply first and then second, while Prepend and the 3x4/4x4
 * SetProduct(a, b) apply b and then a. When the determinant is zero, the inverses fall back to
 * undoing only the translation.
 */
#include "uikit/kernel/render_matrix.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

// Bounds of the corners (x1, y1), (x2, y2), (x2, y1), (x1, y2) under the linear part given by
// its two rows, plus the translation.
void EncloseCorners(RectF* out, const RectF& in, const float* row0, const float* row1) {
  // The four corners are paired index by index, so each rectangle corner goes through the map
  // once; column 2 is skipped, which treats the input as lying at z = 0.
  const float xs[4] = {in.x1, in.x2, in.x2, in.x1};
  const float ys[4] = {in.y1, in.y2, in.y1, in.y2};
  float px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    px[i] = row0[0] * xs[i] + row0[1] * ys[i] + row0[3];
    py[i] = row1[0] * xs[i] + row1[1] * ys[i] + row1[3];
  }
  // Under rotation any corner can be extreme, so the bounds take all four: {0,0,1,1} under a
  // quarter turn, (x, y) to (-y, x), gives x from -1 to 0 and y from 0 to 1.
  out->x1 = std::min(std::min(px[0], px[1]), std::min(px[2], px[3]));
  out->x2 = std::max(std::max(px[0], px[1]), std::max(px[2], px[3]));
  out->y1 = std::min(std::min(py[0], py[1]), std::min(py[2], py[3]));
  out->y2 = std::max(std::max(py[0], py[1]), std::max(py[2], py[3]));
}

}  // namespace

// Plain min/max: an empty rectangle is not special, so a {0,0,0,0} operand pulls the bounds out to
// the origin.
void RectF::Union(const RectF& r) {
  x1 = std::min(x1, r.x1);
  y1 = std::min(y1, r.y1);
  x2 = std::max(x2, r.x2);
  y2 = std::max(y2, r.y2);
}

void RectF::Intersect(const RectF& r) {
  // Touching edges count as overlap and give a zero-width or zero-height result, while a disjoint
  // pair collapses to {0,0,0,0}. Example: {0,0,10,10} with {5,5,20,20} gives {5,5,10,10}.
  if (r.y1 <= y2 && r.y2 >= y1 && r.x2 >= x1 && r.x1 <= x2) {
    x1 = std::fmax(x1, r.x1);
    y1 = std::fmax(y1, r.y1);
    x2 = std::fmin(x2, r.x2);
    y2 = std::fmin(y2, r.y2);
  } else {
    *this = RectF{0, 0, 0, 0};
  }
}

// The inverse is rebuilt on every call; a singular matrix gets SetInverse's fallback, so the point
// is only moved back by the translation.
void Matrix2x4::TransformByInverse(float out[2], float x, float y) const {
  Matrix2x4 inverse;
  inverse.SetInverse(*this);
  out[0] = inverse.M[0][0] * x + inverse.M[0][1] * y + inverse.M[0][3];
  out[1] = inverse.M[1][0] * x + inverse.M[1][1] * y + inverse.M[1][3];
}

void Matrix2x4::SetIdentity() {
  for (auto& row : M) row[0] = row[1] = row[2] = row[3] = 0;
  M[0][0] = M[1][1] = 1;
}

// The length of the image of the unit x vector (column 0), so rotation leaves it unchanged: a
// scale of 2 turned a quarter turn has M[1][0] = 2 and gives 2.
float Matrix2x4::GetXScale() const { return std::sqrt(M[0][0] * M[0][0] + M[1][0] * M[1][0]); }
float Matrix2x4::GetYScale() const { return std::sqrt(M[0][1] * M[0][1] + M[1][1] * M[1][1]); }

// The result maps p to this(m(p)), so m acts first. The linear parts multiply as this·m, and the
// translation is this's linear part applied to m's translation plus this's own.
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

Matrix2x4& Matrix2x4::Append(const Matrix2x4& m) {
  SetToProduct(*this, m);
  return *this;
}

// The result maps p to second(first(p)), with the z column zeroed. Example: first translating by
// (1, 0) and second scaling x by 2 gives x' = 2x + 2.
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

// Applies first, then second, then third: the last two are joined into outer before first is put
// in front.
void Matrix2x4::SetToProduct3(const Matrix2x4& first, const Matrix2x4& second, const Matrix2x4& third) {
  Matrix2x4 outer;
  outer.SetToProduct(second, third);
  SetToProduct(first, outer);
}

// Scales whole rows, translation included, so the scaling acts after the existing map: a
// translation of (5, 0) with a = 2 becomes (10, 0).
void Matrix2x4::AppendScaling(float a, float b) {
  for (float& v : M[0]) v *= a;
  for (float& v : M[1]) v *= b;
}

// Every input is copied into a local before any write, so m may be this matrix. Example: scale 2
// with translation (4, 6) has det 4 and gives scale 0.5 with translation (-2, -3), which sends (6,
// 8) back to (1, 1).
void Matrix2x4::SetInverse(const Matrix2x4& m) {
  const float sx = m.M[0][0], shx = m.M[0][1], tx = m.M[0][3];
  const float shy = m.M[1][0], sy = m.M[1][1], ty = m.M[1][3];
  const float det = sy * sx - shx * shy;
  // A singular map has no inverse, so the result is the identity that undoes only the translation.
  if (det == 0.0f) {
    SetIdentity();
    M[0][3] = -tx;
    M[1][3] = -ty;
    return;
  }
  const float r = 1.0f / det;
  M[0][0] = sy * r;
  M[1][1] = sx * r;
  M[0][1] = -(r * shx);
  M[1][0] = -(r * shy);
  M[0][3] = -(tx * M[0][0] + ty * M[0][1]);
  M[1][3] = -(ty * M[1][1] + tx * M[1][0]);
}

void Matrix2x4::EncloseTransform(RectF* out, const RectF& in) const { EncloseCorners(out, in, M[0], M[1]); }

// Exact float comparison of all eight entries, so a NaN entry never compares equal.
bool Matrix2x4::operator==(const Matrix2x4& o) const {
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (!(M[i][j] == o.M[i][j])) return false;
    }
  }
  return true;
}

bool Cxform::operator==(const Cxform& o) const {
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 4; ++i) {
      if (!(M[r][i] == o.M[r][i])) return false;
    }
  }
  return true;
}

// The result applies a and then b per channel: mult is the product of the two, and add is a's add
// scaled by b's mult plus b's add. Example: a = (×0.5, +10) and b = (×2, +1) give (×1, +21).
void Cxform::SetToAppend(const Cxform& a, const Cxform& b) {
  Cxform r;
  for (int i = 0; i < 4; ++i) {
    r.M[Mult][i] = a.M[Mult][i] * b.M[Mult][i];
    r.M[Add][i] = b.M[Add][i] + a.M[Add][i] * b.M[Mult][i];
  }
  *this = r;
}

void Matrix3x4::SetIdentity() {
  for (auto& row : M) row[0] = row[1] = row[2] = row[3] = 0;
  M[0][0] = M[1][1] = M[2][2] = 1;
}

// The result maps p to a(b(p)). The 3x3 parts multiply as a·b, column 3 gets a's 3x3 part applied
// to b's translation (the j = 3 pass of the loop), and a's own translation is added after.
void Matrix3x4::SetProduct(const Matrix3x4& a, const Matrix3x4& b) {
  Matrix3x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = a.M[i][0] * b.M[0][j] + a.M[i][1] * b.M[1][j] + a.M[i][2] * b.M[2][j];
    r.M[i][3] += a.M[i][3];
  }
  *this = r;
}

// SetProduct builds the product aside before it writes, so m may be this matrix.
void Matrix3x4::Prepend(const Matrix3x4& m) { SetProduct(*this, m); }

void Matrix3x4::EncloseTransform(RectF* out, const RectF& in) const { EncloseCorners(out, in, M[0], M[1]); }

void Matrix3x4::GetInverse(Matrix3x4* out) const {
  const auto& m = M;
  // Cofactors of the 3x3 part, which are the inverse's rows times the determinant.
  float c[3][3];
  c[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  c[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  c[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  c[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  c[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  c[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  c[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  c[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  c[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  // The determinant by expansion along row 0 of m, whose cofactors sit in column 0 of c.
  const float det = m[0][0] * c[0][0] + m[0][1] * c[1][0] + m[0][2] * c[2][0];
  Matrix3x4 r;
  // Same fallback as the 2D inverse: the identity that only negates the translation.
  if (det == 0) {
    r.SetIdentity();
    for (int i = 0; i < 3; ++i) r.M[i][3] = -m[i][3];
  } else {
    const float inv = 1.0f / det;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) r.M[i][j] = c[i][j] * inv;
    }
    // The inverse translation is minus the inverse 3x3 part applied to the original translation.
    for (int i = 0; i < 3; ++i) r.M[i][3] = -(r.M[i][0] * m[0][3] + r.M[i][1] * m[1][3] + r.M[i][2] * m[2][3]);
  }
  *out = r;
}

// Treats b as a 3x4 whose third row is (0, 0, 1, 0), so b acts first and then a. The two added
// terms are a's z column times that 1 and a's translation.
void Matrix3x4::SetProductWith2D(const Matrix3x4& a, const Matrix2x4& b) {
  Matrix3x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = a.M[i][0] * b.M[0][j] + a.M[i][1] * b.M[1][j];
    r.M[i][2] += a.M[i][2];
    r.M[i][3] += a.M[i][3];
  }
  *this = r;
}

// Treats m as a 3x4 whose third row is (0, 0, 1, 0), so p acts first and then m; row 2 is
// therefore p's own, and only rows 0 and 1 mix.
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

void Matrix4x4::SetProduct(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = a.M[i][0] * b.M[0][j] + a.M[i][1] * b.M[1][j] + a.M[i][2] * b.M[2][j] + a.M[i][3] * b.M[3][j];
  }
  *this = r;
}

// b counts as a 4x4 with last row (0, 0, 0, 1), so only the column-3 sum gains a's fourth column.
void Matrix4x4::SetProduct(const Matrix4x4& a, const Matrix3x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = a.M[i][0] * b.M[0][j] + a.M[i][1] * b.M[1][j] + a.M[i][2] * b.M[2][j];
    r.M[i][3] += a.M[i][3];
  }
  *this = r;
}

// m counts as a 4x4 whose rows 2 and 3 are those of the identity, so those rows of the product are
// b's own.
void Matrix4x4::SetProduct(const Matrix2x4& m, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = m.M[i][0] * b.M[0][j] + m.M[i][1] * b.M[1][j] + m.M[i][2] * b.M[2][j] + m.M[i][3] * b.M[3][j];
  }
  for (int i = 2; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.M[i][j] = b.M[i][j];
  }
  *this = r;
}

// z and w pass through unchanged, because rows 2 and 3 stay identity.
void Matrix4x4::SetFrom2D(const Matrix2x4& m) {
  SetIdentity();
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) M[i][j] = m.M[i][j];
  }
}

namespace {

// The point (x, y, 0, 1) under m, divided by its w.
void Project(const Matrix4x4& m, float x, float y, float* px, float* py) {
  // The perspective divide uses w from row 3 with z = 0; a matrix made by SetFrom2D has w = 1 and
  // leaves the affine result.
  const float w = m.M[3][0] * x + m.M[3][1] * y + m.M[3][3];
  *px = (m.M[0][0] * x + m.M[0][1] * y + m.M[0][3]) / w;
  *py = (m.M[1][0] * x + m.M[1][1] * y + m.M[1][3]) / w;
}

}  // namespace

void Matrix4x4::EncloseTransform(RectF* out, const RectF& in) const {
  // The corners come in a different order from EncloseCorners, which does not change the bounds;
  // each corner is divided by its own w first.
  const float xs[4] = {in.x1, in.x2, in.x2, in.x1};
  const float ys[4] = {in.y1, in.y1, in.y2, in.y2};
  float px[4], py[4];
  for (int i = 0; i < 4; ++i) Project(*this, xs[i], ys[i], &px[i], &py[i]);
  out->x1 = std::min(std::min(px[0], px[1]), std::min(px[2], px[3]));
  out->x2 = std::max(std::max(px[0], px[1]), std::max(px[2], px[3]));
  out->y1 = std::min(std::min(py[0], py[1]), std::min(py[2], py[3]));
  out->y2 = std::max(std::max(py[0], py[1]), std::max(py[2], py[3]));
}

// Maps projected corners from the -1..1 range to pixels with y flipped: nx = 0, ny = 0 in an 800
// by 600 viewport gives (400, 300), and ny = 1 gives row 0. Only (x1,y1), (x2,y1) and (x2,y2) are
// written, and the last pair is zeroed.
void Matrix4x4::ProjectToViewport(float out[8], const RectF& in, float width, float height) const {
  const float xs[3] = {in.x1, in.x2, in.x2};
  const float ys[3] = {in.y1, in.y1, in.y2};
  for (int i = 0; i < 3; ++i) {
    float nx, ny;
    Project(*this, xs[i], ys[i], &nx, &ny);
    out[2 * i] = (nx + 1) * width * 0.5f;
    out[2 * i + 1] = (1 - ny) * height * 0.5f;
  }
  out[6] = out[7] = 0;
}

void Matrix4x4::GetInverse(Matrix4x4* out) const {
  const float* m = &M[0][0];
  // The adjugate, row by row: inv[i][j] is the cofactor of m[j][i].
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // The determinant by expansion along row 0, against the cofactors held in inv[0], inv[4], inv[8]
  // and inv[12].
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  Matrix4x4 r;
  // Same fallback as the smaller inverses: the identity with rows 0 to 2 of column 3 negated.
  if (det == 0) {
    r.SetIdentity();
    for (int i = 0; i < 3; ++i) r.M[i][3] = -M[i][3];
  } else {
    const float scale = 1.0f / det;
    // Every adjugate entry is scaled by 1/det, the last row included, so a projective inverse
    // keeps its w row.
    for (int i = 0; i < 16; ++i) (&r.M[0][0])[i] = inv[i] * scale;
  }
  *out = r;
}

// Interpolates each of the four bytes separately, rounding by adding 0.5 before truncation.
// Example: a channel going from 0 to 255 at t = 0.5 gives 127.5 + 0.5 = 128.
uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (unsigned shift = 0; shift < 32; shift += 8) {
    const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
    const float v = (cb - ca) * t + ca + 0.5f;
    // A t outside 0..1 (or NaN) would leave the byte: the channel is held to it.
    const uint32_t c = v >= 255.0f ? 255u : v > 0.0f ? uint32_t(v) : 0u;
    out |= c << shift;
  }
  return out;
}

// The plain product M·(x, y, z, w) with no division by w, unlike Project.
void Matrix4x4::Transform(float out[4], float x, float y, float z, float w) const {
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = M[i][0] * x + M[i][1] * y + M[i][2] * z + M[i][3] * w;
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (!(M[i][j] == o.M[i][j])) return false;
    }
  }
  return true;
}

}  // namespace Calyxa::Render

namespace Calyxa::Render {

// The rotation acts after the existing map, since SetToProduct puts *this first. (1, 0) maps to
// (cos, sin), so a quarter turn sends it to (0, 1).
void Matrix2x4::AppendRotation(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Matrix2x4 r;
  r.SetIdentity();
  r.M[0][0] = c;
  r.M[0][1] = -s;
  r.M[1][0] = s;
  r.M[1][1] = c;
  SetToProduct(*this, r);
}

// Each array holds three points as x0, y0, x1, y1, x2, y2. corners builds the map from the unit
// triangle (0,0), (1,0), (0,1) onto t, so inverting a's map and following it with b's maps
// triangle a onto b point for point. A degenerate a gets SetInverse's translation-only fallback.
void Matrix2x4::SetTriangleMap(const float a[6], const float b[6]) {
  auto corners = [](Matrix2x4& m, const float t[6]) {
    m.M[0][0] = t[2] - t[0];
    m.M[0][1] = t[4] - t[0];
    m.M[0][2] = 0;
    m.M[0][3] = t[0];
    m.M[1][0] = t[3] - t[1];
    m.M[1][1] = t[5] - t[1];
    m.M[1][2] = 0;
    m.M[1][3] = t[1];
  };
  Matrix2x4 ma, mb, inverse;
  corners(ma, a);
  corners(mb, b);
  inverse.SetInverse(ma);
  SetToProduct(inverse, mb);
}

// Splits the linear part into sx (the length of the x column), h (the height of the parallelogram
// above that column) and s (the y column's projection onto it). out[2] is 1 without shear, above 1
// for s > 0 and below 1 for s < 0. Example: a = b = d = 1 with c = 0 gives sx = 1, sy = √2, h = 1,
// s = 1 and out[2] = 2.
bool Matrix2x4::GetKeyScale(float out[3], Matrix2x4* canonical) const {
  const float a = M[0][0], b = M[0][1], c = M[1][0], d = M[1][1];
  const float sx2 = a * a + c * c, sy2 = b * b + d * d;
  if (sx2 == 0.0f || sy2 == 0.0f) return false;
  const float sx = std::sqrt(sx2), sy = std::sqrt(sy2);
  const float h = std::fabs(a * d - b * c) / sx;
  // Also rejects NaN, since !(h >= 1e-8f) is true for it; a near-flat map would make s / h blow
  // up.
  if (!(h >= 1e-8f)) return false;
  const float s = (a * b + c * d) / sx;
  out[0] = sx;
  out[1] = sy;
  out[2] = s >= 0.0f ? s / h + 1.0f : h / (h - s);
  if (canonical) {
    const float from[6] = {0, 0, 1, 0, 1, 1};
    // The canonical linear part is [[sx, s], [0, h]]: the same lengths and shear with the rotation
    // removed, since (1, 0) goes to (sx, 0) and (0, 1) to (s, h).
    const float to[6] = {0, 0, sx, 0, sx + s, h};
    canonical->SetTriangleMap(from, to);
    // Probes the canonical map along four directions and keeps the one with the longest image. The
    // vertical probe is 1.05 long, so it wins unless another image is more than 5% longer, and
    // ties keep the earlier probe.
    const float directions[4][2] = {{0, 1.05f}, {1, 0}, {0.70710677f, 0.70710677f}, {-0.70710677f, 0.70710677f}};
    float bestX = 0, bestY = 0, best = -1.0f;
    for (const auto& dir : directions) {
      const float x = canonical->M[0][0] * dir[0] + canonical->M[0][1] * dir[1];
      const float y = canonical->M[1][0] * dir[0] + canonical->M[1][1] * dir[1];
      const float length = x * x + y * y;
      if (length > best) {
        best = length;
        bestX = x;
        bestY = y;
      }
    }
    // Turns the chosen image to angle π/2, so that it points along +y.
    canonical->AppendRotation(1.5707964f - std::atan2(bestY, bestX));
  }
  return true;
}

}  // namespace Calyxa::Render
