// The editor kit on a view set in the box font (letters 120 twips wide, blanks 60, lines 241
// high): key moves, typing, the clipboard, the mouse, scrolling to the cursor, drawing it, and
// the restrict set, also against an independent Python model of the restrict rules.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/alpha_numeric.h"
#include "uikit/orl/text/char_range_set.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/test_box_font_view.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Key codes of the default key map, and Ctrl.
struct EditKeys {
  enum : uint32_t { Back = 8, Shift = 16, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
                    Delete = 46, A = 65, C = 67, V = 86, X = 88 };
};
constexpr uint32_t kEditCtrl = TextEditor::Mod_Ctrl;
constexpr float kEditRow = 188 + 53;

class EditorHooks : public TextViewListener {
 public:
  bool refuseInsert = false, refuseRemove = false;
  int blinks = 0;
  std::vector<int64_t> moves;
  bool MayInsertText(TextView*, int64_t, int64_t, const char16_t*) override { return !refuseInsert; }
  bool MayRemoveText(TextView*, int64_t, int64_t) override { return !refuseRemove; }
  void OnBlinkChanged(TextView*, bool) override { ++blinks; }
  void OnCursorMoved(TextView*, int64_t at) override { moves.push_back(at); }
};

class TextEditorTest : public Testing::BoxFontViewTest {
 protected:
  void SetUp() override {
    BoxFontViewTest::SetUp();
    editor_ = new TextEditor(false, true);
    editor_->Attach(view_);
    view_->SetEditor(editor_);
    clipboard_ = new TextClipboard;
    editor_->SetClipboard(clipboard_);
    editor_->OnSetFocus();
    Area(4000, 10 * kEditRow);
  }
  void TearDown() override {
    view_->SetListener(nullptr);
    editor_->Release();
    clipboard_->Release();
    BoxFontViewTest::TearDown();
  }
  std::string Text() { return view_->GetText().ToCStr(); }
  void Set(const char* text, bool multiline = false) {
    view_->SetMultiline(multiline);
    view_->SetText(text);
    editor_->ResetCursor(TextEditor::Reset_WholeText);
  }
  void Press(uint32_t key, uint32_t modifiers = 0) {
    editor_->OnKeyDown(key, modifiers);
    editor_->OnKeyUp(key, modifiers);
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) editor_->OnChar(uint8_t(*p));
  }
  std::pair<uint64_t, uint64_t> Selection() const { return {editor_->GetSelectionStart(), editor_->GetSelectionEnd()}; }
  std::u16string Clip() const { return clipboard_->GetText(); }

  TextEditor* editor_ = nullptr;
  TextClipboard* clipboard_ = nullptr;
};

TEST_F(TextEditorTest, KeysMoveTheCursor) {
  Set("abc\nde\nf", true);
  struct Row {
    const char* what;
    int64_t from;
    uint32_t key, modifiers;
    int64_t to;
  } rows[] = {
      {"up on the first line", 2, EditKeys::Up, 0, 0},
      {"down on the last line", 7, EditKeys::Down, 0, 8},
      {"down keeps the x", 2, EditKeys::Down, 0, 6},
      {"up from the third line", 8, EditKeys::Up, 0, 5},
      {"left", 2, EditKeys::Left, 0, 1},
      {"left at the start", 0, EditKeys::Left, 0, 0},
      {"right at the end", 8, EditKeys::Right, 0, 8},
      {"home", 5, EditKeys::Home, 0, 4},
      {"end stops before the break", 4, EditKeys::End, 0, 6},
      {"ctrl+home", 5, EditKeys::Home, kEditCtrl, 0},
      {"ctrl+end", 1, EditKeys::End, kEditCtrl, 8},
      {"page down: the visible lines", 1, EditKeys::PageDown, 0, 8},
  };
  for (const Row& r : rows) {
    editor_->SetCursorPos(r.from, false);
    Press(r.key, r.modifiers);
    EXPECT_EQ(editor_->GetCursorPos(), r.to) << r.what;
    EXPECT_EQ(Selection(), std::make_pair(uint64_t(r.to), uint64_t(r.to))) << r.what;
  }
  // The preferred x survives a short line: from "abc" x 3 down through "de" into "f".
  editor_->SetCursorPos(3, false);
  Press(EditKeys::Down);
  EXPECT_EQ(editor_->GetCursorPos(), 6);
  Press(EditKeys::Down);
  EXPECT_EQ(editor_->GetCursorPos(), 8);
}

