// The viewer program as a user meets it on a desktop: started on an X server of the test's own,
// with the windows it opens looked at from outside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scoped_environment.h"
#include "platform/settings_store.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/object/znx_manager.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/desktop_test_support.h"
#include "viewer/viewer_test_support.h"

namespace {

using namespace desktop_test;

// A scene file that does not exist: the viewer says so in its error box.
constexpr const char* kMissingScene = "/nonexistent-folder/missing.znx";

// The leak checker's options of the test runs (test.sh), or the same when the program is run by
// hand: the suppressions name the few system libraries whose leaks are not ours.
std::string LeakCheckerOptions() {
  const char* options = std::getenv("LSAN_OPTIONS");
  if (options && std::strstr(options, "suppressions=")) return options;
  return std::string("suppressions=") + VISTREL_SOURCE_DIR + "/tools/lsan-suppressions.txt";
}

class DesktopSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mServer.IsRunning()) << "Xvfb did not start";
    ASSERT_TRUE(mClient.IsOpen());
  }

  ViewerProcess& Start(const std::string& scene, std::vector<std::pair<std::string, const char*>> environment = {}) {
    environment.insert(environment.begin(), {"LSAN_OPTIONS", mLeakOptions.c_str()});
    mViewer = std::make_unique<ViewerProcess>(mServer, mFolder.Path(), scene, environment);
    return *mViewer;
  }
  Window WaitForErrorBox() { return mViewer->WaitForWindow(mClient, "Error", 60.0); }

  // The viewer showing the scene alone (no grid, axes or statistics), its window once drawn and
  // at rest (0 when none opened) and that frame. Mesa's software driver leaves blocks at exit
  // that the leak checker cannot tell from ours.
  Window StartPlain(const std::string& scene, render_test::RenderFrame& frame) {
    {
      ScopedEnvironment config("XDG_CONFIG_HOME", mFolder.Path());
      for (const char* name : {"ShowGrid", "ShowAxis", "ShowStatistics"}) {
        EXPECT_TRUE(vistrel::platform::SettingsKey::WriteDword("SOFTWARE\\Quarnell\\Vistrel\\Settings", name, 0));
      }
    }
    Start(scene, {{"ASAN_OPTIONS", "detect_leaks=0"}});
    const Window window = mViewer->WaitForWindow(mClient, "Vistrel (v", 60.0, true);
    if (window) frame = Settle(window, {});
    return window;
  }

  // Frames until two a second apart agree: the window drawn (not the black of a window not yet
  // drawn) and at rest.
  render_test::RenderFrame Settle(Window window, render_test::RenderFrame frame) {
    return SettleFrame(mClient, *mViewer, window, std::move(frame));
  }

  // What differs from the background (the bottom right corner's colour) by more than noise,
  // outside the HUD's two bars: the model. The bars (controls 24 pixels high, 8 from the window's
  // edge, at the interface scale 1 that this window gets) fill the top and bottom 40 rows.
  static render_test::RenderBox DrawnBox(const render_test::RenderFrame& frame) {
    render_test::RenderBox box;
    if (frame.pixels.empty()) return box;
    constexpr uint32_t kHudBand = 40;
    const uint8_t* background = frame.At(frame.width - 1, frame.height - 1);
    const auto differs = [&](uint32_t x, uint32_t y) {
      const uint8_t* p = frame.At(x, y);
      int difference = 0;
      for (int c = 0; c < 3; ++c) difference = std::max(difference, std::abs(int(p[c]) - int(background[c])));
      return difference > 40;
    };
    for (uint32_t y = kHudBand; y + kHudBand < frame.height; ++y) {
      for (uint32_t x = 0; x < frame.width; ++x) {
        if (!differs(x, y)) continue;
        box.minX = std::min(box.minX, double(x)), box.maxX = std::max(box.maxX, x + 1.0);
        box.minY = std::min(box.minY, double(y)), box.maxY = std::max(box.maxY, y + 1.0);
      }
    }
    return box;
  }

  // Where the scene's mesh points (moved by `move`) land through the camera that A leaves in a
  // viewer core of the test's own with a window of that size, by the tests' camera model.
  static render_test::RenderBox ProjectedAfterA(
      const std::string& scene, uint32_t width, uint32_t height,
      const std::function<ZnxVector4(const ZnxVector4&)>& move = [](const ZnxVector4& p) { return p; }) {
    render_test::RenderBox expected;
    viewer_test::TestCore core;
    if (!core.StartGraphics() || !core.LoadScene(scene.c_str())) return expected;
    ZnxCameraManipulator* manipulator = core.GetCameraManipulator();
    if (!manipulator) return expected;
    const float w = float(width), h = float(height);
    manipulator->ViewportWidth.Set(&w, 11, true);
    manipulator->ViewportHeight.Set(&h, 11, true);
    manipulator->Smooth.Set(false);
    ViewerInputEvent key;
    key.kind = kInputKeyDown;
    key.key.keyCode = 'A';
    key.key.modifiers = 0;
    core.HandleInput(key);
    manipulator->Update(ZnxTime(ZnxTime::kOneSecond / 60));
    const render_test::RenderProjector projector = render_test::RenderMakeProjector(core, width, height);
    ZnxScene* loaded = core.GetScene();
    for (int32_t i = 0; i < loaded->GetSourceObjectCount<ZnxNode>(); ++i) {
      ZnxNode* node = loaded->GetSourceObject<ZnxNode>(i);
      ZnxMesh* mesh = node ? node->GetMesh() : nullptr;
      if (!mesh) continue;
      const ZnxAffineMatrix world = node->EvaluateGlobalTransform();
      for (int32_t c = 0; c < mesh->GetControlPointsCount(); ++c) {
        const ZnxVector4 p = world.MultiplyPoint(move(mesh->GetControlPointAt(c)));
        const double point[3] = {p[0], p[1], p[2]};
        double x, y;
        // A point behind the camera leaves the box empty.
        if (!projector.Project(point, x, y)) return render_test::RenderBox();
        expected.minX = std::min(expected.minX, x), expected.maxX = std::max(expected.maxX, x);
        expected.minY = std::min(expected.minY, y), expected.maxY = std::max(expected.maxY, y);
      }
    }
    return expected;
  }

  // A key that comes while the scene still loads may go unheard: A is pressed again until the
  // model shows where it should (framing twice frames the same). The drawn box.
  render_test::RenderBox PressAUntilFramed(Window window, render_test::RenderFrame& frame,
                                           const render_test::RenderBox& expected) {
    render_test::RenderBox box;
    const auto start = std::chrono::steady_clock::now();
    do {
      mClient.PressKey(window, XK_a);
      frame = Settle(window, frame);
      box = DrawnBox(frame);
    } while (!render_test::RenderBoxesMatch(box, expected, 3.0) && !mViewer->HasExited() &&
             SecondsSince(start) < 60.0);
    return box;
  }

  XServer mServer;
  XClient mClient{mServer.Name()};
  ZnxTestFolder mFolder;
  const std::string mLeakOptions = LeakCheckerOptions();
  std::unique_ptr<ViewerProcess> mViewer;
};

