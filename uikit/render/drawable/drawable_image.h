#pragma once
// A render image whose pixels a movie changes at run time (a script's bitmap data). Every
// operation is a command (drawable_command.h). An image without a context keeps its pixels in
// memory and runs every command at once on the CPU. An image of a DrawableImageContext whose
// render interfaces have a HAL also has a render target: its commands go through the context's
// queue, run on the GPU or on the CPU copy of the pixels, and the modified lists of the queue
// keep the two in step. An image made over another image reads that image's pixels until it
// is first written, and only then takes a copy of its own.
//
// Sizes, rectangles, points, counts and seeds come from scripts: every operation clips to the
// images it touches and never reads or writes past them.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/drawable/pixel_ops.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/render_interfaces.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class DICommand;
class DrawableImageContext;
class DrawableImageQueue;
class FenceHandle;
class Filter;
class RenderTarget;
class TreeNode;

// How the stage sees 3D content: the view over stage twips (as given, not adjusted to a
// screen), the projection, and the stage's visible frame in twips, onto which the projection's
// unit square maps.
struct StageCamera {
  Matrix3x4 View;
  Matrix4x4 Projection;
  RectF Frame;
};

class DrawableImage : public Image {
 public:
  // Limits checked before any allocation: a side of at most 16384 pixels and at most 2^26
  // pixels in all (256 MiB).
  static constexpr uint32_t kMaxSide = 16384;
  static constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
  static bool IsSizeAllowed(const ImageSize& size);

  // An image filled with `fill` (alpha 255 when not transparent). Formats other than the two
  // 32-bit ones hold R8G8B8A8 pixels. None when the size is not allowed or memory is short.
  // With a context, the image's commands go through its queue.
  static DrawableImage* Create(ImageFormat format, const ImageSize& size, bool transparent, uint32_t fill,
                               DrawableImageContext* context = nullptr);
  // An image that shows `delegate` (counted) until it is first written. None without a
  // delegate or when its size is not allowed.
  static DrawableImage* CreateOver(bool transparent, Image* delegate, DrawableImageContext* context = nullptr);

