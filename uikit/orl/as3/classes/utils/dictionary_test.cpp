#include "uikit/orl/as3/classes/utils/dictionary.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

Value I32(int32_t i) { return Value(i); }

class DictionaryTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  // A new Dictionary made as `new Dictionary(weakKeys)` makes it.
  DictionaryInstance* Make(bool weakKeys) {
    ClassTraits* traits = vm->GetClassTraitsForType(kDictionaryType);
    EXPECT_TRUE(traits);
    Value made;
    Value arg(weakKeys);
    traits->GetInstanceTraits()->GetClass()->Construct(made, 1, &arg);
    held.push_back(made);
    auto* dictionary = made.IsObject() ? dynamic_cast<DictionaryInstance*>(made.GetObject()) : nullptr;
    EXPECT_TRUE(dictionary);
    EXPECT_EQ(dictionary->GetTraits()->GetTypeCode(), uint32_t(Traits::Type_Dictionary));
    return dictionary;
  }
  Multiname Key(const Value& key) { return Multiname(vm->GetPublicNamespace(), key); }
  std::string Read(DictionaryInstance* d, const Value& key) {
    Value out;
    if (!d->GetProperty(Key(key), out)) return "absent";
    return vm->ValueToString(out).ToCStr();
  }
  // The keys and values a for-in and a for-each visit.
  std::vector<std::pair<Value, Value>> Enumerate(DictionaryInstance* d) {
    std::vector<std::pair<Value, Value>> seen;
    for (uint32_t i = d->GetNextIndex(0); i != 0; i = d->GetNextIndex(i)) {
      Value key, value;
      d->GetNameValueAt(i, key);
      d->GetValueAt(i, value);
      seen.emplace_back(key, value);
      if (seen.size() > 100) break;
    }
    return seen;
  }

  std::vector<Value> held;
};

TEST_F(DictionaryTest, PrimitiveKeysAreOneKeyByValue) {
  DictionaryInstance* d = Make(false);
  ASSERT_TRUE(d->SetProperty(Key(Value(int32_t(5))), StrValue("five")));
  for (const Value& same : {Value(5.0), Value(uint32_t(5)), StrValue("5"), StrValue("05"), StrValue("5."), StrValue("5.00")}) {
    EXPECT_EQ(Read(d, same), "five") << vm->ValueToString(same).ToCStr();
    EXPECT_TRUE(d->HasProperty(Key(same), false));
  }
  for (const Value& other : {StrValue("5.5"), StrValue("+5"), StrValue(" 5"), StrValue("5e0"), Value(5.5)}) {
    EXPECT_EQ(Read(d, other), "absent") << vm->ValueToString(other).ToCStr();
  }
  // -0 and +0 are one key; NaN can be stored but is never found again.
  ASSERT_TRUE(d->SetProperty(Key(Value(-0.0)), StrValue("zero")));
  EXPECT_EQ(Read(d, Value(int32_t(0))), "zero");
  ASSERT_TRUE(d->SetProperty(Key(Value(std::nan(""))), StrValue("nan")));
  EXPECT_EQ(Read(d, Value(std::nan(""))), "absent");
  // Texts that are not numbers are keys of their own, also those that name Object's members.
  ASSERT_TRUE(d->SetProperty(Key(StrValue("toString")), I32(1)));
  EXPECT_EQ(Read(d, StrValue("toString")), "1");
  EXPECT_EQ(Read(d, StrValue("valueOf")), "absent");
  EXPECT_EQ(d->GetEntryCount(), 4u);

  // delete: true for a present key, false for an absent one; other namespaces find nothing.
  EXPECT_FALSE(d->DeleteProperty(Multiname(vm->GetAS3Namespace(), StrValue("5"))));
  EXPECT_FALSE(d->HasProperty(Multiname(vm->GetAS3Namespace(), StrValue("5")), false));
  EXPECT_TRUE(d->DeleteProperty(Key(StrValue("5"))));
  EXPECT_FALSE(d->DeleteProperty(Key(Value(5.0))));
  EXPECT_EQ(Read(d, Value(int32_t(5))), "absent");
}

TEST_F(DictionaryTest, ObjectsAreKeysByIdentityAndEnumerateAsThemselves) {
  DictionaryInstance* d = Make(false);
  const Value a = NewObject();
  const Value b = NewObject();
  ASSERT_TRUE(d->SetProperty(Key(a), I32(1)));
  ASSERT_TRUE(d->SetProperty(Key(b), I32(2)));
  ASSERT_TRUE(d->SetProperty(Key(a), I32(3)));
  ASSERT_TRUE(d->SetProperty(Key(StrValue("7")), I32(7)));
  EXPECT_EQ(Read(d, a), "3");
  EXPECT_EQ(Read(d, b), "2");
  EXPECT_EQ(Read(d, NewObject()), "absent");
  const auto seen = Enumerate(d);
  ASSERT_EQ(seen.size(), 3u);
  std::set<std::string> pairs;
  for (const auto& [key, value] : seen) {
    const std::string name = Value::StrictEqual(key, a) ? "a" : Value::StrictEqual(key, b) ? "b" : vm->ValueToString(key).ToCStr();
    pairs.insert(name + "=" + vm->ValueToString(value).ToCStr());
    if (key.GetKind() != Value::Kind_Object) {
      EXPECT_EQ(key.GetKind(), Value::Kind_Number);
    }
  }
  EXPECT_EQ(pairs, (std::set<std::string>{"a=3", "b=2", "7=7"}));
  // Many keys: the table grows and keeps every one.
  for (int32_t i = 0; i < 200; ++i) ASSERT_TRUE(d->SetProperty(Key(Value(i * 3)), Value(i)));
  for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(Read(d, StrValue(std::to_string(i * 3).c_str())), std::to_string(i));
  EXPECT_EQ(d->GetEntryCount(), 203u);
}

