// The dispatcher's tables and its questions, its bookkeeping for the movie runtime, weak
// listeners and the collector, forwarding, the simple events of the runtime, and the bounds that
// keep a broken display tree or a recursive listener from running away.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::TestDisplayObject;

// Builds on EventsTest, which provides vm, root, movie, collector, log and held, along with
// NewDispatcher, NewDisplay, Function, Type, Public and TakeErrorId.
class EventDispatcherTest : public Testing::EventsTest {
 protected:
  // A listener that notes its name.
  Value Noting(std::vector<std::string>& calls, const std::string& name) {
    // calls is captured by reference, so the vector must outlive every dispatch that can reach the
    // returned listener.
    return Function([&calls, name](EventInstance*) { calls.push_back(name); });
  }
  // Dispatches a fresh event and returns its notPrevented flag. The flag starts false, and the
  // EXPECT reports a dispatch that fails outright.
  bool Dispatch(EventDispatcherInstance* d, const char* type, bool bubbles = false, bool cancelable = false) {
    bool notPrevented = false;
    EXPECT_TRUE(d->DispatchEvent(Value(static_cast<Object*>(NewEvent(type, bubbles, cancelable))), &notPrevented));
    return notPrevented;
  }
  std::vector<DisplayObject*> Registered(uint32_t kind) {
    // Copies the movie root's registry for one listener kind into a vector so tests can compare it
    // with EXPECT_EQ.
    ArrayBuf<DisplayObject*> out;
    root->GetListenerObjects(kind, out);
    return std::vector<DisplayObject*>(out.GetData(), out.GetData() + out.GetSize());
  }
  // Calls a method of the object by its public name.
  bool CallMethod(Object* object, const char* name, Value& result, std::vector<Value> args) {
    // Returns false both when the call cannot be made and when it leaves an exception pending, so
    // a refused argument shows up as false and TakeErrorId can collect the error.
    return object->CallProperty(Public(name), result, unsigned(args.size()), args.data()) && !vm->IsExceptionPending();
  }
};

// f is added three times: the second bubble-phase add is a duplicate and keeps priority 0, while
// the third goes to the capture table.
TEST_F(EventDispatcherTest, AListenerAddedTwiceIsOneAndThePhasesHaveTablesOfTheirOwn) {
  EventDispatcherInstance* d = NewDispatcher();
  std::vector<std::string> calls;
  const Value f = Noting(calls, "f");
  EXPECT_FALSE(d->HasEventListener(Type("t")));
  ASSERT_TRUE(d->AddEventListener(Type("t"), f, false, 0, false));
  ASSERT_TRUE(d->AddEventListener(Type("t"), f, false, 7, false));
  ASSERT_TRUE(d->AddEventListener(Type("t"), f, true, 0, false));
  const ListenerTables* tables = d->GetTables();
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ((*tables->bubble.Find(Type("t")))->GetSize(), 1u);
  EXPECT_EQ((*tables->bubble.Find(Type("t")))[0][0].priority, 0) << "the first registration's priority stays";
  EXPECT_EQ((*tables->capture.Find(Type("t")))->GetSize(), 1u);
  EXPECT_TRUE(d->HasListenerFor(Type("t"), true));
  EXPECT_TRUE(d->HasListenerFor(Type("t"), false));

  // A dispatcher outside the display list calls its target-phase listeners only.
  EXPECT_TRUE(Dispatch(d, "t"));
  // f runs once although it sits in both tables, because its capture registration is not called at
  // the target phase.
  EXPECT_EQ(calls, std::vector<std::string>{"f"});

  // Removal finds the registration of its own phase; an unknown one changes nothing.
  d->RemoveEventListener(Type("t"), f, false);
  // Removing it a second time finds nothing, and removing a type never added changes nothing
  // either.
  d->RemoveEventListener(Type("t"), f, false);
  d->RemoveEventListener(Type("other"), f, true);
  EXPECT_FALSE(d->HasListenerFor(Type("t"), false));
  // The capture registration alone still counts for HasEventListener and WillTrigger.
  EXPECT_TRUE(d->HasEventListener(Type("t")));
  EXPECT_TRUE(d->WillTrigger(Type("t")));
  d->RemoveEventListener(Type("t"), f, true);
  EXPECT_FALSE(d->HasEventListener(Type("t")));
  EXPECT_FALSE(d->WillTrigger(Type("t")));
  // The emptied lists stay in their tables.
  EXPECT_NE(tables->bubble.Find(Type("t")), nullptr);
}

