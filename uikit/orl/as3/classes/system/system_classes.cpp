/*
 * Builds the flash.system classes other than ApplicationDomain and LoaderContext from static
 * tables. Each class pairs a ClassTypeRecord (flags, an instance size, member counts, name,
 * package, parent) with a ClassInfoRecord (its factory and its method and member tables).
 * kSystemClassList collects all nine records, those two included. Getters that ask the host go
 * through the input-method service, the movie or the movie root, and fall back to a fixed answer
 * when there is none. System.useCodePage lives as one byte at kConstantsOffset of the System class
 * object: SystemClass zeroes it, the member slot writes it and IsCodePageUsed reads it back.
 */
#include "uikit/orl/as3/classes/system/system_classes.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/system/application_domain.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace SystemNatives {

using namespace OrlThunks;

// These class names are handed to ClassStubThunk as template arguments, so each stubbed member is
// tied to the class it belongs to. kPackage is the package every record here names.
constexpr char kCapabilities[] = "Capabilities";
constexpr char kSystem[] = "System";
constexpr char kIME[] = "IME";
constexpr char kSecurityDomain[] = "SecurityDomain";
constexpr char kPackage[] = "flash.system";

// ---- Capabilities: the player this kit stands in for ----

template <const char* Text>
void FixedText(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // The answer is the template's character array, the same on every call, so each fixed getter is
  // one instantiation of this function.
  result.AssignString(vm.MakeConstString(Text));
}
template <bool Answer>
void FixedBoolean(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(Answer);
}

// These are the fixed texts of manufacturer, os, playerType and version; no host query is made for
// them.
constexpr char kManufacturer[] = "Calyxa Windows";
constexpr char kOs[] = "Windows";
constexpr char kPlayerType[] = "StandAlone";
constexpr char kVersion[] = "WIN 10,1,0,0";

// Answers true only while the host offers an input-method service. The service comes back with a
// reference, which is dropped right after the check, as in every IME getter and setter below.
void HasIME(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  InputMethodState* ime = InputMethodServiceOf(vm);
  result.SetBool(ime != nullptr);
  if (ime) ime->Release();
}

// CAPS_STUB names a getter served by the Capabilities class stub, with the given result type.
// CAPS_FALSE names a Boolean getter that always answers false. Both macros are undefined after the
// table.
#define CAPS_STUB(name, types) {&ClassStubThunk<kCapabilities>, types, name, nullptr, kGet, nullptr}
#define CAPS_FALSE(name) {&FixedBoolean<false>, kBoolean, name, nullptr, kGet, nullptr}
// Every one of the 27 entries is a getter: hasIME asks the host, four answer fixed texts, six
// always answer false and the rest go to the class stub.
const MethodThunkEntry kCapabilitiesMethods[] = {
    CAPS_STUB("avHardwareDisable", kBoolean),
    CAPS_FALSE("hasAccessibility"),
    CAPS_STUB("hasAudio", kBoolean),
    CAPS_STUB("hasAudioEncoder", kBoolean),
    CAPS_STUB("hasEmbeddedVideo", kBoolean),
    {&HasIME, kBoolean, "hasIME", nullptr, kGet, nullptr},
    CAPS_STUB("hasMP3", kBoolean),
    CAPS_FALSE("hasPrinting"),
    CAPS_FALSE("hasScreenBroadcast"),
    CAPS_FALSE("hasScreenPlayback"),
    CAPS_STUB("hasStreamingAudio", kBoolean),
    CAPS_STUB("hasStreamingVideo", kBoolean),
    CAPS_STUB("hasTLS", kBoolean),
    CAPS_STUB("hasVideoEncoder", kBoolean),
    CAPS_FALSE("isDebugger"),
    CAPS_STUB("language", kString),
    CAPS_FALSE("localFileReadDisable"),
    {&FixedText<kManufacturer>, kString, "manufacturer", nullptr, kGet, nullptr},
    {&FixedText<kOs>, kString, "os", nullptr, kGet, nullptr},
    CAPS_STUB("pixelAspectRatio", kNumber),
    {&FixedText<kPlayerType>, kString, "playerType", nullptr, kGet, nullptr},
    CAPS_STUB("screenColor", kString),
    CAPS_STUB("screenDPI", kNumber),
    CAPS_STUB("screenResolutionX", kNumber),
    CAPS_STUB("screenResolutionY", kNumber),
    CAPS_STUB("serverString", kString),
    {&FixedText<kVersion>, kString, "version", nullptr, kGet, nullptr},
};
#undef CAPS_STUB
#undef CAPS_FALSE

