// The kit's extension, timer, key and system classes as a host meets them: compiled haxe movies
// (the twin cases of the class folders) played on a stepped clock with host input records and a
// recording input-method service installed.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_DIR
const std::string kExtensionTwinDir = VISTREL_TWIN_DIR;
#else
const std::string kExtensionTwinDir;
#endif

std::string Movie(const char* name) { return kExtensionTwinDir + "/" + name + "/t.swf"; }

// The lines the movie traced after the first `from`.
std::vector<std::string> LinesAfter(const TestMoviePlayer& player, size_t from) {
  return std::vector<std::string>(player.Lines().begin() + long(from), player.Lines().end());
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// An input-method service that records what scripts asked of it.
class RecordingIme : public Orl::InputMethodState {
 public:
  void SetConversionMode(int32_t code) override { Codes.push_back(code); }
  const char* GetConversionMode() const override { return "KOREAN"; }
  std::vector<int32_t> Codes;
};

using KitExtensionsTest = KitTest;

TEST_F(KitExtensionsTest, TimerTicksAtTheAdvancesThatReachItsIntervals) {
  if (kExtensionTwinDir.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(Movie("timers")), "");
  // Advances of 50 ms: which advance each line came in.
  std::vector<std::pair<int, std::string>> seen;
  for (int advance = 1; advance <= 16; ++advance) {
    const size_t before = player.Lines().size();
    player.GetMovie()->Advance(0.05f, 0, false);
    for (const std::string& line : LinesAfter(player, before)) seen.emplace_back(advance, line);
  }
  auto at = [&](const std::string& text) {
    for (const auto& [advance, line] : seen) {
      if (line.find(text) != std::string::npos) return advance;
    }
    return -1;
  };
  // 100, 200 and 300 ms, "timerComplete" right after the third tick.
  EXPECT_EQ(at("A timer, 1,"), 2);
  EXPECT_EQ(at("A timer, 2,"), 4);
  EXPECT_EQ(at("A timer, 3,"), 6);
  EXPECT_EQ(at("A complete"), 6);
  // 10 ms under 50 ms frames: one tick per advance; a restart after stop waits one interval.
  EXPECT_EQ(at("B timer, 1,"), 7);
  EXPECT_EQ(at("B timer, 2,"), 8);
  EXPECT_EQ(at("B timer, 3,"), 9);
  EXPECT_EQ(at("B timer, 4,"), 10);
  EXPECT_EQ(at("B timer, 5,"), 11);
  // Half a millisecond: every advance.
  const int d1 = at("D timer, 1,");
  ASSERT_GT(d1, 0);
  EXPECT_EQ(at("D timer, 2,"), d1 + 1);
  EXPECT_EQ(at("D timer, 3,"), d1 + 2);
  EXPECT_FALSE(AnyLineHas(player.Lines(), "C complete"));
  EXPECT_FALSE(AnyLineHas(player.Lines(), "negative complete"));
  EXPECT_TRUE(player.Errors().empty()) << player.Errors().front();
}

TEST_F(KitExtensionsTest, HostMouseRecordArrivesAsMouseEventExWithItsIndexes) {
  if (kExtensionTwinDir.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(Movie("orl")), "");
  ASSERT_TRUE(player.PlayUntil([&] { return AnyLineHas(player.Lines(), "move, b"); }, 10));
  // The script set the style's font size and a text colour: the movie keeps both with their mask
  // bits (6 and 0), the colour as given.
  int32_t style[11];
  player.GetMovie()->GetIMEStyle(style);
  EXPECT_EQ(style[10], 0x41);
  EXPECT_EQ(style[8], 20);
  EXPECT_EQ(uint32_t(style[0]), 0x7F123456u);
  const size_t before = player.Lines().size();
  Orl::InputEvent move;
  move.EventType = Orl::InputEvent::MouseMove;
  move.Mouse = {10, 10, 0, 0, 0};
  Orl::InputEvent down = move;
  down.EventType = Orl::InputEvent::MouseDown;
  player.GetMovie()->HandleEvent(move);
  player.GetMovie()->HandleEvent(down);
  player.GetMovie()->Advance(0.05f, 0, false);
  const std::vector<std::string> added = LinesAfter(player, before);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(added[0].find("mouse, calyxa.orl.MouseEventEx, 0, 0"), std::string::npos) << added[0];
}

TEST_F(KitExtensionsTest, StubsOfTheSystemClassesWriteTheirNotice) {
  if (kExtensionTwinDir.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(Movie("system")), "");
  player.PlayUntil([&] { return AnyLineHas(player.Lines(), "still running"); }, 10);
  EXPECT_TRUE(AnyLineHas(player.Errors(), "The method class_::Capabilities::languageGet() is not implemented"));
  EXPECT_TRUE(AnyLineHas(player.Errors(), "The method class_::Capabilities::hasAudioGet() is not implemented"));
  // exit leaves the movie running and the request for the host to read.
  EXPECT_TRUE(player.GetMovie()->IsExitRequested());
}

TEST_F(KitExtensionsTest, ImeQueriesReachTheHostServiceWhenThereIsOne) {
  if (kExtensionTwinDir.empty()) GTEST_SKIP() << "haxe is not installed";
  auto* ime = new RecordingIme;
  TestMoviePlayer player;
  player.SetLoaderState(State_InputMethod, ime);
  ASSERT_EQ(player.Open(Movie("system")), "");
  player.PlayUntil([&] { return AnyLineHas(player.Lines(), "still running"); }, 10);
  // Korean has no code of its own: the service hears 0, as for ALPHANUMERIC_FULL.
  EXPECT_EQ(ime->Codes, std::vector<int32_t>{0});
  EXPECT_TRUE(ime->IsEnabled());
  EXPECT_TRUE(AnyLineHas(player.Lines(), "caps, WIN 10,1,0,0, StandAlone, Windows, Calyxa Windows, true,"));
  EXPECT_TRUE(AnyLineHas(player.Lines(), "ime, true, KOREAN, JAPANESE_KATAKANA_HALF"));
  player.SetLoaderState(State_InputMethod, nullptr);
  ime->Release();
}

TEST_F(KitExtensionsTest, LockKeysFollowTheKeysTheHostDelivers) {
  if (kExtensionTwinDir.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(Movie("keys")), "");
  player.PlayUntil([&] { return AnyLineHas(player.Lines(), "locations"); }, 10);
  const size_t before = player.Lines().size();
  Orl::InputEvent key;
  key.EventType = Orl::InputEvent::KeyDown;
  key.Modifiers = Orl::InputEvent::Mod_CapsLock;
  key.Key = {20, 0, 0, 0};
  player.GetMovie()->HandleEvent(key);
  player.GetMovie()->Advance(0.05f, 0, false);
  key.EventType = Orl::InputEvent::KeyUp;
  key.Modifiers = Orl::InputEvent::Mod_NumLock;
  key.Key = {144, 0, 0, 0};
  player.GetMovie()->HandleEvent(key);
  player.GetMovie()->Advance(0.05f, 0, false);
  const std::vector<std::string> added = LinesAfter(player, before);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_NE(added[0].find("locks, true, false"), std::string::npos) << added[0];
  EXPECT_NE(added[1].find("locks, false, true"), std::string::npos) << added[1];
}



}  // namespace
}  // namespace Calyxa::Testing
