/*
 * Implements the sprite: a container with its own timeline, an optional drawing context and
 * membership in the movie's advance lists. Construction holds a reference on the character
 * definition. For a main timeline, or a sprite whose parent comes from another definition, it also
 * calls AcquireMovieDefEntry, and that entry's loaded-frame count limits how far the timeline
 * plays. Stepping and jumps run frame tags through ExecuteFrameTags, using the display list's
 * removal flags and timeline snapshots to rebuild the children for the new frame. Changes of play
 * state, visibility and no-advance marks end in UpdateOrderedAdvance, which applies the answer of
 * QueryOrderedAdvance.
 */
#include "uikit/orl/display/sprite.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/movie_def_entry.h"
#include "uikit/orl/display/sprite_sound_state.h"
#include "uikit/orl/display/timeline_snapshot.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/render/context/tree_container.h"

#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

Sprite::Sprite(CharacterDef* definition, MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
               const int32_t& id, bool isMovieRoot)
    : DisplayObjContainer(movieDef, movieRoot, parent, id), definition_(definition) {
  // Released in the destructor.
  if (definition_) definition_->AddRef();
  const TimelineDef timeline = GetTimeline();
  if (timeline.IsSpriteDef()) {
    const RectF* grid = timeline.GetScale9Grid();
    // A sprite definition without a grid gets a zero rectangle.
    SetScale9Grid(grid ? *grid : RectF{0, 0, 0, 0});
    spriteFlags_ |= SpriteFlag_FromSpriteDefinition;
  }
  SetFlags(Flag_Sprite, true);
  // A movie's main timeline, and a sprite made from another definition than its parent's (an
  // import), start their definition's subtree.
  if (isMovieRoot) {
    // The argument marks the entry as imported; an imported entry reports 0 loaded frames, so
    // GetLoadingFrame falls back to the full frame count.
    AcquireMovieDefEntry(false);
  } else if (parent && parent->GetResourceMovieDef() != movieDef) {
    AcquireMovieDefEntry(true);
  }
}

Sprite::~Sprite() {
  FreeSoundState();
  GetDisplayList().Clear(this);
  DropHitArea();
  if (definition_) definition_->Release();
  if (drawing_) drawing_->Release();
}

bool Sprite::HitTestOwnContent(float x, float y, unsigned flags) const {
  // Only the drawing is tested here; the flags only decide whether HitTest_Shape is passed on as
  // true.
  return drawing_ && drawing_->HitTest(x, y, (flags & HitTest_Shape) != 0);
}

// Created on first request; while the sprite has no movie or render node yet this returns null and
// a later call tries again.
DrawingContext* Sprite::GetDrawingContext() {
  if (drawing_) return drawing_;
  MovieImpl* movie = GetMovieImpl();
  Render::TreeNode* node = GetRenderNode();
  if (!movie || !node) return nullptr;
  // A mask among the children is out of the render tree while it masks: it goes back into its
  // place while the children's places shift, and masks again afterwards.
  DisplayObject* mask = GetMask();
  if (mask) {
    // The extra reference keeps the mask alive between clearing it and setting it again.
    mask->AddRef();
    SetMask(nullptr, false);
  }
  drawing_ = movie->CreateDrawingContext();
  // Beneath the children: drawn first.
  if (drawing_ && drawing_->GetRenderContainer() && Render::TreeContainer::Insert(node, 0, drawing_->GetRenderContainer())) {
    GetDisplayList().ReserveRenderSlots(1);
  }
  if (mask) {
    SetMask(mask, false);
    mask->Release();
  }
  return drawing_;
}

DisplayObject* Sprite::GetScriptRoot(bool arg) const {
  // A sprite without a parent is its own script root; once its unload event was sent it answers
  // level 0's root instead of asking its parent.
  if (!GetParent()) return const_cast<Sprite*>(this);
  if (GetFlags() & Flag_UnloadEventSent) {
    MovieImpl* movie = GetMovieImpl();
    return movie ? movie->GetLevelRoot(0) : nullptr;
  }
  return GetParent()->GetScriptRoot(arg);
}

void Sprite::ClearChildren() {
  DisplayObjContainer::ClearChildren();
  // Emptied sprites also leave both advance lists.
  UnlinkFromAdvanceLists();
}

