#pragma once
// The glyph cache keeps rasterized glyphs in a few 8-bit alpha textures. One belongs to each
// HAL, which attaches itself when its device is ready, tells the cache when a frame begins, and
// resets it when rendering stops or the device is about to be reset.
//
// Glyph pixels reach the textures one of three ways, by what the device offers for the alpha
// format: written into the mapped texture (mode 0), staged in a system-memory image and sent as
// rectangles once per frame (mode 1), or written into a raw image that is uploaded whole
// (mode 2). The render queue processor commits them (CommitTextures) before the draws that
// sample them.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/image/image_format.h"
#include "uikit/render/text/font_registry.h"
#include "uikit/render/text/glyph_cache_types.h"
#include "uikit/render/text/glyph_raster_filters.h"
#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/glyph_slot_packer.h"

#include <cstdint>
#include <vector>

namespace Calyxa {
class Log;
namespace Render {

class CellRasterizer;
class FillManager;
class GlyphFitter;
class GlyphTextureImage;
class HAL;
class Image;
class PrimitiveFill;
class RawImage;
class ShapeData;
class Texture;
class TextureManager;

class GlyphCache : public RefCountBase, private GlyphSlotClient, private QueueLockHolder, private FontRegistryClient {
 public:
  static constexpr uint32_t kMaxTextures = 32;
  // The pixel sizes glyphs are rasterized at when the text asks for no finer steps.
  static constexpr size_t kRasterSizeCount = 26;
  static const uint16_t kRasterSizes[kRasterSizeCount];

  explicit GlyphCache(MemoryHeap* heap);
  ~GlyphCache() override;
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Stores both; initialises the cache when the HAL is initialised already. Called when the
  // HAL's device is set up and again when it comes back after a reset.
  void AttachHal(HAL* hal, FillManager* fills);
  // Initialises from the attached HAL (its texture manager, tolerances and lock holders).
  void Initialize();
  // The same with the parts given (a cache without a HAL: tests, tools).
  void InitializeWith(TextureManager* textures, QueueLockHolders* holders, const MeshTolerances& tolerances,
                      FillManager* fills = nullptr);
  // Drops every glyph and texture (rendering stops, or the device is about to be reset).
  void Reset();
  void OnBeginFrame();

  // Stores the parameters; they take effect now when the HAL is ready, else at Initialize.
  bool SetParams(const GlyphCacheParams& params);
  const GlyphCacheParams& GetParams() const { return params_; }
  // Forgets every glyph without touching textures.
  void ClearCache();
  void SetLog(Log* log) { log_ = log; }

  // Raster glyphs. Sizes are pixels; the key's RasterHeight is the raster size x 16.
  float GetRasterSize(const GlyphKey& key, float size, bool hasBitmap) const;
  float GetEffectRasterSize(float size, const GlyphBitmap* bitmap) const;
  GlyphNode* FindRasterGlyph(const GlyphKey& key) { return packer_.Find(key); }
  GlyphNode* CreateRasterGlyph(const GlyphRequest& request, const GlyphKey& key);
  GlyphNode* CreateEffectGlyph(const GlyphRequest& request, const GlyphKey& key, float textSize);
  uint32_t GetLastFailure() const { return lastFailure_; }

  // Vector glyph shapes (see GlyphShapeCache::GetGlyphShape).
  GlyphShape* GetGlyphShape(GlyphRequest* request, const void* fontHandle, const GlyphOutlineSource* font,
                            uint16_t glyphIndex, float size, bool bold, bool italic, uint16_t outlineLevel) {
    return shapes_.GetGlyphShape(request, fontHandle, font, tolerances_, glyphIndex, size, bold, italic, outlineLevel);
  }
  GlyphShape* GetPlainShape(const void* fontHandle, const GlyphOutlineSource* font, uint16_t glyphIndex) {
    return shapes_.GetPlainShape(fontHandle, font, glyphIndex);
  }
  GlyphShapeCache& GetShapes() { return shapes_; }
  // A font goes: its raster glyphs and shapes with it.
  void RemoveFont(const void* fontHandle);

  // The font's handle, which glyph and shape keys name: made on first use (initialising the
  // cache first when its HAL is ready); none without a handle manager.
  FontRegistryNode* GetFontHandle(Orl::Font* font);
  FontRegistry* GetFontHandles() const { return fontHandles_; }

  // Copies the node's pixels from the raster buffer into its texture.
  bool UpdateTexture(const GlyphNode& node);
  // Sends what was written this frame to the textures.
  void CommitTextures();
  // The device lost the texture: its glyphs and staged rectangles go.
  void OnTextureLost(uint32_t textureIndex);
  // The fill of a text layer kind: 2-4 sample the glyph texture, 11 the plain position fill,
  // 0, 1, 8-10, 12 and 13 the solid one; the others none. Not counted.
  PrimitiveFill* GetFill(uint32_t layerKind, uint32_t textureIndex) const;
  // The texture's raw image in mode 2, else its texture image.
  Image* GetTextureImage(uint32_t textureIndex) const;

  // The texts drawn this frame, and those whose slots are pinned (TextMeshProvider flags 0x2
  // and 0x4). Ending the frame empties both and lets the slots' passed fences go.
  void LinkFrameText(TextMeshProvider* provider);
  void UnlinkText(TextMeshProvider* provider);
  void EndFrameTexts();
  size_t GetFrameTextCount() const { return frameTexts_.Count; }
  size_t GetPinnedTextCount() const { return pinnedTexts_.Count; }