// ---- System ----

// The class object keeps useCodePage after the Class fields.
class SystemClass : public Class {
 public:
  // Zeroes the eight bytes at kConstantsOffset, where the useCodePage slot keeps its Boolean, so
  // the switch starts false. IsCodePageUsed reads the first of these bytes, so the offset here, in
  // kSystemMembers and there must stay the same.
  explicit SystemClass(ClassTraits* traits) : Class(traits) { std::memset(reinterpret_cast<char*>(this) + kConstantsOffset, 0, 8); }
};

// The footprint of the global heap with all of its children, cut to 32 bits.
void TotalMemory(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  // With no global heap the answer is 0. A footprint beyond 32 bits wraps, so 5 GiB reads as 1
  // GiB.
  result.SetUInt32(GlobalHeap ? uint32_t(GlobalHeap->GetTotalFootprint()) : 0u);
}

// The host can read the request; the movie keeps running.
void Exit(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // Without a movie nothing happens. The uint argument the table declares is not read.
  if (MovieImpl* movie = MovieImplOf(vm)) movie->RequestExit();
}

// A full collection at the collector's next collection point.
void Gc(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // Only sets the pending force request; with no movie root or no collector the call does nothing.
  if (MovieRoot* root = MovieRootOf(vm); root && root->GetCollector()) root->GetCollector()->SetPendingForceFlags(GcCollector::Force_Full);
}

// An argument type list starts with the result type (null for none), then gives one type per
// parameter. The entries below use Call's two numbers as the least and most argument counts, so
// exit takes exactly one uint.
const ClassTypeRecord* const kExitArgs[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kClipboardArgs[2] = {nullptr, &kStringType};
// Only exit, gc and totalMemory do work; ime, pause, resume and setClipboard go to the System
// class stub.
const MethodThunkEntry kSystemMethods[] = {
    {&Exit, kExitArgs, "exit", nullptr, Call(1, 1), nullptr},
    {&Gc, kUntypedArgs, "gc", nullptr, Call(0, 0), nullptr},
    {&ClassStubThunk<kSystem>, kUntypedArgs, "ime", nullptr, kGet, nullptr},
    {&ClassStubThunk<kSystem>, kUntypedArgs, "pause", nullptr, Call(0, 0), nullptr},
    {&ClassStubThunk<kSystem>, kUntypedArgs, "resume", nullptr, Call(0, 0), nullptr},
    {&ClassStubThunk<kSystem>, kClipboardArgs, "setClipboard", nullptr, Call(1, 1), nullptr},
    {&TotalMemory, kUInt, "totalMemory", nullptr, kGet, nullptr},
};
// This is the one class-side member slot: scripts read and write useCodePage directly in the class
// object's storage, with no thunk in between.
const MemberSlotEntry kSystemMembers[] = {{"useCodePage", nullptr, PackMember(kConstantsOffset, Storage_Boolean)}};

// ---- IME and IMEConversionMode ----

void ConversionModeGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  InputMethodState* ime = InputMethodServiceOf(vm);
  // Without a service the mode reads as "UNKNOWN"; otherwise the service's own text comes back as
  // a new string.
  result.AssignString(vm.MakeString(ime ? ime->GetConversionMode() : "UNKNOWN"));
  if (ime) ime->Release();
}

void ConversionModeSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  // The builtin only seeds the ASString until the argument is converted. With no argument or a
  // failed conversion nothing is set.
  ASString mode = vm.GetBuiltin(0);
  if (!argc || !argv[0].ToString(mode)) return;
  if (InputMethodState* ime = InputMethodServiceOf(vm)) {
    // The text goes through ConversionModeCode, so any mode outside its five, "KOREAN" for one,
    // reaches the service as 0, the code of ALPHANUMERIC_FULL.
    ime->SetConversionMode(ConversionModeCode(mode.ToCStr()));
    ime->Release();
  }
}

void ImeEnabledGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  InputMethodState* ime = InputMethodServiceOf(vm);
  // Answers false both without a service and with a disabled one.
  result.SetBool(ime && ime->IsEnabled());
  if (ime) ime->Release();
}

void ImeEnabledSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  // A call without an argument is ignored; otherwise the value's Boolean conversion is passed on.
  if (!argc) return;
  if (InputMethodState* ime = InputMethodServiceOf(vm)) {
    ime->SetEnabled(argv[0].ToBoolean());
    ime->Release();
  }
}

const ClassTypeRecord* const kCompositionArgs[2] = {nullptr, &kStringType};
// conversionMode and enabled each appear twice under one name, once as getter (kGet) and once as
// setter (kSet). doConversion and setCompositionString go to the IME class stub.
const MethodThunkEntry kIMEMethods[] = {
    {&ConversionModeGet, kString, "conversionMode", nullptr, kGet, nullptr},
    {&ConversionModeSet, kString, "conversionMode", nullptr, kSet, nullptr},
    {&ClassStubThunk<kIME>, kUntypedArgs, "doConversion", nullptr, Call(0, 0), nullptr},
    {&ImeEnabledGet, kBoolean, "enabled", nullptr, kGet, nullptr},
    {&ImeEnabledSet, kBoolean, "enabled", nullptr, kSet, nullptr},
    {&ClassStubThunk<kIME>, kCompositionArgs, "setCompositionString", nullptr, Call(1, 1), nullptr},
};

// Constant name and value are the same text for every mode, and the texts match the keys
// ConversionModeCode compares with. ConversionModeClass is the class object made from this table,
// and kConversionModeMembers gives the member list the info record points at.
constexpr StringConstant kConversionModes[] = {
    {"ALPHANUMERIC_FULL", "ALPHANUMERIC_FULL"},
    {"ALPHANUMERIC_HALF", "ALPHANUMERIC_HALF"},
    {"CHINESE", "CHINESE"},
    {"JAPANESE_HIRAGANA", "JAPANESE_HIRAGANA"},
    {"JAPANESE_KATAKANA_FULL", "JAPANESE_KATAKANA_FULL"},
    {"JAPANESE_KATAKANA_HALF", "JAPANESE_KATAKANA_HALF"},
    {"KOREAN", "KOREAN"},
    {"UNKNOWN", "UNKNOWN"},
};
using ConversionModeClass = ConstantsClass<kConversionModes, std::size(kConversionModes)>;
constexpr ConversionModeClass::Members kConversionModeMembers;

// ---- Security, SecurityPanel, SecurityDomain ----

constexpr StringConstant kSecurityConstants[] = {
    {"APPLICATION", "application"},     {"LOCAL_TRUSTED", "localTrusted"}, {"LOCAL_WITH_FILE", "localWithFile"},
    {"LOCAL_WITH_NETWORK", "localWithNetwork"}, {"REMOTE", "remote"},
};
// As in the Security table above, the first text is the constant's name and the second its value,
// so SecurityPanel.LOCAL_STORAGE reads "localStorage".
constexpr StringConstant kSecurityPanelConstants[] = {
    {"CAMERA", "camera"},          {"DEFAULT", "default"},   {"DISPLAY", "display"},
    {"LOCAL_STORAGE", "localStorage"}, {"MICROPHONE", "microphone"}, {"PRIVACY", "privacy"},
    {"SETTINGS_MANAGER", "settingsManager"},
};
using SecurityClass = ConstantsClass<kSecurityConstants, std::size(kSecurityConstants)>;
using SecurityPanelClass = ConstantsClass<kSecurityPanelConstants, std::size(kSecurityPanelConstants)>;
// These are the member tables made from the constant arrays. Their entries fill the member slot of
// the info records, and the type records count them with std::size of the same arrays.
constexpr SecurityClass::Members kSecurityMembers;
constexpr SecurityPanelClass::Members kSecurityPanelMembers;

