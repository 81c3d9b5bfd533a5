/*
 * Exercises keyboard focus over boxes placed on a test panel: Tab order by rows and tab indices,
 * tab scopes, arrow navigation, the approval and refusal paths of SetFocus and SetFocusWithEvents,
 * release on removal, and the focus-rectangle layer. Keys are sent with Press using key codes (9
 * for Tab, 38 to 40 for arrows) and an optional modifier mask. Boxes and the script root record
 * what they hear as strings, which TakeLog returns and clears. Add keeps names_ in step with the
 * base's boxes_, which Order uses to spell a tab order as letters.
 */
#include "uikit/kernel/keyboard_state.h"
#include "uikit/orl/movie/input_test_support.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Strings = std::vector<std::string>;
using Testing::Box;

class FocusTest : public Testing::InputTestBase {
 protected:
  // The names of the group's tab order, as the last navigation built it.
  std::string Order(uint32_t group = 0) {
    // Entries not among boxes_ contribute nothing, so other objects in the order do not show here.
    std::string s;
    const FocusGroup& g = movie_->GetFocusGroup(group);
    for (size_t i = 0; i < g.TabOrder.GetSize(); ++i) {
      for (size_t b = 0; b < boxes_.size(); ++b) {
        if (g.TabOrder[i] == boxes_[b]) s += names_[b];
      }
    }
    return s;
  }
  // names_ is pushed before AddBox so that index b in names_ and boxes_ refers to the same box.
  Box* Add(const char* name, float x, float y, float w, float h) {
    names_.push_back(name);
    return AddBox(name, x, y, w, h);
  }
  // Shows the rectangle and focuses the box, as a script does.
  void FocusByScript(Box* box, uint32_t controller = 0) {
    // Going through SetFocusFromScript sets FocusRectShown, which the arrow tests need.
    movie_->SetFocusFromScript(box, controller, MovieImpl::Focus_Keyboard);
    ASSERT_EQ(movie_->GetFocusedObject(controller), box);
  }
  std::vector<std::string> names_;
};

TEST_F(FocusTest, TabFollowsRowsAndShiftTabWrapsToTheLast) {
  // Tops 15 twips apart share a row; 30 twips below the second starts the next one.
  Box* r1b = Add("B", 1000, 0, 400, 200);
  // A's top is 15 below B's, so they share a row and sort by x, A then B. C at 45 is 30 below A
  // and starts row two.
  Box* r1a = Add("A", 0, 15, 400, 200);
  Box* r2 = Add("C", 0, 45, 400, 200);
  Box* off = Add("x", 500, 500, 100, 100);
  // The tab-disabled box is left out of the order entirely.
  off->SetInteractiveFlags(InteractiveObject::IFlag_TabEnabledValue, false);
  // With nothing focused, the first Tab focuses the first entry and shows the rectangle.
  Press(9);
  EXPECT_EQ(Order(), "ABC") << "tab-disabled objects are not in the order";
  EXPECT_EQ(movie_->GetFocusedObject(0), r1a);
  EXPECT_TRUE(movie_->IsFocusRectShown(0));
  Press(9);
  EXPECT_EQ(movie_->GetFocusedObject(0), r1b);
  Press(9);
  EXPECT_EQ(movie_->GetFocusedObject(0), r2);
  Press(9);
  // Tab from the last entry wraps to the first.
  EXPECT_EQ(movie_->GetFocusedObject(0), r1a);
  Press(9, 0x01);
  EXPECT_EQ(movie_->GetFocusedObject(0), r2) << "shift-tab from the first goes to the last";
  // Keys that do not navigate, and navigation switched off by the script side.
  Press(65);
  EXPECT_EQ(movie_->GetFocusedObject(0), r2);
  // With this flag the Tab no longer moves the focus, but the key is still dispatched and queued.
  movie_->SetFlagField(MovieImpl::Flag_FieldKeysNoFocus, 1);
  // Empties the log so that only this press's events are searched.
  TakeLog();
  Press(9);
  EXPECT_EQ(movie_->GetFocusedObject(0), r2);
  const Strings log = TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "A event 64 c0"), log.end()) << "the key still reaches the objects";
  EXPECT_TRUE(movie_->GetKeyboardState(0)->GetQueuedCount() > 0);
}

