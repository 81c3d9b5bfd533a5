/*
 * A test texture manager that keeps each texture's mip levels as byte vectors in memory, each
 * sized by GetLevelSize with width and height halved per level down to 1. CreateTexture picks a
 * registered format entry, builds a MemoryTexture and hands it to InitTexture, which runs
 * Initialize at once or through the creation list. MemoryMapping points plane records at those
 * vectors. Public flags and counters let a test force initialization or preparation failures and
 * count creations, updates and mappings.
 */
#pragma once
// Test support: a texture manager that keeps its textures in memory, standing for a device. Its
// textures hold one block per level and plane; mapping describes those blocks.

#include "uikit/kernel/thread.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/texture.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace Calyxa::Render::Testing {

class MemoryFormat : public TextureFormatEntry {
 public:
  explicit MemoryFormat(ImageFormat code) : code_(code) {}
  ImageFormat GetImageFormat() const override { return code_; }

 private:
  ImageFormat code_;
};

class MemoryTexture : public Texture {
 public:
  MemoryTexture(TextureManagerLocks* locks, Image* image, const ImageSize& size, uint32_t levels, uint32_t use, TextureFormatEntry* format)
      : Texture(locks, image, size, levels, use, format) {}

  // Records the id of the thread that ran creation; with failInitialize the state becomes Failed
  // and InitTexture drops the texture.
  bool Initialize() override {
    initializedOn = Thread::CurrentId();
    if (failInitialize) {
      SetState(State_Failed);
      return false;
    }
    const ImageFormat format = GetImageFormat();
    ImageSize s{GetWidth(), GetHeight()};
    levels.clear();
    // E.g. 5x3 with three levels allocates levels for 5x3, 2x1 and 1x1.
    for (uint32_t i = 0; i < GetMipLevels(); ++i) {
      levels.emplace_back(size_t(GetLevelSize(format, s)));
      s = {s.Width > 1 ? s.Width / 2 : 1, s.Height > 1 ? s.Height / 2 : 1};
    }
    SetState(State_Valid);
    return true;
  }
  bool Prepare() override { return !failPrepare; }
  ImageFormat GetFormat() const override { return GetImageFormat(); }
  ImageSize GetSize() const override { return {GetWidth(), GetHeight()}; }
  // Clearing the vectors makes later Map calls fail their range check until Initialize runs again.
  void ReleaseHWTextures(bool) override { levels.clear(); }
  // NotifyApplied re-initializes a texture left Lost by LoseTextureData.
  void ApplyTexture(uint32_t, uint32_t) override { NotifyApplied(); }
  bool Update() override {
    ++updates;
    return true;
  }

  std::vector<std::vector<uint8_t>> levels;
  std::atomic<uint32_t> initializedOn{0};
  bool failInitialize = false;
  bool failPrepare = false;
  int updates = 0;
};

class MemoryMapping : public MappedTexture {
 public:
  bool Map(Texture* texture, uint32_t firstLevel, uint32_t levelCount) override {
    auto* t = static_cast<MemoryTexture*>(texture);
    // Refuses an empty window or one past the end, e.g. first level 2 with count 2 on a 3-level
    // texture.
    if (firstLevel + levelCount > t->levels.size() || levelCount == 0) return false;
    Data.Clear();
    if (!Data.Allocate(t->GetImageFormat(), levelCount, true)) return false;
    ImageSize s{t->GetWidth(), t->GetHeight()};
    // The walk starts at level 0 so the halved size is right at firstLevel; only levels in the
    // window fill planes, indexed from 0.
    for (uint32_t i = 0; i < firstLevel + levelCount; ++i) {
      if (i >= firstLevel) {
        ImagePlane& p = Data.Planes[i - firstLevel];
        p.Width = s.Width;
        p.Height = s.Height;
        p.Pitch = GetPitch(t->GetImageFormat(), s.Width);
        p.Data = t->levels[i].data();
        p.DataSize = t->levels[i].size();
      }
      s = {s.Width > 1 ? s.Width / 2 : 1, s.Height > 1 ? s.Height / 2 : 1};
    }
    return MappedTexture::Map(texture, firstLevel, levelCount);
  }
};

class MemoryTextureManager : public TextureManager {
 public:
  explicit MemoryTextureManager(uint32_t renderThread = 0, ThreadCommandQueue* queue = nullptr) : TextureManager(renderThread, queue) {
    // GetFormatSupport reports `support` only for these six registered codes.
    for (ImageFormat f : {1u, 2u, 3u, 9u, 50u, 52u}) AddFormat(new MemoryFormat(f));
  }

  Texture* CreateTexture(ImageFormat format, uint32_t levels, const ImageSize& size, uint32_t use, ImageBase* source, void*) override {
    ++created;
    TextureFormatEntry* entry = SelectTextureFormat(format, use, source);
    if (!entry) return nullptr;
    Image* image = source ? source->GetAsImage() : nullptr;
    auto* texture = new MemoryTexture(GetLocks(), image, size, levels, use, entry);
    // The flag is copied, not cleared, so it applies to every later creation until the test resets
    // it.
    texture->failInitialize = failNextInitialize;
    // InitTexture takes over the reference and returns null when preparation or initialization
    // fails.
    return InitTexture(texture, use);
  }
  uint32_t GetFormatSupport(ImageFormat format) const override { return FindFormat(format) ? support : 0; }
  MappedTexture* GetSharedMapping() override { return &shared; }
  MappedTexture* CreateMapping() override {
    ++mappingsCreated;
    return new MemoryMapping;
  }
  // Serves both the pending creations and the queued render-thread requests.
  void ProcessCreationRequests() override { ServeCreationLists(); }

  MemoryMapping shared;
  uint32_t support = Support_MapRead | Support_MapWrite;
  bool failNextInitialize = false;
  int created = 0;
  int mappingsCreated = 0;
};

}  // namespace Calyxa::Render::Testing
