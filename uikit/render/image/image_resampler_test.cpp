// The bilinear scaler: its position stepping and clamping on small cases worked by hand, and
// random images of random sizes byte for byte against a numpy model of the 8.8 arithmetic.

#include "uikit/render/image/image_resampler.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/test_numpy_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

using ImageResamplerTest = Calyxa::Testing::KitTest;

TEST(ImageResamplerPositions, StepsAndClampsAsWorkedByHand) {
  struct Case {
    int32_t s, d;
    std::vector<int32_t> positions;
  };
  const Case cases[] = {
      {4, 4, {0, 256, 512, 768}},       // same size: centres land on source pixels
      {4, 2, {128, 640}},               // 4 -> 2: source 0.5 and 2.5
      {2, 4, {-64, 64, 192, 320}},      // 2 -> 4: the first before column 0, the last past column 1
      {3, 2, {64, 448}},                // an uneven step carries its remainder
      {1, 3, {-86, -1, 84}},       // one source pixel: every position clamps to it
  };
  for (const Case& c : cases) {
    std::vector<int32_t> out(size_t(c.d));
    ImageResampler::StepPositions(c.s, c.d, out.data());
    EXPECT_EQ(out, c.positions) << c.s << " -> " << c.d;
  }
}

TEST_F(ImageResamplerTest, SmallCasesByHand) {
  // Same size copies exactly, in every kind.
  std::vector<uint8_t> src(5 * 3 * 4);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> out(src.size(), 0);
  ImageResampler::Resample(out.data(), 5, 3, 20, src.data(), 5, 3, 20, ImageResampler::Kind_RGBA);
  EXPECT_EQ(out, src);

  // 4 -> 2 columns: each output is the average of two source columns.
  const uint8_t row[4] = {0, 100, 200, 255};
  uint8_t half[2] = {};
  ImageResampler::Resample(half, 2, 1, 2, row, 4, 1, 4, ImageResampler::Kind_A);
  EXPECT_EQ(half[0], 50);
  EXPECT_EQ(half[1], 228);  // (200 + 255) / 2 rounded

  // 2 -> 4 from a one-row source: the ends clamp to the end columns, rows A and B are row 0.
  const uint8_t two[2] = {0, 200};
  uint8_t four[4] = {};
  ImageResampler::Resample(four, 4, 1, 4, two, 2, 1, 2, ImageResampler::Kind_A);
  EXPECT_EQ(four[0], 0);
  EXPECT_EQ(four[1], 50);
  EXPECT_EQ(four[2], 150);
  EXPECT_EQ(four[3], 200);
  uint8_t tall[2 * 3] = {};
  ImageResampler::Resample(tall, 2, 3, 2, two, 2, 1, 2, ImageResampler::Kind_A);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(tall[y * 2 + 1], 200) << "row " << y;

  // Kind 3 writes 255 into the fourth byte, whatever was there.
  const uint8_t rgb[2 * 3] = {10, 20, 30, 40, 50, 60};
  uint8_t rgba[2 * 4];
  std::fill(std::begin(rgba), std::end(rgba), 7);
  ImageResampler::Resample(rgba, 2, 1, 8, rgb, 2, 1, 6, ImageResampler::Kind_RGBToRGBA);
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST_F(ImageResamplerTest, InvalidSizesAndKindsWriteNothing) {
  const uint8_t src[4] = {1, 2, 3, 4};
  struct Case {
    int32_t dw, dh, sw, sh, kind;
  };
  const Case cases[] = {{0, 1, 2, 2, 4}, {1, -1, 2, 2, 4}, {1, 1, 0, 2, 4}, {1, 1, 2, -3, 4}, {1, 1, 2, 2, 0}, {1, 1, 2, 2, 5},
                        {1 << 23, 1, 2, 2, 4}};
  for (const Case& c : cases) {
    uint8_t out[4] = {9, 9, 9, 9};
    ImageResampler::Resample(out, c.dw, c.dh, 4, src, c.sw, c.sh, 2, c.kind);
    EXPECT_EQ(out[0], 9) << c.dw << "x" << c.dh << " from " << c.sw << "x" << c.sh << " kind " << c.kind;
  }
}

// Records: u32 kind, dw, dh, sw, sh, then the tight source rows and the tight output rows.
TEST_F(ImageResamplerTest, RandomImagesAgainstANumpyModel) {
  const std::string path = ::testing::TempDir() + "resample_cases.bin";
  {
    std::ofstream f(path, std::ios::binary);
    std::mt19937 rng(68);
    auto put = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const int32_t srcBytes[5] = {0, 3, 4, 3, 1};
    const int32_t destBytes[5] = {0, 3, 4, 4, 1};
    for (int i = 0; i < 60; ++i) {
      const int32_t kind = 1 + i % 4;
      const int32_t sw = 1 + int32_t(rng() % 40), sh = 1 + int32_t(rng() % 40);
      const int32_t dw = 1 + int32_t(rng() % 40), dh = 1 + int32_t(rng() % 40);
      std::vector<uint8_t> src(size_t(sw * sh * srcBytes[kind]));
      for (uint8_t& b : src) b = uint8_t(rng());
      // Pitches wider than the rows: the scaler must step by the pitch.
      const int32_t sp = sw * srcBytes[kind] + 5, dp = dw * destBytes[kind] + 3;
      std::vector<uint8_t> padded(size_t(sp * sh), 0xCD), out(size_t(dp * dh), 0xCD);
      for (int32_t y = 0; y < sh; ++y) std::copy_n(&src[size_t(y * sw * srcBytes[kind])], sw * srcBytes[kind], &padded[size_t(y * sp)]);
      ImageResampler::Resample(out.data(), dw, dh, dp, padded.data(), sw, sh, sp, kind);
      for (uint32_t v : {uint32_t(kind), uint32_t(dw), uint32_t(dh), uint32_t(sw), uint32_t(sh)}) put(v);
      f.write(reinterpret_cast<const char*>(src.data()), std::streamsize(src.size()));
      for (int32_t y = 0; y < dh; ++y) {
        f.write(reinterpret_cast<const char*>(&out[size_t(y * dp)]), dw * destBytes[kind]);
        // The padding after each row stays untouched.
        for (int32_t x = dw * destBytes[kind]; x < dp; ++x) ASSERT_EQ(out[size_t(y * dp + x)], 0xCD);
      }
    }
  }
  Testing::CheckWithNumpyModel("resample_check.py", path);
}

}  // namespace
}  // namespace Calyxa::Render
