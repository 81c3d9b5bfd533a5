#pragma once
// The input-method manager a host installs (state 27): it composes text for the focused text
// field, so it hears which movie is active, takes its own events whole, may end a composition on
// a mouse press, and may redirect a focus change.

#include "uikit/orl/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class DisplayObject;
class MovieImpl;
struct InputEvent;

class InputMethodState : public State {
 public:
  InputMethodState() : State(State_InputMethod) {}

  // The movie that has the window focus, or null when it lost it.
  virtual void SetActiveMovie(MovieImpl* movie) { (void)movie; }
  virtual bool IsActiveMovie(const MovieImpl* movie) const { return (void)movie, false; }
  // An input-method event: what HandleEvent answers for it.
  virtual uint32_t HandleEvent(MovieImpl* movie, const InputEvent& event) { return (void)movie, (void)event, 0; }
  // A press of `buttons` over `target` while the movie is active.
  virtual void OnMousePress(MovieImpl* movie, uint32_t buttons, DisplayObject* target) {
    (void)movie, (void)buttons, (void)target;
  }
  // Whether ReplaceFocus takes part in focus changes.
  virtual bool HasFocusHandler() const { return false; }
  // The object that gets the focus instead of `next` (which it answers when it has no say).
  virtual DisplayObject* ReplaceFocus(MovieImpl* movie, DisplayObject* current, DisplayObject* next,
                                      DisplayObject* source) {
    return (void)movie, (void)current, (void)source, next;
  }
};

}  // namespace Calyxa::Orl
