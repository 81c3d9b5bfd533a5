/*
 * Keeps a container's children as counted entries, ordered by depth while only the timeline has
 * touched them, and applies timeline place, move, replace and remove records as well as script
 * insertions, swaps and removals. Changes to the entries are paired with render-tree calls on the
 * same index (InsertIntoRenderTree, RemoveFromRenderTree, SwapRenderNodes), and most call Changed,
 * which bumps the change count and drops the name cache. FindDepthIndex is the shared search
 * behind the depth-based operations. Unloading goes through UnloadEntry, which may instead park a
 * child at a negative depth until FinishRemoval takes it out.
 */
#include "uikit/orl/display/display_list.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/script_part.h"

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

DisplayList::~DisplayList() {
  // Drops the one reference each entry holds, last entry first.
  for (size_t i = entries_.GetSize(); i-- > 0;) entries_[i].Object->Release();
}

// The entry leaves the array before Release runs, so the list no longer points at the object by
// the time it is released.
void DisplayList::EraseEntry(size_t index) {
  DisplayObject* object = entries_[index].Object;
  ArrayRemove(&entries_, index);
  object->Release();
}

// ---------------------------------------------------------------------------------------------
// Lookup

size_t DisplayList::FindDepthIndex(int32_t depth) {
  const size_t size = entries_.GetSize();
  // The flag is cleared before the rebuild, so the index is rebuilt at most once per change. Lists
  // at or under the threshold keep an empty index and use the linear scan below.
  if (flags_ & Flag_IndexStale) {
    flags_ &= uint8_t(~Flag_IndexStale);
    if (size <= kIndexThreshold) {
      depthIndex_.Resize(0);
    } else {
      depthIndex_.Resize(0);
      for (size_t i = 0; i < size; ++i) {
        const int32_t d = entries_[i].Object->GetDepth();
        // Script children (depth -1) get no index pair. If PushBack fails, the index keeps only
        // the pairs added so far.
        if (d != -1 && !depthIndex_.PushBack(DepthPair{d, int32_t(i)})) break;
      }
      // Kept sorted by depth so that bisection works whatever the list order.
      for (size_t i = 1; i < depthIndex_.GetSize(); ++i) {
        const DepthPair p = depthIndex_[i];
        size_t j = i;
        while (j > 0 && depthIndex_[j - 1].Depth > p.Depth) {
          depthIndex_[j] = depthIndex_[j - 1];
          --j;
        }
        depthIndex_[j] = p;
      }
    }
  }
  // While depths are in list order, a lower-bound bisection works on the entries themselves. For
  // example, depths 1, 3, 3, 7 searched for 3 give 1, and searched for 9 give 4, the count.
  if (!(flags_ & Flag_OutOfOrder)) {
    size_t lo = 0, hi = size;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (entries_[mid].Object->GetDepth() < depth) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // The same lower bound over the sorted pairs maps back to the entry index of the first pair at
  // or above `depth`, or to the count when every depth is smaller.
  if (size > kIndexThreshold && depthIndex_.GetSize() > 0) {
    size_t lo = 0, hi = depthIndex_.GetSize();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (depthIndex_[mid].Depth < depth) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo < depthIndex_.GetSize() ? size_t(depthIndex_[lo].Index) : size;
  }
  // Script children (depth -1) sit anywhere: a timeline depth passes over them.
  for (size_t i = 0; i < size; ++i) {
    const int32_t d = entries_[i].Object->GetDepth();
    // A search for -1 itself stops at the first script child.
    if (d == -1 && depth >= 0) continue;
    if (d >= depth) return i;
  }
  return size;
}

// A linear scan by pointer, which also works when the depths are out of order. It returns -1 when
// the object is not a child.
int64_t DisplayList::FindDisplayIndex(const DisplayObject* object) const {
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    if (entries_[i].Object == object) return int64_t(i);
  }
  return -1;
}

DisplayObject* DisplayList::GetDisplayObjectAtDepth(int32_t depth, bool* flagged) {
  const size_t i = FindDepthIndex(depth);
  // The search gives only a lower bound, so an exact depth match is checked here. Any other depth
  // means nothing sits at `depth`.
  if (i >= entries_.GetSize() || entries_[i].Object->GetDepth() != depth) return nullptr;
  DisplayObject* object = entries_[i].Object;
  // Reports whether the child is marked for removal, so a caller can tell it is on its way out.
  if (flagged) *flagged = (object->GetFlags() & DisplayObject::Flag_MarkedForRemove) != 0;
  return object;
}

