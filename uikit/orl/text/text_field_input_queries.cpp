// What a text field asks of the movie's mouse and focus state.

#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/text/text_field.h"

namespace Calyxa::Orl {

uint32_t TextField::GetMouseButtons(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  const MouseState* mouse = movie ? movie->GetMouse(controller) : nullptr;
  return mouse ? mouse->Buttons : 0;
}

// The object a press holds the mouse for, else the one under it.
DisplayObject* TextField::GetMouseEngaged(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  MouseState* mouse = movie ? movie->GetMouse(controller) : nullptr;
  if (!mouse) return nullptr;
  if (DisplayObject* tracked = mouse->GetTracked().Get()) return tracked;
  return mouse->GetTarget();
}

bool TextField::HasKeyboardFocus(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  return movie && movie->GetFocusedObject(controller) == this;
}

void TextField::SetMouseCursor(uint32_t controller, int32_t cursor) {
  if (MovieImpl* movie = GetMovieImpl()) movie->SetCursorType(controller, cursor);
}

// Without a script companion every character is let in.
bool TextField::AllowsTextInput(uint32_t character, uint32_t controller) const {
  (void)character, (void)controller;
  return true;
}

}  // namespace Calyxa::Orl
