// Format arithmetic against the format table and the plane bookkeeping of ImageData.

#include "uikit/render/image/image_format.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

using ImageFormatTest = Calyxa::Testing::KitTest;

TEST(ImageFormatArithmetic, PitchesLevelsAndChains) {
  struct PitchCase {
    ImageFormat format;
    uint32_t width;
    uint64_t pitch;
  };
  for (const PitchCase& c : {PitchCase{3, 5, 16}, {3, 4, 12}, {54, 5, 2}, {56, 7, 1}, {1, 7, 28}, {21, 3, 6}, {50, 5, 16},
                             {52, 5, 32}, {63, 1, 8}, {100, 9, 9}, {0, 100, 0}, {777, 100, 0}, {1 | Format_Converted, 2, 8}}) {
    EXPECT_EQ(GetPitch(c.format, c.width), c.pitch) << "format " << c.format << " width " << c.width;
  }
  EXPECT_EQ(GetLevelSize(50, {1, 1}), 8u);
  EXPECT_EQ(GetLevelSize(52, {6, 6}), 64u);
  EXPECT_EQ(GetLevelSize(3, {5, 3}), 48u);
  EXPECT_EQ(GetMipChainSize(1, {4, 4}, 3), 84u);
  EXPECT_EQ(GetRowCount(51, 9), 3u);
  EXPECT_EQ(GetRowCount(1, 9), 9u);
  // A row of a 5-wide BC1 image is two whole blocks, not 5 x 16 / 8 bytes.
  EXPECT_EQ(GetRowBytes(50, 5), 16u);
  EXPECT_EQ(GetRowBytes(3, 5), 15u);

  struct MipCase {
    uint32_t w, h, levels, leftW, leftH;
  };
  for (const MipCase& c : {MipCase{256, 64, 7, 4, 1}, {1, 300, 1, 1, 300}, {300, 1, 1, 300, 1}, {1, 1, 1, 1, 1}, {5, 5, 3, 1, 1}}) {
    ImageSize s{c.w, c.h};
    EXPECT_EQ(GetMipLevelCount(&s), c.levels) << c.w << " x " << c.h;
    EXPECT_EQ(s, (ImageSize{c.leftW, c.leftH})) << c.w << " x " << c.h;
  }
}

TEST(ImageFormatArithmetic, HugeSizesSaturateInsteadOfWrapping) {
  EXPECT_EQ(GetPitch(1, 0xFFFFFFFFu), 4 * uint64_t(0xFFFFFFFFu));
  EXPECT_EQ(GetLevelSize(1, {0xFFFFFFFFu, 0xFFFFFFFFu}), UINT64_MAX);
  EXPECT_EQ(GetMipChainSize(1, {0xFFFFFFFFu, 0xFFFFFFFFu}, 3), UINT64_MAX);
}

TEST(ImageFormatArithmetic, PlanesOfTheYuvFormats) {
  const ImageSize size{7, 3};
  ASSERT_EQ(GetPlaneCount(201), 4u);
  const ImageSize expected[4] = {{7, 3}, {3, 1}, {3, 1}, {7, 3}};
  for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(GetPlaneSize(201, size, p), expected[p]) << "plane " << p;
  EXPECT_EQ(GetPlaneCount(200), 3u);
  EXPECT_EQ(GetPlaneSize(200, {5, 5}, 1), (ImageSize{2, 2}));
  EXPECT_EQ(GetPlaneCount(66), 2u);
  EXPECT_EQ(GetPlaneCount(0), 0u);
  EXPECT_EQ(GetPlaneCount(1), 1u);
}

TEST(ImageFormatArithmetic, MipLevelOfAnEntry) {
  uint8_t storage[84];
  ImagePlane entry{4, 4, 16, 84, storage};
  ImagePlane level;
  entry.GetMipLevel(1, 2, &level);
  EXPECT_EQ(level.Width, 1u);
  EXPECT_EQ(level.Height, 1u);
  EXPECT_EQ(level.Pitch, 4u);
  EXPECT_EQ(level.Data, storage + 80);
  EXPECT_EQ(level.DataSize, 4u);
  // Block formats step by whole block levels: 8 x 8 BC1 is 32 bytes, then 8, then 8.
  uint8_t blocks[48];
  ImagePlane bc{8, 8, 16, 48, blocks};
  bc.GetMipLevel(50, 2, &level);
  EXPECT_EQ(level.Data, blocks + 40);
  // A level beyond the entry's storage describes no pixels.
  entry.GetMipLevel(1, 5, &level);
  EXPECT_EQ(level.Data, nullptr);
  EXPECT_EQ(level.DataSize, 0u);
}

