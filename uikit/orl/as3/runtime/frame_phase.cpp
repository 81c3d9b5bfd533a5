// Frames of an ActionScript 3 movie: how a movie clip advances and marks its frame for its
// frame script, and the frame phase that queues, on action-queue level 3, the
// "frameConstructed" events, the frame scripts and the "exitFrame" events in that order.

#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_list.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/timeline_def.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

// ---------------------------------------------------------------------------------------------
// Movie-clip frames

void ContainerScriptPart::RunOneTimeTags(uint32_t frame) {
  if (kind_ != Kind_Sprite) return;
  const size_t word = frame / 32;
  const uint32_t bit = 1u << (frame % 32);
  if (word < oneTimeFrames_.GetSize() && (oneTimeFrames_[word] & bit)) return;
  auto* sprite = static_cast<Sprite*>(GetOwner());
  FrameTagList tags;
  if (!sprite->GetTimeline().GetInitActions(frame, &tags) || tags.Count == 0) return;
  for (uint32_t i = 0; i < tags.Count; ++i) {
    if (tags.Tags[i]) tags.Tags[i]->Execute(sprite);
  }
  if (word >= oneTimeFrames_.GetSize()) {
    const size_t old = oneTimeFrames_.GetSize();
    if (!oneTimeFrames_.Resize(word + 1)) return;
    for (size_t i = old; i <= word; ++i) oneTimeFrames_[i] = 0;
  }
  oneTimeFrames_[word] |= bit;
}

void ContainerScriptPart::FrameHook(bool advanced) {
  if (kind_ != Kind_Sprite || !advanced) return;
  auto* sprite = static_cast<Sprite*>(GetOwner());
  if ((sprite->GetFlags() & (DisplayObject::Flag_Unloaded | DisplayObject::Flag_UnloadEventSent)) ||
      sprite->GetDepth() < -1 || IsFrameAdvanced()) {
    return;
  }
  if (sprite->GetPlayState() == Sprite::State_Playing) {
    const uint32_t before = sprite->GetCurrentFrame();
    sprite->IncrementFrameAndCheckForLoop();
    const uint32_t now = sprite->GetCurrentFrame();
    if (now != before) {
      RunOneTimeTags(now);
      sprite->ExecuteFrameTags(now);
      SetSpriteFlag(Sprite_FrameAdvanced, true);
      if (sprite->IsInAdvanceList()) sprite->UpdateOrderedAdvance();
    }
  }
  if (sprite->GetCurrentFrame() == 0) sprite->GetDisplayList().RemoveFlagged(sprite);
}

void ContainerScriptPart::SetSpriteFlag(uint8_t flag, bool on) {
  spriteFlags_ = on ? uint8_t(spriteFlags_ | flag) : uint8_t(spriteFlags_ & ~flag);
  if (on && (flag & Sprite_FrameAdvanced)) {
    if (MovieRoot* root = GetMovieRoot()) root->MarkFramePhaseWork();
  }
}

Sprite* ContainerScriptPart::MarkFrameAdvanced() {
  auto* sprite = static_cast<Sprite*>(GetOwner());
  SetSpriteFlag(Sprite_FrameAdvanced, true);
  if (sprite->IsInAdvanceList()) sprite->UpdateOrderedAdvance();
  return sprite;
}

void ContainerScriptPart::EnsureFirstFrame() {
  if (kind_ != Kind_Sprite || (spriteFlags_ & Sprite_FirstFrameDone)) return;
  // A Loader's container shares the kind but has no timeline.
  if (!GetOwner() || !(GetOwner()->GetFlags() & DisplayObject::Flag_Sprite)) return;
  spriteFlags_ |= Sprite_FirstFrameDone;
  auto* sprite = static_cast<Sprite*>(GetOwner());
  RunOneTimeTags(0);
  sprite->ExecuteInitialFrame();
  // The first frame's script runs at the next frame phase.
  MarkFrameAdvanced();
}

// ---------------------------------------------------------------------------------------------
// The frame step and the frame phase

void MovieRoot::QueueFrameScript(DisplayObject* clip, ContainerScriptPart* part, uint32_t frame) {
  Object* instance = part->GetAS3Object();
  Value script;
  if (!instance || !GetClassServices().GetFrameScript(instance, frame, script)) return;
  actionQueue_.AddFunction(3, clip, instance, script);
}

void MovieRoot::RunFramePhase() {
  if (!movie_) return;
  auto* stage = static_cast<AS3Stage*>(GetStage());
  FramePhaseObject* phase = stage ? stage->GetFramePhase() : nullptr;
  BroadcastFrameEvent(EventId::Event_FrameConstructed);
  const bool resort = phase && (movie_->IsRebuildingAdvanceLists() || !phase->IsInCurrentOrderedList());
  if (phase && (resort || framePhaseWork_)) {
    // From the frame-phase object toward the list's head: parents before the children added
    // after them. The whole list while it is being re-sorted, else the ordered one.
    framePhaseWork_ = false;
    for (InteractiveObject* o = resort ? phase->GetAdvancePrev() : phase->GetOrderedPrev(); o;
         o = resort ? o->GetAdvancePrev() : o->GetOrderedPrev()) {
      ScriptCompanion* companion = ScriptCompanion::Of(o);
      if (!companion) continue;
      companion->SetStateFlag(ScriptCompanion::State_EnterFrameArmed, true);
      ContainerScriptPart* container = companion->AsContainerPart();
      if (!container || !(o->GetFlags() & DisplayObject::Flag_Sprite) || !container->IsFrameAdvanced()) continue;
      container->SetSpriteFlag(ContainerScriptPart::Sprite_FrameAdvanced, false);
      QueueFrameScript(o, container, static_cast<Sprite*>(static_cast<DisplayObject*>(o))->GetCurrentFrame());
      // A clip that waited only for this script (one frame, or stopped) leaves the ordered list:
      // the movie's frame walk stops visiting it until it has frame work again.
      o->UpdateOrderedAdvance();
    }
  }
  BroadcastFrameEvent(EventId::Event_ExitFrame);
}

void MovieRoot::FrameStep(bool advanced) {
  if (!advanced) return;
  if (vm_ && framesToRun_ > 0) {
    const unsigned frames = framesToRun_;
    framesToRun_ = 0;
    framesToRun_ = Interpreter::Execute(*vm_, frames);
    // Constructor frames that failed were reported where they ran.
    if (vm_->IsExceptionPending()) vm_->ClearException();
  }
  RunActionLevel(0);
  RunActionLevel(1);
  RunFramePhase();
  actionQueue_.MoveLevel(6, 3);
}

}  // namespace Calyxa::Orl::AS3
