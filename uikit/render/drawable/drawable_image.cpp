/*
 * Implements an image whose pixels may sit in a delegate image, in a memory copy of 32-bit words,
 * or in a GPU render target texture. Two flags record which copy is out of date: cpuStale_ means
 * the GPU wrote last, and textureStale_ means memory changes have not been uploaded. Every pixel
 * operation is wrapped in a DI command and handed to the context's queue, or run at once on the
 * CPU when there is no queue. EnsureOwnPixels turns a delegate's pixels into the image's own and
 * drops the delegate. MapForCPU, ReadView and GetTexture move pixels between the two copies as the
 * flags say.
 */
#include "uikit/render/drawable/drawable_image.h"

#include "uikit/kernel/thread.h"
#include "uikit/render/context/thread_command.h"
#include "uikit/render/drawable/drawable_command.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/drawable/drawable_image_queue.h"
#include "uikit/render/drawable/pixel_surface.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/texture.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Calyxa::Render {

namespace {

// Describes one level with one plane: pitch is w*4 bytes and size is w*h*4, so w=3, h=2 gives
// pitch 12 and size 24. Planes points at d's own InlinePlane, so a copy of d must re-point Planes
// at its own InlinePlane.
void DescribePixels(ImageData* d, ImageFormat format, uint32_t w, uint32_t h, uint32_t* pixels) {
  d->Clear();
  d->Format = format;
  d->Levels = 1;
  d->PlaneCount = 1;
  d->Planes = &d->InlinePlane;
  d->InlinePlane = ImagePlane{w, h, uint64_t(w) * 4, uint64_t(w) * h * 4, reinterpret_cast<uint8_t*>(pixels)};
}

// These two formats keep a pixel in one 32-bit word, which is the layout the memory copy and the
// zero-copy views rely on.
bool IsWordFormat(ImageFormat f) { return f == Format_R8G8B8A8 || f == Format_B8G8R8A8; }

}  // namespace

// The product is taken in 64 bits, so a large width times height cannot wrap below kMaxPixels.
bool DrawableImage::IsSizeAllowed(const ImageSize& size) {
  return size.Width <= kMaxSide && size.Height <= kMaxSide && uint64_t(size.Width) * size.Height <= kMaxPixels;
}

namespace {

// Holds a going image's GPU resources until the render thread releases them.
class ReleaseOnRenderThread : public ThreadCommand {
 public:
  // Execute releases each resource and nulls its pointer. Running it and then destroying the
  // command therefore releases each resource only once.
  ReleaseOnRenderThread(Texture* texture, RenderTarget* target) : texture_(texture), target_(target) {}
  void Execute() override {
    if (target_) target_->Release();
    if (texture_) texture_->Release();
    target_ = nullptr;
    texture_ = nullptr;
  }

 protected:
  // Destruction runs Execute, so the resources are released even if the command is destroyed
  // without having run.
  ~ReleaseOnRenderThread() override { Execute(); }

