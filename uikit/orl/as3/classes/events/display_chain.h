#pragma once
// The parent chain of a movie-layer display object as the dispatcher walks it: iteratively, and
// each ancestor once even when a broken tree made the chain loop back.

#include <cstddef>

namespace Calyxa::Orl {
class DisplayObject;
}

namespace Calyxa::Orl::AS3 {

// How many parents a walk up from the object may take before it would meet an object twice (the
// object itself included): the length of the chain, or, when it loops, the number of distinct
// objects after the object on the way round.
size_t CountDistinctAncestors(const DisplayObject* object);

}  // namespace Calyxa::Orl::AS3
