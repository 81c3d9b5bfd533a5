// The thunks and class records of flash.events: EventDispatcher's five methods, the event
// classes' fields, constructors and type constants.

#include "uikit/orl/as3/classes/events/event_classes.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr char kPackage[] = "flash.events";
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);

// ---- EventDispatcher ----

void AddEventListener(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<EventDispatcherInstance>(vm, thisValue);
  ASString type = vm.GetBuiltin(0);
  if (!self || !StringArgument(vm, argc, argv, 0, type)) return;
  if (argc < 2 || argv[1].IsNullObject() || argv[1].IsUndefined()) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  int32_t priority = 0;
  if (argc > 3 && !argv[3].ToInt32(priority)) return;
  self->AddListener(type.GetNode(), argv[1], argc > 2 && argv[2].ToBoolean(), priority, argc > 4 && argv[4].ToBoolean());
}

void RemoveEventListener(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<EventDispatcherInstance>(vm, thisValue);
  ASString type = vm.GetBuiltin(0);
  if (!self || !StringArgument(vm, argc, argv, 0, type) || argc < 2) return;
  self->RemoveListener(type.GetNode(), argv[1], argc > 2 && argv[2].ToBoolean());
}

void HasEventListener(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  auto* self = NativeThis<EventDispatcherInstance>(vm, thisValue);
  ASString type = vm.GetBuiltin(0);
  if (!self || !StringArgument(vm, argc, argv, 0, type)) return;
  result.SetBool(self->HasListenerFor(type.GetNode(), false) || self->HasListenerFor(type.GetNode(), true));
}

void DispatchEvent(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  auto* self = NativeThis<EventDispatcherInstance>(vm, thisValue);
  if (!self) return;
  if (argc == 0 || !AsEvent(argv[0])) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  result.SetBool(self->Dispatch(argv[0], self->GetDisplayObjectForEvents()));
}

const ClassTypeRecord* const kListenerArgs[6] = {nullptr, &kStringType, &kFunctionType, &kBooleanType, &kIntType, &kBooleanType};
const ClassTypeRecord* const kRemoveArgs[4] = {nullptr, &kStringType, &kFunctionType, &kBooleanType};
const ClassTypeRecord* const kTypeQueryArgs[2] = {&kBooleanType, &kStringType};
const ClassTypeRecord* const kDispatchArgs[2] = {&kBooleanType, &kEventType};
const DefaultValueRef kListenerDefaults[] = {{DefaultValueRef::Kind_False, 0}, {DefaultValueRef::Kind_Int, 0},
                                             {DefaultValueRef::Kind_False, 0}};
const DefaultValueRef kCaptureDefault[] = {{DefaultValueRef::Kind_False, 0}};

const MethodThunkEntry kDispatcherMethods[] = {
    {&AddEventListener, kListenerArgs, "addEventListener", nullptr, PackMethod(0, 2, 5, false, 3), kListenerDefaults},
    {&RemoveEventListener, kRemoveArgs, "removeEventListener", nullptr, PackMethod(0, 2, 3, false, 1), kCaptureDefault},
    {&HasEventListener, kTypeQueryArgs, "hasEventListener", nullptr, PackMethod(0, 1, 1), nullptr},
    // willTrigger: this object's listeners, as the dispatch reaches no further.
    {&HasEventListener, kTypeQueryArgs, "willTrigger", nullptr, PackMethod(0, 1, 1), nullptr},
    {&DispatchEvent, kDispatchArgs, "dispatchEvent", nullptr, PackMethod(0, 1, 1), nullptr},
};

GcPtr<ClassTraits>& DispatcherFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventDispatcherInstance>>(out, vm, kEventDispatcherClassInfo, 0);
}

// ---- Event ----

void EventType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<EventInstance>(vm, thisValue)) result.AssignString(e->GetType());
}

template <uint8_t Flag>
void EventFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<EventInstance>(vm, thisValue)) result.SetBool(e->HasFlag(Flag));
}

void EventTarget(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* e = NativeThis<EventInstance>(vm, thisValue);
  if (!e) return;
  if (e->GetTarget().IsUndefined()) {
    result.SetNull();
  } else {
    result.Assign(e->GetTarget());
  }
}

void EventCurrentTarget(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* e = NativeThis<EventInstance>(vm, thisValue);
  if (!e) return;
  if (e->GetCurrentTarget().IsUndefined()) {
    result.SetNull();
  } else {
    result.Assign(e->GetCurrentTarget());
  }
}

void EventPhaseGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<EventInstance>(vm, thisValue)) result.SetUInt32(e->GetPhase());
}

