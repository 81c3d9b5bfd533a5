#include "uikit/orl/as3/runtime/movie_root.h"

#include "uikit/orl/display/display_object.h"

namespace Calyxa::Orl::AS3 {

namespace {

// The registry's list of a kind: enterFrame first, then the six stage and frame kinds in the
// order of their numbers; -1 for any other number.
int ListenerSlot(uint32_t kind) {
  if (kind == MovieRoot::Listener_EnterFrame) return 0;
  if (kind >= MovieRoot::Listener_Activate && kind <= MovieRoot::Listener_ExitFrame) {
    return int(kind - MovieRoot::Listener_Activate) + 1;
  }
  return -1;
}

}  // namespace

bool MovieRoot::RegisterListenerObject(uint32_t kind, DisplayObject* object) {
  const int slot = ListenerSlot(kind);
  if (slot < 0 || !object) return false;
  ArrayBuf<WeakDisplayRef, ContainerHeap::Owner>& list = listenerObjects_[slot];
  // The search lets go of the dead references it meets; their entries go at the next walk.
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].Get() == object) return true;
  }
  const size_t at = list.GetSize();
  if (!list.Resize(at + 1)) return false;
  list[at].Set(object);
  return !list[at].IsEmpty();
}

void MovieRoot::UnregisterListenerObject(uint32_t kind, DisplayObject* object) {
  const int slot = ListenerSlot(kind);
  if (slot < 0 || !object) return;
  ArrayBuf<WeakDisplayRef, ContainerHeap::Owner>& list = listenerObjects_[slot];
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].Get() == object) {
      list[i].Clear();
      return;
    }
  }
}

void MovieRoot::GetListenerObjects(uint32_t kind, ArrayBuf<DisplayObject*>& out) {
  const int slot = ListenerSlot(kind);
  if (slot < 0) return;
  ArrayBuf<WeakDisplayRef, ContainerHeap::Owner>& list = listenerObjects_[slot];
  size_t kept = 0;
  for (size_t i = 0; i < list.GetSize(); ++i) {
    DisplayObject* held = list[i].Get();
    if (!held) continue;
    // Short of memory the caller gets fewer objects; the list is still compacted.
    out.PushBack(held);
    if (kept != i) list[kept] = list[i];
    ++kept;
  }
  list.Resize(kept);
}

ArrayBuf<DisplayObject*>* MovieRoot::TakeWalkList() {
  if (walkDepth_ >= kWalkLists) return nullptr;
  ArrayBuf<DisplayObject*>* list = &walkLists_[walkDepth_++];
  list->Truncate(0);
  return list;
}

void MovieRoot::GiveBackWalkList(ArrayBuf<DisplayObject*>* list) {
  if (!list) return;
  list->Truncate(0);
  --walkDepth_;
}

}  // namespace Calyxa::Orl::AS3