// The chain is a, then b, then c as the child; only a listens, in the capture phase.
TEST_F(EventDispatcherTest, WillTriggerLooksUpTheChainAndHasListenerForAtTheObjectOnly) {
  TestDisplayObject* a = NewDisplay(nullptr);
  TestDisplayObject* b = NewDisplay(a, false);  // no script object: skipped
  TestDisplayObject* c = NewDisplay(b);
  std::vector<std::string> calls;
  ASSERT_TRUE(DispatcherOf(a)->AddEventListener(Type("t"), Noting(calls, "a"), true, 0, false));
  EventDispatcherInstance* target = DispatcherOf(c);
  EXPECT_FALSE(target->HasListenerFor(Type("t"), true));
  EXPECT_FALSE(target->HasEventListener(Type("t")));
  // WillTriggerFor asks about one phase up the chain: a's listener is a capture one, so capture
  // gives true and bubble gives false.
  EXPECT_TRUE(target->WillTriggerFor(Type("t"), true));
  EXPECT_FALSE(target->WillTriggerFor(Type("t"), false));
  EXPECT_TRUE(target->WillTrigger(Type("t")));
  EXPECT_FALSE(target->WillTrigger(Type("u")));
}

// 300 distinct listeners, because duplicates are not added and one type must push the counter past
// its limit.
TEST_F(EventDispatcherTest, MouseCountersCountEightTypesAndStickAt255) {
  EventDispatcherInstance* d = NewDispatcher();
  EXPECT_FALSE(d->HasMouseListeners());
  std::vector<std::string> calls;
  std::vector<Value> listeners;
  for (int i = 0; i < 300; ++i) listeners.push_back(Noting(calls, "x"));
  // mouseMove and mouseWheel are not counted.
  ASSERT_TRUE(d->AddEventListener(Type("mouseMove"), listeners[0], false, 0, false));
  ASSERT_TRUE(d->AddEventListener(Type("mouseWheel"), listeners[0], true, 0, false));
  EXPECT_FALSE(d->HasMouseListeners());
  const char* const kCounted[] = {"mouseDown", "mouseUp", "click", "doubleClick", "mouseOver", "mouseOut", "rollOver", "rollOut"};
  // Each of the eight counted types adds one to the capture counter, so eight adds give 8 and the
  // bubble counter stays 0.
  for (const char* type : kCounted) ASSERT_TRUE(d->AddEventListener(Type(type), listeners[0], true, 0, false));
  EXPECT_EQ(d->GetTables()->captureMouseCount, 8);
  EXPECT_EQ(d->GetTables()->bubbleMouseCount, 0);
  for (const char* type : kCounted) d->RemoveEventListener(Type(type), listeners[0], true);
  EXPECT_EQ(d->GetTables()->captureMouseCount, 0);
  EXPECT_FALSE(d->HasMouseListeners());

  for (const Value& listener : listeners) ASSERT_TRUE(d->AddEventListener(Type("click"), listener, false, 0, false));
  // 300 adds to click stop the counter at 255.
  EXPECT_EQ(d->GetTables()->bubbleMouseCount, 255);
  for (const Value& listener : listeners) d->RemoveEventListener(Type("click"), listener, false);
  EXPECT_FALSE(d->HasListenerFor(Type("click"), false));
  // After all 300 removals the click table is empty, yet the counter still reads 255, so
  // HasMouseListeners stays true.
  EXPECT_EQ(d->GetTables()->bubbleMouseCount, 255) << "a saturated counter never goes down";
  EXPECT_TRUE(d->HasMouseListeners());
}

