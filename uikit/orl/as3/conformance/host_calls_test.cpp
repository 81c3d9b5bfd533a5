// A host sets values by path on a compiled movie (host/HostCalls.hx) and calls a script function
// of the movie after each, which traces what the script now sees: arrays of each element kind,
// a new Array where no Array was, sizes, plain assignments, display texts, cursors by name, and
// the visits of the movie's objects through the values it hands out. The expected lines are
// written by hand from the calls.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/host_object_operations.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/runtime/object_interface.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/host_value.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

using Orl::AS3::HostValue;
using Orl::AS3::MovieRoot;

#ifdef VISTREL_CONFORMANCE_DIR
const std::string kHostCalls = std::string(VISTREL_CONFORMANCE_DIR) + "/host/HostCalls.swf";
#else
const std::string kHostCalls;
#endif

class HostCallsTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    if (kHostCalls.empty()) GTEST_SKIP() << "haxe is not installed";
    player = std::make_unique<TestMoviePlayer>();
    ASSERT_EQ(player->Open(kHostCalls), "");
    ASSERT_TRUE(player->PlayUntil([&] { return !player->Lines().empty(); }, 5))
        << (player->Errors().empty() ? "no output" : player->Errors().front());
    ASSERT_EQ(player->Lines().back(), "HostCalls.hx:52: ready");
    root = player->GetMovie()->GetScriptRoot();
  }
  void TearDown() override {
    player.reset();
    KitTest::TearDown();
  }
  // What the movie's report function traces for the member, without the file and line.
  std::string Report(const char* member) {
    HostValue name;
    name.SetString(member);
    const size_t before = player->Lines().size();
    EXPECT_TRUE(root->Invoke("root.held.report", nullptr, &name, 1)) << member;
    if (player->Lines().size() != before + 1) return "(no line)";
    const std::string& line = player->Lines().back();
    const size_t at = line.find(": ");
    return at == std::string::npos ? line : line.substr(at + 2);
  }
  std::unique_ptr<TestMoviePlayer> player;
  MovieRoot* root = nullptr;
};

TEST_F(HostCallsTest, ArraysOfEveryElementKind) {
  const char* texts[] = {"a", "b"};
  ASSERT_TRUE(root->SetVariableArray(MovieRoot::Array_String, "root.held.CameraList", 0, texts, 2, MovieRoot::Set_Plain));
  EXPECT_EQ(Report("CameraList"), "CameraList [a:String,b:String]");

  const int32_t ints[] = {7, -2};
  const double doubles[] = {2.5};
  const float floats[] = {0.5f};
  const char16_t* wide[] = {u"\u00e9"};
  HostValue values[1];
  values[0].SetBoolean(true);
  struct Row {
    MovieRoot::ArrayForm form;
    const void* data;
    uint32_t count;
    const char* expected;
  } rows[] = {
      {MovieRoot::Array_Int, ints, 2, "CameraList [7:int,-2:int]"},
      {MovieRoot::Array_Double, doubles, 1, "CameraList [2.5:Number,-2:int]"},
      {MovieRoot::Array_Float, floats, 1, "CameraList [0.5:Number,-2:int]"},
      {MovieRoot::Array_WideString, wide, 1, "CameraList [\u00e9:String,-2:int]"},
      {MovieRoot::Array_Value, values, 1, "CameraList [true:Boolean,-2:int]"},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(root->SetVariableArray(row.form, "root.held.CameraList", 0, row.data, row.count)) << row.expected;
    EXPECT_EQ(Report("CameraList"), row.expected);
  }
  // The size the array has changes nothing; a smaller one cuts it.
  EXPECT_TRUE(root->SetVariableArraySize("root.held.CameraList", 2));
  EXPECT_EQ(Report("CameraList"), "CameraList [true:Boolean,-2:int]");
  EXPECT_TRUE(root->SetVariableArraySize("root.held.CameraList", 1));
  EXPECT_EQ(Report("CameraList"), "CameraList [true:Boolean]");

  // A String member becomes a new Array, assigned through SetVariable.
  ASSERT_TRUE(root->SetVariableArray(MovieRoot::Array_Int, "root.held.status", 1, ints, 1));
  EXPECT_EQ(Report("status"), "status [null,7:int]");
}

