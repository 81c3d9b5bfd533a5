// Sprite's own members through their thunks: the hand cursor's two bits, the hit area, mouse
// drags over the movie's drag records, and the members the kit does not implement.

#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/display/sprite.h"

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Fixture that reaches Sprite members through the script instances of named children of the main
// timeline.
class SpriteTest : public DisplayMovieTest {
 protected:
  // The timeline object's own script instance (a MovieClip, so a Sprite).
  Value Instance(DisplayObject* object) {
    // EnsureInstanceOf hands back the object's script instance and makes one when none exists; the
    // check catches an object that cannot have one.
    Object* instance = DisplayObjectInstance::EnsureInstanceOf(object);
    EXPECT_NE(instance, nullptr);
    Value value(instance);
    Hold(value);
    return value;
  }
};

// useHandCursor reads true only when both the Set bit and the value bit are on, and the getter
// goes by those interactive flags on the display object.
TEST_F(SpriteTest, TheHandCursorReadsTrueOnlyOnceAScriptAskedForIt) {
  auto* box = static_cast<InteractiveObject*>(Child("box"));
  const Value self = Instance(box);
  EXPECT_FALSE(Get(self, "useHandCursor").ToBoolean());
  // The value bit alone, as the movie layer may leave it, is not a request.
  box->SetInteractiveFlags(InteractiveObject::IFlag_HandCursorValue, true);
  EXPECT_FALSE(Get(self, "useHandCursor").ToBoolean());
  // Assigning false still marks the cursor as set, which is what lets the later true assignment be
  // read back.
  Set(self, "useHandCursor", Value(false));
  EXPECT_FALSE(Get(self, "useHandCursor").ToBoolean());
  EXPECT_TRUE(box->GetInteractiveFlags() & InteractiveObject::IFlag_HandCursorSet);
  Set(self, "useHandCursor", Value(true));
  EXPECT_TRUE(Get(self, "useHandCursor").ToBoolean());
  Set(self, "buttonMode", Value(true));
  EXPECT_TRUE(Get(self, "buttonMode").ToBoolean());
}

// hitArea is stored on the display object as the sprite behind the given instance and reads back
// as that same instance; null clears it.
TEST_F(SpriteTest, TheHitAreaReadsBackTheSpriteItWasGiven) {
  auto* deep = static_cast<Sprite*>(Child("deep"));
  DisplayObject* box = Child("box");
  const Value self = Instance(deep);
  EXPECT_TRUE(Get(self, "hitArea").IsNullObject());
  const Value area = Instance(box);
  Set(self, "hitArea", area);
  ASSERT_FALSE(vm_->IsExceptionPending());
  EXPECT_EQ(deep->GetHitArea(), box);
  EXPECT_EQ(Get(self, "hitArea").GetObject(), area.GetObject());
  Set(self, "hitArea", Value::GetNull());
  EXPECT_EQ(deep->GetHitArea(), nullptr);
  EXPECT_TRUE(Get(self, "hitArea").IsNullObject());
}

// A drag is recorded per controller (0 here) in the movie's drag state, whichever sprite later
// asks to stop it.
TEST_F(SpriteTest, TheFirstDragHoldsTheMouseUntilAnySpriteStopsIt) {
  DisplayObject* deep = Child("deep");
  DisplayObject* box = Child("box");
  const Value first = Instance(deep);
  const Value second = Instance(box);
  movie_->SetMousePosition(0, 300, 500);
  Call(first, "startDrag", {});
  ASSERT_FALSE(vm_->IsExceptionPending());
  MovieImpl::DragState drag;
  ASSERT_TRUE(movie_->GetDragState(0, &drag));
  EXPECT_EQ(drag.Object, deep);
  EXPECT_FALSE(drag.LockCenter);
  EXPECT_FALSE(drag.Bound);
  // Without lock centre the grab keeps the object where it is: its x (0) less the mouse's.
  EXPECT_FLOAT_EQ(drag.OffsetX, -300);
  EXPECT_FLOAT_EQ(drag.OffsetY, -500);
  EXPECT_EQ(deep->GetMatrix().M[0][3], 0);

  // While deep is still being dragged, box's request with lock centre leaves the record untouched.
  Call(second, "startDrag", {Value(true)});
  ASSERT_TRUE(movie_->GetDragState(0, &drag));
  EXPECT_EQ(drag.Object, deep) << "a second drag is ignored";

  Call(second, "stopDrag", {});
  EXPECT_FALSE(movie_->IsDragging(0)) << "stopDrag on any sprite ends the drag";

  // Lock centre, with bounds in pixels becoming twips (x, y, x + width, y + height).
  const Value bounds = New("flash.geom.Rectangle", {Value(1.5), Value(-2.0), Value(10.0), Value(20.0)});
  Call(second, "startDrag", {Value(true), bounds});
  ASSERT_FALSE(vm_->IsExceptionPending());
  ASSERT_TRUE(movie_->GetDragState(0, &drag));
  EXPECT_EQ(drag.Object, box);
  EXPECT_TRUE(drag.LockCenter);
  // With lock centre the grab offset is zero, so the object's centre follows the mouse.
  EXPECT_EQ(drag.OffsetX, 0);
  EXPECT_EQ(drag.OffsetY, 0);
  ASSERT_TRUE(drag.Bound);
  // Worked from the bounds: 1.5 × 20 = 30, -2 × 20 = -40, (1.5 + 10) × 20 = 230 and (-2 + 20) × 20
  // = 360.
  EXPECT_FLOAT_EQ(drag.BoundRect.x1, 30);
  EXPECT_FLOAT_EQ(drag.BoundRect.y1, -40);
  EXPECT_FLOAT_EQ(drag.BoundRect.x2, 230);
  EXPECT_FLOAT_EQ(drag.BoundRect.y2, 360);
  Call(first, "stopDrag", {});
  EXPECT_FALSE(movie_->IsDragging(0));
}

