// Drawing display trees and filters into a drawable image: the issuing side builds a private
// tree in the context's own render context; the render thread displays it into the image's
// render target. Filters draw the source through the HAL's filter layers.

#include "uikit/kernel/thread.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/drawable/drawable_command.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/matrix_state.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/image/texture.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

void DrawableImage::Draw(TreeNode* node, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode, const Rect* clip) {
  if (!node || !context_ || context_->IsShutDown()) return;
  Context* own = context_->GetOwnContext();
  if (!own) return;
  // The viewport: the image, or the clip rectangle's part of it.
  Viewport view;
  view.BufferWidth = int32_t(width_);
  view.BufferHeight = int32_t(height_);
  view.Flags = Viewport::View_IsRenderTarget;
  int64_t l = 0, t = 0, r = width_, b = height_;
  if (clip) {
    l = std::max<int64_t>(l, clip->x1), t = std::max<int64_t>(t, clip->y1);
    r = std::min<int64_t>(r, clip->x2), b = std::min<int64_t>(b, clip->y2);
    if (r <= l || b <= t) return;
  }
  view.Left = int32_t(l), view.Top = int32_t(t), view.Width = int32_t(r - l), view.Height = int32_t(b - t);
  auto* data = new (own->GetHeap()) TreeRoot();
  if (!data) return;
  data->View = view;
  TreeNode* root = own->CreateEntry(data);
  if (!root) return;
  TreeNode* wrapped = node->CloneInto(own);
  if (wrapped && AppendChildNode(root, wrapped)) {
    root->SetMatrix2D(matrix);
    Matrix2x4 identity;
    identity.SetIdentity();
    wrapped->SetMatrix2D(identity);
    wrapped->SetVisible(true);
    if (auto* d = static_cast<TreeNodeData*>(wrapped->GetWritableData(Change_Cxform))) d->Cx = cx;
    wrapped->SetBlendMode(blendMode);
    Issue(DIDraw(this, root, clip ? *clip : Rect{}, clip != nullptr));
  }
  if (wrapped) wrapped->Release();
  root->Release();
}

DIDraw::DIDraw(DrawableImage* image, TreeNode* root, const Rect& clip, bool hasClip)
    : DICommand(image), root_(root), clip_(clip), hasClip_(hasClip) {
  if (root_) root_->AddRef();
}
DIDraw::DIDraw(const DIDraw& o) : DICommand(o), root_(o.root_), clip_(o.clip_), hasClip_(o.hasClip_) {
  if (root_) root_->AddRef();
}
DIDraw::~DIDraw() {
  if (root_) root_->Release();
}

void DIDraw::OnDiscard() {
  if (DrawableImageContext* context = image_ ? image_->GetContext() : nullptr) context->AddDrawnTree(root_);
}

void DIDraw::ExecuteHW(HAL* hal) {
  DrawableImageContext* context = image_->GetContext();
  Context* own = context ? context->GetOwnContext() : nullptr;
  if (!own || !root_) return;
  // On the movie's own thread (the viewer's one thread) the tree is published here, so that a
  // draw run early by a read of the pixels sees it.
  if (Thread::CurrentId() == own->GetOwnerThread()) own->Capture();
  context->TakeOwnCapture(hal->GetContextNotify());
  const bool inDisplay = (hal->GetState() & HalState_InDisplay) != 0;
  hal->FinishQueue();
  if (inDisplay) hal->EndDisplay();
  hal->applyBlendMode(1, true, true);
  hal->Display(root_);
  hal->FinishQueue();
  if (inDisplay) {
    const ImageSize s = image_->GetSize();
    Viewport view;
    view.BufferWidth = view.Width = int32_t(s.Width);
    view.BufferHeight = view.Height = int32_t(s.Height);
    Matrix2x4 identity;
    identity.SetIdentity();
    hal->BeginDisplay(0, view, false, identity);
  }
  context->AddDrawnTree(root_);
}

