#pragma once
// The drawing side's node for a text: it keeps the text's meshes (a text mesh provider over the
// layout the text code hands it), builds them when first drawn, again when the layout, the
// text's matrix or its colour transform changed or its scale left the band they were made for,
// and queues each layer's draw: quad layers in primitives of their fill, the other layers as
// complex meshes with the layer's own matrix. The text code installs a maker
// (TreeText::SetCacheMaker) whose nodes turn the tree's layout object into the render side's
// layout.

#include "uikit/render/context/tree_cache.h"
#include "uikit/render/hal/render_queue.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {

class GlyphCache;
class Primitive;
class TextMeshLayout;
class TextMeshProvider;
class TreeText;

class TreeCacheText : public TreeCacheMeshNode {
 public:
  TreeCacheText(TreeNode* node, uint16_t flags, const TreeText* data);
  ~TreeCacheText() override;

  // The item handler of text nodes: its data is the tree's layout object (counted); emitting
  // it draws the node's text.
  static const RenderItemHandler& Handler;

  void UpdateChanges(HAL* hal, uint32_t changeBits) override;
  void UpdateMatrixHandle(const TransformState& state, MatrixPool* pool, uint32_t passFlags) override;
  void ApplyReleaseRenderData() override;

  // Builds the meshes if needed and queues the layers' draws in the HAL's render queue.
  void DrawText(HAL* hal);
  // Builds the meshes if needed (or again when stale); false when there is nothing to draw.
  bool BuildMeshes(HAL* hal);

  TextMeshProvider* GetProvider() const { return provider_; }

 protected:
  // The render side's picture of the tree's layout object (null: nothing to draw). Asked at
  // every draw; a node that adapts the object keeps the adapter until the object changes.
  virtual const TextMeshLayout* GetMeshLayout(RefCountBase* layout) = 0;
  uintptr_t ItemDataFor(const TreeNodeData* data) const override;
  // The provider's meshes are about to go (rebuild, lost render data): whatever holds them
  // outside the node lets them go now. Not called from the destructor.
  virtual void MeshesReleased() {}

 private:
  void ReleaseMeshes();

  // Draws a complex layer with its matrix once its mesh is in the mesh cache.
  class ComplexLayerDraw : public RenderQueueItem::Interface {
   public:
    int Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) override;
    void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  };

  TextMeshProvider* provider_ = nullptr;
  GlyphCache* cache_ = nullptr;
  // Per layer: the primitive of a quad layer, null for the others.
  std::vector<Primitive*> primitives_;
  Matrix2x4 builtMatrix_;
  Cxform builtCx_;
  bool stale_ = true;
  ComplexLayerDraw complexDraw_;
};

}  // namespace Calyxa::Render