TEST_F(TextEditorTest, ShiftExtendsAndASelectionCollapsesToItsEdge) {
  Set("hello world");
  editor_->SetCursorPos(2, false);
  editor_->OnKeyDown(EditKeys::Shift, 0);
  Press(EditKeys::Right);
  Press(EditKeys::Right);
  editor_->OnKeyUp(EditKeys::Shift, 0);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(2), uint64_t(4)));
  // Left with a selection goes to its start, right to its end.
  Press(EditKeys::Left);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(2), uint64_t(2)));
  editor_->SetSelection(7, 3);
  Press(EditKeys::Right);
  EXPECT_EQ(editor_->GetCursorPos(), 7);
  // Select all: the cursor at the end.
  Press(EditKeys::A, kEditCtrl);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(0), uint64_t(11)));
  EXPECT_EQ(editor_->GetCursorPos(), 11);
}

TEST_F(TextEditorTest, TypingRows) {
  // A full 5-character field: nothing changes, nothing moves.
  Set("abcde");
  view_->SetMaxLength(5);
  editor_->SetCursorPos(2, false);
  EXPECT_FALSE(editor_->OnChar('x'));
  EXPECT_EQ(Text(), "abcde");
  EXPECT_EQ(editor_->GetCursorPos(), 2);
  view_->SetMaxLength(0);
  // Overwrite replaces the next character.
  editor_->SetOverwrite(true);
  Type("xy");
  EXPECT_EQ(Text(), "abxye");
  editor_->SetCursorPos(5, false);
  Type("z");
  EXPECT_EQ(Text(), "abxyez") << "at the end overwrite appends";
  editor_->SetOverwrite(false);
  // "\r" in a single-line field does nothing; in a multiline one it breaks the paragraph.
  EXPECT_FALSE(editor_->OnChar('\r'));
  EXPECT_EQ(Text(), "abxyez");
  view_->SetMultiline(true);
  editor_->SetSelection(2, 4);
  EXPECT_TRUE(editor_->OnChar('\r'));
  EXPECT_EQ(Text(), "ab\nez");
  EXPECT_EQ(editor_->GetCursorPos(), 3);
  // Control characters and NUL are refused; a read-only kit takes nothing.
  EXPECT_FALSE(editor_->OnChar(0));
  EXPECT_FALSE(editor_->OnChar(7));
  editor_->SetReadOnly(true);
  EXPECT_FALSE(editor_->OnChar('q'));
  editor_->SetReadOnly(false);
  // Backspace and delete, with and without a selection.
  editor_->SetCursorPos(5, false);
  Press(EditKeys::Back);
  EXPECT_EQ(Text(), "ab\ne");
  editor_->SetCursorPos(0, false);
  Press(EditKeys::Delete);
  EXPECT_EQ(Text(), "b\ne");
  editor_->SetSelection(0, 2);
  Press(EditKeys::Back);
  EXPECT_EQ(Text(), "e");
  EXPECT_EQ(editor_->GetCursorPos(), 0);
}

