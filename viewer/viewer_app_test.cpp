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
  // The corner read back below is the scene's alone, without the HUD drawn over it.
  render_test::RenderHideInterface(core);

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

// Shift+4 typed quickly: Shift, 4 and both releases are all queued before the loop polls, so
// SDL's keyboard state no longer holds Shift when the 4 is read. The 4 still toggles the
// wireframe overlay over the shaded cube instead of switching to wireframe shading.
std::string RunQuickShiftFourScenario() {
  ViewerApp* app = ViewerApp::Create();
  CHECK_OR_RETURN(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  render_test::RenderAddCube(core.GetScene(), 40.0);
  core.OnSceneLoaded();
  render_test::RenderResize(core, 256, 192);
  ViewOptions& options = renderer->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  render_test::RenderHideInterface(core);
  const int32_t shading = options.ShadingMode;
  CHECK_OR_RETURN(shading != 0 && !options.WireframeOverlayEnable, "shaded, without the overlay, to start with");
  CHECK_OR_RETURN(app->Run(2) == 0, "first frames");

  const struct {
    uint32_t type;
    SDL_Keycode key;
    uint16_t mod;
  } keys[] = {{SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT},
              {SDL_KEYDOWN, SDLK_4, KMOD_LSHIFT},
              {SDL_KEYUP, SDLK_4, KMOD_LSHIFT},
              {SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE}};
  for (const auto& key : keys) {
    SDL_Event event{};
    event.type = key.type;
    event.key.keysym.sym = key.key;
    event.key.keysym.mod = key.mod;
    CHECK_OR_RETURN(SDL_PushEvent(&event) == 1, "push a key event");
  }
  CHECK_OR_RETURN((SDL_GetModState() & KMOD_SHIFT) == 0, "Shift is up when the events are polled");
  CHECK_OR_RETURN(app->Run(4) == 0, "frames after the keys");
  CHECK_OR_RETURN(options.ShadingMode == shading, "the shading mode changed to " + std::to_string(options.ShadingMode));
  CHECK_OR_RETURN(options.WireframeOverlayEnable, "the overlay is not on");

  // The frame: shaded faces with the overlay's dark edges over them.
  render_test::RenderFrame frame = render_test::RenderRead(renderer);
  const render_test::RenderBox cube = render_test::RenderCoveredBox(frame);
  CHECK_OR_RETURN(cube.maxX > cube.minX + 20 && cube.maxY > cube.minY + 20, "the cube is in the frame");
  const uint32_t centreX = uint32_t((cube.minX + cube.maxX) / 2), centreY = uint32_t((cube.minY + cube.maxY) / 2);
  uint32_t edgePixels = 0;
  for (uint32_t y = uint32_t(cube.minY); y < uint32_t(cube.maxY); ++y) {
    for (uint32_t x = uint32_t(cube.minX); x < uint32_t(cube.maxX); ++x) edgePixels += frame.At(x, y)[0] < 10 ? 1 : 0;
  }
  const bool shaded = !frame.IsBackground(centreX, centreY) && edgePixels > 100;
  if (!shaded) render_test::RenderWritePng(frame, render_test::RenderOutputPath("quick_shift_four"));
  CHECK_OR_RETURN(shaded, "shaded faces with edges over them; edge pixels " + std::to_string(edgePixels));
  ViewerApp::Destroy(app);
  return "";
}

TEST(ViewerAppTest, AQuickShiftFourTogglesTheOverlay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(render_test::RunAndExit(&RunQuickShiftFourScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
