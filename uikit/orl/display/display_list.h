#pragma once
// A container's children in display order, kept sorted by depth as far as the timeline is
// concerned, and mirrored into the container's render node. Every operation takes the owning
// container ("owner"), which supplies the render container, its movie and its definition.
//
// Render layout kept by the list: the owner's render container holds, in list order, one node
// per in-tree child outside a mask group and one group container per in-tree mask layer (a
// child with a clip depth); a group has the layer's node as its mask and holds the nodes of the
// children that follow the layer in its depth range. An entry records the index of its node, or
// of its group, in the render container, and its index inside the group.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/render_matrix.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class ASString;
}

namespace Calyxa::Render {
class TreeNode;
}

namespace Calyxa::Orl {

class DisplayObject;
struct PlaceData;

struct DisplayEntry {
  DisplayObject* Object = nullptr;  // counted
  int32_t RenderIndex = -1;
  int32_t GroupIndex = -1;
};

class DisplayList {
 public:
  enum ListFlags : uint8_t { Flag_IndexStale = 0x01, Flag_OutOfOrder = 0x02 };
  // Lists up to this size are searched without the depth index.
  static constexpr size_t kIndexThreshold = 10;
  // Timeline depths end here; deeper children belong to scripts.
  static constexpr int32_t kMaxTimelineDepth = 16383;
  enum PlaceMode : uint32_t { Place_ReplaceOccupant = 0x1 };

  DisplayList() = default;
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;
  // Releases what the owner's Clear left.
  ~DisplayList();

  size_t GetCount() const { return entries_.GetSize(); }
  DisplayObject* GetDisplayObject(size_t i) const { return i < entries_.GetSize() ? entries_[i].Object : nullptr; }
  const DisplayEntry& GetEntry(size_t i) const { return entries_[i]; }
  uint16_t GetChangeCount() const { return changeCount_; }
  uint8_t GetFlags() const { return flags_; }
  // Whether the depth index holds entries (for tests of when it is built).
  size_t GetDepthIndexSize() const { return depthIndex_.GetSize(); }

  // ---- lookup ----
  // The first entry whose depth is at least `depth`, or the count.
  size_t FindDepthIndex(int32_t depth);
  int64_t FindDisplayIndex(const DisplayObject* object) const;
  DisplayObject* GetDisplayObjectAtDepth(int32_t depth, bool* flagged = nullptr);
  DisplayObject* GetDisplayObjectAtDepthWithId(int32_t depth, int32_t id, size_t* index);
  DisplayObject* GetDisplayObjectByName(const ASString& name, bool caseSensitive);
  void ResetNameCache() { cachedByName_ = nullptr; }

  // ---- timeline operations ----
  void PlaceDisplayObject(DisplayObject* owner, const PlaceData& rec, DisplayObject* object, uint32_t mode);
  void MoveDisplayObject(DisplayObject* owner, const PlaceData& rec);
  void ReplaceDisplayObject(DisplayObject* owner, const PlaceData& rec, DisplayObject* object);
  void RemoveByDepth(DisplayObject* owner, int32_t depth, int32_t id);
  // Marks the timeline children created after `frame` for removal and takes them out of the
  // render tree.
  void FlagForRemoval(DisplayObject* owner, int32_t frame);
  void RemoveFlagged(DisplayObject* owner);
  // Unloads every child; true when none stayed.
  bool UnloadAll(DisplayObject* owner);

  // ---- script and container operations ----
  bool InsertAt(DisplayObject* owner, size_t index, DisplayObject* object);
  // A script's insertion anywhere: from then on the list may hold depths out of order.
  bool InsertByScript(DisplayObject* owner, size_t index, DisplayObject* object) {
    flags_ |= Flag_OutOfOrder | Flag_IndexStale;
    return InsertAt(owner, index, object);
  }
  void RemoveAt(DisplayObject* owner, size_t index);
  // False when the child stays (marked, already unloaded, or its unloading deferred).
  bool RemoveEntryWithUnload(DisplayObject* owner, size_t index);
  // Takes out the child whose removal was pending: it is unloaded and leaves the list.
  void FinishRemoval(DisplayObject* owner, size_t index);
  bool SwapEntries(DisplayObject* owner, size_t a, size_t b);
  // A script's swaps (swapChildrenAt, swapChildren): both indices must lie in the list (a child
  // not in it fails); equal ones change nothing and succeed. The list's depths may then be out of
  // order. False, with nothing changed, otherwise.
  bool SwapChildrenAt(DisplayObject* owner, size_t a, size_t b);
  bool SwapChildren(DisplayObject* owner, const DisplayObject* a, const DisplayObject* b);
  void Clear(DisplayObject* owner);
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const;

  // ---- render tree ----
  void InsertIntoRenderTree(DisplayObject* owner, size_t index);
  // The owner put `count` nodes of its own (its script drawing) before the children's in its
  // render container: every child's node index moves by that much.
  void ReserveRenderSlots(int32_t count);
  void RemoveFromRenderTree(DisplayObject* owner, size_t index);
  bool SwapRenderNodes(DisplayObject* owner, size_t a, size_t b);

 private:
  struct DepthPair {
    int32_t Depth;
    int32_t Index;
  };

  void Changed() {
    ++changeCount_;
    cachedByName_ = nullptr;
  }
  void MarkStaleIfOutOfOrder() {
    if (flags_ & Flag_OutOfOrder) flags_ |= Flag_IndexStale;
  }
  void EraseEntry(size_t index);
  // The render node that `object` shows, or null when it has none or is held elsewhere.
  static Render::TreeNode* NodeOf(DisplayObject* object);
  // Steps 2 to 6 of the unloading removal, with the entry already out of the render tree.
  bool UnloadEntry(DisplayObject* owner, size_t index);

  ArrayBuf<DisplayEntry> entries_;
  // Index of the first child node in the owner's render container.
  int32_t renderBase_ = 0;
  ArrayBuf<DepthPair> depthIndex_;
  DisplayObject* cachedByName_ = nullptr;
  uint16_t changeCount_ = 0;
  uint8_t flags_ = 0;
};

}  // namespace Calyxa::Orl
