#include "uikit/kernel/keyboard_state.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie/movie_timer.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"

namespace Calyxa::Orl {

void MovieImpl::Restart(bool advanceAfter) {
  if (!stage_ || !movieDef_ || (flags2_ & Flag2_Restarting)) return;
  flags2_ |= Flag2_Restarting;
  ProcessPendingRemovals();
  MovieDefImpl* def = movieDef_;
  def->AddRef();

  // Level 0 takes every level with it, and the script timers.
  RemoveLevel(0);
  // Loads that scripts of the old run asked for are dropped unheard.
  CancelLoads();
  playlist_ = nullptr;
  optimizedPlaylist_ = nullptr;
  flags_ |= Flag_RebuildAdvanceLists;

  // The input-method manager lets go of the movie while its objects go.
  auto* inputMethod = static_cast<InputMethodState*>(stateBag_.GetStateAddRef(State_InputMethod));
  const bool wasActive = inputMethod && inputMethod->IsActiveMovie(this);
  if (wasActive) inputMethod->SetActiveMovie(nullptr);

  FreeIMEStyle();
  FreeHostStrings();
  tickers_.ForEach([](MovieTicker* ticker, bool) { ticker->Release(); });
  tickers_.Clear();
  if (scriptRoot_) {
    scriptRoot_->ClearActionQueue();
    scriptRoot_->ResetForRestart();
  }
  ClearTopmostEntries();
  while (topmostObjects_.GetSize() > 0) RemoveTopmost(topmostObjects_[topmostObjects_.GetSize() - 1]);
  for (FocusGroup& group : focusGroups_) group.Clear();
  // The script side's two-bit settings belong to the old run.
  flags_ &= 0x003FFFFFu;
  // Input of the old run means nothing to the new one.
  inputQueue_.Clear();
  for (MouseState& mouse : mice_) mouse.Reset();
  for (DragState& drag : drags_) drag = DragState();

  if (scriptRoot_) scriptRoot_->OnMovieState(MovieRootHooks::MovieState_Restart);
  flags2_ &= ~Flag2_Restarting;
  const bool started = InitRoot(def);
  def->Release();
  if (started && stage_) {
    if (auto* handler = static_cast<UserEventHandler*>(stateBag_.GetStateAddRef(State_UserEventHandler))) {
      for (uint32_t i = 0; i < mouseCount_; ++i) {
        handler->HandleEvent(this, UserEvent{UserEvent::Event_MouseReset, i, 0});
        handler->HandleEvent(this, UserEvent{UserEvent::Event_SetCursor, i, 0});
      }
      handler->Release();
    }
    focusRectsDirty_ = true;
    for (KeyboardState* state : keyboardStates_) {
      if (state) state->Reset();
    }
    if (wasActive) inputMethod->SetActiveMovie(this);
    if (advanceAfter) Advance(0, 0, true);
    if (scriptRoot_) scriptRoot_->OnMovieState(MovieRootHooks::MovieState_Restart);
  }
  if (inputMethod) inputMethod->Release();
}

}  // namespace Calyxa::Orl
