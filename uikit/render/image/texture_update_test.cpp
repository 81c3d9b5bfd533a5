// Texture::Update on a manager that keeps its textures in memory: which way the pixels go
// (mapping, upload, per-plane regions), rescaling, and a failed decode.

#include "uikit/render/image/texture.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/image_resampler.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_memory_textures.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Render {
namespace {

// Runs the base update; records what it hands the device.
class UpdatingTexture : public Testing::MemoryTexture {
 public:
  using MemoryTexture::MemoryTexture;
  // Calls the base version explicitly, so each test exercises Texture::Update itself.
  bool Update() override { return Texture::Update(); }
  // A zero planeSize width means the planes are the texture's own size. A test sets planeSize to
  // make the planes differ and so drive the rescale path.
  ImageSize GetSize() const override { return planeSize.Width ? planeSize : ImageSize{GetWidth(), GetHeight()}; }
  // With direct false, Update never takes the byte-for-byte path, so pixels go through decoding,
  // resampling or mapping.
  void GetUpdateFormats(bool, bool, ImageFormat format, uint32_t* filter, ImageFormat* updateFormat, bool* direct) const override {
    *filter = 0;
    *updateFormat = format;
    *direct = false;
  }
  bool UpdateRegions(const TextureUpdateDesc* descs, uint32_t count, uint32_t level) override {
    for (uint32_t i = 0; i < count; ++i) regions.push_back({descs[i].Plane, descs[i].Width, descs[i].Height, level});
    return true;
  }
  void UploadImageData(const ImageData& data) override {
    ++uploads;
    ImagePlane p;
    data.GetPlane(0, 0, &p);
    uploaded.clear();
    // Keeps only level 0 of plane 0, at Width * 4 bytes per row, dropping pitch padding so the
    // result compares against a tightly packed buffer.
    for (uint32_t y = 0; y < p.Height; ++y) uploaded.insert(uploaded.end(), p.Data + y * p.Pitch, p.Data + y * p.Pitch + p.Width * 4);
  }

  struct Region {
    uint32_t plane, width, height, level;
  };
  ImageSize planeSize;
  std::vector<Region> regions;
  std::vector<uint8_t> uploaded;
  int uploads = 0;
};

class UpdatingManager : public Testing::MemoryTextureManager {
 public:
  // Registers a three-plane format, so Make can find its entry for the per-plane test.
  UpdatingManager() { AddFormat(new Testing::MemoryFormat(Format_Y8U2V2)); }
  bool CanMapFormat(TextureFormatEntry*) const override { return canMap; }
  MappedTexture* MapTexture(Texture* texture, uint32_t first, uint32_t count) override {
    return mapFails ? nullptr : MemoryTextureManager::MapTexture(texture, first, count);
  }
  UpdatingTexture* Make(Image* image, ImageFormat format, const ImageSize& size) {
    // The texture has one mip level and use 0. It is initialised here directly instead of through
    // InitTexture.
    auto* t = new UpdatingTexture(GetLocks(), image, size, 1, 0, FindFormat(format));
    t->Initialize();
    return t;
  }
  bool canMap = true;
  bool mapFails = false;
};

// An image whose pixels cannot be had.
class UndecodableImage : public Image {
 public:
  ImageFormat GetFormat() const override { return Format_R8G8B8A8; }
  ImageSize GetSize() const override { return {4, 4}; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return 0; }
  bool Decode(ImageData*, ScanlineFunc, void*) const override { return false; }
};

class TextureUpdateTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    manager = new UpdatingManager;
  }
  void TearDown() override {
    manager->Release();
    KitTest::TearDown();
  }
  UpdatingManager* manager = nullptr;
};

// With mapping refused, Update hands each plane to UpdateRegions at level 0 and uploads nothing.
// The chroma planes of 8x6 come out at 4x3.
TEST_F(TextureUpdateTest, AFormatThatCannotBeMappedGoesRegionByRegionPerPlane) {
  manager->canMap = false;
  RawImage* image = RawImage::Create(Format_Y8U2V2, 1, {8, 6}, 0, nullptr, nullptr);
  ASSERT_TRUE(image);
  UpdatingTexture* t = manager->Make(image, Format_Y8U2V2, {8, 6});
  ASSERT_TRUE(t->Update());
  ASSERT_EQ(t->regions.size(), 3u);
  const uint32_t sizes[3][2] = {{8, 6}, {4, 3}, {4, 3}};
  for (uint32_t p = 0; p < 3; ++p) {
    EXPECT_EQ(t->regions[p].plane, p);
    EXPECT_EQ(t->regions[p].width, sizes[p][0]);
    EXPECT_EQ(t->regions[p].height, sizes[p][1]);
    EXPECT_EQ(t->regions[p].level, 0u);
  }
  EXPECT_EQ(t->uploads, 0);
  t->Release();
  image->Release();
}

// mapFails forces a temporary result. A raw image with Update_Rescale is resampled straight from
// its own pixels into a 7x9 image, uploaded once, and compared with the same resample done here
// (pitch 28 = 7 * 4).
TEST_F(TextureUpdateTest, ARawImageIsResampledToThePlaneSizeWithoutDecoding) {
  manager->mapFails = true;
  RawImage* image = RawImage::Create(Format_R8G8B8A8, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_TRUE(image);
  ImagePlane& src = image->GetData().Planes[0];
  // A varying byte pattern, so a wrong resample or a wrong row offset changes the result.
  for (uint32_t i = 0; i < src.Pitch * src.Height; ++i) src.Data[i] = uint8_t(i * 13);
  UpdatingTexture* t = manager->Make(image, Format_R8G8B8A8, {4, 4});
  t->planeSize = {7, 9};
  t->UpdateFlagBits |= Texture::Update_Rescale;
  ASSERT_TRUE(t->Update());
  ASSERT_EQ(t->uploads, 1);
  std::vector<uint8_t> expected(7 * 9 * 4);
  ImageResampler::Resample(expected.data(), 7, 9, 28, src.Data, 4, 4, int32_t(src.Pitch), ImageResampler::Kind_RGBA);
  EXPECT_EQ(t->uploaded, expected);
  t->Release();
  image->Release();
}

// The first Update decodes into mapped memory, since the format maps and the texture has one
// level; the failed decode unmaps without applying. With mapFails set, the second decodes into a
// temporary instead. Neither uploads.
TEST_F(TextureUpdateTest, FailuresReportFalseAndUploadNothing) {
  auto* undecodable = new UndecodableImage;
  UpdatingTexture* t = manager->Make(undecodable, Format_R8G8B8A8, {4, 4});
  EXPECT_FALSE(t->Update()) << "a failed decode is a failed update";
  manager->mapFails = true;
  EXPECT_FALSE(t->Update()) << "also through a temporary image";
  EXPECT_EQ(t->uploads, 0);
  t->Release();
  undecodable->Release();

  // Without an image, Update returns false before anything else is tried.
  UpdatingTexture* none = manager->Make(nullptr, Format_R8G8B8A8, {4, 4});
  EXPECT_FALSE(none->Update()) << "no image";
  none->Release();
}

}  // namespace
}  // namespace Calyxa::Render
