#pragma once
// The hardware abstraction layer: it turns the render trees of the movies into draw calls. The
// host drives it once per frame: BeginFrame; for each visible movie Context::NextCapture with
// the HAL's notify and, when that is true, Display of the handle's root; EndFrame. Display keeps
// a drawing-side mirror of the tree (the tree cache), lets the root put its draw items in the
// HAL's render queue, and brackets them with a display pass that fixes the viewport, the view
// matrix and the background clear, opening and closing the scene itself.
//
// HAL is the base of the back ends: everything that touches the GPU is a virtual operation that
// a back end supplies. The HAL is the render side's ContextNotify as well, and it owns what mesh
// generation needs per device: tolerances, cache parameters, the mesh-key and fill managers, the
// glyph cache, the matrix pool, the workspaces, the render queue and its processor.
//
// Render thread only, but for the mesh-key manager's lock.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/context_notify.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/viewport.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/matrix_state.h"
#include "uikit/render/hal/queue_item_pool.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/text/glyph_cache.h"

#include <cstdint>

namespace Calyxa::Render {

class BlendPrimitive;
class ComplexMesh;
class FilterPrimitive;
class MaskPrimitive;
class MatrixQueueItem;
class MeshCache;
class MeshKeyManager;
class Primitive;
class PrimitiveBatch;
class RenderBufferManager;
class RenderSync;
class RenderTarget;
class Texture;
class TextureManager;
class TreeCacheRoot;
class TreeNode;
struct VertexFormat;

// An entry of the render-target stack: the target and what its push saved of the HAL.
struct RenderTargetStackEntry {
  RenderTarget* Target = nullptr;  // counted
  HalMatrixState SavedState;
  RectI SavedViewRect;
  Viewport SavedViewport;
  uint32_t Flags = 0;
  // Filled by checkDepthStencilBufferCaps: queried, stencil, multi-bit stencil, depth.
  uint8_t Caps[4] = {};
};

// An entry of the blend stack: the primitive, the layer it draws into (none when its mode needs
// no layer or none could be had), the layer mode's second target for alpha and erase content,
// whether that target was drawn into, and whether the content is skipped (alpha or erase with no
// layer to act on).
struct BlendStackEntry {
  BlendPrimitive* Primitive = nullptr;  // counted
  RenderTarget* Layer = nullptr;        // counted
  RenderTarget* Second = nullptr;       // counted
  uint8_t AlphaUsed = 0;
  uint8_t Skip = 0;
};

// An entry of the filter stack: the primitive and the layer its content is drawn into (none:
// drawn unfiltered).
struct FilterStackEntry {
  FilterPrimitive* Primitive = nullptr;  // counted
  RenderTarget* Target = nullptr;        // counted
};

class HAL : public RefCountBase, public ContextNotify {
 public:
  // Push flags of PushRenderTarget.
  enum PushFlags : uint32_t { Push_NoClear = 0x1, Push_RecordOnly = 0x4, Push_TargetViewport = 0x8, Push_NoEvent = 0x10 };
  enum DisplayPassMode : uint32_t { Pass_Prepare = 1, Pass_Draw = 2, Pass_Both = 3 };

  explicit HAL(ThreadCommandQueue* queue);
  ~HAL() override;

  // Render targets (the stack's bottom entry is the display's own target between frames).
  virtual RenderTarget* CreateRenderTarget(Texture* texture, bool needsStencil) = 0;
  virtual RenderTarget* CreateTempRenderTarget(int32_t width, int32_t height, bool needsStencil) = 0;
  virtual bool SetRenderTarget(RenderTarget* target, bool setState);
  virtual bool PushRenderTarget(RenderTarget* target, uint32_t flags, const RectI& frame, uint32_t clearColor);
  virtual bool PopRenderTarget(uint32_t flags);

