#pragma once
// The descriptions the GPU layer takes, shaped like Direct3D 11's so that callers written for
// it read the same: fixed-function states as value records, resources by kind and usage.
#include <cstdint>

enum class GpuBufferKind : int32_t { kVertex, kIndex, kConstant };
// Default: written once at creation. Dynamic: rewritten by the CPU (map with discard or
// without overwrite).
enum class GpuUsage : int32_t { kDefault, kDynamic };

// The width of the indices of an index buffer.
enum class GpuIndexFormat : int32_t { kUInt32, kUInt16 };

enum class GpuFormat : int32_t {
  kUnknown,
  kRgba8,        // R8G8B8A8_UNORM
  kBgra8,        // B8G8R8A8_UNORM, and BGRX uploaded as BGRA
  kR8,           // R8_UNORM
  kBc1,
  kBc2,
  kBc3,
  kBc4,
  kBc5,
  kBc7,
  kDepth32F,     // depth targets and shadow maps
  kRgba16F,
  kA8,           // A8_UNORM: stored as R8, read through a swizzle as alpha
  kRg8,
  kR16,
  kRg16,
  kRgba16,
  kRgba16Snorm,
  kR16F,
  kRg16F,
  kR32F,
  kRg32F,
  kRgba32F,
  kRgb10A2,      // R10G10B10A2_UNORM
  kB5G6R5,
  kB5G5R5A1,
  kBc4Snorm,
  kBc5Snorm,
  kDepth24Stencil8,  // D24_UNORM_S8_UINT: pooled depth-stencil buffers of the UI kit
};

// How a texture's subresources are arranged. Cube maps have six array items per cube.
enum class GpuTextureDimension : int32_t { k1D, k2D, k3D, kCube };

struct GpuTextureDesc {
  GpuTextureDimension dimension = GpuTextureDimension::k2D;
  GpuFormat format = GpuFormat::kRgba8;
  int32_t width = 1;
  int32_t height = 1;
  int32_t depth = 1;      // 3D only
  int32_t arraySize = 1;  // cube maps: faces, a multiple of 6
  int32_t mipLevels = 1;
  // Grey images in a one-channel format read as grey (red copied to green and blue, alpha 1)
  // rather than as red.
  bool greyFromRed = false;
};

// One subresource's initial data; pitches in bytes (rows of blocks for compressed formats).
struct GpuSubresourceData {
  const void* data = nullptr;
  uint32_t rowPitch = 0;
  uint32_t slicePitch = 0;
};

enum class GpuTopology : int32_t { kLineList, kTriangleList, kPatchList9 };

enum class GpuCompare : int32_t { kNever, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };

enum class GpuStencilOp : int32_t { kKeep, kZero, kReplace, kIncrSat, kDecrSat, kInvert, kIncrWrap, kDecrWrap };

struct GpuStencilFace {
  GpuStencilOp fail = GpuStencilOp::kKeep;
  GpuStencilOp depthFail = GpuStencilOp::kKeep;
  GpuStencilOp pass = GpuStencilOp::kKeep;
  GpuCompare func = GpuCompare::kAlways;
};

struct GpuDepthStencilDesc {
  bool depthEnable = true;
  bool depthWrite = true;
  GpuCompare depthFunc = GpuCompare::kLess;
  bool stencilEnable = false;
  uint8_t stencilReadMask = 0xFF;
  uint8_t stencilWriteMask = 0xFF;
  GpuStencilFace front;
  GpuStencilFace back;
};

enum class GpuCull : int32_t { kNone, kFront, kBack };

struct GpuRasterizerDesc {
  bool wireframe = false;
  GpuCull cull = GpuCull::kBack;
  bool frontCounterClockwise = false;
  int32_t depthBias = 0;  // in units of the depth format's smallest step
  float slopeScaledDepthBias = 0.0f;
  bool depthClip = true;
  bool scissor = false;
};

enum class GpuBlendFactor : int32_t {
  kZero, kOne, kSrcAlpha, kInvSrcAlpha, kDestAlpha, kInvDestAlpha, kSrcColor, kInvSrcColor, kDestColor, kInvDestColor
};

// How the weighted source and destination combine: source + destination, source -
// destination, destination - source, and the smaller or larger of the two (unweighted).
enum class GpuBlendOp : int32_t { kAdd, kSubtract, kRevSubtract, kMin, kMax };

struct GpuBlendDesc {
  bool enable = false;
  GpuBlendFactor src = GpuBlendFactor::kOne;
  GpuBlendFactor dest = GpuBlendFactor::kZero;
  GpuBlendFactor srcAlpha = GpuBlendFactor::kOne;
  GpuBlendFactor destAlpha = GpuBlendFactor::kZero;
  uint8_t writeMask = 0xF;
  GpuBlendOp op = GpuBlendOp::kAdd;
  GpuBlendOp opAlpha = GpuBlendOp::kAdd;
};

enum class GpuFilter : int32_t { kLinear, kAnisotropic, kComparisonLinear, kPoint };
enum class GpuAddress : int32_t { kWrap, kClamp, kBorder };

struct GpuSamplerDesc {
  GpuFilter filter = GpuFilter::kLinear;
  GpuAddress address = GpuAddress::kWrap;
  float mipBias = 0.0f;
  int32_t maxAnisotropy = 1;
  GpuCompare compare = GpuCompare::kNever;
  float borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float minLod = 0.0f;
  float maxLod = 3.402823466e+38f;
};

// One vertex input: the attribute at `location` reads `components` values at `offset` bytes
// into each vertex of input slot 0.
enum class GpuAttribType : int32_t { kFloat, kUByteInt, kUByteNorm };
struct GpuVertexAttribute {
  uint32_t location = 0;
  int32_t components = 3;
  GpuAttribType type = GpuAttribType::kFloat;
  uint32_t offset = 0;
};

enum class GpuStage : int32_t { kVertex, kHull, kDomain, kPixel };

// The bound render target as the context finds it: its size and the bits of its depth and
// stencil attachments (0 when absent).
struct GpuTargetInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depthBits = 0;
  int32_t stencilBits = 0;
  bool depthFloat = false;
};

// Calls the context passed on to GL, counted for tests that check what a draw costs.
struct GpuCallCounts {
  uint32_t draws = 0;
  uint32_t instances = 0;  // summed over indexed draws (1 for a plain one)
  uint32_t blendStates = 0;
  uint32_t depthStencilStates = 0;
  uint32_t rasterStates = 0;
  uint32_t programs = 0;
  uint32_t inputLayouts = 0;
  uint32_t constantMaps = 0;
  uint32_t constantBinds = 0;
  uint32_t viewports = 0;
  uint32_t textureBinds = 0;  // SetTextureSampler calls that bound something
};

struct GpuViewport {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float minDepth = 0.0f;
  float maxDepth = 1.0f;
};