 private:
  Texture* texture_;
  RenderTarget* target_;
};

// Gives the smallest power of two not below v: 100 gives 128, 128 gives 128, and 0 gives 1. The
// cap stops p from shifting to zero, so any v above 0x80000000 gives 0x80000000.
uint32_t RoundUpToPowerOfTwo(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

}  // namespace

// Any format other than the two word formats is stored as R8G8B8A8.
DrawableImage::DrawableImage(ImageFormat format, uint32_t w, uint32_t h, bool transparent)
    : format_(IsWordFormat(format) ? format : ImageFormat(Format_R8G8B8A8)), width_(w), height_(h), transparent_(transparent) {}

// The memory copy, delegate and fence go first. The GPU resources are handed to a command only
// when the image has a context with a thread-command queue and a known render thread that is not
// the current one.
DrawableImage::~DrawableImage() {
  mapped_.Clear();
  delete[] pixels_;
  if (delegate_) delegate_->Release();
  if (fence_) fence_->Release();
  // The last release away from the render thread leaves the GPU resources to it.
  RenderInterfaces ri;
  if (context_) context_->GetRenderInterfaces(&ri);
  ThreadCommandQueue* threads = context_ ? context_->GetThreadCommandQueue() : nullptr;
  Texture* texture = PeekTexture();
  if ((texture || renderTarget_) && threads && ri.RenderThreadId != 0 && ri.RenderThreadId != Thread::CurrentId()) {
    // The command gets a reference of its own, because DropTexture below still drops the image's
    // reference.
    if (texture) texture->AddRef();
    if (auto* command = new ReleaseOnRenderThread(texture, renderTarget_)) {
      // The render target's reference now belongs to the command, so the release below skips it.
      renderTarget_ = nullptr;
      threads->PushThreadCommand(command);
      // Drops the reference held since creation once the command has been pushed.
      command->Release();
    } else if (texture) {
      texture->Release();
    }
  }
  if (renderTarget_) renderTarget_->Release();
  DropTexture();
  if (queue_) queue_->Release();
  if (context_) context_->Release();
}

// Images larger than the limits are refused. Without a usable context, or when target creation was
// deferred, the image gets zeroed memory pixels before the clear is issued.
DrawableImage* DrawableImage::Create(ImageFormat format, const ImageSize& size, bool transparent, uint32_t fill,
                                     DrawableImageContext* context) {
  if (!IsSizeAllowed(size)) return nullptr;
  DrawableImage* image = new DrawableImage(format, size.Width, size.Height, transparent);
  if (!image) return nullptr;
  image->Initialize(context);
  // Without a render target the pixels live in memory from the start.
  if (!image->renderTarget_ && !image->EnsureOwnPixels()) {
    image->Release();
    return nullptr;
  }
  // An opaque image is cleared with alpha 255: a fill of 0x00336699 becomes 0xFF336699.
  if (!transparent) fill |= 0xFF000000u;
  image->Issue(DIClear(image, PixelSurface::Kept(fill, transparent)));
  return image;
}

// Only a reference to the delegate is taken here. Its pixels are copied when something first needs
// them, and Initialize makes no render target for it.
DrawableImage* DrawableImage::CreateOver(bool transparent, Image* delegate, DrawableImageContext* context) {
  if (!delegate || !IsSizeAllowed(delegate->GetSize())) return nullptr;
  const ImageSize size = delegate->GetSize();
  DrawableImage* image = new DrawableImage(delegate->GetFormat(), size.Width, size.Height, transparent);
  if (!image) return nullptr;
  delegate->AddRef();
  image->delegate_ = delegate;
  image->Initialize(context);
  return image;
}

// With no context, or a shut-down one, the image keeps no queue, so its commands run on the CPU as
// they are issued.
void DrawableImage::Initialize(DrawableImageContext* context) {
  if (!context || context->IsShutDown()) return;
  context->AddRef();
  context_ = context;
  queue_ = context->GetQueue();
  queue_->AddRef();
  if (delegate_) return;
  RenderInterfaces ri;
  context->GetRenderInterfaces(&ri);
  if (!ri.Hal || !ri.Textures) return;
  // The target is made now when textures may be created on this thread; otherwise its creation
  // waits as a command in the queue.
  if (ri.Textures->CanCreateTextureNow()) {
    CreateRenderTarget(ri.Hal, ri.Textures);
  } else {
    Issue(DICreateRenderTarget(this));
  }
}

// The texture has at least one pixel per side. It is rounded up to powers of two when the target
// format lacks non-power-of-two support for this use, so 100x30 becomes 128x32.
bool DrawableImage::CreateRenderTarget(HAL* hal, TextureManager* manager) {
  if (!hal || !manager) return false;
  constexpr uint32_t kUse = ImageUse_Bit10 | ImageUse_MapWrite;
  ImageSize size{std::max<uint32_t>(width_, 1), std::max<uint32_t>(height_, 1)};
  if (!manager->IsNonPowerOfTwoSupported(manager->GetRenderTargetFormat(), kUse))
    size = ImageSize{RoundUpToPowerOfTwo(size.Width), RoundUpToPowerOfTwo(size.Height)};
  Texture* texture = manager->CreateTexture(format_, 1, size, kUse, delegate_ ? static_cast<ImageBase*>(delegate_) : this, nullptr);
  if (!texture) return false;
  SetTexture(texture);
  RenderTarget* target = hal->CreateRenderTarget(texture, true);
  // A previous target is released even when the new one fails, which leaves renderTarget_ null.
  if (renderTarget_) renderTarget_->Release();
  renderTarget_ = target;
  if (!target) return false;
  // Draws cover the image, not the rounding.
  target->SetRect(RectI{0, 0, int32_t(std::max<uint32_t>(width_, 1)), int32_t(std::max<uint32_t>(height_, 1))});
  textureStale_ = false;
  // Pixels already in memory and still current become the target's starting content.
  if (pixels_ && !cpuStale_) UploadPixels();
  return true;
}

bool DrawableImage::EnsureRenderTarget(HAL* hal, TextureManager* manager) {
  if (renderTarget_) return true;
  // A delegate's pixels become the image's own first; the texture then starts from them.
  if (delegate_ && !EnsureOwnPixels()) return false;
  return CreateRenderTarget(hal, manager);
}

// Only a keep value of 1 drops the render target; any other value changes nothing. The texture
// reference is left to DropTexture.
void DrawableImage::TextureLost(uint32_t keep) {
  if (keep != 1) return;
  if (renderTarget_) renderTarget_->Release();
  renderTarget_ = nullptr;
}

// True when the memory side can be read as it stands: the GPU has not written last, and pixels are
// in memory, in a delegate, or have no render target to live in.
bool DrawableImage::IsMapped() const {
  if (cpuStale_) return false;
  return pixels_ || delegate_ || !renderTarget_;
}

bool DrawableImage::MapForCPU(bool write, ImageData* out) {
  if (cpuStale_) {
    // The GPU wrote last: its pixels come back into the CPU copy, once the GPU is done.
    Texture* texture = PeekTexture();
    TextureManager* manager = texture ? texture->GetManager() : nullptr;
    // Only a thread that may use the textures reads them back (the render thread).
    if (!texture || !manager || !manager->CanCreateTextureNow()) return false;
    // Waits for the GPU work behind the fence before reading the texture.
    if (fence_) fence_->Wait(1);
    if (!pixels_ && !EnsureOwnPixels()) return false;
    ImageData data;
    if (!texture->Map(&data, 0, 1)) return false;
    ImagePlane plane;
    data.GetPlane(0, 0, &plane);
    // Copies the overlap of image and plane. A 100x30 image in a 128x32 texture copies 30 rows of
    // 400 bytes, each written at a pitch of width_*4.
    const uint32_t rows = std::min<uint32_t>(height_, plane.Height), bytes = std::min<uint32_t>(width_, plane.Width) * 4;
    for (uint32_t y = 0; y < rows; ++y)
      std::memcpy(reinterpret_cast<uint8_t*>(pixels_) + uint64_t(y) * width_ * 4, plane.Data + y * plane.Pitch, bytes);
    manager->UnmapTexture(texture, false);
    cpuStale_ = false;
  }
  // A read view may be zero-copy into a delegate. A write view always points at the image's own
  // pixels and marks the texture out of date.
  if (!write) return ReadView(out);
  if (!EnsureOwnPixels()) return false;
  textureStale_ = true;
  *out = mapped_;
  // The copy of mapped_ would still point at mapped_'s inline plane, so it is re-pointed at out's
  // own.
  out->Planes = &out->InlinePlane;
  return true;
}

void DrawableImage::UploadPixels() {
  Texture* texture = PeekTexture();
  // Uploading while the GPU holds newer pixels would overwrite them, so that case is skipped.
  if (!texture || !pixels_ || cpuStale_) return;
  texture->UploadImageData(mapped_);
  textureStale_ = false;
}

// The new fence gets its reference before the old one is released, so setting the same fence twice
// does not drop its last reference.
void DrawableImage::SetFence(FenceHandle* fence) {
  if (fence) fence->AddRef();
  if (fence_) fence_->Release();
  fence_ = fence;
}

// While the delegate is still held, its pixels are viewed where they are. A drawable delegate that
// is this image itself is skipped, which stops endless recursion.
bool DrawableImage::ReadView(ImageData* out) {
  if (!pixels_ && delegate_) {
    // Pixels that can be read where they are: a raw image of 32-bit words, or another drawable
    // image. Anything else is copied first.
    if (delegate_->GetImageType() == ImageKind_Raw && IsWordFormat(delegate_->GetFormat()))
      return static_cast<RawImage*>(delegate_)->GetImageData(out);
    if (delegate_->GetImageType() == ImageKind_Drawable && delegate_ != this)
      return static_cast<DrawableImage*>(delegate_)->ReadView(out);
  }
  // Any other delegate is copied into own pixels and dropped; without a delegate this only makes
  // sure the pixels exist.
  if (!EnsureOwnPixels()) return false;
  DescribePixels(out, format_, width_, height_, pixels_);
  return true;
}

// Own pixels start zeroed, and mapped_ describes them. A delegate is viewed as a raw image, as a
// drawable image, or by mapping it, in that order of preference.
bool DrawableImage::EnsureOwnPixels() {
  if (pixels_) return true;
  const size_t count = std::max<size_t>(size_t(width_) * height_, 1);  // a 0 x N image still has storage
  pixels_ = new (std::nothrow) uint32_t[count]();
  if (!pixels_) return false;
  DescribePixels(&mapped_, format_, width_, height_, pixels_);
  if (delegate_) {
    Image* delegate = delegate_;
    ImageData view;
    bool viewed = false, mapped = false;
    if (delegate->GetImageType() == ImageKind_Raw && IsWordFormat(delegate->GetFormat()))
      viewed = static_cast<RawImage*>(delegate)->GetImageData(&view);
    else if (delegate->GetImageType() == ImageKind_Drawable)
      viewed = static_cast<DrawableImage*>(delegate)->ReadView(&view);
    else
      viewed = mapped = delegate->Map(&view, 0, 1);
    // An image that can be neither viewed nor mapped (one decoded from its file on demand) is
    // decoded into pixels of its own format first, and read from those.
    RawImage* decoded = nullptr;
    if (!viewed && (decoded = RawImage::Create(delegate->GetFormat(), 1, delegate->GetSize(), 0, nullptr, nullptr))) {
      viewed = decoded->GetImageData(&view) && delegate->Decode(&view, CopyScanline, nullptr);
    }
    // A view smaller than the image leaves the pixels zeroed.
    if (viewed && view.Planes[0].Width >= width_ && view.Planes[0].Height >= height_) {
      // An opaque image stores alpha 255 whatever the delegate holds.
      PixelSurface from(view, true), to(mapped_, transparent_);
      for (uint32_t y = 0; y < height_; ++y)
        for (uint32_t x = 0; x < width_; ++x) to.WriteColor(x, y, from.Read(x, y));
    }
    if (decoded) {
      view.Clear();
      decoded->Release();
    }
    // The view points into the mapped delegate, so unmapping waits until the copy is done.
    if (mapped) delegate->Unmap();
    // The delegate is dropped whether or not its pixels could be read.
    delegate_ = nullptr;
    delegate->Release();
  }
  return true;
}

// Only level 0 exists, and levelCount is ignored.
bool DrawableImage::Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  (void)levelCount;
  if (firstLevel != 0 || !MapForCPU(false, out)) return false;
  // A caller may write through the view of the own pixels: the texture follows at its next use.
  if (pixels_) textureStale_ = true;
  return true;
}

