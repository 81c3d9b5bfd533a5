// Each working filter class through its thunks: defaults, the offsets that distance and angle
// give, the bevel's reversed angle, the type words, the gradient records built from three
// arrays, the colour matrix's rows and offsets, the displacement map's modes and single-precision
// alpha, constructor errors and clones. Expected angles are Python's float32 narrowing of the
// radians (numpy.float32(deg * pi / 180) * 180 / pi); offsets are cos and sin in twips.

#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/test_script_access.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/image/gradient_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// Fixture whose helpers go through the script runtime's property, construct and call paths, so
// every check exercises the same thunks a script would reach.
class FilterKindsTest : public Testing::ScriptRootTest {
 protected:
  double Number(const Value& object, const char* name) { return ScriptAccess::Number(Get(object, name)); }
  std::string Text(const Value& object, const char* name) { return ScriptAccess::Text(Get(object, name)); }
  // Dereferences the render filter without a check, so it is used only on objects already known to
  // be filters.
  Render::Filter& RenderOf(const Value& object) { return *AsBitmapFilter(object)->GetFilter(); }
  // An Array of these elements (one number too, which the constructor would take for a length).
  Value Array(const std::vector<Value>& elements) {
    const Value array = New("Array");
    for (const Value& element : elements) EXPECT_TRUE(AsArray(array)->Append(element));
    return array;
  }
  // Calls the script-level clone with no arguments; if the call throws, copy stays undefined.
  Value Clone(const Value& object) {
    Value copy;
    object.GetObject()->CallProperty(Name("clone"), copy, 0, nullptr);
    return copy;
  }
  // The error id a construction throws, or -1.
  int32_t ConstructError(const char* className, std::vector<Value> args) {
    Value classValue, made;
    EXPECT_TRUE(vm->GetClassValue(vm->MakeString(className), nullptr, classValue)) << className;
    // The constructed value is discarded; only the error id left pending by the construction
    // matters.
    classValue.GetObject()->Construct(made, unsigned(args.size()), args.data());
    return TakeErrorId();
  }
  // Constructs the class with no arguments, so every value read back is a constructor default. The
  // comparison is exact, so an angle must match its float32-narrowed read-back bit for bit.
  void ExpectDefaults(const char* className, const std::vector<std::pair<const char*, double>>& numbers) {
    const Value object = New(className);
    ASSERT_NE(AsBitmapFilter(object), nullptr) << className;
    for (const auto& [name, expected] : numbers) EXPECT_EQ(Number(object, name), expected) << className << "." << name;
  }
};

TEST_F(FilterKindsTest, DefaultsReadBackInScriptUnits) {
  ExpectDefaults("flash.filters.DropShadowFilter", {{"distance", 4},
                                                    {"angle", 45.00000125223908},
                                                    {"color", 0},
                                                    {"alpha", 1},
                                                    {"blurX", 4},
                                                    {"blurY", 4},
                                                    {"strength", 1},
                                                    {"quality", 1}});
  ExpectDefaults("flash.filters.GlowFilter",
                 {{"color", 0xFF0000}, {"alpha", 1}, {"blurX", 6}, {"blurY", 6}, {"strength", 2}, {"quality", 1}});
  // The bevel's read-back angle differs from the drop shadow's. The bevel keeps angle + 180
  // degrees, that sum narrows to a different float32, and the getter then takes the 180 back off.
  ExpectDefaults("flash.filters.BevelFilter", {{"angle", 44.99999601591168},
                                               {"distance", 4},
                                               {"highlightColor", 0xFFFFFF},
                                               {"highlightAlpha", 1},
                                               {"shadowColor", 0},
                                               {"shadowAlpha", 1}});
  ExpectDefaults("flash.filters.GradientGlowFilter",
                 {{"angle", 45.00000125223908}, {"distance", 4}, {"blurX", 4}, {"blurY", 4}, {"strength", 1}, {"quality", 1}});
  ExpectDefaults("flash.filters.BlurFilter", {{"blurX", 4}, {"blurY", 4}, {"quality", 1}});

  const Value shadow = New("flash.filters.DropShadowFilter");
  // All three mode flags default to clear on a new drop shadow.
  for (const char* flag : {"inner", "knockout", "hideObject"}) EXPECT_FALSE(Get(shadow, flag).AsBool()) << flag;
  EXPECT_EQ(Text(New("flash.filters.BevelFilter"), "type"), "inner") << "the constructor's type clears the maker's full bit";
  const Value gradient = New("flash.filters.GradientGlowFilter");
  EXPECT_EQ(Text(gradient, "type"), "inner");
  // With all three arrays null there is nothing to build records from, so no gradient data exists.
  for (const char* array : {"colors", "alphas", "ratios"}) EXPECT_TRUE(Get(gradient, array).IsNullObject()) << array;
  EXPECT_EQ(RenderOf(gradient).GetGradient(), nullptr);
}

