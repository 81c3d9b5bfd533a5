// The display object's side of its render node: matrices, colour transform, filters, masks and
// scroll rectangles.

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/context/tree_shape.h"

#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::Matrix3x4;
using Render::TreeNode;
using Render::TreeNodeData;

namespace {

// Deeper trees than this are cut by the containers; walks up stop here too.
constexpr int kMaxWalk = 4096;

// Returns null for a null node, so callers can chain lookups on an object that has no render node
// yet.
const TreeNodeData* DataOf(const TreeNode* node) {
  return node ? static_cast<const TreeNodeData*>(node->GetData()) : nullptr;
}

// A mask draws what it covers, so a scroll rectangle's mask is a filled w x h rectangle at the
// shape node's origin. False when the shape cannot be made.
bool FillScrollMask(TreeNode* node, float width, float height) {
  // Builds a closed path (0,0), (width,0), (width,height), (0,height) with a single fill. Each
  // reference taken here is dropped once the shape has been handed to the provider and the
  // provider to the node; false if an allocation or SetShape fails.
  auto* shape = new ShapePathData();
  if (!shape) return false;
  shape->AddFillStyle(0xFF000000u);
  shape->StartPath(1, 0, 0);
  shape->MoveTo(0, 0);
  shape->LineTo(width, 0);
  shape->LineTo(width, height);
  shape->LineTo(0, height);
  shape->CloseFigure();
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  shape->Release();
  if (!provider) return false;
  const bool ok = Render::TreeShape::SetShape(node, provider);
  provider->Release();
  return ok;
}

// Keeps the first two rows and drops the z row. For example, a placement with translation (40, 60,
// 100) becomes a 2D matrix with translation (40, 60).
Matrix2x4 Rows2D(const Matrix3x4& m) {
  Matrix2x4 out;
  out.SetIdentity();
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) out.M[r][c] = m.M[r][c];
  }
  return out;
}

// The two rows go into an identity 3x4, so the z row is always (0, 0, 1, 0) and z passes through
// unchanged.
Matrix3x4 Widen(const Matrix2x4& m) {
  Matrix3x4 out;
  out.SetIdentity();
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) out.M[r][c] = m.M[r][c];
  }
  return out;
}

// The container that lists `object` as a child, or null.
DisplayObjContainer* ListingParent(const DisplayObject* object) {
  DisplayObject* parent = object->GetParent();
  if (!parent || !(parent->GetFlags() & DisplayObject::Flag_Container)) return nullptr;
  return static_cast<DisplayObjContainer*>(parent);
}

}  // namespace

// A scroll rectangle or detached mask makes the node hold a matrix other than the one that was set
// (shifted, or relative to the mask's owner), so those stored matrices are checked first. The
// node's own placement comes next, and identity is the fallback.
Matrix2x4 DisplayObject::GetMatrix() const {
  if (scrollRect_) return Rows2D(scrollRect_->Matrix);
  if (detachedMatrix_) return Rows2D(detachedMatrix_->Matrix);
  if (const TreeNodeData* data = DataOf(renderNode_)) return data->GetMatrix2D();
  Matrix2x4 identity;
  identity.SetIdentity();
  return identity;
}

Matrix3x4 DisplayObject::GetMatrix3D() const {
  if (scrollRect_) return scrollRect_->Matrix;
  if (detachedMatrix_) return detachedMatrix_->Matrix;
  if (const TreeNodeData* data = DataOf(renderNode_)) return data->Placement;
  Matrix3x4 identity;
  identity.SetIdentity();
  return identity;
}