void Sprite::GetBounds(RectF* out, const Matrix2x4& m) const {
  DisplayObjContainer::GetBounds(out, m);
  // GetBounds passes strokes as true, GetRectBounds as false.
  AddDrawingAndClip(out, m, true);
}

void Sprite::GetRectBounds(RectF* out, const Matrix2x4& m) const {
  DisplayObjContainer::GetRectBounds(out, m);
  AddDrawingAndClip(out, m, false);
}

void Sprite::AddDrawingAndClip(RectF* out, const Matrix2x4& m, bool strokes) const {
  RectF drawn;
  // A lone straight line has no area but still has a place and a length.
  if (drawing_ && drawing_->GetBounds(&drawn, strokes) && drawn.x1 <= drawn.x2 && drawn.y1 <= drawn.y2) {
    RectF mapped;
    m.EncloseTransform(&mapped, drawn);
    // An empty result is replaced rather than unioned, so an empty rectangle's corner is never
    // pulled into the bounds.
    if (out->IsEmpty()) {
      *out = mapped;
    } else {
      out->Union(mapped);
    }
  }
  const ScrollRectData* scroll = GetScrollRect();
  if (!scroll) return;
  // The scroll rectangle's four values are taken as x1, y1, x2, y2.
  RectF clip{float(scroll->Rect[0]), float(scroll->Rect[1]), float(scroll->Rect[2]), float(scroll->Rect[3])};
  RectF r;
  m.EncloseTransform(&r, clip);
  const RectF in = *out;
  // Intersection with the mapped scroll rectangle: bounds (0,0,100,50) and clip (20,10,60,80) give
  // (20,10,60,50); no overlap gives a zero rectangle.
  RectF cut{in.x1 > r.x1 ? in.x1 : r.x1, in.y1 > r.y1 ? in.y1 : r.y1, in.x2 < r.x2 ? in.x2 : r.x2,
            in.y2 < r.y2 ? in.y2 : r.y2};
  *out = (cut.x1 < cut.x2 && cut.y1 < cut.y2) ? cut : RectF{0, 0, 0, 0};
}

// ---------------------------------------------------------------------------------------------
// Frames

void Sprite::ExecuteFrameTags(uint32_t frame) {
  // A timeline that does not run still executes frame 0.
  if (!(GetFlags() & Flag_TimelineRuns) && frame != 0) return;
  // The sprite holds itself across tag execution, so it outlives any tag that drops the last other
  // reference.
  AddRef();
  const TimelineDef timeline = GetTimeline();
  // Frames not yet loaded execute nothing.
  if (frame < timeline.GetLoadedFrames()) {
    const FrameTagList tags = timeline.GetPlaylist(frame);
    for (uint32_t i = 0; i < tags.Count; ++i) {
      if (tags.Tags[i]) tags.Tags[i]->Execute(this);
    }
  }
  Release();
}

void Sprite::ExecuteFrameZero() {
  ExecuteFrameTags(0);
  SetFlags(Flag_FrameZeroRan, true);
}

void Sprite::ExecuteInitialFrame() {
  // Runs frame 0 at most once per sprite, unlike ExecuteFrameZero.
  if (spriteFlags_ & SpriteFlag_InitialFrameExecuted) return;
  spriteFlags_ |= SpriteFlag_InitialFrameExecuted;
  ExecuteFrameTags(0);
}

uint32_t Sprite::GetLoadingFrame() const {
  const MovieDefEntry* entry = GetMovieDefEntry();
  // Only an entry that is not imported limits playback, and a negative count reads as 0; otherwise
  // the whole timeline is available.
  if (entry && !entry->IsImported()) return uint32_t(entry->GetLoadedFrames() > 0 ? entry->GetLoadedFrames() : 0);
  return GetFrameCount();
}

void Sprite::IncrementFrameAndCheckForLoop() {
  ++currentFrame_;
  const uint32_t loaded = GetLoadingFrame();
  const uint32_t total = GetFrameCount();
  // Playback holds on the last loaded frame: with 3 of 10 frames loaded, reaching frame 3 sets it
  // back to 2.
  if (loaded < total && currentFrame_ >= loaded) {
    currentFrame_ = loaded > 0 ? loaded - 1 : 0;
    return;
  }
  if (currentFrame_ >= total) {
    spriteFlags_ |= SpriteFlag_HasLooped;
    currentFrame_ = 0;
    // On a wrap, a multi-frame timeline flags all children for removal (StepTimeline removes those
    // still flagged after frame 0's tags run); a single-frame timeline stops.
    if (total > 1) {
      GetDisplayList().FlagForRemoval(this, 0);
    } else {
      SetPlayState(State_Stopped);
    }
  }
}

