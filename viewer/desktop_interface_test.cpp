// The viewer's interface as a user reads it on a desktop: its texts drawn as letters (ink as
// FreeType gives the same words), the loading screen moving while a long file loads, and a
// file that cannot be opened explained in the window, which stays open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/scoped_environment.h"
#include "platform/settings_store.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/desktop_test_support.h"
#include "viewer/error_text.h"
#include "viewer/unreadable_paths_test_support.h"

namespace {

using namespace desktop_test;

// The palette's colours (viewer/movies/common/vistrel/ui/Palette.hx).
constexpr uint32_t kText = 0xE8EAED;
constexpr uint32_t kFace = 0x2F353E;
constexpr uint32_t kPanel = 0x20242B;
constexpr uint32_t kBackdrop = 0x101317;

// Drawn ink against FreeType's for the same text: letters match within a few tenths (two
// rasterisers, a text field's own placement); a glyph drawn as its box gives twice as much.
constexpr double kLeastInkRatio = 0.75;
constexpr double kMostInkRatio = 1.35;

class DesktopInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mServer.IsRunning()) << "Xvfb did not start";
    ASSERT_TRUE(mClient.IsOpen());
  }

  // Mesa's software driver leaves blocks at exit that the leak checker cannot tell from ours;
  // these tests are about what the window shows.
  ViewerProcess& Start(const std::string& scene, std::vector<std::pair<std::string, const char*>> environment = {}) {
    environment.insert(environment.begin(), {"ASAN_OPTIONS", "detect_leaks=0"});
    mViewer = std::make_unique<ViewerProcess>(mServer, mFolder.Path(), scene, environment);
    return *mViewer;
  }
  Window WaitForMain() { return mViewer->WaitForWindow(mClient, "Vistrel (v", 60.0, true); }
  render_test::RenderFrame Settle(Window window, render_test::RenderFrame frame) {
    return SettleFrame(mClient, *mViewer, window, std::move(frame));
  }

  // The ink of the box against FreeType's for the text at the size; the frame and FreeType's
  // picture are kept under the name when they differ. The inked width may differ by
  // `widthSlack` pixels; by default 2 and one for every four letters, for two placements' rounding.
  ::testing::AssertionResult InkMatches(const render_test::RenderFrame& frame, const char* name, const std::string& text,
                                        double size, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t background,
                                        int widthSlack = -1) {
    const std::string picture = std::string(VISTREL_BINARY_DIR) + "/" + name + "_pillow.png";
    int expectedWidth = 0, drawnWidth = 0;
    const double expected = PillowInk(mFolder.Path(), text, size, picture, &expectedWidth);
    if (expected <= 0) return ::testing::AssertionFailure() << "python3 with Pillow (python3-pil) is needed";
    const double drawn = InkInBox(frame, x, y, w, h, background, kText, &drawnWidth);
    const double ratio = drawn / expected;
    if (widthSlack < 0) widthSlack = 2 + int(text.size()) / 4;
    if (ratio >= kLeastInkRatio && ratio <= kMostInkRatio && std::abs(drawnWidth - expectedWidth) <= widthSlack) {
      return ::testing::AssertionSuccess();
    }
    render_test::RenderWritePng(frame, render_test::RenderOutputPath(name));
    return ::testing::AssertionFailure() << name << ": \"" << text << "\" leaves " << drawn << " pixels of ink over "
                                         << drawnWidth << " columns, FreeType " << expected << " over " << expectedWidth
                                         << " (ratio " << ratio << "); the frame is in "
                                         << render_test::RenderOutputPath(name) << ", FreeType's text in " << picture;
  }

  // No grid, axes or statistics: what is drawn beside the interface is the scene.
  void WritePlainSettings() {
    ScopedEnvironment config("XDG_CONFIG_HOME", mFolder.Path());
    for (const char* name : {"ShowGrid", "ShowAxis", "ShowStatistics"}) {
      EXPECT_TRUE(vistrel::platform::SettingsKey::WriteDword("SOFTWARE\\Quarnell\\Vistrel\\Settings", name, 0));
    }
  }

  // The message line: one 13-pixel line (19 pixels high) centred 24 pixels above the HUD's
  // 40-pixel bottom band, over the scene's background. Its line spans FreeType's width within two
  // pixels, so four tell apart two reasons that differ by a short word ("Unexpected file type"
  // and "No such file or directory" differ by 21).
  ::testing::AssertionResult MessageLineReads(const render_test::RenderFrame& frame, const char* name, const std::string& text) {
    if (frame.width != 1024 || frame.height != 768) return ::testing::AssertionFailure() << "not a 1024 x 768 frame";
    const uint8_t* edge = frame.At(2, 712);
    const uint32_t background = uint32_t(edge[0]) << 16 | uint32_t(edge[1]) << 8 | edge[2];
    return InkMatches(frame, name, text, 13, 0, 702, 1024, 23, background, 4);
  }

  // Pixels far from the background colour (the bottom right corner's) outside the HUD's bars.
  static uint32_t CountSceneInk(const render_test::RenderFrame& frame) {
    const uint8_t* background = frame.At(frame.width - 1, frame.height - 1);
    uint32_t count = 0;
    for (uint32_t y = 40; y + 80 < frame.height; ++y) {
      for (uint32_t x = 0; x < frame.width; ++x) {
        const uint8_t* p = frame.At(x, y);
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(int(p[c]) - int(background[c])));
        count += difference > 40 ? 1 : 0;
      }
    }
    return count;
  }

  // A red cube written by the SDK's YZR writer.
  static bool WriteCube(const std::string& path) {
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* written = ZnxScene::Create(manager, "written");
    ZnxNode* node = render_test::RenderAddCube(written, 60.0);
    ZnxSurfacePhong* red = ZnxSurfacePhong::Create(written, "Red");
    red->DiffuseColor.Set(ZnxVector3(1, 0, 0));
    node->AddMaterial(red);
    ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
    const bool ok = exporter->Initialize(path.c_str(), -1, nullptr) && exporter->Export(written);
    exporter->Destroy();
    manager->Destroy();
    return ok;
  }

  XServer mServer;
  XClient mClient{mServer.Name()};
  ZnxTestFolder mFolder;
  std::unique_ptr<ViewerProcess> mViewer;
};

