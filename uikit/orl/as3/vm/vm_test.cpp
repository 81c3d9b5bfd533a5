/*
 * Exercises the ActionScript 3 machine from outside, test by test. The VMTest fixture supplies a
 * ready VM together with its string manager and collector. Each test checks one area against it:
 * builtin classes, domains and globals, read-only global constants, instance making, page reuse on
 * the operand stack, listing and unloading of ABC files, and the class-name registry. A second
 * fixture builds a MovieRoot from its own strings, collector and recording log to check the
 * movie's machine and where its output goes. A last test repeats construction under a growing
 * allocation budget and checks that every failed attempt leaves the movie heap empty.
 */
#include "uikit/orl/as3/vm/vm.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/value_stack.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

using VMObjectTest = Testing::VMTest;

// Everything checked here exists as soon as the fixture's constructor has run; no test step builds
// it.
TEST_F(VMObjectTest, TheMachineIsBuiltWithItsClassesNamespacesAndGlobals) {
  ASSERT_TRUE(vm->IsInitialised());
  // The builtin strings by index.
  EXPECT_STREQ(vm->GetBuiltin(0).ToCStr(), "");
  EXPECT_STREQ(vm->GetBuiltin(26).ToCStr(), "Class");
  EXPECT_STREQ(vm->GetBuiltin(66).ToCStr(), "scroll");
  // Two domains: the front domain is the system domain's child.
  EXPECT_NE(vm->GetFrontDomain(), vm->GetSystemDomain());
  // Class lookups from the front domain reach the system domain through this parent link.
  EXPECT_EQ(vm->GetFrontDomain()->GetParent(), vm->GetSystemDomain());
  EXPECT_EQ(vm->GetCurrentAppDomain(), vm->GetFrontDomain());
  // Every built-in class is registered in the system domain in its package and found from the
  // front domain.
  struct Row {
    VM::BuiltinClass which;
    const char* name;
    const char* package;
  };
  const Row rows[] = {
      {VM::Builtin_Class, "Class", ""},        {VM::Builtin_Object, "Object", ""},
      {VM::Builtin_Int, "int", ""},            {VM::Builtin_Array, "Array", ""},
      {VM::Builtin_Catch, "Catch", ""},        {VM::Builtin_Vector, "Vector", "__AS3__.vec"},
      {VM::Builtin_VectorDouble, "Vector$double", "__AS3__.vec"},
      {VM::Builtin_ApplicationDomain, "ApplicationDomain", "flash.system"},
      {VM::Builtin_Domain, "Domain", ""},      {VM::Builtin_Void, "void", ""},
  };
  // Each row is looked up by name in the public namespace of its package and must be the very
  // traits the VM caches for that builtin.
  for (const Row& row : rows) {
    GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, row.package);
    ClassTraits* found = vm->GetFrontDomain()->GetClassTraitsByName(Str(row.name), *ns);
    EXPECT_NE(found, nullptr) << row.name;
    EXPECT_EQ(found, vm->GetBuiltinClass(row.which)) << row.name;
    // FindOwnClassTraits searches only the front domain itself, so null here proves the class
    // lives in the system domain and was found through the parent.
    EXPECT_EQ(vm->GetFrontDomain()->FindOwnClassTraits(Str(row.name), *ns), nullptr) << row.name;
  }
  EXPECT_EQ(vm->GetVectorNumberInstanceTraits()->GetTypeCode(), Traits::Type_VectorNumber);
  EXPECT_EQ(vm->GetByteArrayClass()->GetInstanceTraits()->GetTypeCode(), Traits::Type_ByteArray);
  // Class objects are objects: the Class class traits have Object's as their parent.
  EXPECT_EQ(vm->GetClassClass()->GetParent(), vm->GetObjectClass());
  // The Class object behind int's instance traits counts as an instance of Object.
  EXPECT_TRUE(vm->IsOfType(Value(static_cast<Object*>(vm->GetIntClass()->GetInstanceTraits()->GetClass())), vm->GetObjectClass()));
  // Run-time functions belong to Function; the library global comes first among the globals.
  EXPECT_EQ(vm->GetFunctionTraits()->GetTypeCode(), Traits::Type_Function);
  EXPECT_EQ(vm->GetFunctionTraits()->GetClassObject(), vm->GetFunctionClass()->GetInstanceTraits()->GetClass());
  // Exactly one global object exists after construction, and it is the library global.
  ASSERT_EQ(vm->GetGlobals().GetSize(), 1u);
  EXPECT_EQ(vm->GetGlobals()[0], vm->GetGlobalObject());
  EXPECT_EQ(vm->GetGlobalObject()->GetTraits()->GetTypeCode(), Traits::Type_Global);
}

