/*
 * Registers the AS3 desktop event classes by building two records for each class. The type record
 * holds the name, parent, native instance size and member counts. The class info record links that
 * type to a factory, its string constants, its method thunk table and its field slots.
 * OutputProgressEvent keeps real byte counts, and NativeDragEvent, FileListEvent and
 * HTMLUncaughtScriptExceptionEvent expose instance fields by byte offset. The remaining getters,
 * clones and prints are ProfileStubs thunks. Each count in a type record is std::size of the table
 * the matching info record points to, so adding an entry updates both.
 */
#include "uikit/orl/as3/classes/desktop/desktop_event_classes.h"

#include "uikit/orl/as3/classes/desktop/profile_stubs.h"
#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

// dropAction starts as the VM's shared empty string and holds its own reference, so the
// destructor's Release balances it.
NativeDragEventInstance::NativeDragEventInstance(InstanceTraits* traits) : MouseEventInstance(traits) {
  own.dropAction = traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty).GetNode();
  own.dropAction->AddRef();
}

NativeDragEventInstance::~NativeDragEventInstance() {
  if (own.dropAction) own.dropAction->Release();
}

// bytesPending and bytesTotal come from the fourth and fifth arguments, and each is kept only if
// it converts to uint32. For example, new OutputProgressEvent("outputProgress", false, false, 10,
// 40) sets 10 and 40. The base constructor then reads type, bubbles and cancelable from the same
// argv.
void OutputProgressEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  uint32_t u = 0;
  if (argc >= 4 && argv[3].ToUInt32(u)) BytesPending = u;
  if (argc >= 5 && argv[4].ToUInt32(u)) BytesTotal = u;
  EventInstance::AS3Constructor(argc, argv);
}

// Gives the shared event code the OutputProgressEvent class to build a clone with, so the copy has
// this subclass and not plain Event.
ClassTraits* OutputProgressEventInstance::GetEventClass() const {
  return GetVM().GetClassTraitsForType(kOutputProgressEventType);
}

// CloneThen copies the base event, and the lambda then adds the two counts that only this subclass
// holds.
bool OutputProgressEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<OutputProgressEventInstance, EventInstance>(*this, out, [this](OutputProgressEventInstance& copy) {
    copy.BytesPending = BytesPending;
    copy.BytesTotal = BytesTotal;
  });
}

namespace {

using namespace EventThunks;
using OutputE = OutputProgressEventInstance;

// The printed list adds the two byte counts after the four common Event properties.
void OutputToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "OutputProgressEvent", {"type", "bubbles", "cancelable", "eventPhase", "bytesPending", "bytesTotal"});
}