// An offset is the distance times 20 twips per pixel, times the cosine or sine of the angle. At 10
// px and 0 degrees that gives (200, 0); the bevel uses 180 degrees, giving (-200, 0); at 2 px and
// 90 degrees it gives (0, 40).
TEST_F(FilterKindsTest, DistanceAndAngleGiveOffsetsAndTheBevelsPointTheOtherWay) {
  struct Row {
    const char* className;
    double distance, angle;
    float offsetX, offsetY;
  };
  // The bevel keeps angle + 180 degrees; offsets are in twips.
  const Row rows[] = {
      {"flash.filters.BevelFilter", 10, 0, -200, 0},
      {"flash.filters.DropShadowFilter", 10, 0, 200, 0},
      {"flash.filters.DropShadowFilter", -4, 0, -80, 0},  // a negative distance stays, opposite side
      {"flash.filters.GradientGlowFilter", 2, 90, 0, 40},
      {"flash.filters.GradientBevelFilter", 2, 90, 0, 40},
  };
  for (const Row& row : rows) {
    const Value object = New(row.className);
    // Each of the two setters recomputes the offsets from the stored distance and angle, so
    // setting the angle first does not change the result.
    Set(object, "angle", Value(row.angle));
    Set(object, "distance", Value(row.distance));
    EXPECT_EQ(Number(object, "distance"), row.distance) << row.className;
    // The tolerance absorbs single-precision cosine and sine of narrowed radians; for example, cos
    // at 90 degrees is not exactly zero.
    EXPECT_NEAR(RenderOf(object).OffsetX, row.offsetX, 1e-3) << row.className;
    EXPECT_NEAR(RenderOf(object).OffsetY, row.offsetY, 1e-3) << row.className;
  }
  // The constructor stores distance before angle; the offsets follow both.
  const Value built = New("flash.filters.BevelFilter", {Value(10.0), Value(0.0)});
  EXPECT_NEAR(RenderOf(built).OffsetX, -200, 1e-3);
  // Reading the angle back subtracts the 180 degrees the bevel stores internally, so the script
  // sees 0 and not 180.
  EXPECT_NEAR(Number(built, "angle"), 0, 1e-5);
}

TEST_F(FilterKindsTest, TypeWordsSetTheInnerAndFullBits) {
  for (const char* className : {"flash.filters.BevelFilter", "flash.filters.GradientGlowFilter", "flash.filters.GradientBevelFilter"}) {
    const Value object = New(className);
    // Only lower-case "inner" and "outer" are recognised. Any other text, including the empty
    // string and "Inner", is read back as "full".
    const std::pair<const char*, const char*> rows[] = {{"outer", "outer"}, {"sideways", "full"}, {"", "full"},
                                                        {"inner", "inner"}, {"Inner", "full"},    {"full", "full"}};
    for (const auto& [set, read] : rows) {
      Set(object, "type", Value(vm->MakeString(set)));
      EXPECT_EQ(Text(object, "type"), read) << className << " " << set;
    }
  }
  const Value bevel = New("flash.filters.BevelFilter");
  Set(bevel, "type", Value(vm->MakeString("outer")));
  // Setting "outer" leaves both the Inner and the OnTop bits clear.
  EXPECT_EQ(RenderOf(bevel).Mode & (Render::Filter::Mode_Inner | Render::Filter::Mode_OnTop), 0u);
  // The type setter touches only the Inner and OnTop bits, so the filter-type bits still say
  // bevel.
  EXPECT_EQ(RenderOf(bevel).Mode & Render::Filter::Mode_TypeMask, uint32_t(Render::Filter::Type_Bevel));
}

