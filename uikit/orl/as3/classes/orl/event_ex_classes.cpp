/*
 * Implements the native side of the kit's extended event classes. It covers per-instance state and
 * cloning for the controller-aware mouse and text events, a text-carrying base shared by the
 * cursor and input-method events, and the analog-stick event with its constructor arguments.
 * Script accessors reach these fields through small templated thunks; each thunk first uses
 * EventOf to check that the receiver is the expected instance type and throws a TypeError if not.
 * Each class is described by a method table, a constants class and a type record naming its
 * parent, and one shared Factory builds its traits from those records. MouseEventTypeFor and
 * SetMouseEventIndexes let the runtime pick the extended mouse class and fill in its indexes after
 * the event exists.
 */
#include "uikit/orl/as3/classes/orl/event_ex_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

// ---- instances ----

ClassTraits* MouseEventExInstance::GetEventClass() const { return GetVM().GetClassTraitsForType(kMouseEventExType); }

// Clones through MouseEventInstance first. If that fails, nothing is copied and false is returned.
bool MouseEventExInstance::Clone(GcPtr<EventInstance>& out) {
  if (!MouseEventInstance::Clone(out)) return false;
  // The dynamic_cast covers a base clone that produced some other class. In that case the indexes
  // are skipped, but the clone still counts as successful.
  if (auto* copy = dynamic_cast<MouseEventExInstance*>(out.Get())) {
    copy->MouseIdx = MouseIdx, copy->ButtonIdx = ButtonIdx, copy->NestingIdx = NestingIdx;
  }
  return true;
}

ClassTraits* TextEventExInstance::GetEventClass() const { return GetVM().GetClassTraitsForType(kTextEventExType); }

bool TextEventExInstance::Clone(GcPtr<EventInstance>& out) {
  if (!TextEventInstance::Clone(out)) return false;
  // Same pattern as the mouse variant, copying the controller and button indexes on top of
  // TextEventInstance's clone.
  if (auto* copy = dynamic_cast<TextEventExInstance*>(out.Get())) {
    copy->ControllerIdx = ControllerIdx, copy->ButtonIdx = ButtonIdx;
  }
  return true;
}

// text_ is never null. It starts on the VM's empty builtin string with a reference taken here, and
// the destructor gives that reference back.
TextFieldEventInstance::TextFieldEventInstance(InstanceTraits* traits) : EventInstance(traits) {
  text_ = traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty).GetNode();
  text_->AddRef();
}

TextFieldEventInstance::~TextFieldEventInstance() { text_->Release(); }

// The new node is AddRef'd before the old one is Released. This way, setting the node the event
// already holds never lets its count reach zero in between.
void TextFieldEventInstance::SetText(ASStringNode* text) {
  text->AddRef();
  text_->Release();
  text_ = text;
}

MouseCursorEventInstance::MouseCursorEventInstance(InstanceTraits* traits) : TextFieldEventInstance(traits) {
  // Events built natively, without the script constructor running, are cancelable.
  SetCancelable(true);
}

void MouseCursorEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  // The base constructor reads the cancelable flag from the third argument. With fewer than three
  // arguments it is forced back to true, so MouseCursorEvent("mouseCursorChange", true) is
  // cancelable, while an explicit third argument keeps whatever the base set.
  if (argc < 3) SetCancelable(true);
}

void GamePadAnalogEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  // If the base constructor threw, the stick fields are left at their defaults and the remaining
  // arguments are not read.
  if (GetVM().IsExceptionPending()) return;
  uint32_t u = 0;
  double d = 0;
  // Arguments 3 to 6 map to code, controllerIdx, xvalue and yvalue; a missing or unconvertible one
  // keeps its default. For ("gamePadAnalogChange", false, false, 5, 1, 0.5, -0.25) the event gets
  // Code 5, ControllerIdx 1, XValue 0.5 and YValue -0.25.
  if (argc > 3 && argv[3].ToUInt32(u)) Code = u;
  if (argc > 4 && argv[4].ToUInt32(u)) ControllerIdx = u;
  if (argc > 5 && argv[5].ToNumber(d)) XValue = d;
  if (argc > 6 && argv[6].ToNumber(d)) YValue = d;
}

ClassTraits* GamePadAnalogEventInstance::GetEventClass() const {
  return GetVM().GetClassTraitsForType(kGamePadAnalogEventType);
}

