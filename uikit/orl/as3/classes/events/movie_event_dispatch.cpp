// The movie layer's events as script events: a mouse id becomes a MouseEvent with the pointer's
// position and buttons, a stage or device id a plain Event.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/orl/event_ex_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

namespace {

struct MovieType {
  uint32_t id;
  unsigned text;
  bool bubbles;
  bool mouse;
};
constexpr MovieType kMovieTypes[] = {
    {EventId::Event_MouseMove, BuiltinStrings::Str_mouseMove, true, true},
    {EventId::Event_MouseDown, BuiltinStrings::Str_mouseDown, true, true},
    {EventId::Event_MouseUp, BuiltinStrings::Str_mouseUp, true, true},
    {EventId::Event_RollOver, BuiltinStrings::Str_rollOver, false, true},
    {EventId::Event_RollOut, BuiltinStrings::Str_rollOut, false, true},
    {EventId::Event_MouseOver, BuiltinStrings::Str_mouseOver, true, true},
    {EventId::Event_MouseOut, BuiltinStrings::Str_mouseOut, true, true},
    {EventId::Event_Click, BuiltinStrings::Str_click, true, true},
    {EventId::Event_DoubleClick, BuiltinStrings::Str_doubleClick, true, true},
    {EventId::Event_MouseWheel, BuiltinStrings::Str_mouseWheel, true, true},
    {EventId::Event_Activate, BuiltinStrings::Str_activate, false, false},
    {EventId::Event_Deactivate, BuiltinStrings::Str_deactivate, false, false},
    {EventId::Event_Render, BuiltinStrings::Str_render, false, false},
    {EventId::Event_Resize, BuiltinStrings::Str_resize, false, false},
    {EventId::Event_GamePadAnalogChange, BuiltinStrings::Str_gamePadAnalogChange, false, false},
};

// The pointer's fields of a mouse event: the position in the target's space and on the stage
// (twips to pixels), the first button and the wheel.
void FillMouseFields(MouseEventInstance& made, const EventId& movieEvent, DisplayObject* object) {
  const uint32_t controller = movieEvent.Controller;
  if (object) {
    made.LocalX = object->GetMouseX(controller);
    made.LocalY = object->GetMouseY(controller);
  }
  MovieImpl* movie = object ? object->GetMovieImpl() : nullptr;
  float x = 0, y = 0;
  uint32_t buttons = 0;
  if (movie && controller < MovieImpl::kMaxMice) {
    movie->GetMousePosition(controller, &x, &y);
    if (MouseState* state = movie->GetMouse(controller)) buttons = state->Buttons;
  }
  made.StageX = x * 0.05;
  made.StageY = y * 0.05;
  made.ButtonDown = (buttons & 1) != 0;
  made.Delta = movieEvent.WheelDelta;
}

}  // namespace

bool EventDispatcherInstance::DispatchMovieEvent(const EventId& movieEvent, DisplayObject* object) {
  for (const MovieType& kind : kMovieTypes) {
    if (kind.id != movieEvent.Id) continue;
    VM& vm = GetVM();
    ASStringNode* type = vm.GetBuiltins().Get(kind.text);
    // Nobody would hear it: no event object is made.
    if (!WillTrigger(type)) return true;
    GcPtr<EventInstance> event;
    // While the extensions switch is on, mouse events carry the mouse, button and nesting indexes.
    if (!MakeLibraryEvent(vm, kind.mouse ? MouseEventTypeFor(vm) : kEventType, type, kind.bubbles, false, event)) {
      if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
      return true;
    }
    if (kind.mouse) {
      FillMouseFields(static_cast<MouseEventInstance&>(*event), movieEvent, object);
      const uint32_t over = movieEvent.MiceOver;
      SetMouseEventIndexes(event.Get(), movieEvent.Controller, movieEvent.Button, over > 0 && over != 255 ? over - 1 : 0);
    }
    return Dispatch(event.Get(), object);
  }
  return true;
}

}  // namespace Calyxa::Orl::AS3
