/*
 * Tests Object's dynamic attribute table and protocol on a fresh plain object made from the VM's
 * Object instance traits. They cover table growth, chain repair on removal in the open hash,
 * enumeration order with DontEnum, the protocol's errors, user-data notification, failure on
 * refused allocation, and a randomized comparison with a std::map. Several tests inspect buckets
 * directly, so they depend on the table's layout and on the hashes of the chosen names.
 */
#include "uikit/orl/as3/vm/object.h"

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class ObjectTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    // holder keeps the object alive; object is a raw pointer valid only while holder refers to it.
    vm->GetObjectInstanceTraits()->MakeInstance(holder);
    object = holder.GetObject();
  }
  void TearDown() override {
    // Dropping the only reference ends the object, as the user-data test shows by seeing
    // OnObjectDied right after this call.
    holder.SetUndefined();
    VMTest::TearDown();
  }

  bool Add(const char* name, int32_t value, uint32_t attrFlags = 0) {
    return object->AddDynamicAttr(Str(name), Value(value), attrFlags);
  }
  int32_t Get(const char* name) {
    const Value* v = object->FindDynamicAttr(Str(name).GetNode());
    // -1 marks a missing attribute, since every stored test value is non-negative.
    return v ? v->AsInt() : -1;
  }
  // Names whose home bucket, for a table of this capacity, is `home`.
  std::vector<std::string> NamesWithHome(uint32_t capacity, uint32_t home, size_t count) {
    std::vector<std::string> names;
    for (int i = 0; names.size() < count; ++i) {
      const std::string name = "name" + std::to_string(i);
      // The home bucket is the hash masked by capacity-1, so capacity must be a power of two;
      // names are tried in order name0, name1, and so on, until count match.
      if ((Str(name.c_str()).GetHash() & (capacity - 1)) == home) names.push_back(name);
    }
    return names;
  }
  std::set<std::string> Enumerate() {
    // A set is used, so this compares membership only and ignores enumeration order.
    std::set<std::string> names;
    for (uint32_t i = object->GetNextIndex(0); i != 0; i = object->GetNextIndex(i)) {
      names.insert(object->GetNameAt(i).ToCStr());
    }
    return names;
  }

  Value holder;
  Object* object = nullptr;
};

TEST_F(ObjectTest, TheSeventhAttributeGrowsTheTable) {
  EXPECT_TRUE(object->GetDynamicAttrs()->IsSharedEmpty());
  ASSERT_TRUE(Add("a", 1));
  // The first add allocates 8 buckets that hold at most 6 entries.
  EXPECT_EQ(object->GetDynamicAttrs()->GetCapacity(), 8u);
  EXPECT_EQ(object->GetDynamicAttrs()->GetLimit(), 6u);
  for (const char* name : {"b", "c", "d", "e", "f"}) ASSERT_TRUE(Add(name, 2));
  EXPECT_EQ(object->GetDynamicAttrs()->GetCapacity(), 8u);
  // The table is full at 6 entries, so the seventh add doubles it to 16 buckets with a limit of
  // 12.
  ASSERT_TRUE(Add("g", 7));
  EXPECT_EQ(object->GetDynamicAttrs()->GetCapacity(), 16u);
  EXPECT_EQ(object->GetDynamicAttrs()->GetLimit(), 12u);
  EXPECT_EQ(object->GetDynamicAttrCount(), 7u);
  EXPECT_EQ(Get("a"), 1);
  EXPECT_EQ(Get("g"), 7);
  // Overwriting needs no room.
  ASSERT_TRUE(Add("a", 10));
  EXPECT_EQ(Get("a"), 10);
  EXPECT_EQ(object->GetDynamicAttrCount(), 7u);
}

