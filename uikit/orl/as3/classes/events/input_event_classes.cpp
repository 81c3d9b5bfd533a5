// flash.events.KeyboardEvent, FocusEvent, TextEvent, IMEEvent and DataEvent.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

// ---- KeyboardEvent ----

void KeyboardEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  // These defaults are set before the base constructor runs, so any bubbles or cancelable value
  // that constructor takes from the arguments is written after them.
  SetBubbles(true);
  SetCancelable(false);
  // Zeroed first because each conversion below may return early, leaving every field it did not
  // reach at these values.
  CharCode = 0;
  KeyCode = 0;
  KeyLocation = 0;
  // Only the Shift, Control and Alt bits are cleared; other bits such as Mod_Right survive, and
  // GetKeyLocation reads Mod_Right to choose location 2 over 1.
  Modifiers &= uint8_t(~(Mod_Shift | Mod_Control | Mod_Alt));
  // From the last argument present down to the fourth; ctrlKey, read last, decides bit 1.
  if (argc >= 11) SetModifier(Mod_Control, argv[10].ToBoolean());
  // Each guard stands alone, so with 11 arguments all five writes run in this order and the last
  // write to a bit is the one kept.
  if (argc >= 10) SetModifier(Mod_Control, argv[9].ToBoolean());
  if (argc >= 9) SetModifier(Mod_Shift, argv[8].ToBoolean());
  if (argc >= 8) SetModifier(Mod_Alt, argv[7].ToBoolean());
  if (argc >= 7) SetModifier(Mod_Control, argv[6].ToBoolean());
  uint32_t u = 0;
  if (argc >= 6) {
    // A failed conversion ends construction here, so neither the base constructor nor the type
    // check below runs.
    if (!argv[5].ToUInt32(u)) return;
    // Values above 2147483647 wrap to negative, e.g. 4294967295 becomes -1, which GetKeyLocation
    // resolves when the location is read.
    KeyLocation = int32_t(u);
  }
  if (argc >= 5) {
    if (!argv[4].ToUInt32(u)) return;
    KeyCode = u;
  }
  if (argc >= 4) {
    if (!argv[3].ToUInt32(u)) return;
    // Only the low 8 bits are kept: 300 is stored as 44.
    CharCode = uint8_t(u);
  }
  EventInstance::AS3Constructor(argc, argv);
  // An exception raised by the base constructor ends construction before the type text is read.
  if (vm.IsExceptionPending()) return;
  const char* type = GetType()->text;
  // Only the exact texts keyDown and keyUp pass; any other type raises a TypeError after all the
  // fields above are already set.
  if (std::strcmp(type, "keyDown") != 0 && std::strcmp(type, "keyUp") != 0) vm.ThrowTypeError(VM::Error(vm, 1508));
}

// A negative location is one not yet resolved: with none of Shift, Control or Alt set it becomes
// 0, otherwise 2 when Mod_Right is set and 1 when not. The answer is stored, so later reads return
// it without looking at the modifiers again; e.g. -1 with Shift and Mod_Right reads as 2 from then
// on.
uint32_t KeyboardEventInstance::GetKeyLocation() {
  if (KeyLocation < 0) {
    if (!(Modifiers & (Mod_Shift | Mod_Control | Mod_Alt))) {
      KeyLocation = 0;
    } else {
      KeyLocation = (Modifiers & Mod_Right) ? 2 : 1;
    }
  }
  return uint32_t(KeyLocation);
}

// The cache slot and the type record name the same class; FocusEvent and TextEvent below each pass
// their own matching pair.
ClassTraits* KeyboardEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_KeyboardEvent, kKeyboardEventType);
}

// CloneThen makes the copy and hands it to the lambda. The fields copied include ones the script
// constructor never writes, such as EventId and the key bytes, so a clone keeps whatever native
// code stored. KeyLocation is copied raw, so a negative value is resolved separately in each copy.
bool KeyboardEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<KeyboardEventInstance, EventInstance>(*this, out, [this](KeyboardEventInstance& copy) {
    copy.EventId = EventId, copy.WideCharCode = WideCharCode, copy.KeyCode = KeyCode, copy.CharCode = CharCode;
    copy.KeyByteA = KeyByteA, copy.KeyboardIndex = KeyboardIndex, copy.Modifiers = Modifiers, copy.KeyByteB = KeyByteB;
    copy.KeyLocation = KeyLocation;
  });
}

