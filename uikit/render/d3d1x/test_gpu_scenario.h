#pragma once
// For the GPU back end's tests on the real driver (Mesa's llvmpipe headless): a square device on
// an offscreen window with the kit on a counting allocator and a HAL over it, and scenarios that
// each run in a child process and return what failed, or nothing.

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_resources.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Returns the message from the scenario when the condition fails.
#define GPU_CHECK(condition, message)                                    \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

namespace Calyxa::Render::Testing {

struct GpuHarness {

  Calyxa::Testing::CountingSysAlloc sysAlloc;
  PlatformWindow window;
  GpuDevice device;
  D3D1x::HAL* hal = nullptr;
  std::vector<uint8_t> pixels;

  int side = 0;

  std::string Open(const char* title, int targetSide, uint32_t configFlags) {
    side = targetSide;
    if (!System::Init(&sysAlloc)) return "kit";
    if (!window.Create(title, side, side, 16, 16)) return "window: " + window.GetError();
    if (!device.Create(window, side, side)) return "device: " + device.GetError();
    hal = new D3D1x::HAL();
    D3D1x::InitParams params;
    params.Device = &device;
    params.ConfigFlags = configFlags;
    if (!hal->InitHAL(params)) return "InitHAL";
    return "";
  }
  // A frame with a display of the whole square target over the background, drawn through the
  // display's own layer when asked (blend modes read what lies below through it).
  bool BeginDisplay(uint32_t background, bool throughLayer = false) {
    device.BeginFrame(0, 0, 0, 1);
    if (!hal->BeginFrame()) return false;
    Viewport view;
    view.BufferWidth = view.BufferHeight = view.Width = view.Height = side;
    Matrix2x4 identity;
    identity.SetIdentity();
    hal->BeginDisplay(background, view, throughLayer, identity);
    return (hal->GetState() & HalState_ViewValid) != 0;
  }
  void EndDisplay() {
    hal->EndDisplay();
    hal->EndFrame();
  }
  bool Read() {
    pixels.assign(size_t(side) * side * 4, 0);
    return device.ReadBack(pixels.data(), side, side);
  }
  const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * side + x) * 4]; }
  // Ends the HAL and the kit; every GPU object must be gone by then.
  std::string Close() {
    if (hal) {
      hal->ShutdownHAL();
      hal->Release();
    }
    hal = nullptr;
    GPU_CHECK(GpuObject::GetLiveCount() == 0, "every GPU object released");
    device.Destroy();
    System::Destroy();
    return "";
  }
};

struct NamedScenario {
  const char* name;
  std::string (*run)();
};

// Runs the scenario offscreen and ends the (child) process with its outcome.
[[noreturn]] inline void RunScenarioAndExit(const char* label, std::string (*scenario)()) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  std::string failure = scenario();
  if (!failure.empty()) std::fprintf(stderr, "%s: %s\n", label, failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

inline std::string ScenarioName(const ::testing::TestParamInfo<NamedScenario>& info) { return info.param.name; }

}  // namespace Calyxa::Render::Testing
