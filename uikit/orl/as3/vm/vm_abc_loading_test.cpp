/*
 * Tests that build ABC bytecode with a test writer, load it into the VM and check the resulting
 * class, script and file bindings: parents declared later in the file, failures that withdraw the
 * whole file, override and final rules, native parent fields, the sealed flag, depth and call
 * limits, already known classes, script globals and constant defaults. The fixture's writer `w`
 * gathers pools, methods and classes, and `Load` serialises it, parses it and binds it in one
 * step. Rows that start a new file replace `w` and must also reset `empty` and `pub`, because both
 * hold indices into the previous writer's tables. Every buffer, `AbcFile` and loaded file stays
 * alive until `TearDown`.
 */
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/classes/toplevel/script_global.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <cmath>
#include <list>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

class AbcLoadingTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    // Every name made through `Name` lives in this namespace with an empty name, which is why
    // `Find` can look classes up under the VM's public namespace.
    pub = w.Namespace(0x16, w.String(""));
  }
  void TearDown() override {
    // The loaded files are dropped first, then the `AbcFile` objects they were loaded from are
    // released; the byte buffers, as a member, outlive both.
    files.clear();
    for (AbcFile* abc : abcs) abc->Release();
    VMTest::TearDown();
  }
  // Both the string and the qualified name are added to the current writer's pools, so the index
  // is only meaningful for that writer.
  uint32_t Name(const char* name) { return w.QName(pub, w.String(name)); }
  // A class of that name and parent (0: none) with the given instance and static traits.
  uint32_t AddClass(uint32_t name, uint32_t super, std::vector<AbcWriter::Trait> traits = {},
                    std::vector<uint32_t> interfaces = {}, uint8_t flags = 0, std::vector<AbcWriter::Trait> statics = {}) {
    AbcWriter::Instance instance;
    instance.name = name;
    instance.superName = super;
    instance.flags = flags;
    instance.interfaces = std::move(interfaces);
    instance.init = Empty();
    instance.traits = std::move(traits);
    // The class initialiser reuses the same empty method as the instance initialiser, so a class
    // costs only one method entry per writer.
    return w.AddClass(std::move(instance), AbcWriter::ClassEntry{Empty(), std::move(statics)});
  }
  uint32_t Empty() {
    // Added lazily once per writer; after `w` is replaced the cached index would point into the
    // old writer's method table, hence the `empty.reset()` calls.
    if (!empty) empty = w.AddEmptyMethod();
    return *empty;
  }
  // The file read from what the writer holds, bound under that key; null when loading failed.
  GcPtr<VMAbcFile> Load(const char* key = "movie.swf", VMAppDomain* domain = nullptr) {
    // A `std::list` keeps earlier buffers at their addresses when later ones are added, since each
    // `AbcFile` reads from its own buffer's data.
    bytes.push_back(w.Build());
    auto* abc = new AbcFile(bytes.back().data(), uint32_t(bytes.back().size()), key);
    abcs.push_back(abc);
    AbcReader reader;
    // A parse failure marks the test failed but the file is still handed to the VM, so the binding
    // result is reported as well.
    EXPECT_TRUE(reader.ReadFile(*abc));
    GcPtr<VMAbcFile> file = vm->LoadAbcFile(abc, domain, false);
    // Kept even when null, so each result lives until `TearDown`.
    files.push_back(file);
    return file;
  }
  // Without a domain it searches the VM's front domain, the same domain the tests load into when
  // none is given.
  ClassTraits* Find(const char* name, VMAppDomain* domain = nullptr) {
    return (domain ? domain : vm->GetFrontDomain())->GetClassTraitsByName(Str(name), *vm->GetPublicNamespace());
  }
  std::string Printed() {
    std::string text;
    // Each line ends in "|": lines "a" and "b" give "a|b|", and no output gives "", which the
    // known-classes test compares against.
    for (const RecordingOutput::Line& line : output.lines) text += line.text + "|";
    return text;
  }

  AbcWriter w;
  uint32_t pub = 0;
  // The writer-local index of the shared empty method; unset until `Empty` first runs for the
  // current writer.
  std::optional<uint32_t> empty;
  std::list<std::vector<uint8_t>> bytes;
  std::vector<AbcFile*> abcs;
  std::vector<GcPtr<VMAbcFile>> files;
};

