/*
 * Implements the data shared by every kind of render node. It reads the node's 2D matrix, its
 * states and its filter-widened bounds. It copies its fields into other data: whole, with a new
 * matrix, or for a clone. It copies placement properties from one node onto another, and it finds
 * or makes the node's cache node on the drawing side. Copies go field by field, and the state bag
 * is copied with CopyFrom, Assign or per-state Set. Masks get special handling: ReleaseNodes
 * detaches the mask, and CopyStatesAndChildren re-creates it through SetMask.
 */
#include "uikit/render/context/tree_node_data.h"

#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node.h"

#include <cstring>

namespace Calyxa::Render {

// New data is visible (the Flags default) and has an identity placement, so a 2D node starts with
// no translation or scale.
TreeNodeData::TreeNodeData(uint16_t type) : Type(type) { Placement.SetIdentity(); }

Matrix2x4 TreeNodeData::GetMatrix2D() const {
  Matrix2x4 m;
  // Copies only as many floats as Matrix2x4 holds, which are the first two rows of Placement; for
  // 3D data the third row is left out.
  std::memcpy(m.M, Placement.M, sizeof(m.M));
  return m;
}

uintptr_t TreeNodeData::GetStateValue(unsigned index) const {
  const NodeState* s = States.Find(index);
  // An absent state reads as 0, so a value of 0 cannot be told apart from no state at all; the
  // tests rely on this when mode 0 removes the blend mode state.
  return s ? s->value : 0;
}

void TreeNodeData::ExpandBoundsForFilters(RectF* r) const {
  // Without a filter set state the rectangle is left as it is.
  const auto* filters = StateObject<FilterSet>(GetStateValue(State_Filters));
  if (!filters) return;
  for (size_t i = 0; i < filters->GetFilterCount(); ++i) filters->GetFilter(i)->ExpandBounds(r);
}

bool TreeNodeData::CopyBaseInto(TreeNodeData* copy) const {
  copy->Type = Type;
  copy->Flags = Flags;
  copy->Placement = Placement;
  copy->Cx = Cx;
  copy->Bounds = Bounds;
  copy->ParentBounds = ParentBounds;
  // Only the state copy can fail, so its result is the result of the whole copy.
  return copy->States.CopyFrom(States);
}

void TreeNodeData::CopyTo(EntryData* target) const {
  // A static_cast: callers pass tree node data as `target`.
  auto* t = static_cast<TreeNodeData*>(target);
  t->Type = Type;
  t->Flags = Flags;
  t->Placement = Placement;
  t->Cx = Cx;
  t->Bounds = Bounds;
  t->ParentBounds = ParentBounds;
  t->States.Assign(States);
}

void TreeNodeData::CopyWithMatrix(TreeNodeData* target, const Matrix2x4& m) const {
  CopyTo(target);
  // Resetting to identity first leaves the third row as the identity row (M[2][2] = 1, M[2][3] =
  // 0) once the two rows of `m` overwrite the top.
  target->Placement.SetIdentity();
  std::memcpy(target->Placement.M, m.M, sizeof(m.M));
  target->Flags = uint16_t(target->Flags & ~Flag_3D);
}

void TreeNodeData::CopyWithMatrix(TreeNodeData* target, const Matrix3x4& m) const {
  CopyTo(target);
  target->Placement = m;
  target->Flags = uint16_t(target->Flags | Flag_3D);
}

void TreeNodeData::CopyCloneFieldsTo(TreeNodeData* data) const {
  data->Type = Type;
  // The mask flags are dropped because the clone has no mask yet; CopyStatesAndChildren gives it
  // one through SetMask, which sets Flag_HasMask again.
  data->Flags = Flags & ~(Flag_HasMask | Flag_IsMask);
  data->Placement = Placement;
  data->Cx = Cx;
  data->Bounds = Bounds;
  data->ParentBounds = ParentBounds;
}

void TreeNodeData::ReleaseNodes() {
  if (Flags & Flag_HasMask) {
    // The mask is detached from this node before the state bag lets go of the nodes it refers to.
    if (auto* mask = reinterpret_cast<TreeNode*>(GetStateValue(State_Mask))) mask->DetachAsMask();
  }
  States.ReleaseNodes();
}

bool TreeNodeData::CopyProperties(TreeNode* target, TreeNode* source) {
  // Copying a node onto itself changes nothing and succeeds.
  if (target == source) return true;
  const TreeNodeData* s = source->NodeData();
  bool ok = true;
  if (target->NodeData()->IsVisible() != s->IsVisible()) {
    // Each setter runs before `&& ok` is tested, so an earlier failure does not skip the later
    // copies; ok only records that some step failed.
    ok = target->SetVisible(s->IsVisible()) && ok;
    target->QueueParent();
  }
  TreeNodeData* t = target->NodeData();
  // The first two rows (8 floats) are the 2D part and are always copied; the third row is copied
  // only for a 3D source.
  std::memcpy(t->Placement.M, s->Placement.M, 8 * sizeof(float));
  if (s->Is3D()) {
    std::memcpy(t->Placement.M[2], s->Placement.M[2], 4 * sizeof(float));
    t->Flags |= Flag_3D;
    if (const auto* p = StateObject<Matrix4x4State>(s->GetStateValue(State_ProjectionMatrix))) {
      ok = target->SetProjectionMatrix(p->M) && ok;
    }
    if (const auto* v = StateObject<Matrix3x4State>(s->GetStateValue(State_ViewMatrix))) {
      ok = target->SetViewMatrix(v->M) && ok;
    }
  }
  // Fetched again after the setters above, which act through the node rather than through this
  // pointer.
  t = target->NodeData();
  t->Cx = s->Cx;
  if (TreeNodeData* w = target->WritableNodeData(Change_BlendMode)) {
    const uintptr_t mode = s->GetStateValue(State_BlendMode);
    // Mode 0 means no blend mode, so the target's state is removed instead of being set to 0.
    ok = (mode ? w->States.Set(State_BlendMode, mode) : w->States.Remove(State_BlendMode)) && ok;
  } else {
    ok = false;
  }
  target->QueueIfIdle();
  const RectF scissor = source->GetScissorRect();
  // An empty source scissor is not copied, so the target keeps the scissor it had.
  if (!scissor.IsEmpty()) ok = target->SetScissorRect(scissor) && ok;
  return ok;
}

TreeCacheNode* TreeNodeData::GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const {
  (void)hal, (void)parent, (void)previous, (void)node, (void)depth;
  // This base version makes no cache node.
  return nullptr;
}

uint16_t TreeNodeData::CacheFlags(const TreeCacheNode* parent) const {
  // Visibility and 3D come straight from Flags, the edge AA mode is resolved against the parent's,
  // and mask data adds the mask-role bits 0x60.
  return uint16_t((Flags & (Flag_Visible | Flag_3D)) | EffectiveEdgeAAMode(parent, GetEdgeAAMode()) | ((Flags & Flag_IsMask) ? 0x60 : 0));
}

TreeCacheNode* TreeNodeData::FindOrMakeCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth,
                                                 CacheNodeMaker make) const {
  // An existing cache node is reused and is only inserted again.
  TreeCacheNode* cache = CacheNodeOf(node);
  // A root the HAL displays on its own is not drawn inside another tree as well.
  if (cache && cache->IsDisplayRoot()) return nullptr;
  if (!cache) {
    // A node whose destruction has been delivered gets no cache again; a node is cached only
    // below a parent.
    if (!parent || node->GetRenderCache() == TreeNode::kRenderCacheDestroyed) return nullptr;
    cache = make(this, parent, node, CacheFlags(parent));
    if (!cache) return nullptr;
    // The new cache node is recorded on the node as its render cache.
    node->SetRenderCache(reinterpret_cast<uintptr_t>(cache));
  }
  // Both a new and an existing cache node are inserted at the given place on every call.
  cache->Insert(hal, parent, previous, this, depth);
  return cache;
}

