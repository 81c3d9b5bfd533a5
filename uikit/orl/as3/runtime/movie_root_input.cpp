#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

namespace {

void Deliver(DisplayObject* object, uint32_t kind, uint32_t mouse) {
  if (!object || !(object->GetFlags() & DisplayObject::Flag_Interactive)) return;
  EventId event;
  event.Id = kind;
  event.Controller = uint8_t(mouse);
  static_cast<InteractiveObject*>(object)->DeliverMouseEvent(event);
}

}  // namespace

void MovieRoot::ProcessMouse(uint32_t mouse, const InputRecord& record, MouseState* state) {
  constexpr uint32_t kReleaseOutside = 0x1000;
  if (!state || record.RecordKind != InputRecord::Kind_Mouse) return;
  if (!((state->Buttons ^ state->PreviousButtons) & 1)) return;
  if (state->Buttons & 1) {
    DisplayObject* target = state->GetTarget();
    state->GetTracked().Set(target);
    if (target) target->AddRef();
    Deliver(target, EventId::Event_MouseDown, mouse);
    if (target) target->Release();
    return;
  }
  DisplayObject* tracked = state->GetTracked().Get();
  const bool inside = tracked == state->GetTarget();
  state->GetTracked().Clear();
  if (!tracked) return;
  tracked->AddRef();
  Deliver(tracked, inside ? EventId::Event_MouseUp : kReleaseOutside, mouse);
  tracked->Release();
}

void MovieRoot::ProcessRollOver(uint32_t mouse, MouseState* state) {
  if (!state || !state->TargetChanged()) return;
  // The objects may go while they hear of it.
  DisplayObject* before = state->GetPreviousTarget();
  DisplayObject* now = state->GetTarget();
  if (before) before->AddRef();
  if (now) now->AddRef();
  Deliver(before, EventId::Event_RollOut, mouse);
  Deliver(now, EventId::Event_RollOver, mouse);
  if (now) now->Release();
  if (before) before->Release();
}

void MovieRoot::SetFocusTo(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind) {
  if (movie_) movie_->ApplyFocusChange(from, to, controller, kind);
}

bool MovieRoot::TakesMouseInput(DisplayObject* object) {
  if (!object || !(object->GetFlags() & DisplayObject::Flag_Interactive)) return false;
  return !(static_cast<InteractiveObject*>(object)->GetInteractiveFlags() & InteractiveObject::IFlag_MouseOff);
}

}  // namespace Calyxa::Orl::AS3
