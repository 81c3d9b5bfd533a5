// Event objects as scripts make and read them: construction, flags, clone, the text forms and
// their length bound, and the constant classes Event and EventPhase.

#include "uikit/orl/as3/classes/events/events_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// The fixture's helpers build events through the Event class object and call or read members by
// public name, reporting results as text so the expectations compare strings.
class EventInstanceTest : public Testing::EventsTest {
 protected:
  // The class is looked up by its type record each time, not through a MovieVM cache.
  Class* EventClass() { return vm->GetClassTraitsForType(kEventType)->GetInstanceTraits()->GetClass(); }
  // new Event(args...); null with the error pending when it threw.
  EventInstance* Construct(std::vector<Value> args) {
    Value made;
    EventClass()->Construct(made, unsigned(args.size()), args.data());
    if (vm->IsExceptionPending()) return nullptr;
    // The constructed value is appended to held, and the raw event pointer is what the test then
    // uses.
    held.push_back(made);
    return AsEvent(made);
  }
  Value Text(const char* text) { return Value(vm->MakeString(text)); }
  std::string Call(Object* object, const char* name, std::vector<Value> args = {}) {
    Value result;
    // A call that returns false or leaves an exception pending becomes "error " followed by the id
    // from TakeErrorId.
    if (!object->CallProperty(Public(name), result, unsigned(args.size()), args.data()) || vm->IsExceptionPending()) {
      return "error " + std::to_string(TakeErrorId());
    }
    return vm->ValueToString(result).ToCStr();
  }
  std::string Read(Object* object, const char* name) {
    Value out;
    // "absent" keeps a missing property apart from one whose text is "null".
    if (!object->GetProperty(Public(name), out)) return "absent";
    return vm->ValueToString(out).ToCStr();
  }
};

TEST_F(EventInstanceTest, ConstructionReadsTheArgumentsGiven) {
  // With no arguments the constructor throws ArgumentError 1063, so no event is returned.
  EXPECT_EQ(Construct({}), nullptr);
  EXPECT_EQ(TakeErrorId(), 1063);

  EventInstance* plain = Construct({Text("a")});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Read(plain, "type"), "a");
  EXPECT_EQ(Read(plain, "bubbles"), "false");
  EXPECT_EQ(Read(plain, "cancelable"), "false");
  // 2 is Phase_AtTarget, the phase a new event starts with.
  EXPECT_EQ(Read(plain, "eventPhase"), "2");
  EXPECT_EQ(Read(plain, "target"), "null");
  EXPECT_EQ(Read(plain, "currentTarget"), "null");
  EXPECT_EQ(Call(plain, "isDefaultPrevented"), "false");

  // Arguments are converted: any truthy value is true, any value's text is the type.
  EventInstance* full = Construct({Value(int32_t(12)), Value(1.5), Text("yes")});
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(Read(full, "type"), "12");
  EXPECT_TRUE(full->Bubbles());
  EXPECT_TRUE(full->IsCancelable());
  EventInstance* none = Construct({Value::GetNull(), Value(false)});
  ASSERT_NE(none, nullptr);
  // The null value goes through the String coercion to the null node rather than to the text
  // "null".
  EXPECT_EQ(none->GetType(), strings->GetNullNode()) << "a null type is the null string";
}

TEST_F(EventInstanceTest, FlagsAreOnlyEverSetAndPreventDefaultNeedsACancelableEvent) {
  EventInstance* plain = Construct({Text("a")});
  // The arguments are (type, bubbles = false, cancelable = true).
  EventInstance* cancelable = Construct({Text("a"), Value(false), Value(true)});
  ASSERT_TRUE(plain && cancelable);
  Call(plain, "preventDefault");
  Call(cancelable, "preventDefault");
  // preventDefault on the non-cancelable event leaves its flag clear.
  EXPECT_EQ(Call(plain, "isDefaultPrevented"), "false");
  EXPECT_EQ(Call(cancelable, "isDefaultPrevented"), "true");
  Call(plain, "stopImmediatePropagation");
  EXPECT_TRUE(plain->IsPropagationStopped());
  EXPECT_TRUE(plain->IsImmediatePropagationStopped());
  // stopImmediatePropagation sets only its own bit, yet IsPropagationStopped reports either bit.
  EXPECT_EQ(plain->GetFlags() & EventInstance::Flag_StopPropagation, 0) << "the two stop bits are apart";
  Call(plain, "stopPropagation");
  EXPECT_EQ(plain->GetFlags() & EventInstance::Flag_StopPropagation, EventInstance::Flag_StopPropagation);
}

