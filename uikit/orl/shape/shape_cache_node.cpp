#include "uikit/orl/shape/shape_cache_node.h"

#include "uikit/orl/shape/shape_mesh_key.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/owner_list.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/image/gradient_image.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_key.h"
#include "uikit/render/mesh/mesh_key_manager.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/scale9_grid.h"
#include "uikit/render/mesh/vertex_format.h"

#include <atomic>
#include <cmath>

namespace Calyxa::Orl {

namespace {

// Ancestors walked for a scale-9 grid at most: a tree shaped by a movie may be deep, and a
// grid that far up is not worth the walk.
constexpr int kMaxGridWalk = 1024;

std::atomic<bool> gPlainLayerMeshes{true};

}  // namespace

void SetPlainLayerMeshes(bool on) { gPlainLayerMeshes.store(on, std::memory_order_relaxed); }
bool GetPlainLayerMeshes() { return gPlainLayerMeshes.load(std::memory_order_relaxed); }

TreeCacheShapeLayer::TreeCacheShapeLayer(Render::TreeNode* node, uint16_t flags, const Render::RenderItemHandler* handler,
                                         uintptr_t data, uint32_t layer)
    : TreeCacheMeshNode(node, flags, handler, data), layer_(layer) {}

TreeCacheShapeLayer::~TreeCacheShapeLayer() {
  ReleaseMesh();
  Install(ShapeFillBinding(), nullptr);
}

Render::MeshBase* TreeCacheShapeLayer::GetMesh() const { return key_ ? key_->GetMesh() : nullptr; }

Render::ComplexMesh* TreeCacheShapeLayer::GetComplexMesh() const {
  Render::MeshBase* mesh = GetMesh();
  return mesh ? mesh->AsComplexMesh() : nullptr;
}

uint32_t TreeCacheShapeLayer::GetMeshFlags() const {
  const uint16_t flags = GetFlags();
  uint32_t mesh = (flags & 0x40) ? 2u : (flags & 0x0C) == 4 ? 1u : 0u;
  if (flags & Flag_InScissor) mesh |= MeshFlag_Scale9;
  return mesh;
}

ShapeMeshProvider* TreeCacheShapeLayer::GetProvider(float* ratio) const {
  const Render::TreeNodeData* data = GetData();
  if (!data || data->Type != Render::TreeNodeData::Type_Shape) return nullptr;
  const auto* shape = static_cast<const Render::TreeShape*>(data);
  if (ratio) *ratio = shape->Value;
  return dynamic_cast<ShapeMeshProvider*>(shape->Shape);
}

void TreeCacheShapeLayer::UpdateChanges(Render::HAL* hal, uint32_t changeBits) {
  TreeCacheMeshNode::UpdateChanges(hal, changeBits);
  if (!(changeBits & (Render::Change_Content | Render::Change_Value))) return;
  if ((changeBits & Render::Change_Content) && ReplaceWithShapeNode(hal)) return;
  if (changeBits & Render::Change_Content) {
    // Another provider: bound again at the next transform update.
    bound_ = false;
  } else if (ShapeMeshProvider* provider = GetProvider(); provider && provider->MorphGradientsDiffer()) {
    // The morph's gradient differs at the new ratio.
    Rekey(hal);
  }
  Queue(Update_Transform);
}

bool TreeCacheShapeLayer::ApplyEdgeAAMode(unsigned mode) {
  const bool changed = TreeCacheMeshNode::ApplyEdgeAAMode(mode);
  // The mesh flags follow the mode: the key and the binding change at the next transform update.
  if (changed) {
    bound_ = false;
    Queue(Update_Transform);
  }
  return changed;
}

bool TreeCacheShapeLayer::ApplyScissorFlag(uint16_t value) {
  const bool changed = TreeCacheMeshNode::ApplyScissorFlag(value);
  // Into or out of a scale-9 grid: another key, and an image layer is filled per piece.
  if (changed) {
    bound_ = false;
    Queue(Update_Transform);
  }
  return changed;
}

bool TreeCacheShapeLayer::IsStroke() const {
  ShapeMeshProvider* provider = GetProvider();
  return provider && layer_ < provider->LayerCount() && provider->GetLayer(layer_).LineStyle != 0;
}

bool TreeCacheShapeLayer::IsHintedStroke() const {
  ShapeMeshProvider* provider = GetProvider();
  if (!provider || layer_ >= provider->LayerCount()) return false;
  const ShapeLayerRecord& layer = provider->GetLayer(layer_);
  return layer.LineStyle != 0 && (layer.LineFlags & StrokeStyle::Flag_PixelHinting);
}

void TreeCacheShapeLayer::UpdateMatrixHandle(const Render::TransformState& state, Render::MatrixPool* pool,
                                             uint32_t passFlags) {
  if ((passFlags & Render::Pass_3DValid) || !IsHintedStroke()) {
    TreeCacheMeshNode::UpdateMatrixHandle(state, pool, passFlags);
    return;
  }
  Render::TransformState snapped = state;
  snapped.M2D.M[0][3] = std::round(snapped.M2D.M[0][3]);
  snapped.M2D.M[1][3] = std::round(snapped.M2D.M[1][3]);
  TreeCacheMeshNode::UpdateMatrixHandle(snapped, pool, passFlags);
}

Render::Matrix2x4 TreeCacheShapeLayer::ComputeProjectedMatrix(const Render::Matrix4x4& projection, const Render::RectF& bounds,
                                                              float width, float height, bool stroke,
                                                              float minDeterminant, float minStrokeScale) {
  Render::Matrix2x4 m;
  m.SetIdentity();
  if (bounds.x2 > bounds.x1 && bounds.y2 > bounds.y1) {
    float projected[8];
    projection.ProjectToViewport(projected, bounds, width, height);
    const float corners[6] = {bounds.x1, bounds.y1, bounds.x2, bounds.y1, bounds.x2, bounds.y2};
    m.SetTriangleMap(corners, projected);
  }
  const float det = m.M[0][0] * m.M[1][1] - m.M[0][1] * m.M[1][0];
  if (stroke || !(std::fabs(det) >= minDeterminant)) {
    // Seen edge-on the map would flatten the shape to nothing: tessellate at the scale of the
    // diagonal instead.
    constexpr float k = 0.70710677f;
    const float dx = (m.M[0][0] + m.M[0][1]) * k, dy = (m.M[1][0] + m.M[1][1]) * k;
    float s = std::sqrt(dx * dx + dy * dy);
    if (!(s == s)) s = 0;
    if (stroke && s < minStrokeScale) s = minStrokeScale;
    m.SetIdentity();
    m.M[0][0] = m.M[1][1] = s;
  }
  return m;
}

bool TreeCacheShapeLayer::FindScale9Record(const Render::Matrix2x4& matrix, Render::Scale9Data* out) const {
  Render::Matrix2x4 accumulated;
  accumulated.SetIdentity();
  const Render::TreeNode* previous = nullptr;
  int walked = 0;
  for (const Render::TreeCacheNode* n = this; n && walked < kMaxGridWalk; n = n->GetParent(), ++walked) {
    // A layer child stands for the same tree node as its TreeCacheShape.
    if (n != this && n->GetNode() == previous) continue;
    previous = n->GetNode();
    const Render::TreeNodeData* data = n->GetData();
    if (!data) return false;
    const auto* grid = Render::StateObject<Render::RectState>(data->GetStateValue(Render::State_ScissorRect));
    if (grid && !grid->Rect.IsEmpty()) {
      out->Grid = grid->Rect;
      const auto* unfiltered = Render::StateObject<Render::RectState>(data->GetStateValue(Render::State_UnfilteredBounds));
      out->Bounds = unfiltered ? unfiltered->Rect : data->Bounds;
      out->ChildToOwner = accumulated;
      out->Owner = data->GetMatrix2D();
      out->Third = matrix;
      return true;
    }
    Render::Matrix2x4 next;
    next.SetToProduct(accumulated, data->GetMatrix2D());
    accumulated = next;
  }
  return false;
}

uint32_t TreeCacheShapeLayer::UpdateOwnTransform(Render::HAL* hal, const Render::TreeNodeData* data,
                                                 Render::TransformState& state, uint32_t passFlags) {
  const uint32_t childFlags = TreeCacheMeshNode::UpdateOwnTransform(hal, data, state, passFlags);
  if (!hal || !data || data->Type != Render::TreeNodeData::Type_Shape) return childFlags;
  const auto* shape = static_cast<const Render::TreeShape*>(data);
  auto* provider = dynamic_cast<ShapeMeshProvider*>(shape->Shape);
  if (!provider) return childFlags;
  if (!bound_) RefreshBinding(hal);
  Render::Matrix2x4 matrix = state.M2D;
  if ((passFlags & Render::Pass_3DValid) && state.Projection && GetRoot()) {
    // Keyed by the 2D map the projection gives the shape's bounds on the viewport.
    Render::Matrix3x4 m3;
    state.GetMatrix3D(passFlags, &m3);
    Render::Matrix4x4 full;
    full.SetProduct(state.GetViewProjection(), m3);
    const Render::Viewport& view = GetRoot()->View;
    const Render::MeshTolerances& tol = hal->GetTolerances();
    matrix = ComputeProjectedMatrix(full, provider->GetIdentityBounds(), float(view.Width), float(view.Height), IsStroke(),
                                    tol.Reserved17, tol.Reserved18);
  } else if (!(passFlags & Render::Pass_2DValid) && (passFlags & Render::Pass_3DValid)) {
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 4; ++c) matrix.M[r][c] = state.M3D.M[r][c];
    }
  }
  if (AcquireMesh(hal, provider, matrix, shape->Value)) {
    if (shape->Value != 0 || IsPlainMesh()) UpdateFillMatrix(hal);
    // The list the node is batched into draws the new mesh; a node left without one leaves it.
    if (item_.Owner && GetMesh()) item_.Owner->UpdateItem(hal, &item_, shape->Value);
    else item_.SetOwner(hal, nullptr, 0);
  }
  return childFlags;
}

