/*
 * Defines eight flash.ui classes and lists them in kPointerClassList for registration. Mouse and
 * Multitouch have class-side thunks only: each reaches the script's movie or movie root through
 * the VM and reads from it or forwards to it, falling back to a neutral answer when there is none.
 * MouseCursor and MultitouchInputMode are string-constant classes, ContextMenu logs stub use and
 * hands out fresh helper objects, and ContextMenuItem maps every member to a not-implemented
 * thunk. The two item-flag classes keep booleans in a native instance, read and written through
 * per-index templates, and each type record takes its counts from the arrays its info record
 * points at.
 */
#include "uikit/orl/as3/classes/ui/mouse_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// Getters take no arguments and setters exactly one; kUiAnyArgs accepts any number of arguments
// and is used by hideBuiltInItems and clone.
constexpr uint32_t kUiGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kUiSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kUiAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
constexpr uint32_t kUiFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

const ClassTypeRecord* const kUiString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kUiBoolean[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kUiInt[1] = {&kIntType};

// Converts the first argument to a std::string. It gives an empty string when there is no
// argument, when the argument is null or undefined, or when ToString fails; copying by size keeps
// embedded zero bytes. An empty result makes InputModeSet choose "none" and passes "" to
// SetMouseCursorByName.
std::string UiText(VM& vm, unsigned argc, Value* argv) {
  ASString s = vm.GetBuiltin(0);
  if (!argc || argv[0].IsNullOrUndefined() || !argv[0].ToString(s)) return std::string();
  return std::string(s.ToCStr(), s.GetSize());
}

// ---- Mouse ----

// Hands the pointer request to the host; without a handler, a warning in the movie's log.
void PointerRequest(VM& vm, uint32_t kind, const char* member) {
  // No movie means no state bag to ask, which falls through to the warning path.
  MovieImpl* movie = MovieImplOf(vm);
  State* state = movie ? movie->GetStateBag()->GetStateAddRef(State_UserEventHandler) : nullptr;
  // GetStateAddRef returns a counted reference, so the handler is released after the event is
  // delivered. Only the event kind is set; the other two fields are 0.
  if (auto* handler = static_cast<UserEventHandler*>(state)) {
    handler->HandleEvent(movie, UserEvent{kind, 0, 0});
    handler->Release();
    return;
  }
  // For example, Mouse.hide() with no handler logs "No user event handler interface is installed;
  // Mouse.hide failed." when the VM has an output; without one the request is dropped silently.
  const std::string text = std::string("No user event handler interface is installed; Mouse.") + member + " failed.";
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.c_str());
}

// hide and show differ only in the event kind and in the name used in the warning.
void MouseHide(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  PointerRequest(vm, UserEvent::Event_HideMouse, "hide");
}
void MouseShow(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  PointerRequest(vm, UserEvent::Event_MouseReset, "show");
}

void MouseCursorGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieImplOf(vm);
  MouseState* mouse = movie ? movie->GetMouse(0) : nullptr;
  // The cursor scripts asked for (-1 until one did); the current one also follows the pointer's
  // moves over buttons and text.
  const int32_t type = mouse ? mouse->ForcedCursor : -1;
  // Any negative value, including the -1 used when there is no mouse state, is passed on as
  // 0xFFFFFFFF; non-negative values pass through unchanged.
  result.AssignString(vm.MakeString(MovieRoot::GetCursorName(type < 0 ? 0xFFFFFFFFu : uint32_t(type))));
}

void MouseCursorSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  // Without a movie root the assignment is ignored; otherwise the name is passed even when it is
  // empty.
  if (MovieRoot* root = MovieRootOf(vm)) root->SetMouseCursorByName(UiText(vm, argc, argv).c_str(), 0);
}

// Class-side table; Mouse's type record takes its method count of 4 from it. The cursor getter and
// setter share a name and differ only in their packed kind.
const MethodThunkEntry kMouseClassMethods[] = {
    {&MouseHide, kUntypedArgs, "hide", nullptr, PackMethod(0, 0, 0), nullptr},
    {&MouseShow, kUntypedArgs, "show", nullptr, PackMethod(0, 0, 0), nullptr},
    {&MouseCursorGet, kUiString, "cursor", nullptr, kUiGetter, nullptr},
    {&MouseCursorSet, kUiString, "cursor", nullptr, kUiSetter, nullptr},
};

