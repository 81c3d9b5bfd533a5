/*
 * Checks the type-code functions against a hand-written table of sizes and component counts, and
 * checks that allocation and freeing agree on which codes have values. It also checks the default
 * values of matrix, string and distance, that freeing a blob drops only its own share of a buffer,
 * and the equality rule of each code.
 */
#include "sdk/foundation/znx_type_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"

namespace {

// The rows after code 23 hold invalid codes, including negatives next to -17 and 1 << 30. All of
// them must report size 0 and 0 components, which shows that Layout does not read past the table.
TEST(ZnxTypeValues, SizesAndComponents) {
  const struct {
    int32_t code;
    size_t size;
    int32_t components;
  } table[] = {
      {1, 1, 1},   {2, 1, 1},   {3, 2, 1},   {4, 2, 1},    {5, 4, 1},  {6, 8, 1},
      {7, 8, 1},   {8, 2, 1},   {9, 1, 1},   {10, 4, 1},   {11, 4, 1}, {12, 8, 1},
      {13, 16, 2}, {14, 24, 3}, {15, 32, 4}, {16, 128, 16}, {17, 4, 1}, {-17, 4, 1},
      {18, 8, 0},  {19, 8, 0},  {20, 8, 0},  {21, 24, 0},  {22, 24, 0}, {23, 10, 0},
      {0, 0, 0},   {24, 0, 0},  {-1, 0, 0},  {-16, 0, 0},  {-18, 0, 0}, {1 << 30, 0, 0},
  };
  for (const auto& row : table) {
    EXPECT_EQ(ZnxTypeValueSize(row.code), row.size) << row.code;
    EXPECT_EQ(ZnxTypeComponentCount(row.code), row.components) << row.code;
  }
}

TEST(ZnxTypeValues, DefaultsAndRelease) {
  // Every code from -17 to 24 is tried, so invalid codes in that range must both allocate null and
  // fail to free.
  for (int32_t code = -17; code <= 24; ++code) {
    void* v = ZnxTypeAllocateValue(code);
    bool hasValue = ZnxTypeValueSize(code) > 0;
    EXPECT_EQ(v != nullptr, hasValue) << code;
    EXPECT_EQ(ZnxTypeFreeValue(code, v), hasValue) << code;
  }
  auto* m = static_cast<ZnxMatrix*>(ZnxTypeAllocateValue(eZnxDouble4x4));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m->Data()[i], 0.0);
  ZnxTypeFreeValue(eZnxDouble4x4, m);
  auto* s = static_cast<ZnxString*>(ZnxTypeAllocateValue(eZnxString));
  EXPECT_TRUE(s->IsEmpty());
  *s = "owned text";
  ZnxTypeFreeValue(eZnxString, s);
  auto* d = static_cast<ZnxDistance*>(ZnxTypeAllocateValue(eZnxDistance));
  EXPECT_EQ(*d, ZnxDistance(0.0f, ZnxSystemUnit::cm));
  ZnxTypeFreeValue(eZnxDistance, d);
  // A null value with a valid code succeeds, while code 0 fails even with null.
  EXPECT_TRUE(ZnxTypeFreeValue(eZnxBlob, nullptr));
  EXPECT_FALSE(ZnxTypeFreeValue(0, nullptr));
}

// Assigning raises the buffer's count from 1 to 2. Freeing the allocated blob must bring it back
// to 1 and leave the bytes readable through keeper.
TEST(ZnxTypeValues, FreeingABlobKeepsASharedBuffer) {
  ZnxBlob keeper("shared", 6);
  auto* b = static_cast<ZnxBlob*>(ZnxTypeAllocateValue(eZnxBlob));
  EXPECT_EQ(b->GetSize(), 0);
  *b = keeper;
  EXPECT_EQ(keeper.GetRefCount(), 2);
  ZnxTypeFreeValue(eZnxBlob, b);
  EXPECT_EQ(keeper.GetRefCount(), 1);
  EXPECT_EQ(std::memcmp(keeper.GetData(), "shared", 6), 0);
}

// NaN never equals itself and 0.0 equals -0.0 for doubles. A reference is never equal, even to
// itself. Half floats compare bitwise, so 0x0000 and 0x8000 differ. Matrices compare exactly, so a
// 1e-12 change is detected. Date-times differ in their last field.
TEST(ZnxTypeValues, EqualityRules) {
  double nan = std::nan("");
  EXPECT_FALSE(ZnxTypeValuesEqual(&nan, &nan, eZnxDouble));
  double z = 0.0, nz = -0.0;
  EXPECT_TRUE(ZnxTypeValuesEqual(&z, &nz, eZnxDouble));
  int64_t a = 5, b = 5;
  EXPECT_TRUE(ZnxTypeValuesEqual(&a, &b, eZnxTime));
  void* p = &a;
  EXPECT_FALSE(ZnxTypeValuesEqual(&p, &p, eZnxReference));
  EXPECT_FALSE(ZnxTypeValuesEqual(&a, &a, 0));
  int32_t i1 = 7, i2 = 7;
  EXPECT_TRUE(ZnxTypeValuesEqual(&i1, &i2, eZnxStringList));
  uint16_t h1 = 0x0000, h2 = 0x8000;
  EXPECT_FALSE(ZnxTypeValuesEqual(&h1, &h2, eZnxHalfFloat));
  ZnxMatrix m1, m2;
  EXPECT_TRUE(ZnxTypeValuesEqual(&m1, &m2, eZnxDouble4x4));
  m2.Set(3, 3, 1.0 + 1e-12);
  EXPECT_FALSE(ZnxTypeValuesEqual(&m1, &m2, eZnxDouble4x4));
  double v3a[3] = {1, 2, 3}, v3b[3] = {1, 2, 3};
  EXPECT_TRUE(ZnxTypeValuesEqual(v3a, v3b, eZnxDouble3));
  v3b[2] = nan;
  EXPECT_FALSE(ZnxTypeValuesEqual(v3b, v3b, eZnxDouble3));
  ZnxString s1("abc"), s2("abc");
  EXPECT_TRUE(ZnxTypeValuesEqual(&s1, &s2, eZnxString));
  ZnxDateTime d1(1, 2, 2003, 4, 5, 6, 7), d2(1, 2, 2003, 4, 5, 6, 8);
  EXPECT_FALSE(ZnxTypeValuesEqual(&d1, &d2, eZnxDateTime));
  ZnxBlob b1("ab", 2), b2("ab", 2);
  EXPECT_TRUE(ZnxTypeValuesEqual(&b1, &b2, eZnxBlob));
}

}  // namespace
