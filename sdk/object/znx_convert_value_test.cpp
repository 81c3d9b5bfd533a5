/*
 * Checks ZnxConvertValue from the outside. A table test compares the accepted code pairs against
 * every destination code from -18 to 25, and the other tests pin the values each accepted path
 * produces. Value owns one default-constructed value of a code. Convert converts a by-value source
 * into a fresh Value and returns a copy, so a rejected pair yields the destination type's default.
 */
#include "sdk/object/znx_convert_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/foundation/znx_vector2.h"

namespace {

// Owns one default value of a type code.
struct Value {
  // data can be null for codes that have no storage; the table test substitutes a scratch block in
  // that case.
  explicit Value(int32_t code) : code(code), data(ZnxTypeAllocateValue(code)) {}
  ~Value() { ZnxTypeFreeValue(code, data); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  template <typename T>
  T& As() {
    return *static_cast<T*>(data);
  }
  int32_t code;
  void* data;
};

template <typename D, typename S>
D Convert(int32_t dt, S source, int32_t st, bool* ok = nullptr) {
  Value d(dt);
  bool r = ZnxConvertValue(d.data, dt, &source, st);
  if (ok) *ok = r;
  // The copy is made before d's destructor frees the storage.
  return d.As<D>();
}

// Reads whitespace-separated integers into a set; an empty list gives an empty set.
std::set<int32_t> Codes(const char* list) {
  std::set<int32_t> out;
  std::istringstream in(list);
  int32_t c;
  while (in >> c) out.insert(c);
  return out;
}

TEST(ZnxConvertValue, WhichPairsConvert) {
  // The shared destination list of the sources that accept every scalar code.
  const char* all = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 17 -17 18 21";
  const struct {
    int32_t source;
    const char* destinations;
  } table[] = {
      {1, all}, {2, all}, {9, all}, {10, all}, {17, all}, {-17, all}, {11, all}, {12, all},
      {3, "3 4 5 6 7 8 9 10 11 12 13 14 17 -17 18 21"},
      {4, "4 5 6 7 8 9 10 11 12 13 14 17 -17 18 21"},
      {5, "5 6 7 8 9 10 11 12 13 14 17 -17 18 21"},
      {6, "5 6 7 8 9 10 12 13 14 17 -17 18 21"},
      {7, "5 6 7 8 9 10 12 13 14 17 -17 18 21"},
      {8, "8 11 12 13 14 18 21"},
      {13, "12 13 18 21"},
      {14, "12 14 15 18 21"},
      {15, "12 14 15 18 21"},
      {16, "12 16 18 21"},
      {18, "1 2 3 4 5 6 7 9 10 17 -17 12 18 21 23"},
      {19, "12 18 19 21"},
      {20, ""},
      {21, "18 21"},
      {22, "8 11 12 18 22"},
      {23, "18 23"},
      {0, ""},
      {24, ""},
      {-1, ""},
  };
  for (const auto& row : table) {
    std::set<int32_t> expected = Codes(row.destinations);
    // The range runs past every listed code, so any destination missing from a row must be
    // refused.
    for (int32_t d = -18; d <= 25; ++d) {
      Value src(row.source), dst(d);
      // Sources without storage still need a readable block.
      alignas(16) unsigned char scratch[128] = {};
      const void* sp = src.data ? src.data : scratch;
      // A date-time text, so that the DateTime destination parses; the other text parsers accept
      // any text.
      if (row.source == eZnxString) src.As<ZnxString>() = "01/02/2003 04:05:06.007";
      void* dp = dst.data ? dst.data : scratch;
      EXPECT_EQ(ZnxConvertValue(dp, d, sp, row.source), expected.count(d) == 1)
          << row.source << " -> " << d;
    }
  }
  int32_t v = 1;
  // Either null pointer fails.
  EXPECT_FALSE(ZnxConvertValue(nullptr, eZnxInt, &v, eZnxInt));
  EXPECT_FALSE(ZnxConvertValue(&v, eZnxInt, nullptr, eZnxInt));
}

TEST(ZnxConvertValue, IntegersWidenTruncateAndPrint) {
  EXPECT_EQ(Convert<double>(eZnxDouble, int32_t{-5}, eZnxInt), -5.0);
  // -5 keeps its low byte: 256 - 5 = 251.
  EXPECT_EQ(Convert<uint8_t>(eZnxUChar, int32_t{-5}, eZnxInt), 251);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, int32_t{-5}, eZnxInt), "-5");
  EXPECT_EQ(Convert<int16_t>(eZnxShort, int8_t{-3}, eZnxChar), -3);
  EXPECT_EQ(Convert<uint16_t>(eZnxUShort, uint8_t{200}, eZnxUChar), 200);
  EXPECT_EQ(Convert<int64_t>(eZnxLongLong, int16_t{-300}, eZnxShort), -300);
  EXPECT_EQ(Convert<uint64_t>(eZnxULongLong, uint32_t{4000000000u}, eZnxUInt), 4000000000u);
  // Only the low 32 bits survive.
  EXPECT_EQ(Convert<int32_t>(eZnxInt, int64_t{0x123456789}, eZnxLongLong), 0x23456789);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, uint64_t{5000000000u}, eZnxULongLong), "5000000000");
  EXPECT_EQ(Convert<ZnxString>(eZnxString, uint32_t{4000000000u}, eZnxUInt), "4000000000");
  // Read as unsigned, 2^63 stays positive.
  EXPECT_EQ(Convert<double>(eZnxDouble, uint64_t{1} << 63, eZnxULongLong), 9223372036854775808.0);
  // 256 has a zero low byte, yet bool tests the whole value.
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, int32_t{256}, eZnxInt), 1);
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, int32_t{0}, eZnxInt), 0);
  // 3.0 as a half float is 0x4200.
  EXPECT_EQ(Convert<uint16_t>(eZnxHalfFloat, int32_t{3}, eZnxInt), 0x4200);
  EXPECT_EQ(Convert<int32_t>(eZnxInt, int32_t{7}, eZnxStringList), 7);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, uint8_t{1}, eZnxBool), "true");
  EXPECT_EQ(Convert<ZnxString>(eZnxString, uint8_t{0}, eZnxBool), "false");
  EXPECT_EQ(Convert<float>(eZnxFloat, uint8_t{1}, eZnxBool), 1.0f);
  // A scalar fills every vector component.
  ZnxVector2 v2 = Convert<ZnxVector2>(eZnxDouble2, int8_t{-2}, eZnxChar);
  EXPECT_EQ(v2, ZnxVector2(-2, -2));
  // The blob holds the int's bytes in memory order, which are read back whole.
  ZnxBlob b = Convert<ZnxBlob>(eZnxBlob, int32_t{0x01020304}, eZnxInt);
  ASSERT_EQ(b.GetSize(), 4);
  int32_t back;
  std::memcpy(&back, b.GetData(), 4);
  EXPECT_EQ(back, 0x01020304);
}