TEST_F(FilterKindsTest, ConstructorArgumentErrors) {
  struct Row {
    const char* className;
    size_t arguments;
    int32_t error;
  };
  // Each error row passes one argument more than the class's parameter list has; the -1 rows pass
  // a full list. For example, 11 arguments build a drop shadow, and 12 throw ArgumentError 1063.
  const Row rows[] = {
      {"flash.filters.GlowFilter", 9, 1063},         {"flash.filters.DropShadowFilter", 12, 1063},
      {"flash.filters.BevelFilter", 13, 1063},       {"flash.filters.GradientGlowFilter", 12, 1063},
      {"flash.filters.BlurFilter", 4, 1063},         {"flash.filters.ColorMatrixFilter", 2, 1063},
      {"flash.filters.DropShadowFilter", 11, -1},    {"flash.filters.BevelFilter", 12, -1},
      {"flash.filters.DisplacementMapFilter", 12, -1},  // arguments past the ninth are ignored
  };
  for (const Row& row : rows) {
    // 1.0 converts to every numeric, Boolean and String parameter. The next two lines null the
    // slots that need objects: the displacement map's bitmap and point, and the gradient's three
    // arrays at indices 2 to 4.
    std::vector<Value> arguments(row.arguments, Value(1.0));
    if (std::string(row.className).find("Displacement") != std::string::npos) arguments[0] = arguments[1] = Value::GetNull();
    if (std::string(row.className).find("Gradient") != std::string::npos) arguments[2] = arguments[3] = arguments[4] = Value::GetNull();
    EXPECT_EQ(ConstructError(row.className, arguments), row.error) << row.className << " with " << row.arguments;
  }
  // A text where the gradient's colours go; the array before the failure stays stored.
  const Value colors = Array({Value(1.0)});
  // A String where the colours Array goes throws TypeError 1034.
  EXPECT_EQ(ConstructError("flash.filters.GradientBevelFilter", {Value(4.0), Value(45.0), Value(vm->MakeString("red"))}), 1034);
  EXPECT_EQ(ConstructError("flash.filters.GradientBevelFilter", {Value(4.0), Value(45.0), colors, Value()}), 1034)
      << "undefined is no Array";
  // The displacement map's bitmap and point must be of their classes.
  const Value point = New("flash.geom.Point", {Value(1.0), Value(2.0)});
  // A Point given in the bitmap slot is rejected.
  EXPECT_EQ(ConstructError("flash.filters.DisplacementMapFilter", {point}), 1508);
  // A plain Object in the point slot is rejected as well, even with a null bitmap.
  EXPECT_EQ(ConstructError("flash.filters.DisplacementMapFilter", {Value::GetNull(), New("Object")}), 1508);
}