// ---- Multitouch ----

const char* const kInputModeNames[] = {"none", "touchPoint", "gesture", "mixed"};

// With no movie the mode is 0, and any value outside 0–3 also reads as "none".
void InputModeGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieImplOf(vm);
  const int32_t mode = movie ? movie->GetMultitouchMode() : 0;
  result.AssignString(vm.MakeString(mode >= 0 && mode < 4 ? kInputModeNames[mode] : "none"));
}

// Unrecognised or empty names leave mode at 0 ("none"); the loop starts at 1 because 0 is already
// the default. It also accepts "mixed" (3), which has no constant in MultitouchInputMode.
void InputModeSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  const std::string name = UiText(vm, argc, argv);
  int32_t mode = 0;
  for (int32_t i = 1; i < 4; ++i) {
    if (name == kInputModeNames[i]) mode = i;
  }
  // Without a movie the set is dropped.
  if (MovieImpl* movie = MovieImplOf(vm)) movie->SetMultitouchInputMode(mode);
}

// Zero without a movie, which makes supportsTouchEvents false.
uint32_t MaxTouchPoints(VM& vm) {
  MovieImpl* movie = MovieImplOf(vm);
  return movie ? movie->GetMaxTouchPoints() : 0;
}
// Zero without a movie, so supportsGestureEvents is false and supportedGestures returns an empty
// vector.
uint32_t GestureMask(VM& vm) {
  MovieImpl* movie = MovieImplOf(vm);
  return movie ? movie->GetSupportedGestures() : 0;
}

void MaxTouchPointsGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetSInt32(int32_t(MaxTouchPoints(vm)));
}
void SupportsTouchGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(MaxTouchPoints(vm) != 0);
}
void SupportsGesturesGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(GestureMask(vm) != 0);
}

// Builds a new Vector.<String> on every read; if construction does not give a vector object,
// result is left as it was. Names are pushed in the fixed order pan, rotate, swipe, zoom, not by
// bit value: a mask of 6 (bits 2 and 4) gives ["rotate", "zoom"].
void SupportedGesturesGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  Value made;
  vm.GetVectorStringInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
  auto* vec = made.IsObject() ? dynamic_cast<VectorBase*>(made.GetObject()) : nullptr;
  if (!vec) return;
  const uint32_t mask = GestureMask(vm);
  const std::pair<uint32_t, const char*> gestures[] = {{1, "pan"}, {4, "rotate"}, {8, "swipe"}, {2, "zoom"}};
  for (const auto& [bit, name] : gestures) {
    // A failed push raises a memory error and leaves result unset, so a partly filled vector is
    // never returned.
    if ((mask & bit) && !vec->PushValue(Value(vm.MakeString(name)))) {
      vm.RaiseMemoryError();
      return;
    }
  }
  result = made;
}

// All six entries are class-side; Multitouch's type record counts its methods from this array.
const MethodThunkEntry kMultitouchClassMethods[] = {
    {&InputModeGet, kUiString, "inputMode", nullptr, kUiGetter, nullptr},
    {&InputModeSet, kUiString, "inputMode", nullptr, kUiSetter, nullptr},
    {&MaxTouchPointsGet, kUiInt, "maxTouchPoints", nullptr, kUiGetter, nullptr},
    {&SupportsTouchGet, kUiBoolean, "supportsTouchEvents", nullptr, kUiGetter, nullptr},
    {&SupportedGesturesGet, kUntypedArgs, "supportedGestures", nullptr, kUiGetter, nullptr},
    {&SupportsGesturesGet, kUiBoolean, "supportsGestureEvents", nullptr, kUiGetter, nullptr},
};

// ---- context menus ----

template <const char* Member>
void MenuStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogInstanceStub(vm, "ContextMenu", Member);
}

constexpr char kBuiltInItemsGet[] = "builtInItemsGet";
constexpr char kBuiltInItemsSet[] = "builtInItemsSet";
constexpr char kCustomItemsGet[] = "customItemsGet";
constexpr char kCustomItemsSet[] = "customItemsSet";
constexpr char kHideBuiltInItems[] = "hideBuiltInItems";

