#include "sdk/formats/dxf/znx_dxf_colours.h"

#include <initializer_list>

namespace {

constexpr double kStandardColours[9][3] = {
    {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1},
    {0.502, 0.502, 0.502}, {0.753, 0.753, 0.753},
};

// Quarters of the leading and of the trailing component along the eight hue steps of a range.
constexpr int32_t kLeadingQuarters[8] = {4, 4, 4, 4, 4, 3, 2, 1};
constexpr int32_t kTrailingQuarters[8] = {0, 1, 2, 3, 4, 4, 4, 4};
constexpr double kShades[5] = {1.0, 0.65, 0.5, 0.3, 0.15};

// Odd numbers are the lighter tints: q quarters become 0.5 + q/8.
double Component(int32_t quarters, bool tint) {
  return tint ? 0.5 + quarters / 8.0 : quarters / 4.0;
}

enum Channel : int32_t { kRed = 0, kGreen = 1, kBlue = 2 };

// Hue base numbers by the largest and the middle component, one row per threshold (highest
// first) and a last row for a middle component below every threshold.
int32_t HueBase(Channel top, Channel mid, int32_t row) {
  static constexpr int32_t kRows[5][6] = {
      // red/green, red/blue, green/red, green/blue, blue/red, blue/green
      {50, 210, 50, 130, 210, 130},
      {40, 220, 60, 120, 200, 140},
      {30, 230, 70, 110, 190, 150},
      {20, 240, 80, 100, 180, 160},
      {10, 10, 90, 90, 170, 170},
  };
  int32_t column = 0;
  if (top == kRed) column = mid == kGreen ? 0 : 1;
  if (top == kGreen) column = mid == kRed ? 2 : 3;
  if (top == kBlue) column = mid == kRed ? 4 : 5;
  return kRows[row][column];
}

}  // namespace

void ZnxDxfColours::ColourFromNumber(int32_t number, ZnxVector3& colour) {
  if (number >= 1 && number <= 9) {
    for (int i = 0; i < 3; ++i) colour[i] = kStandardColours[number - 1][i];
    return;
  }
  if (number >= 250 && number <= 255) {
    const double grey = (number % 10) * 0.134 + 0.33;
    colour = ZnxVector3(grey, grey, grey);
    return;
  }
  if (number < 10 || number > 249) return;
  const int32_t range = (number - 10) / 80;
  const int32_t step = ((number - 10) % 80) / 10;
  const bool tint = number % 2 == 1;
  const double leading = Component(kLeadingQuarters[step], tint);
  const double trailing = Component(kTrailingQuarters[step], tint);
  const double rest = Component(0, tint);
  ZnxVector3 hue;
  if (range == 0) hue = ZnxVector3(leading, trailing, rest);
  if (range == 1) hue = ZnxVector3(rest, leading, trailing);
  if (range == 2) hue = ZnxVector3(trailing, rest, leading);
  const double shade = kShades[(number % 10) / 2];
  colour = ZnxVector3(hue[0] * shade, hue[1] * shade, hue[2] * shade);
}

int32_t ZnxDxfColours::NearestColourNumber(const ZnxVector3& colour) {
  for (int32_t i = 0; i < 9; ++i) {
    if (colour == ZnxVector3(kStandardColours[i][0], kStandardColours[i][1], kStandardColours[i][2]))
      return i + 1;
  }
  if (colour == ZnxVector3(0, 0, 0)) return 250;

  const double r = colour[0], g = colour[1], b = colour[2];
  Channel top = kBlue;
  if (r >= g && r >= b) {
    top = kRed;
  } else if (g >= r && g >= b) {
    top = kGreen;
  }
  // Of the other two the greater is the middle; a tie goes to the earlier of red, green, blue.
  Channel others[2];
  int32_t n = 0;
  for (Channel c : {kRed, kGreen, kBlue}) {
    if (c != top) others[n++] = c;
  }
  const Channel mid = colour[others[1]] > colour[others[0]] ? others[1] : others[0];
  const Channel low = mid == others[0] ? others[1] : others[0];
  const double topValue = colour[top], midValue = colour[mid], lowValue = colour[low];
  // Nothing brighter than black (components of zero or less) is black.
  if (!(topValue > 0.0)) return 250;
  const double ratio = lowValue / topValue;

  if (ratio > 0.8) {
    const double average = (topValue + midValue + lowValue) / 3.0;
    if (average < 0.4) return 250;
    if (average < 0.53) return 251;
    if (average < 0.66) return 252;
    if (average < 0.8) return 253;
    if (average < 0.93) return 254;
    return 255;
  }

  const double t = midValue / topValue;
  const double span = 1.0 - ratio;
  static constexpr double kEighths[4] = {7.0 / 8.0, 5.0 / 8.0, 3.0 / 8.0, 1.0 / 8.0};
  int32_t row = 4;
  for (int32_t i = 0; i < 4; ++i) {
    if (t > ratio + span * kEighths[i]) {
      row = i;
      break;
    }
  }
  // Darker shades are the even offsets 2 to 8 within a hue's ten numbers.
  static constexpr double kShadeLimits[4] = {0.85, 0.6, 0.4, 0.2};
  int32_t shade = 8;
  for (int32_t i = 0; i < 4; ++i) {
    if (topValue > kShadeLimits[i]) {
      shade = 2 * i;
      break;
    }
  }
  int32_t number = HueBase(top, mid, row) + shade;
  if (ratio > 0.2) number += 1;
  return number;
}