// With a scroll rectangle, the node's translation is moved by m applied to -(x1, y1). With m a
// pure translation (40, 60) and the rectangle starting at (10, 5), the node gets (30, 55), so the
// rectangle's corner lands where the object's origin would be.
void DisplayObject::SetMatrix(const Matrix2x4& m) {
  TreeNode* node = GetRenderNode();
  if (scrollRect_) {
    scrollRect_->Matrix = Widen(m);
    scrollRect_->Is3D = false;
    const double x1 = scrollRect_->Rect[0], y1 = scrollRect_->Rect[1];
    Matrix2x4 shifted = m;
    shifted.M[0][3] = float(m.M[0][3] - m.M[0][0] * x1 - m.M[0][1] * y1);
    shifted.M[1][3] = float(m.M[1][3] - m.M[1][0] * x1 - m.M[1][1] * y1);
    if (node) node->SetMatrix2D(shifted);
    // The mask node lives in the shifted node's space, so placing it at (x1, y1) makes it cover
    // exactly the scrolled rectangle.
    if (scrollRect_->MaskNode) {
      Matrix2x4 at;
      at.SetIdentity();
      at.M[0][3] = float(x1);
      at.M[1][3] = float(y1);
      scrollRect_->MaskNode->SetMatrix2D(at);
    }
  } else if (detachedMatrix_) {
    // A detached mask's node holds its place relative to the owner, so the owner re-places it.
    // Without an owner, the placement is only marked changed.
    detachedMatrix_->Matrix = Widen(m);
    if (DisplayObject* owner = GetMaskOwner()) {
      owner->PlaceMaskNode();
    } else if (node) {
      node->GetWritableData(Render::Change_Placement);
    }
  } else if (node) {
    node->SetMatrix2D(m);
    PlaceMaskNode();
  }
  // Runs after every matrix change because a projection centre given in the object's own space
  // maps through the world matrix.
  UpdatePerspective();
}

// Uses the same shift as SetMatrix, done as m × T(-x1, -y1) so it also holds when the placement is
// 3D.
void DisplayObject::SetMatrix3D(const Matrix3x4& m) {
  TreeNode* node = GetRenderNode();
  if (scrollRect_) {
    scrollRect_->Matrix = m;
    scrollRect_->Is3D = true;
    Matrix3x4 shift;
    shift.SetIdentity();
    shift.M[0][3] = float(-scrollRect_->Rect[0]);
    shift.M[1][3] = float(-scrollRect_->Rect[1]);
    Matrix3x4 shifted;
    shifted.SetProduct(m, shift);
    if (node) node->SetMatrix3D(shifted);
    if (scrollRect_->MaskNode) {
      Matrix3x4 at;
      at.SetIdentity();
      at.M[0][3] = float(scrollRect_->Rect[0]);
      at.M[1][3] = float(scrollRect_->Rect[1]);
      scrollRect_->MaskNode->SetMatrix3D(at);
    }
  } else if (detachedMatrix_) {
    detachedMatrix_->Matrix = m;
    // Marking the stored matrix 3D makes PlaceMaskNode leave this mask's node alone from then on.
    detachedMatrix_->Is3D = true;
    if (node) node->GetWritableData(Render::Change_Placement);
  } else if (node) {
    node->SetMatrix3D(m);
  }
  UpdatePerspective();
}

// Parents are applied outermost last. The walk stops after kMaxWalk steps, so a cyclic or very
// deep chain still ends.
void DisplayObject::GetWorldMatrix(Matrix2x4* out) const {
  *out = GetMatrix();
  int steps = 0;
  for (const DisplayObject* p = parent_; p && steps < kMaxWalk; p = p->parent_, ++steps) out->Append(p->GetMatrix());
}

Render::Cxform DisplayObject::GetCxform() const {
  if (const TreeNodeData* data = DataOf(renderNode_)) return data->Cx;
  return Render::Cxform();
}

void DisplayObject::SetCxform(const Render::Cxform& cx) {
  TreeNode* node = GetRenderNode();
  if (!node) return;
  // If the node gives no writable data, the colour transform is left as it was.
  if (auto* data = static_cast<TreeNodeData*>(node->GetWritableData(Render::Change_Cxform))) data->Cx = cx;
}

const Render::FilterSet* DisplayObject::GetFilters() const {
  const TreeNodeData* data = DataOf(renderNode_);
  return data ? reinterpret_cast<const Render::FilterSet*>(data->GetStateValue(Render::State_Filters)) : nullptr;
}

void DisplayObject::SetFilters(const Render::FilterSet* filters) { ApplyFilters(filters); }

// When both the new and the current filter sets are null, the node is not touched.
void DisplayObject::ApplyFilters(const Render::FilterSet* filters) {
  TreeNode* node = GetRenderNode();
  if (node && (filters || GetFilters())) node->SetFilters(filters);
}

// ---------------------------------------------------------------------------------------------
// Masks

