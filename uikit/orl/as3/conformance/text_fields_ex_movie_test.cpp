// calyxa.orl.TextFieldEx, Extensions and FocusManager called by a compiled movie on its own
// flash.text.TextField objects: the pattern of the interface movies, traced line by line.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kProgram = std::string(VISTREL_CONFORMANCE_DIR) + "/host/TextFieldsEx.swf";
#else
const std::string kProgram;
#endif

using TextFieldsExMovieTest = KitTest;

TEST_F(TextFieldsExMovieTest, AScriptAlignsAppendsAndMovesFocusThroughItsFields) {
  if (kProgram.empty()) GTEST_SKIP() << "haxe is not installed";
  TestMoviePlayer player;
  ASSERT_EQ(player.Open(kProgram), "");
  std::vector<std::string> texts;
  for (const std::string& line : player.Lines()) texts.push_back(line.substr(line.find(": ") + 2));
  const std::vector<std::string> expected = {
      // Setters do nothing while the switch is off.
      "off none",
      // The movie's 400 x 300 stage.
      "visible 0 0 400 300",
      // Group 1 for controller 1: two groups.
      "groups true 2 1",
      // Vertical auto-size sets the alignment with it.
      "align center shrink bottom bottom",
      "html f2bold tail",
      "colours FF0000 FF00",
      "flags 1 true false",
      "focus f0",
      // Tab order follows the fields' places, left to right; shift-tab goes back.
      "move f1 f1",
      "move f2 f2",
      "move f1 f1",
      "controller f2 f1",
      "null 1507",
      "end",
  };
  EXPECT_EQ(texts, expected);

  // Analog input of controller 0 and of controller 3, which shares focus group 0 and so its f1.
  for (auto [controller, x] : {std::pair<uint8_t, float>{0, 0.5f}, {3, -1.0f}}) {
    Orl::InputEvent analog;
    analog.EventType = Orl::InputEvent::Analog;
    analog.AnalogData = Orl::InputEvent::AnalogFields{7, controller, x, 0.25f};
    player.GetMovie()->HandleEvent(analog);
  }
  const size_t before = player.Lines().size();
  player.GetMovie()->Advance(0.05f, 0, false);
  std::vector<std::string> analog;
  for (size_t i = before; i < player.Lines().size(); ++i) analog.push_back(player.Lines()[i].substr(player.Lines()[i].find(": ") + 2));
  EXPECT_EQ(analog, (std::vector<std::string>{"analog calyxa.orl.GamePadAnalogEvent 7 0 0.5 0.25 true false f1",
                                              "analog calyxa.orl.GamePadAnalogEvent 7 3 -1 0.25 true false f1"}));
  // The fields' default font is not installed here; text still lays out in the fallback font.
  for (const std::string& e : player.Errors()) {
    if (e.rfind("Missing font", 0) != 0) ADD_FAILURE() << "movie: " << e;
  }
}

}  // namespace
}  // namespace Calyxa::Testing