TEST_F(ObjectTest, RemovingAChainMemberKeepsTheRestFindable) {
  // a and b share home 3; b goes to bucket 4. c's home is 4: b moves on and c takes bucket 4.
  const std::vector<std::string> home3 = NamesWithHome(8, 3, 2);
  const std::vector<std::string> home4 = NamesWithHome(8, 4, 1);
  ASSERT_TRUE(Add(home3[0].c_str(), 1));
  ASSERT_TRUE(Add(home3[1].c_str(), 2));
  const DynAttrHash* table = object->GetDynamicAttrs();
  // Entry indices follow insertion order, so entry 1 is home3[1], displaced from its home 3 into
  // bucket 4.
  EXPECT_EQ(table->BucketAt(4).entry, 1);
  ASSERT_TRUE(Add(home4[0].c_str(), 3));
  EXPECT_EQ(table->BucketAt(4).entry, 2);
  EXPECT_EQ(table->BucketAt(5).entry, 1);
  EXPECT_EQ(table->BucketAt(3).next, 5);

  // The displaced member leaves; the others stay findable.
  ASSERT_TRUE(object->RemoveDynamicAttr(Str(home3[1].c_str()).GetNode()));
  EXPECT_EQ(Get(home3[0].c_str()), 1);
  EXPECT_EQ(Get(home3[1].c_str()), -1);
  EXPECT_EQ(Get(home4[0].c_str()), 3);
  // With the displaced member gone, bucket 3's chain ends at its head.
  EXPECT_EQ(table->BucketAt(3).next, -1);
  // A head leaves: its successor moves home.
  ASSERT_TRUE(Add(home3[1].c_str(), 4));
  ASSERT_TRUE(object->RemoveDynamicAttr(Str(home3[0].c_str()).GetNode()));
  EXPECT_EQ(Get(home3[1].c_str()), 4);
  EXPECT_EQ(Get(home4[0].c_str()), 3);
  // A second removal of the same name finds nothing and reports false.
  EXPECT_FALSE(object->RemoveDynamicAttr(Str(home3[0].c_str()).GetNode()));
  EXPECT_EQ(object->GetDynamicAttrCount(), 2u);
}

TEST_F(ObjectTest, EnumerationSkipsDontEnumInEntryOrder) {
  ASSERT_TRUE(Add("first", 1));
  ASSERT_TRUE(Add("hidden", 2, Object::kSetDontEnum));
  ASSERT_TRUE(Add("last", 3));
  std::vector<std::string> order;
  for (uint32_t i = object->GetNextIndex(0); i != 0; i = object->GetNextIndex(i)) {
    order.push_back(object->GetNameAt(i).ToCStr());
    Value v;
    object->GetValueAt(i, v);
    // The value of "hidden" (2) is never seen, so GetValueAt is reached only for enumerable
    // entries.
    EXPECT_EQ(v.AsInt(), order.size() == 1 ? 1 : 3);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"first", "last"}));
  // The protocol's setter converts its key and takes the DontEnum flags.
  ASSERT_TRUE(object->SetDynamicProperty(Value(int32_t(12)), Value(int32_t(5)), 0));
  EXPECT_EQ(Get("12"), 5);
  Value v;
  // GetDynamicValue takes a 0-based entry index, not an enumeration index: entry 1 is "hidden",
  // which is readable even though enumeration skips it.
  object->GetDynamicValue(1, v);
  EXPECT_EQ(v.AsInt(), 2);
}

