// Row converters, the row buffer, the 2:1 reduction and pixel access; the converters and the
// reduction are checked byte for byte against a numpy model of their table and formula.

#include "uikit/render/image/image_convert.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/test_numpy_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

using ImageConvertTest = Calyxa::Testing::KitTest;

// Each case pairs a target and source format with the converter the lookup must return. Equal
// formats give CopyScanline even with flag bits set (0x3001 to 0x3001), while a flag bit on one
// side only (1 | 0x1000 from 2) finds nothing, and formats missing from the table give null in
// either direction.
TEST(ImageConvert, ConverterLookup) {
  struct Case {
    ImageFormat target, source;
    ScanlineFunc expected;
  };
  const Case cases[] = {
      {2, 1, Scanline::SwapRB32},       {1, 2, Scanline::SwapRB32},   {1, 1, CopyScanline},
      {1, 21, Scanline::X1R5G5B5ToRGBA}, {2, 21, nullptr},            {21, 1, nullptr},
      {100, 1, nullptr},                {4, 1, Scanline::DropAlphaSwap32}, {1, 4, Scanline::ExpandSwap24},
      {9, 100, Scanline::PaletteToAlpha}, {2, 50, nullptr},            {1 | 0x1000, 2, nullptr},
      {0x3001, 0x3001, CopyScanline},
  };
  for (const Case& c : cases) EXPECT_EQ(GetScanlineConverter(c.target, c.source), c.expected) << c.source << " -> " << c.target;
}

TEST(ImageConvert, SinglePixelsFromTheTable) {
  uint8_t out[8] = {};
  const uint8_t grey[3] = {10, 20, 31};
  // Three bytes 10, 20 and 31 give 20, the integer mean 61 / 3, so GreyOf24 averages the channels
  // and truncates.
  Scanline::GreyOf24(out, grey, 3, nullptr, nullptr);
  EXPECT_EQ(out[0], 20);
  const uint8_t white[2] = {0xFF, 0x7F}, blue[2] = {0x01, 0x00};
  // The word 0x7FFF (bytes FF 7F) must give 255 in every channel, and 0x0001 must give blue 8 with
  // alpha 255. Both fit widening each 5-bit value as v << 3 | v >> 2 (31 gives 255, 1 gives 8),
  // and the clear top bit still gives opaque alpha.
  Scanline::X1R5G5B5ToRGBA(out, white, 2, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
  Scanline::X1R5G5B5ToRGBA(out, blue, 2, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 8, 255}));
  // A zero byte count writes nothing.
  out[0] = 77;
  Scanline::SwapRB32(out, white, 0, nullptr, nullptr);
  EXPECT_EQ(out[0], 77);
}

TEST_F(ImageConvertTest, PaletteConvertersStayInsideThePalette) {
  Palette* withAlpha = Palette::Create(1, true);
  Palette* without = Palette::Create(1, false);
  ASSERT_TRUE(withAlpha && without);
  // 0x80102030 is alpha 128 with red 16, green 32 and blue 48 in 0xAARRGGBB order.
  withAlpha->Colors()[0] = without->Colors()[0] = 0x80102030u;
  const uint8_t index[3] = {0, 1, 255};
  uint8_t out[12] = {};
  Scanline::PaletteToAlpha(out, index, 1, withAlpha, nullptr);
  EXPECT_EQ(out[0], 128);
  // A palette without alpha gives PaletteToAlpha the truncated mean of the colour bytes, here 96 /
  // 3 = 32.
  Scanline::PaletteToAlpha(out, index, 1, without, nullptr);
  EXPECT_EQ(out[0], (16 + 32 + 48) / 3);
  // Indices past a one-colour palette, and rows without a palette, read transparent black.
  Scanline::PaletteToRGBA(out, index, 3, withAlpha, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 12), (std::vector<uint8_t>{16, 32, 48, 128, 0, 0, 0, 0, 0, 0, 0, 0}));
  Scanline::PaletteToBGR(out, index, 1, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0, 0, 0}));
  withAlpha->Release();
  without->Release();
}

