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

  std::string Open(const char* title, int side, uint32_t configFlags) {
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
