// JPEG image tags: with the movie's tables, with their own, and with an alpha plane, checked
// against Pillow's decode of the same streams and a numpy model of the alpha fix; with the
// lossless tags' decode of the same picture.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/image/image_test_support.h"
#include "uikit/render/image/test_image_writers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace Calyxa::Testing {
namespace {

// All cases share this size, so AddCase can check every decode against it.
constexpr uint32_t kW = 40, kH = 24;

// Straight RGBA with an alpha ramp across, colours varying across and down.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(size_t(kW) * kH * 4);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      uint8_t* q = &p[(size_t(y) * kW + x) * 4];
      // The blue channel wraps through `& 0xFF`. For example, x=39 and y=23 give 897, which
      // becomes 129.
      q[0] = uint8_t(40 + 5 * x), q[1] = uint8_t(250 - 9 * y), q[2] = uint8_t((x * y) & 0xFF);
      // Alpha runs from 0 at x=0 to 255 at x=39 (39*255/39).
      q[3] = uint8_t(x * 255 / (kW - 1));
    }
  }
  return p;
}

std::vector<uint8_t> Premultiplied(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out(rgba);
  for (size_t i = 0; i < out.size(); i += 4) {
    // The product is rounded to the nearest value. For example, colour 200 with alpha 128 gives
    // (25600+127)/255 = 100.
    for (int c = 0; c < 3; ++c) out[i + c] = uint8_t((rgba[i + c] * rgba[i + 3] + 127) / 255);
  }
  return out;
}

// An index of -1 writes a zero byte. This is how {-1,0,1,2} builds XRGB words with a zero pad,
// while {3,0,1,2} builds ARGB.
std::vector<uint8_t> Channels(const std::vector<uint8_t>& rgba, std::initializer_list<int> order) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    for (int c : order) out.push_back(c < 0 ? 0 : rgba[i + size_t(c)]);
  }
  return out;
}

SwfBytes ToBytes(const std::string& s) { return SwfBytes(s.begin(), s.end()); }