// For each of seven frame and stage types, the test checks the hint bit, the movie's enter-frame
// flag and the display object's registry entry.
TEST_F(EventDispatcherTest, FrameAndStageTypesSetTheirHintsAndRegisterTheDisplayObject) {
  struct Row {
    const char* type;
    uint32_t kind;
    uint16_t hint;
  };
  const Row rows[] = {
      {"enterFrame", MovieRoot::Listener_EnterFrame, EventDispatcherInstance::Hint_EnterFrame},
      {"activate", MovieRoot::Listener_Activate, EventDispatcherInstance::Hint_Activate},
      {"deactivate", MovieRoot::Listener_Deactivate, EventDispatcherInstance::Hint_Deactivate},
      {"render", MovieRoot::Listener_Render, EventDispatcherInstance::Hint_Render},
      {"resize", MovieRoot::Listener_Resize, EventDispatcherInstance::Hint_Resize},
      {"frameConstructed", MovieRoot::Listener_FrameConstructed, EventDispatcherInstance::Hint_FrameConstructed},
      {"exitFrame", MovieRoot::Listener_ExitFrame, EventDispatcherInstance::Hint_ExitFrame},
  };
  std::vector<std::string> calls;
  const Value f = Noting(calls, "f");
  const Value g = Noting(calls, "g");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    TestDisplayObject* object = NewDisplay(nullptr);
    EventDispatcherInstance* d = DispatcherOf(object);
    // Each new object starts without tables; the first add creates them.
    EXPECT_EQ(d->GetTables(), nullptr);
    movie->ClearEnterFrameFlag();
    ASSERT_TRUE(d->AddEventListener(Type(row.type), f, false, 0, false));
    ASSERT_TRUE(d->AddEventListener(Type(row.type), g, true, 0, false));
    EXPECT_EQ(d->GetTables()->typeHints, row.hint);
    // The flag is cleared before each add, and only the enterFrame row sets it again.
    EXPECT_EQ(movie->GetEnterFrameFlag(), row.kind == MovieRoot::Listener_EnterFrame);
    EXPECT_EQ(Registered(row.kind), std::vector<DisplayObject*>{object}) << "one entry for both phases";
    // The last listener of a table takes the object out of the registry; the hint stays.
    d->RemoveEventListener(Type(row.type), f, false);
    d->RemoveEventListener(Type(row.type), g, true);
    EXPECT_TRUE(Registered(row.kind).empty());
    EXPECT_EQ(d->GetTables()->typeHints, row.hint);
  }
  // A dispatcher that is no display object sets its hints and the movie's flag, and registers
  // nothing.
  EventDispatcherInstance* plain = NewDispatcher();
  movie->ClearEnterFrameFlag();
  // Sets the hint and the movie's flag as a display object would, but leaves the registry
  // untouched.
  ASSERT_TRUE(plain->AddEventListener(Type("enterFrame"), f, false, 0, false));
  EXPECT_TRUE(plain->HasEnterFrameListener());
  EXPECT_FALSE(plain->HasExitFrameListener() || plain->HasFrameConstructedListener() || plain->HasActivateListener() ||
               plain->HasDeactivateListener() || plain->HasRenderListener());
  EXPECT_TRUE(movie->GetEnterFrameFlag());
  EXPECT_TRUE(Registered(MovieRoot::Listener_EnterFrame).empty());
  movie->ClearEnterFrameFlag();
  plain->RemoveEventListener(Type("enterFrame"), f, false);
  EXPECT_TRUE(movie->GetEnterFrameFlag()) << "a removal sets the flag as well";
}