TEST(ZnxConvertValue, FloatingValues) {
  // Truncation goes toward zero in both directions.
  EXPECT_EQ(Convert<int32_t>(eZnxInt, 2.9, eZnxDouble), 2);
  EXPECT_EQ(Convert<int32_t>(eZnxInt, -2.9, eZnxDouble), -2);
  double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares unequal to zero, so it is true.
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, nan, eZnxDouble), 1);
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, 0.0, eZnxDouble), 0);
  // -0.0 equals zero and gives false.
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, -0.0f, eZnxFloat), 0);
  // Beyond the integer range: saturated, never undefined.
  EXPECT_EQ(Convert<int64_t>(eZnxLongLong, 1e300, eZnxDouble), INT64_MAX);
  EXPECT_EQ(Convert<int64_t>(eZnxLongLong, nan, eZnxDouble), 0);
  // Above 2^63, so this goes through the top-bit path.
  EXPECT_EQ(Convert<uint64_t>(eZnxULongLong, 1.5e19, eZnxDouble), 15000000000000000000u);
  EXPECT_EQ(Convert<uint64_t>(eZnxULongLong, 1e30, eZnxDouble), UINT64_MAX);
  EXPECT_EQ(Convert<ZnxVector2>(eZnxDouble2, 1.5f, eZnxFloat), ZnxVector2(1.5, 1.5));
  ZnxVector3 v3 = Convert<ZnxVector3>(eZnxDouble3, 1.5f, eZnxFloat);
  EXPECT_EQ(v3, ZnxVector3(1.5, 1.5, 1.5));
  // This pair is refused, and ok reports it.
  bool ok = true;
  Convert<ZnxVector4>(eZnxDouble4, 1.5f, eZnxFloat, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, 2.5, eZnxDouble), "2.500000");
  EXPECT_EQ(Convert<ZnxString>(eZnxString, 0.25f, eZnxFloat), "0.250000");
  // 65535 rounds down to 65504, the largest finite half; -1e300 becomes negative infinity.
  EXPECT_EQ(Convert<uint16_t>(eZnxHalfFloat, 65535.0, eZnxDouble), 0x7BFF);
  EXPECT_EQ(Convert<uint16_t>(eZnxHalfFloat, -1e300, eZnxDouble), 0xFC00);
  EXPECT_EQ(Convert<float>(eZnxFloat, 1e300, eZnxDouble), std::numeric_limits<float>::infinity());
  uint16_t half = 0x3E00;  // 1.5
  EXPECT_EQ(Convert<double>(eZnxDouble, half, eZnxHalfFloat), 1.5);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, half, eZnxHalfFloat), "1.500000");
  uint16_t nanHalf = 0x7E00;
  // A same-type copy keeps the NaN bits.
  EXPECT_EQ(Convert<uint16_t>(eZnxHalfFloat, nanHalf, eZnxHalfFloat), 0x7E00);
}

