#include "uikit/orl/text/text_field.h"

#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/virtual_keyboard_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

constexpr uint32_t kShift = 0x1, kCtrl = 0x2;
constexpr int32_t kByMouse = 1, kByKeyboard = 2;

// A field whose mouse buttons and engaged object the test sets.
class InputField : public TextField {
 public:
  using TextField::TextField;
  uint32_t buttons = 0;
  bool engaged = true;

 protected:
  uint32_t GetMouseButtons(uint32_t) const override { return buttons; }
  DisplayObject* GetMouseEngaged(uint32_t) const override { return engaged ? const_cast<InputField*>(this) : nullptr; }
  // The focus as the field last heard of it (the movie's focus is the movie tests' business).
  bool HasKeyboardFocus(uint32_t controller) const override { return GetFocusController() == int32_t(controller); }
  // What a script companion would be told.
  void NotifyTextChanged() override { told += "text;"; }
  void NotifyScrollChanged() override { told += "scroll;"; }
  void NotifyLinkHover(bool over, int64_t linkStart, uint32_t controller) override {
    told += (over ? "over " : "out ") + std::to_string(linkStart) + " " + std::to_string(controller) + ";";
  }

 public:
  std::string told;
};

class TextFieldInputTest : public Testing::ThreeFrameMovieTest {
 protected:
  void SetUp() override {
    ThreeFrameMovieTest::SetUp();
    if (HasFatalFailure()) return;
    clipboard_ = new TextClipboard;
    movie_->SetState(State_TextClipboard, clipboard_);
    movie_->Advance(0.0f, 0, false);  // the states are taken from the bag at an advance
    auto* font = new Testing::BoxFont;
    resource_ = new FontResource(font, ResourceKey());
    font->Release();
  }
  void TearDown() override {
    resource_->Release();
    clipboard_->Release();
    ThreeFrameMovieTest::TearDown();
  }
  // 12 px box-font text over a 200 x 100 pixel rectangle; each letter but 'i' is 120 twips wide.
  InputField* Field(uint16_t flags, const char* text = "") {
    auto* def = new EditTextChar;
    def->Font = ResourceHandle(resource_);
    def->FontId = 1;
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    def->TextHeight = 240;
    def->TextFlags = flags;
    def->InitialText = text;
    auto* field = new InputField(def, nullptr, movie_->GetScriptRoot(), nullptr, 3);
    def->Release();
    field->OnLoaded();
    return field;
  }
  static std::string Plain(const TextField* f) { return f->GetText(false).ToCStr(); }
  static EventId Key(uint32_t kind, uint32_t code, uint32_t modifiers = 0) {
    EventId e;
    e.Id = kind;
    e.KeyCode = code;
    e.Modifiers = uint8_t(modifiers);
    return e;
  }
  static void Press(TextField* f, uint32_t code, uint32_t modifiers = 0) {
    uint32_t handled = 0;
    f->OnKeyEvent(Key(EventId::Event_KeyDown, code, modifiers), &handled);
    handled = 0;
    f->OnKeyEvent(Key(EventId::Event_KeyUp, code, modifiers), &handled);
  }
  static void Type(TextField* f, const char* text) {
    for (const char* p = text; *p; ++p) f->OnCharEvent(uint8_t(*p), 0);
  }
  TextClipboard* clipboard_ = nullptr;
  FontResource* resource_ = nullptr;
};

class RecordingKeyboard : public VirtualKeyboardState {
 public:
  void ShowKeyboard(bool multiline, const Render::RectF& pixels) override {
    log += "show " + std::to_string(multiline) + " " + std::to_string(int(pixels.x1)) + "," + std::to_string(int(pixels.y1)) +
           " " + std::to_string(int(pixels.x2)) + "," + std::to_string(int(pixels.y2)) + ";";
  }
  void HideKeyboard() override { log += "hide;"; }
  std::string log;
};

