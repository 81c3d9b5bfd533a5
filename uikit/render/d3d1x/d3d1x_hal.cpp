/*
 * The back end's HAL over a GpuDevice and GpuContext. InitHAL builds fixed tables of GPU state
 * objects: blend states, depth-stencil states, rasterizer states and rings of dynamic constant
 * buffers. It then brings up the shader manager, the mesh cache, a texture manager and a pool of
 * temporary targets; the device must already be created, and any failure rolls all of this back.
 * Each RenderTarget carries a RenderTargetViews in BackEndData holding its colour view and an
 * optional depth-stencil view. The blend state actually bound depends on the current depth-stencil
 * mode, so the two appliers keep cached copies of each other's inputs. ShutdownHAL releases
 * everything in roughly the reverse order of InitHAL.
 */
#include "uikit/render/d3d1x/d3d1x_hal.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/color.h"
#include "uikit/render/d3d1x/d3d1x_texture_manager.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"

#include <algorithm>

namespace Calyxa::Render::D3D1x {

namespace {

// The blend table: colour op, colour source, colour destination, alpha op, alpha source, alpha
// destination, per blend mode 0-19.
struct BlendRow {
  // One row of kBlendRows; BlendDesc copies its six fields unchanged into a GpuBlendDesc.
  GpuBlendOp op;
  GpuBlendFactor src, dest;
  GpuBlendOp opAlpha;
  GpuBlendFactor srcAlpha, destAlpha;
};

constexpr GpuBlendOp kAdd = GpuBlendOp::kAdd;
constexpr GpuBlendOp kRevSub = GpuBlendOp::kRevSubtract;
constexpr GpuBlendFactor kZero = GpuBlendFactor::kZero;
constexpr GpuBlendFactor kOne = GpuBlendFactor::kOne;
constexpr GpuBlendFactor kSrcA = GpuBlendFactor::kSrcAlpha;
constexpr GpuBlendFactor kInvSrcA = GpuBlendFactor::kInvSrcAlpha;
constexpr GpuBlendFactor kDestC = GpuBlendFactor::kDestColor;
constexpr GpuBlendFactor kInvDestC = GpuBlendFactor::kInvDestColor;

// Shared rows: kNormal is ordinary alpha blending, and kOverwrite replaces colour and alpha with
// the source.
constexpr BlendRow kNormal{kAdd, kSrcA, kInvSrcA, kAdd, kOne, kInvSrcA};
constexpr BlendRow kOverwrite{kAdd, kOne, kZero, kAdd, kOne, kZero};

// Indexed by blend mode; BlendDesc reads it with index % 20, so indices 20-39 reuse these same
// rows for premultiplied sources.
constexpr BlendRow kBlendRows[20] = {
    kNormal,                                            // 0
    kNormal,                                            // 1
    {kAdd, kSrcA, kInvSrcA, kAdd, kSrcA, kInvSrcA},     // 2
    {kAdd, kDestC, kInvSrcA, kAdd, kOne, kInvSrcA},     // 3
    {kAdd, kInvDestC, kOne, kAdd, kOne, kInvSrcA},      // 4
    kOverwrite,                                         // 5
    kOverwrite,                                         // 6
    kOverwrite,                                         // 7
    {kAdd, kSrcA, kOne, kAdd, kOne, kOne},              // 8
    {kRevSub, kSrcA, kOne, kAdd, kOne, kInvSrcA},       // 9
    {kAdd, kInvDestC, kInvSrcA, kAdd, kSrcA, kInvSrcA}, // 10
    {kAdd, kZero, kOne, kAdd, kZero, kSrcA},            // 11
    {kAdd, kZero, kOne, kAdd, kZero, kInvSrcA},         // 12
    kOverwrite,                                         // 13
    kOverwrite,                                         // 14
    {kAdd, kOne, kZero, kAdd, kZero, kOne},             // 15
    kOverwrite,                                         // 16
    {kAdd, kOne, kOne, kAdd, kOne, kOne},               // 17
    kNormal,                                            // 18
    {kAdd, kZero, kOne, kAdd, kZero, kOne},             // 19
};

// Depth-stencil modes: depth test, depth write, depth function, stencil, stencil function,
// pass op.
struct DepthStencilRow {
  bool depthTest, depthWrite;
  GpuCompare depthFunc;
  bool stencil;
  GpuCompare stencilFunc;
  GpuStencilOp pass;
};

// Indexed by depth-stencil mode; DepthStencilDesc falls back to row 1, which has everything off,
// for any mode of 8 or more.
constexpr DepthStencilRow kDepthStencilRows[8] = {
    {true, true, GpuCompare::kAlways, true, GpuCompare::kAlways, GpuStencilOp::kKeep},
    {false, false, GpuCompare::kAlways, false, GpuCompare::kAlways, GpuStencilOp::kKeep},
    {false, false, GpuCompare::kAlways, true, GpuCompare::kAlways, GpuStencilOp::kReplace},
    {false, false, GpuCompare::kAlways, true, GpuCompare::kLessEqual, GpuStencilOp::kReplace},
    // Direct3D's increment wraps.
    {false, false, GpuCompare::kAlways, true, GpuCompare::kEqual, GpuStencilOp::kIncrWrap},
    {false, false, GpuCompare::kAlways, true, GpuCompare::kLessEqual, GpuStencilOp::kKeep},
    {true, true, GpuCompare::kAlways, false, GpuCompare::kAlways, GpuStencilOp::kKeep},
    {true, false, GpuCompare::kEqual, false, GpuCompare::kAlways, GpuStencilOp::kKeep},
};

}  // namespace

RenderTargetViews::~RenderTargetViews() {
  GpuRelease(Target);
  GpuRelease(ColorTarget);
}

// The base releases the depth-stencil data first; the bit counts are then zeroed so that masks see
// no depth or stencil.
void RenderTargetViews::ReleaseDepthStencil() {
  RenderTargetData::ReleaseDepthStencil();
  DepthBits = StencilBits = 0;
  // Back to the colour-only framebuffer.
  if (ColorTarget && Target != ColorTarget) {
    GpuRelease(Target);
    Target = ColorTarget;
    Target->AddRef();
  }
}

// Builds the state behind each blend index. Any index from kNoWriteBlend up disables blending and
// writes no channel. Below that, the row is index % 20. For example, index 20 is kNormal with its
// colour source kSrcA turned into kOne, while index 23 keeps kDestC because only kSrcA is swapped.
// The alpha factors stay as the row gives them.
GpuBlendDesc HAL::BlendDesc(uint32_t index) {
  GpuBlendDesc d;
  if (index >= kNoWriteBlend) {
    d.enable = false;
    d.writeMask = 0;
    return d;
  }
  const BlendRow& row = kBlendRows[index % 20];
  d.enable = true;
  d.writeMask = 0xF;
  d.op = row.op;
  d.src = row.src;
  d.dest = row.dest;
  d.opAlpha = row.opAlpha;
  d.srcAlpha = row.srcAlpha;
  d.destAlpha = row.destAlpha;
  // A premultiplied source is already weighted by its alpha.
  if (index >= 20 && d.src == GpuBlendFactor::kSrcAlpha) d.src = GpuBlendFactor::kOne;
  return d;
}

GpuDepthStencilDesc HAL::DepthStencilDesc(uint32_t mode) {
  // Depth is enabled when the row tests or writes. Rows 0 and 6 pass every fragment with kAlways
  // but still write depth, which the depth-equal test of row 7 relies on.
  const DepthStencilRow& row = kDepthStencilRows[mode < 8 ? mode : 1];
  GpuDepthStencilDesc d;
  d.depthEnable = row.depthTest || row.depthWrite;
  d.depthWrite = row.depthWrite;
  d.depthFunc = row.depthFunc;
  d.stencilEnable = row.stencil;
  // Both faces share one stencil setup; only the pass op differs between rows, and fail and
  // depth-fail always keep the value.
  d.stencilReadMask = d.stencilWriteMask = 0xFF;
  d.front.func = d.back.func = row.stencilFunc;
  d.front.pass = d.back.pass = row.pass;
  d.front.fail = d.back.fail = GpuStencilOp::kKeep;
  d.front.depthFail = d.back.depthFail = GpuStencilOp::kKeep;
  return d;
}

HAL::HAL(ThreadCommandQueue* queue)
    : Render::HAL(queue), interface_(&shaders_, this), meshCache_(GetHeap(), GetMeshCacheParams()) {
  // The render sync is made with the HAL so that InitHAL can count on it; InitHAL fails at once
  // when this allocation returned null.
  sync_ = new (GetHeap()) RenderSync();
}

HAL::~HAL() {
  // Shutdown runs first because it detaches the sync from context and device before the sync
  // itself is released.
  ShutdownHAL();
  if (sync_) sync_->Release();
  sync_ = nullptr;
  meshCache_.Reset();
  shaders_.Reset();
}

bool HAL::InitHAL(const HalInitParams& params) {
  // Copies only the base fields into a fresh InitParams; its Device, Context, TextureMgr and other
  // back-end fields stay at their defaults.
  InitParams withDevice;
  static_cast<HalInitParams&>(withDevice) = params;
  return InitHAL(withDevice);
}

bool HAL::InitHAL(const InitParams& params) {
  if (!params.Device || !params.Device->IsCreated()) return false;
  device_ = params.Device;
  // An explicit context wins; otherwise the device's own context is used.
  context_ = params.Context ? params.Context : &params.Device->GetContext();
  interface_.SetContext(context_);
  bool ok = sync_ != nullptr;
  // Each loop stops at its first failure, because ok is part of the loop condition; the rollback
  // below releases whatever was already created.
  for (uint32_t i = 0; ok && i < kBlendStates; ++i) ok = device_->CreateBlendState(BlendDesc(i), &blend_[i]);
  for (uint32_t i = 0; ok && i < kDepthStencilStates; ++i) ok = device_->CreateDepthStencilState(DepthStencilDesc(i), &depthStencil_[i]);
  for (uint32_t i = 0; ok && i < kRasterStates; ++i) {
    GpuRasterizerDesc d;
    d.wireframe = i == 1;
    d.cull = GpuCull::kNone;
    d.depthClip = true;
    ok = device_->CreateRasterizerState(d, &raster_[i]);
  }
  for (uint32_t c = 0; ok && c < kConstantSizeClasses; ++c) {
    for (uint32_t i = 0; ok && i < kConstantBuffers; ++i) {
      // Each size class gets kConstantBuffers dynamic buffers of kConstantClassBytes[c] bytes,
      // which NextConstantBuffer later cycles through.
      ok = device_->CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDynamic, kConstantClassBytes[c], nullptr, &constants_[c][i]);
    }
  }
  ok = ok && shaders_.Initialize(this, device_, params.ConfigFlags);
  ok = ok && meshCache_.Initialize(device_, shaders_.GetShaderLevel());
  if (ok) {
    // The host may hand its own texture manager; otherwise the HAL makes one on its device.
    if (params.TextureMgr) {
      params.TextureMgr->AddRef();
      textures_ = params.TextureMgr;
    } else {
      textures_ = new TextureManager(device_, context_, params.RenderThreadId);
      ownTextures_ = textures_ != nullptr;
    }
    ok = textures_ != nullptr;
    // The pool of temporary targets, unless the host hands one.
    RenderBufferManager* pool = params.RenderBufferMgr;
    if (!pool && ok) {
      // The pool's creating reference is dropped once SetRenderBufferManager has been handed it.
      pool = new (GetHeap()) RenderBufferManager;
      if (pool) pool->Initialize(textures_);
      SetRenderBufferManager(pool);
      if (pool) pool->Release();
    } else if (pool) {
      SetRenderBufferManager(pool);
    }
    ok = ok && GetRenderBufferManager() != nullptr;
    // The screen quads: two floats a vertex.
    static const VertexElement kQuadElements[] = {{0, 0x162}, {0, 0}};
    static const VertexFormat kQuadFormat{8, kQuadElements};
    // Fill types 5 and 2 share one screen-quad layout; only quad2_'s middle (batch) format is
    // checked before the base InitHAL runs.
    shaders_.MapVertexFormat(5, &kQuadFormat, &quad5_[0], &quad5_[1], &quad5_[2]);
    shaders_.MapVertexFormat(2, &kQuadFormat, &quad2_[0], &quad2_[1], &quad2_[2]);
    ok = ok && quad2_[1] != nullptr && Render::HAL::InitHAL(params);
    // The render sync reads the configuration the base has just taken.
    ok = ok && sync_->SetContext(this);
    if (ok) sync_->SetDevice(device_);
  }
  if (!ok) {
    // The rollback releases in the same order as ShutdownHAL, so a half-built HAL can be
    // initialised again or destroyed.
    ReleaseStates();
    shaders_.Reset();
    meshCache_.Reset();
    if (sync_) {
      sync_->SetContext(nullptr);
      sync_->SetDevice(nullptr);
    }
    ReleaseTextureManager();
    device_ = nullptr;
    context_ = nullptr;
    interface_.SetContext(nullptr);
  }
  return ok;
}

