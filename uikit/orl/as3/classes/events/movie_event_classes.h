#pragma once
// The event classes of flash.events besides Event itself: the pointer's MouseEvent; keyboard,
// focus, text, IME and data events; error, progress, status and timer events with the classes
// that only carry a name; the sensor, orientation and life-cycle events. Each keeps Event's
// conventions: made from (type, bubbles, cancelable, fields...), cloned into an object of its
// own class with its fields, printed through formatToString. The movie runtime makes them from
// the movie layer's records (movie_event_dispatch.cpp) and through the factories below.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

// The clone of an event class with fields of its own: Base's clone, then the copy's fields of T
// from `copyFields` (when the copy is a T: a script subclass's clone may make another class).
template <typename T, typename Base, typename CopyFields>
bool CloneThen(T& self, GcPtr<EventInstance>& out, CopyFields copyFields) {
  if (!self.Base::Clone(out)) return false;
  if (auto* copy = dynamic_cast<T*>(out.Get())) copyFields(*copy);
  return true;
}

// ---- flash.events.MouseEvent ----

class MouseEventInstance : public EventInstance {
 public:
  explicit MouseEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  ~MouseEventInstance() override { RelatedObject.Reset(); }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles = true, cancelable = false, localX, localY, relatedObject, ctrlKey, altKey,
  // shiftKey, buttonDown, delta); only the arguments passed are read.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "MouseEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  // The position on the stage in pixels, from the target's world matrix at the time of asking;
  // 0 when the target is no display object.
  double GetStageX() const { return StagePoint(0); }
  double GetStageY() const { return StagePoint(1); }

  int32_t Delta = 0;
  GcPtr<Object> RelatedObject;
  double LocalX = 0, LocalY = 0;  // twips, in the target's space
  uint32_t Buttons = 0;           // bit 0: the primary button (buttonDown)
  uint8_t AltKey = 0;
  uint8_t CtrlKey = 0;  // ctrlKey, controlKey and commandKey alike
  uint8_t ShiftKey = 0;

 private:
  double StagePoint(int axis) const;
};

// ---- keyboard, focus, text ----

class KeyboardEventInstance : public EventInstance {
 public:
  enum ModifierBits : uint8_t { Mod_Shift = 0x01, Mod_Control = 0x02, Mod_Alt = 0x04, Mod_CapsLock = 0x08, Mod_Right = 0x40 };
  explicit KeyboardEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles = true, cancelable = false, charCode, keyCode, keyLocation, ctrlKey, altKey,
  // shiftKey, commandKey, controlKey): TypeError 1508 for a type other than "keyDown"/"keyUp".
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "KeyboardEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;
  // The stored location; a negative one is derived from the modifiers (and kept).
  uint32_t GetKeyLocation();
  void SetModifier(uint8_t bit, bool on) { Modifiers = on ? uint8_t(Modifiers | bit) : uint8_t(Modifiers & ~bit); }

  uint32_t EventId = 0;
  uint32_t WideCharCode = 0;
  uint32_t KeyCode = 0;
  uint8_t CharCode = 0;  // only the low 8 bits of a character are kept
  uint8_t KeyByteA = 0;
  uint8_t KeyboardIndex = 255;
  uint8_t Modifiers = 0;
  uint8_t KeyByteB = 0;
  int32_t KeyLocation = -1;
};

class FocusEventInstance : public EventInstance {
 public:
  explicit FocusEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  ~FocusEventInstance() override { RelatedObject.Reset(); }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles = false, cancelable = false, relatedObject, shiftKey, keyCode)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "FocusEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint8_t ShiftKey = 0;
  uint32_t KeyCode = 0;
  GcPtr<Object> RelatedObject;
};

// TextEvent and DataEvent; the base of IMEEvent and of the error events.
class TextEventInstance : public EventInstance {
 public:
  explicit TextEventInstance(InstanceTraits* traits);
  // (type, bubbles = false, cancelable = false, text = "")
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "TextEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  ASStringNode* GetText() const { return text_.GetNode(); }
  // The text the event carries; IOErrorEvent keeps its own text member in step.
  virtual void SetText(ASStringNode* text) { text_ = ASString(text); }
  // The text of UTF-16 units (the movie runtime's typed characters), interned.
  void SetTextFromWide(const char16_t* text);

 private:
  ASString text_;
};

class IMEEventInstance : public TextEventInstance {
 public:
  using TextEventInstance::TextEventInstance;
  // TextEvent's, then the "not implemented" line.
  void AS3Constructor(unsigned argc, const Value* argv) override;
};

// ---- status, progress, error ----

// ErrorEvent and SecurityErrorEvent.
class ErrorEventInstance : public TextEventInstance {
 public:
  using TextEventInstance::TextEventInstance;
  // TextEvent's arguments; an int or uint fourth argument is also the error id.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  int32_t ErrorId = 0;
};

class IOErrorEventInstance : public ErrorEventInstance {
 public:
  explicit IOErrorEventInstance(InstanceTraits* traits);
  void AS3Constructor(unsigned argc, const Value* argv) override;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;
  // Both texts: the runtime's error messages read the same under either name.
  void SetText(ASStringNode* text) override;

  ASString IOText;  // IOErrorEvent's own text member
};

class AsyncErrorEventInstance : public ErrorEventInstance {
 public:
  using ErrorEventInstance::ErrorEventInstance;
  ~AsyncErrorEventInstance() override { Error.Reset(); }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  ClassTraits* GetEventClass() const override;

  GcPtr<Object> Error;  // the script's `error` slot
};

class ProgressEventInstance : public EventInstance {
 public:
  explicit ProgressEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, bytesLoaded, bytesTotal): the counts through ToUInt32.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "ProgressEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint64_t BytesLoaded = 0;
  uint64_t BytesTotal = 0;
};

