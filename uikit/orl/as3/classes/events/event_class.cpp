// The script side of flash.events.Event (its members and its 38 type-name constants) and of
// flash.events.EventPhase (three constants).

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace Calyxa::Orl::AS3 {

namespace {

// ---- Event's members ----

// The event a method runs on: TypeError 1034 for any other receiver.
EventInstance* EventOfThis(VM& vm, const Value& thisValue) {
  EventInstance* event = AsEvent(thisValue);
  // After the throw the null still comes back, so every caller tests it and leaves result as it
  // was; the pending TypeError is all the script gets.
  if (!event) vm.ThrowTypeError(VM::Error(vm, 1034));
  return event;
}

// The thunks share one signature; the getters and methods below ignore the entry, and all but
// formatToString ignore argc and argv, reading or changing only the event behind thisValue.
void TypeGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) result.AssignString(event->GetType());
}

void TargetGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) result.AssignObject(event->GetTarget());
}

void CurrentTargetGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) result.AssignObject(event->GetCurrentTarget());
}

void EventPhaseGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The phase comes back as a uint, the same values EventPhaseClass stores for CAPTURING_PHASE,
  // AT_TARGET and BUBBLING_PHASE.
  if (EventInstance* event = EventOfThis(vm, thisValue)) result.SetUInt32(event->GetEventPhase());
}

// One instantiation per flag bit: true when that bit is set in the event's flags; it serves
// bubbles and cancelable as getters and isDefaultPrevented as a method with no arguments.
template <uint8_t Bit>
void FlagGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) result.SetBool((event->GetFlags() & Bit) != 0);
}

// Only the event's state changes here: Dispatch returns !IsDefaultPrevented, DispatchToPath ends
// at its next check of IsPropagationStopped, and InvokeListeners leaves the rest of an object's
// listeners once IsImmediatePropagationStopped holds.
void PreventDefault(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) event->PreventDefault();
}

void StopPropagation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) event->StopPropagation();
}

void StopImmediatePropagation(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (EventInstance* event = EventOfThis(vm, thisValue)) event->StopImmediatePropagation();
}

// On a wrong receiver or a failed Clone, result is left unassigned.
void CloneMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  EventInstance* event = EventOfThis(vm, thisValue);
  GcPtr<EventInstance> copy;
  if (event && event->Clone(copy)) result.AssignObject(copy.Get());
}

// argv[0] is the class name and the remaining argc - 1 values, from argv + 1, are the property
// names: formatToString("Event", "type", "bubbles") arrives with argc 3 and passes two names.
void FormatToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  EventInstance* event = EventOfThis(vm, thisValue);
  // The text starts as the builtin empty string; result is assigned only when the event produced
  // its text.
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (event && event->FormatToString(text, argv[0], argc - 1, argv + 1)) result.AssignString(text);
}

void ToStringMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  EventInstance* event = EventOfThis(vm, thisValue);
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (event && event->ToText(text)) result.AssignString(text);
}

// One-record type lists for the thunk entries, giving the type of each getter's or method's
// result; formatToString's list holds two String records.
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kUIntResult[1] = {&kUIntType};
const ClassTypeRecord* const kObjectResult[1] = {&kObjectType};
const ClassTypeRecord* const kEventResult[1] = {&kEventType};
const ClassTypeRecord* const kFormatArgs[2] = {&kStringType, &kStringType};

// The two zeros sit where formatToString's entry puts 1 and kMaxArgsAny.
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kNoArgs = PackMethod(MethodThunkEntry::Code_Method, 0, 0);

