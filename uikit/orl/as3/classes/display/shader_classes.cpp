// Shader, ShaderData, ShaderInput, ShaderParameter, ShaderJob, ShaderParameterType and
// ShaderPrecision.

#include "uikit/orl/as3/classes/display/shader_classes.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace ShaderClasses {

// The package name given to all seven shader class records built below.
constexpr char kPackage[] = "flash.display";
// PackMethod takes a member kind and a minimum and maximum argument count: a getter takes none, a
// setter exactly one, and kUpToOne accepts zero or one, as ShaderJob's start does.
constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kNoArgs = PackMethod(MethodThunkEntry::Code_Method, 0, 0);
constexpr uint32_t kUpToOne = PackMethod(MethodThunkEntry::Code_Method, 0, 1);

// Each entry binds NotImplementedThunk with kUntypedArgs, so a member's name and its getter,
// setter or method kind are the only things that tell two entries apart.
#define VISTREL_STUB(name, kind) {&NotImplementedThunk, kUntypedArgs, name, nullptr, kind, nullptr}

// Shader has a byteCode setter with no getter, while data and precisionHint have both; the entry
// count reaches kShaderType through std::size, so adding an entry also raises the record's method
// count.
const MethodThunkEntry kShaderMethods[] = {
    VISTREL_STUB("byteCode", kSet),      VISTREL_STUB("data", kGet), VISTREL_STUB("data", kSet),
    VISTREL_STUB("precisionHint", kGet), VISTREL_STUB("precisionHint", kSet),
};
// The getter and setter for one property are separate entries with the same name, told apart only
// by kGet and kSet.
const MethodThunkEntry kShaderInputMethods[] = {
    VISTREL_STUB("channels", kGet), VISTREL_STUB("height", kGet), VISTREL_STUB("height", kSet), VISTREL_STUB("index", kGet),
    VISTREL_STUB("input", kGet),    VISTREL_STUB("input", kSet),  VISTREL_STUB("width", kGet),  VISTREL_STUB("width", kSet),
};
// index and type are read-only here; only value has a setter.
const MethodThunkEntry kShaderParameterMethods[] = {
    VISTREL_STUB("index", kGet),
    VISTREL_STUB("type", kGet),
    VISTREL_STUB("value", kGet),
    VISTREL_STUB("value", kSet),
};
// ShaderJob mixes accessors with two plain methods: cancel takes no argument, start zero or one.
const MethodThunkEntry kShaderJobMethods[] = {
    VISTREL_STUB("height", kGet), VISTREL_STUB("height", kSet),   VISTREL_STUB("progress", kGet), VISTREL_STUB("shader", kGet),
    VISTREL_STUB("shader", kSet), VISTREL_STUB("target", kGet),   VISTREL_STUB("target", kSet),   VISTREL_STUB("width", kGet),
    VISTREL_STUB("width", kSet),  VISTREL_STUB("cancel", kNoArgs), VISTREL_STUB("start", kUpToOne),
};
#undef VISTREL_STUB

// Each pair gives a constant's name on the class and the string it holds; the count reaches
// ConstantsType and the ConstantsClass template through std::size.
constexpr StringConstant kShaderParameterTypeConstants[] = {
    {"BOOL", "bool"},   {"BOOL2", "bool2"},   {"BOOL3", "bool3"},   {"BOOL4", "bool4"},           {"FLOAT", "float"},
    {"FLOAT2", "float2"}, {"FLOAT3", "float3"}, {"FLOAT4", "float4"}, {"INT", "int"},             {"INT2", "int2"},
    {"INT3", "int3"},   {"INT4", "int4"},     {"MATRIX2X2", "matrix2x2"}, {"MATRIX3X3", "matrix3x3"}, {"MATRIX4X4", "matrix4x4"}};
constexpr StringConstant kShaderPrecisionConstants[] = {{"FAST", "fast"}, {"FULL", "full"}};

using ShaderParameterTypeClass = ConstantsClass<kShaderParameterTypeConstants, std::size(kShaderParameterTypeConstants)>;
// The members are built at compile time from the constant table, and their entries array becomes
// the constants field of the class info record.
constexpr ShaderParameterTypeClass::Members kShaderParameterTypeMembers;
using ShaderPrecisionClass = ConstantsClass<kShaderPrecisionConstants, std::size(kShaderPrecisionConstants)>;
constexpr ShaderPrecisionClass::Members kShaderPrecisionMembers;

extern const ClassInfoRecord kShaderInfo, kShaderDataInfo, kShaderInputInfo, kShaderParameterInfo, kShaderJobInfo,
    kShaderParameterTypeInfo, kShaderPrecisionInfo;

