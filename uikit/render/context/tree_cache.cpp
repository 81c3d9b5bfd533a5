// The tree cache's structure: cache nodes made, linked, moved and detached as the render tree
// changes, the inherited flags kept current, change records turned into update flags, and the
// root's update queue and pass. Transforms and culling are in tree_cache_transform.cpp, draw
// chains in tree_cache_chain.cpp.

#include "uikit/render/context/tree_cache.h"

#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/tree_cache_effects.h"
#include "uikit/render/context/tree_cache_walk.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/hal.h"

#include <cstring>

namespace Calyxa::Render {

namespace {

// A node counts as scissored only when its own states hold a scissor rectangle; null data counts
// as none.
bool HasScissor(const TreeNodeData* data) { return data && data->States.Find(State_ScissorRect) != nullptr; }

// Depths saturate instead of wrapping: 5 gives 6, but 0xFFFF stays 0xFFFF, so nodes below that
// depth share their parent's update bucket.
uint16_t NextDepth(uint16_t depth) { return depth < 0xFFFF ? uint16_t(depth + 1) : depth; }

}  // namespace

// The render-cache word is 0, the destroyed marker or a cache node's address; both non-address
// values, and a null node, give null.
TreeCacheNode* CacheNodeOf(const TreeNode* node) {
  const uintptr_t word = node ? node->GetRenderCache() : 0;
  return word && word != TreeNode::kRenderCacheDestroyed ? reinterpret_cast<TreeCacheNode*>(word) : nullptr;
}

// The masked modes are 0, 4, 8 or 12, and a parent's 12 overrides the node's own mode. Examples:
// parent 12 and own 8 give 12; parent 8 and own 4 give 4; parent 8 and own 0 give 8; no parent or
// parent 0, with own 0, give the default 4.
unsigned EffectiveEdgeAAMode(const TreeCacheNode* parent, unsigned ownMode) {
  ownMode &= TreeCacheNode::Flag_EdgeAAMask;
  if (!parent) return ownMode ? ownMode : 4;
  const unsigned p = parent->GetFlags() & TreeCacheNode::Flag_EdgeAAMask;
  if (p == 12) return 12;
  if (ownMode) return ownMode;
  return p ? p : 4;
}

// Insertion queue

void TreeCacheInsertQueue::Run(HAL* hal, TreeCacheNode* node) {
  // An insertion caused while the queue runs, from inside an UpdateInsert, only appends the node;
  // the outer call below runs it later, so the stack never grows with the tree's depth.
  if (running_) {
    // Without memory the node's subtree stays uninserted, and undrawn.
    pending_.PushBack(node);
    return;
  }
  running_ = true;
  // Each node's children are created one level below it; a node with no displayed data is passed
  // over.
  const auto insert = [hal](TreeCacheNode* n) {
    if (const TreeNodeData* data = n->GetData()) n->UpdateInsert(hal, data, NextDepth(n->GetDepth()));
  };
  insert(node);
  // The size is re-read on every step because the UpdateInsert calls append to pending_ during the
  // loop. Indexing rather than iterating survives a reallocation, and parents run before the nodes
  // they add.
  for (size_t i = 0; i < pending_.GetSize(); ++i) insert(pending_[i]);
  pending_.Resize(0);
  running_ = false;
}

// Nodes

TreeCacheNode::TreeCacheNode(TreeNode* node, uint16_t flags) : node_(node), flags_(flags) {}

// The node leaves its root's update chain or bucket first, so the pass never walks a freed node.
TreeCacheNode::~TreeCacheNode() {
  if ((updateFlags_ & Update_Queued) && queuedIn_) queuedIn_->Unqueue(this);
  // The parent's chain links this node's items: it is rebuilt before it is drawn again.
  if (parent_ && !(flags_ & Flag_IsMask) && parent_->root_ && parent_->HasDrawChain()) parent_->Queue(Update_DrawChain);
  UnlinkFromParent();
  // The mask is detached with a null HAL; the flag walks Detach reaches ignore their HAL argument.
  if (mask_) mask_->Detach(nullptr);
  DestroyChain(&effects_);
}

// The cache reads the version of the data the drawing side displays, never the one being edited.
const TreeNodeData* TreeCacheNode::GetData() const { return node_ ? static_cast<const TreeNodeData*>(node_->GetDisplayData()) : nullptr; }

void TreeCacheNode::UnlinkFromParent() {
  if (!parent_) return;
  // A mask is only the parent's mask slot, not a sibling: the slot is cleared only if it still
  // holds this node.
  if (flags_ & Flag_IsMask) {
    if (parent_->mask_ == this) {
      parent_->mask_ = nullptr;
      parent_->flags_ &= uint16_t(~Flag_HasMask);
    }
  } else {
    static_cast<TreeCacheContainer*>(parent_)->UnlinkChild(this);
  }
  parent_ = nullptr;
}

// Outside a rooted tree queuing does nothing: such nodes are not updated until inserted.
void TreeCacheNode::Queue(uint32_t bits) {
  if (root_) root_->Queue(this, bits);
}

void TreeCacheNode::QueueParent(uint32_t bits) {
  if (parent_) parent_->Queue(bits);
}

// Flag walks

bool TreeCacheNode::ApplyMaskFlag(uint16_t value) {
  // Returning true makes the walk cover the whole subtree.
  flags_ = uint16_t((flags_ & ~Flag_InMask) | (value & Flag_InMask));
  return true;
}

bool TreeCacheNode::ApplyScissorFlag(uint16_t value) {
  // A node with its own scissor keeps the flag whatever it is handed. When the flag is unchanged
  // the walk skips the node's children, which already agree with it.
  const uint16_t v = uint16_t((value & Flag_InScissor) | (HasScissor(GetData()) ? Flag_InScissor : 0));
  if (v == (flags_ & Flag_InScissor)) return false;
  flags_ = uint16_t((flags_ & ~Flag_InScissor) | v);
  return true;
}

bool TreeCacheNode::ApplyEdgeAAMode(unsigned mode) {
  const TreeNodeData* data = GetData();
  const unsigned own = data ? data->GetEdgeAAMode() : 0;
  // A handed mode of 12, or a node with no mode of its own, takes the handed mode; otherwise the
  // node keeps its own. False when nothing changed, so the walk stops there.
  const unsigned m = (mode == 12 || !own) ? (mode & Flag_EdgeAAMask) : own;
  if (m == (flags_ & Flag_EdgeAAMask)) return false;
  flags_ = uint16_t((flags_ & ~Flag_EdgeAAMask) | m);
  return true;
}

// No flag is written here: the walk enters the top node always, and any other node unless both it
// and the handed value are 3D.
bool TreeCacheNode::Apply3DFlag(uint16_t value, bool top) { return top || !((value & Flag_3D) && (flags_ & Flag_3D)); }

void TreeCacheNode::ApplyReleaseRenderData() { root_ = nullptr; }

void TreeCacheNode::SetMaskFlag(HAL* hal, uint16_t value) {
  (void)hal;
  WalkSubtree(this, false, [value](TreeCacheNode* n) { return n->ApplyMaskFlag(value); });
}

void TreeCacheNode::SetScissorFlag(HAL* hal, uint16_t value) {
  (void)hal;
  WalkSubtree(this, false, [this, value](TreeCacheNode* n) {
    // Each node below the top takes the flag its parent now holds, not the value handed to the
    // top.
    return n->ApplyScissorFlag(n == this ? value : uint16_t(n->parent_->flags_ & Flag_InScissor));
  });
}

void TreeCacheNode::SetEdgeAAMode(HAL* hal, unsigned mode) {
  (void)hal;
  WalkSubtree(this, false, [this, mode](TreeCacheNode* n) { return n->ApplyEdgeAAMode(n == this ? mode : unsigned(n->parent_->flags_ & Flag_EdgeAAMask)); });
}

void TreeCacheNode::Set3DFlag(HAL* hal, uint16_t value) {
  (void)hal;
  // The value a container hands its children carries its own 3D flag: count the 3D nodes
  // entered on the way down.
  unsigned entered3D = 0;
  // Example: a 3D child of a non-3D top is handed the value without Flag_3D and is entered, so the
  // count becomes 1. Its own 3D child is then handed Flag_3D, and Apply3DFlag returns false for
  // it.
  WalkSubtree(
      this, false,
      [&](TreeCacheNode* n) {
        const uint16_t v = uint16_t(value | (entered3D ? Flag_3D : 0));
        const bool into = n->Apply3DFlag(v, n == this);
        if (into && (n->flags_ & Flag_3D)) ++entered3D;
        return into;
      },
      [&](TreeCacheNode* n) {
        if (n->flags_ & Flag_3D) --entered3D;
      });
}

void TreeCacheNode::ReleaseRenderData() {
  WalkSubtree(this, true, [](TreeCacheNode* n) {
    n->ApplyReleaseRenderData();
    return true;
  });
}

void TreeCacheNode::Forward(HAL* hal) {
  WalkSubtree(this, false, [hal](TreeCacheNode* n) {
    n->ApplyForward(hal);
    return true;
  });
}

// Insertion and removal

void TreeCacheNode::Insert(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, const TreeNodeData* data, uint16_t depth,
                           bool asChild) {
  // With asChild the node is linked as a child even if the data says it is a mask.
  const bool isMask = !asChild && (data->Flags & TreeNodeData::Flag_IsMask) != 0;
  // A new parent, or a switch between mask and child, needs a full relink: the inherited flags are
  // recomputed under the new parent.
  if (parent != parent_ || isMask != ((flags_ & Flag_IsMask) != 0)) {
    if (TreeCacheNode* old = parent_) {
      Detach(hal);
      // The old parent's chain still holds this node's items, so it is queued for a rebuild.
      if (old->root_ && old->HasDrawChain()) old->Queue(Update_DrawChain);
    }
    if (isMask) {
      // A parent has one mask slot: a different mask already in it is detached before this one
      // takes its place.
      if (parent->mask_ && parent->mask_ != this) parent->mask_->Detach(hal);
      parent->flags_ |= Flag_HasMask;
      parent->mask_ = this;
      flags_ |= Flag_IsMask;
      SetMaskFlag(hal, Flag_InMask);
    } else {
      static_cast<TreeCacheContainer*>(parent)->LinkChild(this, previous);
    }
    // The scissor flag comes from the node's own scissor, else from the new parent. This must
    // follow the linking, since the walk reads the flags of the parents below.
    SetScissorFlag(hal, HasScissor(data) ? uint16_t(Flag_InScissor) : uint16_t(parent->flags_ & Flag_InScissor));
    SetEdgeAAMode(hal, parent->flags_ & Flag_EdgeAAMask);
    parent_ = parent;
  } else if (!isMask && prev_ != previous && this != previous) {
    auto* container = static_cast<TreeCacheContainer*>(parent);
    container->UnlinkChild(this);
    container->LinkChild(this, previous);
  }
  depth_ = depth;
  root_ = parent->root_;
  // The insert queue may run this node's UpdateInsert now or, while another insertion runs, after
  // the nodes queued before it.
  hal->GetInsertQueue()->Run(hal, this);
}

void TreeCacheNode::Detach(HAL* hal) {
  UnlinkFromParent();
  flags_ &= uint16_t(~Flag_IsMask);
  next_ = prev_ = nullptr;
  depth_ = 0;
  // The flag walks run only when a flag is set, so detaching an unmasked, unscissored subtree
  // walks it once, in ReleaseRenderData.
  if (flags_ & Flag_InMask) SetMaskFlag(hal, 0);
  if (flags_ & Flag_InScissor) SetScissorFlag(hal, 0);
  ReleaseRenderData();
}

void TreeCacheNode::UpdateInsert(HAL* hal, const TreeNodeData* data, uint16_t depth) {
  (void)depth;
  // The inherited flags are rebuilt from scratch. A mask is in a mask itself; the node's own
  // scissor or a parent's sets the scissor flag; 3D comes only from the data.
  uint16_t f = uint16_t(flags_ & ~(Flag_InMask | Flag_InScissor | Flag_3D));
  if (f & Flag_IsMask) f |= Flag_InMask;
  if (HasScissor(data)) f |= Flag_InScissor;
  if (parent_) f |= uint16_t(parent_->flags_ & (Flag_InMask | Flag_InScissor));
  if (data->Is3D()) f |= Flag_3D;
  flags_ = f;
  RefreshMask(hal, data);
  if (root_ && HasDrawChain()) Queue(Update_DrawChain);
}

void TreeCacheNode::RefreshMask(HAL* hal, const TreeNodeData* data) {
  // The mask's TreeNode is stored as the value of the node's mask state.
  auto* maskNode = (data->Flags & TreeNodeData::Flag_HasMask) ? reinterpret_cast<TreeNode*>(data->GetStateValue(State_Mask)) : nullptr;
  const auto* maskData = maskNode ? static_cast<const TreeNodeData*>(maskNode->GetDisplayData()) : nullptr;
  if (!maskData) {
    if (mask_) mask_->Detach(hal);
    return;
  }
  TreeCacheNode* current = CacheNodeOf(maskNode);
  // A mask already attached here, under the same root, is left as it is, to avoid a detach and
  // re-insert.
  if (current && current == mask_ && current->parent_ == this && current->root_ == root_) return;
  // GetCacheNode makes or re-inserts the mask's cache node with this node as parent, one level
  // deeper.
  maskData->GetCacheNode(hal, this, nullptr, maskNode, NextDepth(depth_));
}

void TreeCacheNode::UpdateChanges(HAL* hal, uint32_t changeBits) {
  if (!(changeBits & Change_EdgeAA)) return;
  if (const TreeNodeData* data = GetData()) SetEdgeAAMode(hal, EffectiveEdgeAAMode(parent_, data->GetEdgeAAMode()));
}

void TreeCacheNode::ApplyChange(HAL* hal, uint32_t bits) {
  const TreeNodeData* data = GetData();
  if (!data) return;
  if (bits & 0x3730) UpdateChanges(hal, bits);
  if (bits & Change_Visible) {
    flags_ = uint16_t((flags_ & ~Flag_Visible) | (data->IsVisible() ? Flag_Visible : 0));
    QueueParent(Update_DrawChain);
  }
  if (bits & Change_Mask) RefreshMask(hal, data);
  if (bits & Change_Bounds) QueueParent(Update_Bounds);
  // The state bits are kept on the node without queuing it; only the parent's draw chain is queued
  // for a rebuild.
  if (bits & Update_States) {
    updateFlags_ |= bits & Update_States;
    QueueParent(Update_DrawChain);
    // A blend mode that starts or ends a layer changes how the children's colour transforms
    // accumulate: their colours are recomputed.
    if (bits & Change_BlendMode) Queue(Update_Properties);
  }
  if (bits & Change_3D) QueueParent(Update_DrawChain);
  if (bits & 0x12003) {
    Queue(bits & 0x12003);
    // A moved mask changes what its parent shows, so the parent's bounds and placement are
    // recomputed.
    if ((flags_ & Flag_IsMask) && (bits & Change_Placement)) QueueParent(Update_Bounds | Update_Placement);
  }
}

// Leaves

TreeCacheMeshNode::TreeCacheMeshNode(TreeNode* node, uint16_t flags, const RenderItemHandler* handler, uintptr_t data) : TreeCacheNode(node, flags) {
  item_.Set(handler, data);
  // The back-pointer lets code holding the item find the cache node that draws it.
  item_.Node = this;
}

TreeCacheMeshNode::~TreeCacheMeshNode() = default;

uintptr_t TreeCacheMeshNode::ItemDataFor(const TreeNodeData* data) const {
  // Only shape data gives the item something to draw; any other type gives 0.
  return data->Type == TreeNodeData::Type_Shape ? reinterpret_cast<uintptr_t>(static_cast<const TreeShape*>(data)->Shape) : 0;
}

void TreeCacheMeshNode::UpdateChanges(HAL* hal, uint32_t changeBits) {
  TreeCacheNode::UpdateChanges(hal, changeBits);
  if (!(changeBits & (Change_Content | Change_Value))) return;
  // The item keeps its handler and takes the data from the current displayed data.
  if (const TreeNodeData* data = GetData()) item_.Set(item_.Handler, ItemDataFor(data));
  QueueParent(Update_DrawChain);
}

// Containers

TreeCacheContainer::~TreeCacheContainer() {
  // Children are orphaned, not destroyed: each is cut loose and, if it was in a tree, its
  // subtree's root is cleared.
  while (TreeCacheNode* child = firstChild_) {
    firstChild_ = child->next_;
    child->parent_ = nullptr;
    child->next_ = child->prev_ = nullptr;
    child->depth_ = 0;
    if (child->root_) child->ReleaseRenderData();
  }
  lastChild_ = nullptr;
}

// Example: children A, B and LinkChild(C, A) give C.prev = A, C.next = B, B.prev = C, A.next = C.
// A null previous puts the child first, and an empty list sets lastChild_ too.
void TreeCacheContainer::LinkChild(TreeCacheNode* child, TreeCacheNode* previous) {
  child->prev_ = previous;
  child->next_ = previous ? previous->next_ : firstChild_;
  (child->next_ ? child->next_->prev_ : lastChild_) = child;
  (previous ? previous->next_ : firstChild_) = child;
}

// An end of the list is updated through firstChild_ or lastChild_ instead of a missing neighbour.
void TreeCacheContainer::UnlinkChild(TreeCacheNode* child) {
  (child->prev_ ? child->prev_->next_ : firstChild_) = child->next_;
  (child->next_ ? child->next_->prev_ : lastChild_) = child->prev_;
  child->next_ = child->prev_ = nullptr;
}

void TreeCacheContainer::ApplyReleaseRenderData() {
  TreeCacheNode::ApplyReleaseRenderData();
  inner_ = ItemRange();
  // The chain gets the kFlag length again, so HasDrawChain reports it unbuilt until the next
  // build.
  chain_ = ItemRange{nullptr, nullptr, ItemRange::kFlag};
}

void TreeCacheContainer::UpdateInsert(HAL* hal, const TreeNodeData* data, uint16_t depth) {
  TreeCacheNode::UpdateInsert(hal, data, depth);
  if (data->Type != TreeNodeData::Type_Container && data->Type != TreeNodeData::Type_Root) return;
  const NodeList& children = static_cast<const TreeContainer*>(data)->Children;
  TreeCacheNode* previous = nullptr;
  // Children are made in data order, each after the last one made. A child with no displayed data,
  // or one GetCacheNode makes nothing for, is skipped, and the next links after the last one made.
  for (size_t i = 0, n = children.GetCount(); i < n; ++i) {
    TreeNode* child = children.Get(i);
    const auto* childData = static_cast<const TreeNodeData*>(child->GetDisplayData());
    if (!childData) continue;
    if (TreeCacheNode* made = childData->GetCacheNode(hal, this, previous, child, depth)) previous = made;
  }
}

void TreeCacheContainer::UpdateChanges(HAL* hal, uint32_t changeBits) {
  TreeCacheNode::UpdateChanges(hal, changeBits);
  const TreeNodeData* data = GetData();
  if (!data || !(changeBits & (Change_ChildInserted | Change_ChildRemoved))) return;
  if (SyncChildren(hal, data) && HasDrawChain()) Queue(Update_DrawChain);
}

// Example: cache list A, B, C and data list A, C, D. A matches. C is found ahead of cur (B), so B
// is detached. C matches, and D is new, so it is made after lastChild_ (C). The result is true, so
// the chain is queued for a rebuild.
bool TreeCacheContainer::SyncChildren(HAL* hal, const TreeNodeData* data) {
  if (data->Type != TreeNodeData::Type_Container && data->Type != TreeNodeData::Type_Root) return false;
  const NodeList& children = static_cast<const TreeContainer*>(data)->Children;
  const size_t n = children.GetCount();
  const uint16_t childDepth = NextDepth(depth_);
  bool changed = false;
  size_t restarts = 0;
  TreeCacheNode* cur = firstChild_;
  for (size_t i = 0; i < n;) {
    TreeNode* child = children.Get(i);
    TreeCacheNode* cache = CacheNodeOf(child);
    if (cache && cache == cur) {
      cur = cur->next_;
      ++i;
      continue;
    }
    // The child is a cache child of this container but not at cur: a scan from cur tells whether
    // it lies ahead or was already passed.
    if (cache && cache->parent_ == this && !(cache->flags_ & Flag_IsMask)) {
      bool ahead = false;
      for (TreeCacheNode* p = cur; p && !ahead; p = p->next_) ahead = p == cache;
      if (ahead) {
        // The cache children before it were removed.
        while (cur != cache) {
          TreeCacheNode* next = cur->next_;
          cur->Detach(hal);
          cur = next;
        }
        changed = true;
      } else {
        // Listed twice: the first place holds it.
        ++i;
      }
      continue;
    }
    // A data child with no displayed version is not mirrored.
    const auto* childData = static_cast<const TreeNodeData*>(child->GetDisplayData());
    if (!childData) {
      ++i;
      continue;
    }
    // A child cached under another parent is detached first, and that parent's chain is queued,
    // since it still holds the child's items.
    if (cache && cache->parent_) {
      TreeCacheNode* old = cache->parent_;
      cache->Detach(hal);
      if (old->root_ && old->HasDrawChain()) old->Queue(Update_DrawChain);
    }
    // The new cache child goes just before cur, or last when the cache list is used up.
    TreeCacheNode* previous = cur ? cur->prev_ : lastChild_;
    // A node made fresh here has no transform yet, so it is queued for one.
    if (TreeCacheNode* made = childData->GetCacheNode(hal, this, previous, child, childDepth)) made->Queue(Update_Transform);
    changed = true;
    // Inserting may move cur to another parent. The walk then restarts, at most n times, so the
    // loop ends even if that keeps happening.
    if (cur && cur->parent_ != this) {
      // The current cache child went elsewhere meanwhile: walk again from the start.
      if (++restarts > n) break;
      cur = firstChild_;
      i = 0;
      continue;
    }
    ++i;
  }
  // Cache children left past the data list's end were removed from it.
  while (cur) {
    TreeCacheNode* next = cur->next_;
    cur->Detach(hal);
    cur = next;
    changed = true;
  }
  return changed;
}

// Roots

TreeCacheRoot::TreeCacheRoot(TreeNode* node, uint16_t flags) : TreeCacheContainer(node, flags) { root_ = this; }

// The root leaves the HAL's root list. Every node still queued is unmarked, so none keeps a
// pointer to the freed root.
TreeCacheRoot::~TreeCacheRoot() {
  if (hal_) {
    if (prev_) {
      prev_->next_ = next_;
    } else {
      hal_->firstRoot_ = static_cast<TreeCacheRoot*>(next_);
    }
    if (next_) {
      next_->prev_ = prev_;
    } else {
      hal_->lastRoot_ = static_cast<TreeCacheRoot*>(prev_);
    }
    next_ = prev_ = nullptr;
  }
  const auto forget = [](TreeCacheNode* n) {
    while (n) {
      TreeCacheNode* next = n->updateNext_;
      n->updateNext_ = nullptr;
      n->updateFlags_ &= ~uint32_t(Update_Queued);
      n->queuedIn_ = nullptr;
      n = next;
    }
  };
  forget(updateChain_);
  updateChain_ = nullptr;
  for (size_t d = 0; d < bucketsUsed_; ++d) forget(buckets_[d]);
  if (buckets_ != inlineBuckets_) GlobalHeap->Free(buckets_);
}

// Roots are appended, so the HAL's list keeps them in attachment order.
void TreeCacheRoot::AttachToHal(HAL* hal) {
  hal_ = hal;
  prev_ = hal->lastRoot_;
  next_ = nullptr;
  if (hal->lastRoot_) {
    hal->lastRoot_->next_ = this;
  } else {
    hal->firstRoot_ = this;
  }
  hal->lastRoot_ = this;
}

void TreeCacheRoot::UpdateChanges(HAL* hal, uint32_t changeBits) {
  if (changeBits & Change_Viewport) {
    if (const auto* data = static_cast<const TreeRoot*>(GetData()); data && data->Type == TreeNodeData::Type_Root) {
      // A root with its own buffer size uses its own viewport, else the HAL's. A changed clip
      // queues a placement update on the root.
      if (SetView(data->View.BufferWidth && data->View.BufferHeight ? data->View : hal->GetViewport())) Queue(this, Update_Placement);
    }
  }
  TreeCacheContainer::UpdateChanges(hal, changeBits);
}

// The view is stored every time; only a change of the clip rectangle or of its validity returns
// true.
bool TreeCacheRoot::SetView(const Viewport& view) {
  RectI clip;
  const bool valid = view.GetClippedRectRelative(&clip, true);
  const RectF rect{float(clip.x1), float(clip.y1), float(clip.x2), float(clip.y2)};
  View = view;
  if (valid == ViewValid && rect == ViewRect) return false;
  ViewValid = valid;
  ViewRect = rect;
  return true;
}

bool TreeCacheRoot::GrowBuckets(size_t depth) {
  // Capacity is the next multiple of 32 above the depth: depth 40 gives 64, and depth 32 gives 64
  // as well.
  const size_t capacity = (depth / kInlineBuckets + 1) * kInlineBuckets;
  AllocInfo info{StatRender_TreeCache_Mem};
  auto* grown = static_cast<TreeCacheNode**>(GlobalHeap->AllocInHeapOf(this, capacity * sizeof(TreeCacheNode*), &info));
  // When the allocation fails the buckets are left as they were.
  if (!grown) return false;
  std::memcpy(grown, buckets_, bucketCapacity_ * sizeof(TreeCacheNode*));
  std::memset(grown + bucketCapacity_, 0, (capacity - bucketCapacity_) * sizeof(TreeCacheNode*));
  if (buckets_ != inlineBuckets_) GlobalHeap->Free(buckets_);
  buckets_ = grown;
  bucketCapacity_ = capacity;
  return true;
}

bool TreeCacheRoot::PushToBucket(TreeCacheNode* node) {
  const size_t d = node->depth_;
  if (d >= bucketCapacity_ && !GrowBuckets(d)) return false;
  node->updateNext_ = buckets_[d];
  buckets_[d] = node;
  // bucketsUsed_ is one past the deepest bucket filled, which bounds both sweeps of the pass.
  if (d + 1 > bucketsUsed_) bucketsUsed_ = d + 1;
  return true;
}

// While the pass runs a node goes straight to its depth's bucket. If that bucket cannot grow, the
// bits are kept but the node is not queued, and it waits for a later Queue call.
void TreeCacheRoot::Queue(TreeCacheNode* node, uint32_t bits) {
  if (!(node->updateFlags_ & Update_Queued)) {
    if (passRunning_) {
      if (!PushToBucket(node)) {
        node->updateFlags_ |= bits;
        return;
      }
    } else {
      node->updateNext_ = updateChain_;
      updateChain_ = node;
    }
    node->updateFlags_ |= Update_Queued;
    node->queuedIn_ = this;
  }
  node->updateFlags_ |= bits;
}

void TreeCacheRoot::Unqueue(TreeCacheNode* node) {
  const auto take = [node](TreeCacheNode*& head) {
    for (TreeCacheNode** link = &head; *link; link = &(*link)->updateNext_) {
      if (*link == node) {
        *link = node->updateNext_;
        return true;
      }
    }
    return false;
  };
  // A node is in the update chain or in its depth's bucket, so the chain is searched first.
  if (!take(updateChain_) && node->depth_ < bucketsUsed_) take(buckets_[node->depth_]);
  node->updateNext_ = nullptr;
  node->updateFlags_ &= ~uint32_t(Update_Queued);
  node->queuedIn_ = nullptr;
}

void TreeCacheRoot::UpdateTreeData(HAL* hal) {
  if (!updateChain_) return;
  ++PassCount;
  // On wrap-around the stamp skips 0, the value a node's layerStamp_ starts with.
  if (++passStamp_ == 0) passStamp_ = 1;
  passRunning_ = true;
  // 1. Every queued node goes to the bucket of its depth.
  for (TreeCacheNode* n = updateChain_; n;) {
    TreeCacheNode* next = n->updateNext_;
    n->updateNext_ = nullptr;
    n->updateFlags_ &= ~uint32_t(Update_Queued);
    n->queuedIn_ = nullptr;
    // A node now under another root is requeued there with no new bits; its update flags stay as
    // they were.
    if (n->root_ && n->root_ != this) {
      // Moved to another tree since it was queued.
      n->root_->Queue(n, 0);
    } else if (n->root_ && PushToBucket(n)) {
      n->updateFlags_ |= Update_Queued;
      n->queuedIn_ = this;
    }
    n = next;
  }
  updateChain_ = nullptr;
  // 2. From the top down: flags, transforms and culling; nodes queued meanwhile land deeper.
  for (size_t d = 0; d < bucketsUsed_; ++d) {
    for (TreeCacheNode* n = buckets_[d]; n; n = n->updateNext_) {
      // Nodes taken to another tree after being bucketed are skipped.
      if (n->root_ == this) PrepareNode(hal, n);
    }
  }
  // 3. From the deepest nodes up: draw chains and bounds.
  for (size_t d = bucketsUsed_; d-- > 0;) {
    while (TreeCacheNode* n = buckets_[d]) {
      buckets_[d] = n->updateNext_;
      n->updateNext_ = nullptr;
      // Only the chain and bounds bits are cleared; the other update bits stay on the node.
      const uint32_t chainBits = n->updateFlags_ & (Update_DrawChain | Update_Bounds);
      n->updateFlags_ &= ~uint32_t(Update_DrawChain | Update_Bounds | Update_Queued);
      n->queuedIn_ = nullptr;
      if (chainBits && n->root_ == this) n->UpdateDrawChain(hal);
    }
  }
  // Nodes queued below the depth the last step had reached wait for the next pass.
  for (size_t d = 0; d < bucketsUsed_; ++d) {
    while (TreeCacheNode* n = buckets_[d]) {
      buckets_[d] = n->updateNext_;
      n->updateNext_ = updateChain_;
      updateChain_ = n;
    }
  }
  bucketsUsed_ = 0;
  passRunning_ = false;
}

void TreeCacheRoot::Draw(HAL* hal) {
  if (!IsDrawable()) return;
  const auto* data = static_cast<const TreeRoot*>(GetData());
  if (!data || data->Type != TreeNodeData::Type_Root) return;
  if (data->View.BufferWidth != 0 && data->View.BufferHeight != 0) {
    Matrix2x4 display = data->GetMatrix2D();
    for (auto& row : display.M) {
      for (float& v : row) v *= 20;
    }
    hal->BeginDisplay(data->BackgroundColor, data->View, BlendLayer, display);
  }
  // The root's chain is read unforced: a built chain is used as it is.
  ItemRange chain = GetDrawChain(hal, false);
  hal->DrawBundleEntries(&chain);
  hal->EndDisplay();
}

}  // namespace Calyxa::Render
