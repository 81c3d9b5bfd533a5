// flash.events.ErrorEvent with IOErrorEvent, SecurityErrorEvent and AsyncErrorEvent;
// ProgressEvent, NetStatusEvent, StatusEvent, TimerEvent; and the classes that exist for scripts
// to name (HTTPStatusEvent, SyncEvent, ActivityEvent, FullScreenEvent, ContextMenuEvent), whose
// objects are natively plain Events.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Resolves a class by its qualified name in the front domain. A failed lookup can leave an
// exception pending; it is cleared here, so callers get only null and no script error. Returns
// null when no class of that name exists.
ClassTraits* ClassByName(VM& vm, const char* name) {
  Class* found = vm.GetClassTraits(vm.MakeConstString(name), vm.GetFrontDomain());
  if (vm.IsExceptionPending()) vm.ClearException();
  return found ? found->GetClassTraits() : nullptr;
}

}  // namespace

// ---- ErrorEvent, IOErrorEvent, AsyncErrorEvent ----

void ErrorEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The base constructor runs first on the shared leading arguments. Only an int or uint fourth
  // argument sets ErrorId; a Number, string or other kind leaves it at its prior value. A uint is
  // reinterpreted as signed, so 4294967295 becomes -1.
  TextEventInstance::AS3Constructor(argc, argv);
  if (argc < 4) return;
  if (argv[3].GetKind() == Value::Kind_Int) ErrorId = argv[3].AsInt();
  if (argv[3].GetKind() == Value::Kind_UInt) ErrorId = int32_t(argv[3].AsUInt());
}

ClassTraits* ErrorEventInstance::GetEventClass() const {
  VM& vm = GetVM();
  return vm.GetClassTraitsForType(kErrorEventType);
}

// The lambda runs on the fresh copy after the TextEventInstance level has been cloned, so only
// ErrorId needs copying here.
bool ErrorEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<ErrorEventInstance, TextEventInstance>(*this, out, [this](ErrorEventInstance& copy) {
    copy.ErrorId = ErrorId;
  });
}

// IOText starts as the empty builtin string, so the text getter never sees an unset string before
// the constructor or SetText runs.
IOErrorEventInstance::IOErrorEventInstance(InstanceTraits* traits)
    : ErrorEventInstance(traits), IOText(traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty)) {}

// The fourth argument is read twice. ErrorEvent's constructor takes it as errorID when it is an
// integer, and here its string form becomes IOText. For example, a fourth argument of 42 gives
// ErrorId 42 and IOText "42". If ToString fails, IOText keeps its empty value.
void IOErrorEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  ErrorEventInstance::AS3Constructor(argc, argv);
  ASString text = GetVM().GetBuiltin(BuiltinStrings::Str_Empty);
  if (argc >= 4 && argv[3].ToString(text)) IOText = text;
}

// The class is looked up by name on every call, with no cache slot. The result is null if the
// class is not registered.
ClassTraits* IOErrorEventInstance::GetEventClass() const { return ClassByName(GetVM(), "flash.events.IOErrorEvent"); }

bool IOErrorEventInstance::Clone(GcPtr<EventInstance>& out) {
  // The copy carries the error's own text only: text and errorID start afresh.
  return CloneThen<IOErrorEventInstance, EventInstance>(*this, out, [this](IOErrorEventInstance& copy) { copy.IOText = IOText; });
}

// This keeps IOText in step with the text set from native code. Script reads and writes of text go
// through IOText, by the method table below.
void IOErrorEventInstance::SetText(ASStringNode* text) {
  ErrorEventInstance::SetText(text);
  IOText = ASString(text);
}

// This is a GC traversal. The inherited references are visited first, then the held Error value,
// so the object it refers to stays alive as long as the event does.
void AsyncErrorEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ErrorEventInstance::VisitChildren(collector, visit);
  Error.Visit(collector, visit);
}

ClassTraits* AsyncErrorEventInstance::GetEventClass() const { return ClassByName(GetVM(), "flash.events.AsyncErrorEvent"); }

// ---- ProgressEvent ----

