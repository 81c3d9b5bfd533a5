#include "uikit/orl/text/html_writer.h"

#include "uikit/kernel/msg_format.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/paragraph_iterators.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

void Text(StringBuffer* b, const char* text) { b->AppendText(text); }

// MsgFormat parses the template, fills its {0} placeholder from the argument and writes the result
// on Finish; the three helpers differ only in the argument's type.
void IntAttribute(StringBuffer* b, const char* templ, int32_t value) {
  MsgFormat f{MsgSink(*b)};
  f.Parse(templ);
  f.AddIntArgument(value);
  f.Finish();
}

void UIntAttribute(StringBuffer* b, const char* templ, uint32_t value) {
  MsgFormat f{MsgSink(*b)};
  f.Parse(templ);
  f.AddUIntArgument(value);
  f.Finish();
}

void DoubleAttribute(StringBuffer* b, const char* templ, double value) {
  MsgFormat f{MsgSink(*b)};
  f.Parse(templ);
  f.AddDoubleArgument(value);
  f.Finish();
}

void AppendCodePoint(StringBuffer* b, uint32_t c) {
  char bytes[8];
  ptrdiff_t n = 0;
  // The encoded length comes back in n, so only the bytes actually written are appended.
  UTF8::EncodeChar(bytes, 8, &n, c);
  b->AppendText(bytes, n);
}

// Returns false for any character without a named entity, so the caller encodes it unchanged;
// U+00A0 is the one entity here outside ASCII.
bool AppendEscape(StringBuffer* b, uint32_t c) {
  switch (c) {
    case '"':
      Text(b, "&quot;");
      return true;
    case '&':
      Text(b, "&amp;");
      return true;
    case '\'':
      Text(b, "&apos;");
      return true;
    case '<':
      Text(b, "&lt;");
      return true;
    case '>':
      Text(b, "&gt;");
      return true;
    case 0xA0:
      Text(b, "&nbsp;");
      return true;
    default:
      return false;
  }
}

// UTF-16 units escaped, a surrogate pair as one code point and a lone surrogate as U+FFFD, so that
// the bytes are valid UTF-8. `skip` is the document's newline unit (0 for none).
void AppendUnits(StringBuffer* b, const char16_t* units, int64_t count, char16_t skip) {
  for (int64_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    // NUL units and the document's newline unit are dropped, because paragraphs are already
    // separated by their TEXTFORMAT elements: a "\n" in the test yields two elements and no
    // newline byte.
    if (c == 0 || (skip != 0 && c == skip)) continue;
    // The i + 1 < count check stops a high surrogate at the end of the run from reading past it;
    // such a unit falls to the U+FFFD branch instead.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i consumes the
      // low unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (!AppendEscape(b, c)) AppendCodePoint(b, c);
  }
}

// Attribute values come from movies and scripts: escaped, so a quote cannot end the value.
void AppendEscapedUtf8(StringBuffer* b, const String& text) {
  const char* p = text.ToCStr();
  const size_t n = text.GetSize();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so these ASCII bytes only stand
    // for themselves, and the spans between them are copied unchanged; unlike text, U+00A0 stays
    // as its raw bytes.
    if (c != '"' && c != '&' && c != '\'' && c != '<' && c != '>') continue;
    if (i > start) b->AppendText(p + start, ptrdiff_t(i - start));
    // The uint8_t cast keeps the char from sign-extending; the return value is ignored because
    // AppendEscape handles all five of these bytes.
    AppendEscape(b, uint8_t(c));
    start = i + 1;
  }
  // Copies the tail after the last escaped byte; an empty value appends nothing.
  if (n > start) b->AppendText(p + start, ptrdiff_t(n - start));
}

void AppendQuotedAttribute(StringBuffer* b, const char* open, const String& value) {
  Text(b, open);
  AppendEscapedUtf8(b, value);
  Text(b, "\"");
}

