/*
 * Runs the container half of the display tree. Timeline records (replace, move, remove) reach the
 * children through the display list `list_`, which this container passes itself to as owner.
 * Settings such as perspective, scale-9 flags, change masks, focus masks and events are pushed
 * from a container down to its children. Walks that recurse through child containers stop at
 * kMaxTreeDepth. Walks up the parent links (containment, definition entries) are loops instead.
 * The definition entry taken in AcquireMovieDefEntry is released in the destructor, and the font
 * manager is looked up through it.
 */
#include "uikit/orl/display/display_obj_container.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

// Children are released last to first; each entry was pushed by BuildNameTreeAt with the one
// reference it was made with.
DisplayNameNode::~DisplayNameNode() {
  for (size_t i = Children.GetSize(); i-- > 0;) Children[i]->Release();
}

// Flag_Container is what every recursive walk here tests before casting a child to
// DisplayObjContainer, so it must be set before the object is listed anywhere.
DisplayObjContainer::DisplayObjContainer(MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
                                         const int32_t& id)
    : InteractiveObject(movieDef, movieRoot, parent, id) {
  SetFlags(Flag_Container, true);
}

// The definition entry is given back before the children are cleared; both are owned by this
// container.
DisplayObjContainer::~DisplayObjContainer() {
  if (defEntry_) defEntry_->ReleaseUse();
  list_.Clear(this);
}

void DisplayObjContainer::ClearChildren() { list_.Clear(this); }

// ---------------------------------------------------------------------------------------------
// Tree-wide operations

void DisplayObjContainer::UpdatePerspective() { UpdatePerspectiveAt(0); }

// The container's own perspective is updated even past the depth bound; only its children are
// skipped there. Child containers go through this depth-counting version rather than the virtual
// UpdatePerspective, so the bound holds for the whole subtree.
void DisplayObjContainer::UpdatePerspectiveAt(int depth) {
  DisplayObject::UpdatePerspective();
  if (depth >= kMaxTreeDepth) return;
  for (size_t i = 0; i < list_.GetCount(); ++i) {
    DisplayObject* child = list_.GetDisplayObject(i);
    if (child->GetFlags() & Flag_Container) {
      static_cast<DisplayObjContainer*>(child)->UpdatePerspectiveAt(depth + 1);
    } else {
      child->UpdatePerspective();
    }
  }
}

// A child container answers through this same override, so the answer covers the whole subtree and
// stops at the first 3D object found.
bool DisplayObjContainer::Is3D() const {
  if (DisplayObject::Is3D()) return true;
  for (size_t i = 0; i < list_.GetCount(); ++i) {
    if (list_.GetDisplayObject(i)->Is3D()) return true;
  }
  return false;
}

void DisplayObjContainer::GetBounds(RectF* out, const Matrix2x4& m) const { list_.GetBounds(out, m); }

void DisplayObjContainer::GetRectBounds(RectF* out, const Matrix2x4& m) const { list_.GetRectBounds(out, m); }

void DisplayObjContainer::SetChangeMask(uint8_t mask) {
  InteractiveObject::SetChangeMask(mask);
  for (size_t i = 0; i < list_.GetCount(); ++i) list_.GetDisplayObject(i)->SetChangeMask(mask);
}

// Only interactive children have a focus group. The value returned is the mask passed in, not what
// the base call returned.
uint16_t DisplayObjContainer::SetFocusGroupMask(uint16_t mask) {
  InteractiveObject::SetFocusGroupMask(mask);
  for (size_t i = 0; i < list_.GetCount(); ++i) {
    DisplayObject* child = list_.GetDisplayObject(i);
    if (child->GetFlags() & Flag_Interactive) static_cast<InteractiveObject*>(child)->SetFocusGroupMask(mask);
  }
  return mask;
}