TEST_F(TextFieldInputTest, EditableFieldsAskForTheOnScreenKeyboard) {
  auto* keyboard = new RecordingKeyboard;
  movie_->SetState(State_VirtualKeyboard, keyboard);
  InputField* input = Field(EditTextChar::Multiline);
  input->SetMatrix(Render::Matrix2x4{{{1, 0, 0, 200}, {0, 1, 0, 100}}});
  input->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  input->NotifyCompanionFocus(false, nullptr, 0, kByMouse);
  EXPECT_EQ(keyboard->log, "show 1 10,5 210,105;hide;");
  // A read-only field never asks.
  keyboard->log.clear();
  InputField* shown = Field(EditTextChar::ReadOnly | EditTextChar::Selectable);
  shown->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  shown->NotifyCompanionFocus(false, nullptr, 0, kByMouse);
  EXPECT_EQ(keyboard->log, "");
  shown->OnRemoved();
  shown->Release();
  input->OnRemoved();
  input->Release();
  movie_->SetState(State_VirtualKeyboard, nullptr);
  keyboard->Release();
}

TEST_F(TextFieldInputTest, FocusSelectsByKeyboardAndLosingItClears) {
  InputField* f = Field(EditTextChar::Selectable, "hello");
  f->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  EXPECT_EQ(f->GetSelectionEnd() - f->GetSelectionBegin(), 0u) << "a click places the caret";
  EXPECT_TRUE(f->GetView()->GetEditor()->IsFocused());
  f->NotifyCompanionFocus(false, nullptr, 0, kByMouse);
  f->NotifyCompanionFocus(true, nullptr, 0, kByKeyboard);
  EXPECT_EQ(f->GetSelectionBegin(), 0u);
  EXPECT_EQ(f->GetSelectionEnd(), 5u);
  EXPECT_EQ(f->GetFocusController(), 0);
  f->NotifyCompanionFocus(false, nullptr, 0, kByKeyboard);
  EXPECT_EQ(f->GetSelectionEnd(), 0u);
  EXPECT_EQ(f->GetFocusController(), -1);
  EXPECT_FALSE(f->GetView()->GetEditor()->IsFocused());
  // Script selections stay inside the text.
  f->SetSelection(2, 100);
  EXPECT_EQ(f->GetSelectionBegin(), 2u);
  EXPECT_EQ(f->GetSelectionEnd(), 5u);
  // With "alwaysShowSelection" the selection stays.
  f->SetAlwaysShowSelection(true);
  f->NotifyCompanionFocus(true, nullptr, 0, kByKeyboard);
  f->NotifyCompanionFocus(false, nullptr, 0, kByKeyboard);
  EXPECT_EQ(f->GetSelectionEnd(), 5u);
  f->OnRemoved();
  f->Release();
}

TEST_F(TextFieldInputTest, KeysAndCharactersEditAtTheCaret) {
  InputField* f = Field(EditTextChar::Selectable, "");
  f->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  Type(f, "abd");
  EXPECT_EQ(Plain(f), "abd");
  EXPECT_EQ(f->GetCaretIndex(), 3);
  Press(f, 37);  // Left
  Type(f, "c");
  EXPECT_EQ(Plain(f), "abcd");
  Press(f, 8);  // Backspace
  EXPECT_EQ(Plain(f), "abd");
  Press(f, 36);  // Home
  Press(f, 46);  // Delete
  EXPECT_EQ(Plain(f), "bd");
  Press(f, 39, kShift);  // Shift+Right selects "b"
  Type(f, "x");
  EXPECT_EQ(Plain(f), "xd");
  // Insert toggles overwrite on every key down: the next character replaces.
  Press(f, 45);
  EXPECT_TRUE(f->GetView()->GetEditor()->IsOverwrite());
  Type(f, "y");
  EXPECT_EQ(Plain(f), "xy");
  Press(f, 45);
  EXPECT_FALSE(f->GetView()->GetEditor()->IsOverwrite());
  // Select all, copy, and paste over the end.
  Press(f, 65, kCtrl);
  EXPECT_EQ(f->GetSelectionEnd(), 2u);
  Press(f, 67, kCtrl);
  EXPECT_EQ(std::u16string(clipboard_->GetText()), u"xy");
  Press(f, 35);  // End
  Press(f, 86, kCtrl);
  EXPECT_EQ(Plain(f), "xyxy");

  // Characters of another controller, control characters and refused ones are left out.
  f->OnCharEvent('z', 1);
  f->OnCharEvent(127, 0);
  f->SetRestrict(u"a-z^q");
  Type(f, "1qk");
  EXPECT_EQ(Plain(f), "xyxyk");
  EXPECT_EQ(std::u16string(f->GetRestrict()), u"a-z^q");
  f->SetRestrict(nullptr);
  EXPECT_EQ(f->GetRestrict(), nullptr);

  // Keys of a field that does not hold the keyboard focus do nothing.
  f->NotifyCompanionFocus(false, nullptr, 0, kByMouse);
  Press(f, 8);
  EXPECT_EQ(Plain(f), "xyxyk");
  f->OnRemoved();
  f->Release();
}