  // Life cycle and frames.
  virtual bool IsInitialized() const { return (state_ & HalState_Initialized) != 0; }
  virtual bool InitHAL(const HalInitParams& params);
  virtual bool ShutdownHAL();
  virtual bool PrepareForReset();
  virtual bool RestoreAfterReset();
  // The host's window resize: when it begins the frame target goes (nothing is drawn until it
  // ends), when it ends the target comes back at the window's new size.
  virtual bool PrepareResize() { return PrepareForReset(); }
  virtual bool FinishResize() { return RestoreAfterReset(); }
  virtual bool BeginFrame();
  virtual void EndFrame();
  // Every queued item is drawn.
  virtual void FinishQueue();
  virtual bool ExecuteQueuedCommandList() { return (state_ & HalState_InScene) == 0; }
  virtual bool BeginScene();
  virtual bool EndScene();
  // Queues an item: taken only inside a display, but for the begin-display item.
  virtual void Draw(const RenderQueueItem& item);
  virtual void ClearSolidRectangle(const RectI& rect, uint32_t color, bool blend) = 0;

  // Members and settings.
  virtual ContextNotify* GetContextNotify() { return this; }
  virtual ThreadCommandQueue* GetThreadCommandQueue() const { return ContextNotify::GetThreadCommandQueue(); }
  virtual RefCountBase* GetPlatformObject() const { return platformObject_; }
  virtual RenderBufferManager* GetRenderBufferManager() const { return renderBufferManager_; }
  virtual ProfileModifier* GetProfileModifier() { return &profileModifier_; }
  virtual QueueLockHolders* GetQueueLockHolders() { return processor_.GetLockHolders(); }
  virtual RenderQueueProcessor* GetQueueProcessor() { return &processor_; }
  virtual RenderSync* GetRenderSync() const { return nullptr; }
  virtual FillManager* GetFillManager() { return &fillManager_; }
  virtual GlyphCache* GetGlyphCache() const { return glyphCache_; }
  virtual MeshKeyManager* GetMeshKeyManager() const { return meshKeyManager_; }
  virtual MeshWorkspace* GetFillWorkspace() { return &fillWorkspace_; }
  virtual StrokeWorkspace* GetStrokeWorkspace() { return &strokeWorkspace_; }
  virtual MatrixPool* GetMatrixPool() { return &matrixPool_; }
  virtual HalMatrixStateFactory* GetMatrixStateFactory() const { return matrixStateFactory_; }
  virtual HalMatrixState* GetMatrixState() const { return matrixState_; }
  virtual RenderEvents* GetEvents() const;
  virtual void GetStats(HalStats* out, bool reset);
  virtual TextureManager* GetTextureManager() const = 0;
  virtual MeshCache* GetMeshCache() const = 0;
  // Told that a scene begins; none in this system.
  virtual RefCountBase* GetSceneHook() const { return nullptr; }
  virtual float GetTextureYDirection() const { return -1.0f; }
  virtual const Viewport& GetViewport() const { return viewport_; }
  virtual bool IsRasterModeSupported(uint32_t mode) const {
    (void)mode;
    return true;
  }
  virtual bool SupportsSplitDisplayPass() const { return false; }
  virtual uint32_t GetDisplayPassMode() const { return displayPassMode_; }
  virtual void SetStereoSource(StereoSource* source);
  virtual void SetStereoParams(const StereoParams& params);
  virtual void SetStereoMode(int32_t mode);
  virtual void SetDisplayPassMode(uint32_t mode) { displayPassMode_ = mode; }

