// What a button asks of the movie's mouse and focus state.

#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl {

uint32_t ButtonDisplayObject::GetMouseButtons(uint32_t controller, bool previous) const {
  MovieImpl* movie = GetMovieImpl();
  const MouseState* mouse = movie ? movie->GetMouse(controller) : nullptr;
  if (!mouse) return 0;
  return previous ? mouse->PreviousButtons : mouse->Buttons;
}

bool ButtonDisplayObject::HasKeyboardFocus(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  return movie && movie->GetFocusedObject(controller) == this;
}

bool ButtonDisplayObject::IsFocusRectShown(uint32_t controller) const {
  MovieImpl* movie = GetMovieImpl();
  return movie && movie->IsFocusRectShown(controller);
}

int32_t ButtonDisplayObject::GetFocusMode() const {
  MovieImpl* movie = GetMovieImpl();
  return movie ? movie->GetFlagField(MovieImpl::Flag_FieldFocusRectMode) : 0;
}

// Buttons stop the Tab key unless a script said otherwise.
bool ButtonDisplayObject::TakesTabFocus() const {
  const uint32_t f = GetInteractiveFlags();
  return (f & IFlag_TabEnabledSet) ? (f & IFlag_TabEnabledValue) != 0 : true;
}

}  // namespace Calyxa::Orl
