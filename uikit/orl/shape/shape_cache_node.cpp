#include "uikit/orl/shape/shape_cache_node.h"

#include "uikit/orl/shape/shape_mesh_key.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_key.h"
#include "uikit/render/mesh/mesh_key_manager.h"

#include <cmath>

namespace Calyxa::Orl {

TreeCacheShapeLayer::TreeCacheShapeLayer(Render::TreeNode* node, uint16_t flags, const Render::RenderItemHandler* handler,
                                         uintptr_t data, uint32_t layer)
    : TreeCacheMeshNode(node, flags, handler, data), layer_(layer) {}

TreeCacheShapeLayer::~TreeCacheShapeLayer() {
  if (key_) key_->Release();
}

Render::MeshBase* TreeCacheShapeLayer::GetMesh() const { return key_ ? key_->GetMesh() : nullptr; }

Render::ComplexMesh* TreeCacheShapeLayer::GetComplexMesh() const { return dynamic_cast<Render::ComplexMesh*>(GetMesh()); }

uint32_t TreeCacheShapeLayer::GetMeshFlags() const {
  const uint16_t flags = GetFlags();
  if (flags & 0x40) return 2;
  return (flags & 0x0C) == 4 ? 1 : 0;
}

void TreeCacheShapeLayer::UpdateChanges(Render::HAL* hal, uint32_t changeBits) {
  TreeCacheMeshNode::UpdateChanges(hal, changeBits);
  if (changeBits & (Render::Change_Content | Render::Change_Value)) Queue(Update_Transform);
}

bool TreeCacheShapeLayer::IsHintedStroke() const {
  const Render::TreeNodeData* data = GetData();
  if (!data || data->Type != Render::TreeNodeData::Type_Shape) return false;
  auto* provider = dynamic_cast<ShapeMeshProvider*>(static_cast<const Render::TreeShape*>(data)->Shape);
  if (!provider || layer_ >= provider->LayerCount() || provider->GetLayer(layer_).LineStyle == 0) return false;
  StrokeStyle line;
  return provider->GetLineStyleAt(provider->GetLayer(layer_).LineStyle, &line, 0) &&
         (line.Flags & StrokeStyle::Flag_PixelHinting);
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

uint32_t TreeCacheShapeLayer::UpdateOwnTransform(Render::HAL* hal, const Render::TreeNodeData* data,
                                                 Render::TransformState& state, uint32_t passFlags) {
  const uint32_t childFlags = TreeCacheMeshNode::UpdateOwnTransform(hal, data, state, passFlags);
  if (hal && data && data->Type == Render::TreeNodeData::Type_Shape) {
    const auto* shape = static_cast<const Render::TreeShape*>(data);
    if (auto* provider = dynamic_cast<ShapeMeshProvider*>(shape->Shape)) AcquireMesh(hal, provider, state.M2D, shape->Value);
  }
  return childFlags;
}

bool TreeCacheShapeLayer::AcquireMesh(Render::HAL* hal, ShapeMeshProvider* provider, const Render::Matrix2x4& matrix,
                                      float ratio) {
  if (layer_ >= provider->LayerCount()) return false;
  const uint32_t meshFlags = GetMeshFlags();
  const ShapeMeshKeyData key = ComputeShapeMeshKey(*provider, layer_, matrix, ratio, meshFlags);
  const Render::MeshTolerances& tolerances = hal->GetTolerances();
  if (key_ && key_->Match(layer_, key.Flags, key.Values, tolerances)) return false;
  Render::MeshKeyManager* keys = hal->GetMeshKeyManager();
  if (!keys) return false;
  Render::MeshKey* found = keys->CreateMatchingKey(provider, layer_, key.Flags, key.Values, tolerances);
  if (!found) return false;
  if (!found->GetMesh()) {
    // A new key: its mesh is made from the provider (through the key set) when first drawn.
    Render::ComplexMesh* mesh =
        Render::ComplexMesh::Create(found->GetKeySet(), hal->GetFillManager(), matrix, ratio, layer_, meshFlags);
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
  return true;
}

TreeCacheShape::~TreeCacheShape() {
  // Each layer node unlinks itself as it goes.
  while (Render::TreeCacheNode* child = GetFirstChild()) delete child;
}

void TreeCacheShape::UpdateInsert(Render::HAL* hal, const Render::TreeNodeData* data, uint16_t depth) {
  TreeCacheContainer::UpdateInsert(hal, data, depth);
  if (GetFirstChild() || !data || data->Type != Render::TreeNodeData::Type_Shape) return;
  const auto* shape = static_cast<const Render::TreeShape*>(data);
  auto* provider = dynamic_cast<ShapeMeshProvider*>(shape->Shape);
  if (!provider) return;
  Render::TreeCacheNode* previous = nullptr;
  const uint16_t childFlags = uint16_t((GetFlags() & Flag_EdgeAAMask) | Flag_Visible);
  for (uint32_t layer = 0; layer < provider->LayerCount(); ++layer) {
    auto* child = Render::NewTreeCacheObject<TreeCacheShapeLayer>(this, GetNode(), childFlags, &Render::RenderItemHandler::ComplexShape,
                                                                  reinterpret_cast<uintptr_t>(shape->Shape), layer);
    if (!child) break;
    child->Insert(hal, this, previous, data, depth);
    previous = child;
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