void PreventDefault(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  auto* e = NativeThis<EventInstance>(vm, thisValue);
  if (e && e->HasFlag(EventInstance::Flag_Cancelable)) e->SetFlag(EventInstance::Flag_DefaultPrevented, true);
}

void StopPropagation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (auto* e = NativeThis<EventInstance>(vm, thisValue)) e->SetFlag(EventInstance::Flag_StopPropagation, true);
}

void StopImmediatePropagation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (auto* e = NativeThis<EventInstance>(vm, thisValue)) {
    e->SetFlag(EventInstance::Flag_StopPropagation, true);
    e->SetFlag(EventInstance::Flag_StopImmediate, true);
  }
}

void EventClone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<EventInstance>(vm, thisValue)) e->Clone(result);
}

void EventToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* e = NativeThis<EventInstance>(vm, thisValue);
  if (!e) return;
  String text;
  e->AppendText(text);
  text.AppendText("]");
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kUIntResult[1] = {&kUIntType};
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kEventResult[1] = {&kEventType};

const MethodThunkEntry kEventMethods[] = {
    {&EventType, kStringResult, "type", nullptr, kGetter, nullptr},
    {&EventFlag<EventInstance::Flag_Bubbles>, kBooleanResult, "bubbles", nullptr, kGetter, nullptr},
    {&EventFlag<EventInstance::Flag_Cancelable>, kBooleanResult, "cancelable", nullptr, kGetter, nullptr},
    {&EventTarget, kUntypedArgs, "target", nullptr, kGetter, nullptr},
    {&EventCurrentTarget, kUntypedArgs, "currentTarget", nullptr, kGetter, nullptr},
    {&EventPhaseGetter, kUIntResult, "eventPhase", nullptr, kGetter, nullptr},
    {&PreventDefault, kUntypedArgs, "preventDefault", nullptr, PackMethod(0, 0, 0), nullptr},
    {&EventFlag<EventInstance::Flag_DefaultPrevented>, kBooleanResult, "isDefaultPrevented", nullptr, PackMethod(0, 0, 0),
     nullptr},
    {&StopPropagation, kUntypedArgs, "stopPropagation", nullptr, PackMethod(0, 0, 0), nullptr},
    {&StopImmediatePropagation, kUntypedArgs, "stopImmediatePropagation", nullptr, PackMethod(0, 0, 0), nullptr},
    {&EventClone, kEventResult, "clone", nullptr, PackMethod(0, 0, 0), nullptr},
    {&EventToString, kStringResult, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

constexpr StringConstant kEventConstants[] = {
    {"ACTIVATE", "activate"},       {"ADDED", "added"},
    {"ADDED_TO_STAGE", "addedToStage"}, {"CHANGE", "change"},
    {"CLOSE", "close"},             {"COMPLETE", "complete"},
    {"DEACTIVATE", "deactivate"},   {"ENTER_FRAME", "enterFrame"},
    {"EXIT_FRAME", "exitFrame"},    {"FRAME_CONSTRUCTED", "frameConstructed"},
    {"INIT", "init"},               {"OPEN", "open"},
    {"REMOVED", "removed"},         {"REMOVED_FROM_STAGE", "removedFromStage"},
    {"RENDER", "render"},           {"RESIZE", "resize"},
    {"SCROLL", "scroll"},           {"UNLOAD", "unload"},
};
using EventClass = ConstantsClass<kEventConstants, std::size(kEventConstants)>;
constexpr EventClass::Members kEventMembers;

GcPtr<ClassTraits>& EventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventInstance>, EventClass>(out, vm, kEventClassInfo, 0);
}

// ---- MouseEvent ----

template <double MouseEventInstance::*Field>
void MouseNumber(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<MouseEventInstance>(vm, thisValue)) result.SetNumber(e->*Field);
}

template <bool MouseEventInstance::*Field>
void MouseFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<MouseEventInstance>(vm, thisValue)) result.SetBool(e->*Field);
}

void MouseRelated(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* e = NativeThis<MouseEventInstance>(vm, thisValue);
  if (!e) return;
  if (e->RelatedObject.IsUndefined()) {
    result.SetNull();
  } else {
    result.Assign(e->RelatedObject);
  }
}

void MouseDelta(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<MouseEventInstance>(vm, thisValue)) result.SetSInt32(e->Delta);
}