TEST_F(FilterKindsTest, AFailingConversionStoresNothing) {
  // An object that no conversion turns into a primitive: its valueOf and toString are numbers.
  const Value bad = New("Object");
  Set(bad, "valueOf", Value(1.0));
  Set(bad, "toString", Value(1.0));
  double number = 0;
  // Guards the test's premise: if this object did convert, the failure checks below would prove
  // nothing.
  ASSERT_FALSE(bad.ToNumber(number)) << "the fixture's object must not convert";
  // The probe's exception is cleared here so that it is not mistaken for one thrown by the
  // constructors below.
  vm->ClearException();

  // The third argument fails to convert, so the construction throws some error.
  EXPECT_NE(ConstructError("flash.filters.GlowFilter", {Value(uint32_t(0x00FF00)), Value(0.5), bad}), -1);
  // The constructor run again on a made object, to read what it kept.
  const Value glow = New("flash.filters.GlowFilter");
  std::vector<Value> args = {Value(uint32_t(0x00FF00)), Value(0.5), bad};
  // Running the constructor on an object that already holds its defaults makes any partial store
  // visible.
  AsBitmapFilter(glow)->AS3Constructor(unsigned(args.size()), args.data());
  EXPECT_NE(TakeErrorId(), -1);
  // 0x00FF00 was converted but never stored, because the common constructor converts every
  // argument before it writes any.
  EXPECT_EQ(Number(glow, "color"), 0xFF0000) << "the colour before the failing argument is not stored";
  EXPECT_EQ(Number(glow, "alpha"), 1);

  // The gradient's arrays given before the failure stay; the gradient is not rebuilt.
  const Value gradient = New("flash.filters.GradientGlowFilter");
  const Value colors = Array({Value(1.0)}), alphas = Array({Value(1.0)});
  std::vector<Value> gradientArgs = {Value(4.0), Value(45.0), colors, alphas, Value::GetNull(), bad};
  AsBitmapFilter(gradient)->AS3Constructor(unsigned(gradientArgs.size()), gradientArgs.data());
  EXPECT_NE(TakeErrorId(), -1);
  // Compares object identity: the filter holds this very Array and not a copy of it.
  EXPECT_EQ(Get(gradient, "colors").GetObject(), colors.GetObject());
  EXPECT_EQ(RenderOf(gradient).GetGradient(), nullptr);

  // The matrix setter keeps the elements stored before the failure.
  const Value matrix = New("flash.filters.ColorMatrixFilter");
  // The setter stores element 0 as 2 and stops at the bad element, so element 2 (3.0) is never
  // reached and keeps its identity value of 0.
  Set(matrix, "matrix", Array({Value(2.0), bad, Value(3.0)}));
  EXPECT_NE(TakeErrorId(), -1);
  EXPECT_EQ(RenderOf(matrix).ColorMatrix[0], 2.0f);
  EXPECT_EQ(RenderOf(matrix).ColorMatrix[1], 0.0f);
  EXPECT_EQ(RenderOf(matrix).ColorMatrix[2], 0.0f);
}