// Random keys and characters against a plain model of a one-line field: the text, the anchor and
// the caret after every step.
TEST_F(TextFieldInputTest, EditingMatchesAPlainModel) {
  InputField* f = Field(EditTextChar::Selectable, "");
  f->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  std::u16string text;
  size_t anchor = 0, caret = 0;
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto low = [&] { return std::min(anchor, caret); };
  auto high = [&] { return std::max(anchor, caret); };
  auto removeSelection = [&] {
    text.erase(low(), high() - low());
    caret = anchor = low();
  };
  for (int step = 0; step < 600; ++step) {
    const uint32_t op = next(9);
    const bool shift = next(3) == 0;
    std::string what;
    switch (op) {
      case 0:
      case 1:
      case 2: {
        const char c = char('a' + next(26));
        what = std::string("char ") + c;
        Type(f, std::string(1, c).c_str());
        if (anchor != caret) removeSelection();
        text.insert(caret, 1, char16_t(c));
        anchor = ++caret;
        break;
      }
      case 3:
        what = shift ? "shift left" : "left";
        Press(f, 37, shift ? kShift : 0);
        if (anchor != caret && !shift) {
          caret = anchor = low();
        } else {
          caret = caret > 0 ? caret - 1 : 0;
          if (!shift) anchor = caret;
        }
        break;
      case 4:
        what = shift ? "shift right" : "right";
        Press(f, 39, shift ? kShift : 0);
        if (anchor != caret && !shift) {
          caret = anchor = high();
        } else {
          caret = std::min(caret + 1, text.size());
          if (!shift) anchor = caret;
        }
        break;
      case 5: {
        const bool home = next(2) == 0;
        what = std::string(shift ? "shift " : "") + (home ? "home" : "end");
        Press(f, home ? 36 : 35, shift ? kShift : 0);
        caret = home ? 0 : text.size();
        if (!shift) anchor = caret;
        break;
      }
      case 6:
        what = "backspace";
        Press(f, 8);
        if (anchor != caret) {
          removeSelection();
        } else if (caret > 0) {
          text.erase(--caret, 1);
          anchor = caret;
        }
        break;
      case 7:
        what = "delete";
        Press(f, 46);
        if (anchor != caret) {
          removeSelection();
        } else if (caret < text.size()) {
          text.erase(caret, 1);
        }
        break;
      default:
        what = "select all";
        Press(f, 65, kCtrl);
        anchor = 0;
        caret = text.size();
        break;
    }
    const TextEditor* editor = f->GetView()->GetEditor();
    ASSERT_EQ(f->GetText(false).ToCStr(), std::string(text.begin(), text.end())) << "step " << step << " " << what;
    ASSERT_EQ(editor->GetSelectionStart(), anchor) << "step " << step << " " << what;
    ASSERT_EQ(editor->GetCaret(), caret) << "step " << step << " " << what;
  }
  f->OnRemoved();
  f->Release();
}

TEST_F(TextFieldInputTest, RestrictTextTable) {
  struct Case {
    const char16_t* restrict;
    const char* allowed;
    const char* refused;
  } cases[] = {
      {u"a-c", "abc", "dA-"},
      {u"^a-c", "dA-", "abc"},
      {u"a-z^m-n", "alz", "mn1"},
      {u"\\-\\^", "-^", "a\\"},
      {u"0-9.", "09.", "a,"},
  };
  auto* editor = new TextEditor(false, true);
  for (const Case& c : cases) {
    editor->SetRestrict(c.restrict);
    for (const char* p = c.allowed; *p; ++p) EXPECT_TRUE(editor->IsAllowed(uint8_t(*p))) << *p;
    for (const char* p = c.refused; *p; ++p) EXPECT_FALSE(editor->IsAllowed(uint8_t(*p))) << *p;
  }
  editor->Release();
}

