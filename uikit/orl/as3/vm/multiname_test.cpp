/*
 * Exercises Multiname and NsSet against a live VM fixture, mostly as tables of rows checked in
 * loops that tag each failure with the row's text. Errors are read back with TakeErrorId against
 * an expected error type, and warnings through the fixture's captured output. AbcMultinameTest
 * adds a hand-filled constant pool with a VMAbcFile over it, so records and out-of-range indexes
 * can be tried directly.
 */
#include "uikit/orl/as3/vm/multiname.h"

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class MultinameTest : public Testing::VMTest {
 protected:
  // Goes through the VM's string conversion so names of any kind compare as text.
  std::string NameText(const Multiname& m) { return vm->ValueToString(m.GetName()).ToCStr(); }
};

TEST_F(MultinameTest, QualifiedNameTexts) {
  struct Row {
    const char* text;
    const char* uri;
    const char* name;
    uint32_t flags;
    bool anyName;
  };
  // "a:b" has one colon, so the prefix length drops to zero and the public namespace results; "x."
  // and "@" leave empty names, both any names; "**" is not "*" and so names something.
  const Row rows[] = {
      {"flash.display.Sprite", "flash.display", "Sprite", 0, false},
      {"pkg::Name", "pkg", "Name", 0, false},
      {"Sprite", "", "Sprite", 0, false},
      {".x", "", "x", 0, false},
      {"a:b", "", "b", 0, false},
      {"x.", "x", "", 0, true},
      {"@id", "", "id", Multiname::Flag_Attribute, false},
      {"@", "", "", Multiname::Flag_Attribute, true},
      {"", "", "", 0, true},
      {"*", "", "*", 0, true},
      {"**", "", "**", 0, false},
  };
  for (const Row& row : rows) {
    const Multiname m(*vm, Str(row.text));
    Namespace* ns = m.GetNamespace();
    ASSERT_NE(ns, nullptr) << row.text;
    EXPECT_EQ(ns->GetKind(), unsigned(NS_Public)) << row.text;
    EXPECT_STREQ(ns->GetUri().ToCStr(), row.uri) << row.text;
    EXPECT_EQ(NameText(m), row.name) << row.text;
    EXPECT_EQ(m.GetFlags(), row.flags) << row.text;
    EXPECT_EQ(m.IsAnyName(), row.anyName) << row.text;
    // The empty URI is the machine's own public namespace, not a copy of it.
    if (!*row.uri) {
      EXPECT_EQ(ns, vm->GetPublicNamespace()) << row.text;
    }
  }
}

TEST_F(MultinameTest, SplitDottedPath) {
  struct Row {
    const char* text;
    bool split;
    const char* prefix;
    const char* name;
  };
  // The rows that do not split expect "before" in both outputs, showing nothing was assigned; the
  // empty text has no dot.
  const Row rows[] = {
      {"a.b.c", true, "a.b", "c"}, {".x", true, "", "x"}, {"x.", true, "x", ""}, {"abc", false, "before", "before"}, {"", false, "before", "before"},
  };
  for (const Row& row : rows) {
    ASString prefix = Str("before"), name = Str("before");
    EXPECT_EQ(SplitDottedPath(*strings, row.text, prefix, name), row.split) << row.text;
    EXPECT_STREQ(prefix.ToCStr(), row.prefix) << row.text;
    EXPECT_STREQ(name.ToCStr(), row.name) << row.text;
  }
}

TEST_F(MultinameTest, NamespacesAreInternedByKindAndUri) {
  // The empty URI and the AS3 URI resolve to the VM's own prebuilt namespaces, not new ones.
  EXPECT_EQ(vm->MakeInternedNamespace(NS_Public, "").Get(), vm->GetPublicNamespace());
  EXPECT_EQ(vm->MakeInternedNamespace(NS_Public, kAS3NamespaceURI).Get(), vm->GetAS3Namespace());
  GcPtr<Namespace> a = vm->MakeInternedNamespace(NS_Protected, "flash.display");
  GcPtr<Namespace> b = vm->MakeInternedNamespace(NS_Protected, "flash.display");
  GcPtr<Namespace> c = vm->MakeInternedNamespace(NS_Public, "flash.display");
  EXPECT_EQ(a.Get(), b.Get());
  // The same URI with another kind is a distinct namespace.
  EXPECT_NE(a.Get(), c.Get());
  EXPECT_EQ(a->GetKind(), unsigned(NS_Protected));
  EXPECT_STREQ(NamespaceKindName(a->GetKind()), "protected");
  EXPECT_STREQ(NamespaceKindName(9), "Invalid Namespace type");
  // A namespace leaves the intern table when it dies: the next one is new.
  NamespaceSet* set = a->GetSet();
  const size_t before = set->GetSize();
  // a and b hold the same object, so both must go before it leaves the table; c is still held,
  // hence a shrink of exactly one.
  a.Reset();
  b.Reset();
  EXPECT_EQ(set->GetSize(), before - 1);
}