TEST_F(HostCallsTest, PlainAndDeferredAssignments) {
  HostValue five;
  five.SetInt(5);
  EXPECT_TRUE(root->SetVariable("root.held.status", five, MovieRoot::Set_Plain));
  EXPECT_EQ(Report("status"), "status 5:int");
  // An owner that does not exist yet: the value waits under its path with type 1 only.
  EXPECT_FALSE(root->SetVariable("root.held.Missing.x", five, MovieRoot::Set_Plain));
  EXPECT_EQ(root->CountPendingVariables("root.held.Missing"), 0u);
  EXPECT_TRUE(root->SetVariable("root.held.Missing.x", five, MovieRoot::Set_Deferred));
  EXPECT_EQ(root->CountPendingVariables("root.held.Missing"), 1u);
  // Type 2 sets the member and keeps the value, permanent, for the path's next objects.
  HostValue busy;
  busy.SetString("busy");
  size_t permanent = 0;
  EXPECT_TRUE(root->SetVariable("root.held.status", busy, MovieRoot::Set_Permanent));
  EXPECT_EQ(Report("status"), "status busy:String");
  EXPECT_EQ(root->CountPendingVariables("root.held", &permanent), 1u);
  EXPECT_EQ(permanent, 1u);
}

TEST_F(HostCallsTest, DisplayTextsAndVisits) {
  HostValue panel, plain, held;
  ASSERT_TRUE(root->GetVariable(&panel, "root.held.panel"));
  ASSERT_TRUE(root->GetVariable(&plain, "root.held.plain"));
  ASSERT_TRUE(root->GetVariable(&held, "root.held"));
  ASSERT_EQ(panel.GetType(), uint32_t(HostValue::Type_DisplayObject));
  // A display object that is no text field takes the text as its htmlText member.
  EXPECT_TRUE(panel.Interface->SetText(panel, "<b>hi</b>", true));
  EXPECT_TRUE(root->Invoke("root.held.panelText", nullptr, nullptr, 0));
  EXPECT_EQ(player->Lines().back(), "HostCalls.hx:47: panel <b>hi</b>");
  EXPECT_TRUE(panel.Interface->SetTextW(panel, u"w\u00e9", true));
  EXPECT_TRUE(root->Invoke("root.held.panelText", nullptr, nullptr, 0));
  EXPECT_EQ(player->Lines().back(), "HostCalls.hx:47: panel w\u00e9");
  // A text field takes the text itself: as HTML the field's HTML flag goes on and the script
  // reads the text without its tags; plain text clears the flag and keeps the tags as text.
  HostValue label;
  ASSERT_TRUE(root->GetVariable(&label, "root.held.label"));
  ASSERT_EQ(label.GetType(), uint32_t(HostValue::Type_DisplayObject));
  auto* instance = dynamic_cast<Orl::AS3::DisplayObjectInstance*>(Orl::AS3::ObjectInterface::GetObject(label));
  ASSERT_NE(instance, nullptr);
  auto* field = dynamic_cast<Orl::TextField*>(instance->GetDisplayObject());
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(label.Interface->SetText(label, "<b>hi</b>", true));
  EXPECT_TRUE(field->GetTextFieldFlags() & Orl::TextField::Flag_Html);
  EXPECT_TRUE(root->Invoke("root.held.labelText", nullptr, nullptr, 0));
  EXPECT_EQ(player->Lines().back(), "HostCalls.hx:50: label hi|2");
  EXPECT_TRUE(label.Interface->SetTextW(label, u"<é>", false));
  EXPECT_FALSE(field->GetTextFieldFlags() & Orl::TextField::Flag_Html);
  EXPECT_TRUE(root->Invoke("root.held.labelText", nullptr, nullptr, 0));
  EXPECT_EQ(player->Lines().back(), "HostCalls.hx:50: label <\u00e9>|3");

  // A Sprite without a text member refuses plain text; a plain object is no display object.
  EXPECT_FALSE(panel.Interface->SetText(panel, "x", false));
  EXPECT_FALSE(plain.Interface->SetText(plain, "x", true));

  // The movie clip's dynamic members and its child, through the visit slot.
  struct Names : Orl::AS3::HostMemberVisitor {
    void Visit(const char* name, const HostValue& value) override { seen[name] = value.GetType(); }
    std::map<std::string, uint32_t> seen;
  } names;
  ASSERT_TRUE(held.Interface->VisitMembers(held, &names));
  EXPECT_EQ(names.seen.count("CameraList"), 1u);
  EXPECT_EQ(names.seen["CameraList"], uint32_t(HostValue::Type_Array));
  EXPECT_EQ(names.seen["status"], uint32_t(HostValue::Type_String));
  EXPECT_EQ(names.seen["panel"], uint32_t(HostValue::Type_DisplayObject)) << "the child by its instance name";
  EXPECT_EQ(names.seen.count("x"), 0u) << "declared members only when asked for";

  HostValue list;
  ASSERT_TRUE(root->GetVariable(&list, "root.held.CameraList"));
  struct Indices : Orl::AS3::HostElementVisitor {
    void Visit(uint32_t index, const HostValue&) override { seen.push_back(index); }
    std::vector<uint32_t> seen;
  } indices;
  ASSERT_TRUE(list.Interface->VisitElements(list, &indices, 0, -1));
  EXPECT_EQ(indices.seen, std::vector<uint32_t>{0});

  // A value's text for the host's string.
  StringBuffer text;
  ASSERT_TRUE(list.Interface->ToString(list, &text));
  ASSERT_TRUE(held.Interface->ToString(panel, &text));
  EXPECT_STREQ(text.ToCStr(), "x[object Panel]");
}

