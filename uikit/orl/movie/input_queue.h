#pragma once
// The ring of input records a movie keeps between advances, with the last known position of
// each mouse. Moves never take records while they wait: each mouse keeps its latest position
// and a pending bit, and the moves come out, one per mouse, once everything else queued has been
// taken. A full ring drops its oldest record. No allocation.

#include "uikit/orl/movie/input_event.h"

#include <cstdint>

namespace Calyxa::Orl {

class InputQueue {
 public:
  static constexpr uint32_t kCapacity = 100;
  static constexpr uint32_t kMice = 6;
  // The x of a mouse record that carries no position (the smallest normal float).
  static constexpr float kNoPosition = 1.17549435e-38f;

  // The new record's slot, to be filled by the caller.
  InputRecord* Push();
  // The oldest record, valid until the next Push; null when nothing is left.
  InputRecord* Pop();
  // For mouse < 6: stores the point (twips) and marks the mouse's move pending.
  void SetMousePosition(uint32_t mouse, float x, float y);
  void ClearPendingMove(uint32_t mouse) {
    if (mouse < kMice) pendingMoves_ &= ~(1u << mouse);
  }
  void Clear() {
    index_ = 0;
    count_ = 0;
    pendingMoves_ = 0;
  }
  uint64_t GetCount() const { return count_; }
  uint32_t GetPendingMoves() const { return pendingMoves_; }
  float GetMouseX(uint32_t mouse) const { return mouse < kMice ? positions_[mouse][0] : 0; }
  float GetMouseY(uint32_t mouse) const { return mouse < kMice ? positions_[mouse][1] : 0; }

 private:
  InputRecord records_[kCapacity];
  uint64_t index_ = 0;
  uint64_t count_ = 0;
  float positions_[kMice][2] = {};
  uint32_t pendingMoves_ = 0;
};

}  // namespace Calyxa::Orl