TEST_F(TextFieldInputTest, ReadOnlyFieldsSelectButDoNotChange) {
  InputField* f = Field(EditTextChar::ReadOnly | EditTextChar::Selectable, "fixed");
  f->NotifyCompanionFocus(true, nullptr, 0, kByKeyboard);
  Type(f, "x");
  Press(f, 8);
  EXPECT_EQ(Plain(f), "fixed");
  EXPECT_EQ(f->GetSelectionEnd(), 5u);
  f->OnRemoved();
  f->Release();
  // Neither editable nor selectable: no caret at all.
  InputField* plain = Field(EditTextChar::ReadOnly, "x");
  EXPECT_EQ(plain->GetCaretIndex(), -1);
  plain->Release();
}

TEST_F(TextFieldInputTest, TheInputMethodComposesOnlyIntoEditableClearText) {
  InputField* editable = Field(0, "a");
  EXPECT_TRUE(editable->AcceptsIME());
  editable->SetPassword(true);
  EXPECT_FALSE(editable->AcceptsIME()) << "a password field";
  editable->Release();
  InputField* fixed = Field(EditTextChar::ReadOnly | EditTextChar::Selectable, "a");
  EXPECT_FALSE(fixed->AcceptsIME());
  fixed->Release();
}

TEST_F(TextFieldInputTest, TheMouseSelectsByDragging) {
  InputField* f = Field(EditTextChar::Selectable | EditTextChar::ReadOnly, "abcdef");
  EventId down, move, up;
  down.Id = EventId::Event_MouseDown;
  move.Id = EventId::Event_MouseMove;
  up.Id = EventId::Event_MouseUp;
  // Past the gutter, into the second letter's right half, then to the fifth letter.
  movie_->SetMousePosition(0, 40 + 120 + 100, 100);
  f->buttons = 1;
  f->DeliverMouseEvent(down);
  EXPECT_EQ(f->GetCaretIndex(), 2);
  movie_->SetMousePosition(0, 40 + 4 * 120 + 100, 100);
  f->DeliverMouseEvent(move);
  EXPECT_EQ(f->GetSelectionBegin(), 2u);
  EXPECT_EQ(f->GetSelectionEnd(), 5u);
  f->buttons = 0;
  f->DeliverMouseEvent(up);
  EXPECT_FALSE(f->GetView()->GetEditor()->IsMouseHeld());
  movie_->SetMousePosition(0, 40, 100);
  f->DeliverMouseEvent(move);
  EXPECT_EQ(f->GetSelectionEnd(), 5u) << "no drag without the button";
  f->OnRemoved();
  f->Release();
}

TEST_F(TextFieldInputTest, TheWheelScrollsNeverAboveTheFirstLine) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line\r";
  InputField* f = Field(EditTextChar::Multiline | EditTextChar::ReadOnly, lines.c_str());
  ASSERT_GT(f->GetView()->GetMaxVScroll(), 3u);
  f->GetView()->SetVScroll(3);
  EXPECT_TRUE(f->OnMouseWheel(2));
  EXPECT_EQ(f->GetView()->GetVScroll(), 1u);
  EXPECT_TRUE(f->OnMouseWheel(10));
  EXPECT_EQ(f->GetView()->GetVScroll(), 0u);
  EXPECT_TRUE(f->OnMouseWheel(-1000));
  EXPECT_EQ(f->GetView()->GetVScroll(), f->GetView()->GetMaxVScroll());
  f->Release();
}

