#pragma once
// The Vector classes of package __AS3__.vec: the generic Vector, the four typed vectors
// (Vector.<int>, Vector.<uint>, Vector.<Number>, Vector.<String>) and the vectors of other
// element classes, made on first use by the type application.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class VM;

extern const ClassTypeRecord kVectorType;
extern const ClassTypeRecord kVectorIntType;
extern const ClassTypeRecord kVectorUIntType;
extern const ClassTypeRecord kVectorDoubleType;
extern const ClassTypeRecord kVectorStringType;

extern const ClassInfoRecord kVectorClassInfo;
extern const ClassInfoRecord kVectorIntClassInfo;
extern const ClassInfoRecord kVectorUIntClassInfo;
extern const ClassInfoRecord kVectorDoubleClassInfo;
extern const ClassInfoRecord kVectorStringClassInfo;

// The type application of Vector to one element class: the typed vector of int, uint, Number
// and String; for any other class with instance traits its vector, found in the element's
// application domain under the name "Vector$" + the element's qualified name ("pkg::Name") in the
// __AS3__.vec namespace, or made and entered there. Null when the element has no instance traits
// or memory is short.
ClassTraits* ApplyVectorType(VM& vm, ClassTraits* element);
// Vector.<*> (the type application to the any type, null or *): a vector of Object elements of
// its own class, "Vector$*" in the system domain, whose type every vector has.
ClassTraits* ApplyAnyVectorType(VM& vm);
// Whether the class is Vector.<*>.
bool IsAnyVectorClass(const ClassTraits* type);

}  // namespace Calyxa::Orl::AS3
