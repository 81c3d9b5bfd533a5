// The HTML reader of text fields: a forgiving reader of the subset movies and scripts give
// htmlText. Unknown tags and attributes and values that do not parse are passed over; stray end
// tags are ignored; input it cannot read (an unquoted or unterminated attribute value, a "/" in a
// start tag not followed by ">", an end tag with more than its name, a NUL) ends the reading and
// keeps what came before. The HTML writer's output reads back to itself.

#include "uikit/kernel/log.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/text/html_numbers.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_style_source.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Calyxa::Orl {

bool ParseHtmlInt(const char* text, size_t length, int64_t* out) {
  size_t i = 0;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= length) return false;
  int64_t value = 0;
  for (; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (value < (int64_t(1) << 40)) value = value * 10 + (text[i] - '0');
  }
  *out = negative ? -value : value;
  return true;
}

bool ParseHtmlNumber(const char* text, size_t length, double* out) {
  size_t i = 0;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= length) return false;
  double value = 0, scale = 0;
  bool digits = false;
  for (; i < length; ++i) {
    const char c = text[i];
    if ((c == '.' || c == ',') && scale == 0) {
      scale = 0.1;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0) {
        if (value < 1e12) value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale *= 0.1;
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  *out = negative ? -value : value;
  return true;
}

bool ParseHtmlHex(const char* text, size_t length, uint32_t* out) {
  if (length == 0) return false;
  uint32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] + 32) : text[i];
    if (c >= '0' && c <= '9') {
      value = value * 16 + uint32_t(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + uint32_t(c - 'a' + 10);
    } else {
      return false;
    }
  }
  *out = value;
  return true;
}