void HAL::ReleaseStates() {
  for (GpuBlendState*& s : blend_) GpuRelease(s);
  for (GpuDepthStencilState*& s : depthStencil_) GpuRelease(s);
  for (GpuRasterizerState*& s : raster_) GpuRelease(s);
  for (auto& sizeClass : constants_) {
    for (GpuBuffer*& b : sizeClass) GpuRelease(b);
  }
}

bool HAL::ShutdownHAL() {
  // A HAL that was never initialised counts as shut down. If the base refuses, false comes back
  // with nothing released.
  if (!IsInitialized()) return true;
  if (!Render::HAL::ShutdownHAL()) return false;
  for (const VertexFormat*& f : quad5_) f = nullptr;
  for (const VertexFormat*& f : quad2_) f = nullptr;
  ReleaseStates();
  if (filterRamp_) filterRamp_->Release();
  filterRamp_ = nullptr;
  if (sync_) {
    sync_->SetContext(nullptr);
    sync_->SetDevice(nullptr);
  }
  ReleaseTextureManager();
  shaders_.Reset();
  meshCache_.Reset();
  interface_.ResetContext();
  interface_.SetContext(nullptr);
  // Restores the pixel constant base that BeginScene moved, before the context pointer is
  // forgotten.
  if (context_) context_->SetStageConstantBase(GpuStage::kPixel, 0);
  device_ = nullptr;
  context_ = nullptr;
  return true;
}

