/*
 * Makes container and shape nodes by allocating their data on the context's heap and wrapping it
 * in an entry, with helpers that append to a container and count its children.
 */
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_shape.h"

namespace Calyxa::Render {

TreeNode* Context::CreateContainerNode() {
  auto* data = new (heap_) TreeContainer();
  return data ? CreateEntry(data) : nullptr;
}

TreeNode* Context::CreateShapeNode() {
  auto* data = new (heap_) TreeShape();
  return data ? CreateEntry(data) : nullptr;
}

bool AppendChildNode(TreeNode* container, TreeNode* child) {
  // Inserting at the current count places the child last.
  return TreeContainer::Insert(container, GetChildCount(container), child);
}

size_t GetChildCount(const TreeNode* container) {
  const TreeContainer* data = TreeContainer::Of(container);
  // A node with no container data counts as having zero children.
  return data ? data->Children.GetCount() : 0;
}

}  // namespace Calyxa::Render
