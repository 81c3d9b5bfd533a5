#include "uikit/render/context/render_item.h"

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

using H = RenderItemHandler;

namespace {
const CountedItemHandler kShape{H::Id_Shape, 0x6000};
const CountedItemHandler kShapeSeparate{H::Id_Shape, 0x6000};
const CountedItemHandler kFilterBegin{H::Id_FilterBegin, 0x3000};
const CountedItemHandler kViewMatrixBegin{H::Id_ViewMatrixBegin, 0x3000};
const CountedItemHandler kProjectionBegin{H::Id_ProjectionBegin, 0x3000};
const CountedItemHandler kUserDataBegin{H::Id_UserDataBegin, 0x3000};
}  // namespace

const H& H::Shape = kShape;
const H& H::ShapeSeparate = kShapeSeparate;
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

void CountedItemHandler::AddRef(uintptr_t data) const {
  if (data) reinterpret_cast<RefCountBase*>(data)->AddRef();
}

void CountedItemHandler::Release(uintptr_t data) const {
  if (data) reinterpret_cast<RefCountBase*>(data)->Release();
}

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

void H::Emit(HAL* hal, RenderItem* item) const { (void)hal, (void)item; }

void RenderItem::Set(const RenderItemHandler* handler, uintptr_t data) {
  if (handler) handler->AddRef(data);
  if (Handler) Handler->Release(Data);
  Handler = handler;
  Data = data;
}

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

void SetRangeDepth(const ItemRange& range, uint16_t depth) {
  uint32_t n = range.Count();
  for (RenderItem* i = range.First; i && n; i = i->Next, --n) i->Depth = depth;
}

namespace {
bool Merges(const RenderItem* a, const RenderItem* b) {
  const uint32_t flags = a->Handler ? a->Handler->GetFlags() : 0;
  return a->Handler == b->Handler && a->Data == b->Data && (flags & H::Handler_Mergeable) && !(flags & (H::Handler_NeverMerges | H::Handler_OpensScope));
}
}  // namespace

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

bool SameInstancingKey(const ItemRange& a, const ItemRange& b) {
  if (a.Count() != 1 || b.Count() != 1) return false;
  const uint32_t flags = a.First->Handler ? a.First->Handler->GetFlags() : 0;
  return a.First->Handler == b.First->Handler && a.First->Data == b.First->Data && (flags & H::Handler_Instancing) &&
         !(flags & H::Handler_NeverMerges);
}

}  // namespace Calyxa::Render
