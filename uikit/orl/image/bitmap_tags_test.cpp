// Lossless bitmap tags and the premultiplied-alpha fix, checked against pixels worked out by
// hand from the tag layouts.

#include "uikit/orl/image/image_test_support.h"
#include "uikit/orl/image/premultiplied_rows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace Calyxa::Testing {
namespace {

using Orl::PremultipliedRows;

class PremultipliedRowsTest : public KitTest {};

// Straightens a whole image of RGBA rows through the window, as the decoders do.
std::vector<uint8_t> Straighten(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
  // The collected output holds w*4 bytes for each row returned. Finish yields at most one row, so
  // Push may lag the input by no more than one row if all h rows are to come out, and
  // EveryRowComesOutOnceInOrder checks that they do.
  PremultipliedRows rows;
  EXPECT_TRUE(rows.Init(w));
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < h; ++y) {
    // NextRow is filled before each Push. The size_t casts keep y * w * 4 from wrapping in 32
    // bits.
    std::memcpy(rows.NextRow(), rgba.data() + size_t(y) * w * 4, size_t(w) * 4);
    if (const uint8_t* done = rows.Push()) out.insert(out.end(), done, done + w * 4);
  }
  if (const uint8_t* done = rows.Finish()) out.insert(out.end(), done, done + w * 4);
  return out;
}

TEST_F(PremultipliedRowsTest, StraightensByAlphaAndBorrowsNeighbourColourBelow16) {
  struct Case {
    const char* what;
    std::array<uint8_t, 4> centre;
    std::array<uint8_t, 4> neighbour;  // the pixel to the centre's right; the rest transparent
    std::array<uint8_t, 4> expected;
  };
  // The last two cases show that a pixel with alpha below 16 takes its colour from the
  // alpha-weighted sums of its 3x3 neighbourhood, and that a transparent pixel keeps alpha 0 but
  // takes a neighbour's colour.
  const Case cases[] = {
      {"opaque stays", {255, 128, 0, 255}, {0, 0, 0, 0}, {255, 128, 0, 255}},
      {"half alpha doubles", {64, 32, 0, 128}, {0, 0, 0, 0}, {127, 63, 0, 128}},
      {"colour above alpha is clamped", {200, 10, 0, 100}, {0, 0, 0, 0}, {254, 25, 0, 100}},
      {"lone transparent keeps its colour", {9, 8, 7, 0}, {0, 0, 0, 0}, {9, 8, 7, 0}},
      {"transparent next to red turns red", {0, 0, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 0}},
      // 3x3 sums: colour (10 + 200, 0, 0), alpha 8 + 200 = 208: 210 * 256 / 208 = 258 -> 255.
      {"faint pixel takes the mean", {10, 0, 0, 8}, {200, 0, 0, 200}, {255, 0, 0, 8}},
      // colour 2 + 40, alpha 4 + 100: 42 * 256 / 104 = 103.
      {"faint pixel scaled", {2, 0, 0, 4}, {40, 0, 0, 100}, {103, 0, 0, 4}},
  };
  for (const Case& c : cases) {
    // A 3 x 3 image with the centre and its right-hand neighbour set.
    std::vector<uint8_t> img(3 * 3 * 4, 0);
    // Offset (1 * 3 + 1) * 4 = 16 is the centre pixel; (1 * 3 + 2) * 4 = 20 is its right-hand
    // neighbour.
    std::memcpy(&img[(1 * 3 + 1) * 4], c.centre.data(), 4);
    std::memcpy(&img[(1 * 3 + 2) * 4], c.neighbour.data(), 4);
    const std::vector<uint8_t> out = Straighten(img, 3, 3);
    ASSERT_EQ(out.size(), img.size()) << c.what;
    // Bytes 16 to 19 of the output are the centre pixel.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.begin() + 20), std::vector<uint8_t>(c.expected.begin(), c.expected.end()))
        << c.what;
  }
}

TEST_F(PremultipliedRowsTest, EveryRowComesOutOnceInOrder) {
  // One row, and windows whose first and last rows lack a neighbour above or below.
  for (uint32_t h : {1u, 2u, 3u, 5u}) {
    std::vector<uint8_t> img(size_t(2) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < 2; ++x) {
        uint8_t* p = &img[(y * 2 + x) * 4];
        // Red is 10 * y + x, so every pixel is distinct, and alpha 255 leaves it unchanged; the
        // output must therefore equal the input byte for byte.
        p[0] = uint8_t(10 * y + x), p[1] = 0, p[2] = 0, p[3] = 255;
      }
    }
    EXPECT_EQ(Straighten(img, 2, h), img) << h << " rows";
  }
}

// Pixel bodies of the lossless tags, compressed.
SwfBytes Rows(const std::vector<std::vector<uint8_t>>& parts) {
  SwfBytes raw;
  // Parts are joined in the order given, the colour table first and then the rows, and compressed
  // as one stream.
  for (const auto& p : parts) raw.insert(raw.end(), p.begin(), p.end());
  return SwfZlib(raw);
}

class LosslessTagTest : public ImageLoaderTest {};