// Registers one object twice and another once, then releases the other; the registry ends with
// neither duplicates nor the released object.
TEST_F(EventDispatcherTest, TheRegistryHoldsItsObjectsWeakly) {
  TestDisplayObject* kept = NewDisplay(nullptr, false);
  auto* gone = new (GlobalHeap) TestDisplayObject(root, nullptr);
  EXPECT_TRUE(root->RegisterListenerObject(MovieRoot::Listener_Render, gone));
  EXPECT_TRUE(root->RegisterListenerObject(MovieRoot::Listener_Render, kept));
  // The repeat registration still returns true but adds no second entry, as the one-entry result
  // below shows.
  EXPECT_TRUE(root->RegisterListenerObject(MovieRoot::Listener_Render, kept));
  // A kind outside the known listener kinds is refused with false.
  EXPECT_FALSE(root->RegisterListenerObject(12345, kept));
  gone->Release();
  EXPECT_EQ(Registered(MovieRoot::Listener_Render), std::vector<DisplayObject*>{kept});
  root->UnregisterListenerObject(MovieRoot::Listener_Render, kept);
  EXPECT_TRUE(Registered(MovieRoot::Listener_Render).empty());
}

TEST_F(EventDispatcherTest, AWeakListenerWhoseFunctionDiedIsSkippedAndGoneAfterTheCollectorsWalk) {
  EventDispatcherInstance* d = NewDispatcher();
  std::vector<std::string> calls;
  const Value strong = Noting(calls, "strong");
  Value weak = Function([&calls](EventInstance*) { calls.push_back("weak"); });
  held.pop_back();  // only `weak` holds it now
  // Added weak at priority 0 before strong at the same priority, so weak runs first in the first
  // dispatch.
  ASSERT_TRUE(d->AddEventListener(Type("t"), weak, false, 0, true));
  ASSERT_TRUE(d->AddEventListener(Type("t"), strong, false, 0, false));
  Dispatch(d, "t");
  EXPECT_EQ(calls, (std::vector<std::string>{"weak", "strong"}));
  // The weak registration does not keep the function.
  weak.SetUndefined();
  calls.clear();
  Dispatch(d, "t");
  EXPECT_EQ(calls, std::vector<std::string>{"strong"});
  // The dead weak listener is skipped at dispatch, but its entry stays: two entries remain until a
  // collection.
  EXPECT_EQ((*d->GetTables()->bubble.Find(Type("t")))->GetSize(), 2u);
  // A release that leaves the dispatcher alive makes it a possible cycle root: the next
  // collection walks it and drops the dead listener.
  d->AddRef();
  d->Release();
  // A full collection walks the dispatcher and removes the dead entry, leaving one.
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  EXPECT_EQ((*d->GetTables()->bubble.Find(Type("t")))->GetSize(), 1u);
  calls.clear();
  Dispatch(d, "t");
  EXPECT_EQ(calls, std::vector<std::string>{"strong"});
}

// killer has priority 1 and runs before the weak victim at 0; it drops victim's only strong
// reference and collects in the middle of the dispatch.
TEST_F(EventDispatcherTest, AWeakListenerWhoseFunctionDiesDuringTheDispatchIsNeverCalled) {
  EventDispatcherInstance* d = NewDispatcher();
  std::vector<std::string> calls;
  Value victim = Function([&calls](EventInstance*) { calls.push_back("victim"); });
  held.pop_back();
  const Value killer = Function([&](EventInstance*) {
    calls.push_back("killer");
    victim.SetUndefined();
    collector->ForceCollect(nullptr, GcCollector::Force_Full);
  });
  ASSERT_TRUE(d->AddEventListener(Type("t"), killer, false, 1, false));
  ASSERT_TRUE(d->AddEventListener(Type("t"), victim, false, 0, true));
  Dispatch(d, "t");
  // victim is skipped, so a weak entry's function is checked when the dispatch reaches it, after
  // earlier listeners have run.
  EXPECT_EQ(calls, std::vector<std::string>{"killer"});
}