TEST_F(TextEditorTest, ClipboardRows) {
  Set("secret");
  editor_->SetSelection(1, 4);
  Press(EditKeys::C, kEditCtrl);
  EXPECT_EQ(Clip(), u"ecr");
  // A password field keeps its text off the clipboard.
  clipboard_->SetText(u"kept", 4);
  view_->SetPassword(true);
  Press(EditKeys::C, kEditCtrl);
  Press(EditKeys::X, kEditCtrl);
  EXPECT_EQ(Clip(), u"kept");
  EXPECT_EQ(Text(), "secret") << "a refused copy cuts nothing";
  view_->SetPassword(false);
  // Cut, then paste over a selection.
  Press(EditKeys::X, kEditCtrl);
  EXPECT_EQ(Clip(), u"ecr");
  EXPECT_EQ(Text(), "set");
  editor_->SetSelection(0, 1);
  Press(EditKeys::V, kEditCtrl);
  EXPECT_EQ(Text(), "ecret");
  EXPECT_EQ(editor_->GetCursorPos(), 3);
  // The host may refuse: nothing changes and the cursor stays.
  EditorHooks hooks;
  view_->SetListener(&hooks);
  hooks.refuseInsert = true;
  EXPECT_EQ(editor_->Paste(0, 0, false), -1);
  EXPECT_FALSE(editor_->OnChar('x'));
  hooks.refuseInsert = false;
  hooks.refuseRemove = true;
  EXPECT_EQ(editor_->Cut(0, 2, false), -1);
  EXPECT_EQ(Text(), "ecret");
  view_->SetListener(nullptr);
  // A read-only kit copies on cut and pastes nothing.
  editor_->SetReadOnly(true);
  editor_->SetSelection(0, 2);
  clipboard_->SetText(u"x", 1);
  Press(EditKeys::X, kEditCtrl);
  EXPECT_EQ(Clip(), u"ec");
  Press(EditKeys::V, kEditCtrl);
  EXPECT_EQ(Text(), "ecret");
}

TEST_F(TextEditorTest, RichCopyAndPasteKeepTheRunsFormats) {
  Set("ab");
  TextFormat bold;
  bold.SetBold(true);
  view_->SetTextFormat(bold, 0, 1);
  editor_->SetCopyRich(true);
  EXPECT_EQ(editor_->Copy(0, 2, true), editor_->GetCursorPos());
  ASSERT_TRUE(clipboard_->HasStyledText());
  EXPECT_EQ(Clip(), u"ab");
  EXPECT_EQ(editor_->Paste(2, 2, true), 4);
  EXPECT_EQ(Text(), "abab");
  for (int64_t i = 0; i < 4; ++i) {
    const TextFormat* f = nullptr;
    const ParagraphFormat* p = nullptr;
    ASSERT_TRUE(view_->GetDocument()->GetTextAndParagraphFormatAt(i, &f, &p));
    EXPECT_EQ(f->IsBold(), i % 2 == 0) << i;
  }
  // A plain copy drops the styled text.
  editor_->Copy(0, 1, false);
  EXPECT_FALSE(clipboard_->HasStyledText());
}

TEST_F(TextEditorTest, DoubleAndTripleClicksSelectTheWordAndTheParagraph) {
  Set("hello world\nnext", true);
  const float y = 40 + 100;
  const float x = 40 + 5 * 120 + 60 + 120 + 100;  // inside the 'o' of "world"
  editor_->OnMouseDownAt(x, y, 1, 0, 1000);
  editor_->OnMouseUp(0);
  EXPECT_EQ(Selection().first, Selection().second);
  editor_->OnMouseDownAt(x, y, 1, 0, 1200);
  editor_->OnMouseUp(0);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(6), uint64_t(11))) << "the word";
  EXPECT_TRUE(editor_->GetFlags() & TextEditor::Flag_RepeatedPress);
  editor_->OnMouseDownAt(x, y, 1, 0, 1400);
  editor_->OnMouseUp(0);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(0), uint64_t(11))) << "the paragraph, without its break";
  // Too late for a double click: a plain press.
  editor_->OnMouseDownAt(x, y, 1, 0, 1701);
  editor_->OnMouseUp(0);
  EXPECT_EQ(Selection().first, Selection().second);
  EXPECT_FALSE(editor_->GetFlags() & TextEditor::Flag_RepeatedPress);
  // Between two blanks there is no word: the second press collapses the selection there.
  Set("ab  cd", true);
  const float between = 40 + 2 * 120 + 60;
  editor_->OnMouseDownAt(between, y, 1, 0, 3000);
  editor_->OnMouseUp(0);
  editor_->OnMouseDownAt(between, y, 1, 0, 3100);
  EXPECT_TRUE(editor_->GetFlags() & TextEditor::Flag_RepeatedPress);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(3), uint64_t(3)));
  // Dragging extends from the anchor; the secondary button does nothing.
  editor_->OnMouseMove(40 + 120 + 10, y);
  EXPECT_EQ(Selection(), std::make_pair(uint64_t(3), uint64_t(1)));
  editor_->OnMouseUp(0);
  editor_->OnMouseDownAt(40, y, 2, 0, 5000);
  EXPECT_EQ(editor_->GetCursorPos(), 1);
}

