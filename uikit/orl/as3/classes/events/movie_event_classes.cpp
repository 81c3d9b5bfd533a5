// The instances and class records of MouseEvent, ProgressEvent, TextEvent, ErrorEvent,
// IOErrorEvent and TimerEvent.

#include "uikit/orl/as3/classes/events/movie_event_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// The class of an event's copy: the library class of that record.
ClassTraits* LibraryClass(const EventInstance& event, const ClassTypeRecord& type) {
  return event.GetVM().GetClassTraitsForType(type);
}

// Runs Event's clone and gives the copy's fields of class T to `copy`; false as Clone.
template <typename T, typename CopyFields>
bool CloneWith(EventInstance& self, GcPtr<EventInstance>& out, CopyFields copyFields) {
  if (!self.EventInstance::Clone(out)) return false;
  if (auto* copy = dynamic_cast<T*>(out.Get())) copyFields(*copy);
  return true;
}

}  // namespace

bool MakeLibraryEvent(VM& vm, const ClassTypeRecord& type, ASStringNode* name, bool bubbles, bool cancelable,
                      GcPtr<EventInstance>& out) {
  out.Reset();
  ClassTraits* traits = vm.GetClassTraitsForType(type);
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  if (!instances) {
    if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1065));
    return false;
  }
  Value made;
  instances->MakeInstance(made);
  EventInstance* event = vm.IsExceptionPending() ? nullptr : AsEvent(made);
  if (!event) return false;
  event->SetType(name);
  event->SetBubbles(bubbles);
  event->SetCancelable(cancelable);
  out.SetPtr(event);
  return true;
}

// ---- MouseEvent ----

void MouseEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventInstance::VisitChildren(collector, visit);
  RelatedObject.Visit(collector, visit);
}

void MouseEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  if (GetVM().IsExceptionPending()) return;
  if (argc < 2) SetBubbles(true);
  double n = 0;
  if (argc > 3 && argv[3].ToNumber(n)) LocalX = n;
  if (argc > 4 && argv[4].ToNumber(n)) LocalY = n;
  if (argc > 5 && argv[5].IsObject()) RelatedObject.SetPtr(argv[5].GetObject());
  CtrlKey = argc > 6 && argv[6].ToBoolean();
  AltKey = argc > 7 && argv[7].ToBoolean();
  ShiftKey = argc > 8 && argv[8].ToBoolean();
  ButtonDown = argc > 9 && argv[9].ToBoolean();
  int32_t delta = 0;
  if (argc > 10 && argv[10].ToInt32(delta)) Delta = delta;
}

ClassTraits* MouseEventInstance::GetEventClass() const { return LibraryClass(*this, kMouseEventType); }

bool MouseEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneWith<MouseEventInstance>(*this, out, [this](MouseEventInstance& copy) {
    copy.LocalX = LocalX, copy.LocalY = LocalY, copy.StageX = StageX, copy.StageY = StageY;
    copy.RelatedObject.SetPtr(RelatedObject.Get());
    copy.CtrlKey = CtrlKey, copy.AltKey = AltKey, copy.ShiftKey = ShiftKey, copy.ButtonDown = ButtonDown;
    copy.Delta = Delta;
  });
}

// ---- ProgressEvent ----

void ProgressEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  double n = 0;
  if (argc > 3 && argv[3].ToNumber(n)) BytesLoaded = n;
  if (argc > 4 && argv[4].ToNumber(n)) BytesTotal = n;
}

ClassTraits* ProgressEventInstance::GetEventClass() const { return LibraryClass(*this, kProgressEventType); }

bool ProgressEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneWith<ProgressEventInstance>(*this, out, [this](ProgressEventInstance& copy) {
    copy.BytesLoaded = BytesLoaded;
    copy.BytesTotal = BytesTotal;
  });
}

// ---- TextEvent, ErrorEvent, IOErrorEvent ----

TextEventInstance::TextEventInstance(InstanceTraits* traits) : EventInstance(traits) {
  text_ = traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty).GetNode();
  text_->AddRef();
}

TextEventInstance::~TextEventInstance() { text_->Release(); }

void TextEventInstance::SetText(ASStringNode* text) {
  text->AddRef();
  text_->Release();
  text_ = text;
}

void TextEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  VM& vm = GetVM();
  if (vm.IsExceptionPending()) return;
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (argc > 3 && !argv[3].ToString(text)) return;
  SetText(text.GetNode());
  int32_t id = 0;
  if (argc > 4 && argv[4].ToInt32(id)) ErrorId = id;
}

ClassTraits* TextEventInstance::GetEventClass() const { return LibraryClass(*this, kTextEventType); }
ClassTraits* ErrorEventInstance::GetEventClass() const { return LibraryClass(*this, kErrorEventType); }
ClassTraits* IOErrorEventInstance::GetEventClass() const { return LibraryClass(*this, kIOErrorEventType); }

bool TextEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneWith<TextEventInstance>(*this, out, [this](TextEventInstance& copy) {
    copy.SetText(text_);
    copy.ErrorId = ErrorId;
  });
}

