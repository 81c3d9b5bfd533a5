#pragma once
// The tree cache: the drawing side's mirror of a render tree. Every TreeNode the drawing side has
// displayed owns one TreeCacheNode, kept in the node's render-cache word, holding what drawing
// must not recompute every frame: the flags inherited from the parents (mask, scissor, edge AA,
// 3D), the accumulated placement and colour transform, the bounds, the node's draw items and the
// draw chain of its subtree. The HAL turns change records into update flags and queues cache
// nodes in their root's update chain; the root's update pass, run before the root is drawn,
// recomputes transforms and culling from the top down and rebuilds draw chains from the bottom
// up.
//
// Only the drawing thread touches cache nodes, and they read node data only through the versions
// the drawing side displays. Walks over a subtree are iterative: a tree shaped by a movie may be
// deeper than the stack.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/viewport.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <cstdint>
#include <utility>

namespace Calyxa::Render {

class ComplexMesh;
class HAL;
class MatrixPool;
class Mesh;
class PrimitiveFill;
class TreeCacheContainer;
class TreeCacheEffect;
class TreeCacheMeshNode;
class TreeCacheNode;
class TreeCacheRoot;
class TreeNode;
class TreeNodeData;

// A cache object allocated from the heap that holds `owner`, counted as "TreeCache"; null when
// memory runs out.
template <typename T, typename... Args>
T* NewTreeCacheObject(const void* owner, Args&&... args) {
  AllocInfo info{StatRender_TreeCache_Mem};
  void* memory = GlobalHeap->AllocInHeapOf(owner, sizeof(T), &info);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// The pass flags handed down with the accumulated state.
enum PassFlags : uint32_t {
  Pass_Placement = 0x1,
  Pass_Cxform = 0x2,
  Pass_Drawable = 0x10,  // every ancestor is drawable: culling is tested only then
  Pass_TestTransparency = 0x20,
  Pass_2DValid = 0x40,
  Pass_3DValid = 0x80,
  Pass_Layer = 0x100,  // a layer starts at this node or above
  Pass_RefreshLayers = 0x200,
  Pass_BlendLayer2 = 0x400,  // a blend layer of mode 2 starts at this node or above
};

// The state accumulated from the root down to a node.
struct TransformState {
  RectF ViewRect;  // the root viewport's clip rectangle
  Matrix3x4 M3D;   // valid with Pass_3DValid
  const Matrix3x4* View = nullptr;
  const Matrix4x4* Projection = nullptr;
  Matrix4x4 ViewProjection;
  bool ViewProjectionDirty = true;
  Matrix2x4 M2D;  // valid with Pass_2DValid
  Cxform Cx;

  // With Pass_3DValid the 3D matrix (times the 2D one when that is valid too); without it the
  // 2D matrix as a 3D one.
  void GetMatrix3D(uint32_t passFlags, Matrix3x4* out) const;
  // projection x view, or the identity when either is missing.
  const Matrix4x4& GetViewProjection();
  // The source's camera, replaced by the data's own view or projection.
  void TakeCameraFrom(const TransformState& source, const TreeNodeData* data);
};

// A container whose children the transform walk is visiting, with the state accumulated down
// to it.
struct TransformWalkFrame {
  TreeCacheNode* Node = nullptr;
  const TreeNodeData* Data = nullptr;
  TransformState State;
  uint32_t ChildFlags = 0;
  TreeCacheNode* NextChild = nullptr;
  bool MaskPending = false;
};

// Cache nodes waiting for their UpdateInsert, so that inserting a subtree never recurses: the
// first insertion runs the queue, those it causes wait their turn, parents before children.
class TreeCacheInsertQueue {
 public:
  TreeCacheInsertQueue() = default;
  TreeCacheInsertQueue(const TreeCacheInsertQueue&) = delete;
  TreeCacheInsertQueue& operator=(const TreeCacheInsertQueue&) = delete;
  void Run(HAL* hal, TreeCacheNode* node);

 private:
  ArrayBuf<TreeCacheNode*, ContainerHeap::Owner> pending_;
  bool running_ = false;
};

class TreeCacheNode : public HeapObject {
 public:
  enum Flags : uint16_t {
    Flag_Visible = 0x1,
    Flag_Culled = 0x2,
    Flag_EdgeAAMask = 0xC,
    Flag_HasMask = 0x10,
    Flag_IsMask = 0x20,
    Flag_InMask = 0x40,
    Flag_InScissor = 0x80,
    Flag_3D = 0x200,
    Flag_BoundsChanged = 0x400,
  };
  enum UpdateBits : uint32_t {
    Update_Placement = 0x1,
    Update_Properties = 0x2,
    Update_Transform = 0x3,
    Update_3D = 0x2000,
    Update_Scissor = 0x10000,
    Update_MaskArea = 0x40000,
    Update_States = 0x7E0000,
    Update_DrawChain = 0x1000000,
    Update_Bounds = 0x2000000,
    Update_Queued = 0x80000000,
  };

  TreeCacheNode(TreeNode* node, uint16_t flags);
  virtual ~TreeCacheNode();
  TreeCacheNode(const TreeCacheNode&) = delete;
  TreeCacheNode& operator=(const TreeCacheNode&) = delete;

  // Applies the change bits of a capture's change record.
  virtual void UpdateChanges(HAL* hal, uint32_t changeBits);
  // Refreshes the inherited flags and the mask; containers then create or re-attach their
  // children with `depth` (inserted later, never recursively).
  virtual void UpdateInsert(HAL* hal, const TreeNodeData* data, uint16_t depth);
  // Leaves the tree: the root is cleared in the subtree and its masks, chains turn unbuilt.
  void ReleaseRenderData();
  // Transforms, culls and refreshes the subtree with the state accumulated down to this node.
  void UpdateTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags);
  void SetMaskFlag(HAL* hal, uint16_t value);
  void SetScissorFlag(HAL* hal, uint16_t value);
  void SetEdgeAAMode(HAL* hal, unsigned mode);
  void Set3DFlag(HAL* hal, uint16_t value);
  // Rebuilds the chain of the subtree's draw items (from the deepest nodes up).
  virtual void UpdateDrawChain(HAL* hal) { (void)hal; }
  virtual ItemRange GetDrawChain(HAL* hal, bool force);
  virtual bool HasDrawChain() const { return true; }
  void Forward(HAL* hal);

  // Links the node under `parent` after `previous` (or first), or as its mask when the data is
  // a mask's. `asChild`: a child whatever the data says (the layer nodes of a shape stand for
  // the shape's node, which may be a mask, but are its children).
  void Insert(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, const TreeNodeData* data, uint16_t depth,
              bool asChild = false);
  void Detach(HAL* hal);
  // Maps a capture's change bits to update flags and queues what they touch.
  void ApplyChange(HAL* hal, uint32_t changeBits);
  void Queue(uint32_t bits);
  void QueueParent(uint32_t bits);

  bool IsDrawable() const { return (flags_ & 3) == Flag_Visible || (flags_ & Flag_InMask); }
  const TreeNodeData* GetData() const;
  TreeNode* GetNode() const { return node_; }
  TreeCacheNode* GetParent() const { return parent_; }
  TreeCacheRoot* GetRoot() const { return root_; }
  TreeCacheNode* GetNextSibling() const { return next_; }
  TreeCacheNode* GetPrevSibling() const { return prev_; }
  TreeCacheNode* GetMask() const { return mask_; }
  virtual TreeCacheNode* GetFirstChild() const { return nullptr; }
  // The node as a leaf that draws one item, or null: the owner lists ask it for every item of
  // every frame, where a dynamic_cast would cost.
  virtual TreeCacheMeshNode* AsMeshNode() { return nullptr; }
  const TreeCacheMeshNode* AsMeshNode() const { return const_cast<TreeCacheNode*>(this)->AsMeshNode(); }
  // A displayed root's cache node, which no other tree takes in.
  virtual bool IsDisplayRoot() const { return false; }
  uint16_t GetFlags() const { return flags_; }
  uint32_t GetUpdateFlags() const { return updateFlags_; }
  uint16_t GetDepth() const { return depth_; }
  const RectF& GetBounds() const { return bounds_; }
  TreeCacheEffect* GetEffects() const { return effects_; }

  // The colour transforms from the node up to the first ancestor with filters.
  void GetCxformToLayer(Cxform* out) const;
  void GetMatrixToRoot2D(Matrix2x4* out) const;
  // The state accumulated from the root down to the node and its pass flags; with
  // `markLayers`, the ancestors that start a layer are queued to refresh their layer items.
  uint32_t AccumulateToRoot(TransformState* state, bool markLayers) const;
  void GetMatrixToRoot3D(Matrix3x4* out, Matrix4x4* viewProjection) const;
  void GetViewProjection(Matrix4x4* out) const;
  // The area of the node's layer in viewport pixels (a unit-square matrix), from the matrices to
  // the root: 0 when the layer shows nothing. For the effects' factories.
  int ComputeLayerArea(Matrix2x4* area) const;
  // The mask's area matrix from the matrices to the root; true when the mask has content.
  bool ComputeMaskAreaFromRoot(Matrix2x4* area) const;

 protected:
  friend class TreeCacheContainer;
  friend class TreeCacheRoot;
  friend class TreeCacheEffect;
  friend class MaskEffect;

  // One node's own part of UpdateTransform; the pass flags for its children and its mask.
  virtual uint32_t UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags);
  // Decides whether the walks of the flag operations go on into the node's children.
  virtual bool ApplyMaskFlag(uint16_t value);
  virtual bool ApplyScissorFlag(uint16_t value);
  virtual bool ApplyEdgeAAMode(unsigned mode);
  virtual bool Apply3DFlag(uint16_t value, bool top);
  virtual void ApplyReleaseRenderData();
  virtual void ApplyForward(HAL* hal) { (void)hal; }
  // Culls the node and refreshes its layer items; the pass flags for its children.
  uint32_t UpdateCulling(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags);
  // Wraps `range` with the node's effects and its mask's chain.
  void WrapWithEffects(HAL* hal, ItemRange* range);
  // Rebuilds the effects when their states changed.
  void RefreshEffects(HAL* hal, const TreeNodeData* data);
  void RefreshMask(HAL* hal, const TreeNodeData* data);
  void UnlinkFromParent();
  // The area of the node's bounds on the viewport for a state; 0 outside, 1 partly inside, 2
  // inside.
  int ComputeScreenArea(const TransformState& state, uint32_t passFlags, RectF* area) const;
  // The mask's bounds in the node's space and the area matrix; 0 no root, 1 empty or outside, 2
  // an area.
  int ComputeMaskArea(const TransformState& state, uint32_t passFlags, RectF* maskBounds, Matrix2x4* area) const;
  void RefreshLayerItems(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags);

