#pragma once
// Euler rotation orders and the angle helpers that go with them. Orders 0 to 5 rotate about
// fixed axes in the order the name gives ("Euler XYZ": X first, then Y, then Z); order 6,
// "Spheric XYZ", is a quaternion-like form used by some older files.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxRotationOrder {
 public:
  enum : int32_t {
    eEulerXYZ = 0,
    eEulerXZY = 1,
    eEulerYZX = 2,
    eEulerYXZ = 3,
    eEulerZXY = 4,
    eEulerZYX = 5,
    eSphericXYZ = 6,
  };

  // The value is kept as given; only SetOrder restricts it.
  explicit ZnxRotationOrder(int32_t order = eEulerXYZ) : mOrder(order) {}

  int32_t GetOrder() const { return mOrder; }
  // Orders 0 to 5 are kept; any other value, spheric included, is stored as 0.
  void SetOrder(int32_t order) { mOrder = (order >= 0 && order <= 5) ? order : 0; }

  // The rotation of three angles in degrees, indexed X, Y, Z, whatever the order.
  void AnglesToMatrix(const ZnxVector4& angles, ZnxAffineMatrix& matrix) const;
  void MatrixToAngles(const ZnxAffineMatrix& matrix, ZnxVector4& angles) const;
  // The angles of the same rotation closest to the reference; true when the flipped form
  // (first and third axes turned half a turn) was taken.
  bool NearestEquivalentAngles(ZnxVector4& out, const ZnxVector4& angles,
                               const ZnxVector4& reference) const;

  // The axes (0 X, 1 Y, 2 Z) of an order in the order they apply; null outside 0 to 5.
  static const int32_t* GetAxes(int32_t order);

 private:
  int32_t mOrder;
};

// NearestEquivalentAngles with an explicit axis row; false, writing nothing, for a null row.
bool NearestEquivalentAnglesByAxes(ZnxVector4& out, const ZnxVector4& angles,
                                      const ZnxVector4& reference, const int32_t* axes);
bool NearestEquivalentAnglesXYZ(ZnxVector4& out, const ZnxVector4& angles,
                                   const ZnxVector4& reference);
// angle + 360 k, with k the whole number of turns closest to (reference - angle) / 360.
double NearestEquivalentAngle(double angle, double reference);
// The angle brought into [0, 360).
double WrapAngle360(double angle);
// The inverse of the upper-left 3x3 part; out is left as it was when that part is singular.
void Invert3x3(ZnxAffineMatrix& out, const ZnxAffineMatrix& matrix);