void HAL::ReleaseTextureManager() {
  // Pooled targets hold textures of the manager: they go first.
  if (RenderBufferManager* pool = GetRenderBufferManager()) pool->Shutdown();
  SetRenderBufferManager(nullptr);
  // The HAL's own manager lets go of its device objects while the device still stands.
  if (textures_ && ownTextures_) textures_->DetachAllTextures();
  if (textures_) textures_->Release();
  textures_ = nullptr;
  ownTextures_ = false;
}

bool HAL::PrepareForReset() {
  if (!Render::HAL::PrepareForReset()) return false;
  // The default target wraps the context's current framebuffer, so it is dropped before a reset
  // and rebuilt afterwards.
  destroyDefaultRenderBuffer();
  return true;
}

bool HAL::RestoreAfterReset() {
  if (!Render::HAL::RestoreAfterReset()) return false;
  // A default target is made again only when the render target stack is empty after the base
  // restore.
  return GetRenderTargetDepth() != 0 || createDefaultRenderBuffer();
}

bool HAL::BeginScene() {
  GetEvents()->Begin(3, "HAL::BeginScene-SetState");
  // The base re-applies every state: what this back end believes is bound is forgotten.
  dsMode_ = 0;
  // ~0 matches no real stencil reference, so the first applyDepthStencilMode of the scene always
  // binds its state.
  dsRef_ = ~0u;
  const bool ok = Render::HAL::BeginScene();
  if (ok && context_) {
    interface_.ResetContext();
    // The kit's pixel programs read their constants at binding point 8, its vertex ones at 0.
    context_->SetStageConstantBase(GpuStage::kPixel, GpuContext::kConstantSlots);
    context_->SetTopology(GpuTopology::kTriangleList);
    // Resets every ring, so the first buffer handed out in a scene is index 1, because
    // NextConstantBuffer advances before returning.
    for (uint32_t& index : ringIndex_) index = 0;
  }
  GetEvents()->End(3);
  return ok;
}