uint64_t NumberToCount(double v) {
  // 2^63 is used both as the range limit and, in kIndefinite, as the top bit. NaN and infinities
  // map to kIndefinite.
  constexpr double kTwo63 = 9223372036854775808.0;
  constexpr uint64_t kIndefinite = uint64_t(1) << 63;
  if (std::isnan(v)) return kIndefinite;
  // Values in [2^63, 2^64) keep their offset under the top bit. For example, 2^63 + 2048 gives low
  // = 2048 and a result of 0x8000000000000800. Values of 2^64 or more, including +infinity, give
  // kIndefinite.
  if (v >= kTwo63) {
    const double low = v - kTwo63;
    return low >= kTwo63 ? kIndefinite : (uint64_t(int64_t(low)) | kIndefinite);
  }
  if (v < -kTwo63) return kIndefinite;
  // The int64 cast truncates toward zero, and negatives wrap as unsigned. For example, -1.7
  // becomes -1, which is 0xFFFFFFFFFFFFFFFF. Exactly -2^63 passes the check above and becomes
  // 0x8000000000000000, the same bits as kIndefinite.
  return uint64_t(int64_t(v));
}

// bytesTotal (fifth argument) is converted before bytesLoaded (fourth), and both are set before
// the base constructor runs. A failed ToUInt32 leaves the field unchanged, so u is only stored
// after a successful conversion.
void ProgressEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  uint32_t u = 0;
  if (argc >= 5 && argv[4].ToUInt32(u)) BytesTotal = u;
  if (argc >= 4 && argv[3].ToUInt32(u)) BytesLoaded = u;
  EventInstance::AS3Constructor(argc, argv);
}

// The class is fetched through the MovieVM cache slot, with the type record as the fallback
// source.
ClassTraits* ProgressEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_ProgressEvent, kProgressEventType);
}

bool ProgressEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<ProgressEventInstance, EventInstance>(*this, out, [this](ProgressEventInstance& copy) {
    copy.BytesLoaded = BytesLoaded;
    copy.BytesTotal = BytesTotal;
  });
}

// ---- StatusEvent, NetStatusEvent ----

StatusEventInstance::StatusEventInstance(InstanceTraits* traits)
    : EventInstance(traits),
      Code(traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty)),
      Level(traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty)) {}

// Level (fifth argument) is converted before Code (fourth), and the base constructor runs last. A
// conversion that fails leaves its field empty, as the constructor set it.
void StatusEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  ASString text = GetVM().GetBuiltin(BuiltinStrings::Str_Empty);
  if (argc >= 5 && argv[4].ToString(text)) Level = text;
  if (argc >= 4 && argv[3].ToString(text)) Code = text;
  EventInstance::AS3Constructor(argc, argv);
}

ClassTraits* StatusEventInstance::GetEventClass() const {
  return CachedEventClass(GetVM(), MovieVM::Cache_StatusEvent, kStatusEventType);
}

bool StatusEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<StatusEventInstance, EventInstance>(*this, out, [this](StatusEventInstance& copy) {
    copy.Code = Code;
    copy.Level = Level;
  });
}

// Unlike StatusEvent, the base constructor runs first here, and then Code and Level are taken in
// argument order.
void NetStatusEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  ASString text = GetVM().GetBuiltin(BuiltinStrings::Str_Empty);
  if (argc >= 4 && argv[3].ToString(text)) Code = text;
  if (argc >= 5 && argv[4].ToString(text)) Level = text;
}

// This is a name lookup on each call, like IOErrorEvent.
ClassTraits* NetStatusEventInstance::GetEventClass() const { return ClassByName(GetVM(), "flash.events.NetStatusEvent"); }

// ---- TimerEvent ----

ClassTraits* TimerEventInstance::GetEventClass() const {
  // This uses the cached lookup, like ProgressEvent and StatusEvent.
  return CachedEventClass(GetVM(), MovieVM::Cache_TimerEvent, kTimerEventType);
}

namespace {

using namespace EventThunks;
using ErrorE = ErrorEventInstance;
using IOErrorE = IOErrorEventInstance;
using AsyncE = AsyncErrorEventInstance;
using ProgressE = ProgressEventInstance;
using StatusE = StatusEventInstance;

// PrintWith formats the listed properties of self under the given class name.
void ErrorToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "ErrorEvent", {"type", "bubbles", "cancelable", "eventPhase", "text", "errorID"});
}
// Only type, bubbles and text are printed, and the inherited errorID is left out.
void IOErrorToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "IOErrorEvent", {"type", "bubbles", "text"});
}