TEST_F(MultinameTest, ASetMatchesEachOfItsNamespacesByKindAndUri) {
  GcPtr<Namespace> protectedNs = vm->MakeInternedNamespace(NS_Protected, "pkg");
  GcPtr<Namespace> publicNs = vm->MakeInternedNamespace(NS_Public, "pkg");
  GcPtr<Namespace> privateNs = vm->MakeInternedNamespace(NS_Private, "pkg");
  GcPtr<NsSet> set = GcPtr<NsSet>::AdoptFrom(new NsSet(*vm));
  ASSERT_TRUE(set->Append(protectedNs.Get()));
  ASSERT_TRUE(set->Append(publicNs.Get()));
  EXPECT_EQ(set->FindMatch(*protectedNs), protectedNs.Get());
  EXPECT_EQ(set->FindMatch(*publicNs), publicNs.Get());
  // privateNs shares the URI but not the kind, and was never appended.
  EXPECT_EQ(set->FindMatch(*privateNs), nullptr);
}

TEST_F(MultinameTest, ComputedNames) {
  const Multiname number(*vm, Value(int32_t(5)));
  // With no default namespace set, the public one is used.
  EXPECT_EQ(number.GetName().AsInt(), 5);
  EXPECT_EQ(number.GetNamespace(), vm->GetPublicNamespace());
  const Multiname attribute(*vm, StrValue("@href"));
  EXPECT_EQ(NameText(attribute), "href");
  EXPECT_TRUE(attribute.IsAttribute());

  { Multiname nullName(*vm, Value::GetNull()); }
  // The Multiname above is already destroyed; its TypeError stays pending for TakeErrorId.
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1001);
  { Multiname undefinedName(*vm, Value()); }
  // Undefined and boolean both fall outside the accepted kinds and share 1508.
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1508);
  { Multiname booleanName(*vm, Value(true)); }
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1508);

  // The default namespace takes the public one's place for bare values...
  GcPtr<Namespace> defaultNs = vm->MakeInternedNamespace(NS_Public, "my.default");
  vm->SetDefaultNamespace(defaultNs.Get());
  EXPECT_EQ(Multiname(*vm, StrValue("x")).GetNamespace(), defaultNs.Get());
  // ...but a QName brings its own.
  GcPtr<Namespace> own = vm->MakeInternedNamespace(NS_Public, "their.own");
  Value qname;
  // Placement-constructed in storage allocated from the QName class's instance traits, then handed
  // to the Value with AdoptObject.
  qname.AdoptObject(new (vm->GetQNameClass()->GetInstanceTraits()->AllocInstance())
                        QNameInstance(vm->GetQNameClass()->GetInstanceTraits(), Str("local"), own.Get()));
  ASSERT_TRUE(qname.IsQName());
  const Multiname fromQName(*vm, qname);
  EXPECT_EQ(fromQName.GetNamespace(), own.Get());
  EXPECT_EQ(NameText(fromQName), "local");
  // Brings back the public fallback for later code in this VM.
  vm->SetDefaultNamespace(nullptr);
}

TEST_F(MultinameTest, RuntimePartsComeFromTheOperandStack) {
  GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, "rt");
  // Slot 2, the top, holds the name and slot 1 the namespace; slot 0 must survive, so top ending
  // there shows exactly two pops.
  Value stack[3];
  stack[0] = StrValue("below");
  stack[1].PickNamespace(ns.Get());
  stack[2] = StrValue("name");
  Value* top = &stack[2];
  Multiname m;
  m.SetFlags(Multiname::Flag_RuntimeNamespace | Multiname::Flag_RuntimeName);
  ASSERT_TRUE(m.ReadRuntimeParts(*vm, top));
  EXPECT_EQ(top, &stack[0]);
  EXPECT_EQ(m.GetNamespace(), ns.Get());
  EXPECT_EQ(NameText(m), "name");
  // Only the runtime-namespace flag is cleared.
  EXPECT_EQ(m.GetFlags(), uint32_t(Multiname::Flag_RuntimeName));
  EXPECT_TRUE(stack[1].IsUndefined());

  struct Row {
    Value operand;
    int32_t error;
  };
  // Each operand is a one-slot stack; a refused operand stays, so rowTop does not move, and null,
  // undefined and an int each give their own error id.
  Row rows[] = {{Value::GetNull(), 1009}, {Value(), 1010}, {Value(int32_t(4)), 1034}};
  for (Row& row : rows) {
    Value* rowTop = &row.operand;
    Multiname r;
    r.SetFlags(Multiname::Flag_RuntimeNamespace);
    EXPECT_FALSE(r.ReadRuntimeParts(*vm, rowTop));
    EXPECT_EQ(rowTop, &row.operand);
    EXPECT_EQ(TakeErrorId(&kTypeErrorType), row.error);
  }

  // A type name whose base never resolved stops with a VerifyError.
  Multiname chained;
  chained.SetFlags(Multiname::Flag_UnresolvedTypeName);
  // A null top suffices because the unresolved-type check returns before the stack is touched.
  Value* noTop = nullptr;
  EXPECT_FALSE(chained.ReadRuntimeParts(*vm, noTop));
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1014);
  ASSERT_FALSE(output.lines.empty());
  EXPECT_EQ(output.lines.back().text, "Reading chained multiname into itself.");
  EXPECT_EQ(output.lines.back().kind, int(VMOutput::Kind_Warning));
}