  TreeCacheNode* next_ = nullptr;
  TreeCacheNode* prev_ = nullptr;
  TreeCacheRoot* root_ = nullptr;
  TreeNode* node_;
  TreeCacheNode* parent_ = nullptr;
  TreeCacheEffect* effects_ = nullptr;
  TreeCacheNode* mask_ = nullptr;
  uint16_t depth_ = 0;
  uint16_t flags_;
  uint32_t updateFlags_ = Update_States;
  TreeCacheNode* updateNext_ = nullptr;
  // The root whose update chain or buckets hold the node while it is queued.
  TreeCacheRoot* queuedIn_ = nullptr;
  // Whether the node or an ancestor draws into a layer, as the pass numbered layerStamp_ found.
  uint32_t layerStamp_ = 0;
  bool underLayer_ = false;
  RectF bounds_;
};

// A shape's (or any leaf's) cache node: one item that draws the node, and the matrix handle
// with its accumulated placement and colour transform.
class TreeCacheMeshNode : public TreeCacheNode {
 public:
  TreeCacheMeshNode(TreeNode* node, uint16_t flags, const RenderItemHandler* handler, uintptr_t data);
  ~TreeCacheMeshNode() override;

  void UpdateChanges(HAL* hal, uint32_t changeBits) override;
  ItemRange GetDrawChain(HAL* hal, bool force) override;
  TreeCacheMeshNode* AsMeshNode() override { return this; }
  // Creates the handle the first time, else sets its matrix (and colour transform with the
  // colour pass flag).
  virtual void UpdateMatrixHandle(const TransformState& state, MatrixPool* pool, uint32_t passFlags);
  const MatrixHandle& GetMatrixHandle() const { return handle_; }
  RenderItem* GetItem() { return &item_; }
  // The mesh a complex shape item of the node draws now (none by default).
  virtual ComplexMesh* GetComplexMesh() const { return nullptr; }
  // For a simple shape item: the mesh the HAL draws for the node (acquired when it has none;
  // `value` is the ratio a caller asks it for), and the fill of the primitive it draws in.
  virtual Mesh* GetItemMesh(HAL* hal, float value) { return (void)hal, (void)value, nullptr; }
  virtual PrimitiveFill* GetItemFill() const { return nullptr; }

