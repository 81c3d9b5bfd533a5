// DirectDraw Surface headers read into subresource layouts: the legacy format table, the DX10
// extension's checks, cube maps, limits, level skipping and files that end early.
#include "viewer/dds_texture_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "viewer/dxgi_formats.h"
#include "viewer/texture_result_codes.h"

namespace {

// Fields of a test header, each written to its fixed byte offset by DdsTestFile; the defaults
// describe a 4 x 4 texture with one level that the first LegacyPixelFormats case reads as
// R8G8B8A8.
struct DdsTestHeader {
  uint32_t flags = 0x1007;  // caps, height, width, pixel format
  uint32_t width = 4, height = 4, depth = 0, mips = 1;
  uint32_t pfFlags = 0x40, fourCc = 0, bits = 32, r = 0xFF, g = 0xFF00, b = 0xFF0000, a = 0xFF000000;
  uint32_t caps2 = 0;
  bool dx10 = false;
  // Read only when `dx10` is set; a `dimension` of 3 is 2D, as in DdsTextureLayout.
  uint32_t dxgi = 0, dimension = 3, misc = 0, arraySize = 1;
};

// Little-endian: the lowest byte goes to `offset`, so 0x1007 is stored as 07 10 00 00.
void DdsTestPut(std::vector<uint8_t>& out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + i] = uint8_t(value >> (8 * i));
}

// Packs four characters with the first in the lowest byte, the order DdsTestPut then writes back
// out, so "DX10" reads as 'D','X','1','0' in the file.
constexpr uint32_t DdsTestCode(const char* c) {
  return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
         uint32_t(uint8_t(c[3])) << 24;
}

// The header, then `pixelBytes` bytes of pixel data.
std::vector<uint8_t> DdsTestFile(const DdsTestHeader& h, size_t pixelBytes) {
  // The 4-byte "DDS " tag plus the 124-byte header written at offset 4 give 128; the DX10
  // extension adds 20 more, of which only the first 16 are set here.
  size_t header = h.dx10 ? 148 : 128;
  std::vector<uint8_t> out(header + pixelBytes, 0);
  std::memcpy(out.data(), "DDS ", 4);
  DdsTestPut(out, 4, 124);
  DdsTestPut(out, 8, h.flags);
  DdsTestPut(out, 12, h.height);
  DdsTestPut(out, 16, h.width);
  DdsTestPut(out, 24, h.depth);
  DdsTestPut(out, 28, h.mips);
  DdsTestPut(out, 76, 32);
  // With the extension, the pixel format's flags and code are forced to 0x4 and "DX10", so
  // `pfFlags` and `fourCc` in the header are ignored.
  DdsTestPut(out, 80, h.dx10 ? 0x4 : h.pfFlags);
  DdsTestPut(out, 84, h.dx10 ? DdsTestCode("DX10") : h.fourCc);
  DdsTestPut(out, 88, h.bits);
  DdsTestPut(out, 92, h.r);
  DdsTestPut(out, 96, h.g);
  DdsTestPut(out, 100, h.b);
  DdsTestPut(out, 104, h.a);
  DdsTestPut(out, 112, h.caps2);
  if (h.dx10) {
    DdsTestPut(out, 128, h.dxgi);
    DdsTestPut(out, 132, h.dimension);
    DdsTestPut(out, 136, h.misc);
    DdsTestPut(out, 140, h.arraySize);
  }
  return out;
}