bool DisplayObject::WouldMaskLoop(const DisplayObject* mask) const {
  // A null mask never loops. The first walk checks this object's own ancestor chain.
  if (!mask) return false;
  // The mask may not be this object or an ancestor: the node would hold itself.
  int steps = 0;
  for (const DisplayObject* p = this; p && steps < kMaxWalk; p = p->parent_, ++steps) {
    if (p == mask) return true;
  }
  // Nor may the mask be masked, through its own masks and their ancestors, by this object.
  const DisplayObject* m = mask;
  // Follows the mask's chain of masks. A chain that reaches kMaxWalk is also reported as a loop,
  // because of the return below.
  for (steps = 0; m && steps < kMaxWalk; ++steps) {
    const DisplayObject* next = m->GetMask();
    if (!next) break;
    if (next == this) return true;
    m = next;
  }
  return steps >= kMaxWalk;
}

// The order matters here. A mask of this object is released first, then this object's role as
// someone else's mask, then the new mask's old owner and the new mask's own mask. Only after that
// is the mask's node detached and attached. A script mask and a scroll rectangle exclude each
// other.
void DisplayObject::SetMask(DisplayObject* mask, bool clip) {
  (void)clip;
  TreeNode* node = GetRenderNode();
  if (mask == this) mask = nullptr;
  if (mask && scrollRect_) SetScrollRect(nullptr);
  // A mask of its own: it goes back into its place.
  if (maskLink_ && !(flags2_ & Flag2_UsedAsMask)) {
    DisplayObject* old = maskLink_;
    // Setting the same mask again returns before anything is undone.
    if (old == mask) return;
    maskLink_ = nullptr;
    old->maskLink_ = nullptr;
    old->flags2_ &= uint16_t(~Flag2_UsedAsMask);
    if (node) node->SetMask(nullptr);
    old->RestoreDetachedRenderNode(true);
    // Releases the reference taken when the link was made.
    old->Release();
    if (MovieImpl* movie = GetMovieImpl()) movie->CountScriptMask(false);
  } else if (flags2_ & Flag2_UsedAsMask) {
    // This object masks another: that one drops it first.
    if (DisplayObject* owner = maskLink_) owner->SetMask(nullptr, true);
  }
  if (!mask || WouldMaskLoop(mask)) return;
  if (DisplayObject* owner = mask->GetMaskOwner()) owner->SetMask(nullptr, true);
  // A mask cannot keep a mask of its own, so it is cleared here.
  if (mask->maskLink_) mask->SetMask(nullptr, true);
  // The mask's node leaves its container and becomes this node's mask.
  TreeNode* maskNode = mask->GetRenderNode();
  // If the mask's node is this node or one of its ancestors, the node would end up holding itself.
  if (!node || !maskNode || maskNode->IsSelfOrAncestor(node)) return;
  if (!(mask->flags_ & Flag_Detached)) {
    if (!mask->detachedMatrix_) {
      void* block = GlobalHeap->Alloc(sizeof(DetachedMatrix));
      if (!block) return;
      mask->detachedMatrix_ = new (block) DetachedMatrix;
    }
    // The placement is saved before removal so that GetMatrix keeps answering the mask's own place
    // while it is detached.
    mask->detachedMatrix_->Matrix = DataOf(maskNode)->Placement;
    mask->detachedMatrix_->Is3D = DataOf(maskNode)->Is3D();
    if (DisplayObjContainer* parent = ListingParent(mask)) {
      const int64_t index = parent->GetDisplayList().FindDisplayIndex(mask);
      if (index >= 0) parent->GetDisplayList().RemoveFromRenderTree(parent, size_t(index));
    } else if (TreeNode* holder = maskNode->GetParent()) {
      if (const Render::TreeContainer* children = Render::TreeContainer::Of(holder)) {
        for (size_t i = 0; i < children->Children.GetCount(); ++i) {
          if (children->Children.Get(i) == maskNode) {
            Render::TreeContainer::Remove(holder, i, 1);
            break;
          }
        }
      }
    }
    mask->flags_ |= Flag_Detached;
  }
  // If the node refuses the mask, the mask's node goes back to its matrix and its display-list
  // slot.
  if (!node->SetMask(maskNode)) {
    mask->RestoreDetachedRenderNode(true);
    return;
  }
  // The owner holds a reference on its mask until the link is undone.
  mask->AddRef();
  maskLink_ = mask;
  mask->maskLink_ = this;
  mask->flags2_ |= Flag2_UsedAsMask;
  if (MovieImpl* movie = GetMovieImpl()) movie->CountScriptMask(true);
  PlaceMaskNode();
}

