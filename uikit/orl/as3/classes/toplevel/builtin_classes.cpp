/*
 * Holds the constant type records and class infos of the built-in top-level classes, and the
 * factories that turn them into traits. Each ClassInfoRecord points at its ClassTypeRecord, a
 * factory, and its method and member tables. Each factory is a plain function that fits
 * TraitsFactory and calls BuildLibraryClass with a class-traits type, an instance-traits type, a
 * class-object type and a type code. The counts in a type record go with the tables its info
 * lists, so a table and its count must change together. kClassRegistrationList names the infos
 * that are registered for building on first use.
 */
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/classes/toplevel/boolean_class.h"
#include "uikit/orl/as3/classes/toplevel/date_class.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/math_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/number_classes.h"
#include "uikit/orl/as3/classes/toplevel/object_class.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/classes/toplevel/regexp_class.h"
#include "uikit/orl/as3/classes/toplevel/string_class.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

// The single null entry ends the interface list at once, so every record that shares it declares
// no interfaces.
const ClassTypeRecord* const kNoInterfaces[1] = {nullptr};
// Value-initialized, so all eight entries are null: the result and up to seven parameters are
// untyped. A method with more parameters than that needs its own list.
const ClassTypeRecord* const kUntypedArgs[8] = {};

namespace {

// Flag combinations for the records below; every combination includes Flag_Present.
constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;
constexpr uint32_t kFinal = kPlain | ClassTypeRecord::Flag_Final;
constexpr uint32_t kDynamicFinal = kDynamic | ClassTypeRecord::Flag_Final;

// Takes the info and type code as template arguments, so each instantiation is an ordinary
// function with the TraitsFactory signature. Number, int and uint use it with their own
// class-object types; C falls back to Class.
template <const ClassInfoRecord& Info, uint32_t TypeCode, typename C = Class>
GcPtr<ClassTraits>& PrimitiveFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, PrimitiveInstanceTraits, C>(out, vm, Info, TypeCode);
}

GcPtr<ClassTraits>& ClassFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Type code 0 here and for Object, because neither passes a specific Traits type.
  return BuildLibraryClass<ClassClassTraits, PrimitiveInstanceTraits>(out, vm, kClassClassInfo, 0);
}

GcPtr<ClassTraits>& ObjectFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ObjectClass>(out, vm, kObjectClassInfo, 0);
}

GcPtr<ClassTraits>& FunctionFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Function instances take FunctionClassTraits and FunctionClass, but plain primitive instance
  // traits.
  return BuildLibraryClass<FunctionClassTraits, PrimitiveInstanceTraits, FunctionClass>(out, vm, kFunctionClassInfo,
                                                                                       Traits::Type_Function);
}

GcPtr<ClassTraits>& ArrayFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Array instances are native ArrayInstance objects, which is why kArrayType's size is
  // sizeof(ArrayInstance).
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ArrayInstance>, ArrayClass>(out, vm, kArrayClassInfo,
                                                                                             Traits::Type_Array);
}

GcPtr<ClassTraits>& NamespaceFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NamespaceInstanceTraits>(out, vm, kNamespaceClassInfo, Traits::Type_Namespace);
}

GcPtr<ClassTraits>& QNameFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<QNameInstance>>(out, vm, kQNameClassInfo, Traits::Type_QName);
}

// Function's instances answer call and apply in the AS3 namespace and their length.
const MethodThunkEntry kFunctionMethods[] = {
    {&FunctionCall, kUntypedArgs, "call", kAS3NamespaceURI, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&FunctionApply, kUntypedArgs, "apply", kAS3NamespaceURI, PackMethod(0, 0, 2, true), nullptr},
    {&FunctionLength, kUntypedArgs, "length", nullptr, PackMethod(1, 0, 0), nullptr},
};

}  // namespace

