// Shading modes 1 (lit material colours), 2 (as 1 with faceted shading) and 3 (the full
// material with its textures and shadows); SCENE_SHADING_MODE says which. Mode 3 is built
// twice, with and without shadow lookups (SCENE_SHADOWS): software rasterisers run both
// sides of a branch, so a frame without shadow-casting lights takes the program without them.
//
// The same source also makes programs specialised for one draw's features: SCENE_FEATURES,
// when defined, is a mask of the bits below, and every branch on a feature the mask decides is
// folded away, as are the inputs and samplers nothing then reads. The renderer derives the mask
// from the same constants the general program branches on, so both draw the same pixels.
#define SCENE_DIFFUSE_TEXTURE 1
#define SCENE_EMISSIVE_TEXTURE 2
#define SCENE_SPECULAR_TEXTURE 4
#define SCENE_NORMAL_TEXTURE 8
#define SCENE_OPACITY_MASK_TEXTURE 16
#define SCENE_FACETED 32
// Scene lights in use (else the head light), and which kinds of them the frame holds.
#define SCENE_LIGHTS 64
#define SCENE_POINT_LIGHTS 128
#define SCENE_SPOT_LIGHTS 256
#define SCENE_DIRECTIONAL_LIGHTS 512

#ifdef SCENE_FEATURES
#define SCENE_HAS(bit) ((SCENE_FEATURES & (bit)) != 0)
// A feature the mask decides; the general program asks the constant instead.
#define SCENE_FEATURE(bit, constant) SCENE_HAS(bit)
#define SCENE_TEXTURE_INPUTS ((SCENE_FEATURES & 31) != 0)
#define SCENE_TANGENT_INPUTS ((SCENE_FEATURES & SCENE_NORMAL_TEXTURE) != 0)
// Light kinds: a test on the light's type remains only when the frame mixes the kinds it tells
// apart.
#define SCENE_IS_DIRECTIONAL(type) \
  (!SCENE_HAS(SCENE_POINT_LIGHTS | SCENE_SPOT_LIGHTS) || (SCENE_HAS(SCENE_DIRECTIONAL_LIGHTS) && (type) == 2))
#define SCENE_IS_SPOT(type) (SCENE_HAS(SCENE_SPOT_LIGHTS) && (!SCENE_HAS(SCENE_POINT_LIGHTS) || (type) == 1))
#else
#define SCENE_FEATURE(bit, constant) (constant)
#define SCENE_TEXTURE_INPUTS 1
#define SCENE_TANGENT_INPUTS 1
#define SCENE_IS_DIRECTIONAL(type) ((type) == 2)
#define SCENE_IS_SPOT(type) ((type) == 1)
#endif

layout(location = 0) in vec4 vWorldPosition;
layout(location = 1) in vec3 vNormal;
#if SCENE_TANGENT_INPUTS
layout(location = 2) in vec3 vTangent;
layout(location = 3) in vec3 vBinormal;
#endif
#if SCENE_TEXTURE_INPUTS
layout(location = 4) in vec2 vTexCoord0;
layout(location = 5) in vec2 vTexCoord1;
layout(location = 6) in vec2 vTexCoord2;
#endif
layout(location = 0) out vec4 outColor;

#if SCENE_SHADING_MODE == 3
layout(binding = 0) uniform sampler2D gDiffuseTexture;
layout(binding = 1) uniform sampler2D gEmissiveTexture;
layout(binding = 2) uniform sampler2D gSpecularTexture;
layout(binding = 3) uniform sampler2D gNormalTexture;
layout(binding = 6) uniform sampler2D gOpacityMaskTexture;
#endif
layout(binding = 16) uniform sampler2DShadow gShadowMapTexture[8];

#if SCENE_TEXTURE_INPUTS
vec2 SceneTexCoord(int set) {
  return set == 1 ? vTexCoord1 : set == 2 ? vTexCoord2 : vTexCoord0;
}
#endif

float SceneShadow(int k, vec3 world, mat4 viewProj) {
  // The light's matrix ends in texture space: x and y are the map's coordinates.
  vec4 p = vec4(world, 1.0) * viewProj;
  if (p.w <= 0.0) return 1.0;
  p.xyz /= p.w;
  vec2 uv = p.xy;
  float depth = p.z - gShadowBias * 0.01;
  float lit = 0.0;
  // 3 x 3 filtered taps.
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      vec3 coord = vec3(uv + vec2(x, y) * gShadowsTexelSize, depth);
      switch (k) {
        case 0: lit += texture(gShadowMapTexture[0], coord); break;
        case 1: lit += texture(gShadowMapTexture[1], coord); break;
        case 2: lit += texture(gShadowMapTexture[2], coord); break;
        case 3: lit += texture(gShadowMapTexture[3], coord); break;
        case 4: lit += texture(gShadowMapTexture[4], coord); break;
        case 5: lit += texture(gShadowMapTexture[5], coord); break;
        case 6: lit += texture(gShadowMapTexture[6], coord); break;
        default: lit += texture(gShadowMapTexture[7], coord); break;
      }
    }
  }
  return mix(1.0, lit / 9.0, clamp(gShadowMultiplier, 0.0, 1.0));
}

