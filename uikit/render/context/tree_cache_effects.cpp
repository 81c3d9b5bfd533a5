/*
 * Builds and maintains each tree cache node's list of effects (blend, filter, mask, view matrix,
 * projection, user data) and splices their begin and end items around the node's draw items.
 * UpdateEffectChain walks kKinds against the node's states, creating, updating or deleting an
 * effect only when that kind's change bit is set, and MakeEffect allocates and sets up each kind.
 * WrapChain then applies the effects from last to first, each linking its items around the range
 * and recording the result in last_. Blend and filter effects also hold a matrix handle whose
 * stored reference lets CheckMatrix decide whether a cached layer can follow a transform change or
 * has to be rebuilt.
 */
#include "uikit/render/context/tree_cache_effects.h"

#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/image/gradient_image.h"
#include "uikit/render/mesh/fill_manager.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Render {

namespace {

// Ties an effect type to the node state it reads and to the change bit that makes
// UpdateEffectChain revisit it.
struct EffectKind {
  unsigned type;
  unsigned state;
  uint32_t changeBit;
};

// In chain order; the first effect ends up outermost.
constexpr EffectKind kKinds[] = {
    {TreeCacheEffect::Effect_Blend, State_BlendMode, Change_BlendMode},
    {TreeCacheEffect::Effect_Filter, State_Filters, Change_Filters},
    {TreeCacheEffect::Effect_Mask, State_Mask, Change_Mask},
    {TreeCacheEffect::Effect_ViewMatrix, State_ViewMatrix, Change_ViewMatrix},
    {TreeCacheEffect::Effect_Projection, State_ProjectionMatrix, Change_ProjectionMatrix},
    {TreeCacheEffect::Effect_UserData, State_NodeInfo, Change_NodeInfo},
};

// The blend end item's data depends only on whether the mode needs a layer.
uintptr_t BlendEndData(uint32_t mode) { return BlendModeNeedsLayer(mode) ? 21 : 20; }

}  // namespace

// Both scope items point back to the node; next is the rest of the node's effect list, not the
// draw chain.
TreeCacheEffect::TreeCacheEffect(TreeCacheNode* node, TreeCacheEffect* next) : Next(next), node_(node) {
  begin_.Node = node;
  end_.Node = node;
}

// Requires a non-empty range because its last item is relinked: begin, the range's items, end,
// with end terminating the list. Three items become five.
void TreeCacheEffect::WrapWith(ItemRange* range, RenderItem* begin, RenderItem* end) {
  begin->Next = range->First;
  range->Last->Next = end;
  end->Next = nullptr;
  *range = ItemRange{begin, end, range->Count() + 2};
  last_ = *range;
}

// Records the range untouched, so last_ always shows what this effect produced, whether it wrapped
// or not.
void TreeCacheEffect::PassThrough(const ItemRange& range) { last_ = ItemRange{range.First, range.Last, range.Count()}; }

void TreeCacheEffect::Wrap(ItemRange* range, const ItemRange* mask) {
  (void)mask;
  // An empty range gets no scope items, so an empty node draws nothing at all.
  if (range->IsEmpty()) {
    PassThrough(*range);
    return;
  }
  WrapWith(range, &begin_, &end_);
  // The scope's content is linked now: a mask that came into it since the list was made.
  RefreshMaskInside(&begin_);
}

// Effects with a layer

bool MatrixEffect::MakeHandle(HAL* hal, const Matrix2x4& area, const Cxform& cx) {
  Handle = hal->GetMatrixPool()->CreateMatrix2D(area, cx, MatrixElement::Has_Cxform);
  if (Handle.IsNull()) return false;
  // No reference yet: the first matrix check rebuilds the layer.
  Matrix2x4 zero;
  // Texture matrix slot 1 holds the reference and the user data holds the target at the last
  // rebuild; an all-zero slot 1 is what CheckMatrix treats as no reference.
  std::memset(zero.M, 0, sizeof(zero.M));
  Handle.SetTextureMatrix(zero, 1);
  Handle.SetUserData(area.M, sizeof(area.M));
  return true;
}

