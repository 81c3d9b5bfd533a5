/*
 * Exercises the vector classes through a VM test fixture: construction of the typed vectors, index
 * reads and writes, the fixed flag, storage growth, the conversion call and the vectors of other
 * element classes. The fixture builds vectors by constructing their class objects, keeps every
 * made value in held, and reads elements back through GetProperty with public-namespace index
 * names, so each check goes through the property paths script code uses. Each refused operation is
 * followed by TakeErrorId to check which error it raised.
 */
#include "uikit/orl/as3/classes/vec/vector_classes.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class VectorClassesTest : public Testing::VMTest {
 protected:
  // held is emptied before the base teardown runs, so the vectors it keeps are let go while the VM
  // still exists.
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  Class* ClassOf(ClassTraits* traits) { return traits->GetInstanceTraits()->GetClass(); }
  Class* Typed(VM::BuiltinClass which) { return ClassOf(vm->GetBuiltinClass(which)); }
  // Constructs with the given arguments and keeps the result in held for the rest of the test; the
  // returned pointer is null when the made value is no vector.
  VectorBase* New(Class* c, std::vector<Value> args) {
    Value made;
    c->Construct(made, unsigned(args.size()), args.data());
    held.push_back(made);
    return AsVector(made);
  }
  // The value itself is the name, so ints, uints, Numbers and strings each reach the vector's own
  // index parsing.
  Multiname Index(const Value& v) { return Multiname(vm->GetPublicNamespace(), v); }
  // The elements as text, "!" for an element whose read raised.
  std::string Elements(VectorBase* v) {
    std::string text;
    for (uint64_t i = 0; i < v->GetLength(); ++i) {
      Value e;
      if (!v->GetProperty(Index(Value(uint32_t(i))), e)) return text + "!";
      text += (i ? "," : "") + std::string(e.IsNullString() ? "<null>" : vm->ValueToString(e).ToCStr());
    }
    return text;
  }
  // Reads through the length property rather than GetLength, so the getter is what gets checked.
  uint32_t Length(VectorBase* v) {
    Value length;
    EXPECT_TRUE(v->GetProperty(Public("length"), length));
    return length.AsUInt();
  }

  std::vector<Value> held;
};

TEST_F(VectorClassesTest, ConstructionGivesNewElementValues) {
  struct Row {
    VM::BuiltinClass which;
    std::vector<Value> args;
    std::string elements;
    bool fixed;
  };
  // A second argument of true makes the vector fixed; the elements column gives the new values (0
  // for the numeric vectors, null for String) and, through its commas, the expected length.
  const Row rows[] = {
      {VM::Builtin_VectorInt, {Value(int32_t(3))}, "0,0,0", false},
      {VM::Builtin_VectorUInt, {}, "", false},
      {VM::Builtin_VectorDouble, {Value(1.0)}, "0", false},
      {VM::Builtin_VectorString, {Value(int32_t(2))}, "<null>,<null>", false},
      {VM::Builtin_VectorInt, {Value(int32_t(5)), Value(true)}, "0,0,0,0,0", true},
  };
  for (const Row& row : rows) {
    VectorBase* v = New(Typed(row.which), row.args);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Elements(v), row.elements);
    EXPECT_EQ(v->IsFixed(), row.fixed);
    // The length is the comma count plus one, or zero for empty text: "0,0,0" has two commas, so
    // 3.
    EXPECT_EQ(Length(v), uint32_t(std::count(row.elements.begin(), row.elements.end(), ',') + (row.elements.empty() ? 0 : 1)));
  }
}