TEST_F(FilterKindsTest, GradientRecordsComeFromTheThreeArrays) {
  const Value glow = New("flash.filters.GradientGlowFilter");
  Set(glow, "colors", Array({Value(uint32_t(0xFF0000)), Value(uint32_t(0x0000FF))}));
  EXPECT_EQ(RenderOf(glow).GetGradient(), nullptr) << "colours without alphas build nothing";
  Set(glow, "alphas", Array({Value(1.0), Value(0.5)}));
  const Render::GradientData* gradient = RenderOf(glow).GetGradient();
  ASSERT_NE(gradient, nullptr);
  ASSERT_EQ(gradient->GetRecordCount(), 2u);
  // With no ratios, two colours spread evenly from 0 to 255. Alpha 1 becomes byte 0xFF, and 0.5
  // becomes trunc(127.5), which is 0x7F.
  EXPECT_EQ(gradient->GetRecords()[0].Ratio, 0);
  EXPECT_EQ(gradient->GetRecords()[0].Color, 0xFFFF0000u);
  EXPECT_EQ(gradient->GetRecords()[1].Ratio, 255);
  EXPECT_EQ(gradient->GetRecords()[1].Color, 0x7F0000FFu);

  // Ratios and alphas out of range; a shorter alphas array gives alpha 0.
  Set(glow, "colors", Array({Value(uint32_t(0x12345678)), Value(2.0), Value(3.0), Value(4.0)}));
  Set(glow, "alphas", Array({Value(-0.5), Value(2.0), Value(0.25)}));
  Set(glow, "ratios", Array({Value(300.0), Value(-3.0), Value(std::nan("")), Value(127.9)}));
  gradient = RenderOf(glow).GetGradient();
  ASSERT_NE(gradient, nullptr);
  ASSERT_EQ(gradient->GetRecordCount(), 4u);
  const Render::GradientRecord* r = gradient->GetRecords();
  EXPECT_EQ(r[0].Color, 0xFF345678u) << "negative alpha: 255; colour's top byte dropped";
  EXPECT_EQ(r[1].Color >> 24, 255u) << "trunc(510) capped";
  // 0.25 times 255 is 63.75, which truncates to 63.
  EXPECT_EQ(r[2].Color >> 24, 63u);
  EXPECT_EQ(r[3].Color >> 24, 0u) << "missing alpha";
  // A ratio of 300 clamps to 255, and -3 clamps to 0.
  EXPECT_EQ(r[0].Ratio, 255);
  EXPECT_EQ(r[1].Ratio, 0);
  EXPECT_EQ(r[2].Ratio, 255) << "NaN";
  EXPECT_EQ(r[3].Ratio, 127);

  // One colour without ratios sits at 255; an empty list builds nothing.
  Set(glow, "ratios", Value::GetNull());
  Set(glow, "colors", Array({Value(5.0)}));
  ASSERT_NE(RenderOf(glow).GetGradient(), nullptr);
  EXPECT_EQ(RenderOf(glow).GetGradient()->GetRecords()[0].Ratio, 255);
  // Assigning an empty list removes the gradient data built earlier.
  Set(glow, "colors", Array({}));
  EXPECT_EQ(RenderOf(glow).GetGradient(), nullptr);

  // The arrays are held by reference: a later change of an element counts only once assigned.
  const Value colors = Array({Value(uint32_t(0x010203)), Value(uint32_t(0x040506))});
  Set(glow, "colors", colors);
  ASSERT_NE(RenderOf(glow).GetGradient(), nullptr);
  // The element is changed in storage without going through the colors setter, so the records keep
  // the old colour even though the getter returns the same Array.
  AsArray(colors)->GetStorage().Set(0, Value(uint32_t(0x0A0B0C)));
  EXPECT_EQ(RenderOf(glow).GetGradient()->GetRecords()[0].Color & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(Get(glow, "colors").GetObject(), colors.GetObject());

  // More colours than the 16-bit record count holds keep the first 65,535.
  Set(glow, "colors", New("Array", {Value(70000.0)}));
  ASSERT_NE(RenderOf(glow).GetGradient(), nullptr);
  EXPECT_EQ(RenderOf(glow).GetGradient()->GetRecordCount(), 65535u);
}

TEST_F(FilterKindsTest, ConstructedGradientsAndClonesShareTheArrays) {
  const Value colors = Array({Value(uint32_t(0xFF0000)), Value(uint32_t(0x00FF00)), Value(uint32_t(0x0000FF))});
  const Value alphas = Array({Value(1.0), Value(1.0), Value(1.0)});
  // Passes distance 6 and angle 30, then the colours and alphas, null ratios, 2, 3 and 1.5, then
  // quality 2, "outer" and a knockout of true.
  const Value bevel = New("flash.filters.GradientBevelFilter",
                          {Value(6.0), Value(30.0), colors, alphas, Value::GetNull(), Value(2.0), Value(3.0), Value(1.5),
                           Value(int32_t(2)), Value(vm->MakeString("outer")), Value(true)});
  ASSERT_FALSE(vm->IsExceptionPending());
  const Render::GradientData* gradient = RenderOf(bevel).GetGradient();
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->GetRecords()[1].Ratio, 127) << "255 / 2 x 1, truncated";
  const Value copy = Clone(bevel);
  ASSERT_NE(AsBitmapFilter(copy), nullptr);
  EXPECT_EQ(RenderOf(copy).Type, Render::Filter::Type_GradientBevel);
  // The copy holds the same colours Array by reference, yet builds its own GradientData from it.
  EXPECT_EQ(Get(copy, "colors").GetObject(), colors.GetObject());
  ASSERT_NE(RenderOf(copy).GetGradient(), nullptr);
  EXPECT_NE(RenderOf(copy).GetGradient(), gradient) << "the copy builds its own gradient data";
  EXPECT_EQ(RenderOf(copy).GetGradient()->GetRecordCount(), 3u);
  for (const char* name : {"distance", "angle", "blurX", "blurY", "strength", "quality"}) {
    // Exact equality holds because the copy receives the source's read values through the same
    // setters.
    EXPECT_EQ(Number(copy, name), Number(bevel, name)) << name;
  }
  EXPECT_EQ(Text(copy, "type"), "outer");
  EXPECT_TRUE(Get(copy, "knockout").AsBool());

  // Drop shadows and bevels copy every listed property.
  const Value shadow = New("flash.filters.DropShadowFilter", {Value(7.0), Value(120.0), Value(uint32_t(0x336699)), Value(0.5),
                                                              Value(2.0), Value(3.0), Value(1.5), Value(int32_t(3)), Value(true),
                                                              Value(false), Value(true)});
  const Value shadowCopy = Clone(shadow);
  // Comparing the whole mode word covers the three trailing Boolean arguments at once.
  EXPECT_EQ(RenderOf(shadowCopy).Mode, RenderOf(shadow).Mode);
  EXPECT_EQ(RenderOf(shadowCopy).OffsetX, RenderOf(shadow).OffsetX);
  EXPECT_EQ(Number(shadowCopy, "color"), 0x336699);
  // Only three arguments are passed, so the type keeps its "inner" default, and the angle of 10
  // round-trips through the bevel's +180 storage to within 1e-5.
  const Value bevelCopy = Clone(New("flash.filters.BevelFilter", {Value(3.0), Value(10.0), Value(uint32_t(0x111111))}));
  EXPECT_EQ(Number(bevelCopy, "highlightColor"), 0x111111);
  EXPECT_EQ(Text(bevelCopy, "type"), "inner");
  EXPECT_NEAR(Number(bevelCopy, "angle"), 10, 1e-5);
}