// Each count has a getter and a setter backed by its field, plus a real clone and toString.
const MethodThunkEntry kOutputProgressEventMethods[] = {
    {&CountGet<OutputE, &OutputE::BytesPending>, kNumberType1, "bytesPending", nullptr, kGetter, nullptr},
    {&CountSet<OutputE, &OutputE::BytesPending>, kNumberType1, "bytesPending", nullptr, kSetter, nullptr},
    {&CountGet<OutputE, &OutputE::BytesTotal>, kNumberType1, "bytesTotal", nullptr, kGetter, nullptr},
    {&CountSet<OutputE, &OutputE::BytesTotal>, kNumberType1, "bytesTotal", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&OutputToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// ---- the stubs: the report, then the default of the declared type ----

#define CALYXA_DEVENT_GET(thunk, types, name) {&ProfileStubs::thunk, ProfileStubs::types, name, nullptr, kGetter, nullptr}
// Each kind of getter stub pairs a ProfileStubs thunk with the result type it defaults to, and
// object getters answer null.
#define CALYXA_DEVENT_STRING(name) CALYXA_DEVENT_GET(String, kStringResult, name)
#define CALYXA_DEVENT_BOOLEAN(name) CALYXA_DEVENT_GET(Boolean, kBooleanResult, name)
#define CALYXA_DEVENT_OBJECT(name) CALYXA_DEVENT_GET(Null, kObjectResult, name)
#define CALYXA_DEVENT_NUMBER(name) CALYXA_DEVENT_GET(Number, kNumberResult, name)
// clone is a stub too, so these events do not copy themselves.
#define CALYXA_DEVENT_CLONE {&ProfileStubs::Null, kEventResult, "clone", nullptr, kNoArgs, nullptr}
#define CALYXA_DEVENT_PRINT {&ProfileStubs::String, ProfileStubs::kStringResult, "toString", nullptr, kNoArgs, nullptr}

const MethodThunkEntry kDRMAuthenticateEventMethods[] = {
    CALYXA_DEVENT_STRING("authenticationType"), CALYXA_DEVENT_STRING("header"),         CALYXA_DEVENT_STRING("passwordPrompt"),
    CALYXA_DEVENT_STRING("urlPrompt"),          CALYXA_DEVENT_STRING("usernamePrompt"), CALYXA_DEVENT_CLONE,
    CALYXA_DEVENT_PRINT,
};
// Only subErrorID is added, and the rest of DRMErrorEvent's members come from its ErrorEvent
// parent.
const MethodThunkEntry kDRMErrorEventMethods[] = {
    CALYXA_DEVENT_GET(Int, kIntResult, "subErrorID"), CALYXA_DEVENT_CLONE, CALYXA_DEVENT_PRINT,
};
const MethodThunkEntry kDRMStatusEventMethods[] = {
    CALYXA_DEVENT_STRING("detail"),   CALYXA_DEVENT_BOOLEAN("isAnonymous"),
    CALYXA_DEVENT_BOOLEAN("isAvailableOffline"), CALYXA_DEVENT_GET(UInt, kUIntResult, "offlineLeasePeriod"),
    CALYXA_DEVENT_OBJECT("policies"), CALYXA_DEVENT_OBJECT("voucherEndDate"),
    CALYXA_DEVENT_CLONE,              CALYXA_DEVENT_PRINT,
};
const MethodThunkEntry kInvokeEventMethods[] = {
    CALYXA_DEVENT_OBJECT("arguments"), CALYXA_DEVENT_OBJECT("currentDirectory"), CALYXA_DEVENT_CLONE,
};
const MethodThunkEntry kBrowserInvokeEventMethods[] = {
    CALYXA_DEVENT_OBJECT("arguments"),   CALYXA_DEVENT_BOOLEAN("isHTTPS"),       CALYXA_DEVENT_BOOLEAN("isUserEvent"),
    CALYXA_DEVENT_STRING("sandboxType"), CALYXA_DEVENT_STRING("securityDomain"), CALYXA_DEVENT_CLONE,
};
// The drag fields are real slots in kNativeDragEventFields, so only clone and toString are thunks
// here.
const MethodThunkEntry kNativeDragEventMethods[] = {CALYXA_DEVENT_CLONE, CALYXA_DEVENT_PRINT};
const MethodThunkEntry kNativeWindowBoundsEventMethods[] = {
    CALYXA_DEVENT_OBJECT("afterBounds"), CALYXA_DEVENT_OBJECT("beforeBounds"), CALYXA_DEVENT_CLONE, CALYXA_DEVENT_PRINT,
};
const MethodThunkEntry kNativeWindowDisplayStateEventMethods[] = {
    CALYXA_DEVENT_STRING("afterDisplayState"), CALYXA_DEVENT_STRING("beforeDisplayState"), CALYXA_DEVENT_CLONE, CALYXA_DEVENT_PRINT,
};
const MethodThunkEntry kScreenMouseEventMethods[] = {
    CALYXA_DEVENT_NUMBER("screenX"), CALYXA_DEVENT_NUMBER("screenY"), CALYXA_DEVENT_CLONE, CALYXA_DEVENT_PRINT,
};
// Holds only a clone stub, and the event's two data members are slots in
// kUncaughtScriptExceptionFields.
const MethodThunkEntry kHTMLUncaughtScriptExceptionEventMethods[] = {CALYXA_DEVENT_CLONE};

#undef CALYXA_DEVENT_PRINT
#undef CALYXA_DEVENT_CLONE
#undef CALYXA_DEVENT_NUMBER
#undef CALYXA_DEVENT_OBJECT
#undef CALYXA_DEVENT_BOOLEAN
#undef CALYXA_DEVENT_STRING
#undef CALYXA_DEVENT_GET

// ---- the instance fields ----

constexpr uint32_t FieldAt(size_t base, size_t offset, unsigned storage) { return PackMember(unsigned(base + offset), storage); }

// A slot's offset is the parent instance size plus the offset inside the fields struct. For
// example, files sits right after EventInstance, so it gets sizeof(EventInstance) +
// offsetof(FileListEventFields, files).
const MemberSlotEntry kFileListEventFields[] = {
    {"files", nullptr, FieldAt(sizeof(EventInstance), offsetof(FileListEventFields, files), Storage_Object)},
};
// These slots start after MouseEventInstance because NativeDragEvent extends MouseEvent.
// dropAction uses string storage, which is why its constructor must set a string node.
const MemberSlotEntry kNativeDragEventFields[] = {
    {"allowedActions", nullptr, FieldAt(sizeof(MouseEventInstance), offsetof(NativeDragFields, allowedActions), Storage_Object)},
    {"clipboard", nullptr, FieldAt(sizeof(MouseEventInstance), offsetof(NativeDragFields, clipboard), Storage_Object)},
    {"dropAction", nullptr, FieldAt(sizeof(MouseEventInstance), offsetof(NativeDragFields, dropAction), Storage_String)},
};
// exceptionValue can hold any value, while stackTrace is an object slot.
const MemberSlotEntry kUncaughtScriptExceptionFields[] = {
    {"exceptionValue", nullptr, FieldAt(sizeof(EventInstance), offsetof(UncaughtScriptExceptionFields, exceptionValue), Storage_Any)},
    {"stackTrace", nullptr, FieldAt(sizeof(EventInstance), offsetof(UncaughtScriptExceptionFields, stackTrace), Storage_Object)},
};

// ---- the class constants ----

constexpr StringConstant kFileListEventConstants[] = {{"DIRECTORY_LISTING", "directoryListing"}, {"SELECT_MULTIPLE", "selectMultiple"}};
// Each pair is the constant's name and the string it holds.
constexpr StringConstant kDRMAuthenticateEventConstants[] = {
    {"AUTHENTICATION_TYPE_DRM", "drm"}, {"AUTHENTICATION_TYPE_PROXY", "proxy"}, {"DRM_AUTHENTICATE", "drmAuthenticate"}};
constexpr StringConstant kDRMErrorEventConstants[] = {{"DRM_ERROR", "drmError"}};
constexpr StringConstant kDRMStatusEventConstants[] = {{"DRM_STATUS", "drmStatus"}};
constexpr StringConstant kInvokeEventConstants[] = {{"INVOKE", "invoke"}};
constexpr StringConstant kBrowserInvokeEventConstants[] = {{"BROWSER_INVOKE", "browserInvoke"}};
constexpr StringConstant kNativeDragEventConstants[] = {
    {"NATIVE_DRAG_COMPLETE", "nativeDragComplete"}, {"NATIVE_DRAG_DROP", "nativeDragDrop"},
    {"NATIVE_DRAG_ENTER", "nativeDragEnter"},       {"NATIVE_DRAG_EXIT", "nativeDragExit"},
    {"NATIVE_DRAG_OVER", "nativeDragOver"},         {"NATIVE_DRAG_START", "nativeDragStart"},
    {"NATIVE_DRAG_UPDATE", "nativeDragUpdate"}};
constexpr StringConstant kNativeWindowBoundsEventConstants[] = {{"MOVE", "move"}, {"MOVING", "moving"}, {"RESIZE", "resize"}, {"RESIZING", "resizing"}};
constexpr StringConstant kNativeWindowDisplayStateEventConstants[] = {{"DISPLAY_STATE_CHANGE", "displayStateChange"},
                                                                      {"DISPLAY_STATE_CHANGING", "displayStateChanging"}};
constexpr StringConstant kOutputProgressEventConstants[] = {{"OUTPUT_PROGRESS", "outputProgress"}};

// Makes one constants class per event and its static member list, which CALYXA_DEVENT_EVENT wires
// into the class info under the same Name.
#define CALYXA_DEVENT_CONSTANTS(Name)                                                         \
  using Name##Class = ConstantsClass<k##Name##Constants, std::size(k##Name##Constants)>; \
  constexpr Name##Class::Members k##Name##Members;
CALYXA_DEVENT_CONSTANTS(FileListEvent)
CALYXA_DEVENT_CONSTANTS(DRMAuthenticateEvent)
CALYXA_DEVENT_CONSTANTS(DRMErrorEvent)
CALYXA_DEVENT_CONSTANTS(DRMStatusEvent)
CALYXA_DEVENT_CONSTANTS(InvokeEvent)
CALYXA_DEVENT_CONSTANTS(BrowserInvokeEvent)
CALYXA_DEVENT_CONSTANTS(NativeDragEvent)
CALYXA_DEVENT_CONSTANTS(NativeWindowBoundsEvent)
CALYXA_DEVENT_CONSTANTS(NativeWindowDisplayStateEvent)
CALYXA_DEVENT_CONSTANTS(OutputProgressEvent)
#undef CALYXA_DEVENT_CONSTANTS

// UNCAUGHT_SCRIPT_EXCEPTION is untyped and undefined: a class getter that answers undefined.
void UndefinedEventConstant(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetUndefined(); }
// UNCAUGHT_SCRIPT_EXCEPTION is a class-level getter rather than a constant, since ConstantsClass
// only holds strings.
const MethodThunkEntry kUncaughtScriptExceptionClassMethods[] = {
    {&UndefinedEventConstant, kUntypedArgs, "UNCAUGHT_SCRIPT_EXCEPTION", nullptr, kGetter, nullptr},
};

// Factory for a class with no constants table, used by ScreenMouseEvent and
// HTMLUncaughtScriptExceptionEvent, which have none.
template <typename Instance, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& PlainClassFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, Class>(out, vm, Info, 0);
}

// Every count is narrowed to uint16_t, so instance sizes and table lengths must stay below 65536.
// Every class lands in kEventsPackage and implements no interfaces.
constexpr ClassTypeRecord DeskType(const char* name, const ClassTypeRecord* parent, size_t instanceSize, size_t classMethods,
                                   size_t constants, size_t methods, size_t fields) {
  return ClassTypeRecord{ClassTypeRecord::Flag_Present, uint16_t(instanceSize), uint16_t(classMethods), uint16_t(constants),
                         uint16_t(methods), uint16_t(fields), name, kEventsPackage, parent, kNoInterfaces};
}

}  // namespace

