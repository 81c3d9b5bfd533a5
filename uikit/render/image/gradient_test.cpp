// Gradient data (hash, equality, morphing), ramps and radial and focal gradient images; ramps
// and images are also checked against a numpy model on random stop sets.

#include "uikit/render/image/gradient_image.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_numpy_check.h"
#include "uikit/render/image/test_memory_textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

using GradientTest = Calyxa::Testing::KitTest;

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Makes a counted gradient holding the given stops and focal ratio; the caller releases it.
GradientData* MakeGradient(uint8_t kind, bool linear, std::vector<GradientRecord> records, float focal = 0) {
  auto* g = new GradientData(kind, uint16_t(records.size()), linear);
  for (size_t i = 0; i < records.size(); ++i) g->GetRecords()[i] = records[i];
  g->SetFocalRatio(focal);
  return g;
}

// Sums red, green and blue, leaving alpha out, only to compare brightness.
uint32_t Luma(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); }

// The pixels of a gradient image as 0xAARRGGBB words.
std::vector<uint32_t> Pixels(GradientImage* image) {
  const ImageSize size = image->GetSize();
  // A raw image of the gradient's size takes the decoded rows through CopyScanline, and its first
  // plane is read back row by row using its pitch. An empty vector means the raw image could not
  // be made or the decode failed.
  RawImage* raw = RawImage::Create(1, 1, size, 0, nullptr, nullptr);
  std::vector<uint32_t> out;
  if (!raw) return out;
  ImageData data;
  raw->GetImageData(&data);
  if (image->Decode(&data, CopyScanline, nullptr)) {
    const ImagePlane& p = raw->GetData().Planes[0];
    for (uint32_t y = 0; y < size.Height; ++y) {
      for (uint32_t x = 0; x < size.Width; ++x) {
        const uint8_t* s = p.Data + y * p.Pitch + 4 * x;
        // Stored bytes are R, G, B, A; they are packed back into 0xAARRGGBB to compare with colour
        // constants.
        out.push_back(uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
      }
    }
  }
  data.Clear();
  raw->Release();
  return out;
}

TEST(GradientRamp, TheDescribedCases) {
  uint32_t plain[256], linear[256];
  const GradientRecord redBlue[2] = {{0, kRed}, {255, kBlue}};
  BuildRamp(redBlue, 2, 1.0, plain);
  BuildRamp(redBlue, 2, 2.17, linear);
  EXPECT_EQ(plain[0], kRed);
  EXPECT_EQ(plain[255], kBlue);
  EXPECT_EQ(linear[0], kRed);
  EXPECT_EQ(linear[255], kBlue);
  // Interpolating in power-2.17 light and taking the root back lifts the middle above the plain
  // byte average.
  EXPECT_GT(Luma(linear[128]), Luma(plain[128])) << "linear light is brighter in the middle";
  // Red to blue spans entries 0..254 with j = 254. At k = 128, red is 255 - trunc(32640 / 254) =
  // 127 and blue is trunc(32640 / 254) = 128. Entry 255 is the tail's blue.
  EXPECT_EQ(plain[128], 0xFF7F0080u);

  // One ratio apart: the one-entry segment is the first stop's colour.
  const GradientRecord close[2] = {{100, kRed}, {101, kBlue}};
  BuildRamp(close, 2, 2.17, linear);
  // Entries 0..99 are the prefix, 100 is the one-entry segment (n = 1, k = 0) and 101 onwards is
  // the tail.
  EXPECT_EQ(linear[99], kRed);
  EXPECT_EQ(linear[100], kRed);
  EXPECT_EQ(linear[101], kBlue);
  EXPECT_EQ(linear[255], kBlue) << "after the last stop, its colour";

  const GradientRecord one[1] = {{40, 0x80123456u}};
  BuildRamp(one, 1, 1.0, plain);
  for (uint32_t c : plain) EXPECT_EQ(c, 0x80123456u);
  BuildRamp(nullptr, 0, 1.0, plain);
  EXPECT_EQ(plain[200], 0xFF000000u) << "no records: opaque black";

  // Stops out of order give empty segments, never a write outside the ramp.
  const GradientRecord backwards[3] = {{200, kRed}, {50, kBlue}, {255, 0xFF00FF00u}};
  // Trace: the prefix fills 0..199 red, and the pair 200 to 50 ends at the index, an empty
  // segment. Then 50 to 255 fills 200..254 from blue to green, and the tail sets 255 green.
  BuildRamp(backwards, 3, 1.0, plain);
  EXPECT_EQ(plain[0], kRed);
  EXPECT_EQ(plain[255], 0xFF00FF00u);
}

TEST_F(GradientTest, HashEqualityAndMorphing) {
  GradientData* a = MakeGradient(1, false, {{0, kRed}, {255, kBlue}});
  GradientData* b = MakeGradient(1, false, {{0, kRed}, {255, kBlue}});
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(a->Hash(0.5f), b->Hash(0.25f)) << "the ratio counts only for a morphing gradient";
  b->SetFocalRatio(0.5f);
  EXPECT_FALSE(*a == *b);
  b->SetFocalRatio(0);
  b->GetRecords()[1].Ratio = 254;
  EXPECT_FALSE(*a == *b);
  GradientData* end = MakeGradient(1, false, {{100, 0xFF00FF00u}});
  a->SetMorphEnd(end);
  // Once a morph end is set, the ratio's float bits enter the hash, so a change in the fifth
  // decimal changes it.
  EXPECT_NE(a->Hash(0.5f), a->Hash(0.50001f));
  GradientData* same = MakeGradient(1, false, {{0, kRed}, {255, kBlue}});
  EXPECT_TRUE(*a == *same) << "the morph end is not compared";
  same->Release();

  // Different record counts: the smaller one is used.
  GradientData* scratch = new GradientData(0, 0, false);
  // a has two records and end has one, so the scratch keeps one. Its ratio is 0 + (100 - 0) * 0.5
  // = 50. Red falls from 0xFF and green rises from 0 to 127.5, plus 0.5 truncated to 0x80 each,
  // with alpha 0xFF kept.
  ASSERT_TRUE(scratch->MorphTo(*a, *end, 0.5f));
  ASSERT_EQ(scratch->GetRecordCount(), 1u);
  EXPECT_EQ(scratch->GetRecords()[0].Ratio, 50);
  EXPECT_EQ(scratch->GetRecords()[0].Color, 0xFF808000u);
  EXPECT_EQ(InterpolateColor(0x00000000u, 0xFFFFFFFFu, 1.0f), 0xFFFFFFFFu);
  // 0xFF to 0 at 0.5 gives 127.5 + 0.5 = 128, so the low byte becomes 0x80.
  EXPECT_EQ(InterpolateColor(0x000000FFu, 0x00000000u, 0.5f), 0x00000080u);
  scratch->Release();
  end->Release();
  a->Release();
  b->Release();
}

TEST_F(GradientTest, RadialSizes) {
  struct Case {
    uint8_t kind;
    bool linear;
    float focal;
    std::vector<GradientRecord> records;
    uint32_t size;
  };
  const Case cases[] = {
      {1, false, 0, {{0, kRed}}, 64},
      {1, false, 0, {{0, kRed}, {255, kRed}}, 64},              // no change: b = 0
      {1, false, 0, {{0, 0xFF000000u}, {255, 0xFF010000u}}, 16},  // b = 1/255: i = 0
      {1, false, 0, {{0, kRed}, {255, kBlue}}, 32},             // b = 1: i = trunc(sqrt(5.9)) = 2
      {1, true, 0, {{0, kRed}, {255, kBlue}}, 32},              // b = 1.5: i = trunc(sqrt(8.4)) = 2
      {1, true, 0, {{0, kRed}, {20, kBlue}}, 128},              // b = 19.125: i = 9
      {1, false, 0, {{0, kRed}, {1, kBlue}}, 256},              // b = 255: i = 35, at most 17
      {2, false, 0.9f, {{0, kRed}, {255, kBlue}}, 64},          // b = 1 / 0.11: i = 6
      {2, false, 0.4f, {{0, kRed}, {255, kBlue}}, 32},          // focal at most 0.5 does not count
      {2, false, 127.0f, {{0, kRed}, {255, kBlue}}, 256},       // a file's focal ratio counts as 1
      {1, false, 0, {{10, kRed}, {10, kBlue}, {20, kRed}}, 128},  // a zero-width pair is skipped: b = 25.5
  };
  for (const Case& c : cases) {
    GradientData* g = MakeGradient(c.kind, c.linear, c.records, c.focal);
    EXPECT_EQ(RadialSize(*g), c.size) << "kind " << int(c.kind) << " focal " << c.focal << " records " << c.records.size();
    g->Release();
  }
}

TEST_F(GradientTest, ImagesOfEachKind) {
  GradientImage* none = new GradientImage(nullptr, nullptr, 0);
  EXPECT_EQ(none->GetSize(), (ImageSize{1, 1}));
  EXPECT_EQ(Pixels(none), std::vector<uint32_t>{0u});
  EXPECT_EQ(none->GetImageType(), uint32_t(ImageKind_Gradient));
  none->Release();

  GradientData* linear = MakeGradient(0, false, {{0, kRed}, {255, kBlue}});
  GradientImage* ramp = new GradientImage(nullptr, linear, 0);
  EXPECT_EQ(ramp->GetSize(), (ImageSize{256, 1}));
  const std::vector<uint32_t> rampPixels = Pixels(ramp);
  ASSERT_EQ(rampPixels.size(), 256u);
  EXPECT_EQ(rampPixels[0], kRed);
  EXPECT_EQ(rampPixels[255], kBlue);
  ramp->Release();
  linear->Release();

  GradientData* single = MakeGradient(1, false, {{0, 0xFF336699u}});
  GradientImage* uniform = new GradientImage(nullptr, single, 0);
  // One record gives RadialSize 64 and a flat ramp, so every pixel, border included, is that
  // colour.
  EXPECT_EQ(uniform->GetSize(), (ImageSize{64, 64}));
  for (uint32_t c : Pixels(uniform)) ASSERT_EQ(c, 0xFF336699u);
  uniform->Release();
  single->Release();

  // The focal point on the edge, and a focal ratio far outside, still give ramp colours.
  for (float focal : {1.0f, -1.0f, 127.0f, -128.0f}) {
    GradientData* focalData = MakeGradient(2, false, {{0, kRed}, {255, kBlue}}, focal);
    GradientImage* image = new GradientImage(nullptr, focalData, 0);
    const std::vector<uint32_t> pixels = Pixels(image);
    ASSERT_FALSE(pixels.empty());
    // Both stops have alpha 0xFF and green 0, so every ramp entry keeps them; the mask shows each
    // pixel came from the ramp.
    for (uint32_t c : pixels) ASSERT_EQ(c & 0xFF00FF00u, 0xFF000000u) << "a colour between red and blue, focal " << focal;
    image->Release();
    focalData->Release();
  }
}

TEST_F(GradientTest, MorphingImagesUseTheMorphedGradient) {
  GradientData* start = MakeGradient(0, false, {{0, 0xFF000000u}, {255, 0xFF000000u}});
  GradientData* end = MakeGradient(0, false, {{0, 0xFFFFFFFFu}, {255, 0xFFFFFFFFu}});
  start->SetMorphEnd(end);
  GradientImage* image = new GradientImage(nullptr, start, 0.5f);
  const std::vector<uint32_t> pixels = Pixels(image);
  ASSERT_EQ(pixels.size(), 256u);
  // Black morphing to white at 0.5 gives grey: each byte is 255 * 0.5 + 0.5 = 128, 0x80, across a
  // flat ramp.
  EXPECT_EQ(pixels[0], 0xFF808080u);
  image->Release();
  end->Release();
  start->Release();
}

TEST_F(GradientTest, ImagesMakeTheirTexture) {
  auto* manager = new Testing::MemoryTextureManager;
  GradientData* g = MakeGradient(1, false, {{0, kRed}, {255, kBlue}});
  GradientImage* image = new GradientImage(nullptr, g, 0);
  // A null manager gives no texture and makes none.
  EXPECT_EQ(image->GetTexture(nullptr), nullptr);
  Texture* texture = image->GetTexture(manager);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetImageFormat(), 1u);
  EXPECT_EQ(texture->GetUse(), uint32_t(ImageUse_Bit0));
  // Red to blue gives b = 1 and side 32, which the texture takes as its width.
  EXPECT_EQ(texture->GetWidth(), 32u);
  // A second call with the same manager returns the texture already made.
  EXPECT_EQ(image->GetTexture(manager), texture);
  image->Release();
  g->Release();
  manager->Release();
}