TEST_F(ObjectTest, TheProtocolReadsWritesAndDeletesDynamicProperties) {
  const Multiname name(vm->GetPublicNamespace(), StrValue("colour"));
  ASSERT_TRUE(object->SetProperty(name, StrValue("red")));
  Value out;
  ASSERT_TRUE(object->GetProperty(name, out));
  EXPECT_STREQ(out.AsString().ToCStr(), "red");
  EXPECT_TRUE(object->HasProperty(name, true));
  // Only public names are dynamic.
  GcPtr<Namespace> other = vm->MakeInternedNamespace(NS_PackageInternal, "pkg");
  const Multiname internal(other.Get(), StrValue("colour"));
  // An internal-namespace name does not reach the dynamic "colour" attribute.
  EXPECT_FALSE(object->HasProperty(internal, false));
  EXPECT_TRUE(object->DeleteProperty(name));
  EXPECT_FALSE(object->HasProperty(name, false));
  // A missing read returns false but sets no exception.
  EXPECT_FALSE(object->GetProperty(name, out));
  EXPECT_FALSE(vm->IsExceptionPending());
  // Calling what is not there, or is not a function.
  Value result;
  EXPECT_FALSE(object->CallProperty(name, result, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  ASSERT_TRUE(object->SetProperty(name, Value(int32_t(3))));
  // The int 3 passes CallProperty's undefined and null checks, so the 1006 here comes from
  // executing the value.
  EXPECT_FALSE(object->CallProperty(name, result, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  // An object is no class.
  object->Construct(result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1115);
}

class RecordingHandler : public ObjectUserDataHandler {
 public:
  void OnUserDataSet(Object*, bool flag) override { lastFlag = flag; }
  void OnObjectDied(void* owner, Object*) override {
    ++deaths;
    lastOwner = owner;
  }
  int deaths = 0;
  bool lastFlag = false;
  void* lastOwner = nullptr;
};

TEST_F(ObjectTest, TheUserDataHandlerIsToldOnce) {
  RecordingHandler first, second;
  int ownerA = 0, ownerB = 0;
  ASSERT_TRUE(object->SetUserData(&ownerA, &first, true));
  EXPECT_TRUE(first.lastFlag);
  EXPECT_EQ(first.GetAttachedObject(), object);
  EXPECT_EQ(object->GetUserDataOwner(), &ownerA);
  // Replacing tells the previous handler.
  ASSERT_TRUE(object->SetUserData(&ownerB, &second, false));
  EXPECT_EQ(first.deaths, 1);
  EXPECT_EQ(first.GetAttachedObject(), nullptr);
  holder.SetUndefined();
  EXPECT_EQ(second.deaths, 1);
  EXPECT_EQ(second.lastOwner, &ownerB);
  EXPECT_EQ(second.GetAttachedObject(), nullptr);
  // Destroying the object notifies only the current handler; the replaced one stays at a single
  // notification.
  EXPECT_EQ(first.deaths, 1);
}

TEST_F(ObjectTest, AFailedGrowthLeavesTheTableAsItWas) {
  // Fill a table of 128 buckets; the next one needs a block the allocator will refuse.
  std::vector<std::string> names;
  // 102 attributes leave the table at 128 buckets and full, as the two assertions check, so the
  // next new name must grow it.
  for (int i = 0; i < 102; ++i) names.push_back("attr" + std::to_string(i));
  for (size_t i = 0; i < names.size(); ++i) ASSERT_TRUE(Add(names[i].c_str(), int32_t(i)));
  ASSERT_EQ(object->GetDynamicAttrs()->GetCapacity(), 128u);
  ASSERT_TRUE(object->GetDynamicAttrs()->IsFull());
  const DynAttrHash* before = object->GetDynamicAttrs();
  sysAlloc.refuseAll = true;
  const bool added = Add("one more", 1000);
  sysAlloc.refuseAll = false;
  EXPECT_FALSE(added);
  // The refused growth leaves the same table block in place, with every earlier entry intact.
  EXPECT_EQ(object->GetDynamicAttrs(), before);
  EXPECT_EQ(Get("one more"), -1);
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Get(names[i].c_str()), int32_t(i));
  // With allocation allowed again, the same add grows the table and succeeds.
  ASSERT_TRUE(Add("one more", 1000));
  EXPECT_EQ(Get("one more"), 1000);
}

// Attributes against a std::map under random adds, overwrites, removals and enumerations.
TEST_F(ObjectTest, AttributesMatchAMapModel) {
  // A fixed seed makes a failing step reproducible; the step number is printed on mismatch.
  std::mt19937 random(7);
  std::vector<std::string> pool;
  // 60 distinct names, p0, p7, p14 and so on, so adds often overwrite and removals often hit.
  for (int i = 0; i < 60; ++i) pool.push_back("p" + std::to_string(i * 7));
  struct Entry {
    int32_t value;
    bool dontEnum;
  };
  std::map<std::string, Entry> model;
  for (int step = 0; step < 20000; ++step) {
    const std::string& name = pool[random() % pool.size()];
    // Half the steps add or overwrite, three in ten remove, and two in ten compare enumeration.
    const unsigned op = random() % 10;
    if (op < 5) {
      const int32_t value = int32_t(random() % 1000);
      // About one add in four stores DontEnum, which also replaces the flag on an overwritten
      // name.
      const bool dontEnum = random() % 4 == 0;
      ASSERT_TRUE(Add(name.c_str(), value, dontEnum ? Object::kSetDontEnum : 0));
      model[name] = Entry{value, dontEnum};
    } else if (op < 8) {
      // The removal result must match whether the model actually held the name.
      EXPECT_EQ(object->RemoveDynamicAttr(Str(name.c_str()).GetNode()), model.erase(name) == 1);
    } else {
      std::set<std::string> expected;
      for (const auto& [key, entry] : model) {
        if (!entry.dontEnum) expected.insert(key);
      }
      ASSERT_EQ(Enumerate(), expected) << "step " << step;
    }
    ASSERT_EQ(object->GetDynamicAttrCount(), model.size());
    // Every 97 steps each pool name's value is checked, including -1 for absent names.
    if (step % 97 == 0) {
      for (const std::string& p : pool) {
        const auto it = model.find(p);
        ASSERT_EQ(Get(p.c_str()), it == model.end() ? -1 : it->second.value) << p << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
