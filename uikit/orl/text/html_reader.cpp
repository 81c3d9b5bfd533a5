// The least form of the HTML reader: enough of the vocabulary for the HTML writer's output to
// read back to itself, and for text fields to take HTML text from movies and scripts.

#include "uikit/kernel/log.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {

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

// The entity at p (just after '&'): its code point and length up to and with ';', or 0.
size_t ReadEntity(const char* p, const char* end, uint32_t* code) {
  const char* semi = p;
  while (semi < end && semi - p < 12 && *semi != ';') ++semi;
  if (semi >= end || *semi != ';') return 0;
  const std::string name(p, size_t(semi - p));
  static const struct {
    const char* name;
    uint32_t code;
  } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  for (const auto& e : named) {
    if (name == e.name) {
      *code = e.code;
      return name.size() + 1;
    }
  }
  if (name.size() >= 2 && name[0] == '#') {
    uint32_t value = 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    size_t i = hex ? 2 : 1;
    if (i >= name.size()) return 0;
    for (; i < name.size(); ++i) {
      const char c = LowerAscii(name[i]);
      uint32_t digit;
      if (c >= '0' && c <= '9') {
        digit = uint32_t(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = uint32_t(c - 'a' + 10);
      } else {
        return 0;
      }
      value = value * (hex ? 16 : 10) + digit;
      if (value > 0x10FFFF) return 0;
    }
    *code = value;
    return name.size() + 1;
  }
  return 0;
}

std::string DecodeEntities(const char* p, const char* end) {
  std::string out;
  while (p < end) {
    uint32_t code;
    size_t n;
    if (*p == '&' && (n = ReadEntity(p + 1, end, &code)) != 0) {
      AppendUtf8(&out, code);
      p += n + 1;
    } else {
      out += *p++;
    }
  }
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Parses "<name attr=value ...>" from just after '<' up to '>' (exclusive).
void ParseTag(const char* p, const char* end, std::string* name, bool* closing, std::vector<Attribute>* attributes) {
  *closing = false;
  name->clear();
  attributes->clear();
  while (p < end && IsSpace(*p)) ++p;
  if (p < end && *p == '/') {
    *closing = true;
    ++p;
  }
  while (p < end && !IsSpace(*p) && *p != '/') *name += LowerAscii(*p++);
  while (p < end) {
    while (p < end && (IsSpace(*p) || *p == '/')) ++p;
    if (p >= end) break;
    Attribute a;
    while (p < end && !IsSpace(*p) && *p != '=' && *p != '/') a.Name += LowerAscii(*p++);
    while (p < end && IsSpace(*p)) ++p;
    if (p < end && *p == '=') {
      ++p;
      while (p < end && IsSpace(*p)) ++p;
      const char* start;
      const char* stop;
      if (p < end && (*p == '"' || *p == '\'')) {
        const char quote = *p++;
        start = p;
        while (p < end && *p != quote) ++p;
        stop = p;
        if (p < end) ++p;
      } else {
        start = p;
        while (p < end && !IsSpace(*p)) ++p;
        stop = p;
      }
      a.Value = DecodeEntities(start, stop);
    }
    if (!a.Name.empty()) attributes->push_back(std::move(a));
  }
}

const std::string* FindAttribute(const std::vector<Attribute>& attributes, const char* name) {
  for (const Attribute& a : attributes) {
    if (a.Name == name) return &a.Value;
  }
  return nullptr;
}

// A leading integer (optionally signed); false when none.
bool ReadInt(const std::string& text, int64_t* out) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < (int64_t(1) << 40)) value = value * 10 + (text[i] - '0');
  }
  *out = negative ? -value : value;
  return true;
}

bool ReadFloat(const std::string& text, double* out) {
  int64_t whole;
  if (!ReadInt(text, &whole)) return false;
  double value = double(whole < 0 ? -whole : whole);
  const size_t dot = text.find('.');
  if (dot != std::string::npos) {
    double scale = 0.1;
    for (size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale *= 0.1) {
      value += (text[i] - '0') * scale;
    }
  }
  *out = (text.find('-') != std::string::npos && text.find('-') < text.find_first_of("0123456789")) ? -value : value;
  return true;
}

