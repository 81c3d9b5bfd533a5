// What a host does to a movie's scripts through the movie root: assignments by path with their
// set types, arrays and array sizes, the collector lock, shutdown, visits of members and
// elements, byte-array writes, texts and user data; and the pieces beneath them: the action
// queue's drain, the byte sink and the unloading of ABC files.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/action_queue.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/byte_sink.h"
#include "uikit/orl/as3/runtime/host_object_operations.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// ---- a native class with every kind of member ----

class GadgetInstance : public Instance {
 public:
  explicit GadgetInstance(InstanceTraits* traits) : Instance(traits) {}
  int32_t pub = 1;    // offset 64
  int32_t konst = 2;  // offset 68, read-only
  int32_t prot = 3;   // offset 72, protected
  int32_t priv = 4;   // offset 76, private
};

void GadgetGetter(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(11); }
void GadgetSetter(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) {}
void GadgetMethod(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(0); }
const MethodThunkEntry kGadgetMethods[] = {
    {&GadgetMethod, kUntypedArgs, "doIt", nullptr, PackMethod(0, 0, 0), nullptr},
    {&GadgetGetter, kUntypedArgs, "onlyGet", nullptr, PackMethod(1, 0, 0), nullptr},
    {&GadgetSetter, kUntypedArgs, "onlySet", nullptr, PackMethod(2, 1, 1), nullptr},
    {&GadgetGetter, kUntypedArgs, "both", nullptr, PackMethod(1, 0, 0), nullptr},
    {&GadgetSetter, kUntypedArgs, "both", nullptr, PackMethod(2, 1, 1), nullptr},
};
const MemberSlotEntry kGadgetMembers[] = {
    {"pub", nullptr, PackMember(64, 6)},
    {"konst", nullptr, PackMember(68, 6, true)},
    {"prot", nullptr, PackMember(72, 6, false, NS_Protected)},
    {"priv", nullptr, PackMember(76, 6, false, NS_Private)},
};
const ClassTypeRecord kGadgetType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic,
                                     sizeof(GadgetInstance), 0, 0, 5, 4, "Gadget", "test", &kObjectType, kNoInterfaces};
GcPtr<ClassTraits>& GadgetFactory(GcPtr<ClassTraits>& out, VM& vm);
const ClassInfoRecord kGadgetInfo = {&kGadgetType, &GadgetFactory, nullptr, nullptr, kGadgetMethods, kGadgetMembers};
GcPtr<ClassTraits>& GadgetFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<GadgetInstance>>(out, vm, kGadgetInfo, 0);
}

// A movie root whose main timeline is a plain object of the test's.
class HostRoot : public MovieRoot {
 public:
  using MovieRoot::MovieRoot;
  Object* GetMainTimelineScriptObject() override { return main.IsObject() ? main.GetObject() : nullptr; }
  Object* GetStageScriptObject() override { return GetMainTimelineScriptObject(); }
  Value main;
};

// Tells when the object it is attached to dies.
class DeathWatch : public ObjectUserDataHandler {
 public:
  void OnUserDataSet(Object*, bool flag) override { flagSeen = flag; }
  void OnObjectDied(void* owner, Object*) override {
    died = true;
    lastOwner = owner;
  }
  bool died = false;
  bool flagSeen = false;
  void* lastOwner = nullptr;
};

class Recorder : public HostMemberVisitor, public HostElementVisitor {
 public:
  bool WantsFixedMembers() const override { return fixed; }
  void Visit(const char* name, const HostValue& value) override { members[name] = Text(value); }
  void Visit(uint32_t index, const HostValue& value) override {
    indices.push_back(index);
    (void)value;
  }
  static std::string Text(const HostValue& v) {
    switch (v.GetType()) {
      case HostValue::Type_Int: return std::to_string(v.Payload.Int);
      case HostValue::Type_Number: return std::to_string(v.Payload.Number);
      case HostValue::Type_String: return v.Payload.Text;
      default: return "type " + std::to_string(v.GetType());
    }
  }
  bool fixed = false;
  std::map<std::string, std::string> members;
  std::vector<uint32_t> indices;
};

class HostOperationsTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    heap = GlobalHeap->CreateHeap("movie", MemoryHeap::HeapDesc());
    strings = new (heap) ASStringManager(heap);
    collector = new (heap) GcCollector;
    log = new Calyxa::Testing::RecordingLog;
    root = new (heap) HostRoot(heap, strings, collector, log);
    ASSERT_TRUE(root->CreateVM());
    vm = root->GetVM();
    root->main = NewObject();
  }
  void TearDown() override {
    root->main.SetUndefined();
    root->Release();
    collector->Release();
    strings->Release();
    log->Release();
    heap->Release();
    KitTest::TearDown();
  }
  Multiname Public(const char* name) { return Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(name))); }
  Value NewObject() {
    Value v;
    vm->GetObjectInstanceTraits()->MakeInstance(v);
    return v;
  }
  Value Get(const Value& object, const char* name) {
    Value out;
    if (!object.GetObject()->GetProperty(Public(name), out)) out.SetUndefined();
    return out;
  }
  std::string Text(const Value& v) { return vm->ValueToString(v).ToCStr(); }
  ArrayInstance* ArrayAt(const char* name) {
    const Value v = Get(root->main, name);
    Object* o = v.IsObject() ? v.GetObject() : nullptr;
    return o && o->GetTraits()->GetTypeCode() == Traits::Type_Array ? static_cast<ArrayInstance*>(o) : nullptr;
  }
  std::string Elements(ArrayInstance* array) {
    std::string s;
    for (uint32_t i = 0; array && i < array->GetLength(); ++i) s += (i ? "," : "") + Text(array->At(i));
    return s;
  }

  MemoryHeap* heap = nullptr;
  ASStringManager* strings = nullptr;
  GcCollector* collector = nullptr;
  Calyxa::Testing::RecordingLog* log = nullptr;
  HostRoot* root = nullptr;
  MovieVM* vm = nullptr;
};

TEST_F(HostOperationsTest, SetTypesDecideWhatWaitsForTheObject) {
  HostValue one;
  one.SetInt(1);
  HostValue five;
  five.SetInt(5);
  // A path without a dot is a member of the main timeline.
  EXPECT_TRUE(root->SetVariable("x", five, MovieRoot::Set_Plain));
  EXPECT_EQ(Get(root->main, "x").AsInt(), 5);
  // An owner that is not there: type 1 keeps one record under its path, type 0 none.
  EXPECT_FALSE(root->SetVariable("root.Missing.y", one, MovieRoot::Set_Plain));
  EXPECT_EQ(root->CountPendingVariables("root.Missing"), 0u);
  EXPECT_TRUE(root->SetVariable("root.Missing.x", one, MovieRoot::Set_Deferred));
  EXPECT_TRUE(root->SetVariable("_root.Missing.x", five, MovieRoot::Set_Deferred));
  size_t permanent = 0;
  EXPECT_EQ(root->CountPendingVariables("root.Missing", &permanent), 1u) << "the second replaces the first";
  EXPECT_EQ(permanent, 0u);
  // Type 2 sets what it can and also keeps the value, permanent, for the path's later objects.
  EXPECT_TRUE(root->SetVariable("root.x", one, MovieRoot::Set_Permanent));
  EXPECT_EQ(Get(root->main, "x").AsInt(), 1);
  EXPECT_EQ(root->CountPendingVariables("root", &permanent), 1u);
  EXPECT_EQ(permanent, 1u);
  // A type-1 value the object takes waits for nothing; an empty member name never waits.
  EXPECT_TRUE(root->SetVariable("root.z", one, MovieRoot::Set_Deferred));
  EXPECT_EQ(root->CountPendingVariables("root"), 1u);
  EXPECT_FALSE(root->SetVariable("root.", one, MovieRoot::Set_Permanent));
}