ShapeFillBinding TreeCacheShapeLayer::MakeFillBinding(Render::HAL* hal, ShapeMeshProvider* provider, float ratio,
                                                      Render::GradientImage** gradient) const {
  ShapeFillBinding binding;
  const uint32_t meshFlags = GetMeshFlags();
  if (!provider) return binding;
  if (provider->GetLayerStyleCount(layer_) > 1 || provider->IsImageLayer(layer_, meshFlags)) {
    binding.PerStyle = true;
    return binding;
  }
  Render::FillManager* fills = hal ? hal->GetFillManager() : nullptr;
  if (!fills) return binding;
  Render::FillData data;
  provider->GetFillData(&data, layer_, 0, meshFlags);
  // The fill a complex mesh of the layer would make for its one style, so that the layer draws
  // the same pixels on either path (ShapeMeshMergeFlags).
  Render::FillData none(Render::FillData::Kind_FillType);
  binding.Fill = fills->MakeMergedFill(ShapeMeshMergeFlags(meshFlags), Render::GetDefaultVertexFormat(), data, none, gradient, nullptr,
                                       hal->GetTextureManager(), ratio);
  return binding;
}

void TreeCacheShapeLayer::Install(const ShapeFillBinding& binding, Render::GradientImage* gradient) {
  // The new binding's references are the caller's, handed over.
  if (binding_.Fill) binding_.Fill->Release();
  binding_ = binding;
  if (gradient_) gradient_->Release();
  gradient_ = gradient;
}

