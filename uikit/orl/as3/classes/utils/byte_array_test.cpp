/*
 * Tests ByteArrayInstance's length and position rules, both through its native accessors and
 * through the `length` and `position` properties that scripts use. Each test builds its array with
 * `Make`, which parks it in `held`. `held` keeps the array alive for the whole test, and
 * `TearDown` drops it before the base fixture's own teardown. The last test builds ABC code that
 * defines one class and copies it into an array. It then loads that array through a Domain
 * instance's native methods and checks that the class can be found by name. It also checks the
 * error ids raised for null and non-ByteArray arguments.
 */
#include "uikit/orl/as3/classes/utils/byte_array.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/domain_class.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class ByteArrayTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    held.Reset();
    VMTest::TearDown();
  }
  // Returns null and records a failure when the made object is not a ByteArrayInstance, so each
  // caller asserts on the result.
  ByteArrayInstance* Make() {
    vm->MakeByteArray(held);
    auto* bytes = held ? dynamic_cast<ByteArrayInstance*>(held.Get()) : nullptr;
    EXPECT_TRUE(bytes);
    return bytes;
  }
  // Goes through GetProperty as a script would, not the native getters. A failed get or conversion
  // records a failure and returns the initial 0.
  uint32_t Read(const char* name) {
    Value out;
    EXPECT_TRUE(held->GetProperty(Public(name), out));
    uint32_t u = 0;
    EXPECT_TRUE(out.ToUInt32(u));
    return u;
  }
  GcPtr<Object> held;
};

TEST_F(ByteArrayTest, LengthGrowsWithZerosNeverShrinksTheBytesAndClampsThePosition) {
  ByteArrayInstance* bytes = Make();
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->GetLength(), 0u);
  ASSERT_TRUE(bytes->SetLength(6));
  // Fills the array with 0xA0 to 0xA5, so later checks can tell the kept bytes from new zero
  // bytes.
  for (size_t i = 0; i < 6; ++i) bytes->GetData()[i] = uint8_t(0xA0 + i);
  bytes->SetPosition(5);

  // To 0: empty to scripts, the position follows; the bytes stay held.
  ASSERT_TRUE(bytes->SetLength(0));
  EXPECT_EQ(bytes->GetLength(), 0u);
  EXPECT_EQ(bytes->GetPosition(), 0u);
  EXPECT_EQ(bytes->GetHeldSize(), 6u);

  // Back to 8: the storage grew by two zero bytes; the held ones are as they were.
  ASSERT_TRUE(bytes->SetLength(8));
  EXPECT_EQ(bytes->GetData()[5], 0xA5);
  EXPECT_EQ(bytes->GetData()[6], 0);
  EXPECT_EQ(bytes->GetData()[7], 0);
  EXPECT_EQ(bytes->GetPosition(), 0u);
}

TEST_F(ByteArrayTest, ScriptsReadAndSetLengthAndPosition) {
  ByteArrayInstance* bytes = Make();
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(held->SetProperty(Public("length"), Value(int32_t(4))));
  ASSERT_TRUE(held->SetProperty(Public("position"), Value(10.0)));
  EXPECT_EQ(Read("length"), 4u);
  // The position is stored as given, past the end.
  EXPECT_EQ(Read("position"), 10u);
  // Shrinking the length from 4 to 3 clamps the stored position 10 down to 3. Byte 3 is still held
  // storage, zeroed when the length first grew.
  ASSERT_TRUE(held->SetProperty(Public("length"), Value(int32_t(3))));
  EXPECT_EQ(Read("position"), 3u);
  EXPECT_EQ(bytes->GetData()[3], 0);
}

// ABC code of one script that defines the class pkg.FromBytes.
std::vector<uint8_t> ClassAbc() {
  Testing::AbcWriter w;
  const uint32_t init = w.AddEmptyMethod();
  const uint32_t className = w.PackageQName("pkg", "FromBytes");
  Testing::AbcWriter::Instance instance;
  instance.name = className;
  instance.superName = w.PackageQName("", "Object");
  instance.init = init;
  const uint32_t classIndex = w.AddClass(instance, Testing::AbcWriter::ClassEntry{init, {}});
  Testing::AbcWriter::Trait classTrait;
  classTrait.name = className;
  classTrait.kind = 4;
  classTrait.id = 1;
  classTrait.index = classIndex;
  w.AddScript(Testing::AbcWriter::Script{w.AddEmptyMethod(), {classTrait}});
  return w.Build();
}

// Domain.loadBytes reads a ByteArray from below its layer: the whole array, whatever its position.
TEST_F(ByteArrayTest, DomainsLoadTheWholeArraysCode) {
  ByteArrayInstance* bytes = Make();
  ASSERT_TRUE(bytes);
  const std::vector<uint8_t> code = ClassAbc();
  ASSERT_TRUE(bytes->SetLength(uint32_t(code.size())));
  std::memcpy(bytes->GetData(), code.data(), code.size());
  // With the position at the end, a reader that started at the position would see no bytes.
  bytes->SetPosition(uint32_t(code.size()));

  Class* domainClass = vm->GetClassTraits(Str("Domain"), nullptr);
  ASSERT_NE(domainClass, nullptr);
  Value domain;
  domainClass->GetClassTraits()->GetInstanceTraits()->MakeInstance(domain);
  static_cast<DomainInstance*>(domain.GetObject())->AS3Constructor(0, nullptr);
  // Looks up a Domain instance method by name in the class's thunk table and runs it with `domain`
  // as this and one argument. If no name matches, `result` keeps its default value.
  auto call = [&](const char* name, Value arg) {
    Value result;
    for (const MethodThunkEntry* m = kDomainClassInfo.instanceMethods; m < kDomainClassInfo.instanceMethods + kDomainType.instanceMethodCount; ++m) {
      if (std::string(m->name) != name) continue;
      Value function;
      function.SetThunk(m);
      vm->ExecuteValue(function, domain, result, 1, &arg);
    }
    return result;
  };

  call("loadBytes", Value(held.Get()));
  ASSERT_FALSE(vm->IsExceptionPending());
  const Value found = call("getClass", StrValue("pkg.FromBytes"));
  ASSERT_TRUE(found.IsObject() && found.GetObject());
  EXPECT_STREQ(static_cast<Class*>(found.GetObject())->GetClassTraits()->GetInstanceTraits()->GetName().ToCStr(), "FromBytes");

  // A null argument and an object that is not a ByteArray (the domain itself) must each raise its
  // own error id.
  call("loadBytes", Value::GetNull());
  EXPECT_EQ(TakeErrorId(), 1009);
  call("loadBytes", domain);
  EXPECT_EQ(TakeErrorId(), 1034);
  domain.SetUndefined();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
