// The tree cache's transforms and culling: the state accumulated from the root down to a node,
// the walk that hands it to the node's subtree, culling against transparency and the viewport,
// the areas of masks and layers, and the leaves' matrix handles.

#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_cache_effects.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/hal_types.h"

#include <cmath>

namespace Calyxa::Render {

namespace {

// Both include their edges: rectangles that touch intersect. Not for a NaN.
bool Intersects(const RectF& a, const RectF& b) { return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2; }
// Strictly: rectangles that only touch do not overlap, and an empty one overlaps nothing.
bool Overlaps(const RectF& a, const RectF& b) { return a.x2 > b.x1 && b.x2 > a.x1 && a.y2 > b.y1 && b.y2 > a.y1; }

// Rounds outward to whole units after growing. For example, {0.3, 1.7, 5.2, 8.0} grown by 0 gives
// {0, 1, 6, 8}.
void Grow(RectF* r, float by) {
  r->x1 = std::floor(r->x1 - by);
  r->y1 = std::floor(r->y1 - by);
  r->x2 = std::ceil(r->x2 + by);
  r->y2 = std::ceil(r->y2 + by);
}

// Maps the unit square onto the rectangle.
Matrix2x4 AreaMatrix(const RectF& r) {
  // For example, {10, 20, 110, 70} gives a scale of (100, 50) and a translation of (10, 20).
  Matrix2x4 m;
  m.M[0][0] = r.x2 - r.x1, m.M[0][1] = 0, m.M[0][2] = 0, m.M[0][3] = r.x1;
  m.M[1][0] = 0, m.M[1][1] = r.y2 - r.y1, m.M[1][2] = 0, m.M[1][3] = r.y1;
  return m;
}

Matrix3x4 PlacementOf(const TreeNodeData* data) {
  if (data->Is3D()) return data->Placement;
  Matrix3x4 m = data->Placement;
  // A 2D placement has its z row reset to identity, so only its x and y rows act.
  m.M[2][0] = m.M[2][1] = m.M[2][3] = 0;
  m.M[2][2] = 1;
  return m;
}

const Matrix3x4* ViewStateOf(const TreeNodeData* data) {
  // The state is looked up only when the node's flag says it has one; otherwise the result is
  // null.
  const auto* s = (data->Flags & TreeNodeData::Flag_HasViewMatrix) ? StateObject<Matrix3x4State>(data->GetStateValue(State_ViewMatrix)) : nullptr;
  return s ? &s->M : nullptr;
}

const Matrix4x4* ProjectionStateOf(const TreeNodeData* data) {
  const auto* s = (data->Flags & TreeNodeData::Flag_HasProjection) ? StateObject<Matrix4x4State>(data->GetStateValue(State_ProjectionMatrix)) : nullptr;
  return s ? &s->M : nullptr;
}

bool FiltersNeedLayer(const TreeNodeData* data) {
  if (!(data->Flags & TreeNodeData::Flag_HasFilters)) return false;
  const auto* filters = StateObject<FilterSet>(data->GetStateValue(State_Filters));
  // Filters that exist but need no layer do not count.
  return filters && filters->NeedsLayer();
}

uint32_t BlendModeOf(const TreeNodeData* data) { return uint32_t(data->GetStateValue(State_BlendMode)); }

// The bounds of `local` (z = 0) on the viewport of `view` through a 3D state: each corner is
// projected and divided by w. False when a corner falls behind the eye or is not finite.
bool ProjectToViewport(const Matrix4x4& viewProjection, const Matrix3x4& m, const Viewport& view, const RectF& local, RectF* out) {
  Matrix4x4 full;
  // The node matrix is applied first, then view and projection, giving clip-space coordinates.
  full.SetProduct(viewProjection, m);
  float w = float(view.Width), h = float(view.Height);
  // A quarter-turned viewport swaps width and height before mapping.
  if (view.IsQuarterTurn()) std::swap(w, h);
  const float xs[4] = {local.x1, local.x2, local.x2, local.x1};
  const float ys[4] = {local.y1, local.y1, local.y2, local.y2};
  for (int i = 0; i < 4; ++i) {
    float p[4];
    for (int r = 0; r < 4; ++r) p[r] = full.M[r][0] * xs[i] + full.M[r][1] * ys[i] + full.M[r][3];
    // The test is written as !(w > 0) so that a NaN w also fails.
    if (!(p[3] > 0) || !std::isfinite(p[0] / p[3]) || !std::isfinite(p[1] / p[3])) return false;
    // Maps NDC to pixels with y flipped. With w = 800 and h = 600, NDC (0, 0) lands at (400, 300),
    // and NDC (-1, 1) lands at (0, 0).
    const float x = (p[0] / p[3] + 1) * w / 2, y = (1 - p[1] / p[3]) * h / 2;
    if (i == 0) {
      *out = RectF{x, y, x, y};
    } else {
      out->Union(RectF{x, y, x, y});
    }
  }
  return true;
}

// projection x view of a state, or the identity (without touching the state's cache).
Matrix4x4 ViewProjectionOf(const TransformState& state) {
  Matrix4x4 vp;
  // A view without a projection, or a projection without a view, gives the identity.
  if (state.View && state.Projection) {
    vp.SetProduct(*state.Projection, *state.View);
  } else {
    vp.SetIdentity();
  }
  return vp;
}

}  // namespace

// State

void TransformState::GetMatrix3D(uint32_t passFlags, Matrix3x4* out) const {
  if (passFlags & Pass_3DValid) {
    if (passFlags & Pass_2DValid) {
      // When both are valid, the 3D matrix is followed by the 2D one. With only the 2D matrix
      // valid, its two rows are copied into a 3D identity.
      out->SetProductWith2D(M3D, M2D);
    } else {
      *out = M3D;
    }
    return;
  }
  out->SetIdentity();
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) out->M[r][c] = M2D.M[r][c];
  }
}