uintptr_t TreeCacheShapeLayer::RefreshBinding(Render::HAL* hal) {
  float ratio = 0;
  ShapeMeshProvider* provider = GetProvider(&ratio);
  Render::GradientImage* gradient = nullptr;
  const ShapeFillBinding binding = MakeFillBinding(hal, provider, ratio, &gradient);
  if (!bound_ || binding != binding_) {
    const bool rebind = bound_;
    Install(binding, gradient);
    bound_ = true;
    if (rebind) {
      item_.SetOwner(hal, nullptr, 0);
      ReleaseMesh();
      if (GetRoot() && GetParent()) QueueParent(Update_DrawChain | Update_Placement);
    }
  } else {
    if (binding.Fill) binding.Fill->Release();
    if (gradient) gradient->Release();
    if (GetMesh()) UpdateFillMatrix(hal);
  }
  return binding_.PerStyle ? reinterpret_cast<uintptr_t>(static_cast<Render::MeshProvider*>(provider))
                           : reinterpret_cast<uintptr_t>(binding_.Fill);
}

void TreeCacheShapeLayer::Rekey(Render::HAL* hal) {
  // The list the node is batched into was made for its old fill: it leaves it.
  item_.SetOwner(hal, nullptr, 0);
  float ratio = 0;
  ShapeMeshProvider* provider = GetProvider(&ratio);
  Render::GradientImage* gradient = nullptr;
  Install(MakeFillBinding(hal, provider, ratio, &gradient), gradient);
  bound_ = hal != nullptr;
  ReleaseMesh();
  if (GetRoot() && GetParent()) QueueParent(Update_DrawChain | Update_Placement);
}

