/*
 * Exposes the script classes Loader and LoaderInfo in the flash.display package on top of native
 * instances. Thunks in two method tables resolve `this` with NativeThis and check their arguments.
 * They then either forward to LoaderInstance (load, loadBytes, close, unload) or read state held
 * by LoaderInfoInstance, or by its content's movie definition. LoaderInfoInstance keeps the
 * content, the loader, the URL, a counted movie definition and an app domain. It turns load
 * callbacks into "open", "progress", "init", "complete" and "ioError" events, building each event
 * only when a listener for it exists. A Loader's constructor makes its content loader info and
 * points that info back at the Loader. The type and class-info records at the end tie the tables
 * and factories into the VM's class building.
 */
#include "uikit/orl/as3/classes/display/loader_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/system/application_domain.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/byte_view.h"
#include "uikit/orl/as3/classes/net/url_classes.h"
#include "uikit/orl/as3/classes/net/url_loader.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

#include <cstdio>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

constexpr char kLoaderPackage[] = "flash.display";
// Shared by every getter entry in both method tables below.
constexpr uint32_t kLoaderGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);

// A new library event of type T, its fields set by the caller; null with the error printed.
template <typename T>
T* MakeEvent(VM& vm, const ClassTypeRecord& type, ASStringNode* name, GcPtr<EventInstance>& out) {
  // The events are raised from load callbacks rather than from script code, so a failed creation
  // prints and clears any pending exception, and the event is dropped. The dynamic_cast yields
  // null if the event made is not a T, so callers must check the result.
  if (!MakeLibraryEvent(vm, type, name, false, false, out)) {
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return nullptr;
  }
  return dynamic_cast<T*>(out.Get());
}

}  // namespace

// Null-tolerant downcasts: a null pointer, a non-object value or an object of another class all
// give null.
LoaderInfoInstance* AsLoaderInfo(Object* object) { return object ? dynamic_cast<LoaderInfoInstance*>(object) : nullptr; }
LoaderInfoInstance* AsLoaderInfo(const Value& value) { return value.IsObject() ? AsLoaderInfo(value.GetObject()) : nullptr; }
LoaderInstance* AsLoader(Object* object) { return object ? dynamic_cast<LoaderInstance*>(object) : nullptr; }

// The domain starts as the VM's current app domain, which is the domain of the constructing code.
// ChooseAppDomain replaces it when a Loader starts a load.
LoaderInfoInstance::LoaderInfoInstance(InstanceTraits* traits)
    : EventDispatcherInstance(traits), url_(GetVM().GetBuiltin(0)), domain_(GetVM().GetCurrentAppDomain()) {}

// Drops the reference that SetMovieDef took.
LoaderInfoInstance::~LoaderInfoInstance() {
  if (movieDef_) movieDef_->Release();
}

// Content, loader and domain are visited so the collector keeps them alive as long as the info
// lives. movieDef_ is counted by hand instead.
void LoaderInfoInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, content_, visit);
  Value::VisitChild(collector, loader_, visit);
  domain_.Visit(collector, visit);
}

VMAppDomain* LoaderInfoInstance::GetAppDomain() const { return domain_.Get(); }

void LoaderInfoInstance::SetAppDomain(VMAppDomain* domain) { domain_.SetPtr(domain); }

// AddRef comes before Release so that setting the definition already held cannot drop its count to
// zero in between. A null argument only releases the old definition, which is how OnUnload lets
// go.
void LoaderInfoInstance::SetMovieDef(MovieDefImpl* movieDef) {
  if (movieDef) movieDef->AddRef();
  if (movieDef_) movieDef_->Release();
  movieDef_ = movieDef;
}

// Returns true when nothing was dispatched (no listener, or event creation failed), and otherwise
// Dispatch's result. The listener check skips building an event nobody hears.
bool LoaderInfoInstance::DispatchPlain(unsigned typeIndex) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(typeIndex);
  if (!HasListenerFor(type, false)) return true;
  GcPtr<EventInstance> event;
  if (!CreateEventObject(vm, event, type, false, false)) {
    vm.OutputAndIgnoreException();
    return true;
  }
  return Dispatch(event.Get(), nullptr);
}

