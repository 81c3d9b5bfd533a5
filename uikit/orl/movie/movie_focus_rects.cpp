// Focus rectangles: one yellow-ish frame per focus group around its focused object, drawn as
// shapes into a layer of their own above the levels and the top-most objects.

#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

namespace {

// Width of each band, in the units of the world bounds; the test treats 20 of them as one pixel.
constexpr float kThickness = 20;

// The result is always opaque. Group 0 gets 0xFFFFFF00, and group 1 gets 0xFFEF7FD0 from 0x1080D0
// XORed with 0xFFFFFF00.
uint32_t GroupColor(uint32_t group) { return ((group * 0x1080D0u) ^ 0xFFFFFF00u) | 0xFF000000u; }

void AddBand(ShapePathData* shape, float x1, float y1, float x2, float y2) {
  // Fill style 1 is the single style MakeFrameNode adds before the bands.
  shape->StartPath(1, 0, 0);
  shape->MoveTo(x1, y1);
  shape->LineTo(x2, y1);
  shape->LineTo(x2, y2);
  shape->LineTo(x1, y2);
  shape->CloseFigure();
}

// A shape node drawing the four bands of the frame, or null.
Render::TreeNode* MakeFrameNode(Render::Context* context, const RectF& b, uint32_t color) {
  auto* shape = new ShapePathData();
  if (!shape) return nullptr;
  shape->AddFillStyle(color);
  // Top, right, bottom and left bands, each kThickness wide inside b; the corners overlap.
  AddBand(shape, b.x1, b.y1, b.x2, b.y1 + kThickness);
  AddBand(shape, b.x2 - kThickness, b.y1, b.x2, b.y2);
  AddBand(shape, b.x1, b.y2 - kThickness, b.x2, b.y2);
  AddBand(shape, b.x1, b.y1, b.x1 + kThickness, b.y2);
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  // The local reference is dropped once the shape has been handed to the provider, as the
  // provider's is after SetShape.
  shape->Release();
  if (!provider) return nullptr;
  Render::TreeNode* node = context->CreateShapeNode();
  if (node) Render::TreeShape::SetShape(node, provider);
  provider->Release();
  return node;
}

}  // namespace

void MovieImpl::DrawFocusRects() {
  if (!stage_ || !renderContext_ || !renderRoot_) return;
  // The layer is made and appended to the render root once, then emptied and rebuilt on every
  // pass.
  if (focusRectLayer_) {
    const size_t count = Render::GetChildCount(focusRectLayer_);
    if (count) Render::TreeContainer::Remove(focusRectLayer_, 0, count);
  } else {
    focusRectLayer_ = renderContext_->CreateContainerNode();
    if (!focusRectLayer_) return;
    Render::AppendChildNode(renderRoot_, focusRectLayer_);
  }
  for (uint32_t g = 0; g < kFocusGroups; ++g) {
    FocusGroup& group = focusGroups_[g];
    // Each group's previous frame reference is dropped first, so a group skipped below ends with
    // none.
    if (group.FocusRectNode) group.FocusRectNode->Release();
    group.FocusRectNode = nullptr;
    DisplayObject* object = group.Focused.Get();
    if (!object || !group.FocusRectShown || !(object->GetFlags() & DisplayObject::Flag_Interactive)) continue;
    auto* interactive = static_cast<InteractiveObject*>(object);
    if (!interactive->IsFocusRectOn()) continue;
    RectF local;
    interactive->GetFocusBounds(&local);
    // An object without extent has no frame; the other groups still get theirs.
    if (local.x1 == local.x2 && local.y1 == local.y2) continue;
    Matrix2x4 world;
    object->GetWorldMatrix(&world);
    RectF b;
    world.EncloseTransform(&b, local);
    // Frames grow by 20 per group index. Group 1 around a 1000..1400 box spans 980..1420, so
    // frames of groups on the same object do not coincide.
    const float widen = float(g) * 20;
    b = RectF{b.x1 - widen, b.y1 - widen, b.x2 + widen, b.y2 + widen};
    Render::TreeNode* node = MakeFrameNode(renderContext_, b, GroupColor(g));
    if (!node) continue;
    Render::AppendChildNode(focusRectLayer_, node);
    group.FocusRectNode = node;
  }
  // Cleared only after a full pass. The early returns above leave it set, so the pass is retried
  // at the next flush.
  focusRectsDirty_ = false;
}

void MovieImpl::FlushDrawing() {
  drawings_.CommitChanged();
  // Changed drawings are committed first, and the rectangles are rebuilt only when something
  // marked them dirty.
  if (focusRectsDirty_) DrawFocusRects();
}

}  // namespace Calyxa::Orl
