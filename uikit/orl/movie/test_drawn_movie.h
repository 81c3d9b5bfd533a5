#pragma once
// For tests that draw a movie headless through the kit's OpenGL back end and read the frame
// back: a window, device and back end of one frame size, and the pixels of the last frame.
// Run it in a child process (the driver keeps threads and allocations until the process ends,
// and a scenario that fails half-way leaves its movie and back end to the process's end).

#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/render/context/context.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// In a scenario (a function returning "" or what failed): returns what failed unless `condition`
// holds.
#define DRAWN_CHECK(condition, message)                                  \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

namespace Calyxa::Testing {

class DrawnMovieTarget {
 public:
  DrawnMovieTarget() = default;
  DrawnMovieTarget(const DrawnMovieTarget&) = delete;
  DrawnMovieTarget& operator=(const DrawnMovieTarget&) = delete;

  // Empty when the window, device and back end are up; otherwise what failed.
  std::string Open(const char* title, int width, int height) {
    width_ = width;
    height_ = height;
    if (!window_.Create(title, width, height, 16, 16)) return "window: " + window_.GetError();
    if (!device_.Create(window_, width, height)) return "device: " + device_.GetError();
    hal_ = new Render::D3D1x::HAL();
    Render::D3D1x::InitParams params;
    params.Device = &device_;
    if (!hal_->InitHAL(params)) return "InitHAL";
    return "";
  }

  // Shows the whole of the movie's stage at the frame's size.
  void FitViewport(Orl::MovieImpl* movie) const {
    Orl::MovieViewport view;
    view.BufferWidth = view.Width = width_;
    view.BufferHeight = view.Height = height_;
    movie->SetViewport(view);
  }

  // Draws the movie's newest capture (an advance or `Capture` makes one) and reads it back.
  std::string Draw(Orl::MovieImpl* movie) {
    device_.BeginFrame(0, 0, 0, 1);
    if (!hal_->BeginFrame()) return "frame";
    const bool captured = Render::Context::NextCapture(movie->GetDisplayHandle(), hal_->GetContextNotify());
    if (captured) hal_->Display(movie->GetDisplayHandle()->GetRoot());
    hal_->EndFrame();
    if (!captured) return "a capture to draw";
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    if (!device_.ReadBack(pixels_.data(), width_, height_)) return "read back";
    return "";
  }

  Render::D3D1x::HAL* GetHal() const { return hal_; }
  const uint8_t* PixelAt(int x, int y) const { return &pixels_[(size_t(y) * width_ + x) * 4]; }
  // 0xRRGGBB of the pixel.
  uint32_t At(int x, int y) const {
    const uint8_t* p = PixelAt(x, y);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  // Every channel within `tolerance` steps of the colour's.
  bool Near(int x, int y, uint32_t rgb, int tolerance = 2) const {
    const uint32_t c = At(x, y);
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = int((c >> shift) & 0xFF) - int((rgb >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) return false;
    }
    return true;
  }
  // " at (x, y): RRGGBB", for failure messages.
  std::string Where(int x, int y) const {
    char text[64];
    std::snprintf(text, sizeof(text), " at (%d, %d): %06X", x, y, unsigned(At(x, y)));
    return text;
  }

  // Ends the back end and the device; the movies drawn must be released first.
  void Close() {
    if (hal_) {
      hal_->ShutdownHAL();
      hal_->Release();
      hal_ = nullptr;
      device_.Destroy();
    }
  }

 private:
  PlatformWindow window_;
  GpuDevice device_;
  Render::D3D1x::HAL* hal_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
};

// Expects `scenario` (returning "" or what failed) to end well in a child process on the
// headless driver; what failed is printed after `label`.
template <typename Scenario>
void ExpectDrawnInChild(const char* label, Scenario scenario) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
        const std::string failure = scenario();
        if (!failure.empty()) std::fprintf(stderr, "%s: %s\n", label, failure.c_str());
        std::fflush(stderr);
        std::_Exit(failure.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace Calyxa::Testing
