#pragma once
// The drawing side's node for one layer of a shape: it keeps the layer's mesh from the HAL's
// mesh keys valid for the node's matrix, edge AA mode, morph ratio and scale-9 grid. A move
// keeps the mesh; a scale out of the key's band, another ratio or another mode looks up (or
// makes) another one, and a key seen before finds its mesh again. Under a scale-9 grid the key
// comes from the grid's record, which the new mesh keeps for its generation. A node drawn in 3D
// is keyed by the 2D map its projection gives its bounds.
//
// The node also keeps its fill binding: a layer of several styles is filled per style (the
// mesh asks the provider for each), a layer of one style by the fill manager's shared fill for
// it (for a morph's gradient, at the ratio).

#include "uikit/render/context/tree_cache.h"

#include <cstdint>

namespace Calyxa::Render {
class ComplexMesh;
class GradientImage;
class MeshBase;
class Mesh;
class MeshKey;
class PrimitiveFill;
class TreeShape;
struct Scale9Data;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class ShapeMeshProvider;

struct ShapeFillBinding {
  bool PerStyle = false;
  Render::PrimitiveFill* Fill = nullptr;  // counted; single-fill bindings only

  bool operator==(const ShapeFillBinding& o) const { return PerStyle == o.PerStyle && Fill == o.Fill; }
  bool operator!=(const ShapeFillBinding& o) const { return !(*this == o); }
};

class TreeCacheShapeLayer : public Render::TreeCacheMeshNode {
 public:
  TreeCacheShapeLayer(Render::TreeNode* node, uint16_t flags, const Render::RenderItemHandler* handler, uintptr_t data,
                      uint32_t layer = 0);
  ~TreeCacheShapeLayer() override;

  uint32_t GetLayer() const { return layer_; }
  Render::MeshKey* GetMeshKey() const { return key_; }
  Render::MeshBase* GetMesh() const;
  Render::ComplexMesh* GetComplexMesh() const override;
  // Mesh flags from the node's flags: 1 with edge AA on (mode 4), 2 when it is inherited off,
  // 8 under a scale-9 grid.
  uint32_t GetMeshFlags() const;
  // A new shape or ratio looks the mesh up again at the next transform update; a morph whose
  // gradients differ also binds its fill anew.
  void UpdateChanges(Render::HAL* hal, uint32_t changeBits) override;
  // A pixel-hinted stroke layer in 2D draws with its translation on whole pixels.
  void UpdateMatrixHandle(const Render::TransformState& state, Render::MatrixPool* pool, uint32_t passFlags) override;

  const ShapeFillBinding& GetFillBinding() const { return binding_; }
  Render::GradientImage* GetInterpolatedGradient() const { return gradient_; }
  // Binds the fill for the current state; a binding that changed is installed and the mesh let
  // go, an unchanged one refreshes the fill matrix. The binding's data word: the provider for a
  // per-style binding, the fill for a single one.
  uintptr_t RefreshBinding(Render::HAL* hal);
  // Binds the fill anew and lets the mesh go (the parent is queued to draw again).
  void Rekey(Render::HAL* hal);
  // The fill matrix of a single textured fill, into the matrix handle's first texture matrix.
  void UpdateFillMatrix(Render::HAL* hal);
  // A simple shape item's mesh: acquired for the handle's matrix when the node has none, then
  // its fill matrix; null while the layer's mesh is a complex one. The fill is the single-fill
  // binding's.
  Render::Mesh* GetItemMesh(Render::HAL* hal, float value) override;
  Render::PrimitiveFill* GetItemFill() const override { return binding_.PerStyle ? nullptr : binding_.Fill; }

  // The 2D map that the projection gives the three corners (left-top, right-top, right-bottom)
  // of `bounds` on a viewport of `width` x `height`: seen nearly edge-on (absolute determinant
  // below `minDeterminant`), or for a stroke, a uniform scale of the diagonal's length instead
  // (for a stroke at least `minStrokeScale`).
  static Render::Matrix2x4 ComputeProjectedMatrix(const Render::Matrix4x4& projection, const Render::RectF& bounds, float width,
                                                  float height, bool stroke, float minDeterminant, float minStrokeScale);
  // The scale-9 record of the grid above the node: the first ancestor (the node itself
  // included) whose data carries a grid; false when none does.
  bool FindScale9Record(const Render::Matrix2x4& matrix, Render::Scale9Data* out) const;

