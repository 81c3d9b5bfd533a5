/*
 * Defines the flash.desktop classes of the ActionScript 3 machine as static tables of method
 * thunks, type records and class info records, gathered in kDesktopClassList. Clipboard does the
 * work: its instance methods map format names to bits and keep text in the movie's TextClipboard
 * state, and its class object makes and caches generalClipboard on first read. NativeDragOptions
 * stores three booleans per instance, four classes expose string constants and SystemTrayIcon
 * exposes one Number constant. Every other method, and NativeDragOptions.toString, goes to
 * NotImplementedThunk. Each type record counts the tables its info record lists.
 */
#include "uikit/orl/as3/classes/desktop/clipboard_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/text/text_clipboard.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// One clipboard format: its name and a distinct single bit, so a set of formats fits in one mask.
struct ClipboardFormat {
  const char* name;
  uint32_t bit;
};
constexpr ClipboardFormat kClipboardFormats[] = {
    {"air:text", 1}, {"air:rtf", 2}, {"air:bitmap", 4}, {"air:file list", 8}, {"air:file promise list", 16}, {"air:html", 32}, {"air:url", 64},
};
// Text, RTF and HTML, the formats getData and setData handle. 'air:html' gives 32, which is in the
// mask; 'air:bitmap' gives 4, which is not, so those calls do nothing for it.
constexpr uint32_t kTextFormats = 1 | 2 | 32;

}  // namespace

// Linear search of the format table; a null or unknown name gives 0, a bit that no format has.
uint32_t ClipboardFormatBit(const char* name) {
  for (const ClipboardFormat& f : kClipboardFormats) {
    if (name && std::strcmp(name, f.name) == 0) return f.bit;
  }
  return 0;
}

namespace {

constexpr uint32_t kDeskGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kDeskSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kDeskAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
constexpr uint32_t kDeskPlain = ClassTypeRecord::Flag_Present;
// The Boolean types used by the allowCopy, allowLink and allowMove entries.
const ClassTypeRecord* const kDeskBoolean[2] = {&kBooleanType, &kBooleanType};

// The text clipboard the movie's text fields use, counted for the caller; null without a movie.
TextClipboard* ClipboardState(VM& vm) {
  MovieImpl* movie = MovieImplOf(vm);
  if (!movie) return nullptr;
  State* state = nullptr;
  // The font state bag's clipboard comes first, and the movie's state bag is the fallback; the
  // result is null when neither has one.
  if (FontStateBag* fonts = movie->GetFontStates()) state = fonts->GetStateAddRef(State_TextClipboard);
  if (!state) state = movie->GetStateBag()->GetStateAddRef(State_TextClipboard);
  return static_cast<TextClipboard*>(state);
}

// The first argument as a string, or empty when it is missing, null or undefined, or fails to
// convert; an empty name maps to no format.
std::string FormatArg(VM& vm, unsigned argc, Value* argv) {
  ASString s = vm.GetBuiltin(0);
  if (!argc || argv[0].IsNullOrUndefined() || !argv[0].ToString(s)) return std::string();
  return std::string(s.ToCStr(), s.GetSize());
}

// ---- Clipboard ----

// The class object keeps generalClipboard for the machine's lifetime.
class ClipboardClass : public Class {
 public:
  explicit ClipboardClass(ClassTraits* traits) : Class(traits) {}
  // Reports the cached clipboard to the collector, so it is kept along with the class.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    Class::VisitChildren(collector, visit);
    Value::VisitChild(collector, general, visit);
  }
  // Stays null or a non-object until the first generalClipboard read fills it.
  Value general;
};

// A this that is not the Clipboard class object yields null.
void GeneralClipboardGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* cls = thisValue.IsObject() ? dynamic_cast<ClipboardClass*>(thisValue.GetObject()) : nullptr;
  result.SetNull();
  if (!cls) return;
  // Built on the first read by constructing flash.desktop.Clipboard with no arguments, and later
  // reads return the same object. A failed construction leaves the result null and the cache
  // empty, so the next read tries again.
  if (!cls->general.IsObject() || !cls->general.GetObject()) {
    bool ok = false;
    GcPtr<Object> made;
    vm.ConstructBuiltinInstance(ok, made, vm.MakeString("flash.desktop.Clipboard"), 0, nullptr);
    if (!ok || !made) return;
    cls->general.AssignObject(made.Get());
  }
  result = cls->general;
}

