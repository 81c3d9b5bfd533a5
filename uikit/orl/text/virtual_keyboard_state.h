#pragma once
// The host's on-screen keyboard (state 9): shown while a text field that takes typing has the
// focus, hidden when it loses it. What the host does with the requests is its own affair.

#include "uikit/kernel/render_matrix.h"
#include "uikit/kernel/state_bag.h"

namespace Calyxa::Orl {

class VirtualKeyboardState : public State {
 public:
  VirtualKeyboardState() : State(State_VirtualKeyboard) {}

  // The field's rectangle in stage pixels, and whether it takes several lines.
  virtual void ShowKeyboard(bool multiline, const Render::RectF& pixels) = 0;
  virtual void HideKeyboard() = 0;
};

}  // namespace Calyxa::Orl
