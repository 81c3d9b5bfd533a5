#pragma once
// The script companion of a display object: the object's ActionScript side, embedded in the
// display object's own block and found through the object's companion offset. The display
// object hands it its destruction, its events, its load and unload and the questions about its
// path; the script runtime's display classes implement it.

#include "uikit/kernel/kit_string.h"

namespace Calyxa::Orl {
struct EventId;
}

namespace Calyxa::Orl::AS3 {

class Object;

class ScriptPart {
 public:
  ScriptPart() = default;
  ScriptPart(const ScriptPart&) = delete;
  ScriptPart& operator=(const ScriptPart&) = delete;

  // Runs the companion's destructor in place (its memory is the display object's).
  virtual void Destroy() = 0;
  // Appends the object's dotted path ("root.menu.button").
  virtual void AppendPath(String* path) = 0;
  virtual bool OnEvent(const EventId& event) = 0;
  virtual void OnLoaded() = 0;
  virtual void OnUnloaded() = 0;
  // The object's ActionScript object, or null while it has none.
  virtual Object* GetAS3Object() const { return nullptr; }
  // The loaderInfo of that object (the root of a loaded movie has one), or null.
  virtual Object* GetLoaderInfo() const { return nullptr; }
  // The display list is about to take the object out (`done`: its own unloading finished).
  // Answers `done`; a companion whose instance listens for the removal events queues them and
  // marks the object's removal pending (depth -2): the list then keeps the object until the
  // queued event completes the removal.
  virtual bool DeferRemoval(bool done) { return done; }
  // The object leaves its parent's timeline: the parent's instance forgets the property that
  // named it, and the companion holds its instance without a count.
  virtual void ReleaseInstance() {}

 protected:
  ~ScriptPart() = default;
};

}  // namespace Calyxa::Orl::AS3