// Logs the stub use, then builds a ContextMenuBuiltInItems by its qualified name. Each read
// returns a new object whose flags all start true, so changes made through one read are not seen
// by the next. If construction fails, result is left unchanged.
void BuiltInItemsGet(const MethodThunkEntry& e, VM& vm, const Value& t, Value& result, unsigned argc, Value* argv) {
  MenuStub<kBuiltInItemsGet>(e, vm, t, result, argc, argv);
  bool ok = false;
  GcPtr<Object> made;
  vm.ConstructBuiltinInstance(ok, made, vm.MakeString("flash.ui.ContextMenuBuiltInItems"), 0, nullptr);
  if (ok) result.AssignObject(made.Get());
}

// Returns a new empty Array on each read, and leaves result unset if MakeArray gives null. The
// stub use is logged after the array is built.
void CustomItemsGet(const MethodThunkEntry& e, VM& vm, const Value& t, Value& result, unsigned argc, Value* argv) {
  GcPtr<Object> made;
  vm.MakeArray(made);
  if (made) result.AssignObject(made.Get());
  MenuStub<kCustomItemsGet>(e, vm, t, result, argc, argv);
}

// Instance-side methods: ContextMenu's type record puts this count in its fifth field and the info
// record puts the array in its fifth slot, unlike the class-side Mouse tables.
const MethodThunkEntry kContextMenuMethods[] = {
    {&BuiltInItemsGet, kUntypedArgs, "builtInItems", nullptr, kUiGetter, nullptr},
    {&MenuStub<kBuiltInItemsSet>, kUntypedArgs, "builtInItems", nullptr, kUiSetter, nullptr},
    {&CustomItemsGet, kUntypedArgs, "customItems", nullptr, kUiGetter, nullptr},
    {&MenuStub<kCustomItemsSet>, kUntypedArgs, "customItems", nullptr, kUiSetter, nullptr},
    {&MenuStub<kHideBuiltInItems>, kUntypedArgs, "hideBuiltInItems", nullptr, kUiAnyArgs, nullptr},
};

// Every ContextMenuItem member, getters, setters and clone alike, maps to NotImplementedThunk;
// only the name and the kind differ.
#define CALYXA_UI_STUB(name, kind) {&NotImplementedThunk, kUntypedArgs, name, nullptr, kind, nullptr}
const MethodThunkEntry kContextMenuItemMethods[] = {
    CALYXA_UI_STUB("caption", kUiGetter),         CALYXA_UI_STUB("caption", kUiSetter),
    CALYXA_UI_STUB("separatorBefore", kUiGetter), CALYXA_UI_STUB("separatorBefore", kUiSetter),
    CALYXA_UI_STUB("visible", kUiGetter),         CALYXA_UI_STUB("visible", kUiSetter),
    CALYXA_UI_STUB("clone", kUiAnyArgs),
};

// Boolean variables held in the instance, in their declared order.
template <unsigned Count, unsigned TrueMask>
class FlagsInstance : public ObjectInstance {
 public:
  explicit FlagsInstance(InstanceTraits* traits) : ObjectInstance(traits) {
    for (unsigned i = 0; i < Count; ++i) flags[i] = ((TrueMask >> i) & 1) != 0;
  }
  bool flags[Count];
};
using BuiltInItemsInstance = FlagsInstance<8, 0xFF>;
using ClipboardItemsInstance = FlagsInstance<5, 0x10>;

template <typename T, unsigned I>
void FlagGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  // The receiver must be a T; anything else, including null or a non-object, throws a TypeError
  // instead of reading a flag.
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<T*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  result.SetBool(o->flags[I]);
}
template <typename T, unsigned I>
void FlagSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<T*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // A missing argument stores false; otherwise the argument's ToBoolean value is stored.
  o->flags[I] = argc && argv[0].ToBoolean();
}

