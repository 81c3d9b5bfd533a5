#include "uikit/orl/shape/drawing_context.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/shape/shape_bounds.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/image/paint_fill.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

// An unordered comparison (a NaN) counts as a difference.
bool Differ(float ax, float ay, float bx, float by) { return !(ax == bx) || !(ay == by); }

// Line widths and miter limits are kept to a twentieth. A script may pass any number: one that no
// integer holds (a NaN, an infinity, a huge value) is compared as it is, a NaN matching a NaN.
bool SameTwentieths(float a, float b) {
  constexpr float kLimit = 4.0e18f;
  if (std::fabs(a * 20) < kLimit && std::fabs(b * 20) < kLimit) return int64_t(a * 20) == int64_t(b * 20);
  return a == b || (std::isnan(a) && std::isnan(b));
}

ShapeMeshProvider* ProviderOf(const Render::TreeNode* node) {
  const auto* data = node ? static_cast<const Render::TreeNodeData*>(node->GetData()) : nullptr;
  if (!data || data->Type != Render::TreeNodeData::Type_Shape) return nullptr;
  // The drawing's own nodes hold its providers.
  return static_cast<ShapeMeshProvider*>(static_cast<const Render::TreeShape*>(data)->Shape);
}

}  // namespace

DrawingContext::DrawingContext(Render::Context* context) : context_(context) {
  if (context_) container_ = context_->CreateContainerNode();
  Clear();
}

void DrawingContextList::Append(DrawingContext* drawing) {
  if (!drawing || drawing->list_) return;
  drawing->list_ = this;
  drawing->prev_ = tail_;
  drawing->next_ = nullptr;
  (tail_ ? tail_->next_ : head_) = drawing;
  tail_ = drawing;
  ++size_;
}

void DrawingContextList::Remove(DrawingContext* drawing) {
  if (!drawing || drawing->list_ != this) return;
  (drawing->prev_ ? drawing->prev_->next_ : head_) = drawing->next_;
  (drawing->next_ ? drawing->next_->prev_ : tail_) = drawing->prev_;
  drawing->list_ = nullptr;
  drawing->prev_ = drawing->next_ = nullptr;
  --size_;
}

void DrawingContextList::UnlinkAll() {
  while (head_) Remove(head_);
}

void DrawingContextList::CommitChanged() {
  for (DrawingContext* d = head_; d; d = d->next_) {
    if (d->IsDirty()) d->Commit();
  }
}

DrawingContext::~DrawingContext() {
  if (list_) list_->Remove(this);
  if (shape_) shape_->Release();
  if (current_) current_->Release();
  if (container_) container_->Release();
}

void DrawingContext::NewShape() {
  if (shape_) shape_->Release();
  shape_ = new DrawingShape();
  encoder_ = Render::PathWriteState();
}

void DrawingContext::Clear() {
  NewShape();
  flags_ = Draw_NewLayerNext | Draw_Dirty;
  layerPoints_ = 0;
  penX_ = penY_ = 0;
  fillStartX_ = fillStartY_ = kUnset;
  lineIndex_ = fillIndex0_ = fillIndex1_ = 0;
  if (current_) current_->Release();
  current_ = nullptr;
  warnedOverflow_ = false;
  // The old drawing stays on screen until the next Commit.
  pendingRemovalCount_ = container_ ? uint32_t(Render::GetChildCount(container_)) : 0;
}

void DrawingContext::NoteOverflow() {
  if (!shape_->Overflowed() || warnedOverflow_) return;
  warnedOverflow_ = true;
  Log::LogGlobalMessage(LogMessageId::Warning, "Drawing exceeds %u bytes of paths; later drawing is dropped",
                        unsigned(DrawingShape::kMaxBytes));
}

void DrawingContext::EndOpenPath() {
  if (!(flags_ & Draw_PathOpen)) return;
  shape_->WriteEndOfPath();
  flags_ &= ~Draw_PathOpen;
}

bool DrawingContext::FinishPath(bool newLayer) {
  if (shape_->IsEmpty()) return false;
  flags_ |= Draw_Dirty;
  if (newLayer && (flags_ & Draw_FillOpen)) ClosePath();
  EndOpenPath();
  // A layer asked for stays asked for until a path starts it: a script's moveTo ends the path
  // with no new layer, and would otherwise put a fill begun just before it into the previous
  // fill's layer, where the even-odd hit test lets the two cancel where they overlap. (No path
  // is open while a layer is pending, so no other state is lost.)
  if (newLayer) flags_ |= Draw_NewLayerNext;
  return true;
}

