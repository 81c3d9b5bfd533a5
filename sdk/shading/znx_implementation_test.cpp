/*
 * Runs gtest cases over an implementation created in a fresh manager for each test, and TearDown
 * destroys that manager. The cases check the construction defaults and the numbered names that
 * AddNewTable and AddNewBindingOperator give. They also check the first-match lookups by target
 * name and type, and that a constant lives in one implementation's compound only. The remaining
 * cases cover how a binding table's entries grow, are found and are copied.
 */
#include "sdk/shading/znx_implementation.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"

namespace {

class Implementation : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImplementation = ZnxImplementation::Create(mManager, "impl");
    ASSERT_NE(mImplementation, nullptr);
  }
  void TearDown() override { mManager->Destroy(); }

  static uint32_t NumberOf(const ZnxObject* object, const std::string& base) {
    const std::string name = object->GetName();
    // The name must begin with the base and a space, and the rest is parsed as the number, so
    // "Surface 12" gives 12.
    EXPECT_EQ(name.rfind(base + " ", 0), 0u) << name;
    return static_cast<uint32_t>(std::stoul(name.substr(base.size() + 1)));
  }

  ZnxManager* mManager = nullptr;
  ZnxImplementation* mImplementation = nullptr;
};

TEST_F(Implementation, NewImplementationHasItsDefaults) {
  EXPECT_EQ(mImplementation->ShaderLanguage.Get<ZnxString>(), "MentalRaySL");
  EXPECT_EQ(mImplementation->RenderAPI.Get<ZnxString>(), "MentalRay");
  EXPECT_EQ(mImplementation->RootBindingName.Get<ZnxString>(), "");
  EXPECT_TRUE(mImplementation->GetConstants().IsValid());
  EXPECT_TRUE(mImplementation->GetRenderName().IsEmpty());
  EXPECT_EQ(mImplementation->GetTableCount(), 0);
  EXPECT_EQ(mImplementation->GetTable(0), nullptr);
  EXPECT_EQ(mImplementation->GetRootTable(), nullptr);
  // The abstract table base cannot be created and gives null.
  EXPECT_EQ(ZnxBindingTableBase::Create(mManager, "abstract"), nullptr);
}

// The counters are shared by the whole process, so only their steps are checked.
TEST_F(Implementation, TableAndOperatorNamesCountSeparately) {
  ZnxBindingTable* first = mImplementation->AddNewTable("Surface", "shader");
  ZnxBindingOperator* op = mImplementation->AddNewBindingOperator("Angle", "ToRadians");
  ZnxBindingTable* second = mImplementation->AddNewTable("Surface", "shader");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(op, nullptr);
  ASSERT_NE(second, nullptr);
  // The operator added in between draws on its own counter, so the second table's number is
  // exactly one above the first's.
  EXPECT_EQ(NumberOf(second, "Surface"), NumberOf(first, "Surface") + 1);
  // Only checks that the operator's name has the "Angle n" form; its number is not compared with
  // the tables'.
  NumberOf(op, "Angle");
  EXPECT_EQ(op->FunctionName.Get<ZnxString>(), "ToRadians");
  EXPECT_EQ(mImplementation->GetTableCount(), 2);
  EXPECT_EQ(mImplementation->GetBindingOperatorCount(), 1);
  EXPECT_EQ(mImplementation->GetOperatorByTargetName("Angle"), op);
  EXPECT_EQ(mImplementation->GetOperatorByTargetName("Other"), nullptr);
}

TEST_F(Implementation, LookupsByTargetFindTheFirstAndChangeNothing) {
  // A null target name is stored as empty, which the first root lookup below relies on.
  ZnxBindingTable* unnamed = mImplementation->AddNewTable(nullptr, "vertex");
  ZnxBindingTable* named = mImplementation->AddNewTable("Root", "pixel");
  // A duplicate target name and type, so every lookup below must still return the first of the
  // two.
  mImplementation->AddNewTable("Root", "pixel");
  // An empty root name finds the first table without a target name.
  EXPECT_EQ(mImplementation->GetRootTable(), unnamed);
  mImplementation->RootBindingName.Set(ZnxString("Root"));
  EXPECT_EQ(mImplementation->GetRootTable(), named);
  EXPECT_EQ(mImplementation->GetTableByTargetType("pixel"), named);
  EXPECT_EQ(mImplementation->GetTableByTargetType("none"), nullptr);
  EXPECT_EQ(unnamed->TargetType.Get<ZnxString>(), "vertex");
  EXPECT_EQ(named->TargetType.Get<ZnxString>(), "pixel");
  // The tag stays "shader" whatever target type the table was given.
  EXPECT_EQ(named->DescTAG.Get<ZnxString>(), "shader");
}