TEST_F(DictionaryTest, WeakKeysGoWithTheirObjects) {
  DictionaryInstance* weak = Make(true);
  DictionaryInstance* strong = Make(false);
  EXPECT_TRUE(weak->HasWeakKeys());
  EXPECT_FALSE(strong->HasWeakKeys());
  Value kept = NewObject();
  {
    Value gone = NewObject();
    ASSERT_TRUE(weak->SetProperty(Key(gone), StrValue("gone")));
    ASSERT_TRUE(weak->SetProperty(Key(kept), StrValue("kept")));
    ASSERT_TRUE(strong->SetProperty(Key(gone), StrValue("held")));
    EXPECT_EQ(Enumerate(weak).size(), 2u);
  }
  // The strong table still holds its key; the weak one only mentions it.
  EXPECT_EQ(Enumerate(weak).size(), 2u);
  {
    const auto strongKeys = Enumerate(strong);
    ASSERT_EQ(strongKeys.size(), 1u);
    ASSERT_TRUE(strong->DeleteProperty(Key(strongKeys[0].first)));
  }
  // Now nothing holds the first object: the weak table no longer yields it.
  const auto seen = Enumerate(weak);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Value::StrictEqual(seen[0].first, kept));
  EXPECT_EQ(Read(weak, kept), "kept");
  // Primitive keys of a weak table are ordinary keys.
  ASSERT_TRUE(weak->SetProperty(Key(StrValue("name")), I32(1)));
  EXPECT_EQ(Read(weak, StrValue("name")), "1");
}

// What a for-in that deletes each key it visits (as a map's clear() does) sees: every key
// exactly once, whatever slot a deletion frees, and an empty table after.
TEST_F(DictionaryTest, DeletingEachVisitedKeyVisitsEveryKeyOnce) {
  // Numbers whose hashes share one home slot of a 16-slot table, so every key but the first is
  // in one chain and each delete of its head would shift the next key back.
  std::vector<Value> colliding;
  for (int32_t i = 0; colliding.size() < 12; ++i) {
    if ((Value::Hash(Value(double(i))) & 15) == 5) colliding.push_back(Value(double(i)));
  }
  std::vector<Value> objects, texts;
  for (int32_t i = 0; i < 1000; ++i) objects.push_back(NewObject());
  for (int32_t i = 0; i < 1000; ++i) texts.push_back(StrValue(("key" + std::to_string(i)).c_str()));
  struct Case {
    const char* name;
    const std::vector<Value>* keys;
    bool weakKeys;
  };
  for (const Case& c : {Case{"colliding numbers", &colliding, false}, Case{"objects", &objects, false},
                        Case{"objects, weak", &objects, true}, Case{"texts", &texts, false}}) {
    SCOPED_TRACE(c.name);
    DictionaryInstance* d = Make(c.weakKeys);
    for (size_t i = 0; i < c.keys->size(); ++i) ASSERT_TRUE(d->SetProperty(Key((*c.keys)[i]), Value(int32_t(i))));
    ASSERT_EQ(d->GetEntryCount(), c.keys->size());
    std::map<int32_t, int> visits;
    for (uint32_t i = d->GetNextIndex(0); i != 0 && visits.size() <= c.keys->size(); i = d->GetNextIndex(i)) {
      Value key, value;
      d->GetNameValueAt(i, key);
      d->GetValueAt(i, value);
      ASSERT_EQ(value.GetKind(), Value::Kind_Int);
      ASSERT_TRUE(Value::StrictEqual(key, (*c.keys)[size_t(value.AsInt())]));
      ++visits[value.AsInt()];
      ASSERT_TRUE(d->DeleteProperty(Key(key)));
      EXPECT_EQ(Read(d, key), "absent");
    }
    EXPECT_EQ(visits.size(), c.keys->size());
    for (const auto& [index, count] : visits) EXPECT_EQ(count, 1) << index;
    EXPECT_EQ(d->GetEntryCount(), 0u);
    EXPECT_EQ(d->GetNextIndex(0), 0u);
    // Deleted keys come back, and new ones go in, as into any table.
    ASSERT_TRUE(d->SetProperty(Key((*c.keys)[0]), StrValue("back")));
    ASSERT_TRUE(d->SetProperty(Key(StrValue("new")), StrValue("new")));
    EXPECT_EQ(Read(d, (*c.keys)[0]), "back");
    EXPECT_EQ(Read(d, (*c.keys)[1]), "absent");
    EXPECT_EQ(Read(d, StrValue("new")), "new");
    EXPECT_EQ(Enumerate(d).size(), 2u);
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