// Builds a fresh array on each read, listing format names in table order for the bits the
// clipboard reports; without a clipboard the array is empty.
void FormatsGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) return;
  TextClipboard* state = ClipboardState(vm);
  const uint32_t bits = state ? state->GetFormats() : 0;
  // The bits were copied first, so the reference can go before the array is filled.
  if (state) state->Release();
  for (const ClipboardFormat& f : kClipboardFormats) {
    // An append that fails raises a memory error and leaves the result unset.
    if ((bits & f.bit) && !array->Append(Value(vm.MakeConstString(f.name)))) {
      vm.RaiseMemoryError();
      return;
    }
  }
  result.AssignObject(array);
}

// Does nothing when the movie has no clipboard.
void ClearMethod(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  if (TextClipboard* state = ClipboardState(vm)) {
    state->Clear();
    state->Release();
  }
}

// The format's bit goes to ClearData as it is, which is 0 for an unknown name.
void ClearDataMethod(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  const uint32_t bit = ClipboardFormatBit(FormatArg(vm, argc, argv).c_str());
  if (TextClipboard* state = ClipboardState(vm)) {
    state->ClearData(bit);
    state->Release();
  }
}

// False without a clipboard, and for any name the clipboard does not report.
void HasFormatMethod(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const uint32_t bit = ClipboardFormatBit(FormatArg(vm, argc, argv).c_str());
  bool has = false;
  if (TextClipboard* state = ClipboardState(vm)) {
    has = state->HasFormat(bit);
    state->Release();
  }
  result.SetBool(has);
}

// Returns the one clipboard text whichever of text, RTF or HTML is named.
void GetDataMethod(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const uint32_t bit = ClipboardFormatBit(FormatArg(vm, argc, argv).c_str());
  // Any other format leaves the result untouched.
  if (!(bit & kTextFormats)) return;
  TextClipboard* state = ClipboardState(vm);
  if (!state) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  // Surrogate pairs join into one character.
  const char16_t* wide = state->GetText();
  // TextFromUtf16 takes bytes, so each 16-bit unit is split low byte first: U+20AC becomes 0xAC
  // and then 0x20.
  std::vector<uint8_t> units(state->GetLength() * 2);
  for (size_t i = 0; i < state->GetLength(); ++i) {
    units[2 * i] = uint8_t(wide[i]);
    units[2 * i + 1] = uint8_t(wide[i] >> 8);
  }
  // The text has been copied into units, so the reference can go before the string is made.
  state->Release();
  result.AssignString(TextFromUtf16(vm, units.data(), units.size(), true));
}

// Returns false for any format outside the text mask. For a text format it returns true even when
// the second argument is not a string or there is no clipboard, and in those cases nothing is
// stored.
void SetDataMethod(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetBool(false);
  const uint32_t bit = ClipboardFormatBit(FormatArg(vm, argc, argv).c_str());
  if (!(bit & kTextFormats)) return;
  if (argc > 1 && argv[1].IsString() && !argv[1].IsNullString()) {
    if (TextClipboard* state = ClipboardState(vm)) {
      // Characters past U+FFFF go in as surrogate pairs, so that they come back whole.
      const ASString text = argv[1].AsString();
      std::u16string wide;
      // Decodes the UTF-8 form one character at a time, up to its first zero byte.
      for (const char* cursor = text.ToCStr(); *cursor;) {
        const uint32_t c = UTF8::DecodeNextChar(&cursor);
        // U+1F600 gives 0xF600 after the subtraction, so the units are 0xD800 + 0x3D and 0xDC00 +
        // 0x200: the pair D83D DE00.
        if (c >= 0x10000) {
          wide += char16_t(0xD800 + ((c - 0x10000) >> 10));
          wide += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          wide += char16_t(c);
        }
      }
      // Replaces the whole clipboard text, whichever text format was named.
      state->SetText(wide.data(), wide.size());
      state->Release();
    }
  }
  result.SetBool(true);
}

