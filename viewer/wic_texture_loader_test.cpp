// The size and format an image file is uploaded in.
#include "viewer/wic_texture_loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/image/image_decoder.h"
#include "viewer/dxgi_formats.h"
#include "viewer/texture_result_codes.h"

namespace {

// Each case is width, height, maximum, then expected width and height.
TEST(WicTextureLoaderTest, ScalesToTheMaximumKeepingTheAspect) {
  struct Case {
    uint32_t w, h, max, ew, eh;
  } const cases[] = {
      {5000, 1000, 4096, 4096, 819},  // 4096 x 0.2 = 819.2, truncated
      {1000, 5000, 4096, 819, 4096},
      {4096, 4096, 4096, 4096, 4096},  // fits: unchanged
      {300, 200, 0, 300, 200},         // no maximum
      {8192, 8192, 4096, 4096, 4096},
      {100000, 3, 16384, 16384, 1},    // never 0 pixels high
  };
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    ScaleToMaximumSize(c.w, c.h, c.max, &w, &h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

// A 16384 x 16384 image (what a 1 MB PNG can decode to) is not uploaded whole.
TEST(WicTextureLoaderTest, ScalesDownToTheMemoryBudget) {
  struct Case {
    uint32_t w, h, bytesPerPixel;
    uint64_t budget;
  } const cases[] = {
      {16384, 16384, 4, kMaxTextureUploadBytes},
      {16384, 16384, 16, kMaxTextureUploadBytes},
      {100000, 3, 4, 1024},
      {3, 100000, 1, 1000},
      {64, 64, 4, 64 * 64 * 4},  // fits: unchanged
  };
  // Checked by properties rather than exact sizes: within the budget, at least 1 on each side, and
  // the aspect kept within rounding.
  for (const Case& c : cases) {
    uint32_t w = c.w, h = c.h;
    ScaleToMemoryBudget(&w, &h, c.bytesPerPixel, c.budget);
    EXPECT_LE(uint64_t(w) * h * c.bytesPerPixel, c.budget) << c.w << "x" << c.h;
    EXPECT_GE(w, 1u);
    EXPECT_GE(h, 1u);
    // The aspect stays, within a pixel of rounding.
    EXPECT_NEAR(double(w) / c.w, double(h) / c.h, 2.0 / std::min(w, h)) << c.w << "x" << c.h;
  }
  // Exact case: a quarter of the bytes needs half of each side, 8192.
  uint32_t w = 16384, h = 16384;
  ScaleToMemoryBudget(&w, &h, 4, kMaxTextureUploadBytes);
  EXPECT_EQ(w, 8192u);
  EXPECT_EQ(h, 8192u);
}

// With support, each layout maps to its own format; without it, the result is RGBA8 every time.
TEST(WicTextureLoaderTest, FormatFollowsThePixelsOrFallsBackToRgba8) {
  struct Case {
    int32_t channels;
    DecodedPixelType type;
    uint32_t own;
  } const cases[] = {
      {1, DecodedPixelType::kUnorm8, kDxgiR8Unorm},
      {1, DecodedPixelType::kUnorm16, kDxgiR16Unorm},
      {4, DecodedPixelType::kUnorm8, kDxgiR8G8B8A8Unorm},
      {4, DecodedPixelType::kUnorm16, kDxgiR16G16B16A16Unorm},
      {4, DecodedPixelType::kFloat32, kDxgiR32G32B32A32Float},
  };
  for (const Case& c : cases) {
    // Only channels and type are set, since the format choice reads nothing else.
    DecodedImage layout;
    layout.channels = c.channels;
    layout.type = c.type;
    EXPECT_EQ(ChooseImageTextureFormat(layout, true), c.own);
    EXPECT_EQ(ChooseImageTextureFormat(layout, false), kDxgiR8G8B8A8Unorm);
  }
}

TEST(WicTextureLoaderTest, RefusesMissingArguments) {
  const uint8_t data[4] = {};
  GpuTexture* view = nullptr;
  // A null device is refused before size or data are looked at.
  EXPECT_EQ(CreateWicTextureFromMemory(nullptr, nullptr, data, 4, 0, nullptr, &view), kTextureInvalidArg);
}

}  // namespace
