/*
 * Links each SDK object to its display object through the object's user value: the attachment's
 * constructor stores itself there, FindDisplayObject reads it back, and DestroyDisplayObjects
 * frees attachments across source connections, leaving a mark that the destructor keeps.
 */
#include "viewer/display_object.h"

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_object.h"
#include "viewer/viewer_core.h"

namespace {

// The user value of an object whose display objects were destroyed.
void* const kDestroyedMark = reinterpret_cast<void*>(uintptr_t{1});

// Each object's unique id has its own address, so each object gets its own slot.
const void* AttachmentKey(const ZnxObject* object) {
  return &const_cast<ZnxObject*>(object)->GetUniqueIdRef();
}

}  // namespace

ObjectAttachment::ObjectAttachment(ZnxObject* object) : mObject(object) {
  if (mObject) mObject->SetUserValue(AttachmentKey(mObject), this);
}

ObjectAttachment::~ObjectAttachment() {
  if (mObject) {
    // Leave the "destroyed" mark in place when the walk that destroys us has set it already.
    if (mObject->GetUserValue(AttachmentKey(mObject)) == this) {
      mObject->SetUserValue(AttachmentKey(mObject), nullptr);
    }
    mObject = nullptr;
  }
}

SceneDisplayObject::SceneDisplayObject(ZnxObject* object, ViewerCore* core)
    : ObjectAttachment(object), mCore(core) {}

SceneDisplayObject::~SceneDisplayObject() { mInstances.Clear(); }

SceneRenderer* SceneDisplayObject::GetRenderer() const {
  return mCore ? mCore->GetRenderer() : nullptr;
}

SceneDisplayObject* FindDisplayObject(const ZnxObject* object) {
  if (!object) return nullptr;
  void* value = object->GetUserValue(AttachmentKey(object));
  if (value == kDestroyedMark) return nullptr;
  // The value was stored as the ObjectAttachment pointer, so it is cast back through that base
  // before going down to SceneDisplayObject.
  return static_cast<SceneDisplayObject*>(static_cast<ObjectAttachment*>(value));
}

bool HasDisplayObject(const ZnxObject* object) {
  // True for an object carrying the destroyed mark as well.
  return object && object->GetUserValue(AttachmentKey(object)) != nullptr;
}

void DestroyDisplayObjects(ZnxObject* object) {
  if (!object) return;
  // Iterative: connection graphs from files can be deep and hold cycles.
  std::vector<ZnxObject*> pending{object};
  while (!pending.empty()) {
    ZnxObject* current = pending.back();
    pending.pop_back();
    const void* key = AttachmentKey(current);
    void* value = current->GetUserValue(key);
    if (value == kDestroyedMark) continue;
    if (value) {
      ObjectAttachment* attachment = static_cast<ObjectAttachment*>(value);
      // Marked before the destructor runs, so the destructor sees another value and keeps the
      // mark.
      current->SetUserValue(key, kDestroyedMark);
      // The start of the most derived object, which is the block to free.
      void* block = dynamic_cast<void*>(attachment);
      attachment->~ObjectAttachment();
      ZnxFree(block);
    }
    // Objects without an attachment are marked too, so each is walked once.
    current->SetUserValue(key, kDestroyedMark);
    const ZnxProperty& root = current->GetRootProperty();
    int32_t count = root.CountSources();
    // Walking in reverse makes the sources pop in index order.
    for (int32_t i = count - 1; i >= 0; --i) {
      ZnxObject* source = root.GetSource(i);
      if (source && source->GetUserValue(AttachmentKey(source)) != kDestroyedMark) {
        pending.push_back(source);
      }
    }
  }
}
