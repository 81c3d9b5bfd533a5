#include "uikit/orl/as3/classes/events/display_chain.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/script_part.h"

#include <typeinfo>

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

// The answer depends only on
// the object's most derived class, and a dispatch or a query up the chain asks it of the same few
// classes again and again: the last classes found to be dispatchers are remembered by their
// type_info (which lives as long as the program), and only a class not among them pays for the
// walk of dynamic_cast. A class that has two type_info objects only misses the cache.
EventDispatcherInstance* DispatcherOf(const DisplayObject* object) {
  ScriptPart* part = object->GetScriptPart();
  Object* script = part ? part->GetAS3Object() : nullptr;
  if (!script) return nullptr;
  constexpr size_t kKnown = 4;
  static thread_local const std::type_info* known[kKnown] = {};
  static thread_local size_t next = 0;
  const std::type_info* type = &typeid(*script);
  for (const std::type_info* k : known) {
    if (k == type) return static_cast<EventDispatcherInstance*>(script);
  }
  auto* dispatcher = dynamic_cast<EventDispatcherInstance*>(script);
  if (dispatcher) {
    known[next] = type;
    next = (next + 1) % kKnown;
  }
  return dispatcher;
}

}  // namespace Calyxa::Orl::AS3
