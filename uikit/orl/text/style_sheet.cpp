/*
 * Parses a small CSS-like style sheet into a StyleTable that maps a tag or class name to a
 * heap-owned Style holding text and paragraph formats. UTF-8 input is widened to UTF-16 code
 * units, cut at kMaxStyleSheetUnits, and fed to StyleSheetTokenizer, whose tokens drive a
 * three-state loop in ParseStyleSheet. Each selector goes through ParseHandler::OnSelector, which
 * resets or creates its style with StyleTable::ResetStyle. Each declaration then reaches
 * OnProperty, which applies it to every style of the current selector list until the block closes.
 * The table keeps entries sorted by kind and then by name bytes, so lookups use binary search, and
 * names are stored as UTF-8, so UTF-16 queries are converted first.
 */
#include "uikit/orl/text/style_sheet.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/white_space.h"

#include <cstring>
#include <new>
#include <string>

namespace Calyxa::Orl {

namespace {

// Style-sheet text past this many units is cut (with a warning) before it is parsed.
constexpr size_t kMaxStyleSheetUnits = size_t(1) << 20;

// Converts UTF-16 code units to UTF-8 one code point at a time. A high surrogate followed by a low
// one is joined: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is
// passed to EncodeChar as it stands. Stored names and UTF-16 lookups both go through this, so they
// compare the same bytes.
std::string ToUtf8(const char16_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    }
    // n receives the number of bytes EncodeChar actually wrote, and only those are appended.
    char bytes[8];
    ptrdiff_t n = 0;
    UTF8::EncodeChar(bytes, 8, &n, c);
    out.append(bytes, size_t(n));
  }
  return out;
}

}  // namespace

// Decides which code units may start or continue an identifier. Below 0xC0, only ASCII letters and
// three Latin-1 units count. From 0xC0 to 0x1FFF, 0xD7 and 0xF7 are excluded first; any other unit
// counts when case mapping changes it, when it lies in a listed caseless block, or when it is
// below 0x0250. From 0x2000 up, only the fixed ranges count.
bool IsStyleSheetLetter(char16_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c < 0x2000) {
    // Cased letters of the alphabets, and the letters of scripts without case.
    return ToLowerChar(c) != ToUpperChar(c) || (c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0620 && c <= 0x064A) ||
           (c >= 0x0904 && c <= 0x0939) || (c >= 0x0E01 && c <= 0x0E30) || c < 0x0250;
  }
  return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xFF66 && c <= 0xFFDC);
}

// Each table entry is a script's zero, and it and the nine units after it count as digits, so
// 0x0660 through 0x0669 pass. The tokenizer accepts these inside numbers, but ReadNumber reads
// only ASCII 0 to 9.
bool IsStyleSheetDigit(char16_t c) {
  static const char16_t zeros[] = {0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                   0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0,
                                   0x1810, 0xFF10};
  for (char16_t zero : zeros) {
    if (c >= zero && c <= zero + 9) return true;
  }
  return false;
}