void TreeCacheShapeLayer::UpdateFillMatrix(Render::HAL* hal) {
  Render::MeshBase* mesh = GetMesh();
  ShapeMeshProvider* provider = GetProvider();
  if (binding_.PerStyle || !binding_.Fill || !binding_.Fill->GetTexture(0) || !mesh || !provider || handle_.IsNull()) return;
  Render::Matrix2x4 m;
  m.SetIdentity();
  provider->GetFillMatrix(hal, mesh, &m, layer_, 0, GetMeshFlags());
  handle_.SetTextureMatrix(m, 0);
}

void TreeCacheShapeLayer::ReleaseMesh() {
  if (key_) key_->Release();
  key_ = nullptr;
}

bool TreeCacheShapeLayer::AcquireMesh(Render::HAL* hal, ShapeMeshProvider* provider, const Render::Matrix2x4& matrix,
                                      float ratio) {
  if (layer_ >= provider->LayerCount()) {
    // A new shape without this layer: the old shape's mesh is not drawn for it.
    const bool had = key_ != nullptr;
    ReleaseMesh();
    return had;
  }
  uint32_t meshFlags = GetMeshFlags();
  Render::Scale9Data record;
  const bool scale9 = (meshFlags & MeshFlag_Scale9) && FindScale9Record(matrix, &record);
  if (!scale9) meshFlags &= ~uint32_t(MeshFlag_Scale9);
  const ShapeMeshKeyData key = scale9 ? ComputeScale9MeshKey(*provider, record, ratio, meshFlags)
                                      : ComputeShapeMeshKey(*provider, layer_, matrix, ratio, meshFlags);
  const Render::MeshTolerances& tolerances = hal->GetTolerances();
  if (key_ && key_->Match(layer_, key.Flags, key.Values, tolerances)) return false;
  Render::MeshKeyManager* keys = hal->GetMeshKeyManager();
  if (!keys) return false;
  Render::MeshKey* found = keys->CreateMatchingKey(provider, layer_, key.Flags, key.Values, tolerances);
  if (!found) return false;
  if (!found->GetMesh()) {
    // A new key: its mesh is made from the provider (through the key set) when first drawn. A
    // layer drawn with one fill gets a plain mesh, which the item's primitive draws with that
    // fill; others get a complex mesh with a fill per style.
    Render::MeshBase* mesh = nullptr;
    if (DrawsPlainMesh()) mesh = Render::Mesh::Create(found->GetKeySet(), matrix, ratio, layer_, meshFlags);
    else mesh = Render::ComplexMesh::Create(found->GetKeySet(), hal->GetFillManager(), matrix, ratio, layer_, meshFlags);
    if (mesh && scale9 && !mesh->SetScale9(record)) {
      mesh->Release();
      mesh = nullptr;
    }
    if (!mesh) {
      found->Release();
      return false;
    }
    found->SetMesh(mesh);
  }
  if (found == key_) {
    found->Release();
    return false;
  }
  if (key_) key_->Release();
  key_ = found;
  SelectItemHandler(hal);
  return true;
}

