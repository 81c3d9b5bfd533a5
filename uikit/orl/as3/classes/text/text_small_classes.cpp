// The rest of flash.text: the records TextLineMetrics and CSMSettings, Font, TextRenderer's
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

constexpr char TmkPackage[] = "flash.text";
constexpr unsigned TmkFieldsOffset = sizeof(ObjectInstance);

// A record of Number member slots, filled in order from the constructor's arguments.
template <unsigned Count, unsigned MinArgs>
class NumberRecordInstance : public ObjectInstance {
 public:
  using ObjectInstance::ObjectInstance;
  void AS3Constructor(unsigned argc, const Value* argv) override {
    if (argc < MinArgs) {
      GetVM().ThrowArgumentError(VM::Error(GetVM(), 1063));
      return;
    }
    for (unsigned i = 0; i < argc && i < Count; ++i) {
      if (!argv[i].ToNumber(values[i])) return;
    }
  }
  double values[Count] = {};
};

using TextLineMetricsInstance = NumberRecordInstance<6, 0>;
using CSMSettingsInstance = NumberRecordInstance<3, 1>;

constexpr uint32_t TmSlot(unsigned i) { return PackMember(TmkFieldsOffset + i * 8, Storage_Number); }

const MemberSlotEntry kTextLineMetricsMembers[] = {
    {"ascent", nullptr, TmSlot(0)},  {"descent", nullptr, TmSlot(1)}, {"height", nullptr, TmSlot(2)},
    {"leading", nullptr, TmSlot(3)}, {"width", nullptr, TmSlot(4)},   {"x", nullptr, TmSlot(5)},
};
const MemberSlotEntry kCSMSettingsMembers[] = {
    {"fontSize", nullptr, TmSlot(0)},
    {"insideCutoff", nullptr, TmSlot(1)},
    {"outsideCutoff", nullptr, TmSlot(2)},
};

// ---- Font ----

// Font objects made by script hold no movie font here: the getters answer null and hasGlyphs
// false; registerFont checks its class.
void FontNull(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (NativeThis<ObjectInstance>(vm, thisValue)) result.SetNull();
}
void HasGlyphs(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (NativeThis<ObjectInstance>(vm, thisValue)) result.SetBool(false);
}
void EnumerateFonts(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  GcPtr<Object> array;
  vm.MakeArray(array);
  if (array) result = Value(array.Get());
}
extern const ClassTypeRecord kFontType;
void RegisterFont(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  Object* object = argc && argv[0].IsObject() ? argv[0].GetObject() : nullptr;
  ClassTraits* fontClass = vm.GetClassTraitsForType(kFontType);
  bool isFont = false;
  if (object && fontClass && object->GetTraits()->IsClassTraits()) {
    const Traits* traits = static_cast<ClassTraits*>(object->GetTraits())->GetInstanceTraits();
    for (unsigned depth = 0; traits && depth < Traits::kMaxChainDepth; traits = traits->GetParent(), ++depth) {
      if (traits == fontClass->GetInstanceTraits()) isFont = true;
    }
  }
  if (!isFont) vm.ThrowArgumentError(VM::Error(vm, 2136));
}

void RendererStub(const MethodThunkEntry& entry, VM& vm, const Value&, Value&, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) {
    const std::string text = std::string("The method ") + entry.name + "() is not implemented\n";
    output->Output(VMOutput::Kind_Warning, text.c_str());
  }
}

constexpr uint32_t TmkGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t TmkSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
const ClassTypeRecord* const TmkStringResult[1] = {&kStringType};
const ClassTypeRecord* const kBoolString[2] = {&kBooleanType, &kStringType};
const ClassTypeRecord* const kArrayBool[2] = {&kArrayType, &kBooleanType};

const MethodThunkEntry kFontMethods[] = {
    {&FontNull, TmkStringResult, "fontName", nullptr, TmkGet, nullptr},
    {&FontNull, TmkStringResult, "fontStyle", nullptr, TmkGet, nullptr},
    {&FontNull, TmkStringResult, "fontType", nullptr, TmkGet, nullptr},
    {&HasGlyphs, kBoolString, "hasGlyphs", nullptr, PackMethod(0, 1, 1), nullptr},
};
const DefaultValueRef kNoDevice[1] = {{DefaultValueRef::Kind_False, 0}};
const MethodThunkEntry kFontClassMethods[] = {
    {&EnumerateFonts, kArrayBool, "enumerateFonts", nullptr, PackMethod(0, 0, 1, false, 1), kNoDevice},
    {&RegisterFont, kUntypedArgs, "registerFont", nullptr, PackMethod(0, 1, 1), nullptr},
};
const MethodThunkEntry kRendererMethods[] = {
    {&RendererStub, kUntypedArgs, "displayMode", nullptr, TmkSet, nullptr},
    {&RendererStub, kUntypedArgs, "maxLevel", nullptr, TmkSet, nullptr},
};
const MethodThunkEntry kRendererClassMethods[] = {
    {&RendererStub, kUntypedArgs, "setAdvancedAntiAliasingTable", nullptr, PackMethod(0, 4, 4), nullptr},
};

