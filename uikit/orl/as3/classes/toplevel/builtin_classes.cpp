#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"

#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"

namespace Calyxa::Orl::AS3 {

const ClassTypeRecord* const kNoInterfaces[1] = {nullptr};

namespace {

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;
constexpr uint32_t kFinal = kPlain | ClassTypeRecord::Flag_Final;

template <const ClassInfoRecord& Info, uint32_t TypeCode>
GcPtr<ClassTraits>& PrimitiveFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, PrimitiveInstanceTraits>(out, vm, Info, TypeCode);
}

GcPtr<ClassTraits>& NamespaceFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NamespaceInstanceTraits>(out, vm, kNamespaceClassInfo, Traits::Type_Namespace);
}

GcPtr<ClassTraits>& QNameFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<QNameInstance>>(out, vm, kQNameClassInfo, Traits::Type_QName);
}

}  // namespace

const ClassTypeRecord kObjectType = {kDynamic, 64, 0, 0, 0, 0, "Object", "", nullptr, kNoInterfaces};
const ClassTypeRecord kClassType = {kDynamic, 64, 0, 0, 0, 0, "Class", "", nullptr, kNoInterfaces};
const ClassTypeRecord kNamespaceType = {kFinal, 64, 0, 0, 0, 0, "Namespace", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kFunctionType = {kDynamic, 64, 0, 0, 0, 0, "Function", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kBooleanType = {kFinal, 64, 0, 0, 0, 0, "Boolean", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kNumberType = {kFinal, 64, 0, 0, 0, 0, "Number", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kIntType = {kFinal, 64, 0, 0, 0, 0, "int", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kUIntType = {kFinal, 64, 0, 0, 0, 0, "uint", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kStringType = {kFinal, 64, 0, 0, 0, 0, "String", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kQNameType = {kFinal, sizeof(QNameInstance), 0, 0, 0, 0, "QName", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kVoidType = {kFinal, 64, 0, 0, 0, 0, "void", "", nullptr, kNoInterfaces};
const ClassTypeRecord kGlobalType = {kDynamic, 64, 0, 0, 0, 0, "global", "", nullptr, kNoInterfaces};

const ClassInfoRecord kObjectClassInfo = {&kObjectType, &CanonicalFactory<kObjectClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kClassClassInfo = {&kClassType, &PrimitiveFactory<kClassClassInfo, 0>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kNamespaceClassInfo = {&kNamespaceType, &NamespaceFactory, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kFunctionClassInfo = {&kFunctionType, &PrimitiveFactory<kFunctionClassInfo, Traits::Type_Function>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kBooleanClassInfo = {&kBooleanType, &PrimitiveFactory<kBooleanClassInfo, Traits::Type_Boolean>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kNumberClassInfo = {&kNumberType, &PrimitiveFactory<kNumberClassInfo, Traits::Type_Number>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kIntClassInfo = {&kIntType, &PrimitiveFactory<kIntClassInfo, Traits::Type_Int>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kUIntClassInfo = {&kUIntType, &PrimitiveFactory<kUIntClassInfo, Traits::Type_UInt>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kStringClassInfo = {&kStringType, &PrimitiveFactory<kStringClassInfo, Traits::Type_String>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kQNameClassInfo = {&kQNameType, &QNameFactory, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kVoidClassInfo = {&kVoidType, &PrimitiveFactory<kVoidClassInfo, 0>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kGlobalClassInfo = {&kGlobalType, nullptr, nullptr, nullptr, nullptr, nullptr};

const ClassInfoRecord* const kClassRegistrationList[] = {
    &kObjectClassInfo,       &kClassClassInfo,          &kNamespaceClassInfo,      &kFunctionClassInfo,
    &kBooleanClassInfo,      &kNumberClassInfo,         &kIntClassInfo,            &kUIntClassInfo,
    &kStringClassInfo,       &kQNameClassInfo,          &kVoidClassInfo,           &kErrorClassInfo,
    &kArgumentErrorClassInfo, &kRangeErrorClassInfo,    &kReferenceErrorClassInfo, &kTypeErrorClassInfo,
    &kVerifyErrorClassInfo,  &kMemoryErrorClassInfo,
};
const size_t kClassRegistrationCount = std::size(kClassRegistrationList);

}  // namespace Calyxa::Orl::AS3