// kAlignWords is indexed with align & 3, so any alignment value picks one of the four words;
// kImageAlignWords follows ImageDesc's Align values 0 to 2.
const char* const kAlignWords[4] = {"LEFT", "RIGHT", "JUSTIFY", "CENTER"};
const char* const kImageAlignWords[3] = {"baseline", "right", "left"};

void WriteImage(StringBuffer* b, const TextFormat& format, const ImageDesc& image) {
  const bool link = format.HasUrl();
  // With a URL the image gets its own A element, closed right after the IMG tag.
  if (link) AppendQuotedAttribute(b, "<A HREF=\"", format.GetUrl()), Text(b, ">");
  AppendQuotedAttribute(b, "<IMG SRC=\"", image.Source);
  // Sizes are twips converted to pixels at 20 per pixel and truncated: Width 200 gives 10, HSpace
  // 40 gives 2. Zero or negative sizes and zero spacing are left out.
  if (image.Width > 0) IntAttribute(b, " WIDTH=\"{0}\"", int32_t(image.Width * 0.05f));
  if (image.Height > 0) IntAttribute(b, " HEIGHT=\"{0}\"", int32_t(image.Height * 0.05f));
  if (image.VSpace != 0) IntAttribute(b, " VSPACE=\"{0}\"", image.VSpace / 20);
  if (image.HSpace != 0) IntAttribute(b, " HSPACE=\"{0}\"", image.HSpace / 20);
  if (!image.Id.IsEmpty()) AppendQuotedAttribute(b, " ID=\"", image.Id);
  Text(b, " ALIGN=\"");
  // An alignment of 3 or more leaves the value empty: ALIGN="".
  if (image.Alignment < 3) Text(b, kImageAlignWords[image.Alignment]);
  Text(b, "\">");
  if (link) Text(b, "</A>");
}

void WriteFontTag(StringBuffer* b, const TextFormat& t) {
  Text(b, "<FONT");
  if (t.IsPresent(TextFormat::Present_FontName)) AppendQuotedAttribute(b, " FACE=\"", t.GetFontName());
  // Example: 240 twips times 0.05 gives SIZE="12".
  if (t.IsPresent(TextFormat::Present_FontSize)) IntAttribute(b, " SIZE=\"{0}\"", int32_t(float(t.GetFontSizeTwips()) * 0.05f));
  // Only the RGB bits are written, as six hex digits: 0xFF112233 gives #112233. The alpha below is
  // the top byte in two digits, so 0x80 gives #80.
  if (t.IsPresent(TextFormat::Present_Color)) UIntAttribute(b, " COLOR=\"#{0:X:.6}\"", t.GetColor() & 0xFFFFFF);
  if (t.IsPresent(TextFormat::Present_LetterSpacing)) {
    // Letter spacing is in twips as well: 30 gives 1.5, written as "1.500000".
    DoubleAttribute(b, " LETTERSPACING=\"{0}\"", double(t.GetLetterSpacing() * 0.05f));
  }
  if (t.IsPresent(TextFormat::Present_Alpha)) UIntAttribute(b, " ALPHA=\"#{0:X:.2}\"", t.GetColor() >> 24);
  // KERNING is written whether or not it was set, so every FONT tag carries it.
  Text(b, t.IsKerning() ? " KERNING=\"1\"" : " KERNING=\"0\"");
  Text(b, ">");
}

