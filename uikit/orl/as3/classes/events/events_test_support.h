#pragma once
// Test support of the event classes: a movie root with its machine (and a movie, for the movie's
// flags), movie-layer display objects whose script parts hold dispatchers bound back to them, as
// the display classes will bind them, listeners that are host functions running C++ code, and
// events made as the runtime makes them.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/test_bound_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class EventsTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    strings = new ASStringManager(GlobalHeap);
    collector = new GcCollector;
    log = new Calyxa::Testing::RecordingLog;
    root = new MovieRoot(GlobalHeap, strings, collector, log);
    ASSERT_TRUE(root->CreateVM());
    vm = root->GetVM();
    movie = new (GlobalHeap) MovieImpl(GlobalHeap);
    // The root reports through its movie's log once it has a movie.
    movie->SetLog(log);
    root->AttachMovie(movie);
    BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<BoundDispatcher>>(boundClass, *vm, kBoundDispatcherInfo, 0);
    ASSERT_TRUE(boundClass);
  }
  void TearDown() override {
    ForgetAll();
    boundClass.Reset();
    movie->Release();
    root->Release();
    collector->ForceCollect(nullptr, GcCollector::Force_Full);
    log->Release();
    collector->Release();
    strings->Release();
    KitTest::TearDown();
  }
  // Lets go of every object the test made.
  void ForgetAll() {
    for (TestDisplayObject* object : displays) object->Part().instance = nullptr;
    held.clear();
    types.clear();
    for (TestDisplayObject* object : displays) object->Release();
    displays.clear();
    if (vm) vm->ClearException();
  }

  // An interned type text, held until ForgetAll.
  ASStringNode* Type(const char* text) {
    types.push_back(vm->MakeString(text));
    return types.back().GetNode();
  }
  Multiname Public(const char* name) { return Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(name))); }

  // A display object under `parent`; with `script`, its script object is a dispatcher bound to it.
  TestDisplayObject* NewDisplay(DisplayObject* parent, bool script = true) {
    TestDisplayObject* object;
    if (script) {
      Value made;
      object = NewBoundDisplay(root, boundClass.Get(), parent, made);
      held.push_back(made);
    } else {
      object = new (GlobalHeap) TestDisplayObject(root, parent);
    }
    displays.push_back(object);
    return object;
  }
  static EventDispatcherInstance* DispatcherOf(DisplayObject* object) {
    ScriptPart* part = object->GetScriptPart();
    return part ? static_cast<EventDispatcherInstance*>(part->GetAS3Object()) : nullptr;
  }
  // A new flash.events.EventDispatcher made as scripts make it.
  EventDispatcherInstance* NewDispatcher(const Value* target = nullptr) {
    Value made;
    ClassTraits* traits = vm->GetClassTraitsForType(kEventDispatcherType);
    traits->GetInstanceTraits()->GetClass()->Construct(made, target ? 1 : 0, const_cast<Value*>(target));
    held.push_back(made);
    return AsEventDispatcher(made);
  }
  EventInstance* NewEvent(const char* type, bool bubbles = false, bool cancelable = false) {
    GcPtr<EventInstance> event;
    EXPECT_TRUE(EventDispatcherInstance::CreateEventObject(*vm, event, Type(type), bubbles, cancelable));
    held.push_back(Value(static_cast<Object*>(event.Get())));
    return event.Get();
  }
  // A listener running the code.
  Value Function(std::function<void(EventInstance*)> code) {
    Value out = MakeCodeListener(root, std::move(code));
    EXPECT_FALSE(out.IsUndefined());
    held.push_back(out);
    return out;
  }
  // The error id of the pending exception (-1 when none); the exception is cleared.
  int32_t TakeErrorId() {
    if (!vm->IsExceptionPending()) return -1;
    const Value exception = vm->GetException();
    vm->ClearException();
    auto* error = exception.IsObject() ? dynamic_cast<ErrorInstance*>(exception.GetObject()) : nullptr;
    return error ? error->GetErrorID() : -1;
  }

  ASStringManager* strings = nullptr;
  GcCollector* collector = nullptr;
  Calyxa::Testing::RecordingLog* log = nullptr;
  MovieRoot* root = nullptr;
  MovieVM* vm = nullptr;
  MovieImpl* movie = nullptr;
  GcPtr<ClassTraits> boundClass;
  std::vector<TestDisplayObject*> displays;
  std::vector<Value> held;
  std::vector<ASString> types;
};

}  // namespace Calyxa::Orl::AS3::Testing
