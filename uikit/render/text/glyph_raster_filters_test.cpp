// The raster glyph filters: oversampling rows, the recursive blur against scipy's Gaussian,
// strength and knockout.

#include "uikit/render/text/glyph_raster_filters.h"

#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

TEST(GlyphRasterFiltersTest, OversampleRowLengths) {
  const OversampleTables t;
  // The kernel's weights sum to one: a flat run keeps (almost) its level inside.
  EXPECT_NEAR(int(t.Centre[255]) + 2 * t.Near[255] + 2 * t.Far[255], 255, 4);
  // Shorter than 5 pixels: untouched.
  std::vector<uint8_t> shortRow = {255, 255, 255, 255};
  OversampleRow(t, shortRow.data(), shortRow.size());
  EXPECT_EQ(shortRow, (std::vector<uint8_t>{255, 255, 255, 255}));
  // Five pixels: only the middle one is written, the two on each side become 0.
  std::vector<uint8_t> five = {0, 0, 255, 0, 0};
  OversampleRow(t, five.data(), five.size());
  EXPECT_EQ(five, (std::vector<uint8_t>{0, 0, t.Centre[255], 0, 0}));
  // A long row: only the first 256 pixels take part; pixels 254 and 255 end up 0.
  std::vector<uint8_t> longRow(300, 200);
  OversampleRow(t, longRow.data(), longRow.size());
  EXPECT_EQ(longRow[100], uint8_t(t.Centre[200] + 2 * t.Near[200] + 2 * t.Far[200]));
  EXPECT_EQ(longRow[254], 0);
  EXPECT_EQ(longRow[255], 0);
  EXPECT_EQ(longRow[256], 200);
  EXPECT_EQ(longRow[299], 200);
  // A single lit pixel spreads symmetrically.
  std::vector<uint8_t> spike(9, 0);
  spike[4] = 255;
  OversampleRow(t, spike.data(), spike.size());
  EXPECT_EQ(spike[3], spike[5]);
  EXPECT_EQ(spike[2], spike[6]);
  EXPECT_EQ(spike[3], t.Near[255]);
  EXPECT_EQ(spike[2], t.Far[255]);
}

TEST(GlyphRasterFiltersTest, StrengthAndKnockout) {
  std::vector<uint8_t> px = {0, 8, 64, 128, 200, 255};
  const std::vector<uint8_t> orig = px;
  ApplyStrength(px.data(), uint32_t(px.size()), 1, uint32_t(px.size()), 1.0f, 0);
  EXPECT_EQ(px, orig);
  ApplyStrength(px.data(), uint32_t(px.size()), 1, uint32_t(px.size()), 0.0f, 0);
  EXPECT_EQ(px, std::vector<uint8_t>(6, 0));
  px = orig;
  // Factor 2 about pivot 8: values below the pivot fall to 0, large ones clamp at 255.
  ApplyStrength(px.data(), uint32_t(px.size()), 1, uint32_t(px.size()), 2.0f, 8);
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 8, 120, 248, 255, 255}));

  std::vector<uint8_t> blur = {255, 255, 128, 0};
  const std::vector<uint8_t> glyph = {255, 0, 128, 255};
  Knockout(blur.data(), glyph.data(), blur.size());
  EXPECT_EQ(blur, (std::vector<uint8_t>{0, 255, 64, 0}));
}

TEST(GlyphRasterFiltersTest, BlurAgainstScipy) {
  std::vector<float> floats;
  std::vector<uint8_t> bytes;
  const std::string path = ::testing::TempDir() + "/glyph_blur_cases.txt";
  std::ofstream out(path);
  std::mt19937 rng(1995);
  // The recursive filter approximates the Gaussian less well at small radii (about 9 levels
  // per pass at radius 2 on an impulse, under 2 from radius 6 up), and its margin cuts the
  // far tail: the allowed levels follow.
  struct Case {
    uint32_t w, h;
    float rx, ry;
    int allowed;
  } cases[] = {{24, 20, 2, 2, 20}, {30, 18, 6, 1, 14}, {16, 40, 0, 9, 8}, {40, 40, 12, 12, 8}, {40, 40, 20, 4, 10}};
  for (const Case& c : cases) {
    std::vector<uint8_t> img(size_t(c.w) * c.h, 0);
    // A filled block and a few random dots, away from the edges like a padded glyph.
    for (uint32_t y = c.h / 3; y < 2 * c.h / 3; ++y)
      for (uint32_t x = c.w / 3; x < 2 * c.w / 3; ++x) img[y * c.w + x] = 255;
    for (int i = 0; i < 5; ++i) img[(c.h / 4 + rng() % (c.h / 2)) * c.w + c.w / 4 + rng() % (c.w / 2)] = uint8_t(rng());
    std::vector<uint8_t> blurred = img;
    BlurImage(blurred.data(), c.w, c.h, c.w, c.rx, c.ry, &floats, &bytes);
    // The blur keeps the total ink (up to rounding and what leaves the image).
    const double before = std::accumulate(img.begin(), img.end(), 0.0);
    const double after = std::accumulate(blurred.begin(), blurred.end(), 0.0);
    EXPECT_NEAR(after / before, 1.0, 0.15) << c.rx;
    out << c.w << ' ' << c.h << ' ' << c.rx << ' ' << c.ry << ' ' << c.allowed << '\n';
    for (uint8_t v : img) out << int(v) << ' ';
    out << '\n';
    for (uint8_t v : blurred) out << int(v) << ' ';
    out << '\n';
  }
  out.close();
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess(
      {Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/blur_reference.py", path});
  std::remove(path.c_str());
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with scipy is needed: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace
}  // namespace Calyxa::Render