 protected:
  uint32_t UpdateOwnTransform(Render::HAL* hal, const Render::TreeNodeData* data, Render::TransformState& state,
                              uint32_t passFlags) override;
  bool ApplyEdgeAAMode(unsigned mode) override;
  bool ApplyScissorFlag(uint16_t value) override;

 private:
  ShapeMeshProvider* GetProvider(float* ratio = nullptr) const;
  // Whether the layer is a stroke whose line is pixel-hinted.
  bool IsHintedStroke() const;
  bool IsStroke() const;
  ShapeFillBinding MakeFillBinding(Render::HAL* hal, ShapeMeshProvider* provider, float ratio,
                                   Render::GradientImage** gradient) const;
  void Install(const ShapeFillBinding& binding, Render::GradientImage* gradient);
  // True when another mesh was installed.
  bool AcquireMesh(Render::HAL* hal, ShapeMeshProvider* provider, const Render::Matrix2x4& matrix, float ratio);
  void ReleaseMesh();
  // Whether a new mesh of the layer is a plain one: a single-fill binding whose fill takes the
  // shape vertices as they are.
  bool DrawsPlainMesh() const;
  bool IsPlainMesh() const;
  // The item's handler for the mesh the node holds: simple shape items for plain meshes.
  void SelectItemHandler(Render::HAL* hal);
  // A node that stands alone for its shape and is given a shape of several layers: a
  // TreeCacheShape takes its place (and keeps it until it can be let go); false when it stays.
  bool ReplaceWithShapeNode(Render::HAL* hal);

  uint32_t layer_;
  Render::MeshKey* key_ = nullptr;
  ShapeFillBinding binding_;
  bool bound_ = false;
  Render::GradientImage* gradient_ = nullptr;  // counted
};

// The drawing side's node for a shape of several layers: one TreeCacheShapeLayer child per
// layer, in layer order, made when the node enters the tree and owned by it (no tree node
// holds them).
class TreeCacheShape : public Render::TreeCacheContainer {
 public:
  TreeCacheShape(Render::TreeNode* node, uint16_t flags) : TreeCacheContainer(node, flags) {}
  ~TreeCacheShape() override;

  void UpdateInsert(Render::HAL* hal, const Render::TreeNodeData* data, uint16_t depth) override;
  // A new ratio goes to every layer node; a new shape makes the layer nodes anew (its layers
  // may differ).
  void UpdateChanges(Render::HAL* hal, uint32_t changeBits) override;
  // Keeps the layer node this one replaced, out of the tree and every queue, until the next
  // replacement or its own end: the change that replaced it is still being applied to it.
  void Retire(Render::TreeCacheNode* replaced);
  Render::TreeCacheNode* GetRetired() const { return retired_; }

 protected:
  uint32_t UpdateOwnTransform(Render::HAL* hal, const Render::TreeNodeData* data, Render::TransformState& state,
                              uint32_t passFlags) override;

 private:
  void MakeLayerNodes(Render::HAL* hal, const Render::TreeNodeData* data, uint16_t depth);
  Render::TreeCacheNode* retired_ = nullptr;
};

// Whether layers drawn with one fill get plain meshes, drawn as simple shape items (the default);
// off, every layer gets a complex mesh. Both draw the same pixels: tests compare the two.
void SetPlainLayerMeshes(bool on);
bool GetPlainLayerMeshes();

// The render tree's maker of shape cache nodes: a shape of one layer gets its layer node, one of
// several a TreeCacheShape; shapes without layers keep the plain mesh node (null). Installed
// when the first provider is made.
Render::TreeCacheNode* MakeShapeCacheNode(const Render::TreeShape* data, Render::TreeCacheNode* parent,
                                          Render::TreeNode* node, uint16_t flags);

}  // namespace Calyxa::Orl
