// Raising script errors: an instance of the error class named by a type record, made with the
// descriptor's message and id, becomes the VM's pending exception. Nothing unwinds the native
// stack: every caller tests the pending flag and returns.

#include "uikit/kernel/msg_format.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

VM::Error::Error(VM& vm, int32_t id) : Id(id), Message(vm.GetBuiltin(0)) {
  char text[32];
  MsgFormat format(MsgSink(text, sizeof(text)));
  format.Parse("Error #{0}");
  format.AddIntArgument(id);
  format.Finish();
  Message = vm.MakeString(text);
}

void VM::Throw(const Value& value) {
  exception_.Assign(value);
  exceptionPending_ = 1;
}

void VM::ClearException() {
  exceptionPending_ = 0;
  exception_.SetUndefined();
}

void VM::ThrowErrorOfType(const Error& error, const ClassTypeRecord& type) {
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
  // Without its class the error is raised as its message, so the failure is still reported.
  if (!made.IsObject() || !made.GetObject()) made.AssignString(error.Message);
  Throw(made);
}

void VM::ThrowError(const Error& error) { ThrowErrorOfType(error, kErrorType); }
void VM::ThrowArgumentError(const Error& error) { ThrowErrorOfType(error, kArgumentErrorType); }
void VM::ThrowRangeError(const Error& error) { ThrowErrorOfType(error, kRangeErrorType); }
void VM::ThrowReferenceError(const Error& error) { ThrowErrorOfType(error, kReferenceErrorType); }
void VM::ThrowTypeError(const Error& error) { ThrowErrorOfType(error, kTypeErrorType); }
void VM::ThrowVerifyError(const Error& error) { ThrowErrorOfType(error, kVerifyErrorType); }
void VM::ThrowMemoryError(const Error& error) { ThrowErrorOfType(error, kMemoryErrorType); }

bool VM::ThrowNullOrUndefinedError(const Value& value) {
  if (value.IsUndefined()) {
    ThrowTypeError(Error(*this, 1010));
    return true;
  }
  if (value.IsNullObject() || value.IsNullString()) {
    ThrowTypeError(Error(*this, 1009));
    return true;
  }
  return false;
}

}  // namespace Calyxa::Orl::AS3