TEST_F(EventDispatcherTest, ListenersOfAFileGoWithIt) {
  // A class of bytecode with one method, whose closure listens next to a host function.
  Testing::AbcWriter w;
  // pub is the namespace used for every name the class declares below.
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  const uint32_t method = w.AddEmptyMethod();
  Testing::AbcWriter::Instance instance;
  instance.name = w.QName(pub, w.String("Listening"));
  instance.superName = w.QName(pub, w.String("Object"));
  instance.init = w.AddEmptyMethod();
  Testing::AbcWriter::Trait handle;
  handle.name = w.QName(pub, w.String("handle"));
  // handle's trait refers to method, so reading handle from an instance yields a closure over the
  // file's code.
  handle.kind = 0x01;
  handle.index = method;
  instance.traits.push_back(handle);
  w.AddClass(std::move(instance), Testing::AbcWriter::ClassEntry{w.AddEmptyMethod(), {}});
  const std::vector<uint8_t> bytes = w.Build();
  auto* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "listening.swf");
  AbcReader reader;
  ASSERT_TRUE(reader.ReadFile(*abc));
  // file is the VM's view of the loaded bytes; RemoveListenersOfFile is given it later.
  GcPtr<VMAbcFile> file = vm->LoadAbcFile(abc, nullptr, false);
  ASSERT_TRUE(file);
  ClassTraits* traits = vm->GetFrontDomain()->GetClassTraitsByName(vm->MakeString("Listening"), *vm->GetPublicNamespace());
  ASSERT_NE(traits, nullptr);
  Value object;
  traits->GetInstanceTraits()->MakeInstance(object);
  ASSERT_TRUE(object.IsObject() && object.GetObject());
  Value closure;
  ASSERT_TRUE(object.GetObject()->GetProperty(Public("handle"), closure));

  EventDispatcherInstance* d = NewDispatcher();
  std::vector<std::string> calls;
  ASSERT_TRUE(d->AddEventListener(Type("t"), closure, false, 0, false));
  ASSERT_TRUE(d->AddEventListener(Type("t"), Noting(calls, "host"), true, 0, false));
  // The file's closure is registered on t in the bubble phase and weakly on u in the capture
  // phase, and the host function on t in the capture phase.
  ASSERT_TRUE(d->AddEventListener(Type("u"), closure, true, 0, true));
  // Removes every registration whose function comes from this file, weak ones included, and leaves
  // host functions in place.
  d->RemoveListenersOfFile(file.Get());
  EXPECT_FALSE(d->HasListenerFor(Type("t"), false));
  EXPECT_FALSE(d->HasListenerFor(Type("u"), true));
  EXPECT_TRUE(d->HasListenerFor(Type("t"), true)) << "a host function belongs to no file";

  // Drops the test's references to the closure and the object first, then resets the file's GcPtr,
  // and releases the bytes last.
  closure.SetUndefined();
  object.SetUndefined();
  file.Reset();
  abc->Release();
}

