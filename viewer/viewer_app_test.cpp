#include "viewer/viewer_app.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/gpu_resources.h"
#include "platform/scoped_environment.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/error_text.h"
#include "viewer/render_test_support.h"
#include "viewer/vertex_format.h"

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

// A scene with content makes the renderer build its mesh programs too. Each way the user ends
// the viewer (Ctrl+C, which SDL turns into a quit, and closing the window) must stop the loop
// before the next frame, and destroying the application must leave no GPU object alive.
std::string RunQuitScenario() {
  CHECK_OR_RETURN(GpuObject::GetLiveCount() == 0, "GPU objects before the start");
  // SDL turns Ctrl+C into a quit only when the signal is not ignored, and a test runner may
  // have started this process with it ignored.
  std::signal(SIGINT, SIG_DFL);
  ZnxTestFolder folder;
  const std::string path = std::string(folder.Path()) + "/triangle.obj";
  FILE* file = std::fopen(path.c_str(), "w");
  CHECK_OR_RETURN(file != nullptr, "cannot write " + path);
  std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", file);
  std::fclose(file);

  ViewerApp* app = ViewerApp::Create();
  CHECK_OR_RETURN(app != nullptr, "no application");
  CHECK_OR_RETURN(app->Initialize(path.c_str()) == 0, std::string("start-up: ") + GetLastErrorText());
  auto* renderer = static_cast<D3D11SceneRenderer*>(app->GetCore().GetRenderer());
  GpuProgram* meshProgram = nullptr;
  CHECK_OR_RETURN(renderer->SelectVertexProgram(MeshVertexFormat, &meshProgram, nullptr) && meshProgram,
                  "no mesh program for a scene with content");
  CHECK_OR_RETURN(app->Run(3) == 0 && app->GetFrameCount() == 3, "first frames");

  std::raise(SIGINT);
  CHECK_OR_RETURN(app->Run(1000) == 0, "loop exit code after Ctrl+C");
  CHECK_OR_RETURN(app->GetFrameCount() == 3, "frames after Ctrl+C " + std::to_string(app->GetFrameCount()));

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(app->GetWindow().GetSdlWindow());
  CHECK_OR_RETURN(SDL_PushEvent(&close) == 1, "push the close event");
  CHECK_OR_RETURN(app->Run(1000) == 0, "loop exit code after closing");
  CHECK_OR_RETURN(app->GetFrameCount() == 3, "frames after closing " + std::to_string(app->GetFrameCount()));

  CHECK_OR_RETURN(GpuObject::GetLiveCount() > 0, "no GPU objects while running");
  ViewerApp::Destroy(app);
  CHECK_OR_RETURN(GpuObject::GetLiveCount() == 0,
                  std::to_string(GpuObject::GetLiveCount()) + " GPU objects left after the quit");
  return "";
}

TEST(ViewerAppTest, QuitReleasesEveryGpuObject) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(render_test::RunAndExit(&RunQuitScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
