#pragma once
// A gradient drawn as an image: a 256 x 1 colour ramp for linear gradients, an n x n radial
// pattern for radial and focal ones. Its texture is made like any image's. The cache that owns
// it (the fill manager) is told when it goes.

#include "uikit/render/image/image.h"

#include <cstdint>

namespace Calyxa::Render {

class GradientData;
class GradientImage;
struct GradientRecord;

class GradientImageCache {
 public:
  virtual ~GradientImageCache() = default;
  virtual void OnGradientImageDestroyed(GradientImage* image) = 0;
};

// The 256 0xAARRGGBB entries of a ramp, interpolated in linear light when power is not 1 (2.17
// for gradients with the linear-RGB flag).
void BuildRamp(const GradientRecord* records, uint32_t count, double power, uint32_t out[256]);
// The side of a radial gradient's image: 16 to 256, larger for steeper colour changes.
uint32_t RadialSize(const GradientData& gradient);

class GradientImage : public Image {
 public:
  // Counts the gradient (which may be none) up; `cache` may be none.
  GradientImage(GradientImageCache* cache, GradientData* gradient, float morphRatio);

  uint32_t GetImageType() const override { return ImageKind_Gradient; }
  ImageFormat GetFormat() const override { return Format_R8G8B8A8; }
  ImageSize GetSize() const override { return {width_, height_}; }
  uint32_t GetMipmapCount() const override { return 1; }
  // Writes the pixels (bytes R, G, B, A) row by row through f.
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  uint32_t GetUse() const override { return 0; }
  Texture* GetTexture(TextureManager* manager) override;

  GradientData* GetGradient() const { return gradient_; }
  float GetMorphRatio() const { return morphRatio_; }
  // The cache's key word for the image, kept so that the cache finds it again on destruction.
  uint32_t GetCacheHash() const { return cacheHash_; }
  void SetCacheHash(uint32_t hash) { cacheHash_ = hash; }
  // The cache goes first: the image then tells nobody.
  void DetachCache() { cache_ = nullptr; }

 protected:
  ~GradientImage() override;

 private:
  GradientImageCache* cache_;
  GradientData* gradient_;
  uint32_t width_ = 1;
  uint32_t height_ = 1;
  float morphRatio_;
  uint32_t cacheHash_ = 0;
};

}  // namespace Calyxa::Render