TEST_F(HostOperationsTest, SetVariableArrayConvertsEachKind) {
  const int32_t ints[] = {-3, 7};
  const double doubles[] = {0.25, -1e300};
  const float floats[] = {0.5f};
  const char* texts[] = {"a", "b"};
  const char16_t* wide[] = {u"\u00e9t\u00e9", nullptr};
  HostValue values[2];
  values[0].SetBoolean(true);
  values[1].SetString("v");
  struct Row {
    MovieRoot::ArrayForm form;
    const void* data;
    uint32_t count;
    const char* expected;
  } rows[] = {
      {MovieRoot::Array_Int, ints, 2, "-3,7"},
      {MovieRoot::Array_Double, doubles, 2, "0.25,-1e+300"},
      {MovieRoot::Array_Float, floats, 1, "0.5"},
      {MovieRoot::Array_String, texts, 2, "a,b"},
      {MovieRoot::Array_WideString, wide, 2, "\u00e9t\u00e9,"},
      {MovieRoot::Array_Value, values, 2, "true,v"},
  };
  for (const Row& row : rows) {
    // A member that holds no Array gets a new one through SetVariable.
    root->main.GetObject()->SetProperty(Public("list"), Value(vm->MakeString("not an array")));
    ASSERT_TRUE(root->SetVariableArray(row.form, "root.list", 0, row.data, row.count)) << row.expected;
    EXPECT_EQ(Elements(ArrayAt("list")), row.expected);
  }
  ArrayInstance* list = ArrayAt("list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->At(0).GetKind(), Value::Kind_Boolean);
  // A float element is the Number widened from it.
  ASSERT_TRUE(root->SetVariableArray(MovieRoot::Array_Float, "root.list", 0, floats, 1));
  EXPECT_EQ(ArrayAt("list")->At(0).AsNumber(), 0.5);

  // An existing Array is filled in place, growing to first + count; the same object stays.
  ASSERT_TRUE(root->SetVariableArray(MovieRoot::Array_String, "CameraList", 0, texts, 2));
  ArrayInstance* cameras = ArrayAt("CameraList");
  ASSERT_TRUE(root->SetVariableArray(MovieRoot::Array_Int, "root.CameraList", 3, ints, 1));
  EXPECT_EQ(ArrayAt("CameraList"), cameras);
  EXPECT_EQ(Elements(cameras), "a,b,undefined,-3");
  // first + count past the largest length is refused before anything changes.
  EXPECT_FALSE(root->SetVariableArray(MovieRoot::Array_Int, "root.CameraList", 0xFFFFFFFFu, ints, 1));
  EXPECT_FALSE(root->SetVariableArray(MovieRoot::Array_Int, "root.CameraList", 0, nullptr, 1));
  EXPECT_EQ(cameras->GetLength(), 4u);

  // Sizes: the current length changes nothing; another path gets a new Array of that length.
  EXPECT_TRUE(root->SetVariableArraySize("root.CameraList", 4));
  EXPECT_EQ(Elements(cameras), "a,b,undefined,-3");
  EXPECT_TRUE(root->SetVariableArraySize("root.CameraList", 1));
  EXPECT_EQ(Elements(cameras), "a");
  EXPECT_TRUE(root->SetVariableArraySize("root.sized", 3));
  ASSERT_NE(ArrayAt("sized"), nullptr);
  EXPECT_EQ(ArrayAt("sized")->GetLength(), 3u);
  // A new Array for an owner that is not there follows the set type.
  EXPECT_FALSE(root->SetVariableArraySize("root.nowhere.list", 2, MovieRoot::Set_Plain));
  EXPECT_TRUE(root->SetVariableArraySize("root.nowhere.list", 2, MovieRoot::Set_Deferred));
  EXPECT_EQ(root->CountPendingVariables("root.nowhere"), 1u);
}

TEST_F(HostOperationsTest, NothingIsCollectedWhileTheLockIsRaised) {
  auto* watch = new DeathWatch;
  {
    // A cycle that only a collection frees.
    Value cycle = NewObject();
    cycle.GetObject()->SetProperty(Public("self"), cycle);
    ASSERT_TRUE(SetUserData(*root, cycle.GetObject(), watch, true));
    EXPECT_TRUE(watch->flagSeen);
  }
  root->AdjustCollectorLock(true);
  root->AdjustCollectorLock(true);
  root->ForceCollect(GcCollector::Force_Full);
  root->AdjustCollectorLock(false);
  root->ForceCollect(GcCollector::Force_Full);
  EXPECT_FALSE(watch->died) << "one raise is left";
  root->AdjustCollectorLock(false);
  // Lowering past 0 does not wrap into a lock that never ends.
  root->AdjustCollectorLock(false);
  EXPECT_EQ(root->GetGcSuspendCount(), 0);
  root->ForceCollect(GcCollector::Force_Full);
  EXPECT_TRUE(watch->died);
  delete watch;
}

TEST_F(HostOperationsTest, UserDataReplacedTellsTheOldOne) {
  Value object = NewObject();
  DeathWatch first, second;
  ASSERT_TRUE(SetUserData(*root, object.GetObject(), &first, false));
  EXPECT_EQ(first.GetAttachedObject(), object.GetObject());
  ASSERT_TRUE(SetUserData(*root, object.GetObject(), &second, false));
  EXPECT_TRUE(first.died) << "the replaced user data is told";
  EXPECT_EQ(first.GetAttachedObject(), nullptr);
  EXPECT_EQ(second.GetAttachedObject(), object.GetObject());
  ASSERT_TRUE(SetUserData(*root, object.GetObject(), nullptr, false));
  EXPECT_FALSE(SetUserData(*root, nullptr, &second, false));
}

TEST_F(HostOperationsTest, VisitsSeeDynamicAndPublicReadableMembers) {
  GcPtr<ClassTraits> gadgetClass;
  kGadgetInfo.factory(gadgetClass, *vm);
  ASSERT_TRUE(gadgetClass);
  Value gadget;
  gadgetClass->GetInstanceTraits()->MakeInstance(gadget);
  ASSERT_TRUE(gadget.IsObject());
  gadget.GetObject()->SetProperty(Public("dynA"), Value(int32_t(21)));
  gadget.GetObject()->SetProperty(Public("dynB"), Value(vm->MakeString("b")));

  Recorder all;
  all.fixed = true;
  VisitMembers(*root, gadget.GetObject(), all);
  const std::map<std::string, std::string> everything = {
      {"dynA", "21"}, {"dynB", "b"}, {"pub", "1"}, {"konst", "2"}, {"onlyGet", "11"}};
  EXPECT_EQ(all.members, everything);

  Recorder dynamicOnly;
  VisitMembers(*root, gadget.GetObject(), dynamicOnly);
  const std::map<std::string, std::string> dynamics = {{"dynA", "21"}, {"dynB", "b"}};
  EXPECT_EQ(dynamicOnly.members, dynamics);
  gadget.SetUndefined();
  gadgetClass.Reset();
}

TEST_F(HostOperationsTest, VisitElementsCutsItsRangeToTheLength) {
  GcPtr<Object> array;
  vm->MakeArray(array);
  for (int32_t i = 0; i < 5; ++i) static_cast<ArrayInstance*>(array.Get())->Append(Value(i));
  struct Row {
    uint32_t first;
    int64_t count;
    std::vector<uint32_t> expected;
  } rows[] = {{2, -1, {2, 3, 4}}, {5, 1, {}}, {0, 10, {0, 1, 2, 3, 4}}, {1, 2, {1, 2}}, {4, 0, {}}};
  for (const Row& row : rows) {
    Recorder r;
    VisitElements(*root, array.Get(), r, row.first, row.count);
    EXPECT_EQ(r.indices, row.expected) << row.first << " " << row.count;
  }
  Recorder none;
  VisitElements(*root, root->main.GetObject(), none, 0, -1);
  EXPECT_TRUE(none.indices.empty()) << "an object that is no Array has no elements";
}

TEST_F(HostOperationsTest, ByteArrayWritesStartAtZero) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(WriteToByteArray(*root, root->main.GetObject(), bytes, 5)) << "a plain Object";
  GcPtr<Object> array;
  vm->MakeByteArray(array);
  ASSERT_TRUE(array);
  ASSERT_TRUE(WriteToByteArray(*root, array.Get(), bytes, 5));
  // Read back through the script's own members.
  const Value holder(array.Get());
  EXPECT_EQ(Get(holder, "length").AsInt(), 5);
  EXPECT_EQ(Get(holder, "position").AsInt(), 0);
  // A shorter write keeps the length and overwrites from the start.
  const uint8_t two[] = {9, 8};
  ASSERT_TRUE(WriteToByteArray(*root, array.Get(), two, 2));
  EXPECT_EQ(Get(holder, "length").AsInt(), 5);
  EXPECT_EQ(Get(holder, "position").AsInt(), 0);
}