TEST_F(TextEditorTest, ScrollToCursorRows) {
  // A 1000-twip area on one line of 20 letters (2400 twips; no narrow 'i').
  Area(1000, 2 * kEditRow);
  Set("abcdefghjklmnopqrstu");
  struct Row {
    int64_t cursor;
    uint32_t scroll;  // expected horizontal scroll
  } rows[] = {
      // Right of the area: 40 + 1200 - 1040 + 1200 = 1400, but the letter before stays: 9 * 120 - 40.
      {10, 1040},
      {11, 1040},  // inside: no change
      {20, 19 * 120 - 40},
      // Left of the area: 2240 - 1200 - (40 - (40 + 240 - 2240)) falls below 0.
      {2, 0},
  };
  for (const Row& r : rows) {
    editor_->SetCursorPos(r.cursor, false);
    EXPECT_EQ(view_->GetHScroll(), r.scroll) << r.cursor;
  }
  // A word-wrapped view only scrolls back.
  view_->SetWordWrap(true);
  view_->SetHScroll(500);
  editor_->ScrollToCursor(0, false);
  EXPECT_EQ(view_->GetHScroll(), 0u);
  // Vertically: a line below the last fully visible one becomes the last one shown, a line
  // above the first becomes the first.
  view_->SetWordWrap(false);
  Set("a\nb\nc\nd\ne\nf", true);
  editor_->SetCursorPos(8, false);  // "e", line 4
  EXPECT_EQ(view_->GetVScroll(), 3u);
  EXPECT_EQ(view_->GetBottomVScroll(), 4u);
  editor_->SetCursorPos(2, false);
  EXPECT_EQ(view_->GetVScroll(), 1u);
  // An auto-sizing width never scrolls.
  Set("abcdefghjklmnopqrstu");
  view_->SetAutoSize(true, true);
  view_->SetHScroll(0);
  editor_->SetCursorPos(20, false);
  EXPECT_EQ(view_->GetHScroll(), 0u);
}

// The cursor records a render gets: {x1, y1, x2, y2} each.
std::vector<Render::RectF> EditorCursors(TextView* view) {
  TextLayout::Builder builder(GlobalHeap);
  view->PrepareRender(&builder);
  auto* layout = new (GlobalHeap) TextLayout(builder);
  std::vector<Render::RectF> out;
  uint8_t r[64];
  for (const uint8_t* p = layout->GetRecords(); p;) {
    const uint8_t* next = layout->ReadRecord(p, r);
    if (!next) break;
    if (r[0] == TextLayout::Record_Cursor) {
      Render::RectF box;
      std::memcpy(&box, r + 8, sizeof box);
      out.push_back(box);
    }
    p = next;
  }
  layout->Release();
  return out;
}

