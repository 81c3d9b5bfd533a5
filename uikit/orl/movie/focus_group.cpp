/*
 * Keeps the counted references of a focus group and a focus-move request. Each setter takes the
 * new reference before it drops the old one.
 */
#include "uikit/orl/movie/focus_group.h"

#include "uikit/orl/display/display_object.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Orl {

FocusGroup::~FocusGroup() { Clear(); }

void FocusGroup::Clear() {
  // The node is counted, so it is released and then nulled, which keeps a second Clear or the
  // destructor from releasing it again.
  if (FocusRectNode) FocusRectNode->Release();
  FocusRectNode = nullptr;
  TabOrder.Clear();
  TabOrderState = 0;
  Focused.Clear();
  SetTabScope(nullptr);
  FocusRectShown = false;
  LastKey = 0;
  LastRect = Render::RectF{0, 0, 0, 0};
}

DisplayObject* FocusGroup::GetTabScopeObject() const { return TabScope ? TabScope->Object : nullptr; }

void FocusGroup::SetTabScope(DisplayNameHandle* handle) {
  // Adding first and releasing after keeps a handle alive when it is set again as its own
  // replacement.
  if (handle) handle->AddRef();
  if (TabScope) TabScope->Release();
  TabScope = handle;
}

void FocusMoveRequest::SetCurrent(DisplayObject* object) {
  // Same order as SetTabScope, so passing the current object again cannot free it.
  if (object) object->AddRef();
  if (Current) Current->Release();
  Current = object;
}

}  // namespace Calyxa::Orl
