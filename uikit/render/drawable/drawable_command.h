#pragma once
// The commands of a drawable image: every change to or read of its pixels is a small record
// built on the issuing thread and either run at once on the CPU or copied into the image's
// queue and run later on the render thread, on the GPU through the HAL or on the CPU.
//
// Records are copied by copy construction into queue blocks and destroyed in place; a record
// holds counted references on the images it names. Outputs of read commands are pointers to
// the caller's variables: read commands make the caller wait until they have run.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/drawable/pixel_ops.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace Calyxa::Render {

class DrawableImage;
class Filter;
class HAL;
class Texture;
class TextureManager;
class TreeNode;

enum DrawableCommandType : int {
  DI_CreateRenderTarget = 2,
  DI_Clear = 3,
  DI_ApplyFilter = 4,
  DI_Draw = 5,
  DI_CopyChannel = 6,
  DI_CopyPixels = 7,
  DI_ColorTransform = 8,
  DI_Compare = 9,
  DI_FillRect = 10,
  DI_FloodFill = 11,
  DI_GetColorBoundsRect = 12,
  DI_GetPixel = 13,
  DI_GetPixels = 14,
  DI_Histogram = 15,
  DI_HitTest = 16,
  DI_Merge = 17,
  DI_Noise = 18,
  DI_PaletteMap = 19,
  DI_PerlinNoise = 20,
  DI_PixelDissolve = 21,
  DI_SetPixel = 22,
  DI_SetPixels = 23,
  DI_Scroll = 24,
  DI_Threshold = 25,
};

// Render caps of a command: what the command type says (CPU, flush, read-only) and what the
// HAL adds (GPU writes, GPU preferred, no binding).
enum DrawableCaps : uint32_t {
  DICaps_CPU = 0x1,
  DICaps_WritesTarget = 0x2,
  DICaps_PreferGPU = 0x4,
  DICaps_NoBind = 0x8,
  DICaps_Flush = 0x10,
  DICaps_ReadOnly = 0x20,
};

class DICommand {
 public:
  // Alignment of records in queue blocks.
  static constexpr size_t kAlign = 16;

  explicit DICommand(DrawableImage* image);
  DICommand(const DICommand& o);
  DICommand& operator=(const DICommand&) = delete;
  virtual ~DICommand();

  virtual int GetType() const = 0;
  virtual uint32_t GetOwnCaps() const = 0;
  // Own caps, with the HAL's for this type when one is given.
  virtual uint32_t GetRenderCaps(const HAL* hal) const;
  // The record's size in a queue block (a multiple of kAlign).
  virtual size_t GetSize() const = 0;
  // Copy-constructs the record at `place` (GetSize bytes, aligned).
  virtual DICommand* CopyInto(void* place) const = 0;
  // Up to two source images (not counted for the caller); their number.
  virtual uint32_t GetSourceImages(DrawableImage** out) const {
    (void)out;
    return 0;
  }
  // On the GPU through the HAL (render thread), with the target bound as render target unless
  // the caps say otherwise. Types without a GPU body do nothing.
  virtual void ExecuteHW(HAL* hal) { (void)hal; }
  // On the CPU over the target's pixels and views of the sources (as GetSourceImages lists them).
  virtual void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) { (void)target, (void)sources; }
  // The queue is dropped with the record unexecuted.
  virtual void OnDiscard() {}

  DrawableImage* GetImage() const { return image_; }

 protected:
  DrawableImage* image_;  // counted
};

// Commands that read a source image (which may be the target) through a rectangle placed at a
// destination point.
class DICommandWithSource : public DICommand {
 public:
  DICommandWithSource(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y);
  DICommandWithSource(const DICommandWithSource& o);
  ~DICommandWithSource() override;