// The caret of a focused editable field blinks through the field's advance, at the movie's time:
// shown at focus, toggled once more than half a second has gathered, the first toggle after a
// skip left out; a read-only editor never shows one.
TEST_F(TextFieldInputTest, TheCaretBlinksWhileTheFieldHasTheFocus) {
  InputField* f = Field(0, "hello");
  TextEditor* editor = f->GetView()->GetEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(f->QueryOrderedAdvance(true), -1) << "nothing to advance for before the focus";
  f->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  EXPECT_TRUE(editor->IsCaretShown());
  f->AdvanceFrame(true, 0);  // the first tick starts the clock
  EXPECT_EQ(f->QueryOrderedAdvance(true), 0) << "the focused field stays in the advance list";
  const struct {
    float seconds;
    bool shown;
  } steps[] = {{0.3f, true}, {0.3f, false}, {0.2f, false}, {0.4f, true}};
  for (const auto& step : steps) {
    movie_->Advance(step.seconds, 0, false);
    f->AdvanceFrame(true, 0);
    EXPECT_EQ(editor->IsCaretShown(), step.shown) << step.seconds;
  }
  editor->SetCaretVisible(true, true);
  movie_->Advance(0.6f, 0, false);
  f->AdvanceFrame(true, 0);
  EXPECT_TRUE(editor->IsCaretShown()) << "the skipped toggle";
  f->NotifyCompanionFocus(false, nullptr, 0, kByMouse);
  f->AdvanceFrame(true, 0);  // takes the focus change in
  EXPECT_EQ(f->QueryOrderedAdvance(true), -1) << "unfocused: out of the advance list";
  f->Release();

  auto* readOnly = new TextEditor(true, true);
  readOnly->SetCaretVisible(true);
  EXPECT_FALSE(readOnly->IsCaretShown());
  readOnly->Advance(0);
  EXPECT_FALSE(readOnly->Advance(2));
  readOnly->Release();
}

// The caret of a focused editable field is drawn at its pen, 20 twips wide and as tall as its
// line, only in its shown phase.
TEST_F(TextFieldInputTest, TheLayoutDrawsTheShownCaret) {
  const auto cursors = [](TextField* f) {
    TextLayout::Builder builder;
    f->GetView()->PrepareRender(&builder);
    auto* layout = new TextLayout(builder);
    std::vector<Render::RectF> out;
    uint8_t r[32];
    for (const uint8_t* p = layout->GetRecords(); p && (p = layout->ReadRecord(p, r)) != nullptr;) {
      if (r[0] != TextLayout::Record_Cursor) continue;
      Render::RectF box;
      std::memcpy(&box, r + 8, sizeof box);
      out.push_back(box);
    }
    layout->Release();
    return out;
  };
  InputField* f = Field(0, "hello");
  f->SetSelection(2, 2);
  EXPECT_TRUE(cursors(f).empty()) << "no focus, no caret";
  f->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  f->SetSelection(2, 2);
  const std::vector<Render::RectF> shown = cursors(f);
  ASSERT_EQ(shown.size(), 1u);
  const Line* line = f->GetView()->GetLineBuffer().GetLine(0);
  EXPECT_EQ(shown[0], (Render::RectF{40 + float(line->GetX()) + 240, 40, 40 + float(line->GetX()) + 260, 40 + float(line->GetHeight())}));
  f->GetView()->GetEditor()->SetCaretVisible(false);
  EXPECT_TRUE(cursors(f).empty()) << "the hidden phase";
  f->Release();
}

// A selection dragged below the field first takes the cursor to the line under the mouse, which
// scrolls into view; then it scrolls a line per tick and extends to that line.
TEST_F(TextFieldInputTest, DraggingPastTheBottomScrollsAndExtends) {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "line\r";
  InputField* f = Field(EditTextChar::Multiline | EditTextChar::ReadOnly | EditTextChar::Selectable, lines.c_str());
  EventId down, move;
  down.Id = EventId::Event_MouseDown;
  move.Id = EventId::Event_MouseMove;
  movie_->SetMousePosition(0, 100, 100);
  f->buttons = 1;
  f->DeliverMouseEvent(down);
  movie_->SetMousePosition(0, 100, 2500);
  f->DeliverMouseEvent(move);
  EXPECT_EQ(f->QueryOrderedAdvance(false), 1) << "a drag needs the advance";
  // 2500 twips down, 40 of gutter, 241 to a line: line 10, now the last one shown.
  const uint32_t bottom = f->GetView()->GetBottomVScroll();
  const uint32_t first = f->GetView()->GetVScroll();
  EXPECT_EQ(bottom, 10u);
  EXPECT_EQ(f->GetView()->GetLineIndexOfChar(int64_t(f->GetSelectionEnd())), 10);
  f->AdvanceFrame(true, 0);
  EXPECT_EQ(f->GetView()->GetVScroll(), first + 1);
  EXPECT_EQ(f->GetSelectionBegin(), 0u);
  EXPECT_EQ(f->GetView()->GetLineIndexOfChar(int64_t(f->GetSelectionEnd())), int64_t(bottom) + 1);
  f->AdvanceFrame(true, 0);
  EXPECT_EQ(f->GetView()->GetVScroll(), first + 2);
  f->Release();
}