// errorID has a getter entry and no setter, so this table gives scripts no way to write it.
const MethodThunkEntry kErrorEventMethods[] = {
    {&IntGet<ErrorE, &ErrorE::ErrorId>, kIntType1, "errorID", nullptr, kGetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&ErrorToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
// Both text accessors are bound to IOText, not the inherited text. Script writes therefore change
// IOText only, while SetText updates both.
const MethodThunkEntry kIOErrorEventMethods[] = {
    {&StringGet<IOErrorE, &IOErrorE::IOText>, kStringType1, "text", nullptr, kGetter, nullptr},
    {&StringSet<IOErrorE, &IOErrorE::IOText>, kStringType1, "text", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&IOErrorToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
// These entries are shared by SecurityErrorEvent; both slots are NotImplementedThunk.
const MethodThunkEntry kStubCloneAndPrint[] = {
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
// The error accessors read and write the Error field that VisitChildren keeps alive. clone and
// toString are not implemented.
const MethodThunkEntry kAsyncErrorEventMethods[] = {
    {&ObjectGet<AsyncE, &AsyncE::Error>, kObjectType1, "error", nullptr, kGetter, nullptr},
    {&ObjectSet<AsyncE, &AsyncE::Error>, kObjectType1, "error", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

void ProgressToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "ProgressEvent", {"type", "bubbles", "cancelable", "eventPhase", "bytesLoaded", "bytesTotal"});
}

// The byte counts are exposed as Numbers through the CountGet and CountSet thunks.
const MethodThunkEntry kProgressEventMethods[] = {
    {&CountGet<ProgressE, &ProgressE::BytesLoaded>, kNumberType1, "bytesLoaded", nullptr, kGetter, nullptr},
    {&CountSet<ProgressE, &ProgressE::BytesLoaded>, kNumberType1, "bytesLoaded", nullptr, kSetter, nullptr},
    {&CountGet<ProgressE, &ProgressE::BytesTotal>, kNumberType1, "bytesTotal", nullptr, kGetter, nullptr},
    {&CountSet<ProgressE, &ProgressE::BytesTotal>, kNumberType1, "bytesTotal", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&ProgressToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// info: a new Object with "code" and "level" on every read.
void InfoGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // When self is not a status event, the getter returns with result untouched.
  auto* e = This<StatusE>(vm, self);
  if (!e) return;
  GcPtr<Object> info;
  // If the object cannot be made, result stays unassigned.
  vm.MakeObject(info);
  if (!info) return;
  const Multiname code(vm.GetPublicNamespace(), Value(vm.MakeConstString("code")));
  const Multiname level(vm.GetPublicNamespace(), Value(vm.MakeConstString("level")));
  // result is assigned only when both properties were stored. Each read builds a new object, so
  // two reads give distinct objects, and editing one does not change the event's fields.
  if (info->SetProperty(code, Value(e->Code)) && info->SetProperty(level, Value(e->Level))) result.AssignObject(info.Get());
}
// info = object: its "code" and "level", where present, replace the fields; null has neither and
// is refused as a null object.
void InfoSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // The target fields are resolved before the argument is examined.
  auto* e = This<StatusE>(vm, self);
  if (!e) return;
  // Any non-object, and null, are treated alike and raise TypeError 1009.
  Object* info = argv[0].IsObject() ? argv[0].GetObject() : nullptr;
  if (!info) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  // The two arrays pair each field with its property name by index, so code is read before level.
  ASString* fields[2] = {&e->Code, &e->Level};
  const char* names[2] = {"code", "level"};
  // A missing property keeps the old field value, so {level: "error"} replaces only Level. A
  // lookup that raised an exception stops the loop. A failed ToString also stops it, possibly
  // after Code has already been replaced. Extra properties are ignored.
  for (int i = 0; i < 2; ++i) {
    Value found;
    if (!info->GetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeConstString(names[i]))), found)) {
      if (vm.IsExceptionPending()) return;
      continue;
    }
    ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    if (!found.ToString(text)) return;
    *fields[i] = text;
  }
}
void NetStatusToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "NetStatusEvent", {"type", "bubbles", "cancelable", "info", "target"});
}
void StatusToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "StatusEvent", {"type", "bubbles", "cancelable", "eventPhase", "code", "level"});
}

