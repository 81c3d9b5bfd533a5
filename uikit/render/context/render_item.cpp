/*
 * Defines the fixed handler objects of render items and the functions that build, link and compare
 * items. Each handler pairs an id with flag bits that say whether its items open a scope, merge or
 * draw instanced. Handlers whose data is a counted object count it as items take it and drop it.
 * Emitting an item makes its owner list lazily through MakeOwnerList, which picks the list kind by
 * handler id, while mask end items skip lists and queue a command carrying their data word. Set
 * and SetOwner keep each item's data and list references balanced, and the range helpers link runs
 * of items and decide whether a run can be drawn merged with another.
 */
#include "uikit/render/context/render_item.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/owner_list.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/mesh/primitive.h"

#include <new>
#include <utility>

namespace Calyxa::Render {

using H = RenderItemHandler;

namespace {
// Flags are sums of the header's bits: 0x6000 is mergeable and instanced, 0x2000 mergeable, 0x3000
// scope-opening and mergeable, and 0x9000 scope-opening and never merging. The separate handlers
// share the id and flags of the plain ones, but they are distinct objects, so Merges never pairs a
// separate item with a plain one.
const CountedItemHandler kShape{H::Id_Shape, 0x6000};
const CountedItemHandler kShapeSeparate{H::Id_Shape, 0x6000};
const CountedItemHandler kComplexShape{H::Id_ComplexShape, 0x2000};
const CountedItemHandler kComplexShapeSeparate{H::Id_ComplexShape, 0x2000};
const CountedItemHandler kFilterBegin{H::Id_FilterBegin, 0x3000};
const CountedItemHandler kViewMatrixBegin{H::Id_ViewMatrixBegin, 0x3000};
const CountedItemHandler kProjectionBegin{H::Id_ProjectionBegin, 0x3000};
class UserDataItemHandler final : public CountedItemHandler {
 public:
  using CountedItemHandler::CountedItemHandler;
  // Equal words are needed. A nonzero word still differs from itself when its NodeInfo has Has_Int
  // set with a nonzero Int, so such items never merge. A zero word always matches zero.
  bool SameData(uintptr_t a, uintptr_t b) const override {
    if (a != b) return false;
    const NodeInfo* info = a ? StateObject<NodeInfo>(a) : nullptr;
    return !info || !((info->Flags & NodeInfo::Has_Int) && info->Int != 0);
  }
};
const UserDataItemHandler kUserDataBegin{H::Id_UserDataBegin, 0x3000};
}  // namespace

const H& H::Shape = kShape;
const H& H::ShapeSeparate = kShapeSeparate;
const H& H::ComplexShape = kComplexShape;
const H& H::ComplexShapeSeparate = kComplexShapeSeparate;
const H H::MaskBegin{Id_MaskBegin, 0x3000};
const H H::MaskEnd{Id_MaskEnd, 0x2000};
const H H::BlendBegin{Id_BlendBegin, 0x3000};
const H H::BlendBeginLayer{Id_BlendBegin, 0x9000};
const H H::BlendEnd{Id_BlendEnd, 0x2000};
const H& H::FilterBegin = kFilterBegin;
const H H::FilterEnd{Id_FilterEnd, 0x2000};
const H& H::ViewMatrixBegin = kViewMatrixBegin;
const H H::ViewMatrixEnd{Id_ViewMatrixEnd, 0x2000};
const H& H::ProjectionBegin = kProjectionBegin;
const H H::ProjectionEnd{Id_ProjectionEnd, 0x2000};
const H& H::UserDataBegin = kUserDataBegin;
const H H::UserDataEnd{Id_UserDataEnd, 0x2000};

// Zero data means no object; any other word is taken as a RefCountBase pointer.
void CountedItemHandler::AddRef(uintptr_t data) const {
  if (data) reinterpret_cast<RefCountBase*>(data)->AddRef();
}

void CountedItemHandler::Release(uintptr_t data) const {
  if (data) reinterpret_cast<RefCountBase*>(data)->Release();
}

// Example: a filter begin (8) followed by a filter end (9) answers Scope_Closes, since each begin
// id is one below its end id; any other follower is inside. A mask begin directly followed by a
// mask end starts a new top instead, and a mask end closes only when another mask end follows it.
// A null next counts as id 0, which is inside.
int H::CheckScope(const RenderItem* next) const {
  const uint32_t nextId = next ? next->GetHandlerId() : 0;
  switch (id_) {
    case Id_MaskBegin:
      return nextId == Id_MaskEnd ? Scope_NewTop : Scope_Inside;
    case Id_MaskEnd:
      return nextId == Id_MaskEnd ? Scope_Closes : Scope_Inside;
    case Id_BlendBegin:
    case Id_FilterBegin:
    case Id_ViewMatrixBegin:
    case Id_ProjectionBegin:
    case Id_UserDataBegin:
      return nextId == id_ + 1 ? Scope_Closes : Scope_Inside;
    default:
      return Scope_Inside;
  }
}

namespace {

// The end items of a mask have no list: they end the mask's submission (1) or pop it (2).
class MaskCommand : public RenderQueueItem::Interface {
 public:
  // While a cached layer is being skipped nothing is queued; data words other than 1 and 2 queue
  // nothing either.
  void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override {
    if (processor->SkipCachedLayer) return;
    const uintptr_t value = reinterpret_cast<uintptr_t>(entry.Data);
    if (value == 1) {
      processor->GetHAL()->EndMaskSubmit();
    } else if (value == 2) {
      processor->GetHAL()->PopMask();
    }
  }
};
MaskCommand gMaskCommand;

// A list allocated in the heap that holds the item's node.
template <typename T, typename... Args>
T* NewOwnerList(const RenderItem* item, Args&&... args) {
  // The list goes in the heap of the item's node when it has one, else in the global heap; a
  // failed allocation gives null and constructs nothing.
  AllocInfo info{StatRender_OwnerList_Mem};
  void* memory = item->Node ? GlobalHeap->AllocInHeapOf(item->Node, sizeof(T), &info) : GlobalHeap->Alloc(sizeof(T), &info);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Whether the layer list of a blend or filter begin item draws a mask directly inside it.
bool WantsMaskInside(const RenderItem* item) {
  // A blend begin asks for the mask only on the layer handler, the one flagged
  // Handler_NeverMerges; a filter begin asks whenever a mask is directly inside.
  switch (item->GetHandlerId()) {
    case H::Id_BlendBegin:
      return (item->Handler->GetFlags() & H::Handler_NeverMerges) && HasMaskDirectlyInside(item);
    case H::Id_FilterBegin:
      return HasMaskDirectlyInside(item);
    default:
      return false;
  }
}

// Returns null for mask ends, for any id without a case and on allocation failure;
// PrepareOwnerList then answers false.
OwnerList* MakeOwnerList(const RenderItem* item) {
  const uintptr_t data = item->Data;
  switch (item->GetHandlerId()) {
    case H::Id_Shape: {
      // The primitive draws with the fill of the node that first makes the list.
      MemoryHeap* heap = item->Node ? GlobalHeap->GetHeapOf(item->Node) : nullptr;
      Primitive* primitive = Primitive::Create(ItemFill(item), heap);
      if (!primitive) return nullptr;
      ShapeOwnerList* list = NewOwnerList<ShapeOwnerList>(item, primitive);
      // Without a list nothing owns the new primitive, so it is released here.
      if (!list) primitive->Release();
      return list;
    }
    case H::Id_ComplexShape:
      return NewOwnerList<ComplexShapeOwnerList>(item);
    case H::Id_MaskBegin:
      return NewOwnerList<MaskOwnerList>(item);
    case H::Id_BlendBegin:
      // The blend mode is the low 32 bits of the data word.
      return NewOwnerList<BlendOwnerList>(item, uint32_t(data), WantsMaskInside(item));
    case H::Id_BlendEnd:
      return NewOwnerList<BlendOwnerList>(item, uint32_t(data), false);
    case H::Id_FilterBegin:
      return NewOwnerList<FilterOwnerList>(item, const_cast<FilterSet*>(StateObject<FilterSet>(data)), WantsMaskInside(item));
    case H::Id_FilterEnd:
      return NewOwnerList<FilterOwnerList>(item, nullptr, false);
    case H::Id_ViewMatrixBegin:
      return NewOwnerList<ViewMatrixOwnerList>(item, data ? &StateObject<Matrix3x4State>(data)->M : nullptr);
    case H::Id_ViewMatrixEnd:
      return NewOwnerList<ViewMatrixOwnerList>(item, nullptr);
    case H::Id_ProjectionBegin:
      return NewOwnerList<ProjectionOwnerList>(item, data ? &StateObject<Matrix4x4State>(data)->M : nullptr);
    case H::Id_ProjectionEnd:
      return NewOwnerList<ProjectionOwnerList>(item, nullptr);
    case H::Id_UserDataBegin:
      return NewOwnerList<UserDataOwnerList>(item, const_cast<NodeInfo*>(StateObject<NodeInfo>(data)));
    case H::Id_UserDataEnd:
      return NewOwnerList<UserDataOwnerList>(item, nullptr);
    default:
      // Mask ends need none.
      return nullptr;
  }
}

}  // namespace

// An item of another handler is refused, and one that already has a list keeps it. The new list
// goes in at index 0. SetOwner counts the list for the item, so the reference from making it is
// released here whether or not the insert worked, and a failed insert leaves the item without a
// list.
bool H::PrepareOwnerList(HAL* hal, RenderItem* item, const ItemRange* range) const {
  (void)range;
  if (!item || item->Handler != this) return false;
  if (item->Owner) return true;
  OwnerList* list = MakeOwnerList(item);
  if (!list) return false;
  const bool ok = item->SetOwner(hal, list, 0);
  list->Release();
  return ok && item->Owner;
}

void H::Emit(HAL* hal, RenderItem* item) const {
  if (!hal || !item) return;
  // Mask end items have no list: the end or pop code in their data goes straight to the queue as
  // MaskCommand's entry data.
  if (id_ == Id_MaskEnd) {
    hal->Draw(&gMaskCommand, reinterpret_cast<void*>(item->Data));
    return;
  }
  if (!item->Owner && !PrepareOwnerList(hal, item, nullptr)) return;
  item->Owner->Emit(hal, item);
}

void MakeShapeItem(RenderItem* item, RefCountBase* mesh, bool separateBatch) {
  item->Set(separateBatch ? &H::ShapeSeparate : &H::Shape, reinterpret_cast<uintptr_t>(mesh));
}

void MakeComplexShapeItem(RenderItem* item, RefCountBase* meshSource, bool separateBatch) {
  item->Set(separateBatch ? &H::ComplexShapeSeparate : &H::ComplexShape, reinterpret_cast<uintptr_t>(meshSource));
}

// Any nonzero n gives a mask end that carries n as its data.
void MakeMaskItem(RenderItem* item, uint32_t n) { item->Set(n == 0 ? &H::MaskBegin : &H::MaskEnd, n); }

bool MakeEffectItem(RenderItem* item, uint32_t kind, uintptr_t data) {
  switch (kind) {
    case H::Id_BlendBegin:
      // The layer handler never merges, and it is the only blend handler for which WantsMaskInside
      // can answer true.
      item->Set(BlendModeNeedsLayer(uint32_t(data)) ? &H::BlendBeginLayer : &H::BlendBegin, data);
      return true;
    case H::Id_BlendEnd: item->Set(&H::BlendEnd, data); return true;
    case H::Id_FilterBegin: item->Set(&H::FilterBegin, data); return true;
    case H::Id_FilterEnd: item->Set(&H::FilterEnd, 0); return true;
    case H::Id_ViewMatrixBegin: item->Set(&H::ViewMatrixBegin, data); return true;
    case H::Id_ViewMatrixEnd: item->Set(&H::ViewMatrixEnd, 0); return true;
    case H::Id_ProjectionBegin: item->Set(&H::ProjectionBegin, data); return true;
    case H::Id_ProjectionEnd: item->Set(&H::ProjectionEnd, 0); return true;
    case H::Id_UserDataBegin: item->Set(&H::UserDataBegin, data); return true;
    case H::Id_UserDataEnd: item->Set(&H::UserDataEnd, 0); return true;
    default: return false;
  }
}

// Only a list that exposes a primitive is checked. The item leaves it when the primitive's HasMask
// disagrees with what WantsMaskInside answers now, and the next Emit makes a fresh list.
void RefreshMaskInside(RenderItem* begin) {
  const auto* list = begin ? dynamic_cast<const MatrixOwnerList*>(begin->Owner) : nullptr;
  if (!list || !list->GetPrimitive()) return;
  const uint32_t id = begin->GetHandlerId();
  if (id != H::Id_BlendBegin && id != H::Id_FilterBegin) return;
  if ((list->GetPrimitive()->HasMask != 0) != WantsMaskInside(begin)) begin->SetOwner(nullptr, nullptr, 0);
}

void RenderItem::Set(const RenderItemHandler* handler, uintptr_t data) {
  // A changed handler or data word leaves the owner list; the same pair keeps it.
  if (handler != Handler || data != Data) SetOwner(nullptr, nullptr, 0);
  // The new data is counted before the old is released, so with unchanged handler and data the
  // count never drops to zero between the two calls.
  if (handler) handler->AddRef(data);
  if (Handler) Handler->Release(Data);
  Handler = handler;
  Data = data;
}

bool RenderItem::SetOwner(HAL* hal, OwnerList* list, uint32_t index) {
  // Owner is cleared before the old list is released, since that release may drop the list's last
  // reference.
  if (Owner) {
    OwnerList* old = Owner;
    const int32_t at = old->FindItem(this);
    if (at >= 0) old->RemoveItems(uint32_t(at), 1);
    Owner = nullptr;
    old->Release();
  }
  // A null list only leaves and answers true; a failed insert leaves the item with no list and
  // answers false.
  if (!list) return true;
  if (!list->InsertItem(hal, index, this)) return false;
  list->AddRef();
  Owner = list;
  return true;
}

// Example: a `to` of Length 0x80000002 (two items, flag set) followed by a tail of 3 items gets
// Length 5, because Count drops the holder's flag bit in both branches. The Next link of the
// tail's last item is left as it was.
void AppendRange(ItemRange* to, const ItemRange& tail) {
  if (tail.IsEmpty()) return;
  if (to->IsEmpty()) {
    *to = ItemRange{tail.First, tail.Last, tail.Count()};
    return;
  }
  to->Last->Next = tail.First;
  to->Last = tail.Last;
  to->Length = to->Count() + tail.Count();
}

// Stops after Count items or at a null Next, whichever comes first.
void SetRangeDepth(const ItemRange& range, uint16_t depth) {
  uint32_t n = range.Count();
  for (RenderItem* i = range.First; i && n; i = i->Next, --n) i->Depth = depth;
}

namespace {
// Both items need the same handler object (null never merges) and data that handler calls alike. A
// scope-opening or never-merging handler rules merging out even when Handler_Mergeable is set.
bool Merges(const RenderItem* a, const RenderItem* b) {
  const uint32_t flags = a->Handler ? a->Handler->GetFlags() : 0;
  return a->Handler == b->Handler && a->Handler && a->Handler->SameData(a->Data, b->Data) && (flags & H::Handler_Mergeable) && !(flags & (H::Handler_NeverMerges | H::Handler_OpensScope));
}
}  // namespace

// Matches greedily and in order, using each run item at most once. Example: run {A, B, C} and tail
// {A, C}: A matches the first item, B is skipped and C matches the third, so true. Tail {C, A}
// uses up the run to find C, after which A finds nothing, so false. An empty tail merges with
// anything, a nonempty tail never merges with an empty run, and a tail chain shorter than its
// Count fails.
bool CanMergeRanges(const ItemRange& run, const ItemRange& tail) {
  if (tail.IsEmpty()) return true;
  if (run.IsEmpty()) return false;
  const RenderItem* a = run.First;
  uint32_t left = run.Count();
  uint32_t todo = tail.Count();
  for (const RenderItem* b = tail.First; b && todo; b = b->Next, --todo) {
    while (left && !Merges(a, b)) {
      a = a->Next;
      --left;
    }
    if (!left) return false;
    a = a->Next;
    --left;
  }
  return todo == 0;
}

// Unlike Merges, compares the data words directly rather than through SameData.
bool SameInstancingKey(const ItemRange& a, const ItemRange& b) {
  if (a.Count() != 1 || b.Count() != 1) return false;
  const uint32_t flags = a.First->Handler ? a.First->Handler->GetFlags() : 0;
  return a.First->Handler == b.First->Handler && a.First->Data == b.First->Data && (flags & H::Handler_Instancing) &&
         !(flags & H::Handler_NeverMerges);
}

}  // namespace Calyxa::Render
