#pragma once
// Red, green, blue, alpha as doubles; every constructor and setter clamps to 0..1 (NaN passes
// through unchanged and makes the colour invalid).

#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxColor {
 public:
  ZnxColor() = default;
  ZnxColor(double red, double green, double blue, double alpha = 1.0);
  ZnxColor(const ZnxVector3& rgb, double alpha);
  explicit ZnxColor(const ZnxVector4& rgba);
  ZnxColor(const ZnxColor&) = default;
  ZnxColor& operator=(const ZnxColor&) = default;
  ZnxColor& operator=(const ZnxVector4& rgba);
  // Keeps the colour's own alpha.
  ZnxColor& operator=(const ZnxVector3& rgb);

  void Set(double red, double green, double blue, double alpha = 1.0);
  bool IsValid() const;
  double& At(int i) { return mData[i]; }
  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }
  double* Data() { return mData; }
  const double* Data() const { return mData; }

  // Each component within 1e-6.
  bool operator==(const ZnxColor& other) const;
  bool operator!=(const ZnxColor& other) const { return !(*this == other); }

 private:
  double mData[4] = {1.0, 1.0, 1.0, 1.0};
};