// Expands to two table entries for flag index i, getter then setter; the brace layout makes the
// expansion a comma-separated pair inside the array initializer.
#define CALYXA_UI_FLAG(T, i, name)                                          \
  {&FlagGet<T, i>, kUiBoolean, name, nullptr, kUiGetter, nullptr}, {        \
    &FlagSet<T, i>, kUiBoolean, name, nullptr, kUiSetter, nullptr           \
  }

// Each index must match the flag's position in the flags array and its bit in TrueMask:
// forwardAndBack is flag 0 and zoom is flag 7.
const MethodThunkEntry kBuiltInItemsMethods[] = {
    CALYXA_UI_FLAG(BuiltInItemsInstance, 0, "forwardAndBack"), CALYXA_UI_FLAG(BuiltInItemsInstance, 1, "loop"),
    CALYXA_UI_FLAG(BuiltInItemsInstance, 2, "play"),           CALYXA_UI_FLAG(BuiltInItemsInstance, 3, "print"),
    CALYXA_UI_FLAG(BuiltInItemsInstance, 4, "quality"),        CALYXA_UI_FLAG(BuiltInItemsInstance, 5, "rewind"),
    CALYXA_UI_FLAG(BuiltInItemsInstance, 6, "save"),           CALYXA_UI_FLAG(BuiltInItemsInstance, 7, "zoom"),
};
const MethodThunkEntry kClipboardItemsMethods[] = {
    CALYXA_UI_FLAG(ClipboardItemsInstance, 0, "clear"), CALYXA_UI_FLAG(ClipboardItemsInstance, 1, "copy"),
    CALYXA_UI_FLAG(ClipboardItemsInstance, 2, "cut"),   CALYXA_UI_FLAG(ClipboardItemsInstance, 3, "paste"),
    CALYXA_UI_FLAG(ClipboardItemsInstance, 4, "selectAll"),
};

// ---- constants ----

constexpr StringConstant kCursorConstants[] = {
    {"ARROW", "arrow"}, {"AUTO", "auto"}, {"BUTTON", "button"}, {"HAND", "hand"}, {"IBEAM", "ibeam"}};
// ConstantsClass takes each table and its length as template arguments, and the type records take
// their member counts from the same std::size.
constexpr StringConstant kInputModeConstants[] = {{"GESTURE", "gesture"}, {"NONE", "none"}, {"TOUCH_POINT", "touchPoint"}};
using CursorClass = ConstantsClass<kCursorConstants, std::size(kCursorConstants)>;
using InputModeClass = ConstantsClass<kInputModeConstants, std::size(kInputModeConstants)>;
// These Members objects supply the entry arrays the info records point at.
constexpr CursorClass::Members kCursorMembers;
constexpr InputModeClass::Members kInputModeMembers;

// Instance classes: the instance traits are parameterised by the native Instance type, whose size
// the type record also gives.
template <typename Instance, typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& UiFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, ClassObject>(out, vm, Info, 0);
}

// Class-only types use plain ObjectInstanceTraits; ClassObject is either Class or a ConstantsClass
// that fills its constant slots.
template <typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& UiStaticFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ClassObject>(out, vm, Info, 0);
}

// Declared ahead because each info record's initializer names the record itself as a template
// argument of its factory.
extern const ClassInfoRecord kMouseClassInfo;
extern const ClassInfoRecord kMouseCursorClassInfo;
extern const ClassInfoRecord kMultitouchClassInfo;
extern const ClassInfoRecord kMultitouchInputModeClassInfo;
extern const ClassInfoRecord kContextMenuClassInfo;
extern const ClassInfoRecord kContextMenuItemClassInfo;
extern const ClassInfoRecord kBuiltInItemsClassInfo;
extern const ClassInfoRecord kClipboardItemsClassInfo;

const ClassTypeRecord kMouseType = {kUiFinal, 64, uint16_t(std::size(kMouseClassMethods)), 0, 0, 0, "Mouse", "flash.ui", &kObjectType,
                                    kNoInterfaces};
const ClassTypeRecord kMouseCursorType = {kUiFinal, 64, 0, uint16_t(std::size(kCursorConstants)), 0, 0, "MouseCursor", "flash.ui",
                                          &kObjectType, kNoInterfaces};
const ClassTypeRecord kMultitouchType = {kUiFinal, 64, uint16_t(std::size(kMultitouchClassMethods)), 0, 0, 0, "Multitouch", "flash.ui",
                                         &kObjectType, kNoInterfaces};
