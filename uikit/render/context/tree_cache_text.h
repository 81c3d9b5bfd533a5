#pragma once
// The drawing side's node for a text: it keeps the text's meshes (a text mesh provider over the
// layout the text code hands it), builds them when first drawn, again when the layout, the
// text's matrix or its colour transform changed or its scale left the band they were made for,
// and queues each layer's draw: quad layers in primitives of their fill, the other layers as
// complex meshes with the layer's own matrix. The text code installs a maker
// (TreeText::SetCacheMaker) whose nodes turn the tree's layout object into the render side's
// layout.

#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/render_queue.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {

class GlyphCache;
class Primitive;
class TextMeshLayout;
class TextMeshProvider;

// The text's shadow as a filter's parameter block (kind 9): enabled with a size above 0, its
// strength, its offset in pixels (no longer than 2) and its colour as floats.
struct TextShadowFilter {
  static constexpr uint32_t kKind = 9;
  uint32_t Kind = kKind;
  bool Enabled = false;
  float Strength = 0;
  float OffsetX = 0, OffsetY = 0;
  float Color[4] = {0, 0, 0, 0};
};
TextShadowFilter MakeTextShadowFilter(const TreeText::Shadow& shadow);

// Whether a text drawn under the 2D matrix may be snapped to whole pixels: the matrix turns by
// right angles only (not both entries of its first column above 1e-6 in magnitude).
bool AllowsPixelSnap(const Matrix2x4& m);
// The matrix with its translation rounded to whole pixels (halves away from zero).
Matrix2x4 SnapTranslation(const Matrix2x4& m);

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
  // What the provider builds its meshes for: solid inside a mask, else edge-smoothed when the
  // node's edge AA mode is on.
  uint32_t GetBuildFlags() const;
  // The shadow of the node's data as its filter parameters.
  void UpdateShadow();
  const TextShadowFilter& GetShadowFilter() const { return shadow_; }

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
  // The build flags the meshes were made with: a new edge AA mode or mask role makes them anew.
  uint32_t builtFlags_ = 0;
  TextShadowFilter shadow_;
  ComplexLayerDraw complexDraw_;
};

}  // namespace Calyxa::Render
