/*
 * Exercises Array instances through the class object, constructing each case both with new and as
 * a function call. Array methods run through the VM by their thunk entries in kArrayMethods, and
 * join serves as the way to read whole contents back. The cases cover the length and element forms
 * of the constructor, which names count as indices, enumeration order, push at the largest length,
 * the length accessor and the sort constants. Every array made is kept in held until teardown.
 */
#include "uikit/orl/as3/classes/toplevel/array_instance.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class ArrayInstanceTest : public Testing::VMTest {
 protected:
  // held is emptied before the VM goes down, so its values are dropped while the VM still exists.
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  Class* ArrayClassObject() { return vm->GetArrayClass()->GetInstanceTraits()->GetClass(); }
  // called picks Call over Construct, and the two must behave alike. The result is null when
  // construction threw, since AsArray rejects anything but an Array.
  ArrayInstance* Construct(std::vector<Value> args, bool called = false) {
    Value made;
    if (called) {
      ArrayClassObject()->Call(Value(), made, unsigned(args.size()), args.data());
    } else {
      ArrayClassObject()->Construct(made, unsigned(args.size()), args.data());
    }
    held.push_back(made);
    return AsArray(made);
  }
  // Only public entries, those with no namespace, are matched. An unknown name fails the test and
  // gives undefined.
  Value Call(const char* name, ArrayInstance* array, std::vector<Value> args) {
    for (const MethodThunkEntry& entry : kArrayMethods) {
      if (std::string(entry.name) == name && !entry.ns) {
        Value result;
        Value function;
        function.SetThunk(&entry);
        vm->ExecuteValue(function, Value(array), result, unsigned(args.size()), args.data());
        return result;
      }
    }
    ADD_FAILURE() << name;
    return Value();
  }
  std::string Join(ArrayInstance* array, std::vector<Value> args = {}) {
    const Value text = Call("join", array, std::move(args));
    return text.IsString() ? text.AsString().ToCStr() : "<none>";
  }
  Multiname Name(const Value& v) { return Multiname(vm->GetPublicNamespace(), v); }

  std::vector<Value> held;  // keeps every array a test made
};

TEST_F(ArrayInstanceTest, ConstructorArguments) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    std::vector<Value> args;
    int32_t error;
    uint64_t length;
    std::string joined;
  };
  // An error of -1 means none is expected. 4294967296 wraps to length 0 and 4294967297 to length
  // 1, whose single hole joins to "". A lone "3" is not numeric, so it becomes one element.
  const Row rows[] = {
      {{}, -1, 0, ""},
      {{Value(int32_t(3))}, -1, 3, ",,"},
      {{Value(uint32_t(3))}, -1, 3, ",,"},
      {{Value(3.0)}, -1, 3, ",,"},
      {{Value(-0.0)}, -1, 0, ""},
      {{Value(4294967296.0)}, -1, 0, ""},
      {{Value(4294967297.0)}, -1, 1, ""},
      {{Value(2.5)}, 1005, 0, ""},
      {{Value(int32_t(-1))}, 1005, 0, ""},
      {{Value(nan)}, 1005, 0, ""},
      {{Value(inf)}, 1005, 0, ""},
      {{Value(int32_t(3)), Value(int32_t(4))}, -1, 2, "3,4"},
      {{StrValue("3")}, -1, 1, "3"},
  };
  for (const Row& row : rows) {
    for (bool called : {false, true}) {
      ArrayInstance* array = Construct(row.args, called);
      EXPECT_EQ(TakeErrorId(), row.error) << row.joined;
      // An errored row has no array to inspect.
      if (row.error >= 0) continue;
      ASSERT_TRUE(array);
      EXPECT_EQ(array->GetStorage().GetLength(), row.length);
      EXPECT_EQ(Join(array), row.joined);
    }
  }
  // The largest length is accepted and costs nothing.
  ArrayInstance* largest = Construct({Value(4294967295.0)});
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->GetLength(), 4294967295u);
  // An empty separator joins the holes to nothing, so the largest length joins without running
  // short of memory.
  EXPECT_EQ(Join(largest, {StrValue("")}), "");
  Join(largest);
  EXPECT_EQ(TakeErrorId(), 1000);  // four gigabytes of commas
}