// code and level are reached only through info, since this table has no separate accessors for
// them.
const MethodThunkEntry kNetStatusEventMethods[] = {
    {&InfoGet, kObjectType1, "info", nullptr, kGetter, nullptr},
    {&InfoSet, kObjectType1, "info", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NetStatusToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
const MethodThunkEntry kStatusEventMethods[] = {
    {&StringGet<StatusE, &StatusE::Code>, kStringType1, "code", nullptr, kGetter, nullptr},
    {&StringSet<StatusE, &StatusE::Code>, kStringType1, "code", nullptr, kSetter, nullptr},
    {&StringGet<StatusE, &StatusE::Level>, kStringType1, "level", nullptr, kGetter, nullptr},
    {&StringSet<StatusE, &StatusE::Level>, kStringType1, "level", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&StatusToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// The call checks that self is an event and then only logs that it is not implemented.
void TimerUpdateAfterEvent(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) {
  if (This<EventInstance>(vm, self)) LogNotImplemented(vm, "TimerEvent::updateAfterEvent()");
}
const MethodThunkEntry kTimerEventMethods[] = {
    {&TimerUpdateAfterEvent, kUntypedArgs, "updateAfterEvent", nullptr, kNoArgs, nullptr},
};

// Both slots hold the Array type record, in the same shape as the shared single-type tables used
// with getters and setters.
const ClassTypeRecord* const kArrayType1[2] = {&kArrayType, &kArrayType};
// Every entry here, as in the tables down to ContextMenuEvent, is NotImplementedThunk. The classes
// can be named and their members resolved, but no call does any work.
const MethodThunkEntry kHTTPStatusEventMethods[] = {
    {&NotImplementedThunk, kArrayType1, "responseHeaders", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kArrayType1, "responseHeaders", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kStringType1, "responseURL", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kStringType1, "responseURL", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kIntType1, "status", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
const MethodThunkEntry kSyncEventMethods[] = {
    {&NotImplementedThunk, kArrayType1, "changeList", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kArrayType1, "changeList", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
const MethodThunkEntry kActivityEventMethods[] = {
    {&NotImplementedThunk, kBooleanType1, "activating", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kBooleanType1, "activating", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
const MethodThunkEntry kFullScreenEventMethods[] = {
    {&NotImplementedThunk, kBooleanType1, "fullScreen", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
const MethodThunkEntry kContextMenuEventMethods[] = {
    {&NotImplementedThunk, kObjectType1, "contextMenuOwner", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kObjectType1, "contextMenuOwner", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kObjectType1, "mouseTarget", nullptr, kGetter, nullptr},
    {&NotImplementedThunk, kObjectType1, "mouseTarget", nullptr, kSetter, nullptr},
    {&NotImplementedThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// Each pair is the static constant's name followed by the string value it holds, which is the
// event type string.
constexpr StringConstant kErrorEventConstants[] = {{"ERROR", "error"}};
constexpr StringConstant kIOErrorEventConstants[] = {{"IO_ERROR", "ioError"}};
constexpr StringConstant kSecurityErrorEventConstants[] = {{"SECURITY_ERROR", "securityError"}};
constexpr StringConstant kAsyncErrorEventConstants[] = {{"ASYNC_ERROR", "asyncError"}};
constexpr StringConstant kProgressEventConstants[] = {{"PROGRESS", "progress"}, {"SOCKET_DATA", "socketData"}};
constexpr StringConstant kNetStatusEventConstants[] = {{"NET_STATUS", "netStatus"}};
constexpr StringConstant kStatusEventConstants[] = {{"STATUS", "status"}};
constexpr StringConstant kTimerEventConstants[] = {{"TIMER", "timer"}, {"TIMER_COMPLETE", "timerComplete"}};
constexpr StringConstant kHTTPStatusEventConstants[] = {{"HTTP_RESPONSE_STATUS", "httpResponseStatus"},
                                                        {"HTTP_STATUS", "httpStatus"}};
constexpr StringConstant kSyncEventConstants[] = {{"SYNC", "sync"}};
constexpr StringConstant kActivityEventConstants[] = {{"ACTIVITY", "activity"}};
constexpr StringConstant kFullScreenEventConstants[] = {{"FULL_SCREEN", "fullScreen"}};
constexpr StringConstant kContextMenuEventConstants[] = {{"MENU_ITEM_SELECT", "menuItemSelect"}, {"MENU_SELECT", "menuSelect"}};

// This defines Name##Class over the constants array and its length, together with a constexpr
// Members object. VISTREL_EVENT_CLASS below refers to both by these generated names, so each class
// needs its constants array and this expansion first.
#define VISTREL_EVENT_CONSTANTS(Name)                                                   \
  using Name##Class = ConstantsClass<k##Name##Constants, std::size(k##Name##Constants)>; \
  constexpr Name##Class::Members k##Name##Members;
VISTREL_EVENT_CONSTANTS(ErrorEvent)
VISTREL_EVENT_CONSTANTS(IOErrorEvent)
VISTREL_EVENT_CONSTANTS(SecurityErrorEvent)
VISTREL_EVENT_CONSTANTS(AsyncErrorEvent)
VISTREL_EVENT_CONSTANTS(ProgressEvent)
VISTREL_EVENT_CONSTANTS(NetStatusEvent)
VISTREL_EVENT_CONSTANTS(StatusEvent)
VISTREL_EVENT_CONSTANTS(TimerEvent)
VISTREL_EVENT_CONSTANTS(HTTPStatusEvent)
VISTREL_EVENT_CONSTANTS(SyncEvent)
VISTREL_EVENT_CONSTANTS(ActivityEvent)
VISTREL_EVENT_CONSTANTS(FullScreenEvent)
VISTREL_EVENT_CONSTANTS(ContextMenuEvent)
#undef VISTREL_EVENT_CONSTANTS

}  // namespace

// The records of one class: its type (named Name, parent Parent, native instance Instance,
// methods Methods) and its class info.
#define VISTREL_EVENT_CLASS(Name, Parent, Instance, Methods)                                                                \
  const ClassTypeRecord k##Name##Type = EventThunks::EventTypeRecord(#Name, &Parent, sizeof(Instance),                      \
                                                                     std::size(k##Name##Constants), std::size(Methods));    \
  const ClassInfoRecord k##Name##ClassInfo = {&k##Name##Type, &EventThunks::Factory<Instance, Name##Class, k##Name##ClassInfo>, \
                                              nullptr,        k##Name##Members.entries,                                     \
                                              Methods,        nullptr};

// The parent chain follows the parent arguments: ErrorEvent under TextEvent, the three error
// classes under ErrorEvent, and FullScreenEvent under ActivityEvent. Stub classes allocate a plain
// EventInstance, and SecurityErrorEvent reuses ErrorEventInstance.
VISTREL_EVENT_CLASS(ErrorEvent, kTextEventType, ErrorEventInstance, kErrorEventMethods)
VISTREL_EVENT_CLASS(IOErrorEvent, kErrorEventType, IOErrorEventInstance, kIOErrorEventMethods)
VISTREL_EVENT_CLASS(SecurityErrorEvent, kErrorEventType, ErrorEventInstance, kStubCloneAndPrint)
VISTREL_EVENT_CLASS(AsyncErrorEvent, kErrorEventType, AsyncErrorEventInstance, kAsyncErrorEventMethods)
VISTREL_EVENT_CLASS(ProgressEvent, kEventType, ProgressEventInstance, kProgressEventMethods)
VISTREL_EVENT_CLASS(NetStatusEvent, kEventType, NetStatusEventInstance, kNetStatusEventMethods)
VISTREL_EVENT_CLASS(StatusEvent, kEventType, StatusEventInstance, kStatusEventMethods)
VISTREL_EVENT_CLASS(TimerEvent, kEventType, TimerEventInstance, kTimerEventMethods)
VISTREL_EVENT_CLASS(HTTPStatusEvent, kEventType, EventInstance, kHTTPStatusEventMethods)
VISTREL_EVENT_CLASS(SyncEvent, kEventType, EventInstance, kSyncEventMethods)
VISTREL_EVENT_CLASS(ActivityEvent, kEventType, EventInstance, kActivityEventMethods)
VISTREL_EVENT_CLASS(FullScreenEvent, kActivityEventType, EventInstance, kFullScreenEventMethods)
VISTREL_EVENT_CLASS(ContextMenuEvent, kEventType, EventInstance, kContextMenuEventMethods)
#undef VISTREL_EVENT_CLASS

const ClassInfoRecord* const kStatusEventClassList[] = {
    &kErrorEventClassInfo,     &kIOErrorEventClassInfo, &kSecurityErrorEventClassInfo, &kAsyncErrorEventClassInfo,
    &kProgressEventClassInfo,  &kNetStatusEventClassInfo, &kStatusEventClassInfo,      &kTimerEventClassInfo,
    &kHTTPStatusEventClassInfo, &kSyncEventClassInfo,     &kActivityEventClassInfo,    &kFullScreenEventClassInfo,
    &kContextMenuEventClassInfo};
// The count follows the list's length, so classes are added or removed by editing the list alone.
const size_t kStatusEventClassCount = std::size(kStatusEventClassList);

}  // namespace Calyxa::Orl::AS3
