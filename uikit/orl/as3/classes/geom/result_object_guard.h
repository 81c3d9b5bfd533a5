#pragma once
// The thunk side of natives that take one String argument and hand out a new object: the guard
// holds the argument's string for the length of the call and, when it ends without a pending
// exception, stores the object the native made into the result.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

class ResultObjectGuard {
 public:
  // A null argument stands as the machine's empty string.
  ResultObjectGuard(VM& vm, Value& result, const Value& argument)
      : vm_(vm),
        result_(result),
        node_(argument.IsString() && !argument.IsNullString() ? argument.GetStringNode()
                                                               : vm.GetBuiltin(BuiltinStrings::Str_Empty).GetNode()) {
    node_->AddRef();
  }
  ~ResultObjectGuard() {
    node_->Release();
    if (!vm_.IsExceptionPending() && object_) result_.AssignObject(object_.Get());
  }
  ResultObjectGuard(const ResultObjectGuard&) = delete;
  ResultObjectGuard& operator=(const ResultObjectGuard&) = delete;

  ASStringNode* GetArgument() const { return node_; }
  // The native's object, with the guard's own reference.
  GcPtr<Object>& Made() { return object_; }

 private:
  VM& vm_;
  Value& result_;
  GcPtr<Object> object_;
  ASStringNode* node_;
};

}  // namespace Calyxa::Orl::AS3