TEST_F(FocusTest, TabIndicesOrderBeforePositions) {
  // Tab indices 1, 2 and 3 order the boxes B, C, A, although their positions say A, B, C.
  Add("A", 0, 0, 100, 100)->tabIndex = 3;
  Add("B", 200, 0, 100, 100)->tabIndex = 1;
  Add("C", 400, 0, 100, 100)->tabIndex = 2;
  Press(9);
  EXPECT_EQ(Order(), "BCA");
}

TEST_F(FocusTest, ATabScopeKeepsNavigationInsideItsSubtree) {
  Add("A", 0, 0, 100, 100);
  auto* dialog = new Testing::Panel(root_);
  // The dialog is placed at depth 50 at (0, 1000). Its boxes X and Y follow at depths 1 and 2, 200
  // apart.
  panel_->Place(dialog, 50, 0, 1000);
  dialog->SetFocusGroupMask(0xFFFF);
  for (const char* name : {"X", "Y"}) {
    auto* box = new Box(root_, Render::RectF{0, 0, 100, 100}, &log_, name);
    dialog->Place(box, int32_t(dialog->GetChildCount()) + 1, float(dialog->GetChildCount()) * 200, 0);
    names_.push_back(name);
    boxes_.push_back(box);
  }
  // Scoping to the dialog limits the order to its subtree.
  movie_->SetTabScope(dialog, 0);
  EXPECT_EQ(movie_->GetModalClip(0), dialog);
  Press(9);
  EXPECT_EQ(Order(), "XY");
  // boxes_[1] is X, the first entry of the scoped order.
  EXPECT_EQ(movie_->GetFocusedObject(0), boxes_[1]);
  movie_->SetTabScope(nullptr, 0);
  // Clearing the scope rebuilds the order over the whole panel.
  Press(9);
  EXPECT_EQ(Order(), "AXY");
  dialog->Release();
}

TEST_F(FocusTest, RightArrowPrefersTheSmallerGapInLine) {
  Box* f = Add("F", 0, 0, 400, 400);
  Add("A", 1000, 0, 400, 400);            // in line, 30 pixels away
  Box* b = Add("B", 600, 100, 400, 400);  // in line, 10 pixels away
  Add("N", 420, 1000, 400, 400);          // nearer by corner distance, not in line
  FocusByScript(f);
  Press(39);
  EXPECT_EQ(movie_->GetFocusedObject(0), b);
}

TEST_F(FocusTest, RightArrowWithNothingInLineTakesTheNearestThatReachesFourPixels) {
  // Both below and to the right: the near one reaches only 3 pixels beyond the focused object.
  Box* g = Add("G", 0, 0, 400, 400);
  // D spans x 300 to 460, only 60 twips past G's right edge at 400, so C wins.
  Box* c = Add("C", 480, 1000, 400, 400);
  Add("D", 300, 420, 160, 100);
  FocusByScript(g);
  Press(39);
  EXPECT_EQ(movie_->GetFocusedObject(0), c);
  // Arrows need the rectangle, unless the script side says otherwise.
  movie_->HideFocusRect(0);
  FocusByScript(g);
  movie_->HideFocusRect(0);
  Press(39);
  EXPECT_EQ(movie_->GetFocusedObject(0), g);
}

