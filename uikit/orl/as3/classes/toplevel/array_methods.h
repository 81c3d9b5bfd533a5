#pragma once
// The members of Array instances: the length accessors and the twenty methods (each in the public
// and the AS3 namespaces), and the prototype's toString and toLocaleString. sort and sortOn live in
// array_sort.*.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

class ArrayInstance;
class Value;
class VM;

// The largest text join makes; a longer one raises MemoryError 1000 instead of growing without
// bound (an array of 4294967295 holes would otherwise ask for gigabytes of separators).
inline constexpr size_t kMaxJoinBytes = size_t(1) << 28;

inline constexpr size_t kArrayMethodCount = 42;
extern const MethodThunkEntry kArrayMethods[kArrayMethodCount];
extern const MethodThunkEntry kArrayPrototype[2];

// The Array a method runs on; TypeError 1034 and null for any other this.
ArrayInstance* ArrayReceiver(VM& vm, const Value& thisValue);
// Undefined, null and the null string: what stands for "no callback", "no compare function" and
// "no element text".
bool IsNoValue(const Value& v);
// The values of the function kinds (function objects are objects).
bool IsFunctionValue(const Value& v);

// A new empty array of the receiver's own instance traits (a subclass's instance for a subclass),
// made without running any constructor; null with MemoryError 1000 pending when memory is short.
ArrayInstance* NewArrayLike(VM& vm, ArrayInstance& receiver, Value& holder);

}  // namespace Calyxa::Orl::AS3
