#pragma once
// The back end's texture manager: the supported formats of the device, the four samplers
// (clamp in bit 0 of the index, linear in bit 1), the cached sampler and texture bindings of the
// first pixel stages, depth-stencil surfaces, and the release list through which the GPU objects
// of destroyed textures and surfaces go once the GPU has passed their last fence.

#include "uikit/kernel/array_buf.h"
#include "uikit/render/d3d1x/d3d1x_texture.h"
#include "uikit/render/image/texture.h"

#include <cstdint>

class GpuDevice;
class GpuContext;
class GpuSampler;

namespace Calyxa::Render::D3D1x {

// What a destroyed texture or surface leaves for the render thread to release.
struct ReleaseEntry {
  FenceHandle* Fence = nullptr;  // counted
  uint8_t PlaneCount = 0;
  GpuTexture* Textures[Texture::kMaxPlanes] = {};       // counted
  GpuRenderTarget* Targets[Texture::kMaxPlanes] = {};   // counted
};

// A depth-stencil buffer (D24_UNORM_S8_UINT) for the render-target pool.
class DepthStencilSurface : public RefCountBase {
 public:
  enum State : int32_t { State_New = 0, State_Failed = 1, State_Valid = 2 };

  DepthStencilSurface(TextureManager* manager, const ImageSize& size);
  // Wraps an existing GPU texture (a reference is taken); valid at once.
  DepthStencilSurface(TextureManager* manager, GpuTexture* existing);

  bool Initialize();
  TextureManager* GetManager() const;
  ImageSize GetSize() const { return size_; }
  int32_t GetState() const { return state_; }
  GpuTexture* GetTexture() const { return texture_; }
  FenceHandle** GetFenceSlot() { return &fence_; }

 protected:
  ~DepthStencilSurface() override;

 private:
  TextureManagerLocks* locks_;
  int32_t state_ = State_New;
  ImageSize size_;
  GpuTexture* texture_ = nullptr;
  FenceHandle* fence_ = nullptr;
};

class TextureManager : public Render::TextureManager {
 public:
  static constexpr uint32_t kCachedStages = 4;
  static constexpr uint32_t kSamplers = 4;
  // Sampler index bits.
  enum SamplerBits : uint32_t { Sampler_Clamp = 0x1, Sampler_Linear = 0x2 };

  // featureLevel 0 takes the device's.
  TextureManager(GpuDevice* device, GpuContext* context, uint32_t renderThreadId = 0, ThreadCommandQueue* queue = nullptr,
                 uint32_t featureLevel = 0);
  ~TextureManager() override;

  Render::Texture* CreateTexture(ImageFormat format, uint32_t levels, const ImageSize& size, uint32_t use, ImageBase* source,
                                 void* extra) override;
  uint32_t GetFormatSupport(ImageFormat format) const override;
  void DetachAllTextures() override;
  void UnbindTextures() override;
  // A host that shares the context (the viewer draws its scene on it, and clears its state,
  // between the kit's frames) may have bound other textures, or none, to the stages since the
  // last scene: what this manager believes they hold is forgotten, so that every bind goes out.
  void BeginScene() override;
  ImageFormat GetRenderTargetFormat() const override { return Format_R8G8B8A8; }
  void ProcessReleaseList() override;
  void ProcessCreationRequests() override { ServeCreationLists(); }
  Render::MappedTexture* GetSharedMapping() override { return &sharedMapping_; }
  Render::MappedTexture* CreateMapping() override { return new MappedTexture; }

  // Wraps a GPU texture the host made; none when its format has no row here.
  Render::Texture* CreateTextureFromGpu(GpuTexture* texture, const ImageSize& size, Image* image);
  // A depth-stencil surface of the size, made at once (render thread); none on failure.
  DepthStencilSurface* CreateDepthStencilSurface(const ImageSize& size) override;
  DepthStencilSurface* CreateDepthStencilSurfaceFromGpu(GpuTexture* texture);

  // Binds views (or none) with one sampler to stages start .. start + count - 1, each only
  // when it differs from what the stage holds.
  void SetSamplersAndViews(uint32_t start, uint32_t count, GpuTexture* const* views, uint32_t samplerMode);
  // Appends what a destroyed texture or surface leaves (its references move to the list).
  void QueueRelease(const ReleaseEntry& entry);
  size_t GetReleaseListSize() const { return releaseList_.GetSize(); }

  TextureFormat* FindD3DFormat(ImageFormat code) const { return static_cast<TextureFormat*>(FindFormat(code)); }
  GpuDevice* GetDevice() const { return device_; }
  GpuContext* GetContext() const { return context_; }
  uint32_t GetFeatureLevel() const { return featureLevel_; }
  bool IsDeferred() const { return deferred_; }
  GpuSampler* GetSampler(uint32_t mode) const { return samplers_[mode & 3]; }
  size_t GetFormatCount() const;
  // Largest side the device takes for a texture.
  uint32_t GetMaxTextureSize() const;

 private:
  void ReleaseEntryObjects(ReleaseEntry& entry);
  void ProcessReleaseList(bool wait);

  GpuDevice* device_;
  GpuContext* context_;
  uint32_t featureLevel_;
  bool deferred_ = false;
  MappedTexture sharedMapping_;
  ArrayBuf<ReleaseEntry> releaseList_;
  GpuSampler* samplers_[kSamplers] = {};
  GpuSampler* boundSamplers_[kCachedStages] = {};
  GpuTexture* boundViews_[kCachedStages] = {};
  size_t formatCount_ = 0;
};

}  // namespace Calyxa::Render::D3D1x
