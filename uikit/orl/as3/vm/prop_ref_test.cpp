#include "uikit/orl/as3/vm/prop_ref.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// A sealed class whose int slots share names across namespaces.
const MemberSlotEntry kLookupMembers[] = {
    {"x", "urn:a", PackMember(64, SlotInfo::Bind_Int, false, NS_Explicit)},
    {"x", "urn:b", PackMember(68, SlotInfo::Bind_Int, false, NS_Explicit)},
    {"p", "urn:p", PackMember(72, SlotInfo::Bind_Int, false, NS_Protected)},
    {"q", "urn:q", PackMember(76, SlotInfo::Bind_Int, false, NS_Private)},
};
const ClassTypeRecord kLookupType = {ClassTypeRecord::Flag_Present, 80, 0, 0, 0, 4, "Lookup", "test", &kObjectType, kNoInterfaces};
const ClassInfoRecord kLookupInfo = {&kLookupType, &CanonicalFactory<kLookupInfo>, nullptr, nullptr, nullptr, kLookupMembers};

// Base and Derived both declare who(); the entries tell them apart.
void Who(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) {}
const MethodThunkEntry kBaseMethods[] = {{&Who, kUntypedArgs, "who", nullptr, PackMethod(0, 0, 0), nullptr}};
const MethodThunkEntry kDerivedMethods[] = {{&Who, kUntypedArgs, "who", nullptr, PackMethod(0, 0, 0), nullptr}};
const ClassTypeRecord kBaseType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 1, 0, "Base", "test", &kObjectType, kNoInterfaces};
const ClassTypeRecord kDerivedType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 1, 0, "Derived", "test", &kBaseType, kNoInterfaces};
const ClassInfoRecord kBaseInfo = {&kBaseType, &CanonicalFactory<kBaseInfo>, nullptr, nullptr, kBaseMethods, nullptr};
const ClassInfoRecord kDerivedInfo = {&kDerivedType, &CanonicalFactory<kDerivedInfo>, nullptr, nullptr, kDerivedMethods, nullptr};
const ClassInfoRecord* const kLookupClasses[] = {&kLookupInfo, &kBaseInfo, &kDerivedInfo};

class LookupTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    ASSERT_TRUE(vm->GetGlobalObject()->RegisterClassList(kLookupClasses, std::size(kLookupClasses)));
  }
  Value New(const ClassTypeRecord& type) {
    Value v;
    vm->GetClassTraitsForType(type)->GetInstanceTraits()->MakeInstance(v);
    return v;
  }
  GcPtr<Namespace> Ns(unsigned kind, const char* uri) { return vm->MakeInternedNamespace(kind, uri); }
  // The slot a name finds on a value, as the byte offset of its storage; -1 when none.
  int Found(const Value& v, const Multiname& name, PropRef::Mode mode = PropRef::Mode_Full) {
    PropRef ref;
    PropRef::FindOnValue(ref, *vm, v, name, mode);
    if (!ref.IsFound()) return -1;
    return ref.GetSlotInfo() ? ref.GetSlotInfo()->GetValuePos() : 0;
  }
};

TEST_F(LookupTest, NamespacesDecideWhichBindingAName) {
  const Value v = New(kLookupType);
  GcPtr<Namespace> a = Ns(NS_Explicit, "urn:a");
  GcPtr<Namespace> b = Ns(NS_Explicit, "urn:b");
  // In a namespace set, the first namespace with a binding wins though a later one has one too.
  GcPtr<NsSet> set = GcPtr<NsSet>::AdoptFrom(new (vm->GetHeap()) NsSet(*vm));
  ASSERT_TRUE(set->Append(vm->GetPublicNamespace()) && set->Append(b.Get()) && set->Append(a.Get()));
  Multiname inSet(nullptr, StrValue("x"));
  inSet.SetNamespaceSet(set.Get());
  EXPECT_EQ(Found(v, inSet), 68);
  EXPECT_EQ(Found(v, Multiname(a.Get(), StrValue("x"))), 64);
  EXPECT_EQ(Found(v, Public("x")), -1);
  // Protected matches any protected namespace; private only its very namespace object.
  GcPtr<Namespace> otherProtected = Ns(NS_Protected, "urn:elsewhere");
  EXPECT_EQ(Found(v, Multiname(otherProtected.Get(), StrValue("p"))), 72);
  GcPtr<Namespace> sameUriPrivate =
      GcPtr<Namespace>::AdoptFrom(new (vm->GetHeap()) Namespace(*vm, NS_Private, Str("urn:q")));
  EXPECT_EQ(Found(v, Multiname(sameUriPrivate.Get(), StrValue("q"))), -1);
  GcPtr<Namespace> declared = Ns(NS_Private, "urn:q");
  EXPECT_EQ(Found(v, Multiname(declared.Get(), StrValue("q"))), 76);
  EXPECT_EQ(Found(v, Multiname(Ns(NS_Explicit, "urn:p").Get(), StrValue("p"))), -1);
}

