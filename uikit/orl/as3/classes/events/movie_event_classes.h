#pragma once
// The event classes the movie runtime makes for scripts besides Event itself: MouseEvent (the
// pointer's events), ProgressEvent (a load's progress), TextEvent with ErrorEvent and IOErrorEvent
// (a text, and an error id for the errors) and TimerEvent. Each keeps Event's conventions: made
// from (type, bubbles, cancelable, fields...), cloned into an object of its own class with its
// fields, printed through formatToString.

#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class MouseEventInstance : public EventInstance {
 public:
  explicit MouseEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles = true, cancelable = false, localX, localY, relatedObject, ctrlKey, altKey,
  // shiftKey, buttonDown, delta)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "MouseEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  double LocalX = 0, LocalY = 0, StageX = 0, StageY = 0;
  GcPtr<Object> RelatedObject;
  bool CtrlKey = false, AltKey = false, ShiftKey = false, ButtonDown = false;
  int32_t Delta = 0;
};

class ProgressEventInstance : public EventInstance {
 public:
  explicit ProgressEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, bytesLoaded = 0, bytesTotal = 0)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "ProgressEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  double BytesLoaded = 0, BytesTotal = 0;
};

// TextEvent, and ErrorEvent and IOErrorEvent below it (the error id is theirs).
class TextEventInstance : public EventInstance {
 public:
  explicit TextEventInstance(InstanceTraits* traits);
  ~TextEventInstance() override;
  // (type, bubbles, cancelable, text = "", id = 0)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "TextEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  ASStringNode* GetText() const { return text_; }
  void SetText(ASStringNode* text);
  int32_t ErrorId = 0;

 private:
  ASStringNode* text_;  // counted
};

class ErrorEventInstance : public TextEventInstance {
 public:
  using TextEventInstance::TextEventInstance;
  const char* GetClassName() const override { return "ErrorEvent"; }
  ClassTraits* GetEventClass() const override;
};

class IOErrorEventInstance : public ErrorEventInstance {
 public:
  using ErrorEventInstance::ErrorEventInstance;
  const char* GetClassName() const override { return "IOErrorEvent"; }
  ClassTraits* GetEventClass() const override;
};

// TimerEvent: Event's fields under its own class.
class TimerEventInstance : public EventInstance {
 public:
  explicit TimerEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  const char* GetClassName() const override { return "TimerEvent"; }
  ClassTraits* GetEventClass() const override;
};

// A new instance of one of these classes (or Event) with its type and flags set, for the runtime
// to fill and dispatch; false with an exception pending.
bool MakeLibraryEvent(VM& vm, const ClassTypeRecord& type, ASStringNode* name, bool bubbles, bool cancelable,
                      GcPtr<EventInstance>& out);

extern const ClassTypeRecord kMouseEventType;
extern const ClassTypeRecord kProgressEventType;
extern const ClassTypeRecord kTextEventType;
extern const ClassTypeRecord kErrorEventType;
extern const ClassTypeRecord kIOErrorEventType;
extern const ClassTypeRecord kTimerEventType;
extern const ClassInfoRecord kMouseEventClassInfo;
extern const ClassInfoRecord kProgressEventClassInfo;
extern const ClassInfoRecord kTextEventClassInfo;
extern const ClassInfoRecord kErrorEventClassInfo;
extern const ClassInfoRecord kIOErrorEventClassInfo;
extern const ClassInfoRecord kTimerEventClassInfo;

}  // namespace Calyxa::Orl::AS3
