/*
 * Drives a movie through time and hands its tree to the renderer. Advance fetches the per-advance
 * states into fields, refreshes definitions and fonts, and ticks timers and tickers to find how
 * soon it must run again. It then acts on queued input and loads, and runs whole frames once
 * frameTime_ reaches the frame interval, or a partial step otherwise. Afterwards it commits
 * drawings, focus rects and tab orders, captures, and releases the frame-time state.
 * KeepResourceAlive holds resources until the renderer reports their capture released, and
 * SetPause shifts the start time and informs tickers and sounds.
 */
#include "uikit/kernel/log.h"
#include "uikit/kernel/timer.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/media_support.h"
#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie/movie_timer.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/orl/resource.h"
#include "uikit/render/context/context.h"

#include <cmath>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

namespace {

// The states an advance holds, fetched with one call: the user event handler, states 5 and 6,
// the options, the log, the four font states and the frame-time (audio) state.
enum AdvanceSlot : unsigned {
  Slot_UserEvents,
  Slot_5,
  Slot_6,
  Slot_Options,
  Slot_Log,
  Slot_FontLib,
  Slot_FontMap,
  Slot_FontProvider,
  Slot_TextReplace,
  Slot_FrameTime,
  Slot_Count
};
// Indexed by AdvanceSlot, so this table and the enum must stay in the same order.
const StateType kAdvanceTypes[Slot_Count] = {State_UserEventHandler, StateType(5), StateType(6), State_ActionControl,
                                             State_Log, State_FontLib, StateType(23), StateType(22), StateType(1),
                                             State_Audio};

// Options state bits and the movie flags they become.
constexpr uint32_t kOptionMap[][2] = {
    {ActionControl::Option_NoInvisibleAdvance, MovieImpl::Flag_NoInvisibleAdvance},
    {ActionControl::Option_ObjectOptionsOff, MovieImpl::Flag_ObjectOptionsOff},
    {ActionControl::Option_Bit4, MovieImpl::Flag_Option8},
    {ActionControl::Option_Bit10, MovieImpl::Flag_Option20},
    {ActionControl::Option_Bit8, MovieImpl::Flag_Option10},
};

// Takes the new reference before dropping the old one, so passing the state already held never
// frees it.
void Replace(State** field, State* state) {
  if (state) state->AddRef();
  if (*field) (*field)->Release();
  *field = state;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Advance

float MovieImpl::Advance(float seconds, uint32_t catchUpFrames, bool capture) {
  // A host calling back into the movie from inside an advance gets nothing done.
  if (flags_ & Flag_Advancing) return 0;
  // A paused movie still captures on request and asks to be called again in 0.05 seconds.
  if (flags_ & Flag_Paused) {
    if (capture) Capture(true);
    return 0.05f;
  }
  if (!stage_) {
    if (capture) Capture(true);
    // Without a stage, it waits one frame interval of the definition, or 0 when there is no
    // definition.
    return movieDef_ ? FrameIntervalOf(movieDef_->GetFrameRate()) : 0;
  }
  ReleaseKeptResources();
  // NaN fails the comparison, so it is treated as 0 too.
  if (!(seconds > 0)) seconds = 0;  // negative and NaN alike
  flags_ |= Flag_Advanced;

  FetchAdvanceStates();
  // The mask that SetFontStates returned; when it is nonzero, each font manager's cache is cleared
  // and every level root gets the mask.
  const uint8_t changeMask = fontChangeMask_;
  // The definitions' progress, and fonts searched again once the font states changed.
  ForEachMovieDefEntry([changeMask](MovieDefEntry* entry) {
    if (!entry->IsImported()) entry->RefreshProgress();
    if (changeMask != 0 && entry->GetFontManager()) entry->GetFontManager()->ClearCache();
  });
  if (changeMask != 0 || (flags2_ & Flag2_FontsChanged)) {
    for (size_t i = 0; i < levels_.GetSize(); ++i) levels_[i].Root->SetChangeMask(changeMask);
  }

  // Nothing of the root is loaded yet, so the Advancing flag set by FetchAdvanceStates is cleared
  // here, because this return skips the end of the function.
  if (GetRootLoadingFrame() == 0) {
    if (capture) Capture(true);
    flags_ &= ~Flag_Advancing;
    ReleaseAdvanceStates();
    return 0;
  }
  if (flags_ & Flag_LevelsChanged) {
    flags_ &= ~Flag_LevelsChanged;
    if (scriptRoot_) scriptRoot_->RunQueuedActions();
    ProcessPendingRemovals();
  }

  // Counts whole microseconds, truncated: 0.0166667 s adds 16666.
  elapsedMicros_ += uint64_t(double(seconds) * 1000000.0);
  frameTime_ += seconds;
  advanceStartTicks_ = Timer::GetCounter();

  // limit becomes the earliest of the next timer, the next ticker and the frame-time object's next
  // deadline.
  float limit = TickTimers();
  limit = TickTickers(limit);
  if (frameTimeObject_) {
    const float next = frameTimeObject_->GetTimeToNext();
    if (next < limit) limit = next;
  }
  // Input never runs scripts at once: what the host queued since the last advance acts here,
  // before the timeline.
  ProcessInput();
  ProcessLoadQueue();

  if (frameTime_ >= frameInterval_) {
    if (scriptRoot_) scriptRoot_->RunQueuedActions();
    // When catching up or owing extra frames, one interval is subtracted per frame, so the surplus
    // drives more frames; otherwise fmod drops whole intervals and only one frame runs.
    const bool subtract = catchUpFrames != 0 || extraFrames_ > 0;
    for (;;) {
      // With an interval of 0.04, 0.1 s banked and catchUpFrames 2, the first pass leaves 0.06
      // (fraction 0) and the second leaves 0.02 (fraction 0.5) and stops; with catchUpFrames 0,
      // fmod gives 0.02 in a single frame.
      frameTime_ = subtract ? frameTime_ - frameInterval_ : std::fmod(frameTime_, frameInterval_);
      const float fraction = frameTime_ >= frameInterval_ ? 0 : frameTime_ / frameInterval_;
      AdvanceDisplayObjects(true, fraction);
      TickTickers(limit);
      if (scriptRoot_) scriptRoot_->RunQueuedActions();
      ProcessPendingRemovals();
      if (extraFrames_ > 0) --extraFrames_;
      const bool catchUp = catchUpFrames != 0;
      if (catchUp) --catchUpFrames;
      // The loop repeats while this pass was a catch-up pass and a full interval is still banked,
      // or while extra frames remain; catchUp is read before the decrement, so N catch-up frames
      // allow up to N + 1 passes.
      if (!((catchUp && frameTime_ >= frameInterval_) || extraFrames_ > 0)) break;
    }
    flags_ |= Flag_DisplayChanged;
    if (scriptRoot_) scriptRoot_->OnAfterAdvance(true);
  } else {
    // Between frames, objects that advance every tick get the fraction of the interval already
    // passed.
    AdvanceDisplayObjects(false, frameTime_ / frameInterval_);
    frameTime_ = std::fmod(frameTime_, frameInterval_);
    if (scriptRoot_) scriptRoot_->RunQueuedActions();
    ProcessPendingRemovals();
    if (scriptRoot_) scriptRoot_->OnAfterAdvance(false);
  }

  flags_ &= ~Flag_Advancing;
  const uint64_t frequency = Timer::GetCounterFrequency();
  // Time spent inside this advance, read from the high-resolution counter; a zero frequency counts
  // as none.
  const float spent = frequency ? float(double(Timer::GetCounter() - advanceStartTicks_) / double(frequency)) : 0;
  limit -= spent;
  if (limit < 0) limit = 0;
  // Script drawings reach the render tree once per advance.
  drawings_.CommitChanged();
  if (focusRectsDirty_) DrawFocusRects();
  ResetTabOrders();
  if (capture) Capture(true);
  // Gives the seconds to the next frame, capped by the earliest timer or ticker: interval 0.04,
  // frameTime 0.02 and limit 0.01 return 0.01.
  float result = frameInterval_ - frameTime_;
  if (result > limit) result = limit;
  ReleaseAdvanceStates();
  return result;
}

void MovieImpl::FetchAdvanceStates() {
  State* states[Slot_Count] = {};
  stateBag_.GetStates(states, kAdvanceTypes, Slot_Count);
  Replace(&userEventHandler_, states[Slot_UserEvents]);
  Replace(&state5_, states[Slot_5]);
  Replace(&state6_, states[Slot_6]);
  // Falls back to the global log when the state bag gives no log state or that state holds no log.
  Log* log = states[Slot_Log] ? static_cast<LogState*>(states[Slot_Log])->GetLog() : nullptr;
  if (!log) log = Log::GetGlobalLog();
  if (log) log->AddRef();
  if (log_) log_->Release();
  log_ = log;
  fontChangeMask_ = fontStates_ ? fontStates_->SetFontStates(states[Slot_FontLib], states[Slot_FontMap],
                                                             states[Slot_FontProvider], states[Slot_TextReplace])
                                : 0;
  // Option bits are rebuilt from scratch on each advance, so an option turned off in the state
  // clears its movie flag.
  flags_ = (flags_ | Flag_Advancing) & ~Flag_OptionBits;
  if (states[Slot_Options]) {
    const uint32_t options = static_cast<ActionControl*>(states[Slot_Options])->Flags;
    for (const auto& bit : kOptionMap) {
      if (options & bit[0]) flags_ |= bit[1];
    }
  }
  frameTimeState_ = states[Slot_FrameTime];
  // Nulled so the release loop below keeps this reference, now held in frameTimeState_; every
  // other reference from GetStates is released there, and the fields hold their own.
  states[Slot_FrameTime] = nullptr;
  frameTimeObject_ = frameTimeState_ ? static_cast<AudioSupport*>(frameTimeState_)->GetRenderer() : nullptr;
  for (State* state : states) {
    if (state) state->Release();
  }
}

void MovieImpl::ReleaseAdvanceStates() {
  // Undoes only the frame-time part of FetchAdvanceStates; the other fields stay until the next
  // fetch replaces them.
  if (frameTimeObject_) frameTimeObject_->Release();
  frameTimeObject_ = nullptr;
  if (frameTimeState_) frameTimeState_->Release();
  frameTimeState_ = nullptr;
}

float MovieImpl::TickTimers() {
  // With no timers, the limit is one frame interval.
  if (timers_.GetSize() == 0) return frameInterval_;
  uint64_t next = uint64_t(double(frameInterval_) * 1000000.0);
  size_t inactive = 0;
  // Timers fire scripts that may add timers: walk the ones present at the start.
  const size_t count = timers_.GetSize();
  // count bounds the walk to the timers present at the start, and the size check covers a timer
  // script that shrinks the list.
  for (size_t i = 0; i < count && i < timers_.GetSize(); ++i) {
    MovieTimer* timer = timers_[i];
    if (!timer->IsActive()) {
      ++inactive;
      continue;
    }
    timer->Tick(this, frameInterval_);
    // Microseconds until this timer is due, measured from the movie's elapsed time.
    const uint64_t due = timer->GetNextTime() - elapsedMicros_;
    if (due < next) next = due;
  }
  if (inactive > 0) {
    // Inactive timers are removed in a second pass, and the index stays put after a removal; the
    // release matches the reference AddTimer took.
    for (size_t i = 0; i < timers_.GetSize();) {
      MovieTimer* timer = timers_[i];
      if (timer->IsActive()) {
        ++i;
        continue;
      }
      timer->Stop();
      ArrayRemove(&timers_, i);
      timer->Release();
    }
  }
  return float(double(next) / 1000000.0);
}

float MovieImpl::TickTickers(float limit) {
  const size_t count = tickers_.GetSize();
  if (count == 0) return limit;
  // Tickers may add or remove tickers: tick a snapshot, each held meanwhile. A few fit on the
  // stack, so that a frame with tickers allocates nothing.
  MovieTicker* inlineSnapshot[16];
  ArrayBuf<MovieTicker*> heapSnapshot;
  MovieTicker** snapshot = inlineSnapshot;
  if (count > 16) {
    // If the heap snapshot cannot be allocated, nothing ticks and the limit is returned unchanged.
    if (!heapSnapshot.Resize(count)) return limit;
    snapshot = heapSnapshot.GetData();
  }
  size_t n = 0;
  tickers_.ForEach([&](MovieTicker* ticker, bool) {
    // Each ticker is held, so a Remove and Release during the ticks cannot free it before its
    // turn.
    ticker->AddRef();
    snapshot[n++] = ticker;
  });
  for (size_t i = 0; i < n; ++i) {
    MovieTicker* ticker = snapshot[i];
    ticker->Tick();
    if (!ticker->IsActive()) {
      ticker->Stop();
      // Releases the list's reference only when the removal found the ticker; the snapshot's own
      // reference is dropped at the end.
      if (tickers_.Remove(ticker)) ticker->Release();
    } else if (ticker->GetTimeToNext() < limit) {
      limit = ticker->GetTimeToNext();
    }
  }
  for (size_t i = 0; i < n; ++i) snapshot[i]->Release();
  return limit;
}

void MovieImpl::AdvanceDisplayObjects(bool newFrame, float fraction) {
  if (newFrame && scriptRoot_) scriptRoot_->OnNewFrame();
  // Objects may unlink themselves or others while they advance: the walk follows a copy of the
  // list, each object held meanwhile. The copy's storage stays between frames.
  ArrayBuf<InteractiveObject*>& walk = walkSnapshot_;
  walk.Truncate(0);
  const bool rebuild = (flags_ & Flag_RebuildAdvanceLists) != 0;
  // A rebuild walks the full advance list and restamps objects with the new phase; otherwise only
  // the ordered list built at the last rebuild is walked.
  if (rebuild) {
    optimizedPlaylist_ = nullptr;
    flags_ &= ~Flag_RebuildAdvanceLists;
    flags2_ ^= Flag2_Phase;
    for (InteractiveObject* o = playlist_; o; o = o->GetAdvanceNext()) {
      if (!walk.PushBack(o)) break;
    }
  } else {
    for (InteractiveObject* o = optimizedPlaylist_; o; o = o->GetOrderedNext()) {
      if (!walk.PushBack(o)) break;
    }
  }
  const size_t count = walk.GetSize();
  for (size_t i = 0; i < count; ++i) walk[i]->AddRef();
  const bool phase = (flags2_ & Flag2_Phase) != 0;
  for (size_t i = 0; i < count; ++i) {
    InteractiveObject* o = walk[i];
    if (rebuild) {
      if (!o->IsInCurrentOrderedList()) {
        o->iflags_ &= ~uint32_t(InteractiveObject::IFlag_Ordered | InteractiveObject::IFlag_Phase);
        if (phase) o->iflags_ |= InteractiveObject::IFlag_Phase;
        o->orderedNext_ = nullptr;
        o->orderedPrev_ = nullptr;
      }
    } else if (o->iflags_ & InteractiveObject::IFlag_OrderedWithdrawn) {
      o->UnlinkFromOrderedList();
      continue;
    }
    if ((o->GetFlags() & DisplayObject::Flag_MarkedForRemove) || (o->GetFlags2() & DisplayObject::Flag2_ListenerFailed)) {
      continue;
    }
    // An object joins the ordered list only when its QueryOrderedAdvance answers 1.
    if (rebuild && !o->IsInCurrentOrderedList() && o->QueryOrderedAdvance(false) == 1) o->LinkIntoOrderedAdvanceList();
    // Without a new frame, only objects flagged to advance every tick run.
    if (newFrame || (o->iflags_ & InteractiveObject::IFlag_AdvanceEveryTick)) o->AdvanceFrame(newFrame, fraction);
  }
  for (size_t i = 0; i < count; ++i) walk[i]->Release();
  walk.Truncate(0);
  // Cleared after the walk, so the font check in Advance sees a font change on one advance only.
  flags2_ &= ~Flag2_FontsChanged;
}

void MovieImpl::AddTicker(MovieTicker* ticker) {
  // Null and already-present tickers are ignored, and the reference is taken only when the add
  // succeeds.
  if (!ticker || tickers_.Get(ticker)) return;
  if (tickers_.Add(ticker, true)) ticker->AddRef();
}

void MovieImpl::RemoveTicker(MovieTicker* ticker) {
  if (tickers_.Remove(ticker)) ticker->Release();
}

uint32_t MovieImpl::AddTimer(MovieTimer* timer) {
  // 0 means no timer was added; ids start at 1 and grow with each add.
  if (!timer || !timers_.PushBack(timer)) return 0;
  timer->AddRef();
  timer->SetId(++timerCounter_);
  return timerCounter_;
}

void MovieImpl::ClearTimer(uint32_t id) {
  for (size_t i = 0; i < timers_.GetSize(); ++i) {
    if (timers_[i]->GetId() == id) {
      // Only the first timer with the id is stopped; it stays in timers_ until TickTimers finds it
      // inactive or DropTimersOf removes it.
      timers_[i]->Stop();
      return;
    }
  }
}

namespace {

// The object's ancestor right below its level's root, or the root itself.
const DisplayObject* TopLevelOf(const DisplayObject* object) {
  const DisplayObject* top = object;
  // Climbs while the parent still has a parent, at most 4096 steps: for root, clip, child it
  // returns clip, and for the root itself it returns the root.
  for (int depth = 0; top->GetParent() && top->GetParent()->GetParent() && depth < 4096; ++depth) {
    top = top->GetParent();
  }
  return top;
}

}  // namespace

void MovieImpl::RegroupAdvanceList() {
  // A copy of its own: scripts may ask for this in the middle of the frame walk, which keeps
  // the walk's copy.
  ArrayBuf<InteractiveObject*> order;
  for (InteractiveObject* o = playlist_; o; o = o->GetAdvanceNext()) {
    if (!order.PushBack(o)) return;
  }
  bool moved = false;
  // For each entry from the second on, finds the nearest earlier entry under the same top-level
  // ancestor and moves the entry right after it, so [A1, B1, A2] becomes [A1, A2, B1].
  for (size_t i = 1; i < order.GetSize(); ++i) {
    InteractiveObject* entry = order[i];
    const DisplayObject* top = TopLevelOf(entry);
    InteractiveObject* before = entry->GetAdvancePrev();
    InteractiveObject* match = before;
    while (match && TopLevelOf(match) != top) match = match->GetAdvancePrev();
    // Nothing moves when no earlier entry shares the ancestor or the matching entry is already
    // adjacent.
    if (!match || match == before) continue;
    entry->UnlinkFromAdvanceLists();
    entry->LinkIntoAdvanceListAfter(match);
    moved = true;
  }
  // The ordered list is rebuilt from the regrouped order on the next frame walk.
  if (moved) RequestAdvanceListRebuild();
}

void MovieImpl::DropTimersOf(const MovieDefImpl* movieDef) {
  // Walks backward, so removing index i leaves the unvisited indices unchanged.
  for (size_t i = timers_.GetSize(); i-- > 0;) {
    MovieTimer* timer = timers_[i];
    if (!timer->BelongsTo(movieDef)) continue;
    ArrayRemove(&timers_, i);
    timer->Stop();
    timer->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Capture

namespace {

void PlaceMasksBelow(DisplayObject* object, int depth) {
  // The descent stops at depths beyond kMaxTreeDepth.
  if (!object || depth > DisplayObjContainer::kMaxTreeDepth) return;
  if (object->GetMask()) object->PlaceMaskNode();
  if (!(object->GetFlags() & DisplayObject::Flag_Container)) return;
  const DisplayList& list = static_cast<DisplayObjContainer*>(object)->GetDisplayList();
  for (size_t i = 0; i < list.GetCount(); ++i) PlaceMasksBelow(list.GetDisplayObject(i), depth + 1);
}

}  // namespace

void MovieImpl::PlaceScriptMasks() {
  // Skipped entirely while no script masks exist.
  if (scriptMasks_ == 0) return;
  for (size_t i = 0; i < levels_.GetSize(); ++i) PlaceMasksBelow(levels_[i].Root, 0);
}

void MovieImpl::Capture(bool onlyIfChanged) {
  if (!renderContext_) return;
  PlaceScriptMasks();
  const bool changes = renderContext_->HasChanges();
  // With no changes and no kept resources, it publishes only while an extra capture is owed, one
  // per call.
  if (onlyIfChanged && !changes && keepAlive_.GetSize() == 0) {
    if (extraCaptures_ > 0) {
      Publish();
      --extraCaptures_;
    }
    return;
  }
  UpdateTopmostMatrices();
  // Matrix updates can themselves create changes, so the context is asked again.
  if (changes || renderContext_->HasChanges()) flags_ |= Flag_Dirty;
  Publish();
  // One more publish is owed, so the next unchanged call still publishes once.
  extraCaptures_ = 1;
}

void MovieImpl::Publish() {
  // No script object may be collected while the tree is being captured.
  if (scriptRoot_) scriptRoot_->SuspendGarbageCollection(true);
  renderContext_->Capture();
  if (scriptRoot_) scriptRoot_->SuspendGarbageCollection(false);
}

DrawingContext* MovieImpl::CreateDrawingContext() {
  if (!renderContext_) return nullptr;
  auto* drawing = new (heap_) DrawingContext(renderContext_);
  // Drawings are listed so that Advance can commit the changed ones once per advance.
  if (drawing) drawings_.Append(drawing);
  return drawing;
}

void MovieImpl::ForceCapture() {
  if (renderContext_) renderContext_->SetRefreshFlag();
  ++extraCaptures_;
}

bool MovieImpl::GetDirtyFlag(bool clear) {
  const bool dirty = (flags_ & Flag_Dirty) || (renderContext_ && renderContext_->HasChanges());
  // Clears only the movie's flag; pending changes in the render context still report dirty next
  // time.
  if (clear) flags_ &= ~Flag_Dirty;
  return dirty;
}

void MovieImpl::KeepResourceAlive(Resource* resource) {
  if (!resource || !renderContext_) return;
  // Resources are tagged with the capture to be taken next, and a second call for the same
  // resource only moves its tag forward.
  const uint64_t capture = renderContext_->GetNextCaptureId();
  for (size_t i = 0; i < keepAlive_.GetSize(); ++i) {
    if (keepAlive_[i].Item == resource) {
      keepAlive_[i].Capture = capture;
      return;
    }
  }
  // The reference is taken only when the entry was stored.
  if (keepAlive_.PushBack(KeptResource{capture, resource})) resource->AddRef();
}

void MovieImpl::ReleaseKeptResources() {
  if (keepAlive_.GetSize() == 0 || !renderContext_) return;
  const uint64_t released = renderContext_->GetReleasedCaptureId();
  for (size_t i = 0; i < keepAlive_.GetSize();) {
    // An entry is kept while its tag is newer than the last released capture: tag 7 stays when 6
    // is released and goes once 7 is.
    if (keepAlive_[i].Capture > released) {
      ++i;
      continue;
    }
    Resource* resource = keepAlive_[i].Item;
    ArrayRemove(&keepAlive_, i);
    resource->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Pause

void MovieImpl::SetPause(bool paused) {
  // A repeated call with the same state does nothing, so the pause start time is not overwritten.
  if (paused == IsPaused()) return;
  const uint64_t nowMs = Timer::GetTicks() / 1000;
  if (paused) {
    flags_ |= Flag_Paused;
    pauseStartMs_ = nowMs;
  } else {
    flags_ &= ~Flag_Paused;
    // The start time moves forward by the time spent paused: paused at 5000 ms and resumed at 5300
    // ms adds 300.
    startTimeMs_ += nowMs - pauseStartMs_;
  }
  // Tickers and every object on the advance list are told of both transitions.
  tickers_.ForEach([paused](MovieTicker* ticker, bool) { ticker->OnPause(paused); });
  for (InteractiveObject* o = playlist_; o; o = o->GetAdvanceNext()) o->PauseSounds(paused);
}

}  // namespace Calyxa::Orl