TEST_F(VMObjectTest, TheGlobalHoldsItsConstantsReadOnly) {
  Object* global = vm->GetGlobalObject();
  Value v;
  ASSERT_TRUE(global->GetProperty(Public("NaN"), v));
  EXPECT_TRUE(std::isnan(v.AsNumber()));
  ASSERT_TRUE(global->GetProperty(Public("Infinity"), v));
  EXPECT_EQ(v.AsNumber(), INFINITY);
  ASSERT_TRUE(global->GetProperty(Public("-Infinity"), v));
  EXPECT_EQ(v.AsNumber(), -INFINITY);
  ASSERT_TRUE(global->GetProperty(Public("undefined"), v));
  EXPECT_TRUE(v.IsUndefined());
  // Writing a read-only constant fails and leaves an exception pending; TakeErrorId both checks it
  // as a ReferenceError with id 1074 and clears it.
  EXPECT_FALSE(global->SetProperty(Public("NaN"), Value(1.0)));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1074);
}

TEST_F(VMObjectTest, MakesEmptyInstancesOfItsClasses) {
  GcPtr<Object> array, object, bytes;
  vm->MakeArray(array);
  vm->MakeObject(object);
  vm->MakeByteArray(bytes);
  ASSERT_TRUE(array && object && bytes);
  EXPECT_EQ(array->GetTraits()->GetTypeCode(), Traits::Type_Array);
  EXPECT_EQ(object->GetTraits(), vm->GetObjectInstanceTraits());
  EXPECT_EQ(bytes->GetTraits()->GetTypeCode(), Traits::Type_ByteArray);
}

// The stack is shared with the VM, so the test measures usage relative to usedBefore rather than
// from zero and restores every position it took.
TEST_F(VMObjectTest, ValueStacksReservePagesAndReuseThem) {
  ValueStack& stack = vm->GetOperandStack();
  const size_t usedBefore = stack.GetUsed();
  ValueStack::Position a, b, c;
  Value* first = stack.Reserve(10, a);
  ASSERT_NE(first, nullptr);
  first[0] = StrValue("held");
  // A frame larger than the page's room starts a page of its own, sized for it.
  Value* big = stack.Reserve(ValueStack::kMinPageValues * 2, b);
  ASSERT_NE(big, nullptr);
  big[0] = NewObject();
  EXPECT_EQ(stack.GetPageCount(), 2u);
  // The big page is full with its own frame, so even 3 values need a third page.
  Value* next = stack.Reserve(3, c);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(stack.GetPageCount(), 3u);
  ASSERT_TRUE(stack.Push(Value(int32_t(7))));
  EXPECT_EQ(stack.Top()->AsInt(), 7);
  // Push lands just after the 3 reserved values, so the top is next + 3.
  EXPECT_EQ(stack.Top(), next + 3);
  // Positions are restored in the reverse order they were taken: c, then b, then a.
  stack.Restore(c);
  stack.Restore(b);
  // The two pages left behind are kept as spares, not freed, and the first page's values survive.
  EXPECT_EQ(stack.GetPageCount(), 1u);
  EXPECT_EQ(stack.GetSparePageCount(), 2u);
  EXPECT_TRUE(first[0].IsString());
  // A spare page large enough serves the next large frame.
  ASSERT_NE(stack.Reserve(ValueStack::kMinPageValues + 1, b), nullptr);
  EXPECT_EQ(stack.GetSparePageCount(), 1u);
  stack.Restore(b);
  stack.Restore(a);
  // With every reservation undone, usage is back to where the test started.
  EXPECT_EQ(stack.GetUsed(), usedBefore);
}

TEST_F(VMObjectTest, AbcFilesAreListedAndUnloaded) {
  const uint8_t bytes[] = {0};
  // One byte is enough because the test only lists and unloads the file and never parses it.
  AbcFile* abc = new AbcFile(bytes, sizeof(bytes), "listed");
  {
    // AdoptFrom takes over the reference that placement new created; constructing the VMAbcFile is
    // enough to list it with the VM.
    GcPtr<VMAbcFile> file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, vm->GetFrontDomain()));
    ArrayBuf<GcPtr<VMAbcFile>> loaded;
    EXPECT_EQ(vm->GetLoadedAbcFiles(loaded), 1u);
    EXPECT_EQ(loaded[0].Get(), file.Get());
    // Unloading everything marks the file unloaded and removes it from the list.
    vm->UnloadAllAbcFiles();
    EXPECT_TRUE(file->IsUnloaded());
    loaded.Clear();
    EXPECT_EQ(vm->GetLoadedAbcFiles(loaded), 0u);
    // An unlisted file refuses its own unload.
    EXPECT_FALSE(file->Unload());
  }
  {
    GcPtr<VMAbcFile> file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, vm->GetFrontDomain()));
    // A listed file's Unload succeeds once and empties the list; a second call returns false.
    EXPECT_TRUE(file->Unload());
    EXPECT_EQ(vm->GetAbcFileCount(), 0u);
    EXPECT_FALSE(file->Unload());
  }
  // Released only after both VMAbcFiles have gone out of scope, since each was built on it.
  abc->Release();
}