void main() {
  vec3 world = vWorldPosition.xyz;
  vec3 toEye = normalize(gCameraPosition.xyz - world);
  vec3 normal = normalize(vNormal);
#if SCENE_SHADING_MODE >= 2
  if (SCENE_FEATURE(SCENE_FACETED, gFacetedShading)) {
    normal = normalize(cross(dFdx(world), dFdy(world)));
    if (dot(normal, toEye) < 0.0) normal = -normal;
  }
#endif
  if (!gl_FrontFacing && gTwoSidedLighting) normal = -normal;

  vec4 diffuse = gDiffuseColor;
  vec3 emissive = gEmissiveColor.rgb * gEmissiveIntensity;
  vec3 specular = gSpecularColor.rgb;
  float opacity = gOpacity;
#if SCENE_SHADING_MODE == 3 && SCENE_TEXTURE_INPUTS
  // With a texture in use, a colour below holds only its channel's factor: the texture
  // replaces the material's colour.
  if (SCENE_FEATURE(SCENE_DIFFUSE_TEXTURE, gHasDiffuseTexture)) {
    vec4 texel = texture(gDiffuseTexture, SceneTexCoord(gDiffuseTextureCoord));
    diffuse.rgb *= texel.rgb;
    if (gDiffuseTextureUseAlpha) opacity *= texel.a;
  }
  if (SCENE_FEATURE(SCENE_EMISSIVE_TEXTURE, gHasEmissiveTexture)) {
    emissive *= texture(gEmissiveTexture, SceneTexCoord(gEmissiveTextureCoord)).rgb;
  }
  if (SCENE_FEATURE(SCENE_SPECULAR_TEXTURE, gHasSpecularTexture)) {
    specular *= texture(gSpecularTexture, SceneTexCoord(gSpecularTextureCoord)).rgb;
  }
  if (SCENE_FEATURE(SCENE_OPACITY_MASK_TEXTURE, gHasOpacityMaskTexture)) {
    opacity *= texture(gOpacityMaskTexture, SceneTexCoord(gOpacityMaskTextureCoord)).r;
  }
#if SCENE_TANGENT_INPUTS
  if (SCENE_FEATURE(SCENE_NORMAL_TEXTURE, gHasNormalTexture)) {
    vec3 n = texture(gNormalTexture, SceneTexCoord(gNormalTextureCoord)).xyz * 2.0 - 1.0;
    if (gNormalCoordXFlip) n.x = -n.x;
    if (gNormalCoordYFlip) n.y = -n.y;
    n.xy *= max(gNormalHeight, 0.0);
    normal = normalize(n.x * normalize(vTangent) + n.y * normalize(vBinormal) + n.z * normal);
  }
#endif
#endif

  // Hemisphere ambient between ground and sky.
  vec3 ambient = mix(gAmbientGroundColor.rgb, gAmbientSkyColor.rgb, normal.y * 0.5 + 0.5);
  vec3 lit = ambient * diffuse.rgb + emissive;
  int count = 0;
  if (SCENE_FEATURE(SCENE_LIGHTS, gLightsEnabled)) {
    int shadowIndex = 0;
    for (int i = 0; i < 8; ++i) {
      SceneLight light = gLights[i];
      if (light.Type < 0) break;
      ++count;
      vec3 toLight;
      float strength = light.Intensity;
      if (SCENE_IS_DIRECTIONAL(light.Type)) {
        toLight = -normalize(light.Direction.xyz);
      } else {
        vec3 d = light.Position.xyz - world;
        float distance = length(d);
        toLight = d / max(distance, 1e-6);
        if (light.Attenuation > 0.0) strength /= pow(max(distance, 1.0), light.Attenuation);
        if (SCENE_IS_SPOT(light.Type)) {
          float cosAngle = dot(-toLight, normalize(light.Direction.xyz));
          // Hotspot and falloff are half-angles in radians.
          float inner = cos(light.Hotspot);
          float outer = cos(max(light.Falloff, light.Hotspot));
          strength *= smoothstep(outer, max(inner, outer + 1e-4), cosAngle);
        }
      }
#if SCENE_SHADING_MODE == 3 && SCENE_SHADOWS
      if (light.UseShadow && gShadowsEnabled) {
        strength *= SceneShadow(shadowIndex, world, light.ViewProjMatrix);
        ++shadowIndex;
      }
#endif
      float lambert = max(dot(normal, toLight), 0.0);
      vec3 halfway = normalize(toLight + toEye);
      float highlight = lambert > 0.0 ? pow(max(dot(normal, halfway), 0.0), max(gSpecularPower, 1.0)) : 0.0;
      lit += light.Color.rgb * strength * (diffuse.rgb * lambert + specular * highlight);
    }
  }
#ifdef SCENE_FEATURES
  // Scene lights in use always fill their first entry.
  const bool headLight = !SCENE_HAS(SCENE_LIGHTS);
#else
  bool headLight = count == 0;
#endif
  if (headLight) {
    // Nothing lights the scene: a head light, so that the geometry stays readable.
    float lambert = abs(dot(normal, toEye));
    lit += diffuse.rgb * (0.25 + 0.75 * lambert);
  }
  // Blending is premultiplied: one, inverse source alpha.
  outColor = vec4(lit * opacity, opacity);
}
