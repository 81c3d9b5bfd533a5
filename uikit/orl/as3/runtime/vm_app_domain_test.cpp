/*
 * Checks lookups through the system domain and the front domain made under it, and the library
 * registry that builds classes on demand. The first test pins the parent link and the child count,
 * and shows that a name resolves only with a matching namespace. The second shows that an entry in
 * the front domain cannot shadow a system class of the same name, while a new name resolves only
 * from the front domain. The third shows that a class built on first request is built once, is
 * entered in the system domain, and is found only through its own package's public namespace.
 */
#include "uikit/orl/as3/runtime/vm_app_domain.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3 {
namespace {

using AppDomainTest = Testing::VMTest;

TEST_F(AppDomainTest, TheFrontDomainFindsTheSystemDomainsClasses) {
  VMAppDomain* front = vm->GetFrontDomain();
  EXPECT_NE(front, vm->GetSystemDomain());
  EXPECT_EQ(front->GetParent(), vm->GetSystemDomain());
  // The front domain is the system domain's only living child.
  EXPECT_EQ(vm->GetSystemDomain()->GetChildCount(), 1u);
  EXPECT_EQ(front->GetClassTraitsByName(Str("int"), *vm->GetPublicNamespace()), vm->GetIntClass());
  // Null because int is held in the system domain's table, not the front domain's.
  EXPECT_EQ(front->FindOwnClassTraits(Str("int"), *vm->GetPublicNamespace()), nullptr);
  // The name and the namespace both matter.
  GcPtr<Namespace> other = vm->MakeInternedNamespace(NS_Public, "elsewhere");
  // A public namespace with another URI is a different key, so nothing is found.
  EXPECT_EQ(front->GetClassTraitsByName(Str("int"), *other), nullptr);
}

TEST_F(AppDomainTest, AnOuterClassHidesAnInnerOneOfTheSameName) {
  VMAppDomain* front = vm->GetFrontDomain();
  GcPtr<ClassTraits> inner = GcPtr<ClassTraits>::AdoptFrom(new ClassTraits(*vm, vm->GetObjectClass()));
  GcPtr<ClassTraits> own = GcPtr<ClassTraits>::AdoptFrom(new ClassTraits(*vm, vm->GetObjectClass()));
  ASSERT_TRUE(front->AddClassTraits(Str("String"), *vm->GetPublicNamespace(), inner.Get()));
  ASSERT_TRUE(front->AddClassTraits(Str("Mine"), *vm->GetPublicNamespace(), own.Get()));
  // Resolution is root first, so the system domain's String wins over the one just added to the
  // front domain.
  EXPECT_EQ(front->GetClassTraitsByName(Str("String"), *vm->GetPublicNamespace()), vm->GetStringClass());
  EXPECT_EQ(front->GetClassTraitsByName(Str("Mine"), *vm->GetPublicNamespace()), own.Get());
  // Lookups never go down into children, so the system domain cannot see Mine.
  EXPECT_EQ(vm->GetSystemDomain()->GetClassTraitsByName(Str("Mine"), *vm->GetPublicNamespace()), nullptr);
  // By multiname; the any-name is the any type.
  EXPECT_EQ(vm->GetClassTraitsByMultiname(Multiname(*vm, Str("Mine")), front), own.Get());
  EXPECT_EQ(vm->GetClassTraitsByMultiname(Multiname(*vm, Str("*")), front), vm->GetClassClass());
}

TEST_F(AppDomainTest, TheRegistryBuildsAClassOnceAndOnlyInItsPackage) {
  const size_t before = vm->GetGlobalObject()->GetCreatedClassCount();
  // Error itself is made with the machine (MemoryError needs it); URIError is made on first use.
  ClassTraits* error = vm->GetClassTraitsForType(kURIErrorType);
  ASSERT_NE(error, nullptr);
  // A second request returns the same traits without building again.
  EXPECT_EQ(vm->GetClassTraitsForType(kURIErrorType), error);
  EXPECT_EQ(vm->GetSystemDomain()->GetClassTraitsByName(Str("URIError"), *vm->GetPublicNamespace()), error);
  // Exactly one class was created across both requests.
  EXPECT_EQ(vm->GetGlobalObject()->GetCreatedClassCount(), before + 1);
  // MemoryError lives in flash.errors: another package's namespace does not find it.
  GcPtr<Namespace> flashText = vm->MakeInternedNamespace(NS_Public, "flash.text");
  GcPtr<Namespace> flashErrors = vm->MakeInternedNamespace(NS_Public, "flash.errors");
  GcPtr<Namespace> internal = vm->MakeInternedNamespace(NS_PackageInternal, "flash.errors");
  EXPECT_EQ(vm->GetClassTraitsInDomain(Str("MemoryError"), *flashText, vm->GetFrontDomain()), nullptr);
  // Same URI but package-internal kind: the kind is part of the key, so this finds nothing.
  EXPECT_EQ(vm->GetClassTraitsInDomain(Str("MemoryError"), *internal, vm->GetFrontDomain()), nullptr);
  EXPECT_NE(vm->GetClassTraitsInDomain(Str("MemoryError"), *flashErrors, vm->GetFrontDomain()), nullptr);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