TEST_F(VectorClassesTest, IndexWritesReadsAndTheFixedFlag) {
  VectorBase* v = New(Typed(VM::Builtin_VectorInt), {});
  ASSERT_NE(v, nullptr);
  // A write at the length appends (coerced by int's conversion); past it, or a read at it, raises.
  ASSERT_TRUE(v->SetProperty(Index(Value(int32_t(0))), Value(7.9)));
  ASSERT_TRUE(v->SetProperty(Index(StrValue("1")), StrValue("12")));
  // The length is 2 here, so index 3 is one past the append position.
  EXPECT_FALSE(v->SetProperty(Index(Value(uint32_t(3))), Value(int32_t(1))));
  EXPECT_EQ(TakeErrorId(), 1125);
  Value read;
  EXPECT_FALSE(v->GetProperty(Index(Value(2.0)), read));
  EXPECT_EQ(TakeErrorId(), 1125);
  EXPECT_EQ(Elements(v), "7,12");
  // 2.7 names no element: it is an ordinary dynamic property of the typed vector.
  ASSERT_TRUE(v->SetProperty(Index(Value(2.7)), Value(int32_t(99))));
  EXPECT_EQ(Elements(v), "7,12");

  // A length the buffer cannot take raises and changes nothing.
  EXPECT_FALSE(v->SetProperty(Public("length"), Value(4294967295.0)));
  EXPECT_EQ(TakeErrorId(), 1000);
  EXPECT_EQ(Elements(v), "7,12");

  ASSERT_TRUE(v->SetProperty(Public("fixed"), Value(true)));
  struct Refused {
    const char* what;
    std::function<void()> act;
    int32_t id;
  };
  // Each act is refused while fixed, even setting the length the vector already has; the element
  // text is checked after each to show nothing moved.
  const Refused refused[] = {
      {"same length", [&] { v->SetProperty(Public("length"), Value(int32_t(2))); }, 1126},
      {"write at length", [&] { v->SetProperty(Index(Value(int32_t(2))), Value(int32_t(1))); }, 1125},
      {"delete", [&] { EXPECT_FALSE(v->DeleteProperty(Index(Value(int32_t(0))))); }, 1126},
  };
  for (const Refused& row : refused) {
    row.act();
    EXPECT_EQ(TakeErrorId(), row.id) << row.what;
    EXPECT_EQ(Elements(v), "7,12") << row.what;
  }
  // Writing an existing element is still allowed on a fixed vector; only changes to the length are
  // refused.
  ASSERT_TRUE(v->SetProperty(Index(Value(int32_t(0))), Value(int32_t(-3))));
  EXPECT_EQ(Elements(v), "-3,12");
  ASSERT_TRUE(v->SetProperty(Public("fixed"), Value(false)));
  // Deleting index 0 removes the element and shifts 12 down, so index 1 is then past the end and
  // its delete fails.
  EXPECT_TRUE(v->DeleteProperty(Index(Value(int32_t(0)))));
  EXPECT_FALSE(v->DeleteProperty(Index(Value(int32_t(1)))));
  EXPECT_EQ(Elements(v), "12");
  EXPECT_TRUE(v->HasProperty(Index(StrValue("0")), false));
  EXPECT_FALSE(v->HasProperty(Index(StrValue("1")), false));

  // for-in names the indices as uints, then ends.
  ASSERT_TRUE(v->SetProperty(Public("length"), Value(int32_t(3))));
  std::vector<std::string> names;
  // GetNextIndex(0) starts the walk and a result of 0 ends it; after length is set to 3 the names
  // come back as "0" to "2".
  for (uint32_t p = v->GetNextIndex(0); p; p = v->GetNextIndex(p)) names.push_back(v->GetNameAt(p).ToCStr());
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(VectorClassesTest, StorageGrowsByAQuarterAndWordsReadByTheElementType) {
  VectorBase* v = New(Typed(VM::Builtin_VectorUInt), {});
  ASSERT_NE(v, nullptr);
  auto* storage = static_cast<TypedVector<UIntElement>*>(v);
  // n + n/4 past the capacity, rounded up to four: 1 -> 4, 5 -> 8 (6 rounded), 9 -> 12 (11 rounded).
  const size_t capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 12};
  for (uint32_t i = 0; i < 9; ++i) {
    // Each write is at the current length i, so every step appends one element with all 32 bits
    // set.
    ASSERT_TRUE(v->SetProperty(Index(Value(i)), Value(4294967295.0))) << "a write at the length appends";
    EXPECT_EQ(storage->GetCapacity(), capacities[i]) << "length " << i + 1;
  }
  Value read;
  ASSERT_TRUE(v->GetProperty(Index(Value(int32_t(8))), read));
  EXPECT_EQ(read.GetKind(), Value::Kind_UInt);
  EXPECT_EQ(read.AsUInt(), 4294967295u);
  // The same word in a Vector.<int> is -1.
  VectorBase* ints = New(Typed(VM::Builtin_VectorInt), {});
  ASSERT_TRUE(ints->SetProperty(Index(Value(int32_t(0))), Value(uint32_t(0xFFFFFFFFu))));
  ASSERT_TRUE(ints->GetProperty(Index(Value(int32_t(0))), read));
  EXPECT_EQ(read.GetKind(), Value::Kind_Int);
  EXPECT_EQ(read.AsInt(), -1);
  // Shrinking below half the capacity gives the room back; length 0 frees it.
  ASSERT_TRUE(v->SetProperty(Public("length"), Value(int32_t(5))));
  EXPECT_EQ(storage->GetCapacity(), 8u);
  ASSERT_TRUE(v->SetProperty(Public("length"), Value(int32_t(0))));
  EXPECT_EQ(storage->GetCapacity(), 0u);
}

