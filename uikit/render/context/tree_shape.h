#pragma once
// Node data of shapes and texts: the common node data with the counted object the drawing side
// turns into meshes (a shape's mesh provider, a text's layout). Their bounds and cache nodes
// come with the shape and text code that builds them.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/tree_node_data.h"

namespace Calyxa::Render {

class TreeShape : public TreeNodeData {
 public:
  TreeShape() : TreeNodeData(Type_Shape) {}
  ~TreeShape() override;

  // The shape's mesh provider, counted.
  RefCountBase* Shape = nullptr;
  // A float the shape's meshes depend on (the morph ratio).
  float Value = 0;

  EntryData* Clone(LinearArena* arena) const override;
  void CopyTo(EntryData* target) const override;
  bool CopyInto(TreeShape* copy) const;
  // A shape node of `context` with this data's fields, the same shape (counted once more) and
  // value; null for want of memory.
  TreeNode* CloneIntoContext(Context* context) const override;
  // Bounds from the shape's mesh provider (its bounds under the identity), widened for the
  // filters, and mapped into the parent's space; true when they changed and the node shows. A
  // shape that is no mesh provider keeps its bounds.
  bool PropagateUp(TreeNode* node) override;
  // A leaf that draws the shape's mesh provider: the shape code's own node when it installed a
  // maker and the maker takes the shape, else a plain mesh node.
  TreeCacheNode* GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const override;
  // The shape code's cache-node maker: null for a shape it leaves to the plain mesh node.
  using ShapeCacheMaker = TreeCacheNode* (*)(const TreeShape* data, TreeCacheNode* parent, TreeNode* node, uint16_t flags);
  static void SetCacheMaker(ShapeCacheMaker maker);

  // Replaces the node's shape (change bit Change_Content); false when the node is no shape or
  // memory runs out.
  static bool SetShape(TreeNode* node, RefCountBase* shape);
};

class TreeText : public TreeNodeData {
 public:
  TreeText() : TreeNodeData(Type_Text) {}
  ~TreeText() override;

  // The text's layout, counted; replaced with change bit Change_Content.
  RefCountBase* Layout = nullptr;
  // The text is drawn with its translation snapped to whole pixels (under a 2D matrix that
  // turns by right angles only).
  bool PixelSnap = false;
  // The text's shadow as the cache node's filter: a size (twips; none at 0), an offset (twips)
  // and an ARGB colour.
  struct Shadow {
    float Size = 0;
    float OffsetX = 0, OffsetY = 0;
    uint32_t Color = 0;
  } TextShadow;

  EntryData* Clone(LinearArena* arena) const override;
  void CopyTo(EntryData* target) const override;
  bool CopyInto(TreeText* copy) const;
  // A text node of `context` with this data's fields and the same layout (counted once more):
  // what the text shows now, drawn by the text code's cache node; null for want of memory.
  TreeNode* CloneIntoContext(Context* context) const override;
  // A leaf that draws the text's layout: the text code's node when it installed a maker (in
  // tree_cache_text.cpp); none otherwise.
  TreeCacheNode* GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const override;
  using TextCacheMaker = TreeCacheNode* (*)(const TreeText* data, TreeCacheNode* parent, TreeNode* node, uint16_t flags);
  static void SetCacheMaker(TextCacheMaker maker);
};

}  // namespace Calyxa::Render