bool TreeCacheShapeLayer::DrawsPlainMesh() const {
  // The plain mesh is written in the fill's vertex format, which must be the shape vertices'.
  const Render::VertexFormat* format = binding_.Fill ? binding_.Fill->GetFormat() : nullptr;
  const Render::VertexFormat* shape = Render::GetDefaultVertexFormat();
  return GetPlainLayerMeshes() && !binding_.PerStyle && format && format->Size == shape->Size && format->Equals(*shape);
}

bool TreeCacheShapeLayer::IsPlainMesh() const {
  Render::MeshBase* mesh = GetMesh();
  return mesh && mesh->AsMesh();
}

void TreeCacheShapeLayer::SelectItemHandler(Render::HAL* hal) {
  // The item follows the kind of mesh the node draws; another handler leaves the list made for
  // the other kind.
  const Render::RenderItemHandler* handler = IsPlainMesh() ? &Render::RenderItemHandler::Shape : &Render::RenderItemHandler::ComplexShape;
  if (item_.Handler == handler) return;
  item_.SetOwner(hal, nullptr, 0);
  item_.Set(handler, item_.Data);
}

bool TreeCacheShapeLayer::ReplaceWithShapeNode(Render::HAL* hal) {
  Render::TreeNode* node = GetNode();
  Render::TreeCacheNode* parent = GetParent();
  const Render::TreeNodeData* data = GetData();
  ShapeMeshProvider* provider = GetProvider();
  // Layer children of a TreeCacheShape follow their container.
  if (!node || !data || !provider || provider->LayerCount() <= 1 || Render::CacheNodeOf(node) != this) return false;
  if (!parent) {
    // Out of the tree: the several-layer node waits in the node's cache word and makes its
    // layer nodes when the node is inserted again.
    auto* shape = Render::NewTreeCacheObject<TreeCacheShape>(this, node, uint16_t(GetFlags() & (Flag_Visible | Flag_EdgeAAMask)));
    if (!shape) return false;
    node->SetRenderCache(reinterpret_cast<uintptr_t>(static_cast<Render::TreeCacheNode*>(shape)));
    shape->Retire(this);
    return true;
  }
  Render::TreeCacheNode* previous = GetPrevSibling();
  const uint16_t depth = GetDepth();
  Detach(hal);
  node->SetRenderCache(0);
  Render::TreeCacheNode* made = data->GetCacheNode(hal, parent, previous, node, depth);
  auto* shape = dynamic_cast<TreeCacheShape*>(made);
  if (!shape) {
    // No memory for the new node: this one goes back to its place and draws what it can.
    if (made) {
      made->Detach(hal);
      delete made;
    }
    node->SetRenderCache(reinterpret_cast<uintptr_t>(static_cast<Render::TreeCacheNode*>(this)));
    Insert(hal, parent, previous, data, depth);
    Queue(Update_Transform);
    return false;
  }
  shape->Retire(this);
  shape->Queue(Update_DrawChain | Update_Transform);
  parent->Queue(Update_DrawChain);
  return true;
}

Render::Mesh* TreeCacheShapeLayer::GetItemMesh(Render::HAL* hal, float value) {
  // The node's own ratio keys the mesh; a caller's value changes nothing here.
  (void)value;
  float ratio = 0;
  ShapeMeshProvider* provider = GetProvider(&ratio);
  if (hal && provider && GetRoot() && !GetMesh() && !handle_.IsNull()) {
    if (AcquireMesh(hal, provider, handle_.GetMatrix2D(), ratio)) UpdateFillMatrix(hal);
  }
  if (hal && GetMesh() && IsPlainMesh()) {
    // A new handle (the node's first, or one made for another matrix kind) has no texture
    // matrix yet.
    UpdateFillMatrix(hal);
  }
  Render::MeshBase* mesh = GetMesh();
  return mesh ? mesh->AsMesh() : nullptr;
}