// The extra reference keeps the container alive while child handlers run. Every interactive
// visible child sees the event, because results are OR-ed rather than stopping at the first
// handler. The container's own OnEvent runs last. An invisible container does nothing and answers
// false.
bool DisplayObjContainer::PropagateEvent(const EventId& event) {
  AddRef();
  bool handled = false;
  if (GetVisible()) {
    // Topmost first; a child's handler may shrink the list.
    for (size_t i = list_.GetCount(); i-- > 0;) {
      // Clamps the index after a handler removed children: with 5 children, if the handler at
      // index 3 removes three, the next pass takes i = 2, finds the count is 2 and moves to index
      // 1.
      if (i >= list_.GetCount()) i = list_.GetCount() - 1;
      DisplayObject* child = list_.GetDisplayObject(i);
      if (child && child->GetVisible() && (child->GetFlags() & Flag_Interactive)) {
        handled |= static_cast<InteractiveObject*>(child)->PropagateEvent(event);
      }
      // Stops before an empty list would make the clamp above compute 0 - 1.
      if (list_.GetCount() == 0) break;
    }
    handled |= OnEvent(event);
  }
  Release();
  return handled;
}

// Children are visited bottom first and share one `handled` flag. The base visit of the container
// itself runs even when it is invisible.
void DisplayObjContainer::VisitTree(const EventId& event, bool* handled) {
  AddRef();
  if (GetVisible()) {
    for (size_t i = 0; i < list_.GetCount(); ++i) {
      DisplayObject* child = list_.GetDisplayObject(i);
      if (child->GetVisible() && (child->GetFlags() & Flag_Interactive)) {
        static_cast<InteractiveObject*>(child)->VisitTree(event, handled);
      }
    }
  }
  InteractiveObject::VisitTree(event, handled);
  Release();
}

// ---------------------------------------------------------------------------------------------
// Scale-9 grids

namespace {

// A grid is empty when its width or height is not positive; a NaN coordinate fails the comparison
// and so also counts as empty. {0, 0, 10, 0}, for example, is empty.
bool IsEmptyGrid(const RectF& r) { return !(r.x2 > r.x1) || !(r.y2 > r.y1); }

}  // namespace

// The stored grid is zeroed when empty, and Flag_Scale9 follows whether it is non-empty. The
// comparison is made against the rectangle passed in, not the stored one. Going from the zero grid
// to {0, 0, 0, 5} therefore counts as a change: the node is left alone (both are empty), but the
// flag is still pushed down.
void DisplayObjContainer::SetScale9Grid(const RectF& rect) {
  const RectF old = scale9Grid_;
  scale9Grid_ = IsEmptyGrid(rect) ? RectF{0, 0, 0, 0} : rect;
  SetFlags(Flag_Scale9, !IsEmptyGrid(rect));
  // An unordered comparison (a NaN) counts as a change.
  const bool same = old.x1 == rect.x1 && old.y1 == rect.y1 && old.x2 == rect.x2 && old.y2 == rect.y2;
  // The drawing side finds the grid on the render node (an empty one removes it).
  if (!same && !(IsEmptyGrid(old) && IsEmptyGrid(rect))) {
    if (Render::TreeNode* node = GetRenderNode()) node->SetScissorRect(scale9Grid_);
  }
  if (!same) PropagateScale9Grid();
}

void DisplayObjContainer::PropagateScale9Grid() { PropagateScale9GridAt(0); }

