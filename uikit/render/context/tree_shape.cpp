/*
 * Copies, clones and builds cache nodes for shape and text node data, and keeps shape bounds and
 * the shape object current. Each kind holds one counted object (Shape or Layout) through Hold:
 * CopyInto, CloneIntoContext and CopyTo each add a reference, and the destructor drops it. Shape
 * cache nodes come from a process-wide maker set by SetCacheMaker, with a plain mesh node when
 * there is no maker or it declines. PropagateUp and SetShape write only through the node's
 * writable data, under their change bits.
 */
#include "uikit/render/context/tree_shape.h"

#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/mesh/mesh_provider.h"

#include <atomic>

namespace Calyxa::Render {

namespace {
// Makes `slot` hold `value` (counted), letting go of what it held.
void Hold(RefCountBase*& slot, RefCountBase* value) {
  // AddRef comes before Release, so holding the object already held never lets its count reach
  // zero in between. Example: at count 1, Hold(s, s) goes to 2 and then back to 1.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
}  // namespace

TreeShape::~TreeShape() { Hold(Shape, nullptr); }

bool TreeShape::CopyInto(TreeShape* copy) const {
  if (!CopyBaseInto(copy)) return false;
  Hold(copy->Shape, Shape);
  copy->Value = Value;
  return true;
}

EntryData* TreeShape::Clone(LinearArena* arena) const { return CloneInArena(arena, *this); }

TreeNode* TreeShape::CloneIntoContext(Context* context) const {
  auto* data = new (context->GetHeap()) TreeShape();
  if (!data) return nullptr;
  CopyCloneFieldsTo(data);
  Hold(data->Shape, Shape);
  data->Value = Value;
  return context->CreateEntry(data);
}

void TreeShape::CopyTo(EntryData* target) const {
  TreeNodeData::CopyTo(target);
  auto* t = static_cast<TreeShape*>(target);
  Hold(t->Shape, Shape);
  t->Value = Value;
}

namespace {
// The maker is read with acquire on every cache-node build, so one installed with release on
// another thread is seen whole, and it can be replaced at any time.
std::atomic<TreeShape::ShapeCacheMaker> gShapeCacheMaker{nullptr};
}  // namespace

void TreeShape::SetCacheMaker(ShapeCacheMaker maker) { gShapeCacheMaker.store(maker, std::memory_order_release); }

TreeCacheNode* TreeShape::GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const {
  return FindOrMakeCacheNode(hal, parent, previous, node, depth, [](const TreeNodeData* data, TreeCacheNode* p, TreeNode* n, uint16_t flags) -> TreeCacheNode* {
    const auto* shapeData = static_cast<const TreeShape*>(data);
    if (ShapeCacheMaker maker = gShapeCacheMaker.load(std::memory_order_acquire)) {
      // A maker that returns null falls back to the plain mesh node.
      if (TreeCacheNode* made = maker(shapeData, p, n, flags)) return made;
    }
    // The shape's address is passed to the mesh node as its handle word.
    const uintptr_t shape = reinterpret_cast<uintptr_t>(shapeData->Shape);
    return NewTreeCacheObject<TreeCacheMeshNode>(p, n, flags, &RenderItemHandler::Shape, shape);
  });
}

bool TreeShape::PropagateUp(TreeNode* node) {
  // The shape is counted through its RefCountBase; the bounds come from its provider side. A
  // shape that is no mesh provider keeps the bounds it was given.
  auto* provider = dynamic_cast<MeshProvider*>(Shape);
  // Returning false means no change is reported.
  if (!provider) return false;
  RectF unfiltered;
  provider->GetIdentityBounds(&unfiltered, 0);
  RectF local, parent;
  // Empty identity bounds leave both local and parent bounds default-constructed.
  const bool any = !unfiltered.IsEmpty();
  if (any) {
    local = unfiltered;
    ExpandBoundsForFilters(&local);
    // A 3D node maps through its full placement, a 2D node through its 2D matrix.
    if (Is3D()) {
      Placement.EncloseTransform(&parent, local);
    } else {
      GetMatrix2D().EncloseTransform(&parent, local);
    }
  }
  // Unchanged bounds return false without taking writable data.
  if (local == Bounds && parent == ParentBounds) return false;
  auto* w = static_cast<TreeShape*>(node->GetWritableData(Change_Placement | Change_Bounds));
  if (!w) return false;
  w->Bounds = local;
  w->ParentBounds = parent;
  w->SetUnfilteredBoundsState(node, any, unfiltered);
  // Only a visible shape reports the change as true.
  return w->IsVisible();
}

bool TreeShape::SetShape(TreeNode* node, RefCountBase* shape) {
  auto* data = node ? static_cast<TreeNodeData*>(node->GetData()) : nullptr;
  // The type is checked before any writable data is taken, so a node of another kind stays
  // unchanged.
  if (!data || data->Type != Type_Shape) return false;
  auto* w = static_cast<TreeShape*>(node->GetWritableData(Change_Content));
  if (!w) return false;
  Hold(w->Shape, shape);
  node->AddToUpdateList();
  return true;
}

TreeText::~TreeText() { Hold(Layout, nullptr); }

bool TreeText::CopyInto(TreeText* copy) const {
  if (!CopyBaseInto(copy)) return false;
  Hold(copy->Layout, Layout);
  copy->PixelSnap = PixelSnap;
  copy->TextShadow = TextShadow;
  return true;
}

EntryData* TreeText::Clone(LinearArena* arena) const { return CloneInArena(arena, *this); }

TreeNode* TreeText::CloneIntoContext(Context* context) const {
  auto* data = new (context->GetHeap()) TreeText();
  if (!data) return nullptr;
  CopyCloneFieldsTo(data);
  Hold(data->Layout, Layout);
  data->PixelSnap = PixelSnap;
  data->TextShadow = TextShadow;
  return context->CreateEntry(data);
}

void TreeText::CopyTo(EntryData* target) const {
  TreeNodeData::CopyTo(target);
  auto* text = static_cast<TreeText*>(target);
  Hold(text->Layout, Layout);
  text->PixelSnap = PixelSnap;
  text->TextShadow = TextShadow;
}

}  // namespace Calyxa::Render