// ---- FocusEvent ----

void FocusEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  // The base visits its own references first; RelatedObject is visited too so the collector
  // reaches the object it points to.
  EventInstance::VisitChildren(collector, visit);
  RelatedObject.Visit(collector, visit);
}

void FocusEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Unlike KeyboardEvent, the base constructor runs first here and the focus fields are read after
  // it.
  EventInstance::AS3Constructor(argc, argv);
  if (argc >= 4) {
    // Reset before the check, so a fourth argument that is not an interactive object leaves
    // relatedObject null rather than keeping an earlier value.
    RelatedObject.Reset();
    if (EventThunks::IsInteractiveObject(argv[3])) RelatedObject.SetPtr(argv[3].GetObject());
  }
  // ToBoolean accepts any value, so shiftKey is set whenever a fifth argument is present.
  if (argc >= 5) ShiftKey = argv[4].ToBoolean() ? 1 : 0;
  uint32_t u = 0;
  // A keyCode that fails to convert leaves KeyCode as it was.
  if (argc >= 6 && argv[5].ToUInt32(u)) KeyCode = u;
}

ClassTraits* FocusEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_FocusEvent, kFocusEventType);
}

bool FocusEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<FocusEventInstance, EventInstance>(*this, out, [this](FocusEventInstance& copy) {
    // The copy refers to the same related object; nothing is duplicated.
    copy.RelatedObject.SetPtr(RelatedObject.Get());
    copy.ShiftKey = ShiftKey;
    copy.KeyCode = KeyCode;
  });
}

// ---- TextEvent, IMEEvent, DataEvent ----

TextEventInstance::TextEventInstance(InstanceTraits* traits)
    : EventInstance(traits), text_(traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty)) {}

void TextEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  // The text is replaced only when the fourth argument converts; otherwise the empty text from the
  // member initialiser stays.
  if (argc >= 4) {
    ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    if (argv[3].ToString(text)) SetText(text.GetNode());
  }
  // Event's own order: the count, cancelable, bubbles, type.
  EventInstance::AS3Constructor(argc, argv);
}

void TextEventInstance::SetTextFromWide(const char16_t* text) {
  // The kit's conversion: one character per unit.
  const ptrdiff_t size = text ? UTF8::GetWideEncodedLength(text) : 0;
  // A null pointer gives size 0 and so the empty text; the buffer is one byte longer than the
  // encoded size and zero-filled, so it still ends in a terminator after EncodeWide writes its
  // bytes.
  std::string utf8(size_t(size) + 1, '\0');
  if (text) UTF8::EncodeWide(utf8.data(), size, text);
  // MakeString gets the explicit size, so the encoded byte count, not the terminator, bounds the
  // text.
  SetText(GetVM().MakeString(utf8.c_str(), size_t(size)).GetNode());
}

ClassTraits* TextEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_TextEvent, kTextEventType);
}

bool TextEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<TextEventInstance, EventInstance>(*this, out, [this](TextEventInstance& copy) {
    // The copy shares the same string node.
    copy.SetText(GetText());
  });
}

void IMEEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The log line comes after the full TextEvent setup, so the instance is built the same way as a
  // TextEvent.
  TextEventInstance::AS3Constructor(argc, argv);
  EventThunks::LogNotImplemented(GetVM(), "instance::IMEEvent::AS3Constructor()");
}

