// The size and format an image file is uploaded in.
#include "viewer/wic_texture_loader.h"

#include <gtest/gtest.h>

#include "platform/image/image_decoder.h"
#include "viewer/dxgi_formats.h"
#include "viewer/texture_result_codes.h"

namespace {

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
  EXPECT_EQ(CreateWicTextureFromMemory(nullptr, nullptr, data, 4, 0, nullptr, &view), kTextureInvalidArg);
}

}  // namespace
