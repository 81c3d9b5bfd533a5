// The filter classes' conventions through their thunks: single-precision read-backs of the
// pixel fields, the blur clamp, the quality and alpha byte rules, constructors, clones, the
// constant classes and the stubs. Expected read-backs are Python's float32 narrowing
// (struct.pack('f')) printed as the machine prints Numbers.

#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/runtime/test_script_access.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

// Fixture for the filter tests: each test builds script objects with the New, Get, Set and
// Messages helpers of Testing::ScriptRootTest and checks the vm's pending exception.
class FiltersTest : public Testing::ScriptRootTest {
 protected:
  // Reads a property and converts it with ScriptAccess::Number, so the EXPECT_EQ checks below
  // compare doubles exactly, with no tolerance: each expected value must be the exact
  // single-precision read-back.
  double Number(const Value& object, const char* name) { return ScriptAccess::Number(Get(object, name)); }
};

// Each row sets one property and reads it straight back, so a row tests its setter's conversion
// and its getter's scaling together.
TEST_F(FiltersTest, ReadBacksFollowTheUnitConventions) {
  const Value blur = New("flash.filters.BlurFilter");
  const Value glow = New("flash.filters.GlowFilter");
  ASSERT_NE(AsBitmapFilter(blur), nullptr);
  ASSERT_NE(AsBitmapFilter(glow), nullptr);
  struct Row {
    const Value* object;
    const char* property;
    Value set;
    double read;
  };
  // The quality rows expect the low 16 bits of the value capped at 15: 20 gives 15, -1 is 0xFFFF
  // and gives 15, and 14 is kept. The alpha rows expect trunc(alpha x 255) as a byte: 0.5 gives
  // 127.5, truncated to 127. Strength 0.1 comes back as its float32 value.
  const Row rows[] = {
      {&blur, "blurX", Value(3.3), 3.299999952316284},  // float(3.3) x 20 x 0.05 in single precision
      {&blur, "blurY", Value(-5.0), 0},                  // the blur clamp
      {&blur, "quality", Value(int32_t(20)), 15},
      {&blur, "quality", Value(int32_t(-1)), 15},
      {&blur, "quality", Value(int32_t(14)), 14},
      {&glow, "alpha", Value(2.0), 254.0 / 255},  // trunc(2 x 255) = 510, low byte 254
      {&glow, "alpha", Value(0.5), 127.0 / 255},
      {&glow, "alpha", Value(1.0), 1},
      {&glow, "strength", Value(0.1), 0.10000000149011612},
  };
  for (const Row& row : rows) {
    Set(*row.object, row.property, row.set);
    // The failing property is named before the read-back, so a setter that throws is reported as
    // such and not as a wrong number.
    ASSERT_FALSE(vm->IsExceptionPending()) << row.property;
    EXPECT_EQ(Number(*row.object, row.property), row.read) << row.property;
  }
  // The colour keeps its alpha byte.
  Set(glow, "alpha", Value(1.0));
  // Only the low 24 bits are the script colour: 0x12345678 reads back as 0x345678, and the render
  // colour takes the alpha byte 0xFF from the earlier alpha of 1.0.
  Set(glow, "color", Value(uint32_t(0x12345678)));
  EXPECT_EQ(Number(glow, "color"), 0x345678);
  EXPECT_EQ(Number(glow, "alpha"), 1);
  EXPECT_EQ(AsBitmapFilter(glow)->GetFilter()->Color, 0xFF345678u);
}

// Defaults come from the filter that the instance starts with: a render blur of 120 reads back as
// 6 pixels (120 x 0.05).
TEST_F(FiltersTest, ConstructorsTakeTheirDefaultsAndTheArgumentsPassed) {
  const Value glow = New("flash.filters.GlowFilter");
  EXPECT_EQ(Number(glow, "color"), 0xFF0000);
  EXPECT_EQ(Number(glow, "alpha"), 1);
  EXPECT_EQ(Number(glow, "blurX"), 6);
  EXPECT_EQ(Number(glow, "blurY"), 6);
  EXPECT_EQ(Number(glow, "strength"), 2);
  EXPECT_EQ(Number(glow, "quality"), 1);
  EXPECT_FALSE(Get(glow, "inner").AsBool());
  // Eight arguments in the order color, alpha, blurX, blurY, strength, quality, inner, knockout;
  // the alpha of 0.5 goes through the same byte rule as the setter and reads back as 127/255.
  const Value custom = New("flash.filters.GlowFilter", {Value(uint32_t(0x00FF00)), Value(0.5), Value(2.0), Value(3.0), Value(4.0),
                                                        Value(int32_t(2)), Value(true), Value(true)});
  EXPECT_EQ(Number(custom, "color"), 0x00FF00);
  EXPECT_EQ(Number(custom, "alpha"), 127.0 / 255);
  EXPECT_EQ(Number(custom, "blurY"), 3);
  EXPECT_TRUE(Get(custom, "inner").AsBool());
  EXPECT_TRUE(Get(custom, "knockout").AsBool());

  // 65537 is 0x10001, whose low 16 bits are 1; on the next line, 32768 is 0x8000, which is above
  // 15 and so reads as 15.
  const Value blur = New("flash.filters.BlurFilter", {Value(1.0), Value(2.0), Value(int32_t(65537))});
  EXPECT_EQ(Number(blur, "quality"), 1) << "the low 16 bits of the quality";
  EXPECT_EQ(Number(New("flash.filters.BlurFilter", {Value(1.0), Value(2.0), Value(int32_t(32768))}), "quality"), 15);
  EXPECT_EQ(Number(New("flash.filters.BlurFilter"), "blurX"), 4);

  // Too many arguments.
  std::vector<Value> nine(9, Value(1.0));
  // GlowFilter takes at most eight arguments; a ninth raises the argument error, and New then
  // yields undefined.
  EXPECT_TRUE(New("flash.filters.GlowFilter", nine).IsUndefined());
}