const Matrix4x4& TransformState::GetViewProjection() {
  // The product is cached until TakeCameraFrom or AccumulateToRoot marks it dirty.
  if (ViewProjectionDirty) {
    ViewProjection = ViewProjectionOf(*this);
    ViewProjectionDirty = false;
  }
  return ViewProjection;
}

void TransformState::TakeCameraFrom(const TransformState& source, const TreeNodeData* data) {
  View = source.View;
  Projection = source.Projection;
  ViewProjection = source.ViewProjection;
  ViewProjectionDirty = source.ViewProjectionDirty;
  // The node's own view or projection overrides the one copied from the source and forces the
  // product to be recomputed.
  if (const Matrix3x4* v = ViewStateOf(data)) View = v, ViewProjectionDirty = true;
  if (const Matrix4x4* p = ProjectionStateOf(data)) Projection = p, ViewProjectionDirty = true;
}

// Builds the node's state bottom-up: each ancestor's matrix is applied outside the one built so
// far. Drawable holds only when the root's view is valid and every ancestor is drawable.
uint32_t TreeCacheNode::AccumulateToRoot(TransformState* state, bool markLayers) const {
  const TreeNodeData* data = GetData();
  uint32_t flags = root_ && root_->ViewValid ? uint32_t(Pass_Drawable) : 0u;
  state->ViewRect = root_ ? root_->ViewRect : RectF{};
  if (data->Is3D()) {
    state->M3D = data->Placement;
    state->M2D.SetIdentity();
    flags |= Pass_3DValid;
  } else {
    state->M3D.SetIdentity();
    state->M2D = data->GetMatrix2D();
    flags |= Pass_2DValid;
  }
  state->Cx = data->Cx;
  state->View = ViewStateOf(data);
  state->Projection = ProjectionStateOf(data);
  state->ViewProjectionDirty = true;
  const TreeNode* below = node_;
  for (TreeCacheNode* a = parent_; a; a = a->parent_) {
    // Parts of one node (a shape and its layers) count it once.
    if (a->node_ == below) continue;
    below = a->node_;
    const TreeNodeData* ad = a->GetData();
    // An ancestor without data ends the walk, and the flags gathered so far stand.
    if (!ad) break;
    if (!a->IsDrawable()) flags &= ~uint32_t(Pass_Drawable);
    if (flags & Pass_3DValid) {
      Matrix3x4 m;
      if (ad->Is3D()) {
        m.SetProduct(ad->Placement, state->M3D);
      } else {
        m.SetProduct2DWith(ad->GetMatrix2D(), state->M3D);
      }
      state->M3D = m;
    } else if (ad->Is3D()) {
      state->M3D.SetProductWith2D(ad->Placement, state->M2D);
      state->M2D.SetIdentity();
      flags = (flags | Pass_3DValid) & ~uint32_t(Pass_2DValid);
    } else {
      state->M2D.Append(ad->GetMatrix2D());
    }
    const bool filterLayer = FiltersNeedLayer(ad);
    const uint32_t mode = BlendModeOf(ad);
    const bool blendLayer = BlendModeNeedsLayer(mode);
    if (filterLayer || blendLayer) {
      // Blend mode 2 also adds Pass_BlendLayer2.
      flags |= (blendLayer && mode == 2) ? (Pass_Layer | Pass_BlendLayer2) : uint32_t(Pass_Layer);
      // PrepareNode passes true, so the layer node rebuilds its draw chain and its parent rebuilds
      // its own. ComputeLayerArea and ComputeMaskAreaFromRoot pass false and only read.
      if (markLayers) {
        a->Queue(uint32_t(Update_DrawChain) | (filterLayer ? uint32_t(Change_Filters) : uint32_t(Change_BlendMode)));
        a->QueueParent(Update_DrawChain);
      }
    }
    // Colour transforms are appended only below the first layer: the layer item applies the
    // colours of the ancestors above it.
    if (!(flags & Pass_Layer)) state->Cx.Append(ad->Cx);
    // Only filled while still null, so the nearest ancestor with a view or projection wins.
    if (!state->View) state->View = ViewStateOf(ad), state->ViewProjectionDirty = true;
    if (!state->Projection) state->Projection = ProjectionStateOf(ad), state->ViewProjectionDirty = true;
  }
  return flags;
}

