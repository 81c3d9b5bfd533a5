#pragma once
// The members of the typed vectors: the length and fixed accessors, the text methods, the
// callback walks, growth and shrinking at both ends, splice, concat, slice, reverse, sort and the
// searches. The five element kinds publish tables of one shape; the natives that only read
// elements serve all five through the element interface.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

class Value;
class VectorBase;
class VM;

// The length and fixed accessors, then the 19 methods, each in the public and the AS3 namespace.
inline constexpr size_t kVectorMethodCount = 4 + 19 * 2;
extern const MethodThunkEntry kIntVectorMethods[kVectorMethodCount];
extern const MethodThunkEntry kUIntVectorMethods[kVectorMethodCount];
extern const MethodThunkEntry kNumberVectorMethods[kVectorMethodCount];
extern const MethodThunkEntry kStringVectorMethods[kVectorMethodCount];
extern const MethodThunkEntry kObjectVectorMethods[kVectorMethodCount];

// A new empty, unfixed vector of the receiver's own class into holder; null with MemoryError 1000
// pending when memory is short.
VectorBase* NewVectorLike(VM& vm, VectorBase& receiver, Value& holder);

}  // namespace Calyxa::Orl::AS3
