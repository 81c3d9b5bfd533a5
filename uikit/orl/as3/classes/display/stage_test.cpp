// Stage through its thunks on a movie's real stage: the texts align and scaleMode take and read
// back, the visible size truncated toward zero, the focus a Stage answers for, the count of
// "mouseCursorChange" listeners, the render request, the inert members' notices, and a Stage a
// script makes, which has no stage behind it.

#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/display/stage_class.h"
#include "uikit/orl/as3/classes/events/test_bound_dispatcher.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/movie/movie_viewport.h"

#include <cmath>
#include <limits>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Each text goes through AlignmentOf and back through AlignmentName, so the pair is checked
// together. "TLX" reads back "LT" because only the first two characters count, and "TX" reads back
// "T". Lower-case "tl", "X" and "C" all fall to the centre, which reads back as "".
TEST(StageTextTest, AlignAndScaleModeTextsAsTheStageReadsThem) {
  struct Row {
    const char* given;
    const char* readBack;
  } const alignRows[] = {
      {"TL", "LT"}, {"LT", "LT"}, {"TLX", "LT"}, {"TR", "TR"}, {"RT", "TR"}, {"BL", "LB"}, {"LB", "LB"},
      {"BR", "RB"}, {"RB", "RB"}, {"T", "T"},   {"TX", "T"},   {"B", "B"},   {"L", "L"},   {"R", "R"},
      {"tl", ""},   {"", ""},     {"X", ""},    {"C", ""},
  };
  for (const Row& row : alignRows) {
    EXPECT_STREQ(StageText::AlignmentName(StageText::AlignmentOf(row.given)), row.readBack) << row.given;
  }
  // Alignment values just past either end of the named range 1 to 8 have no name and read as "".
  EXPECT_STREQ(StageText::AlignmentName(9), "");
  EXPECT_STREQ(StageText::AlignmentName(-1), "");

  // Scale names match without regard to case but otherwise exactly. A trailing space, an empty
  // text or an unknown word all select showAll (mode 1), which is also what ScaleModeName gives
  // back for it.
  const Row scaleRows[] = {
      {"NOSCALE", "noScale"}, {"noscale", "noScale"}, {"exactFit", "exactFit"}, {"NoBorder", "noBorder"},
      {"showAll", "showAll"}, {"noScale ", "showAll"}, {"", "showAll"},         {"fit", "showAll"},
      // Only ASCII letters fold: a dotless capital I (U+0130) is no "i".
      {"noScal\xC4\xB0", "showAll"},
  };
  for (const Row& row : scaleRows) {
    EXPECT_STREQ(StageText::ScaleModeName(StageText::ScaleModeOf(row.given)), row.readBack) << row.given;
  }
}