void TreeCacheRoot::PrepareNode(HAL* hal, TreeCacheNode* node) {
  const TreeNodeData* data = node->GetData();
  if (!data) return;
  uint32_t& u = node->updateFlags_;
  if (u & Update_Scissor) {
    // The scissor flag is inherited from the parent's in-scissor bit. Changing it, like changing
    // the 3D flag below, asks for a placement update.
    node->SetScissorFlag(hal, node->parent_ ? uint16_t(node->parent_->flags_ & Flag_InScissor) : uint16_t(0));
    u = (u & ~uint32_t(Update_Scissor)) | Update_Placement;
  }
  if (u & Update_3D) {
    node->flags_ = uint16_t((node->flags_ & ~Flag_3D) | (data->Is3D() ? Flag_3D : 0));
    node->Set3DFlag(hal, node->flags_ & Flag_3D);
    u = (u & ~uint32_t(Update_3D)) | Update_Placement;
  }
  // Layer items are refreshed whenever this node or an ancestor draws into a layer. The answer
  // is kept for the pass: nodes are prepared from the top down, so that the walk up usually
  // ends at the parent.
  bool underLayer = false;
  const TreeCacheNode* a = node;
  // The walk stops at the first node already stamped in this pass and reuses its answer. When
  // parents are prepared first, only this node is tested.
  for (; a && a->layerStamp_ != passStamp_; a = a->parent_) {
    const TreeNodeData* ad = a->GetData();
    if (ad && (FiltersNeedLayer(ad) || BlendModeNeedsLayer(BlendModeOf(ad)))) underLayer = true;
  }
  if (a) underLayer = underLayer || a->underLayer_;
  node->layerStamp_ = passStamp_;
  node->underLayer_ = underLayer;
  const uint32_t refresh = underLayer ? uint32_t(Pass_RefreshLayers) : 0u;
  // Nothing is done without a pending transform or mask area update, unless the node lies under a
  // layer whose items must be refreshed.
  if (!(u & (Update_Transform | Update_MaskArea)) && !refresh) return;
  TransformState state;
  // The pending transform bits become pass flags, so the walk below knows which parts changed.
  const uint32_t flags = node->AccumulateToRoot(&state, true) | (u & Update_Transform) | refresh;
  node->UpdateTransform(hal, data, state, flags);
  // Only the transform bits are cleared here.
  u &= ~uint32_t(Update_Transform);
}

