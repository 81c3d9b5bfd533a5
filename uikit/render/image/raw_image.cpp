/*
 * Keeps images as heap pixels: Create allocates one buffer per format plane holding that plane's
 * whole mip chain, and Decode copies those planes into a destination through a row function,
 * choosing a raw byte copy, a single-level copy or a per-level walk by the two layouts.
 * TextureImage wraps a counted texture; SubImage holds a counted parent image and a rectangle of
 * it.
 */
#include "uikit/render/image/raw_image.h"

#include "uikit/render/image/texture.h"

#include <cstring>
#include <new>

namespace Calyxa::Render {

RawImage* RawImage::Create(ImageFormat format, uint32_t levels, const ImageSize& size, uint32_t use, MemoryHeap* heap,
                           UpdateQueue* queue) {
  // Generated mipmaps need exactly one stored level.
  if ((use & ImageUse_GenMipmaps) && levels != 1) return nullptr;
  // Sizes come from files: refuse what no budget would hold before any arithmetic could wrap.
  if (levels == 0 || levels > 32 || size.Width > kMaxImageSide || size.Height > kMaxImageSide ||
      uint64_t(size.Width) * size.Height > kMaxImagePixels) {
    return nullptr;
  }
  if (!heap) heap = GlobalHeap;
  RawImage* image = new (heap) RawImage(queue);
  if (!image) return nullptr;
  ImageData& data = image->data_;
  if (!data.Allocate(format, levels, false)) {
    image->Release();
    return nullptr;
  }
  // Only the low 16 bits of the use flags are kept.
  data.Use = use & 0xFFFF;
  const uint32_t planes = GetPlaneCount(format);
  for (uint32_t p = 0; p < planes; ++p) {
    const ImageSize planeSize = GetPlaneSize(format, size, p);
    // Each plane's buffer holds all its levels, so bytes is the size of the whole chain.
    const uint64_t bytes = GetMipChainSize(format, planeSize, levels);
    AllocInfo info;
    // A zero size leaves the plane without memory instead of failing.
    void* memory = bytes && bytes <= SIZE_MAX ? heap->Alloc(size_t(bytes), &info) : nullptr;
    if (!memory && bytes) {
      image->Release();
      return nullptr;
    }
    ImagePlane& entry = data.Planes[p];
    entry.Width = planeSize.Width;
    entry.Height = planeSize.Height;
    entry.Pitch = GetPitch(format, planeSize.Width);
    entry.DataSize = bytes;
    entry.Data = static_cast<uint8_t*>(memory);
  }
  return image;
}

RawImage::~RawImage() { FreePixels(); }

void RawImage::FreePixels() {
  for (uint32_t p = 0; p < data_.PlaneCount; ++p) {
    GlobalHeap->Free(data_.Planes[p].Data);
    data_.Planes[p].Data = nullptr;
    data_.Planes[p].DataSize = 0;
  }
}

bool RawImage::GetImageData(ImageData* out) const {
  *out = data_;
  return true;
}

bool RawImage::Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  if (!out->InitializeView(data_, firstLevel, levelCount)) return false;
  // Map only sets the mapped flag and Unmap clears it, so nested maps are not counted.
  data_.Flags |= ImageData::Flag_Mapped;
  return true;
}

bool RawImage::Unmap() {
  data_.Flags &= uint8_t(~ImageData::Flag_Mapped);
  return true;
}

namespace {

// Row by row from one plane level into another, each side with its own pitch.
void CopyRows(const ImagePlane& dest, const ImagePlane& src, ImageFormat format, ScanlineFunc f, const Palette* palette, void* arg) {
  // A side without memory skips the copy; the format gives the row count and row bytes, so f sees
  // one row's bytes each time.
  if (!dest.Data || !src.Data) return;
  const uint32_t rows = GetRowCount(format, src.Height);
  const uint64_t bytes = GetRowBytes(format, src.Width);
  uint8_t* d = dest.Data;
  const uint8_t* s = src.Data;
  for (uint32_t y = 0; y < rows; ++y, d += dest.Pitch, s += src.Pitch) f(d, s, bytes, palette, arg);
}

}  // namespace