// ---- TimerEvent ----

ClassTraits* TimerEventInstance::GetEventClass() const { return LibraryClass(*this, kTimerEventType); }

namespace {

constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kObjectResult[1] = {&kObjectType};

// The receiver of a getter: TypeError 1034 for any other.
template <typename T>
T* EventThis(VM& vm, const Value& thisValue) {
  EventInstance* event = AsEvent(thisValue);
  auto* self = event ? dynamic_cast<T*>(event) : nullptr;
  if (!self) vm.ThrowTypeError(VM::Error(vm, 1034));
  return self;
}

template <typename T, double T::*Field>
void NumberGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (T* e = EventThis<T>(vm, thisValue)) result.SetNumber(e->*Field);
}

template <bool MouseEventInstance::*Field>
void MouseFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventThis<MouseEventInstance>(vm, thisValue)) result.SetBool(e->*Field);
}

void MouseRelated(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventThis<MouseEventInstance>(vm, thisValue)) result.AssignObject(e->RelatedObject.Get());
}

void MouseDelta(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventThis<MouseEventInstance>(vm, thisValue)) result.SetSInt32(e->Delta);
}

void TextGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventThis<TextEventInstance>(vm, thisValue)) result.AssignString(e->GetText());
}

void ErrorIdGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventThis<TextEventInstance>(vm, thisValue)) result.SetSInt32(e->ErrorId);
}

const MethodThunkEntry kMouseEventMethods[] = {
    {&MouseFlag<&MouseEventInstance::AltKey>, kBooleanResult, "altKey", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::ButtonDown>, kBooleanResult, "buttonDown", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::CtrlKey>, kBooleanResult, "ctrlKey", nullptr, kGetter, nullptr},
    {&MouseDelta, kIntResult, "delta", nullptr, kGetter, nullptr},
    {&NumberGetter<MouseEventInstance, &MouseEventInstance::LocalX>, kNumberResult, "localX", nullptr, kGetter, nullptr},
    {&NumberGetter<MouseEventInstance, &MouseEventInstance::LocalY>, kNumberResult, "localY", nullptr, kGetter, nullptr},
    {&MouseRelated, kObjectResult, "relatedObject", nullptr, kGetter, nullptr},
    {&MouseFlag<&MouseEventInstance::ShiftKey>, kBooleanResult, "shiftKey", nullptr, kGetter, nullptr},
    {&NumberGetter<MouseEventInstance, &MouseEventInstance::StageX>, kNumberResult, "stageX", nullptr, kGetter, nullptr},
    {&NumberGetter<MouseEventInstance, &MouseEventInstance::StageY>, kNumberResult, "stageY", nullptr, kGetter, nullptr},
};

const MethodThunkEntry kProgressEventMethods[] = {
    {&NumberGetter<ProgressEventInstance, &ProgressEventInstance::BytesLoaded>, kNumberResult, "bytesLoaded", nullptr, kGetter,
     nullptr},
    {&NumberGetter<ProgressEventInstance, &ProgressEventInstance::BytesTotal>, kNumberResult, "bytesTotal", nullptr, kGetter,
     nullptr},
};
const MethodThunkEntry kTextEventMethods[] = {{&TextGetter, kStringResult, "text", nullptr, kGetter, nullptr}};
const MethodThunkEntry kErrorEventMethods[] = {{&ErrorIdGetter, kIntResult, "errorID", nullptr, kGetter, nullptr}};

constexpr StringConstant kMouseEventConstants[] = {
    {"CLICK", "click"},
    {"CONTEXT_MENU", "contextMenu"},
    {"DOUBLE_CLICK", "doubleClick"},
    {"MIDDLE_CLICK", "middleClick"},
    {"MIDDLE_MOUSE_DOWN", "middleMouseDown"},
    {"MIDDLE_MOUSE_UP", "middleMouseUp"},
    {"MOUSE_DOWN", "mouseDown"},
    {"MOUSE_MOVE", "mouseMove"},
    {"MOUSE_OUT", "mouseOut"},
    {"MOUSE_OVER", "mouseOver"},
    {"MOUSE_UP", "mouseUp"},
    {"MOUSE_WHEEL", "mouseWheel"},
    {"RIGHT_CLICK", "rightClick"},
    {"RIGHT_MOUSE_DOWN", "rightMouseDown"},
    {"RIGHT_MOUSE_UP", "rightMouseUp"},
    {"ROLL_OUT", "rollOut"},
    {"ROLL_OVER", "rollOver"},
};
constexpr StringConstant kProgressEventConstants[] = {{"PROGRESS", "progress"}, {"SOCKET_DATA", "socketData"}};
constexpr StringConstant kTextEventConstants[] = {{"LINK", "link"}, {"TEXT_INPUT", "textInput"}};
constexpr StringConstant kErrorEventConstants[] = {{"ERROR", "error"}};
constexpr StringConstant kIOErrorEventConstants[] = {{"IO_ERROR", "ioError"}};
constexpr StringConstant kTimerEventConstants[] = {{"TIMER", "timer"}, {"TIMER_COMPLETE", "timerComplete"}};

