// flash.filters' base class, its constant classes, the two classes whose members are all stubs,
// and the package's class list.

#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace FilterClasses {

constexpr char kPackage[] = "flash.filters";
// The constants live right after the Class object's own fields; the member tables below address
// them from this offset.
constexpr unsigned kConstantsOffset = sizeof(Class);

// BitmapFilter.clone: a stub of its own, whose warning names the base class.
void BaseClone(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // Without an output sink the warning is dropped; the result is null either way.
  if (VMOutput* output = vm.GetOutput()) {
    output->Output(VMOutput::Kind_Warning, "The method instance::BitmapFilter::clone() is not implemented\n");
  }
  result.SetNull();
}

// The one-entry result list types clone as returning a BitmapFilter.
const ClassTypeRecord* const kFilterResult[1] = {&kBitmapFilterType};
const MethodThunkEntry kBaseMethods[] = {
    {&BaseClone, kFilterResult, "clone", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, 0), nullptr},
};

extern const ClassInfoRecord kBaseInfo;
// The base class makes plain BitmapFilterInstance objects, which hold no render filter, so
// MakeFilterSet skips an object made from it directly.
GcPtr<ClassTraits>& BaseFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BitmapFilterInstance>>(out, vm, kBaseInfo, 0);
}

// ---- constant classes ----

class QualityClass : public Class {
 public:
  explicit QualityClass(ClassTraits* traits) : Class(traits) {
    // The values go into the class object's trailing storage at construction, 4 bytes apart: HIGH
    // 3, LOW 1, MEDIUM 2.
    auto* values = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(this) + kConstantsOffset);
    values[0] = 3, values[1] = 1, values[2] = 2;
  }
};
// The members are listed in name order, so LOW and MEDIUM come after HIGH in storage though their
// values are lower.
const MemberSlotEntry kQualityMembers[] = {
    {"HIGH", nullptr, PackMember(kConstantsOffset, Storage_Int, true)},
    {"LOW", nullptr, PackMember(kConstantsOffset + 4, Storage_Int, true)},
    {"MEDIUM", nullptr, PackMember(kConstantsOffset + 8, Storage_Int, true)},
};

// Classes of string constants keep the texts' addresses after the class object's fields.
template <const char* const* Texts, size_t Count>
class TextConstants : public Class {
 public:
  explicit TextConstants(ClassTraits* traits) : Class(traits) {
    // Each slot gets the address of a static literal, so nothing is copied and the texts last as
    // long as the program.
    auto* texts = reinterpret_cast<const char**>(reinterpret_cast<char*>(this) + kConstantsOffset);
    for (size_t i = 0; i < Count; ++i) texts[i] = Texts[i];
  }
};
// Stored in the same order as kTypeMembers, so FULL reads "full" at the first slot.
constexpr const char* kTypeTexts[] = {"full", "inner", "outer"};
// Alphabetical like the member names, unlike the mode numbers DisplacementMapFilter stores from
// its own table.
constexpr const char* kModeTexts[] = {"clamp", "color", "ignore", "wrap"};
const MemberSlotEntry kTypeMembers[] = {
    {"FULL", nullptr, PackMember(kConstantsOffset, Storage_Const, true)},
    {"INNER", nullptr, PackMember(kConstantsOffset + 8, Storage_Const, true)},
    {"OUTER", nullptr, PackMember(kConstantsOffset + 16, Storage_Const, true)},
};
// Each text slot is 8 bytes after the previous one, so the fourth constant sits 24 bytes in.
const MemberSlotEntry kModeMembers[] = {
    {"CLAMP", nullptr, PackMember(kConstantsOffset, Storage_Const, true)},
    {"COLOR", nullptr, PackMember(kConstantsOffset + 8, Storage_Const, true)},
    {"IGNORE", nullptr, PackMember(kConstantsOffset + 16, Storage_Const, true)},
    {"WRAP", nullptr, PackMember(kConstantsOffset + 24, Storage_Const, true)},
};

extern const ClassInfoRecord kQualityInfo;
extern const ClassInfoRecord kTypeInfo;
extern const ClassInfoRecord kModeInfo;
GcPtr<ClassTraits>& QualityFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Passing QualityClass as the class object type makes its constructor fill the constants when
  // the class is built.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, QualityClass>(out, vm, kQualityInfo, 0);
}
GcPtr<ClassTraits>& TypeFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // The template count must match both the text array and the member entries: 3 here and 4 for the
  // modes.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, TextConstants<kTypeTexts, 3>>(out, vm, kTypeInfo, 0);
}
GcPtr<ClassTraits>& ModeFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, TextConstants<kModeTexts, 4>>(out, vm, kModeInfo, 0);
}

// ---- the stub classes: every member logs and sets no result ----

constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
// Each name expands to two entries, a getter and then a setter, on the same thunk; std::size in
// the type records counts both.
#define STUB_PROPERTY(name) \
  {&NotImplementedThunk, kUntypedArgs, name, nullptr, kGet, nullptr}, { &NotImplementedThunk, kUntypedArgs, name, nullptr, kSet, nullptr }