void DrawingContext::StartPath(float x, float y) {
  FinishPath((flags_ & Draw_NewLayerNext) != 0);
  // A full layer goes on in a new one with the same styles; the open fill stays open. Paths on
  // either side of the cut no longer cancel where they overlap, as paths of one layer do.
  const bool newLayer = (flags_ & Draw_NewLayerNext) || layerPoints_ >= LayerPointLimit();
  if (newLayer) layerPoints_ = 0;
  ++layerPoints_;
  shape_->WritePathHeader(&encoder_, newLayer ? 2 : 1, fillIndex0_, fillIndex1_, lineIndex_, x, y);
  NoteOverflow();
  flags_ = uint8_t((flags_ & ~Draw_NewLayerNext) | Draw_PathOpen | Draw_Dirty);
  penX_ = x;
  penY_ = y;
}

void DrawingContext::MoveTo(float x, float y) {
  encoder_ = Render::PathWriteState();
  if ((flags_ & Draw_FillOpen) && !(flags_ & Draw_FillPending) && Differ(penX_, penY_, fillStartX_, fillStartY_)) {
    LineTo(fillStartX_, fillStartY_);
  }
  StartPath(x, y);
  flags_ &= ~Draw_FillPending;
  fillStartX_ = x;
  fillStartY_ = y;
}

void DrawingContext::CutFullLine() {
  // A fill's outline must stay one path; a line alone may be cut (its join there becomes two
  // ends).
  if ((flags_ & Draw_PathOpen) && !(flags_ & Draw_FillOpen) && layerPoints_ >= LayerPointLimit()) StartPath(penX_, penY_);
}

void DrawingContext::LineTo(float x, float y) {
  CutFullLine();
  if (!(flags_ & Draw_PathOpen)) StartPath(penX_, penY_);
  shape_->WriteLine(&encoder_, x, y);
  ++layerPoints_;
  NoteOverflow();
  fillDrawn_ = true;
  flags_ = uint8_t((flags_ & ~Draw_LineStylePending) | Draw_Dirty);
  penX_ = x;
  penY_ = y;
}

void DrawingContext::CurveTo(float cx, float cy, float ax, float ay) {
  CutFullLine();
  if (!(flags_ & Draw_PathOpen)) StartPath(penX_, penY_);
  shape_->WriteCurve(&encoder_, cx, cy, ax, ay);
  layerPoints_ += kCurvePoints;
  NoteOverflow();
  fillDrawn_ = true;
  flags_ = uint8_t((flags_ & ~Draw_LineStylePending) | Draw_Dirty);
  penX_ = ax;
  penY_ = ay;
}

void DrawingContext::ClosePath() {
  if (!(flags_ & Draw_FillOpen)) return;
  flags_ &= ~Draw_FillOpen;
  // A fill with no outline yet has nothing to close: a line to the unset start would draw a
  // stray path at the origin (a dot, with a line style).
  if (!fillDrawn_) return;
  if (Differ(penX_, penY_, fillStartX_, fillStartY_)) LineTo(fillStartX_, fillStartY_);
}

void DrawingContext::EndFill() {
  ClosePath();
  fillStartX_ = fillStartY_ = kUnset;
  fillIndex0_ = fillIndex1_ = 0;
}

void DrawingContext::BeginSolidFill(uint32_t color) {
  if (flags_ & Draw_FillOpen) EndFill();
  currentFill_.Color = color;
  currentFill_.SetFill(nullptr);
  fillIndex0_ = shape_->AddFillStyle(currentFill_);
  fillIndex1_ = 0;
  fillDrawn_ = false;
  flags_ |= Draw_FillOpen | Draw_FillPending;
}

uint32_t DrawingContext::AddEmptyFillEntry() {
  if (flags_ & Draw_FillOpen) EndFill();
  currentFill_.Color = 0;
  currentFill_.SetFill(nullptr);
  fillIndex0_ = shape_->AddFillStyle(currentFill_);
  fillIndex1_ = 0;
  fillDrawn_ = false;
  return fillIndex0_;
}