// Static text never takes focus; a field focused by one controller refuses the others; no
// field draws a focus rectangle.
TEST_F(TextFieldInputTest, FocusIsRefusedToStaticTextAndOtherControllers) {
  InputField* f = Field(0, "hello");
  EXPECT_FALSE(f->IsFocusRectOn());
  const bool base = f->IsFocusAllowed(movie_, 1);
  f->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  EXPECT_FALSE(f->IsFocusAllowed(movie_, 1));
  EXPECT_FALSE(f->IsFocusAllowedByParentMask(movie_, 1));
  EXPECT_EQ(f->IsFocusAllowed(movie_, 0), base);
  f->NotifyCompanionFocus(false, nullptr, 0, kByMouse);
  EXPECT_EQ(f->IsFocusAllowed(movie_, 1), base);
  f->Release();
  InputField* still = Field(EditTextChar::WasStatic, "static");
  EXPECT_FALSE(still->IsFocusAllowed(movie_, 0));
  EXPECT_FALSE(still->IsFocusAllowedByParentMask(movie_, 0));
  still->Release();
}

class TextFieldLinkTest : public TextFieldInputTest {
 protected:
  void SetUp() override {
    TextFieldInputTest::SetUp();
    const char* css = "a { color: #0000FF; } a:hover { color: #FF0000; } a:active { color: #00FF00; }";
    styles_ = new StyleTable;
    ASSERT_TRUE(ParseStyleSheet(styles_, css, std::strlen(css)));
  }
  void TearDown() override {
    delete styles_;
    TextFieldInputTest::TearDown();
  }
  uint32_t ColorAt(TextField* f, int64_t position) {
    const TextFormat* text = nullptr;
    const ParagraphFormat* paragraph = nullptr;
    f->GetView()->GetDocument()->GetTextAndParagraphFormatAt(position, &text, &paragraph);
    return text ? text->GetColor() & 0xFFFFFF : 0xDEAD;
  }
  StyleTable* styles_ = nullptr;
};

TEST_F(TextFieldLinkTest, RunsOfOneUrlMakeOneLink) {
  InputField* f = Field(EditTextChar::Html | EditTextChar::ReadOnly);
  f->SetStyleSheet(styles_);
  f->SetText("<a href=\"u\">ab</a><a href=\"u\"><b>cd</b></a>xy<a href=\"u\">ef</a><a href=\"v\">gh</a>", true);
  ASSERT_EQ(f->GetLinkCount(), 3u);
  const int64_t expected[3][2] = {{0, 4}, {6, 2}, {8, 2}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f->GetLink(i).Start, expected[i][0]) << i;
    EXPECT_EQ(f->GetLink(i).Length, expected[i][1]) << i;
  }
  EXPECT_EQ(ColorAt(f, 1), 0x0000FFu) << "the plain link style";
  EXPECT_EQ(ColorAt(f, 4), 0x000000u);
  f->Release();
}

