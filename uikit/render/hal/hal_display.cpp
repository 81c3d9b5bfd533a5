// The HAL's display pass: a root's tree cache brought up to date and its draw chain submitted
// between a begin- and an end-display item, which fix the viewport, the view matrix and the
// background clear, and open and close the scene when the host has not.

#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/image/texture.h"

#include <utility>

namespace Calyxa::Render {

// A root's own viewport is used only when both of its buffer dimensions are non-zero; otherwise
// the HAL's current viewport is copied and false is returned, so Display leaves the matrix state's
// first rect as it was.
bool HAL::ChooseViewport(const Viewport& rootView, Viewport* chosen) const {
  if (rootView.BufferWidth != 0 && rootView.BufferHeight != 0) {
    *chosen = rootView;
    return true;
  }
  *chosen = viewport_;
  return false;
}

void HAL::Display(TreeNode* root) {
  if (!root) return;
  // Only display data of the root type goes on; any other node, or one with no display data, draws
  // nothing.
  const auto* data = static_cast<const TreeNodeData*>(root->GetDisplayData());
  if (!data || data->Type != TreeNodeData::Type_Root) return;
  const auto* rootData = static_cast<const TreeRoot*>(data);
  Viewport view;
  if (ChooseViewport(rootData->View, &view) && matrixState_) {
    // Sums are taken in 64 bits and clamped, so Left 2147483000 with Width 1000 gives a right edge
    // of INT32_MAX instead of wrapping; a quarter turn swaps width and height first.
    int64_t w = view.Width, h = view.Height;
    if (view.IsQuarterTurn()) std::swap(w, h);
    const auto narrow = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    matrixState_->FirstRect = RectI{view.Left, view.Top, narrow(view.Left + w), narrow(view.Top + h)};
    matrixState_->Dirty = true;
  }
  // A zero or negative buffer size in the chosen viewport draws nothing and creates no cache.
  if (view.BufferWidth <= 0 || view.BufferHeight <= 0) return;

  TreeCacheNode* cached = CacheNodeOf(root);
  // A root drawn inside another tree is displayed there, not on its own.
  if (cached && !cached->IsDisplayRoot()) return;
  auto* cache = static_cast<TreeCacheRoot*>(cached);
  // The first display of a root builds its cache: create, link it from the node so later calls
  // find it, attach, set the view, insert the tree, then queue a full draw-chain and transform
  // update before drawing.
  if (!cache) {
    // Edge AA mode 0 (inherit) is on at the root.
    const unsigned edgeAA = data->GetEdgeAAMode() ? data->GetEdgeAAMode() : 4;
    // The 16-bit flags carry the edge AA mode together with the node's visible bit.
    cache = NewTreeCacheObject<TreeCacheRoot>(this, root, uint16_t(edgeAA | (data->Flags & TreeNodeData::Flag_Visible)));
    if (!cache) return;
    root->SetRenderCache(reinterpret_cast<uintptr_t>(cache));
    cache->AttachToHal(this);
    cache->SetView(view);
    cache->UpdateInsert(this, data, 1);
    cache->Queue(TreeCacheNode::Update_DrawChain | TreeCacheNode::Update_Transform);
    cache->UpdateTreeData(this);
  } else if (cache->SetView(view)) {
    cache->Queue(TreeCacheNode::Update_Placement);
    cache->UpdateTreeData(this);
  } else if (cache->HasQueuedNodes()) {
    // Nodes left queued since the last pass (a destroyed child's parent, say) are brought up
    // to date before the chain is drawn.
    cache->UpdateTreeData(this);
  }
  // Nothing is drawn while the cache's view is invalid, though its tree data is still updated
  // above.
  if (cache->ViewValid) cache->Draw(this);
}

// Outside a frame the call is dropped; the item comes from the pool and goes back to it in
// beginDisplay.
void HAL::BeginDisplay(uint32_t backgroundColor, const Viewport& viewport, bool blendLayer, const Matrix2x4& displayMatrix) {
  if (!(state_ & HalState_InFrame)) return;
  BeginDisplayItem* item = itemPool_.Take();
  if (!item) return;
  item->Next = item->Prev = nullptr;
  item->BackgroundColor = backgroundColor;
  item->View = viewport;
  item->BlendLayer = blendLayer ? 1 : 0;
  item->DisplayMatrix = displayMatrix;
  // With no scene open, the display begins at once and opens the scene itself; inside a host scene
  // it is queued so it runs in order with items already queued.
  if (!(state_ & HalState_InScene)) {
    beginDisplay(item);
  } else {
    Draw(&beginDisplayInterface_, item);
  }
}

// When beginDisplay opened the scene, every queued item is flushed before the scene closes;
// otherwise the end is queued behind them.
void HAL::EndDisplay() {
  if (state_ & HalState_SceneInDisplay) {
    FinishQueue();
    endDisplay();
  } else {
    Draw(&endDisplayInterface_, nullptr);
  }
}

void HAL::BeginDisplayInterface::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  processor->GetHAL()->beginDisplay(static_cast<BeginDisplayItem*>(entry.Data));
}

void HAL::EndDisplayInterface::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  (void)entry;
  processor->GetHAL()->endDisplay();
}