// The walk

namespace {

// The state a container hands a child, and the child's pass flags.
void DeriveChildState(const TransformWalkFrame& f, const TreeNodeData* child, TransformState* out, uint32_t* flags) {
  const TransformState& ps = f.State;
  uint32_t fl = f.ChildFlags;
  out->ViewRect = ps.ViewRect;
  if (child->Is3D()) {
    Matrix3x4 parent;
    ps.GetMatrix3D(fl, &parent);
    // A 3D child uses the parent's full 3D matrix (3D after 2D when both are valid) times its own
    // placement, and drops the 2D flag.
    out->M3D.SetProduct(parent, child->Placement);
    out->M2D.SetIdentity();
    fl = (fl | Pass_3DValid) & ~uint32_t(Pass_2DValid);
  } else {
    if (fl & Pass_2DValid) {
      // A 2D child under a valid 2D state gets its own matrix followed by the parent's. Its M3D is
      // carried on unchanged.
      out->M2D.SetToProduct(child->GetMatrix2D(), ps.M2D);
    } else {
      out->M2D = child->GetMatrix2D();
    }
    fl |= Pass_2DValid;
    out->M3D = ps.M3D;
  }
  out->TakeCameraFrom(ps, child);
  // Layer flags come from the container, not the child: the child is what gets drawn into the
  // container's layer.
  const TreeNodeData* container = f.Data;
  const bool filters = (container->Flags & TreeNodeData::Flag_HasFilters) != 0;
  const uint32_t mode = BlendModeOf(container);
  const bool blendLayer = BlendModeNeedsLayer(mode);
  if (filters) fl |= Pass_Layer;
  if (blendLayer) {
    if (mode == 2) {
      fl |= Pass_Layer | Pass_BlendLayer2;
    } else {
      fl |= Pass_Layer;
      // For blend modes other than 2, the root is told that a blend layer is in use, unless the
      // container already lies inside a mode 2 layer.
      if (!(f.ChildFlags & Pass_BlendLayer2) && f.Node->GetRoot()) f.Node->GetRoot()->BlendLayer = true;
    }
  }
  // Under a layer the children carry only their own colours: the layer item applies the rest.
  if (blendLayer || FiltersNeedLayer(container)) {
    out->Cx = child->Cx;
  } else {
    out->Cx.SetToAppend(child->Cx, ps.Cx);
  }
  *flags = fl;
}

// The state a node hands its mask: the node's own, with the mask's placement applied.
void DeriveMaskState(const TransformWalkFrame& f, const TreeNodeData* mask, TransformState* out, uint32_t* flags) {
  *out = f.State;
  uint32_t fl = f.ChildFlags;
  if (mask->Is3D()) {
    Matrix3x4 m;
    f.State.GetMatrix3D(fl, &m);
    out->M3D.SetProduct(m, mask->Placement);
    out->M2D.SetIdentity();
    fl = (fl | Pass_3DValid) & ~uint32_t(Pass_2DValid);
  } else if (fl & Pass_2DValid) {
    // In 2D the mask's matrix is applied inside the node's own matrix. Under 3D alone it is
    // applied inside M3D, and with neither valid it becomes the 2D state.
    out->M2D.Prepend(mask->GetMatrix2D());
  } else if (fl & Pass_3DValid) {
    out->M3D.SetProductWith2D(f.State.M3D, mask->GetMatrix2D());
  } else {
    out->M2D = mask->GetMatrix2D();
    fl |= Pass_2DValid;
  }
  out->TakeCameraFrom(f.State, mask);
  *flags = fl;
}

}  // namespace

