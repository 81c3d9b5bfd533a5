#include "uikit/orl/as3/runtime/action_queue.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/display/display_object.h"

#include <new>

namespace Calyxa::Orl::AS3 {

ActionQueue::~ActionQueue() {
  Clear();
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
  } else {
    void* memory = heap_->Alloc(sizeof(Entry));
    if (!memory) return nullptr;
    entry = new (memory) Entry;
    entry->event.Controller = EventId::kNoController;
  }
  entry->next = nullptr;
  entry->kind = kind;
  entry->object = object;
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

void ActionQueue::Recycle(Entry* entry) {
  if (!entry) return;
  Empty(*entry);
  if (spareCount_ < kMaxSpare) {
    entry->next = spare_;
    spare_ = entry;
    ++spareCount_;
    return;
  }
  entry->~Entry();
  heap_->Free(entry);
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
    entry->object = nullptr;
    const_cast<DisplayObject*>(object)->Release();
  }
}

void ActionQueue::Clear() {
  for (unsigned level = 0; level < kLevels; ++level) {
    while (Entry* entry = TakeNext(level)) Recycle(entry);
  }
}

}  // namespace Calyxa::Orl::AS3
