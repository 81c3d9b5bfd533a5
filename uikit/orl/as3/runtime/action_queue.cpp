#include "uikit/orl/as3/runtime/action_queue.h"

#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl::AS3 {

bool ActionQueue::Add(unsigned level, DisplayObject* object, uint32_t eventId) {
  if (level >= kLevels || !object || !levels_[level].PushBack(Entry{object, eventId})) return false;
  object->AddRef();
  return true;
}

ActionQueue::Entry* ActionQueue::Append(unsigned level) {
  if (level >= kLevels || !levels_[level].PushBack(Entry{nullptr, 0})) return nullptr;
  ArrayBuf<Entry>& entries = levels_[level];
  return &entries[entries.GetSize() - 1];
}

void ActionQueue::RunLevel(unsigned level) {
  if (level >= kLevels) return;
  ArrayBuf<Entry>& entries = levels_[level];
  for (size_t i = 0; i < entries.GetSize(); ++i) {
    if (entries[i].object) entries[i].object->Release();
  }
  entries.Clear();
}

void ActionQueue::Run() {
  for (unsigned level = 0; level < kLevels; ++level) RunLevel(level);
}

void ActionQueue::Clear() {
  for (ArrayBuf<Entry>& level : levels_) {
    for (size_t i = 0; i < level.GetSize(); ++i) {
      if (level[i].object) level[i].object->Release();
    }
    level.Clear();
  }
}

}  // namespace Calyxa::Orl::AS3
