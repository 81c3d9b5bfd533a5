#pragma once
// The immediate context: binds states, resources and programs the way Direct3D 11's context
// does (per stage and slot) and issues draws. Bindings are recorded and applied to GL at draw
// time where GL keeps them elsewhere (vertex and index buffers live in the vertex array).
#include <cstdint>

#include "platform/gpu/gpu_resources.h"

class GpuContext {
 public:
  static constexpr int32_t kTextureSlots = 24;
  static constexpr int32_t kSamplerSlots = 3;
  static constexpr int32_t kConstantSlots = 8;
  // GL binding points for constant buffers: a stage's slots start at its base among them.
  static constexpr int32_t kConstantPoints = 16;

  // Unbinds everything and returns every state to its default (ClearState). The frame's
  // render target stays the one draws go to, since GL has no "no target".
  void ClearState();

  // Colour and depth clears of the bound target. The colour mask, the depth mask and the
  // scissor are reset first: GL honours them during a clear, Direct3D does not.
  void ClearColor(float red, float green, float blue, float alpha);
  void ClearDepthStencil(bool depth, float depthValue, bool stencil, uint8_t stencilValue);

  // Null binds the device's frame target.
  void SetRenderTarget(GpuRenderTarget* target);
  void SetViewport(const GpuViewport& viewport);
  const GpuViewport& GetViewport() const { return mViewport; }

  void SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef);
  void SetRasterizerState(GpuRasterizerState* state);
  // Null turns blending off; the blend factor is unused by the supported factors.
  void SetBlendState(GpuBlendState* state);

  // The sampler that shader-visible slot s0..s2 stands for, and which of those slots each
  // texture unit samples with (GL keeps one sampler per unit).
  void SetSampler(int32_t slot, GpuSampler* sampler);
  void SetUnitSamplerSlot(int32_t unit, int32_t samplerSlot);
  void SetTexture(int32_t slot, GpuTexture* texture);
  // Constant buffer slot b0..b7 of a stage: GL binding point base + slot, where every stage's
  // base is 0 (the viewer's programs name one binding per buffer for all stages) until a
  // caller whose programs read different buffers per stage at one slot moves a stage's base
  // (the UI kit's pixel programs read slot 0 at point 8). ClearState returns the bases to 0.
  void SetConstantBuffer(GpuStage stage, int32_t slot, GpuBuffer* buffer);
  void SetStageConstantBase(GpuStage stage, int32_t base);

  void SetInputLayout(GpuInputLayout* layout);
  void SetVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset);
  // 32-bit indices, or those of the format; a draw's first index counts in indices of it.
  void SetIndexBuffer(GpuBuffer* buffer) { SetIndexBuffer(buffer, GpuIndexFormat::kUInt32); }
  void SetIndexBuffer(GpuBuffer* buffer, GpuIndexFormat format);
  void SetTopology(GpuTopology topology);
  // Null leaves the stage empty.
  void SetProgram(GpuStage stage, GpuProgram* program);

  void Draw(uint32_t vertexCount, uint32_t startVertex);
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
  void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                            int32_t baseVertex);

  // Write access to a dynamic buffer: discard gives fresh memory (the old contents are
  // orphaned), otherwise the caller promises not to overwrite what the GPU still reads.
  void* Map(GpuBuffer* buffer, bool discard);
  void Unmap(GpuBuffer* buffer);
  // Write access to `size` bytes from `offset` of a dynamic buffer, without waiting for the GPU
  // (the caller writes only ranges no draw in flight reads); null outside the buffer.
  void* MapRange(GpuBuffer* buffer, uint32_t offset, uint32_t size);
  // Rewrites `size` bytes from `offset` of a buffer; nothing outside it.
  void UpdateBufferRange(GpuBuffer* buffer, uint32_t offset, const void* data, uint32_t size);
  // Rewrites the start of a default-usage buffer or a texture's mip level.
  void UpdateBuffer(GpuBuffer* buffer, const void* data, uint32_t size);
  void UpdateTexture(GpuTexture* texture, int32_t mip, const void* pixels, uint32_t rowPitch);
  void GenerateMips(GpuTexture* texture);
  // Rewrites a rectangle of a 2D texture's mip level from rows `rowPitch` bytes apart (rows of
  // 4 x 4 blocks for compressed formats, whose rectangle is in pixels and block-aligned but at
  // the level's edges). False, writing nothing, for a rectangle outside the level.
  bool UpdateTextureRegion(GpuTexture* texture, int32_t mip, int32_t x, int32_t y, int32_t width, int32_t height, const void* data,
                           uint32_t rowPitch);
  // Reads a 2D texture's mip level (uncompressed colour formats) into rows `rowPitch` bytes
  // apart, top row first; `bytes` is the room at destination.
  bool ReadTexture(GpuTexture* texture, int32_t mip, void* destination, uint32_t rowPitch, uint64_t bytes);
  // Copies the whole of one mip level into another texture's level of the same size and format
  // class.
  bool CopyTexture(GpuTexture* destination, int32_t destinationMip, GpuTexture* source, int32_t sourceMip);
  // Binds a texture and a sampler object together to texture unit `unit`, bypassing the
  // shader-visible sampler slots (callers that keep one sampler per unit).
  void SetTextureSampler(int32_t unit, GpuTexture* texture, GpuSampler* sampler);

  // The bound render target's size and depth and stencil bits; false without a colour target.
  bool GetTargetInfo(GpuTargetInfo* out) const;
  // Test hook: the calls passed on to GL since the counts were last reset.
  GpuCallCounts& GetCounts() { return mCounts; }
  // Reports (to stderr) and clears pending GL errors; true when there were none. Debug builds
  // check after every draw.
  bool CheckError(const char* where) const;

  // Set up by the device once its context exists, and released before the context goes.
  void Attach(uint32_t frameFramebuffer, uint32_t pipeline);
  void Detach();
  void SetFrameFramebuffer(uint32_t framebuffer) { mFrameFramebuffer = framebuffer; }

 private:
  void ApplyInput();
  void BindConstantSlot(int32_t slot, GpuBuffer* buffer);
  // Room for size bytes in the streaming ring; waits for the GPU when the ring wraps.
  void* StreamAllocate(uint32_t size, uint32_t& offset);
  uint32_t CurrentFramebuffer() const;
  uint32_t GlMode() const;

  uint32_t mFrameFramebuffer = 0;
  uint32_t mPipeline = 0;
  // GL names rather than objects: a binding never keeps a released object reachable.
  uint32_t mTarget = 0;
  GpuViewport mViewport;
  uint32_t mLayout = 0;
  uint32_t mVertexBuffer = 0;
  uint32_t mStride = 0;
  uint32_t mOffset = 0;
  uint32_t mIndexBuffer = 0;
  GpuIndexFormat mIndexFormat = GpuIndexFormat::kUInt32;
  GpuTopology mTopology = GpuTopology::kTriangleList;
  uint32_t mSamplers[kSamplerSlots] = {};
  int32_t mUnitSamplerSlot[kTextureSlots] = {};
  uint32_t mEmptyLayout = 0;
  // Write-discard maps of constant buffers take fresh memory from one persistently mapped
  // ring, as Direct3D renames a discarded buffer, instead of waiting for the GPU to finish
  // with the buffer's previous contents.
  uint32_t mRing = 0;
  uint8_t* mRingMemory = nullptr;
  uint32_t mRingSize = 0;
  uint32_t mRingHead = 0;
  uint32_t mRingAlignment = 256;
  GpuBuffer* mBoundConstants[kConstantPoints] = {};
  int32_t mStageBase[4] = {};
  GpuCallCounts mCounts;
};