// Each legacy pixel format (flags, four-character or numeric code, bit count and channel masks)
// must map to one DXGI format, and formats outside the table must be refused.
TEST(DdsTextureLoaderTest, LegacyPixelFormats) {
  struct Case {
    uint32_t flags, fourCc, bits, r, g, b, a;
    uint32_t expected;
  } const cases[] = {
      {0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, kDxgiR8G8B8A8Unorm},
      {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kDxgiB8G8R8A8Unorm},
      {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, kDxgiB8G8R8X8Unorm},
      {0x40, 0, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, kDxgiR10G10B10A2Unorm},
      {0x40, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0, kDxgiR16G16Unorm},
      {0x40, 0, 32, 0xFFFFFFFF, 0, 0, 0, kDxgiR32Float},
      {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, kDxgiB5G5R5A1Unorm},
      {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, kDxgiB5G6R5Unorm},
      {0x20000, 0, 8, 0xFF, 0, 0, 0, kDxgiR8Unorm},
      {0x20000, 0, 16, 0xFFFF, 0, 0, 0, kDxgiR16Unorm},
      {0x20000, 0, 16, 0xFF, 0, 0, 0xFF00, kDxgiR8G8Unorm},
      {0x2, 0, 8, 0, 0, 0, 0xFF, kDxgiA8Unorm},
      {0x4, DdsTestCode("DXT1"), 0, 0, 0, 0, 0, kDxgiBc1Unorm},
      {0x4, DdsTestCode("DXT2"), 0, 0, 0, 0, 0, kDxgiBc2Unorm},
      {0x4, DdsTestCode("DXT3"), 0, 0, 0, 0, 0, kDxgiBc2Unorm},
      {0x4, DdsTestCode("DXT4"), 0, 0, 0, 0, 0, kDxgiBc3Unorm},
      {0x4, DdsTestCode("DXT5"), 0, 0, 0, 0, 0, kDxgiBc3Unorm},
      {0x4, DdsTestCode("ATI1"), 0, 0, 0, 0, 0, kDxgiBc4Unorm},
      {0x4, DdsTestCode("BC4S"), 0, 0, 0, 0, 0, kDxgiBc4Snorm},
      {0x4, DdsTestCode("ATI2"), 0, 0, 0, 0, 0, kDxgiBc5Unorm},
      {0x4, DdsTestCode("BC5S"), 0, 0, 0, 0, 0, kDxgiBc5Snorm},
      {0x4, DdsTestCode("RGBG"), 0, 0, 0, 0, 0, kDxgiR8G8B8G8Unorm},
      {0x4, DdsTestCode("GRGB"), 0, 0, 0, 0, 0, kDxgiG8R8G8B8Unorm},
      {0x4, 36, 0, 0, 0, 0, 0, kDxgiR16G16B16A16Unorm},
      {0x4, 111, 0, 0, 0, 0, 0, kDxgiR16Float},
      {0x4, 116, 0, 0, 0, 0, 0, kDxgiR32G32B32A32Float},
  };
  for (const Case& c : cases) {
    DdsTestHeader h;
    h.pfFlags = c.flags, h.fourCc = c.fourCc, h.bits = c.bits, h.r = c.r, h.g = c.g, h.b = c.b, h.a = c.a;
    // 256 bytes cover a 4 x 4 level at up to 16 bytes per pixel, so no case fails on the file's
    // end.
    std::vector<uint8_t> file = DdsTestFile(h, 4 * 4 * 16);
    DdsTextureLayout layout;
    ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureOk) << c.expected;
    EXPECT_EQ(layout.format, c.expected);
    // Only the one-channel luminance formats are grey images.
    EXPECT_EQ(layout.luminance, c.flags == 0x20000 && c.expected != kDxgiR8G8Unorm) << c.expected;
  }
  // 24-bit RGB and unknown codes are not in the table.
  DdsTestHeader rgb24;
  // Keeps the default 0x40 flags; only the bit count and masks make it 24-bit.
  rgb24.bits = 24, rgb24.r = 0xFF0000, rgb24.g = 0xFF00, rgb24.b = 0xFF, rgb24.a = 0;
  DdsTestHeader unknownCode;
  unknownCode.pfFlags = 0x4, unknownCode.fourCc = DdsTestCode("XYZW");
  for (const DdsTestHeader& h : {rgb24, unknownCode}) {
    std::vector<uint8_t> file = DdsTestFile(h, 256);
    DdsTextureLayout layout;
    EXPECT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureNotSupported);
  }
}

