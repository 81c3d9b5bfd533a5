/*
 * Exercises the VM's class lookup: resolving classes from text including nested Vector.<T> forms,
 * searching app domains from the system domain down to a child, filling the system domain from the
 * built-in registry on demand, type tests, construction by name or type record, resolving ABC
 * multinames and parameter types, and finding the current domain from the call stack. The fixture
 * offers helpers that enter class traits into a domain, and helpers that build a small in-memory
 * ABC file from string, namespace and multiname pools. Each ABC test must fill all its pools and
 * raw bytes first and call MakeFile last, since MakeFile copies them once. Errors are checked by
 * error type and id after each failing call.
 */
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// Fixture over the VM test base; it owns the raw AbcFile that MakeFile builds and the VMAbcFile
// that wraps it, plus the pools a test fills before building.
class ClassLookupTest : public Testing::VMTest {
 protected:
  // Drops the VMAbcFile wrapper first, then releases the AbcFile if one was made (abc stays null
  // in tests that never build one), and only then lets the base class tear down the VM whose heap
  // the wrapper lives in.
  void TearDown() override {
    file.Reset();
    if (abc) abc->Release();
    VMTest::TearDown();
  }
  // Makes an empty class traits object based on Object and enters it under `name` in the public
  // namespace of `package`; the local GcPtr is dropped on return, so tests use the pointer only to
  // compare identity with later lookups.
  ClassTraits* Enter(VMAppDomain* domain, const char* package, const char* name) {
    GcPtr<ClassTraits> made = GcPtr<ClassTraits>::AdoptFrom(new ClassTraits(*vm, vm->GetObjectClass()));
    GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, package);
    // A failed entry marks the test as failed, but the pointer is still returned so the test can
    // go on.
    EXPECT_TRUE(domain->AddClassTraits(Str(name), *ns, made.Get()));
    return made.Get();
  }
  // A class with instance traits, entered in the domain.
  ClassTraits* EnterWithInstances(VMAppDomain* domain, const ClassInfoRecord& info) {
    // The record's factory fills the empty pointer, giving a class with instance traits rather
    // than the bare traits Enter makes.
    GcPtr<ClassTraits> made;
    info.factory(made, *vm);
    GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, info.type->package);
    EXPECT_TRUE(domain->AddClassTraits(Str(info.type->name), *ns, made.Get()));
    return made.Get();
  }
  // Resolves dotted text against the front domain and yields the Class object, or null when
  // nothing matches.
  Class* ByText(const std::string& text) { return vm->GetClassTraits(Str(text.c_str()), vm->GetFrontDomain()); }

  // An ABC file of the pools the test fills, in the front domain.
  void MakeFile() {
    // The AbcFile is given the byte vector's own storage, and the string pool below stores
    // pointers into it, so `bytes` must not grow after this call or those pointers would dangle.
    abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "types");
    AbcConstPool& pool = abc->GetConstPool();
    // Each pool string is a pointer to its length-prefixed entry in `bytes`.
    for (size_t at : stringAt) pool.strings.PushBack(&bytes[at]);
    for (size_t i = 0; i < namespaces.size(); ++i) pool.namespaces.PushBack(namespaces[i]);
    for (size_t i = 0; i < multinames.size(); ++i) pool.multinames.PushBack(multinames[i]);
    file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, vm->GetFrontDomain()));
  }
  // Appends one length byte followed by the text without a terminator, so texts must stay under
  // 256 bytes; the returned pool index is the string's position in call order.
  uint32_t AddString(const std::string& text) {
    stringAt.push_back(bytes.size());
    bytes.push_back(uint8_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return uint32_t(stringAt.size() - 1);
  }

  // Backing store for the pool strings and for any raw bytes a test appends, such as parameter
  // indexes.
  std::vector<uint8_t> bytes;
  // Offset in `bytes` of each string's length byte, indexed by pool string index.
  std::vector<size_t> stringAt;
  std::vector<AbcNamespaceEntry> namespaces;
  std::vector<MultinameRecord> multinames;
  AbcFile* abc = nullptr;
  GcPtr<VMAbcFile> file;
};

// A Sprite class of flash.display derived from Object with no interfaces, entered by a test so
// that a vector of a non-builtin class can be made.
const ClassTypeRecord kSpriteType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "Sprite", "flash.display", &kObjectType, kNoInterfaces};
const ClassInfoRecord kSpriteInfo = {&kSpriteType, &CanonicalFactory<kSpriteInfo>, nullptr, nullptr, nullptr, nullptr};

