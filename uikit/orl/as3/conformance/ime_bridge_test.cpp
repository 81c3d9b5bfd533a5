// The IME bridge between a host's input-method service and a playing movie (compiled by haxe):
// the service makes the bridge through the script support, which loads the candidate-list movie
// through a Loader and gives it the service's "SendIMEMessage", hands the service's messages to
// the objects it named as IMEEventEx events where someone listens, and keeps the focus on the
// text field when a click lands in a window marked IsCandidateList. The candidate-list movie is
// one frame without scripts, written here: its root is a plain (dynamic) MovieClip.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/ime_movie_bridge.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kHost = std::string(VISTREL_CONFORMANCE_DIR) + "/host/ImeHost.swf";
#else
const std::string kHost;
#endif

using Orl::AS3::ImeMovieBridge;
namespace fs = std::filesystem;

// A one-frame movie, 400 x 300 pixels, without scripts (version 10, the script-3 flag set).
void WriteEmptyMovie(const std::string& path) {
  // The frame rectangle: 16-bit fields 0, 8000, 0, 6000 twips after a 5-bit width of 16.
  std::vector<bool> bits;
  auto put = [&](uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits.push_back((value >> i) & 1);
  };
  put(16, 5);
  for (uint32_t v : {0u, 8000u, 0u, 6000u}) put(v, 16);
  std::vector<uint8_t> body;
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t byte = 0;
    for (size_t j = 0; j < 8; ++j) byte = uint8_t(byte << 1 | (i + j < bits.size() && bits[i + j]));
    body.push_back(byte);
  }
  const uint8_t rest[] = {0x00, 24,                        // 24 frames a second
                          0x01, 0x00,                      // one frame
                          0x44, 0x11, 0x08, 0, 0, 0,       // FileAttributes: script version 3
                          0x40, 0x00,                      // ShowFrame
                          0x00, 0x00};                     // End
  body.insert(body.end(), std::begin(rest), std::end(rest));
  const uint32_t length = uint32_t(8 + body.size());
  std::ofstream out(path, std::ios::binary);
  const uint8_t header[8] = {'F', 'W', 'S', 10, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                             uint8_t(length >> 24)};
  out.write(reinterpret_cast<const char*>(header), 8);
  out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

// A service that hands focus changes to its bridge and records what the bridge asks of it.
class BridgedIme : public Orl::InputMethodState {
 public:
  void SetActiveMovie(Orl::MovieImpl* movie) override { active = movie; }
  bool IsActiveMovie(const Orl::MovieImpl* movie) const override { return movie && movie == active; }
  bool HasFocusHandler() const override { return bridge != nullptr; }
  Orl::DisplayObject* ReplaceFocus(Orl::MovieImpl* movie, Orl::DisplayObject* current, Orl::DisplayObject* next,
                                   Orl::DisplayObject* source) override {
    return bridge->FocusCheck(movie, current, next, source);
  }
  Orl::MovieImpl* active = nullptr;
  ImeMovieBridge* bridge = nullptr;
  std::vector<std::string> calls;

 protected:
  void OnEndComposition() override { calls.push_back("end"); }
  void OnInputEnabledChanged(bool enabled) override { calls.push_back(enabled ? "on" : "off"); }
};

// The service's "SendIMEMessage": the arguments the candidate-list movie passed.
class MessageRecorder : public Orl::AS3::FunctionHandler {
 public:
  void Call(Orl::AS3::HostValue*, const Orl::AS3::HostValue* args, unsigned count, void*) override {
    std::string text;
    for (unsigned i = 1; i < count; ++i) {
      if (args[i].GetType() == Orl::AS3::HostValue::Type_String) text += std::string(" ") + args[i].Payload.Text;
      if (args[i].GetType() == Orl::AS3::HostValue::Type_Int) text += " " + std::to_string(args[i].Payload.Int);
      if (args[i].GetType() == Orl::AS3::HostValue::Type_Number) text += " " + std::to_string(int(args[i].Payload.Number));
    }
    messages.push_back(text);
  }
  std::vector<std::string> messages;
};

class ImeBridgeTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kHost.empty()) GTEST_SKIP() << "haxe is not installed";
    char pattern[] = "/tmp/imebridge_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    fs::copy_file(kHost, top + "/ImeHost.swf");
    WriteEmptyMovie(top + "/candidates.swf");
  }
  void TearDown() override {
    if (!top.empty()) fs::remove_all(top);
    KitTest::TearDown();
  }
  // The display object behind a member of the main timeline that the host movie set.
  Orl::DisplayObject* Member(TestMoviePlayer& player, const char* name) {
    Orl::AS3::Value value;
    Orl::AS3::VM* vm = player.GetMovie()->GetScriptRoot()->GetVM();
    Orl::AS3::Class* host = vm->GetClassTraits(vm->MakeString("ImeHost"), nullptr);
    if (!host || !host->GetProperty(Orl::AS3::Multiname(vm->GetPublicNamespace(), Orl::AS3::Value(vm->MakeString(name))), value) ||
        !value.IsObject()) {
      ADD_FAILURE() << name << " not found";
      return nullptr;
    }
    auto* instance = dynamic_cast<Orl::AS3::DisplayObjectInstance*>(value.GetObject());
    if (!instance) ADD_FAILURE() << name << " is no display object instance";
    return instance ? instance->GetDisplayObject() : nullptr;
  }
  std::vector<std::string> Heard(const TestMoviePlayer& player) {
    std::vector<std::string> out;
    for (const std::string& line : player.Lines()) {
      const size_t at = line.find(": ");
      const std::string text = at == std::string::npos ? line : line.substr(at + 2);
      if (text.rfind("heard", 0) == 0) out.push_back(text);
    }
    return out;
  }
  std::string top;
};