const ClassTypeRecord* const kStringArg[2] = {nullptr, &kStringType};
// Every Security member goes to NotImplementedThunk. allowDomain and allowInsecureDomain take any
// number of arguments, exactSettings exists only as a setter, and showSettings takes zero or one
// argument.
const MethodThunkEntry kSecurityMethods[] = {
    {&NotImplementedThunk, kUntypedArgs, "allowDomain", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&NotImplementedThunk, kUntypedArgs, "allowInsecureDomain", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true),
     nullptr},
    {&NotImplementedThunk, kBoolean, "exactSettings", nullptr, kSet, nullptr},
    {&NotImplementedThunk, kStringArg, "loadPolicyFile", nullptr, Call(1, 1), nullptr},
    {&NotImplementedThunk, kStringArg, "showSettings", nullptr, Call(0, 1), nullptr},
};

// The only entry is the result type, for a getter that takes no arguments.
const ClassTypeRecord* const kSecurityDomainResult[1] = {&kObjectType};
const MethodThunkEntry kSecurityDomainMethods[] = {
    {&ClassStubThunk<kSecurityDomain>, kSecurityDomainResult, "currentDomain", nullptr, kGet, nullptr},
};

// ---- the class records ----

extern const ClassInfoRecord kCapabilitiesInfo;
// These are declared ahead because the factories below, and CanonicalFactory's template argument,
// name these records before their definitions.
extern const ClassInfoRecord kSystemInfo;
extern const ClassInfoRecord kIMEInfo;
extern const ClassInfoRecord kConversionModeInfo;
extern const ClassInfoRecord kSecurityInfo;
extern const ClassInfoRecord kSecurityPanelInfo;
extern const ClassInfoRecord kSecurityDomainInfo;

// Each factory builds its class from its info record through BuildLibraryClass. The template
// arguments are the class traits, the instance traits and, where given, the class object type.
// System's class object is SystemClass, which starts useCodePage at false.
GcPtr<ClassTraits>& SystemFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, SystemClass>(out, vm, kSystemInfo, 0);
}
GcPtr<ClassTraits>& IMEFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // IME instances are event dispatchers, matching the parent and instance size in the IME type
  // record.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventDispatcherInstance>>(out, vm, kIMEInfo, 0);
}
GcPtr<ClassTraits>& ConversionModeFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // The constant classes use the ConstantsClass instantiations above as their class objects.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ConversionModeClass>(out, vm, kConversionModeInfo, 0);
}
GcPtr<ClassTraits>& SecurityFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, SecurityClass>(out, vm, kSecurityInfo, 0);
}
GcPtr<ClassTraits>& SecurityPanelFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, SecurityPanelClass>(out, vm, kSecurityPanelInfo, 0);
}

// Every type record in this file carries both of these flags.
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

// The type record fields, as used here, are: flags, an instance size, the counts of class-side
// methods and members, two zero instance-side counts, the name, the package, the parent and the
// interfaces. The info record pairs the type record with the factory and the class-side tables.
const ClassTypeRecord kCapabilitiesType = {kFinal, 64, uint16_t(std::size(kCapabilitiesMethods)), 0, 0, 0, "Capabilities",
                                           kPackage, &kObjectType, kNoInterfaces};
// Capabilities and SecurityDomain have no class object of their own and go through
// CanonicalFactory, which takes their info record as its template argument.
const ClassInfoRecord kCapabilitiesInfo = {&kCapabilitiesType, &CanonicalFactory<kCapabilitiesInfo>, kCapabilitiesMethods,
                                           nullptr, nullptr, nullptr};