  // Drawing.
  // Emits the items of a draw chain through their handlers, from its first to its last item.
  virtual void DrawBundleEntries(ItemRange* range);
  // Draws the batches from `first` up to `end` (not included).
  virtual void DrawProcessedPrimitive(Primitive* primitive, PrimitiveBatch* first, PrimitiveBatch* end) = 0;
  virtual void DrawProcessedComplexMeshes(ComplexMesh* mesh, const void* instances, unsigned count, unsigned stride, unsigned first) = 0;
  // Masks nest through the stencil (or, on a target with depth only, the depth buffer).
  virtual void PushMask_BeginSubmit(MaskPrimitive* primitive);
  virtual void EndMaskSubmit();
  virtual void PopMask();
  // The base keeps the stack and the fixed blend states; a shader back end draws layers.
  virtual void PushBlendMode(BlendPrimitive* primitive);
  virtual void PopBlendMode();
  virtual void PrepareCachedPrimitive(MatrixQueueItem* primitive, bool isEnd, bool waitFlag);
  virtual void PushFilters(FilterPrimitive* primitive);
  virtual void PopFilters();
  // Drawing a filter layer's passes, and a cached filter result (a shader back end's).
  virtual void renderUncachedFilter(FilterStackEntry* entry) { (void)entry; }
  virtual void renderCachedFilter(FilterPrimitive* primitive) { (void)primitive; }
  virtual void PushUserData(void* data);
  virtual void PopUserData();
  // The render caps the HAL adds for a drawable-image command of this type (-1: no command).
  virtual uint32_t GetDrawableImageCaps(int commandType) const;
  // Copies a layer's texture into the target below it.
  virtual void DrawableCopyback(Texture* texture, const Matrix2x4& matrix, const Matrix2x4& textureMatrix) {
    (void)texture, (void)matrix, (void)textureMatrix;
  }
  // The drawable-image operations: each draws one quad over the current target from its
  // textures (sampled through their texture matrices). The base draws nothing.
  //
  // Matrix flags of the operations with a matrix of their own: 0x2 flips the quad vertically,
  // 0x1 moves it by one pixel left and down.
  //
  // The colour transform of one texture.
  virtual void DrawableCxform(Texture* texture, const Matrix2x4& textureMatrix, const Cxform& cxform) {
    (void)texture, (void)textureMatrix, (void)cxform;
  }
  // textures[0] - textures[1] per byte (8-bit wrap): alpha 255 where the colours differ, white
  // at the alphas' difference where only the alphas do.
  virtual void DrawableCompare(Texture* const* textures, const Matrix2x4* textureMatrices) { (void)textures, (void)textureMatrices; }
  // values[0..15] (a 4 x 4 matrix, rows by output channel) times textures[0] (the destination)
  // plus values[16..31] times textures[1] (the source). Copy channel is the same operation with
  // other matrices.
  virtual void DrawableCopyChannel(Texture* const* textures, const Matrix2x4* textureMatrices, const float* values) {
    DrawableMerge(textures, textureMatrices, values);
  }
  virtual void DrawableMerge(Texture* const* textures, const Matrix2x4* textureMatrices, const float* values) {
    (void)textures, (void)textureMatrices, (void)values;
  }
  // textures[1] (the source) over textures[0] (the destination); textures[2], when count is 3,
  // is the alpha image whose alpha scales the source's.
  virtual void DrawableCopyPixels(Texture* const* textures, const Matrix2x4* textureMatrices, uint32_t count, const Matrix2x4& matrix,
                                  uint32_t flags, bool mergeAlpha, bool destinationAlpha) {
    (void)textures, (void)textureMatrices, (void)count, (void)matrix, (void)flags, (void)mergeAlpha, (void)destinationAlpha;
  }
  // Rows of `colors` (red, green, blue, alpha; 256 each) replace the identity ramp of every
  // channel whose bit is set in `channelMask`.
  virtual void DrawablePaletteMap(Texture* texture, const Matrix2x4& textureMatrix, const Matrix2x4& matrix, uint32_t flags,
                                  uint32_t channelMask, const uint32_t* colors) {
    (void)texture, (void)textureMatrix, (void)matrix, (void)flags, (void)channelMask, (void)colors;
  }
  virtual void MapVertexFormat(uint32_t fillType, const VertexFormat* source, const VertexFormat** single, const VertexFormat** batch,
                               const VertexFormat** instanced, uint32_t flags) = 0;
  virtual unsigned GetBatchLimit(Primitive* primitive) const = 0;
  virtual bool ShouldRenderFilters(FilterPrimitive* primitive, bool waitFlag) const {
    (void)primitive, (void)waitFlag;
    return true;
  }

  // The display pass (protected slots the queue's display items reach).
  virtual void beginDisplay(BeginDisplayItem* item);
  virtual void endDisplay();
  virtual void updateViewport() = 0;
  virtual void computeViewMatrix(uint32_t flags, Matrix2x4* out, const RectI& view, float dx, float dy) const;
  virtual bool createDefaultRenderBuffer() { return false; }
  virtual void destroyDefaultRenderBuffer();
  virtual void setRenderTargetImpl(RenderTarget* target, uint32_t flags, uint32_t clearColor) = 0;
  virtual void applyBlendModeImpl(uint32_t mode, bool sourcePremultiplied, bool forceAlpha) = 0;
  virtual void setAlphaStateSwitch(bool on);
  virtual void applyAlphaStateSwitch(bool on) { (void)on; }
  virtual void applyDepthStencilMode(uint32_t mode, uint32_t stencilRef) = 0;
  virtual bool checkDepthStencilBufferCaps() = 0;
  virtual void drawMaskClearRectangles(const Matrix2x4* matrices, unsigned count) = 0;
  // A white quad over the primitive's first entry (where a profile view marks what was drawn).
  virtual void drawProfileQuad(Primitive* primitive) { (void)primitive; }
  virtual void beginMaskDisplay() { state_ &= ~uint32_t(HalState_DrawingMask); }
  virtual void endMaskDisplay();
  virtual void applyRasterModeImpl(uint32_t mode) { (void)mode; }