TEST_F(ImeBridgeTest, LoadsTheCandidateListSendsMessagesToListenersAndKeepsFocusOnClicks) {
  auto* ime = new BridgedIme;
  TestMoviePlayer player;
  player.SetLoaderState(State_InputMethod, ime);
  ASSERT_EQ(player.Open(top + "/ImeHost.swf"), "");
  Orl::MovieImpl* movie = player.GetMovie();
  ImeMovieBridge* bridge = Orl::AS3::AS3Support::CreateIMEManager();
  auto* recorder = new MessageRecorder;
  bridge->SetMovie(movie);
  bridge->SetService(ime);
  bridge->SetHandlers(recorder, nullptr);
  ime->bridge = bridge;
  ime->SetActiveMovie(movie);
  Orl::DisplayObject* field = Member(player, "field");
  Orl::DisplayObject* other = Member(player, "other");
  ASSERT_TRUE(field && other) << (player.Lines().empty() ? "no lines" : player.Lines().back())
                              << (player.Errors().empty() ? "" : player.Errors().back());
  bridge->SetLangBarObject(Member(player, "langBar"));
  bridge->SetStatusWindowObject(Member(player, "statusWindow"));

  // A candidate-list file that is not there: nothing is loaded, and a later call may retry.
  bridge->AppendPath("missing_candidates.swf");
  EXPECT_FALSE(bridge->LoadCandidateList());
  EXPECT_EQ(bridge->GetLoadState(), ImeMovieBridge::Load_None);
  ImeMovieBridge* loading = Orl::AS3::AS3Support::CreateIMEManager();
  loading->SetMovie(movie);
  loading->SetService(ime);
  loading->SetHandlers(recorder, nullptr);
  loading->AppendPath("candidates");
  loading->AppendPath(".swf");
  EXPECT_TRUE(loading->LoadCandidateList());
  EXPECT_EQ(loading->GetLoadState(), ImeMovieBridge::Load_Loading);
  EXPECT_TRUE(loading->LoadCandidateList()) << "a queued load is not queued twice";
  player.PlayUntil([&] { return loading->GetLoadState() == ImeMovieBridge::Load_Loaded; }, 60);
  ASSERT_EQ(loading->GetLoadState(), ImeMovieBridge::Load_Loaded);
  // The content holds the service's handler, which a script of the movie calls.
  Orl::AS3::HostValue content, send, args[2];
  content.CopyFrom(loading->GetContent());
  ASSERT_TRUE(content.HasObject());
  ASSERT_TRUE(content.GetMember("SendIMEMessage", &send));
  EXPECT_EQ(send.GetType(), Orl::AS3::HostValue::Type_Object);
  args[0].SetString("loaded");
  args[1].SetInt(2);
  ASSERT_TRUE(loading->InvokeByPath("SendIMEMessage", args, 2));
  EXPECT_EQ(recorder->messages, std::vector<std::string>{" loaded 2"});
  EXPECT_FALSE(loading->InvokeByPath("missing.SendIMEMessage", args, 2));
  EXPECT_TRUE(loading->CandidateListStateQuery());

  // The eight messages: only the three that someone listens for become events.
  bridge->SetCurrentLanguage("ko");
  bridge->SetSupportedLanguages("en ko");
  bridge->SetSupportedIMENames("a b");
  bridge->SetCurrentInputLanguage("ko");
  bridge->SetIMEName("Hangul");
  bridge->SetConversionStatus("native");
  bridge->RemoveStatusWindow("");
  bridge->DisplayStatusWindow("shown");
  const std::vector<std::string> heard = {
      "heard SetSupportedLanguages en ko calyxa.orl.IMEEventEx true true langBar",
      "heard SetIMEName Hangul calyxa.orl.IMEEventEx true true langBar",
      "heard DisplayStatusWindow shown calyxa.orl.IMEEventEx true true statusWindow",
  };
  EXPECT_EQ(Heard(player), heard) << (player.Errors().empty() ? "" : player.Errors().back());

  // Focus: a click in the candidate box keeps it on the field; a plain move goes on, finishing
  // the composition and switching the input method by the new object.
  ASSERT_TRUE(movie->SetFocusWithEvents(field, nullptr, 0, 0, nullptr));
  EXPECT_TRUE(bridge->IsImeTextFieldFocused());
  ime->calls.clear();
  // The candidate-list movie marks its root as the candidate window.
  Orl::AS3::HostValue mark;
  mark.SetBoolean(true);
  ASSERT_TRUE(content.SetMember("IsCandidateList", mark));
  Orl::DisplayObject* box = nullptr;
  {
    Orl::AS3::Value contentValue;
    movie->GetScriptRoot()->ToValue(content, contentValue);
    auto* instance =
        contentValue.IsObject() ? dynamic_cast<Orl::AS3::DisplayObjectInstance*>(contentValue.GetObject()) : nullptr;
    box = instance ? instance->GetDisplayObject() : nullptr;
  }
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(movie->SetFocusWithEvents(other, box, 0, 0, nullptr));
  EXPECT_EQ(movie->GetFocusedObject(0), field);
  EXPECT_TRUE(ime->calls.empty());
  EXPECT_TRUE(movie->SetFocusWithEvents(other, nullptr, 0, 0, nullptr));
  EXPECT_EQ(movie->GetFocusedObject(0), other);
  EXPECT_TRUE(movie->SetFocusWithEvents(nullptr, nullptr, 0, 0, nullptr));
  EXPECT_EQ(ime->calls, (std::vector<std::string>{"end", "end", "off"}));

  // The service lets the movie go before the movie goes.
  content.Clear();
  send.Clear();
  ime->bridge = nullptr;
  loading->Reset();
  bridge->Reset();
  loading->Release();
  bridge->Release();
  recorder->Release();
  player.SetLoaderState(State_InputMethod, nullptr);
  ime->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