DisplayObject* DisplayList::GetDisplayObjectAtDepthWithId(int32_t depth, int32_t id, size_t* index) {
  // Several children may share a depth. The scan steps over interleaved script children and stops
  // at the first different depth.
  for (size_t i = FindDepthIndex(depth); i < entries_.GetSize(); ++i) {
    DisplayObject* object = entries_[i].Object;
    if (object->GetDepth() == -1) continue;
    if (object->GetDepth() != depth) break;
    if (object->GetId() == id) {
      if (index) *index = i;
      return object;
    }
  }
  return nullptr;
}

DisplayObject* DisplayList::GetDisplayObjectByName(const ASString& name, bool caseSensitive) {
  // An empty name returns null and leaves the cache as it is.
  if (name.IsEmpty()) return nullptr;
  DisplayObject* found = nullptr;
  if (caseSensitive) {
    // Only the case-sensitive path uses the cache. The last hit is rechecked against its current
    // name, since the child may have been renamed.
    if (cachedByName_) {
      ASString cached(name);
      cachedByName_->GetName(&cached);
      if (cached == name) return cachedByName_;
    }
    for (size_t i = 0; i < entries_.GetSize() && !found; ++i) {
      DisplayObject* object = entries_[i].Object;
      // Children without Flag_Named are never compared.
      if (!(object->GetFlags() & DisplayObject::Flag_Named)) continue;
      ASString own(name);
      object->GetName(&own);
      if (own == name) found = object;
    }
  } else {
    const ASString lower = name.ToLower();
    for (size_t i = 0; i < entries_.GetSize() && !found; ++i) {
      DisplayObject* object = entries_[i].Object;
      if (!(object->GetFlags() & DisplayObject::Flag_Named)) continue;
      ASString own(name);
      object->GetName(&own);
      if (own.ToLower() == lower) found = object;
    }
  }
  // Any result is cached, null included, and so is a case-insensitive match. A later
  // case-sensitive lookup still compares the exact name.
  cachedByName_ = found;
  return found;
}

// ---------------------------------------------------------------------------------------------
// Timeline operations

void DisplayList::PlaceDisplayObject(DisplayObject* owner, const PlaceData& rec, DisplayObject* object,
                                     uint32_t mode) {
  if (!object) return;
  if (mode & Place_ReplaceOccupant) {
    size_t at = FindDepthIndex(rec.Depth);
    // The current occupant at that depth is unloaded first, which may remove it from the list or
    // park it at a negative depth.
    if (at < entries_.GetSize() && entries_[at].Object->GetDepth() == rec.Depth) RemoveEntryWithUnload(owner, at);
  }
  object->SetDepth(rec.Depth);
  object->SetCxform(rec.ColorTransform);
  object->SetMatrix(rec.Matrix);
  object->SetRatio(rec.Ratio);
  object->SetClipDepth(rec.ClipDepth);
  object->SetBlendMode(rec.BlendMode);
  object->SetFilters(rec.GetFilters());
  if (rec.Flags & PlaceData::Has_Visible) object->SetVisible(rec.Visible != 0);
  Changed();
  // The insertion index is looked up again because the removal above may have shifted the entries.
  // If insertion fails, the object gets no load callback.
  if (!InsertAt(owner, FindDepthIndex(rec.Depth), object)) return;
  // Clears unload state left over from an earlier life, so a later unload runs again.
  object->SetFlags(DisplayObject::Flag_UnloadEventSent | DisplayObject::Flag_Unloaded, false);
  object->OnLoaded();
}

