// The rest of flash.text: the records TextLineMetrics and CSMSettings, TextRenderer's
// stubs and the nine classes of string constants; and the package's class list.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// Package name shared by every type record in this file.
constexpr char TmkPackage[] = "flash.text";
// Member slots begin right after the ObjectInstance base, where the values array of
// NumberRecordInstance is expected to lie.
constexpr unsigned TmkFieldsOffset = sizeof(ObjectInstance);

// A record of Number member slots, filled in order from the constructor's arguments.
template <unsigned Count, unsigned MinArgs>
class NumberRecordInstance : public ObjectInstance {
 public:
  using ObjectInstance::ObjectInstance;
  // Fewer than MinArgs arguments raises ArgumentError 1063. CSMSettings needs at least one
  // argument; TextLineMetrics needs none.
  void AS3Constructor(unsigned argc, const Value* argv) override {
    if (argc < MinArgs) {
      GetVM().ThrowArgumentError(VM::Error(GetVM(), 1063));
      return;
    }
    // Arguments beyond Count are ignored. Filling stops at the first argument that fails to
    // convert, so later slots keep their earlier values.
    for (unsigned i = 0; i < argc && i < Count; ++i) {
      if (!argv[i].ToNumber(values[i])) return;
    }
  }
  // Starts at zero, so slots with no argument read as 0.
  double values[Count] = {};
};

using TextLineMetricsInstance = NumberRecordInstance<6, 0>;
using CSMSettingsInstance = NumberRecordInstance<3, 1>;

// Slot i is the i-th double, at byte offset TmkFieldsOffset + 8*i. For example, "leading" (slot 3)
// is at base + 24.
constexpr uint32_t TmSlot(unsigned i) { return PackMember(TmkFieldsOffset + i * 8, Storage_Number); }

// Members are listed in the same order as the constructor's arguments fill the slots.
const MemberSlotEntry kTextLineMetricsMembers[] = {
    {"ascent", nullptr, TmSlot(0)},  {"descent", nullptr, TmSlot(1)}, {"height", nullptr, TmSlot(2)},
    {"leading", nullptr, TmSlot(3)}, {"width", nullptr, TmSlot(4)},   {"x", nullptr, TmSlot(5)},
};
const MemberSlotEntry kCSMSettingsMembers[] = {
    {"fontSize", nullptr, TmSlot(0)},
    {"insideCutoff", nullptr, TmSlot(1)},
    {"outsideCutoff", nullptr, TmSlot(2)},
};

// Each TextRenderer member only prints a warning naming itself, such as "The method maxLevel() is
// not implemented", and does nothing else. Nothing is printed when the VM has no output.
void RendererStub(const MethodThunkEntry& entry, VM& vm, const Value&, Value&, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) {
    const std::string text = std::string("The method ") + entry.name + "() is not implemented\n";
    output->Output(VMOutput::Kind_Warning, text.c_str());
  }
}

// Setter code taking exactly one argument, used by both TextRenderer properties.
constexpr uint32_t TmkSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
const MethodThunkEntry kRendererMethods[] = {
    {&RendererStub, kUntypedArgs, "displayMode", nullptr, TmkSet, nullptr},
    {&RendererStub, kUntypedArgs, "maxLevel", nullptr, TmkSet, nullptr},
};
// The class-level method of TextRenderer, which is also a stub.
const MethodThunkEntry kRendererClassMethods[] = {
    {&RendererStub, kUntypedArgs, "setAdvancedAntiAliasingTable", nullptr, PackMethod(0, 4, 4), nullptr},
};

// ---- constants ----

constexpr StringConstant kAntiAliasType[] = {{"ADVANCED", "advanced"}, {"NORMAL", "normal"}};
// Each entry pairs a member name with its string value.
constexpr StringConstant kFontStyle[] = {{"BOLD", "bold"}, {"BOLD_ITALIC", "boldItalic"}, {"ITALIC", "italic"}, {"REGULAR", "regular"}};
constexpr StringConstant kFontType_[] = {{"DEVICE", "device"}, {"EMBEDDED", "embedded"}};
constexpr StringConstant kGridFitType[] = {{"NONE", "none"}, {"PIXEL", "pixel"}, {"SUBPIXEL", "subpixel"}};
constexpr StringConstant kTextColorType[] = {{"DARK_COLOR", "dark"}, {"LIGHT_COLOR", "light"}};
constexpr StringConstant kTextDisplayMode[] = {{"CRT", "crt"}, {"DEFAULT", "default"}, {"LCD", "lcd"}};
constexpr StringConstant kTextFieldAutoSize[] = {{"CENTER", "center"}, {"LEFT", "left"}, {"NONE", "none"}, {"RIGHT", "right"}};
constexpr StringConstant kTextFieldType[] = {{"DYNAMIC", "dynamic"}, {"INPUT", "input"}};
constexpr StringConstant kTextFormatAlign[] = {{"CENTER", "center"}, {"JUSTIFY", "justify"}, {"LEFT", "left"}, {"RIGHT", "right"}};

// Wraps ConstantsClass for one table; kMembers.entries becomes the class's member list in its info
// record.
template <const StringConstant* Table, size_t Count>
struct Constants {
  using ClassObject = ConstantsClass<Table, Count>;
  static constexpr typename ClassObject::Members kMembers{};
};

