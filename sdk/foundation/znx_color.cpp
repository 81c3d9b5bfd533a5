/*
 * Stores colours as four doubles. Every constructor and assignment routes through Set, which
 * clamps each component into 0..1. IsValid checks that range again, and equality compares
 * components with a small tolerance.
 */
#include "sdk/foundation/znx_color.h"

#include <cmath>

namespace {
double Clamp01(double v) {
  // Both comparisons are false for NaN, so a NaN component is returned unchanged.
  if (v < 0.0) return 0.0;
  if (v > 1.0) return 1.0;
  return v;
}
}  // namespace

ZnxColor::ZnxColor(double red, double green, double blue, double alpha) {
  Set(red, green, blue, alpha);
}

ZnxColor::ZnxColor(const ZnxVector3& rgb, double alpha) { Set(rgb[0], rgb[1], rgb[2], alpha); }

ZnxColor::ZnxColor(const ZnxVector4& rgba) { Set(rgba[0], rgba[1], rgba[2], rgba[3]); }

ZnxColor& ZnxColor::operator=(const ZnxVector4& rgba) {
  Set(rgba[0], rgba[1], rgba[2], rgba[3]);
  return *this;
}

ZnxColor& ZnxColor::operator=(const ZnxVector3& rgb) {
  // The colour's current alpha, already clamped, is passed back through Set.
  Set(rgb[0], rgb[1], rgb[2], mData[3]);
  return *this;
}

void ZnxColor::Set(double red, double green, double blue, double alpha) {
  mData[0] = Clamp01(red);
  mData[1] = Clamp01(green);
  mData[2] = Clamp01(blue);
  mData[3] = Clamp01(alpha);
}

bool ZnxColor::IsValid() const {
  for (double c : mData) {
    // The condition is written negated so that a NaN component, which fails both comparisons,
    // makes the colour invalid.
    if (!(c >= 0.0 && c <= 1.0)) return false;
  }
  return true;
}

bool ZnxColor::operator==(const ZnxColor& other) const {
  for (int i = 0; i < 4; ++i) {
    // Components within 1e-6 count as equal: 0.5 and 0.5000005 match, while 0.5 and 0.500002 do
    // not.
    if (std::fabs(mData[i] - other.mData[i]) > 1e-6) return false;
  }
  return true;
}
