// Drawing display trees into a drawable image: the issuing side builds a private tree in the
// context's own render context; the render thread displays it into the image's render target.

#include "uikit/kernel/thread.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/drawable/drawable_command.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/hal/hal.h"

#include <algorithm>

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

}  // namespace Calyxa::Render