void DrawableImage::ApplyFilter(DrawableImage* source, const Rect& rect, int32_t x, int32_t y, Render::Filter* filter) {
  if (!source || !filter) return;
  Issue(DIApplyFilter(this, source, rect, x, y, filter));
}

DIApplyFilter::DIApplyFilter(DrawableImage* target, DrawableImage* source, const Rect& rect, int32_t x, int32_t y, Filter* filter)
    : DICommandWithSource(target, source, rect, x, y), filter_(filter) {
  if (filter_) filter_->AddRef();
}
DIApplyFilter::DIApplyFilter(const DIApplyFilter& o) : DICommandWithSource(o), filter_(o.filter_) {
  if (filter_) filter_->AddRef();
}
DIApplyFilter::~DIApplyFilter() {
  if (filter_) filter_->Release();
}

namespace {

// The unit square onto a pixel rectangle.
Matrix2x4 UnitTo(float x1, float y1, float x2, float y2) {
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = x2 - x1, m.M[0][3] = x1;
  m.M[1][1] = y2 - y1, m.M[1][3] = y1;
  return m;
}

}  // namespace

void DIApplyFilter::ExecuteHW(HAL* hal) {
  TextureManager* manager = hal->GetTextureManager();
  SourceClip clip;
  if (!filter_ || !manager || !hal->GetMatrixState() || !ClipRects(&clip)) return;
  Texture* texture = source_->GetTexture(manager);
  if (!texture) return;
  // The source part that lands in the image, and the area the filter reaches around it (in
  // twips, as the filters count, widened by half a pixel and rounded out to whole pixels).
  const Rect& d = clip.Dest;
  RectF reach{float(d.x1) * 20.0f, float(d.y1) * 20.0f, float(d.x2) * 20.0f, float(d.y2) * 20.0f};
  filter_->ExpandBounds(&reach);
  const float l = std::floor((reach.x1 - 10.0f) / 20.0f), t = std::floor((reach.y1 - 10.0f) / 20.0f);
  const float r = std::ceil((reach.x2 + 10.0f) / 20.0f), b = std::ceil((reach.y2 + 10.0f) / 20.0f);
  if (!(r > l && b > t)) return;

  auto* set = new FilterSet(filter_);
  auto* filters = set ? new FilterPrimitive(set) : nullptr;
  auto* blend = new BlendPrimitive(16);
  if (!filters || !blend || !filters->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(UnitTo(l, t, r, b))) ||
      !blend->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(UnitTo(l, t, r, b)))) {
    if (filters) filters->Release();
    if (blend) blend->Release();
    if (set) set->Release();
    return;
  }
  // The filter's layer is composed over the image: the HAL's layers hold premultiplied colours,
  // and the image straight ones, so a plain replacement would darken every partly transparent
  // pixel.
  hal->PushBlendMode(blend);
  hal->PushFilters(filters);
  // The source pixels at the destination, in the layer's coordinates.
  Matrix2x4 place;
  place.SetToProduct(UnitTo(float(d.x1), float(d.y1), float(d.x2), float(d.y2)), hal->GetMatrixState()->Combined2D);
  Matrix2x4 texels;
  texels.SetIdentity();
  texels.M[0][0] = float(d.x2 - d.x1) / float(std::max<uint32_t>(texture->GetWidth(), 1));
  texels.M[1][1] = float(d.y2 - d.y1) / float(std::max<uint32_t>(texture->GetHeight(), 1));
  texels.M[0][3] = float(d.x1 - clip.OffsetX) / float(std::max<uint32_t>(texture->GetWidth(), 1));
  texels.M[1][3] = float(d.y1 - clip.OffsetY) / float(std::max<uint32_t>(texture->GetHeight(), 1));
  hal->applyBlendMode(1, false, false);
  hal->DrawableCopyback(texture, place, texels);
  hal->PopFilters();
  hal->PopBlendMode();
  filters->Release();
  blend->Release();
  set->Release();
}

}  // namespace Calyxa::Render
