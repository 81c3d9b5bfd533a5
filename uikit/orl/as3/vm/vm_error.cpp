// Numbered errors and the pending exception: the "Error #<id>" descriptor, the test for null and
// undefined operands, and the printing of an exception that nobody caught.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/kernel/msg_format.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <string>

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

namespace {

// An exception raised by the script code that printing runs (a getStackTrace or a toString that
// throws) is not printed in turn: it is dropped with one line, so that printing always ends.
bool DropSecondException(VM& vm) {
  if (!vm.IsExceptionPending()) return false;
  vm.ClearException();
  if (VMOutput* output = vm.GetOutput()) {
    output->Output(VMOutput::Kind_Error, "An exception raised while an uncaught exception was printed was dropped.");
  }
  return true;
}

// The text an uncaught exception prints: its getStackTrace text when that is not empty, else its
// string form. False when there is nothing to print.
bool ExceptionText(VM& vm, const Value& value, ASString& text) {
  const bool nullLike = value.IsUndefined() || value.IsNullObject() || value.IsNullString();
  if (!nullLike) {
    const Multiname name(vm.GetPublicNamespace(), Value(vm.MakeConstString("getStackTrace")));
    // A value without the method (a thrown string, a plain object) prints its string form; the
    // failed call is no second exception.
    PropRef method;
    PropRef::FindOnValue(method, vm, value, name, PropRef::Mode_MethodCall);
    Value trace;
    bool ok = false;
    if (method.IsFound()) vm.CallProperty(ok, name, value, trace, 0, nullptr);
    if (!ok) {
      DropSecondException(vm);
    } else if (!trace.ToString(text)) {
      DropSecondException(vm);
      return false;
    }
    // The errors' own trace is the text "null": no trace, and the string form says more.
    if (!text.IsEmpty() && text.GetNode() != vm.GetBuiltin(BuiltinStrings::Str_null).GetNode()) return true;
  }
  if (value.ToString(text)) return true;
  DropSecondException(vm);
  return false;
}

// The text of an error from what it holds, made outside the VM's heap: its class name, ": " and
// its message. Empty for other values.
std::string HeldErrorText(const Value& value) {
  const auto* error = value.IsObject() ? dynamic_cast<const ErrorInstance*>(value.GetObject()) : nullptr;
  if (!error) return {};
  std::string text = error->GetTraits()->GetName().ToCStr();
  if (ASStringNode* message = error->GetMessage()) {
    const ASString held(message);
    if (!held.IsEmpty()) text.append(": ").append(held.ToCStr());
  }
  return text;
}

}  // namespace

void VM::OutputException(const Value& exception) {
  // Printing runs script code, which tests the pending flag: an exception pending on entry waits
  // aside until the printing is done.
  Value aside;
  const bool wasPending = IsExceptionPending();
  if (wasPending) {
    aside.Swap(exception_);
    exceptionPending_ = 0;
  }
  const Value value(exception);
  // A MemoryError is printed from what it holds: its usual text, and any script code that
  // getStackTrace would run, need the memory that ran out.
  const auto* error = value.IsObject() ? dynamic_cast<const ErrorInstance*>(value.GetObject()) : nullptr;
  if (error && error->GetErrorID() == 1000) {
    if (output_) output_->Output(VMOutput::Kind_Error, HeldErrorText(value).c_str());
  } else {
    ASString text = GetBuiltin(0);
    if (ExceptionText(*this, value, text)) {
      if (output_) output_->Output(VMOutput::Kind_Error, text.ToCStr());
    } else if (error && output_) {
      // The usual text could not be made: the error still shows what it holds.
      output_->Output(VMOutput::Kind_Error, HeldErrorText(value).c_str());
    }
  }
  if (wasPending) {
    exception_.Swap(aside);
    exceptionPending_ = 1;
  }
}

void VM::OutputAndIgnoreException() {
  if (!IsExceptionPending()) return;
  Value exception;
  exception.Swap(exception_);
  exceptionPending_ = 0;
  OutputException(exception);
  // The printing leaves nothing pending; the value goes with this scope.
}

}  // namespace Calyxa::Orl::AS3