TEST_F(ImageFormatTest, GetPlanePastTheEntriesTakesALevel) {
  ImageData data;
  ASSERT_TRUE(data.Allocate(200, 3, false));
  // Entries not per level: Y 8 x 8 and two 4 x 4 chroma planes of 3 levels each.
  uint8_t y[64 + 16 + 4], u[16 + 4 + 1], v[16 + 4 + 1];
  data.Planes[0] = {8, 8, 8, sizeof y, y};
  data.Planes[1] = {4, 4, 4, sizeof u, u};
  data.Planes[2] = {4, 4, 4, sizeof v, v};
  ImagePlane out;
  data.GetPlane(5, &out);  // level 1 of entry 2
  EXPECT_EQ(out.Data, v + 16);
  EXPECT_EQ(out.Width, 2u);
  data.GetPlane(2, 0, &out);  // level 2 of plane 0
  EXPECT_EQ(out.Data, y + 80);
  // Two entries: index 5 is level 2 of entry 1.
  ImageData two;
  ASSERT_TRUE(two.Allocate(66, 3, false));
  uint8_t a[64], b[64];
  two.Planes[0] = {8, 8, 4, 64, a};
  two.Planes[1] = {8, 8, 4, 64, b};
  two.GetPlane(5, &out);
  EXPECT_EQ(out.Data, b + 32 + 8);
  EXPECT_EQ(out.Width, 2u);
}

TEST_F(ImageFormatTest, ViewsOfLevels) {
  ImageData data;
  ASSERT_TRUE(data.Allocate(1, 4, false));
  uint8_t pixels[256 + 64 + 16 + 4];
  data.Planes[0] = {8, 8, 32, sizeof pixels, pixels};
  ImageData view;
  ASSERT_TRUE(view.InitializeView(data, 2, 2));
  EXPECT_EQ(view.Levels, 2u);
  EXPECT_EQ(view.PlaneCount, 1u);
  EXPECT_EQ(view.Planes[0].Data, pixels + 256 + 64);
  EXPECT_EQ(view.Planes[0].Width, 2u);
  EXPECT_EQ(view.Planes[0].DataSize, 20u);
  // From level 0 the view shares the entries.
  ImageData whole;
  ASSERT_TRUE(whole.InitializeView(data, 0, 0));
  EXPECT_EQ(whole.Levels, 4u);
  EXPECT_EQ(whole.Planes[0].Data, pixels);
  // Levels past the last are refused.
  EXPECT_FALSE(whole.InitializeView(data, 4, 1));

  // Per-level data: the view starts at the first wanted level's entries.
  ImageData perLevel;
  ASSERT_TRUE(perLevel.Allocate(1, 3, true));
  ASSERT_EQ(perLevel.PlaneCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) perLevel.Planes[i].Width = 8u >> i;
  ASSERT_TRUE(view.InitializeView(perLevel, 1, 0));
  EXPECT_EQ(view.PlaneCount, 2u);
  EXPECT_EQ(view.Planes[0].Width, 4u);
  EXPECT_TRUE(view.HasPerLevelPlanes());
}

TEST_F(ImageFormatTest, CopiesOwnTheirEntriesAndSharePixelsAndPalette) {
  ImageData data;
  ASSERT_TRUE(data.Allocate(201, 1, false));
  Palette* palette = Palette::Create(4, true);
  ASSERT_NE(palette, nullptr);
  data.SetPalette(palette);
  palette->Release();
  uint8_t y[4];
  data.Planes[0] = {2, 2, 2, 4, y};
  ImageData copy = data;
  EXPECT_NE(copy.Planes, data.Planes);
  EXPECT_TRUE(copy.Flags & ImageData::Flag_PlanesOnHeap);
  EXPECT_EQ(copy.Planes[0].Data, y);
  EXPECT_EQ(copy.Pal, data.Pal);
  EXPECT_EQ(palette->GetRefCount(), 2);
  copy.Clear();
  EXPECT_EQ(palette->GetRefCount(), 1);
  EXPECT_EQ(copy.Planes, &copy.InlinePlane);
  EXPECT_EQ(copy.PlaneCount, 1u);
}

TEST_F(ImageFormatTest, FailedAllocateKeepsTheInlinePlane) {
  ImageData data;
  sysAlloc.refuseLarge = true;
  // 4 planes x 255 levels of entries need far more than a page.
  EXPECT_FALSE(data.Allocate(201, 255, true));
  sysAlloc.refuseLarge = false;
  EXPECT_EQ(data.PlaneCount, 1u);
  EXPECT_EQ(data.Planes, &data.InlinePlane);
  EXPECT_EQ(data.Format, 0u);
  EXPECT_EQ(data.Levels, 0u);
  // More entries than the record can count are refused the same way.
  EXPECT_FALSE(data.Allocate(201, 300, true));
  EXPECT_EQ(data.Planes, &data.InlinePlane);
}

TEST_F(ImageFormatTest, PaletteIndicesPastTheEndReadAsZero) {
  Palette* palette = Palette::Create(2, false);
  ASSERT_NE(palette, nullptr);
  palette->Colors()[1] = 0xFF102030u;
  EXPECT_EQ(palette->GetColor(1), 0xFF102030u);
  EXPECT_EQ(palette->GetColor(0), 0u);
  EXPECT_EQ(palette->GetColor(2), 0u);
  EXPECT_EQ(palette->GetColor(255), 0u);
  palette->Release();
}

}  // namespace
}  // namespace Calyxa::Render
