#pragma once
// The back end's HAL on the platform GPU layer: it takes the host's device and immediate context,
// adopts the render target the host has bound, creates every fixed state once (41 blend states,
// 8 depth-stencil states, 3 raster states and a ring of 8 constant buffers), owns the mesh cache,
// the render sync and the shader manager, and turns the queue's primitives, complex meshes,
// clears and mask rectangles into draws.
//
// Blend state k + mode: k 0 for ordinary sources, 20 for premultiplied ones; 40 writes nothing
// (used while a depth-stencil mode that writes no colour is set).
//
// Only the immediate context is used: a scene is drawn as it is issued.

#include "uikit/render/d3d1x/d3d1x_mesh_cache.h"
#include "uikit/render/d3d1x/d3d1x_render_sync.h"
#include "uikit/render/d3d1x/shader_interface.h"
#include "uikit/render/d3d1x/shader_manager.h"
#include "platform/gpu/gpu_resources.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/mesh/mesh.h"

#include <cstdint>

class GpuContext;
class GpuDevice;

namespace Calyxa::Render {
class Filter;
class GradientImage;
}

namespace Calyxa::Render::D3D1x {

struct InitParams : HalInitParams {
  GpuDevice* Device = nullptr;
  // The context draws go to; the device's immediate context when none.
  GpuContext* Context = nullptr;
};

// A render target's views: the GPU target (none for the host's frame target) and what its
// depth-stencil attachment allows.
class RenderTargetViews : public RenderTargetData {
 public:
  ~RenderTargetViews() override;
  void ReleaseDepthStencil() override;

  GpuRenderTarget* Target = nullptr;  // counted; none: the host's frame target
  // The colour-only framebuffer of a target over a texture; Target adds the depth-stencil
  // buffer to it while one is attached.
  GpuRenderTarget* ColorTarget = nullptr;  // counted
  int32_t DepthBits = 0;
  int32_t StencilBits = 0;
};

class HAL : public Render::HAL, public ConstantBufferSupply {
 public:
  static constexpr uint32_t kBlendStates = 41;
  static constexpr uint32_t kDepthStencilStates = 8;
  static constexpr uint32_t kRasterStates = 3;
  static constexpr uint32_t kConstantBuffers = 8;
  static constexpr uint32_t kConstantBufferBytes = 16576;
  // Constant buffers come in these sizes (the last the largest block); a program's upload takes
  // the smallest that holds its block. Drivers that copy the bound range per draw (llvmpipe's
  // pixel constants) then copy a batch's few hundred bytes, not the largest block.
  static constexpr uint32_t kConstantSizeClasses = 4;
  static constexpr uint32_t kConstantClassBytes[kConstantSizeClasses] = {256, 1024, 4096, kConstantBufferBytes};
  static constexpr uint32_t kNoWriteBlend = 40;
  // Pool types of targets over a host framebuffer and over a texture.
  static constexpr uint32_t kViewTargetType = 2;
  static constexpr uint32_t kTextureTargetType = 4;

  explicit HAL(ThreadCommandQueue* queue = nullptr);
  ~HAL() override;

  bool InitHAL(const InitParams& params);
  // Without a device there is nothing to draw with.
  bool InitHAL(const HalInitParams& params) override;
  bool ShutdownHAL() override;
  bool PrepareForReset() override;
  bool RestoreAfterReset() override;
  bool BeginScene() override;
  bool EndScene() override;
  bool ExecuteQueuedCommandList() override { return (GetState() & HalState_InScene) == 0; }

  RenderTarget* CreateRenderTarget(Texture* texture, bool needsStencil) override;
  RenderTarget* CreateTempRenderTarget(int32_t width, int32_t height, bool needsStencil) override;
  // A target over a GPU framebuffer the host made (its colour and, when attached, its
  // depth-stencil texture); none without a size.
  RenderTarget* CreateRenderTarget(GpuRenderTarget* view);
  // Gives the target its views over its texture and, when asked, a depth-stencil buffer: a
  // reusable (pooled) one, or one of its own.
  bool AttachTargetViews(RenderTarget* target, bool needsStencil, bool reusableStencil);
  void giveRenderTargetFence(RenderTarget* target) override;
  Render::TextureManager* GetTextureManager() const override { return textures_; }
  Render::MeshCache* GetMeshCache() const override { return const_cast<MeshCache*>(&meshCache_); }
  Render::RenderSync* GetRenderSync() const override { return sync_; }
  bool IsRasterModeSupported(uint32_t mode) const override { return mode != 2; }
  unsigned GetBatchLimit(Primitive* primitive) const override;
  bool ShouldRenderFilters(FilterPrimitive* primitive, bool waitFlag) const override;
  void MapVertexFormat(uint32_t fillType, const VertexFormat* source, const VertexFormat** single, const VertexFormat** batch,
                       const VertexFormat** instanced, uint32_t flags) override;