// Children get Flag_Scale9 when this container has the flag or a grid. A container that keeps a
// non-empty grid while its flag is off ends the walk and leaves its subtree as it is.
void DisplayObjContainer::PropagateScale9GridAt(int depth) {
  const bool own = (GetFlags() & Flag_Scale9) != 0;
  const bool hasGrid = !IsEmptyGrid(scale9Grid_);
  if (!own && hasGrid) return;
  if (depth >= kMaxTreeDepth) return;
  for (size_t i = 0; i < list_.GetCount(); ++i) {
    DisplayObject* child = list_.GetDisplayObject(i);
    child->SetFlags(Flag_Scale9, own || hasGrid);
    if (child->GetFlags() & Flag_Container) static_cast<DisplayObjContainer*>(child)->PropagateScale9GridAt(depth + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Timeline operations

CharacterDef* LookupChildCharacter(DisplayObject* container, uint32_t id, const char* errorFormat) {
  // Only the low 16 bits of the id are looked up, but the full id is logged. No message is written
  // when errorFormat is null.
  MovieDefImpl* def = container->GetResourceMovieDef();
  CharacterLookup lookup;
  if (!def || !def->LookupCharacter(id & 0xFFFF, &lookup) || !lookup.Def) {
    if (errorFormat) Log::LogMessageById(container->GetLog(), LogMessageId{LogMessageId::Error}, errorFormat, int(id));
    return nullptr;
  }
  return lookup.Def;
}

// An unknown character leaves the list untouched. The old child is looked up first by depth and
// id, then by depth alone. It is held by an extra reference until the replacement is done, so it
// outlives its removal from the list.
void DisplayObjContainer::ReplaceDisplayObject(const PlaceData& rec, const char* name, DisplayObject** out) {
  const uint32_t id = rec.CharacterId & 0xFFFF;
  CharacterDef* character =
      LookupChildCharacter(this, id, "DisplayObjContainer::ReplaceDisplayObject() - unknown cid = %d");
  if (!character) return;
  size_t index = 0;
  DisplayObject* old = list_.GetDisplayObjectAtDepthWithId(rec.Depth, int32_t(id), &index);
  if (!old) old = list_.GetDisplayObjectAtDepth(rec.Depth);
  if (old) old->AddRef();
  // Old visibility is carried over only from an old child at depth -1 or above.
  const bool keepVisible = old && old->GetDepth() >= -1;
  const bool visible = keepVisible && old->GetVisible();
  // The new instance arrives with one reference of its own, which is released below. A count of 2
  // or more before that release means the list kept it, and only then is it reported through
  // `out`.
  DisplayObject* child = GetRootHooks()->CreateCharacterInstance(character, GetResourceMovieDef(), this, int32_t(id), 0);
  if (child) {
    // A name is given only by a named container and only when the name is non-empty.
    if (name && *name && (GetFlags() & Flag_Named) && GetRootHooks() && GetRootHooks()->GetStringManager()) {
      ASStringManager* strings = GetRootHooks()->GetStringManager();
      child->SetName(ASString(strings->CreateString(name, std::strlen(name))));
    }
    list_.ReplaceDisplayObject(this, rec, child);
    // Values the host set for this path before the object existed.
    if (GetRootHooks()) GetRootHooks()->ApplyPendingVariables(child);
    if (keepVisible) child->SetVisible(visible);
    if (out) *out = child->GetRefCount() >= 2 ? child : nullptr;
    child->Release();
  }
  if (old) old->Release();
}

void DisplayObjContainer::MoveDisplayObject(const PlaceData& rec) { list_.MoveDisplayObject(this, rec); }

void DisplayObjContainer::RemoveDisplayObject(int32_t depth, int32_t characterId) {
  list_.RemoveByDepth(this, depth, characterId);
}

// FindDisplayIndex answers a negative index for an object not in the list.
int DisplayObjContainer::RemoveChildObject(DisplayObject* child) {
  const int64_t index = list_.FindDisplayIndex(child);
  if (index < 0) return -1;
  list_.RemoveAt(this, size_t(index));
  return 0;
}

// A null object answers false. The walk is bounded at 4096 steps. An object whose parent link
// names this container still counts only if this container's list holds the object the walk came
// from.
bool DisplayObjContainer::ContainsObject(const DisplayObject* object) const {
  if (object == this) return true;
  // Up from the object: bounded, and no recursion over script-built trees.
  const DisplayObject* current = object;
  for (int steps = 0; current && steps < 4096; ++steps) {
    const DisplayObject* parent = current->GetParent();
    if (parent == this) return list_.FindDisplayIndex(current) >= 0;
    current = parent;
  }
  return false;
}

void DisplayObjContainer::BuildNameTree(DisplayNameNode* node, MemoryHeap* heap) { BuildNameTreeAt(node, heap, 0); }

// Each node comes from `heap`, or GlobalHeap without one. The first failed allocation or push ends
// the whole build, leaving the nodes appended so far. An entry that could not be pushed is
// released here, since nothing else owns it.
void DisplayObjContainer::BuildNameTreeAt(DisplayNameNode* node, MemoryHeap* heap, int depth) {
  if (!node || depth >= kMaxTreeDepth) return;
  for (size_t i = 0; i < list_.GetCount(); ++i) {
    DisplayObject* child = list_.GetDisplayObject(i);
    auto* entry = new (heap ? heap : GlobalHeap) DisplayNameNode;
    if (!entry) return;
    // A child gets its real name only when it is named and was given an instance name; otherwise
    // it is marked "Unnamed".
    if (!(child->GetFlags2() & Flag2_NoInstanceName) && (child->GetFlags() & Flag_Named)) {
      ASString name(GetRootHooks()->GetStringManager()->GetEmptyNode());
      child->GetName(&name);
      entry->Name = String(name.ToCStr());
    } else {
      entry->Name = String("Unnamed");
    }
    if (!node->Children.PushBack(entry)) {
      entry->Release();
      return;
    }
    if (child->GetFlags() & Flag_Container) static_cast<DisplayObjContainer*>(child)->BuildNameTreeAt(entry, heap, depth + 1);
  }
}

// Level 0 turns the focus rectangle on. Higher levels copy level 0's setting, which is off when
// level 0 is missing or not interactive. Negative levels, or a positive level without a movie,
// leave both flags as they are.
uint16_t DisplayObjContainer::OnLevelInsert(int32_t level) {
  MovieImpl* movie = GetMovieImpl();
  if (level == 0) {
    SetInteractiveFlags(IFlag_FocusRectValue | IFlag_FocusRectSet, true);
  } else if (level > 0 && movie) {
    DisplayObject* level0 = movie->GetLevelRoot(0);
    const bool on = level0 && (level0->GetFlags() & Flag_Interactive) &&
                    static_cast<InteractiveObject*>(level0)->IsFocusRectOn();
    SetInteractiveFlags(IFlag_FocusRectValue, on);
    SetInteractiveFlags(IFlag_FocusRectSet, true);
  }
  if (!IsInAdvanceList()) LinkIntoAdvanceList();
  UpdateOrderedAdvance();
  // The qualified base call sets only this container's focus group; its children are not reached
  // by it.
  return InteractiveObject::SetFocusGroupMask(0xFFFF);
}

// ---------------------------------------------------------------------------------------------
// Definitions in use

void DisplayObjContainer::AcquireMovieDefEntry(bool imported) {
  // Called again, it keeps the entry already held, so the destructor releases at most one use.
  if (defEntry_) return;
  MovieImpl* movie = GetMovieImpl();
  if (movie) defEntry_ = movie->AcquireMovieDefEntry(GetResourceMovieDef(), imported);
}

// Objects that are not containers are passed over; the first container holding an entry wins, and
// null is answered when none does.
MovieDefEntry* DisplayObjContainer::FindMovieDefEntry(const DisplayObject* object) {
  // Parent links never form a cycle, but a tree of any depth is walked without recursion.
  for (; object; object = object->GetParent()) {
    if (!(object->GetFlags() & Flag_Container)) continue;
    if (MovieDefEntry* entry = static_cast<const DisplayObjContainer*>(object)->defEntry_) return entry;
  }
  return nullptr;
}

FontManager* DisplayObjContainer::GetFontManager() const {
  const MovieDefEntry* entry = FindMovieDefEntry(this);
  return entry ? entry->GetFontManager() : nullptr;
}

}  // namespace Calyxa::Orl