TEST_F(EventInstanceTest, AClonesKeepsTheFlagsTargetsAndPhaseButWasNeverDispatched) {
  // Cancelable is true so that PreventDefault below takes effect.
  EventInstance* event = Construct({Text("c"), Value(true), Value(true)});
  ASSERT_NE(event, nullptr);
  EventDispatcherInstance* d = NewDispatcher();
  event->PreventDefault();
  event->StopPropagation();
  event->SetTarget(d);
  event->SetCurrentTarget(d);
  event->SetEventPhase(EventInstance::Phase_Bubbling);
  // The dispatched bit is set only so the test can see that Clone leaves it clear on the copy.
  event->MarkDispatched();
  Value copyValue;
  ASSERT_TRUE(event->CallProperty(Public("clone"), copyValue, 0, nullptr));
  EventInstance* copy = AsEvent(copyValue);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, event);
  // A plain Event's GetEventClass is the Event class itself, so the copy has the same traits.
  EXPECT_EQ(copy->GetTraits(), event->GetTraits());
  EXPECT_EQ(copy->GetType(), event->GetType());
  EXPECT_TRUE(copy->Bubbles() && copy->IsCancelable() && copy->IsDefaultPrevented() && copy->IsPropagationStopped());
  // Only StopPropagation was set on the original, so the immediate bit stays clear on the copy.
  EXPECT_FALSE(copy->IsImmediatePropagationStopped());
  EXPECT_FALSE(copy->WasDispatched());
  EXPECT_EQ(copy->GetTarget(), d);
  EXPECT_EQ(copy->GetCurrentTarget(), d);
  EXPECT_EQ(copy->GetEventPhase(), uint32_t(EventInstance::Phase_Bubbling));
}

TEST_F(EventInstanceTest, TextForms) {
  EventInstance* a = Construct({Text("a")});
  ASSERT_NE(a, nullptr);
  // The type is a String and so is quoted; the booleans and the phase print bare.
  EXPECT_EQ(Call(a, "toString"), "[Event type=\"a\" bubbles=false cancelable=false eventPhase=2]");
  EXPECT_EQ(Call(a, "formatToString", {Text("X"), Text("type"), Text("eventPhase")}), "[X type=\"a\" eventPhase=2]");
  EXPECT_EQ(Call(a, "formatToString", {Text("X"), Text("target")}), "[X target=null]") << "only Strings are quoted";
  EXPECT_EQ(Call(a, "formatToString", {Text("Y")}), "[Y]");
  EXPECT_EQ(Call(a, "formatToString"), "error 1063");
  // One missing name fails the whole call with 1069 even though "type" was valid.
  EXPECT_EQ(Call(a, "formatToString", {Text("X"), Text("type"), Text("nothing")}), "error 1069");
}

