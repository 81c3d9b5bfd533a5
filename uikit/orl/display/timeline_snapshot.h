#pragma once
// A frame jump replays a range of a timeline's frames in one pass: every display-list tag of the
// range merges into one element per depth (the tag that placed the object, and for each property
// the tag that set it last), places and removals inside the range cancel out, and the elements
// are then executed in the order they were made.

#include "uikit/kernel/array_buf.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

class PlaceTag;
class SpriteDef;
class TimelineContainer;
struct FrameTagList;

struct SnapshotElement {
  enum Type : uint8_t { Type_Place = 0, Type_Move = 1, Type_Replace = 2, Type_Remove = 3, Type_None = 0xFF };
  enum Marker : uint8_t { Marker_PlaceObject = 0x1, Marker_Removed = 0x2 };
  // Which tag last set each property.
  enum Slot : unsigned {
    Slot_Base = 0,
    Slot_Matrix = 1,
    Slot_Cxform = 2,
    Slot_Filters = 3,
    Slot_BlendMode = 4,
    Slot_Depth = 5,
    Slot_ClipDepth = 6,
    Slot_Ratio = 7,
    Slot_CharacterId = 8,
    Slot_ClassName = 9,
    Slot_Count = 10,
  };

  void SetAllSlots(const PlaceTag* tag) {
    for (const PlaceTag*& slot : Slots) slot = tag;
  }
  // The slots the place flags name.
  void SetSlotsByFlags(const PlaceTag* tag, uint16_t placeFlags);

  SnapshotElement* Prev = nullptr;
  SnapshotElement* Next = nullptr;
  int32_t Frame = -1;
  int32_t Depth = 0;
  const PlaceTag* Slots[Slot_Count] = {};
  uint8_t ElementType = Type_None;
  uint8_t Markers = 0;
};

class TimelineSnapshot {
 public:
  static constexpr unsigned kBlockSize = 50;

  // Elements come from `heap` (the global heap when null).
  explicit TimelineSnapshot(MemoryHeap* heap = nullptr, uint32_t mode = 0);
  TimelineSnapshot(const TimelineSnapshot&) = delete;
  TimelineSnapshot& operator=(const TimelineSnapshot&) = delete;
  ~TimelineSnapshot();

  // 0 normal; otherwise removals leave no remove elements.
  uint32_t GetMode() const { return mode_; }

  // A new element at `depth`, after every element of lower or equal depth; null for want of
  // memory.
  SnapshotElement* AddElement(int32_t depth);
  void RemoveElement(size_t index);
  // The last element at `depth` in depth order, with its index; null when there is none.
  SnapshotElement* FindLast(int32_t depth, size_t* index);

  size_t GetElementCount() const { return sorted_.GetSize(); }
  // In depth order.
  SnapshotElement* GetElement(size_t index) const { return sorted_[index]; }
  // In creation order: the first, and each element's next until null.
  SnapshotElement* GetFirstCreated() const { return head_; }
  SnapshotElement* GetNextCreated(const SnapshotElement* e) const { return e->Next == head_ ? nullptr : e->Next; }

  // Merges the tags of frames first..last (inclusive) of the timeline.
  void MakeSnapshot(SpriteDef* sprite, uint32_t first, uint32_t last);
  // The same over any frame lists (a movie's root timeline): `playlist` answers frame i's tags.
  template <typename Playlist>
  void MakeSnapshotFrom(Playlist&& playlist, uint32_t first, uint32_t last);
  void AddFrame(const FrameTagList& tags, uint32_t frame);
  // Replays the elements in creation order.
  void ExecuteSnapshot(TimelineContainer* container);

 private:
  struct Block;

  MemoryHeap* heap_;
  uint32_t mode_;
  Block* blocks_ = nullptr;
  unsigned blockFill_ = kBlockSize;
  SnapshotElement* free_ = nullptr;
  ArrayBuf<SnapshotElement*> sorted_;
  SnapshotElement* head_ = nullptr;
};

template <typename Playlist>
void TimelineSnapshot::MakeSnapshotFrom(Playlist&& playlist, uint32_t first, uint32_t last) {
  for (uint64_t frame = first; frame <= last; ++frame) AddFrame(playlist(uint32_t(frame)), uint32_t(frame));
}

}  // namespace Calyxa::Orl