namespace {

constexpr float kMatrixSlack = 0.0001f;

// How `b` differs from `a`: moved, turned or scaled by more than the slack.
void CompareMatrices(const Matrix2x4& a, const Matrix2x4& b, bool* translated, bool* rotated, bool* scaled) {
  *translated |= std::fabs(a.M[0][3] - b.M[0][3]) > kMatrixSlack || std::fabs(a.M[1][3] - b.M[1][3]) > kMatrixSlack;
  // A scale is taken as the length of a matrix column, so a pure rotation such as column (0.6,
  // 0.8) still has scale 1.
  const float sxa = std::hypot(a.M[0][0], a.M[1][0]), sxb = std::hypot(b.M[0][0], b.M[1][0]);
  const float sya = std::hypot(a.M[0][1], a.M[1][1]), syb = std::hypot(b.M[0][1], b.M[1][1]);
  *scaled |= std::fabs(sxa - sxb) > kMatrixSlack || std::fabs(sya - syb) > kMatrixSlack;
  *rotated |= std::fabs(std::atan2(a.M[1][0], a.M[0][0]) - std::atan2(b.M[1][0], b.M[0][0])) > kMatrixSlack;
}

bool IsZero(const Matrix2x4& m) {
  for (const auto& row : m.M) {
    for (float v : row) {
      if (v != 0.0f) return false;
    }
  }
  return true;
}

}  // namespace

// Returns true when the layer must be rebuilt, including when there is no handle. It returns false
// only when the filter set accepts the combined translate, rotate and scale flags, after moving
// the existing layer to follow the node.
bool MatrixEffect::CheckMatrix(const Matrix2x4& target, const Matrix2x4& reference, bool force) {
  if (Handle.IsNull()) return true;
  const uint8_t* stored = Handle.GetUserData();
  if (!force && Handle.HasTextureMatrix(1) && stored) {
    const Matrix2x4 lastReference = Handle.GetTextureMatrix(1);
    if (!IsZero(lastReference)) {
      bool translated = false, rotated = false, scaled = false;
      CompareMatrices(lastReference, reference, &translated, &rotated, &scaled);
      // The flags accumulate over both comparisons: the reference against the last one, and the
      // handle's drawn matrix against the new target.
      CompareMatrices(Handle.GetMatrix2D(), target, &translated, &rotated, &scaled);
      if (CanFollowMatrixChange(translated, rotated, scaled)) {
        // The cached layer moves with the node: the target at the rebuild, taken out of the
        // reference then, into the reference now.
        Matrix2x4 lastTarget, inverse, drawn;
        std::memcpy(lastTarget.M, stored, sizeof(lastTarget.M));
        inverse.SetInverse(lastReference);
        drawn.SetToProduct3(lastTarget, inverse, reference);
        Handle.SetMatrix2D(drawn);
        Handle.SetTextureMatrix(target, 0);
        return false;
      }
    }
  }
  // Rebuild path: stores this reference and target so the next check measures change from here.
  Handle.SetTextureMatrix(reference, 1);
  Handle.SetUserData(target.M, sizeof(target.M));
  Handle.SetMatrix2D(target);
  Handle.SetTextureMatrix(target, 0);
  return true;
}

bool FilterEffect::CanFollowMatrixChange(bool translated, bool rotated, bool scaled) const {
  // The FilterSet is read back from the begin item's data, which Update sets to the filters state
  // value.
  const auto* filters = StateObject<FilterSet>(begin_.Data);
  return filters && filters->CanCacheAcross(translated, rotated, scaled);
}

bool BlendEffect::Update(HAL* hal, const TreeNodeData* data, uintptr_t mode) {
  (void)hal, (void)data;
  mode_ = uint32_t(mode);
  MakeEffectItem(&begin_, RenderItemHandler::Id_BlendBegin, mode);
  MakeEffectItem(&end_, RenderItemHandler::Id_BlendEnd, BlendEndData(mode_));
  return true;
}

bool FilterEffect::Update(HAL* hal, const TreeNodeData* data, uintptr_t filters) {
  (void)data;
  MakeEffectItem(&begin_, RenderItemHandler::Id_FilterBegin, filters);
  MakeEffectItem(&end_, RenderItemHandler::Id_FilterEnd, 0);
  // Gradient filters get their gradient images again on each update, taken from the HAL's fill
  // manager.
  RefreshGradientImages(hal, StateObject<FilterSet>(filters));
  return true;
}

