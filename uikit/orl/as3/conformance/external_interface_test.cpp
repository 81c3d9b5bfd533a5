// A compiled movie's ExternalInterface calls reach the handler its host installed, with each
// argument as a host value of its kind, and come back with what the host stored in the return
// slot; the host reaches the functions the movie offered by name, also from inside a call. The
// movie is the haxe case "external" (uikit/orl/as3/classes/events/testdata/haxe/external), which
// the twin run plays without a handler.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/external_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_DIR
const std::string kExternalMovie = std::string(VISTREL_TWIN_DIR) + "/external/t.swf";
#else
const std::string kExternalMovie;
#endif

using Orl::AS3::HostValue;

struct RecordedCall {
  bool named = false;
  std::string name;
  std::vector<uint32_t> kinds;
  std::vector<std::string> texts;
};

// Writes every call down. "OnPlayBtnPress" is answered with "ok" through the return slot;
// "Kinds" presses "root.Nested" and "root.Throw" while it runs.
class RecordingHandler : public Orl::ExternalInterface {
 public:
  void Callback(Orl::MovieImpl* movie, const char* methodName, const HostValue* args, unsigned argCount) override {
    RecordedCall call;
    call.named = methodName != nullptr;
    call.name = methodName ? methodName : "";
    for (unsigned i = 0; i < argCount; ++i) {
      const HostValue& v = args[i];
      call.kinds.push_back(v.GetType());
      char text[64] = "";
      switch (v.GetType()) {
        case HostValue::Type_Boolean: std::snprintf(text, sizeof(text), "%s", v.Payload.Boolean ? "true" : "false"); break;
        case HostValue::Type_Int: std::snprintf(text, sizeof(text), "%d", v.Payload.Int); break;
        case HostValue::Type_UInt: std::snprintf(text, sizeof(text), "%u", v.Payload.UInt); break;
        case HostValue::Type_Number: std::snprintf(text, sizeof(text), "%g", v.Payload.Number); break;
        case HostValue::Type_String: std::snprintf(text, sizeof(text), "%s", v.Payload.Text ? v.Payload.Text : ""); break;
        default: break;
      }
      call.texts.push_back(text);
    }
    calls.push_back(call);
    auto* root = static_cast<Orl::AS3::MovieRoot*>(movie->GetScriptRoot());
    if (call.name == "OnPlayBtnPress") {
      HostValue answer;
      answer.SetString("ok");
      root->SetHostValue(answer);
    }
    if (call.name == "Kinds") {
      nestedDone = movie->Invoke("root.Nested", nullptr, "%d", 5);
      thrownDone = movie->Invoke("root.Throw", nullptr, nullptr);
    }
  }
  std::vector<RecordedCall> calls;
  bool nestedDone = false;
  bool thrownDone = true;
};

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class ExternalInterfaceTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kExternalMovie.empty()) GTEST_SKIP() << "haxe is not installed";
  }
};

TEST_F(ExternalInterfaceTest, CallsReachTheHandlerWithTheirValuesAndTheHostCallsBack) {
  TestMoviePlayer player;
  // The movie's first script runs while it opens: the handler waits among the loader's states,
  // which the movie's own bag asks.
  auto* handler = new RecordingHandler;
  player.SetLoaderState(State_ExternalInterface, handler);
  ASSERT_EQ(player.Open(kExternalMovie), "");
  ASSERT_TRUE(player.PlayUntil([&] { return HasLine(player.Lines(), "end"); }, 10));
  // The movie's own call at start-up reached the handler too.
  EXPECT_TRUE(HasLine(player.Lines(), "available true"));
  ASSERT_EQ(handler->calls.size(), 1u);
  EXPECT_EQ(handler->calls[0].name, "Probe");
  handler->calls.clear();

  HostValue result;
  ASSERT_TRUE(player.GetMovie()->Invoke("root.Press", &result, nullptr));
  ASSERT_EQ(result.GetType(), uint32_t(HostValue::Type_String));
  EXPECT_STREQ(result.Payload.Text, "done");
  // The first registration of "root.Press" was replaced.
  EXPECT_FALSE(HasLine(player.Lines(), "replaced"));
  EXPECT_TRUE(HasLine(player.Lines(), "first ok"));
  EXPECT_TRUE(HasLine(player.Lines(), "nested 5"));
  EXPECT_TRUE(handler->nestedDone);
  // A callback that throws fails the host's call; the script's call goes on, and the values it
  // handed the host are released (the sanitizer's leak check).
  EXPECT_FALSE(handler->thrownDone);
  EXPECT_TRUE(HasLine(player.Lines(), "pressed"));

  ASSERT_EQ(handler->calls.size(), 3u);
  const RecordedCall& first = handler->calls[0];
  EXPECT_EQ(first.name, "OnPlayBtnPress");
  EXPECT_EQ(first.kinds, std::vector<uint32_t>{HostValue::Type_Int});
  EXPECT_EQ(first.texts, std::vector<std::string>{"1"});

  const RecordedCall& kinds = handler->calls[1];
  EXPECT_EQ(kinds.name, "Kinds");
  const std::vector<uint32_t> wantKinds = {HostValue::Type_Int,    HostValue::Type_Number,        HostValue::Type_String,
                                           HostValue::Type_Boolean, HostValue::Type_Null,         HostValue::Type_Undefined,
                                           HostValue::Type_Array,  HostValue::Type_Object,        HostValue::Type_DisplayObject,
                                           HostValue::Type_Closure, HostValue::Type_Int,          HostValue::Type_Number};
  EXPECT_EQ(kinds.kinds, wantKinds);
  const std::vector<std::string> wantTexts = {"7", "2.5", "txt", "true", "", "", "", "", "", "", "-3", "4.29497e+09"};
  EXPECT_EQ(kinds.texts, wantTexts);

  const RecordedCall& none = handler->calls[2];
  EXPECT_FALSE(none.named);
  EXPECT_TRUE(none.kinds.empty());

  player.SetLoaderState(State_ExternalInterface, nullptr);
  handler->Release();
}

TEST_F(ExternalInterfaceTest, WithoutAHandlerCallsWarnAndAnswerUndefined) {
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kExternalMovie), "");
  ASSERT_TRUE(player.PlayUntil([&] { return HasLine(player.Lines(), "end"); }, 10));
  EXPECT_TRUE(HasLine(player.Lines(), "available false"));
  EXPECT_TRUE(HasLine(player.Lines(), "probe true"));
  EXPECT_TRUE(HasLine(player.Errors(), "Warning: ExternalInterface.call - handler is not installed."));
  EXPECT_TRUE(HasLine(player.Lines(), "objectID null false"));
  EXPECT_TRUE(HasLine(player.Errors(), "ExternalInterface::objectID is not supported."));
  EXPECT_TRUE(HasLine(player.Errors(), "ExternalInterface::marshallExceptions is not supported."));
}

}  // namespace
}  // namespace Calyxa::Testing