bool HAL::EndScene() {
  const bool ok = Render::HAL::EndScene();
  // The host's programs bind their constants per slot for every stage alike.
  if (context_) context_->SetStageConstantBase(GpuStage::kPixel, 0);
  return ok;
}

// Picks the smallest class that holds the given bytes, or the largest class when none does. It
// then advances that class's ring, so back-to-back requests get different buffers; after
// kConstantBuffers requests the ring wraps to a buffer used earlier.
GpuBuffer* HAL::NextConstantBuffer(uint32_t bytes) {
  uint32_t c = 0;
  while (c + 1 < kConstantSizeClasses && kConstantClassBytes[c] < bytes) ++c;
  ringIndex_[c] = (ringIndex_[c] + 1) % kConstantBuffers;
  return constants_[c][ringIndex_[c]];
}

void HAL::applyBlendModeImpl(uint32_t mode, bool sourcePremultiplied, bool forceAlpha) {
  blendMode_ = mode;
  premultiplied_ = sourcePremultiplied;
  forceAlpha_ = forceAlpha;
  // Mode 3 with a premultiplied source gives index 23, and any mode above 19 clamps to 19. When
  // the depth-stencil mode writes no colour, the no-write state replaces it whatever the mode. The
  // inputs are kept so that applyDepthStencilMode can redo this.
  blendIndex_ = DepthStencilWritesColor(dsMode_) ? (sourcePremultiplied ? 20 : 0) + std::min<uint32_t>(mode, 19) : kNoWriteBlend;
  if (context_) context_->SetBlendState(blend_[blendIndex_]);
}

