/*
 * Holds snapshot elements in two orders at once: `sorted_` keeps them by depth, and a circular
 * doubly linked list through Prev/Next keeps them in creation order from `head_`. Elements come
 * from heap blocks of kBlockSize. Removed elements are recycled through a free list that reuses
 * Next. AddFrame hands each tag to its own AddToTimelineSnapshot, which builds elements with
 * AddElement, FindLast and RemoveElement. ExecuteSnapshot then walks creation order and merges
 * each element's slot tags into one PlaceData for the container.
 */
#include "uikit/orl/display/timeline_snapshot.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/display_list_tags.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/display/timeline_container.h"
#include "uikit/orl/movie_load_data.h"

#include <new>

namespace Calyxa::Orl {

namespace {

// Memory-statistics id of the element blocks.
constexpr unsigned kSnapshotStatId = 2;

// Place-flag bit -> slot.
struct FlagSlot {
  uint16_t flag;
  uint8_t slot;
};
// Slot_Base has no flag here, so SetSlotsByFlags never changes the base tag; the move flag claims
// the depth slot.
constexpr FlagSlot kFlagSlots[] = {
    {PlaceFlag_HasMatrix, SnapshotElement::Slot_Matrix},     {PlaceFlag_HasCxform, SnapshotElement::Slot_Cxform},
    {PlaceFlag_HasFilters, SnapshotElement::Slot_Filters},   {PlaceFlag_HasBlendMode, SnapshotElement::Slot_BlendMode},
    {PlaceFlag_Move, SnapshotElement::Slot_Depth},           {PlaceFlag_HasClipDepth, SnapshotElement::Slot_ClipDepth},
    {PlaceFlag_HasRatio, SnapshotElement::Slot_Ratio},       {PlaceFlag_HasCharacter, SnapshotElement::Slot_CharacterId},
    {PlaceFlag_HasClassName, SnapshotElement::Slot_ClassName},
};

// The order in which a merged element takes properties from later tags.
constexpr uint8_t kMergeOrder[] = {
    SnapshotElement::Slot_Depth,  SnapshotElement::Slot_CharacterId, SnapshotElement::Slot_Matrix,
    SnapshotElement::Slot_ClassName, SnapshotElement::Slot_Cxform,   SnapshotElement::Slot_BlendMode,
    SnapshotElement::Slot_ClipDepth, SnapshotElement::Slot_Ratio,    SnapshotElement::Slot_Filters,
};

// Takes the property of `slot` from `from` into `to`.
void TakeProperty(PlaceData* to, const PlaceData& from, unsigned slot) {
  // Slot_Base and unknown slots leave `to` untouched.
  switch (slot) {
    case SnapshotElement::Slot_Depth:
      to->Depth = from.Depth;
      to->Flags |= PlaceData::Has_Depth;
      break;
    case SnapshotElement::Slot_CharacterId:
      to->CharacterId = from.CharacterId;
      to->Flags |= PlaceData::Has_CharacterId;
      break;
    case SnapshotElement::Slot_Matrix:
      to->Matrix = from.Matrix;
      to->Flags |= PlaceData::Has_Matrix;
      break;
    case SnapshotElement::Slot_ClassName:
      to->ClassName = from.ClassName;
      to->Flags |= PlaceData::Has_ClassName;
      break;
    case SnapshotElement::Slot_Cxform:
      to->ColorTransform = from.ColorTransform;
      to->Flags |= PlaceData::Has_Cxform;
      break;
    case SnapshotElement::Slot_BlendMode:
      to->BlendMode = from.BlendMode;
      to->Flags |= PlaceData::Has_BlendMode;
      break;
    case SnapshotElement::Slot_ClipDepth:
      to->ClipDepth = from.ClipDepth;
      to->Flags |= PlaceData::Has_ClipDepth;
      break;
    case SnapshotElement::Slot_Ratio:
      to->Ratio = from.Ratio;
      to->Flags |= PlaceData::Has_Ratio;
      break;
    case SnapshotElement::Slot_Filters:
      to->SetFilters(from.GetFilters());
      to->Flags |= PlaceData::Has_Filters;
      break;
  }
}

}  // namespace

// A later tag overwrites only the slots its flags name; other slots keep the earlier tag.
void SnapshotElement::SetSlotsByFlags(const PlaceTag* tag, uint16_t placeFlags) {
  for (const FlagSlot& fs : kFlagSlots) {
    if (placeFlags & fs.flag) Slots[fs.slot] = tag;
  }
}

// Blocks are chained newest first through `next` so the destructor can free them all.
struct TimelineSnapshot::Block {
  Block* next;
  SnapshotElement elements[kBlockSize];
};

TimelineSnapshot::TimelineSnapshot(MemoryHeap* heap, uint32_t mode) : heap_(heap ? heap : GlobalHeap), mode_(mode) {}

// Only the raw blocks are freed; `sorted_` releases its own storage.
TimelineSnapshot::~TimelineSnapshot() {
  while (blocks_) {
    Block* next = blocks_->next;
    heap_->Free(blocks_);
    blocks_ = next;
  }
}

SnapshotElement* TimelineSnapshot::AddElement(int32_t depth) {
  // Recycled elements are used before fresh block slots.
  SnapshotElement* e = free_;
  if (e) {
    free_ = e->Next;
  } else {
    // `blockFill_` starts at kBlockSize, so the first call allocates a block; the 51st fresh
    // element starts a second one.
    if (blockFill_ == kBlockSize) {
      AllocInfo info;
      info.StatId = kSnapshotStatId;
      void* memory = heap_->Alloc(sizeof(Block), &info);
      // On allocation failure nothing has been changed yet.
      if (!memory) return nullptr;
      auto* block = new (memory) Block;
      block->next = blocks_;
      blocks_ = block;
      blockFill_ = 0;
    }
    e = &blocks_->elements[blockFill_++];
  }
  // Stable: after every element of lower or equal depth.
  size_t lo = 0, hi = sorted_.GetSize();
  // Upper-bound search: with depths [1,3,3,5] and depth 3 it ends at lo = 3, after both 3s.
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (sorted_[mid]->Depth <= depth) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const size_t size = sorted_.GetSize();
  // If the array cannot grow, the element goes to the free list so it is not lost.
  if (!sorted_.Resize(size + 1)) {
    e->Next = free_;
    free_ = e;
    return nullptr;
  }
  for (size_t i = size; i > lo; --i) sorted_[i] = sorted_[i - 1];
  sorted_[lo] = e;
  *e = SnapshotElement();
  e->Depth = depth;
  // The new element joins the tail of the circular list, just before `head_`, which keeps creation
  // order.
  if (!head_) {
    e->Prev = e->Next = e;
    head_ = e;
  } else {
    e->Prev = head_->Prev;
    e->Next = head_;
    head_->Prev->Next = e;
    head_->Prev = e;
  }
  return e;
}

void TimelineSnapshot::RemoveElement(size_t index) {
  const size_t size = sorted_.GetSize();
  // An index past the end is ignored.
  if (index >= size) return;
  SnapshotElement* e = sorted_[index];
  for (size_t i = index + 1; i < size; ++i) sorted_[i - 1] = sorted_[i];
  sorted_.Resize(size - 1);
  // Dropping the last element also releases the array's storage.
  if (size == 1) sorted_.Reserve(0);
  if (e->Next == e) {
    head_ = nullptr;
  } else {
    e->Prev->Next = e->Next;
    e->Next->Prev = e->Prev;
    // Removing the first-created element makes the next one first.
    if (head_ == e) head_ = e->Next;
  }
  e->Next = free_;
  e->Prev = nullptr;
  free_ = e;
}

SnapshotElement* TimelineSnapshot::FindLast(int32_t depth, size_t* index) {
  size_t lo = 0, hi = sorted_.GetSize();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (sorted_[mid]->Depth <= depth) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The element just before the upper bound is the last one at `depth`, if it has that depth.
  if (lo == 0 || sorted_[lo - 1]->Depth != depth) return nullptr;
  *index = lo - 1;
  return sorted_[lo - 1];
}

void TimelineSnapshot::AddFrame(const FrameTagList& tags, uint32_t frame) {
  for (uint32_t i = 0; i < tags.Count; ++i) {
    // Null tag entries are skipped.
    if (tags.Tags[i]) tags.Tags[i]->AddToTimelineSnapshot(this, frame);
  }
}

void TimelineSnapshot::MakeSnapshot(SpriteDef* sprite, uint32_t first, uint32_t last) {
  MakeSnapshotFrom([sprite](uint32_t frame) { return sprite->GetPlaylist(frame); }, first, last);
}

void TimelineSnapshot::ExecuteSnapshot(TimelineContainer* container) {
  // GetNextCreated gives null once Next wraps back to `head_`, so the walk covers each element
  // once; an empty snapshot has a null head and runs no pass.
  for (SnapshotElement* e = head_; e; e = GetNextCreated(e)) {
    if (e->ElementType == SnapshotElement::Type_Remove) {
      // A remove element clears whatever character sits at the depth.
      container->RemoveDisplayObject(e->Depth, TimelineContainer::kAnyCharacter);
      continue;
    }
    // Elements still Type_None or without a base tag are skipped.
    if (e->ElementType > SnapshotElement::Type_Replace || !e->Slots[SnapshotElement::Slot_Base]) continue;
    const PlaceTag* base = e->Slots[SnapshotElement::Slot_Base];
    PlaceData merged;
    // The base tag fills every field; later slots then overwrite single properties in kMergeOrder.
    base->Unpack(&merged);
    // Each distinct later tag is unpacked once.
    const PlaceTag* seen[SnapshotElement::Slot_Count] = {};
    PlaceData unpacked[SnapshotElement::Slot_Count];
    unsigned seenCount = 0;
    for (uint8_t slot : kMergeOrder) {
      const PlaceTag* tag = e->Slots[slot];
      // A slot holding the base tag is already in `merged`.
      if (!tag || tag == base) continue;
      unsigned k = 0;
      while (k < seenCount && seen[k] != tag) ++k;
      // One tag setting both matrix and colour transform is unpacked once, and both slots read
      // from unpacked[k].
      if (k == seenCount) {
        seen[seenCount] = tag;
        tag->Unpack(&unpacked[seenCount]);
        ++seenCount;
      }
      TakeProperty(&merged, unpacked[k], slot);
    }
    // The container expects a non-null name, so a missing name becomes empty text.
    const char* name = merged.Name ? merged.Name : "";
    switch (e->ElementType) {
      case SnapshotElement::Type_Place:
        // A place element marked Removed reports Placed_AfterRemove together with its creation
        // frame.
        container->AddDisplayObject(merged, name, merged.EventHandlers, e->Frame,
                                    (e->Markers & SnapshotElement::Marker_Removed)
                                        ? TimelineContainer::Placed_AfterRemove
                                        : TimelineContainer::Placed_Normal);
        break;
      case SnapshotElement::Type_Move:
        container->MoveDisplayObject(merged);
        break;
      case SnapshotElement::Type_Replace:
        container->ReplaceDisplayObject(merged, name, merged.EventHandlers);
        break;
    }
  }
}

}  // namespace Calyxa::Orl