TEST(DdsTextureLoaderTest, HeaderAndExtensionChecks) {
  DdsTestHeader cube;
  cube.caps2 = 0x200 | 0xFE00;
  DdsTestHeader cubeMissingFace = cube;
  cubeMissingFace.caps2 = 0x200 | (0xFE00 & ~0x8000u);
  DdsTestHeader noArray;
  noArray.dx10 = true, noArray.dxgi = kDxgiR8G8B8A8Unorm, noArray.arraySize = 0;
  DdsTestHeader unknownFormat = noArray;
  // Format 120 gets no bit count, so it is refused as not supported, not as bad data.
  unknownFormat.arraySize = 1, unknownFormat.dxgi = 120;
  DdsTestHeader tallLine = unknownFormat;
  // Dimension 2 is 1D, so any height above 1 is invalid data.
  tallLine.dxgi = kDxgiR8G8B8A8Unorm, tallLine.dimension = 2, tallLine.height = 2;
  DdsTestHeader flatVolume = tallLine;
  flatVolume.dimension = 4, flatVolume.height = 4, flatVolume.depth = 2;
  DdsTestHeader volumeArray = flatVolume;
  volumeArray.flags |= 0x800000, volumeArray.arraySize = 2;
  DdsTestHeader badDimension = tallLine;
  badDimension.dimension = 5;
  DdsTestHeader tooManyMips;
  // Each limit case sits one past what the loader takes: 16 levels, 16385 wide, 2049 deep, 2049
  // items.
  tooManyMips.mips = 16;
  DdsTestHeader tooWide;
  tooWide.width = 16385;
  DdsTestHeader deepVolume;
  deepVolume.flags |= 0x800000, deepVolume.depth = 2049;
  DdsTestHeader longArray = unknownFormat;
  longArray.dxgi = kDxgiR8G8B8A8Unorm, longArray.arraySize = 2049;
  struct Case {
    const char* what;
    DdsTestHeader header;
    int32_t expected;
  } const cases[] = {
      {"full cube", cube, kTextureOk},
      {"cube without -Z", cubeMissingFace, kTextureNotSupported},
      {"array size 0", noArray, kTextureInvalidData},
      {"format without bits", unknownFormat, kTextureNotSupported},
      {"1D with a height of 2", tallLine, kTextureInvalidData},
      {"3D without the volume flag", flatVolume, kTextureInvalidData},
      {"3D array", volumeArray, kTextureNotSupported},
      {"dimension 5", badDimension, kTextureNotSupported},
      {"16 mips", tooManyMips, kTextureNotSupported},
      {"16385 wide", tooWide, kTextureNotSupported},
      {"2049 deep", deepVolume, kTextureNotSupported},
      {"2049 items", longArray, kTextureNotSupported},
  };
  for (const Case& c : cases) {
    // 384 bytes are six 4 x 4 faces at 4 bytes a pixel, so only the header decides each outcome.
    std::vector<uint8_t> file = DdsTestFile(c.header, 6 * 4 * 4 * 4);
    DdsTextureLayout layout;
    EXPECT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), c.expected) << c.what;
  }
  DdsTextureLayout layout;
  // Each face is 4 x 4 x 4 = 64 bytes, one after another after the 128-byte header: face 5 starts
  // at 128 + 320 = 448.
  std::vector<uint8_t> file = DdsTestFile(cube, 6 * 64);
  ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureOk);
  EXPECT_TRUE(layout.cube);
  EXPECT_EQ(layout.arraySize, 6);
  ASSERT_EQ(layout.subresources.size(), 6u);
  EXPECT_EQ(layout.subresources[5].offset, 128u + 5 * 64);
  // A DX10 cube flag multiplies the array size by six.
  DdsTestHeader cubes = longArray;
  // Two cubes give 12 faces of 64 bytes, and the first begins after the 148 bytes of header and
  // extension.
  cubes.arraySize = 2, cubes.misc = 0x4;
  file = DdsTestFile(cubes, 12 * 64);
  ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureOk);
  EXPECT_EQ(layout.arraySize, 12);
  EXPECT_EQ(layout.subresources[0].offset, 148u);
  // Broken headers.
  file = DdsTestFile(DdsTestHeader(), 64);
  // 127 bytes is one short of the 128-byte header.
  EXPECT_EQ(ReadDdsLayout(file.data(), 127, 0, &layout), kTextureFail);
  std::vector<uint8_t> wrong = file;
  wrong[0] = 'X';
  EXPECT_EQ(ReadDdsLayout(wrong.data(), wrong.size(), 0, &layout), kTextureFail);
  wrong = file;
  DdsTestPut(wrong, 76, 31);
  EXPECT_EQ(ReadDdsLayout(wrong.data(), wrong.size(), 0, &layout), kTextureFail);
  std::vector<uint8_t> shortExtension = DdsTestFile(cubes, 0);
  // 147 bytes end one byte inside the DX10 extension.
  EXPECT_EQ(ReadDdsLayout(shortExtension.data(), 147, 0, &layout), kTextureFail);
  // Null data is an argument error rather than a broken file.
  EXPECT_EQ(ReadDdsLayout(nullptr, 200, 0, &layout), kTextureInvalidArg);
}

