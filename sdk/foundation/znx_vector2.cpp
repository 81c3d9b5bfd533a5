/*
 * Out-of-line ZnxVector2 members: length through a square root, normalizing in place, and
 * per-component tests of bit patterns and finiteness.
 */
#include "sdk/foundation/znx_vector2.h"

#include <cmath>
#include <cstring>

double ZnxVector2::Length() const { return std::sqrt(SquareLength()); }

double ZnxVector2::Normalize() {
  double len = Length();
  mData[0] /= len;
  mData[1] /= len;
  return len;
}

bool ZnxVector2::IsZero(int n) const {
  static const double kZero[2] = {0.0, 0.0};
  if (n < 1) n = 1;
  if (n > 2) n = 2;
  return std::memcmp(mData, kZero, n * sizeof(double)) == 0;
}

void ZnxVector2::ClearNonFinite() {
  for (double& c : mData) {
    // Anything beyond the largest finite double in magnitude, meaning an infinity, and any NaN are
    // reset to 0.0.
    if (std::isnan(c) || c > 1.7976931348623157e308 || c < -1.7976931348623157e308) c = 0.0;
  }
}