// The records of one class with constants: its type (named Name, parent Parent, native instance
// Instance, methods Methods, member fields Fields with their count) and its class info.
#define CALYXA_DEVENT_EVENT(Name, Parent, Instance, Methods, MethodCount, Fields, FieldCount)                            \
  extern const ClassInfoRecord k##Name##ClassInfo;                                                                  \
  const ClassTypeRecord k##Name##Type = DeskType(#Name, &Parent, sizeof(Instance), 0, std::size(k##Name##Constants), \
                                                 MethodCount, FieldCount);                                           \
  const ClassInfoRecord k##Name##ClassInfo = {&k##Name##Type, &EventThunks::Factory<Instance, Name##Class, k##Name##ClassInfo>, \
                                              nullptr,        k##Name##Members.entries,                                     \
                                              Methods,        Fields};
// A stub event takes its method table from k<Name>Methods and declares no fields.
#define CALYXA_DEVENT_STUB_EVENT(Name, Parent, Instance) \
  CALYXA_DEVENT_EVENT(Name, Parent, Instance, k##Name##Methods, std::size(k##Name##Methods), nullptr, 0)

// FileListEvent has no methods, only its files slot over an EventInstance parent.
CALYXA_DEVENT_EVENT(FileListEvent, kEventType, FileListEventInstance, nullptr, 0, kFileListEventFields, std::size(kFileListEventFields))
CALYXA_DEVENT_STUB_EVENT(DRMAuthenticateEvent, kEventType, EventInstance)
CALYXA_DEVENT_STUB_EVENT(DRMErrorEvent, kErrorEventType, ErrorEventInstance)
CALYXA_DEVENT_STUB_EVENT(DRMStatusEvent, kEventType, EventInstance)
CALYXA_DEVENT_STUB_EVENT(InvokeEvent, kEventType, EventInstance)
CALYXA_DEVENT_STUB_EVENT(BrowserInvokeEvent, kEventType, EventInstance)
CALYXA_DEVENT_EVENT(NativeDragEvent, kMouseEventType, NativeDragEventInstance, kNativeDragEventMethods,
                  std::size(kNativeDragEventMethods), kNativeDragEventFields, std::size(kNativeDragEventFields))
CALYXA_DEVENT_STUB_EVENT(NativeWindowBoundsEvent, kEventType, EventInstance)
CALYXA_DEVENT_STUB_EVENT(NativeWindowDisplayStateEvent, kEventType, EventInstance)
CALYXA_DEVENT_STUB_EVENT(OutputProgressEvent, kEventType, OutputProgressEventInstance)
#undef CALYXA_DEVENT_STUB_EVENT
#undef CALYXA_DEVENT_EVENT

namespace {
// These are declared first because each class info names itself as a template argument of its own
// factory.
extern const ClassInfoRecord kScreenMouseEventClassInfo;
extern const ClassInfoRecord kHTMLUncaughtScriptExceptionEventClassInfo;
// ScreenMouseEvent reuses MouseEventInstance, so its size and fields are the parent's and its two
// coordinates come only from stubs.
const ClassTypeRecord kScreenMouseEventType =
    DeskType("ScreenMouseEvent", &kMouseEventType, sizeof(MouseEventInstance), 0, 0, std::size(kScreenMouseEventMethods), 0);
const ClassInfoRecord kScreenMouseEventClassInfo = {&kScreenMouseEventType,
                                                    &PlainClassFactory<MouseEventInstance, kScreenMouseEventClassInfo>,
                                                    nullptr, nullptr, kScreenMouseEventMethods, nullptr};
const ClassTypeRecord kHTMLUncaughtScriptExceptionEventType =
    DeskType("HTMLUncaughtScriptExceptionEvent", &kEventType, sizeof(HTMLUncaughtScriptExceptionEventInstance),
             std::size(kUncaughtScriptExceptionClassMethods), 0, std::size(kHTMLUncaughtScriptExceptionEventMethods),
             std::size(kUncaughtScriptExceptionFields));
// This is the only class here that has class methods, namely the UNCAUGHT_SCRIPT_EXCEPTION getter,
// and it has no constants table.
const ClassInfoRecord kHTMLUncaughtScriptExceptionEventClassInfo = {
    &kHTMLUncaughtScriptExceptionEventType,
    &PlainClassFactory<HTMLUncaughtScriptExceptionEventInstance, kHTMLUncaughtScriptExceptionEventClassInfo>,
    kUncaughtScriptExceptionClassMethods, nullptr, kHTMLUncaughtScriptExceptionEventMethods, kUncaughtScriptExceptionFields};
}  // namespace

// The list registers all twelve desktop event classes. Each parent named in a type record is a
// record from outside this list.
const ClassInfoRecord* const kDesktopEventClassList[] = {
    &kFileListEventClassInfo,           &kDRMAuthenticateEventClassInfo,          &kDRMErrorEventClassInfo,
    &kDRMStatusEventClassInfo,          &kInvokeEventClassInfo,                   &kBrowserInvokeEventClassInfo,
    &kNativeDragEventClassInfo,         &kNativeWindowBoundsEventClassInfo,       &kNativeWindowDisplayStateEventClassInfo,
    &kOutputProgressEventClassInfo,     &kScreenMouseEventClassInfo,              &kHTMLUncaughtScriptExceptionEventClassInfo,
};
// The count is taken from the list itself, so adding a class needs no separate update.
const size_t kDesktopEventClassCount = std::size(kDesktopEventClassList);

}  // namespace Calyxa::Orl::AS3