TEST_F(ArrayInstanceTest, IndexNamesAndOrdinaryNames) {
  ArrayInstance* array = Construct({Value(int32_t(10)), Value(int32_t(11))});
  ASSERT_TRUE(array);
  // Index 5 past the end grows the length from 2 to 6, leaving holes at 2 to 4.
  ASSERT_TRUE(array->SetProperty(Name(StrValue("5")), Value(int32_t(15))));
  EXPECT_EQ(array->GetLength(), 6u);
  // Names that look like indices but are not: each becomes a dynamic property, the length stays.
  const Value ordinary[] = {StrValue("05"), Value(int32_t(-1)), Value(2.7), Value(uint32_t(4294967295u)), StrValue("4294967295"),
                            StrValue("1e2")};
  for (const Value& name : ordinary) {
    ASSERT_TRUE(array->SetProperty(Name(name), Value(int32_t(99))));
    Value read;
    ASSERT_TRUE(array->GetProperty(Name(name), read));
    EXPECT_EQ(read.AsInt(), 99);
  }
  // None of the ordinary names changed the length.
  EXPECT_EQ(array->GetLength(), 6u);
  // A hole reads as undefined both through At and by name, including by the whole Number 2.0.
  EXPECT_EQ(array->At(2).GetKind(), Value::Kind_Undefined);
  Value element;
  ASSERT_TRUE(array->GetProperty(Name(Value(2.0)), element));
  EXPECT_TRUE(element.IsUndefined());
  ASSERT_TRUE(array->GetProperty(Name(Value(uint32_t(5))), element));
  EXPECT_EQ(element.AsInt(), 15);

  // "in": a hole below the length is present; the length itself is not.
  EXPECT_TRUE(array->HasProperty(Name(StrValue("3")), false));
  EXPECT_TRUE(array->HasProperty(Name(Value(int32_t(5))), false));
  EXPECT_FALSE(array->HasProperty(Name(StrValue("6")), false));
  // "05" was set above as an ordinary property, while "07" never was.
  EXPECT_TRUE(array->HasProperty(Name(StrValue("05")), false));
  EXPECT_FALSE(array->HasProperty(Name(StrValue("07")), false));

  // delete makes a hole and keeps the length; beyond the length it deletes nothing.
  EXPECT_TRUE(array->DeleteProperty(Name(StrValue("0"))));
  EXPECT_FALSE(array->DeleteProperty(Name(StrValue("8"))));
  EXPECT_EQ(array->GetLength(), 6u);
  // Index 0 is now a hole, so the joined string opens with an empty field.
  EXPECT_EQ(Join(array), ",11,,,,15");
}

TEST_F(ArrayInstanceTest, EnumerationVisitsElementsThenDynamicProperties) {
  ArrayInstance* array = Construct({Value(int32_t(0)), Value(), Value(int32_t(2))});
  ASSERT_TRUE(array);
  // Index 9 raises the length to 10, and index 4000000000 raises it to 4000000001. "tag" is an
  // ordinary property that enumerates after every index.
  ASSERT_TRUE(array->SetProperty(Name(StrValue("9")), Value(int32_t(9))));
  ASSERT_TRUE(array->SetProperty(Name(StrValue("4000000000")), Value(int32_t(4))));
  ASSERT_TRUE(array->SetProperty(Name(StrValue("tag")), StrValue("t")));
  std::vector<std::string> names, values;
  for (uint32_t p = array->GetNextIndex(0); p != 0; p = array->GetNextIndex(p)) {
    names.push_back(array->GetNameAt(p).ToCStr());
    Value v;
    array->GetValueAt(p, v);
    values.push_back(v.IsUndefined() ? "u" : vm->ValueToString(v).ToCStr());
    // This caps the loop in case enumeration never ends.
    ASSERT_LT(names.size(), 10u);
  }
  // The undefined element inside the dense run is visited; the far key costs one step.
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "9", "4000000000", "tag"}));
  EXPECT_EQ(values, (std::vector<std::string>{"0", "u", "2", "9", "4", "t"}));
}

TEST_F(ArrayInstanceTest, PushJoinAndTheSortConstants) {
  ArrayInstance* array = Construct({});
  ASSERT_TRUE(array);
  EXPECT_EQ(Call("push", array, {Value(int32_t(1)), StrValue("b")}).AsUInt(), 2u);
  EXPECT_EQ(Call("push", array, {Value(), Value::GetNull(), Value(1.5)}).AsUInt(), 5u);
  EXPECT_EQ(Join(array), "1,b,,,1.5");
  // An undefined separator joins with the text "undefined", while the undefined and null elements
  // themselves join as empty.
  EXPECT_EQ(Join(array, {Value()}), "1undefinedbundefinedundefinedundefined1.5");
  EXPECT_EQ(Join(array, {StrValue("")}), "1b1.5");
  EXPECT_EQ(vm->ValueToString(Value(array)).ToCStr(), std::string("1,b,,,1.5"));

  // Starts one below the largest length, so the first push reaches 4294967295 and the second fails
  // with RangeError 1005, leaving the length unchanged.
  ArrayInstance* full = Construct({Value(4294967294.0)});
  ASSERT_TRUE(full);
  EXPECT_EQ(Call("push", full, {Value(int32_t(7))}).AsUInt(), 4294967295u);
  Call("push", full, {Value(int32_t(8))});
  EXPECT_EQ(TakeErrorId(), 1005);
  EXPECT_EQ(full->GetLength(), 4294967295u);

  // The length accessors: shortening drops elements, growing makes holes.
  ASSERT_TRUE(array->SetProperty(Public("length"), Value(int32_t(2))));
  EXPECT_EQ(Join(array), "1,b");
  ASSERT_TRUE(array->SetProperty(Public("length"), Value(int32_t(4))));
  Value length;
  ASSERT_TRUE(array->GetProperty(Public("length"), length));
  EXPECT_EQ(length.AsUInt(), 4u);
  EXPECT_EQ(Join(array), "1,b,,");

  // Each constant i should read as 1 << i, matching the values ArrayClass writes.
  Class* arrayClass = ArrayClassObject();
  const char* const names[] = {"CASEINSENSITIVE", "DESCENDING", "UNIQUESORT", "RETURNINDEXEDARRAY", "NUMERIC"};
  for (size_t i = 0; i < 5; ++i) {
    Value v;
    ASSERT_TRUE(arrayClass->GetProperty(Public(names[i]), v)) << names[i];
    EXPECT_EQ(v.AsUInt(), 1u << i) << names[i];
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
