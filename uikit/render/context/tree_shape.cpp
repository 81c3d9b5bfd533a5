#include "uikit/render/context/tree_shape.h"

#include "uikit/render/context/tree_node.h"

namespace Calyxa::Render {

TreeShape::~TreeShape() {
  if (Shape) Shape->Release();
}

bool TreeShape::CopyInto(TreeShape* copy) const {
  if (!CopyBaseInto(copy)) return false;
  if (Shape) Shape->AddRef();
  copy->Shape = Shape;
  copy->Value = Value;
  return true;
}

EntryData* TreeShape::Clone(LinearArena* arena) const { return CloneInArena(arena, *this); }

void TreeShape::CopyTo(EntryData* target) const {
  TreeNodeData::CopyTo(target);
  auto* t = static_cast<TreeShape*>(target);
  if (Shape) Shape->AddRef();
  if (t->Shape) t->Shape->Release();
  t->Shape = Shape;
  t->Value = Value;
}

bool TreeShape::SetShape(TreeNode* node, RefCountBase* shape) {
  auto* data = node ? static_cast<TreeNodeData*>(node->GetData()) : nullptr;
  if (!data || data->Type != Type_Shape) return false;
  auto* w = static_cast<TreeShape*>(node->GetWritableData(Change_Content));
  if (!w) return false;
  if (shape) shape->AddRef();
  if (w->Shape) w->Shape->Release();
  w->Shape = shape;
  node->AddToUpdateList();
  return true;
}

TreeText::~TreeText() {
  if (Layout) Layout->Release();
}

bool TreeText::CopyInto(TreeText* copy) const {
  if (!CopyBaseInto(copy)) return false;
  if (Layout) Layout->AddRef();
  copy->Layout = Layout;
  return true;
}

EntryData* TreeText::Clone(LinearArena* arena) const { return CloneInArena(arena, *this); }

void TreeText::CopyTo(EntryData* target) const {
  TreeNodeData::CopyTo(target);
  auto* t = static_cast<TreeText*>(target);
  if (Layout) Layout->AddRef();
  if (t->Layout) t->Layout->Release();
  t->Layout = Layout;
}

}  // namespace Calyxa::Render