TEST_F(FocusTest, RepeatedDownKeepsTheColumnOfTheFirstFocus) {
  Box* f = Add("F", 0, 0, 400, 200);
  Box* wide = Add("W", 0, 400, 2000, 200);
  Add("H", 1400, 800, 400, 200);  // nearer, but right of the column
  Box* i = Add("I", 0, 900, 400, 200);
  FocusByScript(f);
  Press(40);
  EXPECT_EQ(movie_->GetFocusedObject(0), wide);
  // The second Down from W is still measured from F's column, not from W's full width.
  Press(40);
  EXPECT_EQ(movie_->GetFocusedObject(0), i);
  // A new key takes the bounds of the focus as they are.
  Press(38);
  EXPECT_EQ(movie_->GetFocusedObject(0), wide);
}

TEST_F(FocusTest, SetFocusAsksTheOldObjectAndTheScriptRoot) {
  Box* a = Add("a", 0, 0, 100, 100);
  Box* b = Add("b", 200, 0, 100, 100);
  // The second call returns false because the object is unchanged.
  EXPECT_TRUE(movie_->SetFocus(a, 0, MovieImpl::Focus_Host));
  EXPECT_FALSE(movie_->SetFocus(a, 0, MovieImpl::Focus_Host)) << "already focused";
  a->refuseToLose = true;
  TakeLog();
  // a refuses in OnLosingFocus, so the move fails and only a's losing notice is logged.
  EXPECT_FALSE(movie_->SetFocus(b, 0, MovieImpl::Focus_Host));
  EXPECT_EQ(movie_->GetFocusedObject(0), a);
  EXPECT_EQ(TakeLog(), (Strings{"a losing c0 k3"}));
  a->refuseToLose = false;
  support_->root->approveFocus = false;
  // The script root's veto comes before a is asked.
  EXPECT_FALSE(movie_->SetFocusWithEvents(b, b, 0, MovieImpl::Focus_Mouse, nullptr));
  EXPECT_EQ(movie_->GetFocusedObject(0), a);
  support_->root->approveFocus = true;
  support_->root->input.clear();
  EXPECT_TRUE(movie_->SetFocusWithEvents(b, b, 0, MovieImpl::Focus_Mouse, nullptr));
  EXPECT_EQ(movie_->GetFocusedObject(0), b);
  // The old object is asked before the new one hears that it got the focus.
  EXPECT_EQ(TakeLog(), (Strings{"a losing c0 k1", "b got c0 k1"}));
  // The script root saw the approval request and then the change.
  EXPECT_EQ(support_->root->input, (Strings{"approve 0 1", "focused 0 object"}));
  EXPECT_TRUE(movie_->IsFocusedAnywhere(b));
  // Controller 0 is in group 0, so b is not focused in group 1.
  EXPECT_FALSE(movie_->IsFocusedIn(1, b));
  movie_->ResetFocus(0);
  EXPECT_EQ(movie_->GetFocusedObject(0), nullptr);
}

TEST_F(FocusTest, ReleasingAnObjectClearsOnlyTheControllersOfItsGroup) {
  Box* a = Add("a", 0, 0, 100, 100);
  Box* b = Add("b", 200, 0, 100, 100);
  movie_->SetControllerCount(2);
  // Moves controller 1 into group 1, which raises the group count to 2.
  ASSERT_TRUE(movie_->SetControllerFocusGroup(1, 1));
  EXPECT_FALSE(movie_->SetControllerFocusGroup(16, 1));
  EXPECT_FALSE(movie_->SetControllerFocusGroup(1, 16));
  EXPECT_EQ(movie_->GetFocusGroupCount(), 2u);
  EXPECT_EQ(movie_->GetControllersOfGroup(1), 0x2u);
  // Every slot but controller 1 still maps to group 0, counted or not.
  EXPECT_EQ(movie_->GetControllersOfGroup(0), 0xFFFDu);
  movie_->SetFocus(a, 0, MovieImpl::Focus_Host);
  movie_->SetFocus(b, 1, MovieImpl::Focus_Host);
  TakeLog();
  // Removing b from the display list releases its focus in group 1 only.
  panel_->GetDisplayList().RemoveByDepth(panel_, b->GetDepth(), DisplayObject::kAnyCharacter);
  EXPECT_EQ(movie_->GetFocusedObject(1), nullptr);
  EXPECT_EQ(movie_->GetFocusedObject(0), a);
  // b hears the loss for controller 1 with the keyboard kind before its unload.
  EXPECT_EQ(TakeLog(), (Strings{"b losing c1 k2", "b event 4 c255"})) << "and then its unload";
}