TEST_F(EventInstanceTest, EachPieceOfTheTextIsCutTo1023BytesBeforeAWholeCharacter) {
  // "ab" and 999 two-byte characters: byte 1023 is the second byte of a character.
  std::string type = "ab";
  // The type is 2 + 999 × 2 = 2000 bytes.
  for (int i = 0; i < 999; ++i) type += "\xC3\xA9";
  EventInstance* event = Construct({Text(type.c_str())});
  ASSERT_NE(event, nullptr);
  const std::string text = Call(event, "formatToString", {Text("E"), Text("type")});
  // Bytes 2–3, 4–5 and so on are character pairs, so byte 1023 is a second byte. The cut backs up
  // to 1022, which keeps "ab" and 510 whole characters.
  const std::string expected = "[E type=\"" + type.substr(0, 1022) + "\"]";
  EXPECT_EQ(text, expected);
  // The opening piece counts its "[": a 1100-byte class name keeps 1022 bytes of itself.
  const std::string name(1100, 'N');
  // The opening piece is "[" plus 1100 bytes, or 1101 bytes. Cut to 1023 bytes, it is "[" and 1022
  // N's.
  EXPECT_EQ(Call(event, "formatToString", {Text(name.c_str())}), "[" + name.substr(0, 1022) + "]");
  // Three-byte characters, and a text that fits, are left whole.
  EXPECT_EQ(CutAtCharacter("\xE2\x82\xAC\xE2\x82\xAC", 6, 4), 3u);
  // A size equal to max is returned unchanged.
  EXPECT_EQ(CutAtCharacter("abc", 3, 3), 3u);
  // An ASCII byte at position max is never a continuation byte, so the cut lands exactly on max.
  EXPECT_EQ(CutAtCharacter("abcd", 4, 3), 3u);
}

TEST_F(EventInstanceTest, EventAndEventPhaseHoldTheirConstants) {
  Class* event = EventClass();
  const std::pair<const char*, const char*> kNames[] = {
      {"ACTIVATE", "activate"},
      {"ADDED", "added"},
      {"ADDED_TO_STAGE", "addedToStage"},
      {"CANCEL", "cancel"},
      {"CHANGE", "change"},
      {"CLOSE", "close"},
      {"CLOSING", "closing"},
      {"COMPLETE", "complete"},
      {"CONNECT", "connect"},
      {"DEACTIVATE", "deactivate"},
      {"DISPLAYING", "displaying"},
      {"ENTER_FRAME", "enterFrame"},
      {"EXITING", "exiting"},
      {"EXIT_FRAME", "exitFrame"},
      {"FRAME_CONSTRUCTED", "frameConstructed"},
      {"FULLSCREEN", "fullScreen"},
      {"HTML_BOUNDS_CHANGE", "htmlBoundsChange"},
      {"HTML_DOM_INITIALIZE", "htmlDOMInitialize"},
      {"HTML_RENDER", "htmlRender"},
      {"INIT", "init"},
      {"LOCATION_CHANGE", "locationChange"},
      {"MOUSE_LEAVE", "mouseLeave"},
      {"NETWORK_CHANGE", "networkChange"},
      {"OPEN", "open"},
      {"REMOVED", "removed"},
      {"REMOVED_FROM_STAGE", "removedFromStage"},
      {"RENDER", "render"},
      {"RESIZE", "resize"},
      {"SCROLL", "scroll"},
      {"SELECT", "select"},
      {"SOUND_COMPLETE", "soundComplete"},
      {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
      {"TAB_ENABLED_CHANGE", "tabEnabledChange"},
      {"TAB_INDEX_CHANGE", "tabIndexChange"},
      {"UNLOAD", "unload"},
      {"USER_IDLE", "userIdle"},
      {"USER_PRESENT", "userPresent"},
      {"ID3", "id3"},
  };
  // This pins the number of constants checked to 38.
  static_assert(std::size(kNames) == 38);
  for (const auto& [constant, text] : kNames) EXPECT_EQ(Read(event, constant), text) << constant;
  // The constants are read-only. Writing one fails with error 1074 and leaves the value as it was.
  EXPECT_FALSE(event->SetProperty(Public("ENTER_FRAME"), Text("changed")));
  EXPECT_EQ(TakeErrorId(), 1074);
  EXPECT_EQ(Read(event, "ENTER_FRAME"), "enterFrame");

  Class* phase = vm->GetClassTraitsForType(kEventPhaseType)->GetInstanceTraits()->GetClass();
  // The EventPhase constants carry the same values as the Phase enum: 1, 2 and 3.
  EXPECT_EQ(Read(phase, "CAPTURING_PHASE"), "1");
  EXPECT_EQ(Read(phase, "AT_TARGET"), "2");
  EXPECT_EQ(Read(phase, "BUBBLING_PHASE"), "3");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
