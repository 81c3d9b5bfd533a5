// A text field's node laid out by the capture: the capture formats its view, builds the layout
// and sets the bounds the drawing side culls against, without anyone asking beforehand.

#include "uikit/orl/text/tree_text_data.h"

#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_node.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

class TreeTextDataTest : public Testing::MovieTestBase {
 protected:
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
};

TEST_F(TreeTextDataTest, TheCaptureLaysTextFieldsOut) {
  def_ = Load();
  ASSERT_NE(def_, nullptr);
  movie_ = Play(def_);
  ASSERT_NE(movie_, nullptr);
  movie_->Advance(0.0f, 0, false);
  auto* def = new EditTextChar;
  def->SetBuiltInDefaults();
  def->TextFlags = EditTextChar::ReadOnly;
  def->TextRect = Render::RectF{0, 0, 4000, 2000};
  auto* field = new TextField(def, nullptr, movie_->GetScriptRoot(), nullptr, 3);
  def->Release();
  field->SetText("hello", false);
  Render::TreeNode* node = field->GetRenderNode();
  ASSERT_NE(node, nullptr);

  Render::Testing::RecordingNotify notify;
  auto capture = [&] {
    movie_->Capture(false);
    Render::Context::NextCapture(movie_->GetDisplayHandle(), &notify);
    notify.ClearCaptureHolds();
  };
  capture();
  const auto* shown = static_cast<const TreeTextData*>(node->GetDisplayData());
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->GetLayout(), nullptr) << "laid out by the capture";
  EXPECT_FALSE(shown->Bounds.IsEmpty());
  EXPECT_EQ(shown->Bounds, shown->GetLayout()->GetViewRect());
  const TextLayout* first = shown->GetLayout();

  // A change lays it out again at the next capture.
  field->SetText("hello again", false);
  capture();
  shown = static_cast<const TreeTextData*>(node->GetDisplayData());
  ASSERT_NE(shown->GetLayout(), nullptr);
  EXPECT_NE(shown->GetLayout(), first);
  field->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
