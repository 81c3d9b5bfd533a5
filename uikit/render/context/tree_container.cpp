/*
 * Implements the node data of containers and roots: the child list shared across data versions,
 * bounds taken from the children, deep cloning into another context, and the static Insert, Add
 * and Remove edits on a container node. Each edit first takes the writable data with its change
 * bit. It then changes that copy's child list, fixes the children's references and parent links,
 * and puts the container on the open capture's update list so that PropagateUp recomputes its
 * bounds. A root behaves as a container and adds a viewport and background colour that every copy
 * and clone carries along.
 */
#include "uikit/render/context/tree_container.h"

#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Render {

// Containers

TreeContainer* TreeContainer::Of(const TreeNode* node) {
  // Root is accepted alongside Container because TreeRoot derives from TreeContainer, so both
  // casts hold. Any other type, or a null node, gives null.
  auto* data = node ? static_cast<TreeNodeData*>(node->GetData()) : nullptr;
  return data && (data->Type == Type_Container || data->Type == Type_Root) ? static_cast<TreeContainer*>(data) : nullptr;
}

bool TreeContainer::CopyInto(TreeContainer* copy) const {
  if (!CopyBaseInto(copy)) return false;
  copy->Children.Share(Children);
  return true;
}

EntryData* TreeContainer::Clone(LinearArena* arena) const { return CloneInArena(arena, *this); }

void TreeContainer::CopyTo(EntryData* target) const {
  TreeNodeData::CopyTo(target);
  static_cast<TreeContainer*>(target)->Children.Share(Children);
}

void TreeContainer::ReleaseNodes() {
  for (size_t i = 0, n = Children.GetCount(); i < n; ++i) {
    TreeNode* child = Children.Get(i);
    // The parent link is cleared before the release, which destroys the child when this list held
    // its last reference.
    child->parent_ = nullptr;
    child->Release();
  }
  TreeNodeData::ReleaseNodes();
}

bool TreeContainer::PropagateUp(TreeNode* node) {
  RectF unfiltered;
  bool any = false;
  // Only visible children with nonempty bounds count. For example, children at (0,0)-(10,10) and
  // (5,5)-(20,20) give (0,0)-(20,20), with the first one seeding the union rather than joining an
  // empty rectangle.
  for (size_t i = 0, n = Children.GetCount(); i < n; ++i) {
    const auto* child = static_cast<const TreeNodeData*>(Children.Get(i)->GetData());
    if (!child->IsVisible() || child->ParentBounds.IsEmpty()) continue;
    if (any) {
      unfiltered.Union(child->ParentBounds);
    } else {
      unfiltered = child->ParentBounds;
      any = true;
    }
  }
  // Without content both rectangles stay zero, wherever the placement would put them.
  RectF local, parent;
  if (any) {
    local = unfiltered;
    ExpandBoundsForFilters(&local);
    if (Is3D()) {
      Placement.EncloseTransform(&parent, local);
    } else {
      GetMatrix2D().EncloseTransform(&parent, local);
    }
  }
  const bool changedNow = node->GetPendingChanges() != 0;
  // Unchanged bounds write nothing and return false, so no copy or change bits are made just to
  // store the same rectangles.
  if (local == Bounds && parent == ParentBounds) {
    // Data changed in this capture is about to be published: its array is shared from now on.
    if (changedNow) Children.MarkShared();
    return false;
  }
  auto* w = static_cast<TreeContainer*>(node->GetWritableData(Change_Placement | Change_Bounds));
  if (!w) return false;
  w->Bounds = local;
  w->ParentBounds = parent;
  w->SetUnfilteredBoundsState(node, any, unfiltered);
  w->Children.MarkShared();
  return w->IsVisible();
}

TreeNode* TreeContainer::CloneIntoContext(Context* context) const {
  auto* data = new (context->GetHeap()) TreeContainer();
  if (!data) return nullptr;
  CopyCloneFieldsTo(data);
  return context->CreateEntry(data);
}

bool TreeContainer::CopyStatesAndChildren(TreeNode* clone, Context* context) const {
  if (!TreeNodeData::CopyStatesAndChildren(clone, context)) return false;
  for (size_t i = 0, n = Children.GetCount(); i < n; ++i) {
    // CloneInto hands back a reference and Add takes its own, so releasing the first leaves the
    // clone's child list as the only holder. A failure stops the copy with the children so far
    // already added.
    TreeNode* child = Children.Get(i)->CloneInto(context);
    if (!child) return false;
    const bool added = Add(clone, child);
    child->Release();
    if (!added) return false;
  }
  return true;
}

