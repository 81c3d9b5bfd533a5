/*
 * Shows a button as a display object that owns four lists of child objects, one for each state
 * plus the hit area, each with its own container render node. BuildStatesFromDefinition turns the
 * definition's records into those lists through AddStateChild. ShowList inserts the current
 * state's node at index 0 of the button's node and tracks it in shownList_. Mouse and focus events
 * go through DeliverMouseEvent, which picks the state, plays the transition sound and calls
 * SetState. Enter or Space delivers a press at once and sets releasePending_, so AdvanceFrame
 * sends the release on the next frame.
 */
#include "uikit/orl/display/button_display_object.h"

#include "uikit/orl/display/button_def.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/media_support.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;
using Render::TreeNode;

namespace {

// Event kinds only buttons take.
constexpr uint32_t kMouseUpOutside = 0x1000;
// Compared with EventId::Id in DeliverMouseEvent, like kMouseUpOutside; these change the state
// without playing a sound.
constexpr uint32_t kToDown = 0x8000;
constexpr uint32_t kToUpOrOver = 0x10000;
// Key codes compared with EventId::KeyCode; Tab marks the rollover and rollout events that focus
// changes send.
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyTab = 9;

// Empty rectangles are skipped so they cannot pull the union out to the origin: children covering
// x 100..200 plus an empty one give 100..200, not 0..200.
void UniteBounds(RectF* out, const RectF& r) {
  if (r.IsEmpty()) return;
  if (out->IsEmpty()) {
    *out = r;
  } else {
    out->Union(r);
  }
}

}  // namespace

// Holds a reference to the definition for the object's lifetime. A definition without a grid
// passes the zero rect, which SetScale9Grid treats as no grid.
ButtonDisplayObject::ButtonDisplayObject(ButtonDef* definition, MovieDefImpl* movieDef, MovieRootHooks* movieRoot,
                                         DisplayObject* parent, const int32_t& id)
    : InteractiveObject(movieDef, movieRoot, parent, id), definition_(definition) {
  if (definition_) definition_->AddRef();
  const RectF* grid = definition_ ? definition_->GetScale9Grid() : nullptr;
  SetScale9Grid(grid ? *grid : RectF{0, 0, 0, 0});
  SetInteractiveFlags(IFlag_TrackAsMenu, definition_ && definition_->IsTrackAsMenu());
}

ButtonDisplayObject::~ButtonDisplayObject() {
  // Releases every child reference and list node reference taken in AddStateChild and
  // CreateStateNode, then the definition's.
  for (int list = kListCount; list-- > 0;) {
    StateRecord& s = states_[list];
    for (size_t i = 0; i < s.Children.GetSize(); ++i) {
      if (s.Children[i]) s.Children[i]->Release();
    }
    s.Children.Clear();
    if (s.Node) s.Node->Release();
    s.Node = nullptr;
  }
  if (definition_) definition_->Release();
}

CharacterDef* ButtonDisplayObject::GetCharacterDef() const { return definition_; }

// ---------------------------------------------------------------------------------------------
// State lists

int ButtonDisplayObject::NestingDepth() const {
  int depth = 0;
  // Counts this button and each button ancestor, and stops once the count passes kMaxNesting, so a
  // deep chain is not walked to the root.
  for (const DisplayObject* p = this; p && depth <= kMaxNesting; p = p->GetParent()) {
    if (p->GetType() == Type_Button) ++depth;
  }
  return depth;
}

