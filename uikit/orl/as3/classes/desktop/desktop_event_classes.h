#pragma once
// The desktop-profile event classes of flash.events: file lists, DRM, invocation, native drag,
// native window bounds and display states, output progress, screen mouse events and uncaught
// script exceptions of HTML content. They give scripts the profile's event types and constants;
// only OutputProgressEvent works (its two counts, clone and toString), four classes hold fields
// of their own, and every other member is the machine's not-implemented report. Nothing in the
// kit dispatches them by itself.

#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

// Each class keeps its own fields first after its parent's instance, where the member table's
// slots point; the VM reads and writes them without natives.
struct FileListEventFields {
  GcPtr<Object> files;
};
class FileListEventInstance : public EventInstance {
 public:
  explicit FileListEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  FileListEventFields own;
};

struct UncaughtScriptExceptionFields {
  Value exceptionValue;
  GcPtr<Object> stackTrace;
};
class HTMLUncaughtScriptExceptionEventInstance : public EventInstance {
 public:
  explicit HTMLUncaughtScriptExceptionEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  UncaughtScriptExceptionFields own;
};

struct NativeDragFields {
  GcPtr<Object> allowedActions;
  GcPtr<Object> clipboard;
  ASStringNode* dropAction = nullptr;  // counted
};
class NativeDragEventInstance : public MouseEventInstance {
 public:
  // dropAction starts as the empty string.
  explicit NativeDragEventInstance(InstanceTraits* traits);
  ~NativeDragEventInstance() override;
  NativeDragFields own;
};

class OutputProgressEventInstance : public EventInstance {
 public:
  explicit OutputProgressEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, bytesPending, bytesTotal): the counts through ToUInt32.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint64_t BytesPending = 0;
  uint64_t BytesTotal = 0;
};

extern const ClassTypeRecord kOutputProgressEventType;

extern const ClassInfoRecord* const kDesktopEventClassList[];
extern const size_t kDesktopEventClassCount;

}  // namespace Calyxa::Orl::AS3
