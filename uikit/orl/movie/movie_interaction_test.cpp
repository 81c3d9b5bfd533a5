// A whole movie driven by host input: a button from the project's SWF writer, hovered, pressed,
// released, reached with Tab and pressed with Enter, read back from the display and render trees.

#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/test_swf_button_morph_writer.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace {

class InteractionTest : public Testing::OneFrameMovieTest {
 protected:
  void SetUp() override {
    OneFrameMovieTest::SetUp();
    using Testing::SwfButtonRecord;
    Testing::SwfMovie m;
    m.FrameCount = 1;
    m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    m.Tags.push_back(Testing::SwfSquareShapeTag(1, 0, 0, 400));
    m.Tags.push_back(Testing::SwfSquareShapeTag(2, 0, 0, 600));
    // Shape 1 shows up and over and is the hit area; shape 2 shows down.
    std::vector<SwfButtonRecord> records(2);
    records[0].States = 0x08 | 0x02 | 0x01;
    records[0].Id = 1;
    records[1].States = 0x04;
    records[1].Id = 2;
    records[1].Depth = 2;
    m.Tags.push_back(Testing::SwfDefineButton2Tag(3, false, records, false));
    m.Tags.push_back(Testing::SwfPlaceAt(1, 3, 1000));  // 50 to 70 pixels across
    Sprite* main = PlayOneFrame(&m);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetChildCount(), 1u);
    ASSERT_EQ(main->GetChildAt(0)->GetType(), DisplayObject::Type_Button);
    button_ = static_cast<ButtonDisplayObject*>(main->GetChildAt(0));
  }
  void Mouse(uint32_t type, float x, float y) {
    InputEvent e;
    e.EventType = type;
    e.Mouse = InputEvent::MouseFields{x, y, 0, 0, 0};
    EXPECT_EQ(movie_->HandleEvent(e), 3u);
  }
  void Key(uint32_t type, uint32_t key, uint32_t character) {
    InputEvent e;
    e.EventType = type;
    e.Key = InputEvent::KeyFields{key, 0, character, 0};
    EXPECT_EQ(movie_->HandleEvent(e), 3u);
  }
  // The state list whose node the button shows.
  int ShownList() {
    Render::TreeNode* node = button_->PeekRenderNode();
    if (!node || Render::GetChildCount(node) != 1) return -1;
    for (int list = 0; list < 3; ++list) {
      if (button_->PeekStateNode(list) && button_->PeekStateNode(list)->GetParent() == node) return list;
    }
    return -1;
  }

  ButtonDisplayObject* button_ = nullptr;
};

TEST_F(InteractionTest, HostInputMovesTheButtonThroughItsStates) {
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Up);
  Mouse(InputEvent::MouseMove, 60, 10);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up) << "nothing happens before the advance";
  Step();
  EXPECT_EQ(movie_->GetMouse(0)->GetTarget(), button_);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Over);
  EXPECT_TRUE(movie_->HitTest(60, 10, 2, 0)) << "the viewer's consumed test";
  EXPECT_FALSE(movie_->HitTest(10, 10, 2, 0));

  Mouse(InputEvent::MouseDown, 60, 10);
  Step();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Down);
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Down);
  Mouse(InputEvent::MouseUp, 60, 10);
  Step();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
  Mouse(InputEvent::MouseMove, 10, 10);
  Step();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Up);
}

TEST_F(InteractionTest, TabFocusesTheButtonWithARectangleAndEnterPressesIt) {
  Key(InputEvent::KeyDown, 9, 9);
  Key(InputEvent::KeyUp, 9, 0);
  Step();
  EXPECT_EQ(movie_->GetFocusedObject(0), button_);
  EXPECT_TRUE(movie_->IsFocusRectShown(0));
  Render::TreeNode* layer = movie_->GetFocusRectLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(Render::GetChildCount(layer), 1u);
  // The rectangles sit above everything else of the movie.
  const auto* rootData = static_cast<const Render::TreeContainer*>(movie_->GetRenderRoot()->GetData());
  EXPECT_EQ(rootData->Children.Get(rootData->Children.GetCount() - 1), layer);

  // Enter presses during the input pass, and the release waits for the button's next frame.
  Key(InputEvent::KeyDown, 13, 13);
  movie_->ProcessInput();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Down);
  Key(InputEvent::KeyUp, 13, 0);
  Step();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over) << "released; keyboard focus shows over";

  // A mouse move hides the rectangle when the script side's setting is 0 (an ActionScript 3 root
  // starts it at 1).
  movie_->SetFlagField(MovieImpl::Flag_FieldMoveKeepsFocusRect, 0);
  Mouse(InputEvent::MouseMove, 10, 10);
  Step();
  EXPECT_FALSE(movie_->IsFocusRectShown(0));
  EXPECT_EQ(Render::GetChildCount(layer), 0u);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up) << "the keyboard highlight went with it";
}

}  // namespace
}  // namespace Calyxa::Orl
