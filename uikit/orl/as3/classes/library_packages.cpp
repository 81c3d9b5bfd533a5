// The class library's table of packages, which the machine reads (class_library.h), and the
// services the movie runtime asks of the event, display, loader and timer classes
// (runtime/class_services.h). A package joins the library by its line here.

#include "uikit/orl/as3/classes/desktop/clipboard_classes.h"
#include "uikit/orl/as3/classes/desktop/desktop_event_classes.h"
#include "uikit/orl/as3/classes/desktop/desktop_profile_classes.h"
#include "uikit/orl/as3/classes/desktop/extension_context.h"
#include "uikit/orl/as3/classes/display/bitmap.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/display/graphics.h"
#include "uikit/orl/as3/classes/display/loader_classes.h"
#include "uikit/orl/as3/classes/display/shader_classes.h"
#include "uikit/orl/as3/classes/display/stage_class.h"
#include "uikit/orl/as3/classes/events/event_classes.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/external_interface_class.h"
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/filesystem/file_class.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/media/media_stubs.h"
#include "uikit/orl/as3/classes/media/sensor_classes.h"
#include "uikit/orl/as3/classes/media/sound.h"
#include "uikit/orl/as3/classes/media/sound_transform.h"
#include "uikit/orl/as3/classes/net/connection_stubs.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/net/shared_object.h"
#include "uikit/orl/as3/classes/net/socket_class.h"
#include "uikit/orl/as3/classes/net/url_classes.h"
#include "uikit/orl/as3/classes/net/url_loader.h"
#include "uikit/orl/as3/classes/orl/display_object_ex.h"
#include "uikit/orl/as3/classes/orl/extension_events.h"
#include "uikit/orl/as3/classes/orl/extensions.h"
#include "uikit/orl/as3/classes/orl/focus_manager.h"
#include "uikit/orl/as3/classes/orl/game_pad.h"
#include "uikit/orl/as3/classes/orl/ime_event_ex.h"
#include "uikit/orl/as3/classes/orl/ime_ex.h"
#include "uikit/orl/as3/classes/orl/text_field_ex.h"
#include "uikit/orl/as3/classes/system/system_classes.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_library.h"
#include "uikit/orl/as3/classes/ui/keyboard.h"
#include "uikit/orl/as3/classes/ui/mouse_classes.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/utils/dictionary.h"
#include "uikit/orl/as3/classes/utils/proxy.h"
#include "uikit/orl/as3/classes/utils/timer.h"
#include "uikit/orl/as3/classes/utils/utils_functions.h"
#include "uikit/orl/as3/classes/xml/xml_shells.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Several records in GetClassLibrary share a package name, so one package's classes can be split
// over lists such as these; each list becomes its own record there.
const ClassInfoRecord* const kNetFileClasses[] = {&kFileReferenceClassInfo, &kSocketClassInfo, &kXMLSocketClassInfo};
const ClassInfoRecord* const kNetStoreClasses[] = {
    &kSharedObjectClassInfo,      &kSharedObjectFlushStatusClassInfo, &kNetConnectionClassInfo,
    &kLocalConnectionClassInfo,   &kFileReferenceListClassInfo,       &kFileFilterClassInfo,
    &kResponderClassInfo,         &kObjectEncodingClassInfo,          &kIDynamicPropertyOutputClassInfo,
    &kIDynamicPropertyWriterClassInfo,
};
const ClassInfoRecord* const kExtensionContextClasses[] = {&kExtensionContextClassInfo};
const ClassInfoRecord* const kSensorClasses[] = {&kAccelerometerClassInfo, &kGeolocationClassInfo};
const ClassInfoRecord* const kMediaClasses[] = {&kSoundTransformClassInfo, &kSoundLoaderContextClassInfo, &kID3InfoClassInfo,
                                                &kSoundClassInfo,          &kSoundChannelClassInfo,       &kMicrophoneClassInfo,
                                                &kCameraClassInfo,         &kSoundMixerClassInfo};
