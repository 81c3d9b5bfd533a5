// Raising script errors: an instance of the error class named by a type record, made with the
// descriptor's message and id, becomes the VM's pending exception. Nothing unwinds the native
// stack: every caller tests the pending flag and returns.

#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

void VM::ThrowErrorOfType(const Error& error, const ClassTypeRecord& type) {
  const bool wasPending = IsExceptionPending();
  // The system domain first, then the library's registry, which enters the class it builds there.
  Value made;
  ClassTraits* errorClass = GetClassTraitsForType(type);
  InstanceTraits* instances = errorClass ? errorClass->GetInstanceTraits() : nullptr;
  if (instances) {
    instances->MakeInstance(made);
    if (made.IsObject() && made.GetObject()) {
      Value args[2] = {Value(error.Message), Value(error.Id)};
      instances->RunConstructor(made.GetObject(), 2, args);
    }
  }
  if (!made.IsObject() || !made.GetObject()) {
    // Memory ran out while the error was made: the MemoryError that the refusal raised is what
    // happened. A MemoryError that cannot be made is the one kept for this; anything else without
    // its object is raised as its message, so that the failure is still reported.
    if (IsExceptionPending() && !wasPending) return;
    if (&type == &kMemoryErrorType && spareMemoryError_.IsObject()) {
      made.Assign(spareMemoryError_);
    } else {
      made.AssignString(error.Message);
    }
  }
  Throw(made);
}

void VM::ThrowError(const Error& error) { ThrowErrorOfType(error, kErrorType); }
void VM::ThrowArgumentError(const Error& error) { ThrowErrorOfType(error, kArgumentErrorType); }
void VM::ThrowEvalError(const Error& error) { ThrowErrorOfType(error, kEvalErrorType); }
void VM::ThrowRangeError(const Error& error) { ThrowErrorOfType(error, kRangeErrorType); }
void VM::ThrowReferenceError(const Error& error) { ThrowErrorOfType(error, kReferenceErrorType); }
void VM::ThrowSecurityError(const Error& error) { ThrowErrorOfType(error, kSecurityErrorType); }
void VM::ThrowTypeError(const Error& error) { ThrowErrorOfType(error, kTypeErrorType); }
void VM::ThrowURIError(const Error& error) { ThrowErrorOfType(error, kURIErrorType); }
void VM::ThrowVerifyError(const Error& error) { ThrowErrorOfType(error, kVerifyErrorType); }
void VM::ThrowMemoryError(const Error& error) { ThrowErrorOfType(error, kMemoryErrorType); }

void VM::RaiseMemoryError() {
  if (IsExceptionPending() || makingMemoryError_) return;
  makingMemoryError_ = 1;
  ThrowMemoryError(Error(*this, 1000));
  makingMemoryError_ = 0;
}

}  // namespace Calyxa::Orl::AS3
