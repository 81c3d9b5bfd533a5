#include <gtest/gtest.h>

#include "sdk/formats/dxf/znx_dxf_colours.h"

namespace {

void ExpectColour(const ZnxVector3& actual, const ZnxVector3& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "component " << i;
}

TEST(DxfColours, NumbersGivePaletteColours) {
  // By hand from the palette: standard colours, greys (n mod 10) * 0.134 + 0.33, and hues
  // whose odd numbers are tints (q/4 -> 0.5 + q/8) and whose last digit picks the shade.
  const struct {
    int32_t number;
    ZnxVector3 colour;
  } cases[] = {
      {1, {1, 0, 0}},        {5, {0, 0, 1}},        {7, {1, 1, 1}},           {8, {0.502, 0.502, 0.502}},
      {255, {1, 1, 1}},      {250, {0.33, 0.33, 0.33}}, {253, {0.732, 0.732, 0.732}},
      {10, {1, 0, 0}},       {11, {1, 0.5, 0.5}},   {12, {0.65, 0, 0}},       {50, {1, 1, 0}},
      {51, {1, 1, 0.5}},     {130, {0, 1, 1}},      {210, {1, 0, 1}},         {245, {0.5, 0.25, 0.3125}},
      // 98: green range, step 0 (A = 1, B = 0), even, shade 8 / 2 = 4 (0.15).
      {98, {0, 0.15, 0}},
      // 177: blue range, step 0, odd tint (1, 0.5 for B and red 0.5 + 0), shade 7 / 2 = 3 (0.3).
      {177, {0.15, 0.15, 0.3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    ZnxVector3 colour(0, 0, 0);
    ZnxDxfColours::ColourFromNumber(c.number, colour);
    ExpectColour(colour, c.colour);
  }
}

TEST(DxfColours, NumbersOutsideThePaletteLeaveTheColour) {
  for (int32_t number : {0, 256, -1, -250, 1000, INT32_MIN, INT32_MAX}) {
    ZnxVector3 colour(0.25, 0.5, 0.75);
    ZnxDxfColours::ColourFromNumber(number, colour);
    EXPECT_EQ(colour, ZnxVector3(0.25, 0.5, 0.75)) << number;
  }
}

TEST(DxfColours, NearestNumbers) {
  const struct {
    ZnxVector3 colour;
    int32_t number;
  } cases[] = {
      {{0.5, 0.5, 0.5}, 251},  // grey: average 0.5
      {{0.2, 0, 0}, 18},       // red below every threshold, darkest shade
      {{1, 0.5, 0}, 30},       // t = 0.5 lies above 3/8, not above 5/8
      {{1, 0, 0.0001}, 10},    // near red but not exactly red: no standard colour
      {{1, 0, 0}, 1},          {{1, 1, 0}, 2}, {{0, 1, 0}, 3}, {{0, 1, 1}, 4}, {{0, 0, 1}, 5},
      {{1, 0, 1}, 6},          {{1, 1, 1}, 7}, {{0.502, 0.502, 0.502}, 8}, {{0.753, 0.753, 0.753}, 9},
      {{0, 0, 0}, 250},
      {{0.95, 0.95, 0.95}, 255},
      {{0, 0.5, 0.45}, 134},   // top green, mid blue: t = 0.9 > 7/8 (130), top 0.5 (shade 4)
      // Top red, mid blue: ratio 2/7, t = 6/7 above ratio + (1 - ratio) 5/8 (220), top 0.7
      // (shade 2), ratio above 0.2 (tint 1).
      {{0.7, 0.2, 0.6}, 223},
      {{-1, -1, -1}, 250},     // nothing brighter than black
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZnxDxfColours::NearestColourNumber(c.colour), c.number)
        << c.colour[0] << ", " << c.colour[1] << ", " << c.colour[2];
  }
}

}  // namespace