namespace {

// Used only for the digits after '#'; both letter cases are accepted.
bool IsHexDigit(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Reads one token at next_ and moves next_ past it. Start and Length point into the caller's
// buffer, which must outlive the token. At or past end_ it returns End with Start at end_, and
// every later call does the same.
StyleSheetToken StyleSheetTokenizer::Next() {
  StyleSheetToken t;
  const char16_t* p = next_;
  t.Start = p;
  if (p >= end_) {
    next_ = end_;
    t.TokenKind = StyleSheetToken::End;
    return t;
  }
  const char16_t c = *p;
  const char16_t* q = p + 1;
  if (IsWhiteSpace(c)) {
    while (q < end_ && IsWhiteSpace(*q)) ++q;
    t.TokenKind = StyleSheetToken::WhiteSpace;
  } else if (c == '/') {
    if (q < end_ && *q == '*') {
      ++q;
      while (q < end_ && !(q[0] == '*' && q + 1 < end_ && q[1] == '/')) ++q;
      // When the loop stopped inside the text, q sits on the '*' of the closing pair, so q + 2
      // steps past it. An unterminated comment runs to end_ and still counts as white space.
      q = q < end_ ? q + 2 : end_;
      t.TokenKind = StyleSheetToken::WhiteSpace;
    } else {
      // A slash outside a comment ends the text.
      next_ = end_;
      t.Start = end_;
      t.TokenKind = StyleSheetToken::End;
      return t;
    }
  } else if (IsStyleSheetLetter(c) || c == '$' || c == '.' || c == '_') {
    while (q < end_ && (IsStyleSheetLetter(*q) || IsStyleSheetDigit(*q) || *q == '-' || *q == '_')) ++q;
    // A leading '.', '$' or '_' stays part of the token, so a class selector arrives as one
    // identifier such as ".note", which OnSelector splits. Later units may also be digits, '-' and
    // '_'.
    t.TokenKind = StyleSheetToken::Identifier;
  } else if (c == '"') {
    while (q < end_ && *q != '"') ++q;
    // An unterminated string runs to end_ with no closing quote. KeywordText later rejects such a
    // token because it checks the last unit.
    if (q < end_) ++q;
    t.TokenKind = StyleSheetToken::QuotedString;
  } else if (IsStyleSheetDigit(c) || c == '-') {
    while (q < end_ && (IsStyleSheetDigit(*q) || *q == '.')) ++q;
    // A lone '-' is a Number of length 1. Later units are digits or '.', so "-1.5" is one token,
    // while "1,5" is split at the comma.
    t.TokenKind = StyleSheetToken::Number;
  } else if (c == '#') {
    while (q < end_ && IsHexDigit(*q)) ++q;
    // A '#' with no hex digit after it is a Hash of length 1. The color property needs exactly six
    // digits after the '#'.
    t.TokenKind = StyleSheetToken::Hash;
  } else {
    switch (c) {
      case ',': t.TokenKind = StyleSheetToken::Comma; break;
      case '{': t.TokenKind = StyleSheetToken::OpenBrace; break;
      case '}': t.TokenKind = StyleSheetToken::CloseBrace; break;
      case ';': t.TokenKind = StyleSheetToken::Semicolon; break;
      case ':': t.TokenKind = StyleSheetToken::Colon; break;
      // Any other unit becomes a one-unit Other token, which the parser rejects outside a value.
      default: t.TokenKind = StyleSheetToken::Other; break;
    }
  }
  // Every non-End token consumes at least one unit, so repeated calls reach End.
  t.Length = size_t(q - p);
  next_ = q;
  return t;
}

// StyleTable

size_t StyleTable::LowerBound(int32_t kind, const char* name, size_t length) const {
  // Binary search for the first entry not less than (kind, name). Entries order by kind and then
  // by name bytes, and a name that is a prefix of another sorts first, so tag "b" comes before tag
  // "body". The result equals entries_.GetSize() when every entry is less, which is also where a
  // new entry would be inserted.
  size_t lo = 0, hi = entries_.GetSize();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const Entry& e = entries_[mid];
    int c = e.Kind < kind ? -1 : e.Kind > kind ? 1 : 0;
    if (c == 0) {
      const size_t n = e.Name.GetSize() < length ? e.Name.GetSize() : length;
      c = std::memcmp(e.Name.ToCStr(), name, n);
      // The names agree over their shared bytes, so the shorter name is the lesser.
      if (c == 0) c = e.Name.GetSize() < length ? -1 : e.Name.GetSize() > length ? 1 : 0;
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Guards an index that LowerBound returned past the end, then requires the same kind, the same
// length and the same bytes.
bool StyleTable::Matches(size_t index, int32_t kind, const char* name, size_t length) const {
  if (index >= entries_.GetSize()) return false;
  const Entry& e = entries_[index];
  return e.Kind == kind && e.Name.GetSize() == length && std::memcmp(e.Name.ToCStr(), name, length) == 0;
}

// Same lookup as GetStyle, but returns only the text part of the style, or null.
const TextFormat* StyleTable::GetTextStyle(int32_t kind, const char* name, ptrdiff_t length) const {
  const Style* style = GetStyle(kind, name, length);
  return style ? &style->Text : nullptr;
}

const Style* StyleTable::GetStyle(int32_t kind, const char* name, ptrdiff_t length) const {
  // A negative length means the name ends at its first zero byte.
  const size_t n = length < 0 ? std::strlen(name) : size_t(length);
  const size_t at = LowerBound(kind, name, n);
  return Matches(at, kind, name, n) ? entries_[at].Value : nullptr;
}

const Style* StyleTable::GetStyle(int32_t kind, const char16_t* name, ptrdiff_t length) const {
  // Converts to UTF-8 first because stored names are UTF-8 bytes. A negative length means the name
  // ends at its first zero unit.
  const size_t n = length < 0 ? WideStringLength(name) : size_t(length);
  const std::string utf8 = ToUtf8(name, n);
  return GetStyle(kind, utf8.data(), ptrdiff_t(utf8.size()));
}

const Style* StyleTable::GetStyle(int32_t kind, const String& name) const {
  return GetStyle(kind, name.ToCStr(), ptrdiff_t(name.GetSize()));
}

// Returns the style for (kind, name) with empty formats, creating one and inserting it in sorted
// position when none exists. The table owns the new Style until RemoveStyle or Clear deletes it.
// Returns null when the array cannot grow.
Style* StyleTable::ResetStyle(int32_t kind, const char* name, size_t length) {
  const size_t at = LowerBound(kind, name, length);
  if (Matches(at, kind, name, length)) {
    // Reset in place: a selector list that names the style twice still holds it.
    Style* style = entries_[at].Value;
    style->Text = TextFormat();
    style->Paragraph = ParagraphFormat();
    return style;
  }
  Style* fresh = new Style;
  if (!fresh) return nullptr;
  const size_t n = entries_.GetSize();
  // Growing by one makes room. The tail from at onward is then shifted up one slot as raw bytes,
  // so entries move without String copies being made.
  if (!entries_.Resize(n + 1)) {
    delete fresh;
    return nullptr;
  }
  Entry* data = entries_.GetData();
  // The new last element was default-made: drop it before the move overwrites its bytes.
  data[n].~Entry();
  std::memmove(static_cast<void*>(data + at + 1), static_cast<const void*>(data + at), (n - at) * sizeof(Entry));
  // Builds the new entry in the gap at position at, whose old bytes now live one slot higher.
  new (&data[at]) Entry{kind, String(name, length), fresh};
  return fresh;
}

// Deletes the owned Style and closes the gap by shifting later entries down one slot as raw bytes.
// Returns false when no entry has that kind and name. For example, removing index 1 of 4 moves
// entries 2 and 3 into slots 1 and 2.
bool StyleTable::RemoveStyle(int32_t kind, const char* name, ptrdiff_t length) {
  const size_t n = length < 0 ? std::strlen(name) : size_t(length);
  const size_t at = LowerBound(kind, name, n);
  if (!Matches(at, kind, name, n)) return false;
  Entry* data = entries_.GetData();
  delete data[at].Value;
  // The entry is destroyed before its slot is overwritten, so its name is released before the
  // bytes are reused.
  data[at].~Entry();
  const size_t size = entries_.GetSize();
  std::memmove(static_cast<void*>(data + at), static_cast<const void*>(data + at + 1), (size - at - 1) * sizeof(Entry));
  // The last slot now repeats a moved entry's bytes: make it a fresh entry for Truncate to drop.
  new (&data[size - 1]) Entry{0, String(), nullptr};
  entries_.Truncate(size - 1);
  if (entries_.GetSize() == 0) entries_.Clear();
  return true;
}

// Deletes every owned Style before dropping the entries, since the array holds only pointers to
// them.
void StyleTable::Clear() {
  for (size_t i = 0; i < entries_.GetSize(); ++i) delete entries_[i].Value;
  entries_.Clear();
}

// Parser

namespace {

using Token = StyleSheetToken;

// Keeps the styles named by the current selector list in current_, so each declaration of the
// following block is applied to all of them. OnEndOfBlock empties the list before the next
// selectors.
class ParseHandler {
 public:
  explicit ParseHandler(StyleTable* table) : table_(table) {}

  void OnSelector(const std::string& selector) {
    // A selector starting with '.' names a class and is stored without the dot. Anything else,
    // including "a:hover", is a tag name.
    const bool isClass = !selector.empty() && selector[0] == '.';
    const int32_t kind = isClass ? StyleTable::Kind_Class : StyleTable::Kind_Tag;
    const char* name = selector.data() + (isClass ? 1 : 0);
    const size_t length = selector.size() - (isClass ? 1 : 0);
    // When ResetStyle fails, the name is left out, so later declarations skip it.
    if (Style* style = table_->ResetStyle(kind, name, length)) current_.PushBack(style);
  }
  void OnEndOfBlock() { current_.Clear(); }
  void OnProperty(const Token& name, const Token* values, size_t count);

 private:
  StyleTable* table_;
  ArrayBuf<Style*> current_;
};

// The token's own text as UTF-8, including the quotes of a quoted string.
std::string TokenText(const Token& t) { return ToUtf8(t.Start, t.Length); }

// The keyword's text: an identifier, or a quoted string with at least one character inside.
bool KeywordText(const Token& t, const char16_t** text, size_t* length) {
  if (t.TokenKind == Token::Identifier) {
    *text = t.Start;
    *length = t.Length;
    return t.Length > 0;
  }
  // A quoted string counts only when it has its closing quote and at least one unit inside. The
  // six-unit token "bold" with its quotes gives text bold of length 4.
  if (t.TokenKind == Token::QuotedString && t.Length >= 3 && t.Start[t.Length - 1] == '"') {
    *text = t.Start + 1;
    *length = t.Length - 2;
    return true;
  }
  return false;
}

// The first keyword (in the list's order) that agrees with the value over the shorter length,
// ignoring ASCII case; -1 for none.
int MatchKeyword(const Token& t, std::initializer_list<const char*> keywords) {
  // Comparing over the shorter length lets prefixes match both ways. With {"normal", "italic"},
  // both "ital" and "italics" give index 1, and when a value matches several keywords, the first
  // one wins.
  const char16_t* text;
  size_t length;
  if (!KeywordText(t, &text, &length)) return -1;
  int index = 0;
  for (const char* keyword : keywords) {
    const size_t k = std::strlen(keyword);
    const size_t n = k < length ? k : length;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) {
      char16_t c = text[i];
      // Only the value is folded to lower case, so every keyword must be written in lower case.
      if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
      same = c == char16_t(keyword[i]);
    }
    if (same) return index;
    ++index;
  }
  return -1;
}

// An optional sign, digits, and "." or "," before the fraction. False when nothing reads.
bool ReadNumber(const Token& t, double* out) {
  // Works on Number tokens only. For "-12.5" it reads 1, then 12, adds 5 * 0.1 and negates, giving
  // -12.5. A lone "-" has no digit, so it returns false and leaves *out untouched.
  if (t.TokenKind != Token::Number) return false;
  const char16_t* p = t.Start;
  const char16_t* end = t.Start + t.Length;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  double value = 0;
  bool any = false;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0'), any = true;
  if (p < end && (*p == '.' || *p == ',')) {
    double scale = 0.1;
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p) value += (*p - '0') * scale, scale *= 0.1, any = true;
  }
  if (!any) return false;
  *out = negative ? -value : value;
  return true;
}

// Limits v to [lo, hi] before converting, so an out-of-range number cannot overflow the target
// type. Clamp<uint16_t>(-5, 0, 65535) gives 0, and a fraction is cut toward zero, so 12.7 gives
// 12.
template <class T>
T Clamp(double v, double lo, double hi) {
  return T(v < lo ? lo : v > hi ? hi : v);
}

// Applies one declaration to every style in current_. It uses only the first value token after an
// optional leading white space, except for font-family, which reads the whole list. A rejected
// value returns from the whole call; since the checks depend only on the value, no style of the
// list changes. Unknown property names are ignored.
void ParseHandler::OnProperty(const Token& nameToken, const Token* values, size_t count) {
  if (count == 0) return;
  size_t first = 0;
  if (values[0].TokenKind == Token::WhiteSpace) ++first;
  if (first >= count) return;
  const Token& value = values[first];
  const std::string name = TokenText(nameToken);
  double number = 0;
  // Zero is a value like any other: "margin-left: 0" takes back an earlier margin.
  const bool isNumber = ReadNumber(value, &number);
  for (size_t s = 0; s < current_.GetSize(); ++s) {
    Style* style = current_[s];
    TextFormat& text = style->Text;
    ParagraphFormat& paragraph = style->Paragraph;
    if (name == "color") {
      if (value.TokenKind != Token::Hash || value.Length != 7) return;
      uint32_t rgb = 0;
      // Six hex digits build a 24-bit colour, so #FF8000 gives 0xFF8000; (c | 0x20) folds A-F to
      // a-f.
      for (size_t i = 1; i < 7; ++i) {
        const char16_t c = value.Start[i];
        rgb = rgb * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      // The top byte of the existing colour is kept, and only the low 24 bits are replaced.
      text.SetColor((text.GetColor() & 0xFF000000u) | rgb);
    } else if (name == "display") {
      const int k = MatchKeyword(value, {"inline", "block", "none"});
      const char16_t* unused;
      size_t unusedLength;
      // A keyword outside the list still sets display 0, the same as "inline". Only a value that
      // is not a keyword at all is ignored.
      if (!KeywordText(value, &unused, &unusedLength)) return;
      paragraph.SetDisplay(ParagraphFormat::Display(k < 0 ? 0 : k));
    } else if (name == "font-family") {
      std::string list;
      size_t i = first;
      // Each family name comes from a keyword token. The loop then skips to the next comma and the
      // white space after it, so Arial, "Times New Roman" becomes "Arial,Times New Roman". Any
      // item that is not a keyword drops the whole declaration.
      while (i < count) {
        const char16_t* t;
        size_t n;
        if (!KeywordText(values[i], &t, &n) || (values[i].TokenKind == Token::QuotedString && values[i].Length < 3)) {
          return;
        }
        if (!list.empty()) list += ',';
        list += ToUtf8(t, n);
        while (i < count && values[i].TokenKind != Token::Comma) ++i;
        if (i < count) ++i;
        while (i < count && values[i].TokenKind == Token::WhiteSpace) ++i;
      }
      text.SetFontName(list.data(), ptrdiff_t(list.size()));
    } else if (name == "font-size") {
      // A negative size would wrap around to a large one, and a size of 0 shows nothing: both are
      // ignored like an unreadable one.
      if (!isNumber || number <= 0) return;
      // Sizes are stored in twips, twenty per unit, so 12 gives 240. From 3276.8 up, where the
      // product would reach 65536, the size is held at 0xFFFF.
      text.SetFontSizeTwips(number < 3276.8 ? uint16_t(number * 20) : uint16_t(0xFFFF));
    } else if (name == "font-style") {
      const int k = MatchKeyword(value, {"normal", "italic"});
      if (k >= 0) text.SetItalic(k == 1);
    } else if (name == "font-weight") {
      const int k = MatchKeyword(value, {"normal", "bold"});
      if (k >= 0) text.SetBold(k == 1);
    } else if (name == "kerning") {
      const int k = MatchKeyword(value, {"true", "false"});
      // "true" is index 0, so it turns kerning on.
      if (k >= 0) text.SetKerning(k == 0);
    } else if (name == "leading") {
      if (isNumber) paragraph.SetLeading(Clamp<int16_t>(number, -32768, 32767));
    } else if (name == "letter-spacing") {
      // Scaled by 20 like font size, then clamped, then passed through TruncateLetterSpacing.
      if (isNumber) text.SetLetterSpacing(TruncateLetterSpacing(float(Clamp<double>(number * 20, -32768, 32767))));
    } else if (name == "margin-left") {
      // A negative margin clamps to 0.
      if (isNumber) paragraph.SetLeftMargin(Clamp<uint16_t>(number, 0, 65535));
    } else if (name == "margin-right") {
      if (isNumber) paragraph.SetRightMargin(Clamp<uint16_t>(number, 0, 65535));
    } else if (name == "text-align") {
      // Indexed by MatchKeyword's result, so this order must follow the keyword list below.
      static const ParagraphFormat::Align aligns[] = {ParagraphFormat::Align_Left, ParagraphFormat::Align_Center,
                                                      ParagraphFormat::Align_Right, ParagraphFormat::Align_Justify};
      const int k = MatchKeyword(value, {"left", "center", "right", "justify"});
      if (k >= 0) paragraph.SetAlignment(aligns[k]);
    } else if (name == "text-decoration") {
      const int k = MatchKeyword(value, {"none", "underline"});
      if (k >= 0) text.SetUnderline(k == 1);
    } else if (name == "text-indent") {
      if (isNumber) paragraph.SetIndent(Clamp<int16_t>(number, -32768, 32767));
    }
  }
}

}  // namespace

// Runs a three-state loop over the tokens. Selectors reads names separated by commas up to '{',
// Declarations reads a property name and ':', and Values gathers tokens up to ';' or '}'. Reaching
// End in any state returns true, so text that stops mid-rule still succeeds with what was applied
// so far. An unexpected token returns false, and earlier changes to the table stay.
bool ParseStyleSheet(StyleTable* table, const char16_t* text, size_t length) {
  ParseHandler handler(table);
  StyleSheetTokenizer tokenizer(text, length);
  enum { Selectors, Declarations, Values } state = Selectors;
  Token token = tokenizer.Next();
  Token propertyName;
  ArrayBuf<Token> values;
  for (;;) {
    if (token.TokenKind == Token::End) return true;
    switch (state) {
      case Selectors: {
        if (token.TokenKind == Token::WhiteSpace) {
          token = tokenizer.Next();
          continue;
        }
        if (token.TokenKind != Token::Identifier) return false;
        std::string selector = TokenText(token);
        Token next = tokenizer.Next();
        // A colon right after the name joins a pseudo part, so "a:hover" is one selector. White
        // space before the colon is not allowed, because the colon must be the very next token.
        if (next.TokenKind == Token::Colon) {
          const Token pseudo = tokenizer.Next();
          if (pseudo.TokenKind == Token::End) return true;
          if (pseudo.TokenKind != Token::Identifier) return false;
          selector += ':';
          selector += TokenText(pseudo);
          next = tokenizer.Next();
        }
        // The style is reset here, before its block is read, so declarations from an earlier rule
        // with the same selector are dropped.
        handler.OnSelector(selector);
        if (next.TokenKind == Token::WhiteSpace) next = tokenizer.Next();
        if (next.TokenKind == Token::End) return true;
        if (next.TokenKind == Token::Comma) {
          token = tokenizer.Next();
        } else if (next.TokenKind == Token::OpenBrace) {
          state = Declarations;
          token = tokenizer.Next();
        } else {
          return false;
        }
        continue;
      }
      case Declarations: {
        if (token.TokenKind == Token::WhiteSpace) {
          token = tokenizer.Next();
          continue;
        }
        if (token.TokenKind == Token::CloseBrace) {
          handler.OnEndOfBlock();
          state = Selectors;
          token = tokenizer.Next();
          continue;
        }
        if (token.TokenKind != Token::Identifier) return false;
        propertyName = token;
        Token next = tokenizer.Next();
        while (next.TokenKind == Token::WhiteSpace) next = tokenizer.Next();
        if (next.TokenKind == Token::End) return true;
        if (next.TokenKind != Token::Colon) return false;
        // Each property starts with an empty token list.
        values.Truncate(0);
        state = Values;
        token = tokenizer.Next();
        continue;
      }
      case Values: {
        if (token.TokenKind == Token::Semicolon || token.TokenKind == Token::CloseBrace) {
          // The property receives the collected tokens, which may be none for "color:;".
          // OnProperty ignores an empty list.
          handler.OnProperty(propertyName, values.GetData(), values.GetSize());
          values.Truncate(0);
          if (token.TokenKind == Token::CloseBrace) {
            handler.OnEndOfBlock();
            state = Selectors;
          } else {
            state = Declarations;
          }
          token = tokenizer.Next();
          continue;
        }
        if (values.GetSize() == 0 && token.TokenKind == Token::WhiteSpace) {
          // The token after white space is the first value, whatever its kind.
          token = tokenizer.Next();
          if (token.TokenKind == Token::End) return true;
        }
        values.PushBack(token);
        token = tokenizer.Next();
        continue;
      }
    }
  }
}

// Widens UTF-8 to UTF-16 code units. A code point above 0xFFFF is written as a surrogate pair, so
// 0x1F600 becomes 0xD83D 0xDE00, and anything past 0x10FFFF becomes 0xFFFD.
bool ParseStyleSheet(StyleTable* table, const char* utf8, size_t length) {
  const char* cursor = utf8;
  const char* end = utf8 + length;
  ArrayBuf<char16_t> wide;
  // A failed reserve returns false before the table is touched.
  if (!wide.Reserve(length + 1)) return false;
  while (cursor < end) {
    const uint32_t c = UTF8::DecodeNextChar(&cursor, end);
    // Checked before each push with room left for a pair, so the text never passes the limit and a
    // surrogate pair is never split.
    if (wide.GetSize() + 2 > kMaxStyleSheetUnits) {
      Log::LogGlobalMessage(LogMessageId::Warning, "Style sheet text longer than %u characters is cut",
                            unsigned(kMaxStyleSheetUnits));
      break;
    }
    if (c >= 0x10000 && c <= 0x10FFFF) {
      wide.PushBack(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      wide.PushBack(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.PushBack(c > 0xFFFF ? char16_t(0xFFFD) : char16_t(c));
    }
  }
  return ParseStyleSheet(table, wide.GetData(), wide.GetSize());
}

// Wraps the declarations as one rule, so "p" with "color: #000000" gives "p{color: #000000}", and
// parses it. The style is reset and then holds only these declarations.
bool SetStyleText(StyleTable* table, const char* name, const char* declarations) {
  const std::string text = std::string(name) + "{" + declarations + "}";
  return ParseStyleSheet(table, text.data(), text.size());
}

// A leading '.' selects the class entry under the name after the dot; any other name is a tag. The
// name must end with a zero byte.
bool RemoveNamedStyle(StyleTable* table, const char* name) {
  if (name[0] == '.') return table->RemoveStyle(StyleTable::Kind_Class, name + 1);
  return table->RemoveStyle(StyleTable::Kind_Tag, name);
}

// Records the outcome in parseState_. A failed parse may still have changed table_.
bool ScriptStyleSheet::ParseCSS(const char* utf8, size_t size) {
  const bool ok = ParseStyleSheet(&table_, utf8, size);
  parseState_ = ok ? Parse_Done : Parse_Failed;
  return ok;
}

// Null declarations remove the named style. Otherwise the style is rebuilt from the given
// declarations.
bool ScriptStyleSheet::SetStyle(const char* name, const char* declarations) {
  if (!declarations) return RemoveNamedStyle(&table_, name);
  return SetStyleText(&table_, name, declarations);
}

}  // namespace Calyxa::Orl
