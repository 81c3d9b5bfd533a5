// What other natives use of the geometry classes: the saturating conversion to the kit's
// integers, the instances' Number slots as scripts reach them, the matrix conversion to the
// render matrix, results made through the movie machine's cached classes, and the guard of
// natives that hand out new objects.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/geom/result_object_guard.h"
#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/runtime/test_script_access.h"
#include "uikit/orl/as3/vm/class_traits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Calyxa::Orl::AS3 {
namespace {

// Inputs for the rows whose integer results saturate instead of hitting an undefined cast.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each row gives one input and the expected SaturatingTrunc results for int32, uint8 and uint32,
// plus PixelsToTwips. The integer columns truncate toward zero and clamp, so 300.5 is 300 as an
// int32 but 255 as a byte. The twips column agrees with flooring pixels × 20: −0.01 gives −0.2,
// which floors to −1 while the integer columns give 0, and 10.03 gives 200.6, which floors to 200.
TEST(ScriptUnitsTest, ConversionsSaturateAndNeverCastUndefinedValues) {
  struct Row {
    double in;
    int32_t int32;
    uint8_t byte;
    uint32_t uint32;
    int32_t twips;
  };
  const Row rows[] = {
      {kNaN, 0, 0, 0, 0},
      {kInf, INT32_MAX, 255, UINT32_MAX, INT32_MAX},
      {-kInf, INT32_MIN, 0, 0, INT32_MIN},
      {1e300, INT32_MAX, 255, UINT32_MAX, INT32_MAX},
      {-1e300, INT32_MIN, 0, 0, INT32_MIN},
      {2.9, 2, 2, 2, 58},
      {-2.9, -2, 0, 0, -58},
      {-0.01, 0, 0, 0, -1},
      {10.03, 10, 10, 10, 200},
      {300.5, 300, 255, 300, 6010},
      {4294967296.0, INT32_MAX, 255, UINT32_MAX, INT32_MAX},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SaturatingTrunc<int32_t>(row.in), row.int32) << row.in;
    EXPECT_EQ(SaturatingTrunc<uint8_t>(row.in), row.byte) << row.in;
    EXPECT_EQ(SaturatingTrunc<uint32_t>(row.in), row.uint32) << row.in;
    EXPECT_EQ(PixelsToTwips(row.in), row.twips) << row.in;
  }
  // The second argument is what a NaN yields in place of 0.
  EXPECT_EQ(SaturatingTrunc<int32_t>(kNaN, -7), -7);
  // Flooring goes toward −∞, so −0.5 becomes −1 where truncation would give 0.
  EXPECT_EQ(SaturatingFloor<int32_t>(-0.5), -1);
  // Doubles beyond the float range narrow to ±infinity.
  EXPECT_EQ(NarrowToFloat(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
}

class GeomTest : public Testing::ScriptRootTest {};

TEST_F(GeomTest, SlotsAreTheFieldsNativesRead) {
  Value matrix;
  // Made with a..ty = 1..6, so the i-th named property reads i + 1, and writing 10 × (i + 1)
  // through the script name must land in the same C++ field.
  ASSERT_TRUE(MakeMatrix(*vm, matrix, 1, 2, 3, 4, 5, 6));
  MatrixInstance* m = AsMatrix(matrix);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetTraits(), vm->GetCachedClass(MovieVM::Cache_Matrix)->GetInstanceTraits()) << "made through the cached class";
  const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
  const double* const fields[] = {&m->a, &m->b, &m->c, &m->d, &m->tx, &m->ty};
  for (int i = 0; i < 6; ++i) {
    Value out;
    ASSERT_TRUE(m->GetProperty(Name(names[i]), out));
    EXPECT_EQ(out.AsNumber(), i + 1) << names[i];
    ASSERT_TRUE(m->SetProperty(Name(names[i]), Value(10.0 * (i + 1))));
    EXPECT_EQ(*fields[i], 10.0 * (i + 1)) << names[i];
  }
  Value rect;
  ASSERT_TRUE(MakeRectangle(*vm, rect, 1, 2, 3, 4));
  RectangleInstance* r = AsRectangle(rect);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, 1);
  EXPECT_EQ(r->y, 2);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 4);
  Value out;
  ASSERT_TRUE(r->GetProperty(Name("height"), out));
  EXPECT_EQ(out.AsNumber(), 4);

  // The render matrix: (a, c, 0, tx) over (b, d, 0, ty), narrowed.
  m->a = 0.1, m->b = 2, m->c = 3, m->d = 4, m->tx = 1e40, m->ty = 6;
  // The layout under test: 1e40 is above the float maximum, so tx must come out as +infinity.
  Render::Matrix2x4 narrow;
  m->ToMatrix2x4(&narrow);
  EXPECT_EQ(narrow.M[0][0], 0.1f);
  EXPECT_EQ(narrow.M[0][1], 3.0f);
  EXPECT_EQ(narrow.M[0][2], 0.0f);
  EXPECT_EQ(narrow.M[1][0], 2.0f);
  EXPECT_EQ(narrow.M[1][3], 6.0f);
  EXPECT_EQ(narrow.M[0][3], std::numeric_limits<float>::infinity()) << "beyond the float range, not an undefined cast";
  double wide[2][4];
  // The double form keeps values unnarrowed, so 1e40 survives.
  m->ToMatrix2x4Double(wide);
  EXPECT_EQ(wide[0][0], 0.1);
  EXPECT_EQ(wide[0][3], 1e40);
}

// The guard writes Made() into the result when its scope ends, and only if no exception is pending
// then. A null argument reads as an empty string.
TEST_F(GeomTest, TheResultGuardStoresTheObjectOnlyWithoutAPendingError) {
  Value argument(vm->MakeString("text"));
  Value result;
  {
    ResultObjectGuard guard(*vm, result, argument);
    EXPECT_STREQ(guard.GetArgument()->text, "text");
    Value made;
    ASSERT_TRUE(MakePoint(*vm, made, 1, 2));
    guard.Made().SetPtr(made.GetObject());
  }
  EXPECT_NE(AsPoint(result), nullptr);

  Value failed;
  {
    ResultObjectGuard guard(*vm, failed, Value::GetNull());
    EXPECT_EQ(guard.GetArgument()->size, 0u);
    Value made;
    ASSERT_TRUE(MakePoint(*vm, made, 1, 2));
    guard.Made().SetPtr(made.GetObject());
    // With this pending error, the guard leaves `failed` undefined although an object was made.
    vm->ThrowTypeError(VM::Error(*vm, 1009));
  }
  EXPECT_TRUE(failed.IsUndefined());
  // Cleared so the pending TypeError does not leak into the fixture's teardown.
  vm->ClearException();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
