/*
 * Keeps the ordered source and destination entry lists of a connection point and the rules for
 * changing them. A connection is listed in the destination's sources and, unless it is one-way, in
 * the source's destinations as well. Connect and Disconnect first climb from views to the points
 * they view and ask every level to accept. They then send the -ing notices, advance the graph
 * epoch, edit the top-level lists and those of the views that list the partner, and send the -ed
 * notices. A view is a point flagged eIsView whose lists hold, in the same order, the entries of
 * its linked point that its filter matches; views made by GetView are owned and are deleted by
 * CleanViews. Raw entry edits skip all of this and set mRawEdits.
 */
#include "sdk/object/znx_link_point.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_graph_epoch.h"
#include "sdk/object/znx_object_filter.h"

namespace {

// A view that takes part in one connect, with the place the entry goes to.
struct ViewSlot {
  ZnxLinkPoint* mView;
  // Index in the view's own list: where the entry goes, found by ViewPosition before the parent
  // list changes, or, in Disconnect, where it was taken from.
  int32_t mPosition;
};

// Where an entry was last removed from the few lists most recently shrunk. Teardown removes
// siblings in the order they were made, from lists where they sit between other kinds of
// entries (a scene's members: a node, its mesh, the next node...): the next one to go is
// then beside the last removal, and is found there without searching a long list.
struct RemovalHint {
  const void* mList = nullptr;
  int32_t mIndex = -1;
};
// Four slots per thread, filled round robin by tNextRemovalHint, so no lock is needed.
thread_local RemovalHint tRemovalHints[4];
thread_local uint32_t tNextRemovalHint = 0;

// Only long lists are worth a place: the short lists of each object torn down would push the
// long ones out at once.
constexpr int32_t kHintedListLength = 64;

void NoteRemoval(const ZnxLinkList<ZnxLinkEntry>& list, int32_t index) {
  // The count is taken after the removal, so a list must have held 65 entries for the removal to
  // be noted.
  if (list.GetCount() < kHintedListLength) return;
  for (RemovalHint& hint : tRemovalHints) {
    if (hint.mList == &list) {
      hint.mIndex = index;
      return;
    }
  }
  // With no slot for this list, it takes the slot after the last one filled, so a fifth list
  // pushes out the first.
  tRemovalHints[tNextRemovalHint++ % 4] = RemovalHint{&list, index};
}

int32_t RemovalHintFor(const void* list) {
  for (const RemovalHint& hint : tRemovalHints) {
    if (hint.mList == list) return hint.mIndex;
  }
  return -1;
}

// False only when the view cannot list the partner: a built-in filter answers for the
// connection alone, as it did when the entry was made, so a view it refuses need not be
// searched. Teardown of a scene otherwise searched every filtered view of the scene (its
// nodes, its meshes...) for each member that goes, finding nothing in most.
bool ViewMayList(const ZnxLinkPoint* view, const ZnxLinkPoint* partner, uint32_t type) {
  const ZnxObjectFilter* filter = view->GetFilter();
  // With no filter, or a filter that looks beyond the connection, the view must be searched.
  return !filter || !filter->DependsOnTheConnectionOnly() || filter->MatchPoint(partner, type);
}

}  // namespace

ZnxLinkPoint::ZnxLinkPoint(ZnxConnectionRecord* owner) : mOwner(owner) {}

ZnxLinkPoint::~ZnxLinkPoint() {
  mFlags |= eDestroying;
  // A point that is not a view disconnects every partner with full notices before its views go; a
  // view only leaves the view list of the point it follows.
  if (!(mFlags & eIsView)) DisconnectAll();
  CleanViews();
  if (mLink && (mFlags & eIsView)) mLink->RemoveView(this);
  mLink = nullptr;
  if (mExtra && mExtra->mFilter) {
    ZnxObjectFilter* filter = mExtra->mFilter;
    mExtra->mFilter = nullptr;
    filter->Release();
  }
  DropExtraIfEmpty();
}

ZnxLinkPoint::Extra& ZnxLinkPoint::EnsureExtra() {
  // Made on first need, so only points with a filter or views pay for it.
  if (!mExtra) mExtra = ZnxNew<Extra>();
  return *mExtra;
}

void ZnxLinkPoint::DropExtraIfEmpty() {
  if (mExtra && !mExtra->mFilter && mExtra->mViews.GetCount() == 0) {
    Extra* extra = mExtra;
    mExtra = nullptr;
    ZnxDelete(extra);
  }
}

bool ZnxLinkPoint::HandledHook(ZnxLinkPoint* other, ZnxLinkPoint* self, int32_t unused) {
  // Hooks are forwarded to the linked point. With no link, nothing counts as handled, and
  // Disconnect then runs ChangedHook on both ends.
  return mLink ? mLink->HandledHook(other, self, unused) : false;
}

bool ZnxLinkPoint::NotifyHook(int32_t code, ZnxLinkPoint* self, int32_t index, ZnxLinkPoint* other,
                              const ZnxLinkEvent* event, ZnxLinkPoint* extra) {
  // With no link, or for a view made by GetView, every request is granted and notices go nowhere.
  if (!mLink || (mFlags & eOwnedView)) return true;
  return mLink->NotifyHook(code, self, index, other, event, extra);
}

void ZnxLinkPoint::ChangedHook(ZnxLinkPoint* self) {
  if (mLink) mLink->ChangedHook(self);
}