void Sprite::GotoFrame(int64_t target) {
  if (!(GetFlags() & Flag_TimelineRuns) || IsRemoved()) return;
  // Signed all the way: with nothing loaded there is no frame to go to.
  const int64_t loaded = GetLoadingFrame();
  if (loaded <= 0) return;
  if (target > loaded - 1) target = loaded - 1;
  if (target < 0) target = 0;
  const uint32_t frame = uint32_t(target);
  // A jump ends the timeline's stream: its blocks belong to the frames left.
  SetStreamSound(nullptr);
  MovieImpl* movie = GetMovieImpl();
  MemoryHeap* heap = movie ? movie->GetHeap() : nullptr;
  const TimelineDef timeline = GetTimeline();
  auto playlist = [&timeline](uint32_t f) { return timeline.GetPlaylist(f); };
  AddRef();
  // Backward: children are flagged for removal, frames 0 to frame-1 are replayed as one snapshot,
  // the target frame's tags run, and children left flagged are removed.
  if (frame < currentFrame_) {
    GetDisplayList().FlagForRemoval(this, frame > 0 ? int32_t(frame) - 1 : 0);
    if (frame >= 1) {
      TimelineSnapshot snapshot(heap, 1);
      snapshot.MakeSnapshotFrom(playlist, 0, frame - 1);
      currentFrame_ = frame;
      snapshot.ExecuteSnapshot(this);
    } else {
      currentFrame_ = frame;
    }
    ExecuteFrameTags(frame);
    GetDisplayList().RemoveFlagged(this);
  } else if (frame > currentFrame_) {
    // Forward over a gap: current 2 and target 6 merge frames 3 to 5 into a snapshot, then run
    // frame 6's tags; an adjacent frame just runs its tags.
    if (frame > 1 && frame > currentFrame_ + 1) {
      TimelineSnapshot snapshot(heap, 0);
      snapshot.MakeSnapshotFrom(playlist, currentFrame_ + 1, frame - 1);
      currentFrame_ = frame;
      snapshot.ExecuteSnapshot(this);
    } else {
      currentFrame_ = frame;
    }
    ExecuteFrameTags(frame);
  }
  // Any jump, even to the current frame, stops playback.
  playState_ = State_Stopped;
  // Skipped for unloaded or removed sprites (depth below -1), which the advance list does not
  // take.
  if (!(GetFlags() & (Flag_Unloaded | Flag_UnloadEventSent)) && GetDepth() >= -1) UpdateOrderedAdvance();
  Release();
}

bool Sprite::GotoLabeledFrame(const char* label, int32_t offset) {
  int32_t frame = -1;
  if (label && GetLabeledFrame(label, &frame)) {
    // The offset is added in 64 bits; GotoFrame clamps the result.
    GotoFrame(int64_t(frame) + offset);
    return true;
  }
  Log::LogMessageById(GetLog(), LogMessageId{LogMessageId::Warning}, "MovieImpl::GotoLabeledFrame('%s') unknown label",
                      label ? label : "");
  return false;
}

void Sprite::Restart() {
  // Restarting rebuilds from frame 0 the way a backward jump does, and clears the looped mark.
  GetDisplayList().FlagForRemoval(this, 0);
  playState_ = State_Playing;
  currentFrame_ = 0;
  SetStateByte(0);
  spriteFlags_ &= uint8_t(~SpriteFlag_HasLooped);
  ExecuteFrameTags(0);
  GetDisplayList().RemoveFlagged(this);
}

void Sprite::SetPlayState(int32_t state) {
  // Stopping also ends the stream sound.
  if (state == State_Stopped) SetStreamSound(nullptr);
  playState_ = state;
  if (!(GetFlags() & (Flag_Unloaded | Flag_UnloadEventSent)) && GetDepth() >= -1) UpdateOrderedAdvance();
}

void Sprite::AdvanceFrame(bool nextFrame, float framePosition) {
  (void)framePosition;
  if ((GetInteractiveFlags() & IFlag_NoAdvance) || IsRemoved()) return;
  AddRef();
  StepTimeline(nextFrame);
  Release();
}

