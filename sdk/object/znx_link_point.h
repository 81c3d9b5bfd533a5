#pragma once
// The connection point behind every connected property. It keeps the ordered lists of its
// sources and destinations and keeps both ends in step; filtered views (child points that keep
// only the entries a filter accepts, in the parent's order) are updated with every change.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_link_list.h"

class ZnxLinkPoint;
class ZnxObjectFilter;
struct ZnxConnectionRecord;

struct ZnxLinkEntry {
  ZnxLinkPoint* mPoint;
  uint32_t mType;
};

// What a notification hook receives beside the code and the index.
struct ZnxLinkEvent {
  ZnxLinkPoint* mOther;
  uint32_t mType;
};

enum ZnxLinkNotifyCode : int32_t {
  eZnxLinkSourceRequest = 0,
  eZnxLinkDestinationRequest = 1,
  eZnxLinkSourceAdding = 2,
  eZnxLinkDestinationAdding = 3,
  eZnxLinkSourceAdded = 4,
  eZnxLinkDestinationAdded = 5,
  eZnxLinkSourceRemoving = 6,
  eZnxLinkDestinationRemoving = 7,
  eZnxLinkSourceRemoved = 8,
  eZnxLinkDestinationRemoved = 9,
  eZnxLinkSourceReplaceBegin = 10,
  eZnxLinkSourceReplaceEnd = 11,
  eZnxLinkDestinationReplaceBegin = 12,
  eZnxLinkDestinationReplaceEnd = 13,
  eZnxLinkSourceMoving = 14,
  eZnxLinkSourceMoved = 15,
};

class ZnxLinkPoint {
 public:
  enum : uint32_t {
    eAcceptsSources = 0x1,
    eAcceptsDestinations = 0x2,
    eOneWayDestination = 0x4,
    eIsView = 0x8,
    eOwnedView = 0x10,
    eCreated = 0x20,
    eDestroying = 0x40,
  };
  // Connection-type bit set on the fly: the connection exists only in the destination's list.
  static constexpr uint32_t kOneWayType = 0x80;

  explicit ZnxLinkPoint(ZnxConnectionRecord* owner = nullptr);
  virtual ~ZnxLinkPoint();
  ZnxLinkPoint(const ZnxLinkPoint&) = delete;
  ZnxLinkPoint& operator=(const ZnxLinkPoint&) = delete;

  // Hooks; a point forwards them to its link. Overridden by points that want to veto or watch.
  virtual bool HandledHook(ZnxLinkPoint* other, ZnxLinkPoint* self, int32_t unused);
  virtual bool NotifyHook(int32_t code, ZnxLinkPoint* self, int32_t index, ZnxLinkPoint* other,
                          const ZnxLinkEvent* event, ZnxLinkPoint* extra);
  virtual void ChangedHook(ZnxLinkPoint* self);
  virtual bool SetLink(ZnxLinkPoint* parent);

  ZnxConnectionRecord* GetOwner() const { return mOwner; }
  uint32_t GetFlags() const { return mFlags; }
  void SetFlags(uint32_t flags) { mFlags = flags; }
  ZnxLinkPoint* GetLink() const { return mLink; }
  ZnxObjectFilter* GetFilter() const { return mExtra ? mExtra->mFilter : nullptr; }

  // Connect this destination to a source / this source to a destination. An index outside
  // the list means at the end.
  bool ConnectSource(ZnxLinkPoint* source, uint32_t type);
  bool ConnectDestination(ZnxLinkPoint* destination, uint32_t type);
  bool ConnectSourceAt(int32_t index, ZnxLinkPoint* source, uint32_t type);
  bool ConnectDestinationAt(int32_t index, ZnxLinkPoint* destination, uint32_t type);
  // Places the destination at destinationIndex in the source's destinations and the source at
  // sourceIndex in the destination's sources.
  static bool ConnectAt(ZnxLinkPoint* source, int32_t destinationIndex, ZnxLinkPoint* destination,
                        int32_t sourceIndex, uint32_t type);

  bool DisconnectSource(ZnxLinkPoint* source);
  bool DisconnectDestination(ZnxLinkPoint* destination);
  bool DisconnectSourceAt(int32_t index);
  bool DisconnectDestinationAt(int32_t index);

  // Replacement keeps the place of the replaced entry.
  bool ReplaceDestination(ZnxLinkPoint* oldDestination, ZnxLinkPoint* newDestination,
                          int32_t index);
  bool ReplaceSource(ZnxLinkPoint* oldSource, ZnxLinkPoint* newSource, int32_t index);
  bool ReplaceDestinationAt(int32_t index, ZnxLinkPoint* newDestination);
  bool ReplaceSourceAt(int32_t index, ZnxLinkPoint* newSource);

  bool MoveSourceTo(int32_t index, int32_t targetIndex);
  bool MoveSourceToPlaceOf(ZnxLinkPoint* point, ZnxLinkPoint* otherPoint);
  bool SwapSources(int32_t index, int32_t otherIndex);

  bool IsConnectedSource(const ZnxLinkPoint* point) const;
  bool IsConnectedDestination(const ZnxLinkPoint* point) const;
  int32_t IndexOfSource(const ZnxLinkPoint* point) const;
  int32_t IndexOfDestination(const ZnxLinkPoint* point) const;
  int32_t GetSourceCount() const { return mSources.GetCount(); }
  ZnxLinkPoint* GetSource(int32_t index) const;
  uint32_t GetSourceType(int32_t index) const;
  int32_t GetDestinationCount() const { return mDestinations.GetCount(); }
  ZnxLinkPoint* GetDestination(int32_t index) const;
  uint32_t GetDestinationType(int32_t index) const;

