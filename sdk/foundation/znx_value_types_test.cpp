/*
 * Tests the standalone value types: two- and four-component vectors, colours, half floats, shared
 * blobs, date-times and distances. Most cases pin down edge behaviour, such as NaN, signed zero,
 * overflow, bad sizes, refused input and unknown units, more than ordinary values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"

namespace {

// memcpy reinterprets the bit pattern without breaking aliasing rules. It builds a negative NaN
// and the smallest float subnormal for the half-float table.
float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Normalize returns the length 5 and leaves (0.6, 0.8), which must match exactly. The next two
// checks contrast ZnxVector2's exact equality with ZnxVector4's tolerant one.
TEST(ZnxVector2, ArithmeticAndExactEquality) {
  ZnxVector2 v(3, 4);
  EXPECT_EQ(v + 1.0, ZnxVector2(4, 5));
  EXPECT_EQ(v / 2.0, ZnxVector2(1.5, 2));
  EXPECT_EQ(v * v, ZnxVector2(9, 16));
  EXPECT_EQ(-v, ZnxVector2(-3, -4));
  EXPECT_DOUBLE_EQ(v.DotProduct(ZnxVector2(1, 1)), 7.0);
  EXPECT_DOUBLE_EQ(v.Distance(ZnxVector2(0, 0)), 5.0);
  EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
  EXPECT_EQ(v, ZnxVector2(0.6, 0.8));
  EXPECT_NE(ZnxVector2(1, 2), ZnxVector2(1, 2.0000000001));
  EXPECT_TRUE(ZnxVector4(1, 2, 0, 0) == ZnxVector4(1, 2.0000000001, 0, 0));
  ZnxVector2 z;
  z.Normalize();
  // Normalizing the zero vector divides 0 by 0, giving NaN components.
  EXPECT_TRUE(std::isnan(z[0]));
  // IsZero compares bit patterns, so -0.0 is not zero. With n = 1 only the first component is
  // checked, so (0, 1) passes.
  EXPECT_FALSE(ZnxVector2(-0.0, 0).IsZero(2));
  EXPECT_TRUE(ZnxVector2(0, 1).IsZero(1));
  ZnxVector2 nf(std::numeric_limits<double>::infinity(), std::nan(""));
  nf.ClearNonFinite();
  EXPECT_EQ(nf, ZnxVector2(0, 0));
}

TEST(ZnxColor, ClampsEverySetter) {
  ZnxColor c(1.5, -0.2, 0.3, 2);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(c[2], 0.3);
  EXPECT_EQ(c[3], 1.0);
  EXPECT_TRUE(c.IsValid());
  EXPECT_EQ(ZnxColor(), ZnxColor(1, 1, 1, 1));
  c = ZnxVector3(-1, 0.5, 9);
  EXPECT_EQ(c, ZnxColor(0, 0.5, 1, 1));
  c = ZnxVector4(0.1, 0.2, 0.3, 0.4);
  c = ZnxVector3(0.5, 0.5, 0.5);
  EXPECT_EQ(c[3], 0.4);
  EXPECT_EQ(ZnxColor(ZnxVector3(2, 2, 2), -1), ZnxColor(1, 1, 1, 0));
  EXPECT_FALSE(ZnxColor(std::nan(""), 0, 0, 0).IsValid());
  EXPECT_TRUE(ZnxColor(0.5, 0.5, 0.5, 0.5) == ZnxColor(0.5000005, 0.5, 0.5, 0.5));
  EXPECT_TRUE(ZnxColor(0.5, 0.5, 0.5, 0.5) != ZnxColor(0.500002, 0.5, 0.5, 0.5));
}

// Floats above the largest finite half are truncated to 0x7BFF until 65536, which becomes
// infinity. Magnitudes below 2^-24, float subnormals included, flush to signed zero. Both NaN rows
// keep the input's sign bit.
TEST(ZnxHalfFloat, ConversionTable) {
  const struct {
    float in;
    uint16_t bits;
  } cases[] = {
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},
      {65535.0f, 0x7BFF},  // truncation, not rounding
      {65536.0f, 0x7C00},
      {1e10f, 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
      {-0.0f, 0x8000},
      {0.0f, 0x0000},
      {std::ldexp(1.0f, -14), 0x0400},
      {std::ldexp(1.0f, -15), 0x0200},
      {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -25), 0x0000},
      {std::ldexp(1.0f, -30), 0x0000},
      {1.0009765625f * 1.5f, 0x3E01},  // 1.50146484375: low fraction bits dropped
      {0.33325195f, 0x3555},
      {std::numeric_limits<float>::quiet_NaN(), 0x7FFF},
      {FloatFromBits(0xFFC00000u), 0xFFFF},
      {FloatFromBits(0x00000001u), 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZnxHalfFloat(c.in).Bits(), c.bits) << c.in;
  }
}

// The loop skips patterns whose exponent bits are all set (infinities and NaNs). Every other one
// of the 65536 patterns, subnormals and -0 included, must convert back unchanged. ASSERT stops at
// the first mismatch.
TEST(ZnxHalfFloat, BackToFloatIsExact) {
  EXPECT_EQ(ZnxHalfFloat::FromBits(0x0001).ToFloat(), std::ldexp(1.0f, -24));
  EXPECT_EQ(ZnxHalfFloat::FromBits(0x03FF).ToFloat(), std::ldexp(1023.0f, -24));
  EXPECT_EQ(ZnxHalfFloat::FromBits(0x7BFF).ToFloat(), 65504.0f);
  EXPECT_EQ(ZnxHalfFloat::FromBits(0x3C00).ToFloat(), 1.0f);
  EXPECT_TRUE(std::signbit(ZnxHalfFloat::FromBits(0x8000).ToFloat()));
  EXPECT_TRUE(std::isinf(ZnxHalfFloat::FromBits(0xFC00).ToFloat()));
  EXPECT_TRUE(std::isnan(ZnxHalfFloat::FromBits(0x7C01).ToFloat()));
  // Every finite half survives the round trip through float.
  for (uint32_t bits = 0; bits < 0x10000; ++bits) {
    if ((bits & 0x7C00) == 0x7C00) continue;
    ZnxHalfFloat h = ZnxHalfFloat::FromBits(static_cast<uint16_t>(bits));
    ASSERT_EQ(ZnxHalfFloat(h.ToFloat()).Bits(), bits);
  }
  // Half-float equality is bitwise, so the two zeros differ and identical NaN patterns are equal.
  EXPECT_NE(ZnxHalfFloat(0.0f), ZnxHalfFloat(-0.0f));
  EXPECT_EQ(ZnxHalfFloat::FromBits(0x7E00), ZnxHalfFloat::FromBits(0x7E00));
}

// a, b and c share one buffer, so the count is 3. Asking b for writable data while the buffer is
// shared gives b a private copy, which leaves a and c at 2 and b at 1. After a.Release(), c is
// alone at 1, so its writable pointer stays the same.
TEST(ZnxBlob, SharingAndCopyOnWrite) {
  const char bytes[] = "abcdef";
  ZnxBlob a(bytes, 6);
  ZnxBlob b(a);
  ZnxBlob c;
  c = a;
  EXPECT_EQ(a.GetRefCount(), 3);
  EXPECT_EQ(b.GetData(), a.GetData());
  char* w = static_cast<char*>(b.GetWritableData());
  EXPECT_NE(w, a.GetData());
  EXPECT_EQ(a.GetRefCount(), 2);
  EXPECT_EQ(b.GetRefCount(), 1);
  EXPECT_EQ(a, b);
  w[0] = 'X';
  EXPECT_NE(a, b);
  EXPECT_EQ(static_cast<const char*>(c.GetData())[0], 'a');
  a.Release();
  EXPECT_EQ(c.GetRefCount(), 1);
  const auto& same = c;  // through a reference: no compiler warning for self-assignment
  c = same;
  EXPECT_EQ(c.GetSize(), 6);
  // A private blob stays where it is when written.
  const void* before = c.GetData();
  EXPECT_EQ(c.GetWritableData(), before);
}

// Sizes of 0 or less, and null source data, give an empty blob with null data that equals the
// default blob. A positive size alone allocates a buffer.
TEST(ZnxBlob, EmptyAndBadSizes) {
  EXPECT_EQ(ZnxBlob(0).GetSize(), 0);
  ZnxBlob negative(-5);
  EXPECT_EQ(negative.GetSize(), 0);
  EXPECT_EQ(negative.GetData(), nullptr);
  EXPECT_EQ(negative, ZnxBlob());
  ZnxBlob sized(4);
  EXPECT_EQ(sized.GetSize(), 4);
  EXPECT_NE(sized.GetData(), nullptr);
  ZnxBlob fromNull(nullptr, 10);
  EXPECT_EQ(fromNull.GetSize(), 0);
  // Assigning a blob its own bytes keeps them.
  ZnxBlob self("xyz", 3);
  self.Assign(self.GetData(), 2);
  EXPECT_EQ(self, ZnxBlob("xy", 2));
}

// Day 31 of month 2 is accepted, so the day is checked against a range, not the month's length.
// Each invalid field clears the whole value to the default. 257 and 65536 + 2024 check that
// out-of-range fields are refused rather than wrapped.
TEST(ZnxDateTime, ValidityRules) {
  EXPECT_TRUE(ZnxDateTime(31, 2, 2024, 0, 0, 0, 0).IsValid());
  const int invalid[][7] = {
      {1, 13, 2024, 0, 0, 0, 0}, {0, 1, 2024, 0, 0, 0, 0},   {1, 1, -1, 0, 0, 0, 0},
      {1, 1, 2024, 24, 0, 0, 0}, {1, 1, 2024, 0, 60, 0, 0},  {1, 1, 2024, 0, 0, 0, 1000},
      {1, 257, 2024, 0, 0, 0, 0}, {1, 1, 65536 + 2024, 0, 0, 0, 0},
  };
  for (const auto& f : invalid) {
    ZnxDateTime d(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    EXPECT_FALSE(d.IsValid()) << f[1] << " " << f[2];
    EXPECT_EQ(d, ZnxDateTime());
  }
  ZnxDateTime d;
  d.SetTime(1, 2, 3, 4);  // no date yet: the whole value is invalid and cleared
  EXPECT_EQ(d, ZnxDateTime());
  d.SetDate(5, 6, 2020);
  d.SetTime(1, 2, 3, 4);
  EXPECT_EQ(d, ZnxDateTime(5, 6, 2020, 1, 2, 3, 4));
  // A bad month in SetDate also wipes the time set before it.
  d.SetDate(5, 0, 2020);
  EXPECT_EQ(d, ZnxDateTime());
  ZnxDateTime now;
  now.SetToCurrentUtc();
  EXPECT_TRUE(now.IsValid());
  EXPECT_GE(now.Year(), 2024);
}

// Format writes zero-padded "DD/MM/YYYY hh:mm:ss.mmm", and an invalid value formats as empty.
// Parse also accepts space padding. Every refused text, including null, a missing millisecond part
// and out-of-range fields, must leave the previous value untouched.
TEST(ZnxDateTime, FormatAndParse) {
  ZnxDateTime d(5, 11, 2024, 7, 8, 9, 10);
  EXPECT_EQ(d.Format(), "05/11/2024 07:08:09.010");
  EXPECT_EQ(ZnxDateTime().Format(), "");
  ZnxDateTime back;
  EXPECT_TRUE(back.Parse("05/11/2024 07:08:09.010"));
  EXPECT_EQ(back, d);
  EXPECT_TRUE(back.Parse(" 5/ 1/ 999 23:59:59.999"));
  EXPECT_EQ(back, ZnxDateTime(5, 1, 999, 23, 59, 59, 999));
  const char* refused[] = {
      "2024-11-05",
      "05/257/2024 00:00:00.000",  // out of range, never truncated to a valid month
      "05/13/2024 00:00:00.000",
      "05/11/2024 24:00:00.000",
      "05/11/-001 00:00:00.000",
      "05/11/2024 07:08:09",
      "",
      nullptr,
  };
  for (const char* text : refused) {
    ZnxDateTime kept(d);
    EXPECT_FALSE(kept.Parse(text)) << (text ? text : "(null)");
    EXPECT_EQ(kept, d);
  }
}

// Unit names match without regard to case, and the inch and foot symbols are accepted. The scale
// is centimetres per unit. Unknown, empty and null names fall back to scale 1, that is,
// centimetres. A scale with no name reports "custom unit".
TEST(ZnxDistance, UnitsByNameAndConversion) {
  const struct {
    const char* name;
    double scale;
  } cases[] = {{"INCHES", 2.54}, {"\"", 2.54}, {"'", 30.48},   {"Metres", 100.0},
               {"km", 100000.0}, {"mm", 0.1},  {"yards", 91.44}, {"MI", 160934.4},
               {"dm", 10.0},     {"furlong", 1.0}, {"", 1.0},    {nullptr, 1.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZnxDistance(1.0f, c.name).GetUnit(), ZnxSystemUnit(c.scale))
        << (c.name ? c.name : "(null)");
  }
  ZnxDistance d(2.54f, ZnxSystemUnit::cm);
  EXPECT_FLOAT_EQ(d.ValueInInches(), 1.0f);
  EXPECT_FLOAT_EQ(ZnxDistance(1.5f, "m").ValueIn(ZnxSystemUnit::cm), 150.0f);
  EXPECT_STREQ(ZnxDistance(1.0f, "feet").UnitName(), "ft");
  EXPECT_STREQ(ZnxDistance(1.0f, ZnxSystemUnit(3.0)).UnitName(), "custom unit");
  EXPECT_EQ(ZnxDistance(), ZnxDistance(0.0f, ZnxSystemUnit::cm));
  EXPECT_NE(ZnxDistance(1.0f, "cm"), ZnxDistance(1.0f, "mm"));
}

}  // namespace