// Names map to classes many-to-one, while each class reports only the last name registered for it.
TEST_F(VMObjectTest, RegisteredNamesFollowTheLastRegistration) {
  ClassTraits* a = vm->GetIntClass();
  ClassTraits* b = vm->GetNumberClass();
  EXPECT_EQ(vm->GetRegisteredClass(Str("one")), nullptr);
  EXPECT_STREQ(vm->GetRegisteredName(a).ToCStr(), "");
  ASSERT_TRUE(vm->RegisterClassName(Str("one"), a));
  ASSERT_TRUE(vm->RegisterClassName(Str("two"), a));
  EXPECT_EQ(vm->GetRegisteredClass(Str("one")), a);
  EXPECT_EQ(vm->GetRegisteredClass(Str("two")), a);
  EXPECT_STREQ(vm->GetRegisteredName(a).ToCStr(), "two");
  // The name moves to another class: its old class no longer answers to it.
  ASSERT_TRUE(vm->RegisterClassName(Str("two"), b));
  EXPECT_EQ(vm->GetRegisteredClass(Str("two")), b);
  EXPECT_STREQ(vm->GetRegisteredName(b).ToCStr(), "two");
  EXPECT_STREQ(vm->GetRegisteredName(a).ToCStr(), "");
  EXPECT_EQ(vm->GetRegisteredClass(Str("one")), a);
  // Registering a null class succeeds, and looking the name up then gives null.
  EXPECT_TRUE(vm->RegisterClassName(Str("none"), nullptr));
  EXPECT_EQ(vm->GetRegisteredClass(Str("none")), nullptr);
}

// ---- the movie's machine ----

class MovieVMTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    strings = new ASStringManager(GlobalHeap);
    collector = new GcCollector;
    log = new Calyxa::Testing::RecordingLog;
  }
  void TearDown() override {
    // Released in the reverse order of their creation in SetUp.
    log->Release();
    collector->Release();
    strings->Release();
    KitTest::TearDown();
  }

  ASStringManager* strings = nullptr;
  GcCollector* collector = nullptr;
  Calyxa::Testing::RecordingLog* log = nullptr;
};

TEST_F(MovieVMTest, AMovieWithoutTheKitsEventClassesStillHasItsMachine) {
  // The root uses the kit's global heap with the fixture's own strings, collector and log.
  MovieRoot* root = new MovieRoot(GlobalHeap, strings, collector, log);
  ASSERT_TRUE(root->CreateVM());
  MovieVM* vm = root->GetVM();
  ASSERT_NE(vm, nullptr);
  EXPECT_EQ(vm->GetMovieRoot(), root);
  EXPECT_EQ(vm->GetCallDepth(), 0u);
  // Of the cached classes only the dispatcher, the event classes (the kit's own variants too),
  // the geometry values and the 3D classes, Transform, Graphics, ColorTransform and TextFormat of
  // the library exist so far.
  constexpr MovieVM::CachedClass kPresent[] = {
      MovieVM::Cache_EventDispatcher, MovieVM::Cache_Event,          MovieVM::Cache_MouseEvent,
      MovieVM::Cache_MouseEventEx,    MovieVM::Cache_KeyboardEvent,  MovieVM::Cache_KeyboardEventEx,
      MovieVM::Cache_GamePadAnalogEvent, MovieVM::Cache_FocusEvent,  MovieVM::Cache_FocusEventEx,
      MovieVM::Cache_TextEvent,       MovieVM::Cache_TextEventEx,    MovieVM::Cache_TimerEvent,
      MovieVM::Cache_ProgressEvent,   MovieVM::Cache_StatusEvent,    MovieVM::Cache_AccelerometerEvent,
      MovieVM::Cache_GeolocationEvent, MovieVM::Cache_Point,         MovieVM::Cache_Rectangle,
      MovieVM::Cache_Matrix,          MovieVM::Cache_Vector3D,       MovieVM::Cache_Graphics,
      MovieVM::Cache_ColorTransform,  MovieVM::Cache_TextFormat,     MovieVM::Cache_Transform,
      MovieVM::Cache_Matrix3D,        MovieVM::Cache_PerspectiveProjection};
  // Every cache index is checked both ways: those in kPresent must be set and every other one must
  // be null.
  for (unsigned i = 0; i < MovieVM::Cache_Count; ++i) {
    const bool present = std::find(std::begin(kPresent), std::end(kPresent), MovieVM::CachedClass(i)) != std::end(kPresent);
    EXPECT_EQ(vm->GetCachedClass(MovieVM::CachedClass(i)) != nullptr, present) << i;
  }
  EXPECT_FALSE(vm->IsExceptionPending());
  // The output writes to the movie's log with the type of its kind.
  VMOutput& output = root->GetOutput();
  // The text reaches the log verbatim, so "bad %s" is not formatted.
  output.Output(VMOutput::Kind_Error, "bad %s");
  output.Output(VMOutput::Kind_Warning, "careful");
  output.Output(VMOutput::Kind_Info, "note");
  output.Output(VMOutput::Kind_Trace, "trace");
  ASSERT_EQ(log->messages.size(), 4u);
  // Each output kind maps to a fixed message id, checked in the order the four calls were made.
  EXPECT_EQ(log->messages[0].id, 0x34000);
  EXPECT_EQ(log->messages[0].text, "bad %s");
  EXPECT_EQ(log->messages[1].id, 0x24000);
  EXPECT_EQ(log->messages[2].id, 0x6000);
  EXPECT_EQ(log->messages[3].id, 0x1000);
  // A second machine replaces the first.
  ASSERT_TRUE(root->CreateVM(true));
  EXPECT_EQ(root->GetOutput().Flag, 1);
  root->Release();
}