// 10.5 to 20.25 is a span of 9.75, which becomes 9. 0 to -3.7 gives -3, not -4, so the span is cut
// toward zero rather than floored. 1e20 and negative infinity clamp to the int32 ends, and NaN
// gives 0.
TEST(StageTextTest, WholePixelsTruncateTowardZero) {
  EXPECT_EQ(StageText::WholePixels(0, 799.9f), 799);
  EXPECT_EQ(StageText::WholePixels(10.5f, 20.25f), 9);
  EXPECT_EQ(StageText::WholePixels(0, -3.7f), -3);
  EXPECT_EQ(StageText::WholePixels(0, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(StageText::WholePixels(0, 1e20f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(StageText::WholePixels(0, -std::numeric_limits<float>::infinity()), std::numeric_limits<int32_t>::min());
  // Orientation 4 lies past the named values 0 to 3, so it reads "unknown".
  EXPECT_STREQ(StageText::DeviceOrientationName(3), "upsideDown");
  EXPECT_STREQ(StageText::DeviceOrientationName(4), "unknown");
}

// Fixture over the display test movie. Its helpers wrap display objects as script values and pass
// each value to Hold before returning it, so tests can keep using the value across later calls.
class StageTest : public DisplayMovieTest {
 protected:
  // Fails the test if the movie's stage yields no script object, or if that object's kind is not
  // Type_Stage.
  Value Stage() {
    Object* instance = DisplayObjectInstance::EnsureInstanceOf(movie_->GetStage());
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(DisplayObjectInstance::KindOf(instance), uint32_t(Traits::Type_Stage));
    Value value(instance);
    Hold(value);
    return value;
  }
  Value Instance(DisplayObject* object) {
    Value value(DisplayObjectInstance::EnsureInstanceOf(object));
    Hold(value);
    return value;
  }
  // Buffer and view sizes get the same numbers, so only Scale sets the view apart from a plain
  // window. The whole viewport is handed to the movie in one call.
  void SetViewport(int width, int height, float scale) {
    MovieViewport viewport;
    viewport.BufferWidth = viewport.Width = width;
    viewport.BufferHeight = viewport.Height = height;
    viewport.Scale = scale;
    movie_->SetViewport(viewport);
  }
};

// Every listed child's stage, the stage's own stage and the main timeline's parent must be the
// very object Stage() returned.
TEST_F(StageTest, EveryObjectOnTheListReachesTheOneStage) {
  const Value stage = Stage();
  for (const char* name : {"deep", "box", "square"}) {
    EXPECT_EQ(Get(Instance(Child(name)), "stage").GetObject(), stage.GetObject()) << name;
  }
  EXPECT_EQ(Get(stage, "stage").GetObject(), stage.GetObject());
  EXPECT_EQ(Get(Instance(main_), "parent").GetObject(), stage.GetObject());
}

// All three spellings store alignment 5 in the movie and read back "LT". Get answers from the
// movie's value, not from the text last set.
TEST_F(StageTest, AlignAndScaleModeGoToTheMovieAndReadBackInTheStagesSpelling) {
  const Value stage = Stage();
  for (const char* text : {"TL", "LT", "TLX"}) {
    Set(stage, "align", Value(vm_->MakeString(text)));
    EXPECT_EQ(movie_->GetViewAlignment(), 5) << text;
    EXPECT_EQ(Text(Get(stage, "align")), "LT") << text;
  }
  // "tl" (lower case) and null both select the centre, which reads back as "".
  Set(stage, "align", Value(vm_->MakeString("tl")));
  EXPECT_EQ(Text(Get(stage, "align")), "");
  Set(stage, "align", Value::GetNull());
  EXPECT_EQ(Text(Get(stage, "align")), "");
  // "NOSCALE" selects noScale despite its case. An unknown name falls to showAll, and neither case
  // raises an exception.
  Set(stage, "scaleMode", Value(vm_->MakeString("NOSCALE")));
  EXPECT_EQ(movie_->GetViewScaleMode(), int32_t(MovieImpl::Scale_NoScale));
  EXPECT_EQ(Text(Get(stage, "scaleMode")), "noScale");
  Set(stage, "scaleMode", Value(vm_->MakeString("whatever")));
  EXPECT_EQ(Text(Get(stage, "scaleMode")), "showAll");
  EXPECT_FALSE(vm_->IsExceptionPending());
}

// noScale with top-left alignment makes the visible rectangle follow the viewport's pixels, so its
// span is size times scale.
TEST_F(StageTest, TheVisibleWidthIsTruncatedTowardZero) {
  const Value stage = Stage();
  Set(stage, "scaleMode", Value(vm_->MakeString("noScale")));
  Set(stage, "align", Value(vm_->MakeString("TL")));
  // Without scaling the stage shows the viewport's pixels times its scale: 800 x 0.999875 = 799.9.
  SetViewport(800, 600, 0.999875f);
  const Render::RectF visible = movie_->GetVisibleFrameRect();
  // The asserts pin the float span between 799.5 and 800, so rounding would give 800 and only
  // truncation gives 799. Likewise 600 x 0.999875 = 599.925 reads 599.
  ASSERT_GT(visible.x2 - visible.x1, 799.5f);
  ASSERT_LT(visible.x2 - visible.x1, 800.0f);
  EXPECT_EQ(Number(Get(stage, "stageWidth")), 799);
  EXPECT_EQ(Number(Get(stage, "stageHeight")), 599);
  // At scale 1 the spans are whole numbers, so nothing is cut: 1024 and 768.
  SetViewport(1024, 768, 1.0f);
  EXPECT_EQ(Number(Get(stage, "stageWidth")), 1024);
  EXPECT_EQ(Number(Get(stage, "stageHeight")), 768);
}

TEST_F(StageTest, WidthAndHeightAreTheContentsBounds) {
  const Value stage = Stage();
  // The square (100 px, its shape's bounds half a pixel wider on each side for its outline) sits
  // at 0, 50 and 200 px: from -0.5 to 300.5 across, -0.5 to 100.5 down.
  EXPECT_DOUBLE_EQ(Number(Get(stage, "width")), 301.0);
  EXPECT_DOUBLE_EQ(Number(Get(stage, "height")), 101.0);
  // Setting width is inert. The value stays 301, and the logged notice names widthSet.
  Set(stage, "width", Value(10.0));
  EXPECT_DOUBLE_EQ(Number(Get(stage, "width")), 301.0);
  EXPECT_NE(Messages().find("The method Stage::widthSet() is not implemented"), std::string::npos);
}

// focus starts null. Setting it to box's instance moves the movie's focus in slot 0, and reading
// it back gives the same instance.
TEST_F(StageTest, FocusAnswersForInteractiveObjectsOnlyAndSettingItMovesTheMoviesFocus) {
  const Value stage = Stage();
  EXPECT_TRUE(Get(stage, "focus").IsNullObject());
  DisplayObject* box = Child("box");
  const Value boxValue = Instance(box);
  Set(stage, "focus", boxValue);
  EXPECT_EQ(movie_->GetFocusedObject(0), box);
  EXPECT_EQ(Get(stage, "focus").GetObject(), boxValue.GetObject());
  // A button holding the focus is not reported (its kind is SimpleButton's).
  Value button = New("flash.display.SimpleButton");
  ASSERT_FALSE(vm_->IsExceptionPending());
  auto* buttonInstance = AsDisplayObjectInstance(button);
  ASSERT_NE(buttonInstance, nullptr);
  ASSERT_NE(buttonInstance->GetDisplayObject(), nullptr);
  Call(Instance(main_), "addChild", {button});
  ASSERT_FALSE(vm_->IsExceptionPending());
  movie_->SetFocus(buttonInstance->GetDisplayObject(), 0, MovieImpl::Focus_Host);
  ASSERT_EQ(movie_->GetFocusedObject(0), buttonInstance->GetDisplayObject());
  EXPECT_TRUE(Get(stage, "focus").IsNullObject());
  // Setting focus to null clears the movie's focus in slot 0.
  Set(stage, "focus", Value::GetNull());
  EXPECT_EQ(movie_->GetFocusedObject(0), nullptr);
}

// Adding the same listener twice for "mouseCursorChange" counts 2. A listener for another type
// ("resize") leaves the count alone.
TEST_F(StageTest, MouseCursorChangeListenersAreCountedOnEveryCall) {
  const Value stage = Stage();
  auto* stageObject = dynamic_cast<AS3Stage*>(movie_->GetStage());
  ASSERT_NE(stageObject, nullptr);
  const Value listener = MakeCodeListener(root_, [](EventInstance*) {});
  Hold(listener);
  const Value cursor(vm_->MakeString("mouseCursorChange"));
  Call(stage, "addEventListener", {cursor, listener});
  Call(stage, "addEventListener", {cursor, listener});
  EXPECT_EQ(stageObject->GetMouseCursorListenerCount(), 2);
  EXPECT_TRUE(Call(stage, "hasEventListener", {cursor}).ToBoolean());
  Call(stage, "addEventListener", {Value(vm_->MakeString("resize")), listener});
  EXPECT_EQ(stageObject->GetMouseCursorListenerCount(), 2);
  const Value never = MakeCodeListener(root_, [](EventInstance*) {});
  Hold(never);
  // Removing a listener that was never added still lowers the count from 2 to 1. The count follows
  // add and remove calls for the type, not the dispatcher's listener list.
  Call(stage, "removeEventListener", {cursor, never});
  EXPECT_EQ(stageObject->GetMouseCursorListenerCount(), 1);
  // A null listener is the dispatcher's TypeError, and the count stays.
  Call(stage, "addEventListener", {cursor, Value::GetNull()});
  EXPECT_EQ(TakeErrorId(), 2007);
  EXPECT_EQ(stageObject->GetMouseCursorListenerCount(), 1);
}

// The handler reads stageWidth itself, so it sees the size at dispatch time. One Advance after a
// 640-wide viewport gives exactly one call, and that call reads 640.
TEST_F(StageTest, ANewVisibleSizeReachesTheStagesResizeListenersWithTheNewSize) {
  const Value stage = Stage();
  Set(stage, "scaleMode", Value(vm_->MakeString("noScale")));
  std::vector<double> widths;
  const Value listener = MakeCodeListener(root_, [&](EventInstance*) { widths.push_back(Number(Get(stage, "stageWidth"))); });
  Hold(listener);
  Call(stage, "addEventListener", {Value(vm_->MakeString("resize")), listener});
  SetViewport(640, 480, 1.0f);
  movie_->Advance(1.0f / 12, 0, true);
  EXPECT_EQ(widths, std::vector<double>{640});
  // Under "showAll" a new window of the same shape shows the same stage: still a resize of the
  // view, and the stage reads the movie's own width.
  Set(stage, "scaleMode", Value(vm_->MakeString("showAll")));
  // Advancing once after the scale-mode change dispatches any resize it causes before widths is
  // cleared. Only the resize from 1280 x 960 is then recorded.
  movie_->Advance(1.0f / 12, 0, true);
  widths.clear();
  SetViewport(1280, 960, 1.0f);
  movie_->Advance(1.0f / 12, 0, true);
  // Exactly one resize is seen, and the width read inside it equals what stageWidth reads
  // afterward.
  ASSERT_EQ(widths.size(), 1u);
  EXPECT_EQ(widths[0], Number(Get(stage, "stageWidth")));
}

// invalidate sets the root's render request. The inert getters answer 0, "" and null, and setting
// frameRate to 5 leaves the definition's own rate. Each notice line must appear in Messages;
// colorGet's line has the "instance::" prefix that the others lack.
TEST_F(StageTest, InvalidateAsksForARenderAndInertMembersLogTheirNotices) {
  const Value stage = Stage();
  Call(stage, "invalidate", {});
  EXPECT_TRUE(root_->IsRenderRequested());
  EXPECT_EQ(Number(Get(stage, "color")), 0);
  EXPECT_EQ(Text(Get(stage, "quality")), "");
  EXPECT_TRUE(Get(stage, "fullScreenSourceRect").IsNullObject());
  Set(stage, "frameRate", Value(5.0));
  EXPECT_DOUBLE_EQ(Number(Get(stage, "frameRate")), double(def_->GetFrameRate()));
  for (const char* line : {"The method instance::Stage::colorGet() is not implemented\n",
                           "The method Stage::qualityGet() is not implemented\n",
                           "The method Stage::fullScreenSourceRectGet() is not implemented\n",
                           "The method Stage::frameRateSet() is not implemented\n"}) {
    EXPECT_NE(Messages().find(line), std::string::npos) << line;
  }
  EXPECT_FALSE(vm_->IsExceptionPending());
}

TEST_F(StageTest, OrientationAndTheFocusRectangle) {
  const Value stage = Stage();
  // orientation reads "" until setOrientation stores a name, which then reads back unchanged.
  EXPECT_EQ(Text(Get(stage, "orientation")), "");
  Call(stage, "setOrientation", {Value(vm_->MakeString("rotatedLeft"))});
  EXPECT_EQ(Text(Get(stage, "orientation")), "rotatedLeft");
  EXPECT_TRUE(Get(stage, "stageFocusRect").ToBoolean());
  // stageFocusRect lives under the 0x180 mask of the interactive flags. Setting false leaves 0x100
  // set and clears 0x80, and setting true sets both bits.
  auto* stageObject = static_cast<InteractiveObject*>(movie_->GetStage());
  Set(stage, "stageFocusRect", Value(false));
  EXPECT_EQ(stageObject->GetInteractiveFlags() & 0x180u, 0x100u);
  EXPECT_FALSE(Get(stage, "stageFocusRect").ToBoolean());
  Set(stage, "stageFocusRect", Value(true));
  EXPECT_EQ(stageObject->GetInteractiveFlags() & 0x180u, 0x180u);
  EXPECT_TRUE(Get(stage, "stageFocusRect").ToBoolean());
}

// A script-made Stage has no display object behind it, so none of these writes reach the movie:
// alignment stays 5, scale mode stays ShowAll, focus stays clear and no render is requested.
TEST_F(StageTest, AStageAScriptMakesAnswersDefaultsAndChangesNothing) {
  const Value built = New("flash.display.Stage");
  ASSERT_FALSE(vm_->IsExceptionPending());
  ASSERT_NE(AsDisplayObjectInstance(built), nullptr);
  EXPECT_EQ(AsDisplayObjectInstance(built)->GetDisplayObject(), nullptr);
  // Alignment is preset to 5, a value other than the centre, so any change made through the built
  // Stage would show.
  movie_->SetViewAlignment(5);
  Set(built, "align", Value(vm_->MakeString("BR")));
  Set(built, "scaleMode", Value(vm_->MakeString("noScale")));
  Set(built, "focus", Instance(Child("box")));
  Call(built, "setOrientation", {Value(vm_->MakeString("upsideDown"))});
  Call(built, "invalidate", {});
  ASSERT_FALSE(vm_->IsExceptionPending());
  EXPECT_EQ(movie_->GetViewAlignment(), 5);
  EXPECT_EQ(movie_->GetViewScaleMode(), int32_t(MovieImpl::Scale_ShowAll));
  EXPECT_EQ(movie_->GetFocusedObject(0), nullptr);
  EXPECT_FALSE(root_->IsRenderRequested());
  EXPECT_EQ(Text(Get(built, "align")), "");
  EXPECT_EQ(Text(Get(built, "scaleMode")), "showAll");
  EXPECT_EQ(Number(Get(built, "stageWidth")), 0);
  EXPECT_DOUBLE_EQ(Number(Get(built, "width")), 0);
  EXPECT_DOUBLE_EQ(Number(Get(built, "frameRate")), 0);
  EXPECT_TRUE(Get(built, "focus").IsNullObject());
  EXPECT_EQ(Text(Get(built, "orientation")), "");
  EXPECT_TRUE(Get(built, "stageFocusRect").ToBoolean());
  EXPECT_EQ(Number(Get(built, "numChildren")), 0);
  EXPECT_FALSE(vm_->IsExceptionPending());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
