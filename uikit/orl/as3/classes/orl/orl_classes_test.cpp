// The kit's extension classes on a movie's machine without a loaded movie: the switch and what it
// holds back, the focus groups, the game-pad event's text and TextFieldEx's error for a null field.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Fixture helpers that reach the kit's classes the way a script does: each helper looks the class
// up by its qualified name, passing a null domain argument.
class OrlClassesTest : public EventsTest {
 protected:
  // A class-side member called as a script calls it; the error id in *error when one was raised.
  Value Call(const char* className, const char* member, std::vector<Value> args, int32_t* error = nullptr) {
    Class* cls = vm->GetClassTraits(vm->MakeString(className), nullptr);
    EXPECT_NE(cls, nullptr) << className;
    Value result;
    if (!cls) return result;
    cls->CallProperty(Public(member), result, unsigned(args.size()), args.data());
    // Clearing the pending exception lets the next call in the same test start clean. A thrown
    // value that is not an ErrorInstance is reported as -1, so the caller can tell it apart from a
    // call that raised nothing.
    if (vm->IsExceptionPending()) {
      auto* e = dynamic_cast<ErrorInstance*>(vm->GetException().GetObject());
      if (error) *error = e ? e->GetErrorID() : -1;
      vm->ClearException();
    }
    return result;
  }
  // Answers an empty Value when the class is not found, and does not check for a pending
  // exception.
  Value Get(const char* className, const char* member) {
    Class* cls = vm->GetClassTraits(vm->MakeString(className), nullptr);
    Value result;
    if (cls) cls->GetProperty(Public(member), result);
    return result;
  }
  // Does nothing when the class is not found, so a misspelt class name shows up only through the
  // assertions that follow.
  void Set(const char* className, const char* member, const Value& value) {
    if (Class* cls = vm->GetClassTraits(vm->MakeString(className), nullptr)) cls->SetProperty(Public(member), value);
  }
};

// With the switch off, the movie's four controllers read as 0 while isCalyxa still reads true.
// setControllerFocusGroup is refused and the movie keeps its single focus group; turning the
// switch on then exposes the real count.
TEST_F(OrlClassesTest, SwitchedMembersAnswerDefaultsUntilTheSwitchIsOn) {
  movie->SetControllerCount(4);
  EXPECT_FALSE(Get("calyxa.orl.Extensions", "enabled").ToBoolean());
  EXPECT_EQ(Get("calyxa.orl.Extensions", "numControllers").AsUInt(), 0u);
  EXPECT_TRUE(Get("calyxa.orl.Extensions", "isCalyxa").ToBoolean());
  EXPECT_FALSE(Call("calyxa.orl.FocusManager", "setControllerFocusGroup", {Value(3u), Value(5u)}).ToBoolean());
  EXPECT_EQ(movie->GetFocusGroupCount(), 1u);

  Set("calyxa.orl.Extensions", "enabled", Value(true));
  EXPECT_TRUE(Get("calyxa.orl.Extensions", "isCalyxa").ToBoolean());
  EXPECT_EQ(Get("calyxa.orl.Extensions", "numControllers").AsUInt(), 4u);
  // Controller 3 to group 5: six groups in use, the group's mask has bit 3.
  EXPECT_TRUE(Call("calyxa.orl.FocusManager", "setControllerFocusGroup", {Value(3u), Value(5u)}).ToBoolean());
  EXPECT_EQ(Get("calyxa.orl.FocusManager", "numFocusGroups").AsUInt(), 6u);
  EXPECT_EQ(Call("calyxa.orl.FocusManager", "getControllerMaskByFocusGroup", {Value(5u)}).AsUInt(), 8u);
  // Group 0 keeps every controller but the one moved away: 0xFFFF with bit 3 cleared gives 0xFFF7.
  EXPECT_EQ(Call("calyxa.orl.FocusManager", "getControllerMaskByFocusGroup", {Value(0u)}).AsUInt(), 0xFFF7u);
  // Controller 16 and group 16 are both refused, as is controller 0xFFFFFFFF, so valid indices run
  // from 0 to 15 in these cases.
  for (auto [controller, group] : {std::pair{16u, 0u}, std::pair{0u, 16u}, std::pair{0xFFFFFFFFu, 1u}}) {
    EXPECT_FALSE(Call("calyxa.orl.FocusManager", "setControllerFocusGroup", {Value(controller), Value(group)}).ToBoolean());
  }
  // An out-of-range controller answers group 0, and the refused calls above left the group count
  // at 6.
  EXPECT_EQ(Call("calyxa.orl.FocusManager", "getControllerFocusGroup", {Value(16u)}).AsUInt(), 0u);
  EXPECT_EQ(Get("calyxa.orl.FocusManager", "numFocusGroups").AsUInt(), 6u);
  // A movie without a level-0 root has nothing under any point.
  EXPECT_TRUE(Call("calyxa.orl.Extensions", "getTopMostEntity", {Value(10.0), Value(10.0)}).IsNullObject());
}

// The constructor takes seven arguments, yet eight fields are printed. eventPhase=2 is not one of
// the arguments; it comes from the event itself.
TEST_F(OrlClassesTest, GamePadAnalogEventPrintsItsEightFields) {
  Class* cls = vm->GetClassTraits(vm->MakeString("calyxa.orl.GamePadAnalogEvent"), nullptr);
  ASSERT_NE(cls, nullptr);
  Value args[7] = {Value(vm->MakeString("gamePadAnalogChange")), Value(true), Value(false), Value(4u), Value(1u),
                   Value(0.5), Value(-0.25)};
  Value event;
  cls->Construct(event, 7, args);
  ASSERT_FALSE(vm->IsExceptionPending());
  Value text;
  event.GetObject()->CallProperty(Public("toString"), text, 0, nullptr);
  // Builtin 0 only gives the ASString its starting value; ToString overwrites it with the event's
  // text.
  ASString printed = vm->GetBuiltin(0);
  ASSERT_TRUE(text.ToString(printed));
  EXPECT_STREQ(printed.ToCStr(),
               "[GamePadAnalogEvent type=\"gamePadAnalogChange\" bubbles=true cancelable=false eventPhase=2 code=4 "
               "controllerIdx=1 xvalue=0.5 yvalue=-0.25]");
}

// The error is reset to 0 before each call, so a call that raises nothing fails the check instead
// of passing on the 1507 left by the previous call.
TEST_F(OrlClassesTest, TextFieldExRefusesANullFieldWhateverTheSwitch) {
  for (bool on : {false, true}) {
    Set("calyxa.orl.Extensions", "enabled", Value(on));
    int32_t error = 0;
    Call("calyxa.orl.TextFieldEx", "setVerticalAlign", {Value::GetNull(), Value(vm->MakeString("top"))}, &error);
    EXPECT_EQ(error, 1507);
    error = 0;
    Call("calyxa.orl.TextFieldEx", "getForceVector", {Value::GetNull()}, &error);
    EXPECT_EQ(error, 1507);
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
