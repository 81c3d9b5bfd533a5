/*
 * Defines the desktop-profile classes outside flash.events and hands them to the VM as lists
 * grouped by package. They fall into these groups: string-constant holders, an int-constant
 * holder, a class whose constants read as undefined, two option classes with real storage, stub
 * classes whose members only report, the flash.sampler records with read-only slots, and one
 * interface. Each class pairs a ClassTypeRecord (flags, instance size, the counts of class-side
 * methods, class-side slots, instance methods and instance slots, then name, package, parent and
 * interfaces) with a ClassInfoRecord (the type, a factory, and the four tables in that same
 * order). Every count is taken with std::size from the table it describes, so the two records stay
 * in step. Each info record is declared extern before its definition so that its factory template
 * can take the record's own address.
 */
#include "uikit/orl/as3/classes/desktop/desktop_profile_classes.h"

#include "uikit/orl/as3/classes/desktop/profile_stubs.h"

#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// A getter accepts no arguments: its minimum and maximum counts are both 0.
constexpr uint32_t kProfileGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
// A setter accepts exactly one argument: its minimum and maximum counts are both 1.
constexpr uint32_t kProfileSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
// Ordinary methods accept from zero up to kMaxArgsAny arguments.
constexpr uint32_t kProfileAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
// Constant holders are present and final; every other class here is only present.
constexpr uint32_t kProfileFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;
constexpr uint32_t kProfilePlain = ClassTypeRecord::Flag_Present;
// The Number list serves both the getter and the setter of one option field, because both of its
// entries are Number.
const ClassTypeRecord* const kProfileNumber[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kProfileBoolean[2] = {&kBooleanType, &kBooleanType};

// The generic stub runs NotImplementedThunk with a caller-given type list; the first nullptr is
// the namespace field, which only the IURIDereferencer entry fills.
#define CALYXA_PROFILE_STUB(name, kind, types) {&NotImplementedThunk, types, name, nullptr, kind, nullptr}

// Typed stubs keep the same layout but pair a ProfileStubs thunk with its matching result-type
// list, so the member declares a Number result instead of an untyped one.
#define CALYXA_PROFILE_NUMBER_STUB(name, kind) {&ProfileStubs::Number, ProfileStubs::kNumberResult, name, nullptr, kind, nullptr}
#define CALYXA_PROFILE_STRING_STUB(name, kind) {&ProfileStubs::String, ProfileStubs::kStringResult, name, nullptr, kind, nullptr}
// Object-typed members use ProfileStubs::Null with the object result list.
#define CALYXA_PROFILE_OBJECT_STUB(name, kind) {&ProfileStubs::Null, ProfileStubs::kObjectResult, name, nullptr, kind, nullptr}
#define CALYXA_PROFILE_UINT_STUB(name, kind) {&ProfileStubs::UInt, ProfileStubs::kUIntResult, name, nullptr, kind, nullptr}
#define CALYXA_PROFILE_INT_STUB(name, kind) {&ProfileStubs::Int, ProfileStubs::kIntResult, name, nullptr, kind, nullptr}
#define CALYXA_PROFILE_BOOLEAN_STUB(name, kind) {&ProfileStubs::Boolean, ProfileStubs::kBooleanResult, name, nullptr, kind, nullptr}

// ClassObject becomes the class object itself, which is where constant holders keep their values;
// instances get plain ObjectInstanceTraits.
template <typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ProfileStaticFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // The trailing 0 is passed the same way by both factories here.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ClassObject>(out, vm, Info, 0);
}
// Instances are created as Instance through NativeInstanceTraits, so its C++ fields exist on each
// script object and accessors can dynamic_cast to it.
template <typename Instance, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ProfileFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Unlike ProfileStaticFactory, no class object type is given.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>>(out, vm, Info, 0);
}

// ---- string constants ----

constexpr StringConstant kFocusDirectionConstants[] = {{"BOTTOM", "bottom"}, {"NONE", "none"}, {"TOP", "top"}};
using FocusDirectionClass = ConstantsClass<kFocusDirectionConstants, std::size(kFocusDirectionConstants)>;
// Members builds, at compile time, the class-side slot entries for the constants listed in the
// table above.
constexpr FocusDirectionClass::Members kFocusDirectionMembers;
// Declared first so that the info record below can name itself as the factory's template argument.
extern const ClassInfoRecord kFocusDirectionClassInfo;
// The fourth field, the class-side slot count, equals the number of constants (three here); there
// are no methods and no instance slots.
const ClassTypeRecord kFocusDirectionType = {kProfileFinal, 64, 0, uint16_t(std::size(kFocusDirectionConstants)), 0, 0, "FocusDirection", "flash.display", &kObjectType, kNoInterfaces};
// The constants go into the class-slot field of the info record; the method tables and instance
// slots are null.
const ClassInfoRecord kFocusDirectionClassInfo = {&kFocusDirectionType, &ProfileStaticFactory<FocusDirectionClass, kFocusDirectionClassInfo>, nullptr, kFocusDirectionMembers.entries, nullptr, nullptr};

constexpr StringConstant kNativeWindowDisplayStateConstants[] = {{"MAXIMIZED", "maximized"}, {"MINIMIZED", "minimized"}, {"NORMAL", "normal"}};
using NativeWindowDisplayStateClass = ConstantsClass<kNativeWindowDisplayStateConstants, std::size(kNativeWindowDisplayStateConstants)>;
constexpr NativeWindowDisplayStateClass::Members kNativeWindowDisplayStateMembers;
extern const ClassInfoRecord kNativeWindowDisplayStateClassInfo;
// The same pattern as FocusDirection: three string constants in flash.display.
const ClassTypeRecord kNativeWindowDisplayStateType = {kProfileFinal, 64, 0, uint16_t(std::size(kNativeWindowDisplayStateConstants)), 0, 0, "NativeWindowDisplayState", "flash.display", &kObjectType, kNoInterfaces};
const ClassInfoRecord kNativeWindowDisplayStateClassInfo = {&kNativeWindowDisplayStateType, &ProfileStaticFactory<NativeWindowDisplayStateClass, kNativeWindowDisplayStateClassInfo>, nullptr, kNativeWindowDisplayStateMembers.entries, nullptr, nullptr};