void FilterEffect::RefreshGradientImages(HAL* hal, const FilterSet* filters) {
  FillManager* fills = hal ? hal->GetFillManager() : nullptr;
  if (!fills || !filters) return;
  for (size_t i = 0; i < filters->GetFilterCount(); ++i) {
    Filter* f = filters->GetFilter(i);
    if (!f || (f->Type != Filter::Type_GradientGlow && f->Type != Filter::Type_GradientBevel)) continue;
    GradientImage* image = f->GetGradient() ? fills->GetGradientTexture(f->GetGradient(), 0) : nullptr;
    f->SetGradientImage(image);
    if (image) image->Release();
  }
}

void FilterEffect::Wrap(ItemRange* range, const ItemRange* mask) {
  const auto* filters = StateObject<FilterSet>(begin_.Data);
  // A filter set with no effect adds no items; active_ records whether this call wrapped.
  active_ = filters && filters->HasEffect();
  if (!active_) {
    PassThrough(*range);
    return;
  }
  TreeCacheEffect::Wrap(range, mask);
}

// Masks

MaskEffect::MaskEffect(TreeCacheNode* node, TreeCacheEffect* next) : TreeCacheEffect(node, next) { endSubmit_.Node = node; }

bool MaskEffect::Update(HAL* hal, const TreeNodeData* data, uintptr_t mask) {
  (void)hal, (void)data, (void)mask;
  Matrix2x4 area;
  // The mask area is recomputed from the root on every update, while the items are only made when
  // the begin item does not yet have the mask-begin handler.
  const bool hasMask = node_->ComputeMaskAreaFromRoot(&area);
  SetMaskMatrix(hasMask, area);
  if (begin_.Handler == &RenderItemHandler::MaskBegin) return false;
  MakeMaskItem(&begin_, 0);
  return true;
}

bool MaskEffect::SetMaskMatrix(bool hasMask, const Matrix2x4& area) {
  MaskMatrix.SetMatrix2D(area);
  // Reports only a change in whether a mask exists, not a change of the area.
  const bool changed = hasMask != hasMask_;
  hasMask_ = hasMask;
  return changed;
}

void MaskEffect::Wrap(ItemRange* range, const ItemRange* mask) {
  // Without a mask chain or content, the range passes through unwrapped, so no empty mask scope is
  // emitted.
  if (!hasMask_ || !mask || mask->IsEmpty() || range->IsEmpty()) {
    PassThrough(*range);
    return;
  }
  // Resulting order: begin, the mask's items, endSubmit, the content, end. Two mask items and four
  // content items give nine.
  begin_.Next = mask->First;
  mask->Last->Next = &endSubmit_;
  endSubmit_.Next = range->First;
  range->Last->Next = &end_;
  end_.Next = nullptr;
  *range = ItemRange{&begin_, &end_, mask->Count() + range->Count() + 3};
  last_ = *range;
}

// View matrix, projection and user data

StateEffect::StateEffect(unsigned type, TreeCacheNode* node, TreeCacheEffect* next) : TreeCacheEffect(node, next), type_(type) {}

bool StateEffect::Update(HAL* hal, const TreeNodeData* data, uintptr_t state) {
  (void)hal, (void)data;
  // Update remakes only the begin item; the matching end item is made once in MakeEffect.
  const uint32_t begin = type_ == Effect_ViewMatrix   ? RenderItemHandler::Id_ViewMatrixBegin
                         : type_ == Effect_Projection ? RenderItemHandler::Id_ProjectionBegin
                                                      : RenderItemHandler::Id_UserDataBegin;
  MakeEffectItem(&begin_, begin, state);
  return true;
}

// The chain