TEST_F(TextFieldLinkTest, HoverAndPressStylesFollowEveryController) {
  InputField* f = Field(EditTextChar::Html | EditTextChar::ReadOnly);
  f->SetStyleSheet(styles_);
  f->SetText("<a href=\"u\">link</a> text", true);
  ASSERT_EQ(f->GetLinkCount(), 1u);
  // Two controllers over the link: the hover style goes only when the last one leaves.
  EXPECT_TRUE(f->UpdateLinkState(TextField::Link_RollOver, 0, 1, 0));
  EXPECT_EQ(ColorAt(f, 1), 0xFF0000u);
  EXPECT_FALSE(f->UpdateLinkState(TextField::Link_RollOver, 1, 1, 0));
  EXPECT_EQ(f->GetLink(0).HoverCount, 2);
  EXPECT_FALSE(f->UpdateLinkState(TextField::Link_RollOut, 0, 0, 0));
  EXPECT_EQ(ColorAt(f, 1), 0xFF0000u);
  EXPECT_TRUE(f->UpdateLinkState(TextField::Link_RollOut, 1, 0, 0));
  EXPECT_EQ(ColorAt(f, 1), 0x0000FFu);
  // Pressed and released while over it: active, then hover again.
  f->UpdateLinkState(TextField::Link_RollOver, 0, 1, 0);
  EXPECT_TRUE(f->UpdateLinkState(TextField::Link_Press, 0, 1, 0));
  EXPECT_EQ(ColorAt(f, 1), 0x00FF00u);
  EXPECT_TRUE(f->UpdateLinkState(TextField::Link_Release, 0, 0, 0));
  EXPECT_EQ(ColorAt(f, 1), 0xFF0000u);
  f->UpdateLinkState(TextField::Link_RollOut, 0, 0, 0);
  EXPECT_EQ(ColorAt(f, 1), 0x0000FFu);
  // Outside every link nothing is tracked.
  EXPECT_FALSE(f->UpdateLinkState(TextField::Link_RollOver, 0, 6, 0));
  EXPECT_EQ(ColorAt(f, 1), 0x0000FFu);
  f->Release();
}

// The companion hears of edits and scrolls, and of each controller coming over or leaving a
// link; the field's own restyling of its links is no edit.
TEST_F(TextFieldLinkTest, TheCompanionIsToldOfEditsAndLinkHovers) {
  InputField* f = Field(EditTextChar::Html | EditTextChar::ReadOnly);
  f->SetStyleSheet(styles_);
  f->told.clear();
  f->SetText("<a href=\"u\">link</a> <a href=\"v\">next</a>", true);
  EXPECT_EQ(f->told, "text;");
  f->told.clear();
  f->SetText("<a href=\"u\">link</a> <a href=\"v\">more</a>", true, false);
  EXPECT_EQ(f->told, "") << "set without notification";
  f->UpdateLinkState(TextField::Link_RollOver, 0, 1, 0);
  f->UpdateLinkState(TextField::Link_RollOver, 1, 1, 0);
  f->UpdateLinkState(TextField::Link_RollOut, 0, 0, 0);
  f->UpdateLinkState(TextField::Link_Press, 2, 6, 0);  // a press alone is no hover
  f->UpdateLinkState(TextField::Link_RollOver, 2, 6, 0);
  f->UpdateLinkState(TextField::Link_RollOut, 1, 0, 0);
  EXPECT_EQ(f->told, "over 0 0;over 0 1;out 0 0;over 5 2;out 0 1;");
  f->Release();

  // Typing is an edit that may scroll; a mouse move that restyles a link may scroll.
  InputField* e = Field(0, "ab");
  e->NotifyCompanionFocus(true, nullptr, 0, kByMouse);
  e->told.clear();
  Type(e, "x");
  EXPECT_EQ(e->told, "text;scroll;");
  e->Release();
  InputField* l = Field(EditTextChar::Html | EditTextChar::ReadOnly);
  l->SetStyleSheet(styles_);
  l->SetText("<a href=\"u\">link</a> text", true);
  l->told.clear();
  EventId move;
  move.Id = EventId::Event_MouseMove;
  movie_->SetMousePosition(0, 40 + 120, 100);
  l->DeliverMouseEvent(move);
  EXPECT_EQ(l->told, "over 0 0;scroll;");
  l->Release();
}

TEST_F(TextFieldLinkTest, RollingOverALinkWithTheButtonHeldMakesItActive) {
  InputField* f = Field(EditTextChar::Html | EditTextChar::ReadOnly);
  f->SetStyleSheet(styles_);
  f->SetText("<a href=\"u\">link</a> text", true);
  EventId move;
  move.Id = EventId::Event_MouseMove;
  movie_->SetMousePosition(0, 40 + 120, 100);
  f->buttons = 1;
  f->DeliverMouseEvent(move);
  EXPECT_EQ(ColorAt(f, 1), 0x00FF00u);
  EXPECT_EQ(f->GetCursorType(), 1);
  // Off the link: released and rolled out.
  f->buttons = 0;
  movie_->SetMousePosition(0, 40 + 7 * 120, 100);
  f->DeliverMouseEvent(move);
  EXPECT_EQ(ColorAt(f, 1), 0x0000FFu);
  EXPECT_EQ(f->GetCursorType(), 0);
  // Over it without the button: hover; the mouse leaving the field rolls it out.
  movie_->SetMousePosition(0, 40 + 120, 100);
  f->DeliverMouseEvent(move);
  EXPECT_EQ(ColorAt(f, 1), 0xFF0000u);
  f->engaged = false;
  f->DeliverMouseEvent(move);
  EXPECT_EQ(ColorAt(f, 1), 0x0000FFu);
  f->Release();
}

