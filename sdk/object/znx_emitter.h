#pragma once
// Every SDK object carries a ZnxEmitter: an intrusive, circular list of event handlers. Emitting
// calls, in the order they were added, the handlers registered for the event's type. While no
// handler was ever added the emitter is one null pointer and emitting costs one test.

#include <cstdint>

#include "sdk/object/znx_event.h"

class ZnxEventSink;

// A link of a handler list. The head of a list has no handler.
struct ZnxEventListNode {
  ZnxEventListNode* mNext = nullptr;
  ZnxEventListNode* mPrevious = nullptr;
  ZnxEventSink* mHandler = nullptr;
};

// A handler. Handlers live in ZnxMalloc blocks (ZnxNew) and belong to the emitter they were
// added to, which destroys and frees them; destroying a handler unlinks it from its list.
class ZnxEventSink {
 public:
  ZnxEventSink() { mNode.mHandler = this; }
  ZnxEventSink(const ZnxEventSink&) = delete;
  ZnxEventSink& operator=(const ZnxEventSink&) = delete;
  virtual ~ZnxEventSink();

  virtual int32_t GetEventTypeCode() const = 0;
  virtual void Handle(const ZnxEventBase& event) = 0;

 private:
  friend class ZnxEmitter;
  ZnxEventListNode mNode;
};

class ZnxEmitter {
 public:
  ZnxEmitter() = default;
  ZnxEmitter(const ZnxEmitter&) = delete;
  ZnxEmitter& operator=(const ZnxEmitter&) = delete;
  ~ZnxEmitter() { RemoveAllHandlers(); }

  // Takes ownership and appends the handler, so handlers are called in the order of addition.
  void AddHandler(ZnxEventSink* handler);
  // Destroys and frees the handler when it is in this list; leaves it alone otherwise.
  void RemoveHandler(ZnxEventSink* handler);
  void RemoveAllHandlers();
  // Calls every handler of the event's type. Handlers may add or remove handlers, themselves
  // included, while they are called.
  void Emit(const ZnxEventBase& event) const;

  bool HasHandlers() const;

 private:
  ZnxEventListNode* mHead = nullptr;
};

// Calls a member function of a listener for events of type E (a ZnxEvent class).
template <typename E, typename Listener>
class ZnxMemberEventHandler : public ZnxEventSink {
 public:
  using Callback = void (Listener::*)(const E* event);
  ZnxMemberEventHandler(Listener* listener, Callback callback)
      : mListener(listener), mCallback(callback) {}
  int32_t GetEventTypeCode() const override { return E::GetStaticTypeCode(); }
  void Handle(const ZnxEventBase& event) override {
    (mListener->*mCallback)(static_cast<const E*>(&event));
  }

 private:
  Listener* mListener;
  Callback mCallback;
};

// Calls a plain function with the event and a user pointer for events of type E.
template <typename E>
class ZnxFunctionEventHandler : public ZnxEventSink {
 public:
  using Callback = void (*)(const E* event, void* userData);
  ZnxFunctionEventHandler(Callback callback, void* userData)
      : mCallback(callback), mUserData(userData) {}
  int32_t GetEventTypeCode() const override { return E::GetStaticTypeCode(); }
  void Handle(const ZnxEventBase& event) override {
    mCallback(static_cast<const E*>(&event), mUserData);
  }

 private:
  Callback mCallback;
  void* mUserData;
};