TEST_F(LookupTest, DynamicPropertiesAndPrototypes) {
  const Value object = NewObject();
  Object* prototype = vm->GetObjectInstanceTraits()->GetClass()->GetPrototype();
  ASSERT_NE(prototype, nullptr);
  prototype->AddDynamicAttr(Str("inherited"), Value(int32_t(1)), 0);
  object.GetObject()->AddDynamicAttr(Str("own"), Value(int32_t(2)), 0);
  // Own properties in both modes; the prototype's only in the full one.
  EXPECT_EQ(Found(object, Public("own"), PropRef::Mode_OwnOnly), 0);
  EXPECT_EQ(Found(object, Public("inherited"), PropRef::Mode_OwnOnly), -1);
  EXPECT_EQ(Found(object, Public("inherited")), 0);
  EXPECT_TRUE(object.GetObject()->HasProperty(Public("own"), true));
  EXPECT_FALSE(object.GetObject()->HasProperty(Public("inherited"), true));
  EXPECT_TRUE(object.GetObject()->HasProperty(Public("inherited"), false));
  PropRef ref;
  PropRef::FindOnValue(ref, *vm, object, Public("inherited"), PropRef::Mode_Full);
  EXPECT_EQ(ref.GetHolder().GetObject(), prototype);
  // A non-public name never finds a dynamic or a prototype property on a value.
  GcPtr<Namespace> internal = Ns(NS_PackageInternal, "");
  EXPECT_EQ(Found(object, Multiname(internal.Get(), StrValue("own"))), -1);
  EXPECT_EQ(Found(object, Multiname(internal.Get(), StrValue("inherited"))), -1);
  // Primitives reach their class's prototypes: true.constructor is Boolean.
  bool ok = false;
  Value constructor;
  vm->GetPropertyOfValue(ok, Value(true), Public("constructor"), constructor);
  ASSERT_TRUE(ok);
  EXPECT_EQ(constructor.GetObject(), vm->GetBooleanClass()->GetInstanceTraits()->GetClass());
  vm->GetPropertyOfValue(ok, Value(true), Public("absent"), constructor);
  EXPECT_FALSE(ok);
  // A method call on an XML object does not see its dynamic properties (its child elements): a
  // function its prototype holds answers.
  Value xml;
  vm->GetClassTraitsForType(kXMLType)->GetInstanceTraits()->MakeInstance(xml);
  xml.GetObject()->AddDynamicAttr(Str("speak"), Value(int32_t(3)), 0);
  Object* xmlPrototype = vm->GetClassTraitsForType(kXMLType)->GetInstanceTraits()->GetClass()->GetPrototype();
  xmlPrototype->AddDynamicAttr(Str("speak"), Value(int32_t(4)), 0);
  EXPECT_EQ(Found(xml, Public("speak"), PropRef::Mode_Full), 0);
  PropRef call;
  PropRef::FindOnValue(call, *vm, xml, Public("speak"), PropRef::Mode_MethodCall);
  ASSERT_TRUE(call.IsFound());
  EXPECT_NE(call.GetHolder().GetObject(), xml.GetObject());
}

