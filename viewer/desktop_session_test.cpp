// The viewer program as a user meets it on a desktop: started on an X server of the test's own,
// with the windows it opens looked at from outside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "viewer/desktop_test_support.h"

namespace {

using namespace desktop_test;

// A scene file that does not exist: the viewer says so in its error box.
constexpr const char* kMissingScene = "/nonexistent-folder/missing.znx";

// The error box of a file that cannot be opened appears with its text drawn: it needs the X
// fonts the box is drawn with.
TEST(DesktopSessionTest, TheErrorBoxOpensWithItsText) {
  XServer server;
  ASSERT_TRUE(server.IsRunning()) << "Xvfb did not start";
  ZnxTestFolder folder;
  ViewerProcess viewer(server, folder.Path(), kMissingScene);
  ASSERT_GT(viewer.Pid(), 0);
  XClient client(server.Name());
  ASSERT_TRUE(client.IsOpen());
  Window box = viewer.WaitForWindow(client, "Error", 60.0);
  ASSERT_NE(box, 0u) << "no error box; the viewer wrote:\n" << viewer.Output();
  // The box is drawn once it is mapped; give it a moment.
  render_test::RenderFrame frame;
  for (int attempt = 0; attempt < 50 && CountDrawnPixels(frame) < 200; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frame = client.Capture(box);
  }
  render_test::RenderWritePng(frame, render_test::RenderOutputPath("desktop_error_box"));
  EXPECT_GE(frame.width, 100u);
  EXPECT_GE(CountDrawnPixels(frame), 200u) << "the box shows no text";
}

// The leak checker's options of the test runs (test.sh), or the same when the program is run by
// hand: the suppressions name the few system libraries whose leaks are not ours.
std::string LeakCheckerOptions() {
  const char* options = std::getenv("LSAN_OPTIONS");
  if (options && std::strstr(options, "suppressions=")) return options;
  return std::string("suppressions=") + VISTREL_SOURCE_DIR + "/tools/lsan-suppressions.txt";
}

// Under the sanitizer build, the exit code of a scene that cannot be opened (2) reaches the
// caller once the user closes the error box: no library's leak turns it into the checker's 1.
TEST(DesktopSessionTest, AMissingSceneExitsWithTwo) {
  XServer server;
  ASSERT_TRUE(server.IsRunning()) << "Xvfb did not start";
  ZnxTestFolder folder;
  const std::string options = LeakCheckerOptions();
  ViewerProcess viewer(server, folder.Path(), kMissingScene, {{"LSAN_OPTIONS", options.c_str()}});
  XClient client(server.Name());
  ASSERT_TRUE(client.IsOpen());
  Window box = viewer.WaitForWindow(client, "Error", 60.0);
  ASSERT_NE(box, 0u) << "no error box; the viewer wrote:\n" << viewer.Output();
  client.PressKey(box, XK_Return);
  ASSERT_TRUE(viewer.WaitForExit(60.0)) << "Enter did not close the box";
  EXPECT_EQ(viewer.ExitCode(), 2) << viewer.Output();
}

}  // namespace