bool ZnxLinkPoint::SetLink(ZnxLinkPoint* parent) {
  // Returns false only when the link is unchanged. When this point is a view, it moves from the
  // old link's view list to the new one's and refills its lists from it.
  if (parent == mLink) return false;
  if (mLink && (mFlags & eIsView)) mLink->RemoveView(this);
  mLink = parent;
  if (mLink && (mFlags & eIsView)) {
    mLink->AddView(this);
    FillFromLink();
  }
  return true;
}

// ---- queries -------------------------------------------------------------------------------

int32_t ZnxLinkPoint::IndexIn(const ZnxLinkList<ZnxLinkEntry>& list, const ZnxLinkPoint* point,
                              bool unique) {
  if (!point) return -1;
  // Without the unique promise, the first entry from the front is returned, so of duplicate
  // entries the earliest is found.
  if (!unique) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      if (list[i].mPoint == point) return i;
    }
    return -1;
  }
  // A hint is only where to look first: the entry found there is compared like any other.
  if (const int32_t hint = RemovalHintFor(&list); hint >= 0) {
    // After a removal at h, the former neighbours sit at h-1 and h, so the three places around the
    // hint are tried before a full search.
    for (int32_t at = hint - 1; at <= hint + 1; ++at) {
      if (at >= 0 && at < list.GetCount() && list[at].mPoint == point) return at;
    }
  }
  // Searching from both ends at once finds an entry near either end in a few steps. With
  // duplicates it could return either one, hence the front-only search above.
  for (int32_t lo = 0, hi = list.GetCount() - 1; lo <= hi; ++lo, --hi) {
    if (list[lo].mPoint == point) return lo;
    if (list[hi].mPoint == point) return hi;
  }
  return -1;
}

bool ZnxLinkPoint::HasUniqueEntries(const ZnxLinkPoint* point) {
  // Connect admits a pair once; only raw edits, at the point or at the one it views, can
  // list a partner twice.
  for (int guard = 0; point && guard < 64; ++guard) {
    if (point->mRawEdits) return false;
    if (!(point->mFlags & eIsView) || !point->mLink) return true;
    point = point->mLink;
  }
  return false;
}

bool ZnxLinkPoint::Linked(const ZnxLinkPoint* S, const ZnxLinkPoint* D) {
  // Two-way connections are listed at both ends; a large container finds a small member's
  // entry faster from the member's side.
  if (D->mOneWaySources == 0 && S->Mirrored() && D->Mirrored() &&
      S->mDestinations.GetCount() < D->mSources.GetCount()) {
    return IndexIn(S->mDestinations, D) >= 0;
  }
  return IndexIn(D->mSources, S) >= 0;
}

bool ZnxLinkPoint::IsConnectedSource(const ZnxLinkPoint* point) const {
  if (!point) return false;
  // If either end does not report Mirrored(), only this point's own list decides.
  if (!Mirrored() || !point->Mirrored()) return IndexOfSource(point) >= 0;
  return Linked(point, this);
}

bool ZnxLinkPoint::IsConnectedDestination(const ZnxLinkPoint* point) const {
  if (!point) return false;
  // When either end does not report Mirrored(), or the partner has one-way sources, this point's
  // own destination list decides.
  if (!Mirrored() || !point->Mirrored() || point->mOneWaySources != 0) {
    return IndexOfDestination(point) >= 0;
  }
  return Linked(this, point);
}

int32_t ZnxLinkPoint::IndexOfSource(const ZnxLinkPoint* point) const {
  return IndexIn(mSources, point);
}

int32_t ZnxLinkPoint::IndexOfDestination(const ZnxLinkPoint* point) const {
  return IndexIn(mDestinations, point);
}

ZnxLinkPoint* ZnxLinkPoint::GetSource(int32_t index) const {
  // An index out of range gives null here, and 0 from the type getters below, so callers may pass
  // the -1 of a failed search.
  return (index >= 0 && index < mSources.GetCount()) ? mSources[index].mPoint : nullptr;
}

uint32_t ZnxLinkPoint::GetSourceType(int32_t index) const {
  return (index >= 0 && index < mSources.GetCount()) ? mSources[index].mType : 0;
}

ZnxLinkPoint* ZnxLinkPoint::GetDestination(int32_t index) const {
  return (index >= 0 && index < mDestinations.GetCount()) ? mDestinations[index].mPoint : nullptr;
}

uint32_t ZnxLinkPoint::GetDestinationType(int32_t index) const {
  return (index >= 0 && index < mDestinations.GetCount()) ? mDestinations[index].mType : 0;
}

int32_t ZnxLinkPoint::AppendSourceEntry(ZnxLinkPoint* point, uint32_t type) {
  return InsertSourceEntry(mSources.GetCount(), point, type);
}
int32_t ZnxLinkPoint::InsertSourceEntry(int32_t index, ZnxLinkPoint* point, uint32_t type) {
  // Raw edits skip acceptance, notices, views and the epoch. The mRawEdits flag, which this file
  // never clears, turns off the unique-entry searches and the walked queries for this point.
  mRawEdits = true;
  // Kept in step so that Linked and IsConnectedDestination know that some source entries have no
  // mirror.
  if (type & kOneWayType) ++mOneWaySources;
  return mSources.InsertAt(index, ZnxLinkEntry{point, type});
}
bool ZnxLinkPoint::RemoveSourceEntry(int32_t index) {
  if (index < 0 || index >= mSources.GetCount()) return false;
  mRawEdits = true;
  if (mSources.RemoveAt(index).mType & kOneWayType) --mOneWaySources;
  return true;
}
int32_t ZnxLinkPoint::AppendDestinationEntry(ZnxLinkPoint* point, uint32_t type) {
  return InsertDestinationEntry(mDestinations.GetCount(), point, type);
}
int32_t ZnxLinkPoint::InsertDestinationEntry(int32_t index, ZnxLinkPoint* point, uint32_t type) {
  mRawEdits = true;
  return mDestinations.InsertAt(index, ZnxLinkEntry{point, type});
}
bool ZnxLinkPoint::RemoveDestinationEntry(int32_t index) {
  if (index < 0 || index >= mDestinations.GetCount()) return false;
  mRawEdits = true;
  mDestinations.RemoveAt(index);
  return true;
}

