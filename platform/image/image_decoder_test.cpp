// Decoding images from memory: the layout chosen for each kind of file, damaged and oversized
// files, and resampling.
#include "platform/image/image_decoder.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Encodes pixels as an 8-bit PNG in memory: the encoder hands its output in pieces to the
// callback, which appends them to out. The row stride is width x channels, so the rows are packed.
std::vector<uint8_t> ImageTestPng(int width, int height, int channels, const void* pixels) {
  std::vector<uint8_t> out;
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  stbi_write_png_to_func(append, &out, width, height, channels, pixels, width * channels);
  return out;
}

// A 16-bit grey PNG, written by hand (the encoder writes 8-bit files only): one row of
// big-endian samples after each row's filter byte, in one zlib stream.
std::vector<uint8_t> ImageTestGrey16Png(int width, int height, uint16_t value) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    // Filter type 0 (none) before each row, so the samples are stored as they are.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      raw.push_back(uint8_t(value >> 8));
      raw.push_back(uint8_t(value));
    }
  }
  // compressBound gives the worst-case output size; length is then shrunk to what compress2
  // actually wrote.
  uLongf length = compressBound(raw.size());
  std::vector<uint8_t> idat(length);
  compress2(idat.data(), &length, raw.data(), raw.size(), 6);
  idat.resize(length);
  auto put32 = [](std::vector<uint8_t>& v, uint32_t n) {
    for (int i = 3; i >= 0; --i) v.push_back(uint8_t(n >> (i * 8)));
  };
  auto chunk = [&](std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    // The CRC-32 that PNG requires over each chunk's type and data. 0u - (crc & 1u) is all ones
    // when the low bit is set, so the polynomial is XORed in only for odd values.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : body) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(png, crc ^ 0xFFFFFFFFu);
  };
  // The fixed eight-byte PNG signature that starts every file.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, uint32_t(width));
  put32(header, uint32_t(height));
  // Bit depth 16 and colour type 0 (greyscale), followed by the default compression, filter and no
  // interlace.
  header.insert(header.end(), {16, 0, 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", idat);
  // An empty IEND chunk ends the file.
  chunk(png, "IEND", {});
  return png;
}

TEST(ImageDecoderTest, LayoutFollowsTheFile) {
  const uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  const uint8_t grey[2 * 2] = {0, 64, 128, 255};
  struct Case {
    std::vector<uint8_t> file;
    int32_t channels;
    DecodedPixelType type;
  } const cases[] = {
      {ImageTestPng(2, 2, 3, rgb), 4, DecodedPixelType::kUnorm8},  // RGB comes out RGBA
      {ImageTestPng(2, 2, 1, grey), 1, DecodedPixelType::kUnorm8},
      {ImageTestGrey16Png(3, 2, 0x1234), 1, DecodedPixelType::kUnorm16},
  };
  for (const Case& c : cases) {
    DecodedImage image;
    ASSERT_EQ(DecodeImage(c.file.data(), c.file.size(), &image), ImageDecodeResult::kOk);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.type, c.type);
    // bytes must equal the packed size of whatever layout was chosen.
    EXPECT_EQ(image.bytes, uint64_t(image.width) * image.height * DecodedBytesPerPixel(image));
    FreeDecodedImage(&image);
  }
  DecodedImage image;
  std::vector<uint8_t> file = ImageTestPng(2, 2, 3, rgb);
  ASSERT_EQ(DecodeImage(file.data(), file.size(), &image), ImageDecodeResult::kOk);
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels);
  // Bytes 12 to 15 are the fourth pixel in RGBA. Its RGB of 10, 20, 30 is kept, and the missing
  // alpha is filled as 255.
  EXPECT_EQ(std::vector<uint8_t>(p + 12, p + 16), (std::vector<uint8_t>{10, 20, 30, 255}));
  FreeDecodedImage(&image);
  std::vector<uint8_t> deep = ImageTestGrey16Png(3, 2, 0x1234);
  ASSERT_EQ(DecodeImage(deep.data(), deep.size(), &image), ImageDecodeResult::kOk);
  // Index 5 is the last of the 3 x 2 samples, so every row decoded in full and in native byte
  // order.
  EXPECT_EQ(static_cast<const uint16_t*>(image.pixels)[5], 0x1234);
  FreeDecodedImage(&image);
}

TEST(ImageDecoderTest, RefusesDamagedAndOversizedFiles) {
  // An all-zero 4 x 4 RGB image, used only for its valid header and body.
  const uint8_t rgb[4 * 4 * 3] = {};
  std::vector<uint8_t> file = ImageTestPng(4, 4, 3, rgb);
  DecodedImage image;
  // Cut inside the pixel data: the header reads, the body does not.
  EXPECT_EQ(DecodeImage(file.data(), file.size() - 20, &image), ImageDecodeResult::kNotAnImage);
  EXPECT_EQ(image.pixels, nullptr);
  const char text[] = "not an image at all";
  EXPECT_EQ(DecodeImage(text, sizeof text, &image), ImageDecodeResult::kNotAnImage);
  EXPECT_EQ(DecodeImage(nullptr, 10, &image), ImageDecodeResult::kNotAnImage);
  // A header claiming 17000 x 17000 RGB pixels (1.16 GB as RGBA) is refused from the header,
  // before any pixel memory is asked for.
  std::vector<uint8_t> huge = file;
  const uint8_t side[4] = {0, 0, 0x42, 0x68};
  // In a PNG, the IHDR width and height sit at byte offsets 16 and 20, right after the signature
  // and the chunk's length and type.
  std::memcpy(&huge[16], side, 4);
  std::memcpy(&huge[20], side, 4);
  DecodedImage layout;
  EXPECT_EQ(ReadImageLayout(huge.data(), huge.size(), &layout), ImageDecodeResult::kTooLarge);
  // The size is reported even though the image is refused.
  EXPECT_EQ(layout.bytes, uint64_t(17000) * 17000 * 4);
  // DecodeImage gives the same answer, because it runs the header check before decoding anything.
  EXPECT_EQ(DecodeImage(huge.data(), huge.size(), &image), ImageDecodeResult::kTooLarge);
}

TEST(ImageDecoderTest, ResizesKeepingTheLayout) {
  std::vector<uint8_t> red(8 * 4 * 4);
  // Every pixel is red 200, green 0, blue 0 and alpha 255.
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 200, red[i + 3] = 255;
  DecodedImage source;
  source.width = 8;
  source.height = 4;
  source.channels = 4;
  source.pixels = red.data();
  // type keeps its default of kUnorm8, so the 8-bit resampler path is used.
  source.bytes = red.size();
  DecodedImage half;
  ASSERT_EQ(ResizeDecodedImage(source, 4, 2, &half), ImageDecodeResult::kOk);
  EXPECT_EQ(half.width, 4);
  EXPECT_EQ(half.height, 2);
  // 4 x 2 pixels of 4 one-byte channels.
  EXPECT_EQ(half.bytes, 4u * 2 * 4);
  // A flat colour stays that colour.
  const uint8_t* p = static_cast<const uint8_t*>(half.pixels);
  // Within 1 to allow for rounding in the filter.
  EXPECT_NEAR(p[0], 200, 1);
  EXPECT_EQ(p[1], 0);
  FreeDecodedImage(&half);
  // A zero width is refused before anything is allocated.
  EXPECT_EQ(ResizeDecodedImage(source, 0, 2, &half), ImageDecodeResult::kNotAnImage);
}

}  // namespace
