#pragma once
// Test support: a small image of 32-bit ARGB words (stored as B8G8R8A8, so a word in memory is
// the pixel word) that hands out PixelSurface views.

#include "uikit/render/drawable/pixel_surface.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render::Testing {

struct TestPixels {
  TestPixels(uint32_t w, uint32_t h, uint32_t fill = 0) : Width(w), Height(h), Words(size_t(w) * h, fill) { Describe(); }
  TestPixels(uint32_t w, uint32_t h, std::vector<uint32_t> words) : Width(w), Height(h), Words(std::move(words)) { Describe(); }
  TestPixels(const TestPixels& o) : Width(o.Width), Height(o.Height), Words(o.Words) { Describe(); }
  TestPixels& operator=(const TestPixels&) = delete;

  // Through `access` when given: an accessor other than the shared one makes the bodies touch
  // every pixel through it rather than walk rows of words.
  PixelSurface Surface(bool transparent = true, PixelAccess* access = nullptr) {
    return access ? PixelSurface(Data, transparent, access) : PixelSurface(Data, transparent);
  }
  uint32_t& At(uint32_t x, uint32_t y) { return Words[size_t(y) * Width + x]; }

  uint32_t Width, Height;
  std::vector<uint32_t> Words;
  ImageData Data;

 private:
  void Describe() {
    Data.Format = Format_B8G8R8A8;
    Data.Levels = 1;
    Data.InlinePlane = ImagePlane{Width, Height, uint64_t(Width) * 4, Words.size() * 4, reinterpret_cast<uint8_t*>(Words.data())};
  }
};

}  // namespace Calyxa::Render::Testing
