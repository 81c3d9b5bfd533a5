/*
 * Builds images and keeps their shared state: a matrix block allocated on first use, at most one
 * texture held through atomic swaps, and an update queue. An ImageSource turns into an image
 * through CreateImage. When the manager supports the format at once, it wraps a new texture in a
 * TextureImage. Otherwise it decodes into a RawImage through CopyScanline. GetTexture makes a
 * texture later for images that decode on demand, and the two UV methods build texture-coordinate
 * matrices from the texture's own matrix, the stored inverse and the image rectangle.
 */
#include "uikit/render/image/image.h"

#include "uikit/kernel/atomics.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/texture.h"

#include <new>

namespace Calyxa::Render {

// The rectangle sits at the origin with the image's size. The method is virtual, so an override
// may place it elsewhere, and both UV matrices below shift by whatever x1 and y1 it gives.
Rect ImageBase::GetRect() const {
  const ImageSize size = GetSize();
  return {0, 0, int32_t(size.Width), int32_t(size.Height)};
}

// By default an image lends no pixels; CreateImage treats a false decode as failure.
bool ImageBase::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  (void)dest, (void)f, (void)arg;
  return false;
}

// The texture is dropped first, so it learns the image is gone while the image is still whole.
Image::~Image() {
  DropTexture();
  GlobalHeap->Free(matrixInverse_);
}

// The atomic load pairs with the AtomicExchange in SetTexture and DropTexture, so a reader on
// another thread sees either the old or the new pointer.
Texture* Image::PeekTexture() const { return std::atomic_ref<Texture* const>(texture_).load(); }

void Image::DropTexture() {
  // The exchange hands the old pointer to exactly one caller, so ImageLost and Release run once
  // per texture even if two threads drop at the same time.
  if (Texture* old = AtomicExchange(&texture_, static_cast<Texture*>(nullptr))) {
    old->ImageLost();
    old->Release();
  }
}

void Image::SetTexture(Texture* texture) {
  // Replacing a texture tells the old one and releases it, just as DropTexture does.
  if (Texture* old = AtomicExchange(&texture_, texture)) {
    old->ImageLost();
    old->Release();
  }
}

Image* Image::CreateSubImage(const Rect& rect, MemoryHeap* heap) {
  return new (heap ? heap : GlobalHeap) SubImage(this, rect);
}

bool Image::EnsureMatrixBlock(MemoryHeap* heap) {
  // The block is allocated once and kept until the destructor; later calls reuse it whatever heap
  // they pass.
  if (matrixInverse_) return true;
  AllocInfo info;
  // The block is 16-byte aligned. Without a heap it comes from the heap that holds this image. If
  // allocation fails, the pointer stays null and the call returns false, so the setters do
  // nothing.
  void* block = heap ? heap->Alloc(sizeof(Matrix2x4), 16, &info) : GlobalHeap->AllocInHeapOf(this, sizeof(Matrix2x4), 16, &info);
  matrixInverse_ = static_cast<Matrix2x4*>(block);
  return matrixInverse_ != nullptr;
}

void Image::SetMatrix(const Matrix2x4& m, MemoryHeap* heap) {
  if (!EnsureMatrixBlock(heap)) return;
  // The inverse leaves the zero column as it finds it: the stored matrix's.
  *matrixInverse_ = m;
  // The local copy keeps the inversion's source intact while the block is overwritten, even when m
  // refers to the block itself.
  const Matrix2x4 copy = m;
  matrixInverse_->SetInverse(copy);
}

const Matrix2x4* Image::GetMatrix(Matrix2x4* out) const {
  if (!matrixInverse_) {
    out->SetIdentity();
    return nullptr;
  }
  // Only the inverse is stored, so the matrix is recovered by inverting it again from a copy.
  const Matrix2x4 copy = *matrixInverse_;
  *out = copy;
  out->SetInverse(copy);
  return out;
}