// A Number truncated toward zero into an unsigned 64-bit count, as the processor's conversion
// gives it: negative values wrap, values past the range (and NaN) give 2^63.
uint64_t NumberToCount(double v);

// NetStatusEvent and StatusEvent: a code and a level.
class StatusEventInstance : public EventInstance {
 public:
  explicit StatusEventInstance(InstanceTraits* traits);
  // (type, bubbles, cancelable, code, level)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "StatusEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  ASString Code;
  ASString Level;
};

class NetStatusEventInstance : public StatusEventInstance {
 public:
  using StatusEventInstance::StatusEventInstance;
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "NetStatusEvent"; }
  ClassTraits* GetEventClass() const override;
};

// TimerEvent: Event's fields under its own class.
class TimerEventInstance : public EventInstance {
 public:
  explicit TimerEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  const char* GetClassName() const override { return "TimerEvent"; }
  ClassTraits* GetEventClass() const override;
};

// ---- sensors and the stage ----

// AccelerometerEvent: its copies through the dispatcher are plain Events; its clone method keeps
// the class.
class AccelerometerEventInstance : public EventInstance {
 public:
  explicit AccelerometerEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, timestamp, accelerationX, accelerationY, accelerationZ)
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // accelerationX, accelerationY, accelerationZ, timestamp
  double Values[4] = {};
};

// GeolocationEvent: latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy, speed,
// heading, timestamp, in the order of the movie layer's location record.
class GeolocationEventInstance : public EventInstance {
 public:
  explicit GeolocationEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, timestamp, heading, speed, verticalAccuracy,
  // horizontalAccuracy, altitude, longitude, latitude)
  void AS3Constructor(unsigned argc, const Value* argv) override;

  double Values[8] = {};
};

// StageOrientationEvent (two values) and AppLifecycleEvent (one).
class StageOrientationEventInstance : public EventInstance {
 public:
  explicit StageOrientationEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  ~StageOrientationEventInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles, cancelable, beforeOrientation, afterOrientation): non-null values as Strings.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "StageOrientationEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  Value Before;
  Value After;
};

class AppLifecycleEventInstance : public EventInstance {
 public:
  explicit AppLifecycleEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  ~AppLifecycleEventInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles, cancelable, status): a non-null status as a String.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "AppLifecycleEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  Value Status;
};

// ---- helpers and factories ----

// A new instance of a library event class (the class of the record) with its type and flags set
// and no constructor run, for the runtime to fill and dispatch; false with an exception pending.
bool MakeLibraryEvent(VM& vm, const ClassTypeRecord& type, ASStringNode* name, bool bubbles, bool cancelable,
                      GcPtr<EventInstance>& out);
// The same through a class the caller holds.
bool MakeEventOfClass(VM& vm, ClassTraits* eventClass, ASStringNode* name, bool bubbles, bool cancelable,
                      GcPtr<EventInstance>& out);
// The class a movie VM keeps in the slot, else the library's class of the record.
ClassTraits* CachedEventClass(VM& vm, MovieVM::CachedClass slot, const ClassTypeRecord& type);

// A new flash.events.Event constructed through its class with (type, bubbles, cancelable); null
// with an exception pending when construction failed.
GcPtr<EventInstance> CreateEventInstance(VM& vm, ASStringNode* type, bool bubbles, bool cancelable);
// A new focus event constructed with (type, true, false, related object, shift key, key code):
// calyxa.orl.FocusEventEx with the controller index while the movie's extensions are on, else
// flash.events.FocusEvent. Null with an exception pending when it could not be made.
GcPtr<EventInstance> CreateFocusEvent(VM& vm, ASStringNode* type, Object* related, uint32_t controller, bool shiftKey,
                                      uint32_t keyCode);
// A new calyxa.orl.MouseCursorEvent "mouseCursorChange" (not bubbling, cancelable) with its cursor
// and mouse index; null when the class library has no such class.
GcPtr<EventInstance> CreateMouseCursorEvent(VM& vm, const char* cursor, uint32_t mouseIndex);

extern const ClassTypeRecord kMouseEventType;
extern const ClassTypeRecord kKeyboardEventType;
extern const ClassTypeRecord kFocusEventType;
extern const ClassTypeRecord kTextEventType;
extern const ClassTypeRecord kIMEEventType;
extern const ClassTypeRecord kDataEventType;
extern const ClassTypeRecord kErrorEventType;
extern const ClassTypeRecord kIOErrorEventType;
extern const ClassTypeRecord kSecurityErrorEventType;
extern const ClassTypeRecord kAsyncErrorEventType;
extern const ClassTypeRecord kProgressEventType;
extern const ClassTypeRecord kNetStatusEventType;
extern const ClassTypeRecord kStatusEventType;
extern const ClassTypeRecord kTimerEventType;
extern const ClassTypeRecord kActivityEventType;
extern const ClassTypeRecord kAccelerometerEventType;
extern const ClassTypeRecord kGeolocationEventType;
extern const ClassTypeRecord kStageOrientationEventType;
extern const ClassTypeRecord kAppLifecycleEventType;

// The class lists of the three groups, for the package table (event_classes.cpp).
extern const ClassInfoRecord* const kMouseEventClassList[];
extern const size_t kMouseEventClassCount;
extern const ClassInfoRecord* const kInputEventClassList[];
extern const size_t kInputEventClassCount;
extern const ClassInfoRecord* const kStatusEventClassList[];
extern const size_t kStatusEventClassCount;
extern const ClassInfoRecord* const kDeviceEventClassList[];
extern const size_t kDeviceEventClassCount;

}  // namespace Calyxa::Orl::AS3