// Text lookups resolve or return null without raising; GetClassValue is the variant that raises.
TEST_F(ClassLookupTest, ClassesByTextIncludingVectors) {
  EXPECT_EQ(ByText(""), nullptr);
  EXPECT_EQ(ByText("NoSuchClass"), nullptr);
  Class* intClass = ByText("int");
  ASSERT_NE(intClass, nullptr);
  EXPECT_EQ(intClass->GetClassTraits(), vm->GetIntClass());
  // Built-in vector element types map to their dedicated builtin classes instead of a newly made
  // vector class.
  EXPECT_EQ(ByText("Vector.<int>")->GetClassTraits(), vm->GetBuiltinClass(VM::Builtin_VectorInt));
  EXPECT_EQ(ByText("Vector.<String>")->GetClassTraits(), vm->GetBuiltinClass(VM::Builtin_VectorString));
  // A vector of another class is made once and found again.
  EnterWithInstances(vm->GetFrontDomain(), kSpriteInfo);
  Class* sprites = ByText("Vector.<flash.display.Sprite>");
  ASSERT_NE(sprites, nullptr);
  // The made class's name writes "::" between package and class, although the lookup text used a
  // dot.
  EXPECT_STREQ(sprites->GetClassTraits()->GetName().ToCStr(), "Vector.<flash.display::Sprite>");
  EXPECT_EQ(sprites->GetClassTraits()->GetInstanceTraits()->GetTypeCode(), Traits::Type_VectorObject);
  // A second lookup returns the same Class, so the vector class is made only once.
  EXPECT_EQ(ByText("Vector.<flash.display.Sprite>"), sprites);
  GcPtr<Namespace> vec = vm->MakeInternedNamespace(NS_Public, "__AS3__.vec");
  // The made class is entered in the __AS3__.vec namespace under "Vector$" followed by the
  // qualified element name, which is where the second lookup finds it.
  EXPECT_EQ(vm->GetFrontDomain()->GetClassTraitsByName(Str("Vector$flash.display::Sprite"), *vec), sprites->GetClassTraits());
  // Nested vectors resolve through their element; a broken or endless text does not.
  ASSERT_NE(ByText("Vector.<Vector.<int>>"), nullptr);
  EXPECT_EQ(ByText("Vector.<"), nullptr);
  EXPECT_EQ(ByText("Vector.<int"), nullptr);
  EXPECT_EQ(ByText("Vector.<Missing>"), nullptr);
  // Eight wrappings give eight nested Vector.<...> layers around int, which still resolve;
  // twenty-four more (thirty-two in all) go past the nesting limit and yield null.
  std::string deep = "int";
  for (int i = 0; i < 8; ++i) deep = "Vector.<" + deep + ">";
  EXPECT_NE(ByText(deep), nullptr);
  for (int i = 8; i < 32; ++i) deep = "Vector.<" + deep + ">";
  EXPECT_EQ(ByText(deep), nullptr);
  // None of the failing texts above leave an exception pending.
  EXPECT_FALSE(vm->IsExceptionPending());
  // As a value: ReferenceError 1065 for a missing class.
  Value out;
  ASSERT_TRUE(vm->GetClassValue(Str("Vector.<int>"), nullptr, out));
  EXPECT_EQ(out.GetObject(), ByText("Vector.<int>"));
  // Unlike ByText, a missing class here raises, and the call returns false.
  EXPECT_FALSE(vm->GetClassValue(Str("Missing"), nullptr, out));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1065);
}

