// A whole interface movie from the project's SWF writer: a button and an input text field placed by
// the main timeline, driven only by host input through HandleEvent and Advance, read back from
// the display list and the captured render tree.

#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/test_swf_button_morph_writer.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/text/test_captured_layout.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

constexpr uint32_t kTab = 9, kEnter = 13, kEnd = 35, kHome = 36;

// DefineFont3 1: "abxy", each glyph half an em wide (6 pixels at 12).
Testing::SwfBytes FontTag() {
  Testing::SwfFont2 f;
  f.Id = 1;
  f.Codes = {'a', 'b', 'x', 'y'};
  for (size_t i = 0; i < f.Codes.size(); ++i) {
    Testing::SwfGlyphRecords g(75);
    g.Rect(0, -14000, 9000, 0);
    f.Glyphs.push_back(g.Finish());
    f.Advances.push_back(10240);
  }
  f.Ascent = 16000;
  f.Descent = 4480;
  return f.Tag();
}

// The visible glyphs of a layout as the font's letters (a paragraph's end is an invisible glyph).
std::string ShownLetters(const TextLayout* layout) {
  static constexpr char kLetters[] = "abxy";
  std::string out;
  uint8_t r[32];
  for (const uint8_t* p = layout->GetRecords(); p;) {
    const uint8_t* next = layout->ReadRecord(p, r);
    if (!next) break;
    if (r[0] == TextLayout::Record_Glyph && !(r[1] & TextLayout::Glyph_Invisible)) {
      uint16_t index;
      std::memcpy(&index, r + 2, 2);
      out += index < 4 ? kLetters[index] : '?';
    }
    p = next;
  }
  return out;
}

class InterfaceMovieTest : public Testing::OneFrameMovieTest {
 protected:
  void SetUp() override {
    OneFrameMovieTest::SetUp();
    using Testing::SwfButtonRecord;
    Testing::SwfMovie m;
    m.FrameCount = 1;
    m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    m.Tags.push_back(FontTag());
    m.Tags.push_back(Testing::SwfSquareShapeTag(2, 0, 0, 400));
    m.Tags.push_back(Testing::SwfSquareShapeTag(3, 0, 0, 600));
    std::vector<SwfButtonRecord> records(2);
    records[0].States = 0x08 | 0x02 | 0x01;  // hit, over, up
    records[0].Id = 2;
    records[1].States = 0x04;  // down
    records[1].Id = 3;
    records[1].Depth = 2;
    m.Tags.push_back(Testing::SwfDefineButton2Tag(4, false, records, false));
    Testing::SwfEditText field;
    field.id = 5;
    field.xMax = 2000;  // 100 x 20 pixels
    field.yMax = 400;
    field.fontId = 1;
    field.hasText = true;
    field.initialText = "ab";
    m.Tags.push_back(field.Tag());
    m.Tags.push_back(Testing::SwfPlaceAt(1, 4, 1000));                // the button: 50 to 70 pixels across
    m.Tags.push_back(Testing::SwfPlaceObject2Tag(2, 5, 2000, 1000));  // the field: 100 to 200, 50 to 70 down
    Sprite* main = PlayOneFrame(&m);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetChildCount(), 2u);
    DisplayObject* first = main->GetDisplayList().GetDisplayObjectAtDepth(1);
    DisplayObject* second = main->GetDisplayList().GetDisplayObjectAtDepth(2);
    ASSERT_TRUE(first && first->GetType() == DisplayObject::Type_Button);
    ASSERT_TRUE(second && second->GetType() == DisplayObject::Type_TextField);
    button_ = static_cast<ButtonDisplayObject*>(first);
    field_ = static_cast<TextField*>(second);
  }
  void Mouse(uint32_t type, float x, float y) {
    InputEvent e;
    e.EventType = type;
    e.Mouse = InputEvent::MouseFields{x, y, 0, 0, 0};
    EXPECT_EQ(movie_->HandleEvent(e), 3u);
    Step();
  }
  void Click(float x, float y) {
    Mouse(InputEvent::MouseMove, x, y);
    Mouse(InputEvent::MouseDown, x, y);
    Mouse(InputEvent::MouseUp, x, y);
  }
  void Key(uint32_t key, uint32_t character = 0) {
    InputEvent e;
    e.EventType = InputEvent::KeyDown;
    e.Key = InputEvent::KeyFields{key, 0, character, 0};
    EXPECT_EQ(movie_->HandleEvent(e), 3u);
    e.EventType = InputEvent::KeyUp;
    e.Key.CharCode = 0;
    EXPECT_EQ(movie_->HandleEvent(e), 3u);
    Step();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) Key(uint32_t(*p - 'a' + 'A'), uint32_t(*p));
  }
  std::string Text() const { return field_->GetText(false).ToCStr(); }
  // The field's layout as the renderer would see it: captured, then read from the shown tree.
  const TextLayout* CapturedLayout() {
    return Testing::CapturedLayout(movie_, field_);
  }
  // The state list whose node the button shows in the render tree.
  int ShownList() {
    Render::TreeNode* node = button_->PeekRenderNode();
    if (!node || Render::GetChildCount(node) != 1) return -1;
    for (int list = 0; list < 3; ++list) {
      if (button_->PeekStateNode(list) && button_->PeekStateNode(list)->GetParent() == node) return list;
    }
    return -1;
  }
  size_t FocusRectCount() {
    Render::TreeNode* layer = movie_->GetFocusRectLayer();
    return layer ? Render::GetChildCount(layer) : 0;
  }

  ButtonDisplayObject* button_ = nullptr;
  TextField* field_ = nullptr;
};

