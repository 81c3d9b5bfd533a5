/*
 * Reads and writes the per-axis minimum and maximum switches three at a time, and clamps a vector
 * against whichever switches are on. Apply looks only at the axis bits, never at the channel-wide
 * active flag.
 */
#include "sdk/animation/znx_limits.h"

void ZnxLimits::GetMinActive(bool& x, bool& y, bool& z) const {
  x = GetMinXActive();
  y = GetMinYActive();
  z = GetMinZActive();
}

void ZnxLimits::SetMinActive(bool x, bool y, bool z) {
  SetMinXActive(x);
  SetMinYActive(y);
  SetMinZActive(z);
}

void ZnxLimits::GetMaxActive(bool& x, bool& y, bool& z) const {
  x = GetMaxXActive();
  y = GetMaxYActive();
  z = GetMaxZActive();
}

void ZnxLimits::SetMaxActive(bool x, bool y, bool z) {
  SetMaxXActive(x);
  SetMaxYActive(y);
  SetMaxZActive(z);
}

ZnxVector3 ZnxLimits::Apply(const ZnxVector3& value) const {
  if (!IsAnyAxisActive()) return value;
  ZnxVector3 result = value;
  const uint8_t minBits[3] = {kMinX, kMinY, kMinZ};
  const uint8_t maxBits[3] = {kMaxX, kMaxY, kMaxZ};
  // The minimum is applied before the maximum on each axis. With min 5, max 3 and value 4, the
  // value is raised to 5 and then lowered to 3.
  for (int axis = 0; axis < 3; ++axis) {
    // Comparisons with a NaN are false, so a NaN is kept.
    if ((mFlags & minBits[axis]) && result[axis] < mMin[axis]) result[axis] = mMin[axis];
    if ((mFlags & maxBits[axis]) && result[axis] > mMax[axis]) result[axis] = mMax[axis];
  }
  return result;
}
