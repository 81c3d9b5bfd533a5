#pragma once
// The parent chain of a movie-layer display object as the dispatcher walks it: iteratively, and
// each ancestor once even when a broken tree made the chain loop back.

#include "uikit/orl/display/display_object.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

class EventDispatcherInstance;

// The script object of a display object, when it is a dispatcher; null otherwise.
EventDispatcherInstance* DispatcherOf(const DisplayObject* object);

// How many parents a walk up from the object may take before it would meet an object twice (the
// object itself included): the length of the chain, or, when it loops, the number of distinct
// objects after the object on the way round.
size_t CountDistinctAncestors(const DisplayObject* object);

// True when `test` holds for an ancestor of the object, asked in order from the parent up. One
// pass, for the queries asked before an event is built: a tortoise follows at half speed (Floyd's
// cycle finding), so a loop ends the walk once every distinct ancestor was asked; an object of the
// loop may then be asked twice, which changes no answer.
template <typename Test>
bool AnyAncestor(const DisplayObject* object, Test&& test) {
  const DisplayObject* slow = object;
  bool advance = false;
  for (const DisplayObject* p = object ? object->GetParent() : nullptr; p; p = p->GetParent()) {
    if (test(p)) return true;
    if (advance) slow = slow->GetParent();
    advance = !advance;
    if (p == slow) return false;
  }
  return false;
}

}  // namespace Calyxa::Orl::AS3