void SetDataHandlerMethod(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogInstanceStub(vm, "Clipboard", "setDataHandler");
  result.SetBool(false);
}

const ClassTypeRecord* const kDeskArrayResult[1] = {&kArrayType};
const ClassTypeRecord* const kDeskBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kDeskClipboardResult[1] = {nullptr};

// Instance methods of Clipboard; the class-side table below holds only the generalClipboard
// getter.
const MethodThunkEntry kClipboardMethods[] = {
    {&FormatsGet, kDeskArrayResult, "formats", nullptr, kDeskGetter, nullptr},
    {&ClearMethod, kUntypedArgs, "clear", nullptr, kDeskAnyArgs, nullptr},
    {&ClearDataMethod, kUntypedArgs, "clearData", nullptr, kDeskAnyArgs, nullptr},
    {&HasFormatMethod, kDeskBooleanResult, "hasFormat", nullptr, kDeskAnyArgs, nullptr},
    {&GetDataMethod, kUntypedArgs, "getData", nullptr, kDeskAnyArgs, nullptr},
    {&SetDataMethod, kDeskBooleanResult, "setData", nullptr, kDeskAnyArgs, nullptr},
    {&SetDataHandlerMethod, kDeskBooleanResult, "setDataHandler", nullptr, kDeskAnyArgs, nullptr},
};
// generalClipboard is read on the class object, which is why its getter expects a ClipboardClass
// as this.
const MethodThunkEntry kClipboardClassMethods[] = {
    {&GeneralClipboardGet, kDeskClipboardResult, "generalClipboard", nullptr, kDeskGetter, nullptr},
};

// ---- NativeDragOptions: allowCopy, allowLink, allowMove ----

class DragOptionsInstance : public ObjectInstance {
 public:
  explicit DragOptionsInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // Index 0 is allowCopy, 1 is allowLink and 2 is allowMove, as the method table pairs them; every
  // option starts allowed.
  bool allow[3] = {true, true, true};
};

// Reads one flag; a receiver that is not a NativeDragOptions instance throws a TypeError with
// error 1034.
template <unsigned I>
void AllowGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<DragOptionsInstance*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  result.SetBool(o->allow[I]);
}
template <unsigned I>
void AllowSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<DragOptionsInstance*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // A missing argument stores false; otherwise the argument is converted to Boolean.
  o->allow[I] = argc && argv[0].ToBoolean();
}

// A table entry that sends the named getter, setter or method to NotImplementedThunk with untyped
// arguments.
#define CALYXA_DESK_STUB(name, kind) {&NotImplementedThunk, kUntypedArgs, name, nullptr, kind, nullptr}

// The getter and setter of one property are separate entries under the same name.
const MethodThunkEntry kDragOptionsMethods[] = {
    {&AllowGet<0>, kDeskBoolean, "allowCopy", nullptr, kDeskGetter, nullptr},
    {&AllowSet<0>, kDeskBoolean, "allowCopy", nullptr, kDeskSetter, nullptr},
    {&AllowGet<1>, kDeskBoolean, "allowLink", nullptr, kDeskGetter, nullptr},
    {&AllowSet<1>, kDeskBoolean, "allowLink", nullptr, kDeskSetter, nullptr},
    {&AllowGet<2>, kDeskBoolean, "allowMove", nullptr, kDeskGetter, nullptr},
    {&AllowSet<2>, kDeskBoolean, "allowMove", nullptr, kDeskSetter, nullptr},
    CALYXA_DESK_STUB("toString", kDeskAnyArgs),
};

// ---- stub classes ----