 protected:
  uint32_t UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) override;
  // The data the item draws for the node data (its shape's mesh provider).
  virtual uintptr_t ItemDataFor(const TreeNodeData* data) const;

  RenderItem item_;
  MatrixHandle handle_;
};

class TreeCacheContainer : public TreeCacheNode {
 public:
  TreeCacheContainer(TreeNode* node, uint16_t flags) : TreeCacheNode(node, flags) {}
  ~TreeCacheContainer() override;

  void UpdateChanges(HAL* hal, uint32_t changeBits) override;
  void UpdateInsert(HAL* hal, const TreeNodeData* data, uint16_t depth) override;
  void UpdateDrawChain(HAL* hal) override;
  ItemRange GetDrawChain(HAL* hal, bool force) override;
  bool HasDrawChain() const override { return !(chain_.Length & ItemRange::kFlag); }
  TreeCacheNode* GetFirstChild() const override { return firstChild_; }
  TreeCacheNode* GetLastChild() const { return lastChild_; }
  // Runs of joined children in the last build.
  uint32_t GetRunCount() const { return runCount_; }

  // Joins the children's chains into the container's, neighbouring runs merged where safe.
  ItemRange BuildDrawChain(HAL* hal, bool force);

 protected:
  friend class TreeCacheNode;
  uint32_t UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) override;
  void ApplyReleaseRenderData() override;
  void LinkChild(TreeCacheNode* child, TreeCacheNode* previous);
  void UnlinkChild(TreeCacheNode* child);
  // Walks the children's data and cache lists together after inserts and removals.
  bool SyncChildren(HAL* hal, const TreeNodeData* data);
  // Builds, for the first time, the chains of the unbuilt containers below, deepest first.
  void BuildUnbuiltBelow(HAL* hal);
  // Builds the children's chain and wraps it with the node's own items.
  void RebuildOwnChain(HAL* hal);

  TreeCacheNode* firstChild_ = nullptr;
  TreeCacheNode* lastChild_ = nullptr;
  // The children's chain, and the chain wrapped by the node's own items.
  ItemRange inner_;
  ItemRange chain_{nullptr, nullptr, ItemRange::kFlag};
  uint32_t runCount_ = 0;
};