// The render tree draws a mask node in the space of the node it masks, while a script's mask
// keeps its own place under its own parent: its node gets the one relative to the other.
void DisplayObject::PlaceMaskNode() {
  // Mask nodes with a 3D detached matrix are skipped; only 2D placements are reworked.
  DisplayObject* mask = GetMask();
  if (!mask || !mask->renderNode_ || !mask->detachedMatrix_ || mask->detachedMatrix_->Is3D) return;
  Matrix2x4 maskWorld, ownerWorld, toOwner;
  mask->GetWorldMatrix(&maskWorld);
  GetWorldMatrix(&ownerWorld);
  toOwner.SetInverse(ownerWorld);
  // The result is the mask's world matrix followed by the inverse of the owner's. For example, a
  // mask at world (50, 0) under an owner at world (20, 0) gets node translation (30, 0).
  maskWorld.Append(toOwner);
  // Placed again at every capture: an unchanged place leaves the node unchanged.
  const TreeNodeData* data = DataOf(mask->renderNode_);
  if (data && !data->Is3D() && data->GetMatrix2D() == maskWorld) return;
  mask->renderNode_->SetMatrix2D(maskWorld);
}

void DisplayObject::RestoreDetachedRenderNode(bool reinsert) {
  if (!(flags_ & Flag_Detached)) return;
  flags_ &= uint16_t(~Flag_Detached);
  // The node gets back the placement saved when it was detached, in the same dimension.
  if (renderNode_ && detachedMatrix_) {
    if (detachedMatrix_->Is3D) {
      renderNode_->SetMatrix3D(detachedMatrix_->Matrix);
    } else {
      renderNode_->SetMatrix2D(Rows2D(detachedMatrix_->Matrix));
    }
  }
  if (detachedMatrix_) {
    GlobalHeap->Free(detachedMatrix_);
    detachedMatrix_ = nullptr;
  }
  if (!reinsert) return;
  // Reinsertion happens only under a container parent, at the object's current display-list index.
  // A missing index leaves the node out of the tree.
  if (DisplayObjContainer* parent = ListingParent(this)) {
    const int64_t index = parent->GetDisplayList().FindDisplayIndex(this);
    if (index >= 0) parent->GetDisplayList().InsertIntoRenderTree(parent, size_t(index));
  }
}

// ---------------------------------------------------------------------------------------------
// Scroll rectangles

void DisplayObject::SetScrollRect(const double* rect) {
  // A script mask is dropped first, since the rectangle uses the node's mask slot.
  if (maskLink_ && !(flags2_ & Flag2_UsedAsMask)) SetMask(nullptr, false);
  // An object detached as someone's mask gets no scroll rectangle.
  if (flags_ & Flag_Detached) return;
  TreeNode* node = GetRenderNode();
  if (!node) return;
  // The node is first unmasked and returned to its unshifted matrix. A null rect then frees the
  // block and its mask node; otherwise the block is reused.
  if (scrollRect_) {
    node->SetMask(nullptr);
    ScrollRectData* old = scrollRect_;
    scrollRect_ = nullptr;
    if (old->Is3D) {
      node->SetMatrix3D(old->Matrix);
    } else {
      node->SetMatrix2D(Rows2D(old->Matrix));
    }
    if (!rect) {
      if (old->MaskNode) old->MaskNode->Release();
      GlobalHeap->Free(old);
      return;
    }
    scrollRect_ = old;
  }
  if (!rect) return;
  if (!scrollRect_) {
    void* block = GlobalHeap->Alloc(sizeof(ScrollRectData));
    if (!block) return;
    scrollRect_ = new (block) ScrollRectData{{0, 0, 0, 0}, nullptr, {}, false};
  }
  // rect holds two corners: x1, y1, x2, y2. For example, {10, 5, 110, 55} gives a 100 x 50 mask.
  for (int i = 0; i < 4; ++i) scrollRect_->Rect[i] = rect[i];
  // The placement captured here is already unshifted, because an earlier rectangle was undone
  // above.
  scrollRect_->Matrix = DataOf(node)->Placement;
  scrollRect_->Is3D = DataOf(node)->Is3D();
  // The mask: a filled w x h rectangle, placed at the rectangle's corner in the object's space.
  if (!scrollRect_->MaskNode) {
    MovieImpl* movie = GetMovieImpl();
    if (movie && movie->GetRenderContext()) scrollRect_->MaskNode = movie->GetRenderContext()->CreateShapeNode();
  }
  // If the shape cannot be filled, the mask node is dropped; the content is still shifted but is
  // not clipped.
  if (scrollRect_->MaskNode && !FillScrollMask(scrollRect_->MaskNode, float(rect[2] - rect[0]), float(rect[3] - rect[1]))) {
    scrollRect_->MaskNode->Release();
    scrollRect_->MaskNode = nullptr;
  }
  if (scrollRect_->Is3D) {
    SetMatrix3D(scrollRect_->Matrix);
  } else {
    // The qualified call runs this class's SetMatrix, which stores the matrix and applies the
    // shift and the mask placement.
    DisplayObject::SetMatrix(Rows2D(scrollRect_->Matrix));  // the node's own matrix, as it was
  }
  if (scrollRect_->MaskNode) node->SetMask(scrollRect_->MaskNode);
}

