#pragma once
// Render images: what a bitmap fill, a bitmap character or a glyph texture shows. An image knows
// its format, size and mip count, may lend its pixels (Decode, Map), carries an optional matrix
// and holds at most one texture of a texture manager. An ImageSource is a picture not decoded
// yet (a file a reader has opened) that decodes into ImageData and makes an Image on request.
//
// Kinds (GetImageType): 0 a source, 1 the base and images that decode stored file bytes, 2 raw,
// 3 gradient, 4 texture, 5 sub-image, 6 drawable. Kind 2 means the pixels can be read straight
// from the image's data.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/image/image_format.h"

#include <cstdint>

namespace Calyxa::Render {

class Image;
class Texture;
class TextureManager;
class UpdateObject;
class UpdateQueue;

struct Rect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Rect& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

// Image use flags; images and textures keep the low 16 bits.
enum ImageUse : uint32_t {
  ImageUse_Bit0 = 0x0001,        // gradient images' textures
  ImageUse_GenMipmaps = 0x0002,  // the texture builds levels 1... from level 0
  ImageUse_Bit4 = 0x0010,        // the texture may be mapped (also compressed formats)
  ImageUse_Bit5 = 0x0020,        // CPU-writable texture, with ImageUse_Immediate
  ImageUse_MapRead = 0x0040,
  ImageUse_MapWrite = 0x0080,
  ImageUse_Immediate = 0x0100,   // the manager makes textures of the format at once
  ImageUse_Bit10 = 0x0400,       // also a render target
  ImageUse_MapMask = 0x00C0,
};

enum ImageKind : uint32_t {
  ImageKind_Source = 0,
  ImageKind_Base = 1,
  ImageKind_Raw = 2,
  ImageKind_Gradient = 3,
  ImageKind_Texture = 4,
  ImageKind_Sub = 5,
  ImageKind_Drawable = 6,
};

struct ImageCreateArgs {
  uint32_t Use = 0;
  MemoryHeap* Heap = nullptr;            // none: the global heap
  TextureManager* Manager = nullptr;
  UpdateQueue* Queue = nullptr;
  ImageFormat Format = 0;                // 0: the source's own format
};

// What images and sources share.
class ImageBase : public RefCountBase {
 public:
  virtual uint32_t GetImageType() const { return ImageKind_Base; }
  virtual ImageFormat GetFormat() const = 0;
  virtual ImageSize GetSize() const = 0;
  virtual Rect GetRect() const;
  virtual uint32_t GetMipmapCount() const = 0;
  // Writes the pixels into dest's planes through f; false when it cannot.
  virtual bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const;
  // This object as an image, or none for a source.
  virtual Image* GetAsImage() = 0;
};

class Image : public ImageBase {
 public:
  Image* GetAsImage() override { return this; }
  // A new sub-image over `rect` from the heap (the global heap when none), or none.
  virtual Image* CreateSubImage(const Rect& rect, MemoryHeap* heap);
  virtual uint32_t GetUse() const = 0;
  // Stores the inverse of m.
  virtual void SetMatrix(const Matrix2x4& m, MemoryHeap* heap);
  // The matrix and `out`, or the identity and none.
  virtual const Matrix2x4* GetMatrix(Matrix2x4* out) const;
  virtual void SetMatrixInverse(const Matrix2x4& m, MemoryHeap* heap);
  virtual bool GetMatrixInverse(Matrix2x4* out) const;
  virtual bool Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount);
  virtual bool Unmap() { return false; }
  virtual bool QueueUpdate(UpdateObject* update);
  // Queues this image for upload to its texture on the render thread; false without a queue.
  virtual bool Update();
  // The image's texture for `manager`, made when needed; none without a manager. An image that
  // decodes on demand (it has a decode source) makes its texture from its pixels.
  virtual Texture* GetTexture(TextureManager* manager);
  // Image pixel coordinates to texture coordinates; false (identity) without a texture.
  virtual bool GetUVGenMatrix(Matrix2x4* out, TextureManager* manager);
  // The same for coordinates normalised to the image rectangle.
  virtual void GetUVNormMatrix(Matrix2x4* out, TextureManager* manager);
  // With keep 0 the image drops its texture; otherwise it keeps it.
  virtual void TextureLost(uint32_t keep);
  virtual Image* GetDecodeSource() { return nullptr; }

  UpdateQueue* GetUpdateQueue() const { return updateQueue_; }
  // The current texture, without making one.
  Texture* PeekTexture() const;

 protected:
  explicit Image(UpdateQueue* queue = nullptr) : updateQueue_(queue) {}
  ~Image() override;
  // Takes the texture out (atomically), tells it the image is gone and releases it.
  void DropTexture();
  // Stores a texture whose creation count the image takes over.
  void SetTexture(Texture* texture);

  Texture* texture_ = nullptr;
  UpdateQueue* updateQueue_;
  Matrix2x4* matrixInverse_ = nullptr;

 private:
  bool EnsureMatrixBlock(MemoryHeap* heap);
};

// A picture not decoded yet.
class ImageSource : public ImageBase {
 public:
  uint32_t GetImageType() const override { return ImageKind_Source; }
  Image* GetAsImage() override { return nullptr; }
  // Whether an image made for args may decode later rather than now.
  virtual bool CanDecodeOnDemand(const ImageCreateArgs& args) const;
  // A texture image when the manager makes textures of the format at once, else a raw image
  // with the decoded pixels; none on failure.
  virtual Image* CreateImage(const ImageCreateArgs& args);
  virtual uint32_t GetHint() const { return hint_; }

 protected:
  uint32_t hint_ = 0;
};

}  // namespace Calyxa::Render
