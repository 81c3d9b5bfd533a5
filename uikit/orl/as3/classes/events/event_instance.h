#pragma once
// flash.events.Event and the event classes the movie runtime makes (MouseEvent, TimerEvent,
// ProgressEvent, TextEvent, ErrorEvent, IOErrorEvent): their fields, their constructors, the
// flags a dispatch reads and writes, and the copy that clone makes. Each class's type texts are
// String constants of its class object.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class EventInstance : public ObjectInstance {
 public:
  enum Flags : uint8_t {
    Flag_Bubbles = 0x01,
    Flag_Cancelable = 0x02,
    Flag_StopPropagation = 0x04,
    Flag_StopImmediate = 0x08,
    Flag_DefaultPrevented = 0x10,
    Flag_Dispatched = 0x20,
  };
  enum Phase : uint8_t { Phase_Capturing = 1, Phase_AtTarget = 2, Phase_Bubbling = 3 };

  explicit EventInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles = false, cancelable = false)
  void AS3Constructor(unsigned argc, const Value* argv) override;

  const ASString& GetType() const { return type_; }
  void SetType(const ASString& type) { type_ = type; }
  void Init(const ASString& type, bool bubbles, bool cancelable);
  bool HasFlag(uint8_t flag) const { return (flags_ & flag) != 0; }
  void SetFlag(uint8_t flag, bool on) { flags_ = on ? uint8_t(flags_ | flag) : uint8_t(flags_ & ~flag); }
  uint8_t GetPhase() const { return phase_; }
  void SetPhase(uint8_t phase) { phase_ = phase; }
  const Value& GetTarget() const { return target_; }
  const Value& GetCurrentTarget() const { return currentTarget_; }
  void SetTarget(const Value& target) { target_.Assign(target); }
  void SetCurrentTarget(const Value& target) { currentTarget_.Assign(target); }
  // Copies what a clone keeps (type, bubbles, cancelable and the subclass's own fields).
  virtual void CopyFrom(const EventInstance& source);
  // "[Event type="a" bubbles=false cancelable=false eventPhase=2]" with the class's own name.
  virtual void AppendText(String& out) const;

  // A new event of the same class with the same fields (target and flags of the dispatch
  // cleared); false with an exception pending.
  bool Clone(Value& out);

 protected:
  ASString type_;
  Value target_;
  Value currentTarget_;
  uint8_t flags_ = 0;
  uint8_t phase_ = Phase_AtTarget;
};

class MouseEventInstance : public EventInstance {
 public:
  explicit MouseEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles = true, cancelable = false, localX, localY, relatedObject, ctrlKey, altKey,
  // shiftKey, buttonDown, delta)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  void CopyFrom(const EventInstance& source) override;

  double LocalX = 0, LocalY = 0, StageX = 0, StageY = 0;
  Value RelatedObject;
  bool CtrlKey = false, AltKey = false, ShiftKey = false, ButtonDown = false;
  int32_t Delta = 0;
};

class ProgressEventInstance : public EventInstance {
 public:
  explicit ProgressEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, bytesLoaded = 0, bytesTotal = 0)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  void CopyFrom(const EventInstance& source) override;
  void AppendText(String& out) const override;

  double BytesLoaded = 0, BytesTotal = 0;
};

// TextEvent, and ErrorEvent and IOErrorEvent below it: a text, and an error id for the errors.
class TextEventInstance : public EventInstance {
 public:
  explicit TextEventInstance(InstanceTraits* traits);
  // (type, bubbles, cancelable, text = "", id = 0)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  void CopyFrom(const EventInstance& source) override;
  void AppendText(String& out) const override;

  ASString Text;
  int32_t ErrorId = 0;
};

extern const ClassTypeRecord kEventType;
extern const ClassTypeRecord kMouseEventType;
extern const ClassTypeRecord kTimerEventType;
extern const ClassTypeRecord kProgressEventType;
extern const ClassTypeRecord kTextEventType;
extern const ClassTypeRecord kErrorEventType;
extern const ClassTypeRecord kIOErrorEventType;
extern const ClassInfoRecord kEventClassInfo;
extern const ClassInfoRecord kMouseEventClassInfo;
extern const ClassInfoRecord kTimerEventClassInfo;
extern const ClassInfoRecord kProgressEventClassInfo;
extern const ClassInfoRecord kTextEventClassInfo;
extern const ClassInfoRecord kErrorEventClassInfo;
extern const ClassInfoRecord kIOErrorEventClassInfo;

// The event a value holds, or null.
EventInstance* AsEvent(const Value& value);

}  // namespace Calyxa::Orl::AS3
