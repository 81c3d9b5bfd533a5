// The HAL's nesting stacks for masks, blend modes and filters, and the preparation of cached
// layers. Masks nest through the stencil: each level increments the stencil inside its shapes
// where the level below has left its value, and content draws where the value reaches the
// level; a sibling at the same level first resets what the previous sibling left.

#include "uikit/render/context/viewport.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/render_buffer_manager.h"

namespace Calyxa::Render {

namespace {

// Bounds the stack array that drawMaskAreas fills per drawMaskClearRectangles call.
constexpr unsigned kMaskChunk = 32;

// Releasing and nulling makes a second drop of the same slot harmless.
template <typename T>
void DropStackRef(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Capability bytes of a render-target entry: stencil, multi-bit stencil, depth.
bool HasStencil(const RenderTargetStackEntry* e) { return e && e->Caps[1]; }
// A missing entry (no target pushed) counts as lacking every capability.
bool HasMultiBitStencil(const RenderTargetStackEntry* e) { return e && e->Caps[2]; }
bool HasDepth(const RenderTargetStackEntry* e) { return e && e->Caps[3]; }

}  // namespace

uint32_t HAL::GetBlendStackMode() const {
  const BlendStackEntry* top = GetBlendTop();
  return top && top->Primitive ? top->Primitive->Mode : 1;
}

// Null matrix handles are skipped, so a chunk can hold fewer than 32: 70 matrices give chunks of
// up to 32, 32 and 6, and a chunk of only nulls draws nothing.
void HAL::drawMaskAreas(const MatrixQueueItem* primitive) {
  if (!primitive || !matrixState_) return;
  Matrix2x4 chunk[kMaskChunk];
  const size_t count = primitive->GetMatrixCount();
  for (size_t start = 0; start < count; start += kMaskChunk) {
    unsigned n = 0;
    for (size_t i = start; i < count && n < kMaskChunk; ++i) {
      const MatrixHandle& h = primitive->GetMatrix(i);
      if (h.IsNull()) continue;
      chunk[n++].SetToProduct(h.GetMatrix2D(), matrixState_->Combined2D);
    }
    if (n) drawMaskClearRectangles(chunk, n);
  }
}

// A single rect covering the target in normalized device coordinates.
void HAL::drawMaskWholeTarget() {
  if (!matrixState_) return;
  const Matrix2x4 whole = matrixState_->GetNormalizedDeviceMatrix();
  drawMaskClearRectangles(&whole, 1);
}

void HAL::PushMask_BeginSubmit(MaskPrimitive* primitive) {
  // This event is ended in EndMaskSubmit.
  GetEvents()->Begin(6, "HAL::PushMask_BeginSubmit");
  if (!(state_ & HalState_InDisplay) || !primitive || !checkDepthStencilBufferCaps()) return;
  const RenderTargetStackEntry* e = GetRenderTargetTop();
  // Masks are always drawn solid.
  if (appliedRasterMode_ != 0) {
    applyRasterModeImpl(0);
    appliedRasterMode_ = 0;
  }
  const bool viewValid = (state_ & HalState_ViewValid) != 0;
  // PopMask leaves the popped primitive in masks_, so a stack longer than the top means an earlier
  // sibling at this level still marks the stencil; its areas are reset with ref t before the new
  // mask draws.
  uint32_t t = maskStackTop_;
  if (t != 0 && masks_.GetSize() > t && viewValid && HasStencil(e) && HasMultiBitStencil(e)) {
    // An earlier sibling at this level left its value: back to the level below.
    applyDepthStencilMode(3, t);
    drawMaskAreas(masks_[t]);
  }
  // New slots are nulled so the release below and later sibling checks see no primitive.
  if (masks_.GetSize() <= t) {
    const size_t old = masks_.GetSize();
    if (!masks_.Resize(t + 1)) return;
    for (size_t i = old; i <= t; ++i) masks_[i] = nullptr;
  }
  // The new mask holds a count and replaces the sibling's, which is released.
  primitive->AddRef();
  if (masks_[t]) masks_[t]->Release();
  masks_[t] = primitive;
  maskStackTop_ = ++t;
  state_ |= HalState_DrawingMask;
  // At the first level there is no level below to test, so the mask areas are first cleared with
  // mode 2 (stencil) or 6 (depth) and ref 0.
  if (t == 1 && viewValid) {
    applyDepthStencilMode(HasStencil(e) ? 2 : 6, 0);
    drawMaskAreas(primitive);
  }
  if (HasStencil(e)) {
    // A single bit cannot count levels: the newest mask replaces the area.
    if (HasMultiBitStencil(e)) {
      applyDepthStencilMode(4, t - 1);
    } else {
      applyDepthStencilMode(2, 1);
    }
  } else if (HasDepth(e)) {
    applyDepthStencilMode(6, 0);
  }
  CountStat(HalStats::Stat_MasksPushed);
}

// Switches from writing the mask to testing content against the new top, and restores the raster
// mode PushMask forced to 0.
void HAL::EndMaskSubmit() {
  if ((state_ & HalState_InDisplay) && (state_ & HalState_DrawingMask)) {
    state_ &= ~uint32_t(HalState_DrawingMask);
    const RenderTargetStackEntry* e = GetRenderTargetTop();
    if (HasStencil(e)) {
      applyDepthStencilMode(5, maskStackTop_);
    } else if (HasDepth(e)) {
      applyDepthStencilMode(7, 0);
    }
    if (rasterMode_ != appliedRasterMode_) {
      applyRasterModeImpl(rasterMode_);
      appliedRasterMode_ = rasterMode_;
    }
  }
  GetEvents()->End(6);
}

// Only the top level drops; at zero the default mode 1 returns, and the popped primitive stays in
// masks_ for the next sibling.
void HAL::PopMask() {
  GetEvents()->Begin(7, "Calyxa::Render::HAL::PopMask");
  if ((state_ & HalState_InDisplay) && checkDepthStencilBufferCaps() && maskStackTop_ > 0) {
    const RenderTargetStackEntry* e = GetRenderTargetTop();
    const uint32_t top = --maskStackTop_;
    if (HasStencil(e)) {
      if (top != 0) {
        applyDepthStencilMode(5, top);
      } else {
        applyDepthStencilMode(1, 0);
      }
    } else {
      applyDepthStencilMode(1, 0);
    }
  }
  GetEvents()->End(7);
}

// Every mask count is dropped at the end of a display; the stack restarts at level 0.
void HAL::endMaskDisplay() {
  maskStackTop_ = 0;
  for (size_t i = 0; i < masks_.GetSize(); ++i) {
    if (masks_[i]) masks_[i]->Release();
  }
  masks_.Clear();
}

// While a mask is being drawn the level in force is the one below, so t 3 gives ref 2 with mode 4
// (or 6).
void HAL::applyMaskTestForLayer() {
  const uint32_t t = maskStackTop_;
  if (t == 0) return;
  const RenderTargetStackEntry* e = GetRenderTargetTop();
  const bool drawing = (state_ & HalState_DrawingMask) != 0;
  const uint32_t ref = t - (drawing ? 1 : 0);
  if (HasStencil(e)) {
    applyDepthStencilMode(drawing ? 4 : 5, ref);
  } else if (HasDepth(e)) {
    applyDepthStencilMode(drawing ? 6 : 7, ref);
  }
}

// The third argument is true inside a pushed render target.
void HAL::PushBlendMode(BlendPrimitive* primitive) {
  if (!(state_ & HalState_InDisplay) || !primitive) return;
  const size_t n = blends_.GetSize();
  if (!blends_.Resize(n + 1)) return;
  blends_[n] = BlendStackEntry{};
  primitive->AddRef();
  blends_[n].Primitive = primitive;
  applyBlendMode(primitive->Mode, false, (state_ & HalState_InRenderTarget) != 0);
}

// The mode below, or 1 with an empty stack, is applied again after the pop.
void HAL::PopBlendMode() {
  if (!(state_ & HalState_InDisplay) || blends_.GetSize() == 0) return;
  BlendStackEntry& e = blends_[blends_.GetSize() - 1];
  DropStackRef(e.Primitive);
  DropStackRef(e.Layer);
  DropStackRef(e.Second);
  blends_.Truncate(blends_.GetSize() - 1);
  applyBlendMode(GetBlendStackMode(), false, (state_ & HalState_InRenderTarget) != 0);
}

void HAL::PushFilters(FilterPrimitive* primitive) {
  // Ended in PopFilters, which runs for every entry pushed here, even one drawn without passes.
  GetEvents()->Begin(12, "HAL::PushFilters");
  if (!(state_ & HalState_InDisplay) || !primitive) return;
  const size_t n = filters_.GetSize();
  if (!filters_.Resize(n + 1)) return;
  FilterStackEntry& entry = filters_[n];
  entry = FilterStackEntry{};
  primitive->AddRef();
  entry.Primitive = primitive;
  // Without filter passes, or inside a cached layer being skipped, the content draws as it is.
  if (!ShouldRenderFilters(primitive, false) || (state_ & (HalState_CachingFilter | HalState_CachingBlend))) return;
  const uint32_t t = maskStackTop_;
  if (t != 0 && !primitive->HasMask && primitive->Cache.GetValue() != 2) applyDepthStencilMode(1, t);
  applyRasterModeImpl(0);
  // A cached filter records the stack depth where caching began and has the processor skip the
  // layer's content.
  if (primitive->Cache.GetValue() != 0) {
    state_ |= HalState_CachingFilter;
    cachedLayerDepth_ = int32_t(n);
    processor_.SkipCachedLayer = 1;
  } else {
    // The bounds matrix holds the layer size in its scale and its origin in its translation: M00
    // 200, M11 100, M03 10, M13 20 give a 200x100 target over (10,20)-(210,120).
    const Matrix2x4 b = primitive->GetBoundsMatrix();
    const int32_t w = int32_t(b.M[0][0]), h = int32_t(b.M[1][1]), x = int32_t(b.M[0][3]), y = int32_t(b.M[1][3]);
    RenderTarget* target = CreateTempRenderTarget(w, h, primitive->HasMask != 0);
    if (!target) return;
    filters_[n].Target = target;
    PushRenderTarget(target, Push_TargetViewport, RectI{x, y, x + w, y + h}, 0);
    applyBlendMode(1, false, true);
    // A filter with its own mask marks the whole layer before its content draws, then returns to
    // mode 1.
    if (primitive->HasMask && checkDepthStencilBufferCaps()) {
      const RenderTargetStackEntry* e = GetRenderTargetTop();
      applyDepthStencilMode(HasStencil(e) ? 2 : 6, t);
      drawMaskWholeTarget();
      applyDepthStencilMode(1, t);
    }
  }
  state_ |= HalState_FiltersPushed;
}

void HAL::PopFilters() {
  const size_t n = filters_.GetSize();
  if (n == 0) {
    GetEvents()->End(12);
    return;
  }
  // The entry is copied before the truncate so its counts can still be dropped after the passes.
  FilterStackEntry entry = filters_[n - 1];
  filters_.Truncate(n - 1);
  // Filters inside a cached blend are never drawn; while caching a filter, only the entry at the
  // depth where caching began (index n-1 equal to cachedLayerDepth_) draws, and nested ones are
  // just released.
  if (entry.Primitive && ShouldRenderFilters(entry.Primitive, false) && !(state_ & HalState_CachingBlend) &&
      (!(state_ & HalState_CachingFilter) || cachedLayerDepth_ >= int32_t(n - 1))) {
    const bool cached = (state_ & HalState_CachingFilter) != 0;
    cachedLayerDepth_ = -1;
    if (cached) {
      renderCachedFilter(entry.Primitive);
      processor_.SkipCachedLayer = 0;
      state_ &= ~uint32_t(HalState_CachingFilter | HalState_CachingBlend);
    } else if (entry.Target) {
      renderUncachedFilter(&entry);
    }
    if (filters_.GetSize() == 0) state_ &= ~uint32_t(HalState_FiltersPushed);
  }
  DropStackRef(entry.Primitive);
  DropStackRef(entry.Target);
  GetEvents()->End(12);
}

// cachedNesting_ counts open primitives from the first cached one (-1 outside); cachedLevel_ is
// the level that raised CachedPrimitiveActive, and its end lowers it.
void HAL::PrepareCachedPrimitive(MatrixQueueItem* primitive, bool isEnd, bool waitFlag) {
  (void)waitFlag;
  if (!(state_ & HalState_InDisplay) || !primitive) return;
  if (isEnd) {
    if (cachedNesting_ >= 0) {
      if (cachedNesting_ == cachedLevel_) {
        cachedLevel_ = -1;
        processor_.CachedPrimitiveActive = 0;
      }
      --cachedNesting_;
    }
    return;
  }
  // An uncached primitive only deepens the nesting when already inside a cached one, matching the
  // decrement at its end.
  if (primitive->Cache.GetValue() == 0) {
    if (cachedNesting_ >= 0) ++cachedNesting_;
    return;
  }
  RefCountBase* results[2] = {};
  primitive->Cache.Get(results, 2);
  // The cache holds up to two targets; it is dropped if one has status 2, was lost, has no
  // back-end data or belongs to another primitive. The nesting still rises so its end stays
  // balanced.
  bool valid = results[0] || results[1];
  for (RefCountBase* r : results) {
    if (!r) continue;
    auto* target = static_cast<RenderTarget*>(r);
    const uint32_t status = target->GetStatus();
    if (status == 2 || status == RenderTarget::Status_Lost || !target->BackEndData || target->BackEndData->CachedOwner != primitive) valid = false;
  }
  ++cachedNesting_;
  if (!valid) {
    primitive->Cache.Set(0, nullptr, 0);
    return;
  }
  // Only the outermost valid cached primitive marks its targets in use and raises the flag.
  if (cachedLevel_ < 0) {
    for (RefCountBase* r : results) {
      if (r) static_cast<RenderTarget*>(r)->SetInUse(RenderTarget::Use_InUse);
    }
    processor_.CachedPrimitiveActive = 1;
    cachedLevel_ = cachedNesting_;
  }
}

// Drops every count the three stacks hold and resets the mask level and cached-layer counters to
// their starting values.
void HAL::ReleaseLayerStacks() {
  for (size_t i = 0; i < masks_.GetSize(); ++i) {
    if (masks_[i]) masks_[i]->Release();
  }
  masks_.Clear();
  maskStackTop_ = 0;
  for (size_t i = 0; i < blends_.GetSize(); ++i) {
    DropStackRef(blends_[i].Primitive);
    DropStackRef(blends_[i].Layer);
    DropStackRef(blends_[i].Second);
  }
  blends_.Clear();
  for (size_t i = 0; i < filters_.GetSize(); ++i) {
    DropStackRef(filters_[i].Primitive);
    DropStackRef(filters_[i].Target);
  }
  filters_.Clear();
  cachedLayerDepth_ = cachedNesting_ = cachedLevel_ = -1;
}

}  // namespace Calyxa::Render