namespace {

using namespace EventThunks;
using KeyE = KeyboardEventInstance;
using FocusE = FocusEventInstance;

// One function per modifier bit, chosen by the template argument; these thunks act only when This
// yields a KeyboardEvent.
template <uint8_t Bit>
void KeyModifierGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (auto* e = This<KeyE>(vm, self)) result.SetBool((e->Modifiers & Bit) != 0);
}
template <uint8_t Bit>
void KeyModifierSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // argv[0] goes through ToBoolean, so any value either sets or clears the bit.
  if (auto* e = This<KeyE>(vm, self)) e->SetModifier(Bit, argv[0].ToBoolean());
}
void KeyCharCodeGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (auto* e = This<KeyE>(vm, self)) result.SetUInt32(e->CharCode);
}
void KeyCharCodeSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // ToUInt32 runs only when self is a KeyboardEvent; a failed conversion leaves charCode
  // unchanged, and a good one keeps 8 bits as the constructor does.
  uint32_t u = 0;
  auto* e = This<KeyE>(vm, self);
  if (e && argv[0].ToUInt32(u)) e->CharCode = uint8_t(u);
}
void KeyLocationGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (auto* e = This<KeyE>(vm, self)) result.SetUInt32(e->GetKeyLocation());
}
// Stores as the constructor does: 2147483648 becomes negative and is resolved by GetKeyLocation on
// the next read.
void KeyLocationSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  uint32_t u = 0;
  auto* e = This<KeyE>(vm, self);
  if (e && argv[0].ToUInt32(u)) e->KeyLocation = int32_t(u);
}
void KeyToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // The property names are printed in the order listed.
  PrintWith(vm, self, result, "KeyboardEvent",
            {"type", "bubbles", "cancelable", "eventPhase", "charCode", "keyCode", "keyLocation", "ctrlKey", "altKey", "shiftKey"});
}
void KeyUpdateAfterEvent(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) {
  // Has no effect beyond the log line.
  if (This<KeyE>(vm, self)) LogNotImplemented(vm, "KeyboardEvent::updateAfterEvent()");
}

// commandKey, controlKey and ctrlKey all use Mod_Control, so writing any one of them changes what
// the other two read. charCode and keyLocation go through their own thunks for the 8-bit and
// lazy-location rules, while keyCode uses the plain unsigned thunks.
const MethodThunkEntry kKeyboardEventMethods[] = {
    {&KeyModifierGet<KeyE::Mod_Alt>, kBooleanType1, "altKey", nullptr, kGetter, nullptr},
    {&KeyModifierSet<KeyE::Mod_Alt>, kBooleanType1, "altKey", nullptr, kSetter, nullptr},
    {&KeyCharCodeGet, kUIntType1, "charCode", nullptr, kGetter, nullptr},
    {&KeyCharCodeSet, kUIntType1, "charCode", nullptr, kSetter, nullptr},
    {&KeyModifierGet<KeyE::Mod_Control>, kBooleanType1, "commandKey", nullptr, kGetter, nullptr},
    {&KeyModifierSet<KeyE::Mod_Control>, kBooleanType1, "commandKey", nullptr, kSetter, nullptr},
    {&KeyModifierGet<KeyE::Mod_Control>, kBooleanType1, "controlKey", nullptr, kGetter, nullptr},
    {&KeyModifierSet<KeyE::Mod_Control>, kBooleanType1, "controlKey", nullptr, kSetter, nullptr},
    {&KeyModifierGet<KeyE::Mod_Control>, kBooleanType1, "ctrlKey", nullptr, kGetter, nullptr},
    {&KeyModifierSet<KeyE::Mod_Control>, kBooleanType1, "ctrlKey", nullptr, kSetter, nullptr},
    {&UIntGet<KeyE, &KeyE::KeyCode>, kUIntType1, "keyCode", nullptr, kGetter, nullptr},
    {&UIntSet<KeyE, &KeyE::KeyCode>, kUIntType1, "keyCode", nullptr, kSetter, nullptr},
    {&KeyLocationGet, kUIntType1, "keyLocation", nullptr, kGetter, nullptr},
    {&KeyLocationSet, kUIntType1, "keyLocation", nullptr, kSetter, nullptr},
    {&KeyModifierGet<KeyE::Mod_Shift>, kBooleanType1, "shiftKey", nullptr, kGetter, nullptr},
    {&KeyModifierSet<KeyE::Mod_Shift>, kBooleanType1, "shiftKey", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&KeyToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
    {&KeyUpdateAfterEvent, kUntypedArgs, "updateAfterEvent", nullptr, kNoArgs, nullptr},
};

void FocusDirectionGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (!This<FocusE>(vm, self)) return;
  LogNotImplemented(vm, "FocusEvent::directionGet()");
  // After the log, direction always reads as the empty text.
  result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_Empty));
}
void FocusDirectionSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) {
  if (This<FocusE>(vm, self)) LogNotImplemented(vm, "FocusEvent::directionSet()");
}
void FocusRelatedSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // Any object is stored as given and a non-object stores null; only the constructor filters for
  // interactive objects.
  if (auto* e = This<FocusE>(vm, self)) e->RelatedObject.SetPtr(argv[0].IsObject() ? argv[0].GetObject() : nullptr);
}
void FocusShiftGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (auto* e = This<FocusE>(vm, self)) result.SetBool(e->ShiftKey != 0);
}
void FocusShiftSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // Stored as 0 or 1, the same form the constructor writes.
  if (auto* e = This<FocusE>(vm, self)) e->ShiftKey = argv[0].ToBoolean() ? 1 : 0;
}
void FocusToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "FocusEvent", {"type", "bubbles", "cancelable", "eventPhase", "relatedObject", "shiftKey", "keyCode"});
}