void Image::SetMatrixInverse(const Matrix2x4& m, MemoryHeap* heap) {
  // The matrix is stored as given, with no inversion; a failed allocation drops it without notice.
  if (EnsureMatrixBlock(heap)) *matrixInverse_ = m;
}

bool Image::GetMatrixInverse(Matrix2x4* out) const {
  if (!matrixInverse_) return false;
  *out = *matrixInverse_;
  return true;
}

bool Image::Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  (void)out, (void)firstLevel, (void)levelCount;
  return false;
}

bool Image::QueueUpdate(UpdateObject* update) {
  // A null update or a missing queue returns false, and nothing is queued.
  if (!updateQueue_ || !update) return false;
  updateQueue_->QueueUpdateObject(update);
  return true;
}

bool Image::Update() {
  if (!updateQueue_) return false;
  updateQueue_->QueueImage(this);
  return true;
}

Texture* Image::GetTexture(TextureManager* manager) {
  Texture* current = PeekTexture();
  // An existing texture is returned whatever manager is passed. Without a manager or a decode
  // source, the result is whatever PeekTexture held, possibly none.
  if (current || !manager || !GetDecodeSource()) return current;
  // An image that decodes when first needed gets its texture now, filled from its pixels.
  Texture* texture = manager->CreateTexture(GetFormat(), GetMipmapCount(), GetSize(), GetUse(), this, nullptr);
  // SetTexture takes over the creation reference, so there is no Release here. A null result from
  // CreateTexture is stored and returned as is.
  SetTexture(texture);
  return texture;
}

void Image::TextureLost(uint32_t keep) {
  // A nonzero keep leaves the texture in place.
  if (keep == 0) DropTexture();
}

bool Image::GetUVGenMatrix(Matrix2x4* out, TextureManager* manager) {
  Texture* texture = GetTexture(manager);
  if (!texture) {
    out->SetIdentity();
    return false;
  }
  Matrix2x4 uv;
  texture->GetUVGenMatrix(&uv);
  Matrix2x4 inverse;
  if (GetMatrixInverse(&inverse)) {
    // The stored inverse is combined with the texture's own matrix; without an inverse, the
    // texture matrix is used alone.
    out->SetToProduct(inverse, uv);
  } else {
    *out = uv;
  }
  const Rect r = GetRect();
  // This shifts by the rectangle's origin. For a rectangle starting at (8, 4) with an identity
  // matrix, the translation gains 8 and 4, so image pixel (0, 0) maps to texture point (8, 4).
  out->M[0][3] += float(r.x1) * out->M[0][0] + float(r.y1) * out->M[0][1];
  out->M[1][3] += float(r.x1) * out->M[1][0] + float(r.y1) * out->M[1][1];
  return true;
}

void Image::GetUVNormMatrix(Matrix2x4* out, TextureManager* manager) {
  Texture* texture = GetTexture(manager);
  const Rect r = GetRect();
  const float width = float(r.x2 - r.x1), height = float(r.y2 - r.y1);
  if (!texture) {
    out->SetIdentity();
  } else {
    Matrix2x4 t;
    texture->GetUVGenMatrix(&t);
    *out = t;
    Matrix2x4 i;
    // The inverse is composed only when the rectangle's size differs from the texture's and an
    // inverse is stored; equal sizes use the texture matrix alone.
    if ((uint32_t(r.x2 - r.x1) != texture->GetWidth() || uint32_t(r.y2 - r.y1) != texture->GetHeight()) && GetMatrixInverse(&i)) {
      out->M[0][0] = t.M[0][0] * i.M[0][0] + t.M[0][1] * i.M[1][0];
      out->M[0][1] = t.M[0][0] * i.M[0][1] + t.M[0][1] * i.M[1][1];
      out->M[1][0] = t.M[1][0] * i.M[0][0] + t.M[1][1] * i.M[1][0];
      out->M[1][1] = t.M[1][0] * i.M[0][1] + t.M[1][1] * i.M[1][1];
      out->M[0][3] = t.M[0][0] * i.M[0][3] + t.M[0][1] * i.M[1][3] + t.M[0][3];
      out->M[1][3] = t.M[1][0] * i.M[0][3] + t.M[1][1] * i.M[1][3] + t.M[1][3];
      // After the hand-written product, column 2 is cleared.
      out->M[0][2] = out->M[1][2] = 0;
    }
  }
  out->M[0][3] += float(r.x1) * out->M[0][0] + float(r.y1) * out->M[0][1];
  out->M[1][3] += float(r.x1) * out->M[1][0] + float(r.y1) * out->M[1][1];
  // The columns are scaled by width and height so (1, 1) lands on the far corner. A 64 by 32
  // rectangle at the origin without a texture gives 64 and 32 on the diagonal.
  out->M[0][0] *= width;
  out->M[1][0] *= width;
  out->M[0][1] *= height;
  out->M[1][1] *= height;
}