// dropTarget is the object under the mouse, with the asking sprite and everything inside it passed
// over.
TEST_F(SpriteTest, TheDropTargetIsWhatLiesUnderTheMouseBesideTheSprite) {
  // "box" (50 to 150 px) lies over "deep" (0 to 100 px); "square" lies at 200 to 300 px.
  DisplayObject* box = Child("box");
  const Value boxScript = Instance(box);
  const Value deepScript = Instance(Child("deep"));
  // Walks up the parent chain and returns true when the holder turns up.
  auto within = [](DisplayObject* object, DisplayObject* holder) {
    for (; object; object = object->GetParent()) {
      if (object == holder) return true;
    }
    return false;
  };
  // The mouse is set in twips (20 per pixel): 70 by 10 px lies over both box and deep.
  movie_->SetMousePosition(0, 70 * 20, 10 * 20);
  Value found = Get(boxScript, "dropTarget");
  ASSERT_NE(AsDisplayObjectInstance(found), nullptr) << "deep's square lies under box";
  DisplayObject* under = AsDisplayObjectInstance(found)->GetDisplayObject();
  EXPECT_TRUE(within(under, Child("deep")));
  EXPECT_FALSE(within(under, box)) << "the sprite and its children are passed over";
  found = Get(deepScript, "dropTarget");
  ASSERT_NE(AsDisplayObjectInstance(found), nullptr);
  EXPECT_TRUE(within(AsDisplayObjectInstance(found)->GetDisplayObject(), box));

  // At 120 px only box lies there, since deep ends at 100 and square starts at 200.
  movie_->SetMousePosition(0, 120 * 20, 10 * 20);
  found = Get(boxScript, "dropTarget");
  const DisplayObject* beside = AsDisplayObjectInstance(found) ? AsDisplayObjectInstance(found)->GetDisplayObject() : nullptr;
  EXPECT_TRUE(beside == nullptr || beside == main_) << "only the sprite itself lies there: nothing, or the timeline holding it";
}

// The sound and touch members log a "not implemented" message and return without raising;
// soundTransform reads undefined.
TEST_F(SpriteTest, SoundAndTouchMembersLogAndReturn) {
  const Value self = Instance(Child("box"));
  EXPECT_TRUE(Get(self, "soundTransform").IsUndefined());
  Set(self, "soundTransform", Value::GetNull());
  // A touch drag must not start a mouse drag on controller 0.
  Call(self, "startTouchDrag", {Value(int32_t(1))});
  Call(self, "stopTouchDrag", {Value(int32_t(1))});
  EXPECT_FALSE(vm_->IsExceptionPending());
  EXPECT_FALSE(movie_->IsDragging(0));
  const std::string messages = Messages();
  // The exact texts the log has to contain, one for each member called above.
  for (const char* line : {"The method Sprite::soundTransformGet() is not implemented",
                           "The method Sprite::soundTransformSet() is not implemented",
                           "The method Sprite::startTouchDrag() - multitouch support is OFF is not implemented",
                           "The method Sprite::stopTouchDrag() - multitouch support is OFF is not implemented"}) {
    EXPECT_NE(messages.find(line), std::string::npos) << line << "\n" << messages;
  }
}

// Building a SimpleButton around a sprite reparents the sprite into the button's up state straight
// away.
TEST_F(SpriteTest, AButtonShowsAStateObjectAtOnceAndNeverHoldsItself) {
  DisplayObject* box = Child("box");
  const Value boxInstance = Instance(box);
  const Value button = New("flash.display.SimpleButton", {boxInstance});
  ASSERT_TRUE(button.IsObject());
  auto* self = AsDisplayObjectInstance(button);
  ASSERT_NE(self, nullptr);
  auto* movieButton = dynamic_cast<ButtonDisplayObject*>(self->GetDisplayObject());
  ASSERT_NE(movieButton, nullptr);
  // The up state is the shown one: the sprite left the main timeline for the button.
  EXPECT_EQ(movieButton->GetStateObject(ButtonDisplayObject::List_Up), box);
  EXPECT_EQ(box->GetParent(), movieButton);
  // The main timeline keeps two children once box has moved into the button.
  EXPECT_EQ(main_->GetChildCount(), 2u);
  EXPECT_EQ(Get(button, "upState").GetObject(), boxInstance.GetObject());
  // The button itself as its own state is refused: the state and the field stay as they were.
  Set(button, "overState", button);
  EXPECT_EQ(movieButton->GetStateObject(ButtonDisplayObject::List_Over), nullptr);
  EXPECT_TRUE(Get(button, "overState").IsNullObject());
  Set(button, "upState", Value::GetNull());
  EXPECT_EQ(movieButton->GetStateObject(ButtonDisplayObject::List_Up), nullptr);
  EXPECT_TRUE(Get(button, "upState").IsNullObject());
  // Unlike Sprite's undefined, SimpleButton's soundTransform reads null, while logging the same
  // kind of message.
  EXPECT_TRUE(Get(button, "soundTransform").IsNullObject());
  EXPECT_FALSE(vm_->IsExceptionPending());
  EXPECT_NE(Messages().find("The method SimpleButton::soundTransformGet() is not implemented"), std::string::npos);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