TreeCacheShape::~TreeCacheShape() {
  // Each layer node unlinks itself as it goes.
  while (Render::TreeCacheNode* child = GetFirstChild()) delete child;
  delete retired_;
}

void TreeCacheShape::Retire(Render::TreeCacheNode* replaced) {
  if (replaced == retired_) return;
  delete retired_;
  retired_ = replaced;
}

uint32_t TreeCacheShape::UpdateOwnTransform(Render::HAL* hal, const Render::TreeNodeData* data, Render::TransformState& state,
                                            uint32_t passFlags) {
  // A mask given in the same change as the new shape went to the node replaced: it comes here.
  if (retired_ && retired_->GetMask() && data) RefreshMask(hal, data);
  return TreeCacheContainer::UpdateOwnTransform(hal, data, state, passFlags);
}

void TreeCacheShape::UpdateInsert(Render::HAL* hal, const Render::TreeNodeData* data, uint16_t depth) {
  TreeCacheContainer::UpdateInsert(hal, data, depth);
  if (!GetFirstChild()) {
    MakeLayerNodes(hal, data, depth);
    return;
  }
  // Back in a tree (or at another depth): the layer nodes take the depth and the root again,
  // which leaving the tree took from them.
  Render::TreeCacheNode* previous = nullptr;
  for (Render::TreeCacheNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
    child->Insert(hal, this, previous, data, depth, true);
    child->Queue(Update_Transform);
    previous = child;
  }
}

void TreeCacheShape::MakeLayerNodes(Render::HAL* hal, const Render::TreeNodeData* data, uint16_t depth) {
  if (!data || data->Type != Render::TreeNodeData::Type_Shape) return;
  const auto* shape = static_cast<const Render::TreeShape*>(data);
  auto* provider = dynamic_cast<ShapeMeshProvider*>(shape->Shape);
  if (!provider) return;
  Render::TreeCacheNode* previous = nullptr;
  const uint16_t childFlags = uint16_t((GetFlags() & Flag_EdgeAAMask) | Flag_Visible);
  for (uint32_t layer = 0; layer < provider->LayerCount(); ++layer) {
    auto* child = Render::NewTreeCacheObject<TreeCacheShapeLayer>(this, GetNode(), childFlags, &Render::RenderItemHandler::ComplexShape,
                                                                  reinterpret_cast<uintptr_t>(shape->Shape), layer);
    if (!child) break;
    // The layers are children even when the shape is a mask.
    child->Insert(hal, this, previous, data, depth, true);
    previous = child;
  }
}

void TreeCacheShape::UpdateChanges(Render::HAL* hal, uint32_t changeBits) {
  TreeCacheContainer::UpdateChanges(hal, changeBits);
  if (changeBits & Render::Change_Content) {
    const uint16_t depth = GetFirstChild() ? GetFirstChild()->GetDepth() : GetDepth();
    while (Render::TreeCacheNode* child = GetFirstChild()) delete child;
    if (GetRoot()) MakeLayerNodes(hal, GetData(), depth);
    Queue(Update_DrawChain | Update_Transform);
  } else if (changeBits & Render::Change_Value) {
    for (Render::TreeCacheNode* c = GetFirstChild(); c; c = c->GetNextSibling()) c->UpdateChanges(hal, changeBits);
  }
}

Render::TreeCacheNode* MakeShapeCacheNode(const Render::TreeShape* data, Render::TreeCacheNode* parent,
                                          Render::TreeNode* node, uint16_t flags) {
  auto* provider = dynamic_cast<ShapeMeshProvider*>(data->Shape);
  if (!provider || provider->LayerCount() == 0) return nullptr;
  if (provider->LayerCount() > 1) return Render::NewTreeCacheObject<TreeCacheShape>(parent, node, flags);
  return Render::NewTreeCacheObject<TreeCacheShapeLayer>(parent, node, flags, &Render::RenderItemHandler::ComplexShape,
                                                         reinterpret_cast<uintptr_t>(data->Shape), 0u);
}

}  // namespace Calyxa::Orl