const ClassInfoRecord* const kOrlClasses[] = {
    &kExtensionsClassInfo,          &kSystemExClassInfo,    &kFocusManagerClassInfo, &kDisplayObjectExClassInfo,
    &kInteractiveObjectExClassInfo, &kIMEEventExClassInfo,  &kTextFieldExClassInfo,  &kIMEExClassInfo,
    &kIMECandidateListStyleClassInfo, &kGamePadClassInfo,
};
const ClassInfoRecord* const kXmlShellClasses[] = {&kXMLNodeTypeClassInfo, &kXMLNodeClassInfo, &kXMLDocumentClassInfo};
const ClassInfoRecord* const kUtilsClasses[] = {&kByteArrayClassInfo,   &kDictionaryClassInfo,  &kEndianClassInfo,
                                                &kIDataInputClassInfo,  &kIDataOutputClassInfo, &kIExternalizableClassInfo,
                                                &kProxyClassInfo,       &kTimerClassInfo};

// ---- the runtime's services ----

EventDispatcherInstance* DispatcherOf(Object* object) {
  // Null-safe cast shared by the event services; an object that is not an event dispatcher comes
  // back as null.
  return object ? dynamic_cast<EventDispatcherInstance*>(object) : nullptr;
}

// A null or non-dispatcher object answers true without dispatching; otherwise the dispatcher's own
// answer is returned.
bool DispatchMovieEvent(Object* dispatcher, const EventId& event, DisplayObject* owner) {
  EventDispatcherInstance* d = DispatcherOf(dispatcher);
  return !d || d->DispatchMovieEvent(event, owner);
}

bool CreateEventObject(VM& vm, Value& out, ASStringNode* type, bool bubbles, bool cancelable) {
  GcPtr<EventInstance> made;
  // On failure out is left untouched and false is returned; out is assigned only once the event
  // exists.
  if (!EventDispatcherInstance::CreateEventObject(vm, made, type, bubbles, cancelable)) return false;
  out.AssignObject(made.Get());
  return true;
}

bool CloneEvent(const Value& event, Value& out) {
  EventInstance* e = AsEvent(event);
  GcPtr<EventInstance> copy;
  // Fails without touching out when the value is not an event or its Clone fails.
  if (!e || !e->Clone(copy)) return false;
  out.AssignObject(copy.Get());
  return true;
}

bool Dispatch(Object* dispatcher, const Value& event, DisplayObject* owner) {
  EventDispatcherInstance* d = DispatcherOf(dispatcher);
  EventInstance* e = AsEvent(event);
  // As with DispatchMovieEvent, returns true without dispatching when the object is not a
  // dispatcher or the value is not an event.
  return !d || !e || d->Dispatch(e, owner);
}

bool DispatchSimpleEvent(Object* dispatcher, ASStringNode* type, DisplayObject* owner) {
  EventDispatcherInstance* d = DispatcherOf(dispatcher);
  // Uses the dispatcher's own event object from GetEventObject rather than making a new one; a
  // non-dispatcher answers true.
  return !d || d->DispatchSimpleEvent(type, d->GetEventObject(), false, owner);
}

bool HasListenerFor(Object* dispatcher, ASStringNode* type, bool capture) {
  EventDispatcherInstance* d = DispatcherOf(dispatcher);
  // Unlike the dispatch services, a non-dispatcher answers false here, since no dispatcher means
  // no listener.
  return d && d->HasListenerFor(type, capture);
}

bool HasMouseListeners(Object* dispatcher) {
  EventDispatcherInstance* d = DispatcherOf(dispatcher);
  return d && d->HasMouseListeners();
}

void RemoveListenersOfFile(Object* dispatcher, VMAbcFile* file) {
  if (EventDispatcherInstance* d = DispatcherOf(dispatcher)) d->RemoveListenersOfFile(file);
}

