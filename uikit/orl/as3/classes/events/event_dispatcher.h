#pragma once
// flash.events.EventDispatcher: the native instance of every script object that receives events
// (display objects and the dispatcher classes of other packages). It keeps the object's listeners
// in two tables keyed by the interned event type, one for the capture phase and one for the
// target and bubble phases, and runs the three-phase dispatch along the display chain that the
// movie layer supplies. The movie runtime asks its cheap questions (whether anybody listens for a
// type here or above) before it builds an event. A dispatcher constructed around another
// IEventDispatcher forwards its five methods to that object.

#include "uikit/orl/as3/classes/events/listener_list.h"
#include "uikit/orl/as3/classes/events/string_node_hash.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl {
class DisplayObject;
struct EventId;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class EventInstance;
class MovieRoot;
class VMAbcFile;

// A dispatcher's listeners: the two phase tables, the frame and stage types that ever had a
// listener, and the number of mouse listeners of each table.
struct ListenerTables : public HeapObject {
  explicit ListenerTables(MemoryHeap* heap) : capture(heap), bubble(heap) {}
  ~ListenerTables();
  ListenerTables(const ListenerTables&) = delete;
  ListenerTables& operator=(const ListenerTables&) = delete;

  StringNodeHash<ListenerList*>& Table(bool useCapture) { return useCapture ? capture : bubble; }
  const StringNodeHash<ListenerList*>& Table(bool useCapture) const { return useCapture ? capture : bubble; }
  uint8_t& MouseCount(bool useCapture) { return useCapture ? captureMouseCount : bubbleMouseCount; }

  StringNodeHash<ListenerList*> capture;  // listeners registered with the capture flag
  StringNodeHash<ListenerList*> bubble;   // the others: the target and bubble phases
  uint16_t typeHints = 0;                 // set by addEventListener, never cleared
  uint8_t captureMouseCount = 0;          // both stop at 255 and then stay
  uint8_t bubbleMouseCount = 0;
};

class EventDispatcherInstance : public ObjectInstance {
 public:
  // The frame and stage types, as typeHints bits.
  enum TypeHint : uint16_t {
    Hint_EnterFrame = 0x01,
    Hint_Activate = 0x02,
    Hint_Deactivate = 0x04,
    Hint_Render = 0x08,
    Hint_Resize = 0x10,
    Hint_FrameConstructed = 0x20,
    Hint_ExitFrame = 0x40,
  };
  // The five methods a target may answer for the dispatcher.
  enum Method : unsigned { Method_Add, Method_Dispatch, Method_Has, Method_Remove, Method_WillTrigger, Method_Count };
  static constexpr uint8_t kMouseCountLimit = 255;
  // Listeners of one object called without the heap; more are copied to it.
  static constexpr size_t kInlineSnapshot = 10;

  // No tables, no target.
  explicit EventDispatcherInstance(InstanceTraits* traits);
  ~EventDispatcherInstance() override;
  // The target, and every listener held strongly. When the collector allows it, listeners whose
  // weakly held function died leave their lists on the way.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (target = null): an object whose class implements IEventDispatcher becomes the target, to
  // which the five methods are forwarded; anything else is ignored.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The movie-layer display object the instance stands for, or null for a dispatcher that is no
  // display object; the display classes answer.
  virtual DisplayObject* GetDisplayObject() const { return nullptr; }

  // ---- the script methods on the local tables ----
  // A second registration of one function for one type and phase changes nothing. False, with
  // MemoryError 1000 pending, when memory is short.
  bool AddEventListener(ASStringNode* type, const Value& listener, bool useCapture, int32_t priority, bool weak);
  // The first alive registration of the function; nothing when there is none.
  void RemoveEventListener(ASStringNode* type, const Value& listener, bool useCapture);
  bool HasEventListener(ASStringNode* type) const;
  // A listener here, or on an ancestor's script object when this is a display object.
  bool WillTrigger(ASStringNode* type) const;
  // Dispatches the event, or a copy of it when it was dispatched before (or a script event class
  // reports another target); *notPrevented is the result. False with an exception pending: a
  // null event (TypeError 1009), a copy that is no event (TypeError 2007), a throwing clone.
  bool DispatchEvent(const Value& event, bool* notPrevented);

  // ---- forwarding ----
  Object* GetTarget() const { return target_.Get(); }
  // When the instance has a target that answers the method: calls it with the arguments (the
  // target is out of the target field meanwhile, so a target that calls back reaches the local
  // tables) and returns true, the call's result in `result`. False when the call is not forwarded.
  bool Forward(Method method, Value& result, unsigned argc, Value* argv);

