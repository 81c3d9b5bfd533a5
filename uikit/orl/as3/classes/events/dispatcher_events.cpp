// The events that loaders, streams and sockets raise on themselves: "open" and "complete", an
// "ioError" with its text and the progress events. None of them travels a display chain.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace DispatcherEvents {

// A plain event of a builtin type at the target-phase listeners, when there are any.
void DispatchPlain(EventDispatcherInstance& self, unsigned builtin) {
  VM& vm = self.GetVM();
  ASStringNode* type = vm.GetBuiltin(builtin).GetNode();
  if (!self.HasListenerFor(type, false)) return;
  GcPtr<EventInstance> event;
  if (!EventDispatcherInstance::CreateEventObject(vm, event, type, false, false)) return;
  event->SetTarget(&self);
  self.InvokeListeners(event.Get(), false);
}

}  // namespace DispatcherEvents

void EventDispatcherInstance::DispatchOpenEvent() { DispatcherEvents::DispatchPlain(*this, BuiltinStrings::Str_open); }

void EventDispatcherInstance::DispatchCompleteEvent() {
  DispatcherEvents::DispatchPlain(*this, BuiltinStrings::Str_complete);
}

bool EventDispatcherInstance::CreateSimpleEvent(GcPtr<EventInstance>& out, const char* text) {
  VM& vm = GetVM();
  if (!MakeLibraryEvent(vm, kIOErrorEventType, vm.GetBuiltin(BuiltinStrings::Str_ioError).GetNode(), false, false, out)) {
    return false;
  }
  static_cast<TextEventInstance*>(out.Get())->SetText(vm.MakeString(text ? text : "").GetNode());
  return true;
}

bool EventDispatcherInstance::CreateProgressEvent(GcPtr<EventInstance>& out, ASStringNode* type) {
  return MakeLibraryEvent(GetVM(), kProgressEventType, type, false, false, out);
}

}  // namespace Calyxa::Orl::AS3
