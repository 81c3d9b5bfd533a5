// Calling a callable value. Native thunks run through the class library's call protocol; a closure
// calls with its bound object as this; a method-table index calls that table's entry. Methods of
// bytecode run in the interpreter, which this machine reaches through the same entry once it has
// one; until then they are refused like any value that is not a function.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vtable.h"

namespace Calyxa::Orl::AS3 {

namespace {

// The method table entry of a method-table-index value.
const Value* TableEntry(const Value& function, Traits* traits) {
  if (function.GetFlags() & Value::kSuperTableFlag) traits = traits ? traits->GetParent() : nullptr;
  VTable* table = traits ? traits->GetVTable() : nullptr;
  if (!table || function.GetIndex() >= table->GetSize()) return nullptr;
  return &table->GetEntry(function.GetIndex());
}

}  // namespace

bool VM::ExecuteValue(const Value& function, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  switch (function.GetKind()) {
    case Value::Kind_ThunkFunction:
      CallNative(*function.GetThunk(), *this, thisValue, result, argc, argv);
      return !IsExceptionPending();
    case Value::Kind_ThunkClosure: {
      const Value bound(function.GetOwnerObject());
      CallNative(*function.GetThunk(), *this, bound, result, argc, argv);
      return !IsExceptionPending();
    }
    case Value::Kind_VTableInd: {
      const Value* entry = TableEntry(function, static_cast<Traits*>(function.GetOwner()));
      if (entry && entry->GetKind() == Value::Kind_ThunkFunction) return ExecuteValue(*entry, thisValue, result, argc, argv);
      break;
    }
    case Value::Kind_VTableIndClosure: {
      Object* bound = function.GetOwnerObject();
      const Value* entry = bound ? TableEntry(function, bound->GetTraits()) : nullptr;
      if (entry && entry->GetKind() == Value::Kind_ThunkFunction) {
        const Value self(bound);
        return ExecuteValue(*entry, self, result, argc, argv);
      }
      break;
    }
    case Value::Kind_Object:
      if (Object* object = function.GetObject()) {
        object->Call(thisValue, result, argc, argv);
        return !IsExceptionPending();
      }
      break;
    default:
      break;
  }
  ThrowTypeError(Error(*this, 1006));
  return false;
}

InstanceTraits* VM::GetResultTraits(const Value& callable) {
  switch (callable.GetKind()) {
    case Value::Kind_ThunkFunction:
    case Value::Kind_ThunkClosure: {
      const MethodThunkEntry* entry = callable.GetThunk();
      const ClassTypeRecord* type = entry && entry->argTypes ? entry->argTypes[0] : nullptr;
      ClassTraits* result = type ? GetClassTraitsForType(*type) : nullptr;
      return result ? result->GetInstanceTraits() : nullptr;
    }
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure: {
      Traits* traits = callable.GetKind() == Value::Kind_VTableInd ? static_cast<Traits*>(callable.GetOwner())
                                                                   : callable.GetOwnerObject()->GetTraits();
      const Value* entry = TableEntry(callable, traits);
      return entry && entry->GetKind() == Value::Kind_ThunkFunction ? GetResultTraits(*entry) : nullptr;
    }
    case Value::Kind_Object: {
      Object* object = callable.GetObject();
      if (!object || object->GetTraits()->GetTypeCode() == Traits::Type_Function) return nullptr;
      return GetObjectInstanceTraits();
    }
    default:
      return nullptr;
  }
}

}  // namespace Calyxa::Orl::AS3
