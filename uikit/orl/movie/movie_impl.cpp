/*
 * Holds the core of a movie instance: its memory heap, a render context whose root carries level
 * nodes followed by a top-most layer, the level list sorted by level, queued removals, timers, and
 * the list of movie definitions in use with their font managers. Level 0 is special: adding it
 * sets the stage, the movie definition, the state bag parent and the frame interval, and removing
 * it tears down every level. Frame and play-state queries go to the script root's main timeline.
 * The destructor releases in a fixed order: script-made strings and callbacks before the script
 * root, render nodes before the render context, and font states only after each definition entry
 * has let go of its font manager.
 */
#include "uikit/orl/movie/movie_impl.h"

#include "uikit/kernel/keyboard_state.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/timer.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie/fscommand_handler.h"
#include "uikit/orl/movie/movie_timer.h"
#include "uikit/orl/movie/profile_stats.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/drawable/drawable_image_context.h"

#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

// Hashes the ticker pointer with PointerHash8 for the tickers_ set.
uint64_t MovieImpl::PointerHash::operator()(MovieTicker* p) const { return PointerHash8()(p); }

MovieImpl::MovieImpl(MemoryHeap* heap) : heap_(heap) {
  // The movie's own reference to its heap.
  heap_->AddRef();
  heap_->SetReleaseOnFree(this);
  profileStats_ = new ProfileStats;
  viewMatrix_.SetIdentity();
  for (MouseState& mouse : mice_) mouse.Clear();
  // One keyboard state per keyboard slot, on the movie's heap; the destructor releases each
  // non-null one.
  for (uint32_t i = 0; i < kKeyboardCount; ++i) keyboardStates_[i] = new (heap_) KeyboardState;
  // The render context lives on the global heap: the drawing side may hold its pages past the
  // movie's own heap.
  renderContext_ = Render::Context::Create(GlobalHeap);
  if (renderContext_) {
    // The tree root's data sits on the render context's heap, and the root entry is built from it.
    if (auto* rootData = new (renderContext_->GetHeap()) Render::TreeRoot()) {
      renderRoot_ = renderContext_->CreateEntry(rootData);
    }
    if (renderRoot_) displayHandle_ = renderContext_->CreateDisplayHandle(renderRoot_);
    topmostLayer_ = renderContext_->CreateContainerNode();
    // The top-most layer is appended while no level exists, so level nodes later inserted at their
    // index in levels_ land before it.
    if (renderRoot_ && topmostLayer_) Render::AppendChildNode(renderRoot_, topmostLayer_);
    renderContext_->Capture();
  }
  // The movie starts marked as changed in display and levels, and as focused.
  flags_ |= Flag_DisplayChanged | Flag_LevelsChanged | Flag_Focused;
  fontStates_ = new (heap_) FontStateBag(&stateBag_);
  // Same scale as GetTimer's clock: GetTimer subtracts this from ticks divided by 1000.
  startTimeMs_ = Timer::GetTicks() / 1000;
}

MovieImpl::~MovieImpl() {
  drawings_.UnlinkAll();
  CancelLoads();
  FreeIMEStyle();
  ProcessPendingRemovals();
  StopAllTimers();
  // Each ticker's reference goes before the set is cleared.
  tickers_.ForEach([](MovieTicker* ticker, bool) { ticker->Release(); });
  tickers_.Clear();
  flags_ |= Flag_RebuildAdvanceLists;
  // Script strings and callback records go before the script root that made them.
  FreeHostStrings();
  FreeNamedCallbacks();
  if (scriptRoot_) scriptRoot_->Shutdown();
  ClearTopmostEntries();
  // The movie's reference to each top-most object goes after the layer entries are cleared.
  for (size_t i = 0; i < topmostObjects_.GetSize(); ++i) topmostObjects_[i]->Release();
  topmostObjects_.Clear();
  ClearLevels();
  // Told after ClearLevels, once every level root is unloaded and released.
  if (scriptRoot_) scriptRoot_->OnMovieGone();
  // Focus rectangles are render nodes: they go before the render context.
  for (FocusGroup& group : focusGroups_) group.Clear();
  for (MouseState& mouse : mice_) mouse.Clear();
  if (focusRectLayer_) focusRectLayer_->Release();
  focusRectLayer_ = nullptr;
  if (topmostLayer_) topmostLayer_->Release();
  // The machine's last objects (display trees a script built and still held among them) go while
  // the render context that holds their nodes still stands.
  if (scriptRoot_) scriptRoot_->Release();
  scriptRoot_ = nullptr;
  // Shut down before the handles and root entry below are released.
  if (renderContext_) renderContext_->Shutdown(true);
  // The shutdown told the drawable images' context to stop; the context's own reference went.
  if (drawableImages_) drawableImages_->Release();
  drawableImages_ = nullptr;
  if (displayHandle_) displayHandle_->Release();
  if (renderRoot_) renderRoot_->Release();
  if (renderContext_) renderContext_->Release();
  // Each keep-alive item's reference goes after the render context is released.
  for (size_t i = 0; i < keepAlive_.GetSize(); ++i) keepAlive_[i].Item->Release();
  keepAlive_.Clear();
  for (KeyboardState* state : keyboardStates_) {
    if (state) state->Release();
  }
  ReleaseAdvanceStates();
  if (profileStats_) profileStats_->Release();
  for (State* state : {userEventHandler_, state5_, state6_}) {
    if (state) state->Release();
  }
  if (log_) log_->Release();
  if (fsCommandHandler_) fsCommandHandler_->Release();
  // Containers that outlive the movie (held elsewhere) keep their entries, out of the list and
  // without font managers, which read the font states released here.
  while (movieDefs_.Next != &movieDefs_) {
    auto* entry = static_cast<MovieDefEntry*>(movieDefs_.Next);
    entry->SetFontManager(nullptr);
    entry->Unlink();
  }
  registeredFonts_.Clear();
  if (fontStates_) fontStates_->Release();
  // The parent bag belongs to movieDef_, so the link is cut before the definition goes.
  stateBag_.SetParent(nullptr);
  if (movieDef_) movieDef_->Release();
}