// Each info record instantiates its own factory and passes itself as the template argument, so one
// template serves the four plain classes.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& PlainFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits>(out, vm, Info, 0);
}
// ShaderJob is built with EventDispatcher traits; this must agree with kShaderJobType, whose
// instance size and parent are also EventDispatcher's.
GcPtr<ClassTraits>& JobFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // kShaderJobInfo is defined further down, which is why it is declared extern above.
  return BuildLibraryClass<EventDispatcherClassTraits, EventDispatcherInstanceTraits>(out, vm, kShaderJobInfo, 0);
}
// The third type argument supplies the class object, which carries the constants built from the
// class's table.
template <const ClassInfoRecord& Info, class ClassObject>
GcPtr<ClassTraits>& ConstantsFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ClassObject>(out, vm, Info, 0);
}

// Fills a record with the present flag, the instance size and the instance method count, and
// leaves the class-method and constant counts at zero.
constexpr ClassTypeRecord StubType(const char* name, size_t size, size_t methods, const ClassTypeRecord* parent) {
  return ClassTypeRecord{ClassTypeRecord::Flag_Present, uint16_t(size), 0, 0, uint16_t(methods), 0, name, kPackage, parent,
                         kNoInterfaces};
}
// Constant classes are final, have Object as their parent, carry no methods, and set only their
// constant count.
constexpr ClassTypeRecord ConstantsType(const char* name, size_t constants) {
  return ClassTypeRecord{ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0, uint16_t(constants), 0, 0, name,
                         kPackage, &kObjectType, kNoInterfaces};
}

// Shader, ShaderInput and ShaderParameter are plain objects sized as ObjectInstance; ShaderData
// has no members at all.
const ClassTypeRecord kShaderType = StubType("Shader", sizeof(ObjectInstance), std::size(kShaderMethods), &kObjectType);
const ClassTypeRecord kShaderDataType = StubType("ShaderData", sizeof(ObjectInstance), 0, &kObjectType);
const ClassTypeRecord kShaderInputType = StubType("ShaderInput", sizeof(ObjectInstance), std::size(kShaderInputMethods), &kObjectType);
const ClassTypeRecord kShaderParameterType =
    StubType("ShaderParameter", sizeof(ObjectInstance), std::size(kShaderParameterMethods), &kObjectType);
// ShaderJob's size and parent come from EventDispatcher, matching the traits that JobFactory
// builds.
const ClassTypeRecord kShaderJobType =
    StubType("ShaderJob", sizeof(EventDispatcherInstance), std::size(kShaderJobMethods), &kEventDispatcherType);
const ClassTypeRecord kShaderParameterTypeType = ConstantsType("ShaderParameterType", std::size(kShaderParameterTypeConstants));
const ClassTypeRecord kShaderPrecisionType = ConstantsType("ShaderPrecision", std::size(kShaderPrecisionConstants));

// The fields are the type record, the factory, class methods, constant members and instance
// methods; only the constant classes fill the fourth field and only the stub classes fill the
// fifth.
const ClassInfoRecord kShaderInfo = {&kShaderType, &PlainFactory<kShaderInfo>, nullptr, nullptr, kShaderMethods, nullptr};
const ClassInfoRecord kShaderDataInfo = {&kShaderDataType, &PlainFactory<kShaderDataInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kShaderInputInfo = {&kShaderInputType, &PlainFactory<kShaderInputInfo>, nullptr, nullptr, kShaderInputMethods,
                                          nullptr};
const ClassInfoRecord kShaderParameterInfo = {&kShaderParameterType, &PlainFactory<kShaderParameterInfo>, nullptr, nullptr,
                                              kShaderParameterMethods, nullptr};
const ClassInfoRecord kShaderJobInfo = {&kShaderJobType, &JobFactory, nullptr, nullptr, kShaderJobMethods, nullptr};
const ClassInfoRecord kShaderParameterTypeInfo = {&kShaderParameterTypeType,
                                                  &ConstantsFactory<kShaderParameterTypeInfo, ShaderParameterTypeClass>,
                                                  nullptr,
                                                  kShaderParameterTypeMembers.entries,
                                                  nullptr,
                                                  nullptr};
const ClassInfoRecord kShaderPrecisionInfo = {&kShaderPrecisionType, &ConstantsFactory<kShaderPrecisionInfo, ShaderPrecisionClass>,
                                              nullptr,        kShaderPrecisionMembers.entries,
                                              nullptr,        nullptr};

}  // namespace ShaderClasses

// The seven records as one list for registration, with the count derived by std::size so it keeps
// pace with the list.
const ClassInfoRecord* const kShaderClassList[] = {
    &ShaderClasses::kShaderInfo,    &ShaderClasses::kShaderDataInfo,          &ShaderClasses::kShaderInputInfo,
    &ShaderClasses::kShaderParameterInfo, &ShaderClasses::kShaderJobInfo, &ShaderClasses::kShaderParameterTypeInfo,
    &ShaderClasses::kShaderPrecisionInfo};
const size_t kShaderClassCount = std::size(kShaderClassList);

}  // namespace Calyxa::Orl::AS3
