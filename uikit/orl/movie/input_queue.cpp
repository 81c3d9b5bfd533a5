/*
 * Keeps up to 100 records in a ring that starts at index_ and holds count_ records. A push into a
 * full ring drops the oldest record. Pending mouse moves become records only when Pop finds the
 * ring empty, one per pending mouse in mouse order, and then the first of them is returned.
 */
#include "uikit/orl/movie/input_queue.h"

namespace Calyxa::Orl {

InputRecord* InputQueue::Push() {
  if (count_ == kCapacity) {
    // The oldest record is dropped and its slot reused: with index 0 and 100 records, index
    // becomes 1, 99 records remain, and the new record goes to slot (1 + 99) % 100 = 0.
    index_ = (index_ + 1) % kCapacity;
    count_ = kCapacity - 1;
  }
  InputRecord* record = &records_[(index_ + count_) % kCapacity];
  *record = InputRecord();
  ++count_;
  return record;
}

InputRecord* InputQueue::Pop() {
  if (count_ == 0) {
    for (uint32_t mouse = 0; mouse < kMice; ++mouse) {
      if (!(pendingMoves_ & (1u << mouse))) continue;
      InputRecord* record = Push();
      record->RecordKind = InputRecord::Kind_Mouse;
      record->Mouse.X = positions_[mouse][0];
      record->Mouse.Y = positions_[mouse][1];
      record->Mouse.Buttons = 0;
      record->Mouse.WheelDelta = 0;
      record->Mouse.Action = InputRecord::Action_Move;
      record->Mouse.Mouse = uint8_t(mouse);
      pendingMoves_ &= ~(1u << mouse);
    }
    if (count_ == 0) return nullptr;
  }
  // The returned slot stays untouched until a later Push wraps around to it.
  InputRecord* record = &records_[index_];
  index_ = (index_ + 1) % kCapacity;
  --count_;
  return record;
}

void InputQueue::SetMousePosition(uint32_t mouse, float x, float y) {
  // Mice 6 and above are ignored.
  if (mouse >= kMice) return;
  positions_[mouse][0] = x;
  positions_[mouse][1] = y;
  pendingMoves_ |= 1u << mouse;
}

}  // namespace Calyxa::Orl