// ---- constants ----

constexpr StringConstant kAntiAliasType[] = {{"ADVANCED", "advanced"}, {"NORMAL", "normal"}};
constexpr StringConstant kFontStyle[] = {{"BOLD", "bold"}, {"BOLD_ITALIC", "boldItalic"}, {"ITALIC", "italic"}, {"REGULAR", "regular"}};
constexpr StringConstant kFontType_[] = {{"DEVICE", "device"}, {"EMBEDDED", "embedded"}};
constexpr StringConstant kGridFitType[] = {{"NONE", "none"}, {"PIXEL", "pixel"}, {"SUBPIXEL", "subpixel"}};
constexpr StringConstant kTextColorType[] = {{"DARK_COLOR", "dark"}, {"LIGHT_COLOR", "light"}};
constexpr StringConstant kTextDisplayMode[] = {{"CRT", "crt"}, {"DEFAULT", "default"}, {"LCD", "lcd"}};
constexpr StringConstant kTextFieldAutoSize[] = {{"CENTER", "center"}, {"LEFT", "left"}, {"NONE", "none"}, {"RIGHT", "right"}};
constexpr StringConstant kTextFieldType[] = {{"DYNAMIC", "dynamic"}, {"INPUT", "input"}};
constexpr StringConstant kTextFormatAlign[] = {{"CENTER", "center"}, {"JUSTIFY", "justify"}, {"LEFT", "left"}, {"RIGHT", "right"}};

template <const StringConstant* Table, size_t Count>
struct Constants {
  using ClassObject = ConstantsClass<Table, Count>;
  static constexpr typename ClassObject::Members kMembers{};
};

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
extern const ClassInfoRecord kCSMSettingsInfo;
extern const ClassInfoRecord kFontInfo;
extern const ClassInfoRecord kTextRendererInfo;

const ClassTypeRecord kCSMSettingsType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(CSMSettingsInstance)), 0, 0, 0,
                                          uint16_t(std::size(kCSMSettingsMembers)), "CSMSettings", TmkPackage, &kObjectType,
                                          kNoInterfaces};
const ClassTypeRecord kFontType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(ObjectInstance)),
                                   uint16_t(std::size(kFontClassMethods)), 0, uint16_t(std::size(kFontMethods)), 0, "Font",
                                   TmkPackage, &kObjectType, kNoInterfaces};
const ClassTypeRecord kTextRendererType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(ObjectInstance)),
                                           uint16_t(std::size(kRendererClassMethods)), 0, uint16_t(std::size(kRendererMethods)), 0,
                                           "TextRenderer", TmkPackage, &kObjectType, kNoInterfaces};

template <typename T, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& RecordFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

const ClassInfoRecord kTextLineMetricsInfo = {&kTextLineMetricsType, &RecordFactory<TextLineMetricsInstance, kTextLineMetricsInfo>,
                                              nullptr, nullptr, nullptr, kTextLineMetricsMembers};
const ClassInfoRecord kCSMSettingsInfo = {&kCSMSettingsType, &RecordFactory<CSMSettingsInstance, kCSMSettingsInfo>, nullptr,
                                          nullptr, nullptr, kCSMSettingsMembers};
const ClassInfoRecord kFontInfo = {&kFontType, &CanonicalFactory<kFontInfo>, kFontClassMethods, nullptr, kFontMethods, nullptr};
const ClassInfoRecord kTextRendererInfo = {&kTextRendererType, &CanonicalFactory<kTextRendererInfo>, kRendererClassMethods, nullptr,
                                           kRendererMethods, nullptr};

}  // namespace

const ClassTypeRecord kTextLineMetricsType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(TextLineMetricsInstance)), 0, 0, 0,
                                              uint16_t(std::size(kTextLineMetricsMembers)), "TextLineMetrics", TmkPackage,
                                              &kObjectType, kNoInterfaces};

const ClassInfoRecord* const* GetTextClassList(size_t* count) {
  static const ClassInfoRecord* const kList[] = {
      &kTextFieldClassInfo,      &kTextFormatClassInfo,       &kStyleSheetClassInfo,    &kTextSnapshotClassInfo,
      &kStaticTextClassInfo,     &kTextLineMetricsInfo,       &kCSMSettingsInfo,        &kFontInfo,
      &kTextRendererInfo,        &kAntiAliasTypeCInfo,        &kFontStyleCInfo,         &kFontTypeCInfo,
      &kGridFitTypeCInfo,        &kTextColorTypeCInfo,        &kTextDisplayModeCInfo,   &kTextFieldAutoSizeCInfo,
      &kTextFieldTypeCInfo,      &kTextFormatAlignCInfo};
  *count = std::size(kList);
  return kList;
}

}  // namespace Calyxa::Orl::AS3