  // Drawing.
  void DrawProcessedPrimitive(Primitive* primitive, PrimitiveBatch* first, PrimitiveBatch* end) override;
  void DrawProcessedComplexMeshes(ComplexMesh* mesh, const void* instances, unsigned count, unsigned stride, unsigned first) override;
  void ClearSolidRectangle(const RectI& rect, uint32_t color, bool blend) override;
  void drawMaskClearRectangles(const Matrix2x4* matrices, unsigned count) override;
  void drawScreenQuad();
  void drawProfileQuad(Primitive* primitive) override;
  void setBatchUnitSquareVertexStream();
  // The first index of the item's indices.
  uint32_t setVertexArray(PrimitiveBatch* batch, Render::MeshCacheItem* item);
  uint32_t setVertexArray(const ComplexFillRecord& record, uint32_t formatIndex, Render::MeshCacheItem* item);
  void drawPrimitive(uint32_t vertexCount, uint32_t batches);
  void drawIndexedPrimitive(uint32_t indexCount, uint32_t vertexCount, uint32_t meshCount, uint32_t firstIndex, int32_t baseVertex);
  void drawIndexedInstanced(uint32_t indexCount, uint32_t vertexCount, uint32_t meshCount, uint32_t firstIndex, int32_t baseVertex);
  void setTextureInfoUniform(uint32_t which, uint32_t count, const float* values);

  // State.
  void updateViewport() override;
  bool createDefaultRenderBuffer() override;
  void setRenderTargetImpl(RenderTarget* target, uint32_t flags, uint32_t clearColor) override;
  void applyBlendModeImpl(uint32_t mode, bool sourcePremultiplied, bool forceAlpha) override;
  void applyDepthStencilMode(uint32_t mode, uint32_t stencilRef) override;
  bool checkDepthStencilBufferCaps() override;
  void applyRasterModeImpl(uint32_t mode) override;
  void applyAlphaStateSwitch(bool on) override { alphaSwitch_ = on; }

  GpuBuffer* NextConstantBuffer(uint32_t bytes) override;
  // True when a solid rectangle placed by m (unit square to clip space) in `color` may be a
  // clear of the whole target: the pixels come out the same as from the quad.
  bool clearsWholeTarget(const Matrix2x4& m, uint32_t color) const;

  // Layers: blend modes that need the pixels below, and filters pass by pass.
  void PushBlendMode(BlendPrimitive* primitive) override;
  void PopBlendMode() override;
  void renderUncachedFilter(FilterStackEntry* entry) override;
  void renderCachedFilter(FilterPrimitive* primitive) override;
  // One pass: from targets[0] (the source) with targets[2] (the unfiltered base) into the
  // bound target.
  void drawFilter(const Matrix2x4& matrix, const Cxform& cxform, const Filter& filter, RenderTarget* const* targets, const uint32_t* kinds,
                  uint32_t pass, uint32_t passCount, const VertexFormat* format);
  void drawBlendModeLayer(BlendPrimitive* primitive, Render::Texture* layer, Render::Texture* destination, Render::Texture* alpha);
  void DrawableCopyback(Render::Texture* texture, const Matrix2x4& matrix, const Matrix2x4& textureMatrix) override;
  // The display scale of blur sizes and offsets: the display matrix's, or none with
  // configuration bit 28.
  Matrix2x4 GetFilterScale() const;

