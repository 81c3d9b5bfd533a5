#pragma once
// Test support: a small image of 32-bit ARGB words (stored as B8G8R8A8, so a word in memory is
// the pixel word, unless made R8G8B8A8) that hands out PixelSurface views.

#include "uikit/render/drawable/pixel_surface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Calyxa::Render::Testing {

struct TestPixels {
  // R8G8B8A8 as `format` keeps the words with their red and blue bytes the other way round.
  TestPixels(uint32_t w, uint32_t h, uint32_t fill = 0, ImageFormat format = Format_B8G8R8A8)
      : Width(w), Height(h), Words(size_t(w) * h, fill), Format(format) {
    Describe();
  }
  TestPixels(uint32_t w, uint32_t h, std::vector<uint32_t> words, ImageFormat format = Format_B8G8R8A8)
      : Width(w), Height(h), Words(std::move(words)), Format(format) {
    Describe();
  }
  TestPixels(const TestPixels& o) : Width(o.Width), Height(o.Height), Words(o.Words), Format(o.Format) { Describe(); }
  TestPixels& operator=(const TestPixels&) = delete;

  // Through `access` when given: an accessor other than the shared one makes the bodies touch
  // every pixel through it rather than walk rows of words.
  PixelSurface Surface(bool transparent = true, PixelAccess* access = nullptr) {
    return access ? PixelSurface(Data, transparent, access) : PixelSurface(Data, transparent);
  }
  uint32_t& At(uint32_t x, uint32_t y) { return Words[size_t(y) * Width + x]; }

  uint32_t Width, Height;
  std::vector<uint32_t> Words;
  ImageFormat Format;
  ImageData Data;

 private:
  void Describe() {
    Data.Format = Format;
    Data.Levels = 1;
    Data.InlinePlane = ImagePlane{Width, Height, uint64_t(Width) * 4, Words.size() * 4, reinterpret_cast<uint8_t*>(Words.data())};
  }
};

}  // namespace Calyxa::Render::Testing
