// Raw, texture and sub-images, image sources and the image matrices.

#include "uikit/render/image/image.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/image/texture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Calyxa::Render {
namespace {

using ImageTest = Calyxa::Testing::KitTest;
using Testing::MemoryTextureManager;

// Builds a 2x4 matrix from a 2x3 affine transform, with the third column left at zero, so that
// whole matrices can be compared with EXPECT_EQ.
Matrix2x4 M(float sx, float shx, float tx, float shy, float sy, float ty) { return Matrix2x4{{{sx, shx, 0, tx}, {shy, sy, 0, ty}}}; }

// A source of `levels` levels of RGBA whose pixel (x, y) of level n is (x, y, n, 255).
class PatternSource : public ImageSource {
 public:
  PatternSource(ImageSize size, uint32_t levels) : size_(size), levels_(levels) {}
  ImageFormat GetFormat() const override { return Format_R8G8B8A8; }
  ImageSize GetSize() const override { return size_; }
  uint32_t GetMipmapCount() const override { return levels_; }
  // Each level's rows are built in a local buffer and passed through the caller's scanline
  // function into the plane at y times its pitch; a level whose plane has no data fails the whole
  // decode.
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override {
    // Lets a test make CreateImage fail partway, after the source has been accepted.
    if (failDecode) return false;
    for (uint32_t n = 0; n < levels_; ++n) {
      ImagePlane plane;
      dest->GetPlane(n, 0, &plane);
      if (!plane.Data) return false;
      for (uint32_t y = 0; y < plane.Height; ++y) {
        uint8_t row[4 * 64];
        for (uint32_t x = 0; x < plane.Width; ++x) {
          row[4 * x] = uint8_t(x), row[4 * x + 1] = uint8_t(y), row[4 * x + 2] = uint8_t(n), row[4 * x + 3] = 255;
        }
        f(plane.Data + y * plane.Pitch, row, 4 * plane.Width, nullptr, arg);
      }
    }
    return true;
  }
  // Public so that the tests can toggle it between CreateImage calls.
  bool failDecode = false;

