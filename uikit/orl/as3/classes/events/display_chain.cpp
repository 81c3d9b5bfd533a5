#include "uikit/orl/as3/classes/events/display_chain.h"

#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl::AS3 {

namespace {

const DisplayObject* Up(const DisplayObject* object) { return object ? object->GetParent() : nullptr; }

}  // namespace

size_t CountDistinctAncestors(const DisplayObject* object) {
  if (!object) return 0;
  // Floyd's cycle finding over the sequence object, parent, grandparent ...: no extra memory, and
  // linear in the length of the chain.
  const DisplayObject* slow = Up(object);
  const DisplayObject* fast = Up(Up(object));
  while (fast && slow != fast) {
    slow = Up(slow);
    fast = Up(Up(fast));
  }
  if (!fast) {
    size_t count = 0;
    for (const DisplayObject* p = object->GetParent(); p; p = p->GetParent()) ++count;
    return count;
  }
  // A loop: mu objects lead to it, lambda make it up; the walk meets mu + lambda distinct
  // objects, the first of them the object itself.
  size_t mu = 0;
  slow = object;
  while (slow != fast) {
    slow = Up(slow);
    fast = Up(fast);
    ++mu;
  }
  size_t lambda = 1;
  for (const DisplayObject* p = Up(slow); p != slow; p = Up(p)) ++lambda;
  return mu + lambda - 1;
}

}  // namespace Calyxa::Orl::AS3
