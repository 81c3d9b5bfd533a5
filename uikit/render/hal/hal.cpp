// The HAL's members, life cycle, frames and scenes, and its answers to the render context's
// notifications. The display pass is in hal_display.cpp.

#include "uikit/render/hal/hal.h"

#include "uikit/kernel/thread.h"
#include "uikit/render/context/capture.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/mesh_key_manager.h"

#include <cmath>

namespace Calyxa::Render {

namespace {
// There is one events object for the whole process: every HAL's GetEvents returns this same
// object.
RenderEvents g_events;

// Nulls the pointer after releasing it, so a later call on the same member does nothing. For
// example, the destructor can run after ShutdownHAL has already released the glyph cache.
template <typename T>
void ReleaseRef(T*& object) {
  if (object) object->Release();
  object = nullptr;
}
}  // namespace

HAL::HAL(ThreadCommandQueue* queue)
    : ContextNotify(queue),
      heap_(GlobalHeap),
      fillManager_(GlobalHeap),
      fillWorkspace_(GlobalHeap),
      strokeWorkspace_(GlobalHeap),
      matrixPool_(GlobalHeap),
      processor_(&queue_, this),
      itemPool_(GlobalHeap) {
  meshKeyManager_ = new (heap_) MeshKeyManager(heap_);
  glyphCache_ = new (heap_) GlyphCache(heap_);
  displayMatrix_.SetIdentity();
}

HAL::~HAL() {
  // The caches of the trees hold matrix handles and live in the HAL's roots: they go first,
  // while this HAL's DropEntryCache still runs.
  ReleaseAllContexts();
  // Reads firstRoot_ again on each pass and advances nothing itself, so deleting a root has to
  // unlink it from the list. The node is read before the delete, because the root is gone
  // afterwards.
  DestroyRoots();
  itemPool_.FreeAll();
  queue_.Free();
  ReleaseRenderTargets();
  ReleaseRef(platformObject_);
  ReleaseRef(renderBufferManager_);
  ReleaseRef(matrixState_);
  ReleaseRef(glyphCache_);
  ReleaseRef(meshKeyManager_);
  delete matrixStateFactory_;
  matrixStateFactory_ = nullptr;
}

RenderEvents* HAL::GetEvents() const { return &g_events; }

void HAL::DestroyRoots() {
  while (TreeCacheRoot* root = firstRoot_) {
    TreeNode* node = root->GetNode();
    delete root;
    if (node) node->SetRenderCache(0);
  }
}

void HAL::ReleaseRenderTargets() {
  ReleaseLayerStacks();
  ReleaseRef(displayTarget_);
  // Releases the stacked targets from the top down, then empties the other display-pass stacks.
  for (size_t i = renderTargets_.GetSize(); i-- > 0;) ReleaseRef(renderTargets_[i].Target);
  renderTargets_.Clear();
  userData_.Clear();
  views3D_.Clear();
  projections_.Clear();
}

// Appends the node to the tail of the doubly linked list. An empty list gets the node as both its
// head and its tail.
void HAL::AddNotifyNode(HalNotifyNode* node) {
  node->prev_ = lastNotifyNode_;
  node->next_ = nullptr;
  if (lastNotifyNode_) {
    lastNotifyNode_->next_ = node;
  } else {
    firstNotifyNode_ = node;
  }
  lastNotifyNode_ = node;
}

// Missing neighbours stand in for the head or the tail. For example, removing the only node sets
// both firstNotifyNode_ and lastNotifyNode_ to null.
void HAL::RemoveNotifyNode(HalNotifyNode* node) {
  (node->prev_ ? node->prev_->next_ : firstNotifyNode_) = node->next_;
  (node->next_ ? node->next_->prev_ : lastNotifyNode_) = node->prev_;
  node->next_ = node->prev_ = nullptr;
}

void HAL::NotifyNodes(unsigned code) {
  for (HalNotifyNode* n = firstNotifyNode_; n;) {
    // The next node is taken before Notify runs, so a node may remove itself during its own
    // notification.
    HalNotifyNode* next = n->next_;
    n->Notify(code);
    n = next;
  }
}

// Life cycle

bool HAL::InitHAL(const HalInitParams& params) {
  configFlags_ = params.ConfigFlags;
  renderThreadId_ = params.RenderThreadId;
  if (configFlags_ & HalInitParams::Config_RecordEvents) GetEvents()->Recording = true;
  // A second InitHAL keeps the existing factory but swaps in a new matrix state, releasing the old
  // one.
  if (!matrixStateFactory_) {
    matrixStateFactory_ = new (heap_) HalMatrixStateFactory(heap_);
    if (!matrixStateFactory_) return false;
  }
  HalMatrixState* state = matrixStateFactory_->CreateMatrixState();
  if (!state) return false;
  ReleaseRef(matrixState_);
  matrixState_ = state;
  // A render thread id of 0 means the thread that calls InitHAL.
  if (renderThreadId_ == 0) renderThreadId_ = Thread::CurrentId();
  if (renderTargets_.GetSize() == 0) createDefaultRenderBuffer();
  if (glyphCache_) glyphCache_->AttachHal(this, &fillManager_);
  // When the queue cannot be allocated, InitHAL returns before the initialized flag is set, so the
  // nodes hear nothing.
  if (!queue_.Allocate(params.RenderQueueCapacity)) return false;
  if (TextureManager* textures = GetTextureManager()) textures->SetRenderSync(GetRenderSync());
  state_ |= HalState_Initialized;
  NotifyNodes(HalNotifyNode::Notify_Initialized);
  return true;
}

bool HAL::ShutdownHAL() {
  // Shutting down a HAL that is not initialized succeeds at once. Otherwise the nodes are told
  // first, while the caches and the queue still exist.
  if (!IsInitialized()) return true;
  NotifyNodes(HalNotifyNode::Notify_Shutdown);
  ReleaseAllContexts();
  if (meshKeyManager_) meshKeyManager_->DestroyAll();
  ReleaseRef(meshKeyManager_);
  if (glyphCache_) glyphCache_->Reset();
  ReleaseRef(glyphCache_);
  delete matrixStateFactory_;
  matrixStateFactory_ = nullptr;
  queue_.Free();
  destroyDefaultRenderBuffer();
  // Clears every state flag, including any pending reset or open frame.
  state_ = 0;
  return true;
}

bool HAL::PrepareForReset() {
  // A reset is prepared at most once. RestoreAfterReset accepts only a pending one, and BeginFrame
  // refuses to start while a reset is pending.
  if (!IsInitialized() || (state_ & HalState_ResetPending)) return false;
  if (glyphCache_) glyphCache_->Reset();
  NotifyNodes(HalNotifyNode::Notify_PrepareForReset);
  state_ |= HalState_ResetPending;
  return true;
}

bool HAL::RestoreAfterReset() {
  if (!IsInitialized() || !(state_ & HalState_ResetPending)) return false;
  if (glyphCache_) glyphCache_->AttachHal(this, &fillManager_);
  NotifyNodes(HalNotifyNode::Notify_RestoreAfterReset);
  state_ &= ~uint32_t(HalState_ResetPending);
  return true;
}

// Frames and scenes

bool HAL::BeginFrame() {
  // The event opens before the checks, so it opens even when BeginFrame fails. EndFrame's
  // early-return path still closes it.
  GetEvents()->Begin(1, "HAL::BeginFrame");
  if (!IsInitialized() || (state_ & HalState_ResetPending)) return false;
  state_ |= HalState_InFrame;
  // Mesh key sets retired earlier are destroyed only here, at the start of the next frame.
  if (meshKeyManager_) meshKeyManager_->DestroyRetiredSets();
  if (glyphCache_) glyphCache_->OnBeginFrame();
  processor_.BeginFrame();
  if (MeshCache* cache = GetMeshCache()) cache->BeginFrame();
  if (TextureManager* textures = GetTextureManager()) textures->BeginFrame();
  if (RenderSync* sync = GetRenderSync()) sync->BeginFrame();
  return true;
}

void HAL::EndFrame() {
  if (!IsInitialized() || !(state_ & HalState_InFrame)) {
    GetEvents()->End(1);
    return;
  }
  if (RenderSync* sync = GetRenderSync()) sync->EndFrame();
  if (renderBufferManager_) renderBufferManager_->EndFrame();
  if (MeshCache* cache = GetMeshCache()) cache->EndFrame();
  if (TextureManager* textures = GetTextureManager()) textures->EndFrame();
  // The frame's texts no longer pin their glyph slots.
  if (glyphCache_) glyphCache_->EndFrameTexts();
  ClearCaptureHolds();
  state_ &= ~uint32_t(HalState_InFrame);
  GetEvents()->End(1);
  GetEvents()->FrameEnd();
}

void HAL::FinishQueue() { processor_.Finish(); }

bool HAL::BeginScene() {
  // With no render target the event is never opened. Once it is open, EndScene closes it whatever
  // the outcome.
  if (renderTargets_.GetSize() == 0) return false;
  GetEvents()->Begin(2, "HAL::BeginScene");
  if (!(state_ & HalState_InFrame)) return false;
  if (TextureManager* textures = GetTextureManager()) textures->BeginScene();
  // Both states go out at every scene start whatever the HAL believes is bound.
  blendMode_ = 20;
  alphaSwitch_ = false;
  applyBlendMode(0, false, false);
  setAlphaStateSwitch(true);
  // Depth-stencil mode 1 with reference 0 is applied directly and then recorded as bound.
  depthStencilMode_ = 0;
  stencilRef_ = ~0u;
  applyDepthStencilMode(1, 0);
  depthStencilMode_ = 1;
  stencilRef_ = 0;
  // Raster mode 3 is taken as already bound. Only a different requested mode is applied.
  appliedRasterMode_ = 3;
  if (rasterMode_ != 3) {
    applyRasterModeImpl(rasterMode_);
    appliedRasterMode_ = rasterMode_;
  }
  state_ |= HalState_InScene;
  return true;
}

bool HAL::EndScene() {
  const bool ok = (state_ & HalState_InFrame) && (state_ & HalState_InScene);
  if (ok) {
    // Everything queued is drawn before the textures and the fence see the end of the scene.
    FinishQueue();
    if (TextureManager* textures = GetTextureManager()) textures->EndScene();
    if (RenderSync* sync = GetRenderSync()) sync->FlushPendingFence(2);
    state_ &= ~uint32_t(HalState_InScene);
  }
  GetEvents()->End(2);
  return ok;
}

void HAL::Draw(const RenderQueueItem& item) {
  // Only the begin-display item gets through outside the display pass. Every other item is dropped
  // until the pass starts.
  if (item.If != &beginDisplayInterface_ && !(state_ & HalState_InDisplay)) return;
  RenderQueueItem* slot = queue_.Reserve();
  if (!slot) {
    // When the queue is full, the processor first tries to make room. As a last resort the item is
    // dropped without being drawn.
    processor_.Process(RenderQueueProcessor::Mode_MakeRoom);
    slot = queue_.Reserve();
    // Emission left waiting for locked buffers still leaves no room: emit now.
    if (!slot) {
      processor_.EmitPrepared();
      slot = queue_.Reserve();
    }
    if (!slot) return;
  }
  *slot = item;
  queue_.Commit();
  processor_.Process(RenderQueueProcessor::Mode_Normal);
}

void HAL::GetStats(HalStats* out, bool reset) {
  *out = stats_;
  // With reset set, the caller gets the counts so far and counting restarts from zero.
  if (reset) stats_ = HalStats();
}

void HAL::SetStereoSource(StereoSource* source) {
  if (matrixState_) matrixState_->SetStereoSource(source);
}

void HAL::SetStereoParams(const StereoParams& params) {
  StereoParams p = params;
  // Derives the width from the diagonal and the aspect. For example, aspect 16/9 gives sqrt(0.316
  // + 1) ≈ 1.147, and a diagonal of 58.4 gives 58.4 / (2.54 × 1.147) ≈ 20.0.
  if (p.ScreenWidth == 0) p.ScreenWidth = p.ScreenDiagonal / (2.54f * std::sqrt(1.0f / (p.ScreenAspect * p.ScreenAspect) + 1.0f));
  if (matrixState_ && matrixState_->GetStereoSource()) matrixState_->GetStereoSource()->SetParams(p);
}

void HAL::SetStereoMode(int32_t mode) {
  if (!matrixState_) return;
  matrixState_->Stereo = mode;
  // Marking the state dirty makes the new mode take effect the next time the matrices are pushed
  // to the backend.
  matrixState_->Dirty = true;
}

uint32_t HAL::GetDrawableImageCaps(int commandType) const {
  // Command types that are negative or not listed here report no caps.
  if (commandType >= 0 && commandType <= 2) return 0xA;
  if ((commandType >= 3 && commandType <= 10) || commandType == 17 || commandType == 19 || commandType == 24) return 0x6;
  if (commandType == 25) return 0x2;
  return 0;
}

// State setters

void HAL::applyBlendMode(uint32_t mode, bool sourcePremultiplied, bool forceAlpha) {
  // Nothing is sent when all three values equal the cached ones. Modes 20 and above count as mode
  // 0 before the profile remaps them.
  if (mode == blendMode_ && sourcePremultiplied == sourcePremultiplied_ && forceAlpha == forceAlpha_) return;
  const uint32_t d = profileModifier_.RemapBlendMode(mode < 20 ? mode : 0);
  // The two low fill bits are cleared on every change and set again only for remapped modes 3, 4
  // or 10. Bit 0x20 follows whether the remapped mode is 2 or more.
  fillFlags_ &= ~0x3u;
  if (d == 3 || d == 4) fillFlags_ |= 0x1;
  if (d == 10) fillFlags_ |= 0x2;
  if (d >= 2) {
    fillFlags_ |= 0x20;
  } else {
    fillFlags_ &= ~0x20u;
  }
  blendMode_ = d;
  sourcePremultiplied_ = sourcePremultiplied;
  forceAlpha_ = forceAlpha;
  applyBlendModeImpl(d, sourcePremultiplied, forceAlpha);
}

void HAL::applyRasterMode(uint32_t mode) {
  // The backend is called only when the mode differs from the one recorded as bound.
  if (mode == appliedRasterMode_) return;
  applyRasterModeImpl(mode);
  appliedRasterMode_ = mode;
}

void HAL::setAlphaStateSwitch(bool on) {
  if (on == alphaSwitch_) return;
  applyAlphaStateSwitch(on);
  alphaSwitch_ = on;
}

// Stacks of the display pass

void HAL::PushUserData(void* data) { userData_.PushBack(data); }

void HAL::PopUserData() {
  // Popping an empty stack does nothing.
  if (userData_.GetSize()) userData_.Resize(userData_.GetSize() - 1);
}

void HAL::Push3DView(const Matrix3x4& m) {
  if (!matrixState_) return;
  matrixState_->View3D = m;
  matrixState_->Dirty = true;
  views3D_.PushBack(m);
}

void HAL::Pop3DView() {
  if (!matrixState_) return;
  if (views3D_.GetSize()) views3D_.Resize(views3D_.GetSize() - 1);
  // Restores the previous view, or identity when the stack has become empty. PopProjection follows
  // the same rule.
  if (views3D_.GetSize()) {
    matrixState_->View3D = views3D_[views3D_.GetSize() - 1];
  } else {
    matrixState_->View3D.SetIdentity();
  }
  matrixState_->Dirty = true;
}

void HAL::PushProjection(const Matrix4x4& m) {
  if (!matrixState_) return;
  matrixState_->Projection = m;
  matrixState_->Dirty = true;
  projections_.PushBack(m);
}

void HAL::PopProjection() {
  if (!matrixState_) return;
  if (projections_.GetSize()) projections_.Resize(projections_.GetSize() - 1);
  if (projections_.GetSize()) {
    matrixState_->Projection = projections_[projections_.GetSize() - 1];
  } else {
    matrixState_->Projection.SetIdentity();
  }
  matrixState_->Dirty = true;
}

// Render targets

bool HAL::PushRenderTarget(RenderTarget* target, uint32_t flags, const RectI& frame, uint32_t clearColor) {
  if (!(flags & Push_NoEvent)) GetEvents()->Begin(11, "HAL::PushRenderTarget");
  if (!target || !matrixState_) return false;
  const size_t n = renderTargets_.GetSize();
  // The stack grows before the target is referenced, so a failed resize leaves everything as it
  // was.
  if (!renderTargets_.Resize(n + 1)) return false;
  RenderTargetStackEntry& e = renderTargets_[n];
  target->AddRef();
  e.Target = target;
  e.Flags = flags;
  // Pop puts the viewport, the view rect and the matrix state back from these saved copies.
  e.SavedViewport = viewport_;
  e.SavedViewRect = viewRect_;
  HalMatrixState::Copy(&e.SavedState, matrixState_);
  e.SavedState.Dirty = matrixState_->Dirty;
  state_ &= ~uint32_t(HalState_InRenderTarget);
  if (flags & Push_TargetViewport) {
    state_ |= HalState_InRenderTarget;
    viewRect_ = frame;
    const RectI& r = target->GetRect();
    viewport_ = Viewport{target->GetBufferWidth(), target->GetBufferHeight(), r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, 0, 0, 0, 0, Viewport::View_IsRenderTarget};
    Matrix2x4 id;
    id.SetIdentity();
    matrixState_->SetViewMatrix(id);
    RectI& first = matrixState_->FirstRect;
    // Shifts FirstRect into the target's space by the saved view rect's origin. For example,
    // (100,50)-(200,150) with an origin of (40,20) becomes (60,30)-(160,130).
    first = RectI{first.x1 - e.SavedViewRect.x1, first.y1 - e.SavedViewRect.y1, first.x2 - e.SavedViewRect.x1, first.y2 - e.SavedViewRect.y1};
    matrixState_->Orientation2D.SetIdentity();
    matrixState_->Orientation4x4.SetIdentity();
    matrixState_->Dirty = true;
  }
  state_ &= ~uint32_t(HalState_ViewValid);
  // With RecordOnly, the entry is saved but nothing is bound, no switch is counted and the view
  // stays invalid.
  if (!(flags & Push_RecordOnly)) {
    setRenderTargetImpl(target, flags, clearColor);
    CountStat(HalStats::Stat_RenderTargetSwitches);
    if (flags & Push_TargetViewport) {
      state_ |= HalState_ViewValid;
      updateViewport();
    }
  }
  return true;
}

bool HAL::PopRenderTarget(uint32_t flags) {
  const size_t n = renderTargets_.GetSize();
  // Fails on an empty stack or on a top entry without a target.
  if (n == 0 || !renderTargets_[n - 1].Target) return false;
  RenderTargetStackEntry& e = renderTargets_[n - 1];
  // The GPU must finish with the target's buffers before the pool hands them out again.
  if (GetRenderSync() && (state_ & HalState_InFrame)) giveRenderTargetFence(e.Target);
  // A temporary target gives up its depth-stencil buffer when it is popped.
  if (e.Target->GetKind() == RenderTarget::Kind_Temporary && e.Target->BackEndData) e.Target->BackEndData->ReleaseDepthStencil();
  if (matrixState_) matrixState_->CopyFrom(&e.SavedState);
  viewRect_ = e.SavedViewRect;
  viewport_ = e.SavedViewport;
  ReleaseRef(e.Target);
  // The capacity stays: a steady frame pushes and pops the same depths without the heap.
  renderTargets_.Truncate(n - 1);
  state_ &= ~uint32_t(HalState_InRenderTarget | HalState_ViewValid);
  // The new top is bound again with Push_NoClear, so its contents survive. The viewport is
  // restored unless the pop is record-only.
  if (const RenderTargetStackEntry* top = GetRenderTargetTop()) {
    if (top->Flags & Push_TargetViewport) state_ |= HalState_InRenderTarget;
    setRenderTargetImpl(top->Target, top->Flags | Push_NoClear, 0);
    if (!(flags & Push_RecordOnly)) {
      state_ |= HalState_ViewValid;
      updateViewport();
    }
  }
  if (!(flags & Push_NoEvent)) GetEvents()->End(11);
  return true;
}

void HAL::SetRenderBufferManager(RenderBufferManager* manager) {
  // The reference is taken before the old one is released, so setting the same manager again
  // cannot drop it to zero.
  if (manager) manager->AddRef();
  ReleaseRef(renderBufferManager_);
  renderBufferManager_ = manager;
}

bool HAL::SetRenderTarget(RenderTarget* target, bool setState) {
  // Only the bottom target can be replaced. With more than one target pushed, the call fails.
  if (renderTargets_.GetSize() > 1) return false;
  // Draws the queued work before the target under it changes.
  if (state_ & HalState_InScene) FinishQueue();
  if (renderTargets_.GetSize() == 1) PopRenderTarget(Push_NoEvent);
  if ((state_ & HalState_InScene) && (state_ & HalState_InDisplay)) return false;
  return PushRenderTarget(target, setState ? (Push_NoClear | Push_NoEvent) : (Push_NoClear | Push_RecordOnly | Push_NoEvent), RectI{}, 0);
}

void HAL::destroyDefaultRenderBuffer() {
  // Pops only when the single entry is the default buffer. Targets set by the user stay.
  if (renderTargets_.GetSize() == 1 && renderTargets_[0].Target && renderTargets_[0].Target->GetKind() == RenderTarget::Kind_Default) {
    PopRenderTarget(Push_RecordOnly | Push_NoEvent);
  }
}

// The render context's notifications

void HAL::EntryChanges(Context* context, const ChangeBlock* first, bool refresh) {
  for (const ChangeBlock* b = first; b; b = b->next) {
    for (uint32_t i = 0; i < b->count; ++i) {
      const ChangeRecord& r = b->records[i];
      // Records without a node are skipped, and so are nodes that have no cache.
      if (!r.node) continue;
      if (TreeCacheNode* cache = CacheNodeOf(r.node)) cache->ApplyChange(this, r.bits);
    }
  }
  for (TreeCacheRoot* root = firstRoot_; root;) {
    // The next root is taken before Forward and UpdateTreeData run. With refresh set, only the
    // roots of this context are forwarded, but every root updates its tree data.
    TreeCacheRoot* next = static_cast<TreeCacheRoot*>(root->GetNextSibling());
    if (refresh && root->GetNode() && root->GetNode()->GetContext() == context) root->Forward(this);
    root->UpdateTreeData(this);
    root = next;
  }
}

void HAL::EntryDestroyed(TreeNode* entry) {
  // The node's cache pointer is cleared once the cache is deleted, so the node keeps no pointer to
  // the freed cache.
  if (TreeCacheNode* cache = CacheNodeOf(entry)) {
    delete cache;
    entry->SetRenderCache(0);
  }
}

}  // namespace Calyxa::Render
