#pragma once
// Render tree nodes. A node is a fixed-size entry in a 4096-byte page owned by its render
// Context; nothing but its address identifies it: its page is the address with the low 12 bits
// cleared, its index the place in the page, and from the page come its slot in every capture's
// version of the page, its capture and its context. What the node shows lives in a separate
// node-data object, written copy-on-write (GetWritableData) so that the drawing side can keep
// reading the data of the capture it displays.
//
// Everything here runs on the context's owner thread except GetDisplayData and the render-cache
// word, which belong to the drawing side.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/list_links.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Calyxa {
class RefCountBase;
}

namespace Calyxa::Render {

class Capture;
class Context;
class EntryData;
class FilterSet;
class TreeNodeData;
struct ChangeRecord;
struct NodeState;
struct PageVersion;
struct TreeNodePage;

class TreeNode {
 public:
  static constexpr size_t kPageSize = 4096;
  static constexpr size_t kPageBytesUsed = 4088;
  static constexpr unsigned kEntriesPerPage = 72;
  // The render-cache word of a node whose destruction the drawing side has been told about.
  static constexpr uintptr_t kRenderCacheDestroyed = 2989;

  // References: a plain count of the owner thread; the holder that ends it destroys the node.
  void AddRef() { ++refCount_; }
  void Release();
  uint64_t GetRefCount() const { return refCount_; }

  // The node's data for writing in the open capture, with `bits` recorded for the drawing side:
  // the first change after a capture makes a copy, later ones write the same copy. Null when
  // memory runs out (nothing is changed or recorded then).
  EntryData* GetWritableData(uint32_t bits);
  // The newest data, for the owner thread.
  EntryData* GetData() const;
  // The data of the capture the drawing side displays (null for a node it cannot see yet).
  EntryData* GetDisplayData() const;
  // Change bits recorded for this node in the open capture, 0 when none.
  uint32_t GetPendingChanges() const;

  // Links the node into the open capture's update list, whose nodes recompute what depends on
  // their children at the next capture; nothing when it is listed already.
  void AddToUpdateList();
  bool IsInUpdateList() const;
  Context* GetContext() const;
  // Called when the count reaches 0.
  void Destroy();

  // The node that holds this one as a child or as its mask; containers and masks set it.
  TreeNode* GetParent() const { return parent_; }
  // Whether `node` is this node or one of its ancestors.
  bool IsSelfOrAncestor(const TreeNode* node) const;
  // Whether making `node` a child or the mask of this node would close a loop.
  bool WouldLoop(const TreeNode* node) const;
  bool HasDisplayHandle() const;

  // The drawing side's word: its cache of the node, 0 when none, kRenderCacheDestroyed once the
  // node's destruction has been delivered.
  uintptr_t GetRenderCache() const { return std::atomic_ref<const uintptr_t>(renderCache_).load(std::memory_order_relaxed); }
  void SetRenderCache(uintptr_t word) { std::atomic_ref<uintptr_t>(renderCache_).store(word, std::memory_order_relaxed); }

  TreeNodePage* GetPage() const { return reinterpret_cast<TreeNodePage*>(reinterpret_cast<uintptr_t>(this) & ~uintptr_t(kPageSize - 1)); }
  unsigned GetIndex() const;

  // Node-data operations. Each takes the writable data with its change bits; those that can fail
  // for want of memory return false and leave the data as it was.
  bool SetMatrix2D(const Matrix2x4& m);
  bool SetMatrix3D(const Matrix3x4& m);
  bool ClearMatrix();
  bool SetVisible(bool visible);
  bool SetEdgeAAMode(unsigned mode);
  bool SetBlendMode(uint32_t mode);
  bool SetScissorRect(const RectF& rect);
  bool SetFilters(const FilterSet* filters);
  bool SetMask(TreeNode* mask);
  bool SetRelatedNode(TreeNode* node);
  bool SetViewMatrix(const Matrix3x4& m);
  bool ClearViewMatrix();
  bool SetProjectionMatrix(const Matrix4x4& m);
  bool ClearProjectionMatrix();
  bool SetInfoInt(int32_t value);
  bool SetInfoFloat(float value);
  bool SetInfoString(const char* text);
  float GetInfoFloat() const;
  const char* GetInfoString() const;
  uint8_t GetInfoByte() const;
  RectF GetScissorRect() const;
  const NodeState* GetState(unsigned index) const;
  bool CopyPropertiesFrom(TreeNode* source);
  // A copy of this subtree in `context` with a reference for the caller, or null.
  TreeNode* CloneInto(Context* context);