  // ---- the runtime's operations ----
  // Sets the event's target to this object and dispatches it; whether the default was not
  // prevented.
  bool Dispatch(EventInstance* event, DisplayObject* object);
  // The three phases along the display object's chain (the event's target set already); with no
  // display object only this object's target-phase listeners run and the phase is left alone.
  void DispatchToPath(EventInstance* event, DisplayObject* object);
  // This object's listeners of the event's type in one table; false when one threw (the
  // exception printed and cleared).
  bool InvokeListeners(EventInstance* event, bool useCapture);
  // A plain Event (neither bubbling nor cancelable) at this object's listeners of one table,
  // `target` as its target and current target; a listener that throws flags the display object.
  // Whether the default was not prevented (true when nothing ran).
  bool DispatchSimpleEvent(ASStringNode* type, Object* target, bool useCapture, DisplayObject* object);
  // A movie-layer event (mouse, stage, device) as the script event of its class, dispatched along
  // the object's chain; made only when a listener here or above would hear it. True unless a
  // listener prevented the default, and for the ids it does not handle.
  bool DispatchMovieEvent(const EventId& event, DisplayObject* object);
  bool HasListenerFor(ASStringNode* type, bool useCapture) const;
  bool WillTriggerFor(ASStringNode* type, bool useCapture) const;
  bool HasMouseListeners() const;
  bool HasEnterFrameListener() const { return HasHint(Hint_EnterFrame); }
  bool HasExitFrameListener() const { return HasHint(Hint_ExitFrame); }
  bool HasFrameConstructedListener() const { return HasHint(Hint_FrameConstructed); }
  bool HasActivateListener() const { return HasHint(Hint_Activate); }
  bool HasDeactivateListener() const { return HasHint(Hint_Deactivate); }
  bool HasRenderListener() const { return HasHint(Hint_Render); }
  // Removes every listener whose function was defined by the file (its movie is unloaded); no
  // counter or registry bookkeeping.
  void RemoveListenersOfFile(VMAbcFile* file);
  // A new flash.events.IOErrorEvent "ioError" (neither bubbling nor cancelable) whose text and
  // error text are the message; null with an exception pending when it cannot be made.
  GcPtr<EventInstance> CreateIOErrorEvent(const char* text);
  // A new flash.events.ProgressEvent of the type (neither bubbling nor cancelable, no bytes yet);
  // null with an exception pending when it cannot be made.
  GcPtr<EventInstance> CreateProgressEvent(ASStringNode* type);
  // A new flash.events.Event; false with an exception pending when it cannot be made.
  static bool CreateEventObject(VM& vm, GcPtr<EventInstance>& out, ASStringNode* type, bool bubbles, bool cancelable);
  // The loaders' and streams' events (dispatcher_events.cpp): "open" and "complete" as plain
  // Events at this object's target-phase listeners, made only when one listens; an "ioError"
  // IOErrorEvent carrying a text, and a ProgressEvent of a type, for the caller to fill and send.
  void DispatchOpenEvent();
  void DispatchCompleteEvent();
  bool CreateSimpleEvent(GcPtr<EventInstance>& out, const char* text);
  bool CreateProgressEvent(GcPtr<EventInstance>& out, ASStringNode* type);

  const ListenerTables* GetTables() const { return tables_; }
  // The object events name as target and current target here: the aggregating object that the
  // constructor was given, else this one.
  Object* GetEventObject() { return aggregator_ ? aggregator_ : this; }

 private:
  bool HasHint(uint16_t bit) const { return tables_ && (tables_->typeHints & bit); }
  const ListenerList* FindList(ASStringNode* type, bool useCapture) const;
  // The bookkeeping of a list that gained or lost a listener: mouse counters, the movie's
  // enter-frame flag, the registry of the movie root.
  void NoteAdded(ASStringNode* type, bool useCapture, size_t oldCount);
  void NoteRemoved(ASStringNode* type, bool useCapture, size_t newCount);
  // Drops the dead weak listeners of both tables, with their bookkeeping.
  void PruneDeadListeners();
  MovieRoot* GetMovieRoot() const;

  ListenerTables* tables_ = nullptr;
  GcPtr<Object> target_;
  // The object the constructor made the target; not counted (target_, or the forwarding call
  // that holds it meanwhile, keeps it).
  Object* aggregator_ = nullptr;
  int32_t methodIndex_[Method_Count] = {-1, -1, -1, -1, -1};
};

// The dispatcher behind a value, or null.
EventDispatcherInstance* AsEventDispatcher(const Value& v);

// The natives of addEventListener (type, listener, useCapture, priority, useWeakReference) and
// removeEventListener (type, listener, useCapture), for classes whose own methods add to them.
void AddEventListenerThunk(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                           Value* argv);
void RemoveEventListenerThunk(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                              Value* argv);

// The traits of the dispatcher classes: their instances are EventDispatcherInstances, and the
// classes of other packages that extend EventDispatcher build their traits with them.
using EventDispatcherClassTraits = ObjectClassTraits;
using EventDispatcherInstanceTraits = NativeInstanceTraits<EventDispatcherInstance>;

extern const ClassTypeRecord kEventDispatcherType;
extern const ClassTypeRecord kIEventDispatcherType;
extern const ClassInfoRecord kEventDispatcherClassInfo;
extern const ClassInfoRecord kIEventDispatcherClassInfo;

}  // namespace Calyxa::Orl::AS3