  // Raw list edits for bulk operations; no partner or view is touched.
  int32_t AppendSourceEntry(ZnxLinkPoint* point, uint32_t type);
  int32_t InsertSourceEntry(int32_t index, ZnxLinkPoint* point, uint32_t type);
  bool RemoveSourceEntry(int32_t index);
  int32_t AppendDestinationEntry(ZnxLinkPoint* point, uint32_t type);
  int32_t InsertDestinationEntry(int32_t index, ZnxLinkPoint* point, uint32_t type);
  bool RemoveDestinationEntry(int32_t index);

  // Filtered queries (a null filter sees every entry). A short list, at a point whose lists
  // were never edited entry by entry, is walked with a filter that depends on the connection
  // only: most connected properties hold a handful of entries, and a view kept for each
  // filter asked would cost more memory than the walk costs time. Longer lists, and other
  // filters, are answered by the filter's view, made on first request.
  int32_t CountSourcesMatching(ZnxObjectFilter* filter);
  ZnxLinkPoint* GetSourceMatching(ZnxObjectFilter* filter, int32_t index);
  int32_t CountDestinationsMatching(ZnxObjectFilter* filter);
  ZnxLinkPoint* GetDestinationMatching(ZnxObjectFilter* filter, int32_t index);

  // The view of a filter, made on first request (the point itself for a null filter).
  ZnxLinkPoint* GetView(ZnxObjectFilter* filter);
  ZnxLinkPoint* FindView(ZnxObjectFilter* filter) const;
  int32_t GetViewCount() const { return mExtra ? mExtra->mViews.GetCount() : 0; }
  bool AddView(ZnxLinkPoint* view);
  bool RemoveView(ZnxLinkPoint* view);
  void SetFilter(ZnxObjectFilter* filter, uint32_t flags);
  // Removes every view; views made on demand are destroyed.
  void ClearViews();

  void DisconnectAll();
  // Forgets both lists without telling the partners (bulk teardown only).
  void ClearWithoutNotify();
  // Forgets the sources only, without telling them, in one pass over the list (bulk teardown
  // of a holder with many sources: each source leaving on its own would shift the list
  // every time). Views are dropped and made again on request.
  void DetachSourcesWithoutNotify();
  // Destroys a heap point made with ZnxNew.
  static void Destroy(ZnxLinkPoint* point);

  // Whether this point admits the other as a source / destination with the type: its flag, its
  // filter and its request hook.
  bool AcceptsSource(ZnxLinkPoint* source, uint32_t type, bool askHook);
  bool AcceptsDestination(ZnxLinkPoint* destination, uint32_t type, bool askHook);

 private:
  static bool Connect(ZnxLinkPoint* source, ZnxLinkPoint* sourceBefore, ZnxLinkPoint* destination,
                      ZnxLinkPoint* destinationBefore, uint32_t type);
  static bool Disconnect(ZnxLinkPoint* source, ZnxLinkPoint* destination);
  static bool Replace(ZnxLinkPoint* holder, ZnxLinkPoint* old, ZnxLinkPoint* replacement,
                      int32_t index, bool holderIsSource);
  bool MoveCore(int32_t index, int32_t position);
  ZnxLinkPoint* TopLevel();
  void SendAll(int32_t code, int32_t index, ZnxLinkPoint* other, uint32_t type);
  // The first place of the point in the list. A list whose pairs are unique (no raw edits at
  // its top-level point) is searched from both ends at once, so that entries near either end,
  // as a teardown takes them, are found without walking the whole list.
  static int32_t IndexIn(const ZnxLinkList<ZnxLinkEntry>& list, const ZnxLinkPoint* point,
                         bool unique = false);
  static bool HasUniqueEntries(const ZnxLinkPoint* point);
  // Whether S is among D's sources, looked up in the shorter of the two mirrored lists.
  static bool Linked(const ZnxLinkPoint* S, const ZnxLinkPoint* D);
  bool Mirrored() const { return !(mFlags & eIsView) && !mRawEdits; }
  static int32_t ViewPosition(const ZnxLinkList<ZnxLinkEntry>& view,
                              const ZnxLinkList<ZnxLinkEntry>& parent, int32_t position);
  void FillFromLink();
  void CleanViews();
  // Whether a filtered query of the list is answered by walking it (see CountSourcesMatching).
  bool WalksWith(const ZnxLinkList<ZnxLinkEntry>& list, ZnxObjectFilter* filter) const;
  // The views of a point and the filter of a view. Only views have a filter, and only points
  // asked filtered questions about long lists have views, so both live in a block of their
  // own, made on first use and freed once both are empty: every connected property has a point.
  struct Extra {
    ZnxArray<ZnxLinkPoint*> mViews;
    ZnxObjectFilter* mFilter = nullptr;
  };
  ZnxLinkPoint* ViewAt(int32_t index) const { return mExtra->mViews[index]; }
  Extra& EnsureExtra();
  void DropExtraIfEmpty();
  static int32_t CountMatching(const ZnxLinkList<ZnxLinkEntry>& list, ZnxObjectFilter* filter);
  static ZnxLinkPoint* FindMatching(const ZnxLinkList<ZnxLinkEntry>& list,
                                    ZnxObjectFilter* filter, int32_t index);

  // Every connected property and every filtered view is one of these, so the small fields sit
  // together at the end instead of each padding a pointer.
  ZnxConnectionRecord* mOwner = nullptr;
  ZnxLinkPoint* mLink = nullptr;
  ZnxLinkList<ZnxLinkEntry> mSources;
  ZnxLinkList<ZnxLinkEntry> mDestinations;
  Extra* mExtra = nullptr;
  uint32_t mFlags = 0x23;
  // Sources that do not list this point back (one-way connections).
  int32_t mOneWaySources = 0;
  // The lists were edited entry by entry, so they may not mirror their partners'.
  bool mRawEdits = false;
};