bool GamePadAnalogEventInstance::Clone(GcPtr<EventInstance>& out) {
  // Starts from EventInstance::Clone, so the copy has only the base Event fields. The four stick
  // fields are then added when the copy is a GamePadAnalogEventInstance.
  if (!EventInstance::Clone(out)) return false;
  if (auto* copy = dynamic_cast<GamePadAnalogEventInstance*>(out.Get())) {
    copy->Code = Code, copy->ControllerIdx = ControllerIdx, copy->XValue = XValue, copy->YValue = YValue;
  }
  return true;
}

// ExtensionsEnabled is read on each call, so the chosen class follows the switch at the moment an
// event is made.
const ClassTypeRecord& MouseEventTypeFor(VM& vm) { return ExtensionsEnabled(vm) ? kMouseEventExType : kMouseEventType; }

void SetMouseEventIndexes(EventInstance* event, uint32_t mouse, uint32_t button, uint32_t nesting) {
  // Null events and events that are not MouseEventExInstance are left untouched. Callers can
  // therefore pass whatever class MouseEventTypeFor produced without checking.
  if (auto* ex = event ? dynamic_cast<MouseEventExInstance*>(event) : nullptr) {
    ex->MouseIdx = mouse, ex->ButtonIdx = button, ex->NestingIdx = nesting;
  }
}

// ---- members ----

namespace EventExNatives {

using namespace OrlThunks;

template <typename T>
T* EventOf(VM& vm, const Value& thisValue) {
  EventInstance* event = AsEvent(thisValue);
  auto* self = event ? dynamic_cast<T*>(event) : nullptr;
  // Returns null after throwing TypeError 1034 when the receiver is not an event or not a T. Every
  // caller checks for null and stops, so the pending exception is the only effect.
  if (!self) vm.ThrowTypeError(VM::Error(vm, 1034));
  return self;
}

// The member pointer is a template argument, so each field gets its own getter and setter
// function, whose addresses the tables below store.
template <typename T, uint32_t T::*Field>
void UIntGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (T* e = EventOf<T>(vm, thisValue)) result.SetUInt32(e->*Field);
}
template <typename T, uint32_t T::*Field>
void UIntSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  T* e = EventOf<T>(vm, thisValue);
  uint32_t u = 0;
  // A setter called with no argument, or with one that ToUInt32 rejects, leaves the field
  // unchanged.
  if (e && argc && argv[0].ToUInt32(u)) e->*Field = u;
}
// Fixed to GamePadAnalogEventInstance, whose XValue and YValue are the only number-typed accessors
// in this file.
template <double GamePadAnalogEventInstance::*Field>
void NumberGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventOf<GamePadAnalogEventInstance>(vm, thisValue)) result.SetNumber(e->*Field);
}
template <double GamePadAnalogEventInstance::*Field>
void NumberSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* e = EventOf<GamePadAnalogEventInstance>(vm, thisValue);
  double d = 0;
  if (e && argc && argv[0].ToNumber(d)) e->*Field = d;
}

void TextGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* e = EventOf<TextFieldEventInstance>(vm, thisValue)) result.AssignString(e->GetText());
}
void TextSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* e = EventOf<TextFieldEventInstance>(vm, thisValue);
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  // text matters only when ToString succeeds. SetText then takes its own reference to the node, so
  // the local ASString can be destroyed afterwards.
  if (e && argc && argv[0].ToString(text)) e->SetText(text.GetNode());
}

// The Event format with the stick's fields after Event's own.
void GamePadToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* e = EventOf<GamePadAnalogEventInstance>(vm, thisValue);
  if (!e) return;
  // These names are passed in this order to FormatToString along with the class name: Event's own
  // four first, then the stick's four.
  static const char* const kFields[] = {"type", "bubbles", "cancelable", "eventPhase", "code", "controllerIdx", "xvalue", "yvalue"};
  Value names[std::size(kFields)];
  for (size_t i = 0; i < std::size(kFields); ++i) names[i] = Value(vm.MakeConstString(kFields[i]));
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  // If formatting fails, result is not assigned and keeps whatever it already held.
  if (e->FormatToString(text, Value(vm.MakeConstString("GamePadAnalogEvent")), unsigned(std::size(kFields)), names)) {
    result.AssignString(text);
  }
}

// Expands to two entries, a getter and a setter under one script name, both typed kUInt and bound
// to the same field.
#define UINT_FIELD(T, F, name)                                           \
  {&UIntGet<T, &T::F>, kUInt, name, nullptr, kGet, nullptr}, {          \
    &UIntSet<T, &T::F>, kUInt, name, nullptr, kSet, nullptr              \
  }