bool DrawableImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  // ReadView may allocate pixels and drop the delegate, which a const method otherwise could not
  // do.
  DrawableImage* self = const_cast<DrawableImage*>(this);
  ImageData view;
  if (!dest || !self->ReadView(&view)) return false;
  ImagePlane d;
  dest->GetPlane(0, &d);
  // The destination must hold the whole image; a larger one is filled only in the image's area.
  if (d.Width < width_ || d.Height < height_) return false;
  // With a scanline function, each row is converted through it. Otherwise each pixel is copied
  // through PixelSurface reads and writes.
  if (f) {
    d.ConvertFrom(view.Planes[0], view.Format, f, nullptr, arg);
    return true;
  }
  PixelSurface from(view, true), to(*dest, true);
  for (uint32_t y = 0; y < height_; ++y)
    for (uint32_t x = 0; x < width_; ++x) to.Write(x, y, from.Read(x, y));
  return true;
}

Texture* DrawableImage::GetTexture(TextureManager* manager) {
  // Without a manager given, the one of the host's render interfaces.
  if (!manager && context_) {
    RenderInterfaces ri;
    context_->GetRenderInterfaces(&ri);
    manager = ri.Textures;
  }
  // A delegate of any kind other than Source supplies its own texture, so the image makes none.
  if (delegate_ && delegate_->GetImageType() != ImageKind_Source) return delegate_->GetTexture(manager);
  Texture* current = PeekTexture();
  // The render target's texture is returned whichever manager was asked for.
  if (current && renderTarget_) {
    // The render target's texture: CPU changes not yet uploaded go up now.
    if (textureStale_ && !cpuStale_) UploadPixels();
    return current;
  }
  if (current && current->GetManager() == manager) {
    // The stale flag is cleared only when Update succeeds.
    if (textureStale_ && current->Update()) textureStale_ = false;
    return current;
  }
  if (!manager) return nullptr;
  // A texture from another manager is dropped and replaced. The new one is made with no use bits
  // and this image as its owner.
  DropTexture();
  // A texture has at least one pixel per side, whatever the image's size.
  const ImageSize size{std::max<uint32_t>(width_, 1), std::max<uint32_t>(height_, 1)};
  Texture* texture = manager->CreateTexture(format_, 1, size, 0, this, nullptr);
  SetTexture(texture);
  textureStale_ = false;  // a new texture takes the pixels as they are
  return texture;
}