  // The render context's notifications.
  void EntryChanges(Context* context, const ChangeBlock* first, bool refresh) override;
  void EntryDestroyed(TreeNode* entry) override;
  void DropEntryCache(TreeNode* entry) override { EntryDestroyed(entry); }

  // Draws a movie's root: brings its tree cache up to date and submits its draw chain.
  void Display(TreeNode* root);
  void BeginDisplay(uint32_t backgroundColor, const Viewport& viewport, bool blendLayer, const Matrix2x4& displayMatrix);
  void EndDisplay();
  void Draw(RenderQueueItem::Interface* itemInterface, void* data) { Draw(RenderQueueItem{itemInterface, data}); }
  void applyBlendMode(uint32_t mode, bool sourcePremultiplied, bool forceAlpha);
  void applyRasterMode(uint32_t mode);
  void Push3DView(const Matrix3x4& m);
  void Pop3DView();
  void PushProjection(const Matrix4x4& m);
  void PopProjection();

  uint32_t GetState() const { return state_; }
  uint32_t GetMaskStackTop() const { return maskStackTop_; }
  size_t GetMaskStackSize() const { return masks_.GetSize(); }
  size_t GetBlendStackSize() const { return blends_.GetSize(); }
  size_t GetFilterStackSize() const { return filters_.GetSize(); }
  const BlendStackEntry* GetBlendTop() const { return blends_.GetSize() ? &blends_[blends_.GetSize() - 1] : nullptr; }
  // The mode of the top blend entry, or 1 (normal) when none.
  uint32_t GetBlendStackMode() const;
  int32_t GetCachedLayerDepth() const { return cachedLayerDepth_; }
  uint32_t GetConfigFlags() const { return configFlags_; }
  uint32_t GetRenderThreadId() const { return renderThreadId_; }
  MemoryHeap* GetHeap() const { return heap_; }
  const MeshTolerances& GetTolerances() const { return tolerances_; }
  MeshTolerances& GetTolerances() { return tolerances_; }
  const MeshCacheParams& GetMeshCacheParams() const { return meshCacheParams_; }
  const GlyphCacheParams& GetGlyphCacheParams() const { return glyphCacheParams_; }
  const RectI& GetViewRect() const { return viewRect_; }
  const Matrix2x4& GetDisplayMatrix() const { return displayMatrix_; }
  RenderTarget* GetDisplayRenderTarget() const { return displayTarget_; }
  size_t GetRenderTargetDepth() const { return renderTargets_.GetSize(); }
  const RenderTargetStackEntry* GetRenderTargetTop() const {
    return renderTargets_.GetSize() ? &renderTargets_[renderTargets_.GetSize() - 1] : nullptr;
  }
  uint32_t GetBlendMode() const { return blendMode_; }
  // The fill flags the blend mode set: 0x1 multiply or screen, 0x2 invert, 0x20 blending.
  uint32_t GetFillFlags() const { return fillFlags_; }
  uint32_t GetRasterMode() const { return rasterMode_; }
  void SetRasterMode(uint32_t mode) { rasterMode_ = mode; }
  TreeCacheRoot* GetFirstRoot() const { return firstRoot_; }
  size_t GetUserDataDepth() const { return userData_.GetSize(); }
  QueueItemPool* GetQueueItemPool() { return &itemPool_; }
  TreeCacheInsertQueue* GetInsertQueue() { return &insertQueue_; }
  void AddNotifyNode(HalNotifyNode* node);
  void RemoveNotifyNode(HalNotifyNode* node);