  uint32_t GetImageType() const override { return ImageKind_Drawable; }
  ImageFormat GetFormat() const override { return format_; }
  ImageSize GetSize() const override { return {width_, height_}; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return 0; }
  // A view of the pixels (the delegate's while it stands in); false when there are none. A view
  // of the own pixels may be written: the texture is refreshed at its next use.
  bool Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) override;
  bool Unmap() override { return true; }
  // The pixels into dest's first plane, through f when given.
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override;
  // While another image stands in, its texture; else the image's own, made at least 1 x 1 on
  // first use and brought up to date with the pixels written since the last call. Without a
  // manager, the texture manager of the context's render interfaces.
  Texture* GetTexture(TextureManager* manager) override;
  // The texture a GPU command samples as its source.
  Texture* GetSourceTexture(TextureManager* manager);
  // Keep 1: the texture lost its contents, and the render target over it goes.
  void TextureLost(uint32_t keep) override;
  RenderTarget* GetRenderTarget() const { return renderTarget_; }
  // Render thread: a render target for the GPU commands (a delegate's pixels become the
  // image's own first).
  bool EnsureRenderTarget(HAL* hal, TextureManager* manager);
  DrawableImageContext* GetContext() const { return context_; }

  bool IsTransparent() const { return transparent_; }
  // Whether the pixels are still the delegate's.
  bool HasDelegate() const { return delegate_ != nullptr; }

  // Pixel reads and writes.
  uint32_t GetPixel32(int32_t x, int32_t y);
  uint32_t GetPixel(int32_t x, int32_t y) { return GetPixel32(x, y) & 0x00FFFFFFu; }
  void SetPixel32(int32_t x, int32_t y, uint32_t color);
  void SetPixel(int32_t x, int32_t y, uint32_t color);
  // False when the rectangle does not lie inside the image; else the words row by row.
  bool GetPixels(const Rect& rect, uint32_t* out, size_t capacity, size_t* written);
  // False when the rectangle reaches past the right or bottom or starts before the image;
  // *complete tells whether the input covered the (clamped) rectangle.
  bool SetPixels(const Rect& rect, const uint32_t* values, size_t count, bool* complete);

  // Fills and colour operations.
  void FillRect(const Rect& rect, uint32_t color);
  void ColorTransform(const Rect& rect, const Cxform& cx);
  void CopyChannel(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t sourceChannel, int32_t destChannel);
  // alpha: an alpha image or none, whose (alphaX, alphaY) lies under the rectangle's top-left.
  void CopyPixels(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, DrawableImage* alpha = nullptr, int32_t alphaX = 0,
                  int32_t alphaY = 0, bool mergeAlpha = false);
  void Merge(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const int32_t multipliers[4]);
  // Arrays of 256 words each, any of them absent.
  void PaletteMap(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const uint32_t* red, const uint32_t* green,
                  const uint32_t* blue, const uint32_t* alpha);
  // Writes into this image the difference of first and second.
  void Compare(DrawableImage* first, DrawableImage* second);
  // operation: 0 "<", 1 "<=", 2 ">", 3 ">=", 4 "==", 5 "!=" (the caller maps the text). Answers
  // the number of pixels that passed the test.
  uint32_t Threshold(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t operation, uint32_t threshold,
                     uint32_t color, uint32_t mask, bool copySource);
  void Scroll(int32_t dx, int32_t dy);

  // Draws a display tree of the movie's render context into the image through `matrix`, with
  // the colour transform and blend mode, inside the clip rectangle when one is given. Nothing
  // happens without a context, or once the context was shut down. 3D content is seen through
  // `camera` when one is given (the stage's picture of the tree, then placed by `matrix`), else
  // through the camera of the node's nearest ancestor that has one.
  void Draw(TreeNode* node, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode, const Rect* clip,
            const StageCamera* camera = nullptr);
  // The same for another drawable image (GPU only: nothing happens without a HAL).
  void DrawImage(DrawableImage* source, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode, const Rect* clip);

  // The filter applied to the source rectangle, drawn with its top-left at (x, y) over the area
  // the filter reaches (GPU only: nothing happens without a HAL).
  void ApplyFilter(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, Render::Filter* filter);

  // Searches and counts.
  Rect GetColorBoundsRect(uint32_t mask, uint32_t color, bool findColor);
  // counts: 1024 entries, zeroed first; the whole image without a rectangle.
  void Histogram(const Rect* rect, uint32_t* counts);
  bool HitTest(const Rect& rect, int32_t firstX, int32_t firstY, uint32_t firstThreshold, DrawableImage* second = nullptr,
               int32_t secondX = 0, int32_t secondY = 0, uint32_t secondThreshold = 0);

  // Noise and effects.
  void Noise(uint32_t seed, int32_t low, int32_t high, uint32_t channels, bool grey);
  // offsets: pairs of floats; at most 16 pairs are used.
  void PerlinNoise(float baseX, float baseY, int32_t octaves, int32_t seed, bool stitch, bool fractal, uint32_t channels, bool grey,
                   const float* offsets, uint32_t offsetCount);
  // The seed to continue with; unchanged when the rectangle misses the source.
  int32_t PixelDissolve(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t seed, int32_t pixelCount, uint32_t color);
  void FloodFill(int32_t x, int32_t y, uint32_t color);

 private:
  friend class DrawableImageQueue;

  DrawableImage(ImageFormat format, uint32_t w, uint32_t h, bool transparent);
  ~DrawableImage() override;

  // Takes the context's queue and, with a HAL, makes the render target (now, or by a command
  // when this thread may not create textures).
  void Initialize(DrawableImageContext* context);
  // Runs the command at once on the CPU without a queue, else hands it to the queue.
  void Issue(const DICommand& command);
  // The texture (at least 1 x 1, both sides rounded up to powers of two when the manager wants
  // them) and a render target over it; the CPU pixels, when there are any, go up into it.
  bool CreateRenderTarget(HAL* hal, TextureManager* manager);
  // Whether the CPU copy (or the delegate's pixels) is current, so that a CPU command can run
  // without the render thread.
  bool IsMapped() const;
  // The pixels for a CPU command: brought back from the render target when the GPU wrote last
  // (render thread only), the own copy for a write. False when there are none.
  bool MapForCPU(bool write, ImageData* out);
  // The CPU pixels go up into the render target's texture.
  void UploadPixels();
  // After a GPU write: the CPU copy is out of date until brought back.
  void MarkGPUWritten() { cpuStale_ = true; }
  void SetFence(FenceHandle* fence);
  // The own pixels, copied from the delegate on first need; false when memory is short.
  bool EnsureOwnPixels();
  // A read view over the current CPU pixels (own or the delegate's); false when there is none.
  bool ReadView(ImageData* out);

  ImageFormat format_;
  uint32_t width_, height_;
  bool transparent_;
  uint32_t* pixels_ = nullptr;
  Image* delegate_ = nullptr;
  ImageData mapped_;
  bool textureStale_ = false;

  // The queue's side (guarded by its lock): modified-list bits and links, and how many queued
  // commands name the image.
  DrawableImageContext* context_ = nullptr;  // counted
  DrawableImageQueue* queue_ = nullptr;      // counted
  RenderTarget* renderTarget_ = nullptr;     // counted
  FenceHandle* fence_ = nullptr;             // counted
  DrawableImage* nextCPUModified_ = nullptr;
  DrawableImage* nextGPUModified_ = nullptr;
  uint32_t state_ = 0;
  uint32_t queuedUses_ = 0;
  bool cpuStale_ = false;
};

}  // namespace Calyxa::Render