TEST_F(VectorClassesTest, ConversionCall) {
  Class* ints = Typed(VM::Builtin_VectorInt);
  GcPtr<Object> arrayObject;
  vm->MakeArray(arrayObject);
  ArrayInstance* array = AsArray(Value(arrayObject.Get()));
  ASSERT_TRUE(array->Append(Value(int32_t(1))) && array->Append(StrValue("2")) && array->Append(Value(3.7)));
  VectorBase* own = New(ints, {Value(int32_t(1))});
  VectorBase* numbers = New(Typed(VM::Builtin_VectorDouble), {});
  ASSERT_TRUE(numbers->PushValue(Value(2.5)));
  struct Row {
    std::vector<Value> args;
    int32_t error;
    std::string elements;  // "=" : the argument itself; "null": null
  };
  // An error of -1 means no error is expected; the Array's "2" and 3.7 come out as 2 and 3, and
  // the Number vector's 2.5 as 2.
  const Row rows[] = {
      {{Value(arrayObject.Get())}, -1, "1,2,3"},
      {{Value(own)}, -1, "="},
      {{Value(numbers)}, -1, "2"},
      {{Value::GetNull()}, -1, "null"},
      {{Value(int32_t(5))}, 1034, ""},
      {{}, 1112, ""},
      {{Value(own), Value(own)}, 1112, ""},
  };
  for (const Row& row : rows) {
    // Call takes a mutable argument pointer, so the row's values are copied first.
    std::vector<Value> args = row.args;
    Value result;
    ints->Call(Value(), result, unsigned(args.size()), args.data());
    EXPECT_EQ(TakeErrorId(), row.error) << row.elements;
    if (row.error >= 0) continue;
    if (row.elements == "=") {
      EXPECT_EQ(result.GetObject(), own);
    } else if (row.elements == "null") {
      EXPECT_TRUE(result.IsNullObject());
    } else {
      VectorBase* made = AsVector(result);
      ASSERT_NE(made, nullptr);
      // A converted vector is a new Vector.<int> with the same traits as one built by the
      // constructor, never the source object.
      EXPECT_NE(made, static_cast<VectorBase*>(own));
      EXPECT_EQ(made->GetTraits(), own->GetTraits());
      EXPECT_EQ(Elements(made), row.elements);
    }
  }
}

TEST_F(VectorClassesTest, VectorsOfOtherClasses) {
  ClassTraits* element = vm->GetClassTraitsForType(kNamespaceType);
  ClassTraits* kind = ApplyVectorType(*vm, element);
  ASSERT_NE(kind, nullptr);
  // A second application to the same element returns the same traits rather than making another
  // class.
  EXPECT_EQ(ApplyVectorType(*vm, element), kind);
  EXPECT_STREQ(kind->GetInstanceTraits()->GetName().ToCStr(), "Vector.<Namespace>");
  Class* c = ClassOf(kind);
  ASSERT_NE(c, nullptr);
  VectorBase* v = New(c, {Value(int32_t(1))});
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetElementClass(), element);
  Value first;
  ASSERT_TRUE(v->GetProperty(Index(Value(int32_t(0))), first));
  EXPECT_TRUE(first.IsNullObject());
  EXPECT_EQ(Length(v), 1u);
  // A refused value written at the length leaves the new element in place with its null.
  EXPECT_FALSE(v->SetProperty(Index(Value(int32_t(1))), StrValue("not a namespace")));
  EXPECT_EQ(TakeErrorId(), 1034);
  EXPECT_EQ(v->GetLength(), 2u);
  // Vectors of a class take no dynamic properties.
  EXPECT_FALSE(v->SetProperty(Public("x"), Value(int32_t(1))));
  EXPECT_EQ(TakeErrorId(), 1056);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