// The clone must be a distinct script object with its own render filter; alpha 0.25 gives
// trunc(63.75) = 63, so it reads back as 63/255.
TEST_F(FiltersTest, ClonesCopyThroughTheProperties) {
  const Value glow = New("flash.filters.GlowFilter", {Value(uint32_t(0x123456)), Value(0.25)});
  Set(glow, "knockout", Value(true));
  Value copy;
  glow.GetObject()->CallProperty(Name("clone"), copy, 0, nullptr);
  ASSERT_NE(AsBitmapFilter(copy), nullptr);
  EXPECT_NE(copy.GetObject(), glow.GetObject());
  EXPECT_NE(AsBitmapFilter(copy)->GetFilter(), AsBitmapFilter(glow)->GetFilter());
  EXPECT_EQ(Number(copy, "color"), 0x123456);
  EXPECT_EQ(Number(copy, "alpha"), 63.0 / 255);
  EXPECT_TRUE(Get(copy, "knockout").AsBool());
}

TEST_F(FiltersTest, ConstantsAndStubs) {
  Value quality, type, mode;
  // The three constant classes are looked up by qualified name; each lookup must succeed before
  // its constants are read.
  ASSERT_TRUE(vm->GetClassValue(vm->MakeString("flash.filters.BitmapFilterQuality"), nullptr, quality));
  ASSERT_TRUE(vm->GetClassValue(vm->MakeString("flash.filters.BitmapFilterType"), nullptr, type));
  ASSERT_TRUE(vm->GetClassValue(vm->MakeString("flash.filters.DisplacementMapFilterMode"), nullptr, mode));
  EXPECT_EQ(Number(quality, "HIGH"), 3);
  EXPECT_EQ(Number(quality, "LOW"), 1);
  EXPECT_EQ(Number(quality, "MEDIUM"), 2);
  ASString text = vm->MakeString("");
  ASSERT_TRUE(Get(type, "FULL").ToString(text));
  EXPECT_STREQ(text.ToCStr(), "full");
  ASSERT_TRUE(Get(mode, "WRAP").ToString(text));
  EXPECT_STREQ(text.ToCStr(), "wrap");

  // The base class has no clone of its own: the call yields null and logs the not-implemented
  // message, which the next lines check.
  const Value base = New("flash.filters.BitmapFilter");
  Value cloned;
  base.GetObject()->CallProperty(Name("clone"), cloned, 0, nullptr);
  EXPECT_TRUE(cloned.IsNullObject());
  EXPECT_NE(Messages().find("The method instance::BitmapFilter::clone() is not implemented\n"), std::string::npos) << Messages();

  // The stub classes take any arguments and carry no render filter.
  const Value convolution = New("flash.filters.ConvolutionFilter", {Value(1.0), Value(2.0), Value(3.0)});
  ASSERT_NE(AsBitmapFilter(convolution), nullptr);
  EXPECT_EQ(AsBitmapFilter(convolution)->GetFilter(), nullptr);
  EXPECT_TRUE(Get(convolution, "divisor").IsUndefined());
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(FiltersTest, FilterSetsHoldClonesOfWorkingFiltersOnly) {
  // A mixed list: the blur and the glow have render filters, while the convolution stub, the
  // number and the null do not.
  Value list = New("Array", {New("flash.filters.BlurFilter"), New("flash.filters.ConvolutionFilter"), Value(3.0), Value::GetNull(),
                             New("flash.filters.GlowFilter")});
  Render::FilterSet* set = MakeFilterSet(*vm, list);
  ASSERT_NE(set, nullptr);
  // Only the two entries with a render filter are kept, in list order: blur first, then glow.
  ASSERT_EQ(set->GetFilterCount(), 2u);
  EXPECT_EQ(set->GetFilter(0)->Type, Render::Filter::Type_Blur);
  EXPECT_EQ(set->GetFilter(1)->Type, Render::Filter::Type_Glow);
  Value back;
  ASSERT_TRUE(FilterSetToArray(*vm, set, back));
  // The test holds a reference to each set it made and releases it after use.
  set->Release();
  // A value that is not an array still yields a set, just an empty one.
  Render::FilterSet* empty = MakeFilterSet(*vm, Value(1.0));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetFilterCount(), 0u);
  empty->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
