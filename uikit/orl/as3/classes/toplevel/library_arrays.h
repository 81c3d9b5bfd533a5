#pragma once
// The growable arrays the class library keeps its variable-size data in. All are the kit's
// growable array (growth to n + n/4 past the capacity, shrinking to n below half of it, capacities
// in multiples of 4); they differ in what they own.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"

namespace Calyxa::Orl::AS3 {

// Eight-byte elements (pointers, doubles) that the array does not own.
template <typename T, ContainerHeap Where = ContainerHeap::Global>
using HeapArray = ArrayBuf<T, Where>;

// Counted pointers to collected objects; an entry with its low bit set holds no reference and is
// skipped when the array shrinks or goes.
template <typename T, ContainerHeap Where = ContainerHeap::Owner>
using GcPtrArray = ArrayBuf<GcPtr<T>, Where>;

// Values, one reference each.
using Array32 = ValueArray;

}  // namespace Calyxa::Orl::AS3