Texture* DrawableImage::GetSourceTexture(TextureManager* manager) {
  // The GPU bodies read the stored alpha: an opaque image over a bitmap with alpha takes its
  // pixels (with alpha 255) first, as the CPU bodies read it.
  if (delegate_ && !transparent_) EnsureOwnPixels();
  return GetTexture(manager);
}

// Issuing

void DrawableImage::Issue(const DICommand& command) {
  // With a queue, the refresh flag is set and the command is queued.
  if (queue_) {
    if (context_) context_->SetRefreshFlag();
    queue_->Issue(command);
    return;
  }
  // No queue: the pixels are always current here, and the command runs at once, from a copy
  // as a queued one would be.
  if (!(command.GetOwnCaps() & DICaps_CPU)) return;
  alignas(DICommand::kAlign) unsigned char place[DrawableImageQueue::kBlockBytes];
  if (command.GetSize() > sizeof(place)) return;
  DICommand* copy = command.CopyInto(place);
  DrawableImageQueue::ExecuteOnCPU(*copy);
  copy->~DICommand();
}

// Coordinates outside the image return 0. An opaque image reports alpha 255, so 0x00112233 comes
// back as 0xFF112233.
uint32_t DrawableImage::GetPixel32(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_) return 0;
  uint32_t out = 0;
  Issue(DIGetPixel(this, x, y, &out));
  return transparent_ ? out : out | 0xFF000000u;
}