// ---------------------------------------------------------------------------------------------
// Alpha, 3D, renderer hints

double DisplayObject::GetAlpha() const {
  const TreeNodeData* data = DataOf(renderNode_);
  // The alpha multiplier is reported as a percentage, so 0.5 reads back as 50. An object with no
  // node reads 100.
  return data ? double(data->Cx.M[Render::Cxform::Mult][3]) * 100.0 : 100.0;
}

void DisplayObject::SetAlpha(double percent) {
  // This is a NaN test: NaN is the only value not equal to itself, and NaN leaves alpha unchanged.
  if (percent != percent) return;
  Render::Cxform cx = GetCxform();
  cx.M[Render::Cxform::Mult][3] = float(percent / 100.0);
  SetCxform(cx);
  SetTimelineControlled(false);
}

// A parentless object gets identity. The loop stops before the topmost ancestor, so that
// ancestor's matrix is never included: for a box under a parent under the root, only box × parent
// is used.
void DisplayObject::GetLevelMatrix(Matrix2x4* out) const {
  out->SetIdentity();
  if (!parent_) return;
  *out = GetMatrix();
  int steps = 0;
  for (const DisplayObject* p = parent_; p->parent_ && steps < kMaxWalk; p = p->parent_, ++steps) {
    out->Append(p->GetMatrix());
  }
}

bool DisplayObject::Is3DInHierarchy(bool inherit) const {
  if (Is3D()) return true;
  int steps = 0;
  // Without inherit, only the object itself is checked.
  for (const DisplayObject* p = parent_; inherit && p && steps < kMaxWalk; p = p->parent_, ++steps) {
    if (p->Is3D()) return true;
  }
  return false;
}

bool DisplayObject::Has3DBelow() const {
  const TreeNodeData* data = DataOf(renderNode_);
  return data && (data->Flags & TreeNodeData::Flag_3DBelow);
}

void DisplayObject::Reset3D(bool withParents) {
  if (withParents) {
    int steps = 0;
    for (DisplayObject* p = parent_; p && steps < kMaxWalk; p = p->parent_, ++steps) {
      // Each 3D ancestor node is flattened to the first two rows of its placement, losing z, the
      // rotations about x and y, and perspective.
      if (p->renderNode_ && DataOf(p->renderNode_)->Is3D()) p->renderNode_->SetMatrix2D(Rows2D(p->GetMatrix3D()));
    }
  }
  if (renderNode_ && DataOf(renderNode_)->Is3D()) renderNode_->SetMatrix2D(Rows2D(GetMatrix3D()));
  UpdatePerspective();
}

void DisplayObject::Clear3D() {
  // The stored matrices are reset through SetMatrix, so the scroll shift or the mask's
  // re-placement is applied again to the identity.
  if (renderNode_) renderNode_->ClearMatrix();
  if (detachedMatrix_) detachedMatrix_->Is3D = false;
  if (scrollRect_ || detachedMatrix_) {
    Matrix2x4 identity;
    identity.SetIdentity();
    SetMatrix(identity);
  }
  // The recorded geometry is reset along with the matrix, so the getters no longer report the old
  // values.
  SetGeomData(GeomData());
  UpdatePerspective();
}

void DisplayObject::SetProjectionMatrix3D(const Render::Matrix4x4& m) {
  if (TreeNode* node = GetRenderNode()) node->SetProjectionMatrix(m);
}

void DisplayObject::ClearProjectionMatrix3D() {
  if (TreeNode* node = GetRenderNode()) node->ClearProjectionMatrix();
}