// The child is written before its parent, so binding must see both names before it resolves either
// parent link.
TEST_F(AbcLoadingTest, ClassesOfAFileBindInTwoPasses) {
  // Child names its parent before the parent is defined: the first pass enters both.
  const uint32_t child = Name("Child"), parent = Name("Parent");
  // The last argument names the pool the default index refers to, as `DefaultValuesByKind` pairs
  // 0x03 with an int and 0x06 with a double.
  AddClass(child, parent, {SlotTrait(Name("own"), 1, w.Double(2.5), 0x06)});
  AddClass(parent, 0, {SlotTrait(Name("count"), 1, w.Int(-7), 0x03), SlotTrait(Name("label"), 2, w.String("p"), 0x01)},
           {}, 0, {SlotTrait(Name("shared"), 1, 0, 0)});
  GcPtr<VMAbcFile> file = Load();
  ASSERT_TRUE(file) << Printed();
  ASSERT_EQ(file->GetClassCount(), 2u);
  auto* childTraits = dynamic_cast<ScriptClassTraits*>(Find("Child"));
  auto* parentTraits = dynamic_cast<ScriptClassTraits*>(Find("Parent"));
  ASSERT_TRUE(childTraits && parentTraits);
  EXPECT_EQ(childTraits->GetParent(), parentTraits);
  ASSERT_NE(childTraits->GetInstanceTraits(), nullptr);
  EXPECT_EQ(childTraits->GetInstanceTraits()->GetParent(), parentTraits->GetInstanceTraits());
  EXPECT_EQ(childTraits->GetAbcFile(), file.Get());
  EXPECT_STREQ(childTraits->GetName().ToCStr(), "Child");

  // The child's own slot comes after the parent's two; a new instance holds every default.
  InstanceTraits& instances = *childTraits->GetInstanceTraits();
  // The parent declares two slots, so the child's own slot begins at the parent's slot count
  // rather than at its own slot id of 1.
  EXPECT_EQ(instances.GetSlots().GetFirstOwnIndex(), parentTraits->GetInstanceTraits()->GetSlotCount());
  Value object;
  instances.MakeInstance(object);
  ASSERT_TRUE(object.IsObject() && object.GetObject());
  Value v;
  ASSERT_TRUE(object.GetObject()->GetProperty(Public("count"), v));
  EXPECT_EQ(v.AsInt(), -7);
  ASSERT_TRUE(object.GetObject()->GetProperty(Public("label"), v));
  EXPECT_STREQ(v.AsString().ToCStr(), "p");
  ASSERT_TRUE(object.GetObject()->GetProperty(Public("own"), v));
  EXPECT_EQ(v.AsNumber(), 2.5);
  // Defaults come from a template the traits keep: a second instance does not see the first's
  // writes.
  ASSERT_TRUE(object.GetObject()->SetProperty(Public("count"), Value(int32_t(9))));
  Value second;
  instances.MakeInstance(second);
  ASSERT_TRUE(second.GetObject() && second.GetObject()->GetProperty(Public("count"), v));
  EXPECT_EQ(v.AsInt(), -7);
  // Flags 0 leave the class dynamic; the sealed-flag test sets 0x01 to get the opposite.
  EXPECT_TRUE(instances.IsDynamic()) << "the sealed flag is clear";
  EXPECT_TRUE(childTraits->IsAbcTraits() && instances.IsAbcTraits());
}

