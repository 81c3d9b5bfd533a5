/*
 * Keeps the device's texture formats, four samplers, a binding cache for the first stages, and a
 * release list through which GPU objects of destroyed textures and depth-stencil surfaces pass
 * until their fences have passed. The constructor fills the format table from the mapping rows and
 * makes the samplers. Create calls then build textures and surfaces on the device. The list and
 * the binding cache are touched under the locks' queue mutex. DetachAllTextures, also run by the
 * destructor, drains the list waiting on every fence, frees the samplers and clears device_, after
 * which every create call returns none.
 */
#include "uikit/render/d3d1x/d3d1x_texture_manager.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/image/image.h"

#include <cfloat>

namespace Calyxa::Render::D3D1x {

// The surface holds a reference on the manager's locks, not on the manager, and finds the manager
// through them, so it may outlive the manager.
DepthStencilSurface::DepthStencilSurface(TextureManager* manager, const ImageSize& size) : locks_(manager->GetLocks()), size_(size) {
  locks_->AddRef();
}

// A null texture leaves the size at its default.
DepthStencilSurface::DepthStencilSurface(TextureManager* manager, GpuTexture* existing)
    : locks_(manager->GetLocks()), state_(State_Valid), texture_(existing) {
  locks_->AddRef();
  if (texture_) {
    texture_->AddRef();
    size_ = {uint32_t(texture_->GetWidth()), uint32_t(texture_->GetHeight())};
  }
}

DepthStencilSurface::~DepthStencilSurface() {
  // The entry takes over the surface's references to its texture and fence, which is why both
  // members are cleared before the entry is handed on.
  ReleaseEntry entry;
  entry.PlaneCount = 1;
  entry.Textures[0] = texture_;
  entry.Fence = fence_;
  texture_ = nullptr;
  fence_ = nullptr;
  // With a manager, the texture waits on the release list for its fence. Once the manager is gone,
  // it and the fence are dropped at once.
  if (TextureManager* manager = GetManager()) {
    manager->QueueRelease(entry);
  } else {
    GpuRelease(entry.Textures[0]);
    if (entry.Fence) entry.Fence->Release();
  }
  // The locks go last because GetManager reads the manager through them.
  locks_->Release();
}

TextureManager* DepthStencilSurface::GetManager() const { return static_cast<TextureManager*>(locks_->Manager); }

bool DepthStencilSurface::Initialize() {
  TextureManager* manager = GetManager();
  GpuDevice* device = manager ? manager->GetDevice() : nullptr;
  const uint32_t limit = manager ? manager->GetMaxTextureSize() : 0;
  // The limit is 0 without a usable device limit, so any size then fails. With a limit of 4096, a
  // width of 4097 fails as well.
  if (!device || size_.Width == 0 || size_.Height == 0 || size_.Width > limit || size_.Height > limit) {
    state_ = State_Failed;
    return false;
  }
  GpuTextureDesc desc;
  desc.format = GpuFormat::kDepth24Stencil8;
  desc.width = int32_t(size_.Width);
  desc.height = int32_t(size_.Height);
  desc.mipLevels = 1;
  state_ = device->CreateTexture(desc, nullptr, &texture_) ? State_Valid : State_Failed;
  return state_ == State_Valid;
}

// A null context takes the device's own, and feature level 0 takes the device's.
TextureManager::TextureManager(GpuDevice* device, GpuContext* context, uint32_t renderThreadId, ThreadCommandQueue* queue,
                               uint32_t featureLevel)
    : Render::TextureManager(renderThreadId, queue),
      device_(device),
      context_(context ? context : (device ? &device->GetContext() : nullptr)),
      featureLevel_(featureLevel ? featureLevel : (device ? uint32_t(device->GetFeatureLevel()) : 0)) {
  // The first supported row of each image format.
  const TextureFormatMapping* rows = GetTextureFormatMappings();
  // The table ends at a row whose Format is zero. FindFormat skips later rows of a format already
  // added, and rows above the feature level are skipped, so a row marked 0xb000 is left out on a
  // 0xa000 device.
  for (const TextureFormatMapping* row = rows; row->Format; ++row) {
    if (FindFormat(row->Format) || row->FeatureLevel > featureLevel_) continue;
    if (!device_ || !device_->SupportsFormat(GpuFormatOfDxgi(row->Dxgi))) continue;
    if (AddFormat(new TextureFormat(row))) ++formatCount_;
  }
  if (device_) {
    // Index bits pick the sampler: 0 is point and wrap, 3 is linear and clamp.
    for (uint32_t i = 0; i < kSamplers; ++i) {
      GpuSamplerDesc desc;
      desc.filter = (i & Sampler_Linear) ? GpuFilter::kLinear : GpuFilter::kPoint;
      desc.address = (i & Sampler_Clamp) ? GpuAddress::kClamp : GpuAddress::kWrap;
      desc.mipBias = -0.75f;
      desc.maxAnisotropy = 1;
      desc.compare = GpuCompare::kAlways;
      desc.minLod = 0.0f;
      desc.maxLod = FLT_MAX;
      device_->CreateSampler(desc, &samplers_[i]);
    }
  }
}

TextureManager::~TextureManager() { DetachAllTextures(); }

size_t TextureManager::GetFormatCount() const { return formatCount_; }

uint32_t TextureManager::GetMaxTextureSize() const {
  // Reports 0 when there is no device or the device gives a limit that is not positive.
  return device_ && device_->GetMaxTextureSize() > 0 ? uint32_t(device_->GetMaxTextureSize()) : 0;
}

uint32_t TextureManager::GetFormatSupport(ImageFormat format) const {
  // A deferred manager reports immediate support for any format, even unknown ones.
  if (deferred_) return Support_Immediate;
  if (!FindFormat(FormatCode(format))) return 0;
  const uint32_t code = FormatCode(format);
  // Mip generation and CPU-writable textures are not had for block formats.
  return (code >= 50 && code <= 99) ? 400u : 434u;
}

Render::Texture* TextureManager::CreateTexture(ImageFormat format, uint32_t levels, const ImageSize& size, uint32_t use,
                                               ImageBase* source, void* extra) {
  (void)extra;
  if (!device_) return nullptr;
  auto* entry = static_cast<TextureFormat*>(SelectTextureFormat(format, use, source));
  if (!entry) return nullptr;
  Image* image = source ? source->GetAsImage() : nullptr;
  // A source that is no image is made into a texture at once: its pixels, decoded into a raw
  // image that stands for it while the texture is made, fill the texture, which then keeps no
  // image.
  Image* decoded = nullptr;
  // Only an image source is decoded here, and only when textures may be made now. Any other
  // non-image source leaves the texture without an image.
  if (source && !image && source->GetImageType() == ImageKind_Source && CanCreateTextureNow()) {
    ImageCreateArgs args;
    args.Format = format;
    // The qualified call runs ImageSource's own CreateImage, not an override.
    decoded = static_cast<ImageSource*>(source)->ImageSource::CreateImage(args);
    if (!decoded) return nullptr;
    image = decoded;
  }
  auto* texture = new Texture(this, image, size, levels, use, entry);
  Render::Texture* made = texture ? InitTexture(texture, use) : nullptr;
  // The decoded image lived only for InitTexture. ImageLost detaches it from the texture before
  // its last reference is dropped.
  if (decoded) {
    if (made) made->ImageLost();
    decoded->Release();
  }
  return made;
}

Render::Texture* TextureManager::CreateTextureFromGpu(GpuTexture* gpuTexture, const ImageSize& size, Image* image) {
  if (!device_ || !gpuTexture) return nullptr;
  // The image's format when the device has it, else the first row of the texture's own format.
  TextureFormat* format = image ? FindD3DFormat(FormatCode(image->GetFormat())) : nullptr;
  // The loop stops at the first row whose GPU format matches and whose image format is in the
  // table. A depth-32F texture matches no row, so none is returned.
  for (const TextureFormatMapping* row = GetTextureFormatMappings(); !format && row->Format; ++row) {
    if (GpuFormatOfDxgi(row->Dxgi) == gpuTexture->GetFormat()) format = FindD3DFormat(row->Format);
  }
  if (!format) return nullptr;
  auto* texture = new Texture(this, gpuTexture, size, image, format);
  return texture ? InitTexture(texture, 0) : nullptr;
}

DepthStencilSurface* TextureManager::CreateDepthStencilSurface(const ImageSize& size) {
  if (!device_) return nullptr;
  auto* surface = new DepthStencilSurface(this, size);
  // Release drops the only reference, and the destructor queues a null texture.
  if (surface && !surface->Initialize()) {
    surface->Release();
    surface = nullptr;
  }
  return surface;
}

DepthStencilSurface* TextureManager::CreateDepthStencilSurfaceFromGpu(GpuTexture* texture) {
  return device_ && texture ? new DepthStencilSurface(this, texture) : nullptr;
}

void TextureManager::SetSamplersAndViews(uint32_t start, uint32_t count, GpuTexture* const* views, uint32_t samplerMode) {
  if (!context_) return;
  // Only the low two bits choose the sampler.
  GpuSampler* sampler = samplers_[samplerMode & 3];
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t stage = start + i;
    GpuTexture* view = views ? views[i] : nullptr;
    // Stages at or above kCachedStages bind on every call. Cached stages skip a bind when view and
    // sampler both match, so applying mode 3 twice binds once.
    if (stage < kCachedStages) {
      if (boundViews_[stage] == view && boundSamplers_[stage] == sampler) continue;
      boundViews_[stage] = view;
      boundSamplers_[stage] = sampler;
    }
    context_->SetTextureSampler(int32_t(stage), view, sampler);
  }
}