class JpegTagTest : public ImageLoaderTest {
 protected:
  void WriteFile(const std::string& name, const void* data, size_t size) {
    // Each file goes into the test's folder, where the model script reads it by name.
    std::ofstream(folder_.PathOf(name.c_str()), std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
  }
  // Decodes the id of the tags and records the case for the model.
  void AddCase(const char* kind, const std::string& name, const std::vector<SwfBytes>& tags, uint32_t id) {
    const DecodedImage img = LoadAndDecode(tags, id);
    ASSERT_TRUE(img.Ok) << name;
    ASSERT_EQ(img.Width, kW) << name;
    ASSERT_EQ(img.Height, kH) << name;
    WriteFile(name + ".out", img.Pixels.data(), img.Pixels.size());
    cases_ += std::string(kind) + " " + name + " " + std::to_string(kW) + " " + std::to_string(kH) + " " +
              std::to_string(img.Channels) + "\n";
  }
  std::string cases_;
};

TEST_F(JpegTagTest, DecodesLikePillowAndTheAlphaModel) {
  const std::vector<uint8_t> straight = Picture();
  const std::vector<uint8_t> pre = Premultiplied(straight);
  const std::vector<uint8_t> alpha = Channels(straight, {3});

  // This is a complete JPEG stream with its own tables, stored in tag 21 (DefineBitsJPEG2).
  const std::string jpeg = Render::Testing::WriteJpeg(Channels(straight, {0, 1, 2}), kW, kH, 3, false, 90);
  WriteFile("jpeg2.jpg", jpeg.data(), jpeg.size());
  AddCase("jpeg", "jpeg2", {SwfDefineBitsTag(21, 1, ToBytes(jpeg))}, 1);

  std::string tables;
  const std::string abbreviated = Render::Testing::WriteJpeg(Channels(straight, {0, 1, 2}), kW, kH, 3, false, 90, &tables);
  // The tables stream loses its last two bytes (its end-of-image marker) and the abbreviated
  // stream loses its first two (its start-of-image marker). Together they form one standalone JPEG
  // for the script to decode.
  const std::string joined = tables.substr(0, tables.size() - 2) + abbreviated.substr(2);
  WriteFile("tables.jpg", joined.data(), joined.size());
  // Tag 6 (DefineBits) holds only the abbreviated stream, so its decode depends on the JPEGTables
  // tag that comes before it.
  AddCase("jpeg", "tables", {SwfJpegTablesTag(ToBytes(tables)), SwfDefineBitsTag(6, 2, ToBytes(abbreviated))}, 2);

  // The alpha-plane tags store JPEG colours that were premultiplied from the straight picture. The
  // alpha plane holds the straight alpha, which the script models.
  const std::string preJpeg = Render::Testing::WriteJpeg(Channels(pre, {0, 1, 2}), kW, kH, 3, false, 90);
  for (const char* name : {"jpeg3", "jpeg4"}) {
    WriteFile(std::string(name) + ".jpg", preJpeg.data(), preJpeg.size());
    WriteFile(std::string(name) + ".alpha", alpha.data(), alpha.size());
  }
  AddCase("jpeg_alpha", "jpeg3", {SwfDefineBitsJpeg3Tag(3, ToBytes(preJpeg), SwfZlib(alpha))}, 3);
  AddCase("jpeg_alpha", "jpeg4", {SwfDefineBitsJpeg3Tag(4, ToBytes(preJpeg), SwfZlib(alpha), true)}, 4);

  const std::vector<uint8_t> rgb = Channels(straight, {0, 1, 2});
  WriteFile("lossless.src", rgb.data(), rgb.size());
  // Format 5 in a plain lossless tag stores XRGB words whose pad byte is 0. The expected output is
  // the source RGB exactly, hence the kind "exact".
  AddCase("exact", "lossless", {SwfDefineBitsLosslessTag(false, 5, 5, kW, kH, 0, SwfZlib(Channels(straight, {-1, 0, 1, 2})))}, 5);
  WriteFile("lossless2.src", pre.data(), pre.size());
  // The alpha lossless tag stores premultiplied ARGB, and the script is told to compare with
  // "straight".
  AddCase("straight", "lossless2", {SwfDefineBitsLosslessTag(true, 6, 5, kW, kH, 0, SwfZlib(Channels(pre, {3, 0, 1, 2})))}, 6);

  // The case list is written only after every case has passed its asserts.
  WriteFile("cases.txt", cases_.data(), cases_.size());
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/image/testdata/bitmap_model.py";
  const ChildResult r = RunChildProcess({Python3(), script, folder_.PathOf("")});
  // Either of these two exit codes skips the test instead of failing it.
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with Pillow and numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST_F(JpegTagTest, DefineBitsBeforeAnyTablesDecodesItsOwnStream) {
  // No JPEGTables tag comes first, so tag 6 must decode from the complete stream it carries.
  const std::string jpeg = Render::Testing::WriteJpeg(std::vector<uint8_t>(size_t(8) * 4 * 3, 200), 8, 4, 3, false);
  const DecodedImage img = LoadAndDecode({SwfDefineBitsTag(6, 9, ToBytes(jpeg))}, 9);
  ASSERT_TRUE(img.Ok);
  EXPECT_EQ(img.Width, 8u);
  // The tolerance of 2 allows for JPEG's lossy rounding of the flat value 200.
  EXPECT_NEAR(img.At(3, 2)[0], 200, 2);
}

TEST_F(JpegTagTest, AnAlphaOffsetPastTheDataFailsTheDecodeSafely) {
  const std::string jpeg = Render::Testing::WriteJpeg(std::vector<uint8_t>(size_t(8) * 4 * 3, 90), 8, 4, 3, false);
  const SwfBytes alpha = SwfZlib(SwfBytes(32, 255));
  // Both offsets reach the end of the tag's bytes or go past it. Clamping then leaves an empty
  // alpha plane, and the first alpha read returns nothing.
  for (int64_t offset : {int64_t(0x7FFFFFFF), int64_t(jpeg.size() + alpha.size())}) {
    const DecodedImage img = LoadAndDecode({SwfDefineBitsJpeg3Tag(3, ToBytes(jpeg), alpha, false, offset)}, 3);
    EXPECT_FALSE(img.Ok) << offset;
  }
  // A short alpha plane: the rows it covers, then failure.
  const DecodedImage shortPlane = LoadAndDecode({SwfDefineBitsJpeg3Tag(3, ToBytes(jpeg), SwfZlib(SwfBytes(12, 255)))}, 3);
  EXPECT_FALSE(shortPlane.Ok);
}

TEST_F(JpegTagTest, MissingSupportSkipsTheTagsWithTheirMessages) {
  const std::string jpeg = Render::Testing::WriteJpeg(std::vector<uint8_t>(size_t(4) * 4 * 3, 9), 4, 4, 3, false);
  struct Case {
    const char* what;
    bool registry, jpegReader, zlib;
    SwfBytes tag;
    const char* message;
  };
  // Each case removes exactly one piece of support and expects the loader to skip the tag with
  // that piece's message.
  const Case cases[] = {
      {"no registry, JPEG2", false, true, true, SwfDefineBitsTag(21, 1, ToBytes(jpeg)),
       "Image file handler registry is not installed - can't load jpeg image data"},
      {"no JPEG reader, DefineBits", true, false, true, SwfDefineBitsTag(6, 1, ToBytes(jpeg)),
       "Jpeg System is not installed - can't load jpeg image data"},
      {"no zlib, JPEG3", true, true, false, SwfDefineBitsJpeg3Tag(1, ToBytes(jpeg), SwfZlib(SwfBytes(16, 1))),
       "ZlibState is not set - can't load zipped image data"},
  };
  for (const Case& c : cases) {
    log_->messages.clear();
    // This registry is built with false, unlike the fixture's, and gets the JPEG reader only when
    // the case asks for it.
    auto* registry = new Render::ImageFileHandlerRegistry(false);
    if (c.jpegReader) registry->AddHandler(Render::GetJpegReaderHandler());
    loader_->SetState(State_ImageFileRegistry, c.registry ? registry : nullptr);
    loader_->SetState(State_ZlibSupport, c.zlib ? zlib_ : nullptr);
    registry->Release();
    Orl::MovieDefImpl* def = FromBytes(SwfMovieOf({c.tag}), Orl::LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def, nullptr) << c.what;
    // A skipped tag leaves no image resource at its id.
    EXPECT_EQ(ImageOf(def, 1), nullptr) << c.what;
    EXPECT_NE(Messages().find(c.message), std::string::npos) << c.what << ": " << Messages();
    def->Release();
  }
}

}  // namespace
}  // namespace Calyxa::Testing

