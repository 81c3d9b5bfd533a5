/*
 * Queues display-object actions in kLevels singly linked first-in, first-out lists, each with a
 * head, tail and count. It keeps a free list of emptied entries, so that appends can reuse memory
 * instead of calling the heap. Entries are appended at a level's tail through NewEntry and
 * executed from its head. They are taken either by TakeNext alone, after which the caller hands
 * them to Recycle, or through a DrainCursor that holds each taken entry until the next take or
 * EndDrain. Recycle empties an entry and raises changes_, which lets a cursor notice another
 * drain's give-backs. Reserve and SettleSpares size the free list frame by frame.
 */
#include "uikit/orl/as3/runtime/action_queue.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/display/display_object.h"

#include <algorithm>
#include <new>

namespace Calyxa::Orl::AS3 {

ActionQueue::~ActionQueue() {
  Clear();
  // Clear has already returned the queued entries to the spare list, up to its limit; the spares
  // are then destroyed and freed one by one.
  while (Entry* entry = spare_) {
    spare_ = entry->next;
    entry->~Entry();
    heap_->Free(entry);
  }
  spareCount_ = 0;
}

void ActionQueue::Empty(Entry& entry) {
  DisplayObject* object = entry.object;
  RefCountBase* data = entry.data;
  entry.object = nullptr;
  entry.data = nullptr;
  entry.instance.Reset();
  entry.function.SetUndefined();
  entry.callback = nullptr;
  entry.kind = 0;
  entry.event = EventId();
  entry.event.Controller = EventId::kNoController;
  // Releasing may run destructors that queue again: the entry is clean first.
  if (data) data->Release();
  if (object) object->Release();
}

ActionQueue::Entry* ActionQueue::NewEntry(unsigned level, DisplayObject* object, uint8_t kind) {
  if (level >= kLevels) return nullptr;
  Entry* entry = spare_;
  if (entry) {
    spare_ = entry->next;
    --spareCount_;
    // A broadcast takes thousands of entries in a row: the one after the next is asked for now
    // (the next was asked for by the last take).
    if (spare_) __builtin_prefetch(spare_->next, 1);
  } else {
    void* memory = heap_->Alloc(sizeof(Entry));
    // When the heap gives nothing, null is returned before the object is counted, so a failed
    // append leaves no reference behind.
    if (!memory) return nullptr;
    entry = new (memory) Entry;
    // A fresh entry gets the same no-controller event that Empty leaves on a recycled one, so both
    // paths start alike.
    entry->event.Controller = EventId::kNoController;
  }
  entry->next = nullptr;
  entry->kind = kind;
  entry->object = object;
  // This is the entry's own reference to the object, which Empty releases when the entry is given
  // back.
  if (object) object->AddRef();
  if (tails_[level]) {
    tails_[level]->next = entry;
  } else {
    heads_[level] = entry;
  }
  tails_[level] = entry;
  ++counts_[level];
  return entry;
}

ActionQueue::Entry* ActionQueue::AddEvent(unsigned level, DisplayObject* object, const EventId& event) {
  Entry* entry = NewEntry(level, object, Kind_Event);
  if (entry) entry->event = event;
  return entry;
}

ActionQueue::Entry* ActionQueue::AddFunction(unsigned level, DisplayObject* object, Object* instance,
                                             const Value& function) {
  Entry* entry = NewEntry(level, object, Kind_Function);
  if (!entry) return nullptr;
  entry->instance.SetPtr(instance);
  entry->function.Assign(function);
  return entry;
}

ActionQueue::Entry* ActionQueue::AddCallback(unsigned level, DisplayObject* object, Callback callback,
                                             RefCountBase* data, Object* instance) {
  Entry* entry = NewEntry(level, object, Kind_Callback);
  if (!entry) return nullptr;
  entry->callback = callback;
  entry->data = data;
  if (data) data->AddRef();
  entry->instance.SetPtr(instance);
  return entry;
}

ActionQueue::Entry* ActionQueue::TakeNext(unsigned level) {
  if (level >= kLevels || !heads_[level]) return nullptr;
  Entry* entry = heads_[level];
  heads_[level] = entry->next;
  if (!heads_[level]) tails_[level] = nullptr;
  --counts_[level];
  entry->next = nullptr;
  return entry;
}

ActionQueue::Entry* ActionQueue::TakeNext(DrainCursor& cursor) {
  const unsigned level = cursor.level;
  if (level >= kLevels) return nullptr;
  // Another drain gave entries back (or the cursor is new): start again at the head. The
  // cursor's place is always the head otherwise, since entries leave the level only there.
  if (cursor.seen != changes_ || cursor.current != heads_[level]) {
    cursor.seen = changes_;
    cursor.current = heads_[level];
  }
  Entry* taken = cursor.current;
  if (taken) {
    if (tails_[level] == taken) tails_[level] = taken->next;
    heads_[level] = taken->next;
    cursor.current = taken->next;
    --counts_[level];
    taken->next = nullptr;
  }
  // Once the level is empty, its tail and count are reset together, whatever the decrements left.
  if (!heads_[level]) {
    tails_[level] = nullptr;
    counts_[level] = 0;
  }
  // The previous entry is given back only after this take, so the level is already consistent if
  // its releases queue again.
  if (Entry* held = cursor.held) {
    cursor.held = nullptr;
    Recycle(held);
    // Recycle has just raised changes_; the cursor records the new value so that its own give-back
    // is not taken for another drain's.
    cursor.seen = changes_;
  }
  cursor.held = taken;
  return taken;
}

void ActionQueue::EndDrain(DrainCursor& cursor) {
  Entry* held = cursor.held;
  cursor.held = nullptr;
  cursor.current = nullptr;
  Recycle(held);
}

size_t ActionQueue::RemoveIf(bool (*keep)(const DisplayObject* object, const void* context), const void* context) {
  Entry* removed = nullptr;
  size_t count = 0;
  for (unsigned level = 0; level < kLevels; ++level) {
    Entry* previous = nullptr;
    for (Entry* entry = heads_[level]; entry;) {
      Entry* next = entry->next;
      // Entries with no object, such as those ClearLevelFor emptied, are always kept.
      if (!entry->object || keep(entry->object, context)) {
        previous = entry;
        entry = next;
        continue;
      }
      if (previous) previous->next = next;
      else heads_[level] = next;
      if (tails_[level] == entry) tails_[level] = previous;
      --counts_[level];
      // Removed entries are chained in reverse order through next, reusing the link the level no
      // longer needs.
      entry->next = removed;
      removed = entry;
      ++count;
      entry = next;
    }
  }
  // Given back once the levels are consistent: a release may run code that queues again.
  while (removed) {
    Entry* next = removed->next;
    Recycle(removed);
    removed = next;
  }
  return count;
}

size_t ActionQueue::RemoveEntriesOf(const MovieDefImpl* unloading) {
  return RemoveIf(
      [](const DisplayObject* object, const void* context) {
        return UnloadFilter(object, static_cast<const MovieDefImpl*>(context));
      },
      unloading);
}

bool UnloadFilter(const DisplayObject* object, const MovieDefImpl* unloading) {
  return !object || !unloading || object->GetResourceMovieDef() != unloading;
}

void ActionQueue::Recycle(Entry* entry) {
  if (!entry) return;
  ++changes_;
  Empty(*entry);
  // At or beyond spareLimit_, the entry is destroyed and freed rather than kept.
  if (spareCount_ < spareLimit_) {
    entry->next = spare_;
    spare_ = entry;
    ++spareCount_;
    return;
  }
  entry->~Entry();
  heap_->Free(entry);
}

bool ActionQueue::Reserve(size_t count) {
  framePeak_ = std::max(framePeak_, count);
  // The limit rises with the peak, so that entries taken from the reserve come back to the spare
  // list through Recycle instead of going to the heap.
  spareLimit_ = std::max(spareLimit_, count);
  while (spareCount_ < count) {
    void* memory = heap_->Alloc(sizeof(Entry));
    // On failure, the entries allocated so far stay on the spare list.
    if (!memory) return false;
    Entry* entry = new (memory) Entry;
    entry->event.Controller = EventId::kNoController;
    entry->next = spare_;
    spare_ = entry;
    ++spareCount_;
  }
  return true;
}

void ActionQueue::SettleSpares() {
  // Example: a limit of 200 with no reservation this frame falls to 150, then 113, 85 and 64, and
  // then stays at kMaxSpare (50).
  spareLimit_ = std::max({kMaxSpare, framePeak_, spareLimit_ - spareLimit_ / 4});
  framePeak_ = 0;
  while (spareCount_ > spareLimit_) {
    Entry* entry = spare_;
    spare_ = entry->next;
    --spareCount_;
    entry->~Entry();
    heap_->Free(entry);
  }
}

void ActionQueue::MoveLevel(unsigned from, unsigned to) {
  if (from >= kLevels || to >= kLevels || from == to || !heads_[from]) return;
  if (tails_[to]) {
    tails_[to]->next = heads_[from];
  } else {
    heads_[to] = heads_[from];
  }
  tails_[to] = tails_[from];
  counts_[to] += counts_[from];
  heads_[from] = tails_[from] = nullptr;
  counts_[from] = 0;
}

void ActionQueue::ClearLevelFor(unsigned level, const DisplayObject* object) {
  if (level >= kLevels || !object) return;
  for (Entry* entry = heads_[level]; entry; entry = entry->next) {
    if (entry->object != object) continue;
    // The entry keeps its place but runs for no object; each matching entry drops the reference it
    // took in NewEntry.
    entry->object = nullptr;
    const_cast<DisplayObject*>(object)->Release();
  }
}

void ActionQueue::Clear() {
  for (unsigned level = 0; level < kLevels; ++level) {
    // Each taken entry is recycled by the next take or by EndDrain, so entries are released
    // without being executed.
    DrainCursor cursor(*this, level);
    while (TakeNext(cursor)) {
    }
    EndDrain(cursor);
  }
}

}  // namespace Calyxa::Orl::AS3