TEST_F(HostOperationsTest, TextsOfValuesAndOfObjectsThatShowNone) {
  StringBuffer out;
  HostValue five;
  five.SetInt(5);
  AppendObjectText(*root, out, five);
  HostValue text;
  text.SetString(" and ");
  AppendObjectText(*root, out, text);
  HostValue object;
  ASSERT_TRUE(root->CreateObject(&object, nullptr, nullptr, 0));
  AppendObjectText(*root, out, object);
  EXPECT_STREQ(out.ToCStr(), "5 and [object Object]");
  // A plain object is no display object: neither text is set.
  EXPECT_FALSE(SetDisplayText(*root, root->main.GetObject(), "<b>hi</b>", true));
  EXPECT_FALSE(SetDisplayTextW(*root, root->main.GetObject(), u"hi", false));
  EXPECT_EQ(Get(root->main, "text").IsUndefined(), true);
}

TEST_F(HostOperationsTest, ShutdownEmptiesTheAbcListBeforeTheMachineGoes) {
  AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  const uint32_t init = w.AddEmptyMethod();
  AbcWriter::Instance gizmo;
  gizmo.name = w.QName(pub, w.String("Gizmo"));
  gizmo.superName = w.QName(pub, w.String("Object"));
  gizmo.init = init;
  w.AddClass(gizmo, AbcWriter::ClassEntry{init, {}});
  AbcWriter::Script script;
  script.init = init;
  AbcWriter::Trait classTrait;
  classTrait.name = gizmo.name;
  classTrait.kind = 0x04;
  classTrait.id = 1;
  classTrait.index = 0;
  script.traits = {classTrait};
  w.AddScript(script);
  std::vector<uint8_t> bytes = w.Build();
  auto* blob = new AbcDataBlob;
  blob->URL = "file:///gizmo.swf";
  blob->Size = uint32_t(bytes.size());
  blob->Bytes = bytes.data();
  ASSERT_TRUE(root->ExecuteAbc(blob, nullptr));
  ASSERT_EQ(vm->GetAbcFileCount(), 1u);
  VMAbcFile* file = root->GetAbcFile(0);
  EXPECT_NE(vm->GetFrontDomain()->GetClassTraitsByName(vm->MakeString("Gizmo"), *vm->GetPublicNamespace()), nullptr);

  // Unloading the file takes its class out of its domain.
  EXPECT_TRUE(file->Unload());
  EXPECT_EQ(vm->GetAbcFileCount(), 0u);
  EXPECT_EQ(vm->GetFrontDomain()->GetClassTraitsByName(vm->MakeString("Gizmo"), *vm->GetPublicNamespace()), nullptr);
  EXPECT_FALSE(file->Unload()) << "no longer listed";

  // Bound again, then the root shuts down: the list is empty and the machine still stands.
  blob->Name = "again";
  ASSERT_TRUE(root->ExecuteAbc(blob, nullptr));
  EXPECT_EQ(vm->GetAbcFileCount(), 1u);
  root->Shutdown();
  EXPECT_EQ(vm->GetAbcFileCount(), 0u);
  EXPECT_EQ(root->GetAbcFileCount(), 0u);
  EXPECT_EQ(root->GetVM(), vm);
  root->Shutdown();  // again: nothing left to do
  blob->Release();
}

