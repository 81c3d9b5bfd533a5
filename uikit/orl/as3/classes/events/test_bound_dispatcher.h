#pragma once
// Dispatchers on movie-layer display objects, for the event classes' tests and benchmark: display
// objects whose script parts report a dispatcher bound back to them (as the display classes will
// bind them), and listeners that are host functions running C++ code.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/script_part.h"
#include "uikit/render/context/context.h"

#include <functional>
#include <utility>

namespace Calyxa::Orl::AS3::Testing {

// The script part of a test display object: it reports the script object it was given.
class TestScriptPart : public ScriptPart {
 public:
  void Destroy() override { this->~TestScriptPart(); }
  void AppendPath(String*) override {}
  bool OnEvent(const EventId&) override { return false; }
  void OnLoaded() override {}
  void OnUnloaded() override {}
  Object* GetAS3Object() const override { return instance; }
  Object* instance = nullptr;  // the test holds it
};

class TestDisplayObject : public DisplayObject {
 public:
  TestDisplayObject(MovieRootHooks* root, DisplayObject* parent) : DisplayObject(root, parent, 1) {
    part_ = new (storage_) TestScriptPart;
    SetScriptPartOffset(part_);
  }
  Render::TreeNode* CreateRenderNode(Render::Context& context) override { return context.CreateContainerNode(); }
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  TestScriptPart& Part() { return *part_; }

 private:
  alignas(TestScriptPart) unsigned char storage_[sizeof(TestScriptPart)];
  TestScriptPart* part_;
};

// A dispatcher that stands for a display object, which it holds.
class BoundDispatcher : public EventDispatcherInstance {
 public:
  explicit BoundDispatcher(InstanceTraits* traits) : EventDispatcherInstance(traits) {}
  ~BoundDispatcher() override { Bind(nullptr); }
  DisplayObject* GetDisplayObject() const override { return object_; }
  void Bind(DisplayObject* object) {
    if (object) object->AddRef();
    if (object_) object_->Release();
    object_ = object;
  }

 private:
  DisplayObject* object_ = nullptr;
};

inline const ClassTypeRecord kBoundDispatcherType = {ClassTypeRecord::Flag_Present, sizeof(BoundDispatcher), 0, 0, 0, 0,
                                                     "BoundDispatcher", "calyxa.test", &kEventDispatcherType, kNoInterfaces};
inline const ClassInfoRecord kBoundDispatcherInfo = {&kBoundDispatcherType, nullptr, nullptr, nullptr, nullptr, nullptr};

// A listener made of C++ code: it is handed the event.
class CodeHandler : public FunctionHandler {
 public:
  CodeHandler(MovieRoot* root, std::function<void(EventInstance*)> code) : root_(root), code_(std::move(code)) {}
  void Call(HostValue*, const HostValue* args, unsigned count, void*) override {
    // The first argument is this, the second the event.
    Value event;
    if (count > 1) root_->ToValue(args[1], event);
    code_(AsEvent(event));
  }

 private:
  MovieRoot* root_;
  std::function<void(EventInstance*)> code_;
};

// A function value that runs the code with the event; undefined when the root refuses.
inline Value MakeCodeListener(MovieRoot* root, std::function<void(EventInstance*)> code) {
  auto* handler = new CodeHandler(root, std::move(code));
  HostValue function;
  const bool made = root->CreateFunction(&function, handler, nullptr);
  handler->Release();
  Value out;
  if (made) root->ToValue(function, out);
  return out;
}

// A display object under `parent` whose script object is a new instance of `boundClass` (a class
// of BoundDispatcher instances) bound to it; `held` keeps the instance.
inline TestDisplayObject* NewBoundDisplay(MovieRoot* root, ClassTraits* boundClass, DisplayObject* parent, Value& held) {
  auto* object = new (GlobalHeap) TestDisplayObject(root, parent);
  boundClass->GetInstanceTraits()->MakeInstance(held);
  auto* dispatcher = static_cast<BoundDispatcher*>(held.GetObject());
  dispatcher->Bind(object);
  object->Part().instance = dispatcher;
  return object;
}

}  // namespace Calyxa::Orl::AS3::Testing