void DrawingContext::BeginBitmapFill(uint32_t kind, Render::Image* image, const Render::Matrix2x4& matrix) {
  const uint32_t index = AddEmptyFillEntry();
  auto* fill = new Render::PaintFill();
  if (fill) {
    // Twips to bitmap pixels: the inverse of the script's matrix in twips.
    Render::Matrix2x4 scaled = matrix;
    for (auto& row : scaled.M) {
      for (float& v : row) v *= 20;
    }
    fill->FillMatrix.SetInverse(scaled);
    if (image) {
      fill->SetImage(image);
    } else {
      Log::LogGlobalMessage(LogMessageId::Warning, "ImageCreator is null in BeginBitmapFill");
    }
    switch (kind) {
      case 0x40: fill->FillMode = 2; break;
      case 0x41: fill->FillMode = 3; break;
      case 0x42: fill->FillMode = 0; break;
      case 0x43: fill->FillMode = 1; break;
      default: break;
    }
    if (FillStyle* entry = shape_->FillStyleAt(index)) entry->SetFill(fill);
    currentFill_.SetFill(fill);
    fill->Release();
  }
  flags_ |= Draw_FillOpen | Draw_FillPending;
}

Render::PaintFill* DrawingContext::BeginGradientFill() {
  const uint32_t index = AddEmptyFillEntry();
  auto* fill = new Render::PaintFill();
  if (!fill) return nullptr;
  if (FillStyle* entry = shape_->FillStyleAt(index)) entry->SetFill(fill);
  currentFill_.SetFill(fill);
  fill->Release();
  return fill;
}

void DrawingContext::CommitFill() { flags_ |= Draw_FillOpen | Draw_FillPending; }

void DrawingContext::SetLineStyle(float width, uint32_t color, bool pixelHinting, uint32_t scaleFlags,
                                  uint32_t capFlags, uint32_t jointFlags, float miterLimit) {
  if ((color >> 24) == 0) {
    if (shape_->GetStrokeStyleCount() != 0 && lineIndex_ != 0) {
      if (!shape_->IsEmpty()) {
        flags_ |= Draw_Dirty;
        EndOpenPath();
        flags_ &= ~Draw_NewLayerNext;
      }
      flags_ &= ~Draw_LineStylePending;
      lineIndex_ = 0;
    }
    return;
  }
  if (!(width > 0)) width = 0.05f;
  const uint32_t lineFlags = (pixelHinting ? uint32_t(Line_PixelHinting) : 0u) | scaleFlags | capFlags | jointFlags;
  if (const StrokeStyle* same = lineIndex_ ? shape_->LineStyleAt(lineIndex_) : nullptr) {
    if (!same->Fill && same->Color == color && same->Flags == lineFlags &&
        SameTwentieths(same->Width, width) && SameTwentieths(same->MiterLimit, miterLimit)) {
      return;
    }
  }
  if (!shape_->IsEmpty()) {
    flags_ |= Draw_Dirty;
    EndOpenPath();
    flags_ &= ~Draw_NewLayerNext;
  }
  currentLine_ = StrokeStyle();
  currentLine_.Width = width;
  currentLine_.Units = 0.05f;
  currentLine_.Flags = lineFlags;
  currentLine_.MiterLimit = miterLimit;
  currentLine_.Color = color;
  lineIndex_ = shape_->AddLineStyle(currentLine_);
  flags_ |= Draw_LineStylePending;
}

Render::PaintFill* DrawingContext::SetLineFill() {
  if (!(flags_ & Draw_LineStylePending)) lineIndex_ = shape_->AddLineStyle(currentLine_);
  auto* fill = new Render::PaintFill();
  if (!fill) return nullptr;
  if (StrokeStyle* line = shape_->LineStyleAt(lineIndex_)) line->SetFill(fill);
  currentLine_.SetFill(fill);
  fill->Release();
  return fill;
}