ZnxLinkPoint* ZnxLinkPoint::TopLevel() {
  ZnxLinkPoint* p = this;
  // A view of a view is possible; the climb is bounded by the list of links being acyclic,
  // which SetLink cannot break because a point never links to one of its own views.
  for (int guard = 0; p && (p->mFlags & eIsView) && p->mLink && guard < 64; ++guard) p = p->mLink;
  return p;
}

int32_t ZnxLinkPoint::ViewPosition(const ZnxLinkList<ZnxLinkEntry>& view,
                                   const ZnxLinkList<ZnxLinkEntry>& parent, int32_t position) {
  // Maps an insertion point in the parent list to one in a view, whose entries are an ordered
  // subset of the parent's. With parent A B C D, view B D and position 3, B alone is counted among
  // A B C, giving 1, which is before D.
  if (position < 0) return -1;
  if (position >= parent.GetCount()) return view.GetCount();
  int32_t v = 0;
  for (int32_t k = 0; k < position && v < view.GetCount(); ++k) {
    if (view[v].mPoint == parent[k].mPoint) ++v;
  }
  return v;
}

// ---- acceptance ----------------------------------------------------------------------------

bool ZnxLinkPoint::AcceptsSource(ZnxLinkPoint* source, uint32_t type, bool askHook) {
  if (!(mFlags & eAcceptsSources)) return false;
  ZnxObjectFilter* filter = GetFilter();
  if (filter && !filter->MatchPoint(source, type)) return false;
  // The checks run in order: flags, then filter, then hook; with askHook false, the answer comes
  // from the first two.
  if (!askHook) return true;
  ZnxLinkEvent event{source, type};
  // The request goes to the hook with index -1, since the entry has no place yet.
  return NotifyHook(eZnxLinkSourceRequest, this, -1, source, &event, nullptr);
}

bool ZnxLinkPoint::AcceptsDestination(ZnxLinkPoint* destination, uint32_t type, bool askHook) {
  if (!(mFlags & eAcceptsDestinations)) return false;
  ZnxObjectFilter* filter = GetFilter();
  if (filter && !filter->MatchPoint(destination, type)) return false;
  if (!askHook) return true;
  ZnxLinkEvent event{destination, type};
  return NotifyHook(eZnxLinkDestinationRequest, this, -1, destination, &event, nullptr);
}

void ZnxLinkPoint::SendAll(int32_t code, int32_t index, ZnxLinkPoint* other, uint32_t type) {
  ZnxLinkEvent event{other, type};
  NotifyHook(code, this, index, other, &event, nullptr);
  // Views hear each notice with index -1, since the point's index means nothing in their lists.
  for (int32_t i = 0; i < GetViewCount(); ++i) {
    ZnxLinkPoint* view = ViewAt(i);
    view->NotifyHook(code, view, -1, other, &event, nullptr);
  }
}

// ---- connect -------------------------------------------------------------------------------