 private:
  friend class Context;
  friend class Capture;
  friend class TreeNodeAllocator;
  friend class TreeContainer;
  friend class TreeNodeData;
  friend class DisplayHandle;

  TreeNodeData* WritableNodeData(uint32_t bits);
  // The free list and the destroyed-node lists thread through words 1 and 2, the update list
  // through the update links.
  struct EntryLinks;
  struct UpdateLinks;
  TreeNodeData* NodeData() const;
  void QueueIfIdle();
  void QueueParent();
  // From this node up through its 2D ancestors: marks or clears "a node below is 3D" as the
  // children now say, stopping where the mark already agrees. False for want of memory.
  bool Refresh3DBelow();
  // Lets go of the node it masks: clears its parent, mask flag and mask-owner state.
  void DetachAsMask();
  bool SetObjectState(unsigned index, uint32_t bits, uint16_t flag, RefCountBase* object);
  bool ClearState(unsigned index, uint32_t bits, uint16_t flag);
  template <typename Setter>
  bool SetInfo(Setter set);
  uintptr_t LoadBaseWord() const { return std::atomic_ref<const uintptr_t>(baseData_).load(std::memory_order_relaxed); }
  void StoreBaseWord(uintptr_t word) { std::atomic_ref<uintptr_t>(baseData_).store(word, std::memory_order_relaxed); }
  EntryData* BaseData() const { return reinterpret_cast<EntryData*>(LoadBaseWord() & ~uintptr_t(1)); }
  void SetHandleFlag(bool on);

  // Word 1: the node's change record in the open capture; after destruction and while free, the
  // next link of the list the entry is on.
  union {
    ChangeRecord* changeRecord_;
    TreeNode* listNext_;
  };
  // Word 2: the reference count; after destruction and while free, the previous link; while the
  // node waits to be destroyed, the next node waiting.
  union {
    uint64_t refCount_;
    TreeNode* listPrev_;
    TreeNode* destroyNext_;
  };
  // Word 3: the node's own data; bit 0 set while a display handle has the node as its root.
  uintptr_t baseData_;
  uintptr_t renderCache_;
  TreeNode* parent_;
  TreeNode* updateNext_;
  TreeNode* updatePrev_;
};

static_assert(sizeof(TreeNode) == 56, "seven words per entry");

struct TreeNode::EntryLinks : ListLinks<TreeNode, &TreeNode::listNext_, &TreeNode::listPrev_> {};
struct TreeNode::UpdateLinks : ListLinks<TreeNode, &TreeNode::updateNext_, &TreeNode::updatePrev_> {};

// One capture's slots of one page. Bit 0 of a slot marks the entry destroyed in this version;
// a free entry's slot is 0.
struct VersionSlab;

struct PageVersion {
  PageVersion* next;  // in the capture's list of versions
  PageVersion* prev;
  TreeNodePage* page;  // null once the page has been freed
  PageVersion* older;
  PageVersion* newer;
  uintptr_t slots[TreeNode::kEntriesPerPage];
  // The block the version was made in with the other pages' versions of its capture, or null
  // for a version of its own.
  VersionSlab* slab;
};

// The versions a capture gives every page, made together so that a capture walks them in order.
// The block goes when its last version does.
struct VersionSlab {
  size_t live;
  size_t capacity;
  PageVersion* Versions() { return reinterpret_cast<PageVersion*>(this + 1); }
};

// The data a version slot names, the destroyed mark masked off.
inline EntryData* SlotData(uintptr_t slot) { return reinterpret_cast<EntryData*>(slot & ~uintptr_t(1)); }

struct TreeNodePage {
  TreeNodePage* next;
  TreeNodePage* prev;
  uint64_t liveCount;
  Capture* openCapture;
  PageVersion* newest;     // written by the owner thread
  PageVersion* displayed;  // the displayed capture's version, read by the drawing side
  PageVersion* teardown;   // a capture's version while that capture is torn down
  TreeNode entries[TreeNode::kEntriesPerPage];
};

static_assert(sizeof(TreeNodePage) == TreeNode::kPageBytesUsed, "a page holds its header and 72 entries");

inline unsigned TreeNode::GetIndex() const {
  return unsigned((reinterpret_cast<uintptr_t>(this) - reinterpret_cast<uintptr_t>(GetPage()->entries)) / sizeof(TreeNode));
}

}  // namespace Calyxa::Render