void HAL::applyDepthStencilMode(uint32_t mode, uint32_t stencilRef) {
  GetEvents()->Begin(14, "HAL::applyDepthStencilMode");
  // Out-of-range modes are ignored, and a repeat of the same mode and reference binds nothing.
  if (mode < kDepthStencilStates && (mode != dsMode_ || stencilRef != dsRef_)) {
    if (context_) context_->SetDepthStencilState(depthStencil_[mode], stencilRef);
    dsRef_ = stencilRef;
    // Compares against the old mode before dsMode_ is overwritten; the blend state is redone only
    // when colour writing turns on or off.
    const bool colorChanged = DepthStencilWritesColor(mode) != DepthStencilWritesColor(dsMode_);
    dsMode_ = mode;
    if (colorChanged) applyBlendModeImpl(blendMode_, premultiplied_, forceAlpha_);
  }
  GetEvents()->End(14);
}

void HAL::applyRasterModeImpl(uint32_t mode) {
  if (context_ && mode < kRasterStates) context_->SetRasterizerState(raster_[mode]);
}

void HAL::updateViewport() {
  RectI r{0, 0, 0, 0};
  HalMatrixState* state = GetMatrixState();
  // Without a valid view the rectangle stays empty and the viewport comes out as 1 by 1 at the
  // origin.
  if ((GetState() & HalState_ViewValid) && state) {
    const Viewport& vp = GetViewport();
    const RectI& view = GetViewRect();
    computeViewMatrix(0, &state->UserMatrix, view, float(view.x1 - vp.Left), float(view.y1 - vp.Top));
    state->SetViewMatrix(state->ViewMatrix);
    state->SecondRect = view;
    state->Dirty = true;
    // Inside a render target the viewport's own rectangle is used; on the default target the view
    // rectangle is used.
    r = (GetState() & HalState_InRenderTarget) ? RectI{vp.Left, vp.Top, vp.Left + vp.Width, vp.Top + vp.Height} : view;
  }
  GpuViewport v;
  v.x = float(r.x1);
  v.y = float(r.y1);
  // Subtracting in 64 bits keeps extreme coordinates from overflowing int32. A zero or negative
  // extent, such as x1 = x2 = 10, is raised to 1 just below.
  v.width = float(int64_t(r.x2) - r.x1);
  v.height = float(int64_t(r.y2) - r.y1);
  if (!(v.width > 1.0f)) v.width = 1.0f;
  if (!(v.height > 1.0f)) v.height = 1.0f;
  // Masks drawn into the depth buffer (modes 6 and 7) compare equal depths: every fragment of
  // the kit is at depth 0.
  v.minDepth = 0.0f;
  v.maxDepth = 0.0f;
  lastViewport_ = v;
  if (context_) context_->SetViewport(v);
}

void HAL::setRenderTargetImpl(RenderTarget* target, uint32_t flags, uint32_t clearColor) {
  if (!context_ || !target) return;
  auto* views = static_cast<RenderTargetViews*>(target->BackEndData);
  // A target without views binds no render target at all, but the clear and the switch count still
  // happen.
  context_->SetRenderTarget(views ? views->Target : nullptr);
  if (!(flags & Push_NoClear)) {
    float c[4];
    Orl::Color(clearColor).GetRGBAFloats(c);
    context_->ClearColor(c[0], c[1], c[2], c[3]);
  }
  CountStat(HalStats::Stat_RenderTargetSwitches);
}

