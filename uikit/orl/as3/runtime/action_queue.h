#pragma once
// The movie root's queue of display-object actions, in seven levels of first-in, first-out
// entries. An entry names a display object (counted) and what to do for it: hand it a movie event
// (kind 1), call a function value with an ActionScript object as this (kind 2, a frame script),
// or call a native callback (kind 3, the loader's init and complete). The root runs levels 0 to 5
// in order; level 6 waits until the frame step moves it behind level 3. Executed entries go back
// to a free list of up to 50, so that steady frames allocate nothing.

#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/display/event_id.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
class RefCountBase;
}  // namespace Calyxa

namespace Calyxa::Orl {
class DisplayObject;
}

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class Object;

class ActionQueue {
 public:
  static constexpr unsigned kLevels = 7;
  // Spare entries kept for reuse; beyond them executed entries go back to the heap.
  static constexpr size_t kMaxSpare = 50;
  // One run of a level executes at most this many entries: a script that queues itself again
  // (a go-to in its own frame script, a dispatch in a listener) cannot hold the frame forever.
  // What is left waits for the level's next run.
  static constexpr size_t kMaxRunPerLevel = 100000;

  enum Kind : uint8_t { Kind_Event = 1, Kind_Function = 2, Kind_Callback = 3 };
  struct Entry;
  // A kind-3 action: the entry (with its data), the root and the entry's display object.
  using Callback = void (*)(Entry& entry, MovieRoot* root, DisplayObject* object);
  struct Entry {
    Entry* next = nullptr;
    uint8_t kind = 0;
    DisplayObject* object = nullptr;  // counted
    EventId event;
    GcPtr<Object> instance;
    Value function;
    Callback callback = nullptr;
    RefCountBase* data = nullptr;  // counted
  };

  explicit ActionQueue(MemoryHeap* heap) : heap_(heap) {}
  ~ActionQueue();
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  // Appends an entry to the level; null for a level past the last or when memory is short. The
  // entry holds the display object (which may be null for a callback).
  Entry* AddEvent(unsigned level, DisplayObject* object, const EventId& event);
  Entry* AddFunction(unsigned level, DisplayObject* object, Object* instance, const Value& function);
  Entry* AddCallback(unsigned level, DisplayObject* object, Callback callback, RefCountBase* data,
                     Object* instance = nullptr);
  // The first entry of the level, taken out of it (the caller executes it and hands it to
  // Recycle); null when the level is empty.
  Entry* TakeNext(unsigned level);
  // Empties the entry (its references released) and keeps it for reuse.
  void Recycle(Entry* entry);
  // Every entry of `from`, in order, to the end of `to`; `from` is left empty.
  void MoveLevel(unsigned from, unsigned to);
  // The entries of the level that name the object lose it (they then do nothing).
  void ClearLevelFor(unsigned level, const DisplayObject* object);
  size_t GetCount(unsigned level) const { return level < kLevels ? counts_[level] : 0; }
  size_t GetSpareCount() const { return spareCount_; }
  // Drops every entry unexecuted.
  void Clear();

 private:
  Entry* NewEntry(unsigned level, DisplayObject* object, uint8_t kind);
  static void Empty(Entry& entry);

  MemoryHeap* heap_;
  Entry* heads_[kLevels] = {};
  Entry* tails_[kLevels] = {};
  size_t counts_[kLevels] = {};
  Entry* spare_ = nullptr;
  size_t spareCount_ = 0;
};

}  // namespace Calyxa::Orl::AS3
