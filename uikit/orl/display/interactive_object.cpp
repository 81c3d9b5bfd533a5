/*
 * Extends DisplayObject with what input needs: a referenced resource definition, focus-group masks
 * inherited from interactive parents, a focus-rect setting that falls back to the script root, and
 * mouse dragging. It also keeps the object in two intrusive doubly linked lists whose heads
 * MovieImpl holds: the playlist and the ordered, or optimized, playlist. Ordered membership
 * carries the movie's phase bit, so when the movie flips that bit, every old entry reads as
 * unlinked. Unloading and destruction unlink from both lists; unloading also has the movie drop
 * this object's drags and focus.
 */
#include "uikit/orl/display/interactive_object.h"

#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/render/context/context.h"

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

InteractiveObject::InteractiveObject(MovieDefImpl* resourceMovieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
                                     const int32_t& id)
    : DisplayObject(movieRoot, parent, id), resourceMovieDef_(resourceMovieDef) {
  // The reference taken here is balanced by the Release in the destructor.
  if (resourceMovieDef_) resourceMovieDef_->AddRef();
  // Other code tests this flag before casting a parent or root to InteractiveObject.
  SetFlags(Flag_Interactive, true);
}

InteractiveObject::~InteractiveObject() {
  // Unlinks before the definition goes, so the movie's lists never keep a pointer to a destroyed
  // object.
  UnlinkFromAdvanceLists();
  if (resourceMovieDef_) resourceMovieDef_->Release();
}

Render::TreeNode* InteractiveObject::CreateRenderNode(Render::Context& context) { return context.CreateContainerNode(); }

void InteractiveObject::OnRemoved() {
  // Marked unloaded first, so MayLink refuses any relinking during the steps that follow.
  SetFlags(Flag_Unloaded, true);
  UnlinkFromAdvanceLists();
  if (MovieImpl* movie = GetMovieImpl()) {
    movie->ReleaseDragsOf(this);
    movie->ReleaseFocusOf(this);
  }
  DisplayObject::OnRemoved();
}

// ---------------------------------------------------------------------------------------------
// Focus

uint16_t InteractiveObject::GetFocusGroupMask() {
  // 0 means unknown: the mask is inherited from the nearest interactive parent and cached, e.g. a
  // parent's 0x5 becomes this object's 0x5; with no interactive parent it stays 0 and the walk
  // repeats on every call.
  if (focusGroupMask_ == 0) {
    // Parents are interactive (containers); the walk is bounded by the tree, which the
    // containers keep free of cycles.
    DisplayObject* parent = GetParent();
    if (parent && (parent->GetFlags() & Flag_Interactive)) {
      focusGroupMask_ = static_cast<InteractiveObject*>(parent)->GetFocusGroupMask();
    }
  }
  return focusGroupMask_;
}

bool InteractiveObject::IsFocusAllowed(MovieImpl* movie, uint32_t controller) {
  const uint32_t group = movie ? movie->GetControllerFocusGroup(controller) : 0;
  // The group's bit in the mask: mask 0x5 allows group 2 ((5>>2)&1 = 1) but not group 1; a null
  // movie counts as group 0, and groups 16 to 31 read bits a 16-bit mask lacks, so they answer
  // false.
  return (GetFocusGroupMask() >> (group & 31)) & 1;
}

bool InteractiveObject::IsFocusAllowedByParentMask(MovieImpl* movie, uint32_t controller) {
  // Unlike GetFocusGroupMask, this asks the parent without caching anything; an object with no
  // interactive parent answers false.
  if (focusGroupMask_ != 0) return IsFocusAllowed(movie, controller);
  DisplayObject* parent = GetParent();
  if (!parent || !(parent->GetFlags() & Flag_Interactive)) return false;
  return static_cast<InteractiveObject*>(parent)->IsFocusAllowed(movie, controller);
}