void TextureManager::UnbindTextures() {
  for (uint32_t i = 0; i < kCachedStages; ++i) {
    boundViews_[i] = nullptr;
    boundSamplers_[i] = nullptr;
    // Unlike BeginScene, this also clears the stages on the context.
    if (context_) context_->SetTextureSampler(int32_t(i), nullptr, nullptr);
  }
}

void TextureManager::BeginScene() {
  for (uint32_t i = 0; i < kCachedStages; ++i) {
    boundViews_[i] = nullptr;
    boundSamplers_[i] = nullptr;
  }
}

void TextureManager::QueueRelease(const ReleaseEntry& entry) {
  // This is the same mutex that ProcessReleaseList and DetachAllTextures take.
  Mutex::Locker lock(&GetLocks()->QueueMutex);
  // A later texture may get the same GPU object's address: the binding cache must not match it.
  for (uint32_t i = 0; i < kCachedStages; ++i) {
    for (GpuTexture* t : entry.Textures) {
      if (t && boundViews_[i] == t) boundViews_[i] = nullptr;
    }
  }
  // If the list cannot grow, the entry's fence is waited on and its objects are released now.
  if (!releaseList_.PushBack(entry)) {
    // No room to wait: the GPU is made to finish now rather than lose the objects.
    ReleaseEntry e = entry;
    if (e.Fence) e.Fence->Wait(1);
    ReleaseEntryObjects(e);
  }
}

