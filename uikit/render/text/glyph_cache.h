#pragma once
// The glyph cache keeps rasterized glyphs in a few 8-bit alpha textures and vector glyph
// outlines in a shape cache. One belongs to each HAL, which attaches itself when its device is
// ready, tells the cache when a frame begins, and resets it when rendering stops or the device
// is about to be reset.
//
// Only its parameters and life cycle stand so far: textures, the glyph queue and rasterizing are
// not built yet.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Render {

class FillManager;
class HAL;

struct GlyphCacheParams {
  uint32_t CacheWidth = 1024;
  uint32_t CacheHeight = 1024;
  uint32_t TextureCount = 1;
  uint32_t MaxSlotHeight = 48;
  uint32_t GlyphPadding = 2;
  uint32_t StagingWidth = 256;
  uint32_t StagingHeight = 512;
  float RasterScaleLimit = 1.0f;
  uint32_t ShapeCacheLimit = 500;
  float SlantAngle = 0.25f;
  float EmboldenRatio = 0.045f;
  float OutlineWidthRatio = 0.01f;
  float EffectHeightFactor = 1.0f;
  uint8_t EnableFitting = 1;
  uint8_t VectorFallback = 1;
  uint8_t QueueFlag = 1;
};

class GlyphCache : public RefCountBase {
 public:
  explicit GlyphCache(MemoryHeap* heap) : heap_(heap) {}
  ~GlyphCache() override { Reset(); }

  // Stores both; initialises the cache when the HAL is initialised already. Called when the
  // HAL's device is set up and again when it comes back after a reset.
  void AttachHal(HAL* hal, FillManager* fills);
  void Initialize();
  // Drops every glyph and texture (rendering stops, or the device is about to be reset).
  void Reset() { initialized_ = false; }
  void OnBeginFrame();

  const GlyphCacheParams& GetParams() const { return params_; }
  MemoryHeap* GetHeap() const { return heap_; }
  HAL* GetHal() const { return hal_; }
  FillManager* GetFillManager() const { return fills_; }
  bool IsInitialized() const { return initialized_; }

 private:
  GlyphCacheParams params_;
  MemoryHeap* heap_;
  HAL* hal_ = nullptr;
  FillManager* fills_ = nullptr;
  bool initialized_ = false;
};

}  // namespace Calyxa::Render