bool ZnxLinkPoint::Connect(ZnxLinkPoint* S, ZnxLinkPoint* sourceBefore, ZnxLinkPoint* D,
                           ZnxLinkPoint* destinationBefore, uint32_t t) {
  // Every level, from the given points up to their top-level points, must agree.
  for (int guard = 0;; ++guard) {
    // Fails on a missing end, a point connected to itself, or more than 64 levels of views.
    if (!S || !D || S == D || guard > 64) return false;
    // Once the one-way bit is set at a level, it stays for every level above.
    if (D->mFlags & eOneWayDestination) t |= kOneWayType;
    if (!D->AcceptsSource(S, t, true)) return false;
    // A one-way source gets no entry, so it is not asked.
    if (!(t & kOneWayType) && !S->AcceptsDestination(D, t, true)) return false;
    const bool sView = (S->mFlags & eIsView) != 0;
    const bool dView = (D->mFlags & eIsView) != 0;
    // Each end that is a view climbs to its link; an end that is not a view stays where it is and
    // is asked again at the next level.
    if (!sView && !dView) break;
    if (sView) S = S->mLink;
    if (dView) D = D->mLink;
  }
  // A pair is connected at most once: connecting it again is already the wished state.
  if (Linked(S, D)) return false;
  const bool twoWay = !(t & kOneWayType);

  ZnxLinkEvent toD{S, t};
  ZnxLinkEvent toS{D, t};
  // The answers to these notices are not used; only the acceptance checks above can refuse.
  D->NotifyHook(eZnxLinkSourceAdding, D, -1, S, &toD, nullptr);
  if (twoWay) S->NotifyHook(eZnxLinkDestinationAdding, S, -1, D, &toS, nullptr);

  // Positions are found after the Adding notices, which may have changed the lists. A before-point
  // that is null or not listed means append, so ConnectSourceAt(2, x) puts x before the current
  // entry 2.
  int32_t dPos = IndexIn(D->mSources, destinationBefore);
  if (dPos < 0) dPos = D->mSources.GetCount();
  int32_t sPos = -1;
  if (twoWay) {
    sPos = IndexIn(S->mDestinations, sourceBefore);
    if (sPos < 0) sPos = S->mDestinations.GetCount();
  }

  ZnxArray<ViewSlot> dViews;
  ZnxArray<ViewSlot> sViews;
  // View positions are computed before any list changes, against the parent list as the view last
  // matched it. Each view is asked again, and one that refuses will not list the entry.
  for (int32_t i = 0; i < D->GetViewCount(); ++i) {
    ZnxLinkPoint* view = D->ViewAt(i);
    if (view->AcceptsSource(S, t, true)) {
      dViews.Add(ViewSlot{view, ViewPosition(view->mSources, D->mSources, dPos)});
    }
  }
  if (twoWay) {
    for (int32_t i = 0; i < S->GetViewCount(); ++i) {
      ZnxLinkPoint* view = S->ViewAt(i);
      if (view->AcceptsDestination(D, t, true)) {
        sViews.Add(ViewSlot{view, ViewPosition(view->mDestinations, S->mDestinations, sPos)});
      }
    }
  }
  for (const ViewSlot& slot : dViews) {
    slot.mView->NotifyHook(eZnxLinkSourceAdding, slot.mView, -1, S, &toD, nullptr);
  }
  for (const ViewSlot& slot : sViews) {
    slot.mView->NotifyHook(eZnxLinkDestinationAdding, slot.mView, -1, D, &toS, nullptr);
  }

  ZnxAdvanceGraphEpoch();
  D->mSources.InsertAt(dPos, ZnxLinkEntry{S, t});
  if (!twoWay) ++D->mOneWaySources;
  if (twoWay) S->mDestinations.InsertAt(sPos, ZnxLinkEntry{D, t});
  for (const ViewSlot& slot : dViews) slot.mView->mSources.InsertAt(slot.mPosition, {S, t});
  for (const ViewSlot& slot : sViews) slot.mView->mDestinations.InsertAt(slot.mPosition, {D, t});

  // The Added notices carry the real indices in each list, where the Adding ones carried -1.
  D->NotifyHook(eZnxLinkSourceAdded, D, dPos, S, &toD, nullptr);
  if (twoWay) S->NotifyHook(eZnxLinkDestinationAdded, S, sPos, D, &toS, nullptr);
  for (const ViewSlot& slot : dViews) {
    slot.mView->NotifyHook(eZnxLinkSourceAdded, slot.mView, slot.mPosition, S, &toD, nullptr);
  }
  for (const ViewSlot& slot : sViews) {
    slot.mView->NotifyHook(eZnxLinkDestinationAdded, slot.mView, slot.mPosition, D, &toS,
                           nullptr);
  }
  return true;
}

bool ZnxLinkPoint::ConnectSource(ZnxLinkPoint* source, uint32_t type) {
  return Connect(source, nullptr, this, nullptr, type);
}

bool ZnxLinkPoint::ConnectDestination(ZnxLinkPoint* destination, uint32_t type) {
  return Connect(this, nullptr, destination, nullptr, type);
}

bool ZnxLinkPoint::ConnectSourceAt(int32_t index, ZnxLinkPoint* source, uint32_t type) {
  // The new source goes before the entry now at index; an index out of range gives null, which
  // appends.
  return Connect(source, nullptr, this, GetSource(index), type);
}

bool ZnxLinkPoint::ConnectDestinationAt(int32_t index, ZnxLinkPoint* destination, uint32_t type) {
  return Connect(this, GetDestination(index), destination, nullptr, type);
}

bool ZnxLinkPoint::ConnectAt(ZnxLinkPoint* source, int32_t destinationIndex,
                             ZnxLinkPoint* destination, int32_t sourceIndex, uint32_t type) {
  if (!source || !destination) return false;
  // Indices are read from the given points, which may be views. Connect looks the before-points up
  // in the top-level lists, where a point that is not found means append.
  return Connect(source, source->GetDestination(destinationIndex), destination,
                 destination->GetSource(sourceIndex), type);
}

// ---- disconnect ----------------------------------------------------------------------------

