#pragma once
// Style sheets of text fields: named styles (a character format and a paragraph format each),
// looked up by tag name or class name, filled by parsing cascading-style-sheet text with a small
// tokenizer and parser that know selectors, pseudo-class forms such as "a:hover" and fourteen
// properties.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_style_source.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

struct Style : public HeapObject {
  TextFormat Text;
  ParagraphFormat Paragraph;
};

class StyleTable : public TextStyleSource {
 public:
  enum Kind : int32_t { Kind_Tag = 0, Kind_Class = 1 };

  StyleTable() = default;
  StyleTable(const StyleTable&) = delete;
  StyleTable& operator=(const StyleTable&) = delete;
  ~StyleTable() override { Clear(); }

  // Length -1: up to the NUL. Names compare byte for byte, case-sensitive.
  virtual const Style* GetStyle(int32_t kind, const char16_t* name, ptrdiff_t length = -1) const;
  const Style* GetStyle(int32_t kind, const char* name, ptrdiff_t length = -1) const override;
  // The character part of the style.
  const TextFormat* GetTextStyle(int32_t kind, const char* name, ptrdiff_t length = -1) const override;
  virtual const Style* GetStyle(int32_t kind, const String& name) const;

  // A style with initial values: the existing one reset, or a new one. Null when the heap refuses.
  Style* ResetStyle(int32_t kind, const char* name, size_t length);
  bool RemoveStyle(int32_t kind, const char* name, ptrdiff_t length = -1);
  void Clear();
  size_t GetCount() const { return entries_.GetSize(); }
  // The entries in key order.
  int32_t GetKindAt(size_t i) const { return entries_[i].Kind; }
  const String& GetNameAt(size_t i) const { return entries_[i].Name; }
  const Style* GetStyleAt(size_t i) const { return entries_[i].Value; }

 private:
  struct Entry {
    int32_t Kind;
    String Name;
    Style* Value;
  };
  // The first entry not before (kind, name).
  size_t LowerBound(int32_t kind, const char* name, size_t length) const;
  bool Matches(size_t index, int32_t kind, const char* name, size_t length) const;

  ArrayBuf<Entry> entries_;
};

// The script side's style-sheet object: one table and the state of its last parse, which the
// text fields that show it read and reset.
class ScriptStyleSheet : public RefCountBaseNTS {
 public:
  enum ParseState : uint32_t { Parse_AtRest = 0, Parse_Done = 2, Parse_Failed = 3 };

  StyleTable& GetTable() { return table_; }
  const StyleTable& GetTable() const { return table_; }
  uint32_t GetParseState() const { return parseState_; }
  void ResetParseState() { parseState_ = Parse_AtRest; }
  // "parseCSS": the state says whether the parse succeeded.
  bool ParseCSS(const char* utf8, size_t size);
  // "setStyle": null declarations remove the style.
  bool SetStyle(const char* name, const char* declarations);
  void Clear() { table_.Clear(); }

 protected:
  ~ScriptStyleSheet() override { table_.Clear(); }

 private:
  StyleTable table_;
  uint32_t parseState_ = Parse_AtRest;
};

// Parses the text into the table; true when the parse reached the end of the text without a
// syntax error. Styles made before an error stay.
bool ParseStyleSheet(StyleTable* table, const char16_t* text, size_t length);
bool ParseStyleSheet(StyleTable* table, const char* utf8, size_t length);

// The script side's "setStyle": the named style is reset and refilled from the declarations
// (the text between the braces). False on a syntax error.
bool SetStyleText(StyleTable* table, const char* name, const char* declarations);
// "setStyle" with null: removes the tag style of that name, or for ".name" the class style.
bool RemoveNamedStyle(StyleTable* table, const char* name);

// The tokens of the tokenizer.
struct StyleSheetToken {
  enum Kind : uint8_t {
    Identifier = 0,
    QuotedString = 1,
    WhiteSpace = 2,
    Number = 3,
    Hash = 4,
    Comma = 5,
    OpenBrace = 6,
    CloseBrace = 7,
    Semicolon = 8,
    Colon = 9,
    End = 10,
    Other = 11,
  };
  Kind TokenKind = End;
  const char16_t* Start = nullptr;
  size_t Length = 0;
};

class StyleSheetTokenizer {
 public:
  StyleSheetTokenizer(const char16_t* text, size_t length) : end_(text + length), next_(text) {}
  StyleSheetToken Next();

 private:
  const char16_t* end_;
  const char16_t* next_;
};

// Letters, digits and white space as the tokenizer sees them.
bool IsStyleSheetLetter(char16_t c);
bool IsStyleSheetDigit(char16_t c);

}  // namespace Calyxa::Orl
