// Mouse, Multitouch and the context menus on a movie's machine, with and without the host's
// user event handler and multitouch interface: the records the host hears, the cursor names,
// the modes, and the context menus' defaults and stub lines.

#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/as3/classes/ui/mouse_classes.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/movie/movie_states.h"
#include "uikit/orl/movie/platform_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Keeps a copy of every user event the movie hands over, in arrival order, so a test can check
// each event's kind and value afterwards.
class RecordingHandler : public UserEventHandler {
 public:
  void HandleEvent(MovieImpl*, const UserEvent& event) override { events.push_back(event); }
  std::vector<UserEvent> events;
};

// A multitouch interface with fixed answers: it refuses input mode 3 and accepts every other mode,
// reports five touch points, and reports a gesture mask that the last test expects to read back as
// three names.
class Touch : public MultitouchState {
 public:
  bool SetInputMode(int32_t mode) override { return mode != 3; }
  uint32_t GetMaxTouchPoints() const override { return 5; }
  uint32_t GetSupportedGestures() const override { return 1 | 2 | 8; }
};

class PointerClassesTest : public EventsTest {
 protected:
  // The held values in keep are dropped before the base fixture's teardown runs.
  void TearDown() override {
    keep.clear();
    EventsTest::TearDown();
  }
  // Looks a class up by its dotted name; the second argument is passed as null.
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString(name), nullptr); }
  // The value read is also pushed onto keep, so an object it refers to, such as the gesture
  // vector, stays referenced while the test uses it.
  Value Static(const char* cls, const char* member) {
    Value out;
    ClassOf(cls)->GetProperty(Public(member), out);
    keep.push_back(out);
    return out;
  }
  void SetStatic(const char* cls, const char* member, const Value& v) { ClassOf(cls)->SetProperty(Public(member), v); }
  // Calls the static method with no arguments; the result is thrown away.
  void CallStatic(const char* cls, const char* member) {
    Value out;
    ClassOf(cls)->CallProperty(Public(member), out, 0, nullptr);
  }
  std::string Text(const Value& v) { return vm->ValueToString(v).ToCStr(); }
  // Returns the log's texts in order and empties the log, so each check sees only the lines logged
  // since the previous call.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> lines;
    for (const auto& m : log->messages) lines.push_back(m.text);
    log->messages.clear();
    return lines;
  }
  std::vector<Value> keep;
};

// With no handler installed, hide and show each log one line; once a handler is in the state bag,
// they reach it as events instead, in call order.
TEST_F(PointerClassesTest, MouseGoesToTheHandlerOrTheLog) {
  log->messages.clear();
  CallStatic("flash.ui.Mouse", "hide");
  CallStatic("flash.ui.Mouse", "show");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"No user event handler interface is installed; Mouse.hide failed.",
                                                 "No user event handler interface is installed; Mouse.show failed."}));
  auto* handler = new RecordingHandler;
  movie->GetStateBag()->SetState(State_UserEventHandler, handler);
  CallStatic("flash.ui.Mouse", "hide");
  CallStatic("flash.ui.Mouse", "show");
  ASSERT_EQ(handler->events.size(), 2u);
  EXPECT_EQ(handler->events[0].Kind, 22u);
  EXPECT_EQ(handler->events[1].Kind, 21u);

  // Setting a known cursor name both reads back and sends one further event to the handler,
  // carrying a kind and a value.
  EXPECT_EQ(Text(Static("flash.ui.Mouse", "cursor")), "auto");
  SetStatic("flash.ui.Mouse", "cursor", Value(vm->MakeString("hand")));
  EXPECT_EQ(Text(Static("flash.ui.Mouse", "cursor")), "hand");
  ASSERT_EQ(handler->events.size(), 3u);
  EXPECT_EQ(handler->events[2].Kind, 23u);
  EXPECT_EQ(handler->events[2].Value, 1u);
  // The empty name, auto and the unknown pointer all read back as auto and leave mouse 0's
  // ForcedCursor at -1; the events these sets produce are not checked.
  for (const char* other : {"", "auto", "pointer"}) {
    SetStatic("flash.ui.Mouse", "cursor", Value(vm->MakeString(other)));
    EXPECT_EQ(Text(Static("flash.ui.Mouse", "cursor")), "auto") << other;
    EXPECT_EQ(movie->GetMouse(0)->ForcedCursor, -1);
  }
  handler->Release();
  // MouseCursor's constants are the lowercase names themselves.
  EXPECT_EQ(Text(Static("flash.ui.MouseCursor", "IBEAM")), "ibeam");
}

