#pragma once
// The back end's textures on the platform GPU layer: one GPU texture per image plane (YUV images
// as one-channel planes, chroma at half size), a render target over plane 0 for textures that
// are drawn into, and a CPU copy of every level for mapping, uploaded at unmap.
//
// Formats carry Direct3D's DXGI numbers as tags (the tables and the update formats speak them);
// the GPU layer's formats stand behind them.

#include "platform/gpu/gpu_types.h"
#include "uikit/render/image/texture.h"

#include <cstdint>

class GpuContext;
class GpuRenderTarget;
class GpuTexture;

namespace Calyxa::Render {
class FenceHandle;
}

namespace Calyxa::Render::D3D1x {

class TextureManager;

enum DxgiFormat : uint32_t {
  Dxgi_Unknown = 0,
  Dxgi_R8G8B8A8 = 28,
  Dxgi_D24S8 = 45,
  Dxgi_R8 = 61,
  Dxgi_A8 = 65,
  Dxgi_BC1 = 71,
  Dxgi_BC2 = 74,
  Dxgi_BC3 = 77,
  Dxgi_B8G8R8A8 = 87,
  Dxgi_BC7 = 98,
};

// Feature levels as Direct3D numbers them.
constexpr uint32_t kFeatureLevel9_1 = 0x9100;
constexpr uint32_t kFeatureLevel10_0 = 0xa000;
constexpr uint32_t kFeatureLevel11_0 = 0xb000;

struct TextureFormatMapping {
  ImageFormat Format;
  uint32_t Dxgi;
  uint32_t BytesPerPixel;  // 0 for block formats
  uint32_t FeatureLevel;
  ScanlineFunc Upload;
  ScanlineFunc ReadBack;
};

// The rows, ended by a zero row; the first supported row of an image format wins.
const TextureFormatMapping* GetTextureFormatMappings();
GpuFormat GpuFormatOfDxgi(uint32_t dxgi);
// Formats whose mips the device can have built (in software here).
bool IsMipCapableDxgi(uint32_t dxgi);

class TextureFormat : public TextureFormatEntry {
 public:
  explicit TextureFormat(const TextureFormatMapping* mapping) : mapping_(mapping) {}
  ImageFormat GetImageFormat() const override { return mapping_->Format; }
  ScanlineFunc GetUploadConverter() const override { return mapping_->Upload; }
  ScanlineFunc GetReadBackConverter() const { return mapping_->ReadBack; }
  uint32_t GetDxgi() const { return mapping_->Dxgi; }
  const TextureFormatMapping* GetMapping() const { return mapping_; }

 private:
  const TextureFormatMapping* mapping_;
};

// One image plane on the GPU.
struct TexturePlane {
  ImageSize Size;                    // level 0 of this plane
  GpuTexture* Tex = nullptr;         // counted
  GpuRenderTarget* Target = nullptr; // counted; render-target textures only
  uint8_t* Staging = nullptr;        // CPU copy of every level, made on first map
  uint64_t StagingBytes = 0;
};

class Texture : public Render::Texture {
 public:
  static constexpr uint32_t kMaxPlanes = 4;

  Texture(TextureManager* manager, Image* image, const ImageSize& size, uint32_t levels, uint32_t use, TextureFormat* format);
  // Wraps an existing GPU texture as plane 0 (a reference is taken).
  Texture(TextureManager* manager, GpuTexture* existing, const ImageSize& size, Image* image, TextureFormat* format);

  bool Initialize() override;
  bool Prepare() override { return true; }
  ImageFormat GetFormat() const override { return GetImageFormat(); }
  ImageSize GetSize() const override { return planes_[0].Size; }
  ImageSize GetPlaneSize(uint32_t plane) const override { return plane < kMaxPlanes ? planes_[plane].Size : ImageSize{}; }
  void GetUVGenMatrix(Matrix2x4* out) const override;
  void ReleaseHWTextures(bool releaseStaging) override;
  void ApplyTexture(uint32_t stage, uint32_t samplerMode) override;
  void GetUpdateFormats(bool rescale, bool buildMips, ImageFormat format, uint32_t* filter, ImageFormat* updateFormat,
                        bool* direct) const override;
  bool UpdateRegions(const TextureUpdateDesc* descs, uint32_t count, uint32_t level) override;
  void UploadImageData(const ImageData& data) override;

  uint32_t GetDxgi() const;
  GpuTexture* GetPlaneTexture(uint32_t plane) const { return plane < kMaxPlanes ? planes_[plane].Tex : nullptr; }
  GpuRenderTarget* GetPlaneTarget(uint32_t plane) const { return plane < kMaxPlanes ? planes_[plane].Target : nullptr; }
  TexturePlane& GetPlane(uint32_t plane) { return planes_[plane]; }
  // The fence of the last frame that drew with the texture (none before the first).
  FenceHandle* GetFence() const { return fence_; }
  // Gives the texture the render sync's pending fence: it is read until that fence passes.
  void TakePendingFence();
  TextureManager* GetD3DManager() const;

 protected:
  ~Texture() override;

 private:
  bool CreatePlanes();
  void ReleasePlanes();

  TexturePlane planes_[kMaxPlanes];
  FenceHandle* fence_ = nullptr;
};

// CPU access to a texture's levels through its planes' CPU copies.
class MappedTexture : public Render::MappedTexture {
 public:
  bool Map(Render::Texture* texture, uint32_t firstLevel, uint32_t levelCount) override;
  void Unmap(bool apply) override;
  // Entries Map described beyond the inline one (five levels of one plane need them).
  bool UsesHeapEntries() const { return (Data.Flags & ImageData::Flag_PlanesOnHeap) != 0; }
};

}  // namespace Calyxa::Render::D3D1x