using MouseEventClass = ConstantsClass<kMouseEventConstants, std::size(kMouseEventConstants)>;
using ProgressEventClass = ConstantsClass<kProgressEventConstants, std::size(kProgressEventConstants)>;
using TextEventClass = ConstantsClass<kTextEventConstants, std::size(kTextEventConstants)>;
using ErrorEventClass = ConstantsClass<kErrorEventConstants, std::size(kErrorEventConstants)>;
using IOErrorEventClass = ConstantsClass<kIOErrorEventConstants, std::size(kIOErrorEventConstants)>;
using TimerEventClass = ConstantsClass<kTimerEventConstants, std::size(kTimerEventConstants)>;
constexpr MouseEventClass::Members kMouseEventMembers;
constexpr ProgressEventClass::Members kProgressEventMembers;
constexpr TextEventClass::Members kTextEventMembers;
constexpr ErrorEventClass::Members kErrorEventMembers;
constexpr IOErrorEventClass::Members kIOErrorEventMembers;
constexpr TimerEventClass::Members kTimerEventMembers;

template <typename Instance, typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& EventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, ClassObject>(out, vm, Info, 0);
}

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;

}  // namespace

const ClassTypeRecord kMouseEventType = {kPlain, uint16_t(sizeof(MouseEventInstance)), 0,
                                         uint16_t(std::size(kMouseEventConstants)), uint16_t(std::size(kMouseEventMethods)), 0,
                                         "MouseEvent", kEventsPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kMouseEventClassInfo = {&kMouseEventType,
                                              &EventFactory<MouseEventInstance, MouseEventClass, kMouseEventClassInfo>,
                                              nullptr,
                                              kMouseEventMembers.entries,
                                              kMouseEventMethods,
                                              nullptr};

const ClassTypeRecord kProgressEventType = {kPlain, uint16_t(sizeof(ProgressEventInstance)), 0,
                                            uint16_t(std::size(kProgressEventConstants)),
                                            uint16_t(std::size(kProgressEventMethods)), 0, "ProgressEvent", kEventsPackage,
                                            &kEventType, kNoInterfaces};
const ClassInfoRecord kProgressEventClassInfo = {&kProgressEventType,
                                                 &EventFactory<ProgressEventInstance, ProgressEventClass, kProgressEventClassInfo>,
                                                 nullptr,
                                                 kProgressEventMembers.entries,
                                                 kProgressEventMethods,
                                                 nullptr};

const ClassTypeRecord kTextEventType = {kPlain, uint16_t(sizeof(TextEventInstance)), 0,
                                        uint16_t(std::size(kTextEventConstants)), uint16_t(std::size(kTextEventMethods)), 0,
                                        "TextEvent", kEventsPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kTextEventClassInfo = {&kTextEventType,
                                             &EventFactory<TextEventInstance, TextEventClass, kTextEventClassInfo>,
                                             nullptr,
                                             kTextEventMembers.entries,
                                             kTextEventMethods,
                                             nullptr};

const ClassTypeRecord kErrorEventType = {kPlain, uint16_t(sizeof(ErrorEventInstance)), 0,
                                         uint16_t(std::size(kErrorEventConstants)), uint16_t(std::size(kErrorEventMethods)), 0,
                                         "ErrorEvent", kEventsPackage, &kTextEventType, kNoInterfaces};
const ClassInfoRecord kErrorEventClassInfo = {&kErrorEventType,
                                              &EventFactory<ErrorEventInstance, ErrorEventClass, kErrorEventClassInfo>,
                                              nullptr,
                                              kErrorEventMembers.entries,
                                              kErrorEventMethods,
                                              nullptr};

const ClassTypeRecord kIOErrorEventType = {kPlain, uint16_t(sizeof(IOErrorEventInstance)), 0,
                                           uint16_t(std::size(kIOErrorEventConstants)), 0, 0, "IOErrorEvent", kEventsPackage,
                                           &kErrorEventType, kNoInterfaces};
const ClassInfoRecord kIOErrorEventClassInfo = {&kIOErrorEventType,
                                                &EventFactory<IOErrorEventInstance, IOErrorEventClass, kIOErrorEventClassInfo>,
                                                nullptr,
                                                kIOErrorEventMembers.entries,
                                                nullptr,
                                                nullptr};

const ClassTypeRecord kTimerEventType = {kPlain, uint16_t(sizeof(TimerEventInstance)), 0,
                                         uint16_t(std::size(kTimerEventConstants)), 0, 0, "TimerEvent", kEventsPackage,
                                         &kEventType, kNoInterfaces};
const ClassInfoRecord kTimerEventClassInfo = {&kTimerEventType,
                                              &EventFactory<TimerEventInstance, TimerEventClass, kTimerEventClassInfo>,
                                              nullptr,
                                              kTimerEventMembers.entries,
                                              nullptr,
                                              nullptr};

}  // namespace Calyxa::Orl::AS3