void ButtonDisplayObject::BuildStatesFromDefinition() {
  // Nested buttons build their states through the recursive call below, so this depth limit bounds
  // that recursion.
  if (!definition_ || NestingDepth() > kMaxNesting) return;
  static constexpr uint8_t kStateBits[kListCount] = {ButtonRecord::State_Up, ButtonRecord::State_Over,
                                                     ButtonRecord::State_Down, ButtonRecord::State_HitTest};
  for (uint32_t r = 0; r < definition_->GetRecordCount(); ++r) {
    const ButtonRecord& record = definition_->GetRecord(r);
    // A record creates a separate instance for each state bit it has: a record marked for up and
    // over yields two objects.
    for (int list = 0; list < kListCount; ++list) {
      if (!(record.States & kStateBits[list])) continue;
      CharacterDef* character =
          LookupChildCharacter(this, record.CharacterId, "ButtonDisplayObject - unknown character id = %d");
      // A button inside its own states would make itself without end.
      if (!character || character == definition_) continue;
      DisplayObject* child = GetRootHooks()->CreateCharacterInstance(character, GetResourceMovieDef(), this,
                                                                     int32_t(record.CharacterId & 0xFFFF), 0);
      if (!child) continue;
      child->SetDepth(record.Depth);
      child->SetMatrix(record.Matrix);
      child->SetCxform(record.ColorTransform);
      if (record.BlendMode != 0) child->SetBlendMode(uint8_t(record.BlendMode));
      if (record.Filters) child->SetFilters(record.Filters);
      // A nested button is filled before it joins this list, so its children exist when OnLoaded
      // runs.
      if (child->GetType() == Type_Button) static_cast<ButtonDisplayObject*>(child)->BuildStatesFromDefinition();
      if (AddStateChild(list, child)) {
        child->OnLoaded();
        // A sprite of a state plays its timeline like one placed on a timeline.
        if (child->GetFlags() & Flag_Sprite) {
          auto* sprite = static_cast<Sprite*>(child);
          sprite->ExecuteInitialFrame();
          if (!sprite->IsInAdvanceList()) sprite->LinkIntoAdvanceList();
          sprite->UpdateOrderedAdvance();
        }
      }
      // Drops the creation reference; the list keeps the one AddStateChild took.
      child->Release();
    }
  }
  // Shows the current state's list once every record is in.
  ShowList(ListOfState(state_));
}

bool ButtonDisplayObject::AddStateChild(int list, DisplayObject* child) {
  // The list takes its own reference and becomes the child's parent; interactive children also
  // take this button's change mask.
  if (!child || list < 0 || list >= kListCount) return false;
  StateRecord& s = states_[list];
  if (!s.Children.PushBack(child)) return false;
  child->AddRef();
  child->SetParent(this);
  if (child->GetFlags() & Flag_Interactive) {
    auto* interactive = static_cast<InteractiveObject*>(child);
    interactive->SetChangeMask(GetChangeMask());
  }
  TreeNode* node = s.Node;
  // A list's node is made with its first child. CreateStateNode returns it with an extra
  // reference, which is dropped at once.
  if (!node) {
    node = CreateStateNode(list);
    if (node) node->Release();  // the record keeps its own reference
  }
  if (node) {
    // Each child's render node is appended under the list's node, so a list draws its children in
    // list order.
    if (TreeNode* childNode = child->GetRenderNode()) Render::AppendChildNode(node, childNode);
  }
  return true;
}

// Returns null without a render context. Otherwise it replaces any node the list had, first hiding
// the old one if shown, since ShowList's removal relies on the shown list's node. The node
// returned carries one reference for the list and one for the caller.
TreeNode* ButtonDisplayObject::CreateStateNode(int list) {
  MovieImpl* movie = GetMovieImpl();
  Render::Context* context = movie ? movie->GetRenderContext() : nullptr;
  if (!context || list < 0 || list >= kListCount) return nullptr;
  TreeNode* node = context->CreateContainerNode();
  if (!node) return nullptr;
  StateRecord& s = states_[list];
  if (s.Node) {
    if (shownList_ == list) ShowList(-1);
    s.Node->Release();
  }
  s.Node = node;
  node->AddRef();
  return node;
}

