/*
 * Pins the behaviour of the process-wide channel data type table through its public interface: the
 * sort order and index bounds, name lookup with the "Trigger" alias, value shapes and base types,
 * channel names, the brace text form (its parsing, locale-independent output and truncation),
 * reset, tolerant comparison, discrete and component kinds, and registration. Because the table
 * lives for the whole process and tests may run repeatedly in it, counts are checked relative to
 * what was already there, and registered names are made unique for each run.
 */
#include "sdk/animation/curve_channel_data_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_time.h"

TEST(CurveChannelDataType, TableHoldsTheStandardTypesSortedByName) {
  // 47 standard types; a test run in the same process may have registered more.
  const int32_t count = CurveChannelDataType::GetDataTypeCount();
  ASSERT_GE(count, 47);
  // Neighbours are compared with strcmp, so the order is byte-wise: uppercase names sort before
  // lowercase ones, and equal neighbours would still pass.
  for (int32_t i = 1; i < count; ++i) {
    EXPECT_LE(strcmp(CurveChannelDataType::GetDataTypeAt(i - 1)->GetName(),
                     CurveChannelDataType::GetDataTypeAt(i)->GetName()),
              0);
  }
  // Valid indices run from 0 to count - 1; both one past the end and -1 answer null.
  EXPECT_EQ(CurveChannelDataType::GetDataTypeAt(count), nullptr);
  EXPECT_EQ(CurveChannelDataType::GetDataTypeAt(-1), nullptr);
}

TEST(CurveChannelDataType, LookupsAndShapes) {
  struct Case {
    const char* name;
    const char* expected;  // null: not found
    int32_t size;
    int32_t channels;
    const char* base;
  };
  // Each row gives the key, the name expected back, the value size in bytes, the channel count and
  // the base type name; each channel takes 8 bytes, so 3 channels make 24 and 16 make 128, while
  // Time is 8 bytes with no channels. The lowercase keys miss because lookup is exact apart from
  // the Trigger alias.
  const Case cases[] = {
      {"Trigger", "Action", 8, 1, "Number"},
      {"trigger", nullptr, 0, 0, nullptr},
      {"number", nullptr, 0, 0, nullptr},
      {"Number", "Number", 8, 1, "Number"},
      {"Time", "Time", 8, 0, "Time"},
      {"Lcl Rotation", "Lcl Rotation", 24, 3, "Vector"},
      {"Color", "Color", 24, 3, "Vector"},
      {"ColorAndAlpha", "ColorAndAlpha", 32, 4, "Vector4"},
      {"Lcl Quaternion", "Lcl Quaternion", 32, 4, "Vector4"},
      {"Matrix Scaling", "Matrix Scaling", 128, 16, "Matrix"},
      {"Scaling UV", "Scaling UV", 24, 3, "Vector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CurveChannelDataType* type = CurveChannelDataType::FindDataType(c.name);
    if (!c.expected) {
      EXPECT_EQ(type, nullptr);
      continue;
    }
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), c.expected);
    EXPECT_EQ(type->GetValueSize(), c.size);
    EXPECT_EQ(type->GetChannelCount(), c.channels);
    EXPECT_STREQ(type->GetBaseType()->GetName(), c.base);
  }
  // A null name finds nothing rather than matching some entry.
  EXPECT_EQ(CurveChannelDataType::FindDataType(nullptr), nullptr);
}

TEST(CurveChannelDataType, ChannelNames) {
  const CurveChannelDataType* color = CurveChannelDataType::FindDataType("Color");
  EXPECT_STREQ(color->GetChannelName(0), "r");
  // Color has three channels, so index 3 and beyond answer the placeholder "?" rather than null.
  EXPECT_STREQ(color->GetChannelName(3), "?");
  EXPECT_STREQ(color->GetChannelName(9), "?");
  EXPECT_STREQ(CurveChannelDataType::FindDataType("ColorAndAlpha")->GetChannelName(3), "a");
  EXPECT_STREQ(CurveChannelDataType::FindDataType("HSB")->GetChannelName(1), "S");
  EXPECT_STREQ(CurveChannelDataType::FindDataType("Translation UV")->GetChannelName(2), "?");
  EXPECT_STREQ(CurveChannelDataType::Vector4()->GetChannelName(3), "w");
  EXPECT_STREQ(CurveChannelDataType::Time()->GetChannelName(0), "?");
  // Number and Matrix name no channels at all, so even index 0 is null, unlike Time, which answers
  // "?".
  EXPECT_EQ(CurveChannelDataType::Number()->GetChannelName(0), nullptr);
  EXPECT_EQ(CurveChannelDataType::Matrix()->GetChannelName(0), nullptr);
}