 private:
  ImageSize size_;
  uint32_t levels_;
};

TEST_F(ImageTest, RawImageCreation) {
  // Generated mipmaps together with three stored levels is refused, while the same request with
  // one level is accepted.
  EXPECT_EQ(RawImage::Create(1, 3, {4, 4}, ImageUse_GenMipmaps, nullptr, nullptr), nullptr);
  RawImage* one = RawImage::Create(1, 1, {4, 4}, ImageUse_GenMipmaps, nullptr, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetUse(), uint32_t(ImageUse_GenMipmaps));
  EXPECT_EQ(one->GetImageType(), uint32_t(ImageKind_Raw));
  one->Release();

  // Format 201 gives four one-byte-per-pixel planes: two at full size and two halved with rounding
  // down, so 5x3 gives 2x1.
  RawImage* yuv = RawImage::Create(201, 1, {5, 3}, 0, nullptr, nullptr);
  ASSERT_NE(yuv, nullptr);
  const ImageData& d = yuv->GetData();
  ASSERT_EQ(d.PlaneCount, 4u);
  const ImageSize expected[4] = {{5, 3}, {2, 1}, {2, 1}, {5, 3}};
  for (uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ((ImageSize{d.Planes[p].Width, d.Planes[p].Height}), expected[p]) << "entry " << p;
    EXPECT_NE(d.Planes[p].Data, nullptr);
    EXPECT_EQ(d.Planes[p].DataSize, uint64_t(expected[p].Width) * expected[p].Height);
  }
  EXPECT_EQ(yuv->GetSize(), (ImageSize{5, 3}));
  yuv->Release();

  // Sizes from files beyond the pixel budget are refused before anything is allocated.
  const size_t calls = sysAlloc.allocCalls;
  EXPECT_EQ(RawImage::Create(1, 1, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, nullptr, nullptr), nullptr);
  // 60000 x 60000 is 3.6e9 pixels, which still fits in 32 bits, so this refusal does not depend on
  // the product overflowing. A level count of 0 is refused as well.
  EXPECT_EQ(RawImage::Create(1, 1, {60000, 60000}, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(RawImage::Create(1, 0, {4, 4}, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(sysAlloc.allocCalls, calls);
  // Memory that cannot be had gives none and leaves nothing behind.
  sysAlloc.refuseLarge = true;
  EXPECT_EQ(RawImage::Create(1, 1, {1024, 1024}, 0, nullptr, nullptr), nullptr);
  sysAlloc.refuseLarge = false;
}

TEST_F(ImageTest, MatricesStoreTheirInverse) {
  RawImage* image = RawImage::Create(1, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  Matrix2x4 out;
  // With no matrix set, null is returned but out is still filled with the identity, and no inverse
  // is reported.
  EXPECT_EQ(image->GetMatrix(&out), nullptr);
  EXPECT_EQ(out, M(1, 0, 0, 0, 1, 0));
  EXPECT_FALSE(image->GetMatrixInverse(&out));

  // Setting a matrix stores its inverse: scales of 2 and 4 come back from GetMatrixInverse as 0.5
  // and 0.25.
  image->SetMatrix(M(2, 0, 0, 0, 4, 0), nullptr);
  EXPECT_EQ(image->GetMatrix(&out), &out);
  EXPECT_EQ(out, M(2, 0, 0, 0, 4, 0));
  ASSERT_TRUE(image->GetMatrixInverse(&out));
  EXPECT_EQ(out, M(0.5f, 0, 0, 0, 0.25f, 0));

  // A zero 2x2 part is treated as the identity, so only the translation is inverted: (3, 5)
  // becomes (-3, -5).
  image->SetMatrix(M(0, 0, 3, 0, 0, 5), nullptr);
  ASSERT_TRUE(image->GetMatrixInverse(&out));
  EXPECT_EQ(out, M(1, 0, -3, 0, 1, -5));

  // A general matrix comes back through its inverse.
  const Matrix2x4 m = M(2, 1, 10, -1, 3, -4);
  // GetMatrix inverts the stored inverse again, so float rounding is allowed for with a tolerance
  // of 1e-5.
  image->SetMatrix(m, nullptr);
  image->GetMatrix(&out);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out.M[r][c], m.M[r][c], 1e-5f);
  }
  // An inverse set directly is stored as given and read back exactly.
  image->SetMatrixInverse(M(1, 0, 7, 0, 1, 8), nullptr);
  ASSERT_TRUE(image->GetMatrixInverse(&out));
  EXPECT_EQ(out, M(1, 0, 7, 0, 1, 8));
  image->Release();
}

TEST_F(ImageTest, SubImagesReportTheFullSizeAndCombineMatrices) {
  RawImage* image = RawImage::Create(1, 1, {64, 64}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  // The sub-image holds a reference on its parent, taking the count to 2; releasing it at the end
  // brings the count back to 1.
  Image* sub = image->CreateSubImage({10, 20, 30, 40}, nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(image->GetRefCount(), 2);
  EXPECT_EQ(sub->GetImageType(), uint32_t(ImageKind_Sub));
  EXPECT_EQ(sub->GetSize(), (ImageSize{64, 64}));
  EXPECT_EQ(sub->GetRect(), (Rect{10, 20, 30, 40}));
  EXPECT_EQ(image->GetRect(), (Rect{0, 0, 64, 64}));
  ImageData view;
  // A sub-image cannot be mapped.
  EXPECT_FALSE(sub->Map(&view, 0, 1));
  Matrix2x4 out;
  EXPECT_FALSE(sub->GetMatrixInverse(&out));
  sub->SetMatrixInverse(M(1, 0, 5, 0, 1, 0), nullptr);
  ASSERT_TRUE(sub->GetMatrixInverse(&out));
  EXPECT_EQ(out, M(1, 0, 5, 0, 1, 0));
  // The parent's scale of 2 applies to the 2x2 part only, so the sub-image's translation of 5
  // comes through unscaled in the combined inverse.
  image->SetMatrixInverse(M(2, 0, 0, 0, 2, 0), nullptr);
  ASSERT_TRUE(sub->GetMatrixInverse(&out));
  EXPECT_EQ(out, M(2, 0, 5, 0, 2, 0)) << "the image's inverse first, then the sub-image's";
  sub->Release();
  EXPECT_EQ(image->GetRefCount(), 1);
  image->Release();
}

TEST_F(ImageTest, MappingLendsAViewOfTheLevels) {
  RawImage* image = RawImage::Create(1, 3, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  ImageData view;
  // Maps levels from 1 on, two of them. The view's first plane starts 64 bytes in, just past level
  // 0, which shows that the levels lie one after another in a single block.
  ASSERT_TRUE(image->Map(&view, 1, 2));
  EXPECT_TRUE(image->GetData().Flags & ImageData::Flag_Mapped);
  EXPECT_EQ(view.Planes[0].Data, image->GetData().Planes[0].Data + 64);
  EXPECT_EQ(view.Levels, 2u);
  EXPECT_TRUE(image->Unmap());
  EXPECT_FALSE(image->GetData().Flags & ImageData::Flag_Mapped);
  // The image was created without a texture manager, so there is nothing to queue the update on.
  EXPECT_FALSE(image->Update()) << "no update queue";
  ImageData copy;
  // The data handed out points into the image's own planes rather than at a separate buffer.
  ASSERT_TRUE(image->GetImageData(&copy));
  EXPECT_EQ(copy.Planes[0].Data, image->GetData().Planes[0].Data);
  image->Release();
}

TEST_F(ImageTest, DecodeConvertsPlanesAndLevels) {
  RawImage* rgb = RawImage::Create(Format_R8G8B8, 2, {3, 2}, 0, nullptr, nullptr);
  ASSERT_NE(rgb, nullptr);
  ImageData& d = rgb->GetData();
  // Level 0: 3 x 2 with a pitch of 12; level 1: 1 x 1 after it.
  for (uint64_t i = 0; i < d.Planes[0].DataSize; ++i) d.Planes[0].Data[i] = uint8_t(i);
  RawImage* rgba = RawImage::Create(Format_R8G8B8A8, 2, {3, 2}, 0, nullptr, nullptr);
  ASSERT_NE(rgba, nullptr);
  ImageData target;
  rgba->GetImageData(&target);
  ASSERT_TRUE(rgb->Decode(&target, GetScanlineConverter(1, 3), nullptr));
  const uint8_t* p = rgba->GetData().Planes[0].Data;
  // Each 3-byte source pixel gains a fourth byte of 255, so source bytes 0, 1, 2 become 0, 1, 2,
  // 255.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{0, 1, 2, 255, 3, 4, 5, 255}));
  EXPECT_EQ(std::vector<uint8_t>(p + 12, p + 16), (std::vector<uint8_t>{12, 13, 14, 255})) << "rows advance by the source pitch";
  EXPECT_EQ(std::vector<uint8_t>(p + 24, p + 28), (std::vector<uint8_t>{24, 25, 26, 255})) << "level 1";
  // target came from rgba's GetImageData, so it is cleared before rgba is released.
  target.Clear();
  rgba->Release();
  rgb->Release();
}

TEST_F(ImageTest, StorageVariantsAreCopiedWhole) {
  RawImage* stored = RawImage::Create(0x3001, 1, {2, 1}, 0, nullptr, nullptr);
  RawImage* copy = RawImage::Create(0x3001, 1, {2, 1}, 0, nullptr, nullptr);
  ASSERT_TRUE(stored && copy);
  for (int i = 0; i < 8; ++i) stored->GetData().Planes[0].Data[i] = uint8_t(i + 1);
  ImageData target;
  copy->GetImageData(&target);
  // A function that would scramble every row is not called.
  auto scramble = [](uint8_t* d, const uint8_t*, uint64_t n, const Palette*, void*) { std::memset(d, 0xEE, size_t(n)); };
  // For this format Decode copies the stored bytes unchanged and never calls the scanline
  // function, so all eight bytes match.
  ASSERT_TRUE(stored->Decode(&target, scramble, nullptr));
  EXPECT_EQ(std::memcmp(copy->GetData().Planes[0].Data, stored->GetData().Planes[0].Data, 8), 0);
  target.Clear();
  copy->Release();
  stored->Release();
}

TEST_F(ImageTest, SourcesMakeRawImagesOrTextureImages) {
  PatternSource source({4, 4}, 3);
  ImageCreateArgs args;
  args.Use = ImageUse_GenMipmaps;
  // GenMipmaps is asked for, but the source already supplies three levels.
  Image* image = source.CreateImage(args);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetImageType(), uint32_t(ImageKind_Raw));
  EXPECT_EQ(image->GetMipmapCount(), 3u);
  EXPECT_EQ(image->GetUse() & ImageUse_GenMipmaps, 0u) << "a source with levels needs none generated";
  const ImageData& data = static_cast<RawImage*>(image)->GetData();
  ImagePlane level2;
  data.GetPlane(2, 0, &level2);
  // Byte 2 of pixel (0, 0) is the level number n in PatternSource, so it reads 2 on level 2.
  EXPECT_EQ(level2.Data[2], 2) << "level 2 decoded into its place";
  image->Release();

  source.failDecode = true;
  EXPECT_EQ(source.CreateImage(args), nullptr);
  source.failDecode = false;

  // A manager that makes textures at once gets a texture image.
  auto* manager = new MemoryTextureManager;
  // Immediate support makes CreateImage upload a texture instead of keeping raw pixels, and it
  // also rules out decoding on demand.
  manager->support |= TextureManager::Support_Immediate;
  args.Manager = manager;
  args.Use = 0;
  EXPECT_FALSE(source.CanDecodeOnDemand(args));
  Image* textured = source.CreateImage(args);
  ASSERT_NE(textured, nullptr);
  EXPECT_EQ(textured->GetImageType(), uint32_t(ImageKind_Texture));
  EXPECT_TRUE(textured->GetUse() & ImageUse_Immediate);
  Texture* texture = textured->GetTexture(nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetRefCount(), 1) << "the image holds the only count";
  EXPECT_EQ(textured->GetMipmapCount(), 3u);
  // Losing the texture clears it even though this image has no way to decode again.
  textured->TextureLost(1);
  EXPECT_EQ(textured->GetTexture(nullptr), nullptr) << "a texture image always drops its texture";
  textured->Release();
  // Without immediate support a source without mapping needs may decode later.
  manager->support = 0;
  // With no immediate support and no mapping use, the source may defer its decode; asking for
  // MapRead needs pixels at once.
  EXPECT_TRUE(source.CanDecodeOnDemand(args));
  args.Use = ImageUse_MapRead;
  EXPECT_FALSE(source.CanDecodeOnDemand(args));
  manager->Release();
}

// An image that decodes when first needed: it has no pixels of its own, only a decode source.
class OnDemandImage : public Image {
 public:
  ImageFormat GetFormat() const override { return Format_R8G8B8A8; }
  ImageSize GetSize() const override { return {4, 2}; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return 0; }
  // Returning itself as the decode source marks this image as one whose texture is made from a
  // decode when first asked for.
  Image* GetDecodeSource() override { return this; }
};

// Drawing asks such an image for its texture: it is made once, for the manager asked, and
// none without a manager.
TEST_F(ImageTest, ImagesThatDecodeOnDemandMakeTheirTexture) {
  auto* image = new OnDemandImage;
  EXPECT_EQ(image->GetTexture(nullptr), nullptr);
  auto* manager = new MemoryTextureManager;
  Texture* texture = image->GetTexture(manager);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetImage(), image);
  // A second request returns the same texture, and the manager's count shows it was created only
  // once.
  EXPECT_EQ(image->GetTexture(manager), texture);
  EXPECT_EQ(manager->created, 1);
  Matrix2x4 uv;
  ASSERT_TRUE(image->GetUVGenMatrix(&uv, manager));
  // The UV matrix scales pixels by 1 / size: 1/4 for a width of 4 and 1/2 for a height of 2.
  EXPECT_EQ(uv, M(0.25f, 0, 0, 0, 0.5f, 0));
  image->Release();
  manager->Release();
}

TEST_F(ImageTest, UvMatricesMapPixelsIntoTheTexture) {
  auto* manager = new MemoryTextureManager;
  RawImage* image = RawImage::Create(1, 1, {64, 32}, 0, nullptr, manager);
  ASSERT_NE(image, nullptr);
  Matrix2x4 uv;
  // With no manager there is no texture, so false is returned and the identity is written.
  EXPECT_FALSE(image->GetUVGenMatrix(&uv, nullptr));
  EXPECT_EQ(uv, M(1, 0, 0, 0, 1, 0));
  ASSERT_TRUE(image->GetUVGenMatrix(&uv, manager));
  EXPECT_EQ(uv, M(1.0f / 64, 0, 0, 0, 1.0f / 32, 0));
  Image* sub = image->CreateSubImage({16, 8, 48, 24}, nullptr);
  ASSERT_TRUE(sub->GetUVGenMatrix(&uv, manager));
  // The rectangle's corner (16, 8) becomes offsets 16/64 = 0.25 and 8/32 = 0.25, while the scale
  // stays at the parent's 1/64 and 1/32.
  EXPECT_EQ(uv, M(1.0f / 64, 0, 0.25f, 0, 1.0f / 32, 0.25f));
  sub->GetUVNormMatrix(&uv, manager);
  // The rectangle spans 48 - 16 = 32 of 64 columns and 24 - 8 = 16 of 32 rows, which gives scales
  // of 0.5 each.
  EXPECT_EQ(uv, M(0.5f, 0, 0.25f, 0, 0.5f, 0.25f)) << "the rectangle scaled to 0..1";
  // With a manager, Update puts one entry on its update queue.
  EXPECT_TRUE(image->Update());
  EXPECT_EQ(manager->GetUpdateQueueSize(), 1u);
  sub->Release();
  image->Release();
  // The queue is drained before the manager is released.
  manager->ProcessQueues();
  manager->Release();
}

}  // namespace
}  // namespace Calyxa::Render