TEST_F(TextEditorTest, DrawingTheCursorAndItsBlink) {
  Set("abc");
  editor_->SetCursorPos(1, false);
  std::vector<Render::RectF> boxes = EditorCursors(view_);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (Render::RectF{40 + 120, 40, 40 + 140, 40 + kEditRow}));
  // The blink: toggled after more than half a second, the host told; read-only: no cursor.
  EditorHooks hooks;
  view_->SetListener(&hooks);
  editor_->Advance(10);
  editor_->Advance(10.4);
  EXPECT_TRUE(editor_->IsCaretShown());
  EXPECT_TRUE(editor_->Advance(10.6));
  EXPECT_FALSE(editor_->IsCaretShown());
  EXPECT_EQ(hooks.blinks, 1);
  EXPECT_TRUE(EditorCursors(view_).empty());
  editor_->SetCursorVisible(true, true);
  EXPECT_FALSE(editor_->Advance(11.2)) << "the skipped toggle";
  EXPECT_TRUE(editor_->IsCaretShown());
  view_->SetListener(nullptr);
  // The highlight cursor: the character at the cursor as highlight entry 0x7FFFFFFE.
  editor_->SetHighlightCursor(true);
  EXPECT_TRUE(EditorCursors(view_).empty());
  const HighlightDesc* desc = view_->GetHighlighter()->Find(TextEditor::kCursorHighlightId);
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->Start, 1u);
  EXPECT_EQ(desc->Length, 1u);
  editor_->SetHighlightCursor(false);
  // Unfocused: none, and the unfocused selection colours.
  editor_->OnKillFocus();
  EXPECT_TRUE(EditorCursors(view_).empty());
  editor_->SetSelectionColor(TextEditor::Color_UnfocusedBackground, 0xFF123456u);
  editor_->SetSelection(0, 2);
  EXPECT_EQ(view_->GetHighlighter()->Find(TextView::kSelectionHighlightId)->BackgroundColor, 0xFF123456u);
  editor_->OnSetFocus();
  EXPECT_EQ(view_->GetHighlighter()->Find(TextView::kSelectionHighlightId)->BackgroundColor, 0xFF000000u);
}

TEST_F(TextEditorTest, RestrictRows) {
  Set("");
  struct Row {
    const char16_t* restrict;
    const char* typed;
    const char* result;
  } rows[] = {
      {u"a-z", "Qa1", "qa"},
      {u"^0-9", "a1-9b", "a-b"},
      {u"\\-", "a-b", "-"},
      {u"", "abc", ""},
      {u"A-Z", "xY", "XY"},
      {u"z-a", "zay", "z"},  // a reversed range covers its first character
      {u"a-c^b", "abcd", "ac"},
      {u"^a-c^b", "abcd", "AbCd"},  // a and c refused, their capitals not
      {u"-a", "-ab", "-a"},
  };
  for (const Row& r : rows) {
    view_->SetText("");
    editor_->ResetCursor(TextEditor::Reset_WholeText);
    editor_->SetRestrict(r.restrict);
    Type(r.typed);
    EXPECT_EQ(Text(), r.result) << std::string(r.typed);
  }
  editor_->ClearRestrict();
  EXPECT_EQ(editor_->GetRestrict(), nullptr);
  EXPECT_TRUE(editor_->IsAllowed('!'));
  // A paste checks the whole text: the script's "ab" goes with the pasted "3".
  view_->SetText("ab12");
  editor_->SetRestrict(u"0-9");
  clipboard_->SetText(u"3", 1);
  editor_->SetCursorPos(4, false);
  Press(EditKeys::V, kEditCtrl);
  EXPECT_EQ(Text(), "123");
  EXPECT_EQ(editor_->GetCursorPos(), 3);
  // What the set takes in its other case is pasted that way.
  view_->SetText("");
  editor_->SetRestrict(u"a-z");
  clipboard_->SetText(u"Ab-C", 4);
  editor_->SetCursorPos(0, false);
  Press(EditKeys::V, kEditCtrl);
  EXPECT_EQ(Text(), "abc");
}

class CharRangeSetTest : public Testing::KitTest {};