// Each row writes a file whose classes can never all bind, and checks that the load fails quietly,
// reports the error and leaves no class behind.
TEST_F(AbcLoadingTest, ClassesThatCannotCompleteWithdrawTheFile) {
  struct Row {
    const char* label;
    int32_t error;
  };
  const Row rows[] = {{"missing parent", 1001}, {"parent cycle", 1001}, {"self parent", 1001}, {"missing interface", 1014},
                      {"interface cycle", 1001}};
  for (const Row& row : rows) {
    // Every row starts a new file, so the writer, the cached empty method and `pub` are all
    // rebuilt before any name is made.
    w = AbcWriter();
    empty.reset();
    pub = w.Namespace(0x16, w.String(""));
    const uint32_t a = Name("A"), b = Name("B");
    const std::string label = row.label;
    if (label == "missing parent") AddClass(a, Name("Nowhere"));
    // The comma adds both classes, each naming the other as parent.
    if (label == "parent cycle") AddClass(a, b), AddClass(b, a);
    if (label == "self parent") AddClass(a, a);
    if (label == "missing interface") AddClass(a, 0, {}, {Name("Unknown")});
    if (label == "interface cycle") {
      // Flag 0x04 is the one the interface chains below use; each of the two lists the other as an
      // interface.
      AddClass(a, b, {}, {b}, 0x04);
      AddClass(b, a, {}, {a}, 0x04);
    }
    output.lines.clear();
    // A null file with nothing pending shows the failure was reported through the output rather
    // than left as a thrown exception.
    EXPECT_FALSE(Load()) << row.label;
    EXPECT_FALSE(vm->IsExceptionPending()) << row.label;
    EXPECT_NE(Printed().find("Error #" + std::to_string(row.error)), std::string::npos) << row.label << ": " << Printed();
    // Because failed classes are withdrawn, every row can reuse the names A and B, unlike the
    // override rows below.
    EXPECT_EQ(Find("A"), nullptr) << row.label << ": the failed file's classes are withdrawn";
    EXPECT_EQ(Find("B"), nullptr) << row.label;
  }
}

// Each row builds parent B with method m and child A that overrides it, then expects either a
// successful load or the listed VerifyError number.
TEST_F(AbcLoadingTest, OverridesKeepWhatTheyReplace) {
  // B is the parent; A (and C below A) override its m. Calls typed by a class's signature rely on
  // every override keeping the kind and return type, and on final classes and methods staying so.
  struct Row {
    const char* label;
    int32_t error;  // 0: the file loads
  };
  const Row rows[] = {{"same return type", 0},       {"statics are not inherited", 0}, {"final class", 1103},
                      {"final native class", 1103},  {"final method", 1053},           {"other return type", 1053},
                      {"typed over untyped", 1053},  {"method over getter", 1053},     {"getter over method", 1053},
                      {"final override, then again", 1053}, {"same unknown type", 0}, {"other unknown types", 1053},
                      {"slot over inherited slot", 1053}, {"slot over inherited method", 1053},
                      {"slot beside, another namespace", 0}};
  for (const Row& row : rows) {
    w = AbcWriter();
    empty.reset();
    pub = w.Namespace(0x16, w.String(""));
    // Names of their own per row: a file that loads keeps its classes.
    const std::string label = row.label;
    // A row whose file loads keeps its classes in the domain, so names carry the label to avoid
    // clashes with later rows.
    const uint32_t a = Name(("A " + label).c_str()), b = Name(("B " + label).c_str()), m = Name("m");
    auto method = [&](const char* returns) {
      AbcWriter::Method made;
      // A null return name leaves the return type 0, which is what the untyped parent of "typed
      // over untyped" uses.
      made.returnType = returns ? Name(returns) : 0;
      return w.AddMethod(made);
    };
    auto trait = [&](uint8_t kind, uint32_t index) {
      AbcWriter::Trait t;
      t.name = m;
      t.kind = kind;
      t.index = index;
      return t;
    };
    const bool getterOverMethod = label == "getter over method";
    // "final method" gives the parent kind 0x11, "method over getter" gives 0x02, and every other
    // row gives 0x01.
    const uint8_t parentKind = label == "method over getter" ? 0x02 : label == "final method" ? 0x11 : 0x01;
    // Labels containing "unknown" use "Later", a name no class here defines: "same unknown type"
    // pairs it with "Later" and loads, while "other unknown types" pairs it with "Sooner" and
    // fails.
    const char* parentType = label == "typed over untyped" ? nullptr : label.find("unknown") != std::string::npos ? "Later" : "int";
    const char* childType = label == "other return type"     ? "Number"
                            : label == "other unknown types" ? "Sooner"
                            : label == "same unknown type"   ? "Later"
                                                             : "int";
    // "getter over method" gives the child 0x22, "final override, then again" gives 0x31, and the
    // rest give 0x21.
    const uint8_t childKind = getterOverMethod ? 0x22 : label == "final override, then again" ? 0x31 : 0x21;
    const uint32_t super = label == "final native class" ? Name("int") : b;
    // Only the three labels starting with "slot " take this branch.
    if (label.compare(0, 5, "slot ") == 0) {
      // A data slot of the child under a name and namespace the parent binds would hide the
      // parent's binding from lookups by name.
      const uint32_t own = label == "slot beside, another namespace" ? w.QName(w.Namespace(0x05, w.String("")), w.String("m")) : m;
      AddClass(a, b, {SlotTrait(own, 1)});
      AddClass(b, 0, {label == "slot over inherited method" ? trait(0x01, method("int")) : SlotTrait(m, 1)});
    } else if (label == "statics are not inherited") {
      AddClass(b, 0, {}, {}, 0, {trait(0x01, method("int"))});
      AddClass(a, b, {}, {}, 0, {trait(0x01, method("Number"))});
    } else {
      AddClass(a, super, {trait(childKind, method(childType))});
      // The parent again comes after the child, so these rows also depend on the two-pass binding;
      // flag 0x02 is set only for "final class".
      AddClass(b, 0, {trait(parentKind, method(parentType))}, {}, label == "final class" ? 0x02 : 0);
    }
    // C overrides m once more below A, whose override was written with kind 0x31.
    if (label == "final override, then again") AddClass(Name(("C " + label).c_str()), a, {trait(0x21, method("int"))});
    output.lines.clear();
    GcPtr<VMAbcFile> file = Load();
    EXPECT_FALSE(vm->IsExceptionPending()) << row.label;
    if (row.error == 0) {
      EXPECT_TRUE(file) << row.label << ": " << Printed();
      continue;
    }
    EXPECT_FALSE(file) << row.label;
    EXPECT_NE(Printed().find("VerifyError: Error #" + std::to_string(row.error)), std::string::npos)
        << row.label << ": " << Printed();
  }
}