// ---- the action queue ----

class Counted : public RefCountBase {
 public:
  explicit Counted(int* live) : live_(live) { ++*live_; }
  ~Counted() override { --*live_; }

 private:
  int* live_;
};

class ActionQueueTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    heap = GlobalHeap->CreateHeap("queue", MemoryHeap::HeapDesc());
    queue = new ActionQueue(heap);
  }
  void TearDown() override {
    delete queue;
    heap->Release();
    KitTest::TearDown();
  }
  // An entry whose data records its number when it runs.
  ActionQueue::Entry* Add(unsigned level, int number) {
    auto* data = new Counted(&live);
    ActionQueue::Entry* e = queue->AddCallback(level, nullptr, nullptr, data);
    data->Release();
    numbers[e] = number;
    return e;
  }
  MemoryHeap* heap = nullptr;
  ActionQueue* queue = nullptr;
  int live = 0;
  std::map<ActionQueue::Entry*, int> numbers;
};

TEST_F(ActionQueueTest, ADrainHoldsItsEntryAndRestartsAfterAnotherDrain) {
  for (int i = 0; i < 4; ++i) Add(3, i);
  ActionQueue::DrainCursor cursor(*queue, 3);
  std::vector<int> ran;
  while (ActionQueue::Entry* e = queue->TakeNext(cursor)) {
    ran.push_back(numbers[e]);
    // The entry being run keeps its references until the next take.
    EXPECT_NE(e->data, nullptr);
    EXPECT_EQ(size_t(live), queue->GetCount(3) + 1);
    if (ran.size() == 1) {
      // An entry queued meanwhile runs in this drain; a nested drain of the level (a script
      // that runs the level from inside an entry) takes the next one itself.
      Add(3, 10);
      ActionQueue::DrainCursor nested(*queue, 3);
      ActionQueue::Entry* inner = queue->TakeNext(nested);
      ASSERT_NE(inner, nullptr);
      ran.push_back(numbers[inner] + 100);
      queue->EndDrain(nested);
    }
  }
  queue->EndDrain(cursor);
  EXPECT_EQ(ran, (std::vector<int>{0, 101, 2, 3, 10}));
  EXPECT_EQ(live, 0);
  EXPECT_EQ(queue->GetCount(3), 0u);
}

