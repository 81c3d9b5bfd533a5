#pragma once
// The members of Array instances that the kit has so far: the length accessors, push and join (in
// the public and the AS3 namespaces), and the prototype's toString and toLocaleString.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

// The largest text join makes; a longer one raises MemoryError 1000 instead of growing without
// bound (an array of 4294967295 holes would otherwise ask for gigabytes of separators).
inline constexpr size_t kMaxJoinBytes = size_t(1) << 28;

inline constexpr size_t kArrayMethodCount = 6;
extern const MethodThunkEntry kArrayMethods[kArrayMethodCount];
extern const MethodThunkEntry kArrayPrototype[2];

}  // namespace Calyxa::Orl::AS3