// Bytecode classes whose chain starts at the native Error class must place their slots after
// Error's own instance fields.
TEST_F(AbcLoadingTest, ClassesOverNativeClassesKeepTheNativeFields) {
  // MyError extends Error; Coded extends MyError. Their slots follow Error's native fields.
  AddClass(Name("MyError"), Name("Error"), {SlotTrait(Name("code"), 1, w.Int(3), 0x03)});
  AddClass(Name("Coded"), Name("MyError"), {SlotTrait(Name("detail"), 1, w.String("d"), 0x01)});
  GcPtr<VMAbcFile> file = Load();
  ASSERT_TRUE(file) << Printed();
  InstanceTraits* error = vm->GetClassTraitsForType(kErrorType)->GetInstanceTraits();
  InstanceTraits& mine = *Find("MyError")->GetInstanceTraits();
  InstanceTraits& coded = *Find("Coded")->GetInstanceTraits();
  // Each level adds exactly one `Value`: MyError adds code, and Coded adds detail on top of that.
  EXPECT_EQ(mine.GetInstanceSize(), error->GetInstanceSize() + sizeof(Value));
  EXPECT_EQ(coded.GetInstanceSize(), mine.GetInstanceSize() + sizeof(Value));
  Value object;
  coded.MakeInstance(object);
  auto* instance = dynamic_cast<ErrorInstance*>(object.GetObject());
  ASSERT_NE(instance, nullptr) << "the native part is an Error";
  // Writing the native fields leaves the bytecode slots alone, and the other way round.
  Object& o = *instance;
  ASSERT_TRUE(o.SetProperty(Public("message"), StrValue("boom")));
  ASSERT_TRUE(o.SetProperty(Public("code"), Value(int32_t(41))));
  Value v;
  ASSERT_TRUE(o.GetProperty(Public("message"), v));
  EXPECT_STREQ(v.AsString().ToCStr(), "boom");
  ASSERT_TRUE(o.GetProperty(Public("code"), v));
  EXPECT_EQ(v.AsInt(), 41);
  ASSERT_TRUE(o.GetProperty(Public("detail"), v));
  EXPECT_STREQ(v.AsString().ToCStr(), "d");
  // Reading the native accessor confirms that the property write reached Error's own field and not
  // a bytecode slot.
  EXPECT_STREQ(ASString(instance->GetMessage()).ToCStr(), "boom");
  // The next instance starts from the defaults again, not from what the first one holds.
  Value next;
  coded.MakeInstance(next);
  ASSERT_TRUE(next.GetObject() && next.GetObject()->GetProperty(Public("code"), v));
  // Prints 3, the slot default, even though the first instance was set to 41.
  EXPECT_EQ(v.AsInt(), 3);
}