TEST_F(ImageConvertTest, ScanlineBufferUsesTheCallersBufferWhenItFits) {
  uint8_t stack[4096];
  {
    ScanlineBuffer b;
    // 1000 three-byte pixels make 3000 source bytes, and the converted row starts at 3008, the
    // source size rounded up to 8. With the 4000 converted bytes that is 7008, more than the
    // 4096-byte stack buffer, so the buffer allocates its own memory.
    b.Init(3, 1000, 1, stack, sizeof stack);
    EXPECT_EQ(b.SourceBytes, 3000u);
    EXPECT_EQ(b.ConvertedBytes, 4000u);
    EXPECT_TRUE(b.OwnsMemory) << "3008 + 4000 = 7008 bytes do not fit";
    ASSERT_NE(b.SourceRow, nullptr);
    EXPECT_EQ(b.ConvertedRow, b.SourceRow + 3008);
    EXPECT_EQ(b.Converter, Scanline::Expand24);
    b.Free();
    EXPECT_FALSE(b.OwnsMemory);
  }
  ScanlineBuffer small;
  // A target of 0 keeps the source format, so 400 bytes fit the caller's buffer and no converter
  // is set.
  small.Init(1, 100, 0, stack, sizeof stack);
  EXPECT_EQ(small.SourceRow, stack);
  EXPECT_FALSE(small.OwnsMemory);
  EXPECT_EQ(small.Converter, nullptr);
  // A converted buffer takes rows in its own format (the caller's scanline function converts
  // them on): RGBA rows into an RGB buffer marked converted drop their alpha as into RGB.
  ScanlineBuffer converted;
  converted.Init(1, 10, 3 | Format_Converted, stack, sizeof stack);
  ASSERT_NE(converted.SourceRow, nullptr);
  EXPECT_EQ(converted.ConvertedBytes, 30u);
  EXPECT_NE(converted.Converter, nullptr);
  // No converter into a palette format: no row memory.
  ScanlineBuffer none;
  none.Init(1, 100, 100, stack, sizeof stack);
  EXPECT_EQ(none.SourceRow, nullptr);
  // Block rows are whole blocks.
  ScanlineBuffer bc;
  // Five pixels still take 16 bytes, so the width is rounded up to whole blocks.
  bc.Init(50, 5, 0, stack, sizeof stack);
  EXPECT_EQ(bc.SourceBytes, 16u);

  // A row through the converter and then the caller's function.
  ScanlineBuffer rgb;
  // The converter reverses the first and third byte of each 3-byte pixel and appends alpha 255,
  // and CopyScanline then copies the 8 converted bytes into dest unchanged.
  rgb.Init(3, 2, 2, stack, sizeof stack);
  const uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  std::copy(row, row + 6, rgb.SourceRow);
  uint8_t dest[8] = {};
  rgb.StoreRow(dest, nullptr, CopyScanline, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(dest, dest + 8), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST_F(ImageConvertTest, DownsampleOfWhiteLosesOneStepPerReduction) {
  uint8_t plane[16];
  std::fill(plane, plane + 16, 255);
  ImagePlane src{4, 4, 4, 16, plane};
  uint8_t half[4], quarter[1];
  ImagePlane h{2, 2, 2, 4, half}, q{1, 1, 1, 1, quarter};
  // Format 9 is the one-byte reduction (the numpy cases use it for one-byte planes). Four 255
  // samples reduce to 254 and then to 253, one step lower at each level.
  h.Downsample(src, 9);
  EXPECT_EQ(half[0], 254);
  q.Downsample(h, 9);
  EXPECT_EQ(quarter[0], 253);
  // Formats it does not reduce are left alone.
  quarter[0] = 7;
  q.Downsample(h, 3);
  EXPECT_EQ(quarter[0], 7);
}

TEST_F(ImageConvertTest, PixelAccessByFormat) {
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ImageData data;
  // One row of two 4-byte pixels; pixel 1 starts at byte 4 for 4-byte formats, at byte 3 for
  // 3-byte formats and at byte 1 for one-byte formats.
  data.Planes[0] = {2, 1, 8, 8, bytes};
  PixelAccess* access = PixelAccess::GetDefault();
  PixelCursor cursor{access, nullptr, &data};
  access->Begin(&cursor);
  access->SetRow(&cursor, 0);
  struct Case {
    ImageFormat format;
    uint32_t read;  // pixel 1
  };
  // The expected colours trace bytes 5 to 8 (formats 1, 2 and 0x3001), bytes 4 to 6 with alpha FF
  // (formats 3 and 4) and byte 2 as alpha over white (format 9). The Format_Converted flag reads
  // exactly as format 1 does.
  for (const Case& c : {Case{1, 0x08050607u}, {2, 0x08070605u}, {3, 0xFF040506u}, {4, 0xFF060504u}, {9, 0x02FFFFFFu},
                        {0x3001, 0x05060708u}, {1 | Format_Converted, 0x08050607u}}) {
    data.Format = c.format;
    uint32_t colour = 0x12345678u;
    EXPECT_EQ(*access->ReadPixel(&colour, &cursor, 1), c.read) << "format " << c.format;
    // Writing the colour back leaves the bytes as they were.
    uint8_t before[8];
    std::copy(bytes, bytes + 8, before);
    // The colour just read is written back to the same pixel, so the round trip must leave every
    // byte as it was.
    access->WritePixelFrom(&cursor, 1, &colour);
    EXPECT_TRUE(std::equal(bytes, bytes + 8, before)) << "format " << c.format;
  }
  data.Format = 50;
  uint32_t untouched = 0x12345678u;
  // For an unsupported format ReadPixel leaves the output colour untouched.
  access->ReadPixel(&untouched, &cursor, 0);
  EXPECT_EQ(untouched, 0x12345678u);
  // Resets the plane so data no longer points at the local byte array.
  data.Planes[0] = ImagePlane();
}

// Writes test cases in native byte order for the numpy model. Each record starts with a tag byte:
// 0 for a converter case and 1 for a reduction case.
class CaseWriter {
 public:
  explicit CaseWriter(const std::string& path) : out_(path, std::ios::binary) {}
  template <typename T>
  void Put(T v) {
    out_.write(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void Bytes(const std::vector<uint8_t>& b) { out_.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size())); }
  void Converter(const char* name, const std::vector<uint8_t>& src, uint32_t srcStride, uint32_t dstStride, ScanlineFunc f,
                 const Palette* palette) {
    // A stride of 1 counts one pixel per byte; otherwise trailing bytes short of a whole pixel are
    // dropped. The destination is sized from that pixel count.
    const uint64_t pixels = srcStride == 1 ? src.size() : src.size() / srcStride;
    std::vector<uint8_t> dst(size_t(pixels * dstStride));
    f(dst.data(), src.data(), src.size(), palette, nullptr);
    Put<uint8_t>(0);
    const std::string n = name;
    Put<uint16_t>(uint16_t(n.size()));
    out_.write(n.data(), std::streamsize(n.size()));
    Put<uint8_t>(palette ? 1 : 0);
    Put<uint8_t>(palette && palette->HasAlpha ? 1 : 0);
    // The palette is always written as 256 words, padded with zeros past ColorCount or when there
    // is no palette, so every record has the same layout before the byte arrays.
    for (uint32_t i = 0; i < 256; ++i) Put<uint32_t>(palette && i < palette->ColorCount ? palette->Colors()[i] : 0);
    Put<uint16_t>(palette ? palette->ColorCount : 0);
    Put<uint64_t>(src.size());
    Bytes(src);
    Put<uint64_t>(dst.size());
    Bytes(dst);
  }
  // Reduction records carry no byte counts: the model has to size src and dst from bpp and the
  // four dimensions. Four-byte planes reduce as format 1 and one-byte planes as format 9.
  void Downsample(uint32_t bpp, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, std::mt19937& rng) {
    std::vector<uint8_t> src(size_t(sw) * sh * bpp), dst(size_t(dw) * dh * bpp);
    for (uint8_t& b : src) b = uint8_t(rng());
    ImagePlane s{sw, sh, uint64_t(sw) * bpp, src.size(), src.data()};
    ImagePlane d{dw, dh, uint64_t(dw) * bpp, dst.size(), dst.data()};
    d.Downsample(s, bpp == 4 ? 1 : 9);
    Put<uint8_t>(1);
    for (uint32_t v : {bpp, sw, sh, dw, dh}) Put<uint32_t>(v);
    Bytes(src);
    Bytes(dst);
  }

 private:
  std::ofstream out_;
};

TEST_F(ImageConvertTest, ConvertersAndReductionAgainstANumpyModel) {
  // A fixed seed makes every run write the same cases, so any mismatch can be reproduced.
  std::mt19937 rng(20261214);
  const std::string path = ::testing::TempDir() + "image_convert_cases.bin";
  {
    CaseWriter w(path);
    auto random = [&](size_t n) {
      std::vector<uint8_t> v(n);
      for (uint8_t& b : v) b = uint8_t(rng());
      return v;
    };
    const size_t kPixels = 100000;
    struct Named {
      const char* name;
      ScanlineFunc f;
      uint32_t src, dst;
    };
    const Named rows[] = {
        {"SwapRB32", Scanline::SwapRB32, 4, 4},        {"DropAlpha32", Scanline::DropAlpha32, 4, 3},
        {"DropAlphaSwap32", Scanline::DropAlphaSwap32, 4, 3}, {"AlphaOf32", Scanline::AlphaOf32, 4, 1},
        {"ExpandSwap24", Scanline::ExpandSwap24, 3, 4}, {"Expand24", Scanline::Expand24, 3, 4},
        {"GreyOf24", Scanline::GreyOf24, 3, 1},        {"SwapRB24", Scanline::SwapRB24, 3, 3},
        {"WhiteWithAlpha", Scanline::WhiteWithAlpha, 1, 4}, {"GreyFromAlpha", Scanline::GreyFromAlpha, 1, 3},
    };
    for (const Named& r : rows) w.Converter(r.name, random(kPixels * r.src), r.src, r.dst, r.f, nullptr);
    // Every 16-bit word.
    std::vector<uint8_t> words(65536 * 2);
    // Writes all 65536 values low byte first, so the 16-bit converter is checked on every input.
    for (uint32_t v = 0; v < 65536; ++v) words[2 * v] = uint8_t(v), words[2 * v + 1] = uint8_t(v >> 8);
    w.Converter("X1R5G5B5ToRGBA", words, 2, 4, Scanline::X1R5G5B5ToRGBA, nullptr);
    // Palettes with and without alpha, of 256 and of fewer colours, and no palette at all.
    for (uint16_t count : {uint16_t(256), uint16_t(17)}) {
      for (bool alpha : {true, false}) {
        Palette* p = Palette::Create(count, alpha);
        ASSERT_NE(p, nullptr);
        for (uint16_t i = 0; i < count; ++i) p->Colors()[i] = uint32_t(rng());
        const Named pal[] = {{"PaletteToBGRA", Scanline::PaletteToBGRA, 1, 4}, {"PaletteToRGBA", Scanline::PaletteToRGBA, 1, 4},
                             {"PaletteToBGR", Scanline::PaletteToBGR, 1, 3},   {"PaletteToRGB", Scanline::PaletteToRGB, 1, 3},
                             {"PaletteToAlpha", Scanline::PaletteToAlpha, 1, 1}};
        for (const Named& r : pal) w.Converter(r.name, random(kPixels), 1, r.dst, r.f, p);
        p->Release();
      }
    }
    w.Converter("PaletteToRGBA", random(1000), 1, 4, Scanline::PaletteToRGBA, nullptr);
    // Reductions: square, odd, wide, tall, columns and rows, both pixel sizes.
    for (uint32_t bpp : {1u, 4u}) {
      for (auto [sw, sh] : {std::pair{64u, 64u}, {65u, 33u}, {7u, 5u}, {256u, 2u}, {2u, 256u}, {1u, 9u}, {9u, 1u}, {3u, 3u}}) {
        // Each side is halved with truncation, and a side of 1 stays 1. For example, 65 x 33
        // reduces to 32 x 16, and 1 x 9 to 1 x 4.
        w.Downsample(bpp, sw, sh, sw > 1 ? sw / 2 : 1, sh > 1 ? sh / 2 : 1, rng);
      }
      w.Downsample(bpp, 5, 5, 5, 5, rng);  // not a reduction: must stay inside the source
    }
  }
  // The model script reads the file back and compares every record byte for byte.
  Testing::CheckWithNumpyModel("convert_check.py", path);
}

}  // namespace
}  // namespace Calyxa::Render
