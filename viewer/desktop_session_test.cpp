// The viewer program as a user meets it on a desktop: started on an X server of the test's own,
// with the windows it opens looked at from outside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "viewer/desktop_test_support.h"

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

// Under the sanitizer build, the exit code of a scene that cannot be opened (2) reaches the
// caller once the user closes the error box: no library's leak turns it into the checker's 1.
TEST_F(DesktopSessionTest, AMissingSceneExitsWithTwo) {
  ViewerProcess& viewer = Start(kMissingScene);
  Window box = WaitForErrorBox();
  ASSERT_NE(box, 0u) << "no error box; the viewer wrote:\n" << viewer.Output();
  mClient.PressKey(box, XK_Return);
  ASSERT_TRUE(viewer.WaitForExit(60.0)) << "Enter did not close the box";
  EXPECT_EQ(viewer.ExitCode(), 2) << viewer.Output();
}

// SIGTERM while the error box is up ends the box's process and then the viewer, with the exit
// code of the scene that could not be opened; no window stays behind.
TEST_F(DesktopSessionTest, TerminationEndsTheErrorBox) {
  ViewerProcess& viewer = Start(kMissingScene);
  ASSERT_NE(WaitForErrorBox(), 0u) << viewer.Output();
  ASSERT_EQ(kill(viewer.Pid(), SIGTERM), 0);
  ASSERT_TRUE(viewer.WaitForExit(20.0)) << "SIGTERM did not end the viewer behind its error box";
  EXPECT_EQ(viewer.ExitCode(), 2) << viewer.Output();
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

}  // namespace