// Answers 0 both for a non-dispatcher and for a dispatcher without listener tables, so callers see
// no type hints in either case.
uint32_t GetListenerFlags(Object* dispatcher) {
  EventDispatcherInstance* d = DispatcherOf(dispatcher);
  const ListenerTables* tables = d ? d->GetTables() : nullptr;
  return tables ? tables->typeHints : 0;
}

// Null-safe cast for the display services; non-display objects come back as null.
DisplayObjectInstance* DisplayInstanceOf(Object* instance) {
  return instance ? dynamic_cast<DisplayObjectInstance*>(instance) : nullptr;
}

// Does nothing for anything that is not a DisplayObjectInstance; counted is passed through
// unchanged.
void SetDisplayObject(Object* instance, DisplayObject* object, bool counted) {
  if (DisplayObjectInstance* d = DisplayInstanceOf(instance)) d->SetDisplayObject(object, counted);
}

DisplayObject* GetDisplayObject(Object* instance) {
  DisplayObjectInstance* d = DisplayInstanceOf(instance);
  return d ? d->GetDisplayObject() : nullptr;
}

bool GetFrameScript(Object* instance, uint32_t frame, Value& out) {
  // Only movie clips carry frame scripts; any other object, or null, answers false and leaves out
  // alone.
  auto* clip = instance ? dynamic_cast<MovieClipInstance*>(instance) : nullptr;
  return clip && clip->GetFrameScript(frame, out);
}

void SetLoaderInfo(Object* instance, Object* loaderInfo) {
  // Storing goes through the static StoreLoaderInfo with the instance passed in, not through a
  // member call.
  if (DisplayObjectInstance* d = DisplayInstanceOf(instance)) DisplayObjectInstance::StoreLoaderInfo(d, loaderInfo);
}

Object* GetLoaderInfo(Object* instance) {
  DisplayObjectInstance* d = DisplayInstanceOf(instance);
  return d ? d->GetLoaderInfo() : nullptr;
}

// Makes a LoaderInfo through the VM's traits for kLoaderInfoType, then sets content, loader and
// movie definition, in that order.
bool CreateLoaderInfo(VM& vm, Value& out, Object* content, Object* loader, MovieDefImpl* movieDef) {
  ClassTraits* traits = vm.GetClassTraitsForType(kLoaderInfoType);
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  // Fails before making anything when the VM has no traits or instance traits for the type.
  if (!instances) return false;
  instances->MakeInstance(out);
  LoaderInfoInstance* info = AsLoaderInfo(out);
  // If the made value is not a LoaderInfo, false is returned while out already holds that value.
  if (!info) return false;
  info->SetContent(content);
  info->SetLoader(loader);
  info->SetMovieDef(movieDef);
  return true;
}

// This and the next two forward load stages to the LoaderInfo and do nothing for any other object.
void LoaderInfoInit(Object* loaderInfo, Object* content) {
  if (LoaderInfoInstance* info = AsLoaderInfo(loaderInfo)) info->OnInit(content);
}

void LoaderInfoProgress(Object* loaderInfo, uint64_t loaded, uint64_t total) {
  if (LoaderInfoInstance* info = AsLoaderInfo(loaderInfo)) info->OnProgress(loaded, total);
}

void LoaderInfoComplete(Object* loaderInfo) {
  if (LoaderInfoInstance* info = AsLoaderInfo(loaderInfo)) info->OnComplete();
}

Object* GetContentLoaderInfo(Object* loader) {
  LoaderInstance* self = AsLoader(loader);
  return self ? self->GetContentLoaderInfo() : nullptr;
}

Object* GetLoaderInfoContent(Object* loaderInfo) {
  LoaderInfoInstance* info = AsLoaderInfo(loaderInfo);
  // Content that is not an object gives null rather than a pointer.
  return info && info->GetContent().IsObject() ? info->GetContent().GetObject() : nullptr;
}

void UnloadLoaderInfo(Object* loaderInfo) {
  if (LoaderInfoInstance* info = AsLoaderInfo(loaderInfo)) info->OnUnload();
}