// Object and Class are the only records here with a null parent, making them roots. The others
// name kObjectType as parent, except global, which also has none. Records without a native
// instance use size 64.
const ClassTypeRecord kObjectType = {kDynamic, 64, 0, 0, 0, 0, "Object", "", nullptr, kNoInterfaces};
const ClassTypeRecord kClassType = {kDynamic, 64, 0, 0, 0, 0, "Class", "", nullptr, kNoInterfaces};
const ClassTypeRecord kNamespaceType = {kFinal, 64, 0, 0, 0, 0, "Namespace", "", &kObjectType, kNoInterfaces};
// Three instance methods, matching the three entries of kFunctionMethods.
const ClassTypeRecord kFunctionType = {kDynamic, sizeof(FunctionObject), 0, 0, 3, 0, "Function", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kBooleanType = {kFinal, 64, 0, 0, 2, 0, "Boolean", "", &kObjectType, kNoInterfaces};
// Number keeps five class members and int and uint two; these counts go with the member tables
// their infos point at.
const ClassTypeRecord kNumberType = {kFinal, 64, 0, 5, kNumberMethodCount, 0, "Number", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kIntType = {kFinal, 64, 0, 2, kNumberMethodCount, 0, "int", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kUIntType = {kFinal, 64, 0, 2, kNumberMethodCount, 0, "uint", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kStringType = {kFinal, 64, kStringClassMethodCount, 0, kStringMethodCount, 0, "String", "", &kObjectType,
                                     kNoInterfaces};
// Array is dynamic but not final; its five class members go with kArrayClassMembers.
const ClassTypeRecord kArrayType = {kDynamic, sizeof(ArrayInstance), 0, 5, kArrayMethodCount, 0, "Array", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kQNameType = {kFinal, sizeof(QNameInstance), 0, 0, 0, 0, "QName", "", &kObjectType, kNoInterfaces};
// Catch, void, XML and XMLList carry no tables. CanonicalFactory builds each, and void passes no
// type code.
const ClassTypeRecord kCatchType = {kFinal, 64, 0, 0, 0, 0, "Catch", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kVoidType = {kFinal, 64, 0, 0, 0, 0, "void", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kXMLType = {kDynamicFinal, 64, 0, 0, 0, 0, "XML", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kXMLListType = {kDynamicFinal, 64, 0, 0, 0, 0, "XMLList", "", &kObjectType, kNoInterfaces};
// Global has no parent. Its instance members are the LibraryGlobal constants, counted by
// kConstantCount.
const ClassTypeRecord kGlobalType = {kDynamic, sizeof(LibraryGlobal), 0, 0, 0, LibraryGlobal::kConstantCount, "global", "", nullptr,
                                     kNoInterfaces};

const ClassInfoRecord kObjectClassInfo = {&kObjectType, &ObjectFactory, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kClassClassInfo = {&kClassType, &ClassFactory, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kNamespaceClassInfo = {&kNamespaceType, &NamespaceFactory, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kFunctionClassInfo = {&kFunctionType, &FunctionFactory, nullptr, nullptr, kFunctionMethods, nullptr};
const ClassInfoRecord kBooleanClassInfo = {&kBooleanType, &BooleanFactory, nullptr, nullptr, kBooleanMethods, nullptr};
// The template argument refers to the info being defined. Only the address is used, so the
// self-reference is valid during static initialization.
const ClassInfoRecord kNumberClassInfo = {&kNumberType, &PrimitiveFactory<kNumberClassInfo, Traits::Type_Number, NumberClass>,
                                          nullptr, kNumberClassMembers, kNumberMethods, nullptr};
const ClassInfoRecord kIntClassInfo = {&kIntType, &PrimitiveFactory<kIntClassInfo, Traits::Type_Int, intClass>, nullptr,
                                       kIntClassMembers, kIntMethods, nullptr};
const ClassInfoRecord kUIntClassInfo = {&kUIntType, &PrimitiveFactory<kUIntClassInfo, Traits::Type_UInt, uintClass>, nullptr,
                                        kUIntClassMembers, kUIntMethods, nullptr};
// String is the one class here with class-side methods, so kStringType's class method count is
// nonzero.
const ClassInfoRecord kStringClassInfo = {&kStringType, &StringFactory, kStringClassMethods, nullptr, kStringMethods, nullptr};
const ClassInfoRecord kArrayClassInfo = {&kArrayType, &ArrayFactory, nullptr, kArrayClassMembers, kArrayMethods, nullptr};
const ClassInfoRecord kQNameClassInfo = {&kQNameType, &QNameFactory, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kCatchClassInfo = {&kCatchType, &CanonicalFactory<kCatchClassInfo, Traits::Type_Catch>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kVoidClassInfo = {&kVoidType, &CanonicalFactory<kVoidClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kXMLClassInfo = {&kXMLType, &CanonicalFactory<kXMLClassInfo, Traits::Type_XML>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kXMLListClassInfo = {&kXMLListType, &CanonicalFactory<kXMLListClassInfo, Traits::Type_XMLList>, nullptr, nullptr, nullptr, nullptr};
// There is no factory: this record describes global objects and is never built as a class through
// the registration path.
const ClassInfoRecord kGlobalClassInfo = {&kGlobalType, nullptr, nullptr, nullptr, nullptr, LibraryGlobal::kConstantMembers};

// Only infos listed here are registered for building on first use. The order of the list is the
// order in which they are registered.
const ClassInfoRecord* const kClassRegistrationList[] = {
    &kQNameClassInfo,          &kDomainClassInfo,       &kXMLClassInfo,           &kXMLListClassInfo,
    &kErrorClassInfo,          &kArgumentErrorClassInfo, &kDefinitionErrorClassInfo, &kEvalErrorClassInfo,
    &kRangeErrorClassInfo,     &kReferenceErrorClassInfo, &kSecurityErrorClassInfo, &kSyntaxErrorClassInfo,
    &kTypeErrorClassInfo,      &kURIErrorClassInfo,     &kUninitializedErrorClassInfo, &kVerifyErrorClassInfo,
    &kMemoryErrorClassInfo,    &kMathClassInfo,         &kDateClassInfo,          &kRegExpClassInfo,
    &kIllegalOperationErrorClassInfo, &kInvalidSWFErrorClassInfo, &kIOErrorClassInfo, &kEOFErrorClassInfo,
    &kScriptTimeoutErrorClassInfo, &kStackOverflowErrorClassInfo,
};
// Derived with std::size, so adding an entry to the list also updates the count.
const size_t kClassRegistrationCount = std::size(kClassRegistrationList);

}  // namespace Calyxa::Orl::AS3
