#pragma once
// The receiver of a native method as its native instance class: TypeError 1034 (a type
// coercion failure) for any other value.

#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

template <typename T>
T* NativeThis(VM& vm, const Value& thisValue) {
  T* instance = thisValue.IsObject() && thisValue.GetObject() ? dynamic_cast<T*>(thisValue.GetObject()) : nullptr;
  if (!instance) vm.ThrowTypeError(VM::Error(vm, 1034));
  return instance;
}

// The argument as a String, or the empty string when it is missing; false with an exception
// pending when the conversion failed.
inline bool StringArgument(VM& vm, unsigned argc, const Value* argv, unsigned index, ASString& out) {
  out = vm.GetBuiltin(0);
  return index >= argc || argv[index].ToString(out);
}

}  // namespace Calyxa::Orl::AS3