// Turns a frame rate into seconds per frame. A rate of 0, a negative rate or NaN (which fails the
// > 0 test) gives kDefaultFrameInterval; 60 gives 1/60; a rate below kMinFrameRate is raised to
// it, so the interval never passes 1/kMinFrameRate.
float MovieImpl::FrameIntervalOf(float frameRate) {
  if (!(frameRate > 0)) return kDefaultFrameInterval;
  return 1.0f / (frameRate >= kMinFrameRate ? frameRate : kMinFrameRate);
}

void MovieImpl::SetScriptRoot(MovieRootHooks* root) {
  // AddRef before Release, so setting the current root again does not free it.
  if (root) root->AddRef();
  if (scriptRoot_) scriptRoot_->Release();
  scriptRoot_ = root;
}

// False with a null definition or no script root; otherwise the script root's Init decides.
bool MovieImpl::InitRoot(MovieDefImpl* movieDef) { return movieDef && scriptRoot_ && scriptRoot_->Init(movieDef); }

// ---------------------------------------------------------------------------------------------
// Levels

DisplayObject* MovieImpl::GetLevelRoot(int32_t level) const {
  // Linear scan; null when the level is absent.
  for (size_t i = 0; i < levels_.GetSize(); ++i) {
    if (levels_[i].Level == level) return levels_[i].Root;
  }
  return nullptr;
}

// Levels stay sorted and unique. Example: levels 0, 2, 5 and adding 3 gives at = 2, so the list
// becomes 0, 2, 3, 5 and the node goes in at render index 2; adding 2 again is refused. Level 0
// needs a definition, and a negative level or null root is refused.
bool MovieImpl::AddLevel(int32_t level, DisplayObject* root, MovieDefImpl* movieDef) {
  if (!root || level < 0 || (level == 0 && !movieDef)) return false;
  size_t at = 0;
  while (at < levels_.GetSize() && levels_[at].Level < level) ++at;
  if (at < levels_.GetSize() && levels_[at].Level == level) return false;
  if (!ArrayInsert(&levels_, at, LevelEntry{level, root})) return false;
  // The reference is taken only once the insert has succeeded.
  root->AddRef();
  flags_ |= Flag_LevelsChanged;
  if (renderRoot_) {
    // Levels sit under the render root in level order, below the top-most layer.
    if (Render::TreeNode* node = root->GetRenderNode()) Render::TreeContainer::Insert(renderRoot_, at, node);
  }
  if (level == 0) {
    stage_ = root;
    // AddRef before Release, so re-adding level 0 with the current definition keeps it alive.
    movieDef->AddRef();
    if (movieDef_) movieDef_->Release();
    movieDef_ = movieDef;
    stateBag_.SetParent(movieDef_->GetStateBag());
    if (profileStats_) {
      profileStats_->SetMovieName(movieDef_->GetFileURL());
      profileStats_->SetMovieInfo(movieDef_);
    }
    frameInterval_ = FrameIntervalOf(movieDef_->GetFrameRate());
    // The definition's viewport is installed only if none has been set.
    if (!(flags_ & Flag_ViewportSet)) InstallMovieViewport();
  }
  if (root->GetFlags() & DisplayObject::Flag_Container) static_cast<DisplayObjContainer*>(root)->OnLevelInsert(level);
  flags_ |= Flag_DisplayChanged;
  return true;
}

