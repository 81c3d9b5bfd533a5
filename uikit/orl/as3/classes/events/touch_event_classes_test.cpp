// The touch and gesture events' local values on a display-object target: derived once from the
// stage values through the inverse of the target's world matrix (its parent's for a transform
// gesture's offsets), never over a value a script or the constructor set.

#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/events/touch_event_classes.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl::AS3::Testing {
namespace {

class TouchEventTest : public DisplayMovieTest {
 protected:
  template <typename T>
  T* Made(const Value& v) {
    auto* e = dynamic_cast<T*>(v.GetObject());
    EXPECT_NE(e, nullptr);
    return e;
  }
};

TEST_F(TouchEventTest, LocalValuesComeFromTheTargetsInverseWorldMatrix) {
  // "box" stands 50 pixels right of the origin; inside it a scaled child.
  DisplayObject* box = Child("box");
  const Value target = Bind(box);
  Value event = New("flash.events.TouchEvent", {Value(vm_->MakeString("touchBegin"))});
  auto* touch = Made<TouchEventInstance>(event);
  ASSERT_NE(touch, nullptr);
  touch->SetTarget(target.GetObject());
  touch->stageX = 60 * 20, touch->stageY = 7 * 20, touch->sizeX = 55 * 20, touch->sizeY = 2 * 20;
  // Setting localX derives the others first, then keeps the script's value.
  Set(event, "localX", Value(3.0));
  EXPECT_EQ(Number(Get(event, "localX")), 3);
  EXPECT_EQ(Number(Get(event, "localY")), 7);
  EXPECT_EQ(Number(Get(event, "sizeX")), 5) << "the size is mapped as a point, translation included";
  EXPECT_EQ(Number(Get(event, "sizeY")), 2);
  EXPECT_EQ(Number(Get(event, "stageX")), 60);
  // Without a display-object target everything local reads 0, sizes included.
  Value loose = New("flash.events.TouchEvent", {Value(vm_->MakeString("touchBegin"))});
  Made<TouchEventInstance>(loose)->sizeX = 100;
  EXPECT_EQ(Number(Get(loose, "localX")), 0);
  EXPECT_EQ(Number(Get(loose, "sizeX")), 0);
  // The constructor's local values stay.
  Value given = New("flash.events.TouchEvent", {Value(vm_->MakeString("touchTap")), Value(false), Value(false), Value(1), Value(true),
                                                Value(9.0)});
  Made<TouchEventInstance>(given)->SetTarget(target.GetObject());
  EXPECT_EQ(Number(Get(given, "localX")), 9);
  Call(event, "updateAfterEvent", {});
  EXPECT_NE(Messages().find("The method instance::TouchEvent::updateAfterEvent() is not implemented"), std::string::npos);

  // A gesture and its tap position.
  Value tap = New("flash.events.PressAndTapGestureEvent", {Value(vm_->MakeString("gesturePressAndTap"))});
  auto* press = Made<PressAndTapGestureEventInstance>(tap);
  press->SetTarget(target.GetObject());
  press->stageX = 70 * 20, press->tapStageX = 80 * 20, press->tapStageY = 20;
  EXPECT_EQ(Number(Get(tap, "localX")), 20);
  EXPECT_EQ(Number(Get(tap, "tapLocalX")), 0) << "the tap's stage position is not known";
  press->tapLocalDone = 0, press->tapStageValid = 1;
  EXPECT_EQ(Number(Get(tap, "tapLocalX")), 30);
  EXPECT_EQ(Number(Get(tap, "tapLocalY")), 1);

  // A transform gesture's offsets are in the parent's space: the main timeline's, unscaled here;
  // scaled by two, the offsets halve.
  Value zoom = New("flash.events.TransformGestureEvent", {Value(vm_->MakeString("gestureZoom"))});
  auto* gesture = Made<TransformGestureEventInstance>(zoom);
  DisplayObject* leaf = FirstChild(box);
  ASSERT_NE(leaf, nullptr);
  Render::Matrix2x4 twice;
  twice.SetIdentity();
  twice.M[0][0] = twice.M[1][1] = 2;
  box->SetMatrix(twice);
  gesture->SetTarget(Bind(leaf).GetObject());
  gesture->stageX = 100, gesture->stageOffsetX = 10 * 20, gesture->stageOffsetY = 4 * 20;
  EXPECT_EQ(Number(Get(zoom, "offsetX")), 5);
  EXPECT_EQ(Number(Get(zoom, "offsetY")), 2);
  // Its clone derives them anew.
  Value copy = Call(zoom, "clone", {});
  Made<TransformGestureEventInstance>(copy)->SetTarget(target.GetObject());
  EXPECT_EQ(Number(Get(copy, "offsetX")), 10);
}

TEST_F(TouchEventTest, ShaderMembersAreStubsAndAShaderJobDispatchesNothing) {
  const Value shader = New("flash.display.Shader");
  ASSERT_TRUE(shader.IsObject());
  const Value hint = Get(shader, "precisionHint");
  EXPECT_TRUE(hint.IsUndefined());
  EXPECT_NE(Messages().find("The method precisionHint() is not implemented\n"), std::string::npos);
  const Value job = New("flash.display.ShaderJob");
  ASSERT_TRUE(job.IsObject());
  Call(job, "start", {Value(true)});
  EXPECT_NE(Messages().find("The method start() is not implemented\n"), std::string::npos);
  EXPECT_FALSE(vm_->IsExceptionPending());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