bool RawImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  const ImageFormat format = data_.Format;
  const uint32_t entries = data_.PlaneCount < dest->GetEntryCount() ? data_.PlaneCount : dest->GetEntryCount();
  // Storage variants are copied as raw bytes, up to the smaller of the two sizes, without f.
  if (IsStorageVariant(format)) {
    for (uint32_t p = 0; p < entries; ++p) {
      ImagePlane d;
      dest->GetPlane(p, &d);
      const uint64_t bytes = data_.Planes[p].DataSize < d.DataSize ? data_.Planes[p].DataSize : d.DataSize;
      if (d.Data && data_.Planes[p].Data && bytes) std::memcpy(d.Data, data_.Planes[p].Data, size_t(bytes));
    }
    return true;
  }
  // One stored level copies plane p to entry p when the destination has per-level entries or a
  // single level.
  if (data_.Levels == 1 && (dest->HasPerLevelPlanes() || dest->Levels == 1)) {
    for (uint32_t p = 0; p < entries; ++p) {
      ImagePlane d;
      dest->GetPlane(p, &d);
      CopyRows(d, data_.Planes[p], format, f, data_.Pal, arg);
    }
    return true;
  }
  const uint32_t perFormat = GetPlaneCount(format);
  const uint32_t levels = data_.Levels < dest->Levels ? data_.Levels : dest->Levels;
  // Source entries go level after level, perFormat to a level, so plane p of level n is entry p +
  // n * perFormat: with 2 planes, level 1's plane 0 is entry 2. A per-level destination uses the
  // same index; otherwise level n comes from plane p's chain. Missing entries are skipped.
  for (uint32_t p = 0; p < perFormat && p < data_.PlaneCount; ++p) {
    for (uint32_t n = 0; n < levels; ++n) {
      ImagePlane s, d;
      data_.GetPlane(p + n * perFormat, &s);
      if (dest->HasPerLevelPlanes()) {
        if (n * perFormat + p >= dest->PlaneCount) continue;
        d = dest->Planes[n * perFormat + p];
      } else {
        if (p >= dest->PlaneCount) continue;
        dest->Planes[p].GetMipLevel(dest->Format, n, &d);
      }
      CopyRows(d, s, format, f, data_.Pal, arg);
    }
  }
  return true;
}

Texture* RawImage::GetTexture(TextureManager* manager) {
  Texture* current = PeekTexture();
  // A texture from the same manager is reused; a null manager gets none, and any other texture is
  // dropped before one is made for this manager.
  if (current && current->GetManager() == manager) return current;
  if (!manager) return nullptr;
  DropTexture();
  // Map bits are cleared from the use passed to the texture.
  Texture* texture = manager->CreateTexture(data_.Format, data_.Levels, GetSize(), data_.Use & ~uint32_t(ImageUse_MapMask), this, nullptr);
  SetTexture(texture);
  return texture;
}

TextureImage::TextureImage(ImageFormat format, const ImageSize& size, uint32_t use, Texture* texture, UpdateQueue* queue)
    : Image(queue), format_(format), size_(size), use_(use) {
  if (texture) texture->AddRef();
  texture_ = texture;
}

uint32_t TextureImage::GetMipmapCount() const {
  Texture* texture = PeekTexture();
  // Without a texture, or with generated mipmaps, one level is reported.
  if (!texture || (texture->GetUse() & ImageUse_GenMipmaps)) return 1;
  return texture->GetMipLevels();
}

bool TextureImage::Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  Texture* texture = PeekTexture();
  return texture && texture->Map(out, firstLevel, levelCount);
}

bool TextureImage::Unmap() {
  Texture* texture = PeekTexture();
  return texture && texture->Unmap();
}

Texture* TextureImage::GetTexture(TextureManager* manager) {
  (void)manager;
  return PeekTexture();
}

void TextureImage::TextureLost(uint32_t keep) {
  (void)keep;
  DropTexture();
}

SubImage::SubImage(Image* image, const Rect& rect) : Image(image ? image->GetUpdateQueue() : nullptr), image_(image), rect_(rect) {
  // The parent stays counted for the sub-image's life and is released in its destructor.
  image_->AddRef();
}

SubImage::~SubImage() { image_->Release(); }

bool SubImage::GetMatrixInverse(Matrix2x4* out) const {
  Matrix2x4 own;
  const bool hasOwn = Image::GetMatrixInverse(&own);
  // With no parent inverse the sub-image's own is used alone; with both, its own is appended to
  // the parent's; false only when neither exists.
  if (!image_->GetMatrixInverse(out)) {
    if (hasOwn) *out = own;
    return hasOwn;
  }
  if (hasOwn) out->Append(own);
  return true;
}

}  // namespace Calyxa::Render