const ClassTypeRecord kSystemType = {kFinal, 64, uint16_t(std::size(kSystemMethods)), uint16_t(std::size(kSystemMembers)),
                                     0, 0, "System", kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kSystemInfo = {&kSystemType, &SystemFactory, kSystemMethods, kSystemMembers, nullptr, nullptr};
const ClassTypeRecord kIMEType = {kFinal, uint16_t(sizeof(EventDispatcherInstance)), uint16_t(std::size(kIMEMethods)), 0, 0, 0,
                                  "IME", kPackage, &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kIMEInfo = {&kIMEType, &IMEFactory, kIMEMethods, nullptr, nullptr, nullptr};
const ClassTypeRecord kConversionModeType = {kFinal, 64, 0, uint16_t(std::size(kConversionModes)), 0, 0,
                                             "IMEConversionMode", kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kConversionModeInfo = {&kConversionModeType, &ConversionModeFactory, nullptr,
                                             kConversionModeMembers.entries, nullptr, nullptr};
const ClassTypeRecord kSecurityType = {kFinal, 64, uint16_t(std::size(kSecurityMethods)), uint16_t(std::size(kSecurityConstants)),
                                       0, 0, "Security", kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kSecurityInfo = {&kSecurityType, &SecurityFactory, kSecurityMethods, kSecurityMembers.entries, nullptr,
                                       nullptr};
const ClassTypeRecord kSecurityPanelType = {kFinal, 64, 0, uint16_t(std::size(kSecurityPanelConstants)), 0, 0,
                                            "SecurityPanel", kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kSecurityPanelInfo = {&kSecurityPanelType, &SecurityPanelFactory, nullptr, kSecurityPanelMembers.entries,
                                            nullptr, nullptr};
const ClassTypeRecord kSecurityDomainType = {kFinal, 64, uint16_t(std::size(kSecurityDomainMethods)), 0, 0, 0,
                                             "SecurityDomain", kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kSecurityDomainInfo = {&kSecurityDomainType, &CanonicalFactory<kSecurityDomainInfo>,
                                             kSecurityDomainMethods, nullptr, nullptr, nullptr};

}  // namespace SystemNatives

// The comparison is exact and case-sensitive: "japanese_hiragana", or any text not in the table,
// gives 0, the same as ALPHANUMERIC_FULL. mode must not be null, since strcmp reads it.
int32_t ConversionModeCode(const char* mode) {
  static const struct {
    const char* text;
    int32_t code;
  } kCodes[] = {{"ALPHANUMERIC_FULL", 0},
                {"ALPHANUMERIC_HALF", 1},
                {"JAPANESE_HIRAGANA", 4},
                {"JAPANESE_KATAKANA_FULL", 8},
                {"JAPANESE_KATAKANA_HALF", 22}};
  for (const auto& entry : kCodes) {
    if (std::strcmp(mode, entry.text) == 0) return entry.code;
  }
  return 0;
}

bool IsCodePageUsed(VM& vm) {
  // Null traits mean the System class was never built on this machine, and the answer is false.
  ClassTraits* traits = vm.GetClassTraitsForType(SystemNatives::kSystemType);
  Class* system = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
  if (!system) return false;
  bool used = false;
  // Copies the first of the eight bytes SystemClass zeroed, where the useCodePage slot keeps its
  // Boolean.
  std::memcpy(&used, reinterpret_cast<const char*>(system) + OrlThunks::kConstantsOffset, 1);
  return used;
}

// ApplicationDomain and LoaderContext come first, then the seven classes of this file;
// kSystemClassCount is taken from the array, giving 9.
const ClassInfoRecord* const kSystemClassList[] = {
    &kApplicationDomainClassInfo,       &kLoaderContextClassInfo,          &SystemNatives::kCapabilitiesInfo,
    &SystemNatives::kSystemInfo,        &SystemNatives::kIMEInfo,          &SystemNatives::kConversionModeInfo,
    &SystemNatives::kSecurityInfo,      &SystemNatives::kSecurityPanelInfo, &SystemNatives::kSecurityDomainInfo,
};
const size_t kSystemClassCount = std::size(kSystemClassList);

}  // namespace Calyxa::Orl::AS3
