// calyxa.orl.TextFieldEx on a text field of a playing movie, called through the class object as a
// script calls it: alignment and auto-size, the switch, the flags, selection colours, the
// substitution members and the ArgumentError every member raises for a null field.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

using Orl::AS3::Value;

#ifdef VISTREL_TWIN_DIR
const std::string kMovie = std::string(VISTREL_TWIN_DIR) + "/system/t.swf";
#else
// Left empty when the build gives no twin directory; SetUp takes an empty path as the sign to skip
// every test.
const std::string kMovie;
#endif

// Each test gets a fresh player with the movie opened, a text field made outside the movie's
// timeline, a display-object script instance wrapping it, and the calyxa.orl.TextFieldEx class
// value whose static members the tests call.
class TextFieldExTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // A skip in SetUp still runs TearDown, which is why TearDown checks script_ and field_ before
    // using them.
    if (kMovie.empty()) GTEST_SKIP() << "haxe is not installed";
    player_ = std::make_unique<TestMoviePlayer>();
    ASSERT_EQ(player_->Open(kMovie), "");
    vm_ = player_->GetMovie()->GetScriptRoot()->GetVM();
    auto* def = new Orl::EditTextChar;
    def->SetBuiltInDefaults();
    def->TextFlags &= ~Orl::EditTextChar::ReadOnly;
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    field_ = new Orl::TextField(def, player_->GetMovieDef(), player_->GetMovie()->GetScriptRoot(), nullptr, 7);
    def->Release();
    // This name is what the substitution warning in
    // SubstitutionMembersWarnAndSkipWhatTheyCannotUse begins with
    // ("caption.setImageSubstitutions() failed: ...").
    field_->SetName(vm_->MakeString("caption"));
    // A display object's script side with the field behind it, as flash.text.TextField makes one.
    vm_->GetClassTraitsForType(Orl::AS3::kDisplayObjectType)->GetInstanceTraits()->MakeInstance(script_);
    // Guards the static_cast below: the new instance must really be a DisplayObjectInstance before
    // the field is attached to it.
    ASSERT_NE(dynamic_cast<Orl::AS3::DisplayObjectInstance*>(script_.GetObject()), nullptr);
    static_cast<Orl::AS3::DisplayObjectInstance*>(script_.GetObject())->SetDisplayObject(field_, false);
    // Looked up by full name in the front domain; the set up fails if the class is not found
    // there.
    ASSERT_TRUE(vm_->GetClassValue(vm_->MakeString("calyxa.orl.TextFieldEx"), vm_->GetFrontDomain(), class_));
  }
  void TearDown() override {
    // The script object lets go of the field first, then the values and the field are released,
    // and the player goes last, after everything taken from its movie and VM.
    if (script_.IsObject()) static_cast<Orl::AS3::DisplayObjectInstance*>(script_.GetObject())->SetDisplayObject(nullptr, false);
    script_.SetUndefined();
    class_.SetUndefined();
    if (field_) field_->Release();
    field_ = nullptr;
    player_.reset();
    KitTest::TearDown();
  }

  // Calls the member with the field (or null) first; the result, or the id of the error raised.
  Value Call(const char* member, std::vector<Value> rest = {}, bool nullField = false, int32_t* errorId = nullptr) {
    // The field's script object (or null) comes first, then `rest` in order:
    // Call("setVerticalAlign", {Str("center")}) passes (script_, "center").
    std::vector<Value> args;
    args.push_back(nullField ? Value::GetNull() : script_);
    for (Value& v : rest) args.push_back(v);
    Value result;
    Orl::AS3::Multiname name(vm_->GetPublicNamespace(), Value(vm_->MakeString(member)));
    // The member is called on the class object under the public namespace, as a script's static
    // call would be.
    class_.GetObject()->CallProperty(name, result, unsigned(args.size()), args.data());
    // A pending exception is always cleared so the next call starts clean; `errorId` gets -1 when
    // the exception is not an ErrorInstance and is left untouched when nothing was raised, so
    // callers preset it.
    if (vm_->IsExceptionPending()) {
      auto* error = dynamic_cast<Orl::AS3::ErrorInstance*>(vm_->GetException().GetObject());
      if (errorId) *errorId = error ? error->GetErrorID() : -1;
      vm_->ClearException();
    }
    return result;
  }
  std::string Text(const char* member) {
    // The member is called with only the field and its result converted to text.
    ASString text = vm_->GetBuiltin(0);
    Call(member).ToString(text);
    return text.ToCStr();
  }
  Value Str(const char* text) { return Value(vm_->MakeString(text)); }
  // Turns the movie VM's extensions switch, which the setters for alignment and selection colours
  // obey.
  void SetSwitch(bool on) { dynamic_cast<Orl::AS3::MovieVM*>(vm_)->SetExtensionsEnabled(on); }

  std::unique_ptr<TestMoviePlayer> player_;
  Orl::AS3::VM* vm_ = nullptr;
  Orl::TextField* field_ = nullptr;
  Value script_, class_;
};