const MethodThunkEntry kMouseExMethods[] = {
    UINT_FIELD(MouseEventExInstance, ButtonIdx, "buttonIdx"),
    UINT_FIELD(MouseEventExInstance, MouseIdx, "mouseIdx"),
    UINT_FIELD(MouseEventExInstance, NestingIdx, "nestingIdx"),
};
const MethodThunkEntry kTextExMethods[] = {
    UINT_FIELD(TextEventExInstance, ButtonIdx, "buttonIdx"),
    UINT_FIELD(TextEventExInstance, ControllerIdx, "controllerIdx"),
};
// cursor reads and writes TextFieldEventInstance's shared text node, and mouseIdx is the index
// that class declares.
const MethodThunkEntry kCursorMethods[] = {
    {&TextGet, kString, "cursor", nullptr, kGet, nullptr},
    {&TextSet, kString, "cursor", nullptr, kSet, nullptr},
    UINT_FIELD(TextFieldEventInstance, MouseIdx, "mouseIdx"),
};
// message is that same text node under another name; IMEEventEx exposes no index accessor.
const MethodThunkEntry kIMEMethods[] = {
    {&TextGet, kString, "message", nullptr, kGet, nullptr},
    {&TextSet, kString, "message", nullptr, kSet, nullptr},
};
// toString takes no arguments, so its type list holds only the String result.
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const MethodThunkEntry kGamePadMethods[] = {
    UINT_FIELD(GamePadAnalogEventInstance, Code, "code"),
    UINT_FIELD(GamePadAnalogEventInstance, ControllerIdx, "controllerIdx"),
    {&GamePadToString, kStringResult, "toString", nullptr, Call(0, 0), nullptr},
    {&NumberGet<&GamePadAnalogEventInstance::XValue>, kNumber, "xvalue", nullptr, kGet, nullptr},
    {&NumberSet<&GamePadAnalogEventInstance::XValue>, kNumber, "xvalue", nullptr, kSet, nullptr},
    {&NumberGet<&GamePadAnalogEventInstance::YValue>, kNumber, "yvalue", nullptr, kGet, nullptr},
    {&NumberSet<&GamePadAnalogEventInstance::YValue>, kNumber, "yvalue", nullptr, kSet, nullptr},
};
#undef UINT_FIELD

// The values the UIntConstantsClass stores for MouseEventEx's button constants, in slot order.
constexpr uint32_t kButtons[] = {0, 1, 2};
// The offsets step by 4 bytes, one 32-bit uint each, and line up with kButtons in order:
// LEFT_BUTTON reads 0, RIGHT_BUTTON 1 and MIDDLE_BUTTON 2.
const MemberSlotEntry kMouseExMembers[] = {
    {"LEFT_BUTTON", nullptr, PackMember(kConstantsOffset, Storage_UInt, true)},
    {"RIGHT_BUTTON", nullptr, PackMember(kConstantsOffset + 4, Storage_UInt, true)},
    {"MIDDLE_BUTTON", nullptr, PackMember(kConstantsOffset + 8, Storage_UInt, true)},
};
using MouseExClass = UIntConstantsClass<kButtons, std::size(kButtons)>;

// Each pair is a script constant name and the event type string it holds. The ConstantsClass
// aliases below turn these arrays into class objects and member tables.
constexpr StringConstant kTextExConstants[] = {{"LINK_MOUSE_OUT", "linkMouseOut"}, {"LINK_MOUSE_OVER", "linkMouseOver"}};
constexpr StringConstant kCursorConstants[] = {{"CURSOR_CHANGE", "mouseCursorChange"}};
constexpr StringConstant kGamePadConstants[] = {{"CHANGE", "gamePadAnalogChange"}};
constexpr StringConstant kIMEConstants[] = {
    {"DISPLAY_STATUS_WINDOW", "DisplayStatusWindow"},
    {"REMOVE_STATUS_WINDOW", "RemoveStatusWindow"},
    {"SET_CONVERSION_STATUS", "SetConversionStatus"},
    {"SET_CURRENT_INPUT_LANGUAGE", "SetCurrentInputLanguage"},
    {"SET_CURRENT_LANGUAGE", "SetCurrentLanguage"},
    {"SET_IMENAME", "SetIMEName"},
    {"SET_SUPPORTED_IMENAMES", "SetSupportedIMENames"},
    {"SET_SUPPORTED_LANGUAGES", "SetSupportedLanguages"},
};
using TextExClass = ConstantsClass<kTextExConstants, std::size(kTextExConstants)>;
using CursorClass = ConstantsClass<kCursorConstants, std::size(kCursorConstants)>;
using GamePadClass = ConstantsClass<kGamePadConstants, std::size(kGamePadConstants)>;
using IMEClass = ConstantsClass<kIMEConstants, std::size(kIMEConstants)>;
// Member tables built at compile time from the constants. Their entries go into the ClassInfo
// records, while the sizes of the matching constants arrays go into the type records.
constexpr TextExClass::Members kTextExMembers;
constexpr CursorClass::Members kCursorMembers;
constexpr GamePadClass::Members kGamePadMembers;
constexpr IMEClass::Members kIMEMembers;

