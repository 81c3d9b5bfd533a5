/*
 * Tests identity and comparison, the order and arithmetic of composition, and the scaling of add
 * terms from 0..255 to 0..1.
 */
#include "uikit/render/context/cxform.h"

#include <gtest/gtest.h>

#include <limits>

namespace Calyxa::Render {
namespace {

// Builds a transform from four multipliers, then four add terms, each row in R, G, B, A order.
Cxform Make(float rm, float gm, float bm, float am, float ra, float ga, float ba, float aa) {
  Cxform c;
  const float v[2][4] = {{rm, gm, bm, am}, {ra, ga, ba, aa}};
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 4; ++i) c.M[r][i] = v[r][i];
  }
  return c;
}

TEST(Cxform, IdentityAndComparison) {
  Cxform id;
  EXPECT_TRUE(id.IsIdentity());
  EXPECT_FALSE(Make(1, 1, 1, 1, 0, 0, 0.5f, 0).IsIdentity());
  EXPECT_TRUE(id == Make(1, 1, 1, 1, 0, 0, 0, 0));
  Cxform nan;
  nan.M[Cxform::Add][2] = std::numeric_limits<float>::quiet_NaN();
  // A NaN compares unequal even to itself, so a transform holding one is not equal to itself.
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != id);
}

TEST(Cxform, AppendAppliesTheArgumentAfter) {
  Cxform halfAlpha = Make(1, 1, 1, 0.5f, 0, 0, 0, 0);
  Cxform twice = halfAlpha;
  twice.Append(halfAlpha);
  EXPECT_EQ(twice.M[Cxform::Mult][3], 0.25f);
  // The first transform's add is scaled by the second's multiply; the second's add stays.
  const Cxform first = Make(2, 1, 1, 1, 0.1f, 0.2f, 0, 0);
  const Cxform second = Make(0.5f, 3, 1, 1, 0.25f, 0, 0.5f, 0);
  Cxform c = first;
  c.Append(second);
  // Red: 0.1 * 0.5 + 0.25 = 0.3. Green's add of 0.2 is tripled to 0.6. Blue keeps the second add
  // of 0.5.
  EXPECT_EQ(c, Make(1, 3, 1, 1, 0.1f * 0.5f + 0.25f, 0.2f * 3, 0.5f, 0));
  // The same against mapping a colour twice.
  const float colour = 0.3f;
  // 0.3 through both gives (0.6 + 0.1) * 0.5 + 0.25 = 0.6. The composed red channel gives the same
  // value as 0.3 * 1 + 0.3.
  const float viaBoth = (colour * 2 + 0.1f) * 0.5f + 0.25f;
  EXPECT_FLOAT_EQ(colour * c.M[Cxform::Mult][0] + c.M[Cxform::Add][0], viaBoth);
  Cxform d;
  d.SetToAppend(first, second);
  EXPECT_EQ(d, c);
}

TEST(Cxform, NormalizeAddTurns255IntoOne) {
  Cxform c = Make(1, 1, 1, 1, 255, 0, 51, -255);
  c.NormalizeAdd();
  EXPECT_FLOAT_EQ(c.M[Cxform::Add][0], 1);
  EXPECT_FLOAT_EQ(c.M[Cxform::Add][2], 0.2f);
  EXPECT_FLOAT_EQ(c.M[Cxform::Add][3], -1);
  EXPECT_EQ(c.M[Cxform::Mult][0], 1);
}

}  // namespace
}  // namespace Calyxa::Render
