/*
 * Tests the Namespace intern table and the error objects the VM throws, on the shared VMTest
 * fixture.
 */
#include "uikit/orl/as3/classes/toplevel/namespace.h"

#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3 {
namespace {

using NamespaceTest = Testing::VMTest;

TEST_F(NamespaceTest, TheInternTableKeepsOneNamespacePerKindAndUri) {
  NamespaceSet* set = static_cast<NamespaceInstanceTraits*>(vm->GetNamespaceClass()->GetInstanceTraits())->GetNamespaceSet();
  ASSERT_NE(set, nullptr);
  // The set under test is the one owned by the Namespace class's instance traits; the first
  // creation fixes the prefix.
  GcPtr<Namespace> made = set->FindOrCreate(NS_Explicit, Str("urn:x"), StrValue("x"));
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->GetPrefix().AsString().ToCStr(), "x");
  // Found again, its prefix as it was.
  GcPtr<Namespace> again = set->FindOrCreate(NS_Explicit, Str("urn:x"), StrValue("other"));
  EXPECT_EQ(again.Get(), made.Get());
  EXPECT_STREQ(again->GetPrefix().AsString().ToCStr(), "x");
  EXPECT_EQ(set->Find(NS_Explicit, Str("urn:x")), made.Get());
  // A kind and URI never entered fall back to the VM's public namespace, which is recognised by
  // identity.
  EXPECT_EQ(set->Find(NS_Explicit, Str("urn:none")), vm->GetPublicNamespace());
  EXPECT_TRUE(vm->GetPublicNamespace()->IsVMPublic());
  EXPECT_FALSE(made->IsVMPublic());
}

TEST_F(NamespaceTest, ErrorsCarryTheirMessageNameAndId) {
  // Error 1009 gives a TypeError with message "Error #1009", and errorID and message are also
  // readable as public properties.
  vm->ThrowTypeError(VM::Error(*vm, 1009));
  ASSERT_TRUE(vm->IsExceptionPending());
  const Value exception = vm->GetException();
  vm->ClearException();
  auto* error = static_cast<ErrorInstance*>(exception.GetObject());
  EXPECT_EQ(error->GetErrorID(), 1009);
  EXPECT_STREQ(error->GetMessage()->text, "Error #1009");
  EXPECT_STREQ(error->GetName()->text, "TypeError");
  Value id;
  ASSERT_TRUE(error->GetProperty(Multiname(vm->GetPublicNamespace(), StrValue("errorID")), id));
  EXPECT_EQ(id.AsInt(), 1009);
  Value message;
  ASSERT_TRUE(error->GetProperty(Multiname(vm->GetPublicNamespace(), StrValue("message")), message));
  EXPECT_STREQ(message.AsString().ToCStr(), "Error #1009");
  // After ClearException the pending exception reads as undefined.
  EXPECT_TRUE(vm->GetException().IsUndefined());
  // Null and undefined operands.
  EXPECT_FALSE(vm->ThrowNullOrUndefinedError(Value(int32_t(0))));
  EXPECT_TRUE(vm->ThrowNullOrUndefinedError(Value()));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1010);
  EXPECT_TRUE(vm->ThrowNullOrUndefinedError(Value(ASString(strings->GetNullNode()))));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1009);
  vm->ThrowMemoryError(VM::Error(*vm, 1000));
  EXPECT_EQ(TakeErrorId(&kMemoryErrorType), 1000);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