  // Drawable-image operations: one quad over the current target from the textures, the matrix
  // flipped vertically (flag 0x2) or moved by a pixel (flag 0x1) first.
  void DrawableCxform(Render::Texture* texture, const Matrix2x4& textureMatrix, const Cxform& cxform) override;
  void DrawableCompare(Render::Texture* const* textures, const Matrix2x4* textureMatrices) override;
  void DrawableMerge(Render::Texture* const* textures, const Matrix2x4* textureMatrices, const float* values) override;
  void DrawableCopyPixels(Render::Texture* const* textures, const Matrix2x4* textureMatrices, uint32_t count, const Matrix2x4& matrix,
                          uint32_t flags, bool mergeAlpha, bool destinationAlpha) override;
  // The kind of a copy: 0x20 without merging alpha, 0x40 merged over a destination with alpha,
  // 0x80 with an alpha image.
  static uint32_t CopyPixelsKind(bool alphaImage, bool mergeAlpha, bool destinationAlpha);
  void DrawablePaletteMap(Render::Texture* texture, const Matrix2x4& textureMatrix, const Matrix2x4& matrix, uint32_t flags,
                          uint32_t channelMask, const uint32_t* colors) override;
  // The palette texture of DrawablePaletteMap (256 x 4, a colour 0xAARRGGBB per entry); none on
  // failure.
  Render::Texture* CreatePaletteTexture(uint32_t channelMask, const uint32_t* colors);
  // Binds mvp and the textures of a drawable quad; the kind is bound and the uniforms open.
  void setDrawableQuad(Render::Texture* const* textures, const Matrix2x4* textureMatrices, uint32_t count, Matrix2x4 matrix,
                       uint32_t flags);
  // The mode of the blend entry below `index`, or 1.
  uint32_t GetBlendStackModeBelow(size_t index) const;
  bool matrixStateOk() const { return GetMatrixState() != nullptr; }

  // The blend and depth-stencil descriptions of the state tables.
  static GpuBlendDesc BlendDesc(uint32_t index);
  static GpuDepthStencilDesc DepthStencilDesc(uint32_t mode);
  // Mask modes write no colour: the stencil ones (2-4) and the depth mask's (6), whose shapes
  // and area resets would otherwise show in the picture.
  static bool DepthStencilWritesColor(uint32_t mode) { return mode < 8 && (mode < 2 || mode == 5 || mode == 7); }

  GpuDevice* GetDevice() const { return device_; }
  GpuContext* GetContext() const { return context_; }
  ShaderManager& GetShaderManager() { return shaders_; }
  ShaderInterface& GetShaderInterface() { return interface_; }
  uint32_t GetBlendStateIndex() const { return blendIndex_; }
  uint32_t GetDepthStencilMode() const { return dsMode_; }
  const GpuViewport& GetLastViewport() const { return lastViewport_; }
  // Draws left out because their kind has no program at this level or their layout failed.
  uint32_t GetSkippedDraws() const { return skippedDraws_; }
  // Whether the last draw was told to blend.
  bool GetAlphaSwitch() const { return alphaSwitch_; }
  const VertexFormat* GetScreenQuadFormat(uint32_t fillType, uint32_t index) const {
    return index < 3 ? (fillType == 5 ? quad5_[index] : quad2_[index]) : nullptr;
  }

 private:
  void ReleaseStates();
  void ReleaseTextureManager();
  void CountSkip() { ++skippedDraws_; }
  // The item is read by the draws up to the render sync's pending fence.
  void GivePendingFence(Render::MeshCacheItem* item);
  // The colour as four floats: red, green, blue, alpha in 0..1.
  void SetColorUniform(uint32_t u, uint32_t color, uint32_t slot);

  GpuDevice* device_ = nullptr;
  GpuContext* context_ = nullptr;
  ShaderManager shaders_;
  ShaderInterface interface_;
  const VertexFormat* quad5_[3] = {};
  const VertexFormat* quad2_[3] = {};
  MeshCache meshCache_;
  RenderSync* sync_ = nullptr;
  Render::TextureManager* textures_ = nullptr;
  bool ownTextures_ = false;
  GpuBlendState* blend_[kBlendStates] = {};
  GpuDepthStencilState* depthStencil_[kDepthStencilStates] = {};
  GpuRasterizerState* raster_[kRasterStates] = {};
  GpuBuffer* constants_[kConstantSizeClasses][kConstantBuffers] = {};
  uint32_t ringIndex_[kConstantSizeClasses] = {};
  uint32_t blendIndex_ = 0;
  uint32_t dsMode_ = 1;
  uint32_t dsRef_ = 0;
  uint32_t blendMode_ = 0;
  bool premultiplied_ = false;
  bool forceAlpha_ = false;
  GpuViewport lastViewport_;
  uint32_t skippedDraws_ = 0;
  bool alphaSwitch_ = false;
  // The ramp image of the last gradient filter pass (counted).
  GradientImage* filterRamp_ = nullptr;
};

}  // namespace Calyxa::Render::D3D1x
