/*
 * Tests the message emitter and the three ready-made listeners. Emitter tests check call order,
 * duplicates, removal and that EmitAndDestroy destroys its message even with no listeners.
 * Listener tests check callback forwarding, the console line format and its translation folder,
 * and the file listener's CR LF lines, escaping of line breaks, appending and overwriting. Lines
 * begin with the local time, so expected output is matched with regular expressions built around a
 * timestamp pattern.
 */
#include "sdk/foundation/znx_log_listener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_localization_manager.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// Appends "name:raw text" to a vector shared by several recorders, so the vector shows the order
// in which the emitter reached them; a null message gives just "name:".
class Recorder : public ZnxMessageListener {
 public:
  explicit Recorder(std::vector<std::string>* log, const char* name) : mLog(log), mName(name) {}
  void HandleMessage(ZnxMessage* message) override {
    ZnxString raw;
    if (message) message->GetString(ZnxLogMsg::kRawMessage, raw);
    mLog->push_back(mName + ":" + raw.CStr());
  }

 private:
  std::vector<std::string>* mLog;
  std::string mName;
};

// Counts the messages destroyed, to see that EmitAndDestroy releases what it is given.
int sDestroyed = 0;
// Counts each Destroy in sDestroyed before passing on to ZnxLogMsg::Destroy, so a test can see
// exactly one destruction per EmitAndDestroy.
class CountedMessage : public ZnxLogMsg {
 public:
  using ZnxLogMsg::ZnxLogMsg;
  void Destroy() override {
    ++sDestroyed;
    ZnxLogMsg::Destroy();
  }
};

// Registers the default level names before each test and unregisters them after, since the console
// and file lines print a level name such as WARNING or ERROR.
class LogListeners : public ::testing::Test {
 protected:
  void SetUp() override { ZnxLogMsg::RegisterDefaultLevelNames(); }
  void TearDown() override { ZnxLogMsg::UnregisterDefaultLevelNames(); }
};

// Binary mode keeps CR LF line ends unchanged, so the expected text can check for "\r\n".
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Local time as YYYY-MM-DD HH:MM:SS; tests put it before each expected line because the real time
// cannot be known in advance.
const char* const kStamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

}  // namespace

// A listener added twice is called twice, and GetListener past the end (index 3 of 3) gives null.
// Emit(nullptr) still reaches every listener, which Recorder shows as "a:".
TEST(ZnxMessageEmitter, CallsListenersInOrderAndDestroysTheMessage) {
  std::vector<std::string> log;
  Recorder a(&log, "a"), b(&log, "b");
  ZnxMessageEmitter emitter;
  emitter.AddListener(&a);
  emitter.AddListener(&b);
  emitter.AddListener(&a);
  ASSERT_EQ(emitter.GetListenerCount(), 3);
  EXPECT_EQ(emitter.GetListener(1), &b);
  EXPECT_EQ(emitter.GetListener(3), nullptr);

  emitter.Emit(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:", "b:", "a:"}));

  log.clear();
  sDestroyed = 0;
  auto* message = ZnxNew<CountedMessage>("ZnxLogMsg:Info");
  message->SetString(ZnxLogMsg::kRawMessage, "two");
  emitter.RemoveListener(&a);  // the first occurrence only
  emitter.EmitAndDestroy(message);
  EXPECT_EQ(sDestroyed, 1);
  // After removing the first a the list is {b, a}, so b is called before a.
  EXPECT_EQ(log, (std::vector<std::string>{"b:two", "a:two"}));

  emitter.RemoveListener(&b);
  emitter.RemoveListener(&a);
  emitter.RemoveListener(&a);  // absent: nothing happens
  EXPECT_EQ(emitter.GetListenerCount(), 0);
  sDestroyed = 0;
  emitter.EmitAndDestroy(ZnxNew<CountedMessage>("ZnxLogMsg:Info"));
  EXPECT_EQ(sDestroyed, 1);
  // With no listeners the message is still destroyed, and the log keeps only its two earlier
  // entries.
  EXPECT_EQ(log.size(), 2u);
}

// Both a plain "Custom" message and a log message reach the callback under their class names, so
// the callback listener does not filter by kind.
TEST(ZnxCallbackMessageListener, ForwardsEveryKind) {
  std::vector<std::string> seen;
  ZnxCallbackMessageListener listener;
  listener.HandleMessage(nullptr);  // no callback yet: nothing happens
  listener.SetCallback(
      [](ZnxMessage* message, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(message->GetClassName().CStr());
      },
      &seen);
  ZnxMessageEmitter emitter;
  emitter.AddListener(&listener);
  emitter.EmitAndDestroy(ZnxMessage::Create("Custom"));
  emitter.EmitAndDestroy(ZnxLogMsg::CreateError("e"));
  EXPECT_EQ(seen, (std::vector<std::string>{"Custom", "ZnxLogMsg:Error"}));
}

// "{n}"-style fields with no value stay as written, hence the escaped braces. A plug-in error is
// printed under the level name LOG. Console lines end in a bare LF. Empty text and non-log
// messages write nothing.
TEST_F(LogListeners, ConsoleWritesOneLinePerLogMessage) {
  ZnxConsoleLogListener listener;
  ZnxMessageEmitter emitter;
  emitter.AddListener(&listener);
  testing::internal::CaptureStderr();
  emitter.EmitAndDestroy(ZnxLogMsg::CreateWarning("disk {what}"));
  emitter.EmitAndDestroy(ZnxLogMsg::CreatePluginError("bad plug-in", 3));
  emitter.EmitAndDestroy(ZnxLogMsg::CreateInfo(""));      // empty text: nothing
  emitter.EmitAndDestroy(ZnxMessage::Create("Custom"));   // no log message: nothing
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(out, std::regex(std::string(kStamp) + ": WARNING: disk \\{what\\}\n" +
                                               kStamp + ": LOG: bad plug-in\n")))
      << out;
}