// As in the other type arrays, the first entry is the result type and the rest are argument types:
// the getter returns an InteractiveObject and the setter takes one.
const ClassTypeRecord* const kFocusInteractive1[2] = {&kInteractiveObjectType, &kInteractiveObjectType};

const MethodThunkEntry kFocusEventMethods[] = {
    {&FocusDirectionGet, kStringType1, "direction", nullptr, kGetter, nullptr},
    {&FocusDirectionSet, kStringType1, "direction", nullptr, kSetter, nullptr},
    {&UIntGet<FocusE, &FocusE::KeyCode>, kUIntType1, "keyCode", nullptr, kGetter, nullptr},
    {&UIntSet<FocusE, &FocusE::KeyCode>, kUIntType1, "keyCode", nullptr, kSetter, nullptr},
    {&ObjectGet<FocusE, &FocusE::RelatedObject>, kFocusInteractive1, "relatedObject", nullptr, kGetter, nullptr},
    {&FocusRelatedSet, kFocusInteractive1, "relatedObject", nullptr, kSetter, nullptr},
    {&FocusShiftGet, kBooleanType1, "shiftKey", nullptr, kGetter, nullptr},
    {&FocusShiftSet, kBooleanType1, "shiftKey", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&FocusToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

void TextGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (auto* e = This<TextEventInstance>(vm, self)) result.AssignString(e->GetText());
}
void TextSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  auto* e = This<TextEventInstance>(vm, self);
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  // Text is replaced only when self is a TextEvent and the value converts.
  if (e && argv[0].ToString(text)) e->SetText(text.GetNode());
}
void TextToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "TextEvent", {"type", "bubbles", "cancelable", "eventPhase", "text"});
}

const MethodThunkEntry kTextEventMethods[] = {
    {&TextGet, kStringType1, "text", nullptr, kGetter, nullptr},
    {&TextSet, kStringType1, "text", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&TextToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// IMEEvent's clone and toString do nothing: null and the empty text.
void IMECloneNothing(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // Acts only when self is a TextEvent; for any other receiver the result is left unchanged.
  if (This<TextEventInstance>(vm, self)) result.SetNull();
}
void IMEPrintNothing(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (This<TextEventInstance>(vm, self)) result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_Empty));
}