// One factory serves all five classes. Instance sets the native object made per event, ClassObject
// sets the class object that holds the constants, and Info gives the records to build from.
template <typename Instance, typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, ClassObject>(out, vm, Info, 0);
}

constexpr char kPackage[] = "calyxa.orl";
constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;

}  // namespace EventExNatives


// Instance size comes from sizeof. The fourth count is the constants (members) and the fifth is
// the instance methods, matching the member and method tables in the ClassInfo record's fourth and
// fifth slots.
const ClassTypeRecord kMouseEventExType = {EventExNatives::kPlain, uint16_t(sizeof(MouseEventExInstance)), 0, uint16_t(std::size(EventExNatives::kMouseExMembers)),
                                           uint16_t(std::size(EventExNatives::kMouseExMethods)), 0, "MouseEventEx", EventExNatives::kPackage, &kMouseEventType,
                                           kNoInterfaces};
const ClassInfoRecord kMouseEventExClassInfo = {&kMouseEventExType, &EventExNatives::Factory<MouseEventExInstance, EventExNatives::MouseExClass, kMouseEventExClassInfo>,
                                                nullptr, EventExNatives::kMouseExMembers, EventExNatives::kMouseExMethods, nullptr};

// The member count comes from the constants array, which has exactly as many entries as
// kTextExMembers.
const ClassTypeRecord kTextEventExType = {EventExNatives::kPlain, uint16_t(sizeof(TextEventExInstance)), 0, uint16_t(std::size(EventExNatives::kTextExConstants)),
                                          uint16_t(std::size(EventExNatives::kTextExMethods)), 0, "TextEventEx", EventExNatives::kPackage, &kTextEventType,
                                          kNoInterfaces};
const ClassInfoRecord kTextEventExClassInfo = {&kTextEventExType, &EventExNatives::Factory<TextEventExInstance, EventExNatives::TextExClass, kTextEventExClassInfo>,
                                               nullptr, EventExNatives::kTextExMembers.entries, EventExNatives::kTextExMethods, nullptr};

// MouseCursorEvent, GamePadAnalogEvent and IMEEventEx extend the plain Event record rather than an
// input event.
const ClassTypeRecord kMouseCursorEventType = {EventExNatives::kPlain, uint16_t(sizeof(MouseCursorEventInstance)), 0,
                                               uint16_t(std::size(EventExNatives::kCursorConstants)), uint16_t(std::size(EventExNatives::kCursorMethods)), 0,
                                               "MouseCursorEvent", EventExNatives::kPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kMouseCursorEventClassInfo = {&kMouseCursorEventType,
                                                    &EventExNatives::Factory<MouseCursorEventInstance, EventExNatives::CursorClass, kMouseCursorEventClassInfo>,
                                                    nullptr, EventExNatives::kCursorMembers.entries, EventExNatives::kCursorMethods, nullptr};

const ClassTypeRecord kGamePadAnalogEventType = {EventExNatives::kPlain, uint16_t(sizeof(GamePadAnalogEventInstance)), 0,
                                                 uint16_t(std::size(EventExNatives::kGamePadConstants)), uint16_t(std::size(EventExNatives::kGamePadMethods)), 0,
                                                 "GamePadAnalogEvent", EventExNatives::kPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kGamePadAnalogEventClassInfo = {&kGamePadAnalogEventType,
                                                      &EventExNatives::Factory<GamePadAnalogEventInstance, EventExNatives::GamePadClass, kGamePadAnalogEventClassInfo>,
                                                      nullptr, EventExNatives::kGamePadMembers.entries, EventExNatives::kGamePadMethods, nullptr};

const ClassTypeRecord kIMEEventExType = {EventExNatives::kPlain, uint16_t(sizeof(IMEEventExInstance)), 0, uint16_t(std::size(EventExNatives::kIMEConstants)),
                                         uint16_t(std::size(EventExNatives::kIMEMethods)), 0, "IMEEventEx", EventExNatives::kPackage, &kEventType, kNoInterfaces};
const ClassInfoRecord kIMEEventExClassInfo = {&kIMEEventExType, &EventExNatives::Factory<IMEEventExInstance, EventExNatives::IMEClass, kIMEEventExClassInfo>,
                                              nullptr, EventExNatives::kIMEMembers.entries, EventExNatives::kIMEMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
