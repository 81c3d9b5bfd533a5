// The desktop-profile event classes: their constants, the counts, clone and text of
// OutputProgressEvent, the fields of the four classes that hold some, and the stubs' lines and
// defaults.

#include "uikit/orl/as3/classes/desktop/desktop_event_classes.h"
#include "uikit/orl/as3/classes/events/events_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Fixture for the desktop event classes; every value it builds or calls is pushed into keep so it
// stays referenced until TearDown.
class DesktopEventsTest : public EventsTest {
 protected:
  // keep is emptied before the base fixture tears down, so none of the held values outlives what
  // EventsTest::TearDown releases.
  void TearDown() override {
    keep.clear();
    EventsTest::TearDown();
  }
  // Looks the class up by its qualified name, "flash.events." plus the short name; a null result
  // is what Make and ClassConstants test for.
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString((std::string("flash.events.") + name).c_str()), nullptr); }
  // new flash.events.<name>(type, args...)
  Value Make(const char* name, std::vector<Value> args) {
    // A default Value is returned unchanged when the class is missing, after the failed
    // expectation has been recorded.
    Value made;
    Class* c = ClassOf(name);
    EXPECT_TRUE(c) << name;
    if (c) c->Construct(made, unsigned(args.size()), args.data());
    keep.push_back(made);
    return made;
  }
  // Shorthand for the common case of a constructor that gets only the event type string.
  Value Make(const char* name, const char* type) { return Make(name, {Value(vm->MakeString(type))}); }
  // Results of Get are not kept: the object that holds the property keeps it referenced.
  Value Get(const Value& on, const char* member) {
    Value v;
    on.GetObject()->GetProperty(Public(member), v);
    return v;
  }
  // Calls the public method with no arguments; the result goes into keep because a method result,
  // such as a clone, may have no other holder.
  Value Call(const Value& on, const char* member) {
    Value v;
    on.GetObject()->CallProperty(Public(member), v, 0, nullptr);
    keep.push_back(v);
    return v;
  }
  // Converts through the VM's own string conversion, so numbers, null and undefined read as they
  // would in script.
  std::string Text(const Value& v) { return vm->ValueToString(v).ToCStr(); }
  // Type test by qualified name, so inherited parents count as well as the exact class.
  bool Is(const Value& v, const char* qualified) { return vm->IsOfTypeName(v, vm->MakeString(qualified), nullptr); }
  std::vector<Value> keep;
};

// Each row pairs a class and constant name with the string the class object must return for it.
TEST_F(DesktopEventsTest, ClassConstants) {
  struct Row {
    const char* cls;
    const char* name;
    const char* value;
  };
  const Row rows[] = {
      {"FileListEvent", "DIRECTORY_LISTING", "directoryListing"},
      {"FileListEvent", "SELECT_MULTIPLE", "selectMultiple"},
      {"DRMAuthenticateEvent", "AUTHENTICATION_TYPE_DRM", "drm"},
      {"DRMAuthenticateEvent", "AUTHENTICATION_TYPE_PROXY", "proxy"},
      {"DRMAuthenticateEvent", "DRM_AUTHENTICATE", "drmAuthenticate"},
      {"DRMErrorEvent", "DRM_ERROR", "drmError"},
      {"DRMStatusEvent", "DRM_STATUS", "drmStatus"},
      {"InvokeEvent", "INVOKE", "invoke"},
      {"BrowserInvokeEvent", "BROWSER_INVOKE", "browserInvoke"},
      {"NativeDragEvent", "NATIVE_DRAG_COMPLETE", "nativeDragComplete"},
      {"NativeDragEvent", "NATIVE_DRAG_DROP", "nativeDragDrop"},
      {"NativeDragEvent", "NATIVE_DRAG_ENTER", "nativeDragEnter"},
      {"NativeDragEvent", "NATIVE_DRAG_EXIT", "nativeDragExit"},
      {"NativeDragEvent", "NATIVE_DRAG_OVER", "nativeDragOver"},
      {"NativeDragEvent", "NATIVE_DRAG_START", "nativeDragStart"},
      {"NativeDragEvent", "NATIVE_DRAG_UPDATE", "nativeDragUpdate"},
      {"NativeWindowBoundsEvent", "MOVE", "move"},
      {"NativeWindowBoundsEvent", "MOVING", "moving"},
      {"NativeWindowBoundsEvent", "RESIZE", "resize"},
      {"NativeWindowBoundsEvent", "RESIZING", "resizing"},
      {"NativeWindowDisplayStateEvent", "DISPLAY_STATE_CHANGE", "displayStateChange"},
      {"NativeWindowDisplayStateEvent", "DISPLAY_STATE_CHANGING", "displayStateChanging"},
      {"OutputProgressEvent", "OUTPUT_PROGRESS", "outputProgress"},
  };
  // ASSERT stops at the first missing class, because GetProperty on a null class would crash.
  for (const Row& row : rows) {
    Class* c = ClassOf(row.cls);
    ASSERT_TRUE(c) << row.cls;
    Value v;
    c->GetProperty(Public(row.name), v);
    EXPECT_EQ(Text(v), row.value) << row.cls << "." << row.name;
  }
  // Starts as 1.0 so the check shows that GetProperty wrote undefined, not that it left the value
  // alone.
  Value undefinedConstant(1.0);
  ClassOf("HTMLUncaughtScriptExceptionEvent")->GetProperty(Public("UNCAUGHT_SCRIPT_EXCEPTION"), undefinedConstant);
  EXPECT_TRUE(undefinedConstant.IsUndefined());
  // The parents the classes extend.
  EXPECT_TRUE(Is(Make("DRMErrorEvent", "drmError"), "flash.events.ErrorEvent"));
  // NativeDragEvent's instance derives from MouseEventInstance, and the script type must agree.
  EXPECT_TRUE(Is(Make("NativeDragEvent", "nativeDragDrop"), "flash.events.MouseEvent"));
  // ScreenMouseEvent is built with the ordinary "click" type; only its parent is checked here.
  EXPECT_TRUE(Is(Make("ScreenMouseEvent", "click"), "flash.events.MouseEvent"));
}

