/*
 * Defines six extended event classes for registration: controller-aware mouse, keyboard, focus and
 * text events, a cursor-change event and an analog-stick event. Each instance class gets its class
 * traits from CachedEventClass with its own MovieVM slot, and clones through CloneThen, whose
 * lambda copies the fields the parent event does not. Script access goes through the shared
 * EventThunks getter, setter, clone and print helpers listed in per-class method tables, while the
 * constants live in the class objects. OrlEventType builds each type record from a name, a parent,
 * a size and two counts, and GetExtensionEventClassList hands out the six ClassInfo records.
 */
#include "uikit/orl/as3/classes/orl/extension_events.h"

#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

ClassTraits* MouseEventExInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_MouseEventEx, kMouseEventExType);
}

bool MouseEventExInstance::Clone(GcPtr<EventInstance>& out) {
  // The lambda receives the copy as a MouseEventExInstance and adds the three indexes. The
  // MouseEvent fields come from the base named in the second template argument.
  return CloneThen<MouseEventExInstance, MouseEventInstance>(*this, out, [this](MouseEventExInstance& copy) {
    copy.MouseIdx = MouseIdx;
    copy.ButtonIdx = ButtonIdx;
    copy.NestingIdx = NestingIdx;
  });
}

ClassTraits* KeyboardEventExInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_KeyboardEventEx, kKeyboardEventExType);
}

bool KeyboardEventExInstance::Clone(GcPtr<EventInstance>& out) {
  // Only ControllerIdx is added; everything else comes from KeyboardEventInstance's clone.
  return CloneThen<KeyboardEventExInstance, KeyboardEventInstance>(*this, out, [this](KeyboardEventExInstance& copy) {
    copy.ControllerIdx = ControllerIdx;
  });
}

ClassTraits* FocusEventExInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_FocusEventEx, kFocusEventExType);
}

bool FocusEventExInstance::Clone(GcPtr<EventInstance>& out) {
  // Same as the keyboard variant, layered on FocusEventInstance.
  return CloneThen<FocusEventExInstance, FocusEventInstance>(*this, out, [this](FocusEventExInstance& copy) {
    copy.ControllerIdx = ControllerIdx;
  });
}

ClassTraits* TextEventExInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_TextEventEx, kTextEventExType);
}

bool TextEventExInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<TextEventExInstance, TextEventInstance>(*this, out, [this](TextEventExInstance& copy) {
    copy.ControllerIdx = ControllerIdx;
    copy.ButtonIdx = ButtonIdx;
  });
}

// Cursor starts as the VM's empty builtin string, and the event is cancelable from the moment it
// is created.
MouseCursorEventInstance::MouseCursorEventInstance(InstanceTraits* traits)
    : EventInstance(traits), Cursor(traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty)) {
  SetCancelable(true);
}

void MouseCursorEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Set before the base constructor runs, so whatever the base constructor sets from the arguments
  // takes precedence.
  SetCancelable(true);
  EventInstance::AS3Constructor(argc, argv);
}

void GamePadAnalogEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  uint32_t u = 0;
  double n = 0;
  // argc >= 4 means argv[3] exists, and positions 3 to 6 are code, controllerIdx, xvalue and
  // yvalue. For (type, false, false, 7, 2), only Code becomes 7 and ControllerIdx becomes 2;
  // XValue and YValue stay 0.
  if (argc >= 4 && argv[3].ToUInt32(u)) Code = u;
  if (argc >= 5 && argv[4].ToUInt32(u)) ControllerIdx = u;
  if (argc >= 6 && argv[5].ToNumber(n)) XValue = n;
  if (argc >= 7 && argv[6].ToNumber(n)) YValue = n;
}

ClassTraits* GamePadAnalogEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_GamePadAnalogEvent, kGamePadAnalogEventType);
}

bool GamePadAnalogEventInstance::Clone(GcPtr<EventInstance>& out) {
  // Built on EventInstance, so the copy gets only the base Event fields before the lambda adds all
  // four stick fields.
  return CloneThen<GamePadAnalogEventInstance, EventInstance>(*this, out, [this](GamePadAnalogEventInstance& copy) {
    copy.Code = Code;
    copy.ControllerIdx = ControllerIdx;
    copy.XValue = XValue;
    copy.YValue = YValue;
  });
}

