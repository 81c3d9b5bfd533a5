#pragma once
// The arithmetic behind flash.geom.Matrix3D, Utils3D and the display objects' 3D transforms, on
// plain doubles so that the natives, the tests and the fuzz target share it: 4 × 4 matrices row
// by row (m[4·r + c]; column vectors, translation in m[3], m[7], m[11], the perspective row in
// m[12..15]), the split of a matrix into translation, scale, skew, perspective and a rotation
// quaternion and back, the blend of two matrices and the turn of a matrix towards a point.
//
// Rotations take their cosine and sine in single precision, as the render core's matrices do.
// Degenerate input never crashes: a split that cannot be made says so, and the operations that
// rely on one leave their target unchanged.

#include "uikit/kernel/render_matrix.h"

#include <cstddef>

namespace Calyxa::Orl::AS3::Geom3D {

inline constexpr double kPi = 3.141592653589793;
// 2^-23: the float epsilon that marks a scale, a shear, a w or a perspective term as zero or one.
inline constexpr double kEps = 1.1920928955078125e-07;

struct Mat4 {
  double m[16];
};

struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
};

// What a decomposition yields. Skew: x is the xy shear, y the xz, z the yz.
struct Parts {
  double t[3] = {0, 0, 0};
  double s[3] = {1, 1, 1};
  double k[3] = {0, 0, 0};
  double p[4] = {0, 0, 0, 1};
  Quat q;
};

Mat4 Identity();
Mat4 Translation(double x, double y, double z);
Mat4 Scaling(double x, double y, double z);
// The rotation by `radians` about an axis taken as given (not normalised); a zero axis gives
// diag(c, c, c, 1).
Mat4 Rotation(double radians, double ax, double ay, double az);
// a × b; either may alias the result's source.
Mat4 Product(const Mat4& a, const Mat4& b);
Mat4 Transposed(const Mat4& a);
double Determinant(const Mat4& a);
// The inverse by cofactors; a matrix whose determinant is exactly 0 becomes the identity with
// its translation negated (NaN spreads through the cofactors).
void Invert(Mat4& a);
bool IsFinite(const Mat4& a);

// (m · (x, y, z, 1)) without the bottom row; `translate` false drops the translation.
void TransformPoint(const Mat4& a, const double in[3], double out[3], bool translate = true);

// False when the matrix cannot be split: a non-finite element, |m[15]| or a determinant too
// small, or a column of zero length. `out` is written only on success.
bool Decompose(const Mat4& a, Parts* out);
Mat4 Recompose(const Parts& parts);

// The shorter-arc spherical blend (linear for nearly equal rotations).
Quat Slerp(const Quat& q1, const Quat& q2, double t);
void Normalize(Quat& q);
Mat4 QuatMatrix(const Quat& q);
// The rotation taking direction f onto t (identity when they already agree).
Quat RotationBetween(const double f[3], const double t[3]);
Quat QuatProduct(const Quat& q, const Quat& p);
void Rotate(const Quat& q, const double v[3], double out[3]);

// X = blend of A and B by t (clamped to [0, 1]). False, X unchanged, when either has a
// non-finite element or cannot be split.
bool Blend(const Mat4& a, const Mat4& b, double t, Mat4* x);

// Turns m so that its local `at` faces pos and its local `up` leans towards −Y, keeping its
// position, scale and skew; pos is scaled by k first (20 for a display object's own matrix,
// whose translation is in twips). False, m unchanged, for degenerate input.
bool PointAt(Mat4& m, double k, const double pos[3], const double at[3], const double up[3]);

// Utils3D.projectVectors' arithmetic on n vertex values (whole triples and a last one that may
// be cut short, whose missing components keep the previous triple's for the depth and read 0 for
// the moved point): for triple k, t[k] = 1 / the depth term of the perspective row (1 when the
// row is negligible or the term near 0 or 1), and projected[2k], [2k + 1] = the moved point's x
// and y times t[k]. `projected` holds 2 · Triples(n) values; t[k] is stored at t[k · tStride].
inline size_t Triples(size_t n) { return n / 3 + (n % 3 != 0); }
void ProjectVertices(const Mat4& m, const double* v, size_t n, double* projected, double* t, size_t tStride = 1);

// The rotations about x, y and z (radians, single precision) of a render 3 × 4 matrix; each
// output is optional.
void EulerAngles(const Render::Matrix3x4& n, float* x, float* y, float* z);

}  // namespace Calyxa::Orl::AS3::Geom3D