void LoaderInfoInstance::OnOpen() { DispatchPlain(BuiltinStrings::Str_open); }

// The counts are stored before the listener check, so the bytesLoaded and bytesTotal getters see
// them even when no one listens. Finish calls this once with the file length for both values.
void LoaderInfoInstance::OnProgress(uint64_t loaded, uint64_t total) {
  BytesLoaded = double(loaded);
  BytesTotal = double(total);
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_progress);
  if (!HasListenerFor(type, false)) return;
  GcPtr<EventInstance> event;
  auto* progress = MakeEvent<ProgressEventInstance>(vm, kProgressEventType, type, event);
  if (!progress) return;
  progress->BytesLoaded = BytesLoaded;
  progress->BytesTotal = BytesTotal;
  Dispatch(progress, nullptr);
}

// The content is set before dispatch so that "init" listeners reading content already see it.
void LoaderInfoInstance::OnInit(Object* content) {
  SetContent(content);
  DispatchPlain(BuiltinStrings::Str_init);
}

void LoaderInfoInstance::OnComplete() { DispatchPlain(BuiltinStrings::Str_complete); }

void LoaderInfoInstance::OnIOError(const char* url) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_ioError);
  if (!HasListenerFor(type, false)) return;
  // snprintf truncates to fit. "Error reading " takes 14 characters, so at most 1009 characters of
  // the URL survive within 1023 characters plus the terminator.
  char text[1024];
  std::snprintf(text, sizeof(text), "Error reading %s", url ? url : "");
  GcPtr<EventInstance> event;
  auto* error = MakeEvent<TextEventInstance>(vm, kIOErrorEventType, type, event);
  if (!error) return;
  error->SetText(vm.MakeString(text).GetNode());
  Dispatch(error, nullptr);
}

// Sends no event. It only drops the content value and the counted definition.
void LoaderInfoInstance::OnUnload() {
  SetContent(nullptr);
  SetMovieDef(nullptr);
}

// Keeps the content loader info alive with the Loader.
void LoaderInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  DisplayObjectContainerInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, contentLoaderInfo_, visit);
}

uint32_t LoaderInstance::GetDisplayKind() const { return AS3Support::kKindLoader; }

LoaderInfoInstance* LoaderInstance::GetContentLoaderInfo() const { return AsLoaderInfo(contentLoaderInfo_); }

// The base constructor runs first, so the display object exists. If the LoaderInfo class traits
// are missing, the Loader stays without an info, and every caller of GetContentLoaderInfo checks
// for null.
void LoaderInstance::AS3Constructor(unsigned argc, const Value* argv) {
  DisplayObjectContainerInstance::AS3Constructor(argc, argv);
  VM& vm = GetVM();
  ClassTraits* traits = vm.GetClassTraitsForType(kLoaderInfoType);
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  if (!instances) return;
  instances->MakeInstance(contentLoaderInfo_);
  // This back-reference is what the loader and loaderURL getters read.
  if (LoaderInfoInstance* info = GetContentLoaderInfo()) info->SetLoader(this);
}

void LoaderInstance::ClearContent() {
  // The unloading that comes before took the content's use.
  usedDef_ = nullptr;
  // Each pass removes index 0, and the remaining children shift down. Breaking on a null result
  // keeps a child that cannot be removed from looping forever.
  DisplayObject* object = GetDisplayObject();
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  // The static_cast relies on the Loader display object's script part being a ScriptCompanion.
  ContainerScriptPart* container = part ? static_cast<ScriptCompanion*>(part)->AsContainerPart() : nullptr;
  if (!container) return;
  while (container->GetContainer()->GetChildCount() > 0) {
    DisplayObject* removed = container->RemoveChild(container->GetContainer()->GetChildAt(0));
    if (!removed) break;
    removed->Release();
  }
  // The info's content is cleared as well, so the content getter reads null afterwards.
  if (LoaderInfoInstance* info = GetContentLoaderInfo()) info->SetContent(nullptr);
}