namespace {

using namespace EventThunks;
using MouseExE = MouseEventExInstance;
using KeyExE = KeyboardEventExInstance;
using FocusExE = FocusEventExInstance;
using TextExE = TextEventExInstance;
using CursorE = MouseCursorEventInstance;
using PadE = GamePadAnalogEventInstance;

// The name comes before the field here. Each use yields a getter and a setter entry of uint type.
#define VISTREL_UINT_FIELD(T, name, field)                                         \
  {&UIntGet<T, &T::field>, kUIntType1, name, nullptr, kGetter, nullptr}, {         \
    &UIntSet<T, &T::field>, kUIntType1, name, nullptr, kSetter, nullptr            \
  }

const MethodThunkEntry kMouseEventExMethods[] = {
    VISTREL_UINT_FIELD(MouseExE, "buttonIdx", ButtonIdx),
    VISTREL_UINT_FIELD(MouseExE, "mouseIdx", MouseIdx),
    VISTREL_UINT_FIELD(MouseExE, "nestingIdx", NestingIdx),
};
const MethodThunkEntry kKeyboardEventExMethods[] = {VISTREL_UINT_FIELD(KeyExE, "controllerIdx", ControllerIdx)};
const MethodThunkEntry kFocusEventExMethods[] = {VISTREL_UINT_FIELD(FocusExE, "controllerIdx", ControllerIdx)};
const MethodThunkEntry kTextEventExMethods[] = {
    VISTREL_UINT_FIELD(TextExE, "buttonIdx", ButtonIdx),
    VISTREL_UINT_FIELD(TextExE, "controllerIdx", ControllerIdx),
};
// The cursor accessors are bound to the Cursor member through the StringGet and StringSet
// templates.
const MethodThunkEntry kMouseCursorEventMethods[] = {
    {&StringGet<CursorE, &CursorE::Cursor>, kStringType1, "cursor", nullptr, kGetter, nullptr},
    {&StringSet<CursorE, &CursorE::Cursor>, kStringType1, "cursor", nullptr, kSetter, nullptr},
    VISTREL_UINT_FIELD(CursorE, "mouseIdx", MouseIdx),
};

void PadToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // PrintWith gets the class name and the property names in print order, Event's four first.
  PrintWith(vm, self, result, "GamePadAnalogEvent",
            {"type", "bubbles", "cancelable", "eventPhase", "code", "controllerIdx", "xvalue", "yvalue"});
}
// This table carries its own clone and toString entries, bound to CloneThunk and PadToString.
const MethodThunkEntry kGamePadAnalogEventMethods[] = {
    VISTREL_UINT_FIELD(PadE, "code", Code),
    VISTREL_UINT_FIELD(PadE, "controllerIdx", ControllerIdx),
    {&NumberGet<PadE, &PadE::XValue>, kNumberType1, "xvalue", nullptr, kGetter, nullptr},
    {&NumberSet<PadE, &PadE::XValue>, kNumberType1, "xvalue", nullptr, kSetter, nullptr},
    {&NumberGet<PadE, &PadE::YValue>, kNumberType1, "yvalue", nullptr, kGetter, nullptr},
    {&NumberSet<PadE, &PadE::YValue>, kNumberType1, "yvalue", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&PadToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
#undef VISTREL_UINT_FIELD

// MouseEventEx's button numbers: uint constants after the class object's fields.
constexpr unsigned kButtonsOffset = (sizeof(Class) + 7) & ~7u;
// kButtonsOffset rounds sizeof(Class) up to a multiple of 8. A 52-byte Class gives (52 + 7) & ~7 =
// 56, so the buttons sit at bytes 56, 60 and 64.
class MouseEventExClass : public Class {
 public:
  explicit MouseEventExClass(ClassTraits* traits) : Class(traits) {
    auto* buttons = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + kButtonsOffset);
    // Writes 0, 1 and 2 into the three uint32 slots that the member entries below read. This
    // constructor and kMouseEventExMembers must use the same offsets.
    buttons[0] = 0, buttons[1] = 1, buttons[2] = 2;
  }
};
// The offsets step by 4, one 32-bit uint per constant: LEFT_BUTTON 0, RIGHT_BUTTON 1,
// MIDDLE_BUTTON 2.
const MemberSlotEntry kMouseEventExMembers[] = {
    {"LEFT_BUTTON", nullptr, PackMember(kButtonsOffset, Storage_UInt, true)},
    {"RIGHT_BUTTON", nullptr, PackMember(kButtonsOffset + 4, Storage_UInt, true)},
    {"MIDDLE_BUTTON", nullptr, PackMember(kButtonsOffset + 8, Storage_UInt, true)},
};

// Each pair is a script constant name and the event type string it holds.
constexpr StringConstant kTextEventExConstants[] = {{"LINK_MOUSE_OVER", "linkMouseOver"}, {"LINK_MOUSE_OUT", "linkMouseOut"}};
constexpr StringConstant kMouseCursorEventConstants[] = {{"CURSOR_CHANGE", "mouseCursorChange"}};
constexpr StringConstant kGamePadAnalogEventConstants[] = {{"CHANGE", "gamePadAnalogChange"}};
using TextEventExClass = ConstantsClass<kTextEventExConstants, std::size(kTextEventExConstants)>;
using MouseCursorEventClass = ConstantsClass<kMouseCursorEventConstants, std::size(kMouseCursorEventConstants)>;
using GamePadAnalogEventClass = ConstantsClass<kGamePadAnalogEventConstants, std::size(kGamePadAnalogEventConstants)>;
// Compile-time member tables; their entries arrays go into the ClassInfo records below.
constexpr TextEventExClass::Members kTextEventExMembers;
constexpr MouseCursorEventClass::Members kMouseCursorEventMembers;
constexpr GamePadAnalogEventClass::Members kGamePadAnalogEventMembers;

constexpr ClassTypeRecord OrlEventType(const char* name, const ClassTypeRecord* parent, size_t size, size_t constants,
                                       size_t methods) {
  // Fills every type record the same way: the present flag, the instance size, a zero third count,
  // the constant count, the instance method count, the package and the parent. Each count and size
  // is narrowed to uint16_t.
  return ClassTypeRecord{ClassTypeRecord::Flag_Present,
                         uint16_t(size),
                         0,
                         uint16_t(constants),
                         uint16_t(methods),
                         0,
                         name,
                         kOrlPackage,
                         parent,
                         kNoInterfaces};
}

}  // namespace