// The settings panel, Escape's menu and About at 1024 x 768 and scale 1: the menu's first
// button's caption and About's title leave the ink of their letters, not of filled boxes.
TEST_F(DesktopInterfaceTest, TheMenuAndAboutReadAsLetters) {
  ViewerProcess& viewer = Start("");
  const Window window = WaitForMain();
  ASSERT_NE(window, 0u) << viewer.Output();
  render_test::RenderFrame frame = Settle(window, {});
  ASSERT_EQ(frame.width, 1024u) << "the boxes below are those of a 1024 x 768 window";
  ASSERT_EQ(frame.height, 768u);
  // The settings panel, kept for a person to look at: the settings button (1002, 748) shows it,
  // a click on the scene hides it.
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), window, 1002, 748)) << ReadTextFile(mFolder.Sub("xdotool-output.txt"));
  frame = Settle(window, frame);
  render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_text_settings"));
  EXPECT_GE(ShareInBox(frame, 720, 218, 292, 506, kPanel, 3), 0.3) << "no settings panel";
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), window, 300, 400)) << ReadTextFile(mFolder.Sub("xdotool-output.txt"));
  frame = Settle(window, frame);
  // The menu's first button (402, 257, 220 x 34), "Website" at 14 pixels, inside its border.
  mClient.PressKey(window, XK_Escape);
  frame = Settle(window, frame);
  render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_text_menu"));
  ASSERT_GE(ShareInBox(frame, 404, 259, 40, 30, kFace, 3), 0.5) << "Escape showed no menu";
  EXPECT_TRUE(InkMatches(frame, "desktop_text_menu", "Website", 14, 404, 259, 216, 30, kFace));
  // About (the fourth button, at 402, 389) over the menu: its box at (322, 264, 380 x 240), the
  // title "Vistrel" at 28 pixels in the 37-pixel line 28 below the box's top.
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), window, 512, 406)) << ReadTextFile(mFolder.Sub("xdotool-output.txt"));
  frame = Settle(window, frame);
  render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_text_about"));
  ASSERT_GE(ShareInBox(frame, 330, 270, 30, 10, kPanel, 3), 0.5) << "the About button showed no About";
  EXPECT_TRUE(InkMatches(frame, "desktop_text_about", "Vistrel", 28, 362, 288, 300, 46, kPanel));
}

