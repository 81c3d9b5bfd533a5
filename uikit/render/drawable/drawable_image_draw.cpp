// Drawing display trees and filters into a drawable image: the issuing side builds a private
// tree in the context's own render context; the render thread displays it into the image's
// render target. Filters draw the source through the HAL's filter layers.

#include "uikit/kernel/thread.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/drawable/drawable_command.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/drawable/pixel_filters.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/matrix_state.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/image/texture.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

// A node under a 3D ancestor is seen through that ancestor's camera: the nearest ancestor with
// a view or a projection lends both (those it has) to the private root.
void CopyAncestorView(const TreeNode* node, TreeNode* root) {
  constexpr uint16_t kCamera = TreeNodeData::Flag_HasViewMatrix | TreeNodeData::Flag_HasProjection;
  for (const TreeNode* up = node->GetParent(); up; up = up->GetParent()) {
    const auto* data = static_cast<const TreeNodeData*>(up->GetData());
    if (!(data->Flags & kCamera)) continue;
    if (const auto* view = StateObject<Matrix3x4State>(data->GetStateValue(State_ViewMatrix))) root->SetViewMatrix(view->M);
    if (const auto* projection = StateObject<Matrix4x4State>(data->GetStateValue(State_ProjectionMatrix))) {
      root->SetProjectionMatrix(projection->M);
    }
    return;
  }
}