void DisplayObject::ClearViewMatrix3D() {
  if (TreeNode* node = GetRenderNode()) node->ClearViewMatrix();
}

void DisplayObject::SetRendererString(const char* text) {
  if (TreeNode* node = GetRenderNode()) node->SetInfoString(text);
}

const char* DisplayObject::GetRendererString() const { return renderNode_ ? renderNode_->GetInfoString() : nullptr; }

void DisplayObject::SetRendererFloat(float value) {
  if (TreeNode* node = GetRenderNode()) node->SetInfoFloat(value);
}

float DisplayObject::GetRendererFloat() const { return renderNode_ ? renderNode_->GetInfoFloat() : 0.0f; }

void DisplayObject::DisableBatching(bool disable) {
  if (TreeNode* node = GetRenderNode()) node->SetInfoInt(disable ? 1 : 0);
}

bool DisplayObject::IsBatchingDisabled() const { return renderNode_ && renderNode_->GetInfoByte() != 0; }

// The wrapper takes the node's place and its placement, colour transform, visibility, blend mode,
// mask and filters. The inner node is reset to identity and defaults and becomes the wrapper's
// only child added here. Null is returned if there is no node, movie, context or wrapper.
TreeNode* DisplayObject::WrapRenderNodeInContainer() {
  TreeNode* node = GetRenderNode();
  MovieImpl* movie = GetMovieImpl();
  if (!node || !movie || !movie->GetRenderContext()) return nullptr;
  TreeNode* wrapper = movie->GetRenderContext()->CreateContainerNode();
  if (!wrapper) return nullptr;
  const TreeNodeData* data = DataOf(node);
  // The old node's place: its container's child list, or the mask slot of the node it masks.
  if (TreeNode* holder = node->GetParent()) {
    // A node that is a mask sits in its holder's mask slot rather than a child list.
    if (data->Flags & TreeNodeData::Flag_IsMask) {
      holder->SetMask(wrapper);
    } else if (const Render::TreeContainer* children = Render::TreeContainer::Of(holder)) {
      for (size_t i = 0; i < children->Children.GetCount(); ++i) {
        if (children->Children.Get(i) != node) continue;
        // The extra reference keeps the node alive between its removal and its later append to the
        // wrapper.
        node->AddRef();
        Render::TreeContainer::Remove(holder, i, 1);
        Render::TreeContainer::Insert(holder, i, wrapper);
        node->Release();
        break;
      }
    }
  }
  Matrix3x4 identity3;
  identity3.SetIdentity();
  if (data->Is3D()) {
    wrapper->SetMatrix3D(data->Placement);
    node->SetMatrix3D(identity3);
  } else {
    wrapper->SetMatrix2D(data->GetMatrix2D());
    node->SetMatrix2D(Rows2D(identity3));
  }
  const Render::Cxform cx = data->Cx;
  if (auto* w = static_cast<TreeNodeData*>(wrapper->GetWritableData(Render::Change_Cxform))) w->Cx = cx;
  if (auto* w = static_cast<TreeNodeData*>(node->GetWritableData(Render::Change_Cxform))) w->Cx = Render::Cxform();
  wrapper->SetVisible(DataOf(node)->IsVisible());
  node->SetVisible(true);
  const uintptr_t blend = DataOf(node)->GetStateValue(Render::State_BlendMode);
  wrapper->SetBlendMode(uint32_t(blend));
  node->SetBlendMode(0);
  // The mask is held across the move so that clearing it from the node does not drop its last
  // reference.
  if (auto* mask = reinterpret_cast<TreeNode*>(DataOf(node)->GetStateValue(Render::State_Mask))) {
    mask->AddRef();
    node->SetMask(nullptr);
    wrapper->SetMask(mask);
    mask->Release();
  }
  // The filters act on the wrapper's whole content (the object's, and what is added beside it).
  if (const auto* filters = reinterpret_cast<const Render::FilterSet*>(DataOf(node)->GetStateValue(Render::State_Filters))) {
    wrapper->SetFilters(filters);
    node->SetFilters(nullptr);
  }
  Render::AppendChildNode(wrapper, node);
  // The object's reference on the old node is dropped, and it now refers to the wrapper.
  renderNode_->Release();
  renderNode_ = wrapper;
  return wrapper;
}

}  // namespace Calyxa::Orl