const MethodThunkEntry kMouseEventMethods[] = {
    {&MouseNumber<&MouseEventInstance::LocalX>, kNumberResult, "localX", nullptr, kGetter, nullptr},
    {&MouseNumber<&MouseEventInstance::LocalY>, kNumberResult, "localY", nullptr, kGetter, nullptr},
    {&MouseNumber<&MouseEventInstance::StageX>, kNumberResult, "stageX", nullptr, kGetter, nullptr},
    {&MouseNumber<&MouseEventInstance::StageY>, kNumberResult, "stageY", nullptr, kGetter, nullptr},
    {&MouseRelated, kUntypedArgs, "relatedObject", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::CtrlKey>, kBooleanResult, "ctrlKey", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::AltKey>, kBooleanResult, "altKey", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::ShiftKey>, kBooleanResult, "shiftKey", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::ButtonDown>, kBooleanResult, "buttonDown", nullptr, kGetter, nullptr},
    {&MouseDelta, kIntResult, "delta", nullptr, kGetter, nullptr},
};

constexpr StringConstant kMouseEventConstants[] = {
    {"CLICK", "click"},         {"DOUBLE_CLICK", "doubleClick"}, {"MOUSE_DOWN", "mouseDown"},
    {"MOUSE_MOVE", "mouseMove"}, {"MOUSE_OUT", "mouseOut"},       {"MOUSE_OVER", "mouseOver"},
    {"MOUSE_UP", "mouseUp"},     {"MOUSE_WHEEL", "mouseWheel"},   {"ROLL_OUT", "rollOut"},
    {"ROLL_OVER", "rollOver"},
};
using MouseEventClass = ConstantsClass<kMouseEventConstants, std::size(kMouseEventConstants)>;
constexpr MouseEventClass::Members kMouseEventMembers;

GcPtr<ClassTraits>& MouseEventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<MouseEventInstance>, MouseEventClass>(
      out, vm, kMouseEventClassInfo, 0);
}

// ---- TimerEvent ----

constexpr StringConstant kTimerEventConstants[] = {{"TIMER", "timer"}, {"TIMER_COMPLETE", "timerComplete"}};
using TimerEventClass = ConstantsClass<kTimerEventConstants, std::size(kTimerEventConstants)>;
constexpr TimerEventClass::Members kTimerEventMembers;

GcPtr<ClassTraits>& TimerEventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventInstance>, TimerEventClass>(out, vm,
                                                                                                    kTimerEventClassInfo, 0);
}

// ---- ProgressEvent ----

template <double ProgressEventInstance::*Field>
void ProgressNumber(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<ProgressEventInstance>(vm, thisValue)) result.SetNumber(e->*Field);
}

const MethodThunkEntry kProgressEventMethods[] = {
    {&ProgressNumber<&ProgressEventInstance::BytesLoaded>, kNumberResult, "bytesLoaded", nullptr, kGetter, nullptr},
    {&ProgressNumber<&ProgressEventInstance::BytesTotal>, kNumberResult, "bytesTotal", nullptr, kGetter, nullptr},
};

constexpr StringConstant kProgressEventConstants[] = {{"PROGRESS", "progress"}};
using ProgressEventClass = ConstantsClass<kProgressEventConstants, std::size(kProgressEventConstants)>;
constexpr ProgressEventClass::Members kProgressEventMembers;

GcPtr<ClassTraits>& ProgressEventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ProgressEventInstance>, ProgressEventClass>(
      out, vm, kProgressEventClassInfo, 0);
}

// ---- TextEvent, ErrorEvent, IOErrorEvent ----

void TextGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<TextEventInstance>(vm, thisValue)) result.AssignString(e->Text);
}

void ErrorIdGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = NativeThis<TextEventInstance>(vm, thisValue)) result.SetSInt32(e->ErrorId);
}

const MethodThunkEntry kTextEventMethods[] = {{&TextGetter, kStringResult, "text", nullptr, kGetter, nullptr}};
const MethodThunkEntry kErrorEventMethods[] = {{&ErrorIdGetter, kIntResult, "errorID", nullptr, kGetter, nullptr}};

constexpr StringConstant kTextEventConstants[] = {{"LINK", "link"}, {"TEXT_INPUT", "textInput"}};
using TextEventClass = ConstantsClass<kTextEventConstants, std::size(kTextEventConstants)>;
constexpr TextEventClass::Members kTextEventMembers;
constexpr StringConstant kErrorEventConstants[] = {{"ERROR", "error"}};
using ErrorEventClass = ConstantsClass<kErrorEventConstants, std::size(kErrorEventConstants)>;
constexpr ErrorEventClass::Members kErrorEventMembers;
constexpr StringConstant kIOErrorEventConstants[] = {{"IO_ERROR", "ioError"}};
using IOErrorEventClass = ConstantsClass<kIOErrorEventConstants, std::size(kIOErrorEventConstants)>;
constexpr IOErrorEventClass::Members kIOErrorEventMembers;

