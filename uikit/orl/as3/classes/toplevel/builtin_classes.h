#pragma once
// The type records and class infos of the top-level classes: those the VM makes at its
// construction, the internal "global" record, and the registration list from which the library
// builds any listed class on first use.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kObjectType;
extern const ClassTypeRecord kClassType;
extern const ClassTypeRecord kNamespaceType;
extern const ClassTypeRecord kFunctionType;
extern const ClassTypeRecord kBooleanType;
extern const ClassTypeRecord kNumberType;
extern const ClassTypeRecord kIntType;
extern const ClassTypeRecord kUIntType;
extern const ClassTypeRecord kStringType;
extern const ClassTypeRecord kArrayType;
extern const ClassTypeRecord kQNameType;
extern const ClassTypeRecord kCatchType;
extern const ClassTypeRecord kDomainType;
extern const ClassTypeRecord kVoidType;
extern const ClassTypeRecord kXMLType;
extern const ClassTypeRecord kXMLListType;
extern const ClassTypeRecord kGlobalType;

extern const ClassInfoRecord kObjectClassInfo;
extern const ClassInfoRecord kClassClassInfo;
extern const ClassInfoRecord kNamespaceClassInfo;
extern const ClassInfoRecord kFunctionClassInfo;
extern const ClassInfoRecord kBooleanClassInfo;
extern const ClassInfoRecord kNumberClassInfo;
extern const ClassInfoRecord kIntClassInfo;
extern const ClassInfoRecord kUIntClassInfo;
extern const ClassInfoRecord kStringClassInfo;
extern const ClassInfoRecord kArrayClassInfo;
extern const ClassInfoRecord kQNameClassInfo;
extern const ClassInfoRecord kCatchClassInfo;
extern const ClassInfoRecord kDomainClassInfo;
extern const ClassInfoRecord kVoidClassInfo;
extern const ClassInfoRecord kXMLClassInfo;
extern const ClassInfoRecord kXMLListClassInfo;
// The internal record of global objects (no factory).
extern const ClassInfoRecord kGlobalClassInfo;

// The classes built on first use: every class of the list except those the VM makes itself.
extern const ClassInfoRecord* const kClassRegistrationList[];
extern const size_t kClassRegistrationCount;

}  // namespace Calyxa::Orl::AS3