bool InteractiveObject::IsFocusRectOn() const {
  // Set marks an explicit choice and Value holds it; once either bit is present the answer is true
  // only when both are, otherwise the script root decides, and the default is true.
  if (iflags_ & (IFlag_FocusRectValue | IFlag_FocusRectSet)) {
    return (iflags_ & (IFlag_FocusRectValue | IFlag_FocusRectSet)) == (IFlag_FocusRectValue | IFlag_FocusRectSet);
  }
  DisplayObject* root = GetScriptRoot(false);
  if (root && root != this && (root->GetFlags() & Flag_Interactive)) {
    return static_cast<InteractiveObject*>(root)->IsFocusRectOn();
  }
  return true;
}

void InteractiveObject::GetFocusBounds(RectF* out) const {
  Matrix2x4 identity;
  identity.SetIdentity();
  GetBounds(out, identity);
}

void InteractiveObject::VisitTree(const EventId& event, bool* handled) {
  // Only ever sets handled to true, never clears it; a null handled is allowed.
  if (OnEvent(event) && handled) *handled = true;
}

void InteractiveObject::DoDrag(uint32_t controller) {
  MovieImpl* movie = GetMovieImpl();
  MovieImpl::DragState drag;
  // Acts only while this object is the drag target for this controller.
  if (!movie || !movie->GetDragState(controller, &drag) || drag.Object != this) return;
  float x = 0, y = 0;
  movie->GetMousePosition(controller, &x, &y);
  if (DisplayObject* parent = GetParent()) {
    // Maps the stage mouse point into the parent's space through the inverse of the parent's world
    // matrix; with no parent, stage coordinates are used as they are.
    Matrix2x4 world, inverse;
    parent->GetWorldMatrix(&world);
    inverse.SetIdentity();
    inverse.SetInverse(world);
    const float px = inverse.M[0][0] * x + inverse.M[0][1] * y + inverse.M[0][3];
    const float py = inverse.M[1][0] * x + inverse.M[1][1] * y + inverse.M[1][3];
    x = px;
    y = py;
  }
  // The offset keeps the point where the object was grabbed under the mouse.
  x += drag.OffsetX;
  y += drag.OffsetY;
  if (drag.Bound) {
    // Clamps with the upper edge first and the lower edge second, so x=500 in a bound from 0 to
    // 400 gives 400, and when x1 exceeds x2, x1 wins.
    x = x < drag.BoundRect.x2 ? x : drag.BoundRect.x2;
    x = x > drag.BoundRect.x1 ? x : drag.BoundRect.x1;
    y = y < drag.BoundRect.y2 ? y : drag.BoundRect.y2;
    y = y > drag.BoundRect.y1 ? y : drag.BoundRect.y1;
  }
  // Takes the object off timeline control before moving it.
  SetTimelineControlled(false);
  // Whole twips, as the pixel setters of the script geometry store them.
  Matrix2x4 m = GetMatrix();
  m.M[0][3] = x;
  m.M[1][3] = y;
  SetMatrix(m);
}

// ---------------------------------------------------------------------------------------------
// Advance lists

namespace {

bool MayLink(const DisplayObject* object) {
  // Objects with depth below -1, or that are unloaded or were sent their unload event, never join
  // a list; new objects have depth -1.
  return !(object->GetFlags() & (DisplayObject::Flag_UnloadEventSent | DisplayObject::Flag_Unloaded)) &&
         object->GetDepth() >= -1;
}

}  // namespace

bool InteractiveObject::IsInAdvanceList() const { return listed_; }

bool InteractiveObject::IsInCurrentOrderedList() const {
  if (!(iflags_ & IFlag_Ordered)) return false;
  MovieImpl* movie = GetMovieImpl();
  const bool phase = (iflags_ & IFlag_Phase) != 0;
  // The stored phase bit must equal the movie's current one, so flipping the movie's bit turns
  // every old entry stale at once, with no list walk.
  return movie && phase == movie->GetPhaseBit();
}

void InteractiveObject::LinkIntoAdvanceList() {
  MovieImpl* movie = GetMovieImpl();
  if (!movie || !MayLink(this)) return;
  InteractiveObject* head = movie->GetPlaylist();
  // Does nothing when the object is already the head; otherwise it is pushed in front of the old
  // head.
  if (head == this) return;
  advancePrev_ = nullptr;
  advanceNext_ = head;
  if (head) head->advancePrev_ = this;
  movie->SetPlaylist(this);
  listed_ = true;
}