void CancelLoaderLoads(Object* loader) {
  // Cancelling maps to the loader's Close; clearing the loaded content is the separate
  // ClearLoaderContent.
  if (LoaderInstance* self = AsLoader(loader)) self->Close();
}

void ClearLoaderContent(Object* loader) {
  if (LoaderInstance* self = AsLoader(loader)) self->ClearContent();
}

// Passes the tick count to a TimerInstance; other objects are ignored.
void TimerTick(Object* timer, uint32_t count) {
  if (auto* t = timer ? dynamic_cast<TimerInstance*>(timer) : nullptr) t->OnTick(count);
}

ByteArrayInstance* ByteArrayOf(Object* object) { return object ? dynamic_cast<ByteArrayInstance*>(object) : nullptr; }

// For anything but a byte array, returns null and leaves *length and *position unwritten.
// Otherwise both are written before the data is fetched, so both must point at writable storage.
uint8_t* ByteArrayBytes(Object* object, uint32_t* length, uint32_t* position) {
  ByteArrayInstance* bytes = ByteArrayOf(object);
  if (!bytes) return nullptr;
  *length = bytes->GetLength();
  *position = bytes->GetPosition();
  // An empty array may hold no buffer: a pointer of its own stands for its data.
  static uint8_t empty;
  // The fallback is one static byte shared by every call, never storage that belongs to the array.
  return bytes->GetData() ? bytes->GetData() : &empty;
}

bool SetByteArrayLength(Object* object, uint32_t length) {
  ByteArrayInstance* bytes = ByteArrayOf(object);
  // Answers false for non-byte-arrays; otherwise returns SetLength's own answer.
  return bytes && bytes->SetLength(length);
}

void SetByteArrayPosition(Object* object, uint32_t position) {
  // Ignored for non-byte-arrays; SetPosition decides how an out-of-range position is handled.
  if (ByteArrayInstance* bytes = ByteArrayOf(object)) bytes->SetPosition(position);
}

}  // namespace