// Getters first, then methods; the length of this table, 13 entries, is the method count in
// kEventType.
const MethodThunkEntry kEventMethods[] = {
    {&FlagGetter<EventInstance::Flag_Bubbles>, kBooleanResult, "bubbles", nullptr, kGetter, nullptr},
    {&FlagGetter<EventInstance::Flag_Cancelable>, kBooleanResult, "cancelable", nullptr, kGetter, nullptr},
    {&CurrentTargetGetter, kObjectResult, "currentTarget", nullptr, kGetter, nullptr},
    {&EventPhaseGetter, kUIntResult, "eventPhase", nullptr, kGetter, nullptr},
    {&TargetGetter, kObjectResult, "target", nullptr, kGetter, nullptr},
    {&TypeGetter, kStringResult, "type", nullptr, kGetter, nullptr},
    {&CloneMethod, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    // The class name, then any number of property names.
    {&FormatToString, kFormatArgs, "formatToString", nullptr,
     PackMethod(MethodThunkEntry::Code_Method, 1, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&FlagGetter<EventInstance::Flag_DefaultPrevented>, kBooleanResult, "isDefaultPrevented", nullptr, kNoArgs, nullptr},
    {&PreventDefault, kUntypedArgs, "preventDefault", nullptr, kNoArgs, nullptr},
    {&StopImmediatePropagation, kUntypedArgs, "stopImmediatePropagation", nullptr, kNoArgs, nullptr},
    {&StopPropagation, kUntypedArgs, "stopPropagation", nullptr, kNoArgs, nullptr},
    {&ToStringMethod, kStringResult, "toString", nullptr, kNoArgs, nullptr},
};

// ---- Event's class object: the type names ----

struct TypeName {
  // The name of the static constant on the class object, and the string it holds.
  const char* constant;
  const char* text;
};
// The position in this table fixes the slot: entry i is read at kConstantsOffset + i * 8, so
// COMPLETE, at index 7, sits at kConstantsOffset + 56, and reordering moves every later constant.
constexpr TypeName kTypeNames[] = {
    {"ACTIVATE", "activate"},
    {"ADDED", "added"},
    {"ADDED_TO_STAGE", "addedToStage"},
    {"CANCEL", "cancel"},
    {"CHANGE", "change"},
    {"CLOSE", "close"},
    {"CLOSING", "closing"},
    {"COMPLETE", "complete"},
    {"CONNECT", "connect"},
    {"DEACTIVATE", "deactivate"},
    {"DISPLAYING", "displaying"},
    {"ENTER_FRAME", "enterFrame"},
    {"EXITING", "exiting"},
    {"EXIT_FRAME", "exitFrame"},
    {"FRAME_CONSTRUCTED", "frameConstructed"},
    {"FULLSCREEN", "fullScreen"},
    {"HTML_BOUNDS_CHANGE", "htmlBoundsChange"},
    {"HTML_DOM_INITIALIZE", "htmlDOMInitialize"},
    {"HTML_RENDER", "htmlRender"},
    {"ID3", "id3"},
    {"INIT", "init"},
    {"LOCATION_CHANGE", "locationChange"},
    {"MOUSE_LEAVE", "mouseLeave"},
    {"NETWORK_CHANGE", "networkChange"},
    {"OPEN", "open"},
    {"REMOVED", "removed"},
    {"REMOVED_FROM_STAGE", "removedFromStage"},
    {"RENDER", "render"},
    {"RESIZE", "resize"},
    {"SCROLL", "scroll"},
    {"SELECT", "select"},
    {"SOUND_COMPLETE", "soundComplete"},
    {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
    {"TAB_ENABLED_CHANGE", "tabEnabledChange"},
    {"TAB_INDEX_CHANGE", "tabIndexChange"},
    {"UNLOAD", "unload"},
    {"USER_IDLE", "userIdle"},
    {"USER_PRESENT", "userPresent"},
};
constexpr size_t kTypeNameCount = std::size(kTypeNames);
// Adding or removing a name must change this count too; the count also becomes the class-member
// count of kEventType.
static_assert(kTypeNameCount == 38, "Event names 38 types");

// The class objects keep their constants after the Class part.
constexpr unsigned kConstantsOffset = sizeof(Class);

class EventClass : public Class {
 public:
  explicit EventClass(ClassTraits* traits) : Class(traits) {
    // Slot i after the Class part receives the text of entry i, the place TypeNameMembers gives
    // the member named by that same entry.
    auto* texts = reinterpret_cast<const char**>(reinterpret_cast<char*>(this) + kConstantsOffset);
    for (size_t i = 0; i < kTypeNameCount; ++i) texts[i] = kTypeNames[i].text;
  }
};

template <size_t... I>
constexpr std::array<MemberSlotEntry, sizeof...(I)> TypeNameMembers(std::index_sequence<I...>) {
  // The pack expansion makes one constant, read-only entry per type name at compile time, in table
  // order.
  return {{{kTypeNames[I].constant, nullptr, PackMember(kConstantsOffset + unsigned(I) * 8, Storage_Const, true)}...}};
}
constexpr auto kEventClassMembers = TypeNameMembers(std::make_index_sequence<kTypeNameCount>());

GcPtr<ClassTraits>& EventFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Event's class object is an EventClass, so the constants are written when it is constructed;
  // instances use EventInstanceTraits.
  return BuildLibraryClass<ObjectClassTraits, EventInstanceTraits, EventClass>(out, vm, kEventClassInfo, 0);
}

// ---- EventPhase ----

class EventPhaseClass : public Class {
 public:
  explicit EventPhaseClass(ClassTraits* traits) : Class(traits) {
    // Three uints at byte offsets 0, 4 and 8 after the Class part, matching the members in
    // kEventPhaseClassMembers.
    auto* phases = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + kConstantsOffset);
    phases[0] = EventInstance::Phase_Capturing;
    phases[1] = EventInstance::Phase_AtTarget;
    phases[2] = EventInstance::Phase_Bubbling;
  }
};

const MemberSlotEntry kEventPhaseClassMembers[] = {
    {"CAPTURING_PHASE", nullptr, PackMember(kConstantsOffset, Storage_UInt, true)},
    {"AT_TARGET", nullptr, PackMember(kConstantsOffset + 4, Storage_UInt, true)},
    {"BUBBLING_PHASE", nullptr, PackMember(kConstantsOffset + 8, Storage_UInt, true)},
};

GcPtr<ClassTraits>& EventPhaseFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // EventPhase's instances are plain objects; only its class object carries the three constants.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, EventPhaseClass>(out, vm, kEventPhaseClassInfo, 0);
}

}  // namespace

// The fourth and fifth fields are the lengths of the class-member and method tables handed over in
// kEventClassInfo: 38 and 13.
const ClassTypeRecord kEventType = {ClassTypeRecord::Flag_Present,
                                    sizeof(EventInstance),
                                    0,
                                    uint16_t(kTypeNameCount),
                                    uint16_t(std::size(kEventMethods)),
                                    0,
                                    "Event",
                                    kEventsPackage,
                                    &kObjectType,
                                    kNoInterfaces};
const ClassInfoRecord kEventClassInfo = {&kEventType, &EventFactory, nullptr, kEventClassMembers.data(), kEventMethods, nullptr};

// Final, with a fixed size of 64, three class members and no methods.
const ClassTypeRecord kEventPhaseType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                         64,
                                         0,
                                         uint16_t(std::size(kEventPhaseClassMembers)),
                                         0,
                                         0,
                                         "EventPhase",
                                         kEventsPackage,
                                         &kObjectType,
                                         kNoInterfaces};
const ClassInfoRecord kEventPhaseClassInfo = {&kEventPhaseType, &EventPhaseFactory, nullptr, kEventPhaseClassMembers, nullptr,
                                              nullptr};

}  // namespace Calyxa::Orl::AS3