TEST_F(GradientTest, RampsAndImagesAgainstANumpyModel) {
  // A fixed seed gives the same 120 cases on every run.
  std::mt19937 rng(65);
  const std::string path = ::testing::TempDir() + "gradient_cases.bin";
  {
    std::ofstream out(path, std::ios::binary);
    auto put = [&](auto v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
    // Kind cycles through 0, 1, 2 and the linear flag flips every three cases. The focal ratios,
    // some at or past ±1, apply only to focal gradients.
    for (int c = 0; c < 120; ++c) {
      const uint8_t kind = uint8_t(c % 3);
      const bool linear = (c / 3) % 2 == 1;
      const float focals[] = {0.0f, 0.3f, -0.7f, 0.95f, 1.0f, -1.0f, 3.5f};
      const float focal = kind == 2 ? focals[c % 7] : 0.0f;
      // Cases 0, 11, 22 and so on have one stop; the rest have 2 to 8.
      const uint16_t count = uint16_t(c % 11 == 0 ? 1 : 2 + rng() % 7);
      std::vector<GradientRecord> records(count);
      for (GradientRecord& r : records) {
        r.Ratio = uint8_t(rng());
        r.Color = uint32_t(rng());
      }
      // Mostly sorted stops, as files have them; some left in any order.
      if (c % 5 != 0) std::sort(records.begin(), records.end(), [](auto& a, auto& b) { return a.Ratio < b.Ratio; });
      GradientData* g = MakeGradient(kind, linear, records, focal);
      GradientImage* image = new GradientImage(nullptr, g, 0);
      uint32_t ramp[256];
      BuildRamp(g->GetRecords(), count, linear ? 2.17 : 1.0, ramp);
      const std::vector<uint32_t> pixels = Pixels(image);
      // Each case goes out as raw native-endian fields: kind, flag, focal, count, each stop's
      // ratio and colour, the radial size, 256 ramp entries, width, height, then the pixels as
      // bytes R, G, B, A. A reader of the file must follow this layout.
      put(kind);
      put(uint8_t(linear));
      put(focal);
      put(count);
      for (const GradientRecord& r : records) put(r.Ratio), put(r.Color);
      put(RadialSize(*g));
      for (uint32_t e : ramp) put(e);
      put(image->GetSize().Width);
      put(image->GetSize().Height);
      for (uint32_t p : pixels) put(uint8_t(p >> 16)), put(uint8_t(p >> 8)), put(uint8_t(p)), put(uint8_t(p >> 24));
      image->Release();
      g->Release();
    }
  }
  Testing::CheckWithNumpyModel("gradient_check.py", path);
}

}  // namespace
}  // namespace Calyxa::Render
