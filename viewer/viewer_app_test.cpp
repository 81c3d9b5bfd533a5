#include "viewer/viewer_app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scoped_environment.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/error_text.h"
#include "viewer/render_test_support.h"

namespace {

TEST(ViewerAppTest, TheCommandLineIsOnePath) {
  char program[] = "vistrel";
  char a[] = "/home/u/My";
  char b[] = "Scene.znx";
  char* argv[] = {program, a, b, nullptr};
  EXPECT_EQ(JoinCommandLine(3, argv), "/home/u/My Scene.znx");
  EXPECT_EQ(JoinCommandLine(1, argv), "");
  EXPECT_EQ(MakeWindowTitle("Vistrel", "0.1.0"), "Vistrel (v0.1.0)");
  EXPECT_EQ(MakeWindowTitle(nullptr, nullptr), " (v)");
}

// The checks of the window run, in a child process: the GPU driver keeps threads and
// allocations of its own until the process ends, which the leak checker cannot tell from ours,
// so the child leaves with _Exit and reports through its exit code and stderr.
#define CHECK_OR_RETURN(condition, message)                                       \
  do {                                                                            \
    if (!(condition)) return std::string(message) + " (" #condition ")";         \
  } while (false)

std::string RunWindowScenario() {
  ViewerApp* app = ViewerApp::Create();
  CHECK_OR_RETURN(app != nullptr, "no application");
  CHECK_OR_RETURN(app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  CHECK_OR_RETURN(app->GetTitle().rfind("Vistrel (v", 0) == 0, "title " + app->GetTitle());
  ViewerCore& core = app->GetCore();
  CHECK_OR_RETURN(core.GetScene() != nullptr, "no scene");
  CHECK_OR_RETURN(std::string(core.GetScene()->GetName()) == "Empty Scene", "scene name");
  CHECK_OR_RETURN(core.IsSceneReady(), "scene not ready");

  CHECK_OR_RETURN(app->Run(5) == 0, "loop exit code");
  CHECK_OR_RETURN(app->GetFrameCount() == 5, "frame count " + std::to_string(app->GetFrameCount()));

  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  CHECK_OR_RETURN(renderer->IsReady(), "renderer not ready");
  CHECK_OR_RETURN(renderer->GetDevice().GetWidth() == 1024, "frame width");
  CHECK_OR_RETURN(renderer->GetDevice().GetHeight() == 768, "frame height");
  // Nothing of a scene is drawn yet: the frame is the clear colour, mid grey (edge pixels may
  // differ by one).
  std::vector<uint8_t> pixels(4 * 4 * 4);
  CHECK_OR_RETURN(renderer->ReadBack(pixels.data(), 4, 4), "read-back");
  for (size_t i = 0; i < pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) CHECK_OR_RETURN(std::abs(pixels[i + c] - 128) <= 1, "grey");
    CHECK_OR_RETURN(pixels[i + 3] == 255, "opaque");
  }

  // A resize releases the targets and rebuilds them at the new size; minimising gives 1 x 1.
  ViewerInputEvent begin, end;
  begin.kind = kInputResizeBegin;
  end.kind = kInputResizeEnd;
  end.size.width = 800;
  end.size.height = 600;
  core.HandleInput(begin);
  CHECK_OR_RETURN(!renderer->IsReady(), "ready during a resize");
  core.HandleInput(end);
  CHECK_OR_RETURN(renderer->IsReady(), "not ready after a resize");
  CHECK_OR_RETURN(renderer->GetDevice().GetWidth() == 800, "resized width");
  CHECK_OR_RETURN(renderer->GetStartupDesc().viewport.height == 600.0f, "viewport height");
  end.size.width = 1;
  end.size.height = 1;
  core.HandleInput(begin);
  core.HandleInput(end);
  CHECK_OR_RETURN(renderer->GetDevice().GetWidth() == 1, "minimised width");
  CHECK_OR_RETURN(app->Run(7) == 0, "frames at 1 x 1");

  // Event 1 draws one frame from inside the core (as during an import); event 4 ignores
  // anything but a web link.
  CHECK_OR_RETURN(core.FireEvent(kEventPumpFrame), "event 1");
  char local[] = "/etc/passwd";
  CHECK_OR_RETURN(core.FireEvent(kEventOpenUrl, local), "event 4");
  ViewerApp::Destroy(app);
  return "";
}

void RunWindowScenarioAndExit() {
  std::string failure;
  {
    ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
    render_test::ScopedSettingsFolder settings;
    failure = RunWindowScenario();
  }
  if (!failure.empty()) std::fprintf(stderr, "window scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

// Opens the real window headless (no X server needed) and runs the idle loop for a few frames.
TEST(ViewerAppTest, RunsTheLoopInARealWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWindowScenarioAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
