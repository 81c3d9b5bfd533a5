/*
 * Keeps rasterized glyphs in up to kMaxTextures alpha textures and moves their pixels to the
 * device. InitializeWith resets the cache, derives the texture size from the parameters, picks an
 * update mode from the alpha format's support bits, creates the textures and their fills, makes a
 * new font registry and takes slot 1 of the queue lock holders. UpdateTexture copies a finished
 * glyph from raster_ into a mapped texture, a staging image or a raw image, and sets lock mask bit
 * 2. CommitTextures, which Unlock also calls, sends or unmaps that work and clears the bit.
 * OnBeginFrame purges dead fonts through the registry's client callbacks, and a texture's loss
 * drops only that texture's glyphs.
 */
#include "uikit/render/text/glyph_cache.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/vertex_format.h"
#include "uikit/render/text/cell_rasterizer.h"
#include "uikit/render/text/glyph_fitter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

namespace Calyxa::Render {

namespace {

// The staging support bit: the texture takes rectangles from system memory.
constexpr uint32_t kSupportRegionUpdates = 0x20;

// Nulls the pointer after releasing it, so a second call for the same member (for example in the
// destructor after Reset) does nothing.
template <typename T>
void ReleaseRef(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Glyph quads: position, texture coordinates, colour.
const VertexElement kGlyphElements[] = {{0, 0x162}, {8, 0x251}, {12, 0x362}, {0, 0}};
// The vertex is 20 bytes wide, with its elements starting at byte offsets 0, 8 and 12.
const VertexFormat kGlyphFormat{20, kGlyphElements};

// Returns the smallest power of two that is at least v and never less than 64. The loop stops at
// 0x80000000 so the shift cannot overflow. For example, 1000 gives 1024, 10 gives 64, 65 gives 128
// and 300 gives 512.
uint32_t PowerOfTwoAtLeast(uint32_t v) {
  uint32_t p = 64;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

}  // namespace

// A glyph texture's image: losing its texture also drops the glyphs in it.
class GlyphTextureImage : public TextureImage {
 public:
  GlyphTextureImage(GlyphCache* cache, uint32_t index, const ImageSize& size, uint32_t use)
      : TextureImage(Format_A8, size, use, nullptr, nullptr), cache_(cache), index_(index) {}
  void Attach(Texture* texture) { SetTexture(texture); }
  // A new glyph texture is blank: the device fills it from here when it is made.
  bool Decode(ImageData* dest, ScanlineFunc, void*) const override {
    for (uint32_t i = 0; i < dest->PlaneCount; ++i) {
      const ImagePlane& p = dest->Planes[i];
      if (p.Data) std::memset(p.Data, 0, size_t(std::min<uint64_t>(p.DataSize, p.Pitch * p.Height)));
    }
    return true;
  }
  // The base class runs first, then the cache frees this texture's slots; after Detach, cache_ is
  // null and no callback happens.
  void TextureLost(uint32_t keep) override {
    TextureImage::TextureLost(keep);
    if (cache_) cache_->OnTextureLost(index_);
  }
  // Called before the cache lets go of the image, so an image that outlives its slot never reaches
  // the cache.
  void Detach() { cache_ = nullptr; }

 private:
  GlyphCache* cache_;
  uint32_t index_;
};

// packer_ and shapes_ take heap_ and &params_, which are declared before them, so both are already
// set when these two are built.
GlyphCache::GlyphCache(MemoryHeap* heap)
    : heap_(heap ? heap : GlobalHeap), packer_(heap_, this), shapes_(heap_, &params_), rasterizer_(new CellRasterizer), fitter_(new GlyphFitter(1024)) {
  // Maps each size 0..255 to the first raster size index not below it, capped at the last index. k
  // only grows with n, so the table is filled in one pass.
  size_t k = 0;
  for (uint32_t n = 0; n < 256; ++n) {
    while (k + 1 < kRasterSizeCount && kRasterSizes[k] < n) ++k;
    sizeBuckets_[n] = uint8_t(k);
  }
}

// Reset ends frame texts and lets the fonts go before the textures, staging image and fills are
// released; the rasterizer and fitter were made with new here.
GlyphCache::~GlyphCache() {
  Reset();
  for (uint32_t i = 0; i < kMaxTextures; ++i) ReleaseTexture(i);
  ReleaseRef(staging_);
  ReleaseRef(solidFill_);
  ReleaseRef(altFill_);
  delete rasterizer_;
  delete fitter_;
}

void GlyphCache::AttachHal(HAL* hal, FillManager* fills) {
  hal_ = hal;
  fills_ = fills;
  // When the device is not ready yet, OnBeginFrame or GetFontHandle initialises the cache later.
  if (hal_ && hal_->IsInitialized()) Initialize();
}

void GlyphCache::Initialize() {
  if (!hal_) return;
  InitializeWith(hal_->GetTextureManager(), hal_->GetQueueLockHolders(), hal_->GetTolerances(), fills_);
}

void GlyphCache::InitializeWith(TextureManager* textures, QueueLockHolders* holders, const MeshTolerances& tolerances,
                                FillManager* fills) {
  // Re-initialising (after SetParams or a device reset) therefore starts with no glyphs, nothing
  // mapped and no font registry.
  Reset();
  // A null argument keeps the fill manager already stored.
  if (fills) fills_ = fills;
  textureManager_ = textures;
  tolerances_ = tolerances;
  textureWidth_ = PowerOfTwoAtLeast(params_.CacheWidth);
  textureHeight_ = PowerOfTwoAtLeast(params_.CacheHeight);
  // The count is capped at kMaxTextures: a request for 40 gives 32.
  activeTextures_ = std::min(params_.TextureCount, kMaxTextures);
  slotHeight_ = params_.MaxSlotHeight;
  padding_ = params_.GlyphPadding;
  slotHeightFactor_ = params_.EffectHeightFactor;
  if (!textureManager_) activeTextures_ = 0;
  if (activeTextures_) {
    // The packer packs within the requested CacheWidth and CacheHeight, not the rounded texture
    // size. With a width of 10 the texture is 64 wide, yet an 11-wide glyph is refused.
    packer_.Init(0, activeTextures_, params_.CacheWidth, params_.CacheHeight, params_.MaxSlotHeight,
                 params_.QueueFlag != 0);
    // Map-write support wins (mode 0); otherwise bit 0x20 selects staged rectangles (mode 1);
    // otherwise raw images are uploaded whole (mode 2).
    const uint32_t support = textureManager_->GetFormatSupport(Format_A8);
    if (support & TextureManager::Support_MapWrite) {
      updateMode_ = 0;
    } else if (support & kSupportRegionUpdates) {
      updateMode_ = 1;
      stagingWidth_ = params_.StagingWidth;
      stagingHeight_ = params_.StagingHeight;
      cursorX_ = cursorY_ = rowHeight_ = 0;
      ReleaseRef(staging_);
      staging_ = RawImage::Create(Format_A8, 1, {stagingWidth_, stagingHeight_}, 0, heap_, nullptr);
    } else {
      updateMode_ = 2;
    }
    // A texture that fails here keeps Created false; UpdateTexture tries again for the next glyph.
    for (uint32_t i = 0; i < activeTextures_; ++i) CreateGlyphTexture(i);
  }
  // The solid and position-only fills are taken when a layer first asks for them: a cache that
  // draws no text holds none of the fill manager's shared fills.
  ReleaseRef(solidFill_);
  ReleaseRef(altFill_);
  // Reset above has already released any earlier registry, so fonts register afresh with a new
  // one.
  if (!fontHandles_) fontHandles_ = new (heap_) FontRegistry(heap_, this);
  lockHolders_ = holders;
  // Slot 1 lets the queue call Unlock, which commits this cache's textures.
  if (lockHolders_) lockHolders_->Holders[1] = this;
  initialized_ = true;
}

void GlyphCache::Reset() {
  // Frame texts are let go first, so their pins end before the packer forgets its slots.
  EndFrameTexts();
  packer_.Reset();
  // Until the next Initialize there is no queue to place glyphs in: they fail as without textures.
  activeTextures_ = 0;
  for (GlyphTexture& t : textures_) {
    // Unmapping comes before the flags are cleared. The textures themselves stay allocated, and
    // Created false makes the next UpdateTexture recreate them.
    if (t.Mapped) {
      if (t.Tex) t.Tex->Unmap();
      if (t.Raw) t.Raw->Unmap();
      t.Mapped = false;
    }
    t.Created = false;
    t.PendingUpdates = 0;
  }
  cursorX_ = cursorY_ = rowHeight_ = 0;
  updates_.clear();
  shapes_.Clear();
  if (fontHandles_) {
    // The fonts let go of this cache; their handles go with the manager.
    fontHandles_->Clear();
    fontHandles_->Release();
    fontHandles_ = nullptr;
  }
  // The slot is cleared only while this cache still holds it.
  if (lockHolders_ && lockHolders_->Holders[1] == this) lockHolders_->Holders[1] = nullptr;
  lockHolders_ = nullptr;
  initialized_ = false;
}

void GlyphCache::OnBeginFrame() {
  if ((!initialized_ || !fontHandles_) && hal_ && hal_->IsInitialized()) Initialize();
  // Purging calls RemoveFontGlyphs for each dead font and then EndFontRemoval, which merges the
  // freed slots.
  if (fontHandles_) fontHandles_->PurgeDeadFonts();
}

bool GlyphCache::SetParams(const GlyphCacheParams& params) {
  params_ = params;
  // The ratios become the stroker's half widths for bold and outlined glyphs: a negative (or
  // undefined) one would make every round join take the most steps. None widens nothing.
  for (float* ratio : {&params_.EmboldenRatio, &params_.OutlineWidthRatio}) {
    // The comparison fails for NaN and negatives, and isfinite catches infinity. For example,
    // -0.01, NaN and INFINITY all become 0, while 0.3 is kept.
    if (!(*ratio >= 0.0f) || !std::isfinite(*ratio)) *ratio = 0.0f;
  }
  // Re-initialising here drops every glyph.
  if (hal_ && hal_->IsInitialized()) Initialize();
  return true;
}

// Slots are emptied and laid out again with the same parameters, while textures, fills and the
// font registry stay. Staged rectangles go with the glyphs they belonged to.
void GlyphCache::ClearCache() {
  packer_.Reset();
  if (activeTextures_)
    packer_.Init(0, activeTextures_, params_.CacheWidth, params_.CacheHeight, params_.MaxSlotHeight,
                 params_.QueueFlag != 0);
  cursorX_ = cursorY_ = rowHeight_ = 0;
  updates_.clear();
  for (GlyphTexture& t : textures_) t.PendingUpdates = 0;
  shapes_.Clear();
}

void GlyphCache::RemoveFont(const void* fontHandle) {
  packer_.RemoveFont(fontHandle);
  shapes_.RemoveFont(fontHandle);
}

FontRegistryNode* GlyphCache::GetFontHandle(Orl::Font* font) {
  // Dead fonts are purged on the render thread only (OnBeginFrame): the handle may be asked for
  // from another thread, and the registry locks only its own lists.
  if ((!initialized_ || !fontHandles_) && hal_ && hal_->IsInitialized()) Initialize();
  // Returns null for a null font, and before any registry exists.
  return fontHandles_ && font ? fontHandles_->Register(font) : nullptr;
}

void GlyphCache::ReleaseTexture(uint32_t index) {
  GlyphTexture& t = textures_[index];
  ReleaseRef(t.Fill);
  // The image is detached first so that releasing it cannot call back into the cache.
  if (t.Tex) t.Tex->Detach();
  ReleaseRef(t.Tex);
  ReleaseRef(t.Raw);
  t.Created = false;
}

void GlyphCache::CreateGlyphTexture(uint32_t index) {
  GlyphTexture& t = textures_[index];
  // Each texture keeps the mode and manager it was made with; MapTexture and CommitTextures follow
  // these per texture.
  t.UpdateMode = updateMode_;
  t.Manager = textureManager_;
  t.Mapped = false;
  const ImageSize size{textureWidth_, textureHeight_};
  if (updateMode_ == 2) {
    if (t.Tex) t.Tex->Detach();
    ReleaseRef(t.Tex);
    ReleaseRef(t.Raw);
    t.Raw = RawImage::Create(Format_A8, 1, size, ImageUse_Bit4, heap_, nullptr);
    // The texture starts blank: glyph slots hold padding that is never written.
    if (t.Raw) {
      const ImagePlane& p = t.Raw->GetData().Planes[0];
      std::memset(p.Data, 0, size_t(p.Pitch) * p.Height);
    }
    t.Created = t.Raw != nullptr;
    // Drawing needs a fill of the raw image's texture as much as in the other modes.
    ReleaseRef(t.Fill);
    // The fill is made from the raw image's texture, fetched through the manager.
    if (t.Raw && textureManager_) MakeTextureFill(index, t.Raw->GetTexture(textureManager_));
    return;
  }
  ReleaseRef(t.Raw);
  if (t.Tex) t.Tex->Detach();
  ReleaseRef(t.Tex);
  // Mode 1 textures take region updates; mode 0 textures are mapped for reading and writing.
  const uint32_t use = updateMode_ == 1 ? uint32_t(ImageUse_Bit5) : uint32_t(ImageUse_MapRead | ImageUse_MapWrite);
  auto* image = new (heap_) GlyphTextureImage(this, index, size, use);
  if (!image) return;
  Texture* texture = textureManager_ ? textureManager_->CreateTexture(Format_A8, 1, size, use, image, nullptr) : nullptr;
  // On failure the image is detached before its release, so it never calls back, and Created stays
  // false.
  if (!texture) {
    image->Detach();
    image->Release();
    return;
  }
  image->Attach(texture);
  t.Tex = image;
  t.Created = true;
  ReleaseRef(t.Fill);
  MakeTextureFill(index, texture);
}

// The key is texture fill type 12 with sampler flags 3 on the glyph vertex format; the result is
// stored per texture and released with it.
void GlyphCache::MakeTextureFill(uint32_t index, Texture* texture) {
  if (!fills_ || !texture) return;
  PrimitiveFillKey key;
  key.Type = 12;
  key.SamplerFlags[0] = 3;
  key.Textures[0] = texture;
  key.Format = &kGlyphFormat;
  textures_[index].Fill = fills_->GetFill(key);
}

PrimitiveFill* GlyphCache::GetFill(uint32_t layerKind, uint32_t textureIndex) const {
  switch (layerKind) {
    case 2:
    case 3:
    case 4:
      // Indices past kMaxTextures give null, as does a texture that was lost or never created,
      // since its Fill is null.
      return textureIndex < kMaxTextures ? textures_[textureIndex].Fill : nullptr;
    case 11:
      // The mutable fills are made on the first request and kept until the next InitializeWith or
      // the destructor.
      if (!altFill_ && fills_) {
        PrimitiveFillKey alt;
        alt.Type = 1;
        alt.Format = GetPositionVertexFormat();
        altFill_ = fills_->GetFill(alt);
      }
      return altFill_;
    case 0:
    case 1:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
      if (!solidFill_ && fills_) {
        PrimitiveFillKey solid;
        solid.Type = 4;
        solid.Format = GetDefaultVertexFormat();
        solidFill_ = fills_->GetFill(solid);
      }
      return solidFill_;
    default:
      return nullptr;
  }
}

Image* GlyphCache::GetTextureImage(uint32_t index) const {
  if (index >= kMaxTextures) return nullptr;
  const GlyphTexture& t = textures_[index];
  // In mode 2 the raw image is what gets drawn and uploaded, so it comes first.
  if (t.Raw) return t.Raw;
  return t.Tex;
}

// A texture is mapped once; the plane stays cached until CommitTextures unmaps it. Mode 1 textures
// have no mapping and get null.
uint8_t* GlyphCache::MapTexture(uint32_t index, uint64_t* pitch) {
  GlyphTexture& t = textures_[index];
  if (!t.Mapped) {
    ImageData data;
    bool ok = false;
    if (t.UpdateMode == 0 && t.Tex) {
      ok = t.Tex->Map(&data, 0, 1);
    } else if (t.UpdateMode == 2 && t.Raw) {
      ok = t.Raw->Map(&data, 0, 0);
    }
    // A failed map leaves Mapped false, so the next call tries again.
    if (!ok || !data.Planes || !data.Planes[0].Data) return nullptr;
    t.MapPlane = data.Planes[0];
    t.Mapped = true;
  }
  *pitch = t.MapPlane.Pitch;
  return t.MapPlane.Data;
}

// Places glyphs on shelves, left to right, with each row as tall as its tallest glyph. With a 32 x
// 32 image and 14 x 14 glyphs the first four land at (0,0), (14,0), (0,14) and (14,14). A fifth
// fits neither row (28 + 14 > 32 across, 14 + 14 + 14 > 32 down), so false is returned.
bool GlyphCache::StagingPlace(uint32_t w, uint32_t h, uint32_t* x, uint32_t* y) {
  if (cursorX_ + w <= stagingWidth_ && cursorY_ + h <= stagingHeight_) {
    *x = cursorX_;
    *y = cursorY_;
    cursorX_ += w;
    rowHeight_ = std::max(rowHeight_, h);
    return true;
  }
  // A glyph wider than the staging image never fits, so the caller's retry fails as well.
  if (cursorY_ + rowHeight_ + h <= stagingHeight_ && w <= stagingWidth_) {
    cursorY_ += rowHeight_;
    *x = 0;
    *y = cursorY_;
    cursorX_ = w;
    rowHeight_ = h;
    return true;
  }
  return false;
}

bool GlyphCache::UpdateTexture(const GlyphNode& node) {
  // A node without a slot counts as texture 0.
  const uint32_t index = node.Slot ? node.Slot->GetTextureIndex() : 0;
  if (index >= activeTextures_) return false;
  GlyphTexture& t = textures_[index];
  if (!t.Created) CreateGlyphTexture(index);
  if (!t.Created) return false;
  // Bit 2 marks uncommitted texture work until CommitTextures clears it.
  if (lockHolders_) lockHolders_->Mask |= 2;
  const uint32_t w = node.Width, h = node.Height;
  if (t.UpdateMode == 1) {
    if (!staging_) return false;
    uint32_t x = 0, y = 0;
    if (!StagingPlace(w, h, &x, &y)) {
      // Flushing sends the staged rectangles and moves the cursor back to the origin; a glyph that
      // still does not fit is larger than the staging image.
      FlushUpdates();
      if (!StagingPlace(w, h, &x, &y)) return false;
    }
    const ImagePlane& sp = staging_->GetData().Planes[0];
    for (uint32_t r = 0; r < h; ++r)
      std::memcpy(sp.Data + size_t(y + r) * sp.Pitch + x, raster_.data() + size_t(r) * rasterPitch_, w);
    ++t.PendingUpdates;
    updates_.push_back({x, y, node.X, node.Y, w, h, index});
    return true;
  }
  uint64_t pitch = 0;
  uint8_t* dst = MapTexture(index, &pitch);
  if (!dst) return false;
  // In modes 0 and 2 the rows are written straight to the node's place in the mapped plane.
  for (uint32_t r = 0; r < h; ++r)
    std::memcpy(dst + size_t(node.Y + r) * pitch + node.X, raster_.data() + size_t(r) * rasterPitch_, w);
  return true;
}

void GlyphCache::FlushUpdates() {
  if (staging_) {
    const ImagePlane& sp = staging_->GetData().Planes[0];
    std::vector<TextureUpdateDesc> descs;
    // One descriptor array is built per texture with pending records. Each source is a view into
    // the staging plane starting at the record's offset, and its DataSize is the bytes left after
    // that offset.
    for (uint32_t i = 0; i < kMaxTextures; ++i) {
      GlyphTexture& t = textures_[i];
      if (!t.PendingUpdates) continue;
      descs.clear();
      for (const UpdateRecord& u : updates_) {
        if (u.TextureIndex != i) continue;
        TextureUpdateDesc d;
        d.Source = sp;
        d.Source.Data = sp.Data + size_t(u.SrcY) * sp.Pitch + u.SrcX;
        d.Source.Width = u.Width;
        d.Source.Height = u.Height;
        d.Source.DataSize = sp.DataSize - (size_t(u.SrcY) * sp.Pitch + u.SrcX);
        d.DestX = int32_t(u.DstX);
        d.DestY = int32_t(u.DstY);
        d.Width = u.Width;
        d.Height = u.Height;
        descs.push_back(d);
      }
      if (t.UpdateMode == 1 && t.Tex) {
        // When no texture comes back, that texture's rectangles are dropped with its pending
        // count.
        if (Texture* tex = t.Tex->GetTexture(t.Manager)) tex->UpdateRegions(descs.data(), uint32_t(descs.size()), 0);
      }
      t.PendingUpdates = 0;
    }
  }
  // Records and cursor are cleared even without a staging image, so the next frame starts empty.
  updates_.clear();
  cursorX_ = cursorY_ = rowHeight_ = 0;
}

void GlyphCache::CommitTextures() {
  // Staged rectangles go out first; then mapped textures are unmapped. In mode 2 the raw image is
  // uploaded whole after Unmap.
  if (updateMode_ == 1) FlushUpdates();
  for (GlyphTexture& t : textures_) {
    if (!t.Mapped) continue;
    if (t.UpdateMode == 0 && t.Tex) t.Tex->Unmap();
    if (t.UpdateMode == 2 && t.Raw) {
      t.Raw->Unmap();
      if (Texture* tex = t.Raw->GetTexture(t.Manager)) tex->Update();
    }
    t.Mapped = false;
  }
  if (lockHolders_) lockHolders_->Mask &= ~uint32_t(2);
}

void GlyphCache::OnTextureLost(uint32_t index) {
  if (index >= kMaxTextures) return;
  // The packer frees the lost texture's slots, and its staged records are removed so a flush
  // cannot send them to a recreated texture.
  packer_.CleanUpTexture(index);
  updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                [index](const UpdateRecord& u) { return u.TextureIndex == index; }),
                 updates_.end());
  GlyphTexture& t = textures_[index];
  // With Created false, the next glyph for this index recreates the texture and then its fill.
  t.Created = false;
  t.Mapped = false;
  t.PendingUpdates = 0;
  // The fill names the lost texture; the next one gets a fill of its own.
  ReleaseRef(t.Fill);
}

// The flag is cleared on first use, so each warning is logged only once per cache. The log falls
// back from the cache's own to the global one, then to the default one, and the text is passed as
// an argument, not as the format.
void GlyphCache::LogWarning(uint8_t* flag, const char* text) {
  if (!*flag) return;
  *flag = 0;
  Log* log = log_ ? log_ : Log::GetGlobalLog();
  if (!log) log = Log::GetDefaultLog();
  if (log) Log::LogMessageById(log, LogMessageId{0x23000}, "%s", text);
}

}  // namespace Calyxa::Render