constexpr StringConstant kNativeWindowResizeConstants[] = {{"BOTTOM", "B"}, {"BOTTOM_LEFT", "BL"}, {"BOTTOM_RIGHT", "BR"}, {"LEFT", "L"}, {"NONE", ""}, {"RIGHT", "R"}, {"TOP", "T"}, {"TOP_LEFT", "TL"}, {"TOP_RIGHT", "TR"}};
using NativeWindowResizeClass = ConstantsClass<kNativeWindowResizeConstants, std::size(kNativeWindowResizeConstants)>;
constexpr NativeWindowResizeClass::Members kNativeWindowResizeMembers;
extern const ClassInfoRecord kNativeWindowResizeClassInfo;
// There are nine constants, so the class-side slot count is 9.
const ClassTypeRecord kNativeWindowResizeType = {kProfileFinal, 64, 0, uint16_t(std::size(kNativeWindowResizeConstants)), 0, 0, "NativeWindowResize", "flash.display", &kObjectType, kNoInterfaces};
const ClassInfoRecord kNativeWindowResizeClassInfo = {&kNativeWindowResizeType, &ProfileStaticFactory<NativeWindowResizeClass, kNativeWindowResizeClassInfo>, nullptr, kNativeWindowResizeMembers.entries, nullptr, nullptr};

constexpr StringConstant kNativeWindowSystemChromeConstants[] = {{"NONE", "none"}, {"STANDARD", "standard"}};
using NativeWindowSystemChromeClass = ConstantsClass<kNativeWindowSystemChromeConstants, std::size(kNativeWindowSystemChromeConstants)>;
constexpr NativeWindowSystemChromeClass::Members kNativeWindowSystemChromeMembers;
extern const ClassInfoRecord kNativeWindowSystemChromeClassInfo;
// The same pattern with two constants.
const ClassTypeRecord kNativeWindowSystemChromeType = {kProfileFinal, 64, 0, uint16_t(std::size(kNativeWindowSystemChromeConstants)), 0, 0, "NativeWindowSystemChrome", "flash.display", &kObjectType, kNoInterfaces};
const ClassInfoRecord kNativeWindowSystemChromeClassInfo = {&kNativeWindowSystemChromeType, &ProfileStaticFactory<NativeWindowSystemChromeClass, kNativeWindowSystemChromeClassInfo>, nullptr, kNativeWindowSystemChromeMembers.entries, nullptr, nullptr};

constexpr StringConstant kNativeWindowTypeConstants[] = {{"LIGHTWEIGHT", "lightweight"}, {"NORMAL", "normal"}, {"UTILITY", "utility"}};
using NativeWindowTypeClass = ConstantsClass<kNativeWindowTypeConstants, std::size(kNativeWindowTypeConstants)>;
constexpr NativeWindowTypeClass::Members kNativeWindowTypeMembers;
extern const ClassInfoRecord kNativeWindowTypeClassInfo;
// The same pattern with three constants, in flash.display.
const ClassTypeRecord kNativeWindowTypeType = {kProfileFinal, 64, 0, uint16_t(std::size(kNativeWindowTypeConstants)), 0, 0, "NativeWindowType", "flash.display", &kObjectType, kNoInterfaces};
const ClassInfoRecord kNativeWindowTypeClassInfo = {&kNativeWindowTypeType, &ProfileStaticFactory<NativeWindowTypeClass, kNativeWindowTypeClassInfo>, nullptr, kNativeWindowTypeMembers.entries, nullptr, nullptr};

constexpr StringConstant kPrintJobOrientationConstants[] = {{"LANDSCAPE", "landscape"}, {"PORTRAIT", "portrait"}};
using PrintJobOrientationClass = ConstantsClass<kPrintJobOrientationConstants, std::size(kPrintJobOrientationConstants)>;
constexpr PrintJobOrientationClass::Members kPrintJobOrientationMembers;
extern const ClassInfoRecord kPrintJobOrientationClassInfo;
// The same pattern in flash.printing; the package string decides where the class is registered.
const ClassTypeRecord kPrintJobOrientationType = {kProfileFinal, 64, 0, uint16_t(std::size(kPrintJobOrientationConstants)), 0, 0, "PrintJobOrientation", "flash.printing", &kObjectType, kNoInterfaces};
const ClassInfoRecord kPrintJobOrientationClassInfo = {&kPrintJobOrientationType, &ProfileStaticFactory<PrintJobOrientationClass, kPrintJobOrientationClassInfo>, nullptr, kPrintJobOrientationMembers.entries, nullptr, nullptr};

constexpr StringConstant kReferencesValidationSettingConstants[] = {{"NEVER", "never"}, {"VALID_IDENTITY", "validIdentity"}, {"VALID_OR_UNKNOWN_IDENTITY", "validOrUnknownIdentity"}};
using ReferencesValidationSettingClass = ConstantsClass<kReferencesValidationSettingConstants, std::size(kReferencesValidationSettingConstants)>;
constexpr ReferencesValidationSettingClass::Members kReferencesValidationSettingMembers;
extern const ClassInfoRecord kReferencesValidationSettingClassInfo;
// This and the next two records place their constants in flash.security.
const ClassTypeRecord kReferencesValidationSettingType = {kProfileFinal, 64, 0, uint16_t(std::size(kReferencesValidationSettingConstants)), 0, 0, "ReferencesValidationSetting", "flash.security", &kObjectType, kNoInterfaces};
const ClassInfoRecord kReferencesValidationSettingClassInfo = {&kReferencesValidationSettingType, &ProfileStaticFactory<ReferencesValidationSettingClass, kReferencesValidationSettingClassInfo>, nullptr, kReferencesValidationSettingMembers.entries, nullptr, nullptr};

constexpr StringConstant kSignatureStatusConstants[] = {{"INVALID", "invalid"}, {"UNKNOWN", ""}, {"VALID", "valid"}};
using SignatureStatusClass = ConstantsClass<kSignatureStatusConstants, std::size(kSignatureStatusConstants)>;
constexpr SignatureStatusClass::Members kSignatureStatusMembers;
extern const ClassInfoRecord kSignatureStatusClassInfo;
const ClassTypeRecord kSignatureStatusType = {kProfileFinal, 64, 0, uint16_t(std::size(kSignatureStatusConstants)), 0, 0, "SignatureStatus", "flash.security", &kObjectType, kNoInterfaces};
// The same pattern as the other constant holders.
const ClassInfoRecord kSignatureStatusClassInfo = {&kSignatureStatusType, &ProfileStaticFactory<SignatureStatusClass, kSignatureStatusClassInfo>, nullptr, kSignatureStatusMembers.entries, nullptr, nullptr};

