#pragma once
// A surface material's display object: its parameters read once into the layout of the
// material constants, and up to 16 textures in fixed slots (0 diffuse, 1 emissive, 2 specular,
// 3 normal, 4 reflection 2D, 5 reflection mask, 6 opacity mask, 7 anisotropic, 8 light map,
// 9 ambient occlusion, 10 reflection cube, 11 blended-normal mask, 12 thickness mask,
// 13 image-based light 2D, 14 image-based light cube, 15 displacement).
#include <cstdint>

#include "viewer/display_object.h"
#include "viewer/pixel_program_cache.h"
#include "viewer/scene_constant_buffers.h"

class D3D11SceneRenderer;
class GpuBuffer;
class GpuContext;
class TextureDisplayObject;
class ZnxObject;
class ZnxProperty;
class ZnxSurfaceMaterial;

constexpr int32_t kMaterialTextureSlots = 16;

class MaterialDisplayObject : public SceneDisplayObject {
 public:
  MaterialDisplayObject(ZnxSurfaceMaterial* material, ViewerCore* core);

  bool Update(const ZnxTime& time) override;
  bool Draw() override;
  bool IsTransparent() const override { return IsEnabled() && mTransparent; }

  void SetFaceted(bool on);
  void SetTextureUse(int32_t slot, bool on);
  TextureDisplayObject* GetTexture(int32_t slot) const;
  bool IsTextureSlotUsed(int32_t slot) const;
  bool SetTexture(int32_t slot, ZnxObject* texture, bool setFlag);
  bool SetTextureFromProperty(int32_t slot, const ZnxProperty& property, bool setFlag);

  // The parameters as read, with the texture-dependent values as last filled.
  const CbPerMaterial& GetParameters() const { return mParameters; }
  bool IsFaceted() const { return mFaceted; }
  bool IsTwoSided() const { return mTwoSided; }
  bool IsTextureFlagged(int32_t slot) const { return slot >= 0 && slot < kMaterialTextureSlots && mUse[slot]; }
  // The 464 bytes of the material constants for the current view options.
  void FillConstants(CbPerMaterial* constants) const;

 private:
  bool ReadParameters();
  bool ReadImplementationParameters(ZnxObject* material, ZnxObject* implementation);
  bool ReadStandardParameters(ZnxSurfaceMaterial* material);

  CbPerMaterial mParameters{};
  bool mFaceted = false;
  bool mTwoSided = false;
  bool mTransparent = false;
  bool mLinearSpace = false;
  // A texture on the diffuse or specular colour stands in for the colour; the channel's factor
  // still scales it. A shading implementation has no factors.
  float mDiffuseFactor = 1.0f;
  float mSpecularFactor = 1.0f;
  TextureDisplayObject* mTextures[kMaterialTextureSlots] = {};
  bool mUse[kMaterialTextureSlots] = {};
};

class MaterialDrawable : public MaterialDisplayObject {
 public:
  MaterialDrawable(ZnxSurfaceMaterial* material, ViewerCore* core);
  bool Draw() override;

 private:
  D3D11SceneRenderer* mRenderer = nullptr;
  GpuContext* mContext = nullptr;
  GpuBuffer* mCbPerMaterial = nullptr;
  PixelProgramChoice mPixelProgram;
};

// The first texture among the property's sources, or null.
ZnxObject* FirstConnectedTexture(const ZnxProperty& property);