void ButtonDisplayObject::ReleaseState(int list) {
  if (list < 0 || list >= kListCount) return;
  StateRecord& s = states_[list];
  for (size_t i = 0; i < s.Children.GetSize(); ++i) {
    DisplayObject* child = s.Children[i];
    if (!child) continue;
    // Interactive children are removed only when OnUnloading returns true; every child loses this
    // list's reference either way.
    if ((child->GetFlags() & Flag_Interactive) && child->OnUnloading()) child->OnRemoved();
    child->Release();
  }
  s.Children.Clear();
  // The list's node is kept; it is only taken out of the button's node when it was the one shown.
  if (shownList_ == list) ShowList(-1);
}

void ButtonDisplayObject::ShowList(int list) {
  TreeNode* own = PeekRenderNode();
  // The shown list's node always sits at index 0 of the button's node, where it is inserted below,
  // so removing one child at 0 takes it out.
  if (shownList_ >= 0 && own && states_[shownList_].Node && Render::GetChildCount(own) > 0) {
    Render::TreeContainer::Remove(own, 0, 1);
  }
  shownList_ = -1;
  // A state without an object shows nothing, not even its empty node.
  if (list < 0 || list >= List_HitTest || states_[list].Children.GetSize() == 0) return;
  own = GetRenderNode();
  TreeNode* node = states_[list].Node;
  // A list that has children but no node gets one here.
  if (!node && states_[list].Children.GetSize() > 0) {
    node = CreateStateNode(list);
    if (node) node->Release();
  }
  // shownList_ is set only when the insertion succeeds; otherwise the button shows nothing.
  if (own && node && Render::TreeContainer::Insert(own, 0, node)) shownList_ = list;
}

bool ButtonDisplayObject::SetStateObject(int list, DisplayObject* object) {
  // Replaces the whole list with this one object; null and the button itself are refused.
  if (!object || object == this || list < 0 || list >= kListCount) return false;
  // Held while it moves: leaving its old place may drop the last other reference.
  object->AddRef();
  // Detaches the object from whatever held it: this button (perhaps the same list), another button
  // or a container.
  DisplayObject* parent = object->GetParent();
  if (parent == this) {
    RemoveChildObject(object);
  } else if (parent && parent->GetType() == Type_Button) {
    static_cast<ButtonDisplayObject*>(parent)->RemoveChildObject(object);
  } else if (parent && (parent->GetFlags() & Flag_Container)) {
    static_cast<DisplayObjContainer*>(parent)->RemoveChildObject(object);
  }
  object->SetParent(nullptr);
  // The object's render node is unlinked from its holder node, which RemoveChildObject does not
  // do.
  if (TreeNode* node = object->PeekRenderNode()) {
    TreeNode* holder = node->GetParent();
    const Render::TreeContainer* children = holder ? Render::TreeContainer::Of(holder) : nullptr;
    for (size_t i = 0; children && i < children->Children.GetCount(); ++i) {
      if (children->Children.Get(i) != node) continue;
      Render::TreeContainer::Remove(holder, i, 1);
      break;
    }
  }
  // Runs after the detach, so an object that sat in this very list is already out of it and is not
  // released twice.
  ReleaseState(list);
  const bool added = AddStateChild(list, object);
  object->Release();
  // Shown at once only when the list belongs to the current state and the button is not unloading.
  if (added && list == ListOfState(state_) && shownList_ != list && !IsGoingAway()) ShowList(list);
  return added;
}

bool ButtonDisplayObject::IsGoingAway() const {
  // True once the unload event was sent, the object is unloaded, or its depth is below -1; events
  // and state changes are ignored then.
  return (GetFlags() & (Flag_UnloadEventSent | Flag_Unloaded)) || GetDepth() < -1;
}

void ButtonDisplayObject::OnMouseState(int32_t code) {
  if (IsGoingAway()) return;
  // Any code other than State_Down or State_Over shows the up state.
  SetState(code == State_Down ? State_Down : code == State_Over ? State_Over : State_Up);
}

void ButtonDisplayObject::SetState(int32_t state) {
  // An unchanged state leaves the render tree untouched.
  if (state == state_) return;
  state_ = state;
  ShowList(ListOfState(state));
}