// Each use defines a factory, a final type record whose member count is the table's size, and the
// info record tying them together. The info is declared extern first because the factory refers to
// it before its definition. Instances are plain ObjectInstance.
#define TEXT_CONSTANTS(Var, Table, Name)                                                                               \
  using Var##Class = Constants<Table, std::size(Table)>;                                                              \
  extern const ClassInfoRecord Var##Info;                                                                             \
  GcPtr<ClassTraits>& Var##Factory(GcPtr<ClassTraits>& out, VM& vm) {                                                  \
    return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, Var##Class::ClassObject>(out, vm, Var##Info, 0); \
  }                                                                                                                    \
  const ClassTypeRecord Var##Type = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,                     \
                                     uint16_t(sizeof(ObjectInstance)),                                                 \
                                     0,                                                                                \
                                     uint16_t(std::size(Table)),                                                       \
                                     0,                                                                                \
                                     0,                                                                                \
                                     Name,                                                                             \
                                     TmkPackage,                                                                         \
                                     &kObjectType,                                                                     \
                                     kNoInterfaces};                                                                   \
  const ClassInfoRecord Var##Info = {&Var##Type, &Var##Factory, nullptr, Var##Class::kMembers.entries, nullptr, nullptr};

// Each constant class is named by the third argument, and its info symbol gets the "Info" suffix
// used in the package list.
TEXT_CONSTANTS(kAntiAliasTypeC, kAntiAliasType, "AntiAliasType")
TEXT_CONSTANTS(kFontStyleC, kFontStyle, "FontStyle")
TEXT_CONSTANTS(kFontTypeC, kFontType_, "FontType")
TEXT_CONSTANTS(kGridFitTypeC, kGridFitType, "GridFitType")
TEXT_CONSTANTS(kTextColorTypeC, kTextColorType, "TextColorType")
TEXT_CONSTANTS(kTextDisplayModeC, kTextDisplayMode, "TextDisplayMode")
TEXT_CONSTANTS(kTextFieldAutoSizeC, kTextFieldAutoSize, "TextFieldAutoSize")
TEXT_CONSTANTS(kTextFieldTypeC, kTextFieldType, "TextFieldType")
TEXT_CONSTANTS(kTextFormatAlignC, kTextFormatAlign, "TextFormatAlign")

#undef TEXT_CONSTANTS

extern const ClassInfoRecord kTextLineMetricsInfo;
// Declared ahead so each info record can name itself as a template argument of its own factory.
extern const ClassInfoRecord kCSMSettingsInfo;
extern const ClassInfoRecord kTextRendererInfo;

// CSMSettings declares members only, while TextRenderer declares class methods and instance
// methods; the counts come from the array sizes.
const ClassTypeRecord kCSMSettingsType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(CSMSettingsInstance)), 0, 0, 0,
                                          uint16_t(std::size(kCSMSettingsMembers)), "CSMSettings", TmkPackage, &kObjectType,
                                          kNoInterfaces};
const ClassTypeRecord kTextRendererType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(ObjectInstance)),
                                           uint16_t(std::size(kRendererClassMethods)), 0, uint16_t(std::size(kRendererMethods)), 0,
                                           "TextRenderer", TmkPackage, &kObjectType, kNoInterfaces};

// One factory for both number records, parameterised by instance type and info record.
template <typename T, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& RecordFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

const ClassInfoRecord kTextLineMetricsInfo = {&kTextLineMetricsType, &RecordFactory<TextLineMetricsInstance, kTextLineMetricsInfo>,
                                              nullptr, nullptr, nullptr, kTextLineMetricsMembers};
const ClassInfoRecord kCSMSettingsInfo = {&kCSMSettingsType, &RecordFactory<CSMSettingsInstance, kCSMSettingsInfo>, nullptr,
                                          nullptr, nullptr, kCSMSettingsMembers};
const ClassInfoRecord kTextRendererInfo = {&kTextRendererType, &CanonicalFactory<kTextRendererInfo>, kRendererClassMethods, nullptr,
                                           kRendererMethods, nullptr};

}  // namespace

// Defined outside the unnamed namespace, so unlike the CSMSettings and TextRenderer records it has
// external linkage.
const ClassTypeRecord kTextLineMetricsType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(TextLineMetricsInstance)), 0, 0, 0,
                                              uint16_t(std::size(kTextLineMetricsMembers)), "TextLineMetrics", TmkPackage,
                                              &kObjectType, kNoInterfaces};

// Returns the package's 18 class records and stores their number in *count, which must not be
// null.
const ClassInfoRecord* const* GetTextClassList(size_t* count) {
  static const ClassInfoRecord* const kList[] = {
      &kTextFieldClassInfo,      &kTextFormatClassInfo,       &kStyleSheetClassInfo,    &kTextSnapshotClassInfo,
      &kStaticTextClassInfo,     &kTextLineMetricsInfo,       &kCSMSettingsInfo,        &kFontClassInfo,
      &kTextRendererInfo,        &kAntiAliasTypeCInfo,        &kFontStyleCInfo,         &kFontTypeCInfo,
      &kGridFitTypeCInfo,        &kTextColorTypeCInfo,        &kTextDisplayModeCInfo,   &kTextFieldAutoSizeCInfo,
      &kTextFieldTypeCInfo,      &kTextFormatAlignCInfo};
  *count = std::size(kList);
  // The list is a function-local static, so the returned pointer stays valid for the life of the
  // program.
  return kList;
}

}  // namespace Calyxa::Orl::AS3