bool ZnxLinkPoint::Disconnect(ZnxLinkPoint* S, ZnxLinkPoint* D) {
  for (int guard = 0;; ++guard) {
    if (!S || !D || guard > 64) return false;
    // Each level must accept the kind of entry being removed, and its filter must match the
    // partner with the type of the entry it lists, or with 0 when it lists none.
    if (!(D->mFlags & eAcceptsSources) || !(S->mFlags & eAcceptsDestinations)) return false;
    if (D->GetFilter() &&
        !D->GetFilter()->MatchPoint(
            S, D->GetSourceType(IndexIn(D->mSources, S, HasUniqueEntries(D))))) {
      return false;
    }
    if (S->GetFilter() &&
        !S->GetFilter()->MatchPoint(
            D, S->GetDestinationType(IndexIn(S->mDestinations, D, HasUniqueEntries(S))))) {
      return false;
    }
    const bool sView = (S->mFlags & eIsView) != 0;
    const bool dView = (D->mFlags & eIsView) != 0;
    if (!sView && !dView) break;
    if (sView) S = S->mLink;
    if (dView) D = D->mLink;
  }
  const bool unique = HasUniqueEntries(S) && HasUniqueEntries(D);
  const int32_t e = IndexIn(D->mSources, S, unique);
  const int32_t d = IndexIn(S->mDestinations, D, unique);
  // No entry at either end means there is nothing to remove; a one-way connection has only e.
  if (e < 0 && d < 0) return false;
  const uint32_t t = e >= 0 ? D->mSources[e].mType : S->mDestinations[d].mType;
  ZnxLinkEvent toD{S, t};
  ZnxLinkEvent toS{D, t};

  // Removing notices carry the current indices. View notices carry -1 and go only to views that
  // list the partner.
  if (e >= 0) D->NotifyHook(eZnxLinkSourceRemoving, D, e, S, &toD, nullptr);
  if (d >= 0) S->NotifyHook(eZnxLinkDestinationRemoving, S, d, D, &toS, nullptr);
  if (e >= 0) {
    for (int32_t i = 0; i < D->GetViewCount(); ++i) {
      ZnxLinkPoint* view = D->ViewAt(i);
      // ViewMayList skips, without searching them, the views whose connection-only filter refuses
      // the partner.
      if (ViewMayList(view, S, t) && IndexIn(view->mSources, S, unique) >= 0) {
        view->NotifyHook(eZnxLinkSourceRemoving, view, -1, S, &toD, nullptr);
      }
    }
  }
  if (d >= 0) {
    for (int32_t i = 0; i < S->GetViewCount(); ++i) {
      ZnxLinkPoint* view = S->ViewAt(i);
      if (ViewMayList(view, D, t) && IndexIn(view->mDestinations, D, unique) >= 0) {
        view->NotifyHook(eZnxLinkDestinationRemoving, view, -1, D, &toS, nullptr);
      }
    }
  }

  // The hooks may have changed the lists: find the entries again right before removing them.
  ZnxArray<ViewSlot> dViews;
  ZnxArray<ViewSlot> sViews;
  ZnxAdvanceGraphEpoch();
  const int32_t eNow = IndexIn(D->mSources, S, unique);
  const int32_t dNow = IndexIn(S->mDestinations, D, unique);
  if (eNow >= 0) {
    if (D->mSources.RemoveAt(eNow).mType & kOneWayType) --D->mOneWaySources;
    // Noted after the removal, so the next search of this list for a sibling starts next to this
    // place.
    NoteRemoval(D->mSources, eNow);
    for (int32_t i = 0; i < D->GetViewCount(); ++i) {
      ZnxLinkPoint* view = D->ViewAt(i);
      const int32_t at = ViewMayList(view, S, t) ? IndexIn(view->mSources, S, unique) : -1;
      if (at >= 0) {
        view->mSources.RemoveAt(at);
        NoteRemoval(view->mSources, at);
        dViews.Add(ViewSlot{view, at});
      }
    }
  }
  if (dNow >= 0) {
    S->mDestinations.RemoveAt(dNow);
    NoteRemoval(S->mDestinations, dNow);
    for (int32_t i = 0; i < S->GetViewCount(); ++i) {
      ZnxLinkPoint* view = S->ViewAt(i);
      const int32_t at = ViewMayList(view, D, t) ? IndexIn(view->mDestinations, D, unique) : -1;
      if (at >= 0) {
        view->mDestinations.RemoveAt(at);
        NoteRemoval(view->mDestinations, at);
        sViews.Add(ViewSlot{view, at});
      }
    }
  }

  if (eNow >= 0) D->NotifyHook(eZnxLinkSourceRemoved, D, eNow, S, &toD, nullptr);
  if (dNow >= 0) S->NotifyHook(eZnxLinkDestinationRemoved, S, dNow, D, &toS, nullptr);
  for (const ViewSlot& slot : dViews) {
    slot.mView->NotifyHook(eZnxLinkSourceRemoved, slot.mView, slot.mPosition, S, &toD, nullptr);
  }
  for (const ViewSlot& slot : sViews) {
    slot.mView->NotifyHook(eZnxLinkDestinationRemoved, slot.mView, slot.mPosition, D, &toS,
                           nullptr);
  }
  // If the source end's hook reports the change as handled, ChangedHook runs on neither end.
  if (!S->HandledHook(D, S, 0)) {
    D->ChangedHook(D);
    S->ChangedHook(S);
  }
  return true;
}

bool ZnxLinkPoint::DisconnectSource(ZnxLinkPoint* source) { return Disconnect(source, this); }

bool ZnxLinkPoint::DisconnectDestination(ZnxLinkPoint* destination) {
  return Disconnect(this, destination);
}

bool ZnxLinkPoint::DisconnectSourceAt(int32_t index) {
  ZnxLinkPoint* source = GetSource(index);
  // An index out of range finds no source, so the call fails without sending any notice.
  return source ? Disconnect(source, this) : false;
}

bool ZnxLinkPoint::DisconnectDestinationAt(int32_t index) {
  ZnxLinkPoint* destination = GetDestination(index);
  return destination ? Disconnect(this, destination) : false;
}

// ---- replace -------------------------------------------------------------------------------

bool ZnxLinkPoint::Replace(ZnxLinkPoint* holder, ZnxLinkPoint* old, ZnxLinkPoint* replacement,
                           int32_t index, bool holderIsSource) {
  if (!holder || !old || !replacement) return false;
  // Works on the top-level points; k is the old partner's index in the holder's list.
  holder = holder->TopLevel();
  old = old->TopLevel();
  const int32_t k = IndexIn(holderIsSource ? holder->mDestinations : holder->mSources, old);
  if (k < 0) return false;
  // The destination end hears first, then the source end; the hooks run source end first.
  ZnxLinkPoint* sourceEnd = holderIsSource ? holder : old;
  ZnxLinkPoint* destinationEnd = holderIsSource ? old : holder;
  // Begin and End notices go to both ends and their views, with index -1 and type 0, even when the
  // disconnect or the connect fails.
  destinationEnd->SendAll(eZnxLinkDestinationReplaceBegin, -1, sourceEnd, 0);
  sourceEnd->SendAll(eZnxLinkSourceReplaceBegin, -1, destinationEnd, 0);
  bool done = Disconnect(sourceEnd, destinationEnd);
  if (done) {
    // The entry now at the old place: the replacement goes right before it.
    ZnxLinkPoint* top = replacement->TopLevel();
    // The new connection has type 0, whatever the old one's type was, and an index of -1 or out of
    // range appends the holder to the replacement's list.
    done = holderIsSource
               ? Connect(holder, holder->GetDestination(k), replacement, top->GetSource(index), 0)
               : Connect(replacement, top->GetDestination(index), holder, holder->GetSource(k), 0);
  }
  destinationEnd->SendAll(eZnxLinkDestinationReplaceEnd, -1, sourceEnd, 0);
  sourceEnd->SendAll(eZnxLinkSourceReplaceEnd, -1, destinationEnd, 0);
  sourceEnd->ChangedHook(sourceEnd);
  destinationEnd->ChangedHook(destinationEnd);
  return done;
}