TEST_F(EventDispatcherTest, ADispatcherAroundAnotherForwardsItsMethods) {
  EventDispatcherInstance* inner = NewDispatcher();
  const Value innerValue(static_cast<Object*>(inner));
  // Built with inner as its argument; inner is an EventDispatcher, so it passes the interface
  // check and becomes the target.
  EventDispatcherInstance* outer = NewDispatcher(&innerValue);
  EXPECT_EQ(outer->GetTarget(), inner);
  std::vector<std::string> calls;
  Object* seenTarget = nullptr;
  const Value f = Function([&](EventInstance* e) {
    calls.push_back("f");
    seenTarget = e->GetTarget();
  });
  Value result;
  // Calls go through the public method table, so they reach the thunks and from there Forward.
  ASSERT_TRUE(CallMethod(outer, "addEventListener", result, {Value(vm->MakeString("t")), f}));
  EXPECT_EQ(outer->GetTables(), nullptr) << "the listener went to the target";
  EXPECT_TRUE(inner->HasEventListener(Type("t")));
  ASSERT_TRUE(CallMethod(outer, "hasEventListener", result, {Value(vm->MakeString("t"))}));
  EXPECT_TRUE(result.ToBoolean());
  ASSERT_TRUE(CallMethod(outer, "dispatchEvent", result, {Value(static_cast<Object*>(NewEvent("t")))}));
  // The thunk coerces the forwarded result to a Boolean; the listener prevents nothing, so it is
  // true.
  EXPECT_TRUE(result.ToBoolean());
  EXPECT_EQ(calls, std::vector<std::string>{"f"});
  // The listener sees inner as target, because inner's own method ran the dispatch.
  EXPECT_EQ(seenTarget, inner);
  ASSERT_TRUE(CallMethod(outer, "removeEventListener", result, {Value(vm->MakeString("t")), f}));
  EXPECT_FALSE(inner->HasEventListener(Type("t")));
  ASSERT_TRUE(CallMethod(outer, "willTrigger", result, {Value(vm->MakeString("t"))}));
  // After the removal nothing listens anywhere in the chain, so the answer is false.
  EXPECT_FALSE(result.ToBoolean());
  EXPECT_EQ(outer->GetTarget(), inner) << "the target is back after each call";

  // Anything but an IEventDispatcher is no target.
  const Value plain = Value(vm->MakeString("x"));
  // A string is not an object, so the constructor sets no target; the class object below is
  // refused because its traits are class traits.
  EXPECT_EQ(NewDispatcher(&plain)->GetTarget(), nullptr);
  const Value classObject(static_cast<Object*>(vm->GetClassTraitsForType(kEventDispatcherType)->GetInstanceTraits()->GetClass()));
  EXPECT_EQ(NewDispatcher(&classObject)->GetTarget(), nullptr);
}

TEST_F(EventDispatcherTest, DispatchEventRefusesNullAndCopiesADispatchedEvent) {
  EventDispatcherInstance* d = NewDispatcher();
  bool notPrevented = true;
  // Called directly with null, DispatchEvent fails and leaves error 1009 pending.
  EXPECT_FALSE(d->DispatchEvent(Value::GetNull(), &notPrevented));
  EXPECT_EQ(TakeErrorId(), 1009);
  Value result;
  // Through the script call, a string in place of an event ends in error 1034.
  EXPECT_FALSE(CallMethod(d, "dispatchEvent", result, {Value(vm->MakeString("no event"))}));
  EXPECT_EQ(TakeErrorId(), 1034);
  // A null listener gives error 2007 from the listener check.
  EXPECT_FALSE(CallMethod(d, "addEventListener", result, {Value(vm->MakeString("t")), Value::GetNull()}));
  EXPECT_EQ(TakeErrorId(), 2007);

  std::vector<EventInstance*> seen;
  // Three dispatches follow: a fresh event through Dispatch, then the same event object twice.
  ASSERT_TRUE(d->AddEventListener(Type("t"), Function([&](EventInstance* e) { seen.push_back(e); }), false, 0, false));
  EventInstance* event = NewEvent("t");
  Dispatch(d, "t");
  ASSERT_TRUE(d->DispatchEvent(Value(static_cast<Object*>(event)), &notPrevented));
  ASSERT_TRUE(d->DispatchEvent(Value(static_cast<Object*>(event)), &notPrevented));
  ASSERT_EQ(seen.size(), 3u);
  // On its first dispatch the event reaches the listener as the very same object.
  EXPECT_EQ(seen[1], event);
  EXPECT_NE(seen[2], event) << "a dispatched event goes out as a copy";
  EXPECT_TRUE(event->WasDispatched());
  // event keeps the target and currentTarget of its own dispatch; the copy sent on the second
  // dispatch does not change them.
  EXPECT_EQ(event->GetTarget(), d);
  EXPECT_EQ(event->GetCurrentTarget(), d);
}