namespace {

char16_t FoldUnit(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace

int CompareHtmlName(const char16_t* name, size_t length, const char* tableName) {
  size_t i = 0;
  for (; i < length && tableName[i]; ++i) {
    const char16_t a = FoldUnit(name[i]), b = FoldUnit(char16_t(static_cast<unsigned char>(tableName[i])));
    if (a != b) return a < b ? -1 : 1;
  }
  if (i < length) return 1;
  return tableName[i] ? -1 : 0;
}

int CompareHtmlNames(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength) {
  const size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldUnit(a[i]), y = FoldUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

namespace {

// HTML past this many bytes is cut with a warning; elements nested deeper than this are read as
// if their tags were not there.
constexpr size_t kMaxHtmlBytes = size_t(4) << 20;
constexpr size_t kMaxHtmlDepth = 256;

struct Attribute {
  std::string Name;  // lower case
  std::string Value;  // entities decoded
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

void AppendUtf8(std::string* out, uint32_t c) {
  char bytes[8];
  ptrdiff_t n = 0;
  UTF8::EncodeChar(bytes, 8, &n, c);
  out->append(bytes, size_t(n));
}

bool MatchFold(const char* p, const char* end, const char* word) {
  for (; *word; ++word, ++p) {
    if (p >= end || LowerAscii(*p) != *word) return false;
  }
  return true;
}

// The entity at p (just after '&'): its code point and the units it takes after '&', or 0 when
// the '&' is an ordinary character. Named entities fold case; a numeric one may end the input
// without its ';'.
size_t ReadEntity(const char* p, const char* end, uint32_t* code) {
  static const struct {
    const char* name;
    uint32_t code;
  } named[] = {{"quot;", '"'}, {"apos;", '\''}, {"nbsp;", 0xA0}, {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}};
  for (const auto& e : named) {
    if (MatchFold(p, end, e.name)) {
      *code = e.code;
      return std::strlen(e.name);
    }
  }
  if (end - p < 2 || p[0] != '#') return 0;
  const bool hex = p[1] == 'x' || p[1] == 'X';
  if (!hex && (p[1] < '0' || p[1] > '9')) return 0;
  const char* q = p + (hex ? 2 : 1);
  uint64_t value = 0;
  for (; q < end && *q != ';'; ++q) {
    const char c = LowerAscii(*q);
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = uint32_t(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = uint32_t(c - 'a' + 10);
    } else {
      return 0;
    }
    // Saturates: no reference wraps around into a valid character.
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  }
  if (value == 0xFFFFFFFFu) return 0;
  if (q < end) ++q;  // the ';'
  *code = uint32_t(value);
  return size_t(q - p);
}

std::string DecodeEntities(const char* p, const char* end) {
  std::string out;
  while (p < end) {
    uint32_t code;
    size_t n;
    if (*p == '&' && (n = ReadEntity(p + 1, end, &code)) != 0) {
      if (code != 0) AppendUtf8(&out, code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code);
      p += n + 1;
    } else {
      out += *p++;
    }
  }
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Not one of the reader's elements (names come lower-cased).
bool IsUnknownTag(const std::string& name) {
  static const char* const kKnown[] = {"a", "b", "br", "font", "i", "img", "li", "p", "sbr", "span", "tab", "textformat", "u"};
  for (const char* known : kKnown) {
    if (name == known) return false;
  }
  return true;
}

// A character that stands for itself in the text: no markup, no entity, no line break, no blank
// that condensing would fold.
bool IsPlainAscii(char c, bool condense) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x80 && c != '<' && c != '&' && !(condense && c == ' ');
}

// Parses "<name attr="value" ...>" from just after '<' up to '>' (exclusive). False when the tag
// cannot be read: an unquoted or unterminated value, a "/" not right before the '>', an end tag
// with anything after its name. A start tag ending in "/>" is self-closing.
bool ParseTag(const char* p, const char* end, std::string* name, bool* closing, bool* selfClosing,
              std::vector<Attribute>* attributes) {
  *closing = false;
  *selfClosing = false;
  name->clear();
  attributes->clear();
  if (p < end && *p == '/') {
    *closing = true;
    ++p;
  }
  while (p < end && !IsSpace(*p) && *p != '/' && *p != '=') *name += LowerAscii(*p++);
  if (*closing) return p == end;
  while (p < end) {
    while (p < end && IsSpace(*p)) ++p;
    if (p >= end) break;
    if (*p == '/') {
      if (p + 1 != end) return false;
      *selfClosing = true;
      break;
    }
    Attribute a;
    while (p < end && !IsSpace(*p) && *p != '=' && *p != '/') a.Name += LowerAscii(*p++);
    while (p < end && IsSpace(*p)) ++p;
    if (p < end && *p == '=') {
      ++p;
      while (p < end && IsSpace(*p)) ++p;
      if (p >= end || (*p != '"' && *p != '\'')) return false;
      const char quote = *p++;
      const char* start = p;
      while (p < end && *p != quote) ++p;
      if (p >= end) return false;
      a.Value = DecodeEntities(start, p);
      ++p;
    } else if (a.Name.empty()) {
      ++p;  // a stray '=' or other character that starts no name
      continue;
    }
    if (!a.Name.empty()) attributes->push_back(std::move(a));
  }
  return true;
}

const std::string* FindAttribute(const std::vector<Attribute>& attributes, const char* name) {
  for (const Attribute& a : attributes) {
    if (a.Name == name) return &a.Value;
  }
  return nullptr;
}

bool ReadInt(const std::string& text, int64_t* out) { return ParseHtmlInt(text.data(), text.size(), out); }

bool ReadFloat(const std::string& text, double* out) { return ParseHtmlNumber(text.data(), text.size(), out); }

// "#" and hexadecimal digits.
bool ReadHexColor(const std::string& text, uint32_t* out) {
  return !text.empty() && text[0] == '#' && ParseHtmlHex(text.data() + 1, text.size() - 1, out);
}

// TABSTOPS: after blanks and one "[", as many stops as commas + 1 up to "]" (at most 1024), then
// numbers into them in turn, blanks after a number and after a comma skipped; the reading ends at
// "]", at the end, at any other character or when every stop has its number. A number without
// digits is 0, and so is a stop the reading did not reach.
void ReadTabStops(const std::string& value, ParagraphFormat* format) {
  constexpr uint32_t kMaxStops = 1024;
  size_t i = 0;
  const size_t n = value.size();
  while (i < n && IsSpace(value[i])) ++i;
  if (i < n && value[i] == '[') ++i;
  while (i < n && IsSpace(value[i])) ++i;
  uint32_t count = 1;
  for (size_t j = i; j < n && value[j] != ']' && count < kMaxStops; ++j) count += value[j] == ',' ? 1 : 0;
  if (!format->AllocTabStops(count)) return;
  for (uint32_t k = 0; k < count; ++k) format->SetTabStop(k, 0);
  for (uint32_t slot = 0; slot < count;) {
    uint32_t number = 0;
    for (; i < n && value[i] >= '0' && value[i] <= '9'; ++i) {
      number = number < 100000000u ? number * 10 + uint32_t(value[i] - '0') : 1000000000u;
    }
    format->SetTabStop(slot++, number);
    while (i < n && IsSpace(value[i])) ++i;
    if (i >= n || value[i] != ',') break;
    ++i;
    while (i < n && IsSpace(value[i])) ++i;
  }
  format->SetFlagsWord(uint16_t(format->GetFlags() | ParagraphFormat::Present_TabStops));
}

template <class T>
T ClampInt(int64_t v, int64_t lo, int64_t hi) {
  return T(v < lo ? lo : v > hi ? hi : v);
}

// ParagraphFormat copies only by assignment.
struct ParagraphValue {
  ParagraphFormat Format;
  ParagraphValue() = default;
  ParagraphValue(const ParagraphValue& other) { Format = other.Format; }
  explicit ParagraphValue(const ParagraphFormat& other) { Format = other; }
  ParagraphValue& operator=(const ParagraphValue& other) {
    Format = other.Format;
    return *this;
  }
};

class HtmlReader {
 public:
  // When set, every image tag's descriptor is added here with a reference.
  ArrayBuf<ImageDesc*>* Images = nullptr;

  HtmlReader(StyledText* text, bool condenseWhite, const TextStyleSource* styles, bool multiline)
      : text_(text), condense_(condenseWhite), multiline_(multiline), styles_(styles) {
    const TextFormat* base = text->GetDefaultTextFormat();
    TextFormat* root = base ? new TextFormat(*base, nullptr) : new TextFormat();
    // Appended text takes its format over the run before it: a link and an image are said to be
    // absent, so that they end where their elements end.
    if (!root->HasUrl()) root->SetUrl("");
    if (!root->GetImageDesc()) root->SetImageDesc(nullptr);
    formats_.push_back(root);
    root->AddRef();
    lastUsed_ = root;
    tags_.push_back(std::string());
    openedAt_.push_back(text->GetLength());
    ParagraphValue initial;
    if (const ParagraphFormat* p = text->GetDefaultParagraphFormat()) initial.Format = *p;
    paragraphs_.push_back(initial);
    paragraphTags_.push_back(std::string());
    start_ = text->GetLength();
    if (start_ > 0 && text->GetLastParagraph() && text->GetLastParagraph()->IsEmpty()) {
      current_ = text->GetParagraphCount() - 1;
    } else {
      current_ = text->GetParagraphCount() == 0 ? 0 : text->GetParagraphCount() - 1;
    }
    appliedFrom_ = current_;
  }
  ~HtmlReader() {
    for (TextFormat* f : formats_) f->Release();
    for (TagFormat& t : tagFormats_) {
      t.Parent->Release();
      t.Result->Release();
    }
    SetTrailing(nullptr, false);
    if (lastUsed_) lastUsed_->Release();
  }

  int64_t Read(const char* p, size_t size);

 private:
  void Flush();
  void AddUnits(uint32_t code);
  // The break takes `format`, or the current one.
  void Break(TextFormat* format = nullptr);
  // A paragraph's break takes the format of what ended the paragraph: its last text, or an
  // element opened after it (the writer writes the break's own run that way, empty).
  void EmitPendingBreak() {
    if (!breakPending_) return;
    breakPending_ = false;
    if (!multiline_) return;
    if (!trailing_ || trailingAfterText_) {
      Break(trailing_);
      return;
    }
    // After text the break shows no element of its own: the text's font without its styles
    // and link, so that it writes nothing and reads back the same.
    TextFormat* plain = new TextFormat(*trailing_, nullptr);
    plain->SetBold(false);
    plain->SetItalic(false);
    plain->SetUnderline(false);
    if (plain->HasUrl()) plain->SetUrl("");
    Break(plain);
    plain->Release();
  }
  void SetTrailing(TextFormat* format, bool afterText) {
    if (format && format != lastUsed_) {
      format->AddRef();
      if (lastUsed_) lastUsed_->Release();
      lastUsed_ = format;
    }
    if (format == trailing_ && afterText == trailingAfterText_) return;
    if (format) format->AddRef();
    if (trailing_) trailing_->Release();
    trailing_ = format;
    trailingAfterText_ = afterText;
  }
  // `raw` is the tag's text between "<" and ">".
  void OpenTag(const std::string& name, const std::vector<Attribute>& attributes, std::string_view raw);
  // The format an inline tag made last time inside the same format (text between tags often
  // opens the same few tags again and again): counted, or null.
  TextFormat* FindTagFormat(const TextFormat* parent, std::string_view raw) const {
    for (const TagFormat& t : tagFormats_) {
      if (t.Parent == parent && t.Raw == raw) {
        t.Result->AddRef();
        return t.Result;
      }
    }
    return nullptr;
  }
  void KeepTagFormat(TextFormat* parent, std::string_view raw, TextFormat* result) {
    if (tagFormats_.size() >= kTagFormats) {
      tagFormats_.front().Parent->Release();
      tagFormats_.front().Result->Release();
      tagFormats_.erase(tagFormats_.begin());
    }
    parent->AddRef();
    result->AddRef();
    tagFormats_.push_back(TagFormat{parent, std::string(raw), result});
  }
  void CloseTag(const std::string& name, bool selfClosing);
  // A break that a tag asks for: a single-line field takes none.
  void TagBreak() {
    if (multiline_) Break();
  }
  size_t OpenParagraphs() const {
    size_t n = 0;
    for (const std::string& tag : paragraphTags_) n += tag == "p" ? 1 : 0;
    return n;
  }
  void PushFormat(const std::string& name, TextFormat* format);
  // The style sheet's element style for the tag, or the class style its CLASS names; null
  // without a sheet.
  const Style* ElementStyle(const std::string& name) const {
    return styles_ ? styles_->GetStyle(TextStyleSource::Kind_Element, name.c_str(), ptrdiff_t(name.size())) : nullptr;
  }
  const Style* ClassStyle(const std::vector<Attribute>& attributes) const;
  // Merges the style's character part into *text (replacing it) and, when given, its paragraph
  // part into *paragraph.
  static void MergeStyle(const Style* style, TextFormat** text, ParagraphFormat* paragraph);
  static void MergeText(const TextFormat* style, TextFormat** text);
  // The end of an element the reader does not know: its style may end the line there, or hide
  // what it held.
  void CloseUnknown(const ParagraphFormat& format, int64_t openedAt);
  // Called for every character: the copy is made only when the paragraph or its format changed.
  void NoteParagraphFormat() {
    if (notedParagraph_ == current_ && notedVersion_ == paragraphsVersion_) return;
    paragraphFormats_.resize(current_ - appliedFrom_ + 1, paragraphs_.back());
    paragraphFormats_.back() = paragraphs_.back();
    notedParagraph_ = current_;
    notedVersion_ = paragraphsVersion_;
  }

  StyledText* text_;
  bool condense_;
  bool multiline_;
  const TextStyleSource* styles_;
  std::vector<TextFormat*> formats_;
  // Where the text stood when each open element opened (parallel to tags_).
  std::vector<int64_t> openedAt_;
  struct TagFormat {
    TextFormat* Parent;  // counted, so that its address stays its own
    std::string Raw;
    TextFormat* Result;  // counted
  };
  static constexpr size_t kTagFormats = 16;
  std::vector<TagFormat> tagFormats_;
  std::vector<std::string> tags_;
  std::vector<ParagraphValue> paragraphs_;
  std::vector<std::string> paragraphTags_;
  std::vector<ParagraphValue> paragraphFormats_;  // from appliedFrom_ on
  uint64_t paragraphsVersion_ = 0;  // changes with paragraphs_
  size_t notedParagraph_ = size_t(-1);
  uint64_t notedVersion_ = 0;
  std::u16string pending_;
  size_t current_ = 0;
  size_t appliedFrom_ = 0;
  int64_t start_ = 0;
  bool breakPending_ = false;
  bool lastWasSpace_ = false;
  TextFormat* trailing_ = nullptr;
  bool trailingAfterText_ = false;
  // The format of the text or element met last (counted).
  TextFormat* lastUsed_ = nullptr;
};

void HtmlReader::Flush() {
  if (pending_.empty()) return;
  text_->AppendWideText(pending_.data(), ptrdiff_t(pending_.size()), StyledText::Break_None, formats_.back(),
                        &paragraphs_.back().Format);
  pending_.clear();
}

void HtmlReader::AddUnits(uint32_t code) {
  EmitPendingBreak();
  if (code >= 0x10000 && code <= 0x10FFFF) {
    pending_ += char16_t(0xD800 + ((code - 0x10000) >> 10));
    pending_ += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    pending_ += code > 0xFFFF ? char16_t(0xFFFD) : char16_t(code);
  }
  SetTrailing(formats_.back(), false);
  NoteParagraphFormat();
}

void HtmlReader::Break(TextFormat* format) {
  Flush();
  const char16_t newline = 10;
  text_->AppendWideText(&newline, 1, StyledText::Break_Each, format ? format : formats_.back(), &paragraphs_.back().Format);
  SetTrailing(nullptr, false);
  ++current_;
  NoteParagraphFormat();
  lastWasSpace_ = false;
}

const Style* HtmlReader::ClassStyle(const std::vector<Attribute>& attributes) const {
  const std::string* cls = styles_ ? FindAttribute(attributes, "class") : nullptr;
  return cls ? styles_->GetStyle(TextStyleSource::Kind_Class, cls->c_str(), ptrdiff_t(cls->size())) : nullptr;
}

void HtmlReader::MergeText(const TextFormat* style, TextFormat** text) {
  if (!style) return;
  if (TextFormat* merged = (*text)->Merge(*style)) {
    (*text)->Release();
    *text = merged;
  }
}

void HtmlReader::MergeStyle(const Style* style, TextFormat** text, ParagraphFormat* paragraph) {
  if (!style) return;
  MergeText(&style->Text, text);
  if (!paragraph) return;
  if (ParagraphFormat* p = paragraph->Merge(style->Paragraph)) {
    *paragraph = *p;
    p->Release();
  }
}

void HtmlReader::PushFormat(const std::string& name, TextFormat* format) {
  Flush();
  formats_.push_back(format);
  tags_.push_back(name);
  openedAt_.push_back(text_->GetLength());
  SetTrailing(format, true);
}

void HtmlReader::OpenTag(const std::string& name, const std::vector<Attribute>& attrs, std::string_view raw) {
  if (formats_.size() + paragraphs_.size() > kMaxHtmlDepth) return;
  int64_t v;
  double d;
  uint32_t color;
  const TextFormat& top = *formats_.back();
  if (name == "br" || name == "sbr") {
    EmitPendingBreak();
    TagBreak();
    return;
  }
  if (name == "tab") {
    AddUnits('\t');
    return;
  }
  if (name == "textformat" || name == "p" || name == "li") {
    // A paragraph or list item opened inside an open paragraph, or after text, starts a new one.
    const bool breakFirst = !breakPending_ && ((name == "p" && OpenParagraphs() > 0) ||
                                               (name == "li" && (!pending_.empty() || (text_->GetLastParagraph() && !text_->GetLastParagraph()->IsEmpty()))));
    EmitPendingBreak();
    if (breakFirst) TagBreak();
    ParagraphValue value = paragraphs_.back();
    ParagraphFormat& pf = value.Format;
    Flush();
    // Unstyled, a paragraph's characters look as the enclosing ones: the same format, so that the
    // inline tags inside it find the formats they made in the paragraphs before.
    TextFormat* styled = formats_.back();
    styled->AddRef();
    // A paragraph's own ALIGN wins over its element style, its class style over both.
    if (name == "p") MergeStyle(ElementStyle(name), &styled, &pf);
    if (name == "textformat") {
      if (const std::string* a = FindAttribute(attrs, "indent"); a && ReadInt(*a, &v)) pf.SetIndent(ClampInt<int16_t>(v, -32768, 32767));
      if (const std::string* a = FindAttribute(attrs, "blockindent"); a && ReadInt(*a, &v)) pf.SetBlockIndent(ClampInt<uint16_t>(v, 0, 65535));
      if (const std::string* a = FindAttribute(attrs, "leftmargin"); a && ReadInt(*a, &v)) pf.SetLeftMargin(ClampInt<uint16_t>(v, 0, 65535));
      if (const std::string* a = FindAttribute(attrs, "rightmargin"); a && ReadInt(*a, &v)) pf.SetRightMargin(ClampInt<uint16_t>(v, 0, 65535));
      if (const std::string* a = FindAttribute(attrs, "leading"); a && ReadInt(*a, &v)) pf.SetLeading(ClampInt<int16_t>(v, -32768, 32767));
      if (const std::string* a = FindAttribute(attrs, "tabstops")) ReadTabStops(*a, &pf);
    } else {
      if (const std::string* a = FindAttribute(attrs, "align")) {
        std::string word;
        for (char c : *a) word += LowerAscii(c);
        if (word == "left") pf.SetAlignment(ParagraphFormat::Align_Left);
        if (word == "right") pf.SetAlignment(ParagraphFormat::Align_Right);
        if (word == "center") pf.SetAlignment(ParagraphFormat::Align_Center);
        if (word == "justify") pf.SetAlignment(ParagraphFormat::Align_Justify);
      }
      if (name == "li") pf.SetBullet(true);
    }
    if (name == "li") MergeStyle(ElementStyle(name), &styled, &pf);
    if (name == "p") MergeStyle(ClassStyle(attrs), &styled, &pf);
    paragraphs_.push_back(value);
    ++paragraphsVersion_;
    paragraphTags_.push_back(name);
    NoteParagraphFormat();
    PushFormat(name, styled);
    return;
  }
  const bool inlineTag = name == "font" || name == "b" || name == "i" || name == "u" || name == "a" || name == "span";
  if (inlineTag) {
    if (TextFormat* known = FindTagFormat(&top, raw)) {
      PushFormat(name, known);
      return;
    }
  }
  if (name == "font") {
    TextFormat* f = new TextFormat(top, nullptr);
    if (const std::string* a = FindAttribute(attrs, "face")) f->SetFontName(a->c_str(), ptrdiff_t(a->size()));
    if (const std::string* a = FindAttribute(attrs, "size"); a && ReadInt(*a, &v)) {
      // Sizes stay within the field: negative ones are not wrapped around.
      f->SetFontSizeTwips(ClampInt<uint16_t>(v * 20, 0, 0xFFFF));
    }
    if (const std::string* a = FindAttribute(attrs, "color"); a && ReadHexColor(*a, &color)) {
      f->SetColor((f->GetColor() & 0xFF000000u) | (color & 0xFFFFFF));
    }
    if (const std::string* a = FindAttribute(attrs, "letterspacing"); a && ReadFloat(*a, &d)) {
      // Written values are whole twips in pixels: a hair of slack keeps 1.3 px at 26 twips.
      double twips = d * 20 + (d < 0 ? -1e-6 : 1e-6);
      twips = twips < -32768 ? -32768 : twips > 32767 ? 32767 : twips;
      f->SetLetterSpacing(TruncateLetterSpacing(float(twips)));
    }
    if (const std::string* a = FindAttribute(attrs, "alpha"); a && ReadHexColor(*a, &color)) f->SetAlpha(uint8_t(color));
    if (const std::string* a = FindAttribute(attrs, "kerning"); a && ReadInt(*a, &v)) f->SetKerning(v != 0);
    KeepTagFormat(formats_.back(), raw, f);
    PushFormat(name, f);
    return;
  }
  if (name == "b" || name == "i" || name == "u" || name == "a" || name == "span") {
    TextFormat* f = new TextFormat(top, nullptr);
    if (name == "b") f->SetBold(true);
    if (name == "i") f->SetItalic(true);
    if (name == "u") f->SetUnderline(true);
    if (name == "a") {
      if (const std::string* a = FindAttribute(attrs, "href")) f->SetUrl(a->c_str(), ptrdiff_t(a->size()));
      // Links take the sheet's "a" style, and "a:link" too when they lead somewhere.
      if (styles_) {
        MergeText(styles_->GetTextStyle(TextStyleSource::Kind_Element, "a"), &f);
        if (f->HasUrl()) MergeText(styles_->GetTextStyle(TextStyleSource::Kind_Element, "a:link"), &f);
      }
    }
    // A span's class lends it its characters' looks, not its paragraph's.
    if (name == "span") {
      if (const Style* style = ClassStyle(attrs)) MergeText(&style->Text, &f);
    }
    KeepTagFormat(formats_.back(), raw, f);
    PushFormat(name, f);
    return;
  }
  if (name == "img") {
    auto* image = new ImageDesc;
    if (const std::string* a = FindAttribute(attrs, "src")) image->Source = String(a->c_str(), a->size());
    if (const std::string* a = FindAttribute(attrs, "id")) image->Id = String(a->c_str(), a->size());
    if (const std::string* a = FindAttribute(attrs, "width"); a && ReadInt(*a, &v)) image->Width = float(ClampInt<int32_t>(v, 0, 100000) * 20);
    if (const std::string* a = FindAttribute(attrs, "height"); a && ReadInt(*a, &v)) image->Height = float(ClampInt<int32_t>(v, 0, 100000) * 20);
    if (const std::string* a = FindAttribute(attrs, "vspace"); a && ReadInt(*a, &v)) image->VSpace = ClampInt<int32_t>(v, -100000, 100000) * 20;
    if (const std::string* a = FindAttribute(attrs, "hspace"); a && ReadInt(*a, &v)) image->HSpace = ClampInt<int32_t>(v, -100000, 100000) * 20;
    if (const std::string* a = FindAttribute(attrs, "align")) {
      std::string word;
      for (char c : *a) word += LowerAscii(c);
      if (word == "baseline") image->Alignment = ImageDesc::Align_Baseline;
      if (word == "right") image->Alignment = ImageDesc::Align_Right;
      if (word == "left") image->Alignment = ImageDesc::Align_Left;
    }
    EmitPendingBreak();
    Flush();
    TextFormat* f = new TextFormat(top, nullptr);
    f->SetImageDesc(image);
    if (Images && Images->PushBack(image)) image->AddRef();
    image->Release();
    const char16_t unit = u' ';
    text_->AppendWideText(&unit, 1, StyledText::Break_None, f, &paragraphs_.back().Format);
    SetTrailing(formats_.back(), false);
    NoteParagraphFormat();
    f->Release();
    return;
  }
  // An element the reader does not know is a scope whose only effect is its element style, so
  // it is kept only when there is a sheet to ask.
  if (!styles_) return;
  ParagraphValue value = paragraphs_.back();
  TextFormat* f = formats_.back();
  f->AddRef();
  MergeStyle(ElementStyle(name), &f, &value.Format);
  Flush();
  paragraphs_.push_back(value);
  ++paragraphsVersion_;
  paragraphTags_.push_back(name);
  NoteParagraphFormat();
  PushFormat(name, f);
}

void HtmlReader::CloseUnknown(const ParagraphFormat& format, int64_t openedAt) {
  const ParagraphFormat::Display display = format.GetDisplay();
  if (display != ParagraphFormat::Display_Block && display != ParagraphFormat::Display_None) return;
  Flush();
  if (display == ParagraphFormat::Display_None) {
    // What the element held goes, its paragraph breaks included.
    const int64_t end = text_->GetLength();
    if (end > openedAt) {
      const size_t before = text_->GetParagraphCount();
      text_->RemoveText(openedAt, end - openedAt);
      const size_t gone = before - text_->GetParagraphCount();
      current_ = current_ >= gone ? current_ - gone : 0;
      if (current_ < appliedFrom_) current_ = appliedFrom_;
      paragraphFormats_.resize(current_ - appliedFrom_ + 1, paragraphs_.back());
      notedParagraph_ = size_t(-1);
      NoteParagraphFormat();
    }
    breakPending_ = false;
  }
  EmitPendingBreak();
  TagBreak();
}

void HtmlReader::CloseTag(const std::string& name, bool selfClosing) {
  if (tags_.size() <= 1) return;  // nothing open: a stray end tag
  if (tags_.back() != name) {
    // Only a paragraph or list item closes the elements opened inside it; any other stray end
    // tag is ignored, so that it cannot end an element it does not name.
    if ((name != "p" && name != "li") || OpenParagraphs() == 0) return;
    size_t i = tags_.size();
    while (--i > 0 && tags_[i] != name) {
    }
    if (i == 0) return;
    Flush();
    for (size_t k = i + 1; k < formats_.size(); ++k) formats_[k]->Release();
    formats_.resize(i + 1);
    tags_.resize(i + 1);
    openedAt_.resize(i + 1);
  }
  if (IsUnknownTag(name)) {
    // Its paragraph entry is the last one (anything opened inside it is closed by now).
    const ParagraphValue entry = paragraphs_.back();
    const int64_t openedAt = openedAt_.back();
    paragraphTags_.pop_back();
    paragraphs_.pop_back();
    ++paragraphsVersion_;
    CloseUnknown(entry.Format, openedAt);
  } else if (name == "p" || name == "li" || name == "textformat") {
    for (size_t i = paragraphTags_.size(); i-- > 1;) {
      if (paragraphTags_[i] != name) continue;
      paragraphTags_.resize(i);
      paragraphs_.resize(i);
      ++paragraphsVersion_;
      // The paragraph ends; the break is written only when more follows.
      if (name != "textformat" && !selfClosing) breakPending_ = true;
      break;
    }
  }
  Flush();
  formats_.back()->Release();
  formats_.pop_back();
  tags_.pop_back();
  openedAt_.pop_back();
}

int64_t HtmlReader::Read(const char* p, size_t size) {
  if (size > kMaxHtmlBytes) {
    Log::LogGlobalMessage(LogMessageId::Warning, "HTML text longer than %u bytes is cut", unsigned(kMaxHtmlBytes));
    size = kMaxHtmlBytes;
  }
  const char* end = p + size;
  std::string name;
  bool closing;
  std::vector<Attribute> attributes;
  NoteParagraphFormat();
  while (p < end) {
    if (*p == '<') {
      if (p + 1 < end && p[1] == '!') {
        // A comment, or a declaration, runs to "-->", or else to the end of the input: no
        // tag's end is looked for in it first.
        const char* close = p + 2;
        while (close + 3 <= end && std::memcmp(close, "-->", 3) != 0) ++close;
        p = close + 3 <= end ? close + 3 : end;
        continue;
      }
      const char* q = p + 1;
      char quote = 0;
      while (q < end && (quote || *q != '>')) {
        if (quote && *q == quote) {
          quote = 0;
        } else if (!quote && (*q == '"' || *q == '\'')) {
          quote = *q;
        }
        ++q;
      }
      if (q >= end) break;  // an unfinished tag ends the text
      bool selfClosing;
      if (!ParseTag(p + 1, q, &name, &closing, &selfClosing, &attributes)) break;
      if (closing) {
        CloseTag(name, false);
      } else {
        const size_t depth = tags_.size();
        OpenTag(name, attributes, std::string_view(p + 1, size_t(q - p - 1)));
        // "<x/>" closes what it opened; an empty element opened nothing.
        if (selfClosing && tags_.size() > depth) CloseTag(name, true);
      }
      p = q + 1;
      continue;
    }
    uint32_t code;
    if (*p == '&') {
      const size_t n = ReadEntity(p + 1, end, &code);
      if (n != 0) {
        p += n + 1;
        // A reference to NUL would end the paragraph where the text does not.
        if (code != 0) AddUnits(code);
        lastWasSpace_ = false;
        continue;
      }
    }
    if (condense_ && IsSpace(*p) && pending_.empty() && !breakPending_ &&
        (!text_->GetLastParagraph() || text_->GetLastParagraph()->IsEmpty())) {
      // Blank text between tags before the paragraph has any text is no text at all.
      const char* q = p;
      while (q < end && IsSpace(*q)) ++q;
      if (q == end || *q == '<') {
        p = q;
        continue;
      }
    }
    // A stretch of printable ASCII that needs no decoding and no decision per character goes
    // into the pending text at once, as AddUnits would have put it there one by one.
    if (IsPlainAscii(*p, condense_)) {
      const char* q = p + 1;
      while (q < end && IsPlainAscii(*q, condense_)) ++q;
      EmitPendingBreak();
      pending_.append(p, q);
      SetTrailing(formats_.back(), false);
      NoteParagraphFormat();
      lastWasSpace_ = false;
      p = q;
      continue;
    }
    code = UTF8::DecodeNextChar(&p, end);
    if (code == 0) break;  // a NUL ends the text
    if (condense_ && (code == ' ' || code == '\t' || code == '\n' || code == '\r')) {
      if (!lastWasSpace_) AddUnits(' ');
      lastWasSpace_ = true;
      continue;
    }
    lastWasSpace_ = false;
    if (code == '\n' || code == '\r') {
      EmitPendingBreak();
      Break();
      continue;
    }
    AddUnits(code);
  }
  Flush();
  // A closed paragraph that is empty stays a paragraph of its own: the document's last
  // paragraph, when empty, is no paragraph to the writer.
  if (breakPending_ && (trailingAfterText_ || !text_->GetLastParagraph() || text_->GetLastParagraph()->IsEmpty())) {
    EmitPendingBreak();
  }
  // Each paragraph takes the format its tags gave it.
  for (size_t i = 0; i < paragraphFormats_.size(); ++i) {
    const size_t index = appliedFrom_ + i;
    if (index >= text_->GetParagraphCount()) break;
    text_->GetParagraph(index)->SetParagraphFormat(text_->GetAllocator(), &paragraphFormats_[i].Format);
  }
  text_->EnsureTerminator();
  // Typing goes on in the formats of the innermost element still open (never with its image).
  TextFormat* typing = new TextFormat(*formats_.back(), nullptr);
  if (typing->GetImageDesc()) typing->SetImageDesc(nullptr);
  text_->SetDefaultTextFormat(*typing);
  typing->Release();
  text_->SetDefaultParagraphFormat(paragraphs_.back().Format);
  // An empty last paragraph, and the empty lines just before it, take the format met last:
  // what is typed there, and the height of an empty line, come from it.
  if (lastUsed_ && text_->GetParagraphCount() > appliedFrom_ && text_->GetLastParagraph()->IsEmpty()) {
    TextAllocator* allocator = text_->GetAllocator();
    for (size_t i = text_->GetParagraphCount(); i-- > appliedFrom_;) {
      Paragraph* paragraph = text_->GetParagraph(i);
      if (paragraph->GetLength() > 1) break;
      if (paragraph->GetLength() > 0) paragraph->SetTextFormat(allocator, *lastUsed_, 0, paragraph->GetLength());
    }
  }
  return text_->GetLength() - start_;
}

}  // namespace

int64_t StyledText::ParseHtml(const char* utf8, size_t size, bool condenseWhite, const TextStyleSource* styles,
                              bool multiline, ArrayBuf<ImageDesc*>* images) {
  if (!utf8) return 0;
  HtmlReader reader(this, condenseWhite, styles, multiline);
  reader.Images = images;
  return reader.Read(utf8, size);
}

int64_t StyledText::ParseHtml(const char16_t* text, size_t count, bool condenseWhite, const TextStyleSource* styles,
                              bool multiline, ArrayBuf<ImageDesc*>* images) {
  if (!text) return 0;
  // Every unit makes at least one byte, and the reader cuts what passes its limit: units past it
  // are not encoded (one more keeps the warning).
  if (count > kMaxHtmlBytes) count = kMaxHtmlBytes + 1;
  const ptrdiff_t bytes = UTF8::GetWideEncodedLength(text, ptrdiff_t(count));
  std::vector<char> utf8(size_t(bytes) + 1);
  UTF8::EncodeWide(utf8.data(), bytes + 1, text, ptrdiff_t(count));
  return ParseHtml(utf8.data(), size_t(bytes), condenseWhite, styles, multiline, images);
}

}  // namespace Calyxa::Orl