TreeNode* TreeNodeData::CloneIntoContext(Context* context) const {
  (void)context;
  // This base version clones nothing.
  return nullptr;
}

bool TreeNodeData::CopyStatesAndChildren(TreeNode* clone, Context* context) const {
  TreeNodeData* w = clone->WritableNodeData(Change_AllStates);
  if (!w) return false;
  for (size_t i = 0; i < States.GetCount(); ++i) {
    const NodeState* s = States.GetAt(i);
    const unsigned index = s->GetType()->GetIndex();
    // The mask and mask-owner states are skipped, because they refer to nodes of the source's
    // context; the mask is cloned below instead.
    if (index == State_Mask || index == State_MaskOwner) continue;
    if (!w->States.Set(index, s->value)) return false;
  }
  if (!(Flags & Flag_HasMask)) return true;
  auto* mask = reinterpret_cast<TreeNode*>(GetStateValue(State_Mask));
  // The mask is cloned into the target context; a missing mask or a failed clone fails the whole
  // copy.
  TreeNode* maskClone = mask ? mask->CloneInto(context) : nullptr;
  if (!maskClone) return false;
  const bool ok = clone->SetMask(maskClone);
  // The reference that CloneInto handed back is released once SetMask has run, whether or not it
  // succeeded.
  maskClone->Release();
  return ok;
}

void TreeNodeData::SetUnfilteredBoundsState(TreeNode* node, bool filtered, const RectF& unfiltered) {
  bool statesOk;
  // For example, content (0, 0, 100, 100) blurred to (-70, -30, 170, 130) differs from its bounds,
  // so the unfiltered rectangle is kept. A filter that leaves the bounds unchanged removes the
  // state.
  if (filtered && unfiltered != Bounds) {
    auto* kept = new (node->GetContext()->GetHeap()) RectState(unfiltered);
    statesOk = kept && States.Set(State_UnfilteredBounds, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(kept)));
    // The creation reference is dropped whether or not Set succeeded.
    if (kept) kept->Release();
  } else {
    statesOk = States.Remove(State_UnfilteredBounds);
  }
  // A failed write does not stop the caller; it is only counted on the context.
  if (!statesOk) node->GetContext()->CountWriteFailure();
}

}  // namespace Calyxa::Render