void DrawableImage::SetPixel32(int32_t x, int32_t y, uint32_t color) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_) return;
  // SetPixel32 forces alpha 255 on an opaque image; SetPixel below passes the color unchanged.
  Issue(DISetPixel(this, x, y, transparent_ ? color : color | 0xFF000000u, true));
}

void DrawableImage::SetPixel(int32_t x, int32_t y, uint32_t color) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_) return;
  Issue(DISetPixel(this, x, y, color, false));
}

// written is reset before the bounds check, so a rejected rectangle reports 0. The rectangle must
// lie inside the image.
bool DrawableImage::GetPixels(const Rect& rect, uint32_t* out, size_t capacity, size_t* written) {
  *written = 0;
  if (rect.x1 < 0 || rect.y1 < 0 || int64_t(rect.x2) > width_ || int64_t(rect.y2) > height_) return false;
  Issue(DIGetPixels(this, rect, out, capacity, written));
  if (!transparent_)
    for (size_t i = 0; i < *written; ++i) out[i] |= 0xFF000000u;
  return true;
}

bool DrawableImage::SetPixels(const Rect& rect, const uint32_t* values, size_t count, bool* complete) {
  *complete = false;
  // A rejected rectangle returns false and leaves complete as false.
  if (rect.x1 < 0 || rect.y1 < 0 || int64_t(rect.x2) > width_ || int64_t(rect.y2) > height_) return false;
  Issue(DISetPixels(this, rect, values, count, complete));
  return true;
}

void DrawableImage::FillRect(const Rect& rect, uint32_t color) { Issue(DIFillRect(this, rect, color)); }

void DrawableImage::ColorTransform(const Rect& rect, const Cxform& cx) { Issue(DIColorTransform(this, rect, cx)); }

