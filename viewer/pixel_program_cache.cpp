/*
 * Turns material and light constants into feature bits and folds them, with the shading mode and
 * shadows, into a key. It caches one compiled program per key. In the key, bits 0-1 hold the mode,
 * bit 2 the shadow lookups, and the features start at bit 3.
 */
#include "viewer/pixel_program_cache.h"

#include "platform/gpu/gpu_device.h"
#include "viewer/scene_constant_buffers.h"
#include "viewer/scene_shaders.h"

uint32_t PixelMaterialFeatures(const CbPerMaterial& constants) {
  uint32_t features = 0;
  if (constants.gHasDiffuseTexture) features |= kPixelDiffuseTexture;
  if (constants.gHasEmissiveTexture) features |= kPixelEmissiveTexture;
  if (constants.gHasSpecularTexture) features |= kPixelSpecularTexture;
  if (constants.gHasNormalTexture) features |= kPixelNormalTexture;
  if (constants.gHasOpacityMaskTexture) features |= kPixelOpacityMaskTexture;
  if (constants.gFacetedShading) features |= kPixelFaceted;
  return features;
}

uint32_t PixelLightFeatures(const CbPerUpdateLights& lights, bool lightsEnabled) {
  if (!lightsEnabled) return 0;
  uint32_t features = 0;
  for (const CbLight& light : lights.gLights) {
    // The light list ends at the first negative type; type 2 is directional, 1 is spot, and any
    // other is a point light.
    if (light.Type < 0) break;
    features |= kPixelLights;
    features |= light.Type == 2 ? kPixelDirectionalLights : light.Type == 1 ? kPixelSpotLights : kPixelPointLights;
  }
  return features;
}

uint32_t PixelProgramKey(int32_t mode, bool shadows, uint32_t features) {
  // Modes outside 1 to 3 give key 0, which Find refuses.
  if (mode < 1 || mode > 3) return 0;
  uint32_t kept = features & kPixelLightFeatures;
  if (mode >= 2) kept |= features & kPixelFaceted;
  if (mode == 3) kept |= features & kPixelTextureFeatures;
  const bool lookups = mode == 3 && shadows && (features & kPixelLights) != 0;
  // Example: mode 3 with shadows and features 193 (diffuse, lights, point) gives 193 << 3 | 4 | 3
  // = 1551; mode 1 keeps only 192, giving 1537.
  return kept << 3 | (lookups ? 4u : 0u) | static_cast<uint32_t>(mode);
}

GpuProgram* PixelProgramCache::Find(GpuDevice* device, uint32_t key) {
  if (key == 0 || !device) return nullptr;
  for (int32_t i = 0; i < mCount; ++i) {
    if (mEntries[i].key == key) return mEntries[i].program;
  }
  // A full cache stores nothing, so a new key is looked up and refused again on each call.
  if (mCount == kCapacity) return nullptr;
  // The entry is added before compiling, so a failed compile stays recorded as null and is not
  // retried.
  Entry& entry = mEntries[mCount++];
  entry.key = key;
  entry.program = nullptr;
  const int32_t mode = static_cast<int32_t>(key & 3);
  if (!CompileSceneSpecialisedPixelProgram(device, mode, (key & 4) != 0, key >> 3, &entry.program)) {
    entry.program = nullptr;
  }
  return entry.program;
}

void PixelProgramCache::Release() {
  for (int32_t i = 0; i < mCount; ++i) GpuRelease(mEntries[i].program);
  mCount = 0;
  // The new generation lets a PixelProgramChoice notice that its remembered program was released.
  ++mGeneration;
}
