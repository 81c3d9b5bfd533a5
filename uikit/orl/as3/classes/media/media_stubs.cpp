/*
 * Defines Microphone, Camera and SoundMixer as library classes in which every method entry goes to
 * one thunk: it prints the machine's not-implemented report and then fills the result with the
 * zero of the entry's declared type. Each method table pairs a name with a type list and a packed
 * code word that marks the entry as a getter, a setter or a plain call. The ClassTypeRecord counts
 * come from std::size of those tables, so adding an entry updates them. Each ClassInfoRecord ties
 * its type record to a factory template that takes the info record itself. Microphone and Camera
 * build EventDispatcher instances, and SoundMixer builds plain objects.
 */
#include "uikit/orl/as3/classes/media/media_stubs.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/media/sound_transform.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Shared by every table below: getters are packed with 0,0, setters with 1,1, and calls with
// 0,kMaxArgsAny and the extra flag set.
constexpr uint32_t kStubGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kStubSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kStubAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// Both slots hold the same type. MediaStubThunk reads only slot 0, as the type whose zero a getter
// or call answers.
const ClassTypeRecord* const kStubNumber[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kStubInt[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kStubBoolean[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kStubString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kStubTransform[2] = {&kSoundTransformType, &kSoundTransformType};
// One-slot lists for the factory calls: slot 0 names the device class, so getMicrophone and
// getCamera answer that type's zero.
const ClassTypeRecord* const kStubMicrophone[1] = {&kMicrophoneType};
const ClassTypeRecord* const kStubCamera[1] = {&kCameraType};

// The machine's report, then the zero of the declared result (false, 0, NaN, "", null): a script
// asking for a device gets null.
void MediaStubThunk(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // The report comes first, so it is printed even when no result is set.
  NotImplementedThunk(entry, vm, thisValue, result, argc, argv);
  // A setter has no result, so only getters and calls are given a zero. A null argTypes passes a
  // null type on. For example, Microphone.muted, whose slot 0 is kStubBoolean, answers false.
  if (entry.GetCodeKind() != MethodThunkEntry::Code_Setter) GetZeroArgument(vm, entry.argTypes ? entry.argTypes[0] : nullptr, result);
}

// Field order is thunk, type list, name, nullptr, packed code, nullptr, so every entry made here
// shares MediaStubThunk.
#define CALYXA_MEDIA_STUB(name, types, kind) {&MediaStubThunk, types, name, nullptr, kind, nullptr}

// A single class-level call, reached on the class object rather than on an instance.
const MethodThunkEntry kMicrophoneClassMethods[] = {
    CALYXA_MEDIA_STUB("getMicrophone", kStubMicrophone, kStubAnyArgs),
};
// Properties that can be written (gain, rate, soundTransform) appear twice under one name, once as
// a getter and once as a setter.
const MethodThunkEntry kMicrophoneMethods[] = {
    CALYXA_MEDIA_STUB("activityLevel", kStubNumber, kStubGetter),
    CALYXA_MEDIA_STUB("gain", kStubNumber, kStubGetter),
    CALYXA_MEDIA_STUB("gain", kStubNumber, kStubSetter),
    CALYXA_MEDIA_STUB("index", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("muted", kStubBoolean, kStubGetter),
    CALYXA_MEDIA_STUB("name", kStubString, kStubGetter),
    CALYXA_MEDIA_STUB("rate", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("rate", kStubInt, kStubSetter),
    CALYXA_MEDIA_STUB("silenceLevel", kStubNumber, kStubGetter),
    CALYXA_MEDIA_STUB("silenceTimeout", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("soundTransform", kStubTransform, kStubGetter),
    CALYXA_MEDIA_STUB("soundTransform", kStubTransform, kStubSetter),
    CALYXA_MEDIA_STUB("useEchoSuppression", kStubBoolean, kStubGetter),
    CALYXA_MEDIA_STUB("setLoopBack", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("setSilenceLevel", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("setUseEchoSuppression", kUntypedArgs, kStubAnyArgs),
};

const MethodThunkEntry kCameraClassMethods[] = {
    CALYXA_MEDIA_STUB("getCamera", kStubCamera, kStubAnyArgs),
};
const MethodThunkEntry kCameraMethods[] = {
    CALYXA_MEDIA_STUB("activityLevel", kStubNumber, kStubGetter),
    CALYXA_MEDIA_STUB("bandwidth", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("currentFPS", kStubNumber, kStubGetter),
    CALYXA_MEDIA_STUB("fps", kStubNumber, kStubGetter),
    CALYXA_MEDIA_STUB("height", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("index", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("keyFrameInterval", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("loopback", kStubBoolean, kStubGetter),
    CALYXA_MEDIA_STUB("motionLevel", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("motionTimeout", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("muted", kStubBoolean, kStubGetter),
    CALYXA_MEDIA_STUB("name", kStubString, kStubGetter),
    CALYXA_MEDIA_STUB("quality", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("width", kStubInt, kStubGetter),
    CALYXA_MEDIA_STUB("setKeyFrameInterval", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("setLoopback", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("setMode", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("setMotionLevel", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("setQuality", kUntypedArgs, kStubAnyArgs),
};

// SoundMixer's members are class-level calls plus two instance-level setters, and no getters.
const MethodThunkEntry kSoundMixerClassMethods[] = {
    CALYXA_MEDIA_STUB("areSoundsInaccessible", kStubBoolean, kStubAnyArgs),
    CALYXA_MEDIA_STUB("computeSpectrum", kUntypedArgs, kStubAnyArgs),
    CALYXA_MEDIA_STUB("stopAll", kUntypedArgs, kStubAnyArgs),
};
// Only setters, so at the instance level bufferTime and soundTransform can be written through
// these entries but not read.
const MethodThunkEntry kSoundMixerMethods[] = {
    CALYXA_MEDIA_STUB("bufferTime", kStubInt, kStubSetter),
    CALYXA_MEDIA_STUB("soundTransform", kStubTransform, kStubSetter),
};

#undef CALYXA_MEDIA_STUB

// Instantiated once per info record, so each class gets its own factory. It builds
// ObjectClassTraits whose instances are native EventDispatcherInstance objects.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& MediaDispatcherFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventDispatcherInstance>>(out, vm, Info, 0);
}

// Builds ObjectClassTraits with ordinary object instances, for a class whose base is Object.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& MediaPlainFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits>(out, vm, Info, 0);
}

// Every stub class is marked present and final.
constexpr uint32_t kStubClassFlags = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

}  // namespace

// The instance size is that of EventDispatcherInstance, which matches what MediaDispatcherFactory
// builds, and the base is kEventDispatcherType.
const ClassTypeRecord kMicrophoneType = {kStubClassFlags, uint16_t(sizeof(EventDispatcherInstance)), uint16_t(std::size(kMicrophoneClassMethods)),
                                         0, uint16_t(std::size(kMicrophoneMethods)), 0, "Microphone", "flash.media",
                                         &kEventDispatcherType, kNoInterfaces};
// The record names its own address as the factory's template argument. This is allowed because the
// record has external linkage through the header's extern declaration.
const ClassInfoRecord kMicrophoneClassInfo = {&kMicrophoneType, &MediaDispatcherFactory<kMicrophoneClassInfo>, kMicrophoneClassMethods,
                                              nullptr, kMicrophoneMethods, nullptr};
const ClassTypeRecord kCameraType = {kStubClassFlags, uint16_t(sizeof(EventDispatcherInstance)), uint16_t(std::size(kCameraClassMethods)), 0,
                                     uint16_t(std::size(kCameraMethods)), 0, "Camera", "flash.media", &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kCameraClassInfo = {&kCameraType, &MediaDispatcherFactory<kCameraClassInfo>, kCameraClassMethods, nullptr,
                                          kCameraMethods, nullptr};
// Sized as ObjectInstance with kObjectType as its base, which matches MediaPlainFactory's
// ObjectInstanceTraits.
const ClassTypeRecord kSoundMixerType = {kStubClassFlags, uint16_t(sizeof(ObjectInstance)), uint16_t(std::size(kSoundMixerClassMethods)), 0,
                                         uint16_t(std::size(kSoundMixerMethods)), 0, "SoundMixer", "flash.media", &kObjectType,
                                         kNoInterfaces};
const ClassInfoRecord kSoundMixerClassInfo = {&kSoundMixerType, &MediaPlainFactory<kSoundMixerClassInfo>, kSoundMixerClassMethods, nullptr,
                                              kSoundMixerMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
