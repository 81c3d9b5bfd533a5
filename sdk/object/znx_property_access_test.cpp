/*
 * Tests ZnxProperty value access on a Meter whose owner hook, PropertyNotify, records every
 * notification kind and can refuse set or get requests. The fixture builds data types for codes 1
 * to 23 before creating the meter, because ConstructProperties looks its types up by code through
 * TypeOf. The tests read and write values, watch the origin of a value move between the class
 * default and the object's own copy, and check conversion, comparison, limits and user slots
 * shared between instances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {

// Filled by SetUp and emptied by TearDown. TypeOf returns the first match, so a stale entry left
// here would shadow the fresh type with the same code.
std::vector<ZnxDataType> gTypes;
// Sum of mHeard sizes at the end of each ConstructProperties. RefusalsAndConstruction expects
// zero, so neither the Create calls nor the default write may reach PropertyNotify.
int gHeardDuringConstruction = 0;

ZnxDataType TypeOf(int32_t code) {
  for (const ZnxDataType& type : gTypes) {
    if (type.GetType() == code) return type;
  }
  return ZnxDataType();
}

}  // namespace

// An object whose properties are one of each value type; its owner hook records what it
// hears and can refuse reads and writes.
class Meter : public ZnxObject {
  ZNX_OBJECT_DECLARE(Meter);

 public:
  void ConstructProperties(bool firstInstance) override {
    Level = ZnxProperty::Create(this, TypeOf(12), "Level");
    Note = ZnxProperty::Create(this, TypeOf(18), "Note");
    Count = ZnxProperty::Create(this, TypeOf(10), "Count");
    // Only the first instance writes 0.5. WritingTheInheritedValueStoresNothing reads this value
    // back as the class default.
    if (firstInstance) {
      double level = 0.5;
      Level.Set(&level, 12, false);
    }
    gHeardDuringConstruction += static_cast<int>(mHeard.size());
  }
  // The kind is recorded before any refusal, so tests also see refused requests. Only set and get
  // requests can be refused; every other kind goes to the base hook.
  bool PropertyNotify(int32_t kind, const ZnxProperty& property) override {
    mHeard.push_back(kind);
    if (kind == eZnxPropertySetRequest && mRefuseWrites) return false;
    if (kind == eZnxPropertyGetRequest && mRefuseReads) return false;
    return ZnxObject::PropertyNotify(kind, property);
  }

  ZnxPropertyT<double> Level;
  ZnxProperty Note;
  ZnxProperty Count;
  std::vector<int32_t> mHeard;
  bool mRefuseWrites = false;
  bool mRefuseReads = false;

 protected:
  Meter(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(Meter)

namespace {

class PropertyAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // The types must exist before Meter::Create, whose ConstructProperties resolves codes 12, 18
    // and 10 through TypeOf.
    for (int32_t code = 1; code <= 23; ++code) gTypes.push_back(ZnxDataType::Create("T", code));
    mManager->RegisterClass("Meter", ZnxObject::ClassId, &Meter::Allocate, nullptr, nullptr,
                            &Meter::ClassId);
    gHeardDuringConstruction = 0;
    mMeter = Meter::Create(mManager, "meter");
  }
  void TearDown() override {
    mManager->Destroy();
    for (ZnxDataType& type : gTypes) type.Destroy();
    gTypes.clear();
  }
  ZnxProperty Make(int32_t code, const char* name) {
    return ZnxProperty::Create(mMeter, TypeOf(code), name);
  }
  template <typename T>
  void RoundTrip(int32_t code, const T& value) {
    // Each round trip uses a fresh property on the meter and destroys it afterwards, so the codes
    // share no state. SCOPED_TRACE tags any failure with its code.
    ZnxProperty property = Make(code, "p");
    SCOPED_TRACE(code);
    EXPECT_TRUE(property.Set(value));
    EXPECT_TRUE(property.Get<T>() == value);
    property.Destroy();
  }

  ZnxManager* mManager = nullptr;
  Meter* mMeter = nullptr;
};

}  // namespace

TEST_F(PropertyAccess, EveryTypeRoundTrips) {
  RoundTrip<int8_t>(1, -7);
  RoundTrip<uint8_t>(2, 200);
  RoundTrip<int16_t>(3, -30000);
  RoundTrip<uint16_t>(4, 60000);
  RoundTrip<uint32_t>(5, 4000000000u);
  RoundTrip<int64_t>(6, -(int64_t(1) << 40));
  RoundTrip<uint64_t>(7, uint64_t(1) << 63);
  RoundTrip<bool>(9, true);
  RoundTrip<int32_t>(10, -123456);
  RoundTrip<float>(11, 2.5f);
  RoundTrip<double>(12, -1e300);
  RoundTrip<ZnxVector2>(13, ZnxVector2(1, 2));
  RoundTrip<ZnxVector3>(14, ZnxVector3(1, 2, 3));
  RoundTrip<ZnxVector4>(15, ZnxVector4(1, 2, 3, 4));
  RoundTrip<ZnxMatrix>(16, ZnxMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
  RoundTrip<int32_t>(17, 3);  // an enumeration moves its index as an int
  RoundTrip<ZnxString>(18, ZnxString("text"));
  RoundTrip<ZnxTime>(19, ZnxTime(46186158000));
  ZnxProperty half = Make(8, "half");
  EXPECT_TRUE(half.Set(2.0f));
  EXPECT_EQ(half.Get<float>(), 2.0f);
  EXPECT_EQ(mMeter->Level.Get(), 0.5);
  EXPECT_TRUE(mMeter->Level.Set(0.75));
  EXPECT_EQ(mMeter->Level.Get(), 0.75);
}

TEST_F(PropertyAccess, RefusalsAndConstruction) {
  EXPECT_EQ(gHeardDuringConstruction, 0);
  EXPECT_TRUE(mMeter->mHeard.empty());
  // A refused write returns false and leaves the value at 0.5. The hook hears only the set
  // request.
  mMeter->mRefuseWrites = true;
  EXPECT_FALSE(mMeter->Level.Set(9.0));
  EXPECT_EQ(mMeter->mHeard, std::vector<int32_t>{eZnxPropertySetRequest});  // no kind 1
  mMeter->mRefuseWrites = false;
  EXPECT_EQ(mMeter->Level.Get(), 0.5);

  // With reads refused, the typed getters give zero values: 0 for float, an empty string, and an
  // all-zero matrix from property m.
  mMeter->mRefuseReads = true;
  EXPECT_EQ(mMeter->Level.Get<float>(), 0.0f);
  EXPECT_TRUE(mMeter->Note.GetString().IsEmpty());
  ZnxProperty matrix = Make(16, "m");
  const ZnxMatrix zero = matrix.GetMatrix();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(zero.Get(i, j), 0.0) << i << j;
  }
  double untouched = 7.0;
  // Qualified to reach the base overload that takes a buffer and a code, which ZnxPropertyT's own
  // Get hides. On refusal it returns false and leaves the buffer at 7.0.
  EXPECT_FALSE(mMeter->Level.ZnxProperty::Get(&untouched, 12));
  EXPECT_EQ(untouched, 7.0);
}

TEST_F(PropertyAccess, WritingTheInheritedValueStoresNothing) {
  // Writing a value equal to the class default stores nothing and keeps origin 1. Writing 2.0
  // stores a copy with origin 0, and writing 0.5 again returns true and drops back to origin 1.
  EXPECT_FALSE(mMeter->Level.Set(0.5));  // the class default
  EXPECT_EQ(mMeter->Level.GetValueOrigin(), 1);
  EXPECT_TRUE(mMeter->Level.IsValueFromClassDefault());
  EXPECT_TRUE(mMeter->Level.Set(2.0));
  EXPECT_EQ(mMeter->Level.GetValueOrigin(), 0);
  EXPECT_TRUE(mMeter->Level.IsValueOverridden());
  EXPECT_FALSE(mMeter->Level.IsValueFromClassDefault());
  EXPECT_TRUE(mMeter->Level.Set(0.5));  // back to the default: the copy goes
  EXPECT_EQ(mMeter->Level.GetValueOrigin(), 1);

  EXPECT_TRUE(mMeter->Level.SetValueOrigin(0));
  EXPECT_EQ(mMeter->Level.GetValueOrigin(), 0);
  EXPECT_TRUE(mMeter->Level.SetValueOrigin(1));
  EXPECT_EQ(mMeter->Level.GetValueOrigin(), 1);
}

TEST_F(PropertyAccess, ClassDefaultFollowsInheritedPages) {
  mMeter->Level.Set(3.0);
  // Clone(1) gives an heir whose Level is inherited (origin 1) but reads the source's 3.0. So it
  // is not the class default until the source goes back to 0.5.
  auto* heir = static_cast<Meter*>(mMeter->Clone(1));
  ASSERT_NE(heir, nullptr);
  ZnxProperty level = heir->FindProperty("Level");
  EXPECT_EQ(level.GetValueOrigin(), 1);
  EXPECT_FALSE(level.IsValueFromClassDefault());  // the value is the source object's own
  mMeter->Level.Set(0.5);
  EXPECT_TRUE(level.IsValueFromClassDefault());
  EXPECT_TRUE(ZnxProperty().IsValueFromClassDefault());
}

TEST_F(PropertyAccess, ConversionsComparisonsAndCopies) {
  mMeter->Level.Set(1.5);
  EXPECT_STREQ(mMeter->Level.GetString().CStr(), "1.500000");  // the conversion's text form
  mMeter->Note.Set(ZnxString("x"));
  char reference[16] = {};
  EXPECT_FALSE(mMeter->Note.Get(reference, 20));

  ZnxProperty a = Make(12, "a"), b = Make(12, "b");
  // Equality follows double comparison. There is no tolerance (1.0 and 1.0000001 differ), NaN does
  // not equal NaN, and 0.0 equals -0.0.
  const struct {
    double a, b;
    bool equal;
  } cases[] = {{1.0, 1.0, true},
               {1.0, 1.0000001, false},
               {std::nan(""), std::nan(""), false},
               {0.0, -0.0, true}};
  for (const auto& c : cases) {
    a.Set(c.a);
    b.Set(c.b);
    EXPECT_EQ(a.CompareValue(b), c.equal) << c.a << " " << c.b;
  }
  EXPECT_FALSE(mMeter->Level.CopyValue(mMeter->Count));  // different type codes
  mMeter->Count.Set(int32_t(4));
  ZnxProperty count = Make(10, "c");
  EXPECT_TRUE(count.CopyValue(mMeter->Count));
  EXPECT_EQ(count.Get<int32_t>(), 4);
}

TEST_F(PropertyAccess, LimitsAreStoredButNeverEnforced) {
  EXPECT_FALSE(mMeter->Note.SupportsLimits());
  EXPECT_FALSE(mMeter->Note.SetLimits(0.0, 1.0));
  EXPECT_FALSE(mMeter->Note.HasMinLimit());
  EXPECT_FALSE(Make(16, "m").SetMinLimit(0.0));

  EXPECT_FALSE(mMeter->Level.HasMinLimit());
  // Level stores both limits, yet Set(5.0), outside them, succeeds and the value reads back as
  // 5.0.
  EXPECT_TRUE(mMeter->Level.SetLimits(-1.0, 1.0));
  EXPECT_TRUE(mMeter->Level.HasMinLimit() && mMeter->Level.HasMaxLimit());
  EXPECT_EQ(mMeter->Level.GetMinLimit(), -1.0);
  EXPECT_EQ(mMeter->Level.GetMaxLimit(), 1.0);
  EXPECT_TRUE(mMeter->Level.Set(5.0));
  EXPECT_EQ(mMeter->Level.Get(), 5.0);

  EXPECT_TRUE(mMeter->Count.SetMaxLimit(10.0));
  EXPECT_FALSE(mMeter->Count.HasMinLimit());
  EXPECT_EQ(mMeter->Count.GetMaxLimit(), 10.0);
}

TEST_F(PropertyAccess, UserSlotsAreShared) {
  int marker = 0;
  // A tag and pointer set through mMeter's Level are read back from another Meter's Level. An
  // empty handle gives nullptr.
  mMeter->Level.SetUserTag(42);
  mMeter->Level.SetUserPointer(&marker);
  Meter* other = Meter::Create(mManager, "other");
  EXPECT_EQ(other->Level.GetUserTag(), 42u);
  EXPECT_EQ(other->Level.GetUserPointer(), &marker);
  EXPECT_EQ(ZnxProperty().GetUserPointer(), nullptr);
}
