/*
 * Tests for the movie root's host-facing calls: path resolution, variable and array reads,
 * conversions between script values and host values, objects and functions made for the host,
 * callbacks, collection scheduling, ABC loading, and the heap's user limit. Each test gets a fresh
 * heap, string manager, collector, recording log and PathRoot from the fixture, and TearDown
 * releases them in the reverse order. PathRoot's Stage and main timeline are whatever objects a
 * test stores in its two Value fields. Handler stands in for host code called from script and
 * records what it was given. CappedMovieRootTest sets a user limit before the base SetUp, so the
 * same fixture runs against a bounded heap.
 */
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/host_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// A movie root whose Stage and main timeline have plain objects as their script side.
class PathRoot : public MovieRoot {
 public:
  using MovieRoot::MovieRoot;
  // An unset or non-object stage yields null, so tests that never assign one see no Stage at all;
  // GetMainTimelineScriptObject below follows the same rule for main.
  Object* GetStageScriptObject() override { return stage.IsObject() ? stage.GetObject() : nullptr; }
  Object* GetMainTimelineScriptObject() override { return main.IsObject() ? main.GetObject() : nullptr; }
  // TearDown sets both to undefined before releasing the root, so neither holds a script object
  // while the VM is taken down.
  Value stage, main;
};

// Host function used by the function and callback tests: when given exactly three arguments whose
// second and third are ints, it returns their product, e.g. (this, 6, 7) gives 42; any other call
// leaves the result as it was.
class Handler : public FunctionHandler {
 public:
  // count includes the receiver: a script call with two arguments arrives here with count 3, as
  // the function test checks.
  void Call(HostValue* result, const HostValue* args, unsigned count, void* userData) override {
    received = count;
    seenUserData = userData;
    if (count == 3 && args[1].GetType() == HostValue::Type_Int && args[2].GetType() == HostValue::Type_Int) {
      result->SetInt(args[1].Payload.Int * args[2].Payload.Int);
    }
  }
  unsigned received = 0;
  void* seenUserData = nullptr;
};

class MovieRootHostTest : public Calyxa::Testing::KitTest {
 protected:
  // The heap is made and capped first because the string manager, collector and root are all
  // placement-allocated in it; the log alone uses the ordinary heap. vm is read only after
  // CreateVM succeeds.
  void SetUp() override {
    KitTest::SetUp();
    heap = GlobalHeap->CreateHeap("movie", MemoryHeap::HeapDesc());
    // userLimit is 0 here unless a derived fixture changes it before calling this SetUp, as
    // CappedMovieRootTest does with 4 << 20 (4,194,304 bytes).
    heap->SetUserLimit(userLimit);
    strings = new (heap) ASStringManager(heap);
    collector = new (heap) GcCollector;
    log = new Calyxa::Testing::RecordingLog;
    root = new (heap) PathRoot(heap, strings, collector, log);
    ASSERT_TRUE(root->CreateVM());
    vm = root->GetVM();
  }
  // Releases run in reverse order of creation, with the heap last because the other objects live
  // in it.
  void TearDown() override {
    root->stage.SetUndefined();
    root->main.SetUndefined();
    root->Release();
    collector->Release();
    strings->Release();
    log->Release();
    heap->Release();
    KitTest::TearDown();
  }
  // Builds a multiname for name in the VM's public namespace, which is how every property in these
  // tests is set and read.
  Multiname Public(const char* name) { return Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(name))); }
  // Returns a plain Object instance made through the Object instance traits.
  Value NewObject() {
    Value v;
    vm->GetObjectInstanceTraits()->MakeInstance(v);
    return v;
  }
  // The ASSERT returns only from this helper on failure, not from the calling test, which then
  // continues.
  void Set(const Value& object, const char* name, const Value& value) {
    ASSERT_TRUE(object.GetObject()->SetProperty(Public(name), value));
  }
  // Joins every logged message with a trailing '|', e.g. "a" and "b" give "a|b|", for failure
  // messages.
  std::string Logged() {
    std::string text;
    for (const auto& m : log->messages) text += m.text + "|";
    return text;
  }
  // A blob of the movie at url named name over the bytes (kept by the test).
  AbcDataBlob* Blob(const char* url, const char* name, std::vector<uint8_t>& bytes) {
    auto* blob = new AbcDataBlob;
    blob->URL = url;
    blob->Name = name;
    blob->Size = uint32_t(bytes.size());
    blob->Bytes = bytes.data();
    return blob;
  }

  size_t userLimit = 0;
  MemoryHeap* heap = nullptr;
  ASStringManager* strings = nullptr;
  GcCollector* collector = nullptr;
  Calyxa::Testing::RecordingLog* log = nullptr;
  PathRoot* root = nullptr;
  MovieVM* vm = nullptr;
};