  uint32_t GetSourceImages(DrawableImage** out) const override;
  // The destination rectangle and the source-to-destination offset; false when nothing is to be
  // done.
  virtual bool ClipRects(SourceClip* out) const;
  void ExecuteHW(HAL* hal) override { ExecuteSourceHW(hal); }
  // The shared GPU path: the sources' textures placed under the destination rectangle, drawn
  // by DrawHW into a target of the rectangle's size and then copied into the image. Every type
  // goes through that target: each reads the destination or may have it as its source, and a
  // texture is never sampled while it is drawn into.
  void ExecuteSourceHW(HAL* hal);
  // Up to three textures (with the source pixel under the destination rectangle's top-left);
  // their number, 0 when one is missing.
  virtual uint32_t GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const;
  // The type's HAL operation over the current target (of the destination rectangle's size).
  virtual void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) {
    (void)hal, (void)textures, (void)textureMatrices;
  }

  DrawableImage* GetSource() const { return source_; }
  const Rect& GetRect() const { return rect_; }

 protected:
  // The image as texture 0 at the destination rectangle and the source as texture 1 under it:
  // the textures of the types that combine the two.
  uint32_t GetImageAndSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures,
                                     int32_t* origins) const;

  DrawableImage* source_;  // counted; may be the target
  Rect rect_;
  int32_t x_, y_;
};

// What each concrete record repeats: type, own caps, size and copy.
#define CALYXA_DI_COMMAND(Class, Type, Caps)                                                        \
  int GetType() const override { return Type; }                                                     \
  uint32_t GetOwnCaps() const override { return Caps; }                                             \
  size_t GetSize() const override { return (sizeof(Class) + kAlign - 1) / kAlign * kAlign; }         \
  DICommand* CopyInto(void* place) const override { return new (place) Class(*this); }

class DICreateRenderTarget : public DICommand {
 public:
  using DICommand::DICommand;
  CALYXA_DI_COMMAND(DICreateRenderTarget, DI_CreateRenderTarget, 0)
  void ExecuteHW(HAL* hal) override;
};

// A display tree drawn into the image: the root of a private tree in the context's own render
// context (with the image's viewport and the draw's matrix) over a copy of the movie's tree.
class DIDraw : public DICommand {
 public:
  DIDraw(DrawableImage* image, TreeNode* root, const Rect& clip, bool hasClip);
  DIDraw(const DIDraw& o);
  ~DIDraw() override;
  CALYXA_DI_COMMAND(DIDraw, DI_Draw, 0)
  void ExecuteHW(HAL* hal) override { DrawTreeHW(hal); }
  // The private tree's capture delivered to the HAL and the root displayed into the bound image.
  void DrawTreeHW(HAL* hal);
  // The tree goes to the context's drawn-tree list, released at the next capture.
  void OnDiscard() override;
  TreeNode* GetRoot() const { return root_; }

 private:
  TreeNode* root_;  // counted
  Rect clip_;
  bool hasClip_;
};

// An image drawn into the image through a matrix, with a colour transform and a blend mode,
// inside a clip rectangle when one is given. GPU only.
class DIDrawImage : public DICommand {
 public:
  DIDrawImage(DrawableImage* image, DrawableImage* source, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode, const Rect& clip,
              bool hasClip);
  DIDrawImage(const DIDrawImage& o);
  ~DIDrawImage() override;
  CALYXA_DI_COMMAND(DIDrawImage, DI_Draw, 0)
  uint32_t GetSourceImages(DrawableImage** out) const override;
  void ExecuteHW(HAL* hal) override;

 private:
  DrawableImage* source_;  // counted
  Matrix2x4 matrix_;
  Cxform cx_;
  uint32_t blendMode_;
  Rect clip_;
  bool hasClip_;
};