TEST_F(ActionQueueTest, SparesAreBoundedAndClearDrainsEveryLevel) {
  for (unsigned level = 0; level < ActionQueue::kLevels; ++level) {
    for (int i = 0; i < 10; ++i) Add(level, i);
  }
  EXPECT_EQ(live, 70);
  const uint32_t before = queue->GetChangeCount();
  queue->Clear();
  EXPECT_EQ(live, 0);
  for (unsigned level = 0; level < ActionQueue::kLevels; ++level) EXPECT_EQ(queue->GetCount(level), 0u);
  EXPECT_EQ(queue->GetSpareCount(), ActionQueue::kMaxSpare);
  EXPECT_EQ(queue->GetChangeCount() - before, 70u);
  // The spares serve the next entries.
  Add(0, 1);
  EXPECT_EQ(queue->GetSpareCount(), ActionQueue::kMaxSpare - 1);
  queue->Clear();
}

// A broadcast reserves an entry per listener so that its adds make no heap call; the spares stay
// while the frames reserve as many, and fall back by a quarter a frame once they stop.
TEST_F(ActionQueueTest, ReservedEntriesStayWhileFramesReserveThem) {
  ASSERT_TRUE(queue->Reserve(120));
  EXPECT_EQ(queue->GetSpareCount(), 120u);
  const size_t usedBefore = heap->GetUsedSpace();
  for (int i = 0; i < 120; ++i) Add(2, i);
  EXPECT_EQ(queue->GetSpareCount(), 0u);
  EXPECT_EQ(heap->GetUsedSpace(), usedBefore) << "the adds took entries from the heap";
  queue->Clear();
  EXPECT_EQ(queue->GetSpareCount(), 120u);
  // A frame that reserved as many keeps them; then no reservation: 120 -> 90 -> 68 -> 51 -> 50.
  queue->SettleSpares();
  EXPECT_EQ(queue->GetSpareCount(), 120u);
  const size_t expected[] = {90, 68, 51, ActionQueue::kMaxSpare, ActionQueue::kMaxSpare};
  for (size_t left : expected) {
    queue->SettleSpares();
    EXPECT_EQ(queue->GetSpareCount(), left);
  }
  // Entries beyond the settled bound go back to the heap when they are done.
  for (int i = 0; i < 80; ++i) Add(2, i);
  queue->Clear();
  EXPECT_EQ(queue->GetSpareCount(), ActionQueue::kMaxSpare);
}

class UnloadFilterTest : public Calyxa::Testing::MovieTestBase {};

TEST_F(UnloadFilterTest, AnUnloadedDefinitionsActionsLeaveTheQueue) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  MovieRoot* root = movie->GetScriptRoot();
  // A container of the definition with a child, and an object of none.
  auto* owner = new DisplayObjContainer(def, root, nullptr, 1);
  auto* child = new DisplayObjContainer(def, root, owner, 2);
  ASSERT_TRUE(owner->GetDisplayList().InsertAt(owner, 0, child));
  auto* orphan = new DisplayObjContainer(nullptr, root, nullptr, 3);
  EXPECT_FALSE(UnloadFilter(child, def));
  EXPECT_TRUE(UnloadFilter(orphan, def));
  EXPECT_TRUE(UnloadFilter(child, nullptr));

  ActionQueue& queue = root->GetActionQueue();
  queue.Clear();
  EventId event;
  event.Id = EventId::Event_EnterFrame;
  queue.AddEvent(0, owner, event);
  queue.AddEvent(3, orphan, event);
  queue.AddEvent(3, child, event);
  queue.AddEvent(6, child, event);
  const int32_t childRefs = child->GetRefCount();
  EXPECT_EQ(queue.RemoveEntriesOf(def), 3u);
  EXPECT_EQ(queue.GetCount(0) + queue.GetCount(6), 0u);
  ASSERT_EQ(queue.GetCount(3), 1u);
  EXPECT_EQ(child->GetRefCount(), childRefs - 2) << "the removed entries let go of their objects";
  // The movie advances with what is left.
  movie->Advance(0.05f, 0, false);
  queue.Clear();
  owner->GetDisplayList().Clear(owner);
  child->Release();
  owner->Release();
  orphan->Release();
  movie->Release();
  def->Release();
}