// The error box of a file that cannot be opened appears with its text drawn: it needs the X
// fonts the box is drawn with.
TEST_F(DesktopSessionTest, TheErrorBoxOpensWithItsText) {
  ViewerProcess& viewer = Start(kMissingScene);
  ASSERT_GT(viewer.Pid(), 0);
  Window box = WaitForErrorBox();
  ASSERT_NE(box, 0u) << "no error box; the viewer wrote:\n" << viewer.Output();
  // The box is drawn once it is mapped; give it a moment.
  render_test::RenderFrame frame;
  for (int attempt = 0; attempt < 50 && CountDrawnPixels(frame) < 200; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frame = mClient.Capture(box);
  }
  render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_error_box"));
  EXPECT_GE(frame.width, 100u);
  EXPECT_GE(CountDrawnPixels(frame), 200u) << "the box shows no text";
}

// SIGTERM while the error box is up ends the box's process and then the viewer, which quits as
// asked (status 0) instead of going on with no scene; no window stays behind.
TEST_F(DesktopSessionTest, TerminationEndsTheErrorBox) {
  // The viewer has its GL context by the time the box opens, and Mesa's driver, unloaded at exit,
  // leaves a block the leak checker can no longer name (nothing kept a stale copy of the pointer
  // once the sanitizer build was optimised), so the exit status would be the checker's.
  ViewerProcess& viewer = Start(kMissingScene, {{"ASAN_OPTIONS", "detect_leaks=0"}});
  ASSERT_NE(WaitForErrorBox(), 0u) << viewer.Output();
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  ASSERT_TRUE(viewer.WaitForExit(20.0)) << "SIGTERM did not end the viewer behind its error box";
  EXPECT_EQ(viewer.ExitCode(), 0) << viewer.Output();
  // The text is not lost with the box.
  EXPECT_NE(viewer.Output().find("Cannot open the scene file"), std::string::npos) << viewer.Output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(mClient.Find("Error"), 0u) << "the box outlived the viewer";
}