const MethodThunkEntry kIconMethods[] = {CALYXA_DESK_STUB("bitmaps", kDeskGetter), CALYXA_DESK_STUB("bitmaps", kDeskSetter)};
const MethodThunkEntry kInteractiveIconMethods[] = {
    CALYXA_DESK_STUB("bitmaps", kDeskGetter), CALYXA_DESK_STUB("bitmaps", kDeskSetter), CALYXA_DESK_STUB("height", kDeskGetter),
    CALYXA_DESK_STUB("width", kDeskGetter),
};
// Each icon stub table repeats its base class's entries before adding its own; DockIcon adds menu
// and bounce after the four InteractiveIcon entries.
const MethodThunkEntry kDockIconMethods[] = {
    CALYXA_DESK_STUB("bitmaps", kDeskGetter), CALYXA_DESK_STUB("bitmaps", kDeskSetter), CALYXA_DESK_STUB("height", kDeskGetter),
    CALYXA_DESK_STUB("width", kDeskGetter),   CALYXA_DESK_STUB("menu", kDeskSetter),    CALYXA_DESK_STUB("bounce", kDeskAnyArgs),
};
const MethodThunkEntry kSystemTrayIconMethods[] = {
    CALYXA_DESK_STUB("bitmaps", kDeskGetter), CALYXA_DESK_STUB("bitmaps", kDeskSetter), CALYXA_DESK_STUB("height", kDeskGetter),
    CALYXA_DESK_STUB("width", kDeskGetter),   CALYXA_DESK_STUB("tooltip", kDeskGetter), CALYXA_DESK_STUB("tooltip", kDeskSetter),
    CALYXA_DESK_STUB("menu", kDeskSetter),
};
// Every NativeApplication property and method is a stub, with getters and setters listed
// separately.
const MethodThunkEntry kNativeApplicationMethods[] = {
    CALYXA_DESK_STUB("applicationDescriptor", kDeskGetter), CALYXA_DESK_STUB("applicationID", kDeskGetter),
    CALYXA_DESK_STUB("autoExit", kDeskGetter),              CALYXA_DESK_STUB("icon", kDeskGetter),
    CALYXA_DESK_STUB("idleThreshold", kDeskGetter),         CALYXA_DESK_STUB("openedWindows", kDeskGetter),
    CALYXA_DESK_STUB("publisherID", kDeskGetter),           CALYXA_DESK_STUB("runtimePatchLevel", kDeskGetter),
    CALYXA_DESK_STUB("runtimeVersion", kDeskGetter),        CALYXA_DESK_STUB("startAtLogin", kDeskGetter),
    CALYXA_DESK_STUB("timeSinceLastUserInput", kDeskGetter), CALYXA_DESK_STUB("autoExit", kDeskSetter),
    CALYXA_DESK_STUB("idleThreshold", kDeskSetter),         CALYXA_DESK_STUB("menu", kDeskSetter),
    CALYXA_DESK_STUB("startAtLogin", kDeskSetter),          CALYXA_DESK_STUB("activate", kDeskAnyArgs),
    CALYXA_DESK_STUB("addEventListener", kDeskAnyArgs),     CALYXA_DESK_STUB("clear", kDeskAnyArgs),
    CALYXA_DESK_STUB("copy", kDeskAnyArgs),                 CALYXA_DESK_STUB("cut", kDeskAnyArgs),
    CALYXA_DESK_STUB("dispatchEvent", kDeskAnyArgs),        CALYXA_DESK_STUB("exit", kDeskAnyArgs),
    CALYXA_DESK_STUB("getDefaultApplication", kDeskAnyArgs), CALYXA_DESK_STUB("isSetAsDefaultApplication", kDeskAnyArgs),
    CALYXA_DESK_STUB("paste", kDeskAnyArgs),                CALYXA_DESK_STUB("removeAsDefaultApplication", kDeskAnyArgs),
    CALYXA_DESK_STUB("removeEventListener", kDeskAnyArgs),  CALYXA_DESK_STUB("selectAll", kDeskAnyArgs),
    CALYXA_DESK_STUB("setAsDefaultApplication", kDeskAnyArgs),
};
// The drag manager's entries are all class-side.
const MethodThunkEntry kNativeDragManagerClassMethods[] = {
    CALYXA_DESK_STUB("acceptDragDrop", kDeskAnyArgs),
    CALYXA_DESK_STUB("doDrag", kDeskAnyArgs),
    CALYXA_DESK_STUB("dropAction", kDeskSetter),
};
const MethodThunkEntry kUpdaterMethods[] = {CALYXA_DESK_STUB("update", kDeskAnyArgs)};

