#pragma once
// The kit's own event classes of calyxa.orl: the controller-aware variants of MouseEvent,
// KeyboardEvent, FocusEvent and TextEvent that the runtime makes while a movie's extensions are
// on, the game pad's analog event and the mouse-cursor event. Their least forms: the classes
// with their extra fields, constructors, clones and (for GamePadAnalogEvent) toString.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class MouseEventExInstance : public MouseEventInstance {
 public:
  using MouseEventInstance::MouseEventInstance;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t MouseIdx = 0;
  uint32_t ButtonIdx = 0;
  uint32_t NestingIdx = 0;
};

class KeyboardEventExInstance : public KeyboardEventInstance {
 public:
  using KeyboardEventInstance::KeyboardEventInstance;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t ControllerIdx = 0;
};

class FocusEventExInstance : public FocusEventInstance {
 public:
  using FocusEventInstance::FocusEventInstance;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t ControllerIdx = 0;
};

class TextEventExInstance : public TextEventInstance {
 public:
  using TextEventInstance::TextEventInstance;
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t ControllerIdx = 0;
  uint32_t ButtonIdx = 0;
};

// Cancelable before its arguments apply; copies are plain Events.
class MouseCursorEventInstance : public EventInstance {
 public:
  explicit MouseCursorEventInstance(InstanceTraits* traits);
  void AS3Constructor(unsigned argc, const Value* argv) override;

  ASString Cursor;
  uint32_t MouseIdx = 0;
};

class GamePadAnalogEventInstance : public EventInstance {
 public:
  using EventInstance::EventInstance;
  // (type, bubbles, cancelable, code, controllerIdx, xvalue, yvalue)
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "GamePadAnalogEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t Code = 0;
  uint32_t ControllerIdx = 0;
  double XValue = 0;
  double YValue = 0;
};

inline constexpr char kOrlPackage[] = "calyxa.orl";

extern const ClassTypeRecord kMouseEventExType;
extern const ClassTypeRecord kKeyboardEventExType;
extern const ClassTypeRecord kFocusEventExType;
extern const ClassTypeRecord kTextEventExType;
extern const ClassTypeRecord kMouseCursorEventType;
extern const ClassTypeRecord kGamePadAnalogEventType;

const ClassInfoRecord* const* GetExtensionEventClassList(size_t* count);

}  // namespace Calyxa::Orl::AS3