// ConvolutionFilter gets nine stub properties and a stub clone; ShaderFilter below has no clone
// entry.
const MethodThunkEntry kConvolutionMethods[] = {
    STUB_PROPERTY("alpha"),   STUB_PROPERTY("bias"),    STUB_PROPERTY("clamp"),
    STUB_PROPERTY("color"),   STUB_PROPERTY("divisor"), STUB_PROPERTY("matrix"),
    STUB_PROPERTY("matrixX"), STUB_PROPERTY("matrixY"), STUB_PROPERTY("preserveAlpha"),
    {&NotImplementedThunk, kUntypedArgs, "clone", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, 0), nullptr},
};
const MethodThunkEntry kShaderMethods[] = {
    STUB_PROPERTY("bottomExtension"), STUB_PROPERTY("leftExtension"), STUB_PROPERTY("rightExtension"),
    STUB_PROPERTY("shader"),          STUB_PROPERTY("topExtension"),
};
#undef STUB_PROPERTY

// Their constructors take any arguments and make no render filter.
class StubFilterInstance : public BitmapFilterInstance {
 public:
  // No render filter is given, so MakeFilterSet skips these objects.
  explicit StubFilterInstance(InstanceTraits* traits) : BitmapFilterInstance(traits) {}
  // The empty constructor accepts any number of arguments without throwing.
  void AS3Constructor(unsigned, const Value*) override {}
};

extern const ClassInfoRecord kConvolutionInfo;
extern const ClassInfoRecord kShaderInfo;
GcPtr<ClassTraits>& ConvolutionFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<StubFilterInstance>>(out, vm, kConvolutionInfo, 0);
}
GcPtr<ClassTraits>& ShaderFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<StubFilterInstance>>(out, vm, kShaderInfo, 0);
}

// Every record in this namespace uses this flag; the base record further down leaves it out so the
// filter classes can derive from it.
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;
// The constant classes derive from Object, not BitmapFilter, with their member counts taken from
// the member tables and no methods.
const ClassTypeRecord kQualityType = {kFinal, 64, 0, uint16_t(std::size(kQualityMembers)), 0, 0, "BitmapFilterQuality", kPackage,
                                      &kObjectType, kNoInterfaces};
const ClassTypeRecord kTypeType = {kFinal, 64, 0, uint16_t(std::size(kTypeMembers)), 0, 0, "BitmapFilterType", kPackage,
                                   &kObjectType, kNoInterfaces};
const ClassTypeRecord kModeType = {kFinal, 64, 0, uint16_t(std::size(kModeMembers)), 0, 0, "DisplacementMapFilterMode", kPackage,
                                   &kObjectType, kNoInterfaces};
const ClassTypeRecord kConvolutionType = {kFinal,
                                          sizeof(StubFilterInstance),
                                          0,
                                          0,
                                          uint16_t(std::size(kConvolutionMethods)),
                                          0,
                                          "ConvolutionFilter",
                                          kPackage,
                                          &kBitmapFilterType,
                                          kNoInterfaces};
const ClassTypeRecord kShaderType = {
    kFinal, sizeof(StubFilterInstance), 0, 0, uint16_t(std::size(kShaderMethods)), 0, "ShaderFilter", kPackage, &kBitmapFilterType,
    kNoInterfaces};

// The base lists kBaseMethods and no members, and is built by BaseFactory.
const ClassInfoRecord kBaseInfo = {&kBitmapFilterType, &BaseFactory, nullptr, nullptr, kBaseMethods, nullptr};
const ClassInfoRecord kQualityInfo = {&kQualityType, &QualityFactory, nullptr, kQualityMembers, nullptr, nullptr};
const ClassInfoRecord kTypeInfo = {&kTypeType, &TypeFactory, nullptr, kTypeMembers, nullptr, nullptr};
const ClassInfoRecord kModeInfo = {&kModeType, &ModeFactory, nullptr, kModeMembers, nullptr, nullptr};
const ClassInfoRecord kConvolutionInfo = {&kConvolutionType, &ConvolutionFactory, nullptr, nullptr, kConvolutionMethods, nullptr};
const ClassInfoRecord kShaderInfo = {&kShaderType, &ShaderFactory, nullptr, nullptr, kShaderMethods, nullptr};

}  // namespace FilterClasses

// Not final, since the filter classes in this package name it as their base.
const ClassTypeRecord kBitmapFilterType = {ClassTypeRecord::Flag_Present,
                                           sizeof(BitmapFilterInstance),
                                           0,
                                           0,
                                           uint16_t(std::size(FilterClasses::kBaseMethods)),
                                           0,
                                           "BitmapFilter",
                                           "flash.filters",
                                           &kObjectType,
                                           kNoInterfaces};

// The list is built once as a function static, and `count` receives its length, 14, covering the
// base, the constant, working and stub classes.
const ClassInfoRecord* const* GetFilterClassList(size_t* count) {
  static const ClassInfoRecord* const kList[] = {
      &FilterClasses::kBaseInfo,         &FilterClasses::kQualityInfo, &FilterClasses::kTypeInfo,
      &FilterClasses::kModeInfo,         &kBlurFilterClassInfo,        &kDropShadowFilterClassInfo,
      &kGlowFilterClassInfo,             &kBevelFilterClassInfo,       &kGradientGlowFilterClassInfo,
      &kGradientBevelFilterClassInfo,    &kColorMatrixFilterClassInfo, &kDisplacementMapFilterClassInfo,
      &FilterClasses::kConvolutionInfo,  &FilterClasses::kShaderInfo,
  };
  *count = std::size(kList);
  // The array has static storage, so the returned pointer stays valid after the call.
  return kList;
}

}  // namespace Calyxa::Orl::AS3
