/*
 * Implements the records declared in drawable_command.h: their reference counting on named images
 * and their CPU bodies over pixel surfaces. Each constructor, including the copy constructor used
 * when a record is copied into a queue block, takes its own reference on each image it names, and
 * the destructor gives it back. A queued copy and the record it came from are therefore released
 * independently. Commands with a source first narrow their rectangle through ClipRects and only
 * then call the matching Drawable pixel operation, with the sources in the order GetSourceImages
 * lists them. Read commands write their results through the caller's pointers.
 */
#include "uikit/render/drawable/drawable_command.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/hal/hal.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Render {

namespace {

// Hold and Drop accept null, so optional images (an alpha image, a second image) need no checks at
// their call sites.
void Hold(DrawableImage* image) {
  if (image) image->AddRef();
}
void Drop(DrawableImage* image) {
  if (image) image->Release();
}

}  // namespace

DICommand::DICommand(DrawableImage* image) : image_(image) { Hold(image_); }
// The copy takes a reference of its own because the original and the copy are each destroyed, and
// each drops one reference.
DICommand::DICommand(const DICommand& o) : image_(o.image_) { Hold(image_); }
DICommand::~DICommand() { Drop(image_); }

uint32_t DICommand::GetRenderCaps(const HAL* hal) const {
  // With no HAL only the type's own caps count; for example, DIThreshold then gives DICaps_CPU |
  // DICaps_Flush, which is 0x11.
  return GetOwnCaps() | (hal ? hal->GetDrawableImageCaps(GetType()) : 0);
}

DICommandWithSource::DICommandWithSource(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y)
    : DICommand(target), source_(source), rect_(rect), x_(x), y_(y) {
  Hold(source_);
}
DICommandWithSource::DICommandWithSource(const DICommandWithSource& o)
    : DICommand(o), source_(o.source_), rect_(o.rect_), x_(o.x_), y_(o.y_) {
  Hold(source_);
}
DICommandWithSource::~DICommandWithSource() { Drop(source_); }

uint32_t DICommandWithSource::GetSourceImages(DrawableImage** out) const {
  // A missing source lists no surfaces, so the CPU bodies must not read sources[0] in that case;
  // they rely on ClipRects failing first.
  if (!source_) return 0;
  out[0] = source_;
  return 1;
}

bool DICommandWithSource::ClipRects(SourceClip* out) const {
  // ClipRects fails when either image is missing, so callers that pass its result never see a clip
  // without both sizes.
  if (!source_ || !image_) return false;
  const ImageSize s = source_->GetSize(), t = image_->GetSize();
  return ClipSourceRects(s.Width, s.Height, t.Width, t.Height, rect_, x_, y_, out);
}

// Fills

void DIClear::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableClear(target, color_); }

void DIFillRect::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableFillRect(target, rect_, color_); }

// Commands with a source

void DICopyChannel::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  // Both channel values must map to a shift of zero or more; otherwise nothing is copied.
  if (ChannelShift(sourceChannel_) >= 0 && ChannelShift(destChannel_) >= 0 && ClipRects(&clip))
    DrawableCopyChannel(target, *sources[0], clip, sourceChannel_, destChannel_);
}

DICopyPixels::DICopyPixels(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, DrawableImage* alpha,
                           int32_t alphaX, int32_t alphaY, bool mergeAlpha)
    : DICommandWithSource(target, source, rect, x, y), alpha_(alpha), alphaX_(alphaX), alphaY_(alphaY), mergeAlpha_(mergeAlpha) {
  Hold(alpha_);
}
DICopyPixels::DICopyPixels(const DICopyPixels& o)
    : DICommandWithSource(o), alpha_(o.alpha_), alphaX_(o.alphaX_), alphaY_(o.alphaY_), mergeAlpha_(o.mergeAlpha_) {
  Hold(alpha_);
}
DICopyPixels::~DICopyPixels() { Drop(alpha_); }

uint32_t DICopyPixels::GetSourceImages(DrawableImage** out) const {
  uint32_t n = DICommandWithSource::GetSourceImages(out);
  // The alpha image is listed only after a source, so when it is present it is always sources[1].
  if (n && alpha_) out[n++] = alpha_;
  return n;
}