// A null type is TypeError 2007 for each method that takes one, also once the tables exist (their
// lookups hash the type's text); nothing is added or removed.
TEST_F(EventDispatcherTest, ANullTypeIsRefusedByEveryMethodThatTakesOne) {
  // f is added in both phases so that both tables exist when the null type arrives.
  EventDispatcherInstance* d = NewDispatcher();
  const Value f = Function([](EventInstance*) {});
  ASSERT_TRUE(d->AddEventListener(Type("t"), f, false, 0, false));
  ASSERT_TRUE(d->AddEventListener(Type("t"), f, true, 0, false));
  const Value noType = Value::GetNull();
  const struct {
    const char* method;
    std::vector<Value> args;
  } rows[] = {
      {"addEventListener", {noType, f}},
      {"removeEventListener", {noType, f}},
      {"hasEventListener", {noType}},
      {"willTrigger", {noType}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.method);
    Value result;
    EXPECT_FALSE(CallMethod(d, row.method, result, row.args));
    // Each method refuses the null type with 2007 before any table lookup.
    EXPECT_EQ(TakeErrorId(), 2007);
  }
  // The registrations made before the null-type calls are all still there.
  EXPECT_TRUE(d->HasEventListener(Type("t")));
  Value result;
  ASSERT_TRUE(CallMethod(d, "hasEventListener", result, {Value(vm->MakeString("t"))}));
  EXPECT_TRUE(result.ToBoolean());
}

TEST_F(EventDispatcherTest, SimpleEventsOfTheRuntimeReachOneTable) {
  TestDisplayObject* object = NewDisplay(nullptr);
  EventDispatcherInstance* d = DispatcherOf(object);
  // With no tables, DispatchSimpleEvent returns true and calls nothing.
  EXPECT_TRUE(d->DispatchSimpleEvent(Type("enterFrame"), d, false, object)) << "no tables: nothing runs";
  std::vector<std::string> calls;
  // This listener records the type, bubbles and cancelable as digits, and whether d is the target,
  // then tries to prevent the default.
  ASSERT_TRUE(d->AddEventListener(Type("enterFrame"), Function([&](EventInstance* e) {
                                    calls.push_back(std::string(e->GetType()->text) + " " + std::to_string(e->Bubbles()) +
                                                    std::to_string(e->IsCancelable()) + (e->GetTarget() == d ? " at d" : ""));
                                    e->PreventDefault();
                                  }),
                                  false, 0, false));
  ASSERT_TRUE(d->AddEventListener(Type("enterFrame"), Noting(calls, "capture"), true, 0, false));
  EXPECT_TRUE(d->DispatchSimpleEvent(Type("enterFrame"), d, false, object)) << "not cancelable: never prevented";
  // "00" means the simple event neither bubbles nor is cancelable, and the capture listener is not
  // called at the target, so one entry is expected.
  EXPECT_EQ(calls, std::vector<std::string>{"enterFrame 00 at d"});

  // With an exception pending nothing runs, and the movie's log says why.
  calls.clear();
  // Leaves error 1 pending before the next dispatch.
  vm->ThrowError(VM::Error(*vm, 1));
  EXPECT_TRUE(d->DispatchSimpleEvent(Type("enterFrame"), d, false, object));
  EXPECT_TRUE(calls.empty());
  // The pending error survives the dispatch and is collected here.
  EXPECT_EQ(TakeErrorId(), 1);
  bool logged = false;
  for (const auto& message : log->messages) logged |= message.text == "Can't dispatch 'enterFrame' - exception is not cleared";
  EXPECT_TRUE(logged);

  // A listener that throws flags the display object.
  ASSERT_TRUE(d->AddEventListener(Type("exitFrame"), Function([&](EventInstance*) { vm->ThrowError(VM::Error(*vm, 2)); }),
                                  false, 0, false));
  EXPECT_TRUE(d->DispatchSimpleEvent(Type("exitFrame"), d, false, object));
  EXPECT_FALSE(vm->IsExceptionPending());
  // The listener's error 2 is cleared by the dispatch and recorded on the display object as
  // Flag2_ListenerFailed.
  EXPECT_TRUE(object->GetFlags2() & DisplayObject::Flag2_ListenerFailed);
}

