#include "uikit/orl/as3/vm/value.h"

#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {
namespace {

using ValueTest = Testing::VMTest;

TEST_F(ValueTest, AssignmentAddsBeforeItReleases) {
  Value object = NewObject();
  Object* o = object.GetObject();
  ASSERT_EQ(o->GetRefCount(), 1u);
  object.Assign(object);
  EXPECT_EQ(o->GetRefCount(), 1u);

  // Over a value that holds the same string node, the node is raised before it is lowered.
  ASString text = Str("shared text");
  ASStringNode* node = text.GetNode();
  Value a(text);
  EXPECT_EQ(node->refCount, 2u);
  a.AssignString(node);
  EXPECT_EQ(node->refCount, 2u);
  Value b(a);
  a.Assign(b);
  EXPECT_EQ(node->refCount, 3u);
  a.SetUndefined();
  b.SetSInt32(7);
  EXPECT_EQ(node->refCount, 1u);

  // Copies count the object; kinds below String own nothing.
  Value copy(object);
  EXPECT_EQ(o->GetRefCount(), 2u);
  copy.SetBool(true);
  EXPECT_EQ(o->GetRefCount(), 1u);
  EXPECT_EQ(copy.GetKind(), Value::Kind_Boolean);
  EXPECT_TRUE(copy.AsBool());
}

TEST_F(ValueTest, ReleasingANonOwningPointerOnlyClearsItsBit) {
  Value object = NewObject();
  Object* o = object.GetObject();
  // A value in raw storage, as inside an object the collector is about to free: it is never
  // destroyed again after its release.
  alignas(Value) unsigned char storage[sizeof(Value)];
  Value* copy = new (storage) Value(object);
  ASSERT_EQ(o->GetRefCount(), 2u);
  Value::VisitChild(nullptr, *copy, [](GcCollector*, GcObject** ref) {
    *ref = reinterpret_cast<GcObject*>(reinterpret_cast<uintptr_t>(*ref) | 1);
  });
  EXPECT_TRUE(IsNonOwning(copy->GetGcObject()));
  copy->Release();
  EXPECT_EQ(copy->GetGcObject(), o);
  EXPECT_EQ(o->GetRefCount(), 2u);
  // The count the bit stood for is the test's to give back.
  o->Release();
  EXPECT_EQ(o->GetRefCount(), 1u);
}

TEST_F(ValueTest, OnlyStrongObjectReferencesBecomeWeak) {
  Value null = Value::GetNull();
  Value number(2.5);
  Value text(Str("text"));
  Value undefined;
  for (Value* v : {&null, &number, &text, &undefined}) {
    const uint32_t flags = v->GetFlags();
    EXPECT_FALSE(v->MakeWeak());
    EXPECT_EQ(v->GetFlags(), flags);
  }

  Value object = NewObject();
  Object* o = object.GetObject();
  Value weak(object);
  ASSERT_EQ(o->GetRefCount(), 2u);
  ASSERT_TRUE(weak.MakeWeak());
  EXPECT_TRUE(weak.IsWeak());
  EXPECT_EQ(weak.GetObject(), o);  // the pointer stays, raw
  EXPECT_EQ(o->GetRefCount(), 1u);
  EXPECT_FALSE(weak.MakeWeak());  // already weak
  EXPECT_TRUE(weak.IsWeakRefAlive());

  // A copy shares the proxy.
  GcWeakProxy* proxy = weak.GetWeakProxy();
  Value second(weak);
  EXPECT_EQ(second.GetWeakProxy(), proxy);
  EXPECT_EQ(proxy->refCount, 3u);  // the collector's table and two values
  second.Release();
  EXPECT_TRUE(weak.IsWeakRefAlive());
  EXPECT_EQ(proxy->refCount, 2u);

  // Strong again while the object lives.
  Value strong(weak);
  ASSERT_TRUE(strong.MakeStrong());
  EXPECT_EQ(strong.GetObject(), o);
  EXPECT_EQ(o->GetRefCount(), 2u);
  EXPECT_FALSE(strong.MakeStrong());
}

TEST_F(ValueTest, WeakValuesOfADeadObjectTurnUndefined) {
  Value object = NewObject();
  Value weak(object);
  ASSERT_TRUE(weak.MakeWeak());
  Value other(weak);
  Value numbered(weak);
  object.SetUndefined();  // the object dies: its proxy loses it
  EXPECT_FALSE(weak.IsWeakRefAlive());
  ASSERT_TRUE(weak.MakeStrong());
  EXPECT_TRUE(weak.IsUndefined());
  EXPECT_FALSE(weak.IsWeak());
  // A setter lets go of the proxy too; the last holder frees it (leak detection checks that).
  numbered.SetNumber(1.5);
  EXPECT_EQ(numbered.GetKind(), Value::Kind_Number);
  EXPECT_FALSE(numbered.IsWeak());
  EXPECT_EQ(numbered.AsNumber(), 1.5);
  EXPECT_EQ(other.GetWeakProxy()->refCount, 1u);
}

// Expected numbers from a model outside the code (Python):
//   def H(b): h = 5381; for x in reversed(b): h = (h * 65599 + x) % 2**64
//   kind + H(struct.pack('<i', -1)), kind + H(struct.pack('<d', 0.5)) ...
TEST_F(ValueTest, HashFollowsTheByteHash) {
  struct Row {
    Value value;
    uint64_t expected;
  };
  const Row rows[] = {
      {Value(true), 2},
      {Value(false), 1},
      {Value(int32_t(-1)), 13371272426596568967ull},
      {Value(0.5), 3061654662697597418ull},
      {Value(0.0), 12588234977316358921ull},
      {Value(-0.0), 10422649320064920201ull},
      {Value(), 0},
  };
  for (const Row& row : rows) EXPECT_EQ(Value::Hash(row.value), row.expected) << int(row.value.GetKind());

  // Two strings of one text share a node, so they hash alike.
  const Value a(Str("same text"));
  const Value b(ASString(strings->CreateString("same text plus", 9)));
  EXPECT_EQ(Value::Hash(a), Value::Hash(b));
  EXPECT_EQ(Value::Hash(a), 10u + a.GetStringNode()->GetHash());

  // An object hashes the bytes of its pointer.
  const Value object = NewObject();
  uintptr_t p = reinterpret_cast<uintptr_t>(object.GetObject());
  uint64_t h = 5381;
  for (int byte = 7; byte >= 0; --byte) h = h * 65599 + ((p >> (8 * byte)) & 0xFF);
  EXPECT_EQ(Value::Hash(object), 12 + h);
}

TEST_F(ValueTest, ValueArraysAssignElementByElement) {
  ValueArray source;
  ASSERT_TRUE(source.Resize(3));
  source[0] = NewObject();
  source[1] = StrValue("x");
  source[2].SetSInt32(4);
  ValueArray target;
  ASSERT_TRUE(target.Resize(5));
  target[4] = source[0];
  ASSERT_TRUE(target.Assign(source));
  ASSERT_EQ(target.GetSize(), 3u);
  EXPECT_EQ(target[0].GetObject(), source[0].GetObject());
  EXPECT_EQ(source[0].GetObject()->GetRefCount(), 2u);
  EXPECT_EQ(target[1].GetStringNode(), source[1].GetStringNode());
  EXPECT_EQ(target[2].AsInt(), 4);
}

TEST_F(ValueTest, NumbersPrintAsScriptsPrintThem) {
  struct Row {
    double value;
    const char* text;
  };
  const Row rows[] = {
      {0.0, "0"},           {-0.0, "0"},           {-7, "-7"},           {2147483647.0, "2147483647"},
      {2147483648.0, "2147483648"}, {0.5, "0.5"},  {1.5e-5, "0.000015"}, {1e-5, "1e-5"},
      {2.5e-7, "2.5e-7"},   {1e21, "1e+21"},       {1e20, "100000000000000000000"},
      {123456789012345680.0, "123456789012345680"}, {NAN, "NaN"},       {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"}, {-1.25, "-1.25"},
  };
  for (const Row& row : rows) {
    char buffer[40];
    const size_t n = NumberToString(buffer, sizeof(buffer), row.value);
    EXPECT_STREQ(buffer, row.text);
    EXPECT_EQ(n, std::strlen(row.text));
    EXPECT_STREQ(vm->ValueToString(Value(row.value)).ToCStr(), row.text);
  }
  EXPECT_STREQ(vm->ValueToString(Value(uint32_t(4000000000u))).ToCStr(), "4000000000");
  EXPECT_STREQ(vm->ValueToString(Value::GetNull()).ToCStr(), "null");
  EXPECT_STREQ(vm->ValueToString(Value()).ToCStr(), "undefined");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