// ---- constants ----

constexpr StringConstant kFormatConstants[] = {
    {"BITMAP_FORMAT", "air:bitmap"}, {"FILE_LIST_FORMAT", "air:file list"}, {"FILE_PROMISE_LIST_FORMAT", "air:file promise list"},
    {"HTML_FORMAT", "air:html"},     {"TEXT_FORMAT", "air:text"},           {"URL_FORMAT", "air:url"},
};
constexpr StringConstant kTransferConstants[] = {{"CLONE_ONLY", "cloneOnly"},
                                                 {"CLONE_PREFERRED", "clonePreferred"},
                                                 {"ORIGINAL_ONLY", "originalOnly"},
                                                 {"ORIGINAL_PREFERRED", "originalPreferred"}};
constexpr StringConstant kDragActionConstants[] = {{"COPY", "copy"}, {"LINK", "link"}, {"MOVE", "move"}, {"NONE", "none"}};
constexpr StringConstant kNotificationConstants[] = {{"CRITICAL", "critical"}, {"INFORMATIONAL", "informational"}};
using FormatsClass = ConstantsClass<kFormatConstants, std::size(kFormatConstants)>;
using TransferClass = ConstantsClass<kTransferConstants, std::size(kTransferConstants)>;
using DragActionsClass = ConstantsClass<kDragActionConstants, std::size(kDragActionConstants)>;
using NotificationClass = ConstantsClass<kNotificationConstants, std::size(kNotificationConstants)>;
// Each Members object supplies the entries array that its constant class's info record lists.
constexpr FormatsClass::Members kFormatMembers;
constexpr TransferClass::Members kTransferMembers;
constexpr DragActionsClass::Members kDragActionMembers;
constexpr NotificationClass::Members kNotificationMembers;

// SystemTrayIcon.MAX_TIP_LENGTH, a Number.
constexpr unsigned kTrayOffset = (sizeof(Class) + 7) & ~7u;
class SystemTrayIconClass : public Class {
 public:
  explicit SystemTrayIconClass(ClassTraits* traits) : Class(traits) {
    const double maxTip = 63;
    // kTrayOffset rounds sizeof(Class) up to a multiple of 8, so a size of 52 would become 56 and
    // the double's offset is 8-byte aligned; memcpy stores 63 there without casting to a double
    // pointer.
    std::memcpy(reinterpret_cast<char*>(this) + kTrayOffset, &maxTip, sizeof(maxTip));
  }
};
// The member entry reads MAX_TIP_LENGTH as a Number from the same offset the constructor writes.
const MemberSlotEntry kSystemTrayIconMembers[] = {{"MAX_TIP_LENGTH", nullptr, PackMember(kTrayOffset, Storage_Number, true)}};

// Builds a class's traits from Info, with Instance as the native instance type and ClassObject as
// the class object's type; Info is the record that holds this very factory.
template <typename Instance, typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& DeskFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, ClassObject>(out, vm, Info, 0);
}

extern const ClassInfoRecord kClipboardClassInfo;
extern const ClassInfoRecord kClipboardFormatsClassInfo;
extern const ClassInfoRecord kClipboardTransferModeClassInfo;
extern const ClassInfoRecord kNativeDragActionsClassInfo;
extern const ClassInfoRecord kNotificationTypeClassInfo;
extern const ClassInfoRecord kNativeDragOptionsClassInfo;
extern const ClassInfoRecord kIconClassInfo;
extern const ClassInfoRecord kInteractiveIconClassInfo;
extern const ClassInfoRecord kDockIconClassInfo;
extern const ClassInfoRecord kSystemTrayIconClassInfo;
extern const ClassInfoRecord kNativeApplicationClassInfo;
extern const ClassInfoRecord kNativeDragManagerClassInfo;
extern const ClassInfoRecord kUpdaterClassInfo;

