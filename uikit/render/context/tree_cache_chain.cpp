// The tree cache's draw chains: from the deepest nodes up, every container strings its children's
// chains together, joining neighbouring children into runs that the batch builder may draw
// together when their areas overlap nothing drawn in between; each chain is wrapped by its
// node's effect items and its mask's chain.

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_cache_effects.h"
#include "uikit/render/context/tree_cache_walk.h"
#include "uikit/render/context/tree_node_data.h"

#include <cstring>

namespace Calyxa::Render {

namespace {

constexpr uint32_t kLinkedChainItems = 8;

// The areas of one run's children, two per record, laid out (A.x1, A.y1, B.x1, B.y1, A.x2, A.y2,
// B.x2, B.y2) so that one four-float comparison tests a child's area against both. 32 records
// need no allocation; a wide container grows the table on the kit heap.
class AreaTable {
 public:
  explicit AreaTable(const void* owner) : owner_(owner) {}
  ~AreaTable() {
    if (records_ != inline_) GlobalHeap->Free(records_);
  }
  AreaTable(const AreaTable&) = delete;
  AreaTable& operator=(const AreaTable&) = delete;

  void Reset() {
    areas_ = 0;
    lost_ = false;
  }
  // False when the table cannot grow: a later child must not join across an unrecorded area.
  bool Lost() const { return lost_; }
  void Add(const RectF& r) {
    if (r.IsEmpty()) return;
    if (areas_ == capacity_ * 2 && !Grow()) {
      lost_ = true;
      return;
    }
    float* v = records_[areas_ / 2].v;
    const size_t slot = areas_ % 2;
    v[slot * 2 + 0] = r.x1, v[slot * 2 + 1] = r.y1;
    v[4 + slot * 2 + 0] = r.x2, v[4 + slot * 2 + 1] = r.y2;
    ++areas_;
  }
  bool Overlaps(const RectF& r) const {
    if (r.IsEmpty()) return false;
    for (size_t i = 0; i < areas_; ++i) {
      const float* v = records_[i / 2].v;
      const size_t slot = i % 2;
      const float x1 = v[slot * 2], y1 = v[slot * 2 + 1], x2 = v[4 + slot * 2], y2 = v[4 + slot * 2 + 1];
      if (x2 > r.x1 && r.x2 > x1 && y2 > r.y1 && r.y2 > y1) return true;
    }
    return false;
  }

 private:
  struct alignas(16) Record {
    float v[8];
  };
  bool Grow() {
    const size_t capacity = (2 * capacity_ + 31) & ~size_t(31);
    AllocInfo info{StatRender_TreeCache_Mem};
    void* memory = GlobalHeap->AllocInHeapOf(owner_, capacity * sizeof(Record), 16, &info);
    if (!memory) return false;
    std::memcpy(memory, records_, capacity_ * sizeof(Record));
    if (records_ != inline_) GlobalHeap->Free(records_);
    records_ = static_cast<Record*>(memory);
    capacity_ = capacity;
    return true;
  }