class TreeCacheRoot : public TreeCacheContainer {
 public:
  TreeCacheRoot(TreeNode* node, uint16_t flags);
  ~TreeCacheRoot() override;

  void UpdateChanges(HAL* hal, uint32_t changeBits) override;
  bool IsDisplayRoot() const override { return true; }
  // Links the node into the update chain (into the bucket of its depth while the pass runs)
  // unless it is queued already, and adds the bits.
  void Queue(TreeCacheNode* node, uint32_t bits);
  using TreeCacheNode::Queue;
  // The update pass.
  void UpdateTreeData(HAL* hal);
  // Begins a display with the root's viewport, draws the root's chain, ends the display.
  void Draw(HAL* hal);
  bool HasQueuedNodes() const { return updateChain_ != nullptr; }

  // Takes the viewport the root is drawn in: its clip rectangle relative to its origin, and
  // whether it is usable. True when either changed.
  bool SetView(const Viewport& view);
  Viewport View;
  RectF ViewRect;
  bool ViewValid = false;
  // Set by the pass when a node below draws into a blend layer of the display.
  bool BlendLayer = false;
  // Update passes run so far.
  uint64_t PassCount = 0;

 private:
  friend class HAL;
  friend class TreeCacheNode;
  static constexpr size_t kInlineBuckets = 32;
  bool PushToBucket(TreeCacheNode* node);
  // Builds the state accumulated from the root down to the node, transforms and culls its
  // subtree.
  void PrepareNode(HAL* hal, TreeCacheNode* node);
  bool GrowBuckets(size_t depth);

  TreeCacheNode* updateChain_ = nullptr;
  bool passRunning_ = false;
  uint32_t passStamp_ = 0;
  TreeCacheNode* inlineBuckets_[kInlineBuckets] = {};
  TreeCacheNode** buckets_ = inlineBuckets_;
  size_t bucketCapacity_ = kInlineBuckets;
  size_t bucketsUsed_ = 0;
  void AttachToHal(HAL* hal);
  // Takes a node out of the update chain or its bucket (it is being destroyed).
  void Unqueue(TreeCacheNode* node);

  HAL* hal_ = nullptr;
  // The frames of the transform walk, kept between passes so that a pass allocates nothing
  // once they have grown.
  ArrayBuf<TransformWalkFrame, ContainerHeap::Owner> walk_;
};

// The cache node a TreeNode holds in its render-cache word, or null.
TreeCacheNode* CacheNodeOf(const TreeNode* node);
// The effective edge AA mode of a node under a parent of mode `parentMode` (none: 4).
unsigned EffectiveEdgeAAMode(const TreeCacheNode* parent, unsigned ownMode);

}  // namespace Calyxa::Render
