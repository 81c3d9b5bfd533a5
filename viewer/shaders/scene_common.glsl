// The constant buffers of the scene programs, by register (b0 to b6), in std140 layout.
// Matrices are stored column-major and multiply row vectors: v * M, as the SDK's do.

layout(std140, binding = 0) uniform cbPerUpdateView {
  mat4 gViewMatrix;
  mat4 gProjMatrix;
  mat4 gViewProjMatrix;
  vec4 gCameraPosition;
  vec2 gViewportSize;
  vec2 gPaddingView;
};

layout(std140, binding = 1) uniform cbPerUpdateSettings {
  bool gLightsEnabled;
  bool gShadowsEnabled;
  float gShadowsTexelSize;
  bool gDeformationsEnabled;
  int gTessellationMode;
  float gTessellationFactor;
  float gTessellationRange;
  float gPaddingSettings;
};

struct SceneLight {
  mat4 ViewProjMatrix;
  vec4 Position;
  vec4 Color;
  vec4 Direction;
  int Type;
  float Intensity;
  float Attenuation;
  float Hotspot;
  float Falloff;
  bool UseShadow;
  vec2 Padding;
};

layout(std140, binding = 2) uniform cbPerUpdateLights {
  SceneLight gLights[8];
};

layout(std140, binding = 3) uniform cbPerNode {
  mat4 gWorldMatrix;
};

layout(std140, binding = 4) uniform cbPerMesh {
  vec3 gColor;
  bool gTessellationEnabled;
};

layout(std140, binding = 5) uniform cbPerMaterial {
  vec4 gAmbientGroundColor;
  vec4 gAmbientSkyColor;
  vec4 gDiffuseColor;
  vec4 gEmissiveColor;
  vec4 gSpecularColor;
  vec4 gReflectionColor;
  vec4 gTranslucencyRampOuterColor;
  vec4 gTranslucencyRampMediumColor;
  vec4 gTranslucencyRampInnerColor;
  int gDiffuseModel;
  bool gDiffuseTextureUseAlpha;
  int gDiffuseTextureCoord;
  bool gHasDiffuseTexture;
  float gEmissiveIntensity;
  int gEmissiveTextureCoord;
  bool gHasEmissiveTexture;
  float gSpecularPower;
  int gSpecularModel;
  int gSpecularTextureCoord;
  bool gHasSpecularTexture;
  float gNormalHeight;
  bool gNormalCoordXFlip;
  bool gNormalCoordYFlip;
  int gNormalTextureCoord;
  bool gHasNormalTexture;
  int gReflectionType;
  float gReflectionIntensity;
  float gReflectionBlur;
  float gReflectionRotation;
  float gReflectionPinching;
  float gReflectionFresnelMin;
  float gReflectionFresnelMax;
  bool gReflectionUseSpecularAlphaForBlur;
  bool gReflectionUseSpecularColorTint;
  bool gReflectionAffectOpacity;
  int gReflectionMaskTextureCoord;
  bool gHasReflectionCubeTexture;
  bool gHasReflection2DTexture;
  bool gHasReflectionMaskTexture;
  float gOpacity;
  float gOpacityMaskBias;
  float gOpacityFresnelMin;
  float gOpacityFresnelMax;
  int gOpacityMaskTextureCoord;
  bool gHasOpacityMaskTexture;
  int gLightMapTextureCoord;
  bool gHasLightMapTexture;
  int gAmbientOcclusionTextureCoord;
  bool gHasAmbientOcclusionTexture;
  float gDisplacementHeight;
  float gDisplacementOffset;
  int gDisplacementModel;
  int gDisplacementCoordSystem;
  float gDisplacementClippingBias;
  int gDisplacementTextureCoord;
  bool gHasDisplacementTexture;
  float gBlendedNormal;
  int gBlendedNormalMaskTextureCoord;
  bool gHasBlendedNormalMaskTexture;
  float gAnisotropicMapSpreadX;
  float gAnisotropicMapSpreadY;
  bool gAnisotropicMapAlphaMask;
  int gAnisotropicMapTextureCoord;
  bool gHasAnisotropicMapTexture;
  bool gTranslucency;
  float gTranslucencyDistortion;
  float gTranslucencyPower;
  float gTranslucencyScale;
  float gTranslucencyMin;
  int gThicknessMaskTextureCoord;
  bool gHasThicknessMaskTexture;
  int gImageBasedLightType;
  float gImageBasedLightIntensity;
  float gImageBasedLightBlur;
  float gImageBasedLightRotation;
  float gImageBasedLightPinching;
  bool gHasImageBasedLightCubeTexture;
  bool gHasImageBasedLight2DTexture;
  bool gFacetedShading;
  bool gTwoSidedLighting;
  bool gHasTransparency;
  bool gLinearSpaceLighting;
  float gShadowBias;
  float gShadowMultiplier;
  float gRimFresnelMin;
  float gRimFresnelMax;
  float gRimBrightness;
  float gTessellationMin;
  float gTessellationFlat;
};

// 16336 bytes: just under what one uniform block is guaranteed to hold. The padding is three
// floats, since a vec3 would move to the next 16-byte boundary under std140.
layout(std140, binding = 6) uniform tbPerSkin {
  mat4 gClusterMatrices[255];
  int gClusterMode;
  float gSkinPadding0;
  float gSkinPadding1;
  float gSkinPadding2;
};
