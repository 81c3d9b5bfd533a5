// What a button asks of the movie's mouse and focus state. The movie keeps no per-mouse button
// bits or keyboard focus yet, so these answer as for a movie where no button is held and
// nothing has the focus; the movie's input state answers them once it keeps them.

#include "uikit/orl/display/button_display_object.h"

namespace Calyxa::Orl {

uint32_t ButtonDisplayObject::GetMouseButtons(uint32_t controller, bool previous) const {
  (void)controller, (void)previous;
  return 0;
}

bool ButtonDisplayObject::HasKeyboardFocus(uint32_t controller) const {
  (void)controller;
  return false;
}

bool ButtonDisplayObject::IsFocusRectShown(uint32_t controller) const {
  (void)controller;
  return false;
}

int32_t ButtonDisplayObject::GetFocusMode() const { return 0; }

// Buttons stop the Tab key unless a script said otherwise.
bool ButtonDisplayObject::TakesTabFocus() const {
  const uint32_t f = GetInteractiveFlags();
  return (f & IFlag_TabEnabledSet) ? (f & IFlag_TabEnabledValue) != 0 : true;
}

}  // namespace Calyxa::Orl
