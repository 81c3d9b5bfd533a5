/*
 * Mirrors in C++ the byte layouts the scene programs read from their constant buffers, so that
 * each struct can be filled on the CPU side field by field. The static_asserts pin every struct's
 * size, and two offsets inside CbPerMaterial. A field that is added, removed or resized therefore
 * breaks the build instead of shifting every field after it.
 */
#pragma once
// The byte layouts of the scene programs' constant buffers (b0 to b6). Matrices are 16 floats
// stored transposed (column-major) relative to the SDK's row-vector matrices; bool is a 32-bit
// 0 or 1.
#include <cstdint>

// 224 bytes: three 64-byte matrices and a 16-byte position, then the two-float viewport size,
// padded by two floats to complete the last 16-byte row.
struct CbPerUpdateView {
  float gViewMatrix[16];
  float gProjMatrix[16];
  float gViewProjMatrix[16];
  float gCameraPosition[4];
  float gViewportSize[2];
  float gPaddingView[2];
};
static_assert(sizeof(CbPerUpdateView) == 224);

// 28 bytes written, 32 allocated.
struct CbPerUpdateSettings {
  uint32_t gLightsEnabled;
  uint32_t gShadowsEnabled;
  float gShadowsTexelSize;
  uint32_t gDeformationsEnabled;
  int32_t gTessellationMode;
  float gTessellationFactor;
  float gTessellationRange;
};
static_assert(sizeof(CbPerUpdateSettings) == 28);

// 144 bytes per light. A 64-byte matrix and three 16-byte vectors make 112, the six scalars add 24
// for 136, and the two padding floats bring it to a multiple of 16.
struct CbLight {
  float ViewProjMatrix[16];
  float Position[4];
  float Color[4];
  float Direction[4];
  int32_t Type;  // 0 point, 1 spot, 2 directional, -1 end of the list
  float Intensity;
  float Attenuation;
  float Hotspot;
  float Falloff;
  uint32_t UseShadow;
  float Padding[2];
};
static_assert(sizeof(CbLight) == 144);

// The lights block always has this many slots, 8 × 144 = 1152 bytes. A shorter list is ended by a
// Type of -1 in the next slot, not by a smaller buffer.
constexpr int32_t kMaxSceneLights = 8;
struct CbPerUpdateLights {
  CbLight gLights[kMaxSceneLights];
};
static_assert(sizeof(CbPerUpdateLights) == 1152);

struct CbPerNode {
  float gWorldMatrix[16];
};
static_assert(sizeof(CbPerNode) == 64);

// Twelve bytes of colour plus the 4-byte flag fill exactly one 16-byte row.
struct CbPerMesh {
  float gColor[3];
  uint32_t gTessellationEnabled;
};
static_assert(sizeof(CbPerMesh) == 16);

// Nine 16-byte colours (144 bytes) followed by 80 packed 4-byte scalars (320 bytes), 464 bytes in
// all.
struct CbPerMaterial {
  float gAmbientGroundColor[4];
  float gAmbientSkyColor[4];
  float gDiffuseColor[4];
  float gEmissiveColor[4];
  float gSpecularColor[4];
  float gReflectionColor[4];
  float gTranslucencyRampOuterColor[4];
  float gTranslucencyRampMediumColor[4];
  float gTranslucencyRampInnerColor[4];
  int32_t gDiffuseModel;
  uint32_t gDiffuseTextureUseAlpha;
  int32_t gDiffuseTextureCoord;
  uint32_t gHasDiffuseTexture;
  float gEmissiveIntensity;
  int32_t gEmissiveTextureCoord;
  uint32_t gHasEmissiveTexture;
  float gSpecularPower;
  int32_t gSpecularModel;
  int32_t gSpecularTextureCoord;
  uint32_t gHasSpecularTexture;
  float gNormalHeight;
  uint32_t gNormalCoordXFlip;
  uint32_t gNormalCoordYFlip;
  int32_t gNormalTextureCoord;
  uint32_t gHasNormalTexture;
  int32_t gReflectionType;
  float gReflectionIntensity;
  float gReflectionBlur;
  float gReflectionRotation;
  float gReflectionPinching;
  float gReflectionFresnelMin;
  float gReflectionFresnelMax;
  uint32_t gReflectionUseSpecularAlphaForBlur;
  uint32_t gReflectionUseSpecularColorTint;
  uint32_t gReflectionAffectOpacity;
  int32_t gReflectionMaskTextureCoord;
  uint32_t gHasReflectionCubeTexture;
  uint32_t gHasReflection2DTexture;
  uint32_t gHasReflectionMaskTexture;
  float gOpacity;
  float gOpacityMaskBias;
  float gOpacityFresnelMin;
  float gOpacityFresnelMax;
  int32_t gOpacityMaskTextureCoord;
  uint32_t gHasOpacityMaskTexture;
  int32_t gLightMapTextureCoord;
  uint32_t gHasLightMapTexture;
  int32_t gAmbientOcclusionTextureCoord;
  uint32_t gHasAmbientOcclusionTexture;
  float gDisplacementHeight;
  float gDisplacementOffset;
  int32_t gDisplacementModel;
  int32_t gDisplacementCoordSystem;
  float gDisplacementClippingBias;
  int32_t gDisplacementTextureCoord;
  uint32_t gHasDisplacementTexture;
  float gBlendedNormal;
  int32_t gBlendedNormalMaskTextureCoord;
  uint32_t gHasBlendedNormalMaskTexture;
  float gAnisotropicMapSpreadX;
  float gAnisotropicMapSpreadY;
  uint32_t gAnisotropicMapAlphaMask;
  int32_t gAnisotropicMapTextureCoord;
  uint32_t gHasAnisotropicMapTexture;
  uint32_t gTranslucency;
  float gTranslucencyDistortion;
  float gTranslucencyPower;
  float gTranslucencyScale;
  float gTranslucencyMin;
  int32_t gThicknessMaskTextureCoord;
  uint32_t gHasThicknessMaskTexture;
  int32_t gImageBasedLightType;
  float gImageBasedLightIntensity;
  float gImageBasedLightBlur;
  float gImageBasedLightRotation;
  float gImageBasedLightPinching;
  uint32_t gHasImageBasedLightCubeTexture;
  uint32_t gHasImageBasedLight2DTexture;
  uint32_t gFacetedShading;
  uint32_t gTwoSidedLighting;
  uint32_t gHasTransparency;
  uint32_t gLinearSpaceLighting;
  float gShadowBias;
  float gShadowMultiplier;
  float gRimFresnelMin;
  float gRimFresnelMax;
  float gRimBrightness;
  float gTessellationMin;
  float gTessellationFlat;
};
static_assert(sizeof(CbPerMaterial) == 464);
// Checks the packing partway through the scalars. gOpacity follows 30 scalars, 144 + 30 × 4 = 264,
// and gShadowBias follows 73, 144 + 292 = 436. Inserting a field before either one moves it and
// trips its assert.
static_assert(__builtin_offsetof(CbPerMaterial, gOpacity) == 264);
static_assert(__builtin_offsetof(CbPerMaterial, gShadowBias) == 436);

constexpr int32_t kMaxClusterMatrices = 255;
// 255 matrices of 64 bytes make 16320, and the mode plus three padding floats reach 16336, a
// multiple of 16.
struct TbPerSkin {
  float gClusterMatrices[kMaxClusterMatrices][16];
  int32_t gClusterMode;
  float gSkinPadding[3];
};
static_assert(sizeof(TbPerSkin) == 16336);
