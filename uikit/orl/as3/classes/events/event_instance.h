#pragma once
// flash.events.Event: the native instance of every event object (type, targets, phase and the
// flag bits that the dispatcher and the listeners read and set), with the conventions every event
// class follows: constructed from (type, bubbles, cancelable), cloned into an object of its own
// class, and printed through formatToString. The event classes with fields of their own derive
// from EventInstance and append them.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class ASString;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class EventInstance : public ObjectInstance {
 public:
  enum FlagBits : uint8_t {
    Flag_Bubbles = 0x01,
    Flag_Cancelable = 0x02,
    Flag_DefaultPrevented = 0x04,
    Flag_StopPropagation = 0x08,
    Flag_StopImmediatePropagation = 0x10,
    Flag_Dispatched = 0x20,
  };
  enum Phase : uint32_t { Phase_Capturing = 1, Phase_AtTarget = 2, Phase_Bubbling = 3 };
  // The most bytes of one piece of formatToString's text (the opening with the class name, a
  // name, a value's text): longer ones are cut, before a whole character.
  static constexpr size_t kMaxPieceBytes = 1023;

  // The empty type, no targets, at target, no flags.
  explicit EventInstance(InstanceTraits* traits);
  ~EventInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles = false, cancelable = false): ArgumentError 1063 without arguments; a
  // conversion that throws leaves its field as it was.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // ---- the operations of every event class ----
  // The class name toString prints.
  virtual const char* GetClassName() const { return "Event"; }
  // The class a copy is made of: the VM's cached flash.events.Event for Event and the classes
  // that use its instance unchanged.
  virtual ClassTraits* GetEventClass() const;
  // A new event of GetEventClass() with this event's type, flags bits 0-4, targets and phase
  // (read through the properties of a script-defined class); not dispatched. False, with an
  // exception pending, when it cannot be made. Event classes with fields of their own run this
  // first and then copy their fields.
  virtual bool Clone(GcPtr<EventInstance>& out);

  // ---- fields ----
  ASStringNode* GetType() const { return type_; }
  void SetType(ASStringNode* type);
  Object* GetTarget() const { return target_.Get(); }
  void SetTarget(Object* target) { target_.SetPtr(target); }
  Object* GetCurrentTarget() const { return currentTarget_.Get(); }
  void SetCurrentTarget(Object* target) { currentTarget_.SetPtr(target); }
  uint32_t GetEventPhase() const { return eventPhase_; }
  void SetEventPhase(uint32_t phase) { eventPhase_ = phase; }
  uint8_t GetFlags() const { return flags_; }
  bool Bubbles() const { return (flags_ & Flag_Bubbles) != 0; }
  bool IsCancelable() const { return (flags_ & Flag_Cancelable) != 0; }
  bool IsDefaultPrevented() const { return (flags_ & Flag_DefaultPrevented) != 0; }
  // Either stop bit: the dispatch ends after the current object.
  bool IsPropagationStopped() const { return (flags_ & (Flag_StopPropagation | Flag_StopImmediatePropagation)) != 0; }
  bool IsImmediatePropagationStopped() const { return (flags_ & Flag_StopImmediatePropagation) != 0; }
  bool WasDispatched() const { return (flags_ & Flag_Dispatched) != 0; }
  void SetBubbles(bool on) { SetFlag(Flag_Bubbles, on); }
  void SetCancelable(bool on) { SetFlag(Flag_Cancelable, on); }
  void MarkDispatched() { flags_ |= Flag_Dispatched; }
  // Only on a cancelable event; none of the three is ever undone.
  void PreventDefault() {
    if (IsCancelable()) flags_ |= Flag_DefaultPrevented;
  }
  void StopPropagation() { flags_ |= Flag_StopPropagation; }
  void StopImmediatePropagation() { flags_ |= Flag_StopImmediatePropagation; }
  // Whether the event's class was defined by loaded code rather than by the class library.
  bool IsScriptDefined() const;

  // "[" class name, then " name=value" for each property name, then "]"; String values in double
  // quotes. False with ReferenceError 1069 pending for a name the event does not have, or with
  // the exception of a reading or a conversion that threw.
  bool FormatToString(ASString& out, const Value& className, unsigned nameCount, const Value* names);
  // formatToString of the class name and "type", "bubbles", "cancelable" and "eventPhase".
  bool ToText(ASString& out);

 protected:
  void SetFlag(uint8_t bit, bool on) { flags_ = on ? uint8_t(flags_ | bit) : uint8_t(flags_ & ~bit); }

 private:
  ASStringNode* type_;  // counted
  GcPtr<Object> currentTarget_;
  GcPtr<Object> target_;
  uint32_t eventPhase_ = Phase_AtTarget;
  uint8_t flags_ = 0;
};

inline constexpr char kEventsPackage[] = "flash.events";

// The event behind a value, or null.
EventInstance* AsEvent(const Value& v);
// The class traits of flash.events.Event: the movie's VM keeps them, another VM looks them up.
ClassTraits* GetEventClassTraits(VM& vm);
// The number of bytes of a UTF-8 text of `size` bytes that fit in `max` bytes without cutting a
// character.
size_t CutAtCharacter(const char* text, size_t size, size_t max);

// The instance traits of Event: MakeInstance builds an EventInstance.
using EventInstanceTraits = NativeInstanceTraits<EventInstance>;

extern const ClassTypeRecord kEventType;
extern const ClassTypeRecord kEventPhaseType;
extern const ClassInfoRecord kEventClassInfo;
extern const ClassInfoRecord kEventPhaseClassInfo;

}  // namespace Calyxa::Orl::AS3
