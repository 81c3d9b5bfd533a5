// TGA, DDS and YIF files built byte by byte: the variants each reader accepts and refuses, the
// formats it gives, and the checks that keep sizes and indices from the file in bounds.

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/image/dds_image_file.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_image_headers.h"
#include "uikit/render/image/tga_image_file.h"
#include "uikit/render/image/yif_image_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Calyxa::Render {
namespace {

using ImageFileHeadersTest = Calyxa::Testing::KitTest;
using namespace Testing;


ImageSource* Source(ImageFileReader* reader, const std::vector<uint8_t>& bytes, ImageFormat target = 0) {
  File* file = BytesFile(bytes);
  ImageCreateArgs args;
  args.Format = target;
  ImageSource* source = reader->MatchFormat(file, nullptr, 0) ? reader->ReadImageSource(file, args) : nullptr;
  file->Release();
  return source;
}

// The source's image made at once (a use that maps it cannot wait); none when it fails.
RawImage* Decode(ImageSource* source) {
  ImageCreateArgs args;
  args.Use = ImageUse_MapRead;
  Image* image = source->CreateImage(args);
  EXPECT_TRUE(!image || image->GetImageType() == ImageKind_Raw);
  return static_cast<RawImage*>(image);
}

std::vector<uint8_t> Row(RawImage* image, uint32_t row, uint32_t level = 0) {
  ImagePlane plane;
  image->GetData().GetPlane(level, 0, &plane);
  const uint8_t* p = plane.Data + row * plane.Pitch;
  return std::vector<uint8_t>(p, p + GetRowBytes(image->GetFormat(), plane.Width));
}

TEST_F(ImageFileHeadersTest, TgaVariantsAndRefusals) {
  // Header fields that are not read refuse or do not match.
  struct Refused {
    const char* what;
    TgaHeader header;
  } refused[] = {
      {"run-length encoded", {.imageType = 10}},
      {"grey", {.imageType = 3}},
      {"colour map with true-colour type", {.mapType = 1, .imageType = 2, .entrySize = 24}},
      {"16-bit colour map entries", {.mapType = 1, .imageType = 1, .entrySize = 16, .depth = 8}},
      {"depth 15", {.depth = 15}},
      {"interleaving bits", {.descriptor = 0x40}},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Source(GetTgaReader(), BuildTga(r.header, std::vector<uint8_t>(64, 0))), nullptr);
  }
  // A file shorter than its pixels is not matched.
  EXPECT_EQ(Source(GetTgaReader(), BuildTga({.width = 2, .height = 2}, std::vector<uint8_t>(11, 0))), nullptr);

  // Colour-mapped with 24-bit entries: B8G8R8 with the palette applied; an index past the map
  // gives black. Entries are bytes (3i, 3i+1, 3i+2) as blue, green, red.
  const TgaHeader mapped{.mapType = 1, .imageType = 1, .entrySize = 24, .depth = 8, .descriptor = 0x20, .mapLength = 3, .width = 4, .height = 1, .idLength = 5};
  ImageSource* source = Source(GetTgaReader(), BuildTga(mapped, {0, 2, 1, 200}));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetFormat(), uint32_t(Format_B8G8R8));
  RawImage* image = Decode(source);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{0, 1, 2, 6, 7, 8, 3, 4, 5, 0, 0, 0}));
  image->Release();
  source->Release();

  // Asked for P8, the destination takes the palette.
  source = Source(GetTgaReader(), BuildTga(mapped, {0, 2, 1, 200}), Format_P8);
  ASSERT_NE(source, nullptr);
  image = Decode(source);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{0, 2, 1, 200}));
  ASSERT_NE(image->GetData().Pal, nullptr);
  EXPECT_EQ(image->GetData().Pal->ColorCount, 3);
  EXPECT_EQ(image->GetData().Pal->Colors()[2], 0xFF080706u);
  image->Release();
  source->Release();

  // 8-bit true colour carries no map: its values read as grey. Bottom-up rows.
  source = Source(GetTgaReader(), BuildTga({.depth = 8, .width = 2, .height = 2}, {1, 2, 3, 4}));
  ASSERT_NE(source, nullptr);
  image = Decode(source);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{3, 3, 3, 4, 4, 4}));
  EXPECT_EQ(Row(image, 1), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2}));
  image->Release();
  source->Release();
}

