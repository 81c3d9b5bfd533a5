/*
 * Tests the data-type table. It checks positions, names and codes against the X-macro list, lookup
 * by name, alias and code, and the words types report. It also covers re-registering a known name,
 * the table's life across several managers, and the text parsers. The fixture gives each case a
 * live manager so the table is filled. Cases without it create their own managers, or need no
 * table at all.
 */
#include "sdk/object/znx_data_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_manager.h"

namespace {

// The first manager of a period registers the data types; its destruction empties the table.
class ZnxDataTypesTest : public ::testing::Test {
 protected:
  // Creating the manager is what fills the table when no other manager is alive.
  void SetUp() override { mManager = ZnxManager::Create(); }
  // Destroying the only manager empties the table again, so every fixture case starts from a fresh
  // table.
  void TearDown() override { mManager->Destroy(); }
  // Null until SetUp runs.
  ZnxManager* mManager = nullptr;
};

TEST_F(ZnxDataTypesTest, RegistrationOrderNamesAndCodes) {
  // Equals the number of rows in ZNX_REGISTERED_DATA_TYPES. Adding or removing a row changes it.
  ASSERT_EQ(ZnxManager::GetDataTypeCount(), 112);
  const struct {
    int32_t index;
    const char* name;
    int32_t code;
  } rows[] = {{0, "Byte", 1},         {8, "Bool", 9},          {17, "stringlist", -17},
              {19, "TimeCode", 14},   {20, "Reference", 20},   {24, "event", 0},
              {38, "Lcl Translation", 14}, {41, "Lcl Quaternion", 15}, {111, "Alias", 17}};
  // Spot-checks rows whose names differ in case from the identifier ("stringlist", "event") or
  // hold spaces, or whose codes are shared or negative.
  for (const auto& r : rows) {
    ZnxDataType t = ZnxManager::GetDataType(r.index);
    EXPECT_STREQ(t.GetName(), r.name);
    EXPECT_EQ(t.GetType(), r.code) << r.name;
  }
  // A handle read from the table by index compares equal to the variable holding that row.
  EXPECT_EQ(ZnxManager::GetDataType(0), ZnxByteDT);
  EXPECT_EQ(ZnxManager::GetDataType(38), ZnxLclTranslationDT);
  // An index one past the last row, or a negative one, gives an invalid handle rather than
  // failing.
  EXPECT_FALSE(ZnxManager::GetDataType(112).IsValid());
  EXPECT_FALSE(ZnxManager::GetDataType(-1).IsValid());
  // Every variable holds its own registered handle.
#define ZNX_CHECK_DATA_TYPE(id, name, code)                       \
  EXPECT_EQ(ZnxManager::GetDataTypeFromName(name), Znx##id##DT); \
  EXPECT_EQ(Znx##id##DT.GetType(), code) << name;
  // Expands once per row. The exact registered name must find that row's variable, and the
  // variable must report the code in the list.
  ZNX_REGISTERED_DATA_TYPES(ZNX_CHECK_DATA_TYPE)
#undef ZNX_CHECK_DATA_TYPE
}

TEST_F(ZnxDataTypesTest, LookupByNameAliasAndCode) {
  // Registered names ignore case: "lcl translation" finds the row named "Lcl Translation".
  EXPECT_EQ(ZnxManager::GetDataTypeFromName("lcl translation"), ZnxLclTranslationDT);
  EXPECT_EQ(ZnxManager::GetDataTypeFromName("bool"), ZnxBoolDT);
  const struct {
    const char* alias;
    const ZnxDataType* type;
  } aliases[] = {{"int", &ZnxIntegerDT},       {"ColorRGB", &ZnxColorDT},
                 {"ColorRGBA", &ZnxColorAndAlphaDT}, {"WqTime", &ZnxTimeDT},
                 {"WqTimeCode", &ZnxTimeCodeDT}, {"enum", &ZnxEnumDT},
                 {"double", &ZnxNumberDT},     {"Vector2D", &ZnxVector2DT},
                 {"Vector3D", &ZnxVectorDT},   {"Vector4D", &ZnxVector4DT},
                 {"float", &ZnxFloatDT},       {"matrix4x4", &ZnxMatrixDT}};
  // Each alias maps to one type. For instance, "double" finds Number, not Real or any other
  // code-12 row.
  for (const auto& a : aliases) EXPECT_EQ(ZnxManager::GetDataTypeFromName(a.alias), *a.type) << a.alias;
  // Aliases are exact: only the registered names ignore case.
  for (const char* unknown : {"Int", "DOUBLE", "Bool ", "", "nothing"}) {
    // "Bool " fails because trailing spaces are not trimmed. The empty string matches nothing.
    EXPECT_FALSE(ZnxManager::GetDataTypeFromName(unknown).IsValid()) << unknown;
  }
  // A null name gives an invalid handle.
  EXPECT_FALSE(ZnxManager::GetDataTypeFromName(nullptr).IsValid());
  const struct {
    int32_t code;
    const ZnxDataType* type;
  } codes[] = {{1, &ZnxByteDT},    {8, &ZnxHalfFloatDT}, {9, &ZnxBoolDT},    {12, &ZnxNumberDT},
               {14, &ZnxVectorDT}, {16, &ZnxMatrixDT},   {17, &ZnxEnumDT},   {-17, &ZnxEnumDT},
               {18, &ZnxWqStringDT}, {20, &ZnxReferenceDT}, {23, &ZnxDateTimeDT}};
  // A shared code resolves to one fixed row. 14 gives Vector, not TimeCode or Color; 18 gives
  // WqString, not CharPtr or Url. Both 17 and -17 give Enum, although only StringList is
  // registered with -17.
  for (const auto& c : codes) EXPECT_EQ(ZnxDataType::FromTypeCode(c.code), *c.type) << c.code;
  // 0 is rejected even though Event, Compound and LayerElementUndefined carry it. 24 is above
  // every code in the list.
  for (int32_t bad : {0, 24, -1, -18, INT32_MAX}) EXPECT_FALSE(ZnxDataType::FromTypeCode(bad).IsValid());
  // A default-built handle has code 0 and an empty name.
  ZnxDataType undefined;
  EXPECT_EQ(undefined.GetType(), 0);
  EXPECT_STREQ(undefined.GetName(), "");
}

// The word a type reports depends on the row, not only its code. Bool, Action and LayerElementHole
// all have code 9, yet they give "bool", "Action" and "Action".
TEST_F(ZnxDataTypesTest, WordsInFiles) {
  const struct {
    const ZnxDataType* type;
    const char* word;
  } rows[] = {
      {&ZnxBoolDT, "bool"},          {&ZnxIntegerDT, "int"},
      {&ZnxActionDT, "Action"},      {&ZnxLayerElementHoleDT, "Action"},
      {&ZnxLclTranslationDT, "ColorRGB"}, {&ZnxColorDT, "ColorRGB"},
      {&ZnxTimeCodeDT, "WqTimeCode"}, {&ZnxLclQuaternionDT, "ColorRGBA"},
      {&ZnxIntensityDT, "double"},   {&ZnxMatrixRotationDT, "matrix4x4"},
      {&ZnxUrlDT, "WqString"},       {&ZnxReferenceDT, "ReferenceProperty"},
      {&ZnxCompoundDT, "Compound"},  {&ZnxLayerElementUndefinedDT, "event"},
      {&ZnxVisibilityInheritanceDT, "Visibility Inheritance"},
      {&ZnxStringListDT, "stringlist"}, {&ZnxCameraIndexDT, "int"},
  };
  // The registered name in the failure message shows which row differs.
  for (const auto& r : rows) EXPECT_STREQ(r.type->GetTypeName(), r.word) << r.type->GetName();
  // Code 99 is used by no row, so the created type has no word other than "unknown". The test
  // destroys it before teardown.
  ZnxDataType odd = ZnxDataType::Create("Odd", 99);
  EXPECT_STREQ(odd.GetTypeName(), "unknown");
  odd.Destroy();
  // An undefined handle shares code 0 with the event types but is none of them.
  EXPECT_STREQ(ZnxDataType().GetTypeName(), "unknown");
}

// Registering a name that matches "Bool" without regard to case gives a new valid handle. That
// handle is a different type from ZnxBoolDT, and the table is left unchanged.
TEST_F(ZnxDataTypesTest, RegisteringAKnownNameLeavesTheTable) {
  ZnxDataType again = ZnxManager::RegisterDataType("BOOL", 10);
  EXPECT_TRUE(again.IsValid());
  EXPECT_NE(again, ZnxBoolDT);
  EXPECT_EQ(ZnxManager::GetDataTypeCount(), 112);
  EXPECT_EQ(ZnxManager::GetDataTypeFromName("Bool"), ZnxBoolDT);
  // The handle is not in the table, so the test destroys it itself.
  again.Destroy();
  // A new name is appended, raising the count from 112 to 113. It is then found
  // case-insensitively.
  ZnxDataType added = ZnxManager::RegisterDataType("My Type", 12);
  EXPECT_EQ(ZnxManager::GetDataTypeCount(), 113);
  EXPECT_EQ(ZnxManager::GetDataTypeFromName("my type"), added);
}

// Only destroying the last live manager empties the table. Destroying an earlier one leaves every
// row in place.
TEST(ZnxDataTypes, LastManagerEmptiesTheTable) {
  ZnxManager* first = ZnxManager::Create();
  ZnxManager* second = ZnxManager::Create();
  EXPECT_EQ(ZnxManager::GetDataTypeCount(), 112);
  second->Destroy();
  EXPECT_EQ(ZnxManager::GetDataTypeCount(), 112);
  first->Destroy();
  // Destroying first, the last manager alive, empties the table: the count drops to 0.
  EXPECT_EQ(ZnxManager::GetDataTypeCount(), 0);
  EXPECT_FALSE(ZnxManager::GetDataTypeFromName("Bool").IsValid());
  // No variable keeps naming a freed page.
  EXPECT_FALSE(ZnxBoolDT.IsValid());
  // Code lookup also fails once the table is empty; 12 resolved to Number while the table was
  // filled.
  EXPECT_FALSE(ZnxDataType::FromTypeCode(12).IsValid());
}

// Needs no manager. Each row shows how one text parses into every width. Out-of-range values clamp
// to the type's limits: "300" gives 127 as int8_t and 255 as uint8_t, and negatives give 0 for
// unsigned types. Leading spaces are skipped, and parsing stops at the first character that does
// not fit. So "12abc" gives 12, "  7.9" gives 7 for integers, and "abc" gives 0.
TEST(ZnxDataTypes, TextParsers) {
  const struct {
    const char* text;
    int8_t c;
    uint8_t uc;
    int16_t s;
    uint16_t us;
    uint32_t ui;
    int32_t i;
    int64_t ll;
    uint64_t ull;
    double d;
  } rows[] = {
      {"42", 42, 42, 42, 42, 42, 42, 42, 42, 42.0},
      {"-5", -5, 0, -5, 0, 0, -5, -5, 0, -5.0},
      {"300", 127, 255, 300, 300, 300, 300, 300, 300, 300.0},
      {"70000", 127, 255, 32767, 65535, 70000, 70000, 70000, 70000, 70000.0},
      {"-99999999999", -128, 0, -32768, 0, 0, INT32_MIN, -99999999999, 0, -99999999999.0},
      {"99999999999999999999", 127, 255, 32767, 65535, UINT32_MAX, INT32_MAX, INT64_MAX,
       UINT64_MAX, 1e20},
      {"12abc", 12, 12, 12, 12, 12, 12, 12, 12, 12.0},
      {"abc", 0, 0, 0, 0, 0, 0, 0, 0, 0.0},
      {"  7.9", 7, 7, 7, 7, 7, 7, 7, 7, 7.9},
  };
  for (const auto& r : rows) {
    ZnxString t(r.text);
    int8_t c; uint8_t uc; int16_t s; uint16_t us; uint32_t ui; int32_t i; int64_t ll;
    uint64_t ull; double d;
    // Each parser returns true even for "abc" or overflowing text; only the value shows the
    // outcome.
    EXPECT_TRUE(ZnxDataType::ParseChar(&c, t));
    EXPECT_TRUE(ZnxDataType::ParseUChar(&uc, t));
    EXPECT_TRUE(ZnxDataType::ParseShort(&s, t));
    EXPECT_TRUE(ZnxDataType::ParseUShort(&us, t));
    EXPECT_TRUE(ZnxDataType::ParseUInt(&ui, t));
    EXPECT_TRUE(ZnxDataType::ParseInt(&i, t));
    EXPECT_TRUE(ZnxDataType::ParseLongLong(&ll, t));
    EXPECT_TRUE(ZnxDataType::ParseULongLong(&ull, t));
    EXPECT_TRUE(ZnxDataType::ParseDouble(&d, t));
    EXPECT_EQ(c, r.c) << r.text;
    EXPECT_EQ(uc, r.uc) << r.text;
    EXPECT_EQ(s, r.s) << r.text;
    EXPECT_EQ(us, r.us) << r.text;
    EXPECT_EQ(ui, r.ui) << r.text;
    EXPECT_EQ(i, r.i) << r.text;
    EXPECT_EQ(ll, r.ll) << r.text;
    EXPECT_EQ(ull, r.ull) << r.text;
    EXPECT_EQ(d, r.d) << r.text;
  }
  // 1.5 is 1.1 in binary times 2^0. That gives sign 0, biased exponent 15 (01111) and mantissa
  // 1000000000, which is 0x3E00.
  uint16_t half;
  EXPECT_TRUE(ZnxDataType::ParseHalfFloat(&half, ZnxString("1.5")));
  EXPECT_EQ(half, 0x3E00);
  // 1e300 is beyond half-float range and becomes 0x7C00: all exponent bits set, mantissa 0.
  EXPECT_TRUE(ZnxDataType::ParseHalfFloat(&half, ZnxString("1e300")));
  EXPECT_EQ(half, 0x7C00);
  // Starting at 7 shows that the parser overwrites the value.
  uint8_t b = 7;
  EXPECT_TRUE(ZnxDataType::ParseBool(&b, ZnxString("true")));
  EXPECT_EQ(b, 1);
  // The comparison is case-sensitive. "True" yields 0, and parsing still reports success.
  EXPECT_TRUE(ZnxDataType::ParseBool(&b, ZnxString("True")));
  EXPECT_EQ(b, 0);
  // A null destination is the case where a parser returns false.
  EXPECT_FALSE(ZnxDataType::ParseInt(nullptr, ZnxString("1")));
}

}  // namespace