bool ImageSource::CanDecodeOnDemand(const ImageCreateArgs& args) const {
  if (args.Manager) {
    // The test uses the source's own format, not args.Format.
    const uint32_t support = args.Manager->GetFormatSupport(GetFormat());
    const uint32_t mapping = args.Use & ImageUse_MapMask;
    // A manager that can make textures of this format at once with the mapping asked for, and that
    // has no listener, means the image decodes now.
    if ((support & mapping) == mapping && (support & TextureManager::Support_Immediate) && !args.Manager->GetListener()) return false;
  }
  // Otherwise decoding may wait only when no map flag is asked for: a Use that includes
  // ImageUse_MapRead returns false.
  return (args.Use & ImageUse_MapMask) == 0;
}

Image* ImageSource::CreateImage(const ImageCreateArgs& args) {
  const ImageFormat format = args.Format ? args.Format : GetFormat();
  // Without a queue, the manager serves as the update queue.
  UpdateQueue* queue = args.Queue ? args.Queue : static_cast<UpdateQueue*>(args.Manager);
  MemoryHeap* heap = args.Heap ? args.Heap : GlobalHeap;
  uint32_t use = args.Use;
  const uint32_t levels = GetMipmapCount();
  // Mip generation is kept only when the source supplies a single level.
  if (levels > 1) use &= ~uint32_t(ImageUse_GenMipmaps);
  const ImageSize size = GetSize();
  if (args.Manager) {
    const uint32_t support = args.Manager->GetFormatSupport(format);
    const uint32_t mapping = use & ImageUse_MapMask;
    if ((support & mapping) == mapping && (support & TextureManager::Support_Immediate)) {
      // The Immediate flag stays set even when no texture can be made now; the raw image below is
      // then created with it.
      use |= ImageUse_Immediate;
      if (args.Manager->CanCreateTextureNow()) {
        Texture* texture = args.Manager->CreateTexture(format, levels, size, use, this, nullptr);
        // If the manager refuses the texture, the call fails; it does not fall back to a raw
        // image.
        if (!texture) return nullptr;
        Image* image = new (heap) TextureImage(format, size, use, texture, queue);
        // This function's reference is released once the image has been built on the texture.
        texture->Release();
        return image;
      }
    }
  }
  RawImage* raw = RawImage::Create(format, levels, size, use, heap, queue);
  if (!raw) return nullptr;
  ImageData copy;
  raw->GetImageData(&copy);
  // Decoding writes straight into the planes that copy describes, through a plain byte copy per
  // row.
  const bool decoded = Decode(&copy, CopyScanline, nullptr);
  // A palette the decode handed over (TGA and YIF files) belongs to the image, not the copy.
  if (decoded && copy.Pal != raw->GetData().Pal) raw->GetData().SetPalette(copy.Pal);
  // The copy is cleared whether or not the decode succeeded.
  copy.Clear();
  if (!decoded) {
    // A failed decode releases the raw image and returns none.
    raw->Release();
    return nullptr;
  }
  return raw;
}

}  // namespace Calyxa::Render