// Each constant class is final, derives from Object, and records the length of its constant table.
#define CALYXA_DESK_CONSTANTS(Type, name, Members, Count)                                                                 \
  const ClassTypeRecord Type = {kDeskPlain | ClassTypeRecord::Flag_Final, 64, 0, uint16_t(Count), 0, 0, name, "flash.desktop", \
                                &kObjectType, kNoInterfaces}

CALYXA_DESK_CONSTANTS(kClipboardFormatsType, "ClipboardFormats", kFormatMembers, std::size(kFormatConstants));
CALYXA_DESK_CONSTANTS(kClipboardTransferModeType, "ClipboardTransferMode", kTransferMembers, std::size(kTransferConstants));
CALYXA_DESK_CONSTANTS(kNativeDragActionsType, "NativeDragActions", kDragActionMembers, std::size(kDragActionConstants));
CALYXA_DESK_CONSTANTS(kNotificationTypeType, "NotificationType", kNotificationMembers, std::size(kNotificationConstants));

// Counts the one class method and the seven instance methods; instances are plain ObjectInstance
// size, since the clipboard text lives in the TextClipboard state.
const ClassTypeRecord kClipboardType = {kDeskPlain, uint16_t(sizeof(ObjectInstance)), uint16_t(std::size(kClipboardClassMethods)), 0,
                                        uint16_t(std::size(kClipboardMethods)), 0, "Clipboard", "flash.desktop", &kObjectType,
                                        kNoInterfaces};
// Sized for DragOptionsInstance, so each instance has room for its three flags.
const ClassTypeRecord kNativeDragOptionsType = {kDeskPlain, uint16_t(sizeof(DragOptionsInstance)), 0, 0,
                                                uint16_t(std::size(kDragOptionsMethods)), 0, "NativeDragOptions", "flash.desktop",
                                                &kObjectType, kNoInterfaces};
// The icon types chain Icon, then InteractiveIcon, then DockIcon and SystemTrayIcon, all on
// EventDispatcher instances.
const ClassTypeRecord kIconType = {kDeskPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kIconMethods)), 0,
                                   "Icon", "flash.desktop", &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kInteractiveIconType = {kDeskPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                              uint16_t(std::size(kInteractiveIconMethods)), 0, "InteractiveIcon", "flash.desktop",
                                              &kIconType, kNoInterfaces};
const ClassTypeRecord kDockIconType = {kDeskPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kDockIconMethods)),
                                       0, "DockIcon", "flash.desktop", &kInteractiveIconType, kNoInterfaces};
// Counts its one member, MAX_TIP_LENGTH, as well as its methods.
const ClassTypeRecord kSystemTrayIconType = {kDeskPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, uint16_t(std::size(kSystemTrayIconMembers)),
                                             uint16_t(std::size(kSystemTrayIconMethods)), 0, "SystemTrayIcon", "flash.desktop",
                                             &kInteractiveIconType, kNoInterfaces};
const ClassTypeRecord kNativeApplicationType = {kDeskPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                                uint16_t(std::size(kNativeApplicationMethods)), 0, "NativeApplication", "flash.desktop",
                                                &kEventDispatcherType, kNoInterfaces};
// Only class-side stubs, which its info record lists in the class-method slot.
const ClassTypeRecord kNativeDragManagerType = {kDeskPlain, 64, uint16_t(std::size(kNativeDragManagerClassMethods)), 0, 0, 0,
                                                "NativeDragManager", "flash.desktop", &kObjectType, kNoInterfaces};
const ClassTypeRecord kUpdaterType = {kDeskPlain, 64, 0, 0, uint16_t(std::size(kUpdaterMethods)), 0, "Updater", "flash.desktop",
                                      &kObjectType, kNoInterfaces};

// Clipboard's class object is ClipboardClass, where the generalClipboard cache lives.
const ClassInfoRecord kClipboardClassInfo = {&kClipboardType, &DeskFactory<ObjectInstance, ClipboardClass, kClipboardClassInfo>,
                                             kClipboardClassMethods, nullptr, kClipboardMethods, nullptr};
// Constant classes list their members on the class side and have no methods.
const ClassInfoRecord kClipboardFormatsClassInfo = {&kClipboardFormatsType, &DeskFactory<ObjectInstance, FormatsClass, kClipboardFormatsClassInfo>,
                                                    nullptr, kFormatMembers.entries, nullptr, nullptr};