TEST(ZnxConvertValue, VectorsAndMatrix) {
  ZnxVector4 v4(1, 2, 3, 4);
  EXPECT_EQ(Convert<ZnxVector3>(eZnxDouble3, v4, eZnxDouble4), ZnxVector3(1, 2, 3));
  EXPECT_EQ(Convert<double>(eZnxDouble, v4, eZnxDouble4), 1.0);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, v4, eZnxDouble4),
            "1.000000,2.000000,3.000000,4.000000");
  Value dst(eZnxDouble4);
  dst.As<ZnxVector4>().Set(9, 9, 9, 9);
  ZnxVector3 v3(1, 2, 3);
  // Three doubles into four leave the fourth at 9.
  ASSERT_TRUE(ZnxConvertValue(dst.data, eZnxDouble4, &v3, eZnxDouble3));
  EXPECT_EQ(dst.As<ZnxVector4>()[3], 9.0);
  EXPECT_EQ(dst.As<ZnxVector4>()[2], 3.0);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, ZnxVector2(0.5, -1), eZnxDouble2), "0.500000,-1.000000");
  ZnxMatrix m(ZnxVector4(5, 6, 7, 0), ZnxVector4(), ZnxVector4(2, 2, 2, 0));
  EXPECT_EQ(Convert<double>(eZnxDouble, m, eZnxDouble4x4), 2.0);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, m, eZnxDouble4x4),
            "2.000000,0.000000,0.000000,0.000000");
  EXPECT_EQ(Convert<ZnxMatrix>(eZnxDouble4x4, m, eZnxDouble4x4).Compare(m, 0.0), 0);
  // Sixteen doubles of eight bytes each.
  EXPECT_EQ(Convert<ZnxBlob>(eZnxBlob, m, eZnxDouble4x4).GetSize(), 128);
}

TEST(ZnxConvertValue, TextSources) {
  const struct {
    const char* text;
    int32_t asInt;
    int8_t asChar;
    uint32_t asUInt;
    double asDouble;
  } cases[] = {
      {"12abc", 12, 12, 12, 12.0},
      {"  -7", -7, -7, 0, -7.0},
      {"abc", 0, 0, 0, 0.0},
      {"99999999999", INT32_MAX, INT8_MAX, UINT32_MAX, 99999999999.0},
      {"-99999999999", INT32_MIN, INT8_MIN, 0, -99999999999.0},
      {"300", 300, INT8_MAX, 300, 300.0},
      {"2.75e1", 2, 2, 2, 27.5},
  };
  for (const auto& c : cases) {
    ZnxString s(c.text);
    EXPECT_EQ(Convert<int32_t>(eZnxInt, s, eZnxString), c.asInt) << c.text;
    EXPECT_EQ(Convert<int32_t>(eZnxEnum, s, eZnxString), c.asInt) << c.text;
    EXPECT_EQ(Convert<int8_t>(eZnxChar, s, eZnxString), c.asChar) << c.text;
    EXPECT_EQ(Convert<uint32_t>(eZnxUInt, s, eZnxString), c.asUInt) << c.text;
    EXPECT_EQ(Convert<double>(eZnxDouble, s, eZnxString), c.asDouble) << c.text;
  }
  EXPECT_EQ(Convert<int64_t>(eZnxLongLong, ZnxString("-9223372036854775808"), eZnxString), INT64_MIN);
  EXPECT_EQ(Convert<uint64_t>(eZnxULongLong, ZnxString("18446744073709551615"), eZnxString),
            UINT64_MAX);
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, ZnxString("true"), eZnxString), 1);
  // Only the exact lowercase word is true.
  EXPECT_EQ(Convert<uint8_t>(eZnxBool, ZnxString("TRUE"), eZnxString), 0);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, ZnxString("copy"), eZnxString), "copy");
  ZnxBlob b = Convert<ZnxBlob>(eZnxBlob, ZnxString("bytes"), eZnxString);
  ASSERT_EQ(b.GetSize(), 5);
  EXPECT_EQ(std::memcmp(b.GetData(), "bytes", 5), 0);
  EXPECT_EQ(Convert<ZnxDateTime>(eZnxDateTime, ZnxString("05/11/2024 07:08:09.010"), eZnxString),
            ZnxDateTime(5, 11, 2024, 7, 8, 9, 10));
  bool ok = true;
  Value kept(eZnxDateTime);
  kept.As<ZnxDateTime>() = ZnxDateTime(1, 1, 2000, 0, 0, 0, 0);
  ZnxString bad("05/11/2024");
  // This text fails to parse, and the old date stays.
  EXPECT_FALSE(ZnxConvertValue(kept.data, eZnxDateTime, &bad, eZnxString));
  EXPECT_EQ(kept.As<ZnxDateTime>(), ZnxDateTime(1, 1, 2000, 0, 0, 0, 0));
  // Text into float is refused.
  Convert<float>(eZnxFloat, ZnxString("1.5"), eZnxString, &ok);
  EXPECT_FALSE(ok);
  // Converting a string onto itself.
  ZnxString self("same");
  // This works because the source string is copied before the assignment.
  EXPECT_TRUE(ZnxConvertValue(&self, eZnxString, &self, eZnxString));
  EXPECT_EQ(self, "same");
}