TEST_F(CharRangeSetTest, AddAndRemoveKeepTheSetSortedAndMerged) {
  CharRangeSet set;
  set.Add(10, 5);   // 10-14
  set.Add(20, 5);   // 20-24
  set.Add(15, 5);   // touches both: one range 10-24
  ASSERT_EQ(set.GetCount(), 1u);
  EXPECT_EQ(set.GetRange(0).Start, 10);
  EXPECT_EQ(set.GetRange(0).Length, 15);
  set.Remove(12, 2);  // split: 10-11, 14-24
  ASSERT_EQ(set.GetCount(), 2u);
  EXPECT_EQ(set.Find(11), 0);
  EXPECT_EQ(set.Find(12), -1);
  EXPECT_EQ(set.Find(14), 1);
  EXPECT_EQ(set.Find(25), -1);
  set.Remove(0, 100);
  EXPECT_EQ(set.GetCount(), 0u);
  // Different data: the new range cuts what it overlaps, and keeps apart from it.
  int a = 0, b = 0;
  set.Add(0, 10, &a);
  set.Add(4, 2, &b);
  ASSERT_EQ(set.GetCount(), 3u);
  EXPECT_EQ(set.GetRange(1).Data, &b);
  EXPECT_EQ(set.GetRange(2).Start, 6);
  EXPECT_EQ(set.GetRange(2).Data, &a);
  // Capacity grows by a quarter and shrinks below half.
  set.Clear();
  for (int i = 0; i < 100; ++i) set.Add(i * 2, 1);
  EXPECT_EQ(set.GetCount(), 100u);
  EXPECT_LE(set.GetCapacity(), 128u);
  set.Remove(0, 180);
  EXPECT_EQ(set.GetCount(), 10u);
  EXPECT_LE(set.GetCapacity(), 20u);
}

TEST(AlphaNumericTest, LettersAndDigitsOfTheTable) {
  for (char16_t c : {u'a', u'Z', u'0', u'9', u'\u00E9', u'\u0416', u'\u4E2D', u'\u0661'}) EXPECT_TRUE(IsAlphaNumeric(c)) << int(c);
  for (char16_t c : {u' ', u'-', u'.', u'\u00A0', u'\u2014', u'\u3000', u'\u00BD'}) EXPECT_FALSE(IsAlphaNumeric(c)) << int(c);
}

// Restrict texts from a Python model of the rules: membership of every code point up to U+017F
// must equal the model's, and the set stays sorted without overlaps or touching ranges.
TEST_F(TextEditorTest, RestrictSetsAgreeWithThePythonModel) {
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/text/testdata/restrict_model.py";
  const Testing::ChildResult r = Testing::RunChildProcess({Testing::Python3(), script, "2000"});
  ASSERT_EQ(r.ExitCode, 0) << "python3 did not run the model";
  std::istringstream lines(r.Output);
  std::string hexText, hexMembers;
  int cases = 0;
  while (lines >> hexText >> hexMembers) {
    std::u16string text;
    for (size_t i = 0; i + 4 <= hexText.size() && hexText != "-"; i += 4) {
      text.push_back(char16_t(std::stoul(hexText.substr(i, 4), nullptr, 16)));
    }
    editor_->SetRestrict(text.c_str());
    const CharRangeSet* set = editor_->GetRestrictSet();
    ASSERT_NE(set, nullptr);
    for (size_t i = 1; i < set->GetCount(); ++i) {
      ASSERT_GT(set->GetRange(i).Start, set->GetRange(i - 1).End()) << "case " << cases;
    }
    for (uint32_t c = 0; c < 0x180; ++c) {
      const bool expected = (std::stoul(hexMembers.substr((c / 8) * 2, 2), nullptr, 16) >> (c % 8)) & 1;
      ASSERT_EQ(editor_->IsAllowed(c), expected) << "case " << cases << " (" << hexText << "), U+" << std::hex << c;
    }
    ++cases;
  }
  EXPECT_EQ(cases, 2000);
}

}  // namespace
}  // namespace Calyxa::Orl