// A system allocator that refuses once a budget of allocations is spent.
class BudgetSysAlloc : public Calyxa::Testing::CountingSysAlloc {
 public:
  // Each call spends one unit of the budget; at zero it refuses with null and does not reach the
  // counting allocator.
  void* Alloc(size_t size, size_t align) override {
    if (budget == 0) return nullptr;
    --budget;
    return CountingSysAlloc::Alloc(size, align);
  }
  // SIZE_MAX leaves allocation effectively unlimited until a test lowers it.
  size_t budget = SIZE_MAX;
};

TEST(VMConstructionTest, RunningOutOfMemoryFailsCleanly) {
  // Each budget refuses the system allocation that many pages into the construction: the
  // machine either stands complete or is not made, and nothing it made stays behind.
  bool built = false;
  size_t failures = 0;
  // Budgets go up from 0, one fresh system per try, and the loop stops at the first budget that
  // builds the machine or at 400.
  for (size_t budget = 0; budget < 400 && !built; ++budget) {
    BudgetSysAlloc sysAlloc;
    ASSERT_TRUE(Calyxa::System::Init(&sysAlloc));
    {
      MemoryHeap::HeapDesc desc;
      // Granularity and reserve of one 0x1000 block make the movie heap ask the system allocator
      // for pages as it grows, so a budget refusal reaches construction.
      desc.Granularity = 0x1000;
      desc.Reserve = 0x1000;
      MemoryHeap* heap = GlobalHeap->CreateHeap("movie", desc);
      ASSERT_NE(heap, nullptr);
      ASStringManager* strings = new ASStringManager(GlobalHeap);
      GcCollector* collector = new GcCollector;
      Calyxa::Testing::RecordingLog* log = new Calyxa::Testing::RecordingLog;
      MovieRoot* root = new MovieRoot(heap, strings, collector, log);
      // The budget is set only around CreateVM and restored right after, so the cleanup below is
      // never refused.
      sysAlloc.budget = budget;
      built = root->CreateVM();
      if (!built) ++failures;
      sysAlloc.budget = SIZE_MAX;
      if (built) {
        MovieVM* vm = root->GetVM();
        // A machine that reports success has every builtin class and its global object.
        for (unsigned i = 0; i < VM::Builtin_Count; ++i) EXPECT_NE(vm->GetBuiltinClass(VM::BuiltinClass(i)), nullptr);
        EXPECT_NE(vm->GetGlobalObject(), nullptr);
      } else {
        EXPECT_EQ(root->GetVM(), nullptr);
      }
      root->Release();
      // Whether construction succeeded or failed, releasing the root must return every byte of the
      // movie heap.
      EXPECT_EQ(heap->GetUsedSpace(), 0u) << "budget " << budget;
      log->Release();
      collector->Release();
      strings->Release();
      heap->Release();
    }
    Calyxa::System::Destroy();
  }
  EXPECT_TRUE(built);
  // Since the loop stops at the first success, failures equals that budget; e.g. success at budget
  // 57 gives 57 failures.
  EXPECT_GT(failures, 10u);
  std::printf("construction failed cleanly at %zu budgets\n", failures);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