TEST_F(LookupTest, MethodsReadOffPrimitivesStayBound) {
  // A method read off a text or a number is bound to that value, as one read off an
  // object is: stored and called later with another this, it still works on the value.
  struct Row {
    Value receiver;
    const char* method;
    std::vector<Value> args;
    const char* expected;
  };
  const Row rows[] = {
      {StrValue("ABC"), "toLowerCase", {}, "abc"},
      {StrValue("bar"), "indexOf", {StrValue("r")}, "2"},
      {Value(255.0), "toString", {Value(int32_t(16))}, "ff"},
      {Value(int32_t(7)), "toFixed", {Value(int32_t(1))}, "7.0"},
  };
  for (const Row& row : rows) {
    bool ok = false;
    Value method;
    vm->GetPropertyOfValue(ok, row.receiver, Multiname(vm->GetAS3Namespace(), StrValue(row.method)), method);
    ASSERT_TRUE(ok) << row.method;
    ASSERT_TRUE(method.IsObject()) << row.method;
    std::vector<Value> args = row.args;
    Value result;
    vm->ExecuteValue(method, Value(vm->GetGlobalObject()), result, unsigned(args.size()), args.data());
    ASSERT_FALSE(vm->IsExceptionPending()) << row.method;
    ASString text = vm->GetBuiltin(0);
    ASSERT_TRUE(result.ToString(text));
    EXPECT_STREQ(text.ToCStr(), row.expected) << row.method;
  }
  // A call made on the value itself makes no function object: the method is called with the value.
  bool ok = false;
  Value result;
  vm->CallProperty(ok, Multiname(vm->GetAS3Namespace(), StrValue("charAt")), StrValue("xyz"), result, 0, nullptr);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(result.AsString().ToCStr(), "x");
}

TEST_F(LookupTest, ScopeEntriesAndCapturedScopes) {
  GcPtr<Namespace> internal = Ns(NS_PackageInternal, "pkg");
  const Multiname internalName(internal.Get(), StrValue("scoped"));
  Value plain = NewObject();
  plain.GetObject()->AddDynamicAttr(Str("scoped"), Value(int32_t(1)), 0);
  // A plain scope entry shows its declared slots only; a with-scope its dynamic properties by the
  // name alone.
  PropRef ref;
  PropRef::FindInScopeValue(ref, *vm, plain, internalName, PropRef::Mode_Full);
  EXPECT_FALSE(ref.IsFound());
  Value with(plain);
  with.SetWithScope(true);
  PropRef::FindInScopeValue(ref, *vm, with, internalName, PropRef::Mode_Full);
  EXPECT_TRUE(ref.IsFound());
  // So does a global object.
  Object* global = vm->GetGlobalObject();
  global->AddDynamicAttr(Str("shared"), Value(int32_t(5)), 0);
  PropRef inGlobal;
  Object* globals[] = {global};
  PropRef::FindInObjects(inGlobal, *vm, globals, 1, Public("shared"));
  ASSERT_TRUE(inGlobal.IsFound());
  Value read;
  ASSERT_TRUE(inGlobal.GetValue(*vm, read));
  EXPECT_EQ(read.AsInt(), 5);
  // Values from the last to the first.
  const Value values[2] = {with, Value(global)};
  PropRef last;
  PropRef::FindInValues(last, *vm, values, 2, Public("scoped"));
  EXPECT_EQ(last.GetHolder().GetObject(), plain.GetObject());
  // A function object finds what its captured scopes hold.
  Value function;
  vm->GetFunctionTraits()->MakeInstance(function);
  ASSERT_TRUE(static_cast<FunctionObject*>(function.GetObject())->GetScopes().PushBack(Value(global)));
  PropRef captured;
  PropRef::FindOnValue(captured, *vm, function, Public("shared"), PropRef::Mode_Full);
  EXPECT_TRUE(captured.IsFound());
  EXPECT_EQ(captured.GetHolder().GetObject(), global);
}

TEST_F(LookupTest, SuperPropertiesComeFromTheParent) {
  ClassTraits* derived = vm->GetClassTraitsForType(kDerivedType);
  ASSERT_NE(derived, nullptr);
  const Value instance = New(kDerivedType);
  Value method;
  bool ok = false;
  vm->GetSuperProperty(ok, derived->GetInstanceTraits(), method, instance, Public("who"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(method.GetKind(), Value::Kind_ThunkClosure);
  EXPECT_EQ(method.GetThunk(), &kBaseMethods[0]);
  Value own;
  ASSERT_TRUE(instance.GetObject()->GetProperty(Public("who"), own));
  EXPECT_EQ(own.GetThunk(), &kDerivedMethods[0]);
  vm->GetSuperProperty(ok, vm->GetObjectInstanceTraits(), method, instance, Public("who"));
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