const ClassTypeRecord kMouseEventExType = OrlEventType("MouseEventEx", &kMouseEventType, sizeof(MouseEventExInstance),
                                                       std::size(kMouseEventExMembers), std::size(kMouseEventExMethods));
// The keyboard and focus variants have no constants, hence the 0 here and a plain Class with no
// member table in their ClassInfo records.
const ClassTypeRecord kKeyboardEventExType = OrlEventType("KeyboardEventEx", &kKeyboardEventType, sizeof(KeyboardEventExInstance),
                                                          0, std::size(kKeyboardEventExMethods));
const ClassTypeRecord kFocusEventExType =
    OrlEventType("FocusEventEx", &kFocusEventType, sizeof(FocusEventExInstance), 0, std::size(kFocusEventExMethods));
const ClassTypeRecord kTextEventExType = OrlEventType("TextEventEx", &kTextEventType, sizeof(TextEventExInstance),
                                                      std::size(kTextEventExConstants), std::size(kTextEventExMethods));
const ClassTypeRecord kMouseCursorEventType =
    OrlEventType("MouseCursorEvent", &kEventType, sizeof(MouseCursorEventInstance), std::size(kMouseCursorEventConstants),
                 std::size(kMouseCursorEventMethods));
const ClassTypeRecord kGamePadAnalogEventType =
    OrlEventType("GamePadAnalogEvent", &kEventType, sizeof(GamePadAnalogEventInstance), std::size(kGamePadAnalogEventConstants),
                 std::size(kGamePadAnalogEventMethods));

// Uses MouseEventExClass so the class object is built with the button values that
// kMouseEventExMembers reads.
const ClassInfoRecord kMouseEventExClassInfo = {
    &kMouseEventExType, &EventThunks::Factory<MouseEventExInstance, MouseEventExClass, kMouseEventExClassInfo>,
    nullptr, kMouseEventExMembers, kMouseEventExMethods, nullptr};
const ClassInfoRecord kKeyboardEventExClassInfo = {
    &kKeyboardEventExType, &EventThunks::Factory<KeyboardEventExInstance, Class, kKeyboardEventExClassInfo>,
    nullptr, nullptr, kKeyboardEventExMethods, nullptr};
const ClassInfoRecord kFocusEventExClassInfo = {
    &kFocusEventExType, &EventThunks::Factory<FocusEventExInstance, Class, kFocusEventExClassInfo>,
    nullptr, nullptr, kFocusEventExMethods, nullptr};
const ClassInfoRecord kTextEventExClassInfo = {
    &kTextEventExType, &EventThunks::Factory<TextEventExInstance, TextEventExClass, kTextEventExClassInfo>,
    nullptr, kTextEventExMembers.entries, kTextEventExMethods, nullptr};
const ClassInfoRecord kMouseCursorEventClassInfo = {
    &kMouseCursorEventType, &EventThunks::Factory<MouseCursorEventInstance, MouseCursorEventClass, kMouseCursorEventClassInfo>,
    nullptr, kMouseCursorEventMembers.entries, kMouseCursorEventMethods, nullptr};
const ClassInfoRecord kGamePadAnalogEventClassInfo = {
    &kGamePadAnalogEventType,
    &EventThunks::Factory<GamePadAnalogEventInstance, GamePadAnalogEventClass, kGamePadAnalogEventClassInfo>,
    nullptr, kGamePadAnalogEventMembers.entries, kGamePadAnalogEventMethods, nullptr};

// count must point to writable storage and is set to 6. The returned array is static, so the
// pointer stays valid after the call.
const ClassInfoRecord* const* GetExtensionEventClassList(size_t* count) {
  static const ClassInfoRecord* const kList[] = {&kMouseEventExClassInfo,     &kKeyboardEventExClassInfo,
                                                 &kFocusEventExClassInfo,     &kTextEventExClassInfo,
                                                 &kMouseCursorEventClassInfo, &kGamePadAnalogEventClassInfo};
  *count = std::size(kList);
  return kList;
}

}  // namespace Calyxa::Orl::AS3