TEST_F(ImageFileHeadersTest, DdsVariantsAndRefusals) {
  struct Refused {
    const char* what;
    DdsHeader header;
  } refused[] = {
      {"DXT2", {.fourCC = "DXT2"}},
      {"DXT4", {.fourCC = "DXT4"}},
      {"unknown code", {.fourCC = "ATI2"}},
      {"pixel-format size 31", {.pfSize = 31}},
      {"header size 120", {.headerSize = 120}},
      {"no pixel format", {.flags = 0x0007}},
      {"DX10 other than BC7", {.fourCC = "DX10", .dx10 = true, .dxgiFormat = 71}},
      {"8-bit without alpha-only flag", {.pfFlags = 0x40, .bits = 8}},
      {"16-bit RGB", {.pfFlags = 0x40, .bits = 16}},
      {"more levels than the size has", {.flags = 0x21007, .height = 8, .width = 8, .mipCount = 5}},
      {"zero width", {.width = 0}},
      {"past the pixel budget", {.height = 65536, .width = 65536}},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Source(GetDdsReader(), BuildDds(r.header, std::vector<uint8_t>(256, 0))), nullptr);
  }

  // DX10 with BC7: the 20 extension bytes are skipped.
  std::vector<uint8_t> block(16);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(0xA0 + i);
  ImageSource* source = Source(GetDdsReader(), BuildDds({.fourCC = "DX10", .dx10 = true}, block));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetFormat(), uint32_t(Format_BC7));
  RawImage* image = Decode(source);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Row(image, 0), block);
  image->Release();
  source->Release();

  // 3 levels of a DXT1 image 6 wide: block rows are whole blocks (2 across), each level half
  // the rows of the one before; a payload one byte short fails.
  std::vector<uint8_t> payload(16 * 2 + 8 + 8);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
  const DdsHeader mips{.flags = 0x21007, .height = 8, .width = 6, .mipCount = 3};
  source = Source(GetDdsReader(), BuildDds(mips, payload));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetMipmapCount(), 3u);
  image = Decode(source);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Row(image, 1), std::vector<uint8_t>(payload.begin() + 16, payload.begin() + 32));
  EXPECT_EQ(Row(image, 0, 1), std::vector<uint8_t>(payload.begin() + 32, payload.begin() + 40));
  EXPECT_EQ(Row(image, 0, 2), std::vector<uint8_t>(payload.begin() + 40, payload.end()));
  image->Release();
  source->Release();
  payload.pop_back();
  source = Source(GetDdsReader(), BuildDds(mips, payload));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(Decode(source), nullptr);
  source->Release();

  // 32-bit pixels stored B, G, R, A with the matching masks give R, G, B, A bytes; without an
  // alpha mask the alpha is 255. 24-bit pixels the same way.
  const std::vector<uint8_t> bgra = {10, 20, 30, 40, 50, 60, 70, 80};
  for (bool alphaMask : {true, false}) {
    DdsHeader h{.height = 1, .width = 2, .pfFlags = alphaMask ? 0x41u : 0x40u, .bits = 32};
    uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    std::memcpy(h.masks, masks, sizeof(masks));
    source = Source(GetDdsReader(), BuildDds(h, bgra));
    ASSERT_NE(source, nullptr);
    image = Decode(source);
    ASSERT_NE(image, nullptr);
    const uint8_t a0 = alphaMask ? 40 : 255, a1 = alphaMask ? 80 : 255;
    EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{30, 20, 10, a0, 70, 60, 50, a1}));
    image->Release();
    source->Release();
  }
  DdsHeader rgb{.height = 1, .width = 2, .pfFlags = 0x40, .bits = 24};
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  std::memcpy(rgb.masks, masks, sizeof(masks));
  source = Source(GetDdsReader(), BuildDds(rgb, {1, 2, 3, 4, 5, 6}));
  ASSERT_NE(source, nullptr);
  image = Decode(source);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Row(image, 0), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  image->Release();
  source->Release();
}

