#pragma once
// An image that shows another one and can be pointed at a different one later, so that every
// fill and glyph holding it shows the new image without being rebuilt. Each image operation goes
// to the wrapped image; the proxy has no texture of its own.

#include "uikit/render/image/image.h"

namespace Calyxa::Orl {

class ProxyImage : public Render::Image {
 public:
  // Keeps a reference to the image, which may be null.
  explicit ProxyImage(Render::Image* target);

  Render::Image* GetWrappedImage() const { return target_; }
  // The new image gains a reference, the old one loses one.
  void SetTarget(Render::Image* image);

  uint32_t GetImageType() const override;
  Render::ImageFormat GetFormat() const override;
  Render::ImageSize GetSize() const override;
  Render::Rect GetRect() const override;
  uint32_t GetMipmapCount() const override;
  bool Decode(Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const override;
  Render::Image* CreateSubImage(const Render::Rect& rect, MemoryHeap* heap) override;
  uint32_t GetUse() const override;
  void SetMatrix(const Render::Matrix2x4& m, MemoryHeap* heap) override;
  const Render::Matrix2x4* GetMatrix(Render::Matrix2x4* out) const override;
  void SetMatrixInverse(const Render::Matrix2x4& m, MemoryHeap* heap) override;
  bool GetMatrixInverse(Render::Matrix2x4* out) const override;
  bool Map(Render::ImageData* out, uint32_t firstLevel, uint32_t levelCount) override;
  bool Unmap() override;
  bool QueueUpdate(Render::UpdateObject* update) override;
  bool Update() override;
  Render::Texture* GetTexture(Render::TextureManager* manager) override;
  bool GetUVGenMatrix(Render::Matrix2x4* out, Render::TextureManager* manager) override;
  void GetUVNormMatrix(Render::Matrix2x4* out, Render::TextureManager* manager) override;
  void TextureLost(uint32_t keep) override;
  Render::Image* GetDecodeSource() override;

 protected:
  ~ProxyImage() override;

 private:
  Render::Image* target_;
};

}  // namespace Calyxa::Orl
