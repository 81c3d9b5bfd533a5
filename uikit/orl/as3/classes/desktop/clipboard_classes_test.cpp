// flash.desktop.Clipboard over the movie's text clipboard (the one text fields copy to), its
// format table, generalClipboard, and the desktop classes' constants, defaults and stub lines.

#include "uikit/orl/as3/classes/desktop/clipboard_classes.h"
#include "uikit/orl/as3/classes/events/events_test_support.h"
#include "uikit/orl/text/text_clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

// Fixture that installs a fresh TextClipboard in the movie's state bag before any Clipboard call
// and fetches generalClipboard once, so every test talks to that one store.
class DesktopClassesTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    clipboard = new TextClipboard;
    // The store goes into the state bag before generalClipboard is read, so the Clipboard object
    // finds this store and not an older one.
    movie->GetStateBag()->SetState(State_TextClipboard, clipboard);
    Value general;
    ClassOf("flash.desktop.Clipboard")->GetProperty(Public("generalClipboard"), general);
    board = general;
  }
  // Order matters: the script values held in board and keep are dropped before the store is
  // released and the base fixture tears the VM down.
  void TearDown() override {
    board.SetUndefined();
    keep.clear();
    clipboard->Release();
    EventsTest::TearDown();
  }
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString(name), nullptr); }
  // Calls a method on generalClipboard and parks the result in keep, so a returned string lives
  // until TearDown even after the caller's copy is gone.
  Value Call(const char* member, std::vector<Value> args) {
    Value result;
    board.GetObject()->CallProperty(Public(member), result, unsigned(args.size()), args.data());
    keep.push_back(result);
    return result;
  }
  Value Str(const char* s) { return Value(vm->MakeString(s)); }
  std::string Text(const Value& v) { return vm->ValueToString(v).ToCStr(); }

  TextClipboard* clipboard = nullptr;
  Value board;
  std::vector<Value> keep;
};

// Expects html and rtf to read the same text as air:text. It also expects format names to match
// exactly, formats to stay empty and hasFormat to answer false, and clear to leave the store as it
// was.
TEST_F(DesktopClassesTest, ClipboardReadsAndWritesTheTextStore) {
  ASSERT_TRUE(board.GetObject());
  Value again;
  ClassOf("flash.desktop.Clipboard")->GetProperty(Public("generalClipboard"), again);
  EXPECT_EQ(again.GetObject(), board.GetObject());

  EXPECT_EQ(Text(Call("getData", {Str("air:text")})), "");
  EXPECT_TRUE(Call("setData", {Str("air:text"), Str("caf\xC3\xA9 \xF0\x9F\x98\x80")}).ToBoolean());
  EXPECT_EQ(Text(Call("getData", {Str("air:html")})), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(Text(Call("getData", {Str("air:rtf")})), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_TRUE(Call("getData", {Str("air:bitmap")}).IsUndefined());
  // Upper case misses the table, because ClipboardFormatBit compares names exactly.
  EXPECT_TRUE(Call("getData", {Str("AIR:TEXT")}).IsUndefined());
  Value formats;
  board.GetObject()->GetProperty(Public("formats"), formats);
  keep.push_back(formats);
  EXPECT_EQ(Text(formats), "");
  EXPECT_FALSE(Call("hasFormat", {Str("air:text")}).ToBoolean());
  // After clear, the text from setData is still there, so clear does not empty the store.
  Call("clear", {});
  EXPECT_EQ(Text(Call("getData", {Str("air:text")})), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  // A number is accepted and nothing stored; a bitmap is refused.
  EXPECT_TRUE(Call("setData", {Str("air:text"), Value(5.0)}).ToBoolean());
  // The number stored nothing above, so the earlier text is still what getData reads below.
  EXPECT_FALSE(Call("setData", {Str("air:bitmap"), Str("x")}).ToBoolean());
  EXPECT_EQ(Text(Call("getData", {Str("air:text")})), "caf\xC3\xA9 \xF0\x9F\x98\x80");

  // What a text field of the movie copies is what the clipboard gives.
  clipboard->SetText(u"copied", 6);
  // The store is read on each getData, so text put there directly, as a text field's copy would,
  // shows up at once.
  EXPECT_EQ(Text(Call("getData", {Str("air:text")})), "copied");

  log->messages.clear();
  // setDataHandler only reports once in the log and answers false.
  EXPECT_FALSE(Call("setDataHandler", {Str("air:text"), Value()}).ToBoolean());
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].text, "The method instance::Clipboard::setDataHandler() is not implemented\n");
}

TEST_F(DesktopClassesTest, ConstantsDefaultsAndStubs) {
  Value v;
  ClassOf("flash.desktop.ClipboardFormats")->GetProperty(Public("FILE_PROMISE_LIST_FORMAT"), v);
  EXPECT_EQ(Text(v), "air:file promise list");
  ClassOf("flash.desktop.SystemTrayIcon")->GetProperty(Public("MAX_TIP_LENGTH"), v);
  EXPECT_EQ(v.AsNumber(), 63.0);
  ClassOf("flash.desktop.NativeDragActions")->GetProperty(Public("LINK"), v);
  EXPECT_EQ(Text(v), "link");
  Value options;
  ClassOf("flash.desktop.NativeDragOptions")->Construct(options, 0, nullptr);
  keep.push_back(options);
  // A NativeDragOptions built with no arguments allows all three actions.
  for (const char* flag : {"allowCopy", "allowLink", "allowMove"}) {
    options.GetObject()->GetProperty(Public(flag), v);
    EXPECT_TRUE(v.ToBoolean()) << flag;
  }
  // Each format has its own bit value, such as 64 for air:url and 2 for air:rtf, and a bare name
  // with no air: prefix gets 0.
  EXPECT_EQ(ClipboardFormatBit("air:url"), 64u);
  EXPECT_EQ(ClipboardFormatBit("air:rtf"), 2u);
  EXPECT_EQ(ClipboardFormatBit("text"), 0u);

  Value app;
  ClassOf("flash.desktop.NativeApplication")->Construct(app, 0, nullptr);
  keep.push_back(app);
  log->messages.clear();
  // Calling addEventListener on NativeApplication only writes one report, whose text does not name
  // the class.
  Value args[2] = {Str("exiting"), Value()};
  Value result;
  app.GetObject()->CallProperty(Public("addEventListener"), result, 2, args);
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].text, "The method addEventListener() is not implemented\n");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
