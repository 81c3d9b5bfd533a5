// flash.text.StyleSheet: parseCSS, setStyle, getStyle, styleNames, clear and transform over the
// engine's script style sheet. setStyle writes the object's properties out as declarations and
// lets the engine's parser read them, so the table only ever holds parsed styles; a value can
// never add a declaration or a selector of its own.

#include "uikit/orl/as3/classes/text/style_sheet_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/text/text_format_class.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/text/style_sheet.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace Calyxa::Orl::AS3 {

StyleSheetInstance::StyleSheetInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  // Each instance owns one reference to its own script style sheet, made here and dropped in the
  // destructor.
  sheet_ = new (GlobalHeap) ScriptStyleSheet;
}

StyleSheetInstance::~StyleSheetInstance() {
  if (sheet_) sheet_->Release();
}

StyleSheetInstance* AsStyleSheet(const Value& value) {
  // Answers null for a non-object, a null object or an object of any other class.
  return value.IsObject() && value.GetObject() ? dynamic_cast<StyleSheetInstance*>(value.GetObject()) : nullptr;
}

namespace {

// The script names and the CSS properties they stand for.
struct SsNamePair {
  const char* script;
  const char* css;
};
// Only these script names are renamed on the way out, and SsCssName passes any other name through
// as it stands. So "fontSize" becomes "font-size" and "color" stays "color".
constexpr SsNamePair SskNames[] = {
    {"color", "color"},           {"display", "display"},         {"fontFamily", "font-family"},
    {"fontSize", "font-size"},    {"fontStyle", "font-style"},    {"fontWeight", "font-weight"},
    {"kerning", "kerning"},       {"leading", "leading"},         {"letterSpacing", "letter-spacing"},
    {"marginLeft", "margin-left"}, {"marginRight", "margin-right"}, {"textAlign", "text-align"},
    {"textDecoration", "text-decoration"}, {"textIndent", "text-indent"},
};

const char* SsCssName(const char* script) {
  for (const SsNamePair& pair : SskNames) {
    if (std::strcmp(pair.script, script) == 0) return pair.css;
  }
  return script;
}

// Accepts letters, digits, '-', '_' and any byte of a multi-byte UTF-8 sequence; none of these can
// close a declaration or a block.
bool SsIsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

bool SsIsCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A value as one CSS token: quoted when it holds white space or punctuation the parser would
// read as structure; quotes, backslashes and line breaks cannot end or break the quoted text and
// become spaces.
void SsAppendValue(std::string& out, const std::string& value) {
  // One pass decides whether to quote: "12px" goes out bare, while Times New Roman goes out
  // wrapped in double quotes.
  bool quote = false;
  for (char c : value) {
    if (SsIsCssSpace(c) || c == ';' || c == '}' || c == '{' || c == ':' || c == '"' || c == '\'' || c == '\\') quote = true;
  }
  if (!quote) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    // For example, a value of a, a backslash and b is written as a, space, b inside the quotes.
    out += (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\f' || c == '\v') ? ' ' : c;
  }
  out += '"';
}

// Visits the dynamic properties whose names are Strings, in enumeration order.
template <typename Visit>
bool SsForEachProperty(VM& vm, Object* object, Visit visit) {
  // GetNextIndex(0) gives the first index and 0 marks the end. An exception pending after any step
  // ends the walk.
  for (uint32_t index = object->GetNextIndex(0); index != 0 && !vm.IsExceptionPending(); index = object->GetNextIndex(index)) {
    Value name;
    object->GetNameValueAt(index, name);
    // Names that are not strings are skipped without failing the walk.
    if (!name.IsString()) continue;
    Value value;
    object->GetValueAt(index, value);
    ASString valueText(vm.GetBuiltin(0));
    // A value whose string conversion fails ends the walk with false, and so does a visitor that
    // answers false; the callers then apply nothing.
    if (!value.ToString(valueText)) return false;
    if (!visit(name.AsString(), value, valueText)) return false;
  }
  return !vm.IsExceptionPending();
}

}  // namespace

// Accepts an optional leading '.', then a letter or '_', then letters, digits, '-' or '_', and
// optionally ':' followed by letters only. ".note", "p" and "a:hover" pass; "1p", "a b", "a:" and
// the empty text do not.
bool IsStyleSelectorName(const char* name) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto inner = [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; };
  const char* p = name;
  if (*p == '.') ++p;
  if (!letter(*p)) return false;
  while (inner(*p)) ++p;
  if (*p == ':') {
    ++p;
    if (!letter(*p)) return false;
    while (letter(*p)) ++p;
  }
  return *p == 0;
}

// Each pair is written as name:value; in the order given, using the CSS name, so {fontSize, 12}
// gives "font-size:12;". A repeated name is written each time.
std::string WriteStyleDeclarations(const std::vector<std::pair<std::string, std::string>>& properties) {
  std::string out;
  for (const auto& [name, value] : properties) {
    // A name that is no CSS identifier could write structure of its own: it is left out.
    bool identifier = !name.empty();
    // An empty name, or one with any other character such as "a:b" or "x{", is dropped while the
    // rest are still written.
    for (char c : name) identifier = identifier && SsIsNameChar(c);
    if (!identifier) continue;
    out += SsCssName(name.c_str());
    out += ':';
    SsAppendValue(out, value);
    out += ';';
  }
  return out;
}

bool ApplyScriptStyle(StyleTable* table, const char* name, const std::vector<std::pair<std::string, std::string>>& properties) {
  // A name that is no selector changes nothing and answers false. Otherwise the written
  // declarations go to the engine's parser under that selector.
  if (!IsStyleSelectorName(name)) return false;
  SetStyleText(table, name, WriteStyleDeclarations(properties).c_str());
  return true;
}

namespace {

StyleSheetInstance* SsSheetOfThis(VM& vm, const Value& thisValue) {
  auto* self = NativeThis<StyleSheetInstance>(vm, thisValue);
  // Also answers null for a StyleSheet without a sheet, so every thunk below can use GetSheet
  // unchecked.
  return self && self->GetSheet() ? self : nullptr;
}

void SsParseCSS(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  StyleSheetInstance* self = SsSheetOfThis(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  // No argument, or a failed conversion, leaves the sheet as it was.
  if (!self || !argc || !argv[0].ToString(text)) return;
  if (text.GetSize() > StyleSheetInstance::kMaxCSSBytes) {
    // Too long to be a style sheet: a failed parse.
    self->GetSheet()->ParseCSS("{", 1);
    return;
  }
  self->GetSheet()->ParseCSS(text.ToCStr(), text.GetSize());
}

void SsSetStyle(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  StyleSheetInstance* self = SsSheetOfThis(vm, thisValue);
  ASString name(vm.GetBuiltin(0));
  // The call needs both arguments and a non-empty name that converts.
  if (!self || argc < 2 || !argv[0].ToString(name) || name.IsEmpty()) return;
  StyleTable& table = self->GetSheet()->GetTable();
  const Value& value = argv[1];
  // A null object or a null string as the style removes the named style. Any other non-object, a
  // number for one, is ignored.
  if (value.IsNullObject() || value.IsNullString()) {
    RemoveNamedStyle(&table, name.ToCStr());
    return;
  }
  if (!value.IsObject()) return;
  std::vector<std::pair<std::string, std::string>> properties;
  const bool ok = SsForEachProperty(vm, value.GetObject(), [&](const ASString& key, const Value&, const ASString& text) {
    properties.emplace_back(std::string(key.ToCStr(), key.GetSize()), std::string(text.ToCStr(), text.GetSize()));
    return true;
  });
  // The style is written only when every property converted; a failure leaves the table as it was.
  if (ok) ApplyScriptStyle(&table, name.ToCStr(), properties);
}

void SsAppendNumber(VM& vm, Object* object, const char* name, double number) {
  object->AddDynamicAttr(vm.MakeConstString(name), Value(number), 0);
}
void SsAppendText(VM& vm, Object* object, const char* name, const char* text) {
  Value value;
  value.AssignString(vm.MakeString(text));
  object->AddDynamicAttr(vm.MakeConstString(name), value, 0);
}

void SsGetStyle(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  StyleSheetInstance* self = SsSheetOfThis(vm, thisValue);
  ASString name(vm.GetBuiltin(0));
  if (!self || !argc || !argv[0].ToString(name)) return;
  // The answer is null for a missing style, and also when the new object cannot be made.
  result.SetNull();
  const char* text = name.ToCStr();
  // A leading '.' looks the rest up as a class style, and any other name as a tag style, so
  // ".note" and "note" are different entries.
  const bool isClass = text[0] == '.';
  const Style* style = self->GetSheet()->GetTable().GetStyle(isClass ? StyleTable::Kind_Class : StyleTable::Kind_Tag,
                                                             isClass ? text + 1 : text);
  if (!style) return;
  GcPtr<Object> made;
  vm.MakeObject(made);
  Object* object = made.Get();
  if (!object) return;
  const TextFormat& t = style->Text;
  const ParagraphFormat& p = style->Paragraph;
  if (t.IsPresent(TextFormat::Present_Color)) {
    char hex[8];
    // Only the low 24 bits are written, as six upper-case hex digits, so 0xFF00FF gives "#FF00FF".
    // The buffer holds the '#', six digits and the terminator.
    std::snprintf(hex, sizeof hex, "#%06X", unsigned(t.GetColor() & 0xFFFFFF));
    SsAppendText(vm, object, "color", hex);
  }
  if (t.IsPresent(TextFormat::Present_FontName)) SsAppendText(vm, object, "fontFamily", t.GetFontName().ToCStr());
  // Sizes are kept in twips and read back in points at 0.05 per twip, so 240 twips give 12.
  if (t.IsPresent(TextFormat::Present_FontSize)) SsAppendNumber(vm, object, "fontSize", double(float(t.GetFontSizeTwips()) * 0.05f));
  if (t.IsPresent(TextFormat::Present_Italic)) SsAppendText(vm, object, "fontStyle", t.IsItalic() ? "italic" : "normal");
  if (t.IsPresent(TextFormat::Present_Bold)) SsAppendText(vm, object, "fontWeight", t.IsBold() ? "bold" : "normal");
  if (t.IsPresent(TextFormat::Present_Kerning)) SsAppendText(vm, object, "kerning", t.IsKerning() ? "true" : "false");
  if (p.IsPresent(ParagraphFormat::Present_Leading)) SsAppendNumber(vm, object, "leading", p.GetLeading());
  if (t.IsPresent(TextFormat::Present_LetterSpacing)) {
    // Letter spacing goes through the same 0.05 factor.
    SsAppendNumber(vm, object, "letterSpacing", double(t.GetLetterSpacing() * 0.05f));
  }
  if (p.IsPresent(ParagraphFormat::Present_LeftMargin)) SsAppendNumber(vm, object, "marginLeft", p.GetLeftMargin());
  if (p.IsPresent(ParagraphFormat::Present_RightMargin)) SsAppendNumber(vm, object, "marginRight", p.GetRightMargin());
  if (p.IsPresent(ParagraphFormat::Present_Align)) {
    static constexpr const char* kAlign[] = {"left", "right", "justify", "center"};
    // The low two bits pick the name, so every alignment value indexes inside the four-entry
    // table.
    SsAppendText(vm, object, "textAlign", kAlign[p.GetAlignment() & 3]);
  }
  if (t.IsPresent(TextFormat::Present_Underline)) SsAppendText(vm, object, "textDecoration", t.IsUnderline() ? "underline" : "none");
  if (p.IsPresent(ParagraphFormat::Present_Indent)) SsAppendNumber(vm, object, "textIndent", p.GetIndent());
  // Only properties present in the style appear on the object.
  result = Value(object);
}

void SsStyleNames(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StyleSheetInstance* self = SsSheetOfThis(vm, thisValue);
  if (!self) return;
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* names = dynamic_cast<ArrayInstance*>(made.Get());
  if (!names) return;
  const StyleTable& table = self->GetSheet()->GetTable();
  for (size_t i = 0; i < table.GetCount(); ++i) {
    // Class styles come back with their '.' prefix and tag styles bare, so each name can be passed
    // back to getStyle.
    std::string name = table.GetKindAt(i) == StyleTable::Kind_Class ? "." : "";
    name += table.GetNameAt(i).ToCStr();
    Value text;
    text.AssignString(vm.MakeString(name.c_str(), name.size()));
    names->Append(text);
  }
  result = Value(made.Get());
}

void SsClear(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  if (StyleSheetInstance* self = SsSheetOfThis(vm, thisValue)) self->GetSheet()->Clear();
}

// The leading decimal number of a text, "." as its separator whatever the locale; 0 for none.
double SsLeadingNumber(const char* text) {
  while (SsIsCssSpace(*text)) ++text;
  double number = 0;
  const char* end = text + std::strlen(text);
  // from_chars accepts neither leading white space nor '+', so both are skipped by hand. " 12px"
  // reads as 12, "-3" as -3, and text without a leading number, "px" for one, as 0.
  if (*text == '+') ++text;
  const auto [stop, error] = std::from_chars(text, end, number);
  (void)stop;
  return error == std::errc() ? number : 0;
}

// The keyword rule of transform: the first min(length, limit) characters agree.
bool SsKeywordMatches(const char* text, size_t length, const char* keyword, size_t limit) {
  // The comparison length is capped by the text's own length, so a prefix matches. With limit 4,
  // "norm" and "nor" both match "normal", and the empty text matches any keyword.
  return std::strncmp(text, keyword, std::min(length, limit)) == 0;
}

void SsTransform(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  if (!SsSheetOfThis(vm, thisValue)) return;
  // The answer is null unless an object is passed and a TextFormat can be made.
  result.SetNull();
  if (!argc || !argv[0].IsObject() || !argv[0].GetObject()) return;
  Value made;
  if (!MakeTextFormat(vm, made)) return;
  TextFormatInstance* format = AsTextFormat(made);
  using F = TextFormatInstance::Field;
  struct Keyword {
    const char* name;
    const char* no;
    size_t noLimit;
    const char* yes;
    size_t yesLimit;
    F field;
  };
  // A keyword property sets its field false when the text matches the first word, otherwise true
  // when it matches the second. Text matching neither leaves the field unset. The first word is
  // tried first, so the empty text sets false.
  static constexpr Keyword kKeywords[] = {
      {"fontStyle", "normal", 4, "italic", 9, F::Field_Italic},
      {"fontWeight", "normal", 6, "bold", 4, F::Field_Bold},
      {"kerning", "false", 5, "true", 4, F::Field_Kerning},
      {"textDecoration", "none", 4, "underline", 9, F::Field_Underline},
  };
  struct Numeric {
    const char* name;
    F field;
  };
  // A numeric property takes the leading number of its text, rounded through float, so "12px" sets
  // 12.
  static constexpr Numeric kNumbers[] = {
      {"fontSize", F::Field_Size},        {"leading", F::Field_Leading},         {"letterSpacing", F::Field_LetterSpacing},
      {"marginLeft", F::Field_LeftMargin}, {"marginRight", F::Field_RightMargin}, {"textIndent", F::Field_Indent},
  };
  const bool ok = SsForEachProperty(vm, argv[0].GetObject(), [&](const ASString& key, const Value& value, const ASString& text) {
    const char* name = key.ToCStr();
    if (std::strcmp(name, "color") == 0) {
      // The first character is skipped as the '#', and the leading hex digits of the rest are
      // read: "#FF0000" gives 0xFF0000, and "#" alone gives 0.
      const char* digits = text.GetSize() > 0 ? text.ToCStr() + 1 : "";
      uint32_t color = 0;
      std::from_chars(digits, digits + std::strlen(digits), color, 16);
      format->Get(F::Field_Color).SetUInt32(color);
    } else if (std::strcmp(name, "fontFamily") == 0) {
      // fontFamily and textAlign pass the script value over unconverted.
      format->Get(F::Field_Font).Assign(value);
    } else if (std::strcmp(name, "textAlign") == 0) {
      format->Get(F::Field_Align).Assign(value);
    }
    // Every name is still checked against both tables after the chain above; a listed name matches
    // at most one entry.
    for (const Numeric& n : kNumbers) {
      if (std::strcmp(name, n.name) == 0) format->Get(n.field).SetNumber(double(float(SsLeadingNumber(text.ToCStr()))));
    }
    for (const Keyword& k : kKeywords) {
      if (std::strcmp(name, k.name) != 0) continue;
      if (SsKeywordMatches(text.ToCStr(), text.GetSize(), k.no, k.noLimit)) {
        format->Get(k.field).SetBool(false);
      } else if (SsKeywordMatches(text.ToCStr(), text.GetSize(), k.yes, k.yesLimit)) {
        format->Get(k.field).SetBool(true);
      }
    }
    return true;
  });
  // The format is returned only when every property converted; otherwise the answer stays null and
  // the fields already set are dropped with it.
  if (ok) result.Swap(made);
}

const ClassTypeRecord* const SskArrayResult[1] = {&kArrayType};
const ClassTypeRecord* const SskVoidString[2] = {nullptr, &kStringType};
const ClassTypeRecord* const SskVoidStringObject[3] = {nullptr, &kStringType, &kObjectType};
const ClassTypeRecord* const SskObjectString[2] = {&kObjectType, &kStringType};
const ClassTypeRecord* const SskFormatObject[2] = {&kTextFormatType, &kObjectType};

// All of these are instance methods. styleNames is a getter, and each of the others takes exactly
// the argument count its PackMethod gives.
const MethodThunkEntry kStyleSheetMethods[] = {
    {&SsStyleNames, SskArrayResult, "styleNames", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&SsClear, kUntypedArgs, "clear", nullptr, PackMethod(0, 0, 0), nullptr},
    {&SsGetStyle, SskObjectString, "getStyle", nullptr, PackMethod(0, 1, 1), nullptr},
    {&SsParseCSS, SskVoidString, "parseCSS", nullptr, PackMethod(0, 1, 1), nullptr},
    {&SsSetStyle, SskVoidStringObject, "setStyle", nullptr, PackMethod(0, 2, 2), nullptr},
    {&SsTransform, SskFormatObject, "transform", nullptr, PackMethod(0, 1, 1), nullptr},
};

GcPtr<ClassTraits>& StyleSheetFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<StyleSheetInstance>>(out, vm, kStyleSheetClassInfo, 0);
}

}  // namespace

// The class is dynamic, so scripts may add their own properties to a StyleSheet. Its parent is
// EventDispatcher, matching the class traits the factory uses.
const ClassTypeRecord kStyleSheetType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic,
                                         uint16_t(sizeof(StyleSheetInstance)), 0, 0, uint16_t(std::size(kStyleSheetMethods)), 0,
                                         "StyleSheet", "flash.text", &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kStyleSheetClassInfo = {&kStyleSheetType, &StyleSheetFactory, nullptr, nullptr, kStyleSheetMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
