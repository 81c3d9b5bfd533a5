// The event factories the rest of the runtime calls when it needs an event of a given class: the
// event is constructed through its class (its script constructor runs) and handed back for the
// caller to target and dispatch.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/orl/extension_events.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

// A new instance of the class constructed with the arguments; null with an exception pending
// (or none when the class is missing).
GcPtr<EventInstance> ConstructEvent(VM& vm, ClassTraits* eventClass, unsigned argc, Value* argv) {
  // Each link of the chain from class traits to instance traits to class object may be missing,
  // and a missing link gives an empty pointer without throwing anything.
  InstanceTraits* instances = eventClass ? eventClass->GetInstanceTraits() : nullptr;
  Class* classObject = instances ? instances->GetClass() : nullptr;
  GcPtr<EventInstance> out;
  if (!classObject) return out;
  Value made;
  classObject->Construct(made, argc, argv);
  // A throwing constructor leaves its exception pending for the caller, and the result stays
  // empty.
  if (vm.IsExceptionPending()) return out;
  // AsEvent gives null when the constructed value is not an event, so the result can be empty with
  // no exception pending.
  out.SetPtr(AsEvent(made));
  return out;
}

ClassTraits* ClassNamed(VM& vm, const char* name) {
  // The class is looked up in the front domain. A failed lookup's exception is cleared, so a
  // missing class only yields null and the factories that use it return an empty event quietly.
  Class* found = vm.GetClassTraits(vm.MakeConstString(name), vm.GetFrontDomain());
  if (vm.IsExceptionPending()) vm.ClearException();
  return found ? found->GetClassTraits() : nullptr;
}

bool ExtensionsEnabled(VM& vm) {
  // Only a MovieVM carries the extensions switch, so any other VM reports them off.
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  return movieVM && movieVM->IsExtensionsEnabled();
}

}  // namespace

GcPtr<EventInstance> CreateEventInstance(VM& vm, ASStringNode* type, bool bubbles, bool cancelable) {
  // These arguments follow EventInstance's (type, bubbles, cancelable) constructor; the extra
  // factories below append their own arguments after these three.
  Value args[3] = {Value(ASString(type)), Value(bubbles), Value(cancelable)};
  return ConstructEvent(vm, GetEventClassTraits(vm), 3, args);
}

GcPtr<EventInstance> EventDispatcherInstance::CreateIOErrorEvent(const char* text) {
  VM& vm = GetVM();
  // The fourth argument is the error text. A null text becomes the empty string so the constructor
  // always gets a String.
  Value args[4] = {Value(vm.MakeConstString("ioError")), Value(false), Value(false), Value(vm.MakeString(text ? text : ""))};
  return ConstructEvent(vm, ClassNamed(vm, "flash.events.IOErrorEvent"), 4, args);
}

GcPtr<EventInstance> EventDispatcherInstance::CreateProgressEvent(ASStringNode* type) {
  VM& vm = GetVM();
  Value args[3] = {Value(ASString(type)), Value(false), Value(false)};
  return ConstructEvent(vm, CachedEventClass(vm, MovieVM::Cache_ProgressEvent, kProgressEventType), 3, args);
}

GcPtr<EventInstance> CreateFocusEvent(VM& vm, ASStringNode* type, Object* related, uint32_t controller, bool shiftKey,
                                      uint32_t keyCode) {
  const bool extensions = ExtensionsEnabled(vm);
  // With extensions on, the extended focus class is used, because only its instance has a
  // controller index to receive.
  ClassTraits* focusClass = extensions ? CachedEventClass(vm, MovieVM::Cache_FocusEventEx, kFocusEventExType)
                                       : CachedEventClass(vm, MovieVM::Cache_FocusEvent, kFocusEventType);
  // Focus events are made bubbling and not cancelable. The key code slot starts undefined and is
  // then set as an unsigned integer.
  Value args[6] = {Value(ASString(type)), Value(true), Value(false), Value(related), Value(shiftKey), Value()};
  args[5].SetUInt32(keyCode);
  GcPtr<EventInstance> event = ConstructEvent(vm, focusClass, 6, args);
  // The controller is stored only when the made event is the extended instance. With extensions
  // off, or with an empty result, the controller argument is dropped.
  if (auto* ex = dynamic_cast<FocusEventExInstance*>(event.Get())) ex->ControllerIdx = controller;
  return event;
}

GcPtr<EventInstance> CreateMouseCursorEvent(VM& vm, const char* cursor, uint32_t mouseIndex) {
  GcPtr<EventInstance> event;
  ClassTraits* cursorClass = ClassNamed(vm, "calyxa.orl.MouseCursorEvent");
  // This is reached when the class is absent; ClassNamed has already cleared any lookup exception.
  if (!cursorClass) return event;
  Value args[3] = {Value(vm.MakeConstString("mouseCursorChange")), Value(false), Value(true)};
  event = ConstructEvent(vm, cursorClass, 3, args);
  // The cursor name and mouse index are written straight into the native fields after
  // construction, not passed as constructor arguments.
  if (auto* made = dynamic_cast<MouseCursorEventInstance*>(event.Get())) {
    made->Cursor = vm.MakeString(cursor ? cursor : "");
    made->MouseIdx = mouseIndex;
  }
  return event;
}

}  // namespace Calyxa::Orl::AS3