TEST_F(TextFieldExTest, AlignmentAndAutoSizeFollowTheirTextsWhileTheSwitchIsOn) {
  // With the switch off, setters leave the values as they were, while getters still answer.
  EXPECT_EQ(Text("getVerticalAlign"), "none");
  Call("setVerticalAlign", {Str("center")});
  EXPECT_EQ(Text("getVerticalAlign"), "none") << "the switch is off";
  SetSwitch(true);
  Call("setVerticalAlign", {Str("center")});
  EXPECT_EQ(Text("getVerticalAlign"), "center");
  EXPECT_EQ(Text("getVerticalAutoSize"), "none");
  Call("setVerticalAutoSize", {Str("bottom")});
  EXPECT_EQ(Text("getVerticalAutoSize"), "bottom");
  // Setting vertical auto-size also sets the vertical alignment to the same text, and "none"
  // resets both.
  EXPECT_EQ(Text("getVerticalAlign"), "bottom");
  Call("setVerticalAutoSize", {Str("none")});
  EXPECT_EQ(Text("getVerticalAutoSize"), "none");
  EXPECT_EQ(Text("getVerticalAlign"), "none");
  // Texts are case-sensitive: "Top" and "Shrink" are ignored and the earlier value stays.
  Call("setVerticalAlign", {Str("Top")});
  EXPECT_EQ(Text("getVerticalAlign"), "none");
  Call("setTextAutoSize", {Str("Shrink")});
  EXPECT_EQ(Text("getTextAutoSize"), "none");
  Call("setTextAutoSize", {Str("shrink")});
  EXPECT_EQ(Text("getTextAutoSize"), "shrink");
  Call("setTextAutoSize", {Str("fit")});
  EXPECT_EQ(Text("getTextAutoSize"), "fit");
}