// Each record pairs a package name with a class list and a function list, each with its count. A
// package may appear in several records, as flash.net and flash.display do, and the avmplus record
// has functions only.
const ClassPackageRecord* GetClassLibrary(size_t* count) {
  // Made on first use, when the packages' counts (constants of their own files) are set.
  size_t filterCount = 0;
  // These four lists come from functions rather than constants and are fetched on every call, but
  // only the values from the first call reach the static table below.
  const ClassInfoRecord* const* filterClasses = GetFilterClassList(&filterCount);
  size_t textCount = 0;
  const ClassInfoRecord* const* textClasses = GetTextClassList(&textCount);
  size_t eventCount = 0;
  const ClassInfoRecord* const* eventClasses = GetEventClassList(&eventCount);
  size_t orlEventCount = 0;
  const ClassInfoRecord* const* orlEventClasses = GetExtensionEventClassList(&orlEventCount);
  // A function-local static is initialised once, on the first call, and C++11 makes that
  // initialisation thread-safe. The table then lives for the whole program.
  static const ClassPackageRecord kLibrary[] = {
      {"flash.system", kSystemClassList, kSystemClassCount, kSystemFunctions, kSystemFunctionCount},
      {"flash.net", kURLClassList, kURLClassCount, kNetFunctions, kNetFunctionCount},
      {"flash.net", kNetFileClasses, std::size(kNetFileClasses), nullptr, 0},
      {"flash.net", kNetStoreClasses, std::size(kNetStoreClasses), nullptr, 0},
      {"flash.filesystem", kFileSystemClassList, kFileSystemClassCount, nullptr, 0},
      {"flash.ui", kUIClassList, kUIClassCount, nullptr, 0},
      {"flash.ui", kPointerClassList, kPointerClassCount, nullptr, 0},
      {"flash.utils", kUtilsClasses, std::size(kUtilsClasses), kUtilsFunctions, kUtilsFunctionCount},
      {"flash.events", eventClasses, eventCount, nullptr, 0},
      {"flash.external", kExternalClassList, kExternalClassCount, nullptr, 0},
      {"flash.external", kExtensionContextClasses, std::size(kExtensionContextClasses), nullptr, 0},
      {"calyxa.orl", orlEventClasses, orlEventCount, nullptr, 0},
      {"calyxa.orl", kOrlClasses, std::size(kOrlClasses), nullptr, 0},
      {"flash.display", kDisplayClassList, kDisplayClassCount, nullptr, 0},
      {"flash.display", kStageClassList, kStageClassCount, nullptr, 0},
      {"flash.display", kBitmapClassList, kBitmapClassCount, nullptr, 0},
      {"flash.display", kGraphicsClassList, kGraphicsClassCount, nullptr, 0},
      {"flash.display", kShaderClassList, kShaderClassCount, nullptr, 0},
      {"flash.geom", kGeomClassList, kGeomClassCount, nullptr, 0},
      {"flash.media", kMediaClasses, std::size(kMediaClasses), nullptr, 0},
      {"flash.sensors", kSensorClasses, std::size(kSensorClasses), nullptr, 0},
      {"flash.xml", kXmlShellClasses, std::size(kXmlShellClasses), nullptr, 0},
      {"flash.desktop", kDesktopClassList, kDesktopClassCount, nullptr, 0},
      {"flash.display", kProfileFlashDisplayClasses, kProfileFlashDisplayCount, nullptr, 0},
      {"flash.printing", kProfileFlashPrintingClasses, kProfileFlashPrintingCount, nullptr, 0},
      {"flash.security", kProfileFlashSecurityClasses, kProfileFlashSecurityCount, nullptr, 0},
      {"flash.utils", kProfileFlashUtilsClasses, kProfileFlashUtilsCount, nullptr, 0},
      {"flash.html", kProfileFlashHtmlClasses, kProfileFlashHtmlCount, nullptr, 0},
      {"flash.net", kProfileFlashNetClasses, kProfileFlashNetCount, nullptr, 0},
      {"flash.filters", filterClasses, filterCount, nullptr, 0},
      {"flash.text", textClasses, textCount, nullptr, 0},
      {"avmplus", nullptr, 0, kAvmplusFunctions, kAvmplusFunctionCount},
      {"flash.sampler", kProfileFlashSamplerClasses, kProfileFlashSamplerCount, nullptr, 0},
      {"flash.events", kDesktopEventClassList, kDesktopEventClassCount, nullptr, 0},
  };
  *count = std::size(kLibrary);
  // *count now holds the table's 34 records; the returned pointer stays valid for the program's
  // lifetime.
  return kLibrary;
}

// Filled by position, so the order of these entries must follow the order of ClassServices'
// fields; a service added there needs its entry in the same place here.
const ClassServices& GetClassServices() {
  static const ClassServices kServices = {
      &DispatchMovieEvent, &CreateEventObject,
      &CloneEvent,         &Dispatch,
      &DispatchSimpleEvent, &HasListenerFor,
      &HasMouseListeners,  &GetListenerFlags,
      &RemoveListenersOfFile,
      &SetDisplayObject,   &GetDisplayObject,
      &GetFrameScript,     &SetLoaderInfo,
      &GetLoaderInfo,      &CreateLoaderInfo,
      &LoaderInfoInit,     &LoaderInfoProgress,
      &LoaderInfoComplete, &GetContentLoaderInfo,
      &GetLoaderInfoContent, &UnloadLoaderInfo,
      &CancelLoaderLoads,  &ClearLoaderContent,
      &TimerTick,
      &ByteArrayBytes,     &SetByteArrayLength,
      &SetByteArrayPosition,
      &DescribeURLRequest, &IsBinaryURLLoader,
      &SetURLLoaderData,   &DispatchURLLoaderProgress,
      &DispatchIOErrorEvent,
  };
  // The reference stays valid for the program's lifetime, since kServices is a function-local
  // static built on the first call.
  return kServices;
}

}  // namespace Calyxa::Orl::AS3