namespace Calyxa::Testing {
namespace {

// haxe embeds a PNG in a DefineBitsJPEG2 tag of its own writing; its pixels are Pillow's.
TEST_F(JpegTagTest, APngThatHaxeEmbedsDecodesLikePillow) {
#if defined(VISTREL_HAXE_BITMAP_MOVIE) && defined(VISTREL_HAXE_BITMAP_PNG)
  std::ifstream in(VISTREL_HAXE_BITMAP_MOVIE, std::ios::binary);
  const SwfBytes movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(movie.empty());
  Orl::MovieDefImpl* def = FromBytes(movie, Orl::LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  DecodedImage img;
  // The scan stops at the first id from 1 to 15 whose image decodes.
  for (uint32_t id = 1; id < 16 && !img.Ok; ++id) {
    if (Orl::ImageResource* r = ImageOf(def, id)) img = DecodeImage(r->GetImage());
  }
  def->Release();
  ASSERT_TRUE(img.Ok) << Messages();
  ASSERT_EQ(img.Channels, 4u);
  std::ifstream png(VISTREL_HAXE_BITMAP_PNG, std::ios::binary);
  const std::string pngBytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
  WriteFile("haxe.png", pngBytes.data(), pngBytes.size());
  WriteFile("haxe.out", img.Pixels.data(), img.Pixels.size());
  // The case list is replaced rather than added to, so the script checks only this PNG.
  cases_ = "png haxe " + std::to_string(img.Width) + " " + std::to_string(img.Height) + " 4\n";
  WriteFile("cases.txt", cases_.data(), cases_.size());
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/image/testdata/bitmap_model.py";
  const ChildResult r = RunChildProcess({Python3(), script, folder_.PathOf("")});
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with Pillow and numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
#else
  GTEST_SKIP() << "haxe is not installed: the haxe bitmap movie was not built";
#endif
}

}  // namespace
}  // namespace Calyxa::Testing