void DisplayList::MoveDisplayObject(DisplayObject* owner, const PlaceData& rec) {
  const size_t at = FindDepthIndex(rec.Depth);
  if (at >= entries_.GetSize() || entries_[at].Object->GetDepth() != rec.Depth) return;
  DisplayObject* object = entries_[at].Object;
  // A child that was flagged when the frame changed stays when the new frame moves it. It is put
  // back into the render tree if FlagForRemoval took it out.
  object->SetFlags(DisplayObject::Flag_MarkedForRemove, false);
  if (entries_[at].RenderIndex == -1) InsertIntoRenderTree(owner, at);
  if (!object->IsTimelineControlled()) {
    // A child that a script took over and that cannot return ignores the record, though it is
    // still back in the tree and no longer marked.
    if (!object->CanReturnToTimeline()) return;
    object->SetTimelineControlled(true);
  }
  if (rec.Flags & PlaceData::Has_Cxform) object->SetCxform(rec.ColorTransform);
  if (rec.Flags & PlaceData::Has_Matrix) object->SetMatrix(rec.Matrix);
  if (rec.Flags & PlaceData::Has_BlendMode) object->SetBlendMode(rec.BlendMode);
  if (rec.Flags & PlaceData::Has_Visible) object->SetVisible(rec.Visible != 0);
  // Filters and ratio are set from the record whether or not it flags them.
  object->SetFilters(rec.GetFilters());
  object->SetRatio(rec.Ratio);
}

void DisplayList::ReplaceDisplayObject(DisplayObject* owner, const PlaceData& rec, DisplayObject* object) {
  if (!object) return;
  const size_t at = FindDepthIndex(rec.Depth);
  // With no occupant at the depth, a replace acts as a place.
  if (at >= entries_.GetSize() || entries_[at].Object->GetDepth() != rec.Depth) {
    PlaceDisplayObject(owner, rec, object, Place_ReplaceOccupant);
    return;
  }
  DisplayObject* old = entries_[at].Object;
  object->SetDepth(rec.Depth);
  object->Restart();
  old->SetFlags(DisplayObject::Flag_MarkedForRemove, false);
  // The old node leaves the tree with the old object's clip depth, the new one enters with its
  // own: a mask layer replaced by a plain child (or the reverse) regroups its range.
  if (entries_[at].RenderIndex != -1) RemoveFromRenderTree(owner, at);
  // The new object is counted before it takes the slot. The old object keeps its own reference
  // until the end, so it is still valid to read from above and for OnRemoved.
  object->AddRef();
  entries_[at].Object = object;
  object->SetParent(owner);
  // Properties missing from the record carry over from the old occupant.
  object->SetCxform((rec.Flags & PlaceData::Has_Cxform) ? rec.ColorTransform : old->GetCxform());
  object->SetMatrix((rec.Flags & PlaceData::Has_Matrix) ? rec.Matrix : old->GetMatrix());
  object->SetBlendMode((rec.Flags & PlaceData::Has_BlendMode) ? rec.BlendMode : old->GetBlendMode());
  object->SetRatio(rec.Ratio);
  object->SetClipDepth(rec.ClipDepth);
  object->SetFilters(rec.GetFilters());
  object->SetVisible((rec.Flags & PlaceData::Has_Visible) ? rec.Visible != 0 : old->GetVisible());
  Changed();
  // The slot index is unchanged, so the new object's node enters at the same position.
  InsertIntoRenderTree(owner, at);
  old->OnRemoved();
  old->SetParent(nullptr);
  object->OnLoaded();
  old->Release();
}

void DisplayList::RemoveByDepth(DisplayObject* owner, int32_t depth, int32_t id) {
  for (size_t i = FindDepthIndex(depth); i < entries_.GetSize(); ++i) {
    DisplayObject* object = entries_[i].Object;
    if (object->GetDepth() == -1 && depth >= 0) continue;
    if (object->GetDepth() != depth) return;
    // Only the first match at that depth is removed.
    if (id == DisplayObject::kAnyCharacter || object->GetId() == id) {
      RemoveEntryWithUnload(owner, i);
      return;
    }
  }
}

void DisplayList::FlagForRemoval(DisplayObject* owner, int32_t frame) {
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    DisplayObject* object = entries_[i].Object;
    // Children above the timeline range, and those created at or before `frame`, are left alone.
    if (object->GetDepth() > kMaxTimelineDepth || object->GetCreateFrame() <= frame) continue;
    object->SetFlags(DisplayObject::Flag_MarkedForRemove, true);
    RemoveFromRenderTree(owner, i);
  }
}