TEST_F(AbcLoadingTest, OnlyClassesWithoutTheSealedFlagTakeNewProperties) {
  AddClass(Name("Open"), 0, {}, {}, 0);
  AddClass(Name("Sealed"), 0, {}, {}, 0x01);
  ASSERT_TRUE(Load()) << Printed();
  struct Row {
    const char* name;
    bool takes;
  };
  // Both instances get the same new property, but only the class without flag 0x01 accepts it.
  for (const Row& row : {Row{"Open", true}, Row{"Sealed", false}}) {
    Value object;
    Find(row.name)->GetInstanceTraits()->MakeInstance(object);
    ASSERT_TRUE(object.GetObject()) << row.name;
    EXPECT_EQ(object.GetObject()->SetProperty(Public("added"), Value(int32_t(1))), row.takes) << row.name;
    if (row.takes) continue;
    // The refused write leaves a ReferenceError 1056 pending, which is taken here so the next row
    // starts with no exception pending.
    EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1056) << row.name;
  }
}

TEST_F(AbcLoadingTest, LongChainsBindWithinTheDepthCapAndStopPastIt) {
  // Interfaces each extending the next, and classes each extending the next: a chain within the
  // cap binds, one past it is refused with VerifyError 1001; neither may exhaust the native stack.
  struct Row {
    uint32_t length;
    bool interfaces;
    bool binds;
  };
  // Chains of 1000 bind and chains of 1100 are refused, for interfaces and classes alike, so the
  // depth cap lies between those lengths.
  const Row rows[] = {{1000, true, true}, {1100, true, false}, {1000, false, true}, {1100, false, false}};
  for (const Row& row : rows) {
    w = AbcWriter();
    empty.reset();
    pub = w.Namespace(0x16, w.String(""));
    std::vector<uint32_t> names;
    // Names of their own per row: the rows share the machine's domain.
    const std::string prefix = std::string(row.interfaces ? "I" : "C") + std::to_string(row.length) + "_";
    for (uint32_t i = 0; i < row.length; ++i) names.push_back(Name((prefix + std::to_string(i)).c_str()));
    for (uint32_t i = 0; i < row.length; ++i) {
      const bool last = i + 1 == row.length;
      if (row.interfaces) {
        // Interface i lists interface i+1, and the last one lists none, so resolving the first
        // walks the entire chain.
        AddClass(names[i], 0, {}, last ? std::vector<uint32_t>{} : std::vector<uint32_t>{names[i + 1]}, 0x04);
      } else {
        AddClass(names[i], last ? 0 : names[i + 1]);
      }
    }
    output.lines.clear();
    // Each row uses its own key, such as "chain1100i", so it never finds a file loaded by an
    // earlier row.
    GcPtr<VMAbcFile> file = Load(("chain" + std::to_string(row.length) + (row.interfaces ? "i" : "c")).c_str());
    EXPECT_EQ(bool(file), row.binds) << row.length << " " << row.interfaces;
    if (!row.binds) {
      EXPECT_NE(Printed().find("Error #1001"), std::string::npos) << Printed();
    }
    EXPECT_FALSE(vm->IsExceptionPending());
  }
}