bool HAL::createDefaultRenderBuffer() {
  GpuTargetInfo info;
  // Size and depth-stencil bits come from whatever the context has bound right now; a zero or
  // negative size fails.
  if (!context_ || !context_->GetTargetInfo(&info) || info.width <= 0 || info.height <= 0) return false;
  auto* target = new (GetHeap()) RenderTarget(RenderTarget::Kind_Default, info.width, info.height);
  if (!target) return false;
  auto* views = new (GetHeap()) RenderTargetViews;
  if (views) {
    views->DepthBits = info.depthBits;
    views->StencilBits = info.stencilBits;
  }
  target->BackEndData = views;
  // If the views allocation failed, the target is still pushed, just without BackEndData. The
  // creating reference is dropped after SetRenderTarget.
  const bool ok = SetRenderTarget(target, true);
  target->Release();
  return ok;
}

bool HAL::checkDepthStencilBufferCaps() {
  const RenderTargetStackEntry* top = GetRenderTargetTop();
  if (!top) return false;
  auto* entry = const_cast<RenderTargetStackEntry*>(top);
  // Caps[0] marks the entry as already worked out, so the views are inspected once per stack
  // entry. Depth with stencil sets Caps 1-3, depth alone sets only Caps[3], and the result is true
  // when either is set.
  if (!entry->Caps[0]) {
    const auto* views = entry->Target ? static_cast<const RenderTargetViews*>(entry->Target->BackEndData) : nullptr;
    entry->Caps[1] = entry->Caps[2] = entry->Caps[3] = 0;
    if (views && views->DepthBits > 0 && views->StencilBits > 0) {
      entry->Caps[1] = entry->Caps[2] = entry->Caps[3] = 1;
    } else if (views && views->DepthBits > 0) {
      entry->Caps[3] = 1;
    }
    entry->Caps[0] = 1;
  }
  return entry->Caps[1] || entry->Caps[3];
}

bool HAL::AttachTargetViews(RenderTarget* target, bool needsStencil, bool reusableStencil) {
  auto* texture = static_cast<Texture*>(target->GetTexture());
  GpuRenderTarget* color = texture ? texture->GetPlaneTarget(0) : nullptr;
  if (!color || !device_) return false;
  auto* views = static_cast<RenderTargetViews*>(target->BackEndData);
  if (!views) {
    views = new (GetHeap()) RenderTargetViews;
    if (!views) return false;
    target->BackEndData = views;
  }
  // Follows the texture's current colour view, moving the HAL's reference from the old view to the
  // new one.
  if (views->ColorTarget != color) {
    GpuRelease(views->ColorTarget);
    views->ColorTarget = color;
    color->AddRef();
  }
  if (!views->Target) {
    views->Target = color;
    color->AddRef();
  }
  RenderBufferManager* pool = GetRenderBufferManager();
  // Depth-stencil is added at most once per target, only on request, and only when a pool exists;
  // in every one of these cases the colour-only views count as success.
  if (!needsStencil || views->DepthStencil || !pool) return true;
  DepthStencilEntry* entry =
      pool->CreateDepthStencilBuffer({uint32_t(target->GetBufferWidth()), uint32_t(target->GetBufferHeight())}, reusableStencil);
  auto* surface = entry ? static_cast<DepthStencilSurface*>(entry->GetSurface()) : nullptr;
  GpuRenderTarget* both = nullptr;
  // Builds a second framebuffer that pairs the same colour view with the pooled depth-stencil
  // texture.
  if (!surface || !device_->CreateRenderTarget(color->GetColor(), surface->GetTexture(), &both)) {
    // Masks then do nothing inside this target; its colour still draws.
    if (entry) entry->Release();
    return true;
  }
  views->DepthStencil = entry;
  GpuRelease(views->Target);
  views->Target = both;
  // These fixed bit counts are what checkDepthStencilBufferCaps later reads to enable every mask.
  views->DepthBits = 24;
  views->StencilBits = 8;
  return true;
}

RenderTarget* HAL::CreateRenderTarget(Render::Texture* texture, bool needsStencil) {
  RenderBufferManager* pool = GetRenderBufferManager();
  if (!texture || !pool) return nullptr;
  RenderTarget* target =
      pool->CreateRenderTarget({texture->GetWidth(), texture->GetHeight()}, kTextureTargetType, texture->GetImageFormat(), texture);
  // Only a texture made for drawing into has the views; its depth-stencil buffer is its own.
  if (target && !AttachTargetViews(target, needsStencil, false)) {
    target->Release();
    target = nullptr;
  }
  return target;
}