// The stage's picture of the tree, placed by `matrix` in the image: the root's matrix takes the
// tree to image pixels, which the view takes back to stage twips before the camera's own view
// sees them; after the projection, the stage's unit square goes to stage twips, through
// `matrix` to image pixels and to the unit square of the viewport `view`.
void PlaceStageCamera(TreeNode* root, const StageCamera& camera, const Matrix2x4& matrix, const Viewport& view) {
  Matrix2x4 inverse;
  inverse.SetInverse(matrix);
  const Matrix3x4 back{{{inverse.M[0][0], inverse.M[0][1], 0, inverse.M[0][3]},
                        {inverse.M[1][0], inverse.M[1][1], 0, inverse.M[1][3]},
                        {0, 0, 1, 0}}};
  Matrix3x4 eye;
  eye.SetProduct(camera.View, back);
  const RectF& f = camera.Frame;
  const float w = f.x2 - f.x1, h = f.y2 - f.y1;
  const Matrix2x4 toStage{{{w / 2, 0, 0, f.x1 + w / 2}, {0, -h / 2, 0, f.y1 + h / 2}}};
  const float vw = float(view.Width), vh = float(view.Height);
  const Matrix2x4 toView{{{2 / vw, 0, 0, -2 * float(view.Left) / vw - 1}, {0, -2 / vh, 0, 2 * float(view.Top) / vh + 1}}};
  Matrix2x4 k;
  k.SetToProduct3(toStage, matrix, toView);
  const Matrix4x4 place{{{k.M[0][0], k.M[0][1], 0, k.M[0][3]}, {k.M[1][0], k.M[1][1], 0, k.M[1][3]}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  Matrix4x4 projection;
  projection.SetProduct(place, camera.Projection);
  root->SetViewMatrix(eye);
  root->SetProjectionMatrix(projection);
}

}  // namespace

void DrawableImage::Draw(TreeNode* node, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode, const Rect* clip,
                         const StageCamera* camera) {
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
    if (camera && !camera->Frame.IsEmpty()) {
      PlaceStageCamera(root, *camera, matrix, view);
    } else {
      CopyAncestorView(node, root);
    }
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

void DIDraw::DrawTreeHW(HAL* hal) {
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
// The displacement map's image when it is a drawable one (its pixels can be read on the CPU).
DrawableImage* MapImageOf(const Filter* filter) {
  return filter && filter->Type == Filter::Type_DisplacementMap ? dynamic_cast<DrawableImage*>(filter->GetDisplacementMap()) : nullptr;
}
}  // namespace

uint32_t DIApplyFilter::GetOwnCaps() const {
  if (filter_ && HasFilterBody(*filter_)) return DICaps_CPU;
  // The displacement map runs on the CPU only where there is no back end to run it.
  return MapImageOf(filter_) ? uint32_t(DICaps_CPU | DICaps_PreferGPU) : 0u;
}

uint32_t DIApplyFilter::GetRenderCaps(const HAL* hal) const {
  // A filter with a CPU body never goes to the GPU.
  if (filter_ && HasFilterBody(*filter_)) return DICaps_CPU;
  if (!hal) return GetOwnCaps() & DICaps_CPU;
  return DICommand::GetRenderCaps(hal);
}

uint32_t DIApplyFilter::GetSourceImages(DrawableImage** out) const {
  uint32_t n = DICommandWithSource::GetSourceImages(out);
  if (DrawableImage* map = MapImageOf(filter_); n && map) out[n++] = map;
  return n;
}

void DIApplyFilter::ExecuteSW(PixelSurface& target, PixelSurface* const* sources) {
  SourceClip clip;
  PixelSurface* map = MapImageOf(filter_) ? sources[1] : nullptr;
  if (filter_ && sources[0] && ClipRects(&clip)) DrawableApplyFilter(target, *sources[0], clip, *filter_, map);
}

void DrawableImage::DrawImage(DrawableImage* source, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode, const Rect* clip) {
  if (!source || !context_ || context_->IsShutDown()) return;
  Issue(DIDrawImage(this, source, matrix, cx, blendMode, clip ? *clip : Rect{}, clip != nullptr));
}

DIDrawImage::DIDrawImage(DrawableImage* image, DrawableImage* source, const Matrix2x4& matrix, const Cxform& cx, uint32_t blendMode,
                         const Rect& clip, bool hasClip)
    : DICommand(image), source_(source), matrix_(matrix), cx_(cx), blendMode_(blendMode), clip_(clip), hasClip_(hasClip) {
  if (source_) source_->AddRef();
}
DIDrawImage::DIDrawImage(const DIDrawImage& o)
    : DICommand(o), source_(o.source_), matrix_(o.matrix_), cx_(o.cx_), blendMode_(o.blendMode_), clip_(o.clip_), hasClip_(o.hasClip_) {
  if (source_) source_->AddRef();
}
DIDrawImage::~DIDrawImage() {
  if (source_) source_->Release();
}

uint32_t DIDrawImage::GetSourceImages(DrawableImage** out) const {
  if (!source_) return 0;
  out[0] = source_;
  return 1;
}

void DIDrawImage::ExecuteHW(HAL* hal) {
  TextureManager* manager = hal->GetTextureManager();
  Texture* texture = manager && source_ ? source_->GetSourceTexture(manager) : nullptr;
  if (!texture || !hal->GetMatrixState()) return;
  const ImageSize t = image_->GetSize(), s = source_->GetSize();
  // The part of the image (or of its clip) that the transformed source covers.
  double l = 0, top = 0, r = t.Width, b = t.Height;
  if (hasClip_) l = std::max<double>(l, clip_.x1), top = std::max<double>(top, clip_.y1), r = std::min<double>(r, clip_.x2), b = std::min<double>(b, clip_.y2);
  const float(&m)[4] = matrix_.M[0];
  const float(&n)[4] = matrix_.M[1];
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
    const double x = m[0] * u * s.Width + m[1] * v * s.Height + m[3], y = n[0] * u * s.Width + n[1] * v * s.Height + n[3];
    minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
  }
  if (!(minX < maxX) || !(minY < maxY)) return;  // also NaN matrices
  l = std::max(l, std::floor(minX)), top = std::max(top, std::floor(minY)), r = std::min(r, std::ceil(maxX)), b = std::min(b, std::ceil(maxY));
  if (!(r > l && b > top)) return;
  const Rect area{int32_t(l), int32_t(top), int32_t(r), int32_t(b)};
  const int32_t w = area.x2 - area.x1, h = area.y2 - area.y1;
  const float fw = float(w), fh = float(h);

  // The source through the matrix into a cleared target of the area's size.
  RenderTarget* drawn = hal->CreateTempRenderTarget(w, h, false);
  if (!drawn) return;
  if (!hal->PushRenderTarget(drawn, HAL::Push_TargetViewport, RectI{0, 0, w, h}, 0)) {
    drawn->Release();
    return;
  }
  Matrix2x4 place;
  place.SetIdentity();
  place.M[0][0] = 2.0f * m[0] * float(s.Width) / fw, place.M[0][1] = 2.0f * m[1] * float(s.Height) / fw;
  place.M[0][3] = 2.0f * (m[3] - float(area.x1)) / fw - 1.0f;
  place.M[1][0] = -2.0f * n[0] * float(s.Width) / fh, place.M[1][1] = -2.0f * n[1] * float(s.Height) / fh;
  place.M[1][3] = 1.0f - 2.0f * (n[3] - float(area.y1)) / fh;
  Matrix2x4 texels;
  texels.SetIdentity();
  texels.M[0][0] = float(s.Width) / float(std::max<uint32_t>(texture->GetWidth(), 1));
  texels.M[1][1] = float(s.Height) / float(std::max<uint32_t>(texture->GetHeight(), 1));
  hal->applyBlendMode(16, true, true);
  hal->DrawableCopyback(texture, place, texels);
  hal->PopRenderTarget(0);

  Matrix2x4 whole;
  whole.SetIdentity();
  whole.M[0][0] = fw / float(std::max<uint32_t>(drawn->GetTexture()->GetWidth(), 1));
  whole.M[1][1] = fh / float(std::max<uint32_t>(drawn->GetTexture()->GetHeight(), 1));
  RenderTarget* result = drawn;
  // An opaque source counts as alpha 255 whatever its texture holds (a delegate's may have any).
  Cxform cx = cx_;
  if (!source_->IsTransparent()) {
    cx.M[Cxform::Add][3] += cx.M[Cxform::Mult][3];
    cx.M[Cxform::Mult][3] = 0.0f;
  }
  if (!cx.IsIdentity()) {
    RenderTarget* tinted = hal->CreateTempRenderTarget(w, h, false);
    if (tinted && hal->PushRenderTarget(tinted, HAL::Push_NoClear | HAL::Push_TargetViewport, RectI{0, 0, w, h}, 0)) {
      hal->applyBlendMode(16, true, true);
      hal->DrawableCxform(drawn->GetTexture(), whole, cx);
      hal->PopRenderTarget(0);
      result = tinted;
    } else if (tinted) {
      tinted->Release();
    }
  }
  // Composed onto the image with the blend mode (straight colours).
  Matrix2x4 onto;
  onto.SetIdentity();
  onto.M[0][0] = 2.0f * fw / float(std::max<uint32_t>(t.Width, 1));
  onto.M[0][3] = 2.0f * float(area.x1) / float(std::max<uint32_t>(t.Width, 1)) - 1.0f;
  onto.M[1][1] = -2.0f * fh / float(std::max<uint32_t>(t.Height, 1));
  onto.M[1][3] = 1.0f - 2.0f * float(area.y1) / float(std::max<uint32_t>(t.Height, 1));
  Matrix2x4 texelsOfResult;
  texelsOfResult.SetIdentity();
  texelsOfResult.M[0][0] = fw / float(std::max<uint32_t>(result->GetTexture()->GetWidth(), 1));
  texelsOfResult.M[1][1] = fh / float(std::max<uint32_t>(result->GetTexture()->GetHeight(), 1));
  hal->applyBlendMode(blendMode_ ? blendMode_ : 1, false, false);
  hal->DrawableCopyback(result->GetTexture(), onto, texelsOfResult);
  hal->applyBlendMode(0, false, false);
  if (result != drawn) result->Release();
  drawn->Release();
}

}  // namespace Calyxa::Render
