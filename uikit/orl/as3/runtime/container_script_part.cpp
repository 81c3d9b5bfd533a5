// The container companion: children added, moved and removed by scripts, the timeline's
// placements with their instances and name bindings, events passed down the subtree, and the
// labels of sprites in button mode.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

// Casts the owner without a check, so it holds only where the owner is a DisplayObjContainer.
DisplayObjContainer* ContainerScriptPart::GetContainer() const { return static_cast<DisplayObjContainer*>(GetOwner()); }

// Ignores null and non-interactive children; the IsInAdvanceList check keeps repeated calls from
// linking a child twice, and the order is refreshed on every call.
void ContainerScriptPart::LinkForAdvance(DisplayObject* child) {
  if (!child || !(child->GetFlags() & DisplayObject::Flag_Interactive)) return;
  auto* io = static_cast<InteractiveObject*>(child);
  if (MovieRoot* root = child->GetMovieRoot()) root->MarkFramePhaseWork();
  if (!io->IsInAdvanceList()) io->LinkIntoAdvanceList();
  io->UpdateOrderedAdvance();
}

// ---------------------------------------------------------------------------------------------
// Children

bool ContainerScriptPart::AddChild(DisplayObject* child) {
  DisplayObjContainer* container = GetContainer();
  // Appends at the end; a child already here occupies a slot of its own, so the index is count-1.
  // Example: with 3 children, a new child goes to index 3 and an existing one to index 2, the last
  // place.
  return AddChildAt(child, int64_t(container->GetChildCount()) - (child && child->GetParent() == container ? 1 : 0));
}

bool ContainerScriptPart::AddChildAt(DisplayObject* child, int64_t index) {
  DisplayObjContainer* container = GetContainer();
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  if (!child || !container) return false;
  // The container itself, or one of its ancestors, would close a loop in the parent chain.
  const DisplayObject* up = container;
  // The walk stops after kMaxAncestors steps or at the root.
  for (int steps = 0; up && steps < kMaxAncestors; ++steps, up = up->GetParent()) {
    if (up == child) {
      // 2024: the container itself; 2150: one of its ancestors.
      if (vm) vm->ThrowArgumentError(VM::Error(*vm, up == container ? 2024 : 2150));
      return false;
    }
  }
  DisplayList& list = container->GetDisplayList();
  // Keeps the child alive across the removal from its old parent, whose reference is released
  // below; every exit balances this with a Release.
  child->AddRef();
  if (child->GetParent() == container) {
    // Already a child: only its place changes.
    const int64_t at = list.FindDisplayIndex(child);
    const size_t count = list.GetCount();
    // Clamps to the occupied range: with 3 children, index 10 becomes 2 and -4 becomes 0.
    const size_t to = index < 0 ? 0 : size_t(index) >= count ? count - 1 : size_t(index);
    if (at >= 0 && size_t(at) != to) {
      list.RemoveAt(container, size_t(at));
      list.InsertByScript(container, to, child);
      // A move by script takes the child off the timeline's control, so the timeline no longer
      // places it by depth.
      child->SetTimelineControlled(false);
      child->SetDepth(-1);
      child->SetCreateFrame(0);
    }
    child->Release();
    return true;
  }
  if (DisplayObject* parent = child->GetParent()) {
    if (ScriptCompanion* parentPart = ScriptCompanion::Of(parent)) {
      // The removal hands back a reference of its own.
      if (ContainerScriptPart* from = parentPart->AsContainerPart()) {
        if (DisplayObject* removed = from->RemoveChild(child)) removed->Release();
      }
    }
  }
  const size_t count = list.GetCount();
  // Clamps to 0..count; count itself appends.
  const size_t at = index < 0 ? 0 : size_t(index) > count ? count : size_t(index);
  if (!list.InsertByScript(container, at, child)) {
    child->Release();
    if (vm) vm->RaiseMemoryError();
    return false;
  }
  // Either unload flag means the child was unloaded before; both are cleared and OnLoaded runs
  // again.
  const bool wasRemoved = (child->GetFlags() & (DisplayObject::Flag_Unloaded | DisplayObject::Flag_UnloadEventSent)) != 0;
  child->SetFlags(DisplayObject::Flag_Unloaded | DisplayObject::Flag_UnloadEventSent, false);
  child->SetDepth(-1);
  child->SetParent(container);
  if (wasRemoved) child->OnLoaded();
  if (child->GetFlags() & DisplayObject::Flag_Interactive) {
    if (MovieImpl* movie = container->GetMovieImpl()) movie->RequestAdvanceListRebuild();
    LinkForAdvance(child);
  }
  // Passes false, whereas the timeline placement path passes true.
  if (ScriptCompanion* part = ScriptCompanion::Of(child)) part->OnAdded(false);
  if (child->GetFlags() & DisplayObject::Flag_Scale9) container->PropagateScale9Grid();
  child->Release();
  return true;
}