void HAL::beginDisplay(BeginDisplayItem* item) {
  GetEvents()->Begin(4, "HAL::beginDisplay");
  if (!(state_ & HalState_InFrame)) {
    itemPool_.Return(item);
    return;
  }
  state_ |= HalState_InDisplay;
  // The item's fields are read below before any new item can be taken.
  const BeginDisplayItem display = *item;
  itemPool_.Return(item);
  if (!(state_ & HalState_InScene)) {
    // If the scene cannot begin, InDisplay is cleared again, and later mask, blend and filter
    // pushes and endDisplay then do nothing.
    if (!BeginScene()) {
      state_ &= ~uint32_t(HalState_InDisplay);
      return;
    }
    state_ |= HalState_SceneInDisplay;
  }
  sourcePremultiplied_ = (display.View.Flags & Viewport::View_Premultiplied) != 0;
  applyBlendModeImpl(blendMode_, sourcePremultiplied_, forceAlpha_);
  beginMaskDisplay();
  displayMatrix_ = display.DisplayMatrix;
  // Without a matrix state, viewport_ keeps the previous display's value.
  if (matrixState_) viewport_ = matrixState_->SetViewport(display.View);
  // ViewValid follows whether the viewport gave a clipped rect; mask drawing checks it.
  SetState(HalState_ViewValid, viewport_.GetClippedRect(&viewRect_, false));
  updateViewport();
  // A blend layer draws the whole display into a temporary target sized to the view rect, which
  // replaces and releases any previous display target; endDisplay copies it back.
  if (display.BlendLayer) {
    const int32_t w = viewRect_.x2 - viewRect_.x1, h = viewRect_.y2 - viewRect_.y1;
    RenderTarget* target = CreateTempRenderTarget(w, h, true);
    if (displayTarget_) displayTarget_->Release();
    displayTarget_ = target;
    if (target) PushRenderTarget(target, Push_TargetViewport, RectI{0, 0, w, h}, 0);
  }
  // Only the top byte is tested: 0x00FF0000 clears nothing, 0x80FF0000 is blended over the
  // viewport.
  if ((display.BackgroundColor >> 24) != 0 && !(display.View.Flags & Viewport::View_NoClear)) {
    ClearSolidRectangle(RectI{0, 0, viewport_.Width, viewport_.Height}, display.BackgroundColor, true);
  }
}

void HAL::endDisplay() {
  if (!(state_ & HalState_InDisplay)) {
    GetEvents()->End(4);
    return;
  }
  endMaskDisplay();
  const RenderTargetStackEntry* top = GetRenderTargetTop();
  // The copy-back runs only when the display target is still on top of the stack, as beginDisplay
  // pushed it.
  if (displayTarget_ && top && top->Target == displayTarget_) {
    PopRenderTarget(0);
    applyBlendMode(1, true, true);
    if (Texture* t = displayTarget_->GetTexture(); t && t->GetWidth() && t->GetHeight() && matrixState_) {
      const Matrix2x4& m = matrixState_->GetNormalizedDeviceMatrix();
      Matrix2x4 texture;
      texture.SetIdentity();
      const RectI& r = displayTarget_->GetRect();
      // The texture matrix covers only the used part of the texture: a rect 800 wide in a 1024
      // texture gives sx 0.78125. With the default Y direction of -1, s is 1 and nothing flips;
      // with 1, row 1 becomes v = sy - sy*y.
      const float sx = float(r.x2 - r.x1) / float(t->GetWidth());
      const float sy = float(r.y2 - r.y1) / float(t->GetHeight());
      const float s = -GetTextureYDirection();
      if (s < 0) texture.M[1][3] -= 1.0f;
      for (float& v : texture.M[0]) v *= sx;
      for (float& v : texture.M[1]) v *= sy * s;
      DrawableCopyback(t, m, texture);
    }
    displayTarget_->SetInUse(RenderTarget::Use_Released);
  }
  // Only a scene that beginDisplay opened is closed here.
  if (state_ & HalState_SceneInDisplay) {
    EndScene();
    state_ &= ~uint32_t(HalState_SceneInDisplay);
  }
  state_ &= ~uint32_t(HalState_InDisplay);
  GetEvents()->End(4);
}

// Maps the view rect to -1..1: w 800 and dx 0 give x 0 at -1 and x 800 at 1. Flag 0x1 keeps y
// upward; otherwise y 0 maps to 1. Flag 0x100 adds 1/w, half a pixel in these units.
void HAL::computeViewMatrix(uint32_t flags, Matrix2x4* out, const RectI& view, float dx, float dy) const {
  const float w = float(int64_t(view.x2) - view.x1), h = float(int64_t(view.y2) - view.y1);
  const float px = (flags & 0x100) && w > 0 ? 1.0f / w : 0.0f;
  const float py = (flags & 0x100) && h > 0 ? 1.0f / h : 0.0f;
  out->SetIdentity();
  out->M[0][0] = 2 / w;
  out->M[0][3] = -1 - dx * (2 / w) - px;
  if (flags & 0x1) {
    out->M[1][1] = 2 / h;
    out->M[1][3] = -1 - dy * (2 / h) - py;
  } else {
    out->M[1][1] = -2 / h;
    out->M[1][3] = 1 + dy * (2 / h) + py;
  }
}

void HAL::DrawBundleEntries(ItemRange* range) {
  // A prepare-only pass marks cached primitives active and skips cached layers; any other pass
  // clears both.
  const int32_t skip = displayPassMode_ == Pass_Prepare ? 1 : 0;
  processor_.CachedPrimitiveActive = skip;
  processor_.SkipCachedLayer = skip;
  // Never more items than the range counts, whatever the links say.
  uint32_t left = range->Count();
  for (RenderItem* item = range->First; item && left; --left) {
    // The next link is read before the handler runs, so the walk follows the link as it was; the
    // range is emptied afterwards.
    RenderItem* next = item->Next;
    const bool last = item == range->Last;
    if (item->Handler) item->Handler->Emit(this, item);
    if (last) break;
    item = next;
  }
  *range = ItemRange();
}

}  // namespace Calyxa::Render
