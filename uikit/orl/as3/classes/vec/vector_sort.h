#pragma once
// The sort of the typed vectors: by a compare function, by numeric order or by String order, with
// the uniqueness check and the sorted copy; the quicksort and the String order are Array's.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

class Value;
class VM;

// The native of one element kind (IntElement, UIntElement, NumberElement, StringElement,
// ObjectElement).
template <typename E>
void VectorSort(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);

}  // namespace Calyxa::Orl::AS3