// Covers the counts from the constructor, from the setters, and through toString and clone.
TEST_F(DesktopEventsTest, OutputProgressCounts) {
  // Builds (type, bubbles=false, cancelable=false) and then appends whatever counts the case
  // passes.
  auto make = [&](std::vector<Value> counts) {
    std::vector<Value> args = {Value(vm->MakeString("outputProgress")), Value(false), Value(false)};
    args.insert(args.end(), counts.begin(), counts.end());
    return Make("OutputProgressEvent", args);
  };
  // Both counts given, so both are read back unchanged.
  const Value both = make({Value(10.0), Value(20.0)});
  EXPECT_EQ(Get(both, "bytesPending").AsNumber(), 10);
  EXPECT_EQ(Get(both, "bytesTotal").AsNumber(), 20);
  // With no fifth argument bytesTotal keeps its initial 0.
  EXPECT_EQ(Get(make({Value(10.0)}), "bytesTotal").AsNumber(), 0);
  // The fourth argument goes through the unsigned 32-bit conversion.
  EXPECT_EQ(Get(make({Value(-1.0)}), "bytesPending").AsNumber(), 4294967295.0);

  // The setters truncate into an unsigned 64-bit count: negative values wrap, 2^64 and beyond
  // and NaN give 2^63.
  struct Row {
    // The Number written through the bytesPending setter.
    double set;
    // The Number the getter then returns.
    double read;
  };
  // Worked rows: -1 wraps to 2^64-1, which as a Number rounds to 2^64; 7.9 truncates to 7; 2^63 is
  // exact; 2^64, NaN and 1e300 all read back as 2^63.
  const Row rows[] = {
      {-1, 18446744073709551616.0},     {7.9, 7},      {9223372036854775808.0, 9223372036854775808.0},
      {18446744073709551616.0, 9223372036854775808.0}, {std::nan(""), 9223372036854775808.0},
      {1e300, 9223372036854775808.0},
  };
  // A fresh event for each row keeps the rows independent of each other.
  for (const Row& row : rows) {
    const Value e = make({});
    ASSERT_TRUE(e.GetObject()->SetProperty(Public("bytesPending"), Value(row.set)));
    EXPECT_EQ(Get(e, "bytesPending").AsNumber(), row.read) << row.set;
  }

  // eventPhase is 2 here even though the event was never dispatched.
  EXPECT_EQ(Text(Call(both, "toString")),
            "[OutputProgressEvent type=\"outputProgress\" bubbles=false cancelable=false eventPhase=2 bytesPending=10 bytesTotal=20]");
  // The clone must keep the subclass and both counts, not fall back to a plain Event.
  const Value copy = Call(both, "clone");
  ASSERT_TRUE(copy.IsObject());
  EXPECT_TRUE(Is(copy, "flash.events.OutputProgressEvent"));
  EXPECT_EQ(Get(copy, "bytesPending").AsNumber(), 10);
  EXPECT_EQ(Get(copy, "bytesTotal").AsNumber(), 20);
  EXPECT_EQ(Text(Get(copy, "type")), "outputProgress");
}

