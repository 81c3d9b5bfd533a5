// The viewer program on a desktop of the test's own, driven as a hand drives it (xdotool moves the
// pointer and presses its buttons) and judged by the pixels of its window: the HUD's colours at
// the start, the grid switched off, the interface at 150 %, a click on an empty view, a right
// drag and the about box opened and closed. Boxes and colours are those of the interface movies'
// layout table and palette (viewer/movies/README.md), for a 1024 x 768 window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include <X11/keysym.h>

#include "platform/scoped_environment.h"
#include "platform/settings_store.h"
#include "sdk/foundation/znx_test_folder.h"
#include "viewer/desktop_test_support.h"
#include "viewer/render_test_support.h"

namespace {

using namespace desktop_test;

constexpr const char* kSettingsKey = "SOFTWARE\\Quarnell\\Vistrel\\Settings";
// The palette.
constexpr uint32_t kPanel = 0x20242B;
constexpr uint32_t kFace = 0x2F353E;

struct Box {
  uint32_t x, y, w, h;
  // The box less `inset` pixels on every side: past its border.
  Box Inset(uint32_t inset) const { return {x + inset, y + inset, w - 2 * inset, h - 2 * inset}; }
  int CentreX() const { return int(x + w / 2); }
  int CentreY() const { return int(y + h / 2); }
};

// Share of the box's pixels within `tolerance` of the colour in every channel.
double Share(const render_test::RenderFrame& frame, const Box& box, uint32_t rgb, int tolerance = 3) {
  size_t near = 0, all = 0;
  for (uint32_t y = box.y; y < box.y + box.h && y < frame.height; ++y) {
    for (uint32_t x = box.x; x < box.x + box.w && x < frame.width; ++x) {
      const uint8_t* p = frame.At(x, y);
      ++all;
      near += std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= tolerance &&
              std::abs(p[2] - int(rgb & 0xFF)) <= tolerance;
    }
  }
  return all ? double(near) / double(all) : 0.0;
}

// Pixels of the box that differ from the box's most common colour by more than noise.
size_t Marked(const render_test::RenderFrame& frame, const Box& box) {
  std::vector<std::pair<uint32_t, size_t>> counts;
  const auto rgb = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = frame.At(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  for (uint32_t y = box.y; y < box.y + box.h; y += 4) {
    for (uint32_t x = box.x; x < box.x + box.w; x += 4) {
      const uint32_t c = rgb(x, y);
      bool found = false;
      for (auto& entry : counts) {
        if (entry.first == c) ++entry.second, found = true;
      }
      if (!found) counts.emplace_back(c, 1);
    }
  }
  uint32_t background = 0;
  size_t most = 0;
  for (const auto& entry : counts) {
    if (entry.second > most) most = entry.second, background = entry.first;
  }
  size_t marked = 0;
  for (uint32_t y = box.y; y < box.y + box.h; ++y) {
    for (uint32_t x = box.x; x < box.x + box.w; ++x) {
      const uint32_t c = rgb(x, y);
      int difference = 0;
      for (int shift : {16, 8, 0}) difference = std::max(difference, std::abs(int(c >> shift & 0xFF) - int(background >> shift & 0xFF)));
      marked += difference > 12;
    }
  }
  return marked;
}

class DesktopRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mServer.IsRunning()) << "Xvfb did not start";
    ASSERT_TRUE(mClient.IsOpen());
  }

  // Settings written as a user's earlier session leaves them, then the viewer without a scene,
  // its window once drawn and at rest. Mesa's software driver leaves blocks at exit that the
  // leak checker cannot tell from ours.
  Window StartWith(const std::vector<std::pair<const char*, uint32_t>>& dwords, double scale,
                   render_test::RenderFrame& frame) {
    {
      ScopedEnvironment config("XDG_CONFIG_HOME", mFolder.Path());
      for (const auto& [name, value] : dwords) EXPECT_TRUE(vistrel::platform::SettingsKey::WriteDword(kSettingsKey, name, value));
      if (scale > 0) {
        EXPECT_TRUE(vistrel::platform::SettingsKey::WriteDouble(kSettingsKey, "InterfaceScale", scale));
      }
    }
    mViewer = std::make_unique<ViewerProcess>(mServer, mFolder.Path(), "",
                                              std::vector<std::pair<std::string, const char*>>{
                                                  {"ASAN_OPTIONS", "detect_leaks=0"}});
    const Window window = mViewer->WaitForWindow(mClient, "Vistrel (v", 60.0, true);
    if (window) frame = Settle(window, {});
    return window;
  }

  render_test::RenderFrame Settle(Window window, render_test::RenderFrame frame) {
    return SettleFrame(mClient, *mViewer, window, std::move(frame));
  }

  // xdotool against the window: the pointer moves to (x, y) and rests, then the command's own
  // steps (a click, or a button held while the pointer moves).
  bool Xdotool(Window window, int x, int y, const std::vector<std::string>& then) {
    std::vector<std::string> args = {"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                                     std::to_string(y), "sleep", "0.3"};
    args.insert(args.end(), then.begin(), then.end());
    const pid_t pid = SpawnProgram(args, EnvironmentWith({{"DISPLAY", mServer.Name().c_str()}}),
                                   mFolder.Sub("xdotool-output.txt"));
    int status = 0;
    if (pid <= 0) return false;
    if (!WaitForExit(pid, 20.0, status)) {
      KillAndReap(pid);
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool Click(Window window, int x, int y) { return Xdotool(window, x, y, {"click", "1"}); }

  // Ends the viewer as a desktop does and checks it ended well.
  void Close() {
    ASSERT_EQ(kill(mViewer->Pid(), SIGTERM), 0);
    ASSERT_TRUE(mViewer->WaitForExit(20.0)) << mViewer->Output();
    EXPECT_EQ(mViewer->ExitCode(), 0) << mViewer->Output();
  }

  XServer mServer;
  XClient mClient{mServer.Name()};
  ZnxTestFolder mFolder;
  std::unique_ptr<ViewerProcess> mViewer;
};

// The HUD's icon buttons and lists at the start, at rest: the button face, inside their border,
// where the layout table puts them at 100 % (Open, Play, Settings, the camera and take lists).
TEST_F(DesktopRowsTest, TheHudShowsItsFaceColoursAtTheStart) {
  render_test::RenderFrame frame;
  const Window window = StartWith({}, 0.0, frame);
  ASSERT_NE(window, 0u) << mViewer->Output();
  ASSERT_EQ(frame.width, 1024u);
  ASSERT_EQ(frame.height, 768u);
  const struct {
    const char* name;
    Box box;
  } controls[] = {{"OpenBtn", {8, 736, 28, 24}},   {"PlayBtn", {112, 736, 28, 24}}, {"SettingsBtn", {988, 736, 28, 24}},
                  {"CameraList", {8, 8, 180, 24}}, {"TakeList", {836, 8, 180, 24}}};
  for (const auto& c : controls) {
    // Icons and captions sit in the middle: a quarter of an icon button's inner box at least is
    // bare face, and more of a list's.
    EXPECT_GE(Share(frame, c.box.Inset(2), kFace), 0.25) << c.name;
  }
  Close();
}

// Show Grid off (as the settings panel stores it) leaves the empty view one colour; on, the grid
// marks it.
TEST_F(DesktopRowsTest, TheGridIsGoneFromThePixelsWhenSwitchedOff) {
  const Box view = {0, 48, 1024, 672};  // below the top row and above the bottom one
  size_t marked[2] = {};
  for (uint32_t grid : {1u, 0u}) {
    render_test::RenderFrame frame;
    const Window window = StartWith({{"ShowGrid", grid}, {"ShowAxis", 0}, {"ShowStatistics", 0}}, 0.0, frame);
    ASSERT_NE(window, 0u) << mViewer->Output();
    marked[grid] = Marked(frame, view);
    Close();
  }
  EXPECT_GT(marked[1], 2000u) << "the grid shows";
  EXPECT_LT(marked[0], 20u) << "the grid is gone";
}

// At 150 % (the settings' interface scale 1.5) the HUD's buttons take their 150 % boxes: the face
// fills the Open and Settings buttons' larger boxes, and the view shows where the 100 % Open
// button would have been.
TEST_F(DesktopRowsTest, TheHudTakesItsLargerBoxesAt150Percent) {
  render_test::RenderFrame frame;
  const Window window = StartWith({}, 1.5, frame);
  ASSERT_NE(window, 0u) << mViewer->Output();
  EXPECT_GE(Share(frame, Box{12, 720, 42, 36}.Inset(2), kFace), 0.25) << "OpenBtn at 150 %";
  EXPECT_GE(Share(frame, Box{970, 720, 42, 36}.Inset(2), kFace), 0.25) << "SettingsBtn at 150 %";
  // The 100 % Open button's left edge (x 8 to 11) lies left of the 150 % box (x 12): no face there.
  EXPECT_LT(Share(frame, Box{8, 740, 3, 16}, kFace), 0.2) << "nothing of the 100 % box";
  Close();
}

// A left click on the empty view opens nothing and changes nothing: the next frame at rest is the
// one before.
TEST_F(DesktopRowsTest, AClickOnAnEmptyViewChangesNothing) {
  render_test::RenderFrame frame;
  const Window window = StartWith({}, 0.0, frame);
  ASSERT_NE(window, 0u) << mViewer->Output();
  // The pointer rests on the view first, so a hover effect of its own is not counted.
  ASSERT_TRUE(Xdotool(window, 512, 384, {}));
  const render_test::RenderFrame before = Settle(window, frame);
  ASSERT_TRUE(Click(window, 512, 384));
  const render_test::RenderFrame after = Settle(window, before);
  EXPECT_TRUE(after.pixels == before.pixels) << "the click changed the window";
  EXPECT_LT(Share(after, Box{716, 214, 300, 514}.Inset(4), kPanel), 0.05) << "no settings panel";
  Close();
}

// A right-button drag over the empty view (no key held) hides the HUD once, at the press, and
// moves no camera: the view below the HUD is as it was. A right click then brings the HUD back.
TEST_F(DesktopRowsTest, ARightDragHidesTheHudAndMovesNothing) {
  render_test::RenderFrame frame;
  const Window window = StartWith({}, 0.0, frame);
  ASSERT_NE(window, 0u) << mViewer->Output();
  const Box openButton = Box{8, 736, 28, 24}.Inset(2);
  const Box view = {0, 48, 1024, 672};
  ASSERT_TRUE(Xdotool(window, 400, 384, {}));
  const render_test::RenderFrame before = Settle(window, frame);
  ASSERT_GE(Share(before, openButton, kFace), 0.25) << "the HUD shows at the start";
  ASSERT_TRUE(Xdotool(window, 400, 384,
                      {"mousedown", "3", "mousemove_relative", "40", "10", "sleep", "0.2", "mousemove_relative", "40",
                       "10", "sleep", "0.2", "mousemove_relative", "40", "10", "sleep", "0.2", "mouseup", "3"}));
  const render_test::RenderFrame dragged = Settle(window, before);
  EXPECT_LT(Share(dragged, openButton, kFace), 0.05) << "the HUD still shows after the drag";
  size_t changed = 0;
  for (uint32_t y = view.y; y < view.y + view.h; ++y) {
    for (uint32_t x = view.x; x < view.x + view.w; ++x) changed += std::memcmp(before.At(x, y), dragged.At(x, y), 3) != 0;
  }
  EXPECT_EQ(changed, 0u) << "the drag moved the view";
  ASSERT_TRUE(Xdotool(window, 520, 414, {"click", "3"}));
  const render_test::RenderFrame back = Settle(window, dragged);
  EXPECT_GE(Share(back, openButton, kFace), 0.25) << "a right click brought the HUD back";
  Close();
}

// Escape's menu, About, then the About box's Close button: the box (the palette's panel colour
// in its layout box) shows after About and is gone after Close. The viewer then ends well: the
// button under the pointer (the menu's About, the box's Close) loses its hover face as its screen
// hides, so the hidden screen's render cache keeps a mesh key of the old face until the movie
// shuts down, long after that drawing's key set was retired.
TEST_F(DesktopRowsTest, AboutOpensItsBoxAndCloseTakesItAway) {
  render_test::RenderFrame frame;
  const Window window = StartWith({}, 0.0, frame);
  ASSERT_NE(window, 0u) << mViewer->Output();
  const Box aboutBox = Box{322, 264, 380, 240}.Inset(4);
  // Left of the Close button and below the text: bare panel.
  const Box panelCorner = {330, 440, 100, 40};
  EXPECT_LT(Share(frame, panelCorner, kPanel), 0.05) << "no About box at the start";
  mClient.PressKey(window, XK_Escape);
  frame = Settle(window, frame);
  const Box aboutButton = {402, 389, 220, 34};
  EXPECT_GE(Share(frame, Box{404, 391, 40, 30}, kFace), 0.8) << "Escape showed the menu";
  ASSERT_TRUE(Click(window, aboutButton.CentreX(), aboutButton.CentreY()));
  frame = Settle(window, frame);
  const double shown = Share(frame, panelCorner, kPanel);
  if (shown < 0.8) render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_about"));
  EXPECT_GE(shown, 0.8) << "About showed no box";
  EXPECT_GE(Share(frame, aboutBox, kPanel), 0.5);
  const Box closeButton = {457, 444, 110, 32};
  ASSERT_TRUE(Click(window, closeButton.CentreX(), closeButton.CentreY()));
  frame = Settle(window, frame);
  EXPECT_LT(Share(frame, panelCorner, kPanel), 0.05) << "Close left the About box";
  Close();
}

}  // namespace