bool ReadHexColor(const std::string& text, uint32_t* out) {
  size_t i = 0;
  if (i < text.size() && text[i] == '#') ++i;
  if (i >= text.size()) return false;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = LowerAscii(text[i]);
    if (c >= '0' && c <= '9') {
      value = value * 16 + uint32_t(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + uint32_t(c - 'a' + 10);
    } else {
      break;
    }
  }
  *out = value;
  return true;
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
  HtmlReader(StyledText* text, bool condenseWhite, const StyleTable* styles)
      : text_(text), condense_(condenseWhite), styles_(styles) {
    const TextFormat* base = text->GetDefaultTextFormat();
    TextFormat* root = base ? new TextFormat(*base, nullptr) : new TextFormat();
    // Appended text takes its format over the run before it: a link and an image are said to be
    // absent, so that they end where their elements end.
    if (!root->HasUrl()) root->SetUrl("");
    if (!root->GetImageDesc()) root->SetImageDesc(nullptr);
    formats_.push_back(root);
    tags_.push_back(std::string());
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
    SetTrailing(nullptr, false);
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
    if (format) format->AddRef();
    if (trailing_) trailing_->Release();
    trailing_ = format;
    trailingAfterText_ = afterText;
  }
  void OpenTag(const std::string& name, const std::vector<Attribute>& attributes);
  void CloseTag(const std::string& name);
  void PushFormat(const std::string& name, TextFormat* format);
  TextFormat* WithStyles(const TextFormat& base, const std::string& name, const std::vector<Attribute>& attributes,
                         ParagraphFormat* paragraph);
  void NoteParagraphFormat() { paragraphFormats_.resize(current_ - appliedFrom_ + 1, paragraphs_.back()), paragraphFormats_.back() = paragraphs_.back(); }

  StyledText* text_;
  bool condense_;
  const StyleTable* styles_;
  std::vector<TextFormat*> formats_;
  std::vector<std::string> tags_;
  std::vector<ParagraphValue> paragraphs_;
  std::vector<std::string> paragraphTags_;
  std::vector<ParagraphValue> paragraphFormats_;  // from appliedFrom_ on
  std::u16string pending_;
  size_t current_ = 0;
  size_t appliedFrom_ = 0;
  int64_t start_ = 0;
  bool breakPending_ = false;
  bool lastWasSpace_ = false;
  TextFormat* trailing_ = nullptr;
  bool trailingAfterText_ = false;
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

TextFormat* HtmlReader::WithStyles(const TextFormat& base, const std::string& name,
                                   const std::vector<Attribute>& attributes, ParagraphFormat* paragraph) {
  TextFormat* result = new TextFormat(base, nullptr);
  if (!styles_) return result;
  const Style* styles[2] = {styles_->GetStyle(StyleTable::Kind_Tag, name.c_str(), ptrdiff_t(name.size())), nullptr};
  if (const std::string* cls = FindAttribute(attributes, "class")) {
    styles[1] = styles_->GetStyle(StyleTable::Kind_Class, cls->c_str(), ptrdiff_t(cls->size()));
  }
  for (const Style* style : styles) {
    if (!style) continue;
    TextFormat* merged = result->Merge(style->Text);
    if (merged) {
      result->Release();
      result = merged;
    }
    if (paragraph) {
      if (ParagraphFormat* p = paragraph->Merge(style->Paragraph)) {
        *paragraph = *p;
        p->Release();
      }
    }
  }
  return result;
}

void HtmlReader::PushFormat(const std::string& name, TextFormat* format) {
  Flush();
  formats_.push_back(format);
  tags_.push_back(name);
  SetTrailing(format, true);
}

void HtmlReader::OpenTag(const std::string& name, const std::vector<Attribute>& attrs) {
  if (formats_.size() + paragraphs_.size() > kMaxHtmlDepth) return;
  int64_t v;
  double d;
  uint32_t color;
  const TextFormat& top = *formats_.back();
  if (name == "br") {
    EmitPendingBreak();
    Break();
    return;
  }
  if (name == "textformat" || name == "p" || name == "li") {
    EmitPendingBreak();
    ParagraphValue value = paragraphs_.back();
    ParagraphFormat& pf = value.Format;
    if (name == "textformat") {
      if (const std::string* a = FindAttribute(attrs, "indent"); a && ReadInt(*a, &v)) pf.SetIndent(ClampInt<int16_t>(v, -32768, 32767));
      if (const std::string* a = FindAttribute(attrs, "blockindent"); a && ReadInt(*a, &v)) pf.SetBlockIndent(ClampInt<uint16_t>(v, 0, 65535));
      if (const std::string* a = FindAttribute(attrs, "leftmargin"); a && ReadInt(*a, &v)) pf.SetLeftMargin(ClampInt<uint16_t>(v, 0, 65535));
      if (const std::string* a = FindAttribute(attrs, "rightmargin"); a && ReadInt(*a, &v)) pf.SetRightMargin(ClampInt<uint16_t>(v, 0, 65535));
      if (const std::string* a = FindAttribute(attrs, "leading"); a && ReadInt(*a, &v)) pf.SetLeading(ClampInt<int16_t>(v, -32768, 32767));
      if (const std::string* a = FindAttribute(attrs, "tabstops")) {
        std::vector<uint32_t> stops;
        size_t i = 0;
        while (i <= a->size() && stops.size() < 1024) {
          const size_t comma = a->find(',', i);
          const std::string item = a->substr(i, comma == std::string::npos ? std::string::npos : comma - i);
          if (ReadInt(item, &v)) stops.push_back(ClampInt<uint32_t>(v, 0, 0xFFFFFFFF));
          if (comma == std::string::npos) break;
          i = comma + 1;
        }
        // A list without a readable stop sets none.
        if (!stops.empty() && pf.AllocTabStops(uint32_t(stops.size()))) {
          for (size_t k = 0; k < stops.size(); ++k) pf.SetTabStop(uint32_t(k), stops[k]);
          pf.SetFlagsWord(uint16_t(pf.GetFlags() | ParagraphFormat::Present_TabStops));
        }
      }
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
    Flush();
    TextFormat* styled = WithStyles(top, name, attrs, &pf);
    paragraphs_.push_back(value);
    paragraphTags_.push_back(name);
    NoteParagraphFormat();
    PushFormat(name, styled);
    return;
  }
  if (name == "font") {
    TextFormat* f = WithStyles(top, name, attrs, nullptr);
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
    PushFormat(name, f);
    return;
  }
  if (name == "b" || name == "i" || name == "u" || name == "a" || name == "span") {
    TextFormat* f = WithStyles(top, name, attrs, nullptr);
    if (name == "b") f->SetBold(true);
    if (name == "i") f->SetItalic(true);
    if (name == "u") f->SetUnderline(true);
    if (name == "a") {
      if (const std::string* a = FindAttribute(attrs, "href")) f->SetUrl(a->c_str(), ptrdiff_t(a->size()));
    }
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
      if (*a == "right") image->Alignment = ImageDesc::Align_Right;
      if (*a == "left") image->Alignment = ImageDesc::Align_Left;
    }
    EmitPendingBreak();
    Flush();
    TextFormat* f = new TextFormat(top, nullptr);
    f->SetImageDesc(image);
    image->Release();
    const char16_t unit = u' ';
    text_->AppendWideText(&unit, 1, StyledText::Break_None, f, &paragraphs_.back().Format);
    SetTrailing(formats_.back(), false);
    NoteParagraphFormat();
    f->Release();
  }
}

void HtmlReader::CloseTag(const std::string& name) {
  if (name == "p" || name == "li" || name == "textformat") {
    for (size_t i = paragraphTags_.size(); i-- > 1;) {
      if (paragraphTags_[i] != name) continue;
      paragraphTags_.resize(i);
      paragraphs_.resize(i);
      // The paragraph ends; the break is written only when more follows.
      if (name != "textformat") breakPending_ = true;
      break;
    }
  }
  for (size_t i = tags_.size(); i-- > 1;) {
    if (tags_[i] != name) continue;
    Flush();
    for (size_t k = i; k < formats_.size(); ++k) formats_[k]->Release();
    formats_.resize(i);
    tags_.resize(i);
    break;
  }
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
      if (p + 1 < q && p[1] == '!') {
        p = q + 1;
        continue;
      }
      ParseTag(p + 1, q, &name, &closing, &attributes);
      if (closing) {
        CloseTag(name);
      } else {
        OpenTag(name, attributes);
      }
      p = q + 1;
      continue;
    }
    uint32_t code;
    if (*p == '&') {
      const size_t n = ReadEntity(p + 1, end, &code);
      if (n != 0) {
        p += n + 1;
        AddUnits(code);
        lastWasSpace_ = false;
        continue;
      }
    }
    code = UTF8::DecodeNextChar(&p, end);
    if (code == 0) continue;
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
  return text_->GetLength() - start_;
}

}  // namespace

int64_t StyledText::ParseHtml(const char* utf8, size_t size, bool condenseWhite, const StyleTable* styles) {
  if (!utf8) return 0;
  HtmlReader reader(this, condenseWhite, styles);
  return reader.Read(utf8, size);
}

}  // namespace Calyxa::Orl