GcPtr<ClassTraits>& TextEventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TextEventInstance>, TextEventClass>(
      out, vm, kTextEventClassInfo, 0);
}
GcPtr<ClassTraits>& ErrorEventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TextEventInstance>, ErrorEventClass>(
      out, vm, kErrorEventClassInfo, 0);
}
GcPtr<ClassTraits>& IOErrorEventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TextEventInstance>, IOErrorEventClass>(
      out, vm, kIOErrorEventClassInfo, 0);
}

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;

template <size_t N>
constexpr uint16_t Count(const MethodThunkEntry (&)[N]) {
  return uint16_t(N);
}

}  // namespace

const ClassTypeRecord kEventDispatcherType = {kPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                              Count(kDispatcherMethods), 0, "EventDispatcher", kPackage, &kObjectType,
                                              kNoInterfaces};
const ClassInfoRecord kEventDispatcherClassInfo = {&kEventDispatcherType, &DispatcherFactory, nullptr, nullptr,
                                                   kDispatcherMethods, nullptr};

const ClassTypeRecord kEventType = {kPlain, uint16_t(sizeof(EventInstance)), 0, uint16_t(std::size(kEventConstants)),
                                    Count(kEventMethods), 0, "Event", kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kEventClassInfo = {&kEventType, &EventFactory, nullptr, kEventMembers.entries, kEventMethods, nullptr};

const ClassTypeRecord kMouseEventType = {kPlain, uint16_t(sizeof(MouseEventInstance)), 0,
                                         uint16_t(std::size(kMouseEventConstants)), Count(kMouseEventMethods), 0,
                                         "MouseEvent", kPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kMouseEventClassInfo = {&kMouseEventType, &MouseEventFactory, nullptr, kMouseEventMembers.entries,
                                              kMouseEventMethods, nullptr};

const ClassTypeRecord kTimerEventType = {kPlain, uint16_t(sizeof(EventInstance)), 0,
                                         uint16_t(std::size(kTimerEventConstants)), 0, 0, "TimerEvent", kPackage,
                                         &kEventType, kNoInterfaces};
const ClassInfoRecord kTimerEventClassInfo = {&kTimerEventType, &TimerEventFactory, nullptr, kTimerEventMembers.entries,
                                              nullptr, nullptr};

const ClassTypeRecord kProgressEventType = {kPlain, uint16_t(sizeof(ProgressEventInstance)), 0,
                                            uint16_t(std::size(kProgressEventConstants)), Count(kProgressEventMethods), 0,
                                            "ProgressEvent", kPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kProgressEventClassInfo = {&kProgressEventType, &ProgressEventFactory, nullptr,
                                                 kProgressEventMembers.entries, kProgressEventMethods, nullptr};

const ClassTypeRecord kTextEventType = {kPlain, uint16_t(sizeof(TextEventInstance)), 0,
                                        uint16_t(std::size(kTextEventConstants)), Count(kTextEventMethods), 0,
                                        "TextEvent", kPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kTextEventClassInfo = {&kTextEventType, &TextEventFactory, nullptr, kTextEventMembers.entries,
                                             kTextEventMethods, nullptr};

const ClassTypeRecord kErrorEventType = {kPlain, uint16_t(sizeof(TextEventInstance)), 0,
                                         uint16_t(std::size(kErrorEventConstants)), Count(kErrorEventMethods), 0,
                                         "ErrorEvent", kPackage, &kTextEventType, kNoInterfaces};
const ClassInfoRecord kErrorEventClassInfo = {&kErrorEventType, &ErrorEventFactory, nullptr, kErrorEventMembers.entries,
                                              kErrorEventMethods, nullptr};

const ClassTypeRecord kIOErrorEventType = {kPlain, uint16_t(sizeof(TextEventInstance)), 0,
                                           uint16_t(std::size(kIOErrorEventConstants)), 0, 0, "IOErrorEvent", kPackage,
                                           &kErrorEventType, kNoInterfaces};
const ClassInfoRecord kIOErrorEventClassInfo = {&kIOErrorEventType, &IOErrorEventFactory, nullptr,
                                                kIOErrorEventMembers.entries, nullptr, nullptr};

const ClassInfoRecord* const kEventClassList[] = {&kEventDispatcherClassInfo, &kEventClassInfo,      &kMouseEventClassInfo,
                                                  &kTimerEventClassInfo,      &kProgressEventClassInfo, &kTextEventClassInfo,
                                                  &kErrorEventClassInfo,      &kIOErrorEventClassInfo};
const size_t kEventClassCount = std::size(kEventClassList);

}  // namespace Calyxa::Orl::AS3