// Builds main with a and child.b, and stage with rootX, then checks each path in the table.
TEST_F(MovieRootHostTest, PathsResolveFromTheMainTimelineOrTheStage) {
  root->stage = NewObject();
  root->main = NewObject();
  Set(root->stage, "rootX", Value(int32_t(3)));
  Set(root->main, "a", Value(int32_t(5)));
  Value child = NewObject();
  Set(child, "b", Value(int32_t(7)));
  Set(root->main, "child", child);
  struct Row {
    const char* path;
    bool ok;
    // For failing rows only the return value is checked.
    const char* expected;  // "main", "stage", or the value's text
  };
  // "root", "_root", "_level0" and the empty path all name the main timeline. rootX exists only on
  // the stage, so the bare "rootX" resolving to 3 shows a single token can be found there.
  // "rootX.y" fails because 3 is no object, and "rootless" fails even though it starts with
  // "root", so the prefix must be a whole token.
  const Row rows[] = {{"root", true, "main"},          {"_root", true, "main"},        {"_level0", true, "main"},
                      {"", true, "main"},              {"stage", true, "stage"},       {"rootX", true, "3"},
                      {"root.child.b", true, "7"},     {"_root.a", true, "5"},         {"stage.rootX", true, "3"},
                      {"root.missing", false, ""},     {"rootX.y", false, ""},          {"rootless", false, ""}};
  for (const Row& row : rows) {
    Value out;
    // The path is streamed into every failure so the failing row can be identified.
    EXPECT_EQ(root->ResolvePath(out, row.path), row.ok) << row.path;
    if (!row.ok) continue;
    if (std::strcmp(row.expected, "main") == 0) {
      EXPECT_EQ(out.GetObject(), root->main.GetObject()) << row.path;
    } else if (std::strcmp(row.expected, "stage") == 0) {
      EXPECT_EQ(out.GetObject(), root->stage.GetObject()) << row.path;
    } else {
      EXPECT_EQ(std::string(vm->ValueToString(out).ToCStr()), row.expected) << row.path;
    }
  }
  Value none;
  // A null path fails rather than being treated like the empty path.
  EXPECT_FALSE(root->ResolvePath(none, nullptr));

  // A number where an object should hold the next token: told to the log, and a failure.
  log->messages.clear();
  Value out;
  // a holds 5, so the walk cannot continue to b. The call is expected to fail, leave out as a null
  // object, and log exactly one message.
  EXPECT_FALSE(root->ResolvePath(out, "root.a.b"));
  EXPECT_TRUE(out.IsNullObject());
  ASSERT_EQ(log->messages.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks that the message begins with
  // the quoted text.
  EXPECT_EQ(log->messages[0].text.rfind("Token 'a' in path 'root.a.b' was not resolved to a valid Object!", 0), 0u)
      << Logged();

  HostValue host;
  EXPECT_TRUE(root->GetVariable(&host, "root.child.b"));
  EXPECT_EQ(host.GetType(), HostValue::Type_Int);
  // host still held the Int from the previous call, so seeing Undefined shows that a failed lookup
  // resets it.
  EXPECT_FALSE(root->GetVariable(&host, "root.nothing"));
  EXPECT_EQ(host.GetType(), HostValue::Type_Undefined);
}

TEST_F(MovieRootHostTest, ArraysAreCopiedElementByElementInTheFormAsked) {
  root->main = NewObject();
  GcPtr<Object> list;
  vm->MakeArray(list);
  // Elements: int 1, the string "2", 3.5, undefined, and a UTF-8 string "xé".
  const Value elements[] = {Value(int32_t(1)), Value(vm->MakeString("2")), Value(3.5), Value(), Value(vm->MakeString("x\xC3\xA9"))};
  // Array indices are plain unsigned values in the public namespace.
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(list->SetProperty(Multiname(vm->GetPublicNamespace(), Value(i)), elements[i]));
  Value listValue;
  listValue.AssignObject(list.Get());
  Set(root->main, "list", listValue);
  Set(root->main, "notList", Value(int32_t(4)));
  EXPECT_EQ(root->GetVariableArraySize("root.list"), 5u);
  // A path that names a non-array gives size 0, and the array reads below fail for it.
  EXPECT_EQ(root->GetVariableArraySize("root.notList"), 0u);

  int32_t ints[8] = {};
  EXPECT_FALSE(root->GetVariableArray(MovieRoot::Array_Int, "root.notList", 0, ints, 8));
  ASSERT_TRUE(root->GetVariableArray(MovieRoot::Array_Int, "root.list", 0, ints, 8));
  // Five elements go into room for eight: 3.5 becomes 3, while undefined and "xé" become 0. The
  // sixth slot keeps its initial 0, so nothing past the array's length was written.
  EXPECT_EQ(std::vector<int32_t>(ints, ints + 6), (std::vector<int32_t>{1, 2, 3, 0, 0, 0})) << "a String is converted, not its bits";
  double doubles[2] = {};
  // Starting at index 1 with room for 2 reads elements 1 and 2: "2" becomes 2.0, and 3.5 is kept.
  ASSERT_TRUE(root->GetVariableArray(MovieRoot::Array_Double, "root.list", 1, doubles, 2));
  EXPECT_EQ(doubles[0], 2.0);
  EXPECT_EQ(doubles[1], 3.5);
  const char* texts[5] = {};
  ASSERT_TRUE(root->GetVariableArray(MovieRoot::Array_String, "root.list", 0, texts, 5));
  EXPECT_STREQ(texts[0], "1") << "a number is converted to its text, never read as one";
  EXPECT_STREQ(texts[2], "3.5");
  // Undefined has no text, so its slot is left null.
  EXPECT_EQ(texts[3], nullptr);
  const char16_t* wide[5] = {};
  ASSERT_TRUE(root->GetVariableArray(MovieRoot::Array_WideString, "root.list", 0, wide, 5));
  EXPECT_TRUE(std::u16string(wide[4]) == u"x\u00E9");
  EXPECT_TRUE(std::u16string(wide[1]) == u"2");
  HostValue values[5];
  // Starting at index 3 with room for five, only elements 3 and 4 exist, so values[2] keeps its
  // default Undefined.
  ASSERT_TRUE(root->GetVariableArray(MovieRoot::Array_Value, "root.list", 3, values, 5));
  EXPECT_EQ(values[0].GetType(), HostValue::Type_Undefined);
  EXPECT_EQ(values[1].GetType(), HostValue::Type_String);
  EXPECT_EQ(values[2].GetType(), HostValue::Type_Undefined) << "only the array's length is copied";
}

// For each row, the value is converted to a host value and back, then copied and converted again,
// while the object interface's count of managed references is tracked.
TEST_F(MovieRootHostTest, HostValuesRoundTripPerKind) {
  Value array;
  GcPtr<Object> made;
  vm->MakeArray(made);
  array.AssignObject(made.Get());
  const Value object = NewObject();
  struct Row {
    Value value;
    // With a requested type, TypeWord carries that type plus Flag_Requested before FromValue runs.
    // The rows show "12" asked as Int giving 12, and int 7 asked as String giving "7".
    uint32_t requested;  // 0: by the value
    uint32_t type;
    std::string back;  // the text of the value converted back ("-": not compared)
  };
  const Row rows[] = {
      {Value(), 0, HostValue::Type_Undefined, "undefined"},
      {[] { Value v; v.SetNull(); return v; }(), 0, HostValue::Type_Null, "null"},
      {Value(true), 0, HostValue::Type_Boolean, "true"},
      {Value(int32_t(-5)), 0, HostValue::Type_Int, "-5"},
      {Value(uint32_t(4000000000u)), 0, HostValue::Type_UInt, "4000000000"},
      {Value(2.5), 0, HostValue::Type_Number, "2.5"},
      {Value(vm->MakeString("h\xC3\xA9llo")), 0, HostValue::Type_String, "h\xC3\xA9llo"},
      {Value(vm->MakeString("h\xC3\xA9llo")), HostValue::Type_WideString, HostValue::Type_WideString, "h\xC3\xA9llo"},
      {Value(vm->MakeString("12")), HostValue::Type_Int, HostValue::Type_Int, "12"},
      {Value(int32_t(7)), HostValue::Type_String, HostValue::Type_String, "7"},
      {object, 0, HostValue::Type_Object, "[object Object]"},
      {array, 0, HostValue::Type_Array, "-"},
  };
  ObjectInterface& objects = root->GetObjectInterface();
  for (const Row& row : rows) {
    HostValue host;
    if (row.requested) host.TypeWord = row.requested | HostValue::Flag_Requested;
    root->FromValue(row.value, host);
    EXPECT_EQ(host.GetType(), row.type) << row.back;
    // This relies on the type order: String and every type after it in the enum are expected to be
    // managed (counted by the object interface), and all earlier types are not.
    const bool managed = row.type >= HostValue::Type_String;
    EXPECT_EQ((host.TypeWord & HostValue::Flag_Managed) != 0, managed) << row.back;
    if (row.type == HostValue::Type_WideString) {
      EXPECT_TRUE(std::u16string(host.Payload.WideText) == u"h\u00E9llo");
    }
    Value back;
    root->ToValue(host, back);
    if (row.back != "-") {
      EXPECT_EQ(std::string(vm->ValueToString(back).ToCStr()), row.back);
    }
    if (row.type >= HostValue::Type_Object) {
      EXPECT_EQ(back.GetObject(), row.value.GetObject());
    }
    // Each live managed host value holds one reference. The copy adds a second, host.Clear drops
    // one, and copy's own destruction at the end of the iteration must drop the last for the check
    // after the loop to see zero.
    EXPECT_EQ(objects.GetManagedCount(), managed ? 1u : 0u) << row.back;
    // A copy holds a reference of its own: it outlives its source.
    HostValue copy;
    copy.CopyFrom(host);
    EXPECT_EQ(copy.GetType(), row.type) << row.back;
    EXPECT_EQ(objects.GetManagedCount(), managed ? 2u : 0u) << row.back;
    host.Clear();
    Value again;
    root->ToValue(copy, again);
    if (row.back != "-") {
      EXPECT_EQ(std::string(vm->ValueToString(again).ToCStr()), row.back);
    }
  }
  EXPECT_EQ(objects.GetManagedCount(), 0u) << "each value gave its reference back";
  HostValue values[3];
  root->FromValue(object, values[0]);
  values[1].SetInt(4);
  root->FromValue(Value(vm->MakeString("s")), values[2]);
  // DestroyArray is expected to give back the object's and the string's references and leave all
  // three slots undefined, including the plain Int.
  HostValue::DestroyArray(values, 3);
  EXPECT_EQ(objects.GetManagedCount(), 0u);
  for (const HostValue& v : values) EXPECT_EQ(v.GetType(), HostValue::Type_Undefined);

  // Host-made texts are interned on the way in; a movie that goes first leaves the host's
  // managed values undefined.
  HostValue wide;
  wide.SetWideString(u"w\u00FC");
  Value fromWide;
  root->ToValue(wide, fromWide);
  // The wide host text ü arrives in the VM as its UTF-8 form.
  EXPECT_STREQ(fromWide.AsString().ToCStr(), "w\xC3\xBC");
  HostValue held;
  root->FromValue(object, held);
  // DetachAll models the movie going away while the host still holds values: held is reset to
  // undefined and loses its interface pointer.
  objects.DetachAll();
  EXPECT_EQ(held.GetType(), HostValue::Type_Undefined);
  EXPECT_EQ(held.Interface, nullptr);
}

TEST_F(MovieRootHostTest, CreatedObjectsArraysAndFunctions) {
  HostValue out;
  // A null class name makes a plain Object, with no constructor arguments.
  EXPECT_TRUE(root->CreateObject(&out, nullptr, nullptr, 0));
  EXPECT_EQ(out.GetType(), HostValue::Type_Object);
  EXPECT_TRUE(root->CreateArray(&out));
  EXPECT_EQ(out.GetType(), HostValue::Type_Array);

  // A class that cannot be made: the exception goes to standard output and the movie's log,
  // once, and is dropped.
  log->messages.clear();
  // The exception is expected on standard output as exactly this header followed by a tab, then as
  // one log line carrying Error #1065, and no exception may stay pending afterwards.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(root->CreateObject(&out, "NoSuchClass", nullptr, 0));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Exception in CreateObject(\"NoSuchClass\"):\n\t");
  EXPECT_EQ(out.GetType(), HostValue::Type_Undefined);
  EXPECT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(log->messages.size(), 1u) << Logged();
  EXPECT_NE(log->messages[0].text.find("Error #1065"), std::string::npos) << Logged();

  // The handler is created here and released at the end, after the function value and the callable
  // that refer to it are cleared.
  Handler* handler = new Handler;
  int tag = 0;
  HostValue function;
  ASSERT_TRUE(root->CreateFunction(&function, handler, &tag));
  EXPECT_EQ(function.GetType(), HostValue::Type_Object);
  Value callable;
  root->ToValue(function, callable);
  Value args[2] = {Value(int32_t(6)), Value(int32_t(7))};
  Value result;
  // The receiver is undefined and the arguments are 6 and 7; the handler multiplies the last two
  // it receives, giving 42.
  EXPECT_TRUE(vm->ExecuteValue(callable, Value(), result, 2, args));
  EXPECT_EQ(handler->received, 3u) << "this, then the arguments";
  EXPECT_EQ(handler->seenUserData, &tag);
  EXPECT_EQ(result.AsInt(), 42);
  // Any argument count up to the thunk limit, and an Object result.
  auto* made = dynamic_cast<FunctionObject*>(callable.GetObject());
  ASSERT_NE(made, nullptr);
  const MethodThunkEntry* reported = made->GetCallable().GetThunk();
  ASSERT_NE(reported, nullptr);
  EXPECT_EQ(reported->GetMaxArgs(), 4095u);
  EXPECT_EQ(reported->GetMinArgs(), 0u);
  EXPECT_EQ(vm->GetResultTraits(made->GetCallable()), vm->GetObjectInstanceTraits());
  std::vector<Value> many(300, Value(int32_t(1)));
  EXPECT_TRUE(vm->ExecuteValue(callable, Value(), result, unsigned(many.size()), many.data()));
  EXPECT_EQ(handler->received, 301u);
  function.Clear();
  callable.SetUndefined();
  handler->Release();
}

TEST_F(MovieRootHostTest, StringsHostValuesAndAvailability) {
  root->main = NewObject();
  Set(root->main, "a", Value(int32_t(5)));
  EXPECT_TRUE(root->IsAvailable("root.a"));
  EXPECT_FALSE(root->IsAvailable("root.b"));
  EXPECT_FALSE(root->IsAvailable(nullptr));

  HostValue out;
  ASSERT_TRUE(root->CreateString(&out, "plain"));
  EXPECT_EQ(out.GetType(), HostValue::Type_String);
  EXPECT_STREQ(out.Payload.Text, "plain");
  // The wide input é, t, é comes back as a String, not a WideString, holding the UTF-8 text.
  const char16_t wide[] = {u'\u00e9', u't', u'\u00e9', 0};
  ASSERT_TRUE(root->CreateStringW(&out, wide));
  EXPECT_EQ(out.GetType(), HostValue::Type_String);
  EXPECT_STREQ(out.Payload.Text, "\xC3\xA9t\xC3\xA9");
  // A null text fails and leaves out undefined rather than keeping the previous string.
  EXPECT_FALSE(root->CreateString(&out, nullptr));
  EXPECT_EQ(out.GetType(), HostValue::Type_Undefined);

  // The root keeps the host's value until it is replaced.
  HostValue object;
  ASSERT_TRUE(root->CreateObject(&object, nullptr, nullptr, 0));
  // The root keeps the object given here, and GetHostValue returns the same object until the
  // number 2.5 replaces it.
  root->SetHostValue(object);
  Value kept;
  root->ToValue(object, kept);
  EXPECT_EQ(root->GetHostValue().GetObject(), kept.GetObject());
  HostValue number;
  number.SetNumber(2.5);
  root->SetHostValue(number);
  EXPECT_EQ(root->GetHostValue().AsNumber(), 2.5);
}

// The stage holds a property go bound to onPath, while the name go is also registered as a
// callback bound to onName.
TEST_F(MovieRootHostTest, RegisteredCallbacksComeBeforePaths) {
  root->stage = NewObject();
  Handler* onPath = new Handler;
  Handler* onName = new Handler;
  HostValue pathFunction, nameFunction;
  ASSERT_TRUE(root->CreateFunction(&pathFunction, onPath, nullptr));
  ASSERT_TRUE(root->CreateFunction(&nameFunction, onName, nullptr));
  Value pathCallable, nameCallable;
  root->ToValue(pathFunction, pathCallable);
  root->ToValue(nameFunction, nameCallable);
  Set(root->stage, "go", pathCallable);
  const ASString go = vm->MakeString("go");
  ASSERT_TRUE(root->AddCallback(go, nameCallable));
  HostValue arg;
  arg.SetInt(1);
  EXPECT_TRUE(root->Invoke("go", nullptr, &arg, 1));
  // 2 is the receiver plus the one argument; onPath was not called, so the registered callback
  // wins over the stage's property.
  EXPECT_EQ(onName->received, 2u);
  EXPECT_EQ(onPath->received, 0u);
  // Taken out again: the path answers.
  ASSERT_TRUE(root->AddCallback(go, Value()));
  Value none;
  EXPECT_FALSE(root->FindCallback("go", none));
  EXPECT_TRUE(root->Invoke("go", nullptr, &arg, 1));
  EXPECT_EQ(onPath->received, 2u);
  pathFunction.Clear();
  nameFunction.Clear();
  pathCallable.SetUndefined();
  nameCallable.SetUndefined();
  onPath->Release();
  onName->Release();
}

TEST_F(MovieRootHostTest, CollectionsAskedForRunAfterTheNextFrame) {
  struct Row {
    uint32_t kind;
    unsigned flags;
  };
  // Kinds map to pending flags 0x08, 0x18 and 0x28, and the unknown kind 7 gives the same as 0.
  // Since 0x28 follows 0x18 rather than 0x38, each call replaces the pending flags instead of
  // adding to them.
  const Row rows[] = {{0, 0x08}, {1, 0x18}, {2, 0x28}, {7, 0x08}};
  for (const Row& row : rows) {
    root->CollectOnNextFrame(row.kind);
    EXPECT_EQ(collector->GetPendingForceFlags(), row.flags) << row.kind;
  }
  // The full collection that the heap's limit handler asks for (the count of full ones shows it).
  collector->SetPendingForceFlags(GcCollector::Force_Full);
  const uint32_t before = collector->GetCollectionsRun();
  root->OnAfterAdvance(false);  // no frame ran: it waits
  EXPECT_EQ(collector->GetPendingForceFlags(), unsigned(GcCollector::Force_Full));
  root->SuspendGarbageCollection(true);
  root->OnAfterAdvance(true);  // suspended: it waits
  EXPECT_EQ(collector->GetCollectionsRun(), before);
  root->SuspendGarbageCollection(false);
  root->OnAfterAdvance(true);
  EXPECT_EQ(collector->GetPendingForceFlags(), 0u);
  EXPECT_EQ(collector->GetCollectionsRun(), before + 1);
}

TEST_F(MovieRootHostTest, AbcBlobsLoadOncePerKey) {
  AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  AbcWriter::Script script;
  script.init = w.AddEmptyMethod();
  // A script slot named counter, initialised from the int constant 41.
  script.traits = {SlotTrait(w.QName(pub, w.String("counter")), 1, w.Int(41), 0x03)};
  w.AddScript(script);
  std::vector<uint8_t> bytes = w.Build();
  std::vector<uint8_t> refused = {0x10, 0x00, 0x2F, 0x00};

  AbcDataBlob* named = Blob("file:///movie.swf", "code", bytes);
  AbcDataBlob* unnamed = Blob("file:///movie.swf", "", bytes);
  AbcDataBlob* bad = Blob("file:///movie.swf", "bad", refused);
  // The key is the URL, followed by the name in brackets only when the name is not empty.
  EXPECT_STREQ(MovieRoot::MakeAbcFileKey(*named).ToCStr(), "file:///movie.swf[code]");
  EXPECT_STREQ(MovieRoot::MakeAbcFileKey(*unnamed).ToCStr(), "file:///movie.swf");

  ASSERT_TRUE(root->ExecuteAbc(named, nullptr)) << Logged();
  ASSERT_TRUE(root->ExecuteAbc(named, nullptr));
  // Each execution adds an entry, so two runs of the same blob give a count of 2, both pointing at
  // one file.
  ASSERT_EQ(root->GetAbcFileCount(), 2u);
  EXPECT_EQ(root->GetAbcFile(0), root->GetAbcFile(1)) << "the second execution finds the file by its key";
  ASSERT_TRUE(root->ExecuteAbc(unnamed, nullptr));
  EXPECT_NE(root->GetAbcFile(2), root->GetAbcFile(0)) << "another key, another file";
  // The refused blob adds no entry, so the count stays at 3.
  EXPECT_FALSE(root->ExecuteAbc(bad, nullptr)) << "version 47.16 is refused";
  EXPECT_EQ(root->GetAbcFileCount(), 3u);

  // A script's definitions are found by their whole name.
  HostValue counter;
  // counter resolves as a bare name with no root prefix, through the loaded script's definitions.
  ASSERT_TRUE(root->GetVariable(&counter, "counter"));
  EXPECT_EQ(counter.GetType(), HostValue::Type_Int);
  EXPECT_EQ(counter.Payload.Int, 41);
  // Blobs are released here while bytes and refused are still alive, since each blob points into
  // one of them.
  named->Release();
  unnamed->Release();
  bad->Release();
}

TEST_F(MovieRootHostTest, InvokeRunsAScriptFunction) {
  AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  const uint32_t fibName = w.QName(pub, w.String("fib"));
  AbcWriter::Method m;
  m.params = {0};
  const uint32_t fib = w.AddMethod(m);
  AbcWriter::Body body;
  body.method = fib;
  body.maxStack = 4;
  body.locals = 2;
  // The multiname index is narrowed to one byte so it can be written into the code; this holds
  // only while the index is below 256.
  const uint8_t name = uint8_t(fibName);
  // if (n < 2) return n; return fib(n - 1) + fib(n - 2);
  body.code = {0xD1, 0x24, 2,    0x18, 2, 0, 0, 0xD1, 0x48, 0x5D, name, 0xD1, 0x93, 0x46, name, 1,
               0x5D, name, 0xD1, 0x24, 2, 0xA1, 0x46, name, 1, 0xA0, 0x48};
  w.AddBody(body);
  AbcWriter::Script script;
  script.init = w.AddEmptyMethod();
  AbcWriter::Trait method;
  method.name = fibName;
  method.kind = 0x01;
  method.index = fib;
  script.traits = {method};
  w.AddScript(script);
  std::vector<uint8_t> bytes = w.Build();
  AbcDataBlob* blob = Blob("file:///fib.swf", "", bytes);
  ASSERT_TRUE(root->ExecuteAbc(blob, nullptr)) << Logged();
  HostValue arg;
  arg.SetInt(10);
  HostValue out;
  // fib(10) is 55, worked out by the script's recursive calls through the VM.
  ASSERT_TRUE(root->Invoke("fib", &out, &arg, 1)) << Logged();
  // add gives a Number even for two int operands.
  EXPECT_EQ(out.GetType(), HostValue::Type_Number);
  EXPECT_EQ(out.Payload.Number, 55.0);
  blob->Release();
}

// userLimit is set before the base SetUp because that SetUp applies it to the heap at creation.
class CappedMovieRootTest : public MovieRootHostTest {
 protected:
  void SetUp() override {
    userLimit = 4 << 20;
    MovieRootHostTest::SetUp();
  }
};

// Each new object points to the previous head through next, so the whole chain stays reachable and
// nothing can be collected. error stays -1 until a failure; 0 means a failure with no
// ErrorInstance behind it.
TEST_F(CappedMovieRootTest, AllocationPastTheUserLimitIsAMemoryError) {
  // Objects kept alive in a chain until the heap refuses to grow.
  Value head = NewObject();
  int32_t error = -1;
  for (int i = 0; i < 1000000 && error < 0; ++i) {
    Value next;
    vm->GetObjectInstanceTraits()->MakeInstance(next);
    if (!next.IsObject() || !next.GetObject() || !next.GetObject()->SetProperty(Public("next"), head) ||
        vm->IsExceptionPending()) {
      if (vm->IsExceptionPending()) {
        const Value exception = vm->GetException();
        vm->ClearException();
        auto* instance = exception.IsObject() ? dynamic_cast<ErrorInstance*>(exception.GetObject()) : nullptr;
        error = instance ? instance->GetErrorID() : 0;
      } else {
        error = 0;
      }
      break;
    }
    // The new object becomes the head; the old head stays reachable through its next property.
    head.Swap(next);
  }
  EXPECT_EQ(error, 1000) << "MemoryError 1000";
  EXPECT_LE(heap->GetFootprint(), userLimit);
  // At least one request must have been turned down by the heap's limit.
  EXPECT_GT(root->GetHeapLimit().GetRefusals(), 0u);
  head.SetUndefined();
}

// Instances held outside the movie heap until it refuses one: whatever makes the instance, the
// refusal is MemoryError 1000 (the error itself cannot be made then, nor recurse making it).
TEST_F(CappedMovieRootTest, AnInstanceTheHeapRefusesIsAMemoryError) {
  // Three ways of making an instance are each run until the heap refuses one; the made values stay
  // alive in held, outside the movie heap.
  Class* objectClass = vm->GetObjectInstanceTraits()->GetClass();
  ASSERT_NE(objectClass, nullptr);
  struct Maker {
    const char* name;
    std::function<void(Value&)> make;
  };
  const Maker makers[] = {
      {"MakeInstance", [&](Value& out) { vm->GetObjectInstanceTraits()->MakeInstance(out); }},
      {"new Object()", [&](Value& out) { objectClass->Construct(out, 0, nullptr); }},
      {"the VM's array", [&](Value& out) {
         GcPtr<Object> array;
         vm->MakeArray(array);
         // An empty array pointer becomes null, which the loop counts as a refusal.
         if (array) out = Value(array.Get()); else out.SetNull();
       }},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.name);
    std::vector<Value> held;
    bool refused = false;
    for (int i = 0; i < 1000000 && !refused; ++i) {
      Value next;
      maker.make(next);
      refused = !next.IsObject() || !next.GetObject();
      if (!refused) held.push_back(next);
    }
    ASSERT_TRUE(refused);
    ASSERT_TRUE(vm->IsExceptionPending()) << "a refused instance raises";
    const Value exception = vm->GetException();
    vm->ClearException();
    auto* error = exception.IsObject() ? dynamic_cast<ErrorInstance*>(exception.GetObject()) : nullptr;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetErrorID(), 1000);
    // The error's class must be MemoryError itself, not only an error carrying ID 1000.
    EXPECT_EQ(std::string(error->GetTraits()->GetName().ToCStr()), "MemoryError");
    EXPECT_LE(heap->GetFootprint(), userLimit);
    // held is cleared and a full collection forced so the next maker does not start at the limit.
    held.clear();
    collector->ForceCollect(nullptr, 2);
  }
}