TEST_F(ClassLookupTest, OuterDomainsHideInnerClassesAndTheRegistryFillsTheSystemDomain) {
  // A child domain whose parent is the front domain, so the search path runs system, front, then
  // child.
  GcPtr<VMAppDomain> child = GcPtr<VMAppDomain>::AdoptFrom(new (vm->GetHeap()) VMAppDomain(*vm, vm->GetFrontDomain()));
  ClassTraits* system = Enter(vm->GetSystemDomain(), "pkg", "Shared");
  ClassTraits* inner = Enter(child.Get(), "pkg", "Shared");
  GcPtr<Namespace> pkg = vm->MakeInternedNamespace(NS_Public, "pkg");
  // Both domains hold pkg::Shared, and the lookup from the child returns the system domain's
  // entry.
  EXPECT_EQ(vm->FindClassTraits(Str("Shared"), *pkg, child.Get()), system);
  EXPECT_NE(system, inner);
  // A namespace set looks at every namespace of a level before the next level down.
  GcPtr<NsSet> set = GcPtr<NsSet>::AdoptFrom(new (vm->GetHeap()) NsSet(*vm));
  GcPtr<Namespace> other = vm->MakeInternedNamespace(NS_Public, "other");
  // The set lists `other` before `pkg`; neither domain holds Shared in `other`, so the match comes
  // from `pkg` at the system level before the child's own entry is reached.
  ASSERT_TRUE(set->Append(other.Get()) && set->Append(pkg.Get()));
  Multiname inSet(nullptr, StrValue("Shared"));
  inSet.SetNamespaceSet(set.Get());
  EXPECT_EQ(vm->GetClassTraitsByMultiname(inSet, child.Get()), system);
  EXPECT_EQ(vm->GetClassTraitsInNamespaces(inSet, child.Get()), system);
  // The registry answers what no domain holds, and enters it in the system domain.
  Multiname error(vm->GetPublicNamespace(), StrValue("EvalError"));
  // The Find lookup does not consult the registry, so EvalError, held by no domain yet, comes back
  // null.
  EXPECT_EQ(vm->FindClassTraitsByMultiname(error, child.Get()), nullptr);
  // The Get lookup falls back to the registry and builds the class.
  ClassTraits* built = vm->GetClassTraitsByMultiname(error, child.Get());
  ASSERT_NE(built, nullptr);
  // Afterwards the plain Find lookup sees the built class, since it now sits in a domain.
  EXPECT_EQ(vm->FindClassTraitsByMultiname(error, child.Get()), built);
  // The name "*" resolves to the Class class.
  EXPECT_EQ(vm->FindClassTraitsByMultiname(Multiname(vm->GetPublicNamespace(), StrValue("*")), child.Get()), vm->GetClassClass());
}

TEST_F(ClassLookupTest, TypeTests) {
  // Throws TypeError 1009, keeps the exception value and clears it, so the rows below start with
  // nothing pending.
  const Value error = [this] {
    vm->ThrowTypeError(VM::Error(*vm, 1009));
    Value e = vm->GetException();
    vm->ClearException();
    return e;
  }();
  ClassTraits* errorClass = vm->GetClassTraitsForType(kErrorType);
  ClassTraits* typeError = vm->GetClassTraitsForType(kTypeErrorType);
  ClassTraits* rangeError = vm->GetClassTraitsForType(kRangeErrorType);
  ClassTraits* object = vm->GetObjectClass();
  ClassTraits* i = vm->GetIntClass();
  ClassTraits* u = vm->GetUIntClass();
  ClassTraits* n = vm->GetNumberClass();
  // The int class object itself, seen as an Object, to test class objects against Class, Object
  // and int.
  const Value classObject(static_cast<Object*>(i->GetInstanceTraits()->GetClass()));
  Value ns;
  ns.PickNamespace(vm->GetPublicNamespace());
  struct Row {
    Value value;
    ClassTraits* type;
    bool expected;
  };
  // Worked cases: -1 is int but not uint; 2147483648u is past the int maximum 2147483647; 3.0 is
  // int but 3.5 is not; 2147483648.0 and -0.0 are uint, while 4294967296.0 is past the uint
  // maximum 4294967295; NaN is not int but is Object; true is not int; a null string node is not
  // String; undefined and null are not Object; the TypeError matches its own chain up to Object
  // but not RangeError.
  const Row rows[] = {
      {Value(int32_t(-1)), u, false},       {Value(int32_t(-1)), i, true},       {Value(int32_t(5)), n, true},
      {Value(int32_t(5)), u, true},         {Value(uint32_t(2147483648u)), i, false}, {Value(uint32_t(7)), i, true},
      {Value(3.0), i, true},                {Value(3.5), i, false},              {Value(3.5), n, true},
      {Value(2147483648.0), i, false},      {Value(2147483648.0), u, true},      {Value(-0.0), u, true},
      {Value(NAN), i, false},               {Value(NAN), object, true},          {Value(4294967296.0), u, false},
      {Value(true), vm->GetBooleanClass(), true}, {Value(true), object, true},   {Value(true), i, false},
      {StrValue("s"), vm->GetStringClass(), true}, {Value(ASString(strings->GetNullNode())), vm->GetStringClass(), false},
      {Value(), object, false},             {Value::GetNull(), object, false},  {error, typeError, true},
      {error, errorClass, true},            {error, object, true},               {error, rangeError, false},
      {classObject, vm->GetClassClass(), true}, {classObject, object, true},    {classObject, i, false},
      {ns, vm->GetNamespaceClass(), true},  {ns, object, true},
  };
  for (const Row& row : rows) {
    // On a mismatch the message shows the value's text and the type name.
    EXPECT_EQ(vm->IsOfType(row.value, row.type), row.expected)
        << vm->ValueToString(row.value).ToCStr() << " against " << row.type->GetName().ToCStr();
  }
  // The name is resolved first; an unknown name gives false rather than raising.
  EXPECT_TRUE(vm->IsOfTypeName(error, Str("TypeError"), nullptr));
  EXPECT_FALSE(vm->IsOfTypeName(error, Str("NoSuchClass"), nullptr));
}

