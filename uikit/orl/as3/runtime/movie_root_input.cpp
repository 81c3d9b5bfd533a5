/*
 * Routes host input to the movie. Focus changes go straight to the movie, and an analog gamepad
 * record becomes a GamePadAnalogEvent sent to the script object of the controller's focused
 * object, or of the stage when nothing has focus. A separate check tells whether a display object
 * accepts mouse input.
 */
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/script_part.h"

namespace Calyxa::Orl::AS3 {

void MovieRoot::SetFocusTo(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind) {
  if (movie_) movie_->ApplyFocusChange(from, to, controller, kind);
}

void MovieRoot::HandleHostRecord(const InputRecord& record) {
  if (record.RecordKind != InputRecord::Kind_Analog || !vm_ || !movie_) return;
  const InputRecord::AnalogFields& analog = record.AnalogData;
  // Records whose controller number is 16 or more are ignored before the focus lookup.
  if (analog.Controller >= 16) return;
  DisplayObject* target = movie_->GetFocusedObject(analog.Controller);
  if (!target) target = GetStage();
  ScriptPart* part = target ? target->GetScriptPart() : nullptr;
  Object* object = part ? part->GetAS3Object() : nullptr;
  if (!object) return;
  // The seven arguments are the event type, the flags true and false, the code, the controller and
  // the X and Y readings.
  HostValue args[7], made;
  args[0].SetString("gamePadAnalogChange");
  args[1].SetBoolean(true);
  args[2].SetBoolean(false);
  args[3].SetUInt(uint32_t(analog.Code));
  args[4].SetUInt(analog.Controller);
  args[5].SetNumber(analog.X);
  args[6].SetNumber(analog.Y);
  if (!CreateObject(&made, "calyxa.orl.GamePadAnalogEvent", args, 7)) return;
  Value event;
  ToValue(made, event);
  if (event.IsObject() && event.GetObject()) GetClassServices().Dispatch(object, event, target);
  // An exception left by the listeners is printed and cleared so it doesn't stay pending after
  // this call.
  if (vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
}

bool MovieRoot::TakesMouseInput(DisplayObject* object) {
  if (!object || !(object->GetFlags() & DisplayObject::Flag_Interactive)) return false;
  // Interactive objects take mouse input unless their mouse-off flag is set; non-interactive
  // objects and null never do.
  return !(static_cast<InteractiveObject*>(object)->GetInteractiveFlags() & InteractiveObject::IFlag_MouseOff);
}

}  // namespace Calyxa::Orl::AS3