void TreeCacheNode::UpdateTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) {
  ArrayBuf<TransformWalkFrame, ContainerHeap::Owner> local;
  // The root's frame buffer is reused between passes. A node without a root uses a local one.
  ArrayBuf<TransformWalkFrame, ContainerHeap::Owner>& frames = root_ ? root_->walk_ : local;
  size_t depth = 0;
  // Visits one node: its own part, then a frame for its mask and children when it has any.
  const auto visit = [&](TreeCacheNode* n, const TreeNodeData* d, TransformState& s, uint32_t flags) {
    const uint32_t childFlags = n->UpdateOwnTransform(hal, d, s, flags);
    // Masks are visited before children, and only while the has-mask flag is set.
    const bool maskPending = n->mask_ && (n->flags_ & Flag_HasMask);
    if (!maskPending && !n->GetFirstChild()) return;
    // When the stack cannot grow, the node's mask and children are not walked in this pass.
    if (depth == frames.GetSize() && !frames.Resize(depth + 1)) return;
    TransformWalkFrame& f = frames[depth++];
    f.Node = n;
    f.Data = d;
    f.State = s;
    f.ChildFlags = childFlags;
    f.NextChild = n->GetFirstChild();
    f.MaskPending = maskPending;
  };
  visit(this, data, state, passFlags);
  while (depth > 0) {
    // This reference is not used after visit, because visit may resize frames and move them.
    TransformWalkFrame& f = frames[depth - 1];
    TreeCacheNode* kid;
    const bool isMask = f.MaskPending;
    if (isMask) {
      f.MaskPending = false;
      kid = f.Node->mask_;
    } else {
      kid = f.NextChild;
      if (!kid) {
        --depth;
        continue;
      }
      f.NextChild = kid->next_;
    }
    const TreeNodeData* kd = kid ? kid->GetData() : nullptr;
    // A child without data is skipped together with its subtree.
    if (!kd) continue;
    TransformState ks;
    uint32_t kflags;
    if (isMask) {
      DeriveMaskState(f, kd, &ks, &kflags);
    } else if (kid->node_ == f.Node->node_) {
      // A part of its parent's node (a shape's layer): the node's state, not applied twice.
      ks = f.State;
      kflags = f.ChildFlags;
    } else {
      DeriveChildState(f, kd, &ks, &kflags);
    }
    // The child's own pending transform bits join the pass flags and are consumed here, so
    // PrepareNode will not handle them again.
    kflags |= kid->updateFlags_ & Update_Transform;
    kid->updateFlags_ &= ~uint32_t(Update_Transform);
    visit(kid, kd, ks, kflags);
  }
}

uint32_t TreeCacheNode::UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) {
  return UpdateCulling(hal, data, state, passFlags);
}

uint32_t TreeCacheContainer::UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) {
  const uint32_t childFlags = UpdateCulling(hal, data, state, passFlags);
  bounds_ = data->ParentBounds;
  // Bounds are refreshed at each walk, which clears the changed flag.
  flags_ &= uint16_t(~Flag_BoundsChanged);
  return childFlags;
}

uint32_t TreeCacheMeshNode::UpdateOwnTransform(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) {
  // The transparency test applies only to the mesh node itself and is removed so that its children
  // do not inherit it.
  const uint32_t childFlags = UpdateCulling(hal, data, state, passFlags | Pass_TestTransparency) & ~uint32_t(Pass_TestTransparency);
  bounds_ = data->ParentBounds;
  flags_ &= uint16_t(~Flag_BoundsChanged);
  // The handle is written only when the placement or colours changed, or when no handle exists
  // yet.
  if ((passFlags & (Pass_Placement | Pass_Cxform)) || handle_.IsNull()) UpdateMatrixHandle(state, hal->GetMatrixPool(), passFlags);
  return childFlags;
}

void TreeCacheMeshNode::UpdateMatrixHandle(const TransformState& state, MatrixPool* pool, uint32_t passFlags) {
  Matrix3x4 m3;
  state.GetMatrix3D(passFlags, &m3);
  if (handle_.IsNull()) {
    // The colour flag is set only for a non-identity transform, and the kind (2D or 3D) is fixed
    // when the handle is created.
    const uint8_t cx = state.Cx.IsIdentity() ? 0 : MatrixElement::Has_Cxform;
    if (passFlags & Pass_3DValid) {
      handle_ = pool->CreateMatrix3D(m3, state.Cx, uint8_t(MatrixElement::Has_3D | cx));
    } else {
      handle_ = pool->CreateMatrix2D(state.M2D, state.Cx, cx);
    }
    return;
  }
  // A 3D record keeps its kind for a 2D state (the 2D identity would leave the old 3D matrix in
  // place): it takes the 2D matrix widened.
  if ((passFlags & Pass_3DValid) || handle_.Is3D()) {
    handle_.SetMatrix3D(m3);
  } else {
    handle_.SetMatrix2D(state.M2D);
  }
  // After creation, colours are written only when the pass carries a colour change.
  if (passFlags & Pass_Cxform) handle_.SetCxform(state.Cx);
}

