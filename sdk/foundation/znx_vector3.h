#pragma once
// Three doubles: the value of the three-double property type (translations, Euler angles,
// scalings, colours without alpha).

struct ZnxVector3 {
  double mData[3] = {0.0, 0.0, 0.0};

  ZnxVector3() = default;
  ZnxVector3(double x, double y, double z) : mData{x, y, z} {}

  double& operator[](int i) { return mData[i]; }
  const double& operator[](int i) const { return mData[i]; }
  double* Data() { return mData; }
  const double* Data() const { return mData; }
  bool operator==(const ZnxVector3& o) const {
    return mData[0] == o.mData[0] && mData[1] == o.mData[1] && mData[2] == o.mData[2];
  }
  bool operator!=(const ZnxVector3& o) const { return !(*this == o); }
};