// The settings panel shows the values the viewer wrote into it after the movie started: each
// list's chosen row on its face and the tessellation factor under its slider, as letters. With
// no saved settings the viewer's defaults are chosen: objects "Models Only", dynamic tessellation
// at 16 pixels, time in frames, the interface at 100%. Boxes at 1024 x 768 and scale 1
// (viewer/movies/README.md): a list's caption 6 right of the face's left edge, 106 wide (the
// arrow is right of it) and one 12-pixel line (18 high) centred on the 20-pixel face.
TEST_F(DesktopInterfaceTest, TheSettingsPanelShowsTheChosenValues) {
  ViewerProcess& viewer = Start("");
  const Window window = WaitForMain();
  ASSERT_NE(window, 0u) << viewer.Output();
  render_test::RenderFrame frame = Settle(window, {});
  ASSERT_EQ(frame.width, 1024u) << "the boxes below are those of a 1024 x 768 window";
  ASSERT_EQ(frame.height, 768u);
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), window, 1002, 748)) << ReadTextFile(mFolder.Sub("xdotool-output.txt"));
  frame = Settle(window, frame);
  ASSERT_GE(ShareInBox(frame, 720, 218, 292, 506, kPanel, 3), 0.3) << "the settings button showed no panel";
  struct Shown {
    const char* name;
    const char* text;
    uint32_t x, y, w, h, background;
  };
  const Shown shown[] = {
      {"desktop_settings_display_mode", "Models Only", 882, 332, 106, 18, kFace},
      {"desktop_settings_tessellation_mode", "Dynamic", 882, 488, 106, 18, kFace},
      {"desktop_settings_time_mode", "Frames", 882, 566, 106, 18, kFace},
      {"desktop_settings_interface_scale", "100%", 882, 644, 106, 18, kFace},
      {"desktop_settings_tessellation_factor", "16 pixels", 876, 540, 130, 18, kPanel},
  };
  for (const Shown& s : shown) {
    EXPECT_TRUE(InkMatches(frame, s.name, s.text, 12, s.x, s.y, s.w, s.h, s.background));
  }
}

// Why the SDK cannot open the file, as its importer says; empty when it can.
std::string ImporterReason(const std::string& path) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxImporter* importer = ZnxImporter::Create(manager, "");
  const bool opened = importer->Initialize(path.c_str(), -1, nullptr);
  const std::string reason = opened ? "" : importer->GetStatus().GetErrorString();
  importer->Destroy();
  manager->Destroy();
  return reason;
}

