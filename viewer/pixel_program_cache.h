#pragma once
// The mesh pixel programs specialised by what a draw uses: the material's textures and faceted
// shading, the kinds of scene lights the frame holds, shadow lookups. Software rasterisers run
// both sides of every branch, so the general program pays for texture lookups and light kinds
// that most draws never use; a specialised program leaves them out. Programs are compiled on
// first use and kept until the renderer shuts down.
#include <cstdint>

class GpuDevice;
class GpuProgram;
struct CbPerMaterial;
struct CbPerUpdateLights;

// The bits of SCENE_FEATURES in viewer/shaders/mesh.frag.
constexpr uint32_t kPixelDiffuseTexture = 1u << 0;
constexpr uint32_t kPixelEmissiveTexture = 1u << 1;
constexpr uint32_t kPixelSpecularTexture = 1u << 2;
constexpr uint32_t kPixelNormalTexture = 1u << 3;
constexpr uint32_t kPixelOpacityMaskTexture = 1u << 4;
constexpr uint32_t kPixelFaceted = 1u << 5;
constexpr uint32_t kPixelLights = 1u << 6;
constexpr uint32_t kPixelPointLights = 1u << 7;
constexpr uint32_t kPixelSpotLights = 1u << 8;
constexpr uint32_t kPixelDirectionalLights = 1u << 9;
constexpr uint32_t kPixelTextureFeatures = 0x1Fu;
constexpr uint32_t kPixelLightFeatures = 0x3C0u;

// What a material's constants, as filled for the draw, ask of the pixel program: exactly the
// flags the general program branches on.
uint32_t PixelMaterialFeatures(const CbPerMaterial& constants);
// The scene lights of the frame as the light constants hold them (entries up to the first of
// type -1), when lighting is on.
uint32_t PixelLightFeatures(const CbPerUpdateLights& lights, bool lightsEnabled);
// The program's key for shading mode 1 to 3 (0 for any other mode). Features the mode never
// reads are dropped, so that equal programs share a key: textures and shadows count in mode 3
// only, faceted shading from mode 2 on, and shadows only with scene lights.
uint32_t PixelProgramKey(int32_t mode, bool shadows, uint32_t features);

class PixelProgramCache {
 public:
  PixelProgramCache() = default;
  PixelProgramCache(const PixelProgramCache&) = delete;
  PixelProgramCache& operator=(const PixelProgramCache&) = delete;
  ~PixelProgramCache() { Release(); }

  // The program of a key, compiled on the first request. Null for key 0, when the program
  // does not compile (asked once, remembered) or when the cache is full: the caller keeps
  // the general program then.
  GpuProgram* Find(GpuDevice* device, uint32_t key);
  void Release();
  int32_t GetCount() const { return mCount; }
  // Changes whenever the programs are released, so that a remembered program can be told stale.
  uint32_t GetGeneration() const { return mGeneration; }

 private:
  struct Entry {
    uint32_t key;
    GpuProgram* program;
  };
  static constexpr int32_t kCapacity = 64;
  Entry mEntries[kCapacity] = {};
  int32_t mCount = 0;
  uint32_t mGeneration = 1;
};

// A draw's remembered program: looked up again only when its key or the cache changes.
struct PixelProgramChoice {
  uint32_t key = 0;
  uint32_t generation = 0;
  GpuProgram* program = nullptr;
};