// Returns the child with a reference the caller must release, or null when the child is not in
// this container's list.
DisplayObject* ContainerScriptPart::RemoveChild(DisplayObject* child) {
  DisplayObjContainer* container = GetContainer();
  if (!container || !child || child->GetParent() != container) return nullptr;
  DisplayList& list = container->GetDisplayList();
  if (list.FindDisplayIndex(child) < 0) return nullptr;
  child->AddRef();
  // Removal listeners run while the child is still in the list.
  if (ScriptCompanion* part = ScriptCompanion::Of(child)) part->OnRemoved(false);
  // The listeners may have moved the child themselves.
  const int64_t at = list.FindDisplayIndex(child);
  if (at >= 0) {
    if (child->GetClipDepth() != 0) child->SetClipDepth(0);
    list.RemoveAt(container, size_t(at));
    child->SetParent(nullptr);
    // Drags of the child are released only when it actually left the list.
    if (MovieImpl* movie = container->GetMovieImpl()) movie->ReleaseDragsOf(child);
  }
  if (child->GetFlags2() & DisplayObject::Flag2_NameFixed) {
    // Placed by the timeline no more: the timeline forgets it.
    child->SetFlags2(DisplayObject::Flag2_NameFixed, false);
    child->SetTimelineControlled(false);
    child->SetDepth(-1);
    child->SetCreateFrame(0);
    if (ScriptCompanion* part = ScriptCompanion::Of(child)) part->KeepInstanceUncounted();
  }
  child->SetFlags2(DisplayObject::Flag2_TimelinePlaced, false);
  // The caller's reference.
  return child;
}

void ContainerScriptPart::ReleaseInstance() {
  // Containers other than sprites unload all their children first when their depth is -1 or
  // higher.
  if (kind_ != Kind_Sprite && GetOwner()->GetDepth() >= -1) GetContainer()->GetDisplayList().UnloadAll(GetContainer());
  ScriptCompanion::ReleaseInstance();
}

