// The mouse update: what one mouse's new state means for the objects under it, as movie-layer
// events that the companions turn into script events.

#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr int kMaxAncestors = ScriptCompanion::kMaxAncestors;
// Two releases at most this far apart (ms), at one pixel, make a double click.
constexpr uint64_t kDoubleClickMs = 300;

InteractiveScriptPart* InteractivePartOf(DisplayObject* object) {
  if (!object || !(object->GetFlags() & DisplayObject::Flag_Interactive)) return nullptr;
  return dynamic_cast<InteractiveScriptPart*>(ScriptCompanion::Of(object));
}

bool IsGone(DisplayObject* object) { return !object || (object->GetFlags() & DisplayObject::Flag_Unloaded); }

// Whether `candidate` is `object` or one of its ancestors.
bool IsSelfOrAncestor(const DisplayObject* candidate, const DisplayObject* object) {
  const DisplayObject* o = object;
  for (int steps = 0; o && steps < kMaxAncestors; ++steps, o = o->GetParent()) {
    if (o == candidate) return true;
  }
  return false;
}

// The counts a mouse that leaves or enters changes, and the value its event carries: the count
// after a leave (255 when it was 0 already), the count before an enter.
uint8_t Leave(uint8_t& count) {
  if (count == 0) return 255;
  return --count;
}
uint8_t Enter(uint8_t& count) {
  const uint8_t before = count;
  if (count != 255) ++count;
  return before;
}

// Hands a mouse's events to objects through the movie layer's entry (which ends in the
// companion's OnEvent), each object held meanwhile.
class Sender {
 public:
  explicit Sender(uint32_t mouse) : mouse_(mouse) {}
  void Send(DisplayObject* object, uint32_t id, uint8_t miceOver = 0, uint8_t button = 0, int8_t wheel = 0) {
    if (!object) return;
    EventId event;
    event.Id = id;
    event.Controller = uint8_t(mouse_);
    event.Button = button;
    event.MiceOver = miceOver;
    event.WheelDelta = wheel;
    object->AddRef();
    if (object->GetFlags() & DisplayObject::Flag_Interactive) {
      static_cast<InteractiveObject*>(object)->DeliverMouseEvent(event);
    } else {
      object->OnEvent(event);
    }
    object->Release();
  }

 private:
  uint32_t mouse_;
};

}  // namespace