// A filter applied to a source rectangle, drawn at the destination point over the area the
// filter reaches. GPU only.
// Blurs and colour matrices run on the CPU, with a back end or without one; the other filters
// need the back end, whose filter layers hold premultiplied colours: a transparent image gets
// the result divided back into straight ones.
class DIApplyFilter : public DICommandWithSource {
 public:
  DIApplyFilter(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, Filter* filter);
  DIApplyFilter(const DIApplyFilter& o);
  ~DIApplyFilter() override;
  int GetType() const override { return DI_ApplyFilter; }
  uint32_t GetOwnCaps() const override;
  uint32_t GetRenderCaps(const HAL* hal) const override;
  // The source, and a displacement map's image when it is a drawable one.
  uint32_t GetSourceImages(DrawableImage** out) const override;
  size_t GetSize() const override { return (sizeof(DIApplyFilter) + kAlign - 1) / kAlign * kAlign; }
  DICommand* CopyInto(void* place) const override { return new (place) DIApplyFilter(*this); }
  void ExecuteHW(HAL* hal) override { DrawFilterHW(hal); }
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  // The source drawn through a filter layer of the filter over the area it reaches.
  void DrawFilterHW(HAL* hal);

 private:
  // The area's premultiplied pixels (as the filter layer left them) turned into straight ones.
  void StraightenHW(HAL* hal, const Rect& area);

  Filter* filter_;  // counted
};

class DIClear : public DICommand {
 public:
  DIClear(DrawableImage* image, uint32_t color) : DICommand(image), color_(color) {}
  CALYXA_DI_COMMAND(DIClear, DI_Clear, DICaps_CPU)
  void ExecuteHW(HAL* hal) override;
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  uint32_t color_;
};

class DIFillRect : public DICommand {
 public:
  DIFillRect(DrawableImage* image, const Rect& rect, uint32_t color) : DICommand(image), rect_(rect), color_(color) {}
  CALYXA_DI_COMMAND(DIFillRect, DI_FillRect, DICaps_CPU)
  void ExecuteHW(HAL* hal) override;
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  Rect rect_;
  uint32_t color_;
};

class DICopyChannel : public DICommandWithSource {
 public:
  DICopyChannel(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t sourceChannel,
                int32_t destChannel)
      : DICommandWithSource(target, source, rect, x, y), sourceChannel_(sourceChannel), destChannel_(destChannel) {}
  CALYXA_DI_COMMAND(DICopyChannel, DI_CopyChannel, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;
  uint32_t GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const override;

 private:
  int32_t sourceChannel_, destChannel_;
};

class DICopyPixels : public DICommandWithSource {
 public:
  DICopyPixels(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, DrawableImage* alpha, int32_t alphaX,
               int32_t alphaY, bool mergeAlpha);
  DICopyPixels(const DICopyPixels& o);
  ~DICopyPixels() override;
  CALYXA_DI_COMMAND(DICopyPixels, DI_CopyPixels, DICaps_CPU)
  uint32_t GetSourceImages(DrawableImage** out) const override;
  bool ClipRects(SourceClip* out) const override;
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;
  uint32_t GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const override;

 private:
  DrawableImage* alpha_;  // counted, may be none
  int32_t alphaX_, alphaY_;
  bool mergeAlpha_;
};

class DIColorTransform : public DICommandWithSource {
 public:
  DIColorTransform(DrawableImage* image, const Rect& rect, const Cxform& cx);
  CALYXA_DI_COMMAND(DIColorTransform, DI_ColorTransform, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;

 private:
  Cxform cx_;
};

class DICompare : public DICommandWithSource {
 public:
  DICompare(DrawableImage* result, DrawableImage* first, DrawableImage* second);
  DICompare(const DICompare& o);
  ~DICompare() override;
  CALYXA_DI_COMMAND(DICompare, DI_Compare, DICaps_CPU)
  uint32_t GetSourceImages(DrawableImage** out) const override;
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;
  uint32_t GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const override;

