#pragma once
// The GPU layer's device with its immediate context and swap chain, over the SDL window's
// OpenGL 4.5 core context. Frames are drawn into a framebuffer object with Direct3D's
// top-left origin and 0..1 depth (glClipControl) and presented by blitting them to the window
// with a vertical flip. The renderer and the UI kit's back end draw through this layer only.
#include <cstdint>
#include <string>

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_resources.h"

class PlatformWindow;

class GpuDevice {
 public:
  GpuDevice() = default;
  ~GpuDevice();
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;

  // Creates the context on the window and the frame targets of the given size. False with the
  // failing GL or SDL call in GetError().
  bool Create(PlatformWindow& window, int32_t width, int32_t height);
  void Destroy();
  bool IsCreated() const { return mContext != nullptr; }

  // Releases and rebuilds the frame targets (the swap chain's ResizeBuffers).
  void ReleaseTargets();
  bool CreateTargets(int32_t width, int32_t height);
  bool HasTargets() const { return mFramebuffer != 0; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }

  // Binds the frame target with a full viewport and clears colour and depth. GL honours the
  // colour mask and the scissor during a clear, Direct3D does not, so both are reset first.
  void BeginFrame(float red, float green, float blue, float alpha);
  void ClearDepth();
  // Blits the frame to the window and swaps; the swap interval changes only when asked to.
  void Present(bool sync);
  // Copies the top-left width x height pixels of the frame, top row first, 4 bytes a pixel.
  bool ReadBack(void* destination, uint32_t width, uint32_t height);

  int32_t GetMaxTextureSize() const { return mMaxTextureSize; }
  int32_t GetMaxTextureUnits() const { return mMaxTextureUnits; }
  // The largest uniform block, in bytes; constant buffers above it are storage buffers.
  int32_t GetMaxUniformBlockSize() const { return mMaxUniformBlockSize; }
  // Direct3D's feature level the context stands for: 11_0 (0xb000) on a 4.x context.
  int32_t GetFeatureLevel() const { return mContext ? 0xb000 : 0; }
  const std::string& GetError() const { return mError; }
  GpuContext& GetContext() { return mImmediate; }

  // ---- resources; each false with the reason in GetError() and the output left null ----
  // A constant buffer above the largest uniform block (GL_MAX_UNIFORM_BLOCK_SIZE, at least
  // 16 KiB) is made a shader storage buffer. Data, when given, fills the buffer from its start.
  bool CreateBuffer(GpuBufferKind kind, GpuUsage usage, uint32_t size, const void* data,
                    GpuBuffer** out);
  // Mip levels 0 means the full chain. Pixels, when given, fill mip 0 (rows packed, formats
  // of 4 bytes a pixel only); compressed data goes through UpdateCompressed.
  bool CreateTexture2D(GpuFormat format, int32_t width, int32_t height, int32_t mipLevels,
                       const void* pixels, GpuTexture** out);
  // Any dimension, array size and format, with the initial data of every subresource (array
  // item by array item, mip by mip; null entries stay undefined) or none.
  bool CreateTexture(const GpuTextureDesc& desc, const GpuSubresourceData* initial, GpuTexture** out);
  // Whether the format can be a 2D texture on this context.
  bool SupportsFormat(GpuFormat format) const;
  // Whether the format can have its mips generated (CheckFormatSupport's mip-autogen bit).
  bool SupportsMipGeneration(GpuFormat format) const;
  // A render target over a colour texture, a depth texture, or both.
  bool CreateRenderTarget(GpuTexture* color, GpuTexture* depth, GpuRenderTarget** out);
  bool CreateSampler(const GpuSamplerDesc& desc, GpuSampler** out);
  bool CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out);
  bool CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out);
  bool CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out);
  // Compiles and links one separable program from the source strings, in order.
  bool CreateProgram(GpuStage stage, const char* const* sources, int32_t count, GpuProgram** out);
  bool CreateInputLayout(const GpuVertexAttribute* attributes, int32_t count, GpuInputLayout** out);
  // A fence set at this point of the command stream.
  bool CreateFence(GpuFence** out);

 private:
  PlatformWindow* mWindow = nullptr;
  void* mContext = nullptr;
  uint32_t mFramebuffer = 0;
  uint32_t mColor = 0;
  uint32_t mDepth = 0;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mSwapInterval = -2;
  int32_t mMaxTextureSize = 0;
  int32_t mMaxTextureUnits = 0;
  int32_t mMaxUniformBlockSize = 16384;
  uint32_t mPipeline = 0;
  GpuContext mImmediate;
  std::string mError;
};