TEST_F(LosslessTagTest, DecodesEachFormatWithItsRowPadding) {
  struct Case {
    const char* what;
    bool version2;
    uint8_t format;
    uint16_t width, height;
    uint8_t tableSize;
    SwfBytes body;
    uint32_t channels;
    std::vector<uint8_t> expected;
  };
  // The stored table size is the entry count minus one: 1 means two entries and 0 means one.
  const Case cases[] = {
      // 3 pixels of colour-mapped rows take 4 bytes; the fourth is padding.
      {"colour-mapped RGB, 3 px rows padded to 4", false, 3, 3, 2, 1,
       Rows({{10, 20, 30, 40, 50, 60}, {0, 1, 1, 0xEE}, {1, 0, 0, 0xEE}}), 3,
       {10, 20, 30, 40, 50, 60, 40, 50, 60, 40, 50, 60, 10, 20, 30, 10, 20, 30}},
      // 3 pixels of 15-bit rows take 6 bytes, padded to 8. 0x7FFF is (248, 248, 248).
      {"15-bit, 3 px rows padded to 8", false, 4, 3, 1, 0,
       Rows({{0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00, 0xEE, 0xEE}}), 3, {248, 248, 248, 248, 0, 0, 0, 0, 248}},
      {"15-bit in the alpha tag is opaque", true, 4, 1, 1, 0, Rows({{0xE0, 0x03, 0, 0}}), 4, {0, 248, 0, 255}},
      {"32-bit with a reserved byte", false, 5, 2, 1, 0, Rows({{0x11, 1, 2, 3, 0x22, 4, 5, 6}}), 3, {1, 2, 3, 4, 5, 6}},
      // Index 1 lies past a table of 1 entry: black.
      {"colour-mapped RGB, index past the table", false, 3, 2, 1, 0, Rows({{9, 8, 7}, {0, 1, 0, 0}}), 3,
       {9, 8, 7, 0, 0, 0}},
      // The alpha tag's table holds RGBA entries; index 2 lies past a table of 2, so it is
      // transparent, and being transparent it shows its green neighbour's colour.
      {"colour-mapped RGBA, index past the table", true, 3, 3, 1, 1,
       Rows({{255, 0, 0, 255, 0, 255, 0, 255}, {0, 1, 2, 0}}), 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 0}},
      // ARGB premultiplied: (128; 64, 32, 0) becomes (127, 63, 0).
      {"ARGB premultiplied to straight", true, 5, 2, 1, 0, Rows({{128, 64, 32, 0, 255, 1, 2, 3}}), 4,
       {127, 63, 0, 128, 1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    // Every case is stored as character 7 and decoded under that id.
    const DecodedImage img =
        LoadAndDecode({SwfDefineBitsLosslessTag(c.version2, 7, c.format, c.width, c.height, c.tableSize, c.body)}, 7);
    ASSERT_TRUE(img.Ok) << c.what;
    EXPECT_EQ(img.Channels, c.channels) << c.what;
    EXPECT_EQ(img.Pixels, c.expected) << c.what;
  }
}

TEST_F(LosslessTagTest, TableSize255HoldsAll256Entries) {
  std::vector<uint8_t> table;
  for (int i = 0; i < 256; ++i) table.insert(table.end(), {uint8_t(i), uint8_t(255 - i), 7});
  // A stored size of 255 means 256 entries; the single pixel's index 255 picks (255, 0, 7), and
  // its row is padded to 4 bytes.
  const DecodedImage img = LoadAndDecode({SwfDefineBitsLosslessTag(false, 3, 3, 1, 1, 255, Rows({table, {255, 0, 0, 0}}))}, 3);
  ASSERT_TRUE(img.Ok);
  EXPECT_EQ(img.Pixels, (std::vector<uint8_t>{255, 0, 7}));
}

TEST_F(LosslessTagTest, RefusedTagsRegisterNothing) {
  struct Case {
    const char* what;
    SwfBytes tag;
  };
  // Format 6, a declared 65535 x 65535 size, zero width and an empty body are each refused, yet
  // the movie itself still loads.
  const Case cases[] = {
      {"unknown format", SwfDefineBitsLosslessTag(true, 5, 6, 1, 1, 0, Rows({{0, 0, 0, 0}}))},
      {"65535 x 65535 declared", SwfDefineBitsLosslessTag(true, 5, 5, 65535, 65535, 0, Rows({{0, 0, 0, 0}}))},
      {"zero width", SwfDefineBitsLosslessTag(true, 5, 5, 0, 4, 0, Rows({{0, 0, 0, 0}}))},
      {"no body", SwfDefineBitsLosslessTag(true, 5, 5, 2, 2, 0, {})},
  };
  for (const Case& c : cases) {
    Orl::MovieDefImpl* def = FromBytes(SwfMovieOf({c.tag}), Orl::LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def, nullptr) << c.what;
    EXPECT_EQ(ImageOf(def, 5), nullptr) << c.what;
    def->Release();
  }
}

TEST_F(LosslessTagTest, ShortRowsFailTheDecodeAndKeepEarlierRows) {
  // Two rows declared, one stored.
  const DecodedImage img = LoadAndDecode({SwfDefineBitsLosslessTag(false, 4, 5, 1, 2, 0, Rows({{0, 9, 8, 7}}))}, 4);
  EXPECT_FALSE(img.Ok);
  // Both rows are still allocated: 2 rows of 3 channels.
  ASSERT_EQ(img.Pixels.size(), 6u);
  EXPECT_EQ(std::vector<uint8_t>(img.Pixels.begin(), img.Pixels.begin() + 3), (std::vector<uint8_t>{9, 8, 7}));
}

TEST_F(LosslessTagTest, WithoutZlibSupportTheTagIsSkippedWithItsMessage) {
  // Clearing the zlib state leaves the compressed body unreadable, so the tag is skipped and an
  // error message is logged.
  loader_->SetState(State_ZlibSupport, nullptr);
  Orl::MovieDefImpl* def = FromBytes(SwfMovieOf({SwfDefineBitsLosslessTag(false, 4, 5, 1, 1, 0, Rows({{0, 9, 8, 7}}))}),
                                     Orl::LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(ImageOf(def, 4), nullptr);
  EXPECT_NE(Messages().find("Error: OrlZlibState is not set - can't load zipped image data\n"), std::string::npos);
  def->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