// Dispatches on this object first, then on each child with a companion, in list order, only when
// `recurse` is set.
void ContainerScriptPart::DispatchToSubtree(const Value& event, bool recurse) {
  ScriptCompanion::DispatchToSubtree(event, recurse);
  if (!recurse) return;
  DisplayObjContainer* container = GetContainer();
  DisplayList& list = container->GetDisplayList();
  for (size_t i = 0; i < list.GetCount(); ++i) {
    DisplayObject* child = list.GetDisplayObject(i);
    ScriptCompanion* part = ScriptCompanion::Of(child);
    if (!part) continue;
    child->AddRef();
    // The change count snapshot shows whether the child's listeners altered this list.
    const uint16_t changes = list.GetChangeCount();
    part->DispatchToSubtree(event, true);
    if (list.GetChangeCount() != changes) {
      // Listeners changed the list: go on after the child's new place, or stop when it left.
      const int64_t at = list.FindDisplayIndex(child);
      if (at < 0) {
        child->Release();
        return;
      }
      // The loop's ++i then resumes just after the child's new place.
      i = size_t(at);
    }
    child->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Button mode

bool ContainerScriptPart::OnButtonModeEvent(const EventId& event, bool* handled) {
  *handled = false;
  // Only sprites in button mode react; others leave the event to the interactive handling.
  if (kind_ != Kind_Sprite || !IsButtonMode()) return false;
  auto* sprite = static_cast<Sprite*>(GetOwner());
  int32_t frame = 0;
  // `frame` is a shared sink; only whether each label exists matters.
  const bool hasUp = sprite->GetLabeledFrame("_up", &frame);
  const bool hasOver = sprite->GetLabeledFrame("_over", &frame);
  const bool hasDown = sprite->GetLabeledFrame("_down", &frame);
  // Jumps only to labels the sprite has.
  auto go = [&](const char* label, bool has) {
    if (has) sprite->GotoLabeledFrame(label, 0);
  };
  if (hasUp || hasOver || hasDown) {
    const bool menu = (sprite->GetInteractiveFlags() & InteractiveObject::IFlag_TrackAsMenu) != 0;
    switch (event.Id) {
      case EventId::Event_MouseDown:
      case EventId::Event_DragOver:
        go("_down", hasDown);
        break;
      case EventId::Event_RollOver: {
        if (!hasOver) break;
        MovieImpl* movie = sprite->GetMovieImpl();
        // Controllers above 5 get no mouse state, so both button words read 0 and the rollover
        // goes to "_over".
        MouseState* mouse = movie && event.Controller <= 5 ? movie->GetMouse(event.Controller) : nullptr;
        const uint32_t before = mouse ? mouse->PreviousButtons : 0;
        const uint32_t now = mouse ? mouse->Buttons : 0;
        // When tracked as a menu and bit 0 was set before, the rollover shows "_down"; otherwise
        // "_over" only while bit 0 is clear now.
        if (menu && (before & 1)) {
          go("_down", hasDown);
        } else if (!(now & 1)) {
          go("_over", hasOver);
        }
        break;
      }
      case EventId::Event_MouseUp:
      case EventId::Event_Release:
        go("_over", hasOver);
        break;
      case EventId::Event_ReleaseOutside:
      case EventId::Event_RollOut:
        go("_up", hasUp);
        break;
      case EventId::Event_DragOut:
        if (menu) {
          go("_up", hasUp);
        } else {
          go("_over", hasOver);
        }
        break;
      default:
        break;
    }
  }
  // A press dispatches a click and counts as handled whether or not any label exists.
  if (event.Id == EventId::Event_Press) {
    GcPtr<Object> instance = HoldAS3Object();
    if (instance) {
      // A copy of the event with only the id changed, so the controller and other fields carry
      // over.
      EventId click = event;
      click.Id = EventId::Event_Click;
      GetClassServices().DispatchMovieEvent(instance.Get(), click, GetOwner());
    }
    *handled = true;
    return true;
  }
  return false;
}

bool ContainerScriptPart::OnEvent(const EventId& event) {
  // The stage passes analog gamepad changes straight to its instance and reports them handled even
  // without one.
  if (kind_ == Kind_Stage && event.Id == EventId::Event_GamePadAnalogChange) {
    GcPtr<Object> instance = HoldAS3Object();
    if (instance) GetClassServices().DispatchMovieEvent(instance.Get(), event, GetOwner());
    return true;
  }
  bool handled = false;
  if (OnButtonModeEvent(event, &handled)) return handled;
  return OnInteractiveEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The timeline's placements

void ContainerScriptPart::BindChildName(DisplayObject* child) {
  if (MovieRoot* root = GetMovieRoot()) root->BindTimelineName(child);
}

// Returns the placed child, or null when nothing new is placed; the pointer is not a reference for
// the caller.
DisplayObject* ContainerScriptPart::AddDisplayObject(const PlaceData& data, const char* name, int32_t createFrame,
                                                    uint32_t placeFlags) {
  auto* sprite = static_cast<Sprite*>(GetOwner());
  MovieRoot* root = GetMovieRoot();
  // Gives up when the sprite is unloaded, its depth is below -1, or the placement names no
  // character.
  if (!root || (sprite->GetFlags() & DisplayObject::Flag_Unloaded) || sprite->GetDepth() < -1 ||
      data.CharacterId == PlaceData::kNoCharacter) {
    return nullptr;
  }
  const int32_t id = int32_t(data.CharacterId & 0xFFFF);
  // -1 means the sprite's current frame.
  const int32_t frame = createFrame == -1 ? int32_t(sprite->GetCurrentFrame()) : createFrame;
  DisplayList& list = sprite->GetDisplayList();
  DisplayObject* occupant = list.GetDisplayObjectAtDepth(data.Depth);
  // Starts with only the replace bit of the flags; the occupant handling may change the mode.
  uint32_t mode = placeFlags & DisplayList::Place_ReplaceOccupant;
  switch (sprite->ApplyPlacementToOccupant(occupant, data, name, id, frame, placeFlags, &mode)) {
    case Sprite::Occupant_Leave:
      return nullptr;
    case Sprite::Occupant_Reused:
      // A reused occupant keeps its object; only its name binding is refreshed, and still nothing
      // new is returned.
      if (ScriptCompanion::Of(occupant) && !(occupant->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) BindChildName(occupant);
      return nullptr;
    case Sprite::Occupant_Place:
      break;
  }
  CharacterDef* character = LookupChildCharacter(sprite, data.CharacterId, "Sprite::AddDisplayObject(): unknown cid = %d\n");
  if (!character || !sprite->MayPlace(character)) return nullptr;
  DisplayObject* child = root->CreateCharacterInstance(character, sprite->GetResourceMovieDef(), sprite, id, 0);
  if (!child) return nullptr;
  // The child inherits the sprite's scale-9 flag.
  child->SetFlags(DisplayObject::Flag_Scale9, (sprite->GetFlags() & DisplayObject::Flag_Scale9) != 0);
  const bool interactive = (child->GetFlags() & DisplayObject::Flag_Interactive) != 0;
  // Only interactive children get a name, and only when a string manager exists.
  if (name && *name && interactive && root->GetStringManager()) {
    child->SetName(ASString(root->GetStringManager()->CreateString(name, std::strlen(name))));
  }
  if (placeFlags & TimelineContainer::Placed_Normal) {
    child->SetFlags2(DisplayObject::Flag2_NameFixed, true);
  } else {
    child->SetTimelineControlled(false);
  }
  child->SetCreateFrame(frame);
  child->SetFlags2(DisplayObject::Flag2_TimelinePlaced, true);
  ScriptCompanion* part = ScriptCompanion::Of(child);
  if (part && data.ClassName && (data.Flags & PlaceData::Has_ClassName)) part->SetClassName(data.ClassName);
  // After this the child may not have the sprite as parent, which the checks below test.
  list.PlaceDisplayObject(sprite, data, child, mode);
  // The domain is set before the instance is made, so its class is looked up there.
  if (part) part->SetAppDomain(GetAppDomain());
  if (child->GetParent() == sprite && part && part->CreateASInstance()) {
    // The name is bound before the constructor runs.
    if (!(child->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) BindChildName(child);
    // The clip's own first frame places its children, which its constructor may use.
    if (ContainerScriptPart* container = part->AsContainerPart()) container->EnsureFirstFrame();
    part->RunConstructor(true);
  } else if (ContainerScriptPart* container = part ? part->AsContainerPart() : nullptr) {
    container->EnsureFirstFrame();
  }
  if (child->GetParent() == sprite) LinkForAdvance(child);
  // Values the host set for this path before the object existed.
  root->ApplyPendingVariables(child);
  if (interactive && child->GetParent() == sprite) {
    // A sprite child named "hitArea" becomes the sprite's hit area.
    if (name && std::strcmp(name, "hitArea") == 0 && (child->GetFlags() & DisplayObject::Flag_Sprite)) {
      sprite->SetHitArea(static_cast<Sprite*>(child));
    }
  }
  if (part && child->GetParent() == sprite) part->OnAdded(true);
  // The display list holds the child now (null when the placement did not keep it).
  DisplayObject* placed = child->GetParent() == sprite ? child : nullptr;
  // Drops the reference held since creation; a kept child stays alive through the display list.
  child->Release();
  return placed;
}

}  // namespace Calyxa::Orl::AS3