namespace {

void LoaderContent(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The first child: a script that adds children to a Loader changes what this reads.
  auto* self = NativeThis<LoaderInstance>(vm, thisValue);
  // When `this` is not a Loader, the result is left untouched.
  if (!self) return;
  auto* container = dynamic_cast<DisplayObjContainer*>(self->GetDisplayObject());
  // The child count is checked first so that index 0 is valid. With no children, or no script
  // object for the child, the getter reads null.
  DisplayObject* child = container && container->GetChildCount() ? container->GetChildAt(0) : nullptr;
  Object* instance = child ? DisplayObjectInstance::EnsureInstanceOf(child) : nullptr;
  if (instance) {
    result = Value(instance);
  } else {
    result.SetNull();
  }
}

void LoaderContentLoaderInfo(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInstance>(vm, thisValue);
  // A missing self leaves the result untouched, while a Loader without an info reads null.
  LoaderInfoInstance* info = self ? self->GetContentLoaderInfo() : nullptr;
  if (info) {
    result = Value(info);
  } else if (self) {
    result.SetNull();
  }
}

// The LoaderContext argument, or null.
Object* ContextArgument(unsigned argc, const Value* argv) {
  // Index 1 is used because argv[0] is the request or the bytes. A missing or non-object context
  // gives null, and ChooseAppDomain then uses its defaults.
  return argc > 1 && argv[1].IsObject() ? argv[1].GetObject() : nullptr;
}

void LoaderLoad(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<LoaderInstance>(vm, thisValue);
  // A missing or non-URLRequest first argument becomes a TypeError, but only after `this` has
  // proved to be a Loader.
  URLRequestInstance* request = self ? AsURLRequest(argv[0]) : nullptr;
  if (!self) return;
  if (!request) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  ASString url = vm.GetBuiltin(0);
  ASString method = vm.GetBuiltin(0);
  // If either conversion fails, nothing is loaded. The method name is turned into the numeric code
  // that Load takes.
  if (!request->Url.ToString(url) || !request->Method.ToString(method)) return;
  self->Load(url.ToCStr(), uint32_t(URLLoaderInstance::MethodCode(method.ToCStr())), ContextArgument(argc, argv));
}

void LoaderLoadBytes(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<LoaderInstance>(vm, thisValue);
  if (!self) return;
  // Null or undefined is rejected with a different error id than an object of the wrong class.
  if (argv[0].IsNullOrUndefined()) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  // Only a ByteView is accepted. Its view pointer and length go to LoadBytes, which copies them
  // before returning.
  const ByteView* bytes = argv[0].IsObject() ? AsByteView(argv[0].GetObject()) : nullptr;
  if (!bytes) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  self->LoadBytes(bytes->GetViewData(), bytes->GetViewLength(), ContextArgument(argc, argv));
}

void LoaderClose(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (auto* self = NativeThis<LoaderInstance>(vm, thisValue)) self->Close();
}

// One thunk serves both unload and unloadAndStop. `collect` is true only for the Stop form with a
// truthy first argument. For example, unload(true) still passes false, false.
template <bool Stop>
void LoaderUnload(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<LoaderInstance>(vm, thisValue);
  if (self) self->Unload(Stop, Stop && argc > 0 && argv[0].ToBoolean());
}

void InfoContent(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  // A content or loader that is not an object reads as null rather than as undefined.
  if (self->GetContent().IsObject()) {
    result.Assign(self->GetContent());
  } else {
    result.SetNull();
  }
}

void InfoLoader(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  if (self->GetLoader().IsObject()) {
    result.Assign(self->GetLoader());
  } else {
    result.SetNull();
  }
}

// The movie definition of the content's display object ("with content"), or null.
MovieDefImpl* ContentMovieOf(const LoaderInfoInstance& info) {
  // Most getters below read the content's definition and fall back to the info's own fields, or to
  // zero, when there is no display-object content.
  DisplayObjectInstance* content = AsDisplayObjectInstance(info.GetContent());
  DisplayObject* object = content ? content->GetDisplayObject() : nullptr;
  return object ? object->GetResourceMovieDef() : nullptr;
}

void InfoUrl(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  MovieDefImpl* def = ContentMovieOf(*self);
  // With content present, the content's file URL is used. Otherwise the URL stored by SetUrl is
  // used.
  result.AssignString(def ? vm.MakeString(def->GetFileURL()) : self->GetUrl());
}

void InfoLoaderUrl(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  DisplayObjectInstance* loader = AsDisplayObjectInstance(self->GetLoader());
  DisplayObject* object = loader ? loader->GetDisplayObject() : nullptr;
  // Taken from the loader's own display object's definition, not from the content's. Without one,
  // the result falls back to builtin 0.
  MovieDefImpl* def = object ? object->GetResourceMovieDef() : nullptr;
  result.AssignString(def ? vm.MakeString(def->GetFileURL()) : vm.GetBuiltin(0));
}

void InfoBytes(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  // The same thunk backs both bytesLoaded and bytesTotal, told apart by entry name. Any other name
  // would read as a total.
  const bool loaded = std::strcmp(entry.name, "bytesLoaded") == 0;
  if (MovieDefImpl* def = ContentMovieOf(*self)) {
    // With content, the loaded count comes from the definition's bind data and the total from its
    // header's file length.
    result.SetUInt32(loaded ? uint32_t(def->GetBindData()->GetBytesLoaded()) : def->GetDataDef()->GetHeader().FileLength);
    return;
  }
  // Without content, the doubles set by OnProgress are truncated. For example, 1500.0 reads as
  // 1500.
  result.SetUInt32(uint32_t(loaded ? self->BytesLoaded : self->BytesTotal));
}

void InfoContentType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  MovieDefImpl* def = ContentMovieOf(*self);
  // "unknown" without content, "image" for image definitions, and the SWF MIME type for everything
  // else.
  const char* type = !def ? "unknown" : IsImageMovie(def) ? "image" : "application/x-shockwave-flash";
  result.AssignString(vm.MakeConstString(type));
}