// With no multitouch interface every answer is the empty one: mode none, no support, zero points
// and an empty gestures vector, and setting a mode is ignored.
TEST_F(PointerClassesTest, MultitouchFollowsTheInterface) {
  EXPECT_EQ(Text(Static("flash.ui.Multitouch", "inputMode")), "none");
  EXPECT_FALSE(Static("flash.ui.Multitouch", "supportsTouchEvents").ToBoolean());
  EXPECT_FALSE(Static("flash.ui.Multitouch", "supportsGestureEvents").ToBoolean());
  EXPECT_EQ(Static("flash.ui.Multitouch", "maxTouchPoints").AsInt(), 0);
  EXPECT_EQ(dynamic_cast<VectorBase*>(Static("flash.ui.Multitouch", "supportedGestures").GetObject())->GetLength(), 0u);
  SetStatic("flash.ui.Multitouch", "inputMode", Value(vm->MakeString("gesture")));
  EXPECT_EQ(Text(Static("flash.ui.Multitouch", "inputMode")), "none");

  auto* touch = new Touch;
  movie->GetStateBag()->SetState(State_Multitouch, touch);
  touch->Release();
  // With the interface, a mode it accepts is kept, while setting mixed leaves gesture in place.
  SetStatic("flash.ui.Multitouch", "inputMode", Value(vm->MakeString("gesture")));
  EXPECT_EQ(Text(Static("flash.ui.Multitouch", "inputMode")), "gesture");
  SetStatic("flash.ui.Multitouch", "inputMode", Value(vm->MakeString("mixed")));
  EXPECT_EQ(Text(Static("flash.ui.Multitouch", "inputMode")), "gesture");
  // Names match only in exact case: Gesture is not taken for gesture, and the mode reads back as
  // none rather than keeping the earlier one.
  SetStatic("flash.ui.Multitouch", "inputMode", Value(vm->MakeString("Gesture")));
  EXPECT_EQ(Text(Static("flash.ui.Multitouch", "inputMode")), "none");
  EXPECT_EQ(Static("flash.ui.Multitouch", "maxTouchPoints").AsInt(), 5);
  EXPECT_TRUE(Static("flash.ui.Multitouch", "supportsTouchEvents").ToBoolean());
  // The gestures vector converts to its names joined by commas.
  EXPECT_EQ(Text(Static("flash.ui.Multitouch", "supportedGestures")), "pan,swipe,zoom");
}

// Each builtInItems read yields a new object, all eight built-in flags default to true, and
// customItems converts to the empty string; each of the four accesses logs its own not-implemented
// line, including both builtInItems reads.
TEST_F(PointerClassesTest, ContextMenusGiveDefaultsAndLogTheirLines) {
  Value menu;
  ClassOf("flash.ui.ContextMenu")->Construct(menu, 0, nullptr);
  keep.push_back(menu);
  // Emptied after construction, so the check below holds only the lines of the three reads and the
  // one call.
  log->messages.clear();
  Value a, b, custom;
  menu.GetObject()->GetProperty(Public("builtInItems"), a);
  menu.GetObject()->GetProperty(Public("builtInItems"), b);
  menu.GetObject()->GetProperty(Public("customItems"), custom);
  keep.insert(keep.end(), {a, b, custom});
  ASSERT_TRUE(a.GetObject() && b.GetObject());
  EXPECT_NE(a.GetObject(), b.GetObject());
  for (const char* item : {"forwardAndBack", "loop", "play", "print", "quality", "rewind", "save", "zoom"}) {
    Value v;
    a.GetObject()->GetProperty(Public(item), v);
    EXPECT_TRUE(v.ToBoolean()) << item;
  }
  EXPECT_EQ(Text(custom), "");
  Value none;
  menu.GetObject()->CallProperty(Public("hideBuiltInItems"), none, 0, nullptr);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"The method instance::ContextMenu::builtInItemsGet() is not implemented\n",
                                                 "The method instance::ContextMenu::builtInItemsGet() is not implemented\n",
                                                 "The method instance::ContextMenu::customItemsGet() is not implemented\n",
                                                 "The method instance::ContextMenu::hideBuiltInItems() is not implemented\n"}));
  Value clip;
  ClassOf("flash.ui.ContextMenuClipboardItems")->Construct(clip, 0, nullptr);
  keep.push_back(clip);
  // Of the clipboard items only selectAll is on by default.
  for (const auto& [item, on] : std::vector<std::pair<const char*, bool>>{
           {"clear", false}, {"copy", false}, {"cut", false}, {"paste", false}, {"selectAll", true}}) {
    Value v;
    clip.GetObject()->GetProperty(Public(item), v);
    EXPECT_EQ(v.ToBoolean(), on) << item;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