  MemoryHeap* GetHeap() const { return heap_; }
  HAL* GetHal() const { return hal_; }
  FillManager* GetFillManager() const { return fills_; }
  bool IsInitialized() const { return initialized_; }
  uint32_t GetTextureWidth() const { return textureWidth_; }
  uint32_t GetTextureHeight() const { return textureHeight_; }
  uint32_t GetActiveTextures() const { return activeTextures_; }
  uint32_t GetUpdateMode() const { return updateMode_; }
  bool IsTextureCreated(uint32_t i) const { return i < kMaxTextures && textures_[i].Created; }
  uint32_t GetPendingUpdates(uint32_t i) const { return i < kMaxTextures ? textures_[i].PendingUpdates : 0; }
  uint32_t GetStagedCount() const { return uint32_t(updates_.size()); }
  GlyphSlotPacker& GetPacker() { return packer_; }
  // The pixels of the last glyph made (pitch GetRasterPitch()).
  const uint8_t* GetRasterBuffer() const { return raster_.data(); }
  uint32_t GetRasterPitch() const { return rasterPitch_; }

 private:
  struct GlyphTexture {
    bool Created = false;
    bool Mapped = false;
    uint32_t UpdateMode = 0;
    TextureManager* Manager = nullptr;
    ImagePlane MapPlane;
    RawImage* Raw = nullptr;
    GlyphTextureImage* Tex = nullptr;
    PrimitiveFill* Fill = nullptr;
    uint32_t PendingUpdates = 0;
  };
  struct UpdateRecord {
    uint32_t SrcX, SrcY, DstX, DstY, Width, Height, TextureIndex;
  };
  friend class GlyphTextureImage;

  // GlyphSlotClient: texts that lose a slot are cleared (their node rebuilds them); texts of
  // the current frame pin their slots before any is evicted.
  void RebuildProvider(TextMeshProvider* provider) override;
  void PinNewTexts() override;
  bool UnpinIdleTexts() override;
  // QueueLockHolder.
  void Unlock() override { CommitTextures(); }
  // FontRegistryClient: fonts that died since the last frame.
  void RemoveFontGlyphs(FontRegistryNode* node) override { RemoveFont(node); }
  void EndFontRemoval() override { packer_.MergeFreeSlots(); }

  void CreateGlyphTexture(uint32_t index);
  void ReleaseTexture(uint32_t index);
  void MakeTextureFill(uint32_t index, Texture* texture);
  uint8_t* MapTexture(uint32_t index, uint64_t* pitch);
  void FlushUpdates();
  bool StagingPlace(uint32_t w, uint32_t h, uint32_t* x, uint32_t* y);
  void LogWarning(uint8_t* flag, const char* text);

  GlyphNode* Allocate(const GlyphKey& key, uint32_t w, uint32_t h);
  // Writes the node's pixels to its texture; a failed update frees the slot and fails the glyph.
  GlyphNode* Finish(GlyphNode* node);
  GlyphNode* CreateImageGlyph(const GlyphRequest& request, const GlyphKey& key);
  GlyphNode* CreateScaledImageGlyph(const GlyphRequest& request, const GlyphKey& key, float textSize);
  void RasterizeShape(const ShapeData& shape, const MeshTolerances& tol, float sx, float sy);
  void RasterizeFitted(const ShapeData& shape, int32_t d, int32_t h1, int32_t h2, float p, float h);
  void ApplyEffects(uint8_t* pixels, uint32_t w, uint32_t h, const GlyphKey& key, float bx, float by);
  uint32_t MaxRasterSize() const { return slotHeight_ > 2 * padding_ ? slotHeight_ - 2 * padding_ : 0; }

  GlyphCacheParams params_;
  MemoryHeap* heap_;
  HAL* hal_ = nullptr;
  FillManager* fills_ = nullptr;
  TextureManager* textureManager_ = nullptr;
  mutable PrimitiveFill* solidFill_ = nullptr;  // taken on first use
  mutable PrimitiveFill* altFill_ = nullptr;
  QueueLockHolders* lockHolders_ = nullptr;
  MeshTolerances tolerances_;
  Log* log_ = nullptr;
  bool initialized_ = false;

  uint32_t textureWidth_ = 0, textureHeight_ = 0, activeTextures_ = 0;
  uint32_t slotHeight_ = 48, padding_ = 2;
  float slotHeightFactor_ = 1.0f;
  GlyphTexture textures_[kMaxTextures];
  GlyphSlotPacker packer_;
  uint32_t updateMode_ = 0;
  uint32_t stagingWidth_ = 0, stagingHeight_ = 0, cursorX_ = 0, cursorY_ = 0, rowHeight_ = 0;
  RawImage* staging_ = nullptr;
  std::vector<UpdateRecord> updates_;
  GlyphShapeCache shapes_;
  FontRegistry* fontHandles_ = nullptr;
  struct TextList {
    TextMeshProvider* Head = nullptr;
    TextMeshProvider* Tail = nullptr;
    size_t Count = 0;
  };
  static void ListAppend(TextList* list, TextMeshProvider* provider);
  static void ListUnlink(TextList* list, TextMeshProvider* provider);
  TextList frameTexts_, pinnedTexts_;

  uint8_t sizeBuckets_[256];
  uint32_t lastFailure_ = 0;
  CellRasterizer* rasterizer_;
  GlyphFitter* fitter_;
  OversampleTables filterTables_;
  std::vector<uint8_t> raster_, work_, knockout_, blurBytes_;
  std::vector<float> blurFloats_;
  uint32_t rasterPitch_ = 0;
  float gamma1_ = 1.0f;  // the exponent of the rasterizer's second gamma table
  uint8_t warnCapacity_ = 1, warnTooBig_ = 1;
};

}  // namespace Render
}  // namespace Calyxa
