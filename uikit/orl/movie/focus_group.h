#pragma once
// Keyboard focus per focus group: every controller (keyboard or mouse 0 to 15) belongs to one
// group, and a group has at most one focused object, a tab order, a tab scope and a focus
// rectangle with the node that draws it. A focus-move request carries one navigation step from
// the key that asked for it to the movie applying it after the input pass.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/movie/weak_display_ref.h"

#include <cstdint>

namespace Calyxa::Render {
class TreeNode;
}

namespace Calyxa::Orl {

class DisplayNameHandle;
class DisplayObject;

struct FocusGroup {
  enum TabOrderState : uint8_t { Tab_Built = 0x1, Tab_BuiltWithAll = 0x2 };

  FocusGroup() = default;
  FocusGroup(const FocusGroup&) = delete;
  FocusGroup& operator=(const FocusGroup&) = delete;
  ~FocusGroup();
  // Drops the rectangle node, the tab order, the focus and the tab scope.
  void Clear();
  // The object the tab scope names, or null.
  DisplayObject* GetTabScopeObject() const;
  void SetTabScope(DisplayNameHandle* handle);

  Render::TreeNode* FocusRectNode = nullptr;  // counted
  // Not counted: rebuilt at the next navigation after every advance.
  ArrayBuf<DisplayObject*> TabOrder;
  WeakDisplayRef Focused;
  DisplayNameHandle* TabScope = nullptr;  // counted
  int32_t LastKey = 0;
  Render::RectF LastRect{0, 0, 0, 0};
  bool FocusRectShown = false;
  uint8_t TabOrderState = 0;
};

struct FocusMoveRequest {
  FocusMoveRequest() = default;
  FocusMoveRequest(const FocusMoveRequest&) = delete;
  FocusMoveRequest& operator=(const FocusMoveRequest&) = delete;
  ~FocusMoveRequest() { SetCurrent(nullptr); }
  void SetCurrent(DisplayObject* object);

  FocusGroup* Group = nullptr;
  DisplayObject* Current = nullptr;  // counted
  int32_t CurrentIndex = -1;
  Render::RectF LastRect{0, 0, 0, 0};
  int32_t LastKey = 0;
  int32_t KeyCode = 0;
  uint8_t Controller = 0;
  uint8_t Modifiers = 0;
  // Arrows navigate even without a shown focus rectangle.
  bool NavigateAnyway = false;
  // Objects that are not tab-enabled are candidates too.
  bool IncludeAll = false;
  bool Active = false;
  // The index of the chosen entry of the tab order, or -1.
  int32_t CandidateIndex = -1;
};

}  // namespace Calyxa::Orl