// Culling

uint32_t TreeCacheNode::UpdateCulling(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) {
  uint32_t out = passFlags;
  // A rotated viewport disables all culling in this method: every node is kept.
  const bool turned = root_ && (root_->View.Flags & Viewport::View_Orientation_Mask) != 0;
  int code = 0;
  if (passFlags & Pass_Drawable) {
    if (mask_ && (flags_ & Flag_HasMask)) {
      RectF maskBounds;
      Matrix2x4 area;
      const int maskCode = ComputeMaskArea(state, passFlags, &maskBounds, &area);
      auto* maskEffect = static_cast<MaskEffect*>(FindEffect(effects_, TreeCacheEffect::Effect_Mask));
      if (maskEffect && maskEffect->SetMaskMatrix(maskCode == 2, area)) {
        updateFlags_ |= Update_MaskArea;
        QueueParent(Update_DrawChain);
      }
      code = maskCode;
      // Mask culling is turned off in 3D, without a root, or under a rotated view.
      if ((passFlags & Pass_3DValid) || !root_ || turned) {
        code = 0;
      } else if (maskCode == 2) {
        RectF r;
        state.M2D.EncloseTransform(&r, maskBounds);
        // A mask whose transformed bounds miss the view rectangle culls the node with code 1.
        code = Intersects(r, state.ViewRect) ? 0 : 1;
      }
    }
    RefreshLayerItems(hal, data, state, passFlags);
    if (!code) {
      const float alphaMult = state.Cx.M[Cxform::Mult][3], alphaAdd = state.Cx.M[Cxform::Add][3];
      // Near-zero alpha counts as transparent: the multiplier is below 0.001 and the addend below
      // 1/255. This is tested only for mesh nodes outside masks, and gives code 2.
      if ((passFlags & Pass_TestTransparency) && !(flags_ & Flag_InMask) && std::fabs(alphaMult) < 0.001f && std::fabs(alphaAdd) < 0.003921569f) {
        code = 2;
      } else if (root_ && !(passFlags & Pass_3DValid)) {
        RectF r;
        state.M2D.EncloseTransform(&r, data->Bounds);
        // In 2D, node bounds that miss the view rectangle give code 3. Edges that only touch still
        // count as inside.
        if (!Intersects(r, state.ViewRect)) code = 3;
      }
    }
  }
  // Code 3 is still shown when the data marks 3D content below it. The root is never culled.
  const bool shown = turned || code == 0 || (code == 3 && (data->Flags & TreeNodeData::Flag_3DBelow)) || this == root_;
  if (!shown) out &= ~uint32_t(Pass_Drawable);
  const uint16_t culled = shown ? 0 : Flag_Culled;
  // The parent's draw chain is rebuilt only when the culled state actually flips.
  if ((flags_ & Flag_Culled) != culled) {
    flags_ ^= Flag_Culled;
    QueueParent(Update_DrawChain);
  }
  return out;
}

// Returns 0 when the node is off screen, 1 when its area was clipped to the view grown by 32, and
// 2 when it lies wholly inside. The area is relative to the view's origin.
int TreeCacheNode::ComputeScreenArea(const TransformState& state, uint32_t passFlags, RectF* area) const {
  const TreeNodeData* data = GetData();
  if (!data || !root_) return 0;
  const float vw = root_->ViewRect.x2 - root_->ViewRect.x1, vh = root_->ViewRect.y2 - root_->ViewRect.y1;
  const RectF grown{-32, -32, vw + 32, vh + 32};
  RectF r;
  if (passFlags & Pass_3DValid) {
    Matrix3x4 m;
    state.GetMatrix3D(passFlags, &m);
    // A projection that fails falls back to the whole grown view.
    if (!ProjectToViewport(ViewProjectionOf(state), m, root_->View, data->Bounds, &r)) r = grown;
  } else {
    state.M2D.EncloseTransform(&r, data->Bounds);
  }
  r.x1 -= root_->ViewRect.x1, r.x2 -= root_->ViewRect.x1;
  r.y1 -= root_->ViewRect.y1, r.y2 -= root_->ViewRect.y1;
  if (!Intersects(r, grown)) return 0;
  int code = 2;
  if (!(r.x1 >= grown.x1 && r.y1 >= grown.y1 && r.x2 <= grown.x2 && r.y2 <= grown.y2)) {
    code = 1;
    // For example, with an 800 by 600 view, grown is {-32, -32, 832, 632}. An area {-100, 10, 50,
    // 40} is clipped to {-32, 10, 50, 40} and gives code 1.
    r = RectF{std::fmax(r.x1, grown.x1), std::fmax(r.y1, grown.y1), std::fmin(r.x2, grown.x2), std::fmin(r.y2, grown.y2)};
  }
  Grow(&r, 0);
  *area = r;
  return code;
}

int TreeCacheNode::ComputeMaskArea(const TransformState& state, uint32_t passFlags, RectF* maskBounds, Matrix2x4* area) const {
  area->SetIdentity();
  *maskBounds = RectF{};
  const TreeNodeData* data = GetData();
  const TreeNodeData* maskData = mask_ ? mask_->GetData() : nullptr;
  if (!root_ || !data || !maskData) return 0;
  RectF mb;
  // The mask's bounds are taken in the node's local space through the mask's own placement.
  PlacementOf(maskData).EncloseTransform(&mb, maskData->Bounds);
  if (!(passFlags & Pass_3DValid)) {
    *maskBounds = mb;
    // A mask that does not strictly overlap the node's bounds gives code 1: nothing of the node
    // can show.
    if (!Overlaps(mb, data->Bounds)) return 1;
    RectF u = mb;
    u.Union(data->Bounds);
    // The area covers the mask and the node grown by 160 units, then mapped through the node's 2D
    // matrix.
    Grow(&u, 160);
    *area = AreaMatrix(u);
    area->Append(state.M2D);
    return 2;
  }
  Matrix3x4 m;
  state.GetMatrix3D(passFlags, &m);
  const Matrix4x4 vp = ViewProjectionOf(state);
  RectF a, b;
  if (!ProjectToViewport(vp, m, root_->View, mb, &a) || !ProjectToViewport(vp, m, root_->View, data->Bounds, &b)) {
    // If either projection fails, the whole viewport is used. The 3D path always returns 2.
    a = b = RectF{0, 0, float(root_->View.Width), float(root_->View.Height)};
  }
  a.Union(b);
  *maskBounds = a;
  Grow(&a, 8);
  *area = AreaMatrix(a);
  return 2;
}

void TreeCacheNode::RefreshLayerItems(HAL* hal, const TreeNodeData* data, TransformState& state, uint32_t passFlags) {
  if (!effects_) return;
  const uint32_t mode = BlendModeOf(data);
  // The blend item is refreshed only for a nonzero mode when placement or colours changed. The
  // filter item is also refreshed on a layer refresh pass.
  auto* blend = mode && (passFlags & (Pass_Placement | Pass_Cxform)) ? static_cast<BlendEffect*>(FindEffect(effects_, TreeCacheEffect::Effect_Blend)) : nullptr;
  auto* filter = (data->Flags & TreeNodeData::Flag_HasFilters) && (passFlags & (Pass_Placement | Pass_Cxform | Pass_RefreshLayers))
                     ? static_cast<FilterEffect*>(FindEffect(effects_, TreeCacheEffect::Effect_Filter))
                     : nullptr;
  MatrixEffect* layers[2] = {blend, filter};
  for (MatrixEffect* layer : layers) {
    if (!layer) continue;
    RectF area;
    const int code = ComputeScreenArea(state, passFlags, &area);
    // An off-screen area skips the item, except for a filter item on a refresh pass.
    if (!code && !(layer == filter && (passFlags & Pass_RefreshLayers))) continue;
    if (passFlags & Pass_Cxform) layer->SetColorTransform(state.Cx);
    bool changed = false;
    // CheckMatrix is told whether the area was clipped to the grown view.
    if (passFlags & Pass_Placement) changed = layer->CheckMatrix(AreaMatrix(area), state.M2D, code == 1);
    // The blend item is given its mode; the filter item is given the node's filter state.
    if (changed || (passFlags & Pass_RefreshLayers)) layer->Update(hal, data, layer == blend ? mode : data->GetStateValue(State_Filters));
  }
}

