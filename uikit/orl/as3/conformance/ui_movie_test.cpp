// A UI movie shaped like the viewer's screens driving its host: the haxe case "ui" of the display
// classes (uikit/orl/as3/classes/display/testdata/haxe/ui) played through the player as the
// viewer plays it, drawn headless and read back. The host initializes it through the function
// the movie offered, moves its labelled panel to a label, and moves, presses and releases the
// mouse over the Play button and beside it: the handler hears "OnPlayBtnPress" with the int 1
// once, for the click on the button alone, and the frames show the button's colours as the
// script redraws it (idle, over, down), its label in the embedded font and the panel's frame.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/external_interface.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/test_drawn_movie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_DIR
const std::string kUiMovie = std::string(VISTREL_TWIN_DIR) + "/ui/t.swf";
#else
const std::string kUiMovie;
#endif

using Orl::AS3::HostValue;

// The colours Main.hx paints the button with, the panel's "main" frame and the stage's.
constexpr uint32_t kIdle = 0x3366CC, kOver = 0x44AA44, kDown = 0xCC3333, kPanelMain = 0x22AA22, kWhite = 0xFFFFFF;

// Writes every call down as "name kind value ...".
class CallRecorder : public Orl::ExternalInterface {
 public:
  void Callback(Orl::MovieImpl*, const char* methodName, const HostValue* args, unsigned argCount) override {
    std::string call = methodName ? methodName : "(unnamed)";
    for (unsigned i = 0; i < argCount; ++i) {
      if (args[i].GetType() == HostValue::Type_Int) {
        call += " int " + std::to_string(args[i].Payload.Int);
      } else {
        call += " kind " + std::to_string(args[i].GetType());
      }
    }
    calls.push_back(call);
  }
  std::vector<std::string> calls;
};

struct Screen {
  TestMoviePlayer* player;
  DrawnMovieTarget* target;

  Orl::MovieImpl* Movie() const { return player->GetMovie(); }
  // The mouse's event at a stage pixel (the viewport shows the stage at its size), then one frame
  // for the scripts' handlers to run and redraw.
  void Mouse(uint32_t type, float x, float y) const {
    Orl::InputEvent e;
    e.EventType = type;
    e.Mouse = {x, y, 0, 0, 0};
    Movie()->HandleEvent(e);
    Movie()->Advance(0.05f, 0, true);
  }
  std::string Draw() const {
    Movie()->Capture(false);
    return target->Draw(Movie());
  }
};

std::string PlayTheScreen() {
  auto* recorder = new CallRecorder;
  std::string failed;
  {
    TestMoviePlayer player;
    player.SetLoaderState(State_ExternalInterface, recorder);
    DRAWN_CHECK(player.Open(kUiMovie).empty(), "the movie opened");
    DrawnMovieTarget target;
    const std::string opened = target.Open("ui", 400, 300);
    if (!opened.empty()) return opened;
    target.FitViewport(player.GetMovie());
    player.GetMovie()->SetBackgroundColor(0xFFFFFFFFu);
    DRAWN_CHECK(player.PlayUntil([&] { return player.Lines().size() >= 3; }, 5), "the movie started");
    for (const std::string& error : player.Errors()) return "the movie's log: " + error;
    const Screen screen{&player, &target};
    // (60, 110): the button's left part, clear of its label; (250, 50): the panel's middle.
    failed = [&]() -> std::string {
      std::string drawn = screen.Draw();
      if (!drawn.empty()) return drawn;
      DRAWN_CHECK(target.Near(60, 110, kWhite), "the button hidden until the host initializes the movie" + target.Where(60, 110));
      DRAWN_CHECK(target.Near(250, 50, 0x888888), "the panel at its first frame" + target.Where(250, 50));

      DRAWN_CHECK(screen.Movie()->Invoke("root.Initialize", nullptr, "%d", 0), "root.Initialize answered");
      DRAWN_CHECK(player.Lines().back() == "initialize 0", "the script's callback ran with the host's 0: " + player.Lines().back());
      HostValue panel;
      DRAWN_CHECK(screen.Movie()->GetVariable(&panel, "root.panel"), "the panel by its path");
      DRAWN_CHECK(panel.GotoAndStop("main"), "the panel went to its label");
      screen.Movie()->Advance(0.05f, 0, true);
      if (!(drawn = screen.Draw()).empty()) return drawn;
      DRAWN_CHECK(target.Near(60, 110, kIdle), "the idle button" + target.Where(60, 110));
      DRAWN_CHECK(target.Near(250, 50, kPanelMain), "the panel's \"main\" frame" + target.Where(250, 50));
      // The label: glyphs of the embedded font over the button's right part (ink that is not the
      // button's colour), and none over its left part.
      int ink = 0;
      for (int y = 106; y < 136; ++y) {
        for (int x = 82; x < 150; ++x) ink += target.Near(x, y, kIdle, 40) ? 0 : 1;
      }
      DRAWN_CHECK(ink > 30, "the label's glyphs drawn, " + std::to_string(ink) + " pixels of ink");
      for (int x = 42; x < 78; ++x) DRAWN_CHECK(target.Near(x, 120, kIdle), "no ink left of the label" + target.Where(x, 120));

      screen.Mouse(Orl::InputEvent::MouseMove, 100, 120);
      if (!(drawn = screen.Draw()).empty()) return drawn;
      DRAWN_CHECK(target.Near(60, 110, kOver), "the button redrawn on rollOver" + target.Where(60, 110));
      screen.Mouse(Orl::InputEvent::MouseDown, 100, 120);
      if (!(drawn = screen.Draw()).empty()) return drawn;
      DRAWN_CHECK(target.Near(60, 110, kDown), "the button redrawn on mouseDown" + target.Where(60, 110));
      DRAWN_CHECK(recorder->calls.empty(), "no call before the release");
      screen.Mouse(Orl::InputEvent::MouseUp, 100, 120);
      DRAWN_CHECK(recorder->calls == std::vector<std::string>{"OnPlayBtnPress int 1"},
                  "one call for the click: " + (recorder->calls.empty() ? std::string("none") : recorder->calls.back()));

      // Beside the button: a click there calls nothing, and leaving the button redraws it idle.
      screen.Mouse(Orl::InputEvent::MouseMove, 300, 250);
      screen.Mouse(Orl::InputEvent::MouseDown, 300, 250);
      screen.Mouse(Orl::InputEvent::MouseUp, 300, 250);
      DRAWN_CHECK(recorder->calls.size() == 1, "no call for a click beside the button");
      if (!(drawn = screen.Draw()).empty()) return drawn;
      DRAWN_CHECK(target.Near(60, 110, kIdle), "the button idle again after rollOut" + target.Where(60, 110));
      for (const std::string& error : player.Errors()) return "the movie's log: " + error;
      return "";
    }();
    player.SetLoaderState(State_ExternalInterface, nullptr);
    target.Close();
  }
  recorder->Release();
  return failed;
}

using UiMovieTest = KitTest;

TEST_F(UiMovieTest, TheHostInitializesTheScreenAndHearsThePlayButton) {
  if (kUiMovie.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  ExpectDrawnInChild("ui movie", PlayTheScreen);
}

}  // namespace
}  // namespace Calyxa::Testing