bool ZnxLinkPoint::ReplaceDestination(ZnxLinkPoint* oldDestination, ZnxLinkPoint* newDestination,
                                      int32_t index) {
  return Replace(this, oldDestination, newDestination, index, true);
}

bool ZnxLinkPoint::ReplaceSource(ZnxLinkPoint* oldSource, ZnxLinkPoint* newSource,
                                 int32_t index) {
  return Replace(this, oldSource, newSource, index, false);
}

bool ZnxLinkPoint::ReplaceDestinationAt(int32_t index, ZnxLinkPoint* newDestination) {
  if (index < 0 || !newDestination) return false;
  // An index past the end simply appends, with no Replace notices.
  if (index >= mDestinations.GetCount()) return ConnectDestination(newDestination, 0);
  return Replace(this, mDestinations[index].mPoint, newDestination, -1, true);
}

bool ZnxLinkPoint::ReplaceSourceAt(int32_t index, ZnxLinkPoint* newSource) {
  if (index < 0 || !newSource) return false;
  if (index >= mSources.GetCount()) return ConnectSource(newSource, 0);
  return Replace(this, mSources[index].mPoint, newSource, -1, false);
}

// ---- reorder -------------------------------------------------------------------------------

bool ZnxLinkPoint::MoveCore(int32_t i, int32_t p) {
  // p is an insertion point in the current list, before entry p, with n meaning the end. A p equal
  // to i or i+1 would leave the order as it is.
  const int32_t n = mSources.GetCount();
  if (i < 0 || i >= n || p < 0 || p > n || p == i || p == i + 1) return false;
  const ZnxLinkEntry entry = mSources[i];
  // Views are reordered first and hear no notice. Each view finds the entry by its point and maps
  // p through ViewPosition against the parent list, which has not yet changed.
  for (int32_t v = 0; v < GetViewCount(); ++v) {
    ZnxLinkPoint* view = ViewAt(v);
    const int32_t vi = IndexIn(view->mSources, entry.mPoint);
    if (vi < 0) continue;
    const int32_t vp = ViewPosition(view->mSources, mSources, p);
    if (vp == vi || vp == vi + 1) continue;
    const ZnxLinkEntry moved = view->mSources.RemoveAt(vi);
    view->mSources.InsertAt(vi < vp ? vp - 1 : vp, moved);
  }
  ZnxLinkEvent event{entry.mPoint, entry.mType};
  NotifyHook(eZnxLinkSourceMoving, this, i, entry.mPoint, &event, nullptr);
  ZnxAdvanceGraphEpoch();
  mSources.RemoveAt(i);
  // With A B C D, i 0 and p 3, A comes out, leaving B C D, and goes back in at 2, giving B C A D.
  const int32_t at = i < p ? p - 1 : p;
  mSources.InsertAt(at, entry);
  NotifyHook(eZnxLinkSourceMoved, this, at, entry.mPoint, &event, nullptr);
  return true;
}

bool ZnxLinkPoint::MoveSourceTo(int32_t index, int32_t targetIndex) {
  const int32_t n = mSources.GetCount();
  if (index < 0 || index >= n || targetIndex < 0 || targetIndex >= n || index == targetIndex) {
    return false;
  }
  if ((mFlags & eIsView) && mLink) {
    ZnxLinkPoint* parent = TopLevel();
    // A view moves the same two points in the top-level list, and MoveCore then reorders that
    // point's views. A point the parent does not list gives -1, and the call fails.
    return parent->MoveSourceTo(parent->IndexOfSource(mSources[index].mPoint),
                                parent->IndexOfSource(mSources[targetIndex].mPoint));
  }
  // Moving B from 1 to 3 in A B C D passes insertion point 4, which gives A C D B with B at 3.
  return MoveCore(index, targetIndex > index ? targetIndex + 1 : targetIndex);
}

bool ZnxLinkPoint::MoveSourceToPlaceOf(ZnxLinkPoint* point, ZnxLinkPoint* otherPoint) {
  ZnxLinkPoint* top = TopLevel();
  const int32_t i = top->IndexOfSource(point);
  const int32_t j = top->IndexOfSource(otherPoint);
  if (i < 0 || j < 0) return false;
  return top->MoveSourceTo(i, j);
}