// Shows that the script properties of three classes are slots that land on the C++ fields declared
// in the header.
TEST_F(DesktopEventsTest, FieldsAreMemberVariables) {
  const Value list = Make("FileListEvent", "directoryListing");
  // files starts as null.
  EXPECT_TRUE(Get(list, "files").IsNullObject());
  // Any object can stand in for the value, so a plain Event is used.
  const Value array = Make("Event", "x");  // any object will do
  ASSERT_TRUE(list.GetObject()->SetProperty(Public("files"), array));
  EXPECT_EQ(Get(list, "files").GetObject(), array.GetObject());
  // The slot is the native field.
  EXPECT_EQ(static_cast<FileListEventInstance*>(list.GetObject())->own.files.Get(), array.GetObject());
  // Event's clone and text: a plain Event, without the files.
  const Value copy = Call(list, "clone");
  // FileListEvent has no clone of its own, so Event's clone drops both the subclass and the files.
  EXPECT_FALSE(Is(copy, "flash.events.FileListEvent"));
  EXPECT_EQ(Text(Get(copy, "type")), "directoryListing");
  // rfind with start 0 matches only at position 0, which makes it a prefix test.
  EXPECT_EQ(Text(Call(list, "toString")).rfind("[Event type=\"directoryListing\"", 0), 0u);

  // dropAction defaults to an empty string, not null, while clipboard and allowedActions default
  // to null.
  const Value drag = Make("NativeDragEvent", "nativeDragDrop");
  EXPECT_EQ(Text(Get(drag, "dropAction")), "");
  EXPECT_TRUE(Get(drag, "dropAction").IsString());
  EXPECT_TRUE(Get(drag, "clipboard").IsNullObject());
  EXPECT_TRUE(Get(drag, "allowedActions").IsNullObject());
  ASSERT_TRUE(drag.GetObject()->SetProperty(Public("dropAction"), Value(vm->MakeString("copy"))));
  EXPECT_EQ(Text(Get(drag, "dropAction")), "copy");
  // The counted string node in the native field holds the text that was set.
  EXPECT_STREQ(static_cast<NativeDragEventInstance*>(drag.GetObject())->own.dropAction->text, "copy");

  const Value uncaught = Make("HTMLUncaughtScriptExceptionEvent", "uncaughtScriptException");
  // exceptionValue is a plain Value, so its default is undefined rather than null.
  EXPECT_TRUE(Get(uncaught, "exceptionValue").IsUndefined());
  EXPECT_TRUE(Get(uncaught, "stackTrace").IsNullObject());
  ASSERT_TRUE(uncaught.GetObject()->SetProperty(Public("exceptionValue"), Value(vm->MakeString("thrown"))));
  EXPECT_EQ(Text(Get(uncaught, "exceptionValue")), "thrown");
  ASSERT_TRUE(uncaught.GetObject()->SetProperty(Public("stackTrace"), array));
  EXPECT_EQ(static_cast<HTMLUncaughtScriptExceptionEventInstance*>(uncaught.GetObject())->own.stackTrace.Get(), array.GetObject());
}

// Each stub must log exactly one line, throw nothing, and answer its declared type's default.
TEST_F(DesktopEventsTest, StubsLogAndAnswerTheirTypesDefaults) {
  struct Row {
    const char* cls;
    const char* member;
    // true makes the case call the member, false reads it as a getter.
    bool call;         // a method, else a getter
    // Expected text of the default: "null", "0", "false", "" or "NaN" according to the member's
    // type.
    const char* text;  // the default's text
  };
  // Methods with an untyped result, such as clone, answer null; toString answers the empty string.
  const Row rows[] = {
      {"InvokeEvent", "arguments", false, "null"},
      {"InvokeEvent", "currentDirectory", false, "null"},
      {"InvokeEvent", "clone", true, "null"},
      {"DRMErrorEvent", "subErrorID", false, "0"},
      {"DRMStatusEvent", "isAnonymous", false, "false"},
      {"DRMStatusEvent", "offlineLeasePeriod", false, "0"},
      {"DRMStatusEvent", "detail", false, ""},
      {"DRMAuthenticateEvent", "toString", true, ""},
      {"BrowserInvokeEvent", "sandboxType", false, ""},
      {"NativeWindowBoundsEvent", "afterBounds", false, "null"},
      {"NativeWindowDisplayStateEvent", "beforeDisplayState", false, ""},
      {"ScreenMouseEvent", "screenX", false, "NaN"},
      {"NativeDragEvent", "clone", true, "null"},
      {"HTMLUncaughtScriptExceptionEvent", "clone", true, "null"},
  };
  // Each row builds a new event whose type string is the same "t".
  for (const Row& row : rows) {
    const Value e = Make(row.cls, "t");
    // The log is cleared after construction, so only the member's own report is counted.
    log->messages.clear();
    const Value v = row.call ? Call(e, row.member) : Get(e, row.member);
    // Stubs report without throwing, so no exception may be left pending.
    EXPECT_FALSE(vm->IsExceptionPending()) << row.cls << "." << row.member;
    EXPECT_EQ(Text(v), row.text) << row.cls << "." << row.member;
    // More than one line would mean the member reported twice or that something else logged.
    ASSERT_EQ(log->messages.size(), 1u) << row.cls << "." << row.member;
    // The report names every member with "()", getters included, and ends in a newline.
    EXPECT_EQ(log->messages[0].text, std::string("The method ") + row.member + "() is not implemented\n");
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
