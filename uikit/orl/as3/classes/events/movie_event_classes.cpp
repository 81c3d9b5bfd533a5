// What the event classes share (making an event of a class, the cached classes, the natives of
// event_member_thunks.h) and flash.events.MouseEvent.

#include "uikit/orl/as3/classes/events/movie_event_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"

#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

// ---- shared ----

bool MakeEventOfClass(VM& vm, ClassTraits* eventClass, ASStringNode* name, bool bubbles, bool cancelable,
                      GcPtr<EventInstance>& out) {
  out.Reset();
  InstanceTraits* instances = eventClass ? eventClass->GetInstanceTraits() : nullptr;
  // The output is cleared first, so every false return leaves the caller holding null rather than
  // an earlier event.
  if (!instances) {
    if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1065));
    return false;
  }
  Value made;
  instances->MakeInstance(made);
  // A pending exception from MakeInstance wins even when a value was made; AsEvent gives null when
  // the made object is no event, and the function then fails without raising anything of its own.
  EventInstance* event = vm.IsExceptionPending() ? nullptr : AsEvent(made);
  if (!event) return false;
  // Type and flags are set directly and no script constructor runs, so the fields of a subclass
  // keep their defaults until the runtime fills them.
  event->SetType(name);
  event->SetBubbles(bubbles);
  event->SetCancelable(cancelable);
  out.SetPtr(event);
  return true;
}

bool MakeLibraryEvent(VM& vm, const ClassTypeRecord& type, ASStringNode* name, bool bubbles, bool cancelable,
                      GcPtr<EventInstance>& out) {
  // The record is resolved to this VM's class; when it resolves to null, MakeEventOfClass takes
  // its ReferenceError path.
  return MakeEventOfClass(vm, vm.GetClassTraitsForType(type), name, bubbles, cancelable, out);
}

ClassTraits* CachedEventClass(VM& vm, MovieVM::CachedClass slot, const ClassTypeRecord& type) {
  // Only a MovieVM keeps cached classes; another kind of VM, or an empty slot, falls back to the
  // lookup by record.
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) {
    if (ClassTraits* cached = movieVM->GetCachedClass(slot)) return cached;
  }
  return vm.GetClassTraitsForType(type);
}

namespace EventThunks {

void CloneThunk(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  EventInstance* event = This<EventInstance>(vm, self);
  GcPtr<EventInstance> copy;
  // The result is left untouched when self is no event or the clone fails.
  if (event && event->Clone(copy)) result.AssignObject(copy.Get());
}

void PrintWith(VM& vm, const Value& self, Value& result, const char* className, std::initializer_list<const char*> names) {
  EventInstance* event = This<EventInstance>(vm, self);
  if (!event) return;
  // At most 24 names are kept; any past that are skipped by the bound check below.
  Value list[24];
  unsigned count = 0;
  for (const char* name : names) {
    if (count < std::size(list)) list[count++] = Value(vm.MakeConstString(name));
  }
  // The text starts as the built-in empty string, and the result is assigned only when
  // FormatToString succeeds.
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (event->FormatToString(text, Value(vm.MakeConstString(className)), count, list)) result.AssignString(text);
}

bool IsInteractiveObject(const Value& v) {
  // A non-object or null object is never interactive; the class is looked up in the object's own
  // VM, and a VM without that class gives false.
  if (!v.IsObject() || !v.GetObject()) return false;
  VM& vm = v.GetObject()->GetVM();
  ClassTraits* interactive = vm.GetClassTraitsForType(kInteractiveObjectType);
  return interactive && vm.IsOfType(v, interactive);
}

void LogNotImplemented(VM& vm, const char* text) {
  VMOutput* output = vm.GetOutput();
  if (!output) return;
  // The warning goes to the VM's output and is dropped when there is none.
  output->Output(VMOutput::Kind_Warning, (std::string("The method ") + text + " is not implemented\n").c_str());
}

}  // namespace EventThunks

// ---- MouseEvent ----

void MouseEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  // The base's references are reported first, then the related object, so the collector sees every
  // object this event keeps alive.
  EventInstance::VisitChildren(collector, visit);
  RelatedObject.Visit(collector, visit);
}

void MouseEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  // A mouse event bubbles unless told otherwise.
  if (argc < 2) SetBubbles(true);
  // With no arguments, every field keeps its default and only the base's type and the bubbling
  // above apply.
  if (argc == 0) return;
  double n = 0;
  // Pixels are stored as twips: an argument of 1.5 becomes 30. When the conversion fails, the
  // field keeps its earlier value.
  if (argc >= 4 && argv[3].ToNumber(n)) LocalX = n * 20;
  if (argc >= 5 && argv[4].ToNumber(n)) LocalY = n * 20;
  if (argc >= 6) {
    // Reset first, so a sixth argument that is not an interactive object leaves the field null.
    RelatedObject.Reset();
    if (EventThunks::IsInteractiveObject(argv[5])) RelatedObject.SetPtr(argv[5].GetObject());
  }
  if (argc >= 7) CtrlKey = argv[6].ToBoolean() ? 1 : 0;
  if (argc >= 8) AltKey = argv[7].ToBoolean() ? 1 : 0;
  if (argc >= 9) ShiftKey = argv[8].ToBoolean() ? 1 : 0;
  // Only bit 0 is touched; the other bits of Buttons are kept.
  if (argc >= 10) Buttons = argv[9].ToBoolean() ? (Buttons | 1u) : (Buttons & ~1u);
  int32_t delta = 0;
  // Delta is assigned only when the eleventh argument converts to an int.
  if (argc >= 11 && argv[10].ToInt32(delta)) Delta = delta;
}

ClassTraits* MouseEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_MouseEvent, kMouseEventType);
}

bool MouseEventInstance::Clone(GcPtr<EventInstance>& out) {
  // CloneThen runs Event's clone, then copies these fields only when the copy is a
  // MouseEventInstance; the copy refers to the same related object.
  return CloneThen<MouseEventInstance, EventInstance>(*this, out, [this](MouseEventInstance& copy) {
    copy.AltKey = AltKey, copy.CtrlKey = CtrlKey, copy.ShiftKey = ShiftKey;
    copy.Delta = Delta;
    copy.LocalX = LocalX, copy.LocalY = LocalY;
    copy.Buttons = Buttons;
    copy.RelatedObject.SetPtr(RelatedObject.Get());
  });
}

double MouseEventInstance::StagePoint(int axis) const {
  Object* target = GetTarget();
  // A target that is not a display object gives 0 on both axes.
  if (!target || !DisplayObjectInstance::IsDisplayKind(DisplayObjectInstance::KindOf(target))) return 0;
  DisplayObject* object = static_cast<DisplayObjectInstance*>(target)->GetDisplayObject();
  Render::Matrix2x4 m;
  m.SetIdentity();
  // Without a display object the identity matrix stays, so the point is the local one converted to
  // pixels.
  if (object) object->GetWorldMatrix(&m);
  const float x = float(LocalX), y = float(LocalY);
  const float twipsToPixels = 0.05f;
  // Row `axis` of the world matrix applied to (x, y) plus its translation in column 3, then twips
  // to pixels. With the identity matrix and LocalX 200, stageX is 200 * 0.05 = 10.
  const float v = (m.M[axis][0] * x + m.M[axis][1] * y + m.M[axis][3]) * twipsToPixels;
  return double(v);
}

namespace {

using namespace EventThunks;

void MouseButtonDownGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // buttonDown reads bit 0 of Buttons only.
  if (auto* e = This<MouseEventInstance>(vm, self)) result.SetBool((e->Buttons & 1u) != 0);
}
void MouseButtonDownSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  if (auto* e = This<MouseEventInstance>(vm, self)) e->Buttons = argv[0].ToBoolean() ? (e->Buttons | 1u) : (e->Buttons & ~1u);
}
void MouseClickCount(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // For a MouseEvent self, clickCount logs the warning and always reads 0.
  if (!This<MouseEventInstance>(vm, self)) return;
  LogNotImplemented(vm, "MouseEvent::clickCountGet()");
  result.SetSInt32(0);
}
template <double MouseEventInstance::*F>
void MouseLocalGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // Reads convert twips to pixels, and the setter below converts back. Setting 3 stores 60, which
  // reads as 3 again.
  if (auto* e = This<MouseEventInstance>(vm, self)) result.SetNumber(e->*F * 0.05);
}
template <double MouseEventInstance::*F>
void MouseLocalSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  if (auto* e = This<MouseEventInstance>(vm, self)) e->*F = argv[0].AsNumber() * 20;
}
void MouseRelatedSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // Any object is accepted here, with no interactive check as in the constructor; a non-object
  // argument stores null.
  if (auto* e = This<MouseEventInstance>(vm, self)) e->RelatedObject.SetPtr(argv[0].IsObject() ? argv[0].GetObject() : nullptr);
}
template <int Axis>
void MouseStageGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // Axis 0 selects stageX; any other value selects stageY.
  if (auto* e = This<MouseEventInstance>(vm, self)) result.SetNumber(Axis == 0 ? e->GetStageX() : e->GetStageY());
}
void MouseToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // The order of the names is the order of the fields in the printed text; each field is looked up
  // on the event by its name.
  PrintWith(vm, self, result, "MouseEvent",
            {"type", "bubbles", "cancelable", "eventPhase", "localX", "localY", "stageX", "stageY", "relatedObject", "ctrlKey",
             "altKey", "shiftKey", "delta"});
}
void MouseUpdateAfterEvent(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) {
  if (This<MouseEventInstance>(vm, self)) LogNotImplemented(vm, "MouseEvent::updateAfterEvent()");
}