TEST_F(TextFieldExTest, FlagsAndSelectionColours) {
  // The flag is inverted: setIMEEnabled(false) sets Flag_NoIME and true clears it; these members
  // work with the switch off.
  Call("setIMEEnabled", {Value(false)});
  EXPECT_NE(field_->GetTextFieldFlags() & Orl::TextField::Flag_NoIME, 0u);
  Call("setIMEEnabled", {Value(true)});
  EXPECT_EQ(field_->GetTextFieldFlags() & Orl::TextField::Flag_NoIME, 0u);
  Call("setNoTranslate", {Value(true)});
  EXPECT_TRUE(Call("getNoTranslate").ToBoolean());
  // getForceVector answers a uint, never a Boolean.
  Value vector = Call("getForceVector");
  EXPECT_EQ(vector.GetKind(), Value::Kind_UInt);
  Call("setForceVector", {Value(true)});
  vector = Call("getForceVector");
  EXPECT_EQ(vector.GetKind(), Value::Kind_UInt);
  EXPECT_EQ(vector.AsUInt(), 1u);
  Call("setBidirectionalTextEnabled", {Value(false)});
  EXPECT_FALSE(Call("getBidirectionalTextEnabled").ToBoolean());

  Orl::TextEditor* editor = field_->GetView()->GetEditor();
  ASSERT_NE(editor, nullptr);
  Call("setSelectionBkgColor", {Value(uint32_t(0xFF336699))});
  // While the switch is off the editor keeps its opaque black default and the getter answers 0.
  EXPECT_EQ(editor->GetSelectionColor(Orl::TextEditor::Color_FocusedBackground), 0xFF000000u) << "the switch is off";
  EXPECT_EQ(Call("getSelectionBkgColor").AsUInt(), 0u);
  SetSwitch(true);
  Call("setSelectionBkgColor", {Value(uint32_t(0xFF336699))});
  Call("setInactiveSelectionTextColor", {Value(uint32_t(0xFF010203))});
  EXPECT_EQ(editor->GetSelectionColor(Orl::TextEditor::Color_FocusedBackground), 0xFF336699u);
  EXPECT_EQ(Call("getSelectionBkgColor").AsUInt(), 0xFF336699u);
  EXPECT_EQ(Call("getInactiveSelectionTextColor").AsUInt(), 0xFF010203u);
}

TEST_F(TextFieldExTest, SubstitutionMembersWarnAndSkipWhatTheyCannotUse) {
  const size_t before = player_->Errors().size();
  // A number is neither null, object nor array, so exactly one warning is logged and nothing is
  // set; null and an unknown name then add no warning and leave no substitutions.
  Call("setImageSubstitutions", {Value(int32_t(5))});
  ASSERT_EQ(player_->Errors().size(), before + 1);
  EXPECT_EQ(player_->Errors().back(), "caption.setImageSubstitutions() failed: parameter should be either 'null', object or array");
  Call("setImageSubstitutions", {Value::GetNull()});
  Call("updateImageSubstitution", {Str("never"), Value::GetNull()});
  EXPECT_EQ(player_->Errors().size(), before + 1);
  EXPECT_EQ(field_->GetImageSubstitutionCount(), 0u);
}

// Every member gets the field as null plus `extra` string arguments, and must raise ArgumentError
// 1507 with the switch off and on alike.
TEST_F(TextFieldExTest, ANullFieldIsAnArgumentErrorForEveryMember) {
  struct Member {
    const char* name;
    unsigned extra;
  } members[] = {
      {"appendHtml", 1},         {"setVerticalAlign", 1},       {"getVerticalAlign", 0},
      {"setVerticalAutoSize", 1}, {"getVerticalAutoSize", 0},   {"setTextAutoSize", 1},
      {"getTextAutoSize", 0},    {"setIMEEnabled", 1},          {"setImageSubstitutions", 1},
      {"updateImageSubstitution", 2}, {"setNoTranslate", 1},    {"getNoTranslate", 0},
      {"setBidirectionalTextEnabled", 1}, {"getBidirectionalTextEnabled", 0}, {"setForceVector", 1},
      {"getForceVector", 0},     {"setSelectionTextColor", 1},  {"getSelectionTextColor", 0},
      {"setSelectionBkgColor", 1}, {"getSelectionBkgColor", 0}, {"setInactiveSelectionTextColor", 1},
      {"getInactiveSelectionTextColor", 0}, {"setInactiveSelectionBkgColor", 1}, {"getInactiveSelectionBkgColor", 0},
  };
  for (bool on : {false, true}) {
    SetSwitch(on);
    for (const Member& member : members) {
      // Preset to 0 so a member that raises nothing fails the expectation instead of passing by
      // chance.
      int32_t id = 0;
      Call(member.name, std::vector<Value>(member.extra, Str("x")), true, &id);
      EXPECT_EQ(id, 1507) << member.name << (on ? " (switch on)" : " (switch off)");
    }
  }
}

}  // namespace
}  // namespace Calyxa::Testing