const ClassInfoRecord kClipboardTransferModeClassInfo = {&kClipboardTransferModeType,
                                                         &DeskFactory<ObjectInstance, TransferClass, kClipboardTransferModeClassInfo>,
                                                         nullptr, kTransferMembers.entries, nullptr, nullptr};
const ClassInfoRecord kNativeDragActionsClassInfo = {&kNativeDragActionsType,
                                                     &DeskFactory<ObjectInstance, DragActionsClass, kNativeDragActionsClassInfo>, nullptr,
                                                     kDragActionMembers.entries, nullptr, nullptr};
const ClassInfoRecord kNotificationTypeClassInfo = {&kNotificationTypeType,
                                                    &DeskFactory<ObjectInstance, NotificationClass, kNotificationTypeClassInfo>, nullptr,
                                                    kNotificationMembers.entries, nullptr, nullptr};
// NativeDragOptions pairs DragOptionsInstance with a plain Class.
const ClassInfoRecord kNativeDragOptionsClassInfo = {&kNativeDragOptionsType,
                                                     &DeskFactory<DragOptionsInstance, Class, kNativeDragOptionsClassInfo>, nullptr,
                                                     nullptr, kDragOptionsMethods, nullptr};
const ClassInfoRecord kIconClassInfo = {&kIconType, &DeskFactory<EventDispatcherInstance, Class, kIconClassInfo>, nullptr, nullptr,
                                        kIconMethods, nullptr};
const ClassInfoRecord kInteractiveIconClassInfo = {&kInteractiveIconType,
                                                   &DeskFactory<EventDispatcherInstance, Class, kInteractiveIconClassInfo>, nullptr,
                                                   nullptr, kInteractiveIconMethods, nullptr};
const ClassInfoRecord kDockIconClassInfo = {&kDockIconType, &DeskFactory<EventDispatcherInstance, Class, kDockIconClassInfo>, nullptr,
                                            nullptr, kDockIconMethods, nullptr};
// SystemTrayIconClass is the class object, so its constructor can store MAX_TIP_LENGTH.
const ClassInfoRecord kSystemTrayIconClassInfo = {&kSystemTrayIconType,
                                                  &DeskFactory<EventDispatcherInstance, SystemTrayIconClass, kSystemTrayIconClassInfo>,
                                                  nullptr, kSystemTrayIconMembers, kSystemTrayIconMethods, nullptr};
const ClassInfoRecord kNativeApplicationClassInfo = {&kNativeApplicationType,
                                                     &DeskFactory<EventDispatcherInstance, Class, kNativeApplicationClassInfo>, nullptr,
                                                     nullptr, kNativeApplicationMethods, nullptr};
const ClassInfoRecord kNativeDragManagerClassInfo = {&kNativeDragManagerType,
                                                     &DeskFactory<ObjectInstance, Class, kNativeDragManagerClassInfo>,
                                                     kNativeDragManagerClassMethods, nullptr, nullptr, nullptr};
const ClassInfoRecord kUpdaterClassInfo = {&kUpdaterType, &DeskFactory<ObjectInstance, Class, kUpdaterClassInfo>, nullptr, nullptr,
                                           kUpdaterMethods, nullptr};

}  // namespace

// Every info record of this file, thirteen in all, with Icon listed before InteractiveIcon and
// both listed before the types derived from them.
const ClassInfoRecord* const kDesktopClassList[] = {
    &kClipboardClassInfo,      &kClipboardFormatsClassInfo, &kClipboardTransferModeClassInfo, &kNativeDragActionsClassInfo,
    &kNotificationTypeClassInfo, &kNativeDragOptionsClassInfo, &kIconClassInfo,                &kInteractiveIconClassInfo,
    &kDockIconClassInfo,       &kSystemTrayIconClassInfo,   &kNativeApplicationClassInfo,     &kNativeDragManagerClassInfo,
    &kUpdaterClassInfo,
};
const size_t kDesktopClassCount = std::size(kDesktopClassList);

}  // namespace Calyxa::Orl::AS3