void MovieRoot::UpdateMouse(uint32_t mouse, MouseState* state) {
  if (!state || mouse >= kMice || !movie_) return;
  MouseTrack& track = mice_[mouse];
  DisplayObject* top = state->GetTarget();
  DisplayObject* previous = track.lastTop.Get();
  if (IsGone(top)) top = nullptr;
  if (IsGone(previous)) previous = nullptr;
  DisplayObject* stage = GetStage();
  // Everything named here stays alive while the events run.
  if (top) top->AddRef();
  if (previous) previous->AddRef();
  if (stage) stage->AddRef();
  DisplayObject* target = top ? top : stage;
  const bool changed = top != previous;
  const uint32_t buttons = state->Buttons;
  const uint32_t before = state->PreviousButtons;
  Sender sender(mouse);
  auto inside = [state] { return (state->Flags & MouseState::Flag_Inside) != 0; };
  auto setInside = [state](bool on) {
    state->Flags = on ? uint8_t(state->Flags | MouseState::Flag_Inside) : uint8_t(state->Flags & ~MouseState::Flag_Inside);
  };

  // Drag out and over: the primary button was held.
  if (before & 1) {
    if (inside() && changed) {
      if (InteractiveScriptPart* part = InteractivePartOf(previous)) {
        sender.Send(previous, EventId::Event_DragOut, Leave(part->RollCount()));
      }
      setInside(false);
    } else if (!inside() && !changed) {
      if (InteractiveScriptPart* part = InteractivePartOf(top)) sender.Send(top, EventId::Event_DragOver, Enter(part->RollCount()));
      setInside(true);
    }
  }

  // Leaving: the entered objects that are not the new top or its ancestors, innermost first.
  if (changed) {
    size_t keep = track.entered.GetSize();
    while (keep > 0) {
      DisplayObject* entry = track.entered[keep - 1].Get();
      if (entry && top && IsSelfOrAncestor(entry, top)) break;
      if (InteractiveScriptPart* part = InteractivePartOf(entry)) {
        entry->AddRef();
        sender.Send(entry, EventId::Event_RollOut, Leave(part->RollCount()));
        entry->Release();
      }
      --keep;
    }
    track.entered.Resize(keep);
    if (InteractiveScriptPart* part = InteractivePartOf(previous)) {
      sender.Send(previous, EventId::Event_MouseOut, Leave(part->OverCount()));
    }
  }

  // Releases: button order; only the primary button without the extensions.
  auto* movieVM = vm_;
  const unsigned examined = movieVM && movieVM->IsExtensionsEnabled() ? kButtons : 1;
  const int32_t px = int32_t(state->X * 0.05f);
  const int32_t py = int32_t(state->Y * 0.05f);
  for (unsigned b = 0; b < examined; ++b) {
    const uint32_t bit = 1u << b;
    if (!((buttons ^ before) & bit) || !(before & bit)) continue;
    DisplayObject* pressed = state->GetPressed(b);
    if (pressed) pressed->AddRef();
    sender.Send(pressed, EventId::Event_ReleaseOutside, 0, uint8_t(b));
    sender.Send(target, EventId::Event_MouseUp, 0, uint8_t(b));
    if (inside()) {
      const uint64_t now = movie_->GetTimer();
      const bool samePlace = track.clickTime[b] != 0 && now <= track.clickTime[b] + kDoubleClickMs &&
                             track.clickX[b] == px && track.clickY[b] == py;
      InteractiveScriptPart* part = InteractivePartOf(target);
      const bool doubleClicks = part && part->IsDoubleClickEnabled();
      if (samePlace && doubleClicks) {
        sender.Send(target, EventId::Event_DoubleClick, 0, uint8_t(b));
        track.clickTime[b] = 0;
      } else if (target == pressed) {
        sender.Send(target, EventId::Event_Click, 0, uint8_t(b));
        // A time that matched for want of doubleClickEnabled starts no new pair.
        track.clickTime[b] = samePlace ? 0 : (now == 0 ? 1 : now);
      }
      track.clickX[b] = px;
      track.clickY[b] = py;
    }
    state->SetPressed(b, nullptr);
    if (pressed) pressed->Release();
  }

  // Wheel and move.
  if (state->WheelDelta != 0) sender.Send(target, EventId::Event_MouseWheel, 0, 0, int8_t(state->WheelDelta));
  if (state->Flags & MouseState::Flag_Moved) {
    sender.Send(target, EventId::Event_MouseMove);
    DisplayObject* pressed = state->GetPressed(0);
    if (pressed && pressed != target && pressed->GetType() == DisplayObject::Type_TextField &&
        (pressed->GetFlags() & DisplayObject::Flag_Interactive)) {
      EventId move;
      move.Id = EventId::Event_MouseMove;
      move.Controller = uint8_t(mouse);
      pressed->AddRef();
      static_cast<InteractiveObject*>(pressed)->PropagateEvent(move);
      pressed->Release();
    }
  }

  // Entering: the new top and its ancestors that are not entered yet, outermost first in the
  // chain, then the mouse is over the new top.
  if (changed && top) {
    bool entered = false;
    for (size_t i = 0; i < track.entered.GetSize() && !entered; ++i) entered = track.entered[i].Get() == top;
    if (!entered) {
      DisplayObject* last = track.entered.GetSize() ? track.entered[track.entered.GetSize() - 1].Get() : nullptr;
      const size_t base = track.entered.GetSize();
      DisplayObject* o = top;
      for (int steps = 0; o && o != stage && o != last && steps < kMaxAncestors; ++steps, o = o->GetParent()) {
        if (InteractiveScriptPart* part = InteractivePartOf(o)) {
          o->AddRef();
          sender.Send(o, EventId::Event_RollOver, Enter(part->RollCount()));
          if (track.entered.Resize(track.entered.GetSize() + 1)) {
            // Behind the entries that stay, outermost first: the new ones go in reverse.
            for (size_t j = track.entered.GetSize() - 1; j > base; --j) track.entered[j] = track.entered[j - 1];
            track.entered[base].Set(o);
          }
          o->Release();
        }
      }
    }
    if (InteractiveScriptPart* part = InteractivePartOf(top)) sender.Send(top, EventId::Event_MouseOver, Enter(part->OverCount()));
    setInside(true);
  } else if (changed) {
    track.entered.Clear();
  }

  // Presses.
  for (unsigned b = 0; b < examined; ++b) {
    const uint32_t bit = 1u << b;
    if (!((buttons ^ before) & bit) || (before & bit)) continue;
    sender.Send(target, EventId::Event_MouseDown, 0, uint8_t(b));
    state->SetPressed(b, target);
    setInside(true);
  }

  track.lastTop.Set(top);
  state->Flags &= uint8_t(~MouseState::Flag_Moved);
  state->WheelDelta = 0;
  if (stage) stage->Release();
  if (previous) previous->Release();
  if (top) top->Release();
}

}  // namespace Calyxa::Orl::AS3