 private:
  DrawableImage* second_;  // counted
};

class DIMerge : public DICommandWithSource {
 public:
  DIMerge(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const int32_t multipliers[4]);
  CALYXA_DI_COMMAND(DIMerge, DI_Merge, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;
  uint32_t GetSourceTextures(TextureManager* manager, const SourceClip& clip, Texture** textures, int32_t* origins) const override;

 private:
  int32_t multipliers_[4];
};

class DIPaletteMap : public DICommandWithSource {
 public:
  // table: 1024 words, copied into a private table; present: bit 0 red ... bit 3 alpha.
  DIPaletteMap(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, const uint32_t* table,
               uint32_t present);
  DIPaletteMap(const DIPaletteMap& o);
  ~DIPaletteMap() override;
  CALYXA_DI_COMMAND(DIPaletteMap, DI_PaletteMap, DICaps_CPU)
  bool HasTable() const { return table_ != nullptr; }
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;

 private:
  uint32_t* table_;  // owned, 1024 words; none when memory ran out
  uint32_t present_;
};

class DIScroll : public DICommandWithSource {
 public:
  DIScroll(DrawableImage* image, int32_t dx, int32_t dy);
  CALYXA_DI_COMMAND(DIScroll, DI_Scroll, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  void DrawHW(HAL* hal, Texture* const* textures, const Matrix2x4* textureMatrices) override;

 private:
  int32_t dx_, dy_;
};

class DIThreshold : public DICommandWithSource {
 public:
  // `outCount`, when given, receives the number of pixels that passed.
  DIThreshold(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t operation, uint32_t threshold,
              uint32_t color, uint32_t mask, bool copySource, uint32_t* outCount = nullptr)
      : DICommandWithSource(target, source, rect, x, y), operation_(operation), threshold_(threshold), color_(color), mask_(mask),
        copySource_(copySource), outCount_(outCount) {}
  CALYXA_DI_COMMAND(DIThreshold, DI_Threshold, DICaps_CPU | DICaps_Flush)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  int32_t operation_;
  uint32_t threshold_, color_, mask_;
  bool copySource_;
  uint32_t* outCount_;
};

class DIPixelDissolve : public DICommandWithSource {
 public:
  DIPixelDissolve(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, int32_t seed, int32_t count,
                  uint32_t color, int32_t* outSeed)
      : DICommandWithSource(target, source, rect, x, y), seed_(seed), count_(count), color_(color), outSeed_(outSeed) {}
  CALYXA_DI_COMMAND(DIPixelDissolve, DI_PixelDissolve, DICaps_CPU | DICaps_Flush)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  int32_t seed_, count_;
  uint32_t color_;
  int32_t* outSeed_;
};

class DIFloodFill : public DICommand {
 public:
  DIFloodFill(DrawableImage* image, int32_t x, int32_t y, uint32_t color) : DICommand(image), x_(x), y_(y), color_(color) {}
  CALYXA_DI_COMMAND(DIFloodFill, DI_FloodFill, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  int32_t x_, y_;
  uint32_t color_;
};

class DIGetColorBoundsRect : public DICommand {
 public:
  DIGetColorBoundsRect(DrawableImage* image, uint32_t mask, uint32_t color, bool find, Rect* out)
      : DICommand(image), mask_(mask), color_(color), find_(find), out_(out) {}
  CALYXA_DI_COMMAND(DIGetColorBoundsRect, DI_GetColorBoundsRect, DICaps_CPU | DICaps_Flush | DICaps_ReadOnly)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  uint32_t mask_, color_;
  bool find_;
  Rect* out_;
};

class DIGetPixel : public DICommand {
 public:
  DIGetPixel(DrawableImage* image, int32_t x, int32_t y, uint32_t* out) : DICommand(image), x_(x), y_(y), out_(out) {}
  CALYXA_DI_COMMAND(DIGetPixel, DI_GetPixel, DICaps_CPU | DICaps_Flush | DICaps_ReadOnly)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  int32_t x_, y_;
  uint32_t* out_;
};

class DIGetPixels : public DICommand {
 public:
  DIGetPixels(DrawableImage* image, const Rect& rect, uint32_t* out, size_t capacity, size_t* written)
      : DICommand(image), rect_(rect), out_(out), capacity_(capacity), written_(written) {}
  CALYXA_DI_COMMAND(DIGetPixels, DI_GetPixels, DICaps_CPU | DICaps_Flush | DICaps_ReadOnly)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  Rect rect_;
  uint32_t* out_;
  size_t capacity_;
  size_t* written_;
};

class DIHistogram : public DICommand {
 public:
  DIHistogram(DrawableImage* image, const Rect& rect, uint32_t* counts) : DICommand(image), rect_(rect), counts_(counts) {}
  CALYXA_DI_COMMAND(DIHistogram, DI_Histogram, DICaps_CPU | DICaps_Flush | DICaps_ReadOnly)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  Rect rect_;
  uint32_t* counts_;
};

class DIHitTest : public DICommand {
 public:
  DIHitTest(DrawableImage* image, DrawableImage* second, const Rect& rect, int32_t firstX, int32_t firstY, int32_t secondX, int32_t secondY,
            uint32_t firstThreshold, uint32_t secondThreshold, bool* out);
  DIHitTest(const DIHitTest& o);
  ~DIHitTest() override;
  CALYXA_DI_COMMAND(DIHitTest, DI_HitTest, DICaps_CPU | DICaps_Flush | DICaps_ReadOnly)
  uint32_t GetSourceImages(DrawableImage** out) const override;
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  DrawableImage* second_;  // counted, may be none
  Rect rect_;
  int32_t firstX_, firstY_, secondX_, secondY_;
  uint32_t firstThreshold_, secondThreshold_;
  bool* out_;
};

class DINoise : public DICommand {
 public:
  DINoise(DrawableImage* image, uint32_t seed, int32_t low, int32_t high, uint32_t channels, bool grey)
      : DICommand(image), seed_(seed), low_(low), high_(high), channels_(channels), grey_(grey) {}
  CALYXA_DI_COMMAND(DINoise, DI_Noise, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  uint32_t seed_;
  int32_t low_, high_;
  uint32_t channels_;
  bool grey_;
};

class DIPerlinNoise : public DICommand {
 public:
  static constexpr uint32_t kMaxOffsets = 16;
  // offsets: pairs of floats; at most kMaxOffsets pairs are copied.
  DIPerlinNoise(DrawableImage* image, float baseX, float baseY, int32_t octaves, int32_t seed, bool stitch, bool fractal, uint32_t channels,
                bool grey, const float* offsets, uint32_t offsetCount);
  CALYXA_DI_COMMAND(DIPerlinNoise, DI_PerlinNoise, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;
  uint32_t GetOffsetCount() const { return offsetCount_; }

 private:
  float baseX_, baseY_;
  int32_t octaves_, seed_;
  bool stitch_, fractal_, grey_;
  uint32_t channels_;
  float offsets_[2 * kMaxOffsets] = {};
  uint32_t offsetCount_;
};

class DISetPixel : public DICommand {
 public:
  DISetPixel(DrawableImage* image, int32_t x, int32_t y, uint32_t color, bool withAlpha)
      : DICommand(image), x_(x), y_(y), color_(color), withAlpha_(withAlpha) {}
  CALYXA_DI_COMMAND(DISetPixel, DI_SetPixel, DICaps_CPU)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  int32_t x_, y_;
  uint32_t color_;
  bool withAlpha_;
};

class DISetPixels : public DICommand {
 public:
  DISetPixels(DrawableImage* image, const Rect& rect, const uint32_t* values, size_t count, bool* complete)
      : DICommand(image), rect_(rect), values_(values), count_(count), complete_(complete) {}
  CALYXA_DI_COMMAND(DISetPixels, DI_SetPixels, DICaps_CPU | DICaps_Flush)
  void ExecuteSW(PixelSurface& target, PixelSurface* const* sources) override;

 private:
  Rect rect_;
  const uint32_t* values_;
  size_t count_;
  bool* complete_;
};

}  // namespace Calyxa::Render