TEST_F(ImageFileHeadersTest, YifHeadersAndPlanes) {
  // Refused headers.
  EXPECT_EQ(Source(GetYifReader(), BuildYif({.version = 16, .records = {{16, 64}}})), nullptr);
  EXPECT_EQ(Source(GetYifReader(), BuildYif({.format = 999, .records = {{16, 64}}})), nullptr);
  EXPECT_EQ(Source(GetYifReader(), BuildYif({.planes = 2, .records = {{16, 64}}})), nullptr);
  EXPECT_EQ(Source(GetYifReader(), BuildYif({.mips = 4, .records = {{16, 64}}})), nullptr);
  EXPECT_EQ(Source(GetYifReader(), BuildYif({.width = 70000, .records = {{16, 64}}})), nullptr);

  // Format 58 with 2 planes is 66; with 1 it stays 58. A mip byte of 0 is one level.
  ImageSource* source = Source(GetYifReader(), BuildYif({.format = 58, .mips = 0, .planes = 2, .records = {{2, 8}, {2, 8}}}));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetFormat(), uint32_t(Format_Packed4B_AlphaPlane));
  EXPECT_EQ(source->GetMipmapCount(), 1u);
  source->Release();
  source = Source(GetYifReader(), BuildYif({.format = 58, .records = {{2, 8}}}), Format_R8G8B8A8);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetFormat(), uint32_t(Format_Packed4B));
  source->Release();

  // Code 200, 8 x 8, 3 levels: Y pitch 8 and 64 + 16 + 4 bytes, U and V pitch 4 and 16 + 4 + 1.
  // The stored flag bits never reach the destination; a palette count of 0 removes its palette.
  source = Source(GetYifReader(), BuildYif({.format = 200, .hint = 7, .flags = 0x17, .mips = 3, .planes = 3, .width = 8, .height = 8,
                                            .records = {{8, 84}, {4, 21}, {4, 21}}}));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetHint(), 7u);
  RawImage* image = RawImage::Create(source->GetFormat(), 3, source->GetSize(), 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  Palette* old = Palette::Create(4, false);
  image->GetData().SetPalette(old);
  old->Release();
  const uint8_t flagsBefore = image->GetData().Flags;
  EXPECT_TRUE(source->Decode(&image->GetData(), CopyScanline, nullptr));
  EXPECT_EQ(image->GetData().Flags, flagsBefore);
  EXPECT_EQ(image->GetData().Pal, nullptr);
  EXPECT_EQ(image->GetData().Planes[0].Data[83], uint8_t(16 + 83));
  EXPECT_EQ(image->GetData().Planes[2].Data[20], uint8_t(48 + 20));
  image->Release();
  source->Release();

  // A palette replaces the destination's; pixel data that ends early fails.
  source = Source(GetYifReader(), BuildYif({.records = {{16, 64}}, .palette = {0x11223344, 0x55667788}, .paletteAlpha = true}));
  ASSERT_NE(source, nullptr);
  image = Decode(source);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->GetData().Pal, nullptr);
  EXPECT_EQ(image->GetData().Pal->ColorCount, 2);
  EXPECT_EQ(image->GetData().Pal->HasAlpha, 1);
  EXPECT_EQ(image->GetData().Pal->Colors()[1], 0x55667788u);
  image->Release();
  source->Release();
  std::vector<uint8_t> cut = BuildYif({.records = {{16, 64}}});
  cut.resize(cut.size() - 10);
  source = Source(GetYifReader(), cut);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(Decode(source), nullptr);
  source->Release();

  // A plane record that is not the destination's layout is refused.
  source = Source(GetYifReader(), BuildYif({.records = {{12, 64}}}));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(Decode(source), nullptr);
  source->Release();
}

}  // namespace
}  // namespace Calyxa::Render