// A constant pool filled by hand: strings in the file's bytes, namespaces, a namespace set and
// multinames.
class AbcMultinameTest : public MultinameTest {
 protected:
  void SetUp() override {
    MultinameTest::SetUp();
    bytes = {0, 3, 'p', 'k', 'g', 4, 'N', 'a', 'm', 'e', 2, 1, 2, 9 /* a string running past the end */};
    abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "test.abc");
    AbcConstPool& pool = abc->GetConstPool();
    for (const uint8_t* p : {&bytes[0], &bytes[1], &bytes[5], &bytes[13]}) pool.strings.PushBack(p);
    pool.namespaces.PushBack({NS_Public, "", 0});
    pool.namespaces.PushBack({NS_Public, "pkg", 3});
    pool.namespaces.PushBack({NS_Protected, "pkg", 3});
    // Set entry 0 is null, so set index 0 is refused below.
    pool.namespaceSets.PushBack(nullptr);
    pool.namespaceSets.PushBack(&bytes[10]);  // two namespaces: 1 and 2
    // Entry 0 is all zeros; entry 3 carries both runtime flags and no indexes.
    pool.multinames.PushBack({0, MultinameRecord::kNoTypeParameter, 0, 0});
    pool.multinames.PushBack({1, MultinameRecord::kNoTypeParameter, 2, 0});                         // pkg::Name
    pool.multinames.PushBack({1, MultinameRecord::kNoTypeParameter, 2, Multiname::Flag_NamespaceSet});  // {pkg, pkg}::Name
    pool.multinames.PushBack({0, MultinameRecord::kNoTypeParameter, 0, Multiname::Flag_RuntimeNamespace | Multiname::Flag_RuntimeName});
    file = GcPtr<VMAbcFile>::AdoptFrom(new VMAbcFile(*vm, abc, vm->GetFrontDomain()));
  }
  void TearDown() override {
    // The VMAbcFile built over abc is dropped before abc is released.
    file.Reset();
    abc->Release();
    MultinameTest::TearDown();
  }

  // A member because the pool's string entries are pointers into it.
  std::vector<uint8_t> bytes;
  AbcFile* abc = nullptr;
  GcPtr<VMAbcFile> file;
};

TEST_F(AbcMultinameTest, RecordsNameTheirPoolEntries) {
  const Multiname qname(*file, *file->GetMultinameRecord(1));
  EXPECT_EQ(NameText(qname), "Name");
  ASSERT_NE(qname.GetNamespace(), nullptr);
  EXPECT_STREQ(qname.GetNamespace()->GetUri().ToCStr(), "pkg");
  // Interned: the file and the machine give the very same objects.
  EXPECT_EQ(qname.GetNamespace(), vm->MakeInternedNamespace(NS_Public, "pkg").Get());
  // Asking twice gives one node, the interning that name comparisons rely on.
  EXPECT_EQ(file->GetInternedString(2).GetNode(), file->GetInternedString(2).GetNode());

  const Multiname withSet(*file, *file->GetMultinameRecord(2));
  ASSERT_NE(withSet.GetNamespaceSet(), nullptr);
  EXPECT_EQ(withSet.GetNamespaceSet()->GetSize(), 2u);
  GcPtr<Namespace> protectedPkg = vm->MakeInternedNamespace(NS_Protected, "pkg");
  GcPtr<Namespace> publicPkg = vm->MakeInternedNamespace(NS_Public, "pkg");
  EXPECT_TRUE(withSet.ContainsNamespace(*protectedPkg));
  EXPECT_TRUE(withSet.ContainsNamespace(*publicPkg));
  // The empty public namespace is in neither slot of the set.
  EXPECT_FALSE(withSet.ContainsNamespace(*vm->GetPublicNamespace()));

  const Multiname runtime(*file, *file->GetMultinameRecord(3));
  // The runtime record leaves ns_ null until its parts are read, and building it raises nothing.
  EXPECT_TRUE(runtime.IsAnyNamespace());
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(AbcMultinameTest, IndexesOutsideThePoolsRaiseVerifyError) {
  // Four records were pushed, so index 4 is the first out of range.
  EXPECT_EQ(file->GetMultinameRecord(4), nullptr);
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  EXPECT_STREQ(file->GetInternedString(99).ToCStr(), "");
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  // Entry 3's length runs past the end of the bytes.
  EXPECT_STREQ(file->GetInternedString(3).ToCStr(), "");
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  // Only three namespaces were pushed.
  EXPECT_FALSE(file->GetInternedNamespace(7));
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  // Index 0 is the null set entry pushed in SetUp.
  EXPECT_FALSE(file->GetInternedNamespaceSet(0));
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
  // Name index 40 is past the four strings, so the error comes from the constructor's string
  // lookup.
  const MultinameRecord bad{1, MultinameRecord::kNoTypeParameter, 40, 0};
  const Multiname badName(*file, bad);
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1032);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