// A field on the main timeline, driven by host input through the movie: a click focuses it and
// places the caret, typed keys edit it, Tab selects all, the wheel scrolls it.
TEST_F(TextFieldInputTest, HostInputEditsAFieldOnTheTimeline) {
  auto* main = static_cast<Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
  ASSERT_NE(main, nullptr);
  auto* def = new EditTextChar;
  def->Font = ResourceHandle(resource_);
  def->FontId = 1;
  def->TextRect = Render::RectF{0, 0, 4000, 600};
  def->TextHeight = 240;
  def->TextFlags = EditTextChar::Selectable | EditTextChar::Multiline;
  def->InitialText = "ab";
  auto* field = new TextField(def, nullptr, movie_->GetScriptRoot(), main, 3);
  def->Release();
  field->SetDepth(5);
  ASSERT_TRUE(main->GetDisplayList().InsertAt(main, main->GetChildCount(), field));
  field->OnLoaded();
  auto send = [&](InputEvent e) {
    movie_->HandleEvent(e);
    movie_->Advance(0.01f, 0, true);
  };
  auto mouse = [&](uint32_t type, float px, float py, float wheel = 0) {
    InputEvent e;
    e.EventType = type;
    e.Mouse = InputEvent::MouseFields{px, py, wheel, 0, 0};
    send(e);
  };
  auto key = [&](uint32_t code, uint32_t character) {
    InputEvent e;
    e.EventType = InputEvent::KeyDown;
    e.Key = InputEvent::KeyFields{code, 0, character, 0};
    send(e);
    e.EventType = InputEvent::KeyUp;
    send(e);
  };
  // Between the two letters (the gutter is 2 pixels, a letter 6).
  mouse(InputEvent::MouseMove, 8, 5);
  mouse(InputEvent::MouseDown, 8, 5);
  mouse(InputEvent::MouseUp, 8, 5);
  ASSERT_EQ(movie_->GetFocusedObject(0), field);
  EXPECT_EQ(field->GetCaretIndex(), 1);
  key('X', 'x');
  EXPECT_EQ(Plain(field), "axb");
  key(8, 8);  // Backspace queues no character of its own
  EXPECT_EQ(Plain(field), "ab");
  key(13, 13);  // Enter: one line break, from its character
  EXPECT_EQ(Plain(field), "a\rb");
  key(8, 8);

  // Tab from nothing focuses the field by keyboard: all its text is selected.
  movie_->ResetFocus(0);
  key(9, 9);
  ASSERT_EQ(movie_->GetFocusedObject(0), field);
  EXPECT_EQ(field->GetSelectionBegin(), 0u);
  EXPECT_EQ(field->GetSelectionEnd(), 2u);

  // The wheel over the field scrolls it, never above the first line.
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line\r";
  field->SetText(lines.c_str(), false);
  field->GetView()->SetVScroll(2);
  mouse(InputEvent::MouseWheel, 8, 5, 5);
  EXPECT_EQ(field->GetView()->GetVScroll(), 0u);

  // The input method's candidate list gets the font at the caret, under its own name.
  movie_->RegisterFont(def_, resource_);
  field->SetIMECandidateListFont(main);
  FontManager* manager = main->GetFontManager();
  ASSERT_NE(manager, nullptr);
  FontHandle* forced = manager->FindFont("$IMECandidateListFont", 0);
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(forced->GetResource(), resource_);
  EXPECT_EQ(forced->GetManager(), nullptr);
  forced->Release();
  main->RemoveChildObject(field);
  field->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