TEST_F(EventDispatcherTest, AParentChainThatLoopsIsWalkedOnce) {
  TestDisplayObject* a = NewDisplay(nullptr);
  TestDisplayObject* b = NewDisplay(a);
  TestDisplayObject* c = NewDisplay(b);
  std::vector<std::string> calls;
  // a and b listen on t in the capture phase, and c in the bubble phase.
  ASSERT_TRUE(DispatcherOf(a)->AddEventListener(Type("t"), Noting(calls, "a"), true, 0, false));
  ASSERT_TRUE(DispatcherOf(b)->AddEventListener(Type("t"), Noting(calls, "b"), true, 0, false));
  ASSERT_TRUE(DispatcherOf(c)->AddEventListener(Type("t"), Noting(calls, "c"), false, 0, false));
  // A broken tree: a's parent is c.
  a->SetParent(c);
  // c's chain is b, then a, then c again. The walk stops at the repeat, so the capture phase runs
  // a then b and the target phase runs c, each once.
  EXPECT_TRUE(Dispatch(DispatcherOf(c), "t", true));
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
  // With no listener for none, the walk over the loop ends with false instead of going round
  // forever.
  EXPECT_FALSE(DispatcherOf(c)->WillTrigger(Type("none")));
  EXPECT_FALSE(DispatcherOf(c)->WillTriggerFor(Type("none"), true));
  // The walk still reaches every ancestor of the loop: a, the last one before c again.
  ASSERT_TRUE(DispatcherOf(a)->AddEventListener(Type("u"), Noting(calls, "u"), false, 0, false));
  EXPECT_TRUE(DispatcherOf(c)->WillTrigger(Type("u")));
  EXPECT_TRUE(DispatcherOf(b)->WillTriggerFor(Type("u"), false));
  // a's listener for u is a bubble one, so asking about the capture phase from a gives false.
  EXPECT_FALSE(DispatcherOf(a)->WillTriggerFor(Type("u"), true));
  // A loop above the object: c's parent b, b's parent a, a's parent b.
  a->SetParent(b);
  calls.clear();
  EXPECT_TRUE(Dispatch(DispatcherOf(c), "t", true));
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
  // Breaks the loop again before the test ends.
  a->SetParent(nullptr);
}

TEST_F(EventDispatcherTest, AListenerThatDispatchesOnItsOwnTargetEndsAtTheCallLimit) {
  EventDispatcherInstance* d = NewDispatcher();
  int calls = 0;
  ASSERT_TRUE(d->AddEventListener(Type("t"), Function([&](EventInstance*) {
                                    ++calls;
                                    bool notPrevented = false;
                                    // Each call dispatches a new event on the same dispatcher from
                                    // inside its own listener.
                                    d->DispatchEvent(Value(static_cast<Object*>(NewEvent("t"))), &notPrevented);
                                  }),
                                  false, 0, false));
  EXPECT_TRUE(Dispatch(d, "t"));
  EXPECT_FALSE(vm->IsExceptionPending());
  // The recursion ends at the VM's call limit, somewhere between 11 and 256 calls.
  EXPECT_GT(calls, 10);
  EXPECT_LE(calls, 256);
  bool printed = false;
  // Error 1023 is printed to the log by the dispatch that cleared it, and no exception is left
  // pending.
  for (const auto& message : log->messages) printed |= message.text.find("1023") != std::string::npos;
  EXPECT_TRUE(printed) << "the error is printed where the dispatch cleared it";
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