constexpr StringConstant kSignerTrustSettingsConstants[] = {{"CODE_SIGNING", "codeSigning"}, {"PLAYLIST_SIGNING", "playlistSigning"}, {"SIGNING", "signing"}};
using SignerTrustSettingsClass = ConstantsClass<kSignerTrustSettingsConstants, std::size(kSignerTrustSettingsConstants)>;
constexpr SignerTrustSettingsClass::Members kSignerTrustSettingsMembers;
extern const ClassInfoRecord kSignerTrustSettingsClassInfo;
const ClassTypeRecord kSignerTrustSettingsType = {kProfileFinal, 64, 0, uint16_t(std::size(kSignerTrustSettingsConstants)), 0, 0, "SignerTrustSettings", "flash.security", &kObjectType, kNoInterfaces};
// The same pattern with three constants.
const ClassInfoRecord kSignerTrustSettingsClassInfo = {&kSignerTrustSettingsType, &ProfileStaticFactory<SignerTrustSettingsClass, kSignerTrustSettingsClassInfo>, nullptr, kSignerTrustSettingsMembers.entries, nullptr, nullptr};

constexpr StringConstant kCompressionAlgorithmConstants[] = {{"DEFLATE", "deflate"}, {"ZLIB", "zlib"}};
using CompressionAlgorithmClass = ConstantsClass<kCompressionAlgorithmConstants, std::size(kCompressionAlgorithmConstants)>;
constexpr CompressionAlgorithmClass::Members kCompressionAlgorithmMembers;
extern const ClassInfoRecord kCompressionAlgorithmClassInfo;
// The last string-constant holder, registered in flash.utils.
const ClassTypeRecord kCompressionAlgorithmType = {kProfileFinal, 64, 0, uint16_t(std::size(kCompressionAlgorithmConstants)), 0, 0, "CompressionAlgorithm", "flash.utils", &kObjectType, kNoInterfaces};
const ClassInfoRecord kCompressionAlgorithmClassInfo = {&kCompressionAlgorithmType, &ProfileStaticFactory<CompressionAlgorithmClass, kCompressionAlgorithmClassInfo>, nullptr, kCompressionAlgorithmMembers.entries, nullptr, nullptr};

// ---- HTMLPDFCapability (int) and RevocationCheckSettings (untyped, all undefined) ----

constexpr unsigned kProfileOffset = (sizeof(Class) + 7) & ~7u;
// This class object stores five int32 values right after the Class base, at kProfileOffset, which
// rounds sizeof(Class) up to a multiple of 8 (for example 52 becomes 56, and 56 stays 56).
class PDFCapabilityClass : public Class {
 public:
  // The values are written while the class object is built, so they are in place before any script
  // reads a constant.
  explicit PDFCapabilityClass(ClassTraits* traits) : Class(traits) {
    // The order matches kPDFCapabilityMembers: the first name reads values[0] at offset+0, and
    // STATUS_OK reads values[4], which is 0, at offset+16.
    const int32_t values[5] = {3204, 3201, 3202, 3203, 0};
    // This copies 20 bytes into the object's storage past the Class base.
    std::memcpy(reinterpret_cast<char*>(this) + kProfileOffset, values, sizeof(values));
  }
};
// Each slot is 4 bytes after the previous one and is typed Storage_Int; the offsets must stay in
// step with the array order in the constructor.
const MemberSlotEntry kPDFCapabilityMembers[] = {
    {"ERROR_CANNOT_LOAD_READER", nullptr, PackMember(kProfileOffset, Storage_Int, true)},
    {"ERROR_INSTALLED_READER_NOT_FOUND", nullptr, PackMember(kProfileOffset + 4, Storage_Int, true)},
    {"ERROR_INSTALLED_READER_TOO_OLD", nullptr, PackMember(kProfileOffset + 8, Storage_Int, true)},
    {"ERROR_PREFERRED_READER_TOO_OLD", nullptr, PackMember(kProfileOffset + 12, Storage_Int, true)},
    {"STATUS_OK", nullptr, PackMember(kProfileOffset + 16, Storage_Int, true)},
};
extern const ClassInfoRecord kHTMLPDFCapabilityClassInfo;
// The class-side slot count, 5, comes from the member table.
const ClassTypeRecord kHTMLPDFCapabilityType = {kProfileFinal, 64, 0, uint16_t(std::size(kPDFCapabilityMembers)), 0, 0, "HTMLPDFCapability",
                                                "flash.html", &kObjectType, kNoInterfaces};
// The factory builds a PDFCapabilityClass, so its constructor runs and fills the slots.
const ClassInfoRecord kHTMLPDFCapabilityClassInfo = {&kHTMLPDFCapabilityType, &ProfileStaticFactory<PDFCapabilityClass, kHTMLPDFCapabilityClassInfo>,
                                                     nullptr, kPDFCapabilityMembers, nullptr, nullptr};

// Untyped constants that hold undefined: the class object's values start as undefined.
void UndefinedConstant(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetUndefined(); }
// Four class-side getters share one thunk, so every one of them reads as undefined and none has
// storage.
const MethodThunkEntry kRevocationCheckMethods[] = {
    {&UndefinedConstant, kUntypedArgs, "ALWAYS_REQUIRED", nullptr, kProfileGetter, nullptr},
    {&UndefinedConstant, kUntypedArgs, "BEST_EFFORT", nullptr, kProfileGetter, nullptr},
    {&UndefinedConstant, kUntypedArgs, "NEVER", nullptr, kProfileGetter, nullptr},
    {&UndefinedConstant, kUntypedArgs, "REQUIRED_IF_AVAILABLE", nullptr, kProfileGetter, nullptr},
};
extern const ClassInfoRecord kRevocationCheckSettingsClassInfo;
// The third field counts these four getters as class methods; the class has no slots at all.
const ClassTypeRecord kRevocationCheckSettingsType = {kProfileFinal, 64, uint16_t(std::size(kRevocationCheckMethods)), 0, 0, 0,
                                                      "RevocationCheckSettings", "flash.security", &kObjectType, kNoInterfaces};
// The factory's class object is the plain Class; the getters sit in the class-method position.
const ClassInfoRecord kRevocationCheckSettingsClassInfo = {&kRevocationCheckSettingsType,
                                                           &ProfileStaticFactory<Class, kRevocationCheckSettingsClassInfo>,
                                                           kRevocationCheckMethods, nullptr, nullptr, nullptr};

// ---- option objects ----

