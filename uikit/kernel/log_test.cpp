/*
 * Tests of the kit's logging. Messages sent through a Log pointer, the process-wide global log, a
 * LogState, a state bag and a stream each reach a RecordingLog with their id and formatted text,
 * or are dropped when no log is there. Each test counts references by hand and releases every log
 * it creates, and the fixture clears the global log afterwards.
 */
#include "uikit/kernel/log.h"

#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/stream.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

namespace Calyxa {
namespace {

using Testing::RecordingLog;

class LogTest : public Testing::KitTest {
 protected:
  // Clears the global log pointer before the base teardown, so a test that stops early with a log
  // still installed leaves none behind for the next test.
  void TearDown() override {
    Log::SetGlobalLog(nullptr);
    KitTest::TearDown();
  }
};

TEST_F(LogTest, MessagesCarryTheirIdAndFormattedArguments) {
  auto* log = new RecordingLog;
  Log::LogError(log, "Loader failed to open '%s'", "a.swf");
  Log::LogMessageById(log, LogMessageId{LogMessageId::Warning}, "%d items", 3);
  // A null log drops the message, so only the two messages above are recorded.
  Log::LogError(nullptr, "dropped");
  ASSERT_EQ(log->messages.size(), 2u);
  // LogError is expected to carry id 0x31000 and the Warning id 0x21000, with the printf-style
  // arguments already formatted into the text.
  EXPECT_EQ(log->messages[0].id, 0x31000);
  EXPECT_EQ(log->messages[0].text, "Loader failed to open 'a.swf'");
  EXPECT_EQ(log->messages[1].id, 0x21000);
  EXPECT_EQ(log->messages[1].text, "3 items");
  log->Release();

  // The kit's own log drops everything.
  Log* silent = new Log;
  Log::LogError(silent, "nothing %d", 1);
  silent->Release();
  // The default log is one shared object: two calls give the same non-null pointer.
  ASSERT_NE(Log::GetDefaultLog(), nullptr);
  EXPECT_EQ(Log::GetDefaultLog(), Log::GetDefaultLog());
  Log::LogError(Log::GetDefaultLog(), "nothing");
}

TEST_F(LogTest, DestroyingTheGlobalLogClearsThePointer) {
  EXPECT_EQ(Log::GetGlobalLog(), nullptr);
  // With no global log set, this message goes nowhere.
  Log::LogGlobalMessage(0x21000, "dropped %d", 1);
  auto* global = new RecordingLog;
  auto* other = new RecordingLog;
  Log::SetGlobalLog(global);
  // Releasing a log that is not the global one leaves the global pointer alone; only releasing the
  // global log itself clears it, as the last checks show.
  other->Release();
  EXPECT_EQ(Log::GetGlobalLog(), global);
  Log::LogGlobalMessage(0x21000, "An image with resource id %d is not found in resource table.", 7);
  ASSERT_EQ(global->messages.size(), 1u);
  EXPECT_EQ(global->messages[0].id, 0x21000);
  EXPECT_EQ(global->messages[0].text, "An image with resource id 7 is not found in resource table.");
  global->Release();
  EXPECT_EQ(Log::GetGlobalLog(), nullptr);
  Log::LogGlobalMessage(0x21000, "dropped %d", 2);
}

TEST_F(LogTest, LogStateForwardsToItsLogOrTheGlobalOne) {
  auto* own = new RecordingLog;
  auto* withLog = new LogState(own);
  auto* without = new LogState(nullptr);
  // Sends through a real variadic function, so LogMessageVarg receives a genuine va_list.
  auto send = [](LogState* state, const char* text) {
    // Through a varargs frame, as kit code reaches it.
    struct Sender {
      static void Send(LogState* s, const char* format, ...) {
        va_list args;
        va_start(args, format);
        s->LogMessageVarg(LogMessageId{LogMessageId::Error}, format, args);
        va_end(args);
      }
    };
    Sender::Send(state, "%s", text);
  };
  send(withLog, "to own");
  send(without, "nowhere");  // no global log: dropped
  auto* global = new RecordingLog;
  Log::SetGlobalLog(global);
  // Now that a global log is set, the state without its own log forwards to it.
  send(without, "to global");
  ASSERT_EQ(own->messages.size(), 1u);
  EXPECT_EQ(own->messages[0].text, "to own");
  ASSERT_EQ(global->messages.size(), 1u);
  EXPECT_EQ(global->messages[0].text, "to global");
  // The kit's state passes every script error.
  withLog->LogScriptError("%s", "script");
  ASSERT_EQ(own->messages.size(), 2u);
  EXPECT_EQ(own->messages[1].id, int32_t(LogMessageId::ScriptError));
  withLog->LogScriptWarning("%s %d", "careful", 2);
  ASSERT_EQ(own->messages.size(), 3u);
  EXPECT_EQ(own->messages[2].id, 0x24000);
  EXPECT_EQ(own->messages[2].text, "careful 2");
  // A filter that refuses a warning keeps it out of the log.
  struct Refusing : LogState {
    using LogState::LogState;
    // Returning false makes LogScriptWarning drop the message, so the count below stays at 3.
    bool FilterScriptError(const char*, va_list) override { return false; }
  };
  auto* refusing = new Refusing(own);
  refusing->LogScriptWarning("%s", "dropped");
  EXPECT_EQ(own->messages.size(), 3u);
  refusing->Release();

  EXPECT_EQ(withLog->GetStateType(), State_Log);
  // Two references: the test's own and the one the state took when it was built with this log.
  EXPECT_EQ(own->GetRefCount(), 2) << "the state keeps a reference";
  withLog->Release();
  EXPECT_EQ(own->GetRefCount(), 1);
  without->Release();
  own->Release();
  global->Release();
}

TEST_F(LogTest, StateBagLog) {
  StateBagImpl bag;
  EXPECT_EQ(bag.GetLogState(), nullptr);
  EXPECT_EQ(bag.GetLog(), nullptr);

  auto* log = new RecordingLog;
  bag.SetLog(log);
  // GetLogState hands back a counted reference, which is released just below.
  LogState* state = bag.GetLogState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetLog(), log);
  state->Release();
  Log* found = bag.GetLog();
  EXPECT_EQ(found, log);
  EXPECT_EQ(log->GetRefCount(), 3) << "ours, the state's, and the one GetLog gave";
  found->Release();

  // A log state without a log gives the global log, with a reference.
  auto* global = new RecordingLog;
  Log::SetGlobalLog(global);
  bag.SetLog(nullptr);
  EXPECT_EQ(log->GetRefCount(), 1) << "the replaced state released its log";
  // With the state's log gone, GetLog falls back to the global log and adds a reference, which
  // gives the count of 2.
  Log* fallback = bag.GetLog();
  EXPECT_EQ(fallback, global);
  EXPECT_EQ(global->GetRefCount(), 2);
  fallback->Release();
  global->Release();
  log->Release();
}

TEST_F(LogTest, StreamErrorsGoToTheStreamsLog) {
  auto* log = new RecordingLog;
  {
    Orl::Stream stream(nullptr, log);
    // The message goes to the log the stream was built with; a stream without a log, and a null
    // stream, drop theirs.
    Log::LogStreamError(&stream, "Inflate() returned %d", -3);
  }
  Orl::Stream silent(nullptr, nullptr);
  Log::LogStreamError(&silent, "dropped");
  Log::LogStreamError(nullptr, "dropped");
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].id, 0x31000);
  EXPECT_EQ(log->messages[0].text, "Inflate() returned -3");
  log->Release();
}

}  // namespace
}  // namespace Calyxa
