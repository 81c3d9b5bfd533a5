/*
 * Tests event type codes and the emitter. It covers call order and filtering by event type,
 * removing handlers outside and during an emission, emptying and refilling the list, and emitting
 * from inside a handler. Listeners append "name:value" strings to a shared log, and Ping clears
 * that log and returns what one emission wrote.
 */
#include "sdk/object/znx_emitter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_alloc.h"

namespace {

// GetTypeText returns kTypeName, and the type code is the one registered under that text. mValue
// lets the log show which emission called a handler.
struct PingEvent : ZnxEvent<PingEvent> {
  static constexpr const char* kTypeName = "TestPingEvent";
  int mValue = 0;
};
// Has no payload. It has its own code, so its handlers ignore Ping emissions.
struct PongEvent : ZnxEvent<PongEvent> {
  static constexpr const char* kTypeName = "TestPongEvent";
};

// Records what it was called with; can be told to remove handlers while it is being called.
struct Listener {
  // The emitter is needed only by listeners told to remove handlers.
  Listener(std::vector<std::string>* log, std::string name, ZnxEmitter* emitter = nullptr)
      : mLog(log), mName(std::move(name)), mEmitter(emitter) {}

  std::vector<std::string>* mLog;
  std::string mName;
  ZnxEmitter* mEmitter;
  // Cleared after the first call, so a listener removes its handlers only once.
  std::vector<ZnxEventSink*> mRemoveOnCall;
  bool mRemoveAllOnCall = false;