TEST_F(ClassLookupTest, ConstructionByName) {
  Value made;
  // A native constructor pushes no frame: false, with the instance made and nothing pending.
  Value args[2] = {StrValue("made"), Value(int32_t(3))};
  EXPECT_FALSE(vm->ConstructByName(Str("RangeError"), nullptr, made, 2, args));
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(static_cast<ErrorInstance*>(made.GetObject())->GetErrorID(), 3);
  // A missing class makes construction fail with ReferenceError 1065 pending.
  EXPECT_FALSE(vm->ConstructByName(Str("Missing"), nullptr, made, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1065);
  // An exception already pending is not replaced.
  vm->ThrowError(VM::Error(*vm, 9));
  EXPECT_FALSE(vm->ConstructByName(Str("Missing"), nullptr, made, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kErrorType), 9);
  bool ok = false;
  // The result arrives in `ok`; true here because VerifyError is in the registry.
  vm->ConstructByTypeRecord(ok, kVerifyErrorType, made, 0, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_STREQ(made.GetObject()->GetTraits()->GetName().ToCStr(), "VerifyError");
  // A record of no listed class (the library lists flash.display's Sprite now).
  const ClassTypeRecord absent = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "Absent", "flash.display", &kObjectType, kNoInterfaces};
  // The record names no class the registry knows, so nothing is made and `ok` turns false.
  vm->ConstructByTypeRecord(ok, absent, made, 0, nullptr);
  EXPECT_FALSE(ok);
}

TEST_F(ClassLookupTest, AbcTypeNames) {
  // Strings: 0 "", then the names; namespaces: 0 any, 1 public "", 2 the vector package, 3 a
  // package of the kit's own, 4 another package.
  const uint32_t empty = AddString("");
  const uint32_t intName = AddString("int");
  const uint32_t vector = AddString("Vector");
  const uint32_t voidName = AddString("void");
  const uint32_t missing = AddString("Missing");
  const uint32_t error = AddString("VerifyError");
  (void)empty;
  // Five entries; 0 and 1 keep the default, 2 to 4 are replaced, each with a third field equal to
  // its name's length.
  for (int k = 0; k < 5; ++k) namespaces.push_back({0, "", 0});
  namespaces[2] = {0, "__AS3__.vec", 11};
  namespaces[3] = {0, "calyxa.orl.none", 15};
  namespaces[4] = {0, "flash.nothing", 13};
  const uint32_t none = MultinameRecord::kNoTypeParameter;
  // Fields per record: namespace index, type-parameter multiname index (or none), name string
  // index.
  multinames.push_back({0, none, 0, 0});                // 0: the any type
  multinames.push_back({1, none, intName, 0});          // 1: int
  multinames.push_back({2, 1, vector, 0});              // 2: Vector.<int>
  multinames.push_back({1, none, voidName, 0});         // 3: void
  // Its parameter index is its own index 4, a cycle that can never end in a class.
  multinames.push_back({2, 4, vector, 0});              // 4: Vector.<Vector.<...>> naming itself
  multinames.push_back({4, none, missing, 0});          // 5: flash.nothing::Missing
  multinames.push_back({3, none, missing, 0});          // 6: calyxa.orl.none::Missing
  multinames.push_back({1, none, error, 0});            // 7: VerifyError (in the registry)
  // Parameter 99 lies past the nine records in the pool.
  multinames.push_back({2, 99, vector, 0});             // 8: a parameter outside the pool
  // The parameter bytes follow the strings in the same buffer and reach the file through MakeFile.
  const size_t paramsAt = bytes.size();
  // Encoded parameter indexes read in turn: 0 the any type, 1 int, 5 flash.nothing::Missing, and
  // 0x80, whose set high bit asks for a further byte that does not exist.
  for (uint8_t b : {0, 1, 5, 0x80}) bytes.push_back(b);
  MakeFile();
  auto& records = abc->GetConstPool().multinames;
  // Only the registry has VerifyError until it is first asked for.
  EXPECT_EQ(vm->FindClassTraitsByAbcName(*file, records[7]), nullptr);
  EXPECT_NE(vm->GetClassTraitsForAbcName(*file, records[7]), nullptr);
  EXPECT_NE(vm->FindClassTraitsByAbcName(*file, records[7]), nullptr);
  // Record 0, the any type, resolves to the Class class.
  EXPECT_EQ(vm->FindClassTraitsByAbcName(*file, records[0]), vm->GetClassClass());
  EXPECT_EQ(vm->GetClassTraitsForAbcName(*file, records[1]), vm->GetIntClass());
  EXPECT_EQ(vm->FindClassTraitsByAbcName(*file, records[2]), vm->GetBuiltinClass(VM::Builtin_VectorInt));
  EXPECT_EQ(vm->GetClassTraitsForAbcName(*file, records[2]), vm->GetBuiltinClass(VM::Builtin_VectorInt));
  // "void" names Object for the lookup without the registry, the void class with it.
  EXPECT_EQ(vm->FindClassTraitsByAbcName(*file, records[3]), vm->GetObjectClass());
  EXPECT_EQ(vm->GetClassTraitsForAbcName(*file, records[3]), vm->GetVoidClass());
  // A type parameter that names itself does not resolve, without end or exception.
  EXPECT_EQ(vm->GetClassTraitsForAbcName(*file, records[4]), nullptr);
  EXPECT_FALSE(vm->IsExceptionPending());
  // An out-of-pool parameter fails with VerifyError 1032.
  EXPECT_EQ(vm->GetClassTraitsForAbcName(*file, records[8]), nullptr);
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  // By index: the registry only for the kit's own packages.
  EXPECT_EQ(vm->GetClassTraitsForAbcIndex(*file, 5), nullptr);
  EXPECT_EQ(vm->GetClassTraitsForAbcIndex(*file, 6), nullptr);
  EXPECT_EQ(vm->GetClassTraitsForAbcIndex(*file, 200), nullptr);
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  // Parameter types by their variable-length index: the any type is null and true; a name that
  // does not resolve is VerifyError 1014.
  const uint8_t* at = abc->GetData() + paramsAt;
  ClassTraits* type = nullptr;
  EXPECT_TRUE(vm->GetParamTraits(*file, at, type));
  EXPECT_EQ(type, nullptr);
  EXPECT_TRUE(vm->GetParamTraits(*file, at, type));
  EXPECT_EQ(type, vm->GetIntClass());
  // Byte 5 names flash.nothing::Missing, which does not resolve.
  EXPECT_FALSE(vm->GetParamTraits(*file, at, type));
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1014);
  // An index that runs past the bytes.
  EXPECT_FALSE(vm->GetParamTraits(*file, at, type));
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1014);
}

TEST_F(ClassLookupTest, TheCurrentDomainIsTheRunningFilesDomain) {
  GcPtr<VMAppDomain> child = GcPtr<VMAppDomain>::AdoptFrom(new (vm->GetHeap()) VMAppDomain(*vm, vm->GetFrontDomain()));
  // An empty file suffices: only its name and domain matter here.
  abc = new AbcFile(nullptr, 0, "empty");
  file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, child.Get()));
  // With no frame on the call stack, the current domain falls back to the front domain.
  EXPECT_EQ(vm->GetCurrentAppDomain(), vm->GetFrontDomain());
  CallFrame* frame = vm->GetCallStack().Push(vm->GetHeap());
  ASSERT_NE(frame, nullptr);
  // The pushed frame's file decides the current domain, file and file name.
  frame->abcFile = file.Get();
  EXPECT_EQ(vm->GetCurrentAppDomain(), child.Get());
  EXPECT_EQ(vm->GetCurrentAbcFile(), file.Get());
  EXPECT_STREQ(vm->GetCurrentAbcFileName(), "empty");
  // After the pop the fallback applies again.
  vm->GetCallStack().Pop(*vm);
  EXPECT_EQ(vm->GetCurrentAppDomain(), vm->GetFrontDomain());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