const ClassTypeRecord kMultitouchInputModeType = {kUiFinal, 64, 0, uint16_t(std::size(kInputModeConstants)), 0, 0,
                                                  "MultitouchInputMode", "flash.ui", &kObjectType, kNoInterfaces};
// For these four types the second field is sizeof the native instance, matching the instance type
// passed to UiFactory, where the class-only types above use 64.
const ClassTypeRecord kContextMenuType = {kUiFinal, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                          uint16_t(std::size(kContextMenuMethods)), 0, "ContextMenu", "flash.ui",
                                          &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kContextMenuItemType = {kUiFinal, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                              uint16_t(std::size(kContextMenuItemMethods)), 0, "ContextMenuItem", "flash.ui",
                                              &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kBuiltInItemsType = {kUiFinal, uint16_t(sizeof(BuiltInItemsInstance)), 0, 0,
                                           uint16_t(std::size(kBuiltInItemsMethods)), 0, "ContextMenuBuiltInItems", "flash.ui",
                                           &kObjectType, kNoInterfaces};
const ClassTypeRecord kClipboardItemsType = {kUiFinal, uint16_t(sizeof(ClipboardItemsInstance)), 0, 0,
                                             uint16_t(std::size(kClipboardItemsMethods)), 0, "ContextMenuClipboardItems", "flash.ui",
                                             &kObjectType, kNoInterfaces};

// Mouse and Multitouch use the plain Class object, and their methods go in the class-side slot.
const ClassInfoRecord kMouseClassInfo = {&kMouseType, &UiStaticFactory<Class, kMouseClassInfo>, kMouseClassMethods, nullptr, nullptr,
                                         nullptr};
const ClassInfoRecord kMouseCursorClassInfo = {&kMouseCursorType, &UiStaticFactory<CursorClass, kMouseCursorClassInfo>, nullptr,
                                               kCursorMembers.entries, nullptr, nullptr};
const ClassInfoRecord kMultitouchClassInfo = {&kMultitouchType, &UiStaticFactory<Class, kMultitouchClassInfo>, kMultitouchClassMethods,
                                              nullptr, nullptr, nullptr};
const ClassInfoRecord kMultitouchInputModeClassInfo = {&kMultitouchInputModeType,
                                                       &UiStaticFactory<InputModeClass, kMultitouchInputModeClassInfo>, nullptr,
                                                       kInputModeMembers.entries, nullptr, nullptr};
const ClassInfoRecord kContextMenuClassInfo = {&kContextMenuType, &UiFactory<EventDispatcherInstance, Class, kContextMenuClassInfo>,
                                               nullptr, nullptr, kContextMenuMethods, nullptr};
const ClassInfoRecord kContextMenuItemClassInfo = {&kContextMenuItemType,
                                                   &UiFactory<EventDispatcherInstance, Class, kContextMenuItemClassInfo>, nullptr,
                                                   nullptr, kContextMenuItemMethods, nullptr};
const ClassInfoRecord kBuiltInItemsClassInfo = {&kBuiltInItemsType, &UiFactory<BuiltInItemsInstance, Class, kBuiltInItemsClassInfo>,
                                                nullptr, nullptr, kBuiltInItemsMethods, nullptr};
const ClassInfoRecord kClipboardItemsClassInfo = {&kClipboardItemsType,
                                                  &UiFactory<ClipboardItemsInstance, Class, kClipboardItemsClassInfo>, nullptr,
                                                  nullptr, kClipboardItemsMethods, nullptr};

}  // namespace

// Registration list of the eight classes; kPointerClassCount holds its length.
const ClassInfoRecord* const kPointerClassList[] = {
    &kMouseClassInfo,       &kMouseCursorClassInfo,     &kMultitouchClassInfo,   &kMultitouchInputModeClassInfo,
    &kContextMenuClassInfo, &kContextMenuItemClassInfo, &kBuiltInItemsClassInfo, &kClipboardItemsClassInfo,
};
const size_t kPointerClassCount = std::size(kPointerClassList);

}  // namespace Calyxa::Orl::AS3
