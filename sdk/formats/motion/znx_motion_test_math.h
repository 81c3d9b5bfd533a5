#pragma once
// An independent model for the motion tests: 3x3 rotations for column vectors, written out here
// rather than taken from the SDK, so that expected values do not come from the code under test.

#include <cmath>

struct TestRotation {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  // About axis 0 x, 1 y, 2 z by degrees.
  static TestRotation About(int axis, double degrees) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    TestRotation r;
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
  }
  // Euler XYZ (x applied first): Rz * Ry * Rx.
  static TestRotation EulerXYZ(double x, double y, double z) { return About(2, z) * About(1, y) * About(0, x); }

  TestRotation operator*(const TestRotation& b) const {
    TestRotation r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        r.m[i][j] = 0;
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * b.m[k][j];
      }
    return r;
  }
  void Apply(const double v[3], double out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  }
  double MaxDifference(const TestRotation& b) const {
    double d = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) d = std::fmax(d, std::fabs(m[i][j] - b.m[i][j]));
    return d;
  }
};
