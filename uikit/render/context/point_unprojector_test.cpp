// The 4x4 inverse, the point unprojector and the colour blend, against numpy and by hand.

#include "uikit/render/context/point_unprojector.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

namespace Calyxa::Render {
namespace {

// A right-handed perspective projection looking down -z.
Matrix4x4 Perspective(float fov, float aspect, float nearZ, float farZ) {
  Matrix4x4 p{};
  const float t = 1.0f / std::tan(fov / 2);
  p.M[0][0] = t / aspect;
  p.M[1][1] = t;
  p.M[2][2] = (farZ + nearZ) / (nearZ - farZ);
  p.M[2][3] = 2 * farZ * nearZ / (nearZ - farZ);
  p.M[3][2] = -1;
  return p;
}

// A rotation about x by `a`, then a move to (tx, ty, tz).
Matrix3x4 Placed(float a, float tx, float ty, float tz) {
  Matrix3x4 m;
  m.SetIdentity();
  m.M[1][1] = std::cos(a), m.M[1][2] = -std::sin(a);
  m.M[2][1] = std::sin(a), m.M[2][2] = std::cos(a);
  m.M[0][3] = tx, m.M[1][3] = ty, m.M[2][3] = tz;
  return m;
}

void List(std::ostream& o, const char* name, const float* f, int n) {
  o << ' ' << name << '=';
  for (int i = 0; i < n; ++i) o << (i ? "," : "") << f[i];
}

TEST(PointUnprojector, InverseUnprojectionAndBlendAgainstNumpy) {
  Calyxa::Testing::TestFolder folder("unprojector");
  const std::string cases = folder.PathOf("cases.txt");
  std::ofstream out(cases);
  out.precision(9);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-3, 3), angle(-1.2f, 1.2f), screen(-0.9f, 0.9f), unit(0, 1);
  for (int c = 0; c < 100; ++c) {
    Matrix4x4 m;
    for (auto& row : m.M) {
      for (float& v : row) v = any(rng);
    }
    if (c % 4 == 0) {
      // Near-singular: row 3 almost a sum of rows 0 and 1.
      for (int j = 0; j < 4; ++j) m.M[3][j] = m.M[0][j] + m.M[1][j] + 1e-3f * any(rng);
    }
    Matrix4x4 inverse;
    m.GetInverse(&inverse);
    out << "inverse";
    List(out, "m", &m.M[0][0], 16);
    List(out, "out", &inverse.M[0][0], 16);
    out << '\n';

    PointUnprojector u;
    u.Projection = Perspective(0.6f + unit(rng), 1.0f + unit(rng), 0.1f, 500.0f);
    u.View = Placed(angle(rng) * 0.3f, any(rng), any(rng), -20 - 10 * unit(rng));
    u.World = Placed(angle(rng), any(rng), any(rng), any(rng));
    u.ScreenX = screen(rng);
    u.ScreenY = screen(rng);
    float x = 0, y = 0;
    ASSERT_TRUE(u.GetLocalPoint(&x, &y));
    EXPECT_EQ(u.LastX, x);
    EXPECT_EQ(u.LastY, y);
    out << "unproject";
    List(out, "proj", &u.Projection.M[0][0], 16);
    List(out, "view", &u.View.M[0][0], 12);
    List(out, "world", &u.World.M[0][0], 12);
    const float s[2] = {u.ScreenX, u.ScreenY};
    List(out, "screen", s, 2);
    const float r[2] = {x, y};
    List(out, "out", r, 2);
    out << '\n';

    const uint32_t a = rng(), b = rng();
    const float t = unit(rng);
    out << "lerp a=" << a << " b=" << b << " t=" << t << " out=" << LerpColor(a, b, t) << '\n';
  }
  out.close();
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/unproject_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, cases});
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST(PointUnprojector, EdgeCases) {
  // A singular matrix inverts to the identity with its translation negated.
  Matrix4x4 singular{};
  singular.M[0][3] = 5, singular.M[1][3] = 6, singular.M[2][3] = 7;
  Matrix4x4 inverse;
  singular.GetInverse(&inverse);
  Matrix4x4 want;
  want.SetIdentity();
  want.M[0][3] = -5, want.M[1][3] = -6, want.M[2][3] = -7;
  EXPECT_EQ(inverse, want);
  inverse.SetInverse(inverse);
  EXPECT_EQ(inverse.M[0][3], 5.0f) << "inverting in place";

  // No screen point: nothing is computed and the outputs stay.
  PointUnprojector u;
  float x = 42, y = 43;
  EXPECT_FALSE(u.GetLocalPoint(&x, &y));
  EXPECT_EQ(x, 42);
  EXPECT_EQ(y, 43);

  // The object's plane turned edge-on to the eye (a quarter turn about x, 10 units ahead): the
  // ray through a point of the screen's middle row runs within the plane, never crossing it, and
  // the answer is the ray's near point: local (s * dx, 10 - s) at eye distance s, s small.
  u.Projection = Perspective(1.0f, 1.0f, 0.1f, 100.0f);
  u.View.SetIdentity();
  u.World.SetIdentity();
  u.World.M[1][1] = u.World.M[2][2] = 0;
  u.World.M[1][2] = -1, u.World.M[2][1] = 1;
  u.World.M[2][3] = -10;
  u.ScreenX = 0.25f;
  u.ScreenY = 0;
  ASSERT_TRUE(u.GetLocalPoint(&x, &y));
  const float dx = 0.25f * std::tan(0.5f);  // the ray's x per unit of eye distance
  EXPECT_NEAR(x, (10 - y) * dx, 1e-4) << "on the ray";
  EXPECT_GT(y, 9.0f) << "the near point, within one unit of the eye";
  EXPECT_LT(y, 10.0f);

  // Colour blends.
  EXPECT_EQ(LerpColor(0x00000000u, 0xFFFFFFFFu, 0.5f), 0x80808080u);
  EXPECT_EQ(LerpColor(0x11223344u, 0x55667788u, 0), 0x11223344u);
  EXPECT_EQ(LerpColor(0x11223344u, 0x55667788u, 1), 0x55667788u);
  EXPECT_EQ(LerpColor(0x00FF00FFu, 0xFF00FF00u, 2), 0xFF00FF00u) << "t past 1 holds each byte";
}

}  // namespace
}  // namespace Calyxa::Render