// Only clone and toString are listed; IMEEvent's type record below names TextEvent as its parent.
const MethodThunkEntry kIMEEventMethods[] = {
    {&IMECloneNothing, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&IMEPrintNothing, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// Every DataEvent member, accessors included, routes to the same not-implemented thunk.
const MethodThunkEntry kDataEventMethods[] = {
    {&NotImplementedThunk, kStringType1, "data", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kStringType1, "data", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// Each pair is a class constant's name and its string value; the keyboard values are the same
// texts the constructor checks.
constexpr StringConstant kKeyboardEventConstants[] = {{"KEY_DOWN", "keyDown"}, {"KEY_UP", "keyUp"}};
constexpr StringConstant kFocusEventConstants[] = {{"FOCUS_IN", "focusIn"},
                                                   {"FOCUS_OUT", "focusOut"},
                                                   {"KEY_FOCUS_CHANGE", "keyFocusChange"},
                                                   {"MOUSE_FOCUS_CHANGE", "mouseFocusChange"}};
constexpr StringConstant kTextEventConstants[] = {{"LINK", "link"}, {"TEXT_INPUT", "textInput"}};
constexpr StringConstant kIMEEventConstants[] = {{"IME_COMPOSITION", "imeComposition"}};
constexpr StringConstant kDataEventConstants[] = {{"DATA", "data"}, {"UPLOAD_COMPLETE_DATA", "uploadCompleteData"}};

using KeyboardEventClass = ConstantsClass<kKeyboardEventConstants, std::size(kKeyboardEventConstants)>;
using FocusEventClass = ConstantsClass<kFocusEventConstants, std::size(kFocusEventConstants)>;
using TextEventClass = ConstantsClass<kTextEventConstants, std::size(kTextEventConstants)>;
using IMEEventClass = ConstantsClass<kIMEEventConstants, std::size(kIMEEventConstants)>;
using DataEventClass = ConstantsClass<kDataEventConstants, std::size(kDataEventConstants)>;
// Built at compile time from the constant tables; their entries go into the class info records
// below.
constexpr KeyboardEventClass::Members kKeyboardEventMembers;
constexpr FocusEventClass::Members kFocusEventMembers;
constexpr TextEventClass::Members kTextEventMembers;
constexpr IMEEventClass::Members kIMEEventMembers;
constexpr DataEventClass::Members kDataEventMembers;

}  // namespace

// The constant and method counts come from std::size of the tables, so adding a row needs no edit
// here.
const ClassTypeRecord kKeyboardEventType =
    EventThunks::EventTypeRecord("KeyboardEvent", &kEventType, sizeof(KeyboardEventInstance), std::size(kKeyboardEventConstants),
                                 std::size(kKeyboardEventMethods));
const ClassTypeRecord kFocusEventType = EventThunks::EventTypeRecord(
    "FocusEvent", &kEventType, sizeof(FocusEventInstance), std::size(kFocusEventConstants), std::size(kFocusEventMethods));
const ClassTypeRecord kTextEventType = EventThunks::EventTypeRecord(
    "TextEvent", &kEventType, sizeof(TextEventInstance), std::size(kTextEventConstants), std::size(kTextEventMethods));
// IMEEvent and DataEvent name TextEvent as their parent. DataEvent reuses TextEventInstance's
// size, matching the TextEventInstance its factory makes.
const ClassTypeRecord kIMEEventType = EventThunks::EventTypeRecord(
    "IMEEvent", &kTextEventType, sizeof(IMEEventInstance), std::size(kIMEEventConstants), std::size(kIMEEventMethods));
const ClassTypeRecord kDataEventType = EventThunks::EventTypeRecord(
    "DataEvent", &kTextEventType, sizeof(TextEventInstance), std::size(kDataEventConstants), std::size(kDataEventMethods));

// ExternalInterface puts its class-side methods in the third slot; these records leave that slot
// null and pass the constant entries and the method table in the next two.
const ClassInfoRecord kKeyboardEventClassInfo = {
    &kKeyboardEventType, &EventThunks::Factory<KeyboardEventInstance, KeyboardEventClass, kKeyboardEventClassInfo>,
    nullptr, kKeyboardEventMembers.entries, kKeyboardEventMethods, nullptr};
const ClassInfoRecord kFocusEventClassInfo = {
    &kFocusEventType, &EventThunks::Factory<FocusEventInstance, FocusEventClass, kFocusEventClassInfo>,
    nullptr, kFocusEventMembers.entries, kFocusEventMethods, nullptr};
const ClassInfoRecord kTextEventClassInfo = {
    &kTextEventType, &EventThunks::Factory<TextEventInstance, TextEventClass, kTextEventClassInfo>,
    nullptr, kTextEventMembers.entries, kTextEventMethods, nullptr};
const ClassInfoRecord kIMEEventClassInfo = {
    &kIMEEventType, &EventThunks::Factory<IMEEventInstance, IMEEventClass, kIMEEventClassInfo>,
    nullptr, kIMEEventMembers.entries, kIMEEventMethods, nullptr};
const ClassInfoRecord kDataEventClassInfo = {
    &kDataEventType, &EventThunks::Factory<TextEventInstance, DataEventClass, kDataEventClassInfo>,
    nullptr, kDataEventMembers.entries, kDataEventMethods, nullptr};

// kInputEventClassCount follows this list through std::size, so the two stay in step when a class
// is added.
const ClassInfoRecord* const kInputEventClassList[] = {&kKeyboardEventClassInfo, &kFocusEventClassInfo, &kTextEventClassInfo,
                                                       &kIMEEventClassInfo, &kDataEventClassInfo};
const size_t kInputEventClassCount = std::size(kInputEventClassList);

}  // namespace Calyxa::Orl::AS3
