#pragma once
// The geometry kernel's affine transform: twelve doubles in four columns of three, the
// images of the X, Y and Z axes (the linear part's columns) and then the translation.
// A point p maps to p.x X + p.y Y + p.z Z + T; a vector leaves T out.

#include "sdk/geometry/kernel/znx_geo_box.h"
#include "sdk/geometry/kernel/znx_geo_line.h"
#include "sdk/geometry/kernel/znx_geo_point.h"

// The same four vectors as a transform, kept as separate fields.
struct ZnxGeoFrame3 {
  ZnxGeoPoint3 origin;
  ZnxGeoPoint3 x{1.0, 0.0, 0.0};
  ZnxGeoPoint3 y{0.0, 1.0, 0.0};
  ZnxGeoPoint3 z{0.0, 0.0, 1.0};
};

class ZnxGeoAffine3x4 {
 public:
  // Entries 0-2 X axis image, 3-5 Y, 6-8 Z, 9-11 translation.
  double m[12];

  static ZnxGeoAffine3x4 Identity();
  static ZnxGeoAffine3x4 Zero();
  static ZnxGeoAffine3x4 UniformScale(double s);
  static ZnxGeoAffine3x4 FromFloats(const float values[12]);
  // A 4x4 stored as four rows of four with the translation in the fourth row: the first
  // three entries of each row become one column.
  static ZnxGeoAffine3x4 FromMatrix4x4(const double rows[16]);
  static ZnxGeoAffine3x4 FromFrame(const ZnxGeoPoint3& origin, const ZnxGeoPoint3& x, const ZnxGeoPoint3& y,
                                   const ZnxGeoPoint3& z);
  static ZnxGeoAffine3x4 FromFrame(const ZnxGeoFrame3& f) { return FromFrame(f.origin, f.x, f.y, f.z); }
  // Linear part v u^T (column j = u_j v), no translation.
  static ZnxGeoAffine3x4 OuterProduct(const ZnxGeoPoint3& u, const ZnxGeoPoint3& v);
  // Linear part M with M p = p x v, no translation.
  static ZnxGeoAffine3x4 CrossMatrix(const ZnxGeoPoint3& v);

  ZnxGeoPoint3 Column(int c) const { return {m[3 * c], m[3 * c + 1], m[3 * c + 2]}; }
  void SetColumn(int c, const ZnxGeoPoint3& v);
  // Linear part entry at row r, column c.
  double L(int r, int c) const { return m[3 * c + r]; }
  ZnxGeoFrame3 GetFrame() const { return {Column(3), Column(0), Column(1), Column(2)}; }
  ZnxGeoPoint3 GetTranslation() const { return Column(3); }

  static ZnxGeoAffine3x4 Add(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b);
  static ZnxGeoAffine3x4 Subtract(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b);
  static ZnxGeoAffine3x4 Scale(const ZnxGeoAffine3x4& a, double s);
  void AddInPlace(const ZnxGeoAffine3x4& b);
  void SubtractInPlace(const ZnxGeoAffine3x4& b);
  void ScaleInPlace(double s);

  // The target must be another object than the source; transforming an object onto itself
  // writes nothing.
  void TransformPoint(ZnxGeoPoint3& target, const ZnxGeoPoint3& source) const;
  void TransformVector(ZnxGeoPoint3& target, const ZnxGeoPoint3& source) const;
  void TransformHomogeneous(ZnxGeoPoint4& target, const ZnxGeoPoint4& source) const;
  void TransformLine(ZnxGeoRawLine3& target, const ZnxGeoRawLine3& source) const;
  void TransformLine(ZnxGeoLine3& target, const ZnxGeoLine3& source) const;
  void TransformPlane(ZnxGeoPlane3& target, const ZnxGeoPlane3& source) const;
  void TransformFrame(ZnxGeoPlaneFrame3& target, const ZnxGeoPlaneFrame3& source) const;
  void TransformBox(ZnxGeoBox3& target, const ZnxGeoBox3& source) const;
  // Ray form used by the SDK's operators: origin as a point, direction as a vector.
  void TransformRay(ZnxGeoRawLine3& target, const ZnxGeoRawLine3& source) const { TransformLine(target, source); }
  ZnxGeoPoint3 ApplyToPoint(const ZnxGeoPoint3& p) const;
  ZnxGeoPoint3 ApplyToVector(const ZnxGeoPoint3& v) const;

  // a o b: b applied first.
  static ZnxGeoAffine3x4 Compose(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b);
  // this := this o b.
  void PostMultiply(const ZnxGeoAffine3x4& b) { *this = Compose(*this, b); }
  // this := b o this.
  void PreMultiply(const ZnxGeoAffine3x4& b) { *this = Compose(b, *this); }

  // Local changes act in the transform's own frame, before the transform.
  void TranslateLocal(double dx, double dy, double dz);
  void TranslateLocal(const ZnxGeoPoint3& d) { TranslateLocal(d.x, d.y, d.z); }
  void ScaleLinear(double s);
  void ScaleAxes(double sx, double sy, double sz);
  void RotateLocalX(double angle);
  void RotateLocalY(double angle);
  void RotateLocalZ(double angle);
  void RotateAboutDirection(double angle, const ZnxGeoDirection3& axis);
  // The line stays fixed.
  void RotateAboutLine(double angle, const ZnxGeoLine3& line);
  void RotateOnto(const ZnxGeoDirection3& a, const ZnxGeoDirection3& b);
  void ReflectThrough(const ZnxGeoPlane3& plane);

  // Both fail (false, unchanged) on a linear part that is singular within 1e-12.
  bool InvertGaussJordan();
  bool InvertAdjugate();
  static ZnxGeoAffine3x4 Inverse(const ZnxGeoAffine3x4& a);
  // Transposes the linear part and clears the translation.
  void TransposeLinear();
  // Inverse transpose of the linear part; ok false (and the unchanged copy) when singular.
  static ZnxGeoAffine3x4 NormalMatrix(const ZnxGeoAffine3x4& a, bool* ok = nullptr);
  // As NormalMatrix, negated for a mirroring transform.
  static ZnxGeoAffine3x4 OrientedNormalMatrix(const ZnxGeoAffine3x4& a, bool* ok = nullptr);
  double Determinant() const;
  bool IsInvertible() const;
};

bool NearlyEqual(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b, double t);
bool Equal(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b);
inline bool NotEqual(const ZnxGeoAffine3x4& a, const ZnxGeoAffine3x4& b) { return !Equal(a, b); }

// The name under which the rest of the SDK knows the kernel's transform.
using ZnxAffine3x4 = ZnxGeoAffine3x4;