bool ZnxLinkPoint::SwapSources(int32_t index, int32_t otherIndex) {
  const int32_t n = mSources.GetCount();
  if (index < 0 || index >= n || otherIndex < 0 || otherIndex >= n || index == otherIndex) {
    return true;
  }
  ZnxLinkPoint* top = TopLevel();
  int32_t a = top->IndexOfSource(mSources[index].mPoint);
  int32_t b = top->IndexOfSource(mSources[otherIndex].mPoint);
  if (a > b) {
    const int32_t t = a;
    a = b;
    b = t;
  }
  // The first move shifts the entries between the two down by one.
  top->MoveSourceTo(a, b);
  // With A B C D, a 0 and b 2, the first move gives B C A D, leaving C at 1; moving C to 0 then
  // gives C B A D.
  top->MoveSourceTo(b - 1, a);
  return true;
}

// ---- filtered queries ----------------------------------------------------------------------

namespace {

// Longest list walked for a filtered query instead of keeping a view. A node's root lists its
// parent, its scene and its attribute; a parent with many children keeps its view.
constexpr int32_t kLinkWalkLimit = 16;

}  // namespace

// True means the query walks the list each time and makes no view; false means GetView finds or
// makes a view and keeps it.
bool ZnxLinkPoint::WalksWith(const ZnxLinkList<ZnxLinkEntry>& list,
                             ZnxObjectFilter* filter) const {
  // A view, once made, is what earlier answers came from: it keeps answering. After raw edits
  // a view may differ from its list, so such a point makes its views as before.
  return list.GetCount() <= kLinkWalkLimit && !(mFlags & eIsView) && !mRawEdits &&
         filter->DependsOnTheConnectionOnly() && !FindView(filter);
}

int32_t ZnxLinkPoint::CountMatching(const ZnxLinkList<ZnxLinkEntry>& list,
                                    ZnxObjectFilter* filter) {
  int32_t count = 0;
  for (const ZnxLinkEntry& entry : list) {
    if (filter->MatchPoint(entry.mPoint, entry.mType)) ++count;
  }
  return count;
}

ZnxLinkPoint* ZnxLinkPoint::FindMatching(const ZnxLinkList<ZnxLinkEntry>& list,
                                         ZnxObjectFilter* filter, int32_t index) {
  if (index < 0) return nullptr;
  for (const ZnxLinkEntry& entry : list) {
    if (!filter->MatchPoint(entry.mPoint, entry.mType)) continue;
    // index counts matching entries only, so 1 gives the second match and an index that is too
    // large gives null.
    if (index-- == 0) return entry.mPoint;
  }
  return nullptr;
}

int32_t ZnxLinkPoint::CountSourcesMatching(ZnxObjectFilter* filter) {
  if (filter && WalksWith(mSources, filter)) return CountMatching(mSources, filter);
  // A null filter makes GetView return this point, so the whole list answers.
  return GetView(filter)->GetSourceCount();
}

ZnxLinkPoint* ZnxLinkPoint::GetSourceMatching(ZnxObjectFilter* filter, int32_t index) {
  if (filter && WalksWith(mSources, filter)) return FindMatching(mSources, filter, index);
  return GetView(filter)->GetSource(index);
}

int32_t ZnxLinkPoint::CountDestinationsMatching(ZnxObjectFilter* filter) {
  if (filter && WalksWith(mDestinations, filter)) return CountMatching(mDestinations, filter);
  return GetView(filter)->GetDestinationCount();
}

ZnxLinkPoint* ZnxLinkPoint::GetDestinationMatching(ZnxObjectFilter* filter, int32_t index) {
  if (filter && WalksWith(mDestinations, filter)) {
    return FindMatching(mDestinations, filter, index);
  }
  return GetView(filter)->GetDestination(index);
}

// ---- views ---------------------------------------------------------------------------------

ZnxLinkPoint* ZnxLinkPoint::FindView(ZnxObjectFilter* filter) const {
  if (!filter) return nullptr;
  // The newest view is tried first; filters are compared with IsSameAs, not by address.
  for (int32_t i = GetViewCount() - 1; i >= 0; --i) {
    ZnxLinkPoint* view = ViewAt(i);
    if (view->GetFilter() && view->GetFilter()->IsSameAs(filter)) return view;
  }
  return nullptr;
}

ZnxLinkPoint* ZnxLinkPoint::GetView(ZnxObjectFilter* filter) {
  if (!filter) return this;
  if (ZnxLinkPoint* view = FindView(filter)) return view;
  // A new view is owned. Its link is set before SetFilter, so that making it a view adds it to
  // this point's views and fills it; CleanViews of this point deletes it.
  ZnxLinkPoint* view = ZnxNew<ZnxLinkPoint>(nullptr);
  view->mLink = this;
  view->SetFilter(filter, eIsView);
  view->mFlags |= eOwnedView;
  return view;
}

bool ZnxLinkPoint::AddView(ZnxLinkPoint* view) {
  if (!view) return false;
  for (int32_t i = 0; i < GetViewCount(); ++i) {
    if (ViewAt(i) == view) return false;
  }
  return EnsureExtra().mViews.Add(view) >= 0;
}

bool ZnxLinkPoint::RemoveView(ZnxLinkPoint* view) {
  for (int32_t i = 0; i < GetViewCount(); ++i) {
    if (ViewAt(i) == view) {
      mExtra->mViews.RemoveAt(i);
      DropExtraIfEmpty();
      return true;
    }
  }
  return false;
}

void ZnxLinkPoint::SetFilter(ZnxObjectFilter* filter, uint32_t flags) {
  ZnxObjectFilter* old = GetFilter();
  if (filter) {
    // The new filter is referenced before the old one is released, so passing the current filter
    // again keeps it alive.
    EnsureExtra().mFilter = filter->AddRef();
  } else if (mExtra) {
    mExtra->mFilter = nullptr;
  }
  if (old) old->Release();
  DropExtraIfEmpty();
  const uint32_t wanted = flags & eIsView;
  // Only the eIsView bit of flags is used. Becoming a view joins the link's views and refills the
  // lists; ceasing to be one keeps the lists but stops following the link.
  if ((mFlags & eIsView) == wanted) return;
  mFlags = (mFlags & ~static_cast<uint32_t>(eIsView)) | wanted;
  if (!mLink) return;
  if (wanted) {
    mLink->AddView(this);
    FillFromLink();
  } else {
    mLink->RemoveView(this);
  }
}