TEST(ZnxConvertValue, TimeBlobDistanceDate) {
  ZnxTime t(ZnxTime::kOneSecond * 3 / 2);
  // One and a half seconds of ticks.
  EXPECT_EQ(Convert<double>(eZnxDouble, t, eZnxTime), 1.5);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, t, eZnxTime), "45");
  EXPECT_EQ(Convert<ZnxTime>(eZnxTime, t, eZnxTime), t);
  ZnxBlob blob("abc", 3);
  // Blob text is a placeholder.
  EXPECT_EQ(Convert<ZnxString>(eZnxString, blob, eZnxBlob), "<blob>");
  EXPECT_EQ(Convert<ZnxBlob>(eZnxBlob, blob, eZnxBlob), blob);
  ZnxDistance cm(2.54f, ZnxSystemUnit::cm);
  // 2.54 cm is one inch.
  EXPECT_EQ(Convert<double>(eZnxDouble, cm, eZnxDistance), 1.0);
  EXPECT_EQ(Convert<float>(eZnxFloat, ZnxDistance(1.0f, "ft"), eZnxDistance), 12.0f);
  // 1.0 as a half float is 0x3C00.
  EXPECT_EQ(Convert<uint16_t>(eZnxHalfFloat, cm, eZnxDistance), 0x3C00);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, ZnxDistance(1.5f, "m"), eZnxDistance), "1.500000 m");
  EXPECT_EQ(Convert<ZnxDistance>(eZnxDistance, cm, eZnxDistance), cm);
  ZnxDateTime date(5, 11, 2024, 7, 8, 9, 10);
  EXPECT_EQ(Convert<ZnxString>(eZnxString, date, eZnxDateTime), "05/11/2024 07:08:09.010");
  EXPECT_EQ(Convert<ZnxString>(eZnxString, ZnxDateTime(), eZnxDateTime), "");
  EXPECT_EQ(Convert<ZnxDateTime>(eZnxDateTime, date, eZnxDateTime), date);
}

TEST(ZnxConvertValue, NumberTextsKeepThePointUnderACommaLocale) {
  // Skipped when the scoped comma locale is not active.
  ZnxScopedCommaLocale comma;
  if (!comma.IsActive()) {
    GTEST_SKIP() << kZnxNoCommaLocale;
  }
  // Under a comma locale, texts still use a point and parsing still accepts one.
  EXPECT_EQ(Convert<ZnxString>(eZnxString, 2.5, eZnxDouble), "2.500000");
  EXPECT_EQ(Convert<ZnxString>(eZnxString, ZnxVector2(0.5, -1), eZnxDouble2), "0.500000,-1.000000");
  EXPECT_EQ(Convert<ZnxString>(eZnxString, ZnxDistance(1.5f, "m"), eZnxDistance), "1.500000 m");
  EXPECT_EQ(Convert<double>(eZnxDouble, ZnxString("2.25"), eZnxString), 2.25);
}

}  // namespace
