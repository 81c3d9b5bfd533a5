#pragma once
// The drawing side's node for one layer of a shape: it keeps the layer's mesh from the HAL's
// mesh keys valid for the node's matrix, edge AA mode and morph ratio. A move keeps the mesh; a
// scale out of the key's band, another ratio or another mode looks up (or makes) another one,
// and a key seen before finds its mesh again.

#include "uikit/render/context/tree_cache.h"

#include <cstdint>

namespace Calyxa::Render {
class ComplexMesh;
class MeshBase;
class MeshKey;
class TreeShape;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class ShapeMeshProvider;

class TreeCacheShapeLayer : public Render::TreeCacheMeshNode {
 public:
  TreeCacheShapeLayer(Render::TreeNode* node, uint16_t flags, const Render::RenderItemHandler* handler, uintptr_t data,
                      uint32_t layer = 0);
  ~TreeCacheShapeLayer() override;

  uint32_t GetLayer() const { return layer_; }
  Render::MeshKey* GetMeshKey() const { return key_; }
  Render::MeshBase* GetMesh() const;
  Render::ComplexMesh* GetComplexMesh() const override;
  // Mesh flags from the node's flags: 1 with edge AA on (mode 4), 2 when it is inherited off.
  uint32_t GetMeshFlags() const;
  // A new shape or ratio looks the mesh up again at the next transform update.
  void UpdateChanges(Render::HAL* hal, uint32_t changeBits) override;
  // A pixel-hinted stroke layer in 2D draws with its translation on whole pixels.
  void UpdateMatrixHandle(const Render::TransformState& state, Render::MatrixPool* pool, uint32_t passFlags) override;

 protected:
  uint32_t UpdateOwnTransform(Render::HAL* hal, const Render::TreeNodeData* data, Render::TransformState& state,
                              uint32_t passFlags) override;

 private:
  // Whether the layer is a stroke whose line is pixel-hinted.
  bool IsHintedStroke() const;
  // True when another mesh was installed.
  bool AcquireMesh(Render::HAL* hal, ShapeMeshProvider* provider, const Render::Matrix2x4& matrix, float ratio);

  uint32_t layer_;
  Render::MeshKey* key_ = nullptr;
};

// The drawing side's node for a shape of several layers: one TreeCacheShapeLayer child per
// layer, in layer order, made when the node enters the tree and owned by it (no tree node
// holds them).
class TreeCacheShape : public Render::TreeCacheContainer {
 public:
  TreeCacheShape(Render::TreeNode* node, uint16_t flags) : TreeCacheContainer(node, flags) {}
  ~TreeCacheShape() override;

  void UpdateInsert(Render::HAL* hal, const Render::TreeNodeData* data, uint16_t depth) override;
};

// The render tree's maker of shape cache nodes: a shape of one layer gets its layer node, one of
// several a TreeCacheShape; shapes without layers keep the plain mesh node (null). Installed
// when the first provider is made.
Render::TreeCacheNode* MakeShapeCacheNode(const Render::TreeShape* data, Render::TreeCacheNode* parent,
                                          Render::TreeNode* node, uint16_t flags);

}  // namespace Calyxa::Orl