TEST(CurveChannelDataType, BraceTextParsing) {
  struct Case {
    const char* text;
    bool ok;
  };
  // A space may follow a comma but not come before the closing brace; the count must match
  // exactly, so two or four numbers fail, as do a missing opening brace, an empty field and empty
  // text.
  const Case cases[] = {
      {"{1,2,3}", true},        {"{1, 2,  3}", true},    {"{1,2,3 }", false},
      {"{1,2}", false},         {"1,2,3}", false},       {"{1,,3}", false},
      {"{1,2,3,4}", false},     {"{ -1.5,2e1,3}", true}, {"", false},
  };
  const CurveChannelDataType* vector = CurveChannelDataType::FindDataType("Lcl Translation");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double values[3] = {};
    EXPECT_EQ(vector->FromText(c.text, values), c.ok);
  }
  double values[3] = {};
  // The 2e1 field shows that exponent notation is read, giving 20.0.
  ASSERT_TRUE(vector->FromText("{ -1.5,2e1,3}", values));
  EXPECT_EQ(values[0], -1.5);
  EXPECT_EQ(values[1], 20.0);
  EXPECT_FALSE(vector->FromText(nullptr, values));
}

TEST(CurveChannelDataType, TextFormsKeepThePointUnderACommaLocale) {
  // The scoped object switches the process to a locale that writes decimals with a comma; the test
  // is skipped on machines that lack one.
  ZnxScopedCommaLocale comma;
  if (!comma.IsActive()) {
    GTEST_SKIP() << kZnxNoCommaLocale;
  }
  const double v[3] = {1.0, -2.5, 3.125};
  char buffer[64];
  ASSERT_TRUE(CurveChannelDataType::Vector()->ToText(buffer, sizeof(buffer), v));
  // Each channel gets two decimals, so 3.125 prints as 3.12, and the point stays although the
  // locale would write a comma.
  EXPECT_STREQ(buffer, "{1.00,-2.50,3.12}");
  const double scalar = 0.5;
  ASSERT_TRUE(CurveChannelDataType::Number()->ToText(buffer, sizeof(buffer), &scalar));
  EXPECT_STREQ(buffer, "0.50");
}

TEST(CurveChannelDataType, TextFormsAndTruncation) {
  const CurveChannelDataType* vector = CurveChannelDataType::Vector();
  const double v[3] = {1.0, -2.5, 3.125};
  char buffer[64];
  ASSERT_TRUE(vector->ToText(buffer, sizeof(buffer), v));
  EXPECT_STREQ(buffer, "{1.00,-2.50,3.12}");
  char small[8];
  // Eight bytes hold seven characters and the terminating zero, so the text stops after "{1.00,-"
  // and the call still reports success.
  ASSERT_TRUE(vector->ToText(small, sizeof(small), v));
  EXPECT_STREQ(small, "{1.00,-");
  // A buffer without room for the terminating zero is refused, not written before its start.
  char guard[2] = {'x', 'y'};
  EXPECT_FALSE(vector->ToText(guard + 1, 0, v));
  EXPECT_EQ(guard[0], 'x');
  // A null buffer is refused even when a positive size is given.
  EXPECT_FALSE(vector->ToText(nullptr, 8, v));
  char one[1] = {'x'};
  // A size of 1 has room only for the terminating zero, which counts as success with an empty
  // string.
  EXPECT_TRUE(vector->ToText(one, 1, v));
  EXPECT_EQ(one[0], '\0');

  const double number = 0.5;
  ASSERT_TRUE(CurveChannelDataType::Number()->ToText(buffer, sizeof(buffer), &number));
  EXPECT_STREQ(buffer, "0.50");
  double parsed = 0.0;
  // Number's FromText reports success on "abc" and leaves the value at 0.0.
  EXPECT_TRUE(CurveChannelDataType::Number()->FromText("abc", &parsed));
  EXPECT_EQ(parsed, 0.0);

  double matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = i;
  // The full 16-channel form is 87 characters and does not fit in 64 bytes, so only the truncated
  // prefix is checked.
  ASSERT_TRUE(CurveChannelDataType::Matrix()->ToText(buffer, sizeof(buffer), matrix));
  EXPECT_EQ(strncmp(buffer, "{0.00,1.00,2.00,", 16), 0);
  double back[16] = {};
  char full[256];
  // 256 bytes hold all 87 characters, so the text parses back and the last channel returns as
  // 15.0.
  ASSERT_TRUE(CurveChannelDataType::Matrix()->ToText(full, sizeof(full), matrix));
  ASSERT_TRUE(CurveChannelDataType::Matrix()->FromText(full, back));
  EXPECT_EQ(back[15], 15.0);
}