void DrawableImage::CopyChannel(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t sourceChannel, int32_t destChannel) {
  // Selectors other than a single channel bit change nothing; not even a copy of the delegate's
  // pixels is taken.
  if (!source || ChannelShift(sourceChannel) < 0 || ChannelShift(destChannel) < 0) return;
  Issue(DICopyChannel(this, source, rect, x, y, sourceChannel, destChannel));
}

void DrawableImage::CopyPixels(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, DrawableImage* alpha, int32_t alphaX,
                               int32_t alphaY, bool mergeAlpha) {
  if (!source) return;
  Issue(DICopyPixels(this, source, rect, x, y, alpha, alphaX, alphaY, mergeAlpha));
}

void DrawableImage::Merge(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const int32_t multipliers[4]) {
  if (!source) return;
  Issue(DIMerge(this, source, rect, x, y, multipliers));
}

void DrawableImage::PaletteMap(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const uint32_t* red, const uint32_t* green,
                               const uint32_t* blue, const uint32_t* alpha) {
  if (!source) return;
  // Four 256-word tables follow each other: red, green, blue, alpha. Bit i of present marks a
  // given array, so red and alpha give 9; a missing array stays zeroed.
  uint32_t table[1024] = {};
  uint32_t present = 0;
  const uint32_t* arrays[4] = {red, green, blue, alpha};
  for (uint32_t i = 0; i < 4; ++i)
    if (arrays[i]) std::memcpy(table + 256 * i, arrays[i], 256 * sizeof(uint32_t)), present |= 1u << i;
  DIPaletteMap command(this, source, rect, x, y, table, present);
  // The command is issued only when it reports having a table.
  if (command.HasTable()) Issue(command);
}

void DrawableImage::Compare(DrawableImage* first, DrawableImage* second) {
  if (!first || !second) return;
  Issue(DICompare(this, first, second));
}

uint32_t DrawableImage::Threshold(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t operation, uint32_t threshold,
                                  uint32_t color, uint32_t mask, bool copySource) {
  // Without a source, nothing is issued and the count stays 0.
  uint32_t passed = 0;
  if (source) Issue(DIThreshold(this, source, rect, x, y, operation, threshold, color, mask, copySource, &passed));
  return passed;
}

void DrawableImage::Scroll(int32_t dx, int32_t dy) { Issue(DIScroll(this, dx, dy)); }

Rect DrawableImage::GetColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) {
  Rect out{};
  Issue(DIGetColorBoundsRect(this, mask, color, findColor, &out));
  return out;
}

void DrawableImage::Histogram(const Rect* rect, uint32_t* counts) {
  // counts must hold 1024 words. They are zeroed first, and a null rect means the whole image.
  std::memset(counts, 0, 1024 * sizeof(uint32_t));
  Issue(DIHistogram(this, rect ? *rect : Rect{0, 0, int32_t(width_), int32_t(height_)}, counts));
}

bool DrawableImage::HitTest(const Rect& rect, int32_t firstX, int32_t firstY, uint32_t firstThreshold, DrawableImage* second,
                            int32_t secondX, int32_t secondY, uint32_t secondThreshold) {
  bool out = false;
  Issue(DIHitTest(this, second, rect, firstX, firstY, secondX, secondY, firstThreshold, secondThreshold, &out));
  return out;
}

void DrawableImage::Noise(uint32_t seed, int32_t low, int32_t high, uint32_t channels, bool grey) {
  Issue(DINoise(this, seed, low, high, channels, grey));
}

void DrawableImage::PerlinNoise(float baseX, float baseY, int32_t octaves, int32_t seed, bool stitch, bool fractal, uint32_t channels,
                                bool grey, const float* offsets, uint32_t offsetCount) {
  Issue(DIPerlinNoise(this, baseX, baseY, octaves, seed, stitch, fractal, channels, grey, offsets, offsetCount));
}

int32_t DrawableImage::PixelDissolve(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t seed, int32_t pixelCount,
                                     uint32_t color) {
  // Without a source, the seed comes back unchanged.
  int32_t result = seed;
  if (source) Issue(DIPixelDissolve(this, source, rect, x, y, seed, pixelCount, color, &result));
  return result;
}

void DrawableImage::FloodFill(int32_t x, int32_t y, uint32_t color) {
  // A start point outside the image issues nothing.
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_) return;
  Issue(DIFloodFill(this, x, y, color));
}


}  // namespace Calyxa::Render
