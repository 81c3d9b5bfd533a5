#include "uikit/render/drawable/drawable_image.h"

#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/texture.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Calyxa::Render {

namespace {

void DescribePixels(ImageData* d, ImageFormat format, uint32_t w, uint32_t h, uint32_t* pixels) {
  d->Clear();
  d->Format = format;
  d->Levels = 1;
  d->PlaneCount = 1;
  d->Planes = &d->InlinePlane;
  d->InlinePlane = ImagePlane{w, h, uint64_t(w) * 4, uint64_t(w) * h * 4, reinterpret_cast<uint8_t*>(pixels)};
}

bool IsWordFormat(ImageFormat f) { return f == Format_R8G8B8A8 || f == Format_B8G8R8A8; }

}  // namespace

bool DrawableImage::IsSizeAllowed(const ImageSize& size) {
  return size.Width <= kMaxSide && size.Height <= kMaxSide && uint64_t(size.Width) * size.Height <= kMaxPixels;
}

DrawableImage::DrawableImage(ImageFormat format, uint32_t w, uint32_t h, bool transparent)
    : format_(IsWordFormat(format) ? format : ImageFormat(Format_R8G8B8A8)), width_(w), height_(h), transparent_(transparent) {}

DrawableImage::~DrawableImage() {
  mapped_.Clear();
  delete[] pixels_;
  if (delegate_) delegate_->Release();
}

DrawableImage* DrawableImage::Create(ImageFormat format, const ImageSize& size, bool transparent, uint32_t fill) {
  if (!IsSizeAllowed(size)) return nullptr;
  DrawableImage* image = new DrawableImage(format, size.Width, size.Height, transparent);
  if (!image) return nullptr;
  if (!image->EnsureOwnPixels()) {
    image->Release();
    return nullptr;
  }
  if (!transparent) fill |= 0xFF000000u;
  PixelSurface t(image->mapped_, transparent);
  DrawableClear(t, fill);
  return image;
}

DrawableImage* DrawableImage::CreateOver(bool transparent, Image* delegate) {
  if (!delegate || !IsSizeAllowed(delegate->GetSize())) return nullptr;
  const ImageSize size = delegate->GetSize();
  DrawableImage* image = new DrawableImage(delegate->GetFormat(), size.Width, size.Height, transparent);
  if (!image) return nullptr;
  delegate->AddRef();
  image->delegate_ = delegate;
  return image;
}

bool DrawableImage::ReadView(ImageData* out) {
  if (!pixels_ && delegate_) {
    // Pixels that can be read where they are: a raw image of 32-bit words, or another drawable
    // image. Anything else is copied first.
    if (delegate_->GetImageType() == ImageKind_Raw && IsWordFormat(delegate_->GetFormat()))
      return static_cast<RawImage*>(delegate_)->GetImageData(out);
    if (delegate_->GetImageType() == ImageKind_Drawable && delegate_ != this)
      return static_cast<DrawableImage*>(delegate_)->ReadView(out);
  }
  if (!EnsureOwnPixels()) return false;
  DescribePixels(out, format_, width_, height_, pixels_);
  return true;
}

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
    if (viewed && view.Planes[0].Width >= width_ && view.Planes[0].Height >= height_) {
      PixelSurface from(view, true), to(mapped_, true);
      for (uint32_t y = 0; y < height_; ++y)
        for (uint32_t x = 0; x < width_; ++x) to.Write(x, y, from.Read(x, y));
    } else if (!viewed && delegate->GetFormat() == format_) {
      delegate->Decode(&mapped_, nullptr, nullptr);
    }
    if (mapped) delegate->Unmap();
    delegate_ = nullptr;
    delegate->Release();
  }
  return true;
}

bool DrawableImage::Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  (void)levelCount;
  if (firstLevel != 0 || !ReadView(out)) return false;
  // A caller may write through the view of the own pixels: the texture follows at its next use.
  if (pixels_) textureStale_ = true;
  return true;
}

bool DrawableImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  DrawableImage* self = const_cast<DrawableImage*>(this);
  ImageData view;
  if (!dest || !self->ReadView(&view)) return false;
  ImagePlane d;
  dest->GetPlane(0, &d);
  if (d.Width < width_ || d.Height < height_) return false;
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
  if (delegate_ && delegate_->GetImageType() != ImageKind_Source) return delegate_->GetTexture(manager);
  Texture* current = PeekTexture();
  if (current && current->GetManager() == manager) {
    if (textureStale_ && current->Update()) textureStale_ = false;
    return current;
  }
  if (!manager) return nullptr;
  DropTexture();
  // A texture has at least one pixel per side, whatever the image's size.
  const ImageSize size{std::max<uint32_t>(width_, 1), std::max<uint32_t>(height_, 1)};
  Texture* texture = manager->CreateTexture(format_, 1, size, 0, this, nullptr);
  SetTexture(texture);
  textureStale_ = false;  // a new texture takes the pixels as they are
  return texture;
}