TEST_F(FilterKindsTest, ColorMatrixRowsAndOffsets) {
  const Value filter = New("flash.filters.ColorMatrixFilter");
  // Twenty elements in four rows of five: four multipliers and an offset per row.
  const char* const identity = "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0";
  EXPECT_EQ(Text(filter, "matrix"), identity);
  Set(filter, "matrix", Array({Value(1.0), Value(0.0), Value(0.0), Value(0.0), Value(255.0), Value(0.0), Value(1.0), Value(0.0),
                               Value(0.0), Value(0.0), Value(0.0), Value(0.0), Value(1.0), Value(0.0), Value(0.0), Value(0.0),
                               Value(0.0), Value(0.0), Value(1.0), Value(0.0)}));
  // The render filter keeps offsets after the 16 multipliers and divides them by 255, so the red
  // offset of 255 becomes 1 at index 16. The getter scales it back, which is why the text still
  // shows 255.
  EXPECT_EQ(RenderOf(filter).ColorMatrix[16], 1.0f) << "the red offset, normalised";
  EXPECT_EQ(Text(filter, "matrix"), "1,0,0,0,255,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0");
  // Three elements change the red row's first three multipliers only.
  Set(filter, "matrix", Array({Value(0.5), Value(0.25), Value(2.0)}));
  EXPECT_EQ(Text(filter, "matrix"), "0.5,0.25,2,0,255,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0");
  // null changes nothing; a number as the constructor's argument keeps the identity.
  Set(filter, "matrix", Value::GetNull());
  EXPECT_EQ(Text(filter, "matrix"), "0.5,0.25,2,0,255,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0");
  EXPECT_EQ(Text(New("flash.filters.ColorMatrixFilter", {Value(5.0)}), "matrix"), identity);
  EXPECT_EQ(Text(New("flash.filters.ColorMatrixFilter", {Value::GetNull()}), "matrix"), identity);
  // A sparse array of the largest length is read to its 20th element and no further.
  Set(filter, "matrix", New("Array", {Value(4294967295.0)}));
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_TRUE(std::isnan(RenderOf(filter).ColorMatrix[0])) << "holes read as undefined";
  // Elements past the 20th are not stored; 0.1 narrows to single precision.
  const Value made = New("flash.filters.ColorMatrixFilter", {Array(std::vector<Value>(25, Value(0.1)))});
  EXPECT_EQ(RenderOf(made).ColorMatrix[0], 0.1f);
  // Element 19 is the alpha offset; it is stored as 0.1f divided by 255 in single precision.
  EXPECT_EQ(RenderOf(made).ColorMatrix[19], 0.1f / 255.0f);
  const Value copy = Clone(made);
  EXPECT_EQ(Text(copy, "matrix"), Text(made, "matrix"));
}

