/*
 * Keeps a text view attached to a render tree node and turns its formatted text into a counted
 * layout with bounds. The node data holds a counted view pointer and a rebuild flag.
 * InvalidateLayout sets the flag, and Refresh, reached through UpdateBounds or PropagateUp,
 * formats the view if needed, builds a new layout when the flag is set, clears the flag and
 * recomputes local and parent bounds. Every change goes through the node's writable data, asked
 * for with the kind of change it makes. Clones into capture arenas, copies and arena destructions
 * are counted in process-wide atomics that GetStats reads.
 */
#include "uikit/orl/text/tree_text_data.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/text/text_cache_node.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node.h"

#include <atomic>

namespace Calyxa::Orl {

namespace {

// The new value gains a reference before the old one loses its own, so setting a slot to the
// object it already holds never drops that object's count to zero.
template <class T>
void HoldCounted(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// The same rule for the untyped layout slot.
void HoldLayout(RefCountBase*& slot, RefCountBase* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// The node's data as text data, or null for a null node, missing data or data of another type.
TreeTextData* TextData(Render::TreeNode* node) {
  auto* data = node ? static_cast<Render::TreeNodeData*>(node->GetData()) : nullptr;
  return data && data->Type == Render::TreeNodeData::Type_Text ? static_cast<TreeTextData*>(data) : nullptr;
}

// These are only counted and never order other memory, so every access is relaxed.
std::atomic<uint64_t> gTextClones{0}, gTextCopies{0}, gTextDestroys{0};

}  // namespace

TreeTextData::~TreeTextData() {
  // Only copies made by Clone count as destroyed in an arena.
  if (inArena_) gTextDestroys.fetch_add(1, std::memory_order_relaxed);
  HoldCounted(View, static_cast<TextView*>(nullptr));
}

TreeTextStats TreeTextData::GetStats() {
  TreeTextStats stats;
  stats.Clones = gTextClones.load(std::memory_order_relaxed);
  stats.Copies = gTextCopies.load(std::memory_order_relaxed);
  stats.Destroys = gTextDestroys.load(std::memory_order_relaxed);
  return stats;
}

bool TreeTextData::CopyInto(TreeTextData* copy) const {
  if (!TreeText::CopyInto(copy)) return false;
  // The copy takes its own view reference.
  HoldCounted(copy->View, View);
  copy->Flags8 = Flags8;
  return true;
}

Render::EntryData* TreeTextData::Clone(Render::LinearArena* arena) const {
  // The copy is marked as living in the arena, and counted, only when the arena had room for it.
  TreeTextData* copy = CloneInArena(arena, *this);
  if (copy) {
    copy->inArena_ = true;
    gTextClones.fetch_add(1, std::memory_order_relaxed);
  }
  return copy;
}

void TreeTextData::CopyTo(Render::EntryData* target) const {
  gTextCopies.fetch_add(1, std::memory_order_relaxed);
  TreeText::CopyTo(target);
  auto* t = static_cast<TreeTextData*>(target);
  HoldCounted(t->View, View);
  t->Flags8 = Flags8;
}

Render::TreeNode* TreeTextData::CloneIntoContext(Render::Context* context) const {
  Render::TreeNode* clone = TreeText::CloneIntoContext(context);
  // A new layout is built only when there is a view and its layout is stale or its text
  // unformatted; otherwise the clone keeps the layout it copied.
  if (!clone || !View || !((Flags8 & Flag_RebuildLayout) || View->NeedsFormat())) return clone;
  if (View->NeedsFormat()) View->Format();
  TextLayout::Builder builder(GlobalHeap);
  View->CreateLayout(&builder);
  auto* layout = new (GlobalHeap) TextLayout(builder);
  if (!layout) return clone;  // the last capture's layout, for want of memory
  // Bounds are written together with the layout, so the data is asked for as changing both content
  // and bounds.
  if (auto* w = static_cast<Render::TreeText*>(clone->GetWritableData(Render::Change_Content | Render::Change_Bounds))) {
    HoldLayout(w->Layout, layout);
    // The drawing side culls by the bounds: they follow the new layout.
    w->Bounds = layout->GetViewRect();
    w->ExpandBoundsForFilters(&w->Bounds);
    if (w->Is3D()) {
      // 3D nodes map bounds to the parent through their placement, and the others through their 2D
      // matrix.
      w->Placement.EncloseTransform(&w->ParentBounds, w->Bounds);
    } else {
      w->GetMatrix2D().EncloseTransform(&w->ParentBounds, w->Bounds);
    }
  }
  // HoldLayout took the node's own reference, so the creation reference is dropped here.
  layout->Release();
  return clone;
}

Render::TreeNode* TreeTextData::Create(Render::Context* context, TextView* view) {
  // The render tree draws text nodes once a text exists.
  InstallTextCacheMaker();
  // The data starts with no layout, and the set flag makes the first Refresh build one.
  auto* data = new (GlobalHeap) TreeTextData();
  if (!data) return nullptr;
  HoldCounted(data->View, view);
  data->Flags8 = Flag_RebuildLayout;
  return context->CreateEntry(data);
}

bool TreeTextData::SetTextView(Render::TreeNode* node, TextView* view) {
  if (!TextData(node)) return false;
  auto* w = static_cast<TreeTextData*>(node->GetWritableData(Render::Change_Content));
  if (!w) return false;
  HoldCounted(w->View, view);
  return true;
}

bool TreeTextData::SetLayout(Render::TreeNode* node, const TextLayout::Builder& builder) {
  if (!TextData(node)) return false;
  // The layout's creation reference is released whether or not the node took one, so a layout
  // nobody holds is freed.
  auto* layout = new (GlobalHeap) TextLayout(builder);
  if (!layout) return false;
  auto* w = static_cast<TreeTextData*>(node->GetWritableData(Render::Change_Content));
  if (w) HoldLayout(w->Layout, layout);
  layout->Release();
  if (!w) return false;
  // The node is queued once for the next update pass.
  if (!node->IsInUpdateList()) node->AddToUpdateList();
  return true;
}

TreeTextData* TreeTextData::InvalidateLayout(Render::TreeNode* node) {
  if (!TextData(node)) return nullptr;
  auto* w = static_cast<TreeTextData*>(node->GetWritableData(Render::Change_Content));
  if (!w) return nullptr;
  // Only the flag is set; the next Refresh rebuilds the layout.
  w->Flags8 |= Flag_RebuildLayout;
  if (!node->IsInUpdateList()) node->AddToUpdateList();
  return w;
}

bool TreeTextData::UpdateBounds(Render::TreeNode* node) {
  if (!Refresh(node)) return false;
  // New bounds make the parent's bounds stale too, so the parent is queued.
  if (Render::TreeNode* up = node->GetParent()) {
    if (!up->IsInUpdateList()) up->AddToUpdateList();
  }
  return true;
}

// The capture's update pass asks the parent itself when this answers true.
bool TreeTextData::PropagateUp(Render::TreeNode* node) { return Refresh(node); }

bool TreeTextData::Refresh(Render::TreeNode* node) {
  TreeTextData* data = TextData(node);
  if (!data) return false;
  if (TextView* view = data->View) {
    // The view is formatted before a layout is built from it.
    if (view->NeedsFormat()) view->Format();
    if (data->Flags8 & Flag_RebuildLayout) {
      TextLayout::Builder builder(GlobalHeap);
      view->PrepareRender(&builder);
      auto* layout = new (GlobalHeap) TextLayout(builder);
      // Writable data is asked for only once the layout exists.
      auto* w = layout ? static_cast<TreeTextData*>(node->GetWritableData(Render::Change_Content)) : nullptr;
      if (w) {
        HoldLayout(w->Layout, layout);
        // The flag is cleared only when the new layout was stored. After a failure it stays set,
        // and the next Refresh tries again.
        w->Flags8 = uint8_t(w->Flags8 & ~Flag_RebuildLayout);
        // Later reads use the writable copy, which now holds the new layout.
        data = w;
      }
      if (layout) layout->Release();
    }
  }
  // Without a layout, both rectangles stay default-constructed and are compared as they are.
  Render::RectF local, parent;
  if (const TextLayout* layout = data->GetLayout()) {
    local = layout->GetViewRect();
    data->ExpandBoundsForFilters(&local);
    if (data->Is3D()) {
      data->Placement.EncloseTransform(&parent, local);
    } else {
      data->GetMatrix2D().EncloseTransform(&parent, local);
    }
  }
  // Both stored rectangles are compared with their new values: a moved text whose local bounds
  // did not change reports nothing.
  if (local == data->Bounds && parent == data->ParentBounds) return false;
  // Writable data is asked for only when a value differs, so an unchanged node is not marked
  // changed.
  auto* w = static_cast<TreeTextData*>(node->GetWritableData(Render::Change_Bounds));
  if (!w) return false;
  w->Bounds = local;
  w->ParentBounds = parent;
  return true;
}

Render::TreeCacheNode* TreeTextData::CreateCacheNode(Render::HAL* hal, Render::TreeCacheNode* parent,
                                                     Render::TreeCacheNode* previous, Render::TreeNode* node,
                                                     uint16_t depth) const {
  return FindOrMakeCacheNode(hal, parent, previous, node, depth,
                             [](const Render::TreeNodeData* data, Render::TreeCacheNode* up, Render::TreeNode* at,
                                uint16_t baseFlags) -> Render::TreeCacheNode* {
                               using Cache = Render::TreeCacheNode;
                               // Visible and mask role of the node; a mask is drawn in its mask;
                               // the parent's mask and scissor state carry down.
                               const uint16_t own = data->Flags;
                               // The node's own mask bit, shifted one place, is ORed with the
                               // parent's flags, and only the in-mask and in-scissor bits of that
                               // are kept.
                               uint16_t flags = uint16_t((own & (Cache::Flag_Visible | Cache::Flag_IsMask)) |
                                                         ((((own & Cache::Flag_IsMask) << 1) | up->GetFlags()) &
                                                          (Cache::Flag_InMask | Cache::Flag_InScissor)));
                               // The edge anti-aliasing the render tree worked out stays.
                               flags |= uint16_t(baseFlags & Cache::Flag_EdgeAAMask);
                               // The nearest cache ancestor showing 3D data sets the 3D flag; one
                               // is enough.
                               for (const Cache* c = up; c; c = c->GetParent()) {
                                 const Render::TreeNodeData* shown = c->GetData();
                                 if (shown && shown->Is3D()) {
                                   flags |= Cache::Flag_3D;
                                   break;
                                 }
                               }
                               return Render::NewTreeCacheObject<TreeCacheTextLayout>(
                                   up, at, flags, static_cast<const Render::TreeText*>(data));
                             });
}

unsigned TreeTextData::GetFilterDescriptions(Render::TreeNode* node, TextFilterDescription* out, unsigned capacity) {
  const TreeTextData* data = TextData(node);
  // Nothing is written when the node is not text or shows no view.
  if (!data || !data->View) return 0;
  return data->View->GetFilterParams().GetDescriptions(out, capacity);
}

}  // namespace Calyxa::Orl