template <class F>
void DrawableImage::WithSource(DrawableImage* source, F&& body) {
  if (!source || !BeginWrite()) return;
  ImageData view;
  if (!source->ReadView(&view)) return;
  PixelSurface target(mapped_, transparent_), from(view, source->transparent_);
  body(target, from);
}

uint32_t DrawableImage::GetPixel32(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_) return 0;
  ImageData view;
  if (!ReadView(&view)) return 0;
  PixelSurface s(view, transparent_);
  return s.ReadColor(uint32_t(x), uint32_t(y));
}

void DrawableImage::SetPixel32(int32_t x, int32_t y, uint32_t color) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_ || !BeginWrite()) return;
  PixelSurface t(mapped_, transparent_);
  DrawableSetPixel(t, x, y, transparent_ ? color : color | 0xFF000000u, true);
}

void DrawableImage::SetPixel(int32_t x, int32_t y, uint32_t color) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_ || !BeginWrite()) return;
  PixelSurface t(mapped_, transparent_);
  DrawableSetPixel(t, x, y, color, false);
}

bool DrawableImage::GetPixels(const Rect& rect, uint32_t* out, size_t capacity, size_t* written) {
  *written = 0;
  if (rect.x1 < 0 || rect.y1 < 0 || int64_t(rect.x2) > width_ || int64_t(rect.y2) > height_) return false;
  ImageData view;
  if (!ReadView(&view)) return false;
  PixelSurface s(view, transparent_);
  *written = DrawableGetPixels(s, rect, out, capacity);
  return true;
}

bool DrawableImage::SetPixels(const Rect& rect, const uint32_t* values, size_t count, bool* complete) {
  *complete = false;
  if (rect.x1 < 0 || rect.y1 < 0 || int64_t(rect.x2) > width_ || int64_t(rect.y2) > height_ || !BeginWrite()) return false;
  PixelSurface t(mapped_, transparent_);
  *complete = DrawableSetPixels(t, rect, values, count);
  return true;
}

void DrawableImage::FillRect(const Rect& rect, uint32_t color) {
  if (!BeginWrite()) return;
  PixelSurface t(mapped_, transparent_);
  DrawableFillRect(t, rect, color);
}

void DrawableImage::ColorTransform(const Rect& rect, const Cxform& cx) {
  WithSource(this, [&](PixelSurface& t, PixelSurface& s) {
    SourceClip clip;
    if (ClipSourceRects(width_, height_, width_, height_, rect, rect.x1, rect.y1, &clip)) DrawableColorTransform(t, s, clip, cx);
  });
}

void DrawableImage::CopyChannel(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t sourceChannel, int32_t destChannel) {
  // Selectors other than a single channel bit change nothing; not even a copy of the delegate's
  // pixels is taken.
  if (ChannelShift(sourceChannel) < 0 || ChannelShift(destChannel) < 0) return;
  WithSource(source, [&](PixelSurface& t, PixelSurface& s) {
    SourceClip clip;
    if (ClipSourceRects(s.Width(), s.Height(), width_, height_, rect, x, y, &clip)) DrawableCopyChannel(t, s, clip, sourceChannel, destChannel);
  });
}

void DrawableImage::CopyPixels(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, DrawableImage* alpha, int32_t alphaX,
                               int32_t alphaY, bool mergeAlpha) {
  WithSource(source, [&](PixelSurface& t, PixelSurface& s) {
    SourceClip clip;
    if (!ClipSourceRects(s.Width(), s.Height(), width_, height_, rect, x, y, &clip)) return;
    ImageData alphaView;
    if (alpha && alpha->ReadView(&alphaView)) {
      PixelSurface a(alphaView, alpha->transparent_);
      DrawableCopyPixels(t, s, clip, rect, &a, alphaX, alphaY, mergeAlpha);
    } else if (!alpha) {
      DrawableCopyPixels(t, s, clip, rect, nullptr, 0, 0, mergeAlpha);
    }
  });
}

void DrawableImage::Merge(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const int32_t multipliers[4]) {
  WithSource(source, [&](PixelSurface& t, PixelSurface& s) {
    SourceClip clip;
    if (ClipSourceRects(s.Width(), s.Height(), width_, height_, rect, x, y, &clip)) DrawableMerge(t, s, clip, multipliers);
  });
}

void DrawableImage::PaletteMap(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const uint32_t* red, const uint32_t* green,
                               const uint32_t* blue, const uint32_t* alpha) {
  uint32_t table[1024] = {};
  uint32_t present = 0;
  const uint32_t* arrays[4] = {red, green, blue, alpha};
  for (uint32_t i = 0; i < 4; ++i)
    if (arrays[i]) std::memcpy(table + 256 * i, arrays[i], 256 * sizeof(uint32_t)), present |= 1u << i;
  WithSource(source, [&](PixelSurface& t, PixelSurface& s) {
    SourceClip clip;
    if (ClipSourceRects(s.Width(), s.Height(), width_, height_, rect, x, y, &clip)) DrawablePaletteMap(t, s, clip, table, present);
  });
}

