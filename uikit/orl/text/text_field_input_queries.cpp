// What a text field asks of the movie's mouse and focus state. The movie keeps no per-mouse
// button bits, engaged objects or keyboard focus yet, so these answer from what it does keep:
// the mouse is engaged with the field when it lies over it, no button is held, and the focus
// is the field's own record of the controller that gave it focus. The movie's input state
// answers them once it keeps them.

#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/text/text_field.h"

namespace Calyxa::Orl {

uint32_t TextField::GetMouseButtons(uint32_t controller) const {
  (void)controller;
  return 0;
}

DisplayObject* TextField::GetMouseEngaged(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  if (!movie) return nullptr;
  float x = 0, y = 0, lx = 0, ly = 0;
  movie->GetMousePosition(controller, &x, &y);
  if (!GlobalToLocal(x, y, &lx, &ly) || !HitTestLocalPoint(lx, ly, 0)) return nullptr;
  return const_cast<TextField*>(this);
}

bool TextField::HasKeyboardFocus(uint32_t controller) const { return focusController_ == int32_t(controller); }

void TextField::SetMouseCursor(uint32_t controller, int32_t cursor) { (void)controller, (void)cursor; }

// Without a script companion every character is let in.
bool TextField::AllowsTextInput(uint32_t character, uint32_t controller) const {
  (void)character, (void)controller;
  return true;
}

}  // namespace Calyxa::Orl