void Sprite::StepTimeline(bool nextFrame) {
  // Sounds are updated even while stopped; the frame advances only when playing.
  if (!nextFrame) return;
  UpdateActiveSounds();
  if (IsRemoved() || GetPlayState() != State_Playing) return;
  const uint32_t before = currentFrame_;
  IncrementFrameAndCheckForLoop();
  // A frame held back by loading does not execute its tags again.
  if (currentFrame_ != before) ExecuteFrameTags(currentFrame_);
  // After a wrap, children that frame 0 did not place again are removed.
  if (currentFrame_ == 0 && before != 0) GetDisplayList().RemoveFlagged(this);
}

// ---------------------------------------------------------------------------------------------
// Advance lists

int Sprite::QueryOrderedAdvance(bool linked) {
  // Eligible and playing or sounding: link if unlinked (1), else no change. Otherwise: withdraw if
  // linked (-1), else no change.
  const bool eligible =
      !(GetInteractiveFlags() & IFlag_NoAdvance) && !(GetFlags() & Flag_MarkedForRemove);
  const bool sounding = GetActiveSoundCount() > 0;
  if (eligible && (GetPlayState() == State_Playing || sounding)) return linked ? 0 : 1;
  // Without a script part nothing else asks for frame work.
  return linked ? -1 : 0;
}

void Sprite::SetVisible(bool visible) {
  DisplayObjContainer::SetVisible(visible);
  MovieImpl* movie = GetMovieImpl();
  // Hiding stops advancing only when the movie has Flag_StopInvisible set.
  const bool noAdvance = !visible && movie && (movie->GetFlags() & MovieImpl::Flag_StopInvisible);
  // An unchanged mark needs no list update or propagation.
  if (noAdvance == ((GetInteractiveFlags() & IFlag_NoAdvanceGlobal) != 0)) return;
  SetInteractiveFlags(IFlag_NoAdvanceGlobal, noAdvance);
  UpdateOrderedAdvance();
  PropagateNoAdvanceGlobal();
}

void Sprite::PropagateNoAdvanceGlobal() { PropagateNoAdvance(IFlag_NoAdvanceGlobal); }

void Sprite::PropagateNoAdvanceLocal() { PropagateNoAdvance(IFlag_NoAdvanceLocal); }

// Copies this sprite's bit to every interactive child, recurses into that child, then updates the
// child's ordered-list membership.
void Sprite::PropagateNoAdvance(uint32_t bit) {
  const bool on = (GetInteractiveFlags() & bit) != 0;
  DisplayList& list = GetDisplayList();
  for (size_t i = 0; i < list.GetCount(); ++i) {
    DisplayObject* child = list.GetDisplayObject(i);
    if (!(child->GetFlags() & Flag_Interactive)) continue;
    auto* io = static_cast<InteractiveObject*>(child);
    io->SetInteractiveFlags(bit, on);
    if (bit == IFlag_NoAdvanceGlobal) {
      io->PropagateNoAdvanceGlobal();
    } else {
      io->PropagateNoAdvanceLocal();
    }
    io->UpdateOrderedAdvance();
  }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool Sprite::OnUnloading() { return GetDisplayList().UnloadAll(this); }

void Sprite::OnRemoved() {
  // Marked unloaded first, so GotoFrame and SetPlayState no longer touch the advance lists.
  SetFlags(Flag_Unloaded, true);
  FreeSoundState();
  DropHitArea();
  GetDisplayList().Clear(this);
  DisplayObjContainer::OnRemoved();
}

void Sprite::SetNameAndResetLookup(const ASString& name) {
  SetName(name);
  // The display list's name lookups are reset after the rename.
  GetDisplayList().ResetNameCache();
}

int Sprite::NestingDepth() const {
  int depth = 0;
  // Counts this sprite and its sprite ancestors, stopping once the count passes kMaxNesting, so
  // the result is at most kMaxNesting + 1.
  for (const DisplayObject* p = this; p && depth <= kMaxNesting; p = p->GetParent()) {
    if (p->GetFlags() & Flag_Sprite) ++depth;
  }
  return depth;
}

void Sprite::SetForcedFont(FontHandle* handle) {
  MovieDefEntry* entry = GetMovieDefEntry();
  // Only a sprite holding an entry passes the font on; a null handle leaves the current forced
  // font.
  if (handle && entry && entry->GetFontManager()) entry->GetFontManager()->SetForcedFont(handle);
}

}  // namespace Calyxa::Orl
