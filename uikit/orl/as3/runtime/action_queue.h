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
class MovieDefImpl;
}

namespace Calyxa::Orl::AS3 {

class MovieRoot;
class Object;

class ActionQueue {
 public:
  static constexpr unsigned kLevels = 7;
  // Spare entries kept for reuse; beyond them (or beyond the last frame's largest reservation,
  // when that is more) executed entries go back to the heap.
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

  // One drain of a level: the entry it handed out last is held (its references alive while the
  // caller executes it) until the next take or the end of the drain gives it back. Giving an
  // entry back raises the queue's change counter; a cursor that sees the counter moved by another
  // drain (a script that ran a level from inside an entry) starts again at the level's head.
  struct DrainCursor {
    DrainCursor(ActionQueue& q, unsigned l) : queue(&q), level(l), seen(q.changes_ - 1) {}
    ActionQueue* queue;
    unsigned level;
    uint32_t seen;
    Entry* current = nullptr;
    Entry* held = nullptr;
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
  // The cursor's next entry, taken out of its level and held; the entry held before is given
  // back. Null when the level is empty.
  Entry* TakeNext(DrainCursor& cursor);
  // Gives back the entry the cursor holds: a drain ends with it.
  void EndDrain(DrainCursor& cursor);
  // Empties the entry (its references released) and keeps it for reuse, up to kMaxSpare.
  void Recycle(Entry* entry);
  uint32_t GetChangeCount() const { return changes_; }
  // Takes out, unexecuted, every entry whose display object the filter refuses (a movie being
  // unloaded takes its objects' actions with it). The count removed.
  size_t RemoveIf(bool (*keep)(const DisplayObject* object, const void* context), const void* context);
  // RemoveIf with UnloadFilter: the entries of the display objects of that definition.
  size_t RemoveEntriesOf(const MovieDefImpl* unloading);
  // Every entry of `from`, in order, to the end of `to`; `from` is left empty.
  void MoveLevel(unsigned from, unsigned to);
  // The entries of the level that name the object lose it (they then do nothing).
  void ClearLevelFor(unsigned level, const DisplayObject* object);
  size_t GetCount(unsigned level) const { return level < kLevels ? counts_[level] : 0; }
  size_t GetSpareCount() const { return spareCount_; }
  // Makes sure that the next `count` entries come from the spare list, without a heap call: a
  // broadcast that holds raw pointers while it queues needs that, since an allocation at the
  // movie's memory cap may run a collection. False when the heap could not give them. The spares
  // are kept while the frames go on reserving as many.
  bool Reserve(size_t count);
  // Once a frame: the largest reservation of the frame that ended bounds the spares kept; when
  // the reservations drop, the bound falls by a quarter a frame and the spares beyond it go.
  void SettleSpares();
  // Drains every level, 0 to 6, dropping each entry unexecuted.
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
  size_t spareLimit_ = kMaxSpare;
  size_t framePeak_ = 0;  // the largest reservation since the last SettleSpares
  uint32_t changes_ = 0;
};

// Whether a queued action survives the unloading of a movie definition: false for a display object
// that came from that definition.
bool UnloadFilter(const DisplayObject* object, const MovieDefImpl* unloading);

}  // namespace Calyxa::Orl::AS3