namespace {

// The drawing side makes a shape node's cache node once, by the layers of the node's first
// shape: one layer gets a layer node, several a node with one layer node each, none a plain
// node. A later shape that the kind made first cannot show (more layers than one, or layers
// where there were none) needs a node of its own.
bool NeedsNewNode(const Render::TreeNode* node, ShapeMeshProvider* next) {
  const auto* data = static_cast<const Render::TreeShape*>(node->GetData());
  const auto* shown = data ? dynamic_cast<ShapeMeshProvider*>(data->Shape) : nullptr;
  if (!shown) return false;
  const uint32_t before = shown->LayerCount(), after = next->LayerCount();
  return before <= 1 && after > before;
}

}  // namespace

void DrawingContext::ReplaceCurrentNode() {
  const Render::TreeContainer* data = Render::TreeContainer::Of(container_);
  for (size_t i = data ? data->Children.GetCount() : 0; i-- > 0;) {
    if (data->Children.Get(i) != current_) continue;
    Render::TreeNode* node = context_->CreateShapeNode();
    if (!node) return;
    if (!Render::TreeContainer::Insert(container_, i, node)) {
      node->Release();
      return;
    }
    Render::TreeContainer::Remove(container_, i + 1, 1);
    current_->Release();
    current_ = node;
    return;
  }
}

void DrawingContext::Commit() {
  flags_ &= ~Draw_Dirty;
  if (pendingRemovalCount_ && container_) {
    Render::TreeContainer::Remove(container_, 0, pendingRemovalCount_);
  }
  pendingRemovalCount_ = 0;
  if (shape_->IsEmpty() || !context_ || !container_) return;
  const bool fillActive = fillIndex0_ != 0, lineActive = lineIndex_ != 0;
  FinishPath(true);
  flags_ &= ~Draw_Dirty;
  // The node shows a snapshot: drawing goes on in the recorded shape meanwhile.
  auto* snapshot = static_cast<DrawingShape*>(shape_->Clone());
  if (!snapshot) return;
  snapshot->WriteEndOfShape();
  auto* provider = new ShapeMeshProvider(snapshot);
  snapshot->Release();
  if (!provider) return;
  if (!current_) {
    Render::TreeNode* node = context_->CreateShapeNode();
    if (node && Render::AppendChildNode(container_, node)) {
      current_ = node;
    } else if (node) {
      node->Release();
    }
  }
  if (current_ && NeedsNewNode(current_, provider)) ReplaceCurrentNode();
  if (current_) Render::TreeShape::SetShape(current_, provider);
  provider->Release();
  if (fillActive) flags_ |= Draw_FillOpen | Draw_FillPending;
  if (lineActive) flags_ |= Draw_LineStylePending;
}

bool DrawingContext::GetBounds(RectF* out, bool strokes) {
  Commit();
  if (!container_) return false;
  const Render::TreeContainer* data = Render::TreeContainer::Of(container_);
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  const MatrixPointTransformer unmoved(identity);
  bool any = false;
  RectF u;
  for (size_t i = 0; data && i < data->Children.GetCount(); ++i) {
    const ShapeMeshProvider* provider = ProviderOf(data->Children.Get(i));
    if (!provider) continue;
    RectF b = provider->GetIdentityBounds();
    if (!strokes && provider->GetShape()) {
      b = EdgeBounds(*provider->GetShape(), unmoved);
      // A lone horizontal or vertical line has edges but no area: it still counts.
      if (IsEmptyBounds(b)) continue;
    } else if (b.IsEmpty()) {
      continue;
    }
    if (!any) {
      u = b;
    } else {
      u.x1 = std::fmin(u.x1, b.x1);
      u.y1 = std::fmin(u.y1, b.y1);
      u.x2 = std::fmax(u.x2, b.x2);
      u.y2 = std::fmax(u.y2, b.y2);
    }
    any = true;
  }
  if (any) *out = u;
  return any;
}

bool DrawingContext::HitTest(float x, float y, bool testShape) {
  Commit();
  if (!container_) return false;
  const Render::TreeContainer* data = Render::TreeContainer::Of(container_);
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  for (size_t i = 0; data && i < data->Children.GetCount(); ++i) {
    const ShapeMeshProvider* provider = ProviderOf(data->Children.Get(i));
    if (!provider) continue;
    const RectF b = provider->GetIdentityBounds();
    if (!(x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2)) continue;
    if (!testShape || provider->HitTest(identity, x, y, 0, nullptr, true)) return true;
  }
  return false;
}

}  // namespace Calyxa::Orl