TEST_F(FocusTest, ScriptFocusShowsTheRectangleExceptForTextAndHiddenObjects) {
  Box* a = Add("a", 0, 0, 100, 100);
  Box* text = Add("t", 200, 0, 100, 100);
  // Retyping the box as a text field makes script focus hide the rectangle.
  text->type = DisplayObject::Type_TextField;
  movie_->SetFocusFromScript(a, 0, MovieImpl::Focus_Keyboard);
  EXPECT_TRUE(movie_->IsFocusRectShown(0));
  movie_->SetFocusFromScript(text, 0, MovieImpl::Focus_Keyboard);
  EXPECT_FALSE(movie_->IsFocusRectShown(0));
  // Hiding the panel keeps the focus move but hides the rectangle through the ancestor walk.
  panel_->SetVisible(false);
  movie_->SetFocusFromScript(a, 0, MovieImpl::Focus_Keyboard);
  EXPECT_EQ(movie_->GetFocusedObject(0), a);
  EXPECT_FALSE(movie_->IsFocusRectShown(0)) << "inside a hidden panel";
}

TEST_F(FocusTest, AnEmptyFocusSkipsItsOwnRectangleOnly) {
  // A zero-sized box, focused through group 0, gets no frame, while group 1 still gets one.
  Box* empty = Add("e", 0, 0, 0, 0);
  Box* full = Add("f", 1000, 1000, 400, 400);
  movie_->SetControllerCount(2);
  movie_->SetControllerFocusGroup(1, 1);
  movie_->SetFocusFromScript(empty, 0, MovieImpl::Focus_Keyboard);
  movie_->SetFocusFromScript(full, 1, MovieImpl::Focus_Keyboard);
  ASSERT_TRUE(movie_->AreFocusRectsDirty());
  // The advance flushes drawing, which rebuilds the rectangles and clears the dirty flag.
  movie_->Advance(0.01f, 0, false);
  EXPECT_FALSE(movie_->AreFocusRectsDirty()) << "the pass does not repeat every frame";
  Render::TreeNode* layer = movie_->GetFocusRectLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetParent(), movie_->GetRenderRoot());
  // Only group 1's frame is in the layer.
  ASSERT_EQ(Render::GetChildCount(layer), 1u);
  EXPECT_EQ(movie_->GetFocusGroup(0).FocusRectNode, nullptr);
  Render::TreeNode* node = movie_->GetFocusGroup(1).FocusRectNode;
  ASSERT_NE(node, nullptr);
  auto* provider = static_cast<ShapeMeshProvider*>(static_cast<const Render::TreeShape*>(node->GetData())->Shape);
  // Group 1's frame is widened by a pixel on each side and drawn in its own colour.
  EXPECT_EQ(provider->GetIdentityBounds(), (Render::RectF{980, 980, 1420, 1420}));
  auto* shape = static_cast<ShapePathData*>(provider->GetShape());
  ASSERT_NE(shape->FillStyleAt(1), nullptr);
  // The same formula as GroupColor for group 1.
  EXPECT_EQ(shape->FillStyleAt(1)->Color, ((0x1080D0u ^ 0xFFFFFF00u) | 0xFF000000u));

  // Hiding the rectangle takes the frame away at the next advance.
  movie_->HideFocusRect(1);
  // The hidden group is skipped at the rebuild, which leaves the layer empty.
  movie_->Advance(0.01f, 0, false);
  EXPECT_EQ(Render::GetChildCount(layer), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl
