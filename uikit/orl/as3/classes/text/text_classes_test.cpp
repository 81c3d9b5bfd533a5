// The text classes' tables: TextFormat's conversions to and from the engine's formats, StyleSheet
// against tinycss2 (an independent CSS reader) in the C locale and a comma-decimal one, the
// declarations setStyle writes (no value can add one of its own), and the UTF-16 units of
// replaced text.

#include "platform/comma_locale_test_support.h"
#include "uikit/orl/as3/classes/text/style_sheet_class.h"
#include "uikit/orl/as3/classes/text/text_field_class.h"
#include "uikit/orl/as3/classes/text/text_format_class.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/test_script_access.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

using F = TextFormatInstance::Field;

// Fixture for the script-side tests. Its helpers make script values and read them back, so each
// test can drive the text classes the way script code would and then compare plain C++ strings and
// numbers.
class TextClassesTest : public Testing::ScriptRootTest {
 protected:
  // Makes the object through the script class name, the same path script code takes. It then views
  // the result as the native TextFormatInstance; the table test asserts that this pointer is not
  // null before using it.
  TextFormatInstance* NewFormat() {
    Value made = New("flash.text.TextFormat");
    return AsTextFormat(made);
  }
  // Wraps a VM string in a Value. Rows such as Str("14") then reach the natives as script strings,
  // so they test string-to-number coercion rather than a number passed straight through.
  Value Str(const char* text) {
    Value v;
    v.AssignString(vm->MakeString(text));
    return v;
  }
  // The dynamic properties of an object as name=text.
  std::map<std::string, std::string> Properties(const Value& object) {
    std::map<std::string, std::string> out;
    Object* o = object.GetObject();
    // Index 0 starts the walk and a returned 0 ends it. Each value goes through Text, so the map
    // compares against the text form of each property and not its numeric kind.
    for (uint32_t i = o->GetNextIndex(0); i != 0; i = o->GetNextIndex(i)) {
      Value value;
      o->GetValueAt(i, value);
      out[o->GetNameAt(i).ToCStr()] = Text(value);
    }
    return out;
  }
};

// Each row assigns one raw script value to one field and converts it to the engine's formats. Size
// 200 comes out as 2540 twips, which is 127 points times 20, so sizes are capped at 127. Indent
// 1000 and right margin 5000 both stop at 720 (36 points). Leading -1000 stops at -720. Letter
// spacing -800 is limited to -720 and then scaled by 20 to -14400. A negative size stays unset,
// but 0 is set. Align is case-sensitive. Alpha is forced to 0xFF while the RGB is kept. A target
// alone sets no flag in either format, and undefined leaves a field unset.
TEST_F(TextClassesTest, ScriptValuesReachTheEngineClampedAndAbsentOnesStayUnset) {
  struct Row {
    F field;
    Value value;
    std::function<void(const TextFormat&, const ParagraphFormat&)> check;
  };
  const Row rows[] = {
      {F::Field_Size, Value(200), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_EQ(t.GetFontSizeTwips(), 2540); }},
      {F::Field_Size, Value(-3), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_FALSE(t.IsPresent(TextFormat::Present_FontSize)); }},
      {F::Field_Size, Value(0), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_TRUE(t.IsPresent(TextFormat::Present_FontSize)); }},
      {F::Field_Size, Str("14"), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_EQ(t.GetFontSizeTwips(), 280); }},
      {F::Field_BlockIndent, Value(-10), [](const TextFormat&, const ParagraphFormat& p) { EXPECT_EQ(p.GetBlockIndent(), 0); }},
      {F::Field_Indent, Value(1000), [](const TextFormat&, const ParagraphFormat& p) { EXPECT_EQ(p.GetIndent(), 720); }},
      {F::Field_Leading, Value(-1000), [](const TextFormat&, const ParagraphFormat& p) { EXPECT_EQ(p.GetLeading(), -720); }},
      {F::Field_RightMargin, Value(5000), [](const TextFormat&, const ParagraphFormat& p) { EXPECT_EQ(p.GetRightMargin(), 720); }},
      {F::Field_LetterSpacing, Value(-800), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_EQ(t.GetLetterSpacing(), -14400.0f); }},
      {F::Field_Align, Str("Center"), [](const TextFormat&, const ParagraphFormat& p) { EXPECT_FALSE(p.IsPresent(ParagraphFormat::Present_Align)); }},
      {F::Field_Align, Str("center"), [](const TextFormat&, const ParagraphFormat& p) { EXPECT_EQ(p.GetAlignment(), ParagraphFormat::Align_Center); }},
      {F::Field_Color, Value(0xAB123456u), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_EQ(t.GetColor(), 0xFF123456u); }},
      {F::Field_Bold, Str(""), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_TRUE(t.IsPresent(TextFormat::Present_Bold)); EXPECT_FALSE(t.IsBold()); }},
      {F::Field_Target, Str("_blank"), [](const TextFormat& t, const ParagraphFormat& p) { EXPECT_EQ(t.GetPresent(), 0); EXPECT_EQ(p.GetFlags(), 0); }},
      {F::Field_Bold, Value::GetUndefined(), [](const TextFormat& t, const ParagraphFormat&) { EXPECT_EQ(t.GetPresent(), 0); }},
  };
  // Each row gets a fresh TextFormat, so a field set by one row cannot leak into the check of the
  // next.
  for (const Row& row : rows) {
    TextFormatInstance* format = NewFormat();
    ASSERT_NE(format, nullptr);
    format->Get(row.field).Assign(row.value);
    TextFormat text;
    ParagraphFormat paragraph;
    format->ConvertToEngine(text, paragraph);
    row.check(text, paragraph);
  }
}

// Reading back: 280 twips becomes the Number 14 and 0xFF00FF00 loses its alpha to become 0x00FF00.
// The empty URL reads as null. The target had been set to "_self" beforehand and still reads null
// after the conversion, so ConvertFromEngine overwrites fields the engine leaves unset. Bold was
// never set and also reads null.
TEST_F(TextClassesTest, FormatsReadBackAsNumbersAndAnEmptyUrlAsNull) {
  TextFormat text;
  ParagraphFormat paragraph;
  text.SetFontSizeTwips(280);
  text.SetUrl("", 0);
  text.SetColor(0xFF00FF00u);
  paragraph.SetAlignment(ParagraphFormat::Align_Justify);
  paragraph.SetBlockIndent(7);
  TextFormatInstance* format = NewFormat();
  format->Get(F::Field_Target).Assign(Str("_self"));
  format->ConvertFromEngine(paragraph, text);
  EXPECT_EQ(format->Get(F::Field_Size).GetKind(), Value::Kind_Number);
  EXPECT_EQ(Number(format->Get(F::Field_Size)), 14);
  EXPECT_EQ(Text(format->Get(F::Field_Url)), "null");
  EXPECT_EQ(Text(format->Get(F::Field_Target)), "null");
  EXPECT_EQ(Number(format->Get(F::Field_Color)), 0x00FF00);
  EXPECT_EQ(Text(format->Get(F::Field_Align)), "justify");
  EXPECT_EQ(format->Get(F::Field_BlockIndent).GetKind(), Value::Kind_UInt);
  EXPECT_EQ(Text(format->Get(F::Field_Bold)), "null");
}

// 5000 stops, each with a 0.75 fraction, go in. The engine keeps only kMaxTabStops of them, and
// each is cut toward zero, so stop 3.75 is stored as 3.
TEST_F(TextClassesTest, TabStopsAreCutAtTheEnginesLimit) {
  GcPtr<Object> array;
  vm->MakeArray(array);
  auto* stops = dynamic_cast<ArrayInstance*>(array.Get());
  for (int i = 0; i < 5000; ++i) stops->Append(Value(double(i) + 0.75));
  TextFormatInstance* format = NewFormat();
  format->SetTabStops(stops);
  TextFormat text;
  ParagraphFormat paragraph;
  format->ConvertToEngine(text, paragraph);
  uint32_t count = 0;
  const uint32_t* values = paragraph.GetTabStops(&count);
  ASSERT_EQ(count, TextFormatInstance::kMaxTabStops);
  EXPECT_EQ(values[3], 3u) << "truncated toward zero";
  EXPECT_TRUE(paragraph.IsPresent(ParagraphFormat::Present_TabStops));
}

#ifdef VISTREL_PYTHON3
// The oracle script prints one line per selector: the name, then name=value pairs, all separated
// by tabs. The same file goes through parseCSS. Each selector's getStyle object must then hold
// exactly the oracle's properties, with six selectors in all.
TEST_F(TextClassesTest, ParsedStylesReadBackAsTinycss2ReadsTheSheet) {
  const std::string css = std::string(VISTREL_TESTDATA_DIR) + "/styles.css";
  const std::string command = std::string(VISTREL_PYTHON3) + " " + VISTREL_TESTDATA_DIR + "/css_oracle.py " + css;
  // The pclose deleter closes the pipe on every way out of the test, including the early ASSERT
  // returns.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string oracle;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe.get())) oracle += buffer;
  // No output means the interpreter or the tinycss2 module could not run, not that the sheet is
  // empty.
  ASSERT_FALSE(oracle.empty()) << "python3-tinycss2 is needed";
  std::string text;
  {
    FILE* file = std::fopen(css.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  Value sheet = New("flash.text.StyleSheet");
  Call(sheet, "parseCSS", {Str(text.c_str())});
  std::istringstream lines(oracle);
  std::string line;
  int selectors = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, pair;
    std::getline(fields, name, '\t');
    std::map<std::string, std::string> expected;
    while (std::getline(fields, pair, '\t')) expected[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
    const Value style = Call(sheet, "getStyle", {Str(name.c_str())});
    ASSERT_TRUE(style.IsObject() && style.GetObject()) << name;
    EXPECT_EQ(Properties(style), expected) << name;
    ++selectors;
  }
  EXPECT_EQ(selectors, 6);
  EXPECT_EQ(Text(Get(sheet, "styleNames")).size() > 0, true);
}
#endif

// The locale member switches the process to a comma-decimal locale for each test's lifetime. Tests
// skip when the system has no such locale.
class CommaLocaleStyleTest : public TextClassesTest {
 protected:
  ScopedCommaLocale locale;
};

// In a comma-decimal locale "12.5" could be read as 12 if the locale's number reader were used.
// Both transform and parseCSS must give 12.5 and 1.25.
TEST_F(CommaLocaleStyleTest, TransformReadsNumbersWithAPointWhateverTheLocale) {
  if (!locale.IsActive()) GTEST_SKIP() << kNoCommaLocale;
  Value sheet = New("flash.text.StyleSheet");
  GcPtr<Object> style;
  vm->MakeObject(style);
  style->AddDynamicAttr(vm->MakeString("fontSize"), Str("12.5px"), 0);
  style->AddDynamicAttr(vm->MakeString("letterSpacing"), Str("1.25"), 0);
  const Value format = Call(sheet, "transform", {Value(style.Get())});
  ASSERT_NE(AsTextFormat(format), nullptr);
  EXPECT_EQ(Number(Get(format, "size")), 12.5);
  EXPECT_EQ(Number(Get(format, "letterSpacing")), 1.25);
  Call(sheet, "parseCSS", {Str("p { font-size: 12.5px; }")});
  EXPECT_EQ(Number(Get(Call(sheet, "getStyle", {Str("p")}), "fontSize")), 12.5);
}

// Each value tries to close the color declaration or the block and add font-size, or to open a new
// selector. "bad;name" is not an identifier, so its declaration is left out. Every case must throw
// nothing, leave ".s" as the only style, and yield no fontSize.
TEST_F(TextClassesTest, SetStyleValuesCannotAddDeclarationsOrSelectors) {
  Value sheet = New("flash.text.StyleSheet");
  const char* const values[] = {
      "#FF0000;font-size:40",  "#FF0000}x{color:#00FF00", "\"#FF0000\";font-size:40", "#FF0000\nfont-size:40;",
      "a\\\";font-size:40;",   "red' ; font-size: 40",    "{}{}",                     ";;;",
  };
  for (const char* value : values) {
    GcPtr<Object> style;
    vm->MakeObject(style);
    style->AddDynamicAttr(vm->MakeString("color"), Str(value), 0);
    style->AddDynamicAttr(vm->MakeString("bad;name"), Str("40"), 0);
    Call(sheet, "setStyle", {Str(".s"), Value(style.Get())});
    EXPECT_FALSE(vm->IsExceptionPending()) << value;
    EXPECT_EQ(Text(Get(sheet, "styleNames")), ".s") << value;
    const Value read = Call(sheet, "getStyle", {Str(".s")});
    // Only checked when getStyle gives an object; the test places no demand on what the parser
    // keeps of a value it cannot read.
    if (read.IsObject() && read.GetObject()) {
      EXPECT_EQ(Properties(read).count("fontSize"), 0u) << value;
    }
  }
  // A value with a space reaches the parser as one value.
  GcPtr<Object> style;
  // Whitespace inside a value must survive the written declaration and the parse back: "DejaVu
  // Sans" reads back whole.
  vm->MakeObject(style);
  style->AddDynamicAttr(vm->MakeString("fontFamily"), Str("DejaVu Sans"), 0);
  Call(sheet, "setStyle", {Str("p"), Value(style.Get())});
  EXPECT_EQ(Text(Get(Call(sheet, "getStyle", {Str("p")}), "fontFamily")), "DejaVu Sans");
}

// 800 characters of four bytes each make 3200 bytes, which is past the inline buffer, so the heap
// path is used. Each character becomes two units: 0x1F600 - 0x10000 = 0xF600, whose top ten bits
// (0x3D) give 0xD83D and low ten bits (0x200) give 0xDE00. Then 'a' and U+00E9 add one unit each,
// for 1602 in total, and index 1602 holds the terminator.
TEST(WideTextTest, CharactersBeyondTheBasicPlaneBecomeSurrogatePairs) {
  std::string text;
  for (int i = 0; i < 800; ++i) text += "\xF0\x9F\x98\x80";  // U+1F600
  text += "a\xC3\xA9";
  const WideText wide(text.data(), text.size());
  ASSERT_EQ(wide.GetCount(), 1602u);
  EXPECT_EQ(wide.Get()[0], 0xD83D);
  EXPECT_EQ(wide.Get()[1], 0xDE00);
  EXPECT_EQ(wide.Get()[1599], 0xDE00);
  EXPECT_EQ(wide.Get()[1600], u'a');
  EXPECT_EQ(wide.Get()[1601], 0xE9);
  EXPECT_EQ(wide.Get()[1602], 0);
  // Empty input gives a count of 0 with only the terminator stored.
  const WideText empty("", 0);
  EXPECT_EQ(empty.GetCount(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