void DisplayList::RemoveFlagged(DisplayObject* owner) {
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    DisplayObject* object = entries_[i].Object;
    if (!(object->GetFlags() & DisplayObject::Flag_MarkedForRemove)) continue;
    // The mark must be cleared first, because UnloadEntry refuses marked children.
    object->SetFlags(DisplayObject::Flag_MarkedForRemove, false);
    const size_t before = entries_.GetSize();
    RemoveEntryWithUnload(owner, i);
    // A removed entry shifts the next one into slot i, so i steps back to visit it.
    if (entries_.GetSize() < before) --i;
  }
}

bool DisplayList::UnloadEntry(DisplayObject* owner, size_t index) {
  DisplayObject* object = entries_[index].Object;
  if (object->GetFlags() & DisplayObject::Flag_MarkedForRemove) return false;
  // Children already unloaded, and those at depths below -1 (already parked), are not unloaded
  // again.
  if ((object->GetFlags() & DisplayObject::Flag_Unloaded) || object->GetDepth() < -1) return false;
  bool done = object->OnUnloading();
  AS3::ScriptPart* part = object->GetScriptPart();
  // The script part may defer the removal, replacing `done` with its own decision.
  if (part) done = part->DeferRemoval(done);
  object->SetFlags(DisplayObject::Flag_Unloaded, true);
  if (part) part->ReleaseInstance();
  bool removed = false;
  if (object->GetDepth() < -1) {
    // Its companion queued the removal events: the object waits before every live child, out of
    // the render tree, until the queued event finishes the removal (FinishRemoval).
    object->SetFlags(DisplayObject::Flag_Unloaded, false);
    const DisplayEntry entry = entries_[index];
    ArrayRemove(&entries_, index);
    if (!ArrayInsert(&entries_, FindDepthIndex(object->GetDepth()), entry)) entry.Object->Release();
    Changed();
  } else if (done) {
    object->OnRemoved();
    object->SetParent(nullptr);
    EraseEntry(index);
    removed = true;
  } else if (object->GetDepth() >= 0) {
    // Kept until its unloading ends, at a depth below every live one (5 becomes -6), where no
    // timeline removal finds it again.
    object->AddRef();
    ArrayRemove(&entries_, index);
    const int32_t depth = ~object->GetDepth();
    object->SetDepth(depth);
    const size_t at = FindDepthIndex(depth);
    if (!ArrayInsert(&entries_, at, DisplayEntry{object, -1, -1})) object->Release();
  }
  (void)owner;
  // The entry may have left the list or moved to another depth, so the cached name match is
  // dropped.
  cachedByName_ = nullptr;
  MarkStaleIfOutOfOrder();
  return removed;
}

void DisplayList::FinishRemoval(DisplayObject* owner, size_t index) {
  // An out-of-range index is ignored.
  if (index >= entries_.GetSize()) return;
  RemoveFromRenderTree(owner, index);
  DisplayObject* object = entries_[index].Object;
  object->SetFlags(DisplayObject::Flag_Unloaded, true);
  object->OnRemoved();
  object->SetParent(nullptr);
  EraseEntry(index);
  Changed();
  MarkStaleIfOutOfOrder();
}

bool DisplayList::RemoveEntryWithUnload(DisplayObject* owner, size_t index) {
  if (index >= entries_.GetSize()) return false;
  // Render removal comes first, because UnloadEntry works on entries already out of the tree.
  RemoveFromRenderTree(owner, index);
  return UnloadEntry(owner, index);
}

bool DisplayList::UnloadAll(DisplayObject* owner) {
  bool all = true;
  size_t i = 0;
  while (i < entries_.GetSize()) {
    const size_t before = entries_.GetSize();
    RemoveFromRenderTree(owner, i);
    UnloadEntry(owner, i);
    if (entries_.GetSize() < before) continue;
    // A child that stays keeps its place or moves before it (to a negative depth): either way
    // the next one to visit is at i + 1.
    all = false;
    ++i;
  }
  return all;
}

// ---------------------------------------------------------------------------------------------
// Script and container operations

bool DisplayList::InsertAt(DisplayObject* owner, size_t index, DisplayObject* object) {
  // An index equal to the count appends.
  if (!object || index > entries_.GetSize()) return false;
  if (!ArrayInsert(&entries_, index, DisplayEntry{object, -1, -1})) return false;
  // The reference is taken only after the array accepted the entry, so a failed insert leaves the
  // object's count untouched.
  object->AddRef();
  object->SetParent(owner);
  InsertIntoRenderTree(owner, index);
  MarkStaleIfOutOfOrder();
  return true;
}

