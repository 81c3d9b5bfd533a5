#pragma once
// The image kinds that hold their pixels or a texture: RawImage owns its pixels in memory (one
// entry per plane, each with all mip levels); TextureImage exists only as a texture; SubImage is
// a rectangle of another image.

#include "uikit/render/image/image.h"

namespace Calyxa::Render {

class RawImage : public Image {
 public:
  // Pixels are not cleared. None when the use asks for generated mip levels with more than one
  // level, when the size passes the pixel budget, or when memory is short.
  static RawImage* Create(ImageFormat format, uint32_t levels, const ImageSize& size, uint32_t use, MemoryHeap* heap,
                          UpdateQueue* queue);

  uint32_t GetImageType() const override { return ImageKind_Raw; }
  ImageFormat GetFormat() const override { return data_.Format; }
  ImageSize GetSize() const override { return {data_.Planes[0].Width, data_.Planes[0].Height}; }
  uint32_t GetMipmapCount() const override { return data_.Levels; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  uint32_t GetUse() const override { return data_.Use; }
  bool Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) override;
  bool Unmap() override;
  Texture* GetTexture(TextureManager* manager) override;

  // A copy of the data: the same pixels, its own palette count and entry array.
  bool GetImageData(ImageData* out) const;
  const ImageData& GetData() const { return data_; }
  ImageData& GetData() { return data_; }
  // Frees the pixel memory (a texture took it over); the entries then describe no pixels.
  void FreePixels();

 protected:
  explicit RawImage(UpdateQueue* queue) : Image(queue) {}
  ~RawImage() override;

 private:
  ImageData data_;
};

class TextureImage : public Image {
 public:
  // Takes a count of the texture.
  TextureImage(ImageFormat format, const ImageSize& size, uint32_t use, Texture* texture, UpdateQueue* queue);

  uint32_t GetImageType() const override { return ImageKind_Texture; }
  ImageFormat GetFormat() const override { return format_; }
  ImageSize GetSize() const override { return size_; }
  uint32_t GetMipmapCount() const override;
  uint32_t GetUse() const override { return use_; }
  bool Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) override;
  bool Unmap() override;
  Texture* GetTexture(TextureManager* manager) override;
  void TextureLost(uint32_t keep) override;

 private:
  ImageFormat format_;
  ImageSize size_;
  uint32_t use_;
};

class SubImage : public Image {
 public:
  // Takes a count of the image.
  SubImage(Image* image, const Rect& rect);

  uint32_t GetImageType() const override { return ImageKind_Sub; }
  ImageFormat GetFormat() const override { return image_->GetFormat(); }
  // The underlying image's size, not the rectangle's.
  ImageSize GetSize() const override { return image_->GetSize(); }
  Rect GetRect() const override { return rect_; }
  uint32_t GetMipmapCount() const override { return image_->GetMipmapCount(); }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override { return image_->Decode(dest, f, arg); }
  uint32_t GetUse() const override { return image_->GetUse(); }
  bool GetMatrixInverse(Matrix2x4* out) const override;
  bool Map(ImageData*, uint32_t, uint32_t) override { return false; }
  bool Unmap() override { return false; }
  Texture* GetTexture(TextureManager* manager) override { return image_->GetTexture(manager); }
  void TextureLost(uint32_t keep) override { image_->TextureLost(keep); }
  Image* GetImage() const { return image_; }

 protected:
  ~SubImage() override;

 private:
  Image* image_;
  Rect rect_;
};

// The most pixels one image may hold: a size from a file beyond it is refused before anything is
// allocated (2^28 pixels, a 1 GiB RGBA level).
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 28;
// The largest side.
constexpr uint32_t kMaxImageSide = 1u << 16;

}  // namespace Calyxa::Render