TEST(DdsTextureLoaderTest, LevelSizesSkippingAndEndOfFile) {
  // BC1, 10 x 6 with 4 levels: blocks of 8 bytes, at least one each way.
  //   10x6 -> 3x2 blocks = 48; 5x3 -> 2x1 = 16; 2x1 -> 1x1 = 8; 1x1 -> 8.
  DdsTestHeader h;
  // BC1 stores 4 x 4 pixel blocks of 8 bytes, with widths and heights rounded up to whole blocks.
  h.pfFlags = 0x4, h.fourCc = DdsTestCode("DXT1"), h.width = 10, h.height = 6, h.mips = 4;
  const uint64_t total = 48 + 16 + 8 + 8;
  std::vector<uint8_t> file = DdsTestFile(h, total);
  DdsTextureLayout layout;
  ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureOk);
  ASSERT_EQ(layout.subresources.size(), 4u);
  const uint32_t rows[4] = {24, 16, 8, 8};
  // Each offset is the previous one plus that level's size: 128, 128 + 48 = 176, 176 + 16 = 192,
  // 192 + 8 = 200.
  const uint64_t offsets[4] = {128, 128 + 48, 128 + 64, 128 + 72};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(layout.subresources[i].rowPitch, rows[i]) << i;
    EXPECT_EQ(layout.subresources[i].offset, offsets[i]) << i;
  }
  EXPECT_EQ(layout.subresources[3].width, 1);
  // One byte short of the last level: the data must cover every level.
  EXPECT_EQ(ReadDdsLayout(file.data(), file.size() - 1, 0, &layout), kTextureEndOfFile);
  // A failure leaves no partial subresource list behind.
  EXPECT_TRUE(layout.subresources.empty());
  // A maximum size of 4 skips the two levels wider than 4 but still needs their bytes.
  ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 4, &layout), kTextureOk);
  EXPECT_EQ(layout.keptMips, 2);
  EXPECT_EQ(layout.width, 2);
  EXPECT_EQ(layout.subresources[0].offset, 128u + 64);
  // A single level is kept whatever its size; nothing left is a failure.
  DdsTestHeader one = h;
  one.mips = 1;
  file = DdsTestFile(one, 48);
  // With one level there is nothing smaller to fall back to, so the 10-wide level stays despite a
  // maximum of 4.
  ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 4, &layout), kTextureOk);
  EXPECT_EQ(layout.width, 10);
  DdsTestHeader big = h;
  big.width = big.height = 64, big.mips = 2;
  file = DdsTestFile(big, 16 * 16 * 8 + 8 * 8 * 8);
  // Both levels (64 and 32 wide) exceed 16, so none is kept and the call fails even though the
  // file holds 2048 + 512 bytes.
  EXPECT_EQ(ReadDdsLayout(file.data(), file.size(), 16, &layout), kTextureFail);
  // Uncompressed rows round up to whole bytes; the 4:2:2 formats take 4 bytes per pixel pair.
  DdsTestHeader packed;
  // 5 pixels make 3 pairs of 4 bytes, a 12-byte row; two rows fill the 24 bytes.
  packed.pfFlags = 0x4, packed.fourCc = DdsTestCode("RGBG"), packed.width = 5, packed.height = 2;
  file = DdsTestFile(packed, 24);
  ASSERT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureOk);
  EXPECT_EQ(layout.subresources[0].rowPitch, 12u);
  // Header sizes near the 32-bit limits are refused by the limits, never wrapped.
  DdsTestHeader huge;
  // Every byte of the 32-bit width and height is set; the limits refuse them before any size is
  // multiplied.
  huge.width = 0xFFFFFFFF, huge.height = 0xFFFFFFFF;
  file = DdsTestFile(huge, 64);
  EXPECT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureNotSupported);
  // The largest accepted 2D level (16384 x 16384 at 128 bits, 4 GiB) is checked against the
  // file's end in 64 bits.
  DdsTestHeader widest;
  // Code 116 is a 16-byte-per-pixel format; 16384 x 16384 x 16 is 2^32 bytes, one past what 32
  // bits hold, so only a 64-bit sum gives end-of-file here instead of wrapping to 0.
  widest.pfFlags = 0x4, widest.fourCc = 116, widest.width = 16384, widest.height = 16384;
  file = DdsTestFile(widest, 64);
  EXPECT_EQ(ReadDdsLayout(file.data(), file.size(), 0, &layout), kTextureEndOfFile);
}

// Each pair gives a DXGI format number and its bits per pixel; formats 0 and 100 report 0 bits.
TEST(DdsTextureLoaderTest, BitsPerPixelAndGpuFormats) {
  struct Case {
    uint32_t format, bits;
  } const cases[] = {{0, 0},   {2, 128}, {6, 96},  {10, 64}, {28, 32}, {56, 16}, {61, 8},
                     {66, 1},  {71, 4},  {77, 8},  {80, 4},  {85, 16}, {87, 32}, {98, 8}, {100, 0}};
  for (const Case& c : cases) EXPECT_EQ(DxgiBitsPerPixel(c.format), c.bits) << c.format;
  // B8G8R8X8 is drawn as kBgra8, and R8G8B8G8 has no GPU format, so it maps to kUnknown.
  EXPECT_EQ(DxgiToGpuFormat(kDxgiB8G8R8X8Unorm), GpuFormat::kBgra8);
  EXPECT_EQ(DxgiToGpuFormat(kDxgiA8Unorm), GpuFormat::kA8);
  EXPECT_EQ(DxgiToGpuFormat(kDxgiR8G8B8G8Unorm), GpuFormat::kUnknown);
}

}  // namespace