void ButtonDisplayObject::SetScale9Grid(const RectF& rect) {
  const RectF old = scale9Grid_;
  // A grid needs a positive width and height. (10, 10, 10, 50) has zero width, so it is stored as
  // the zero rect and clears Flag_Scale9.
  const bool empty = !(rect.x1 < rect.x2 && rect.y1 < rect.y2);
  scale9Grid_ = empty ? RectF{0, 0, 0, 0} : rect;
  SetFlags(Flag_Scale9, !empty);
  // Unordered values (NaN) count as a change.
  if (!(old == scale9Grid_)) PropagateScale9Grid();
}

void ButtonDisplayObject::PropagateScale9Grid() {
  const bool ownGrid = !scale9Grid_.IsEmpty();
  if (!(GetFlags() & Flag_Scale9) && ownGrid) return;
  // Each interactive child's Flag_Scale9 is set to this button's, and containers pass it further
  // down; non-interactive children are skipped.
  const bool on = (GetFlags() & Flag_Scale9) != 0;
  for (StateRecord& s : states_) {
    for (size_t i = 0; i < s.Children.GetSize(); ++i) {
      DisplayObject* child = s.Children[i];
      if (!(child->GetFlags() & Flag_Interactive)) continue;
      child->SetFlags(Flag_Scale9, on);
      if (child->GetFlags() & Flag_Container) static_cast<DisplayObjContainer*>(child)->PropagateScale9Grid();
    }
  }
}