bool DICopyPixels::ClipRects(SourceClip* out) const {
  if (!DICommandWithSource::ClipRects(out)) return false;
  if (!alpha_) return true;
  // The alpha image lies so that (alphaX, alphaY) is under the rectangle's top-left: in
  // destination space its origin is at (x - alphaX, y - alphaY).
  const ImageSize a = alpha_->GetSize();
  // 64-bit arithmetic keeps x - alphaX and ax + Width from overflowing int32. For example, with
  // Dest {10,10,50,50}, x = y = 10, alphaX = 5, alphaY = 0 and a 20x20 alpha image: ax = 5 and ay
  // = 10, which gives {10,10,25,30}.
  const int64_t ax = int64_t(x_) - alphaX_, ay = int64_t(y_) - alphaY_;
  Rect& d = out->Dest;
  const int64_t l = std::max<int64_t>(d.x1, ax), t = std::max<int64_t>(d.y1, ay);
  const int64_t r = std::min<int64_t>(d.x2, ax + a.Width), b = std::min<int64_t>(d.y2, ay + a.Height);
  if (r <= l || b <= t) return false;
  // l and t lie at or after Dest's start, and r and b at or before its end, so the narrowed
  // corners fit back into int32.
  d = Rect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
  return true;
}

void DICopyPixels::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  // This uses the base clip, which is not narrowed to the alpha image; DrawableCopyPixels gets the
  // alpha offsets and handles the alpha placement itself.
  if (!DICommandWithSource::ClipRects(&clip)) return;
  DrawableCopyPixels(target, *sources[0], clip, rect_, alpha_ ? sources[1] : nullptr, alphaX_, alphaY_, mergeAlpha_);
}

// The image is both target and source, with the destination at the rectangle's own top-left, so
// the transform happens in place.
DIColorTransform::DIColorTransform(DrawableImage* image, const Rect& rect, const Cxform& cx)
    : DICommandWithSource(image, image, rect, rect.x1, rect.y1), cx_(cx) {}

void DIColorTransform::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  if (ClipRects(&clip)) DrawableColorTransform(target, *sources[0], clip, cx_);
}

DICompare::DICompare(DrawableImage* result, DrawableImage* first, DrawableImage* second)
    : DICommandWithSource(result, first, Rect{}, 0, 0), second_(second) {
  if (first) {
    const ImageSize s = first->GetSize();
    // The rectangle covers the whole first image at (0,0); each size is clamped to INT32_MAX so it
    // fits Rect's signed fields.
    rect_ = Rect{0, 0, int32_t(std::min<uint32_t>(s.Width, INT32_MAX)), int32_t(std::min<uint32_t>(s.Height, INT32_MAX))};
  }
  Hold(second_);
}
DICompare::DICompare(const DICompare& o) : DICommandWithSource(o), second_(o.second_) { Hold(second_); }
DICompare::~DICompare() { Drop(second_); }

uint32_t DICompare::GetSourceImages(DrawableImage** out) const {
  // Both images are required: with either one missing no sources are listed, and ExecuteSW also
  // checks second_ before reading sources[1].
  if (!source_ || !second_) return 0;
  out[0] = source_;
  out[1] = second_;
  return 2;
}

void DICompare::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  if (second_ && ClipRects(&clip)) DrawableCompare(target, *sources[0], *sources[1], clip);
}

DIMerge::DIMerge(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const int32_t multipliers[4])
    : DICommandWithSource(target, source, rect, x, y) {
  // Exactly four multipliers are read, so the caller's array must hold four.
  std::memcpy(multipliers_, multipliers, sizeof(multipliers_));
}

void DIMerge::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  if (ClipRects(&clip)) DrawableMerge(target, *sources[0], clip, multipliers_);
}

DIPaletteMap::DIPaletteMap(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const uint32_t* table,
                           uint32_t present)
    : DICommandWithSource(target, source, rect, x, y), present_(present) {
  AllocInfo info;
  // If the allocation fails, table_ stays null: HasTable then reports false and ExecuteSW does
  // nothing.
  table_ = static_cast<uint32_t*>(GlobalHeap->Alloc(1024 * sizeof(uint32_t), &info));
  if (table_) std::memcpy(table_, table, 1024 * sizeof(uint32_t));
}
DIPaletteMap::DIPaletteMap(const DIPaletteMap& o) : DICommandWithSource(o), present_(o.present_) {
  AllocInfo info;
  // The copy gets a private table so that each destructor frees only its own.
  table_ = o.table_ ? static_cast<uint32_t*>(GlobalHeap->Alloc(1024 * sizeof(uint32_t), &info)) : nullptr;
  if (table_) std::memcpy(table_, o.table_, 1024 * sizeof(uint32_t));
}
DIPaletteMap::~DIPaletteMap() {
  if (table_) GlobalHeap->Free(table_);
}

void DIPaletteMap::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  if (table_ && ClipRects(&clip)) DrawablePaletteMap(target, *sources[0], clip, table_, present_);
}

// The source is the image itself over its whole area; the CPU body ignores the clip and scrolls by
// dx and dy directly.
DIScroll::DIScroll(DrawableImage* image, int32_t dx, int32_t dy) : DICommandWithSource(image, image, Rect{}, dx, dy), dx_(dx), dy_(dy) {
  if (image) {
    const ImageSize s = image->GetSize();
    rect_ = Rect{0, 0, int32_t(s.Width), int32_t(s.Height)};
  }
}