TEST_F(FilterKindsTest, DisplacementMapModesAlphaAndClone) {
  // A null bitmap and a null point are accepted without error.
  const Value map = New("flash.filters.DisplacementMapFilter", {Value::GetNull(), Value::GetNull()});
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Text(map, "mode"), "wrap");
  for (const char* name : {"componentX", "componentY", "scaleX", "scaleY", "color", "alpha"}) EXPECT_EQ(Number(map, name), 0) << name;
  // With a null point passed, the mapPoint getter still returns a Point at (0, 0).
  EXPECT_EQ(Number(Get(map, "mapPoint"), "x"), 0);
  EXPECT_EQ(Number(Get(map, "mapPoint"), "y"), 0);
  EXPECT_TRUE(Get(map, "mapBitmap").IsNullObject());
  EXPECT_EQ(RenderOf(New("flash.filters.DisplacementMapFilter")).ComponentX, 0u) << "the constructor's default, not the maker's 1";

  // Only exact lower-case mode names are kept; anything else, including "Clamp" and "", reads back
  // as "wrap".
  const std::pair<const char*, const char*> modes[] = {{"clamp", "clamp"}, {"ignore", "ignore"}, {"color", "color"},
                                                       {"Clamp", "wrap"},  {"wrap", "wrap"},     {"", "wrap"}};
  for (const auto& [set, read] : modes) {
    Set(map, "mode", Value(vm->MakeString(set)));
    EXPECT_EQ(Text(map, "mode"), read) << set;
  }
  Set(map, "alpha", Value(0.5));
  // Alpha 0.5 becomes byte 127 (trunc of 127.5), and it reads back as 127/255 computed in float
  // and then widened.
  EXPECT_EQ(Number(map, "alpha"), double(127.0f / 255.0f)) << "single precision";
  Set(map, "color", Value(uint32_t(0xAB123456)));
  // The colour getter drops the top byte, so 0xAB is lost.
  EXPECT_EQ(Number(map, "color"), 0x123456);
  // The render colour joins the alpha byte 0x7F set above with the RGB 0x123456.
  EXPECT_EQ(RenderOf(map).MapColor, 0x7F123456u);
  Set(map, "componentX", Value(uint32_t(3)));
  EXPECT_EQ(Number(map, "componentX"), 3) << "stored unchanged";
  Set(map, "scaleX", Value(0.1));
  // The scale is stored in single precision, so 0.1 reads back as 0.1f.
  EXPECT_EQ(Number(map, "scaleX"), double(0.1f));

  const Value bitmap = New("flash.display.BitmapData", {Value(int32_t(4)), Value(int32_t(4))});
  // In order: bitmap, point (3, 4), componentX 1, componentY 2, scaleX 5, scaleY 6, mode "clamp",
  // colour, alpha 1.
  const Value built = New("flash.filters.DisplacementMapFilter",
                          {bitmap, New("flash.geom.Point", {Value(3.0), Value(4.0)}), Value(uint32_t(1)), Value(uint32_t(2)),
                           Value(5.0), Value(6.0), Value(vm->MakeString("clamp")), Value(uint32_t(0xFF00FF)), Value(1.0)});
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_NE(RenderOf(built).GetDisplacementMap(), nullptr) << "the bitmap's pixels go to the render filter";
  const Value copy = Clone(built);
  // The clone shares the bitmap object and the same render displacement map; neither is
  // duplicated.
  EXPECT_EQ(Get(copy, "mapBitmap").GetObject(), bitmap.GetObject());
  EXPECT_EQ(RenderOf(copy).GetDisplacementMap(), RenderOf(built).GetDisplacementMap());
  EXPECT_EQ(Number(Get(copy, "mapPoint"), "x"), 3);
  EXPECT_EQ(Number(Get(copy, "mapPoint"), "y"), 4);
  EXPECT_EQ(Text(copy, "mode"), "clamp");
  EXPECT_EQ(Number(copy, "alpha"), 1);
  EXPECT_EQ(Number(copy, "color"), 0xFF00FF);
  EXPECT_EQ(Number(copy, "componentY"), 2);
  EXPECT_EQ(Number(copy, "scaleY"), 6);
  Set(copy, "mapPoint", Value::GetNull());
  // Setting mapPoint to null reads back as a point at the origin.
  EXPECT_EQ(Number(Get(copy, "mapPoint"), "x"), 0);
  Set(copy, "mapBitmap", Value::GetNull());
  // Setting mapBitmap to null removes the render filter's displacement map.
  EXPECT_EQ(RenderOf(copy).GetDisplacementMap(), nullptr);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
