#pragma once
// The kit's event classes: the controller-aware variants of the flash.events classes, which the
// runtime makes instead of the plain ones while the extensions switch is on (MouseEventEx with
// the mouse, button and nesting indexes; TextEventEx with the controller and button), and the
// kit's own events: the cursor change (MouseCursorEvent), a controller's analog stick
// (GamePadAnalogEvent) and the input-method messages (IMEEventEx).

#include "uikit/orl/as3/classes/events/movie_event_classes.h"

#include <cstdint>

namespace Calyxa {
struct ASStringNode;
}

namespace Calyxa::Orl::AS3 {

class MouseEventExInstance : public MouseEventInstance {
 public:
  explicit MouseEventExInstance(InstanceTraits* traits) : MouseEventInstance(traits) {}
  const char* GetClassName() const override { return "MouseEventEx"; }
  ClassTraits* GetEventClass() const override;
  // The MouseEvent fields and all three indexes.
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t MouseIdx = 0, ButtonIdx = 0, NestingIdx = 0;
};

class TextEventExInstance : public TextEventInstance {
 public:
  explicit TextEventExInstance(InstanceTraits* traits) : TextEventInstance(traits) {}
  const char* GetClassName() const override { return "TextEventEx"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t ControllerIdx = 0, ButtonIdx = 0;
};

// MouseCursorEvent and IMEEventEx: a text field of their own (the cursor name, the message);
// they clone as a plain Event.
class TextFieldEventInstance : public EventInstance {
 public:
  explicit TextFieldEventInstance(InstanceTraits* traits);
  ~TextFieldEventInstance() override;
  ASStringNode* GetText() const { return text_; }
  void SetText(ASStringNode* text);
  uint32_t MouseIdx = 0;

 private:
  ASStringNode* text_;  // counted
};

class MouseCursorEventInstance : public TextFieldEventInstance {
 public:
  // Cancelable until the constructor's arguments say otherwise.
  explicit MouseCursorEventInstance(InstanceTraits* traits);
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "MouseCursorEvent"; }
};

class IMEEventExInstance : public TextFieldEventInstance {
 public:
  using TextFieldEventInstance::TextFieldEventInstance;
  const char* GetClassName() const override { return "IMEEventEx"; }
};

class GamePadAnalogEventInstance : public EventInstance {
 public:
  explicit GamePadAnalogEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, code, controllerIdx, xvalue, yvalue): each optional value is
  // stored only when given.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "GamePadAnalogEvent"; }
  ClassTraits* GetEventClass() const override;
  // Every field, the code included.
  bool Clone(GcPtr<EventInstance>& out) override;

  uint32_t Code = 0, ControllerIdx = 0;
  double XValue = 0, YValue = 0;
};

// The class of mouse events the runtime makes: MouseEventEx while the extensions switch is on.
const ClassTypeRecord& MouseEventTypeFor(VM& vm);
// Gives an event made from that class the indexes of the input that caused it.
void SetMouseEventIndexes(EventInstance* event, uint32_t mouse, uint32_t button, uint32_t nesting);

extern const ClassTypeRecord kMouseEventExType;
extern const ClassTypeRecord kTextEventExType;
extern const ClassTypeRecord kMouseCursorEventType;
extern const ClassTypeRecord kGamePadAnalogEventType;
extern const ClassTypeRecord kIMEEventExType;
extern const ClassInfoRecord kMouseEventExClassInfo;
extern const ClassInfoRecord kTextEventExClassInfo;
extern const ClassInfoRecord kMouseCursorEventClassInfo;
extern const ClassInfoRecord kGamePadAnalogEventClassInfo;
extern const ClassInfoRecord kIMEEventExClassInfo;

}  // namespace Calyxa::Orl::AS3
