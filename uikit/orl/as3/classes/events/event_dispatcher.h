#pragma once
// flash.events.EventDispatcher: the listeners of one object, by event type and phase table, in
// priority order (then registration order), and the operations the movie runtime asks before it
// builds an event: whether anybody listens for a type, the mouse-listener counts and the
// frame- and stage-event hints. A display object's dispatcher enters the movie root's broadcast
// lists while it listens for a frame or stage event. Dispatch runs the listeners of the target
// (this object) only.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa {
struct ASStringNode;
}

namespace Calyxa::Orl {
class DisplayObject;
struct EventId;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class EventInstance;

class EventDispatcherInstance : public ObjectInstance {
 public:
  // The type hints: one bit per frame or stage event type that ever got a listener; they make
  // the listener-flag word that the runtime reads before it queues such an event.
  enum TypeHint : uint16_t {
    Hint_EnterFrame = 0x01,
    Hint_Activate = 0x02,
    Hint_Deactivate = 0x04,
    Hint_Render = 0x08,
    Hint_Resize = 0x10,
    Hint_FrameConstructed = 0x20,
    Hint_ExitFrame = 0x40,
  };

  explicit EventDispatcherInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  ~EventDispatcherInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // The display object the instance stands for, or null (a plain dispatcher); the display
  // classes answer.
  virtual DisplayObject* GetDisplayObjectForEvents() const { return nullptr; }

  void AddListener(ASStringNode* type, const Value& function, bool capture, int32_t priority, bool weak);
  void RemoveListener(ASStringNode* type, const Value& function, bool capture);
  bool HasListenerFor(ASStringNode* type, bool capture) const;
  bool HasMouseListeners() const { return mouseCounts_[0] != 0 || mouseCounts_[1] != 0; }
  uint16_t GetTypeHints() const { return typeHints_; }
  // Calls the listeners of the event's type in one table, from a snapshot, with the event's
  // current target this object. False when a listener threw (the exception is printed and
  // dropped: a listener's failure never reaches the dispatching code).
  bool InvokeListeners(EventInstance& event, bool capture);
  // Sets the event's target to this object and runs its listeners at the target; true unless the
  // default was prevented. A dispatched event is copied first.
  bool Dispatch(const Value& event, DisplayObject* chainStart);
  // A plain event of the type at the target, only when someone listens.
  bool DispatchSimpleEvent(ASStringNode* type, DisplayObject* chainStart);
  // The event object of a movie-layer event (a MouseEvent for the mouse ids, an Event for the
  // stage ids), dispatched with this object as target.
  bool DispatchMovieEvent(const EventId& event, DisplayObject* owner);
  // A new flash.events.Event; false with an exception pending.
  static bool CreateEventObject(VM& vm, Value& out, ASStringNode* type, bool bubbles, bool cancelable);

 private:
  struct Listener {
    ASStringNode* type;  // counted
    int32_t priority;
    bool capture;
    Value function;
  };
  // Keeps the movie root's broadcast lists and the counts in step with a list that gained or
  // lost its first or last listener.
  void NoteListenerChange(ASStringNode* type, bool capture, bool added, bool listEmpty);

  ArrayBuf<Listener, ContainerHeap::Owner> listeners_;
  uint16_t typeHints_ = 0;
  uint8_t mouseCounts_[2] = {};  // capture, bubble
};

extern const ClassTypeRecord kEventDispatcherType;
extern const ClassInfoRecord kEventDispatcherClassInfo;

// The dispatcher a value holds, or null.
EventDispatcherInstance* AsEventDispatcher(const Value& value);
EventDispatcherInstance* AsEventDispatcher(Object* object);

}  // namespace Calyxa::Orl::AS3