// The folder must be the executable's folder and the table prefix "ZNXLOG", as the header
// describes.
TEST_F(LogListeners, ConsoleLooksForTranslationsInTheExecutableFolderOnly) {
  ZnxConsoleLogListener listener;
  const ZnxString folder = listener.GetLocalizationManager()->GetFolder();
  EXPECT_EQ(folder, ZnxPathUtils::GetApplicationFolder());
  EXPECT_EQ(listener.GetLocalizationManager()->GetPrefix(), "ZNXLOG");
}

TEST_F(LogListeners, FileLogUsesCrLfAndKeepsTextsOnOneLine) {
  ZnxTestFolder folder;
  const std::string path = std::string(folder.Path()) + "/import.log";
  ZnxLogListener listener;
  ZnxMessageEmitter emitter;
  emitter.AddListener(&listener);
  emitter.EmitAndDestroy(ZnxLogMsg::CreateError("not open yet"));  // ignored: no file

  ASSERT_TRUE(listener.Open(path.c_str(), true));
  // The C++ literal holds a backslash and an n, not a line break; the expected line shows those
  // two characters passing through unchanged.
  emitter.EmitAndDestroy(ZnxLogMsg::CreateError("first\\nsecond"));
  auto* forged = ZnxLogMsg::CreateInfo("name {n}");
  // A real CR LF followed by a fake stamped line; the file must show it as the characters \r\n
  // inside the one INFO line, so no FATAL line appears.
  forged->SetString("n", "x\r\n2020-01-01 00:00:00: FATAL: forged");
  emitter.EmitAndDestroy(forged);
  listener.Close();
  emitter.EmitAndDestroy(ZnxLogMsg::CreateError("after close"));  // ignored

  const std::string text = ReadAll(path);
  const std::string expected = std::string(kStamp) + ": ERROR: first\\\\nsecond\r\n" + kStamp +
                               ": INFO: name x\\\\r\\\\n2020-01-01 00:00:00: FATAL: forged\r\n";
  EXPECT_TRUE(std::regex_match(text, std::regex(expected))) << text;

  // Appending keeps what is there; overwriting starts afresh.
  ASSERT_TRUE(listener.Open(path.c_str(), false));
  emitter.EmitAndDestroy(ZnxLogMsg::CreateJournal("more"));
  listener.Close();
  // The appended file must begin byte for byte with the earlier content.
  EXPECT_EQ(ReadAll(path).compare(0, text.size(), text), 0);
  ASSERT_TRUE(listener.Open(path.c_str(), true));
  emitter.EmitAndDestroy(ZnxLogMsg::CreateEndOp("done"));
  listener.Close();
  // Overwriting leaves only the single END-OP line.
  EXPECT_TRUE(std::regex_match(ReadAll(path), std::regex(std::string(kStamp) + ": END-OP: done\r\n")));

  // Open fails when the parent folders do not exist, and the listener is left without a file.
  EXPECT_FALSE(listener.Open((std::string(folder.Path()) + "/missing/dir/x.log").c_str(), true));
  EXPECT_FALSE(listener.IsOpen());
}