// A script that nests arrays without end runs into the limit as MemoryError 1000, which ends
// the call.
TEST_F(CappedMovieRootTest, AScriptThatAllocatesWithoutEndEndsInAMemoryError) {
  AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  const uint32_t growName = w.QName(pub, w.String("grow"));
  const uint32_t grow = w.AddMethod(AbcWriter::Method());
  AbcWriter::Body body;
  body.method = grow;
  body.maxStack = 2;
  body.locals = 2;
  // var a = []; for (;;) a = [a];
  body.code = {0x56, 0, 0xD5, 0xD1, 0x56, 1, 0xD5, 0x10, 0xF8, 0xFF, 0xFF};
  w.AddBody(body);
  AbcWriter::Script script;
  script.init = w.AddEmptyMethod();
  AbcWriter::Trait method;
  method.name = growName;
  method.kind = 0x01;
  method.index = grow;
  script.traits = {method};
  w.AddScript(script);
  std::vector<uint8_t> bytes = w.Build();
  AbcDataBlob* blob = Blob("file:///grow.swf", "", bytes);
  ASSERT_TRUE(root->ExecuteAbc(blob, nullptr)) << Logged();
  HostValue out;
  // The call fails, and the error must not stay pending on the VM afterwards.
  EXPECT_FALSE(root->Invoke("grow", &out, nullptr, 0));
  EXPECT_FALSE(vm->IsExceptionPending());
  // The error is printed once, as any uncaught error is, though the heap is still at its limit.
  ASSERT_EQ(log->messages.size(), 1u) << Logged();
  EXPECT_EQ(log->messages[0].text, "MemoryError: Error #1000") << Logged();
  // A call depth of 0 shows the failed call unwound every frame it had entered.
  EXPECT_EQ(vm->GetCallDepth(), 0u);
  EXPECT_LE(heap->GetFootprint(), userLimit);
  blob->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
