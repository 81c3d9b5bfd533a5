#pragma once
// The records and small objects of the HAL: its state flags, the parameters given to InitHAL,
// the tolerances and cache parameters that mesh generation reads, the statistics, the profile
// events and modifier, and the nodes told about initialisation and reset.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

class MeshCache;
class RenderBufferManager;
class TextureManager;

enum HalState : uint32_t {
  HalState_Initialized = 0x1,
  HalState_InFrame = 0x2,
  HalState_InScene = 0x4,
  HalState_InDisplay = 0x8,
  HalState_InRenderTarget = 0x10,
  HalState_ViewValid = 0x20,
  HalState_DrawingMask = 0x40,
  HalState_FiltersPushed = 0x80,
  HalState_CachingFilter = 0x100,
  HalState_CachingBlend = 0x200,
  HalState_SceneInDisplay = 0x400,
  HalState_ResetPending = 0x2000,
};

// Blend modes 2, 5, 6, 7, 13 and 14 draw the layer into a render target of its own.
inline bool BlendModeNeedsLayer(uint32_t mode) {
  return mode == 2 || mode == 5 || mode == 6 || mode == 7 || mode == 13 || mode == 14;
}

struct HalInitParams {
  enum ConfigFlags : uint32_t {
    Config_RecordEvents = 0x40000000,
    Config_FenceMode1 = 0x20000000,
    Config_FiltersIgnoreScale = 0x10000000,
  };
  uintptr_t Reserved = 0;
  uint32_t ConfigFlags = 0;
  // The thread that may run deferred work; 0 for the calling thread.
  uint32_t RenderThreadId = 0;
  // Counted and optional: the back end makes its own when none is given.
  TextureManager* TextureMgr = nullptr;
  RenderBufferManager* RenderBufferMgr = nullptr;
  // At least 2; the viewer asks for 256.
  uint32_t RenderQueueCapacity = 256;
};

// Read through the HAL by mesh generation; the bands are the mesh-key match ranges.
struct MeshTolerances {
  float Epsilon = 0.00001f;
  float CurveTolerance = 1.0f;
  float SecondCurveTolerance = 1.0f;
  float IntersectionEpsilon = 0.001f;
  float ScaleBandLow = 0.7071f, ScaleBandHigh = 1.4142f;
  float DefaultBandLow = 0.5f, DefaultBandHigh = 2.0f;
  float StrokeBandLow = 0.99f, StrokeBandHigh = 1.01f;
  float FineBandLow = 0.999f, FineBandHigh = 1.001f;
  float Band3DLow = 0.995f, Band3DHigh = 1.005f;
  // Multiplies the edge AA fringe width of strokes and text outlines.
  float StrokeFringeFactor = 0.95f;
  float ParameterTolerance = 0.0001f;
  // Copied with the record; nothing reads them singly.
  float Reserved17 = 0.001f;
  float Reserved18 = 0.05f;
  // Curve flattening stops splitting a curve at this depth.
  int32_t MaxSubdivisionDepth = 12;
};

struct MeshCacheParams {
  uint64_t ReserveBytes = 0x300000;
  uint64_t LimitBytes = 0x1000000;
  uint64_t ChunkBytes = 0x300000;
  uint64_t LruTailBytes = 0xA00000;
  uint64_t StagingBytes = 0x200000;
  uint64_t InFlightEvictBytes = 0x40000;
  uint32_t BatchInstanceLimit = 24;
  uint32_t InstancingThreshold = 5;
  uint32_t MergeMeshBytesLimit = 8192;
  uint32_t MergeBatchBytesLimit = 16384;
  uint32_t MergeBatchIndexLimit = 6144;
};

struct HalStats {
  enum Counter : unsigned {
    Stat_ComplexMeshDraws = 0,
    Stat_Reserved1 = 1,
    Stat_Reserved2 = 2,
    Stat_MasksPushed = 3,
    Stat_RenderTargetSwitches = 4,
    Stat_FiltersDrawn = 5,
    Stat_Count = 6,
  };
  uint32_t Counters[Stat_Count] = {};
};

// Profile markers at fixed points of the HAL. Nothing in this system records them.
class RenderEvents {
 public:
  virtual ~RenderEvents() = default;
  virtual void Begin(unsigned kind, const char* name) { (void)kind, (void)name; }
  virtual void End(unsigned kind) { (void)kind; }
  virtual void FrameEnd() {}
  bool Recording = false;
};

// Consulted for blend modes, fill types, colours and caching; passes everything through.
class ProfileModifier {
 public:
  virtual ~ProfileModifier() = default;
  virtual uint32_t RemapBlendMode(uint32_t mode) const { return mode; }
  virtual uint32_t RemapFillType(uint32_t type) const { return type; }
  virtual uint32_t RemapColor(uint32_t color) const { return color; }
  virtual Cxform RemapCxform(const Cxform& cx) const { return cx; }
  virtual bool IsCachingOn() const { return true; }
  uint32_t Counter = 0;
};

// Told about the HAL's life: 0 after InitHAL, 1 at ShutdownHAL, 2 at PrepareForReset, 3 at
// RestoreAfterReset.
class HalNotifyNode {
 public:
  enum Code : unsigned { Notify_Initialized = 0, Notify_Shutdown = 1, Notify_PrepareForReset = 2, Notify_RestoreAfterReset = 3 };
  virtual ~HalNotifyNode() = default;
  virtual void Notify(unsigned code) = 0;

 private:
  friend class HAL;
  HalNotifyNode* next_ = nullptr;
  HalNotifyNode* prev_ = nullptr;
};

}  // namespace Calyxa::Render