void DIScroll::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableScroll(target, dx_, dy_); }

void DIThreshold::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  const uint32_t passed =
      ClipRects(&clip) ? DrawableThreshold(target, *sources[0], clip, operation_, threshold_, color_, mask_, copySource_) : 0;
  if (outCount_) *outCount_ = passed;
}

void DIPixelDissolve::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  // This runs without a clip, so sources[0] must exist. The target-is-source flag is passed so the
  // operation can handle the in-place case. The returned seed goes back through outSeed_.
  const int32_t seed = DrawablePixelDissolve(target, *sources[0], source_ == image_, rect_, x_, y_, seed_, count_, color_);
  if (outSeed_) *outSeed_ = seed;
}

// Commands on the target alone

void DIFloodFill::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableFloodFill(target, x_, y_, color_); }

// out_ is written without a check, so the caller must supply it; the same holds for DIGetPixel,
// DIGetPixels and DIHitTest.
void DIGetColorBoundsRect::ExecuteSW(PixelSurface& target, PixelSurface* const*) {
  *out_ = DrawableGetColorBoundsRect(target, mask_, color_, find_);
}

void DIGetPixel::ExecuteSW(PixelSurface& target, PixelSurface* const*) { *out_ = DrawableGetPixel(target, x_, y_); }

void DIGetPixels::ExecuteSW(PixelSurface& target, PixelSurface* const*) {
  *written_ = DrawableGetPixels(target, rect_, out_, capacity_);
}

void DIHistogram::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableHistogram(target, rect_, counts_); }

// Derives from DICommand directly: the first image is the target itself and the second is
// optional.
DIHitTest::DIHitTest(DrawableImage* image, DrawableImage* second, const Rect& rect, int32_t firstX, int32_t firstY, int32_t secondX,
                     int32_t secondY, uint32_t firstThreshold, uint32_t secondThreshold, bool* out)
    : DICommand(image), second_(second), rect_(rect), firstX_(firstX), firstY_(firstY), secondX_(secondX), secondY_(secondY),
      firstThreshold_(firstThreshold), secondThreshold_(secondThreshold), out_(out) {
  Hold(second_);
}
DIHitTest::DIHitTest(const DIHitTest& o)
    : DICommand(o), second_(o.second_), rect_(o.rect_), firstX_(o.firstX_), firstY_(o.firstY_), secondX_(o.secondX_),
      secondY_(o.secondY_), firstThreshold_(o.firstThreshold_), secondThreshold_(o.secondThreshold_), out_(o.out_) {
  Hold(second_);
}
DIHitTest::~DIHitTest() { Drop(second_); }

// Only the second image is listed, because the first image is the target surface.
uint32_t DIHitTest::GetSourceImages(DrawableImage** out) const {
  if (!second_) return 0;
  out[0] = second_;
  return 1;
}

void DIHitTest::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  *out_ = DrawableHitTest(target, rect_, firstX_, firstY_, firstThreshold_, second_ ? sources[0] : nullptr, secondX_, secondY_,
                          secondThreshold_);
}

void DINoise::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableNoise(target, seed_, low_, high_, channels_, grey_); }

DIPerlinNoise::DIPerlinNoise(DrawableImage* image, float baseX, float baseY, int32_t octaves, int32_t seed, bool stitch, bool fractal,
                             uint32_t channels, bool grey, const float* offsets, uint32_t offsetCount)
    : DICommand(image), baseX_(baseX), baseY_(baseY), octaves_(octaves), seed_(seed), stitch_(stitch), fractal_(fractal), grey_(grey),
      channels_(channels), offsetCount_(offsets ? std::min(offsetCount, kMaxOffsets) : 0) {
  if (offsetCount_) std::memcpy(offsets_, offsets, offsetCount_ * 2 * sizeof(float));
}

void DIPerlinNoise::ExecuteSW(PixelSurface& target, PixelSurface* const*) {
  (void)stitch_, (void)fractal_;  // neither changes the result
  PerlinParams p;
  p.BaseX = baseX_, p.BaseY = baseY_, p.Octaves = octaves_, p.Seed = seed_, p.Channels = channels_, p.Grey = grey_;
  p.Offsets = offsetCount_ ? offsets_ : nullptr;
  p.OffsetCount = offsetCount_;
  DrawablePerlinNoise(target, p);
}

void DISetPixel::ExecuteSW(PixelSurface& target, PixelSurface* const*) { DrawableSetPixel(target, x_, y_, color_, withAlpha_); }

void DISetPixels::ExecuteSW(PixelSurface& target, PixelSurface* const*) {
  const bool complete = DrawableSetPixels(target, rect_, values_, count_);
  // complete_ is optional here, unlike the outputs of the read commands.
  if (complete_) *complete_ = complete;
}

}  // namespace Calyxa::Render