// A file given on the command line that cannot be read: the error box says why, and after OK
// the viewer stays open with no scene, the reason in its message line, and answers keys.
TEST_F(DesktopInterfaceTest, AnUnreadableFileOnTheCommandLineLeavesTheViewerOpen) {
  const std::string broken = mFolder.WriteFile("broken.znx", "");
  const std::string reason = ImporterReason(broken);
  ASSERT_FALSE(reason.empty()) << "the SDK opens an empty file";
  WritePlainSettings();
  ViewerProcess& viewer = Start(broken);
  const Window box = viewer.WaitForWindow(mClient, "Error", 60.0);
  ASSERT_NE(box, 0u) << "no error box; the viewer wrote:\n" << viewer.Output();
  // Enter until the box goes: a key that comes before the box listens is lost.
  const auto start = std::chrono::steady_clock::now();
  while (mClient.Find("Error") != 0 && !viewer.HasExited() && SecondsSince(start) < 30.0) {
    mClient.PressKey(box, XK_Return);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(mClient.Find("Error"), 0u) << "Enter did not close the box";
  EXPECT_FALSE(viewer.WaitForExit(3.0)) << "the viewer ended with " << viewer.ExitCode() << ":\n" << viewer.Output();
  const Window window = WaitForMain();
  ASSERT_NE(window, 0u) << viewer.Output();
  render_test::RenderFrame frame = Settle(window, {});
  ASSERT_FALSE(viewer.HasExited());
  EXPECT_TRUE(MessageLineReads(frame, "desktop_command_line_error",
                               "Cannot open the scene file \"" + broken + "\". Reason: " + reason));
  // Usable: Escape shows the menu.
  mClient.PressKey(window, XK_Escape);
  frame = Settle(window, frame);
  EXPECT_GE(ShareInBox(frame, 404, 259, 40, 30, kFace, 3), 0.5) << "Escape showed no menu";
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  ASSERT_TRUE(viewer.WaitForExit(20.0));
  EXPECT_EQ(viewer.ExitCode(), 0) << viewer.Output();
}

// Files that cannot be opened, chosen with Open (Ctrl+O; a dialog that answers with the path the
// test gives it): a damaged file with its reader's reason, and paths that name no file the user
// can read with the file system's, whatever the format. The scene in place stays drawn and the
// message line gives the reason.
TEST_F(DesktopInterfaceTest, FilesThatCannotBeOpenedWithOpenAreExplainedAndTheSceneStays) {
  const std::string broken = mFolder.WriteFile("chosen/broken.znx", "");
  const std::string reason = ImporterReason(broken);
  ASSERT_FALSE(reason.empty()) << "the SDK opens an empty file";
  std::vector<std::pair<std::string, std::string>> chosen = {{broken, reason}};
  for (const auto& unreadable : PathsNamingNoReadableFile(mFolder, "chosen")) chosen.push_back(unreadable);
  // The dialog logs each time it is asked and answers the path in `answer`, so a Ctrl+O heard
  // twice opens the same path again.
  const std::string asked = mFolder.Sub("dialog-asked"), answer = mFolder.Sub("dialog-answer");
  const std::string dialog =
      mFolder.WriteFile("bin/zenity", "#!/bin/sh\necho yes >> '" + asked + "'\ncat '" + answer + "'\n");
  ASSERT_EQ(chmod(dialog.c_str(), 0755), 0);
  const std::string path = mFolder.Sub("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  WritePlainSettings();
  const std::string scene = mFolder.Sub("cube.yzr");
  ASSERT_TRUE(WriteCube(scene));
  ViewerProcess& viewer = Start(scene, {{"PATH", path.c_str()}});
  const Window window = WaitForMain();
  ASSERT_NE(window, 0u) << viewer.Output();
  render_test::RenderFrame frame = Settle(window, {});
  // A frames the cube (pressed twice: a key that comes while the scene loads may go unheard).
  for (int press = 0; press < 2; ++press) {
    mClient.PressKey(window, XK_a);
    frame = Settle(window, frame);
  }
  const uint32_t before = CountSceneInk(frame);
  ASSERT_GT(before, 500u) << "the cube is not drawn";
  for (size_t i = 0; i < chosen.size(); ++i) {
    const auto& [file, why] = chosen[i];
    { std::ofstream(answer) << file << "\n"; }
    const size_t times = ReadTextFile(asked).size();
    const auto start = std::chrono::steady_clock::now();
    while (ReadTextFile(asked).size() == times && !viewer.HasExited() && SecondsSince(start) < 60.0) {
      mClient.PressKey(window, XK_o, true, 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    ASSERT_GT(ReadTextFile(asked).size(), times) << "Ctrl+O opened no dialog; the viewer wrote:\n" << viewer.Output();
    frame = Settle(window, frame);
    ASSERT_FALSE(viewer.HasExited()) << viewer.Output();
    const std::string name = "desktop_open_error_" + std::to_string(i);
    EXPECT_TRUE(MessageLineReads(frame, name.c_str(), "Cannot open the scene file \"" + file + "\". Reason: " + why));
    EXPECT_GT(CountSceneInk(frame), before / 2) << "the scene in place went after " << file;
  }
}

// A path on the command line that names no file the user can read: whatever the format, the
// reason is the file system's, and the viewer runs on. With no display for the error box (the
// offscreen driver and no DISPLAY) the box's text goes to standard error, where it is read here.
TEST_F(DesktopInterfaceTest, APathNamingNoFileOnTheCommandLineGetsTheFileSystemsReason) {
  const std::vector<std::pair<std::string, std::string>> paths = PathsNamingNoReadableFile(mFolder, "given");
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto& [path, reason] = paths[i];
    const std::string own = mFolder.Sub("run" + std::to_string(i));
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    ViewerProcess viewer(mServer, own, path,
                         {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "offscreen"}, {"DISPLAY", nullptr},
                          {"WAYLAND_DISPLAY", nullptr}});
    // The reason is the line after this, whichever it is.
    const std::string lead = "Error: Cannot open the scene file \"" + path + "\".\n\nReason:\n";
    const auto told = [&]() {
      const std::string output = viewer.Output();
      const size_t at = output.find(lead);
      return at != std::string::npos && output.find('\n', at + lead.size()) != std::string::npos;
    };
    const auto start = std::chrono::steady_clock::now();
    while (!told() && !viewer.HasExited() && SecondsSince(start) < 60.0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(viewer.Output().find(lead + reason + "\n"), std::string::npos) << path << ": the viewer wrote:\n"
                                                                           << viewer.Output();
    EXPECT_FALSE(viewer.WaitForExit(1.0)) << path << ": the viewer ended with " << viewer.ExitCode();
    ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
    ASSERT_TRUE(viewer.WaitForExit(30.0)) << path;
    EXPECT_EQ(viewer.ExitCode(), 0) << path << ":\n" << viewer.Output();
  }
}

// While a large OBJ file loads, the loading screen's bar (312, 378, 400 x 12 at 1024 x 768)
// and its progress line below it change from frame to frame.
TEST_F(DesktopInterfaceTest, TheLoadingBarMovesWhileALargeFileLoads) {
  const std::string scene = mFolder.Sub("large.obj");
  {
    // A grid of quads, some 40 MB: seconds of reading on any machine.
    std::ofstream out(scene);
    constexpr int kSide = 700;
    std::string line;
    for (int y = 0; y <= kSide; ++y) {
      for (int x = 0; x <= kSide; ++x) out << "v " << x << " " << y << " " << ((x * 7 + y * 13) % 17) << "\n";
    }
    for (int y = 0; y < kSide; ++y) {
      if (y % 100 == 0) out << "g part" << y / 100 << "\n";
      for (int x = 0; x < kSide; ++x) {
        const int a = y * (kSide + 1) + x + 1;
        out << "f " << a << " " << a + 1 << " " << a + kSide + 2 << " " << a + kSide + 1 << "\n";
      }
    }
  }
  // Given on the command line: the window shows the loading screen while the file loads.
  ViewerProcess& viewer = Start(scene);
  const Window window = WaitForMain();
  ASSERT_NE(window, 0u) << viewer.Output();
  // Frames while the file loads: the bar's pixels and the progress line's, each time they change.
  std::vector<std::vector<uint8_t>> bars, lines;
  const auto start = std::chrono::steady_clock::now();
  bool loading = false;
  while (SecondsSince(start) < 120.0 && !viewer.HasExited()) {
    const render_test::RenderFrame f = mClient.Capture(window);
    if (f.pixels.empty()) continue;
    // The loading screen covers the window with the palette's backdrop while it is up.
    const bool shown = ShareInBox(f, 0, 0, 200, 200, kBackdrop, 8) > 0.95;
    if (!shown && loading) break;
    loading = loading || shown;
    if (!shown) continue;
    std::vector<uint8_t> bar, text;
    for (uint32_t y = 378; y < 390; ++y) bar.insert(bar.end(), f.At(312, y), f.At(312, y) + 400 * 4);
    for (uint32_t y = 398; y < 418; ++y) text.insert(text.end(), f.At(312, y), f.At(312, y) + 400 * 4);
    if (bars.size() == 1 && bars.back() != bar) render_test::RenderWritePng(f, render_test::RenderOutputPath("desktop_loading"));
    if (bars.empty() || bars.back() != bar) bars.push_back(bar);
    if (lines.empty() || lines.back() != text) lines.push_back(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(loading) << "no loading screen was seen";
  EXPECT_GE(bars.size(), 3u) << "the bar did not move while the file loaded";
  EXPECT_GE(lines.size(), 3u) << "the progress line did not change while the file loaded";
}

}  // namespace