// Searches the lists in order and removes only the first occurrence, returning 0, or -1 when the
// object is in no list. Its render node is left where it is.
int ButtonDisplayObject::RemoveChildObject(DisplayObject* child) {
  for (StateRecord& s : states_) {
    for (size_t i = 0; i < s.Children.GetSize(); ++i) {
      if (s.Children[i] != child) continue;
      child->OnRemoved();
      child->Release();
      for (size_t j = i + 1; j < s.Children.GetSize(); ++j) s.Children[j - 1] = s.Children[j];
      s.Children.Truncate(s.Children.GetSize() - 1);
      return 0;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Display-object operations

TreeNode* ButtonDisplayObject::CreateRenderNode(Render::Context& context) { return context.CreateContainerNode(); }

// The advance flag is mirrored only when the movie sets Flag_NoInvisibleAdvance; a hidden button
// then stops advancing.
void ButtonDisplayObject::SetVisible(bool visible) {
  InteractiveObject::SetVisible(visible);
  MovieImpl* movie = GetMovieImpl();
  if (!movie || !(movie->GetFlags() & MovieImpl::Flag_NoInvisibleAdvance)) return;
  const bool was = (GetInteractiveFlags() & IFlag_NoAdvanceGlobal) != 0;
  SetInteractiveFlags(IFlag_NoAdvanceGlobal, !visible);
  // The flag already held the new value, so there is nothing to update.
  if (was == !visible) return;
  UpdateOrderedAdvance();
  DisplayObject* parent = GetParent();
  const bool parentHidden = parent && (parent->GetFlags() & Flag_Interactive) &&
                            (static_cast<InteractiveObject*>(parent)->GetInteractiveFlags() & IFlag_NoAdvanceGlobal);
  // When the parent already has IFlag_NoAdvanceGlobal set, the children are not updated from here.
  if (!parentHidden) PropagateNoAdvanceGlobal();
}

// Each child's own matrix is combined with m before its bounds are taken; an empty list gives the
// zero rect.
void ButtonDisplayObject::ListBounds(int list, const Matrix2x4& m, bool rect, RectF* out) const {
  *out = RectF{0, 0, 0, 0};
  const StateRecord& s = states_[list];
  for (size_t i = 0; i < s.Children.GetSize(); ++i) {
    Matrix2x4 combined = s.Children[i]->GetMatrix();
    combined.Append(m);
    RectF r;
    if (rect) s.Children[i]->GetRectBounds(&r, combined);
    else s.Children[i]->GetBounds(&r, combined);
    UniteBounds(out, r);
  }
}

void ButtonDisplayObject::GetBounds(RectF* out, const Matrix2x4& m) const {
  // Uses the list of state_, which can differ from shownList_ when that list could not be shown.
  ListBounds(ListOfState(state_), m, false, out);
}

void ButtonDisplayObject::GetRectBounds(RectF* out, const Matrix2x4& m) const {
  ListBounds(ListOfState(state_), m, true, out);
}

bool ButtonDisplayObject::HitTestLocalPoint(float x, float y, unsigned flags) const {
  if (GetInteractiveFlags() & IFlag_HitTestOff) return false;
  if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
  // Without a scale grid, the point must first fall within the current state's bounds: with bounds
  // x 0..200, x = 250 fails before the hit list is looked at. Outside shape tests, the box alone
  // decides.
  if (!(GetFlags() & Flag_Scale9)) {
    Matrix2x4 identity;
    identity.SetIdentity();
    RectF b;
    GetBounds(&b, identity);
    if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2) return false;
    if (!(flags & HitTest_Shape)) return true;
  }
  // Each visible hit-area child gets the point mapped into its own space through the inverse of
  // its matrix.
  const StateRecord& hit = states_[List_HitTest];
  for (size_t i = 0; i < hit.Children.GetSize(); ++i) {
    const DisplayObject* child = hit.Children[i];
    if (!child->GetVisible()) continue;
    float cx = 0, cy = 0;
    MapPointByInverse(child->GetMatrix(), x, y, &cx, &cy);
    if (child->HitTestLocalPoint(cx, cy, flags)) return true;
  }
  return false;
}

// A hit makes the button itself the target, never one of its children.
int ButtonDisplayObject::FindTopMostEntityAt(float x, float y, TopMostResult* result) {
  result->Target = nullptr;
  if (!GetVisible() || IsUsedAsMask() || (GetInteractiveFlags() & IFlag_HitTestOff) || result->Ignore == this ||
      !IsFocusAllowed(GetMovieImpl(), result->Controller)) {
    return TopMost_Nothing;
  }
  float lx = 0, ly = 0;
  if (!GlobalToLocalInSearch(x, y, &lx, &ly, Is3DInSearch(*result))) return TopMost_Nothing;
  // The hit area is tested by shape alone, with no visibility check, since that list is never
  // shown.
  const StateRecord& hit = states_[List_HitTest];
  for (size_t i = 0; i < hit.Children.GetSize(); ++i) {
    const DisplayObject* child = hit.Children[i];
    float cx = 0, cy = 0;
    MapPointByInverse(child->GetMatrix(), lx, ly, &cx, &cy);
    if (child->HitTestLocalPoint(cx, cy, HitTest_Shape)) {
      result->Target = this;
      result->LocalX = lx;
      result->LocalY = ly;
      return TopMost_Found;
    }
  }
  // Outside the hit area: the shown state may still cover what lies beneath.
  const StateRecord& shown = states_[ListOfState(state_)];
  for (size_t i = 0; i < shown.Children.GetSize(); ++i) {
    const DisplayObject* child = shown.Children[i];
    float cx = 0, cy = 0;
    MapPointByInverse(child->GetMatrix(), lx, ly, &cx, &cy);
    if (child->HitTestLocalPoint(cx, cy, HitTest_Shape | HitTest_IgnoreInvisible)) {
      result->LocalX = lx;
      result->LocalY = ly;
      // TopMost_NotInteractive leaves no target, but the point lies on the button's visible shape,
      // so the search reports no hit beneath it.
      return TopMost_NotInteractive;
    }
  }
  return TopMost_Nothing;
}

// Returns to the up state with no pending release and restarts every child in every list, not only
// the shown one.
void ButtonDisplayObject::Restart() {
  SetState(State_Up);
  SetStateByte(0);
  releasePending_ = false;
  for (StateRecord& s : states_) {
    for (size_t i = 0; i < s.Children.GetSize(); ++i) s.Children[i]->Restart();
  }
}

void ButtonDisplayObject::AdvanceFrame(bool nextFrame, float framePos) {
  (void)framePos;
  if (releasePending_) {
    // The release of an Enter or Space press, one frame after it (never inside the advance
    // that processes the key).
    releasePending_ = false;
    // The reference keeps the button alive while the release's handlers run, since they may remove
    // it.
    AddRef();
    EventId release;
    release.Id = EventId::Event_Release;
    // The release carries the Enter code whether Enter or Space was pressed, matching the press
    // sent in OnKeyEvent.
    release.KeyCode = kKeyEnter;
    release.Controller = releaseController_;
    DeliverMouseEvent(release);
    // With releasePending_ cleared, QueryOrderedAdvance no longer keeps the button advancing for
    // the release.
    UpdateOrderedAdvance();
    Release();
  }
  if (!nextFrame) return;
  EventId frame;
  frame.Id = 2;
  frame.Controller = 0xFF;
  OnEvent(frame);
}

void ButtonDisplayObject::OnRemoved() {
  // Flagged as unloaded first, so events and SetStateObject calls made while the lists are
  // released are ignored.
  SetFlags(Flag_Unloaded, true);
  for (int list = 0; list < kListCount; ++list) ReleaseState(list);
  InteractiveObject::OnRemoved();
}

// Passes the mask to every child of every list, not only the shown one.
void ButtonDisplayObject::SetChangeMask(uint8_t mask) {
  InteractiveObject::SetChangeMask(mask);
  for (StateRecord& s : states_) {
    for (size_t i = 0; i < s.Children.GetSize(); ++i) s.Children[i]->SetChangeMask(mask);
  }
}

// The focus bounds come from the first non-empty list in the order hit area, down, over, up; each
// ListBounds call overwrites out. If all four are empty, the current state's bounds are used.
void ButtonDisplayObject::GetFocusBounds(RectF* out) const {
  Matrix2x4 identity;
  identity.SetIdentity();
  static constexpr int kOrder[4] = {List_HitTest, List_Down, List_Over, List_Up};
  for (int list : kOrder) {
    ListBounds(list, identity, false, out);
    if (!out->IsEmpty()) return;
  }
  GetBounds(out, identity);
}

int ButtonDisplayObject::QueryOrderedAdvance(bool linked) {
  // A pending release needs the next frame.
  if (releasePending_) return linked ? 0 : 1;
  // The pending release, checked above, keeps the button advancing even with IFlag_NoAdvance or
  // Flag_MarkedForRemove set.
  if ((GetInteractiveFlags() & IFlag_NoAdvance) || (GetFlags() & Flag_MarkedForRemove)) return linked ? -1 : 0;
  return linked ? 0 : 1;
}

// Copies this button's IFlag_NoAdvanceGlobal onto each interactive child of every list, recursing
// through them and updating their advance.
void ButtonDisplayObject::PropagateNoAdvanceGlobal() {
  const bool on = (GetInteractiveFlags() & IFlag_NoAdvanceGlobal) != 0;
  for (StateRecord& s : states_) {
    for (size_t i = 0; i < s.Children.GetSize(); ++i) {
      DisplayObject* child = s.Children[i];
      if (!(child->GetFlags() & Flag_Interactive)) continue;
      auto* interactive = static_cast<InteractiveObject*>(child);
      interactive->SetInteractiveFlags(IFlag_NoAdvanceGlobal, on);
      interactive->PropagateNoAdvanceGlobal();
      interactive->UpdateOrderedAdvance();
    }
  }
}

// Does the same for IFlag_NoAdvanceLocal.
void ButtonDisplayObject::PropagateNoAdvanceLocal() {
  const bool on = (GetInteractiveFlags() & IFlag_NoAdvanceLocal) != 0;
  for (StateRecord& s : states_) {
    for (size_t i = 0; i < s.Children.GetSize(); ++i) {
      DisplayObject* child = s.Children[i];
      if (!(child->GetFlags() & Flag_Interactive)) continue;
      auto* interactive = static_cast<InteractiveObject*>(child);
      interactive->SetInteractiveFlags(IFlag_NoAdvanceLocal, on);
      interactive->PropagateNoAdvanceLocal();
      interactive->UpdateOrderedAdvance();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Input

bool ButtonDisplayObject::DeliverMouseEvent(const EventId& event) {
  // The same conditions as IsGoingAway; a dropped event returns false.
  if ((GetFlags() & (Flag_Unloaded | Flag_UnloadEventSent)) || GetDepth() < -1) return false;
  if (!event.NoStateChange) {
    int32_t state = state_;
    switch (event.Id) {
      case EventId::Event_MouseDown:
      case EventId::Event_Press:
      case kToDown:
        state = State_Down;
        break;
      case kMouseUpOutside:
      case EventId::Event_RollOut:
        state = State_Up;
        break;
      case EventId::Event_RollOver:
        // A track-as-menu button that is rolled onto with the button held goes straight to the
        // down state.
        if ((GetInteractiveFlags() & IFlag_TrackAsMenu) && (GetMouseButtons(event.Controller, true) & 1)) {
          state = State_Down;
        } else if (GetMouseButtons(event.Controller, false) & 1) {
          // Rolled onto with the button held down elsewhere: nothing changes.
          return false;
        } else {
          state = State_Over;
        }
        break;
      case EventId::Event_MouseUp:
      case EventId::Event_Release:
        state = State_Over;
        break;
      case kToUpOrOver:
        state = (GetInteractiveFlags() & IFlag_TrackAsMenu) ? State_Up : State_Over;
        break;
      default:
        break;
    }
    // The pointer presses with mouse down and up; Enter and Space with press and release. Both
    // play the same transition sounds, or a clicked button would stay silent.
    switch (event.Id) {
      case EventId::Event_MouseDown:
      case EventId::Event_Press:
        // The indices follow ButtonDef's Sound_ enum: 2 press, 3 release, 1 roll over, 0 roll out.
        PlayTransitionSound(2);
        break;
      case EventId::Event_MouseUp:
      case EventId::Event_Release:
        PlayTransitionSound(3);
        break;
      case EventId::Event_RollOver:
        PlayTransitionSound(1);
        break;
      case EventId::Event_RollOut:
        PlayTransitionSound(0);
        break;
      default:
        break;
    }
    SetState(state);
    NotifyStateChanged(state);
  }
  // When GetFocusMode() is 1, a rollover or rollout carrying a key code, such as those sent by
  // OnGotFocus and OnLosingFocus with Tab, changes the state but is not passed to OnEvent.
  if (GetFocusMode() == 1 && event.KeyCode != 0 &&
      (event.Id == EventId::Event_RollOver || event.Id == EventId::Event_RollOut)) {
    return false;
  }
  return OnEvent(event);
}

// The audio state comes back through holder with a reference taken, and the caller releases it
// after using the starter, as PlayTransitionSound does. Without a movie or an audio state, both
// are null.
EventSoundStarter* ButtonDisplayObject::GetEventSoundStarter(RefCountBase** holder) const {
  *holder = nullptr;
  MovieDefImpl* movieDef = GetResourceMovieDef();
  if (!movieDef) return nullptr;
  Calyxa::State* state = movieDef->GetStateAddRef(State_Audio);
  if (!state) return nullptr;
  *holder = state;
  return static_cast<AudioSupport*>(state)->GetEventSoundStarter();
}

void ButtonDisplayObject::PlayTransitionSound(int transition) {
  if (!definition_) return;
  const EventSound& sound = definition_->GetSound(transition);
  // Id 0 means a transition with no sound, or an entry that was cut short when read.
  if (sound.SoundId == 0) return;
  RefCountBase* holder = nullptr;
  EventSoundStarter* starter = GetEventSoundStarter(&holder);
  // The channel plays on by itself; the button has no further use for it.
  if (starter) {
    if (SoundChannel* channel = starter->StartEventSound(GetResourceMovieDef(), sound)) channel->Release();
  }
  if (holder) holder->Release();
}

bool ButtonDisplayObject::PropagateEvent(const EventId& event) {
  if (event.Id == EventId::Event_MouseMove) {
    // Each mouse move updates dragging for controllers 0 through 5.
    for (uint32_t c = 0; c < 6; ++c) DoDrag(c);
  }
  return InteractiveObject::PropagateEvent(event);
}

void ButtonDisplayObject::VisitTree(const EventId& event, bool* handled) {
  if (event.Id != EventId::Event_KeyDown && event.Id != EventId::Event_KeyUp) {
    InteractiveObject::VisitTree(event, handled);
    return;
  }
  // An already handled key press seeds the mask, so OnKeyEvent sends no Char event for it.
  uint32_t mask = (handled && *handled) ? kKeyPressHandled : 0;
  if (OnKeyEvent(event, &mask) && handled) *handled = true;
}

bool ButtonDisplayObject::OnKeyEvent(const EventId& event, uint32_t* handled) {
  bool result = OnEvent(event);
  if (event.Id == EventId::Event_KeyDown && !(*handled & kKeyPressHandled)) {
    uint32_t character = event.AsciiCode;
    // Without an ASCII code, a printable key code stands in: KeyCode 65 with AsciiCode 0 sends
    // character 65, while KeyCode 200 sends 0.
    if (character == 0 && event.KeyCode >= 32 && event.KeyCode <= 127) character = event.KeyCode;
    EventId press;
    press.Id = EventId::Event_Char;
    press.KeyCode = event.KeyCode;
    press.AsciiCode = character;
    press.WideChar = event.WideChar;
    press.Controller = event.Controller;
    press.Modifiers = event.Modifiers;
    if (OnEvent(press)) {
      *handled |= kKeyPressHandled;
      result = true;
    }
  }
  // Enter or Space on a focused button presses it now; the !releasePending_ test refuses a second
  // press until the release has been sent.
  if (event.Id == EventId::Event_KeyDown && (event.KeyCode == kKeyEnter || event.KeyCode == kKeySpace) &&
      HasKeyboardFocus(event.Controller) && (TakesTabFocus() || GetFocusMode() == 1) && !releasePending_) {
    // Held while the press is delivered, since its handlers may remove the button.
    AddRef();
    EventId pressEvent;
    pressEvent.Id = EventId::Event_Press;
    pressEvent.KeyCode = kKeyEnter;
    pressEvent.Controller = event.Controller;
    DeliverMouseEvent(pressEvent);
    releasePending_ = true;
    releaseController_ = event.Controller;
    // The release comes with the next frame's advance of this button.
    if (!IsInAdvanceList()) LinkIntoAdvanceList();
    UpdateOrderedAdvance();
    Release();
    result = true;
  }
  return result;
}

void ButtonDisplayObject::OnGotFocus(uint32_t controller, int32_t kind) {
  // Only a focus change of kind 2 shows the over state, sent as a rollover with the Tab code.
  if (kind != 2) return;
  EventId over;
  over.Id = EventId::Event_RollOver;
  over.KeyCode = kKeyTab;
  over.Controller = uint8_t(controller);
  DeliverMouseEvent(over);
}

bool ButtonDisplayObject::OnLosingFocus(DisplayObject* newFocus, uint32_t controller, int32_t kind) {
  (void)newFocus, (void)kind;
  // Rolls out only when the focus rectangle is shown; the focus move itself is never refused.
  if (IsFocusRectShown(controller)) {
    EventId out;
    out.Id = EventId::Event_RollOut;
    out.KeyCode = kKeyTab;
    out.Controller = uint8_t(controller);
    DeliverMouseEvent(out);
  }
  return true;
}

}  // namespace Calyxa::Orl