// A viewer killed outright (SIGKILL) while its error box is up takes the box with it: no process
// of it stays on the display, or holds what the viewer inherited, after it is gone.
TEST_F(DesktopSessionTest, AKilledViewerTakesItsErrorBoxWithIt) {
  ViewerProcess& viewer = Start(kMissingScene);
  ASSERT_NE(WaitForErrorBox(), 0u) << viewer.Output();
  ASSERT_EQ(kill(viewer.Pid(), SIGKILL), 0);
  ASSERT_TRUE(viewer.WaitForExit(20.0));
  const auto start = std::chrono::steady_clock::now();
  while (mClient.Find("Error") != 0 && SecondsSince(start) < 20.0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(mClient.Find("Error"), 0u) << "the box outlived the killed viewer";
}

// SIGTERM while the Open dialog (Ctrl+O) is up ends the dialog's process and the viewer.
TEST_F(DesktopSessionTest, TerminationEndsTheOpenDialog) {
  // A dialog that tells its process id and waits for an answer that never comes.
  const std::string pidFile = mFolder.Sub("dialog.pid");
  const std::string dialog = mFolder.WriteFile("bin/zenity", "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 600\n");
  ASSERT_EQ(chmod(dialog.c_str(), 0755), 0);
  const std::string path = mFolder.Sub("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  // Mesa's software driver, unloaded at the quit after frames were drawn, leaves blocks that the
  // leak checker can no longer tell from ours; this test is about ending, not about leaks.
  ViewerProcess& viewer = Start("", {{"PATH", path.c_str()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  Window window = viewer.WaitForWindow(mClient, "Vistrel (v", 60.0, true);
  ASSERT_NE(window, 0u) << viewer.Output();
  pid_t dialogPid = 0;
  const auto start = std::chrono::steady_clock::now();
  while (dialogPid <= 0 && !viewer.HasExited() && SecondsSince(start) < 60.0) {
    mClient.PressKey(window, XK_o, true, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dialogPid = std::atoi(ReadTextFile(pidFile).c_str());
  }
  ASSERT_GT(dialogPid, 0) << "Ctrl+O opened no dialog; the viewer wrote:\n" << viewer.Output();
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  const bool ended = viewer.WaitForExit(20.0);
  const bool dialogLeft = kill(dialogPid, 0) == 0;
  if (dialogLeft) kill(dialogPid, SIGKILL);
  ASSERT_TRUE(ended) << "SIGTERM did not end the viewer behind its Open dialog";
  EXPECT_EQ(viewer.ExitCode(), 0) << viewer.Output();
  EXPECT_FALSE(dialogLeft) << "the dialog's process outlived the viewer";
}

// A file written by the SDK's YZR writer opens in the viewer: after A the model is drawn where
// its points project through the framed camera (the grid and axes are off, so what is drawn is
// the model).
TEST_F(DesktopSessionTest, AWrittenYzrFileShowsItsModelAfterA) {
  const std::string scene = mFolder.Sub("written.yzr");
  {
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* written = ZnxScene::Create(manager, "written");
    ZnxNode* node = render_test::RenderAddCube(written, 40.0);
    node->LclTranslation.Set(ZnxVector3(100, 50, -30));
    node->LclRotation.Set(ZnxVector3(20, 30, 0));
    ZnxSurfacePhong* red = ZnxSurfacePhong::Create(written, "Red");
    red->DiffuseColor.Set(ZnxVector3(1, 0, 0));
    node->AddMaterial(red);
    ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
    ASSERT_TRUE(exporter->Initialize(scene.c_str(), -1, nullptr) && exporter->Export(written))
        << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    manager->Destroy();
  }
  render_test::RenderFrame frame;
  const Window window = StartPlain(scene, frame);
  ViewerProcess& viewer = *mViewer;
  ASSERT_NE(window, 0u) << viewer.Output();
  ASSERT_FALSE(frame.pixels.empty()) << viewer.Output();
  // Where the model's points land through the camera that A leaves: the same file loaded by a
  // viewer core of the test's own, framed the same way, projected by the tests' camera model.
  const render_test::RenderBox expected = ProjectedAfterA(scene, frame.width, frame.height);
  ASSERT_LT(expected.minX, expected.maxX);
  const render_test::RenderBox box = PressAUntilFramed(window, frame, expected);
  ASSERT_LT(box.minX, box.maxX) << "nothing but the background is drawn\n" << viewer.Output();
  const double w = frame.width, h = frame.height;
  const double share = std::max((box.maxX - box.minX) / w, (box.maxY - box.minY) / h);
  const bool inside = box.minX > 0 && box.minY > 0 && box.maxX < w && box.maxY < h;
  const bool matches = render_test::RenderBoxesMatch(box, expected, 3.0);
  if (share < 0.2 || !inside || !matches) render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_yzr"));
  EXPECT_TRUE(inside) << "the model reaches out of the window";
  EXPECT_GE(share, 0.2) << "the model is too small after A";
  EXPECT_TRUE(matches) << "drawn " << box.minX << " " << box.minY << " " << box.maxX << " " << box.maxY
                       << "; projected " << expected.minX << " " << expected.minY << " " << expected.maxX << " "
                       << expected.maxY << "; the frame is in " << render_test::RenderOutputPath("desktop_yzr");
}

// The HUD on the desktop: a click on its settings button shows the settings panel in its box
// (the palette's panel colour where the layout table puts it), and a click on the panel's Show
// Grid box turns the grid off and stores that in the settings file.
TEST_F(DesktopSessionTest, ClicksOnTheHudReachTheViewer) {
  ViewerProcess& viewer = Start("", {{"ASAN_OPTIONS", "detect_leaks=0"}});
  const Window window = viewer.WaitForWindow(mClient, "Vistrel (v", 60.0, true);
  ASSERT_NE(window, 0u) << viewer.Output();
  render_test::RenderFrame frame = Settle(window, {});
  ASSERT_EQ(frame.width, 1024u) << "the layout table's boxes are those of a 1024 x 768 window";
  ASSERT_EQ(frame.height, 768u);
  constexpr uint32_t kPanel = 0x20242B;  // the palette's PANEL
  // The settings panel's box at 1024 x 768 and 100 % (716, 214, 300 x 514), inset past its border.
  const auto panelShare = [&](const render_test::RenderFrame& f) { return ShareInBox(f, 720, 218, 292, 506, kPanel, 3); };
  EXPECT_LT(panelShare(frame), 0.05) << "no panel before the click";
  // Escape shows the menu at the centre: the palette's button face inside the first button's
  // box (402, 257, 220 x 34, inset past its border and caption); Escape again takes it away.
  constexpr uint32_t kFace = 0x2F353E;
  const auto menuShare = [&](const render_test::RenderFrame& f) { return ShareInBox(f, 404, 259, 40, 30, kFace, 3); };
  const double before = menuShare(frame);
  mClient.PressKey(window, XK_Escape);
  frame = Settle(window, frame);
  const double menu = menuShare(frame);
  if (menu < 0.8) render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_menu"));
  EXPECT_GE(menu, 0.8) << "Escape showed no menu (" << before << " before)";
  mClient.PressKey(window, XK_Escape);
  frame = Settle(window, frame);
  EXPECT_LT(menuShare(frame), 0.2) << "Escape again left the menu";
  // The settings button (988, 736, 28 x 24) at its centre.
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), window, 1002, 748)) << ReadTextFile(mFolder.Sub("xdotool-output.txt"));
  frame = Settle(window, frame);
  const double shown = panelShare(frame);
  if (shown < 0.5) render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_settings"));
  ASSERT_GE(shown, 0.5) << "the settings button showed no panel; the frame is in "
                        << render_test::RenderOutputPath("desktop_settings") << "\n" << viewer.Output();
  // The Show Grid box (876, 254, 18 x 18), checked (the accent) while the grid shows, at its
  // centre; then the viewer ends as a desktop ends it.
  constexpr uint32_t kAccent = 0x2E7DD7;
  const auto checked = [&](const render_test::RenderFrame& f) { return ShareInBox(f, 877, 255, 16, 16, kAccent, 3); };
  EXPECT_GE(checked(frame), 0.3) << "the grid shows, its box is checked";
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), window, 885, 263));
  frame = Settle(window, frame);
  EXPECT_GE(panelShare(frame), 0.5) << "the panel stays after a click inside it";
  EXPECT_LT(checked(frame), 0.05) << "the box is unchecked";
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  ASSERT_TRUE(viewer.WaitForExit(20.0)) << viewer.Output();
  EXPECT_EQ(viewer.ExitCode(), 0) << viewer.Output();
  std::string file;
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", mFolder.Path());
    ASSERT_TRUE(vistrel::platform::SettingsKey::FileForKey("SOFTWARE\\Quarnell\\Vistrel\\Settings", file));
  }
  EXPECT_NE(ReadTextFile(file).find("ShowGrid=dword:0"), std::string::npos) << ReadTextFile(file);
  // Started again, the panel shows the box unchecked.
  ViewerProcess& again = Start("", {{"ASAN_OPTIONS", "detect_leaks=0"}});
  const Window second = again.WaitForWindow(mClient, "Vistrel (v", 60.0, true);
  ASSERT_NE(second, 0u) << again.Output();
  frame = Settle(second, {});
  ASSERT_TRUE(ClickWith(mServer, mFolder.Path(), second, 1002, 748));
  frame = Settle(second, frame);
  ASSERT_GE(panelShare(frame), 0.5) << "the settings button showed no panel after the restart";
  EXPECT_LT(checked(frame), 0.05) << "the stored grid setting shows as an unchecked box";
}

