#pragma once
// The movie root's queue of display-object actions, in six levels that run in order, level 0
// first, once per frame. An entry names a display object (counted) and the movie event to hand
// it. Until the display classes dispatch events to scripts, running a level only empties it.

#include "uikit/kernel/array_buf.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {
class DisplayObject;
}

namespace Calyxa::Orl::AS3 {

class ActionQueue {
 public:
  static constexpr unsigned kLevels = 6;
  struct Entry {
    DisplayObject* object;  // counted; null in an entry that does nothing
    uint32_t eventId;
  };

  ActionQueue() = default;
  ~ActionQueue() { Clear(); }
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  // False for a level past the last or when memory is short.
  bool Add(unsigned level, DisplayObject* object, uint32_t eventId);
  // A new empty entry at the end of the level, for the caller to fill (an object it stores there
  // carries a reference the queue then owns); null for a level past the last or when memory is
  // short. The entry stays where it is until the next entry is added to its level.
  Entry* Append(unsigned level);
  // Runs the entries of the level in turn (nothing yet), then empties it.
  void RunLevel(unsigned level);
  // Every level in order.
  void Run();
  size_t GetCount(unsigned level) const { return level < kLevels ? levels_[level].GetSize() : 0; }
  void Clear();

 private:
  ArrayBuf<Entry> levels_[kLevels];
};

}  // namespace Calyxa::Orl::AS3