RenderTarget* HAL::CreateTempRenderTarget(int32_t width, int32_t height, bool needsStencil) {
  RenderBufferManager* pool = GetRenderBufferManager();
  if (!pool || width <= 0 || height <= 0) return nullptr;
  // Temporary targets ask for a reusable depth-stencil buffer, while CreateRenderTarget's texture
  // targets ask for a non-reusable one.
  RenderTarget* target = pool->CreateTempRenderTarget({uint32_t(width), uint32_t(height)});
  if (target && !AttachTargetViews(target, needsStencil, true)) {
    target->Release();
    target = nullptr;
  }
  return target;
}

// Wraps a framebuffer the host made, taking a reference to it; no texture or pooled depth-stencil
// is involved.
RenderTarget* HAL::CreateRenderTarget(GpuRenderTarget* view) {
  RenderBufferManager* pool = GetRenderBufferManager();
  if (!view || !pool || view->GetWidth() <= 0 || view->GetHeight() <= 0) return nullptr;
  RenderTarget* target =
      pool->CreateRenderTarget({uint32_t(view->GetWidth()), uint32_t(view->GetHeight())}, kViewTargetType, Format_R8G8B8A8, nullptr);
  if (!target) return nullptr;
  auto* views = new (GetHeap()) RenderTargetViews;
  if (!views) {
    target->Release();
    return nullptr;
  }
  views->Target = view;
  view->AddRef();
  // The host's depth-stencil attachment, when it has one, decides which masks work.
  if (GpuTexture* depth = view->GetDepth()) {
    const GpuFormat format = depth->GetFormat();
    // A kDepth32F attachment gives 32 depth bits and no stencil, so only Caps[3] is set later; any
    // other depth format counts as 24 depth and 8 stencil bits.
    views->DepthBits = format == GpuFormat::kDepth32F ? 32 : 24;
    views->StencilBits = format == GpuFormat::kDepth32F ? 0 : 8;
  }
  target->BackEndData = views;
  return target;
}

// Hands the pending fences to the target's texture and to its pooled depth-stencil surface through
// that surface's fence slot; targets without these are skipped.
void HAL::giveRenderTargetFence(RenderTarget* target) {
  if (!target || !sync_) return;
  if (auto* texture = static_cast<Texture*>(target->GetTexture())) texture->TakePendingFence();
  auto* views = static_cast<RenderTargetViews*>(target->BackEndData);
  auto* entry = views ? static_cast<DepthStencilEntry*>(views->DepthStencil) : nullptr;
  if (auto* surface = entry ? static_cast<DepthStencilSurface*>(entry->GetSurface()) : nullptr) sync_->GetPendingFence(surface->GetFenceSlot());
}

unsigned HAL::GetBatchLimit(Primitive* primitive) const {
  if (!primitive) return 1;
  const uint32_t type = primitive->GetFill() ? primitive->GetFill()->GetType() : 0;
  // Fill types 5-10 use textures, with 9 and 10 using two. For example, a 2D type-9 primitive
  // needs 2 × 2 + 4 = 8 vectors an item, and with 240 batch vectors that gives 30, capped at 24.
  const uint32_t textures = type < 5 || type > 10 ? 0 : (type == 9 || type == 10) ? 2 : 1;
  bool is3D = false;
  if (primitive->GetEntryCount()) is3D = primitive->GetEntry(0).Matrix.Is3D();
  const uint32_t vectors = 2 * textures + (is3D ? 6 : 4);
  // A null primitive is batched one at a time; a primitive without a fill counts as type 0, which
  // needs no textures.
  return std::min<uint32_t>(shaders_.GetMaxBatchVectors() / vectors, 24);
}

// Neither argument is consulted; the answer depends only on the shader level.
bool HAL::ShouldRenderFilters(FilterPrimitive* primitive, bool waitFlag) const {
  (void)primitive, (void)waitFlag;
  // Every filter has its programs from level 2.
  return shaders_.GetShaderLevel() >= 2;
}

// flags is ignored; the shader manager alone picks the single, batch and instanced formats.
void HAL::MapVertexFormat(uint32_t fillType, const VertexFormat* source, const VertexFormat** single, const VertexFormat** batch,
                          const VertexFormat** instanced, uint32_t flags) {
  (void)flags;
  shaders_.MapVertexFormat(fillType, source, single, batch, instanced);
}

}  // namespace Calyxa::Render::D3D1x