void DisplayList::RemoveAt(DisplayObject* owner, size_t index) {
  if (index >= entries_.GetSize()) return;
  // Unlike RemoveEntryWithUnload, no unload or removal callbacks run here.
  RemoveFromRenderTree(owner, index);
  EraseEntry(index);
  Changed();
  MarkStaleIfOutOfOrder();
}

bool DisplayList::SwapEntries(DisplayObject* owner, size_t a, size_t b) {
  if (a == b) return true;
  if (a >= entries_.GetSize() || b >= entries_.GetSize()) return false;
  // A detached child on either side blocks the swap before anything changes.
  if ((entries_[a].Object->GetFlags() | entries_[b].Object->GetFlags()) & DisplayObject::Flag_Detached) return false;
  const DisplayEntry t = entries_[a];
  entries_[a] = entries_[b];
  entries_[b] = t;
  Changed();
  // The entries are swapped even when the render swap then fails, and that result is returned.
  return SwapRenderNodes(owner, a, b);
}

bool DisplayList::SwapChildrenAt(DisplayObject* owner, size_t a, size_t b) {
  if (a >= entries_.GetSize() || b >= entries_.GetSize()) return false;
  if (a == b) return true;
  if (!SwapEntries(owner, a, b)) return false;
  // A swap can break the depth order, so bisection is turned off and the depth index is rebuilt on
  // the next search.
  flags_ |= Flag_OutOfOrder | Flag_IndexStale;
  return true;
}

bool DisplayList::SwapChildren(DisplayObject* owner, const DisplayObject* a, const DisplayObject* b) {
  const int64_t i = FindDisplayIndex(a);
  const int64_t j = FindDisplayIndex(b);
  // Fails when either object is not a child.
  return i >= 0 && j >= 0 && SwapChildrenAt(owner, size_t(i), size_t(j));
}

void DisplayList::Clear(DisplayObject* owner) {
  while (entries_.GetSize() > 0) {
    DisplayObject* object = entries_[0].Object;
    // OnRemoved runs while the child still has its parent and its render node.
    object->OnRemoved();
    RemoveFromRenderTree(owner, 0);
    object->SetParent(nullptr);
    EraseEntry(0);
  }
  // Frees the storage of both arrays, not just their contents.
  entries_.Reserve(0);
  depthIndex_.Reserve(0);
  Changed();
}

namespace {

// The union of every child's bounds (one of the two bound operations) under m times the
// child's matrix; empty rectangles are left out.
void UniteChildBounds(const ArrayBuf<DisplayEntry>& entries, RectF* out, const Matrix2x4& m,
                      void (DisplayObject::*bounds)(RectF*, const Matrix2x4&) const) {
  *out = RectF{0, 0, 0, 0};
  bool any = false;
  for (size_t i = 0; i < entries.GetSize(); ++i) {
    DisplayObject* object = entries[i].Object;
    Matrix2x4 child = m;
    child.Prepend(object->GetMatrix());
    RectF r{0, 0, 0, 0};
    (object->*bounds)(&r, child);
    // For example, child rectangles (0,0,10,10) and (5,-2,20,4) unite into (0,-2,20,10). With no
    // non-empty child, the result stays the zero rectangle.
    if (r.x1 >= r.x2 || r.y1 >= r.y2) continue;
    if (!any) {
      *out = r;
      any = true;
      continue;
    }
    out->x1 = r.x1 < out->x1 ? r.x1 : out->x1;
    out->y1 = r.y1 < out->y1 ? r.y1 : out->y1;
    out->x2 = r.x2 > out->x2 ? r.x2 : out->x2;
    out->y2 = r.y2 > out->y2 ? r.y2 : out->y2;
  }
}

}  // namespace

void DisplayList::GetBounds(RectF* out, const Matrix2x4& m) const {
  // Unites the children's GetBounds results.
  UniteChildBounds(entries_, out, m, &DisplayObject::GetBounds);
}

void DisplayList::GetRectBounds(RectF* out, const Matrix2x4& m) const {
  // Unites the children's GetRectBounds results.
  UniteChildBounds(entries_, out, m, &DisplayObject::GetRectBounds);
}

}  // namespace Calyxa::Orl