void DrawableImage::Compare(DrawableImage* first, DrawableImage* second) {
  if (!second) return;
  WithSource(first, [&](PixelSurface& t, PixelSurface& a) {
    ImageData view;
    if (!second->ReadView(&view)) return;
    PixelSurface b(view, second->transparent_);
    SourceClip clip;
    const Rect whole{0, 0, int32_t(a.Width()), int32_t(a.Height())};
    if (ClipSourceRects(a.Width(), a.Height(), width_, height_, whole, 0, 0, &clip)) DrawableCompare(t, a, b, clip);
  });
}

void DrawableImage::Threshold(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t operation, uint32_t threshold,
                              uint32_t color, uint32_t mask, bool copySource) {
  (void)copySource;  // the result is the same either way
  WithSource(source, [&](PixelSurface& t, PixelSurface& s) {
    SourceClip clip;
    if (ClipSourceRects(s.Width(), s.Height(), width_, height_, rect, x, y, &clip)) DrawableThreshold(t, s, clip, operation, threshold, color, mask);
  });
}

void DrawableImage::Scroll(int32_t dx, int32_t dy) {
  if (!BeginWrite()) return;
  PixelSurface t(mapped_, transparent_);
  DrawableScroll(t, dx, dy);
}

Rect DrawableImage::GetColorBoundsRect(uint32_t mask, uint32_t color, bool findColor) {
  ImageData view;
  if (!ReadView(&view)) return Rect{};
  if (!transparent_) mask &= 0x00FFFFFFu;
  PixelSurface s(view, transparent_);
  return DrawableGetColorBoundsRect(s, mask, color, findColor);
}

void DrawableImage::Histogram(const Rect* rect, uint32_t* counts) {
  std::memset(counts, 0, 1024 * sizeof(uint32_t));
  ImageData view;
  if (!ReadView(&view)) return;
  PixelSurface s(view, transparent_);
  DrawableHistogram(s, rect ? *rect : Rect{0, 0, int32_t(width_), int32_t(height_)}, counts);
}

bool DrawableImage::HitTest(const Rect& rect, int32_t firstX, int32_t firstY, uint32_t firstThreshold, DrawableImage* second,
                            int32_t secondX, int32_t secondY, uint32_t secondThreshold) {
  ImageData view, secondView;
  if (!ReadView(&view)) return false;
  PixelSurface s(view, transparent_);
  if (!second) return DrawableHitTest(s, rect, firstX, firstY, firstThreshold, nullptr, 0, 0, 0);
  if (!second->ReadView(&secondView)) return false;
  PixelSurface o(secondView, second->transparent_);
  return DrawableHitTest(s, rect, firstX, firstY, firstThreshold, &o, secondX, secondY, secondThreshold);
}

void DrawableImage::Noise(uint32_t seed, int32_t low, int32_t high, uint32_t channels, bool grey) {
  if (!BeginWrite()) return;
  PixelSurface t(mapped_, transparent_);
  DrawableNoise(t, seed, low, high, channels, grey);
}

void DrawableImage::PerlinNoise(float baseX, float baseY, int32_t octaves, int32_t seed, bool stitch, bool fractal, uint32_t channels,
                                bool grey, const float* offsets, uint32_t offsetCount) {
  (void)stitch, (void)fractal;  // neither changes the result
  if (!BeginWrite()) return;
  PerlinParams p;
  p.BaseX = baseX, p.BaseY = baseY, p.Octaves = octaves, p.Seed = seed, p.Channels = channels, p.Grey = grey;
  p.Offsets = offsets;
  p.OffsetCount = offsets ? std::min<uint32_t>(offsetCount, 16) : 0;
  PixelSurface t(mapped_, transparent_);
  DrawablePerlinNoise(t, p);
}

int32_t DrawableImage::PixelDissolve(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t seed, int32_t pixelCount,
                                     uint32_t color) {
  int32_t result = seed;
  WithSource(source, [&](PixelSurface& t, PixelSurface& s) {
    result = DrawablePixelDissolve(t, s, source == this, rect, x, y, seed, pixelCount, color);
  });
  return result;
}

void DrawableImage::FloodFill(int32_t x, int32_t y, uint32_t color) {
  if (x < 0 || y < 0 || uint32_t(x) >= width_ || uint32_t(y) >= height_ || !BeginWrite()) return;
  PixelSurface t(mapped_, transparent_);
  DrawableFloodFill(t, x, y, color);
}

}  // namespace Calyxa::Render