// The placed field is the script runtime's: an HTML field with an editor from the start, input
// since its definition is not read-only, with its definition's text shown in the captured tree.
TEST_F(InterfaceMovieTest, TheTimelinePlacesAnEditableTextField) {
  EXPECT_NE(field_->GetTextFieldFlags() & TextField::Flag_Html, 0u);
  ASSERT_NE(field_->GetView()->GetEditor(), nullptr);
  EXPECT_FALSE(field_->IsReadOnly());
  EXPECT_EQ(field_->GetParent(), movie_->GetScriptRoot()->GetMainTimeline());
  EXPECT_EQ(Text(), "ab");
  EXPECT_FLOAT_EQ(field_->GetX(), 100.0f);
  EXPECT_FLOAT_EQ(field_->GetY(), 50.0f);
  const TextLayout* layout = CapturedLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(ShownLetters(layout), "ab");
}

TEST_F(InterfaceMovieTest, HostInputDrivesTheButtonAndTypesIntoTheField) {
  // Over, then down, then over again, and the viewer's consumed test over both objects.
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Up);
  Mouse(InputEvent::MouseMove, 60, 10);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Over);
  Mouse(InputEvent::MouseDown, 60, 10);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Down);
  EXPECT_EQ(ShownList(), ButtonDisplayObject::List_Down);
  Mouse(InputEvent::MouseUp, 60, 10);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
  EXPECT_TRUE(movie_->HitTest(60, 10, 2, 0));
  EXPECT_TRUE(movie_->HitTest(150, 60, 2, 0));
  EXPECT_FALSE(movie_->HitTest(150, 10, 2, 0));

  // A click in the field moves the mouse off the button and gives the field the keyboard; the
  // mouse focuses without a rectangle and without selecting.
  Click(150, 60);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  ASSERT_EQ(movie_->GetFocusedObject(0), field_);
  EXPECT_EQ(FocusRectCount(), 0u);
  EXPECT_EQ(field_->GetSelectionBegin(), field_->GetSelectionEnd());
  Key(kEnd);
  Type("xy");
  EXPECT_EQ(Text(), "abxy");
  Key(kHome);
  Type("y");
  EXPECT_EQ(Text(), "yabxy");
  Key(8);  // Backspace
  EXPECT_EQ(Text(), "abxy");
  const TextLayout* layout = CapturedLayout();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(ShownLetters(layout), "abxy") << "the typed text is what the renderer gets";
}

TEST_F(InterfaceMovieTest, TabMovesTheFocusRectangleFromTheButtonToTheField) {
  Key(kTab, kTab);
  ASSERT_EQ(movie_->GetFocusedObject(0), button_);
  EXPECT_TRUE(movie_->IsFocusRectShown(0));
  EXPECT_EQ(FocusRectCount(), 1u);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over) << "keyboard focus shows over";
  // Captured, the rectangle frames the button where it stands (20 pixels from 50 across), give
  // or take the half pixel its edges are widened by for smoothing.
  CapturedLayout();
  Render::TreeNode* frame = Render::TreeContainer::Of(movie_->GetFocusRectLayer())->Children.Get(0);
  const auto* shown = static_cast<const Render::TreeNodeData*>(frame->GetDisplayData());
  ASSERT_NE(shown, nullptr);
  EXPECT_NEAR(shown->Bounds.x1, 1000, 10);
  EXPECT_NEAR(shown->Bounds.y1, 0, 10);
  EXPECT_NEAR(shown->Bounds.x2, 1400, 10);
  EXPECT_NEAR(shown->Bounds.y2, 400, 10);
  InputEvent enter;
  enter.EventType = InputEvent::KeyDown;
  enter.Key = InputEvent::KeyFields{kEnter, 0, kEnter, 0};
  movie_->HandleEvent(enter);
  movie_->ProcessInput();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Down);
  enter.EventType = InputEvent::KeyUp;
  enter.Key.CharCode = 0;
  movie_->HandleEvent(enter);
  Step();
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Over);
  EXPECT_EQ(Text(), "ab") << "Enter on the button types nothing into the field";

  // Tab on: the field takes the keyboard with all its text selected; text fields draw no
  // rectangle, and the button shows up again.
  Key(kTab, kTab);
  ASSERT_EQ(movie_->GetFocusedObject(0), field_);
  EXPECT_EQ(field_->GetSelectionBegin(), 0u);
  EXPECT_EQ(field_->GetSelectionEnd(), 2u);
  EXPECT_EQ(FocusRectCount(), 0u);
  EXPECT_EQ(button_->GetState(), ButtonDisplayObject::State_Up);
  Type("x");
  EXPECT_EQ(Text(), "x") << "typing replaces the selection";
}

}  // namespace
}  // namespace Calyxa::Orl