void TextureManager::ReleaseEntryObjects(ReleaseEntry& entry) {
  // All four slots are released whatever PlaneCount says.
  for (uint32_t p = 0; p < Texture::kMaxPlanes; ++p) {
    GpuRelease(entry.Targets[p]);
    GpuRelease(entry.Textures[p]);
  }
  if (entry.Fence) entry.Fence->Release();
  entry.Fence = nullptr;
}

void TextureManager::ProcessReleaseList() { ProcessReleaseList(false); }

void TextureManager::ProcessReleaseList(bool wait) {
  Mutex::Locker lock(&GetLocks()->QueueMutex);
  // Pending entries are compacted to the front in order and the rest are released. With three
  // entries where only the second is pending, kept ends at 1 and the list holds that entry alone.
  size_t kept = 0;
  for (size_t i = 0; i < releaseList_.GetSize(); ++i) {
    ReleaseEntry entry = releaseList_[i];
    if (entry.Fence && entry.Fence->IsPending(0)) {
      if (!wait) {
        releaseList_[kept++] = entry;
        continue;
      }
      // A fence never inserted is inserted by its first wait; the second one waits for it.
      if (!entry.Fence->Wait(1)) entry.Fence->Wait(1);
    }
    ReleaseEntryObjects(entry);
  }
  releaseList_.Truncate(kept);
}

void TextureManager::DetachAllTextures() {
  Mutex::Locker lock(&GetLocks()->QueueMutex);
  // Runs the base detach before the list is drained with waits, then frees the samplers, clears
  // the cache and clears device_.
  Render::TextureManager::DetachAllTextures();
  ProcessReleaseList(true);
  for (GpuSampler*& s : samplers_) GpuRelease(s);
  for (uint32_t i = 0; i < kCachedStages; ++i) boundViews_[i] = nullptr, boundSamplers_[i] = nullptr;
  device_ = nullptr;
}

}  // namespace Calyxa::Render::D3D1x