// Order matters: the root hears it is removed, then the script root learns the levels changed,
// then the children go.
void MovieImpl::UnloadLevelRoot(DisplayObject* root, int32_t level) {
  (void)level;
  root->OnRemoved();
  if (scriptRoot_) scriptRoot_->OnLevelsChanged();
  root->ClearChildren();
}

bool MovieImpl::RemoveLevel(int32_t level) {
  // Any other level is removed alone; false when it is not present.
  if (level != 0) {
    size_t at = 0;
    while (at < levels_.GetSize() && levels_[at].Level != level) ++at;
    if (at == levels_.GetSize()) return false;
    DisplayObject* root = levels_[at].Root;
    UnloadLevelRoot(root, level);
    ArrayRemove(&levels_, at);
    flags_ |= Flag_LevelsChanged;
    // The render node is taken out only if it still hangs under the render root; index at matches
    // because level nodes were inserted in level order.
    if (renderRoot_ && root->PeekRenderNode() && root->PeekRenderNode()->GetParent() == renderRoot_) {
      Render::TreeContainer::Remove(renderRoot_, at, 1);
    }
    root->Release();
    return true;
  }
  // Removing level 0 clears every level, drag state and timer and returns true even with no
  // levels; movieDef_ is kept.
  for (DragState& drag : drags_) drag = DragState();
  StopAllTimers();
  ClearLevels();
  frameInterval_ = kDefaultFrameInterval;
  flags_ |= Flag_LevelsChanged;
  return true;
}

void MovieImpl::ClearLevels() {
  // Removes from the end so the render index of each remaining level stays valid; the entry is
  // copied before its slot goes.
  while (levels_.GetSize() > 0) {
    const size_t last = levels_.GetSize() - 1;
    LevelEntry entry = levels_[last];
    UnloadLevelRoot(entry.Root, entry.Level);
    ArrayRemove(&levels_, last);
    Render::TreeNode* node = entry.Root->PeekRenderNode();
    if (renderRoot_ && node && node->GetParent() == renderRoot_) Render::TreeContainer::Remove(renderRoot_, last, 1);
    entry.Root->Release();
  }
  stage_ = nullptr;
}

void MovieImpl::AddPendingRemoval(DisplayObject* object) {
  // Duplicates are not filtered; a reference is taken only when the push succeeded.
  if (!object || !pendingRemovals_.PushBack(object)) return;
  object->AddRef();
}

void MovieImpl::ProcessPendingRemovals() {
  // A removal may queue more removals, which this loop runs too.
  while (pendingRemovals_.GetSize() > 0) {
    // Taken from the front, so removals run in queue order.
    DisplayObject* object = pendingRemovals_[0];
    ArrayRemove(&pendingRemovals_, 0);
    // OnRemoved runs while the object still has its parent; then it leaves the parent's children
    // and the queue's reference goes.
    object->OnRemoved();
    DisplayObject* parent = object->GetParent();
    if (parent && (parent->GetFlags() & DisplayObject::Flag_Container)) {
      static_cast<DisplayObjContainer*>(parent)->RemoveChildObject(object);
    }
    object->SetParent(nullptr);
    object->Release();
  }
}

void MovieImpl::StopAllTimers() {
  // Each timer is stopped and its reference released before the list is cleared.
  for (size_t i = 0; i < timers_.GetSize(); ++i) {
    timers_[i]->Stop();
    timers_[i]->Release();
  }
  timers_.Clear();
}

// ---------------------------------------------------------------------------------------------
// Root forwarders: the main timeline answers.

namespace {

// The main timeline is taken to be a Sprite; null when there is no root or no timeline.
Sprite* MainTimelineOf(const MovieRootHooks* root) {
  DisplayObject* main = root ? root->GetMainTimeline() : nullptr;
  return main ? static_cast<Sprite*>(main) : nullptr;
}

}  // namespace

uint32_t MovieImpl::GetCurrentFrame() const {
  Sprite* main = MainTimelineOf(scriptRoot_);
  return main ? main->GetCurrentFrame() : 0;
}

int32_t MovieImpl::GetPlayState() const {
  Sprite* main = MainTimelineOf(scriptRoot_);
  // With no main timeline the play state reads as 1.
  return main ? main->GetPlayState() : 1;
}

void MovieImpl::SetPlayState(int32_t state) {
  if (Sprite* main = MainTimelineOf(scriptRoot_)) main->SetPlayState(state);
}

void MovieImpl::GotoFrame(uint32_t frame) {
  if (Sprite* main = MainTimelineOf(scriptRoot_)) main->GotoFrame(frame);
}