TEST_F(Implementation, ConstantsBelongToOneImplementation) {
  ZnxImplementation* other = ZnxImplementation::Create(mManager, "other");
  // The constant is added as a child of this implementation's compound only, which the other
  // implementation must not see.
  ZnxProperty::CreateUnder(mImplementation->GetConstants(), ZnxFloatDT, "gain", "");
  EXPECT_TRUE(mImplementation->GetConstants().Find("gain").IsValid());
  EXPECT_FALSE(other->GetConstants().Find("gain").IsValid());
}

TEST_F(Implementation, EntriesGrowByHalfTheirCapacity) {
  ZnxBindingTable* table = ZnxBindingTable::Create(mManager, "table");
  // Capacity grows by half of itself, and by at least one: 0→1, 1→2, 2→3, 3→4 (3 + 1), then at the
  // fifth entry 4→6 (4 + 2).
  const uint64_t expected[] = {1, 2, 3, 4, 6};
  for (uint64_t capacity : expected) {
    table->AddNewEntry();
    EXPECT_EQ(table->GetEntryCapacity(), capacity);
  }
  EXPECT_EQ(table->GetEntryCount(), 5u);
  // An entry whose type was never set reads as "ZnxUnknownEntry".
  EXPECT_STREQ(table->GetEntry(4).GetEntryType(true), "ZnxUnknownEntry");
}

TEST_F(Implementation, EntryLookupsAndCopies) {
  ZnxBindingTable* table = ZnxBindingTable::Create(mManager, "table");
  int marker = 0;
  // Two rows share the source "Diffuse", so the source lookup must return the first.
  const char* const rows[][2] = {{"Diffuse", "colour0"}, {"Diffuse", "colour1"}, {"Bump", "n"}};
  for (const auto& row : rows) {
    ZnxBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource(row[0]);
    entry.SetDestination(row[1]);
    entry.SetEntryType("ZnxPropertyEntry", true);
    entry.SetUserDataPtr(&marker);
  }
  EXPECT_EQ(table->GetEntryForSource("Diffuse"), &table->GetEntry(0));
  EXPECT_EQ(table->GetEntryForDestination("colour1"), &table->GetEntry(1));
  // Lookups are case sensitive, so "diffuse" finds nothing.
  EXPECT_EQ(table->GetEntryForSource("diffuse"), nullptr);
  EXPECT_EQ(table->GetEntryForDestination("missing"), nullptr);

  ZnxBindingTable* copy = ZnxBindingTable::Create(mManager, "copy");
  // The stale entry shows that Copy replaces entries rather than appending: the count is 3, not 4.
  copy->AddNewEntry().SetSource("stale");
  copy->Copy(*table);
  ASSERT_EQ(copy->GetEntryCount(), 3u);
  for (uint64_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(copy->GetEntry(i).GetSource(), rows[i][0]);
    EXPECT_STREQ(copy->GetEntry(i).GetDestination(), rows[i][1]);
    EXPECT_STREQ(copy->GetEntry(i).GetEntryType(true), "ZnxPropertyEntry");
    // The user data pointer is not carried over, so each copied entry holds null.
    EXPECT_EQ(copy->GetEntry(i).GetUserDataPtr(), nullptr);
  }
  // An object of another class is not copied from.
  ZnxBindingOperator* op = ZnxBindingOperator::Create(mManager, "op");
  op->Copy(*table);
  // The operator is of another class, so Copy leaves it with no entries.
  EXPECT_EQ(op->GetEntryCount(), 0u);
}

}  // namespace