void InteractiveObject::LinkIntoAdvanceListAfter(InteractiveObject* other) {
  MovieImpl* movie = GetMovieImpl();
  if (!movie || !other || other == this || !MayLink(this)) return;
  advancePrev_ = other;
  advanceNext_ = other->advanceNext_;
  if (advanceNext_) advanceNext_->advancePrev_ = this;
  other->advanceNext_ = this;
  listed_ = true;
}

uint32_t InteractiveObject::LinkIntoOrderedAdvanceList() {
  MovieImpl* movie = GetMovieImpl();
  // Refusals return the flags unchanged; the object must already be on the playlist, since its
  // ordered position comes from there.
  if (!movie || IsInCurrentOrderedList() || movie->IsRebuildingAdvanceLists() || !MayLink(this) ||
      !IsInAdvanceList()) {
    return iflags_;
  }
  InteractiveObject* before = advancePrev_;
  while (before && !before->IsInCurrentOrderedList()) before = before->advancePrev_;
  if (before) {
    orderedPrev_ = before;
    orderedNext_ = before->orderedNext_;
    if (orderedNext_) orderedNext_->orderedPrev_ = this;
    before->orderedNext_ = this;
  } else {
    InteractiveObject* head = movie->GetOptimizedPlaylist();
    orderedPrev_ = nullptr;
    orderedNext_ = head;
    if (head) head->orderedPrev_ = this;
    movie->SetOptimizedPlaylist(this);
  }
  // Links, clears any withdrawal and stamps the movie's current phase.
  iflags_ = (iflags_ | IFlag_Ordered) & ~uint32_t(IFlag_OrderedWithdrawn | IFlag_Phase);
  if (movie->GetPhaseBit()) iflags_ |= IFlag_Phase;
  return iflags_;
}

void InteractiveObject::UpdateOrderedAdvance() {
  const bool linked = (iflags_ & IFlag_Ordered) && !(iflags_ & IFlag_OrderedWithdrawn);
  // A negative answer only flags a withdrawal and leaves the links in place; a positive answer
  // links the object; zero changes nothing.
  const int answer = QueryOrderedAdvance(linked);
  if (answer < 0) {
    iflags_ |= IFlag_OrderedWithdrawn;
  } else if (answer > 0) {
    LinkIntoOrderedAdvanceList();
  }
}

void InteractiveObject::UnlinkFromOrderedList() {
  if (!(iflags_ & IFlag_Ordered)) return;
  MovieImpl* movie = GetMovieImpl();
  // Neighbour pointers are patched only for a current-phase entry outside a rebuild; stale entries
  // just have their flags and pointers cleared.
  if (movie && !movie->IsRebuildingAdvanceLists() && IsInCurrentOrderedList()) {
    if (orderedPrev_) {
      orderedPrev_->orderedNext_ = orderedNext_;
    } else if (movie->GetOptimizedPlaylist() == this) {
      movie->SetOptimizedPlaylist(orderedNext_);
    }
    if (orderedNext_) orderedNext_->orderedPrev_ = orderedPrev_;
  }
  iflags_ &= ~uint32_t(IFlag_Ordered | IFlag_OrderedWithdrawn);
  orderedPrev_ = nullptr;
  orderedNext_ = nullptr;
}

void InteractiveObject::UnlinkFromAdvanceLists() {
  // The ordered list is left first; then the playlist neighbours are joined, and the movie's head
  // moves on when this object was the head.
  if (iflags_ & IFlag_Ordered) UnlinkFromOrderedList();
  if (!listed_) return;
  listed_ = false;
  MovieImpl* movie = GetMovieImpl();
  if (advanceNext_) advanceNext_->advancePrev_ = advancePrev_;
  if (advancePrev_) {
    advancePrev_->advanceNext_ = advanceNext_;
  } else if (movie && movie->GetPlaylist() == this) {
    movie->SetPlaylist(advanceNext_);
  }
  advancePrev_ = nullptr;
  advanceNext_ = nullptr;
}

}  // namespace Calyxa::Orl