void MovieImpl::SetVisible(bool visible) {
  if (stage_) stage_->SetVisible(visible);
}

void MovieImpl::PostShow(uint32_t flags) {
  (void)flags;
  if (scriptRoot_) scriptRoot_->OnMovieState(MovieRootHooks::MovieState_Shown);
}

bool MovieImpl::GetVisible() const { return stage_ ? stage_->GetVisible() : false; }

uint32_t MovieImpl::GetRootLoadingFrame() const { return movieDef_ ? movieDef_->GetLoadingFrame() : 0; }

// ---------------------------------------------------------------------------------------------
// Small settings

uint32_t MovieImpl::SetMouseCount(uint32_t n) { return mouseCount_ = n < kMaxMice ? n : kMaxMice; }

// Controllers are capped by the same kMaxMice bound.
uint32_t MovieImpl::SetControllerCount(uint32_t n) { return controllerCount_ = n < kMaxMice ? n : kMaxMice; }

uint32_t MovieImpl::GetControllerFocusGroup(uint32_t controller) const {
  // Only controllers 0 to 15 map, to the low four bits of their entry: a stored 0x13 gives group
  // 3; any higher controller gives 0.
  return controller < 16 ? controllerToFocusGroup_[controller] & 15 : 0;
}

void MovieImpl::GetSafeRect(int32_t out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = safeRect_[i];
}

void MovieImpl::SetSafeRect(const int32_t rect[4]) {
  for (int i = 0; i < 4; ++i) safeRect_[i] = rect[i];
}

Log* MovieImpl::GetLog() {
  // While the movie is advancing the cached log is returned unchanged; otherwise it is refreshed
  // from the state bag first.
  if (!(flags_ & Flag_Advancing)) {
    Log* log = stateBag_.GetLog();
    if (log_) log_->Release();
    log_ = log;
  }
  return log_;
}

void MovieImpl::SetFSCommandHandler(FSCommandHandler* handler) {
  // AddRef before Release, so setting the current handler again keeps it alive.
  if (handler) handler->AddRef();
  if (fsCommandHandler_) fsCommandHandler_->Release();
  fsCommandHandler_ = handler;
}

// ---------------------------------------------------------------------------------------------
// Definitions in use

MovieDefEntry* MovieImpl::AcquireMovieDefEntry(MovieDefImpl* movieDef, bool imported) {
  // An entry matches on both definition and imported flag, so one definition can have an imported
  // and a plain entry.
  MovieDefEntry* found = nullptr;
  ForEachMovieDefEntry([&](MovieDefEntry* entry) {
    if (!found && entry->GetMovieDef() == movieDef && entry->IsImported() == imported) found = entry;
  });
  if (found) {
    // A reused entry only gains a use; no second font manager is made.
    found->AddUse();
    return found;
  }
  auto* entry = new (heap_) MovieDefEntry(movieDef, imported);
  if (!entry) return nullptr;
  LoaderImpl* loader = movieDef ? movieDef->GetLoader() : nullptr;
  entry->SetFontManager(
      new (heap_) FontManager(&registeredFonts_, movieDef, fontStates_, loader ? loader->GetResourceLib() : nullptr));
  // Linked before the sentinel, so new entries go to the end of the list.
  entry->LinkBefore(&movieDefs_);
  return entry;
}

int32_t MovieImpl::RegisterFont(MovieDefImpl* movieDef, FontResource* font) {
  const size_t before = registeredFonts_.GetCount();
  const int32_t index = registeredFonts_.Register(movieDef, font);
  // The flag is set only when the count grew, so a repeated registration leaves it unset.
  if (registeredFonts_.GetCount() != before) flags2_ |= Flag2_FontsChanged;
  return index;
}

void MovieImpl::UnregisterFontsOf(MovieDefImpl* movieDef) {
  registeredFonts_.RemoveFontsOf(movieDef);
  ForEachMovieDefEntry([movieDef](MovieDefEntry* entry) {
    if (entry->GetFontManager()) entry->GetFontManager()->RemoveFontsOfMovie(movieDef);
  });
  // Set on every call, even when the definition had no fonts.
  flags2_ |= Flag2_FontsChanged;
}

FontManager* MovieImpl::FindFontManager(const MovieDefImpl* movieDef) const {
  FontManager* found = nullptr;
  ForEachMovieDefEntry([&](MovieDefEntry* entry) {
    // A null definition matches the first entry that has a font manager.
    if (!found && entry->GetFontManager() && (!movieDef || entry->GetMovieDef() == movieDef)) {
      found = entry->GetFontManager();
    }
  });
  return found;
}

}  // namespace Calyxa::Orl