  const void* owner_;
  Record inline_[32];
  Record* records_ = inline_;
  size_t capacity_ = 32;
  size_t areas_ = 0;
  bool lost_ = false;
};

bool JoiningDisabled(const TreeNodeData* data) {
  const auto* info = data ? StateObject<NodeInfo>(data->GetStateValue(State_NodeInfo)) : nullptr;
  return info && (info->Flags & NodeInfo::Has_Int) && info->Int != 0;
}

}  // namespace

void TreeCacheNode::RefreshEffects(HAL* hal, const TreeNodeData* data) {
  UpdateEffectChain(&effects_, hal, this, data, updateFlags_ & Update_States);
  updateFlags_ &= ~uint32_t(Update_States);
}

void TreeCacheNode::WrapWithEffects(HAL* hal, ItemRange* range) {
  if (!effects_ || range->IsEmpty()) return;
  ItemRange mask;
  if (mask_ && (flags_ & Flag_HasMask)) mask = mask_->GetDrawChain(hal, false);
  WrapChain(effects_, range, &mask);
}

ItemRange TreeCacheNode::GetDrawChain(HAL* hal, bool force) {
  (void)hal, (void)force;
  return ItemRange();
}

ItemRange TreeCacheMeshNode::GetDrawChain(HAL* hal, bool force) {
  (void)force;
  if (!IsDrawable()) return ItemRange();
  if (updateFlags_ & Update_States) {
    if (const TreeNodeData* data = GetData()) RefreshEffects(hal, data);
  }
  item_.Next = nullptr;
  ItemRange range{&item_, &item_, 1};
  WrapWithEffects(hal, &range);
  SetRangeDepth(range, depth_);
  return range;
}

void TreeCacheContainer::RebuildOwnChain(HAL* hal) {
  inner_ = BuildDrawChain(hal, false);
  if (updateFlags_ & Update_States) {
    if (const TreeNodeData* data = GetData()) RefreshEffects(hal, data);
  }
  ItemRange range = inner_;
  WrapWithEffects(hal, &range);
  chain_ = ItemRange{range.First, range.Last, range.Count()};
}

void TreeCacheContainer::BuildUnbuiltBelow(HAL* hal) {
  // Post-order, so that every child's chain is built before its parent asks for it.
  WalkSubtree(
      this, true,
      [this](TreeCacheNode* n) { return n == this || (n->IsDrawable() && (!n->HasDrawChain() || n->GetMask())); },
      [this, hal](TreeCacheNode* n) {
        // Only containers have chains that are not built yet.
        if (n != this && !n->HasDrawChain()) static_cast<TreeCacheContainer*>(n)->RebuildOwnChain(hal);
      });
}

ItemRange TreeCacheContainer::GetDrawChain(HAL* hal, bool force) {
  if (!IsDrawable()) return ItemRange();
  const TreeNodeData* data;
  if (!HasDrawChain()) {
    BuildUnbuiltBelow(hal);
    RebuildOwnChain(hal);
  } else if ((updateFlags_ & Update_States) && (data = GetData())) {
    RefreshEffects(hal, data);
    ItemRange range = inner_;
    WrapWithEffects(hal, &range);
    chain_ = ItemRange{range.First, range.Last, range.Count()};
  }
  (void)force;
  // Long chains are linked as they stand, their items' depths included; short ones are what
  // runs merge.
  if (chain_.Count() <= kLinkedChainItems) SetRangeDepth(chain_, depth_);
  return chain_;
}

ItemRange TreeCacheContainer::BuildDrawChain(HAL* hal, bool force) {
  const TreeNodeData* data = GetData();
  const bool joining = !force && !JoiningDisabled(data);
  ItemRange chain, run;
  AreaTable areas(this);
  bool inUnion = false;
  RectF unionArea;
  runCount_ = 0;
  for (TreeCacheNode* child = firstChild_; child; child = child->next_) {
    if (!child->IsDrawable()) continue;
    const ItemRange childChain = child->GetDrawChain(hal, force);
    RectF area = child->node_ ? child->bounds_ : RectF{};
    if (child->flags_ & (Flag_HasMask | Flag_BoundsChanged)) {
      const TreeNodeData* childData = child->GetData();
      if ((child->flags_ & Flag_HasMask) && child->mask_ && childData) {
        RectF maskArea;
        if (childData->Is3D()) {
          childData->Placement.EncloseTransform(&maskArea, child->mask_->bounds_);
        } else {
          childData->GetMatrix2D().EncloseTransform(&maskArea, child->mask_->bounds_);
        }
        area.Union(maskArea);
      }
      if (inUnion) {
        unionArea.Union(area);
      } else {
        unionArea = area;
        inUnion = true;
      }
    }
    if (childChain.IsEmpty()) continue;
    if (childChain.Count() > kLinkedChainItems) {
      // Long chains are linked as they stand and end the run.
      if (!run.IsEmpty()) ++runCount_;
      AppendRange(&chain, run);
      AppendRange(&chain, childChain);
      ++runCount_;
      run = ItemRange();
      areas.Reset();
      continue;
    }
    bool join = false;
    if (!run.IsEmpty() && joining && !areas.Lost() && !(child->flags_ & Flag_3D)) {
      join = areas.Overlaps(area) ? SameInstancingKey(run, childChain) : CanMergeRanges(run, childChain);
    }
    if (join) {
      SetRangeDepth(childChain, depth_);
      AppendRange(&run, childChain);
    } else {
      if (!run.IsEmpty()) ++runCount_;
      AppendRange(&chain, run);
      run = childChain;
      areas.Reset();
    }
    areas.Add(area);
  }
  if (!run.IsEmpty()) ++runCount_;
  AppendRange(&chain, run);
  if (inUnion && data) {
    if (!data->Bounds.IsEmpty()) unionArea.Union(data->Bounds);
    RectF mapped;
    if (data->Is3D()) {
      data->Placement.EncloseTransform(&mapped, unionArea);
    } else {
      data->GetMatrix2D().EncloseTransform(&mapped, unionArea);
    }
    if (mapped != bounds_) {
      bounds_ = mapped;
      flags_ |= Flag_BoundsChanged;
    }
  }
  return chain;
}

void TreeCacheContainer::UpdateDrawChain(HAL* hal) {
  if (!HasDrawChain()) return;
  const ItemRange old = chain_;
  inner_ = BuildDrawChain(hal, false);
  ItemRange fresh = inner_;
  WrapWithEffects(hal, &fresh);
  if (IsDrawable()) {
    const uint32_t before = old.Count(), after = fresh.Count();
    if (before <= kLinkedChainItems || after <= kLinkedChainItems || old.First != fresh.First || old.Last != fresh.Last) {
      QueueParent(Update_DrawChain);
    } else if (before != after && parent_ && parent_->HasDrawChain() && !(parent_->updateFlags_ & (Update_DrawChain | Update_Bounds))) {
      QueueParent(Update_DrawChain);
    }
  }
  chain_ = ItemRange{fresh.First, fresh.Last, fresh.Count()};
}

}  // namespace Calyxa::Render
