#pragma once
// Node data of containers, which hold an ordered child list, and of a movie's root, a container
// that also carries the viewport and background colour of the render surface.

#include "uikit/render/context/node_list.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/context/viewport.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class TreeContainer : public TreeNodeData {
 public:
  TreeContainer() : TreeNodeData(Type_Container) {}

  // Versions of the data share the child array; the first change after a copy copies it.
  NodeList Children;

  EntryData* Clone(LinearArena* arena) const override;
  void CopyTo(EntryData* target) const override;
  void ReleaseNodes() override;
  // Bounds: the union of the visible children's, widened by the filters, then mapped into the
  // parent's space.
  bool PropagateUp(TreeNode* node) override;
  TreeNode* CloneIntoContext(Context* context) const override;
  bool CopyStatesAndChildren(TreeNode* clone, Context* context) const override;
  TreeCacheNode* GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const override;

  // Operations on a container node (root or container). The child gets a reference and the
  // container as its parent. False when the node is no container, the index is out of range,
  // the child is the container or one of its ancestors, or memory runs out.
  static bool Insert(TreeNode* container, size_t index, TreeNode* child);
  // Inserts at the end.
  static bool Add(TreeNode* container, TreeNode* child);
  // Removes `count` children from `index`; each loses its parent and a reference.
  static bool Remove(TreeNode* container, size_t index, size_t count);
  // The node's container data (newest), or null when it is no container.
  static TreeContainer* Of(const TreeNode* node);

  // Copies into a fresh container; the child array is shared.
  bool CopyInto(TreeContainer* copy) const;

 protected:
  explicit TreeContainer(uint16_t type) : TreeNodeData(type) {}
};

class TreeRoot : public TreeContainer {
 public:
  TreeRoot() : TreeContainer(Type_Root) {}

  Viewport View;
  uint32_t BackgroundColor = 0;

  EntryData* Clone(LinearArena* arena) const override;
  void CopyTo(EntryData* target) const override;
  TreeNode* CloneIntoContext(Context* context) const override;
  bool CopyInto(TreeRoot* copy) const;

  // Nothing when the viewport is unchanged.
  static bool SetViewport(TreeNode* root, const Viewport& viewport);
};

// Inserts the child after the container's last child; false as TreeContainer::Insert.
bool AppendChildNode(TreeNode* container, TreeNode* child);
// The container's children (0 for a node that is no container).
size_t GetChildCount(const TreeNode* container);

}  // namespace Calyxa::Render
