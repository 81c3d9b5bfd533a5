/*
 * A two-double vector whose arithmetic works component by component, against either a scalar or
 * another vector. Each compound operator assigns the result of the matching binary operator.
 * Components default to zero through the member initializer, so the defaulted constructor gives
 * (0, 0). Equality uses plain == on each component, with no tolerance.
 */
#pragma once
// Two doubles: UV coordinates and the two-double property type. Unlike ZnxVector4 its
// equality is exact.

class ZnxVector2 {
 public:
  ZnxVector2() = default;
  ZnxVector2(double x, double y) : mData{x, y} {}
  ZnxVector2(const ZnxVector2&) = default;
  ZnxVector2& operator=(const ZnxVector2&) = default;

  void Set(double x, double y) {
    mData[0] = x;
    mData[1] = y;
  }
  double* Data() { return mData; }
  const double* Data() const { return mData; }
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }

  ZnxVector2 operator+(double s) const { return ZnxVector2(mData[0] + s, mData[1] + s); }
  ZnxVector2 operator-(double s) const { return ZnxVector2(mData[0] - s, mData[1] - s); }
  ZnxVector2 operator*(double s) const { return ZnxVector2(mData[0] * s, mData[1] * s); }
  ZnxVector2 operator/(double s) const { return ZnxVector2(mData[0] / s, mData[1] / s); }
  // The compound forms build a new vector and assign it back, so behaviour stays the same as the
  // binary forms.
  ZnxVector2& operator+=(double s) { return *this = *this + s; }
  ZnxVector2& operator-=(double s) { return *this = *this - s; }
  ZnxVector2& operator*=(double s) { return *this = *this * s; }
  ZnxVector2& operator/=(double s) { return *this = *this / s; }
  ZnxVector2 operator-() const { return ZnxVector2(-mData[0], -mData[1]); }
  ZnxVector2 operator+(const ZnxVector2& v) const {
    return ZnxVector2(mData[0] + v.mData[0], mData[1] + v.mData[1]);
  }
  ZnxVector2 operator-(const ZnxVector2& v) const {
    return ZnxVector2(mData[0] - v.mData[0], mData[1] - v.mData[1]);
  }
  // Multiplication and division of two vectors are per component, not a dot product: (3, 4) * (3,
  // 4) gives (9, 16).
  ZnxVector2 operator*(const ZnxVector2& v) const {
    return ZnxVector2(mData[0] * v.mData[0], mData[1] * v.mData[1]);
  }
  ZnxVector2 operator/(const ZnxVector2& v) const {
    return ZnxVector2(mData[0] / v.mData[0], mData[1] / v.mData[1]);
  }
  ZnxVector2& operator+=(const ZnxVector2& v) { return *this = *this + v; }
  ZnxVector2& operator-=(const ZnxVector2& v) { return *this = *this - v; }
  ZnxVector2& operator*=(const ZnxVector2& v) { return *this = *this * v; }
  ZnxVector2& operator/=(const ZnxVector2& v) { return *this = *this / v; }

  double DotProduct(const ZnxVector2& v) const {
    return mData[0] * v.mData[0] + mData[1] * v.mData[1];
  }
  double SquareLength() const { return DotProduct(*this); }
  double Length() const;
  double Distance(const ZnxVector2& v) const { return (*this - v).Length(); }
  // Returns the length; a zero vector gives NaN components.
  double Normalize();

  // Exact: 2 and 2.0000000001 differ, and a NaN component is never equal. 0.0 == -0.0 holds here
  // even though IsZero treats -0.0 as non-zero.
  bool operator==(const ZnxVector2& v) const {
    return mData[0] == v.mData[0] && mData[1] == v.mData[1];
  }
  bool operator!=(const ZnxVector2& v) const { return !(*this == v); }
  // The first n components (1 or 2, clamped) are positive zero bit patterns.
  bool IsZero(int n) const;
  void ClearNonFinite();

 private:
  double mData[2] = {0.0, 0.0};
};