  void OnPing(const PingEvent* event) {
    mLog->push_back(mName + ":" + std::to_string(event->mValue));
    // RemoveHandler destroys and frees the handler, which may be the one now running this member
    // function.
    for (ZnxEventSink* h : mRemoveOnCall) mEmitter->RemoveHandler(h);
    mRemoveOnCall.clear();
    // Empties the whole list from inside an emission.
    if (mRemoveAllOnCall) mEmitter->RemoveAllHandlers();
  }
  void OnPong(const PongEvent*) { mLog->push_back(mName + ":pong"); }
};

// The handler is made with ZnxNew because the emitter frees handlers with ZnxFree.
ZnxEventSink* PingHandler(Listener* l) {
  return ZnxNew<ZnxMemberEventHandler<PingEvent, Listener>>(l, &Listener::OnPing);
}

// Clears the log first, so the returned copy holds only this emission's calls.
std::vector<std::string> Ping(ZnxEmitter& emitter, std::vector<std::string>& log, int value) {
  log.clear();
  PingEvent event;
  event.mValue = value;
  emitter.Emit(event);
  return log;
}

// New names get consecutive codes of 2 or more. Looking up or registering a known name again
// returns its existing code.
TEST(ZnxEventRegistry, CodesByName) {
  const int32_t first = ZnxEventBase::LookUpTypeCode("TestRegistryFirst");
  EXPECT_GE(first, 2);
  EXPECT_EQ(ZnxEventBase::LookUpTypeCode("TestRegistrySecond"), first + 1);
  EXPECT_EQ(ZnxEventBase::LookUpTypeCode("TestRegistryFirst"), first);
  EXPECT_EQ(ZnxEventBase::RegisterTypeName("TestRegistrySecond"), first + 1);
  PingEvent ping;
  EXPECT_STREQ(ping.GetTypeText(), "TestPingEvent");
  EXPECT_EQ(ping.GetTypeCode(), ZnxEventBase::LookUpTypeCode("TestPingEvent"));
  EXPECT_NE(ping.GetTypeCode(), PongEvent().GetTypeCode());
}

TEST(ZnxEmitter, CallsMatchingHandlersInOrder) {
  std::vector<std::string> log;
  ZnxEmitter emitter;
  // No handler has been added, so Emit returns at once.
  Ping(emitter, log, 1);  // no list yet: nothing happens
  EXPECT_FALSE(emitter.HasHandlers());
  Listener a{&log, "a"}, b{&log, "b"};
  emitter.AddHandler(PingHandler(&a));
  // Only a's Pong handler is called for PongEvent; Ping emissions skip it.
  emitter.AddHandler(ZnxNew<ZnxMemberEventHandler<PongEvent, Listener>>(&a, &Listener::OnPong));
  emitter.AddHandler(PingHandler(&b));
  EXPECT_EQ(Ping(emitter, log, 5), (std::vector<std::string>{"a:5", "b:5"}));
  log.clear();
  emitter.Emit(PongEvent());
  EXPECT_EQ(log, (std::vector<std::string>{"a:pong"}));

  // The lambda must not capture in order to convert to a function pointer, so the total lives in a
  // static. With value 3 and data pointing at calls (0), calls becomes 3 + 0 = 3.
  static int calls;
  calls = 0;  // a static keeps the total of any earlier run in this process
  emitter.AddHandler(ZnxNew<ZnxFunctionEventHandler<PingEvent>>(
      [](const PingEvent* e, void* data) { calls += e->mValue + *static_cast<int*>(data); },
      &calls));
  Ping(emitter, log, 3);
  EXPECT_EQ(calls, 3);
}

TEST(ZnxEmitter, RemovalAndRecreation) {
  std::vector<std::string> log;
  ZnxEmitter emitter;
  Listener a{&log, "a"}, b{&log, "b"};
  ZnxEventSink* ha = PingHandler(&a);
  emitter.AddHandler(ha);
  emitter.AddHandler(PingHandler(&b));
  // Removing ha destroys it, so ha must not be used afterwards.
  emitter.RemoveHandler(ha);
  EXPECT_EQ(Ping(emitter, log, 1), (std::vector<std::string>{"b:1"}));

  // A handler not in the list survives RemoveHandler, and its owner must delete it.
  ZnxEventSink* stranger = PingHandler(&a);  // not in the list: left alone
  emitter.RemoveHandler(stranger);
  EXPECT_EQ(Ping(emitter, log, 2), (std::vector<std::string>{"b:2"}));
  ZnxDelete(stranger);

  // Frees the list head; the next AddHandler creates a new one.
  emitter.RemoveAllHandlers();
  EXPECT_FALSE(emitter.HasHandlers());
  EXPECT_EQ(Ping(emitter, log, 3), std::vector<std::string>{});
  emitter.AddHandler(PingHandler(&a));
  EXPECT_EQ(Ping(emitter, log, 4), (std::vector<std::string>{"a:4"}));
}

// Handlers that remove themselves, later handlers or every handler while they are called leave
// a walk that calls exactly the handlers still listed.
TEST(ZnxEmitter, HandlersChangingTheListDuringEmission) {
  std::vector<std::string> log;
  struct Case {
    const char* what;
    int remover;                  // which listener does the removing
    std::vector<int> removes;     // which handlers it removes
    bool removeAll;
    std::vector<std::string> expected;
  };
  // "itself" still logs "1:1", since the log line is written before the removal. "the next one"
  // removes 1 before it is reached. "an earlier one" removes 0 after it has already run.
  // "everything" stops the walk after handler 0.
  const Case cases[] = {
      {"itself", 1, {1}, false, {"0:1", "1:1", "2:1"}},
      {"the next one", 0, {1}, false, {"0:1", "2:1"}},
      {"itself and the next", 1, {1, 2}, false, {"0:1", "1:1"}},
      {"an earlier one", 2, {0}, false, {"0:1", "1:1", "2:1"}},
      {"everything", 0, {}, true, {"0:1"}},
  };
  for (const Case& c : cases) {
    ZnxEmitter emitter;
    std::vector<Listener> listeners;
    for (int i = 0; i < 3; ++i) listeners.emplace_back(&log, std::to_string(i), &emitter);
    std::vector<ZnxEventSink*> handlers;
    for (Listener& l : listeners) {
      handlers.push_back(PingHandler(&l));
      emitter.AddHandler(handlers.back());
    }
    // Indices follow the order of addition: handler i belongs to listener i.
    for (int r : c.removes) listeners[c.remover].mRemoveOnCall.push_back(handlers[r]);
    listeners[c.remover].mRemoveAllOnCall = c.removeAll;
    EXPECT_EQ(Ping(emitter, log, 1), c.expected) << c.what;
    // The list is intact afterwards: a second emission calls the survivors once each.
    listeners[c.remover].mRemoveAllOnCall = false;
    const std::vector<std::string> again = Ping(emitter, log, 2);
    size_t survivors = 0;
    // Counts lines from the second emission. A line ending in '1' would mean the log was not
    // cleared.
    for (const std::string& line : again) survivors += line.back() == '2';
    EXPECT_EQ(survivors, again.size()) << c.what;
    // For example, "itself and the next" removes two of three handlers, leaving 1 survivor.
    EXPECT_EQ(again.size(), c.removeAll ? 0u : 3 - c.removes.size()) << c.what;
  }
}

// An emission from inside a handler walks the same list without disturbing the outer one.
TEST(ZnxEmitter, NestedEmission) {
  std::vector<std::string> log;
  ZnxEmitter emitter;
  // Emits the same event type again with the value lowered by one, until the value reaches 0.
  struct Reemitter {
    ZnxEmitter* mEmitter;
    std::vector<std::string>* mLog;
    void OnPing(const PingEvent* e) {
      mLog->push_back("r:" + std::to_string(e->mValue));
      if (e->mValue > 0) {
        PingEvent inner;
        inner.mValue = e->mValue - 1;
        mEmitter->Emit(inner);
      }
    }
  } r{&emitter, &log};
  Listener a{&log, "a"};
  emitter.AddHandler(ZnxNew<ZnxMemberEventHandler<PingEvent, Reemitter>>(&r, &Reemitter::OnPing));
  emitter.AddHandler(PingHandler(&a));
  // The outer call logs r:1 and emits 0. The inner emission logs r:0, then a:0. The outer walk
  // then resumes at a, logging a:1.
  EXPECT_EQ(Ping(emitter, log, 1), (std::vector<std::string>{"r:1", "r:0", "a:0", "a:1"}));
}

}  // namespace