TEST_F(AbcLoadingTest, ConstructorsAndStaticInitialisersStopAtTheCallLimit) {
  AddClass(Name("Deep"), 0);
  ASSERT_TRUE(Load()) << Printed();
  auto* traits = dynamic_cast<ScriptClassTraits*>(Find("Deep"));
  ASSERT_NE(traits, nullptr);
  Value object;
  traits->GetInstanceTraits()->MakeInstance(object);
  ASSERT_TRUE(object.GetObject());
  // The call stack at its limit, as a recursive constructor chain leaves it.
  while (vm->GetCallDepth() < VM::kMaxCallDepth) ASSERT_NE(vm->GetCallStack().Push(vm->GetHeap()), nullptr);
  // The constructor cannot get a frame, so it reports Error 1023 instead of running.
  traits->GetInstanceTraits()->RunConstructor(object.GetObject(), 0, nullptr);
  EXPECT_EQ(TakeErrorId(&kErrorType), 1023);
  const Value none;
  EXPECT_EQ(traits->MakeClassObject(&none, 0), nullptr);  // its static initialiser cannot run
  EXPECT_EQ(TakeErrorId(&kErrorType), 1023);
  // Neither refused call pushed a frame, so the depth is still exactly at the limit; the loop
  // below empties the stack for `TearDown`.
  EXPECT_EQ(vm->GetCallDepth(), size_t(VM::kMaxCallDepth));
  while (vm->GetCallDepth()) vm->GetCallStack().Pop(*vm);
}

TEST_F(AbcLoadingTest, KnownClassesAreNotRedefined) {
  // A kit-package class is skipped; a class the library implements is bound natively in the
  // system domain; a class another file defined becomes a dependency. A file of nothing new is
  // dropped without an error.
  const uint32_t kitNs = w.Namespace(0x16, w.String("calyxa.orl.ui"));
  // A class in the kit namespace is skipped, which is why the first file counts only one class.
  AddClass(w.QName(kitNs, w.String("Widget")), 0);
  AddClass(Name("Array"), 0);
  AddClass(Name("Mine"), 0);
  GcPtr<VMAbcFile> first = Load("first.swf");
  ASSERT_TRUE(first) << Printed();
  ASSERT_EQ(first->GetClassCount(), 1u);
  EXPECT_EQ(first->GetClass(0), Find("Mine"));
  // The library's Array is bound in the system domain to the VM's native Array class, not to a
  // bytecode class.
  EXPECT_EQ(Find("Array", vm->GetSystemDomain()), vm->GetArrayClass());
  EXPECT_EQ(Find("Widget"), nullptr);

  w = AbcWriter();
  empty.reset();
  pub = w.Namespace(0x16, w.String(""));
  // A second definition of Mine resolves to the first file's class, so that file becomes a
  // dependency instead.
  AddClass(Name("Mine"), 0);
  AddClass(Name("Second"), Name("Mine"));
  GcPtr<VMAbcFile> second = Load("second.swf");
  ASSERT_TRUE(second) << Printed();
  ASSERT_EQ(second->GetDependencyCount(), 1u);
  EXPECT_EQ(second->GetDependency(0), first.Get());
  EXPECT_EQ(Find("Second")->GetParent(), Find("Mine"));

  w = AbcWriter();
  empty.reset();
  pub = w.Namespace(0x16, w.String(""));
  AddClass(Name("Mine"), 0);
  output.lines.clear();
  // A file that defines nothing new is dropped: the load returns null with no exception pending
  // and no output.
  EXPECT_FALSE(Load("third.swf"));
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Printed(), "");
}