using MouseE = MouseEventInstance;
// The type list used by both relatedObject accessors.
const ClassTypeRecord* const kInteractiveType1[2] = {&kInteractiveObjectType, &kInteractiveObjectType};

// commandKey, controlKey and ctrlKey are all bound to CtrlKey, so setting any one of them changes
// what all three read. A getter and a setter share a name to form one property.
const MethodThunkEntry kMouseEventMethods[] = {
    {&FlagGet<MouseE, &MouseE::AltKey>, kBooleanType1, "altKey", nullptr, kGetter, nullptr},
    {&FlagSet<MouseE, &MouseE::AltKey>, kBooleanType1, "altKey", nullptr, kSetter, nullptr},
    {&MouseButtonDownGet, kBooleanType1, "buttonDown", nullptr, kGetter, nullptr},
    {&MouseButtonDownSet, kBooleanType1, "buttonDown", nullptr, kSetter, nullptr},
    {&MouseClickCount, kIntType1, "clickCount", nullptr, kGetter, nullptr},
    {&FlagGet<MouseE, &MouseE::CtrlKey>, kBooleanType1, "commandKey", nullptr, kGetter, nullptr},
    {&FlagSet<MouseE, &MouseE::CtrlKey>, kBooleanType1, "commandKey", nullptr, kSetter, nullptr},
    {&FlagGet<MouseE, &MouseE::CtrlKey>, kBooleanType1, "controlKey", nullptr, kGetter, nullptr},
    {&FlagSet<MouseE, &MouseE::CtrlKey>, kBooleanType1, "controlKey", nullptr, kSetter, nullptr},
    {&FlagGet<MouseE, &MouseE::CtrlKey>, kBooleanType1, "ctrlKey", nullptr, kGetter, nullptr},
    {&FlagSet<MouseE, &MouseE::CtrlKey>, kBooleanType1, "ctrlKey", nullptr, kSetter, nullptr},
    {&IntGet<MouseE, &MouseE::Delta>, kIntType1, "delta", nullptr, kGetter, nullptr},
    {&IntSet<MouseE, &MouseE::Delta>, kIntType1, "delta", nullptr, kSetter, nullptr},
    {&MouseLocalGet<&MouseE::LocalX>, kNumberType1, "localX", nullptr, kGetter, nullptr},
    {&MouseLocalSet<&MouseE::LocalX>, kNumberType1, "localX", nullptr, kSetter, nullptr},
    {&MouseLocalGet<&MouseE::LocalY>, kNumberType1, "localY", nullptr, kGetter, nullptr},
    {&MouseLocalSet<&MouseE::LocalY>, kNumberType1, "localY", nullptr, kSetter, nullptr},
    {&ObjectGet<MouseE, &MouseE::RelatedObject>, kInteractiveType1, "relatedObject", nullptr, kGetter, nullptr},
    {&MouseRelatedSet, kInteractiveType1, "relatedObject", nullptr, kSetter, nullptr},
    {&FlagGet<MouseE, &MouseE::ShiftKey>, kBooleanType1, "shiftKey", nullptr, kGetter, nullptr},
    {&FlagSet<MouseE, &MouseE::ShiftKey>, kBooleanType1, "shiftKey", nullptr, kSetter, nullptr},
    {&MouseStageGet<0>, kNumberType1, "stageX", nullptr, kGetter, nullptr},
    {&MouseStageGet<1>, kNumberType1, "stageY", nullptr, kGetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&MouseToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
    {&MouseUpdateAfterEvent, kUntypedArgs, "updateAfterEvent", nullptr, kNoArgs, nullptr},
};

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
using MouseEventClass = ConstantsClass<kMouseEventConstants, std::size(kMouseEventConstants)>;
// The constant members are built at compile time from the table above.
constexpr MouseEventClass::Members kMouseEventMembers;

}  // namespace

// The instance size and both counts come from the class and the tables, so a new entry in either
// table updates the record with it.
const ClassTypeRecord kMouseEventType = EventTypeRecord("MouseEvent", &kEventType, sizeof(MouseEventInstance),
                                                        std::size(kMouseEventConstants), std::size(kMouseEventMethods));
// Ties the record, the factory, the constants and the methods into the one class entry that the
// package table registers.
const ClassInfoRecord kMouseEventClassInfo = {&kMouseEventType,
                                              &EventThunks::Factory<MouseEventInstance, MouseEventClass, kMouseEventClassInfo>,
                                              nullptr,
                                              kMouseEventMembers.entries,
                                              kMouseEventMethods,
                                              nullptr};

// One class in this group; the count follows the list.
const ClassInfoRecord* const kMouseEventClassList[] = {&kMouseEventClassInfo};
const size_t kMouseEventClassCount = std::size(kMouseEventClassList);

}  // namespace Calyxa::Orl::AS3
