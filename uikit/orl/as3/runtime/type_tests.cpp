// The type test of a value against a class (the istype instruction), by the kind of the value:
// numbers belong to every numeric class whose range holds them; every vector is a Vector.<*>, and
// a Vector.<Object> only when it was made one.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

namespace {

bool IsAnyVectorType(VM& vm, const ClassTraits* type) {
  if (type == vm.GetVectorClass()) return true;
  return type->GetTypeCode() == Traits::Type_VectorObject && IsAnyVectorClass(type);
}

}  // namespace

bool VM::IsOfType(const Value& value, const ClassTraits* type) {
  if (!type) return false;
  const bool object = type == GetObjectClass();
  switch (value.GetKind()) {
    case Value::Kind_Boolean:
      return object || type->GetTypeCode() == Traits::Type_Boolean;
    case Value::Kind_Int:
      return object || type == GetIntClass() || type == GetNumberClass() || (type == GetUIntClass() && value.AsInt() >= 0);
    case Value::Kind_UInt:
      return object || type == GetUIntClass() || type == GetNumberClass() ||
             (type == GetIntClass() && value.AsUInt() < 0x80000000u);
    case Value::Kind_Number: {
      const double d = value.AsNumber();
      if (object || type == GetNumberClass()) return true;
      if (std::isnan(d) || d != std::trunc(d)) return false;
      if (type == GetUIntClass()) return d >= 0 && d <= 4294967295.0;
      if (type == GetIntClass()) return d >= -2147483648.0 && d <= 2147483647.0;
      return false;
    }
    case Value::Kind_String:
      if (value.IsNullString()) return false;
      return object || type->GetTypeCode() == Traits::Type_String;
    case Value::Kind_Object: {
      Object* o = value.GetObject();
      if (!o) return false;
      if (o->GetTraits()->IsClassTraits()) return type->IsParentTypeOf(GetClassClass());
      // Vector itself and Vector.<*> hold every vector, whatever its element type (scripts test
      // for "any vector" so). Vector.<Object> holds only the vectors of its own class.
      if (IsAnyVectorType(*this, type)) {
        const uint32_t code = o->GetTraits()->GetTypeCode();
        if (code >= Traits::Type_VectorInt && code <= Traits::Type_VectorObject) return true;
      }
      return type->IsParentTypeOf(GetClassTraitsOfValue(value));
    }
    case Value::Kind_Namespace:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      return type->IsParentTypeOf(GetClassTraitsOfValue(value));
    default:  // undefined, the bare functions and the kinds that hold traits
      return false;
  }
}

bool VM::IsOfTypeName(const Value& value, const ASString& qualifiedName, VMAppDomain* domain) {
  const Multiname name(*this, qualifiedName);
  const ClassTraits* type = GetClassTraitsByMultiname(name, domain);
  return type && IsOfType(value, type);
}

}  // namespace Calyxa::Orl::AS3