TreeCacheNode* TreeContainer::GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const {
  return FindOrMakeCacheNode(hal, parent, previous, node, depth, [](const TreeNodeData*, TreeCacheNode* p, TreeNode* n, uint16_t flags) -> TreeCacheNode* {
    return NewTreeCacheObject<TreeCacheContainer>(p, n, flags);
  });
}

bool TreeContainer::Insert(TreeNode* container, size_t index, TreeNode* child) {
  TreeContainer* data = Of(container);
  if (!data || !child || index > data->Children.GetCount() || container->WouldLoop(child)) return false;
  // The writable copy is taken only after every check passes, so a refused insert records no
  // change.
  auto* w = static_cast<TreeContainer*>(container->GetWritableData(Change_ChildInserted));
  // The insert goes into the copy's list, and the reference and parent link follow only once it
  // succeeded, so a failed insert leaves the child untouched.
  if (!w || !w->Children.Insert(index, child)) return false;
  child->AddRef();
  child->parent_ = container;
  container->AddToUpdateList();
  // A 3D child (or one with 3D nodes below it) marks its new 2D ancestors.
  const auto* childData = static_cast<const TreeNodeData*>(child->GetData());
  return !(childData->Is3D() || (childData->Flags & TreeNodeData::Flag_3DBelow)) || container->Refresh3DBelow();
}

bool TreeContainer::Add(TreeNode* container, TreeNode* child) {
  TreeContainer* data = Of(container);
  return data && Insert(container, data->Children.GetCount(), child);
}

bool TreeContainer::Remove(TreeNode* container, size_t index, size_t count) {
  TreeContainer* data = Of(container);
  if (!data) return false;
  // A zero count succeeds before the range check and writes nothing.
  if (count == 0) return true;
  const size_t size = data->Children.GetCount();
  // Written as count > size - index so that index + count cannot wrap: with size 5, index 3 and
  // count 3, 3 > 2 refuses it.
  if (index > size || count > size - index) return false;
  auto* w = static_cast<TreeContainer*>(container->GetWritableData(Change_ChildRemoved));
  if (!w) return false;
  Context* context = container->GetContext();
  struct Removal {
    TreeNode* container;
  } removal{container};
  // Children whose last reference goes are destroyed once the list no longer holds them.
  context->BeginDeferDestroy();
  const bool ok = w->Children.Remove(index, count, [](TreeNode* child, void* p) {
    // A child already given another parent keeps that link, but it still loses this list's
    // reference.
    if (child->parent_ == static_cast<Removal*>(p)->container) child->parent_ = nullptr;
    child->Release();
  }, &removal);
  if (ok) container->AddToUpdateList();
  context->EndDeferDestroy();
  // The 2D ancestors lose their 3D mark when the removed children held the last 3D nodes.
  const bool marked = (static_cast<const TreeNodeData*>(container->GetData())->Flags & TreeNodeData::Flag_3DBelow) != 0;
  return ok && (!marked || container->Refresh3DBelow());
}

// Roots

bool TreeRoot::CopyInto(TreeRoot* copy) const {
  if (!TreeContainer::CopyInto(copy)) return false;
  copy->View = View;
  copy->BackgroundColor = BackgroundColor;
  return true;
}

EntryData* TreeRoot::Clone(LinearArena* arena) const { return CloneInArena(arena, *this); }

void TreeRoot::CopyTo(EntryData* target) const {
  TreeContainer::CopyTo(target);
  auto* t = static_cast<TreeRoot*>(target);
  t->View = View;
  t->BackgroundColor = BackgroundColor;
}

TreeNode* TreeRoot::CloneIntoContext(Context* context) const {
  auto* data = new (context->GetHeap()) TreeRoot();
  if (!data) return nullptr;
  CopyCloneFieldsTo(data);
  data->View = View;
  data->BackgroundColor = BackgroundColor;
  return context->CreateEntry(data);
}

bool TreeRoot::SetViewport(TreeNode* root, const Viewport& viewport) {
  auto* data = root ? static_cast<TreeNodeData*>(root->GetData()) : nullptr;
  if (!data || data->Type != Type_Root) return false;
  // An equal viewport returns true without taking writable data, so no Change_Viewport is
  // recorded.
  if (static_cast<TreeRoot*>(data)->View == viewport) return true;
  auto* w = static_cast<TreeRoot*>(root->GetWritableData(Change_Viewport));
  if (!w) return false;
  w->View = viewport;
  return true;
}

}  // namespace Calyxa::Render
