#pragma once
// Arguments that several library functions take as not given.

#include "uikit/orl/as3/vm/value.h"

namespace Calyxa::Orl::AS3 {

// Undefined, the null object or the null String.
inline bool IsNullOrUndefined(const Value& v) { return v.IsUndefined() || v.IsNullObject() || v.IsNullString(); }

}  // namespace Calyxa::Orl::AS3
