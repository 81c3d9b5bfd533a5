/*
 * Backs the kit's textures with GPU textures, one per image plane, and keeps a CPU copy of each
 * plane for mapping. Initialize sizes the planes from the image format, picks a mip count, makes
 * the GPU objects through CreatePlanes and uploads the image; any failure releases what was made.
 * ApplyTexture binds the planes and takes the render sync's pending fence, which ReleaseHWTextures
 * hands with the GPU objects to the manager's release queue. MappedTexture::Map lays the mapped
 * levels over the CPU copy, and Unmap with apply writes them back to the GPU level by level.
 */
#include "uikit/render/d3d1x/d3d1x_texture.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/render/d3d1x/d3d1x_texture_manager.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/image_convert.h"

#include <cstring>

namespace Calyxa::Render::D3D1x {

namespace {

// Returned by GetTextureFormatMappings; the all-zero row ends the table and must stay last. Block
// formats carry 0 bytes per pixel, and the three-byte formats are stored with four.
const TextureFormatMapping kMappings[] = {
    {Format_R8G8B8A8, Dxgi_R8G8B8A8, 4, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_B8G8R8A8, Dxgi_B8G8R8A8, 4, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_R8G8B8, Dxgi_R8G8B8A8, 4, kFeatureLevel9_1, Scanline::Expand24, DropAlpha32By3},
    {Format_B8G8R8, Dxgi_B8G8R8A8, 4, kFeatureLevel9_1, Scanline::Expand24, DropAlpha32By3},
    // Alpha-only images (glyph coverage) read back as (0, 0, 0, a), as the programs that tint them
    // by a colour expect; stored as one red channel with a swizzle.
    {Format_A8, Dxgi_A8, 1, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_BC1, Dxgi_BC1, 0, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_BC2, Dxgi_BC2, 0, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_BC3, Dxgi_BC3, 0, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_BC7, Dxgi_BC7, 0, kFeatureLevel11_0, CopyScanline, CopyScanline},
    {Format_Y8U2V2, Dxgi_R8, 1, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {Format_Y8U2V2A8, Dxgi_R8, 1, kFeatureLevel9_1, CopyScanline, CopyScanline},
    {0, 0, 0, 0, nullptr, nullptr},
};

// The format codes IsMipCapableDxgi accepts; a code absent here gets no software mips in
// Initialize, and GetUpdateFormats asks for a direct update when mips are built for it.
constexpr uint32_t kMipCapable[] = {2, 10, 11, 13, 16, 24, 26, 28, 29, 31, 34, 35, 37, 41, 49, 51, 54, 56, 58, 61, 63, 65};

// Each step halves both sides and holds them at 1: 5x3 with 2 levels gives 2x1, then 1x1.
ImageSize HalfSize(const ImageSize& s, uint32_t levels) {
  ImageSize r = s;
  for (uint32_t i = 0; i < levels; ++i) r = {r.Width > 1 ? r.Width / 2 : 1, r.Height > 1 ? r.Height / 2 : 1};
  return r;
}

// The byte layout of the CPU copy: levels back to back, tight rows (rows of blocks).
uint64_t StagingLevelOffset(ImageFormat format, const ImageSize& size, uint32_t level) {
  // Sums the sizes of all smaller-numbered levels, so level 0 starts at 0 and level 2 of an 8x8
  // plane starts after the 8x8 and 4x4 levels; passing the level count gives the whole copy's
  // size, as Map does.
  uint64_t offset = 0;
  for (uint32_t i = 0; i < level; ++i) offset += GetLevelSize(format, HalfSize(size, i));
  return offset;
}

}  // namespace

const TextureFormatMapping* GetTextureFormatMappings() { return kMappings; }

// Formats not listed give kUnknown, which CreatePlanes refuses before touching the device.
GpuFormat GpuFormatOfDxgi(uint32_t dxgi) {
  switch (dxgi) {
    case Dxgi_R8G8B8A8: return GpuFormat::kRgba8;
    case Dxgi_B8G8R8A8: return GpuFormat::kBgra8;
    case Dxgi_R8: return GpuFormat::kR8;
    case Dxgi_A8: return GpuFormat::kA8;
    case Dxgi_BC1: return GpuFormat::kBc1;
    case Dxgi_BC2: return GpuFormat::kBc2;
    case Dxgi_BC3: return GpuFormat::kBc3;
    case Dxgi_BC7: return GpuFormat::kBc7;
    case Dxgi_D24S8: return GpuFormat::kDepth24Stencil8;
    default: return GpuFormat::kUnknown;
  }
}

bool IsMipCapableDxgi(uint32_t dxgi) {
  for (uint32_t f : kMipCapable) {
    if (f == dxgi) return true;
  }
  return false;
}

// A level count of 0 is made 1, and the plane count is held between 1 and kMaxPlanes, so a null
// format still gets one plane.
Texture::Texture(TextureManager* manager, Image* image, const ImageSize& size, uint32_t levels, uint32_t use, TextureFormat* format)
    : Render::Texture(manager->GetLocks(), image, size, levels ? levels : 1, use, format) {
  const uint32_t planes = Render::GetPlaneCount(format ? format->GetImageFormat() : 0);
  planeCount_ = uint8_t(planes < 1 ? 1 : planes > kMaxPlanes ? kMaxPlanes : planes);
}

// Wraps a GPU texture made elsewhere with one level and no use bits; the reference added here is
// dropped with the planes, and Initialize reads its size.
Texture::Texture(TextureManager* manager, GpuTexture* existing, const ImageSize& size, Image* image, TextureFormat* format)
    : Render::Texture(manager->GetLocks(), image, size, 1, 0, format) {
  UpdateFlagBits |= Update_WrapsDevice;
  planes_[0].Tex = existing;
  if (existing) existing->AddRef();
}

// Notifies first, then releases the GPU objects together with the CPU copies.
Texture::~Texture() {
  NotifyDestroyed();
  ReleaseHWTextures(true);
}

TextureManager* Texture::GetD3DManager() const { return static_cast<TextureManager*>(GetManager()); }

uint32_t Texture::GetDxgi() const {
  const auto* format = static_cast<const TextureFormat*>(GetFormatEntry());
  return format ? format->GetDxgi() : Dxgi_Unknown;
}

void Texture::GetUVGenMatrix(Matrix2x4* out) const {
  out->SetIdentity();
  // With Update_Rescale the logical size is used, otherwise plane 0's GPU size; a 256-wide plane
  // scales u by 1/256, and a zero side gives 0 instead of dividing by zero.
  const ImageSize s = (UpdateFlagBits & Update_Rescale) ? ImageSize{GetWidth(), GetHeight()} : planes_[0].Size;
  out->M[0][0] = s.Width ? 1.0f / float(s.Width) : 0.0f;
  out->M[1][1] = s.Height ? 1.0f / float(s.Height) : 0.0f;
}

bool Texture::CreatePlanes() {
  TextureManager* manager = GetD3DManager();
  GpuDevice* device = manager ? manager->GetDevice() : nullptr;
  const GpuFormat gpuFormat = GpuFormatOfDxgi(GetDxgi());
  // A missing device or a format with no GPU counterpart fails before any plane is made.
  if (!device || gpuFormat == GpuFormat::kUnknown) return false;
  const uint32_t limit = manager->GetMaxTextureSize();
  for (uint32_t p = 0; p < planeCount_; ++p) {
    TexturePlane& plane = planes_[p];
    // Sizes come from movies and images: bounded by the device before anything is made.
    if (plane.Size.Width == 0 || plane.Size.Height == 0 || plane.Size.Width > limit || plane.Size.Height > limit) return false;
    GpuTextureDesc desc;
    desc.format = gpuFormat;
    desc.width = int32_t(plane.Size.Width);
    desc.height = int32_t(plane.Size.Height);
    desc.mipLevels = int32_t(GetMipLevels());
    // A failure here leaves earlier planes made; Initialize releases them.
    if (!device->CreateTexture(desc, nullptr, &plane.Tex)) return false;
    // This use bit also gives each plane a render target over its texture.
    if ((GetUse() & ImageUse_Bit10) && !device->CreateRenderTarget(plane.Tex, nullptr, &plane.Target)) return false;
  }
  return true;
}

bool Texture::Initialize() {
  TextureManager* manager = GetD3DManager();
  if (!manager) return false;
  if (UpdateFlagBits & Update_WrapsDevice) {
    // Made from an existing GPU texture: only its format and size are learnt.
    GpuTexture* existing = planes_[0].Tex;
    if (!existing) {
      SetState(State_Failed);
      return false;
    }
    planes_[0].Size = {uint32_t(existing->GetWidth()), uint32_t(existing->GetHeight())};
    // Only a texture with no size of its own takes the wrapped one's.
    if (GetWidth() == 0 && GetHeight() == 0) SetSize(planes_[0].Size);
    SetState(State_Valid);
    return true;
  }
  const ImageFormat format = GetImageFormat();
  // A lost texture keeps the plane sizes it had, so its GPU objects are made again at the same
  // size.
  if (GetState() != State_Lost) {
    for (uint32_t p = 0; p < planeCount_; ++p) {
      ImageSize s = Render::GetPlaneSize(format, {GetWidth(), GetHeight()}, p);
      // A one-pixel side keeps a one-pixel chroma plane.
      planes_[p].Size = {s.Width ? s.Width : 1, s.Height ? s.Height : 1};
    }
  }
  // The mip count is the smallest over all planes, so a small chroma plane limits the luma plane
  // too; 31 is only the starting bound.
  if ((GetUse() & ImageUse_GenMipmaps) && IsMipCapableDxgi(GetDxgi())) {
    UpdateFlagBits |= Update_SoftwareMips;
    uint32_t levels = 31;
    for (uint32_t p = 0; p < planeCount_; ++p) {
      ImageSize s = planes_[p].Size;
      const uint32_t n = GetMipLevelCount(&s);
      if (n < levels) levels = n;
    }
    SetMipLevels(levels);
  }
  // A lost texture that fails to come back stays lost instead of becoming failed.
  const bool wasLost = GetState() == State_Lost;
  if (!CreatePlanes()) {
    ReleasePlanes();
    if (!wasLost) SetState(State_Failed);
    return false;
  }
  if (GetImage() && !Update()) {
    ReleasePlanes();
    if (!wasLost) SetState(State_Failed);
    return false;
  }
  SetState(State_Valid);
  NotifyValid();
  return true;
}

// Releases at once, without a fence; Initialize calls it after a failed creation or upload.
void Texture::ReleasePlanes() {
  for (TexturePlane& plane : planes_) {
    GpuRelease(plane.Target);
    GpuRelease(plane.Tex);
  }
}

void Texture::ReleaseHWTextures(bool releaseStaging) {
  TextureManager* manager = GetD3DManager();
  ReleaseEntry entry;
  entry.PlaneCount = planeCount_;
  bool any = false;
  // All kMaxPlanes slots are emptied, not only planeCount_, so nothing is left behind in any slot.
  for (uint32_t p = 0; p < kMaxPlanes; ++p) {
    TexturePlane& plane = planes_[p];
    entry.Textures[p] = plane.Tex;
    entry.Targets[p] = plane.Target;
    any = any || plane.Tex || plane.Target;
    plane.Tex = nullptr;
    plane.Target = nullptr;
    // The CPU copy is never read by the GPU: it goes at once.
    if (releaseStaging && plane.Staging) {
      GlobalHeap->Free(plane.Staging);
      plane.Staging = nullptr;
      plane.StagingBytes = 0;
    }
  }
  // The fence from the last ApplyTexture travels with the objects, and the texture keeps no hold
  // on it.
  entry.Fence = fence_;
  fence_ = nullptr;
  // Only a manager with something to release gets the entry; otherwise everything, the fence
  // included, is released here.
  if (manager && any) {
    manager->QueueRelease(entry);
  } else {
    // Without a manager the device is gone with it: nothing waits any more.
    for (uint32_t p = 0; p < kMaxPlanes; ++p) {
      GpuRelease(entry.Targets[p]);
      GpuRelease(entry.Textures[p]);
    }
    if (entry.Fence) entry.Fence->Release();
  }
}

// The render sync writes its pending fence into fence_; without a manager or sync fence_ is left
// as it was.
void Texture::TakePendingFence() {
  TextureManager* manager = GetD3DManager();
  Render::RenderSync* sync = manager ? manager->GetRenderSync() : nullptr;
  if (sync) sync->GetPendingFence(&fence_);
}

// Binds the first planeCount_ plane textures to the stage, the other views null, then takes the
// pending fence so the fence of the latest frame that sampled this texture goes with it to the
// release queue.
void Texture::ApplyTexture(uint32_t stage, uint32_t samplerMode) {
  NotifyApplied();
  TextureManager* manager = GetD3DManager();
  if (!manager) return;
  GpuTexture* views[kMaxPlanes] = {};
  for (uint32_t p = 0; p < planeCount_; ++p) views[p] = planes_[p].Tex;
  manager->SetSamplersAndViews(stage, planeCount_, views, samplerMode);
  TakePendingFence();
}

void Texture::GetUpdateFormats(bool rescale, bool buildMips, ImageFormat format, uint32_t* filter, ImageFormat* updateFormat,
                               bool* direct) const {
  (void)rescale;
  const uint32_t dxgi = GetDxgi();
  *filter = 0;
  *updateFormat = format;
  *direct = false;
  // Four-channel formats update as R8G8B8A8 and one-channel formats as A8, each with its own
  // filter value; any other format asks for a direct update in its own format.
  if (dxgi == Dxgi_R8G8B8A8 || dxgi == Dxgi_B8G8R8A8) {
    *filter = 2;
    *updateFormat = Format_R8G8B8A8;
  } else if (dxgi == Dxgi_R8 || dxgi == Dxgi_A8) {
    *filter = 4;
    *updateFormat = Format_A8;
  } else {
    *direct = true;
  }
  if (buildMips && !IsMipCapableDxgi(dxgi)) *direct = true;
}

// Maps only the given level. An invalid descriptor is skipped and makes the result false, but the
// valid ones are still written and the mapping is still applied.
bool Texture::UpdateRegions(const TextureUpdateDesc* descs, uint32_t count, uint32_t level) {
  TextureManager* manager = GetD3DManager();
  const auto* format = static_cast<const TextureFormat*>(GetFormatEntry());
  if (!manager || !format || level >= GetMipLevels()) return false;
  Render::MappedTexture* mapping = manager->MapTexture(this, level, 1);
  if (!mapping) return false;
  const ImageFormat code = GetImageFormat();
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    const TextureUpdateDesc& d = descs[i];
    ImagePlane target;
    if (d.Plane >= planeCount_) {
      ok = false;
      continue;
    }
    // The bounds check below widens to 64 bits so DestX or DestY plus the size cannot wrap past
    // the target's side.
    mapping->Data.GetPlane(0, d.Plane, &target);
    // The rectangle stays inside both planes.
    if (d.DestX < 0 || d.DestY < 0 || uint64_t(d.DestX) + d.Width > target.Width || uint64_t(d.DestY) + d.Height > target.Height ||
        d.Width > d.Source.Width || d.Height > d.Source.Height) {
      ok = false;
      continue;
    }
    const uint32_t bytesPerPixel = format->GetMapping()->BytesPerPixel;
    // Block formats go by rows of blocks four pixels on a side: DestY 6 and DestX 10 land on block
    // row 1 and two block columns in, each GetRowBytes(code, 4) bytes wide. A pixel format at 4
    // bytes per pixel with DestX 3 starts 12 bytes in.
    const uint32_t rows = IsBlockFormat(code) ? GetRowCount(code, d.Height) : d.Height;
    const uint32_t destRow = IsBlockFormat(code) ? uint32_t(d.DestY) / 4 : uint32_t(d.DestY);
    const uint64_t destColumn = IsBlockFormat(code) ? uint64_t(d.DestX) / 4 * GetRowBytes(code, 4) : uint64_t(d.DestX) * bytesPerPixel;
    const uint64_t rowBytes = GetRowBytes(code, d.Width);
    for (uint32_t y = 0; y < rows; ++y) {
      // Each source row passes through the format's upload converter from kMappings as it is
      // written into the mapped copy.
      format->GetUploadConverter()(target.Data + (destRow + y) * target.Pitch + destColumn, d.Source.Data + y * d.Source.Pitch, rowBytes,
                                   nullptr, nullptr);
    }
  }
  // Applying sends the edited level to the GPU even when some descriptors were refused.
  manager->UnmapTexture(this, true);
  return ok;
}

void Texture::UploadImageData(const ImageData& data) {
  TextureManager* manager = GetD3DManager();
  GpuContext* context = manager ? manager->GetContext() : nullptr;
  if (!context) return;
  // Data without a level count counts as one level, levels past the texture's own are dropped, and
  // planes or levels without data or without a GPU texture are skipped.
  const uint32_t levels = data.Levels ? data.Levels : 1;
  for (uint32_t p = 0; p < planeCount_; ++p) {
    for (uint32_t n = 0; n < levels && n < GetMipLevels(); ++n) {
      ImagePlane plane;
      data.GetPlane(n, p, &plane);
      if (!plane.Data || !planes_[p].Tex) continue;
      context->UpdateTextureRegion(planes_[p].Tex, int32_t(n), 0, 0, int32_t(plane.Width), int32_t(plane.Height), plane.Data,
                                   uint32_t(plane.Pitch));
    }
  }
}

bool MappedTexture::Map(Render::Texture* texture, uint32_t firstLevel, uint32_t levelCount) {
  auto* t = static_cast<Texture*>(texture);
  TextureManager* manager = t->GetD3DManager();
  const uint32_t use = t->GetUse();
  // Levels past the texture's are none to map; a texture made without a map use is not mapped.
  const bool fails = !manager || !(use & (ImageUse_Bit4 | ImageUse_MapRead | ImageUse_MapWrite)) || levelCount == 0 ||
                     firstLevel >= t->GetMipLevels() || levelCount > t->GetMipLevels() - firstLevel;
  const ImageFormat format = t->GetImageFormat();
  const uint32_t planes = t->GetPlaneCount();
  Data.Clear();
  // The level check is a difference so firstLevel + levelCount cannot wrap: of 4 levels, first 1
  // with count 3 passes, count 4 fails. Every failure leaves LevelCount 0, so Unmap writes
  // nothing.
  if (fails || !Data.Allocate(format, levelCount, true)) {
    LevelCount = 0;
    return false;
  }
  for (uint32_t p = 0; p < planes; ++p) {
    TexturePlane& plane = t->GetPlane(p);
    // A plane without a GPU texture fails the whole map; copies already made for earlier planes
    // stay.
    if (!plane.Tex) {
      Data.Clear();
      LevelCount = 0;
      return false;
    }
    // The copy holds every level of the plane, not only the mapped ones, so a level sits at the
    // same offset in every mapping; it is made and zeroed on first map and kept until
    // ReleaseHWTextures frees it.
    const uint64_t total = StagingLevelOffset(format, plane.Size, t->GetMipLevels());
    if (!plane.Staging) {
      AllocInfo info;
      // A chain too large for size_t is refused instead of being truncated.
      plane.Staging = total <= SIZE_MAX ? static_cast<uint8_t*>(GlobalHeap->Alloc(size_t(total), &info)) : nullptr;
      if (!plane.Staging) {
        Data.Clear();
        LevelCount = 0;
        return false;
      }
      plane.StagingBytes = total;
      std::memset(plane.Staging, 0, size_t(total));
    }
    // A render target written on the CPU starts from what the GPU drew.
    if ((use & ImageUse_Bit10) && (use & ImageUse_MapWrite) && manager->GetFeatureLevel() >= kFeatureLevel10_0 && !IsBlockFormat(format)) {
      // Each level is read back into its own place in the copy, whichever levels are being mapped.
      for (uint32_t n = 0; n < t->GetMipLevels(); ++n) {
        const ImageSize s = HalfSize(plane.Size, n);
        const uint64_t offset = StagingLevelOffset(format, plane.Size, n);
        manager->GetContext()->ReadTexture(plane.Tex, int32_t(n), plane.Staging + offset, uint32_t(GetPitch(format, s.Width)),
                                           GetLevelSize(format, s));
      }
    }
    // Level k of the mapping is texture level firstLevel + k, and so is its place in the copy.
    for (uint32_t k = 0; k < levelCount; ++k) {
      const uint32_t level = firstLevel + k;
      const ImageSize s = HalfSize(plane.Size, level);
      // Entries go level by level: with 2 planes, level k of plane p is entry p + 2k. DataSize
      // runs from the level's start to the end of the copy.
      ImagePlane& entry = Data.Planes[p + k * planes];
      entry.Width = s.Width;
      entry.Height = s.Height;
      entry.Pitch = GetPitch(format, s.Width);
      entry.Data = plane.Staging + StagingLevelOffset(format, plane.Size, level);
      entry.DataSize = plane.StagingBytes - StagingLevelOffset(format, plane.Size, level);
    }
  }
  // The base Map runs only after every plane is laid out.
  return Render::MappedTexture::Map(texture, firstLevel, levelCount);
}

void MappedTexture::Unmap(bool apply) {
  auto* t = static_cast<Texture*>(MappedTex);
  TextureManager* manager = t ? t->GetD3DManager() : nullptr;
  // Applying needs the manager's context; each mapped level of each plane is written whole from
  // the copy to texture level FirstLevel + k, skipping planes without a GPU texture.
  if (apply && manager && manager->GetContext()) {
    const uint32_t planes = t->GetPlaneCount();
    for (uint32_t k = 0; k < uint32_t(LevelCount); ++k) {
      for (uint32_t p = 0; p < planes; ++p) {
        const ImagePlane& entry = Data.Planes[p + k * planes];
        GpuTexture* tex = t->GetPlaneTexture(p);
        if (!tex || !entry.Data) continue;
        manager->GetContext()->UpdateTextureRegion(tex, int32_t(FirstLevel + k), 0, 0, int32_t(entry.Width), int32_t(entry.Height),
                                                   entry.Data, uint32_t(entry.Pitch));
      }
    }
  }
  // The base Unmap runs whether or not anything was written.
  Render::MappedTexture::Unmap(apply);
}

}  // namespace Calyxa::Render::D3D1x