 protected:
  void CountStat(unsigned counter) { ++stats_.Counters[counter]; }
  // Takes a count of the pool (none drops it).
  void SetRenderBufferManager(RenderBufferManager* manager);
  // Clears the stencil (or depth) under the primitive's mask areas, in chunks of 32.
  void drawMaskAreas(const MatrixQueueItem* primitive);
  // Clears under the whole current target.
  void drawMaskWholeTarget();
  // Sets the depth-stencil mode that places a layer under the masks in force.
  void applyMaskTestForLayer();
  void SetRasterApplied(uint32_t mode) { appliedRasterMode_ = mode; }
  uint32_t GetAppliedRasterMode() const { return appliedRasterMode_; }
  void ReleaseLayerStacks();

  ArrayBuf<MaskPrimitive*, ContainerHeap::Owner> masks_;
  ArrayBuf<BlendStackEntry, ContainerHeap::Owner> blends_;
  ArrayBuf<FilterStackEntry, ContainerHeap::Owner> filters_;
  // The stack size at which a cached layer began (-1 none); the nesting of cached primitives
  // while preparing and the level that raised CachedPrimitiveActive.
  int32_t cachedLayerDepth_ = -1;
  int32_t cachedNesting_ = -1;
  int32_t cachedLevel_ = -1;
  // A popped target's texture and depth-stencil buffer are read by the GPU up to the pending
  // fence; the back end hands it to them.
  virtual void giveRenderTargetFence(RenderTarget* target) { (void)target; }
  void SetState(uint32_t bits, bool on) { state_ = on ? (state_ | bits) : (state_ & ~bits); }
  void NotifyNodes(unsigned code);

 private:
  friend class TreeCacheRoot;

  class BeginDisplayInterface : public RenderQueueItem::Interface {
   public:
    void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  };
  class EndDisplayInterface : public RenderQueueItem::Interface {
   public:
    void Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) override;
  };

  void DestroyRoots();
  void ReleaseRenderTargets();
  // The viewport a root is drawn in, and its clip relative to the viewport's origin.
  bool ChooseViewport(const Viewport& rootView, Viewport* chosen) const;

  MemoryHeap* heap_;
  uint32_t renderThreadId_ = 0;
  uint32_t configFlags_ = 0;
  uint32_t state_ = 0;
  uint32_t displayPassMode_ = Pass_Draw;
  MeshTolerances tolerances_;
  MeshCacheParams meshCacheParams_;
  GlyphCacheParams glyphCacheParams_;
  TreeCacheRoot* firstRoot_ = nullptr;
  TreeCacheRoot* lastRoot_ = nullptr;
  HalNotifyNode* firstNotifyNode_ = nullptr;
  HalNotifyNode* lastNotifyNode_ = nullptr;

  ArrayBuf<RenderTargetStackEntry, ContainerHeap::Owner> renderTargets_;
  ArrayBuf<void*, ContainerHeap::Owner> userData_;
  ArrayBuf<Matrix3x4, ContainerHeap::Owner> views3D_;
  ArrayBuf<Matrix4x4, ContainerHeap::Owner> projections_;
  uint32_t depthStencilMode_ = 1;
  uint32_t stencilRef_ = 0;
  uint32_t rasterMode_ = 0;
  uint32_t appliedRasterMode_ = 0;
  uint32_t blendMode_ = 0;
  bool sourcePremultiplied_ = false;
  bool forceAlpha_ = false;
  bool alphaSwitch_ = false;
  uint32_t fillFlags_ = 0;

  FillManager fillManager_;
  MeshKeyManager* meshKeyManager_ = nullptr;
  GlyphCache* glyphCache_ = nullptr;
  HalMatrixStateFactory* matrixStateFactory_ = nullptr;
  HalMatrixState* matrixState_ = nullptr;
  RenderBufferManager* renderBufferManager_ = nullptr;
  RefCountBase* platformObject_ = nullptr;
  HalStats stats_;
  ProfileModifier profileModifier_;
  MeshWorkspace fillWorkspace_;
  StrokeWorkspace strokeWorkspace_;
  MatrixPool matrixPool_;
  RenderQueue queue_;
  RenderQueueProcessor processor_;
  QueueItemPool itemPool_;
  BeginDisplayInterface beginDisplayInterface_;
  EndDisplayInterface endDisplayInterface_;

  TreeCacheInsertQueue insertQueue_;
  uint32_t maskStackTop_ = 0;
  Viewport viewport_{0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  RectI viewRect_;
  Matrix2x4 displayMatrix_;
  RenderTarget* displayTarget_ = nullptr;
};

}  // namespace Calyxa::Render