void InfoFrameRate(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  MovieDefImpl* def = ContentMovieOf(*self);
  result.SetNumber(def ? double(def->GetFrameRate()) : 0.0);
}

template <bool Width>
void InfoSize(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  MovieDefImpl* def = ContentMovieOf(*self);
  // One template serves both width and height, and each reads 0 when there is no content.
  result.SetSInt32(def ? int32_t(Width ? def->GetWidth() : def->GetHeight()) : 0);
}

void InfoSwfVersion(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  if (!self) return;
  MovieDefImpl* def = ContentMovieOf(*self);
  result.SetUInt32(def ? uint32_t(def->GetVersion()) : 0);
}

void InfoScriptVersion(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Reads 3 whenever `this` is a LoaderInfo, whatever was loaded.
  if (NativeThis<LoaderInfoInstance>(vm, thisValue)) result.SetUInt32(3);
}

// A new ApplicationDomain object over the info's domain on every read.
void InfoApplicationDomain(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<LoaderInfoInstance>(vm, thisValue);
  // Wrap writes the new wrapper straight into the result.
  if (self) ApplicationDomainInstance::Wrap(vm, self->GetAppDomain(), result);
}

// One-element result type lists used by the typed getters below.
const ClassTypeRecord* const kInfoStringResult[1] = {&kStringType};
const ClassTypeRecord* const kInfoUIntResult[1] = {&kUIntType};
const ClassTypeRecord* const kInfoIntResult[1] = {&kIntType};
const ClassTypeRecord* const kInfoNumberResult[1] = {&kNumberType};
// Used only by the unimplemented setter entries.
constexpr uint32_t kLoaderSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// The entry count feeds kLoaderType through std::size, so adding an entry updates the record
// automatically.
const MethodThunkEntry kLoaderMethods[] = {
    {&LoaderContent, kUntypedArgs, "content", nullptr, kLoaderGetter, nullptr},
    {&LoaderContentLoaderInfo, kUntypedArgs, "contentLoaderInfo", nullptr, kLoaderGetter, nullptr},
    {&LoaderClose, kUntypedArgs, "close", nullptr, PackMethod(0, 0, 0), nullptr},
    {&LoaderLoad, kUntypedArgs, "load", nullptr, PackMethod(0, 1, 2, true), nullptr},
    {&LoaderLoadBytes, kUntypedArgs, "loadBytes", nullptr, PackMethod(0, 1, 2, true), nullptr},
    {&LoaderUnload<false>, kUntypedArgs, "unload", nullptr, PackMethod(0, 0, 0), nullptr},
    {&LoaderUnload<true>, kUntypedArgs, "unloadAndStop", nullptr, PackMethod(0, 0, 1, true), nullptr},
};