void ZnxLinkPoint::FillFromLink() {
  // The lists are rebuilt from scratch from the linked point's lists, keeping their order, and
  // only for the directions this point accepts.
  mSources.Clear();
  mDestinations.Clear();
  if (!mLink) return;
  ZnxObjectFilter* filter = GetFilter();
  if (mFlags & eAcceptsSources) {
    for (int32_t i = 0; i < mLink->mSources.GetCount(); ++i) {
      const ZnxLinkEntry entry = mLink->mSources[i];
      if (!filter || filter->MatchPoint(entry.mPoint, entry.mType)) mSources.Add(entry);
    }
  }
  if (mFlags & eAcceptsDestinations) {
    for (int32_t i = 0; i < mLink->mDestinations.GetCount(); ++i) {
      const ZnxLinkEntry entry = mLink->mDestinations[i];
      if (!filter || filter->MatchPoint(entry.mPoint, entry.mType)) mDestinations.Add(entry);
    }
  }
}

void ZnxLinkPoint::CleanViews() {
  for (int32_t i = GetViewCount() - 1; i >= 0; --i) {
    if (i >= GetViewCount()) continue;
    ZnxLinkPoint* view = mExtra->mViews.RemoveAt(i);
    if (view->mFlags & eOwnedView) {
      // Because its link is cleared first, the view's destructor does not call RemoveView on this
      // point, whose list is being walked.
      view->mFlags |= eDestroying;
      view->mLink = nullptr;
      view->CleanViews();
      ZnxDelete(view);
    } else {
      // A view someone else owns stays alive, but no longer follows this point.
      view->mLink = nullptr;
    }
  }
  if (mExtra) mExtra->mViews.Clear();
  DropExtraIfEmpty();
}

void ZnxLinkPoint::ClearViews() { CleanViews(); }

// ---- teardown ------------------------------------------------------------------------------

void ZnxLinkPoint::DisconnectAll() {
  if (mFlags & eIsView) return;
  // Walks back to front. After each disconnect, the next index is the one below, or the new last
  // one if notices shortened the list. A pair that refuses stays listed and is passed over, so the
  // loop always ends.
  for (int32_t i = mSources.GetCount() - 1; i >= 0;) {
    Disconnect(mSources[i].mPoint, this);
    const int32_t n = mSources.GetCount();
    i = (i - 1 < n - 1) ? i - 1 : n - 1;
  }
  for (int32_t i = mDestinations.GetCount() - 1; i >= 0;) {
    Disconnect(this, mDestinations[i].mPoint);
    const int32_t n = mDestinations.GetCount();
    i = (i - 1 < n - 1) ? i - 1 : n - 1;
  }
  CleanViews();
}

void ZnxLinkPoint::ClearWithoutNotify() {
  // No partner hears about it, but none is left holding an entry for this point either, so
  // a partner that outlives the bulk teardown never reaches a freed point.
  ZnxAdvanceGraphEpoch();
  // This point's own views are cleaned there too, before the destinations are worked through.
  DetachSourcesWithoutNotify();
  // Each destination loses this point's entry in its sources and in its views' lists, and its
  // one-way count drops when the removed entry is one-way.
  for (int32_t i = 0; i < mDestinations.GetCount(); ++i) {
    ZnxLinkPoint* partner = mDestinations[i].mPoint;
    const bool unique = HasUniqueEntries(partner);
    const int32_t at = IndexIn(partner->mSources, this, unique);
    if (at >= 0 && (partner->mSources.RemoveAt(at).mType & kOneWayType)) {
      --partner->mOneWaySources;
    }
    for (int32_t v = 0; v < partner->GetViewCount(); ++v) {
      ZnxLinkPoint* view = partner->ViewAt(v);
      const int32_t vat = IndexIn(view->mSources, this, unique);
      if (vat >= 0) view->mSources.RemoveAt(vat);
    }
  }
  mDestinations.Clear();
}

void ZnxLinkPoint::DetachSourcesWithoutNotify() {
  ZnxAdvanceGraphEpoch();
  for (int32_t i = 0; i < mSources.GetCount(); ++i) {
    ZnxLinkPoint* partner = mSources[i].mPoint;
    const bool unique = HasUniqueEntries(partner);
    const int32_t at = IndexIn(partner->mDestinations, this, unique);
    if (at >= 0) partner->mDestinations.RemoveAt(at);
    for (int32_t v = 0; v < partner->GetViewCount(); ++v) {
      ZnxLinkPoint* view = partner->ViewAt(v);
      const int32_t vat = IndexIn(view->mDestinations, this, unique);
      if (vat >= 0) view->mDestinations.RemoveAt(vat);
    }
  }
  mSources.Clear();
  mOneWaySources = 0;
  CleanViews();
}

void ZnxLinkPoint::Destroy(ZnxLinkPoint* point) {
  // Runs the same steps in the same order as the destructor and then frees the point; a null point
  // is ignored.
  if (!point) return;
  point->mFlags |= eDestroying;
  if (!(point->mFlags & eIsView)) point->DisconnectAll();
  point->CleanViews();
  ZnxDelete(point);
}