TreeCacheEffect* MakeEffect(unsigned type, HAL* hal, TreeCacheNode* node, const TreeNodeData* data, uintptr_t state, TreeCacheEffect* next) {
  // Returns nullptr when allocation fails, leaving the caller to skip that kind.
  switch (type) {
    case TreeCacheEffect::Effect_Blend: {
      auto* e = NewTreeCacheObject<BlendEffect>(node, node, next);
      if (!e) return nullptr;
      Matrix2x4 area;
      node->ComputeLayerArea(&area);
      Cxform cx = data->Cx;
      // A blend starts from the node's own colour transform and swaps in the layer's only when the
      // mode needs a layer; filters always use the layer's.
      if (BlendModeNeedsLayer(uint32_t(state))) node->GetCxformToLayer(&cx);
      e->MakeHandle(hal, area, cx);
      e->Update(hal, data, state);
      return e;
    }
    case TreeCacheEffect::Effect_Filter: {
      auto* e = NewTreeCacheObject<FilterEffect>(node, node, next);
      if (!e) return nullptr;
      Matrix2x4 area;
      node->ComputeLayerArea(&area);
      Cxform cx;
      node->GetCxformToLayer(&cx);
      e->MakeHandle(hal, area, cx);
      e->Update(hal, data, state);
      return e;
    }
    case TreeCacheEffect::Effect_Mask: {
      auto* e = NewTreeCacheObject<MaskEffect>(node, node, next);
      if (!e) return nullptr;
      Matrix2x4 area;
      e->hasMask_ = node->ComputeMaskAreaFromRoot(&area);
      e->MaskMatrix = hal->GetMatrixPool()->CreateMatrix2D(area);
      // The three mask items are told apart by the index passed: 0 begin, 1 end of mask
      // submission, 2 end.
      MakeMaskItem(&e->begin_, 0);
      MakeMaskItem(&e->endSubmit_, 1);
      MakeMaskItem(&e->end_, 2);
      return e;
    }
    default: {
      StateEffect* e = type == TreeCacheEffect::Effect_ViewMatrix   ? static_cast<StateEffect*>(NewTreeCacheObject<ViewMatrixEffect>(node, node, next))
                       : type == TreeCacheEffect::Effect_Projection ? static_cast<StateEffect*>(NewTreeCacheObject<ProjectionEffect>(node, node, next))
                                                                    : static_cast<StateEffect*>(NewTreeCacheObject<UserDataEffect>(node, node, next));
      if (!e) return nullptr;
      e->Update(hal, data, state);
      MakeEffectItem(e->GetEndItem(),
                     type == TreeCacheEffect::Effect_ViewMatrix   ? RenderItemHandler::Id_ViewMatrixEnd
                     : type == TreeCacheEffect::Effect_Projection ? RenderItemHandler::Id_ProjectionEnd
                                                                  : RenderItemHandler::Id_UserDataEnd,
                     0);
      return e;
    }
  }
}

void UpdateEffectChain(TreeCacheEffect** head, HAL* hal, TreeCacheNode* node, const TreeNodeData* data, uint32_t changed) {
  // A node with no effects and no states needs no walk.
  if (!*head && data->States.GetCount() == 0) return;
  // at points at the link that leads to the next expected effect, so effects can be inserted or
  // removed in place while the list keeps kKinds order. With a list holding only a filter, a
  // changed blend state inserts a blend ahead of it.
  TreeCacheEffect** at = head;
  for (const EffectKind& kind : kKinds) {
    const NodeState* state = data->States.Find(kind.state);
    // A mask state counts only while the node data carries the mask flag.
    if (kind.type == TreeCacheEffect::Effect_Mask && !(data->Flags & TreeNodeData::Flag_HasMask)) state = nullptr;
    TreeCacheEffect* e = *at;
    if (e && e->GetType() == kind.type) {
      // An effect whose change bit is clear is kept as is, even if its state has gone.
      if (changed & kind.changeBit) {
        if (!state) {
          *at = e->Next;
          delete e;
          continue;
        }
        e->Update(hal, data, state->value);
      }
      at = &e->Next;
    } else if ((changed & kind.changeBit) && state) {
      // The new effect takes e as its next, so the rest of the list stays linked behind it.
      if (TreeCacheEffect* made = MakeEffect(kind.type, hal, node, data, state->value, e)) {
        *at = made;
        at = &made->Next;
      }
    }
  }
}

void WrapChain(TreeCacheEffect* head, ItemRange* range, const ItemRange* mask) {
  // Six slots, one per entry of kKinds; any further effects are not wrapped.
  TreeCacheEffect* effects[6];
  size_t n = 0;
  // Collected first because the list is singly linked: wrapping from the last effect to the first
  // leaves the first outermost.
  for (TreeCacheEffect* e = head; e && n < 6; e = e->Next) effects[n++] = e;
  while (n > 0) effects[--n]->Wrap(range, mask);
}

void DestroyChain(TreeCacheEffect** head) {
  // Unlinks before deleting so *head never points at a freed effect.
  while (TreeCacheEffect* e = *head) {
    *head = e->Next;
    delete e;
  }
}

TreeCacheEffect* FindEffect(TreeCacheEffect* head, unsigned type) {
  // Returns the first effect of that type, or nullptr when the list has none.
  for (TreeCacheEffect* e = head; e; e = e->Next) {
    if (e->GetType() == type) return e;
  }
  return nullptr;
}

}  // namespace Calyxa::Render