TEST_F(UnloadFilterTest, TheLastContentOfADefinitionTakesItsReferencesWithIt) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  MovieRoot* root = movie->GetScriptRoot();
  // Two loaders show contents of one definition; each content has a listening child.
  DisplayObjContainer* contents[2];
  DisplayObjContainer* children[2];
  for (int i = 0; i < 2; ++i) {
    contents[i] = new DisplayObjContainer(def, root, nullptr, 10 + i);
    children[i] = new DisplayObjContainer(def, root, contents[i], 20 + i);
    ASSERT_TRUE(contents[i]->GetDisplayList().InsertAt(contents[i], 0, children[i]));
    ASSERT_TRUE(root->RegisterListenerObject(MovieRoot::Listener_EnterFrame, children[i]));
    EXPECT_EQ(root->AddMovieDefUse(def), uint32_t(i + 1));
  }
  auto* other = new DisplayObjContainer(nullptr, root, nullptr, 30);
  ASSERT_TRUE(root->RegisterListenerObject(MovieRoot::Listener_EnterFrame, other));
  ActionQueue& queue = root->GetActionQueue();
  queue.Clear();
  EventId event;
  event.Id = EventId::Event_EnterFrame;
  queue.AddEvent(3, children[1], event);
  queue.AddEvent(3, other, event);
  auto listeners = [&] {
    ArrayBuf<DisplayObject*> out;
    root->GetListenerObjects(MovieRoot::Listener_EnterFrame, out);
    return out.GetSize();
  };
  ASSERT_EQ(listeners(), 3u);

  // The first content goes with stop and no collection: another content still uses the
  // definition, so its listeners and queued actions stay.
  root->GetCollector()->SetPendingForceFlags(0);
  root->UnloadContent(contents[0], true, false);
  EXPECT_EQ(root->GetMovieDefUseCount(def), 1u);
  EXPECT_EQ(listeners(), 3u);
  EXPECT_EQ(queue.GetCount(3), 2u);
  EXPECT_EQ(root->GetCollector()->GetPendingForceFlags(), 0u);
  // The last one purges: only the object of no definition is left; a collection is asked for.
  root->UnloadContent(contents[1], true, true);
  EXPECT_EQ(root->GetMovieDefUseCount(def), 0u);
  EXPECT_EQ(listeners(), 1u);
  EXPECT_EQ(queue.GetCount(3), 1u);
  EXPECT_EQ(root->GetCollector()->GetPendingForceFlags(), MovieRoot::kUnloadCollectFlags);
  root->GetCollector()->SetPendingForceFlags(0);
  // unload (no stop) of a last content keeps the references: they go with the objects.
  root->AddMovieDefUse(def);
  root->RegisterListenerObject(MovieRoot::Listener_EnterFrame, children[0]);
  root->UnloadContent(contents[0], false, false);
  EXPECT_EQ(listeners(), 2u);

  queue.Clear();
  for (int i = 0; i < 2; ++i) {
    contents[i]->GetDisplayList().Clear(contents[i]);
    children[i]->Release();
    contents[i]->Release();
  }
  other->Release();
  movie->Release();
  def->Release();
}

// ---- the byte sink ----

class ByteSinkTest : public Calyxa::Testing::KitTest {};

TEST_F(ByteSinkTest, WritesUpToItsLimitAndSkipsCount) {
  ByteSink* sink = new ByteSink(8);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(sink->Write(bytes, 5), 5);
  EXPECT_EQ(sink->Write(bytes + 5, 3), 3);
  EXPECT_FALSE(sink->HasOverflowed());
  // A write past the limit stores nothing and marks the sink.
  EXPECT_EQ(sink->Write(bytes + 8, 1), -1);
  EXPECT_TRUE(sink->HasOverflowed());
  ASSERT_EQ(sink->GetSize(), 8u);
  EXPECT_EQ(std::memcmp(sink->GetData(), bytes, 8), 0);
  EXPECT_EQ(sink->Skip(40), 40);
  EXPECT_EQ(sink->Skip(2), 2);
  EXPECT_EQ(sink->GetSkipped(), 42);
  sink->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