// HTMLWindowCreateOptions: fullscreen, locationBarVisible, menuBarVisible, resizable,
// scrollBarsVisible, statusBarVisible, toolBarVisible; height, width, x, y.
class WindowOptionsInstance : public ObjectInstance {
 public:
  // The accessors below find this storage through dynamic_cast, so only objects made by this
  // class's factory have it.
  explicit WindowOptionsInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // The indices follow the order of the names in the comment above and in kWindowOptionsMethods;
  // only index 4, scrollBarsVisible, starts as true.
  bool flags[7] = {false, false, false, false, true, false, false};
  // height, width, x and y each start as NaN.
  double numbers[4] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
};
class PrintOptionsInstance : public ObjectInstance {
 public:
  // This class stores a single option, printAsBitmap.
  explicit PrintOptionsInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // printAsBitmap starts as false.
  bool flags[1] = {false};
};

// The receiver must be a non-null object of type T; anything else throws a TypeError and leaves
// the result untouched.
template <typename T, unsigned I>
void OptionFlagGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  // dynamic_cast also rejects an object of the other option class, so a print option accessor
  // applied to a window option object throws.
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<T*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  result.SetBool(o->flags[I]);
}
template <typename T, unsigned I>
void OptionFlagSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<T*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // A call with no argument stores false; otherwise the first argument goes through ToBoolean.
  o->flags[I] = argc && argv[0].ToBoolean();
}
// Only WindowOptionsInstance has numbers, so the number accessors cast to that class directly.
template <unsigned I>
void OptionNumberGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<WindowOptionsInstance*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // The getter returns NaN until a setter has stored a value.
  result.SetNumber(o->numbers[I]);
}
template <unsigned I>
void OptionNumberSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  // This setter applies the same receiver check as the number getter.
  auto* o = t.IsObject() && t.GetObject() ? dynamic_cast<WindowOptionsInstance*>(t.GetObject()) : nullptr;
  if (!o) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // With no argument d stays NaN, so a setter call without a value resets the field.
  double d = std::nan("");
  // Only the first argument is converted; any extra arguments are ignored.
  if (argc) argv[0].ToNumber(d);
  o->numbers[I] = d;
}

// Expands to a getter and a setter that share one name and one array index.
#define CALYXA_OPTION_FLAG(T, i, name) \
  {&OptionFlagGet<T, i>, kProfileBoolean, name, nullptr, kProfileGetter, nullptr}, {&OptionFlagSet<T, i>, kProfileBoolean, name, nullptr, kProfileSetter, nullptr}
// Expands to the same getter and setter pair for a Number field.
#define CALYXA_OPTION_NUMBER(i, name) \
  {&OptionNumberGet<i>, kProfileNumber, name, nullptr, kProfileGetter, nullptr}, {&OptionNumberSet<i>, kProfileNumber, name, nullptr, kProfileSetter, nullptr}

// The table holds seven flags and four numbers, each as a getter and setter pair, for 22 entries;
// the index on each line ties its name to its array slot.
const MethodThunkEntry kWindowOptionsMethods[] = {
    CALYXA_OPTION_FLAG(WindowOptionsInstance, 0, "fullscreen"),        CALYXA_OPTION_FLAG(WindowOptionsInstance, 1, "locationBarVisible"),
    CALYXA_OPTION_FLAG(WindowOptionsInstance, 2, "menuBarVisible"),    CALYXA_OPTION_FLAG(WindowOptionsInstance, 3, "resizable"),
    CALYXA_OPTION_FLAG(WindowOptionsInstance, 4, "scrollBarsVisible"), CALYXA_OPTION_FLAG(WindowOptionsInstance, 5, "statusBarVisible"),
    CALYXA_OPTION_FLAG(WindowOptionsInstance, 6, "toolBarVisible"),    CALYXA_OPTION_NUMBER(0, "height"),
    CALYXA_OPTION_NUMBER(1, "width"),                                  CALYXA_OPTION_NUMBER(2, "x"),
    CALYXA_OPTION_NUMBER(3, "y"),
};
// The print options table holds two entries: printAsBitmap's getter and setter.
const MethodThunkEntry kPrintOptionsMethods[] = {CALYXA_OPTION_FLAG(PrintOptionsInstance, 0, "printAsBitmap")};
extern const ClassInfoRecord kHTMLWindowCreateOptionsClassInfo;
extern const ClassInfoRecord kPrintJobOptionsClassInfo;
// The instance size is that of the C++ class, and the 22 entries are counted as instance methods.
const ClassTypeRecord kHTMLWindowCreateOptionsType = {kProfilePlain, uint16_t(sizeof(WindowOptionsInstance)), 0, 0,
                                                      uint16_t(std::size(kWindowOptionsMethods)), 0, "HTMLWindowCreateOptions", "flash.html",
                                                      &kObjectType, kNoInterfaces};
// ProfileFactory makes each instance a WindowOptionsInstance, which the accessors' cast depends
// on.
const ClassInfoRecord kHTMLWindowCreateOptionsClassInfo = {&kHTMLWindowCreateOptionsType,
                                                           &ProfileFactory<WindowOptionsInstance, kHTMLWindowCreateOptionsClassInfo>,
                                                           nullptr, nullptr, kWindowOptionsMethods, nullptr};
// The same layout as the window options, with two instance methods.
const ClassTypeRecord kPrintJobOptionsType = {kProfilePlain, uint16_t(sizeof(PrintOptionsInstance)), 0, 0, uint16_t(std::size(kPrintOptionsMethods)),
                                              0, "PrintJobOptions", "flash.printing", &kObjectType, kNoInterfaces};
// ProfileFactory makes each instance a PrintOptionsInstance.
const ClassInfoRecord kPrintJobOptionsClassInfo = {&kPrintJobOptionsType, &ProfileFactory<PrintOptionsInstance, kPrintJobOptionsClassInfo>,
                                                   nullptr, nullptr, kPrintOptionsMethods, nullptr};

// ---- stub classes ----