void WriteParagraph(StringBuffer* b, const Paragraph& paragraph, char16_t newline) {
  Text(b, "<TEXTFORMAT");
  const ParagraphFormat* pf = paragraph.GetFormat();
  bool bullet = false;
  uint32_t align = 0;
  if (pf) {
    if (pf->IsPresent(ParagraphFormat::Present_Indent)) IntAttribute(b, " INDENT=\"{0}\"", pf->GetIndent());
    if (pf->IsPresent(ParagraphFormat::Present_BlockIndent)) UIntAttribute(b, " BLOCKINDENT=\"{0}\"", pf->GetBlockIndent());
    if (pf->IsPresent(ParagraphFormat::Present_LeftMargin)) UIntAttribute(b, " LEFTMARGIN=\"{0}\"", pf->GetLeftMargin());
    if (pf->IsPresent(ParagraphFormat::Present_RightMargin)) UIntAttribute(b, " RIGHTMARGIN=\"{0}\"", pf->GetRightMargin());
    if (pf->IsPresent(ParagraphFormat::Present_Leading)) IntAttribute(b, " LEADING=\"{0}\"", pf->GetLeading());
    if (pf->IsPresent(ParagraphFormat::Present_TabStops)) {
      uint32_t count = 0;
      const uint32_t* stops = pf->GetTabStops(&count);
      Text(b, " TABSTOPS=\"");
      for (uint32_t j = 0; j < count; ++j) {
        if (j != 0) Text(b, ",");
        UIntAttribute(b, "{0}", stops[j]);
      }
      Text(b, "\"");
    }
    // A bullet needs both the present bit and the value; it turns P into LI.
    bullet = pf->IsPresent(ParagraphFormat::Present_Bullet) && pf->IsBullet();
    // Alignment is read even without its present bit, so a flags word holding only the centre bits
    // still writes CENTER.
    align = pf->GetAlignment();
  }
  // The same name closes the block further down, so the opening and closing tags always match.
  const char* block = bullet ? "LI" : "P";
  Text(b, "><");
  Text(b, block);
  Text(b, " ALIGN=\"");
  Text(b, kAlignWords[align & 3]);
  Text(b, "\">");

  bool fontOpen = false;
  const TextFormat* previous = nullptr;
  for (RunIterator it(paragraph); !it.IsFinished(); it.Next()) {
    const RunIterator::Piece& piece = it.GetPiece();
    const TextFormat* t = piece.Format;
    // An image run writes only its IMG; its text units never reach the output, and fontOpen and
    // previous are left as they were, so the image sits inside whichever FONT is open.
    if (t && t->GetImageDesc()) {
      WriteImage(b, *t, *t->GetImageDesc());
      continue;
    }
    if (t) {
      // An open FONT is kept when the previous run's font tag matches, so a run that differs only
      // in bold shares the FONT and just adds B.
      const bool keep = fontOpen && (!previous || previous->IsSameFontTag(*t));
      if (!keep) {
        if (fontOpen) Text(b, "</FONT>");
        WriteFontTag(b, *t);
        fontOpen = true;
      }
      if (t->HasUrl()) AppendQuotedAttribute(b, "<A HREF=\"", t->GetUrl()), Text(b, ">");
      if (t->IsBold()) Text(b, "<B>");
      if (t->IsItalic()) Text(b, "<I>");
      if (t->IsUnderline()) Text(b, "<U>");
      previous = t;
    }
    // A run without a format is written as bare text inside whatever FONT is still open.
    AppendUnits(b, piece.Text, piece.Length, newline);
    if (t) {
      if (t->IsUnderline()) Text(b, "</U>");
      if (t->IsItalic()) Text(b, "</I>");
      if (t->IsBold()) Text(b, "</B>");
      if (t->HasUrl()) Text(b, "</A>");
    }
  }
  if (fontOpen) Text(b, "</FONT>");
  Text(b, "</");
  Text(b, block);
  Text(b, "></TEXTFORMAT>");
}

}  // namespace

StringBuffer* WriteHtml(const StyledText& text, StringBuffer* buffer) {
  const size_t count = text.GetParagraphCount();
  for (size_t i = 0; i < count; ++i) {
    const Paragraph& paragraph = *text.GetParagraph(i);
    // A trailing empty paragraph is skipped, so text holding only an empty paragraph writes
    // nothing at all.
    if (i + 1 == count && paragraph.IsEmpty()) break;
    WriteParagraph(buffer, paragraph, text.GetNewlineUnit());
  }
  return buffer;
}

String GetHtml(const StyledText& text) {
  // A fresh buffer, so the String holds only this text's markup.
  StringBuffer buffer;
  WriteHtml(text, &buffer);
  return String(buffer);
}

}  // namespace Calyxa::Orl