TEST_F(HostCallsTest, CursorsByName) {
  Orl::MouseState* mouse = player->GetMovie()->GetMouse(0);
  ASSERT_NE(mouse, nullptr);
  const std::pair<const char*, int32_t> rows[] = {{"hand", 1}, {"ibeam", 2}, {"button", 3}, {"arrow", 0}, {"", -1}};
  for (const auto& [name, type] : rows) {
    root->SetMouseCursorByName(name, 0);
    EXPECT_EQ(mouse->Cursor, type) << name;
    EXPECT_EQ(mouse->ForcedCursor, type) << name;
  }
  // A script's mouse index past the movie's six mice is ignored.
  root->SetMouseCursorByName("hand", 6);
  root->SetMouseCursorByName("hand", 0xFFFFFFFFu);
  EXPECT_EQ(mouse->Cursor, -1);
}

// The stage keeps the orientation a script asks for, named or not; a bitmap's render-node float
// lives in its shape node.
TEST_F(HostCallsTest, StageOrientationAndBitmapNodeFloat) {
  auto* stage = static_cast<Orl::AS3::AS3Stage*>(player->GetMovie()->GetLevelRoot(0));
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->GetOrientation(), nullptr);
  ASStringManager* strings = root->GetStringManager();
  for (const char* orientation : {"rotatedLeft", "sideways", ""}) {
    const ASString text(strings->CreateString(orientation));
    stage->SetOrientation(text.GetNode());
    ASSERT_NE(stage->GetOrientation(), nullptr);
    EXPECT_STREQ(stage->GetOrientation()->text, orientation);
  }
  stage->SetOrientation(nullptr);
  EXPECT_EQ(stage->GetOrientation(), nullptr);

  auto* bitmap = new Orl::AS3::ImageObject(nullptr, root, nullptr, 1);
  EXPECT_EQ(bitmap->GetRenderNodeFloat(), 0.0f);
  bitmap->SetRenderNodeFloat(0.75f);
  EXPECT_EQ(bitmap->GetRenderNodeFloat(), 0.75f);
  bitmap->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