// Matrices to the root, for the effects' factories and the leaves

void TreeCacheNode::GetCxformToLayer(Cxform* out) const {
  const TreeNodeData* data = GetData();
  *out = data ? data->Cx : Cxform();
  for (const TreeCacheNode* a = parent_; a; a = a->parent_) {
    const TreeNodeData* ad = a->GetData();
    // The walk stops at the first ancestor with filters, whose colour is left out because its
    // layer applies it, and at any ancestor without data.
    if (!ad || (ad->Flags & TreeNodeData::Flag_HasFilters)) break;
    out->Append(ad->Cx);
  }
}

void TreeCacheNode::GetMatrixToRoot2D(Matrix2x4* out) const {
  const TreeNodeData* data = GetData();
  if (!data) {
    out->SetIdentity();
    return;
  }
  *out = data->GetMatrix2D();
  for (const TreeCacheNode* a = parent_; a; a = a->parent_) {
    // Each ancestor's matrix is applied after the one built so far, up to the root. Ancestors
    // without data are skipped.
    if (const TreeNodeData* ad = a->GetData()) out->Append(ad->GetMatrix2D());
  }
}

void TreeCacheNode::GetMatrixToRoot3D(Matrix3x4* out, Matrix4x4* viewProjection) const {
  const TreeNodeData* data = GetData();
  out->SetIdentity();
  if (viewProjection) viewProjection->SetIdentity();
  if (!data) return;
  *out = PlacementOf(data);
  for (const TreeCacheNode* a = parent_; a; a = a->parent_) {
    // Each ancestor's placement is multiplied on the left, so the root's placement is applied
    // last.
    if (const TreeNodeData* ad = a->GetData()) out->SetProduct(PlacementOf(ad), *out);
  }
  if (viewProjection) GetViewProjection(viewProjection);
}

void TreeCacheNode::GetViewProjection(Matrix4x4* out) const {
  const Matrix3x4* view = nullptr;
  const Matrix4x4* projection = nullptr;
  // The view and the projection are found separately: each comes from the nearest node that has
  // one. The walk stops once both are found, or at a node without data.
  for (const TreeCacheNode* a = this; a && !(view && projection); a = a->parent_) {
    const TreeNodeData* ad = a->GetData();
    if (!ad) break;
    if (!view) view = ViewStateOf(ad);
    if (!projection) projection = ProjectionStateOf(ad);
  }
  if (view && projection) {
    out->SetProduct(*projection, *view);
  } else {
    out->SetIdentity();
  }
}

int TreeCacheNode::ComputeLayerArea(Matrix2x4* area) const {
  area->SetIdentity();
  if (!root_ || !GetData()) return 0;
  TransformState state;
  // The state is rebuilt from the root without marking layers. This works outside the transform
  // walk, for the effects' factories.
  const uint32_t flags = AccumulateToRoot(&state, false);
  RectF r;
  const int code = ComputeScreenArea(state, flags, &r);
  if (code) *area = AreaMatrix(r);
  return code;
}

bool TreeCacheNode::ComputeMaskAreaFromRoot(Matrix2x4* area) const {
  area->SetIdentity();
  if (!root_ || !GetData()) return false;
  TransformState state;
  const uint32_t flags = AccumulateToRoot(&state, false);
  RectF maskBounds;
  // Only code 2 yields an area. Code 1 (no overlap) and code 0 leave the identity in place and
  // return false.
  return ComputeMaskArea(state, flags, &maskBounds, area) == 2;
}

}  // namespace Calyxa::Render