TEST(CurveChannelDataType, ResetComparisonAndKinds) {
  double v[4] = {1, 2, 3, 4};
  // Vector4's neutral value is zero in every channel, the fourth included.
  EXPECT_TRUE(CurveChannelDataType::Vector4()->Reset(v));
  EXPECT_EQ(v[3], 0.0);
  const double a[3] = {1.0, 2.0, 3.0};
  const double b[3] = {1.001, 2.0, 3.0};
  const CurveChannelDataType* translation = CurveChannelDataType::LclTranslation();
  // The first channels differ by 0.001: inside a tolerance of 0.01, outside one of 0.0001.
  EXPECT_TRUE(CurveChannelDataType::ValuesEqual(translation, a, b, 0.01));
  EXPECT_FALSE(CurveChannelDataType::ValuesEqual(translation, a, b, 0.0001));
  const ZnxTime t1(5), t2(5), t3(6);
  EXPECT_TRUE(CurveChannelDataType::ValuesEqual(CurveChannelDataType::Time(), &t1, &t2, 0.0));
  // Time values are compared byte by byte, so even a tolerance of 10 does not make 5 and 6 equal.
  EXPECT_FALSE(CurveChannelDataType::ValuesEqual(CurveChannelDataType::Time(), &t1, &t3, 10.0));

  EXPECT_TRUE(CurveChannelDataType::IsDiscreteType(CurveChannelDataType::FindDataType("Bool")));
  EXPECT_TRUE(CurveChannelDataType::IsDiscreteType(CurveChannelDataType::FindDataType("Trigger")));
  EXPECT_FALSE(CurveChannelDataType::IsDiscreteType(CurveChannelDataType::Number()));
  EXPECT_EQ(CurveChannelDataType::GetComponentType(CurveChannelDataType::Time()),
            CurveChannelDataType::Time());
  // Every type other than Time, a three-channel rotation included, has Number as its component.
  EXPECT_EQ(CurveChannelDataType::GetComponentType(CurveChannelDataType::LclRotation()),
            CurveChannelDataType::Number());

  ZnxTime time(123);
  EXPECT_TRUE(CurveChannelDataType::Time()->Reset(&time));
  EXPECT_EQ(time.Get(), 0);
  // A descriptor made with the plain constructor and not registered keeps the base Reset, which
  // answers false.
  EXPECT_FALSE(CurveChannelDataType("Plain", false).Reset(v));
}

TEST(CurveChannelDataType, RegistrationGrowsAndAnswersThePreviousDescriptor) {
  const int32_t before = CurveChannelDataType::GetDataTypeCount();
  // The table keeps every descriptor for the life of the process, so each run in it registers
  // names of its own, kept alive as long as the table.
  static std::deque<std::string> names;
  // Static storage keeps the names and descriptors alive as long as the table; deque's
  // emplace_back leaves earlier elements where they are, so the c_str pointers and the descriptor
  // addresses already registered stay valid.
  static std::deque<CurveChannelDataType> kept;
  static int run = 0;
  // The run counter gives each repetition in the same process fresh names, so a repeated run never
  // collides with its own earlier registrations.
  const std::string prefix = "zz extra " + std::to_string(run++) + " ";
  auto make = [](const std::string& name) -> CurveChannelDataType& {
    return kept.emplace_back(names.emplace_back(name).c_str(), false);
  };
  // More registrations than the standard table had room for are all kept.
  CurveChannelDataType* extra[40];
  for (int i = 0; i < 40; ++i) extra[i] = &make(prefix + std::to_string(i));
  // Each new name has no earlier descriptor, so every registration answers null.
  for (CurveChannelDataType* type : extra) EXPECT_EQ(type->RegisterDataType(), nullptr);
  EXPECT_EQ(CurveChannelDataType::GetDataTypeCount(), before + 40);
  EXPECT_EQ(CurveChannelDataType::FindDataType((prefix + "39").c_str()), extra[39]);
  // Standard lookups still resolve after the table has grown and been re-sorted.
  EXPECT_EQ(CurveChannelDataType::FindDataType("Number"), CurveChannelDataType::Number());

  CurveChannelDataType& again = make(prefix + "7");
  // Registering a second descriptor under an existing name answers the first one.
  EXPECT_EQ(again.RegisterDataType(), extra[7]);
}