// The repeated names pair a getter entry with a setter entry. Properties with no support go to
// NotImplementedThunk.
const MethodThunkEntry kLoaderInfoMethods[] = {
    {&InfoScriptVersion, kInfoUIntResult, "actionScriptVersion", nullptr, kLoaderGetter, nullptr},
    {&InfoApplicationDomain, kUntypedArgs, "applicationDomain", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "bytes", nullptr, kLoaderGetter, nullptr},
    {&InfoBytes, kInfoUIntResult, "bytesLoaded", nullptr, kLoaderGetter, nullptr},
    {&InfoBytes, kInfoUIntResult, "bytesTotal", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "childAllowsParent", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "childSandboxBridge", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "childSandboxBridge", nullptr, kLoaderSetter, nullptr},
    {&InfoContent, kUntypedArgs, "content", nullptr, kLoaderGetter, nullptr},
    {&InfoContentType, kInfoStringResult, "contentType", nullptr, kLoaderGetter, nullptr},
    {&InfoFrameRate, kInfoNumberResult, "frameRate", nullptr, kLoaderGetter, nullptr},
    {&InfoSize<false>, kInfoIntResult, "height", nullptr, kLoaderGetter, nullptr},
    {&InfoLoader, kUntypedArgs, "loader", nullptr, kLoaderGetter, nullptr},
    {&InfoLoaderUrl, kInfoStringResult, "loaderURL", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "parameters", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "parentAllowsChild", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "parentSandboxBridge", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "parentSandboxBridge", nullptr, kLoaderSetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "sameDomain", nullptr, kLoaderGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "sharedEvents", nullptr, kLoaderGetter, nullptr},
    {&InfoSwfVersion, kInfoUIntResult, "swfVersion", nullptr, kLoaderGetter, nullptr},
    {&InfoUrl, kInfoStringResult, "url", nullptr, kLoaderGetter, nullptr},
    {&InfoSize<true>, kInfoIntResult, "width", nullptr, kLoaderGetter, nullptr},
};

GcPtr<ClassTraits>& LoaderFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Loader's traits carry Traits::Type_Loader, while LoaderInfo's factory passes 0.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<LoaderInstance>>(out, vm, kLoaderClassInfo, Traits::Type_Loader);
}

GcPtr<ClassTraits>& LoaderInfoFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<LoaderInfoInstance>>(out, vm, kLoaderInfoClassInfo, 0);
}

}  // namespace

// Records each instance's native size and method count. Loader derives from DisplayObjectContainer
// and LoaderInfo from EventDispatcher.
const ClassTypeRecord kLoaderType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(LoaderInstance)), 0, 0,
                                     uint16_t(std::size(kLoaderMethods)), 0, "Loader", kLoaderPackage, &kDisplayObjectContainerType,
                                     kNoInterfaces};
// Links each type record to its factory and its method table.
const ClassInfoRecord kLoaderClassInfo = {&kLoaderType, &LoaderFactory, nullptr, nullptr, kLoaderMethods, nullptr};

const ClassTypeRecord kLoaderInfoType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(LoaderInfoInstance)), 0, 0,
                                         uint16_t(std::size(kLoaderInfoMethods)), 0, "LoaderInfo", kLoaderPackage,
                                         &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kLoaderInfoClassInfo = {&kLoaderInfoType, &LoaderInfoFactory, nullptr, nullptr, kLoaderInfoMethods,
                                              nullptr};

}  // namespace Calyxa::Orl::AS3