TEST_F(AbcLoadingTest, ScriptsMakeGlobalsWithTheirBindings) {
  AbcWriter::Method m;
  // `fib` gets a body so that it can be bound as a callable global.
  const uint32_t fib = w.AddMethod(m);
  AbcWriter::Body body;
  body.method = fib;
  w.AddBody(body);
  const uint32_t cls = AddClass(Name("Scripted"), 0);
  AbcWriter::Script script;
  script.init = Empty();
  AbcWriter::Trait classTrait;
  classTrait.name = Name("Scripted");
  classTrait.kind = 0x04;
  classTrait.index = cls;
  AbcWriter::Trait method;
  method.name = Name("fib");
  method.kind = 0x01;
  method.index = fib;
  AbcWriter::Trait constant = SlotTrait(Name("limit"), 2, w.UInt(9), 0x04);
  // The trait kind is replaced after the slot is built, and the checks below expect this binding
  // to reject writes.
  constant.kind = 0x06;
  script.traits = {classTrait, SlotTrait(Name("counter"), 1, w.Int(41), 0x03), constant, method};
  w.AddScript(script);
  const size_t globalsBefore = vm->GetGlobals().GetSize();
  GcPtr<VMAbcFile> file = Load("scripts.swf");
  ASSERT_TRUE(file) << Printed();
  ASSERT_EQ(file->GetScriptObjectCount(), 1u);
  // Each script adds one global object to the VM's globals, appended after the ones already there.
  ASSERT_EQ(vm->GetGlobals().GetSize(), globalsBefore + 1);
  Object* global = file->GetScriptObject(0);
  EXPECT_EQ(vm->GetGlobals()[globalsBefore], global);
  auto* scriptGlobal = dynamic_cast<ScriptGlobal*>(global);
  ASSERT_NE(scriptGlobal, nullptr);
  EXPECT_EQ(scriptGlobal->GetState(), ScriptGlobal::State_NotRun) << "loading runs no script";
  Value v;
  ASSERT_TRUE(global->GetProperty(Public("counter"), v));
  EXPECT_EQ(v.AsInt(), 41);
  ASSERT_TRUE(global->GetProperty(Public("limit"), v));
  EXPECT_EQ(v.GetKind(), Value::Kind_UInt);
  EXPECT_FALSE(global->SetProperty(Public("limit"), Value(int32_t(1)))) << "a constant";
  // The refused write to `limit` leaves an exception pending, which is cleared before the next
  // lookup.
  vm->ClearException();
  ASSERT_TRUE(global->GetProperty(Public("fib"), v));
  EXPECT_NE(v.GetKind(), Value::Kind_Undefined);
  auto* instances = static_cast<ScriptInstanceTraits*>(Find("Scripted")->GetInstanceTraits());
  // Instances of a class declared by a script are tied to that script's global.
  EXPECT_EQ(instances->GetScriptGlobal(), global);

  // The same key in the same domain finds the file; another domain or key does not.
  EXPECT_EQ(vm->FindAbcFile("scripts.swf", vm->GetFrontDomain()).Get(), file.Get());
  EXPECT_FALSE(vm->FindAbcFile("scripts.swf", vm->GetSystemDomain()));
  EXPECT_FALSE(vm->FindAbcFile("other.swf", vm->GetFrontDomain()));
}

TEST_F(AbcLoadingTest, DefaultValuesByKind) {
  // The pool indices are added before `Load`, which builds everything the writer holds at that
  // point.
  const uint32_t i = w.Int(-3), u = w.UInt(7), d = w.Double(0.5), s = w.String("txt");
  AddClass(Name("Holder"), 0);
  GcPtr<VMAbcFile> file = Load();
  ASSERT_TRUE(file);
  struct Row {
    uint32_t kind, index;
    std::string expected;
  };
  // Indices 0 and 99 and kind 0x07 all print undefined, while kind 0x08 paired with the namespace
  // index `pub` prints an empty string.
  const Row rows[] = {{0x03, i, "-3"},     {0x04, u, "7"},         {0x06, d, "0.5"},       {0x01, s, "txt"},
                      {0x0A, 1, "false"},  {0x0B, 1, "true"},      {0x0C, 1, "null"},      {0x00, 1, "undefined"},
                      {0x03, 0, "undefined"}, {0x07, 1, "undefined"}, {0x03, 99, "undefined"}, {0x08, pub, ""}};
  for (const Row& row : rows) {
    Value v;
    file->GetDefaultValue(v, row.kind, row.index);
    // Any exception a row raises is cleared so that it does not affect the next row's conversion.
    vm->ClearException();
    EXPECT_EQ(std::string(vm->ValueToString(v).ToCStr()), row.expected) << row.kind << " " << row.index;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