// The independent writer's deforming cube, whose point cache scales its height by
// 1 + 0.5 sin(2 pi k / 48) at frame k (24 a second): framed by A at the start, then End takes
// the viewer to the end of the take, where the cube is drawn as its cached points project.
TEST_F(DesktopSessionTest, ADeformingAlembicCubeMovesWithItsCacheAfterEnd) {
#ifndef VISTREL_ALEMBIC_FIXTURES
  GTEST_SKIP() << "the Alembic fixtures need Debian's python3 with numpy and scipy";
#else
  const std::string scene = mFolder.Sub("cube_deform.abc");
  {
    std::ifstream in(VISTREL_ALEMBIC_FIXTURES "/cube_deform.abc", std::ios::binary);
    std::ofstream out(scene, std::ios::binary);
    out << in.rdbuf();
  }
  // The frame the take ends on, and the cube's height scale there (the sample nearest the time).
  ZnxTime stop;
  {
    viewer_test::TestCore core;
    ASSERT_TRUE(core.LoadScene(scene.c_str())) << core.GetLoadError().Buffer();
    core.GetPlayRange(nullptr, &stop);
  }
  const int last = std::clamp(int(std::lround(stop.GetSecondDouble() * 24.0)), 0, 47);
  const double scale = 1.0 + 0.5 * std::sin(2.0 * M_PI * last / 48.0);
  ASSERT_GT(std::abs(scale - 1.0), 0.03) << "the take ends where the cube has its first shape";
  render_test::RenderFrame frame;
  const Window window = StartPlain(scene, frame);
  ViewerProcess& viewer = *mViewer;
  ASSERT_NE(window, 0u) << viewer.Output();
  ASSERT_FALSE(frame.pixels.empty()) << viewer.Output();
  const render_test::RenderBox first = ProjectedAfterA(scene, frame.width, frame.height);
  const render_test::RenderBox end = ProjectedAfterA(scene, frame.width, frame.height, [&](const ZnxVector4& p) {
    return ZnxVector4(p[0], p[1] * scale, p[2], 1.0);
  });
  const render_test::RenderBox before = PressAUntilFramed(window, frame, first);
  ASSERT_TRUE(render_test::RenderBoxesMatch(before, first, 3.0)) << viewer.Output();
  mClient.PressKey(window, XK_End);
  frame = Settle(window, frame);
  const render_test::RenderBox after = DrawnBox(frame);
  const bool matches = render_test::RenderBoxesMatch(after, end, 3.0);
  if (!matches) render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_cube_deform"));
  EXPECT_TRUE(matches) << "drawn " << after.minX << " " << after.minY << " " << after.maxX << " " << after.maxY
                       << "; cached points project to " << end.minX << " " << end.minY << " " << end.maxX << " "
                       << end.maxY << "; at the start " << first.minY << " " << first.maxY << "; the frame is in "
                       << render_test::RenderOutputPath("desktop_cube_deform");
#endif
}

}  // namespace