const MethodThunkEntry kNativeWindowMethods[] = {
    CALYXA_PROFILE_BOOLEAN_STUB("active", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("alwaysInFront", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("bounds", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("closed", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("displayState", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("height", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("maximizable", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("maxSize", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("minimizable", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("minSize", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("resizable", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("stage", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("systemChrome", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("title", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("transparent", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("type", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("visible", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("width", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("x", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("y", kProfileGetter),
    CALYXA_PROFILE_STUB("alwaysInFront", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("bounds", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("height", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("maxSize", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("menu", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("minSize", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("title", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("visible", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("width", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("x", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("y", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("activate", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("close", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("globalToScreen", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("maximize", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("minimize", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("notifyUser", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("orderInBackOf", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("orderInFrontOf", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("orderToBack", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("orderToFront", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("restore", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("startMove", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("startResize", kProfileAnyArgs, kUntypedArgs),
};
// Every member of NativeWindow is a stub; the getters use typed stubs, while the setters and
// methods are untyped.
extern const ClassInfoRecord kNativeWindowClassInfo;
// NativeWindow extends EventDispatcher and adds no storage, so its instance size is that of
// EventDispatcherInstance.
const ClassTypeRecord kNativeWindowType = {kProfilePlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kNativeWindowMethods)), 0, "NativeWindow", "flash.display", &kEventDispatcherType, kNoInterfaces};
// Only instance methods are given; there are no class-side members and no slots.
const ClassInfoRecord kNativeWindowClassInfo = {&kNativeWindowType, &ProfileFactory<EventDispatcherInstance, kNativeWindowClassInfo>, nullptr, nullptr, kNativeWindowMethods, nullptr};

const MethodThunkEntry kNativeWindowInitOptionsMethods[] = {
    CALYXA_PROFILE_BOOLEAN_STUB("maximizable", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("minimizable", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("resizable", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("systemChrome", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("transparent", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("type", kProfileGetter),
    CALYXA_PROFILE_STUB("maximizable", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("minimizable", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("resizable", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("systemChrome", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("transparent", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("type", kProfileSetter, kUntypedArgs),
};
extern const ClassInfoRecord kNativeWindowInitOptionsClassInfo;
// A plain Object subclass whose twelve members are all stubs.
const ClassTypeRecord kNativeWindowInitOptionsType = {kProfilePlain, uint16_t(sizeof(ObjectInstance)), 0, 0, uint16_t(std::size(kNativeWindowInitOptionsMethods)), 0, "NativeWindowInitOptions", "flash.display", &kObjectType, kNoInterfaces};
// Instances are bare ObjectInstance objects, built by ProfileFactory.
const ClassInfoRecord kNativeWindowInitOptionsClassInfo = {&kNativeWindowInitOptionsType, &ProfileFactory<ObjectInstance, kNativeWindowInitOptionsClassInfo>, nullptr, nullptr, kNativeWindowInitOptionsMethods, nullptr};

const MethodThunkEntry kNativeMenuMethods[] = {
    CALYXA_PROFILE_OBJECT_STUB("items", kProfileGetter),
    CALYXA_PROFILE_INT_STUB("numItems", kProfileGetter),
    CALYXA_PROFILE_STUB("addItem", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("addItemAt", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("addSubmenu", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("addSubmenuAt", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("containsItem", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("display", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("getItemAt", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("getItemByName", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("getItemIndex", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("removeItem", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("removeItemAt", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("setItemIndex", kProfileAnyArgs, kUntypedArgs),
};
extern const ClassInfoRecord kNativeMenuClassInfo;
// NativeMenu extends EventDispatcher; numItems is the one getter with an int result.
const ClassTypeRecord kNativeMenuType = {kProfilePlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kNativeMenuMethods)), 0, "NativeMenu", "flash.display", &kEventDispatcherType, kNoInterfaces};
// Instances are EventDispatcherInstance objects with no fields of their own.
const ClassInfoRecord kNativeMenuClassInfo = {&kNativeMenuType, &ProfileFactory<EventDispatcherInstance, kNativeMenuClassInfo>, nullptr, nullptr, kNativeMenuMethods, nullptr};

const MethodThunkEntry kNativeMenuItemMethods[] = {
    CALYXA_PROFILE_BOOLEAN_STUB("checked", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("data", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("enabled", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("isSeparator", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("keyEquivalent", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("keyEquivalentModifiers", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("label", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("mnemonicIndex", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("name", kProfileGetter),
    CALYXA_PROFILE_STUB("checked", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("data", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("enabled", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("keyEquivalent", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("keyEquivalentModifiers", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("label", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("mnemonicIndex", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("name", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("submenu", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("clone", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("toString", kProfileAnyArgs, kUntypedArgs),
};
extern const ClassInfoRecord kNativeMenuItemClassInfo;
// NativeMenuItem extends EventDispatcher and adds no storage.
const ClassTypeRecord kNativeMenuItemType = {kProfilePlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kNativeMenuItemMethods)), 0, "NativeMenuItem", "flash.display", &kEventDispatcherType, kNoInterfaces};
// All of its members are stubs, clone and toString included.
const ClassInfoRecord kNativeMenuItemClassInfo = {&kNativeMenuItemType, &ProfileFactory<EventDispatcherInstance, kNativeMenuItemClassInfo>, nullptr, nullptr, kNativeMenuItemMethods, nullptr};

const MethodThunkEntry kScreenMethods[] = {
    CALYXA_PROFILE_OBJECT_STUB("bounds", kProfileGetter),
    CALYXA_PROFILE_INT_STUB("colorDepth", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("visibleBounds", kProfileGetter),
};
// getScreensForRectangle is a class-side method, so it sits in its own table.
const MethodThunkEntry kScreenClassMethods[] = {CALYXA_PROFILE_STUB("getScreensForRectangle", kProfileAnyArgs, kUntypedArgs)};
extern const ClassInfoRecord kScreenClassInfo;
// The third field counts the one class method and the fifth counts the three instance getters.
const ClassTypeRecord kScreenType = {kProfilePlain, uint16_t(sizeof(EventDispatcherInstance)), uint16_t(std::size(kScreenClassMethods)), 0, uint16_t(std::size(kScreenMethods)), 0, "Screen", "flash.display", &kEventDispatcherType, kNoInterfaces};
// The class method table goes in the third position of the info record, and the instance getters
// go in the fifth.
const ClassInfoRecord kScreenClassInfo = {&kScreenType, &ProfileFactory<EventDispatcherInstance, kScreenClassInfo>, kScreenClassMethods, nullptr, kScreenMethods, nullptr};

const MethodThunkEntry kHTMLHostMethods[] = {
    CALYXA_PROFILE_OBJECT_STUB("htmlLoader", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("windowRect", kProfileGetter),
    CALYXA_PROFILE_STUB("windowRect", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("createWindow", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("updateLocation", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("updateStatus", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("updateTitle", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("windowBlur", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("windowClose", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("windowFocus", kProfileAnyArgs, kUntypedArgs),
};
extern const ClassInfoRecord kHTMLHostClassInfo;
// HTMLHost is a plain Object subclass; every one of its members reports.
const ClassTypeRecord kHTMLHostType = {kProfilePlain, uint16_t(sizeof(ObjectInstance)), 0, 0, uint16_t(std::size(kHTMLHostMethods)), 0, "HTMLHost", "flash.html", &kObjectType, kNoInterfaces};
const ClassInfoRecord kHTMLHostClassInfo = {&kHTMLHostType, &ProfileFactory<ObjectInstance, kHTMLHostClassInfo>, nullptr, nullptr, kHTMLHostMethods, nullptr};

const MethodThunkEntry kHTMLHistoryItemMethods[] = {
    CALYXA_PROFILE_BOOLEAN_STUB("isPost", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("originalUrl", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("title", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("url", kProfileGetter),
};
extern const ClassInfoRecord kHTMLHistoryItemClassInfo;
// HTMLHistoryItem has four read-only stub getters.
const ClassTypeRecord kHTMLHistoryItemType = {kProfilePlain, uint16_t(sizeof(ObjectInstance)), 0, 0, uint16_t(std::size(kHTMLHistoryItemMethods)), 0, "HTMLHistoryItem", "flash.html", &kObjectType, kNoInterfaces};
const ClassInfoRecord kHTMLHistoryItemClassInfo = {&kHTMLHistoryItemType, &ProfileFactory<ObjectInstance, kHTMLHistoryItemClassInfo>, nullptr, nullptr, kHTMLHistoryItemMethods, nullptr};

const MethodThunkEntry kURLRequestDefaultsMethods[] = {
    CALYXA_PROFILE_STUB("authenticate", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("cacheResponse", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("followRedirects", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("manageCookies", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("useCache", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("userAgent", kProfileSetter, kUntypedArgs),
};
// setLoginCredentialsForHost is class-side; the instance side has only setters.
const MethodThunkEntry kURLRequestDefaultsClassMethods[] = {CALYXA_PROFILE_STUB("setLoginCredentialsForHost", kProfileAnyArgs, kUntypedArgs)};
extern const ClassInfoRecord kURLRequestDefaultsClassInfo;
// One class method and six instance setters are counted.
const ClassTypeRecord kURLRequestDefaultsType = {kProfilePlain, uint16_t(sizeof(ObjectInstance)), uint16_t(std::size(kURLRequestDefaultsClassMethods)), 0, uint16_t(std::size(kURLRequestDefaultsMethods)), 0, "URLRequestDefaults", "flash.net", &kObjectType, kNoInterfaces};
// The class-side and instance-side tables take their separate positions in the info record.
const ClassInfoRecord kURLRequestDefaultsClassInfo = {&kURLRequestDefaultsType, &ProfileFactory<ObjectInstance, kURLRequestDefaultsClassInfo>, kURLRequestDefaultsClassMethods, nullptr, kURLRequestDefaultsMethods, nullptr};

const MethodThunkEntry kPrintJobMethods[] = {
    CALYXA_PROFILE_STRING_STUB("orientation", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("pageHeight", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("pageWidth", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("paperHeight", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("paperWidth", kProfileGetter),
    CALYXA_PROFILE_STUB("addPage", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("send", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_BOOLEAN_STUB("start", kProfileAnyArgs),
};
extern const ClassInfoRecord kPrintJobClassInfo;
// PrintJob extends EventDispatcher; its start method is declared with a Boolean result.
const ClassTypeRecord kPrintJobType = {kProfilePlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kPrintJobMethods)), 0, "PrintJob", "flash.printing", &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kPrintJobClassInfo = {&kPrintJobType, &ProfileFactory<EventDispatcherInstance, kPrintJobClassInfo>, nullptr, nullptr, kPrintJobMethods, nullptr};

const MethodThunkEntry kXMLSignatureValidatorMethods[] = {
    CALYXA_PROFILE_STRING_STUB("digestStatus", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("identityStatus", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("referencesStatus", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("revocationCheckSetting", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("signerCN", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("signerDN", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("signerExtendedKeyUsages", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("signerTrustSettings", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("useSystemTrustStore", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("validityStatus", kProfileGetter),
    CALYXA_PROFILE_STUB("revocationCheckSetting", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("uriDereferencer", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("useSystemTrustStore", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("addCertificate", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("verify", kProfileAnyArgs, kUntypedArgs),
};
extern const ClassInfoRecord kXMLSignatureValidatorClassInfo;
// XMLSignatureValidator extends EventDispatcher; every one of its members reports.
const ClassTypeRecord kXMLSignatureValidatorType = {kProfilePlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0, uint16_t(std::size(kXMLSignatureValidatorMethods)), 0, "XMLSignatureValidator", "flash.security", &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kXMLSignatureValidatorClassInfo = {&kXMLSignatureValidatorType, &ProfileFactory<EventDispatcherInstance, kXMLSignatureValidatorClassInfo>, nullptr, nullptr, kXMLSignatureValidatorMethods, nullptr};

// ---- HTMLLoader: a Sprite whose members all report ----

const MethodThunkEntry kHTMLLoaderMethods[] = {
    CALYXA_PROFILE_BOOLEAN_STUB("authenticate", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("cacheResponse", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("contentHeight", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("contentWidth", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("hasFocusableContent", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("height", kProfileGetter),
    CALYXA_PROFILE_UINT_STUB("historyLength", kProfileGetter),
    CALYXA_PROFILE_UINT_STUB("historyPosition", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("htmlHost", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("loaded", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("location", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("manageCookies", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("navigateInSystemBrowser", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("paintsDefaultBackground", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("placeLoadStringContentInApplicationSandbox", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("runtimeApplicationDomain", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("scrollH", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("scrollV", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("textEncodingFallback", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("textEncodingOverride", kProfileGetter),
    CALYXA_PROFILE_BOOLEAN_STUB("useCache", kProfileGetter),
    CALYXA_PROFILE_STRING_STUB("userAgent", kProfileGetter),
    CALYXA_PROFILE_NUMBER_STUB("width", kProfileGetter),
    CALYXA_PROFILE_OBJECT_STUB("window", kProfileGetter),
    CALYXA_PROFILE_STUB("authenticate", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("cacheResponse", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("height", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("historyPosition", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("htmlHost", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("manageCookies", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("navigateInSystemBrowser", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("paintsDefaultBackground", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("placeLoadStringContentInApplicationSandbox", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("runtimeApplicationDomain", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("scrollH", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("scrollV", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("textEncodingFallback", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("textEncodingOverride", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("useCache", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("userAgent", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("width", kProfileSetter, kUntypedArgs),
    CALYXA_PROFILE_STUB("cancelLoad", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_OBJECT_STUB("getHistoryAt", kProfileAnyArgs),
    CALYXA_PROFILE_STUB("historyBack", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("historyForward", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("historyGo", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("load", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("loadString", kProfileAnyArgs, kUntypedArgs),
    CALYXA_PROFILE_STUB("reload", kProfileAnyArgs, kUntypedArgs),
};
extern const ClassInfoRecord kHTMLLoaderClassInfo;
// HTMLLoader extends Sprite, so its instance size and parent are Sprite's.
const ClassTypeRecord kHTMLLoaderType = {kProfilePlain, uint16_t(sizeof(SpriteInstance)), 0, 0, uint16_t(std::size(kHTMLLoaderMethods)), 0, "HTMLLoader", "flash.html", &kSpriteType, kNoInterfaces};
// DisplayFactory with Type_Sprite builds instances as display objects, not through ProfileFactory.
const ClassInfoRecord kHTMLLoaderClassInfo = {&kHTMLLoaderType, &DisplayFactory<SpriteInstance, Traits::Type_Sprite, kHTMLLoaderClassInfo>, nullptr, nullptr, kHTMLLoaderMethods, nullptr};

// ---- flash.sampler: records nothing in the kit fills, read-only fields at their start values ----

struct SampleFields {
  // stack starts as null.
  GcPtr<Object> stack;
  // time starts as 0.
  double time = 0;
};
class SampleInstance : public ObjectInstance {
 public:
  // Sample's own fields follow directly after the ObjectInstance base.
  explicit SampleInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // The slot offsets in kSampleMembers point at this field's members.
  SampleFields sample;
};
// NewObjectSample's id and type, or DeleteObjectSample's id and size, after the Sample fields.
struct NewObjectFields {
  // id starts as 0.
  double id = 0;
  // type starts as null.
  GcPtr<Object> type;
};
struct DeleteObjectFields {
  // id starts as 0.
  double id = 0;
  // size starts as 0.
  double size = 0;
};
class NewObjectSampleInstance : public SampleInstance {
 public:
  explicit NewObjectSampleInstance(InstanceTraits* traits) : SampleInstance(traits) {}
  // The slots of NewObjectSample point into this struct, placed after SampleInstance.
  NewObjectFields own;
};
class DeleteObjectSampleInstance : public SampleInstance {
 public:
  explicit DeleteObjectSampleInstance(InstanceTraits* traits) : SampleInstance(traits) {}
  // The slots of DeleteObjectSample point into this struct, placed after SampleInstance.
  DeleteObjectFields own;
};
// file and name are interned texts the kit never sets (null); line a uint.
struct StackFrameFields {
  ASStringNode* file = nullptr;
  ASStringNode* name = nullptr;
  // line starts as 0.
  uint32_t line = 0;
};
class StackFrameInstance : public ObjectInstance {
 public:
  explicit StackFrameInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // The slot offsets in kStackFrameMembers point at this field's members.
  StackFrameFields frame;
};

// Each class keeps its own fields right after its parent's instance, where its slots point.
constexpr unsigned kSampleAt = unsigned(sizeof(ObjectInstance));
// This is where the fields of NewObjectSample and DeleteObjectSample begin; it is the end of
// SampleInstance.
constexpr unsigned kSampleOwnAt = unsigned(sizeof(SampleInstance));
// Adds the field's offset to the base and packs it with its storage kind and the flag that the
// constant slots also use. For example, id of NewObjectSample lands at kSampleOwnAt + 0.
constexpr uint32_t SampleSlot(unsigned base, size_t offset, unsigned storage) { return PackMember(unsigned(base + offset), storage, true); }

// stack and time are read through the slots at the start of SampleFields.
const MemberSlotEntry kSampleMembers[] = {
    {"stack", nullptr, SampleSlot(kSampleAt, offsetof(SampleFields, stack), Storage_Object)},
    {"time", nullptr, SampleSlot(kSampleAt, offsetof(SampleFields, time), Storage_Number)},
};
// The subclass slots are measured from kSampleOwnAt, so they never overlap Sample's own slots.
const MemberSlotEntry kNewObjectSampleMembers[] = {
    {"id", nullptr, SampleSlot(kSampleOwnAt, offsetof(NewObjectFields, id), Storage_Number)},
    {"type", nullptr, SampleSlot(kSampleOwnAt, offsetof(NewObjectFields, type), Storage_Object)},
};
// DeleteObjectSample's id and size are both stored as Numbers.
const MemberSlotEntry kDeleteObjectSampleMembers[] = {
    {"id", nullptr, SampleSlot(kSampleOwnAt, offsetof(DeleteObjectFields, id), Storage_Number)},
    {"size", nullptr, SampleSlot(kSampleOwnAt, offsetof(DeleteObjectFields, size), Storage_Number)},
};
// Each storage kind matches the C++ field type: Storage_String for the string-node pointers and
// Storage_UInt for the uint32_t line.
const MemberSlotEntry kStackFrameMembers[] = {
    {"file", nullptr, SampleSlot(kSampleAt, offsetof(StackFrameFields, file), Storage_String)},
    {"line", nullptr, SampleSlot(kSampleAt, offsetof(StackFrameFields, line), Storage_UInt)},
    {"name", nullptr, SampleSlot(kSampleAt, offsetof(StackFrameFields, name), Storage_String)},
};
// object is NewObjectSample's one method, an untyped stub getter.
const MethodThunkEntry kNewObjectSampleMethods[] = {CALYXA_PROFILE_STUB("object", kProfileGetter, kUntypedArgs)};
// toString is a stub declared with a String result.
const MethodThunkEntry kStackFrameMethods[] = {CALYXA_PROFILE_STRING_STUB("toString", kProfileAnyArgs)};

extern const ClassInfoRecord kSampleClassInfo;
extern const ClassInfoRecord kNewObjectSampleClassInfo;
extern const ClassInfoRecord kDeleteObjectSampleClassInfo;
extern const ClassInfoRecord kStackFrameClassInfo;
// The sixth field counts the instance slots and matches the sixth position of the info record.
const ClassTypeRecord kSampleType = {kProfilePlain, uint16_t(sizeof(SampleInstance)), 0, 0, 0, uint16_t(std::size(kSampleMembers)), "Sample", "flash.sampler", &kObjectType, kNoInterfaces};
const ClassInfoRecord kSampleClassInfo = {&kSampleType, &ProfileFactory<SampleInstance, kSampleClassInfo>, nullptr, nullptr, nullptr, kSampleMembers};
// NewObjectSample's parent is Sample, so it inherits stack and time and adds id, type and the
// object getter.
const ClassTypeRecord kNewObjectSampleType = {kProfilePlain, uint16_t(sizeof(NewObjectSampleInstance)), 0, 0, uint16_t(std::size(kNewObjectSampleMethods)), uint16_t(std::size(kNewObjectSampleMembers)), "NewObjectSample", "flash.sampler", &kSampleType, kNoInterfaces};
const ClassInfoRecord kNewObjectSampleClassInfo = {&kNewObjectSampleType, &ProfileFactory<NewObjectSampleInstance, kNewObjectSampleClassInfo>, nullptr, nullptr, kNewObjectSampleMethods, kNewObjectSampleMembers};
// DeleteObjectSample adds the id and size slots and no methods.
const ClassTypeRecord kDeleteObjectSampleType = {kProfilePlain, uint16_t(sizeof(DeleteObjectSampleInstance)), 0, 0, 0, uint16_t(std::size(kDeleteObjectSampleMembers)), "DeleteObjectSample", "flash.sampler", &kSampleType, kNoInterfaces};
const ClassInfoRecord kDeleteObjectSampleClassInfo = {&kDeleteObjectSampleType, &ProfileFactory<DeleteObjectSampleInstance, kDeleteObjectSampleClassInfo>, nullptr, nullptr, nullptr, kDeleteObjectSampleMembers};
// StackFrame derives directly from Object and has both slots and one method.
const ClassTypeRecord kStackFrameType = {kProfilePlain, uint16_t(sizeof(StackFrameInstance)), 0, 0, uint16_t(std::size(kStackFrameMethods)), uint16_t(std::size(kStackFrameMembers)), "StackFrame", "flash.sampler", &kObjectType, kNoInterfaces};
const ClassInfoRecord kStackFrameClassInfo = {&kStackFrameType, &ProfileFactory<StackFrameInstance, kStackFrameClassInfo>, nullptr, nullptr, kStackFrameMethods, kStackFrameMembers};

// ---- IURIDereferencer: its one member carries the interface's namespace, which its line shows ----

constexpr char kDereferencerNs[] = "flash.security:IURIDereferencer";
// The fourth field carries the interface's namespace string, and PackMethod's last argument marks
// it as NS_Public.
const MethodThunkEntry kIURIDereferencerMethods[] = {
    {&NotImplementedThunk, kUntypedArgs, "dereference", kDereferencerNs, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true, 0, NS_Public), nullptr},
};
extern const ClassInfoRecord kIURIDereferencerClassInfo;
// Marked as an interface instead of a final class; it has one instance method and no storage.
const ClassTypeRecord kIURIDereferencerType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface, 64, 0, 0, uint16_t(std::size(kIURIDereferencerMethods)), 0, "IURIDereferencer", "flash.security", &kObjectType, kNoInterfaces};
// CanonicalFactory builds the class; it needs no instance or class object type.
const ClassInfoRecord kIURIDereferencerClassInfo = {&kIURIDereferencerType, &CanonicalFactory<kIURIDereferencerClassInfo>, nullptr, nullptr, kIURIDereferencerMethods, nullptr};

}  // namespace

// flash.display takes the five constant holders and the five window, menu and screen classes.
const ClassInfoRecord* const kProfileFlashDisplayClasses[] = {&kFocusDirectionClassInfo, &kNativeWindowDisplayStateClassInfo, &kNativeWindowResizeClassInfo, &kNativeWindowSystemChromeClassInfo, &kNativeWindowTypeClassInfo, &kNativeWindowClassInfo, &kNativeWindowInitOptionsClassInfo, &kNativeMenuClassInfo, &kNativeMenuItemClassInfo, &kScreenClassInfo};
// Each count comes from std::size of its array, so adding a record updates the count as well.
const size_t kProfileFlashDisplayCount = std::size(kProfileFlashDisplayClasses);
// flash.printing takes the orientation constants, the options class and PrintJob.
const ClassInfoRecord* const kProfileFlashPrintingClasses[] = {&kPrintJobOrientationClassInfo, &kPrintJobOptionsClassInfo, &kPrintJobClassInfo};
const size_t kProfileFlashPrintingCount = std::size(kProfileFlashPrintingClasses);
// flash.security takes three constant holders, RevocationCheckSettings, the validator and the
// interface.
const ClassInfoRecord* const kProfileFlashSecurityClasses[] = {&kReferencesValidationSettingClassInfo, &kSignatureStatusClassInfo, &kSignerTrustSettingsClassInfo, &kRevocationCheckSettingsClassInfo, &kXMLSignatureValidatorClassInfo, &kIURIDereferencerClassInfo};
const size_t kProfileFlashSecurityCount = std::size(kProfileFlashSecurityClasses);
const ClassInfoRecord* const kProfileFlashUtilsClasses[] = {&kCompressionAlgorithmClassInfo};
const size_t kProfileFlashUtilsCount = std::size(kProfileFlashUtilsClasses);
// flash.html takes the PDF constants, the window options, HTMLHost, HTMLHistoryItem and
// HTMLLoader.
const ClassInfoRecord* const kProfileFlashHtmlClasses[] = {&kHTMLPDFCapabilityClassInfo, &kHTMLWindowCreateOptionsClassInfo, &kHTMLHostClassInfo, &kHTMLHistoryItemClassInfo, &kHTMLLoaderClassInfo};
const size_t kProfileFlashHtmlCount = std::size(kProfileFlashHtmlClasses);
const ClassInfoRecord* const kProfileFlashNetClasses[] = {&kURLRequestDefaultsClassInfo};
const size_t kProfileFlashNetCount = std::size(kProfileFlashNetClasses);
// flash.sampler lists Sample before the two classes that extend it.
const ClassInfoRecord* const kProfileFlashSamplerClasses[] = {&kSampleClassInfo, &kNewObjectSampleClassInfo, &kDeleteObjectSampleClassInfo, &kStackFrameClassInfo};
const size_t kProfileFlashSamplerCount = std::size(kProfileFlashSamplerClasses);

}  // namespace Calyxa::Orl::AS3
