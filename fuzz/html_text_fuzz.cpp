// libFuzzer target of the HTML reader and writer: the input is set as HTML text on a text field,
// whose HTML is read back into a second field; the two HTML texts must be equal (the writer's
// output reads back to itself). The same input is also read into a text view of the box test
// font, laid out (width, alignment and wrap from the input's first bytes) and asked every
// geometry question the script can ask.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/line_lookup.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

namespace {

std::string HtmlOf(Orl::EditTextChar* def, const std::string& html) {
  auto* field = new Orl::TextField(def, nullptr, nullptr, nullptr, 1);
  field->SetText(html.c_str(), true);
  std::string out = field->GetHtmlText().ToCStr();
  field->Release();
  return out;
}

// What the lines say, in numbers: two passes laid the text out alike when these are equal.
std::vector<double> LinesOf(Orl::TextView* view) {
  const Orl::LineBuffer& lines = view->GetLineBuffer();
  std::vector<double> out;
  out.reserve(5 * size_t(lines.GetLineCount()) + 2);
  for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
    const Orl::Line* l = lines.GetLine(i);
    out.insert(out.end(), {double(l->GetTextPosition()), double(l->GetTextLength()), double(l->GetX()),
                           double(l->GetY()), double(l->GetWidth())});
  }
  out.push_back(view->GetTextWidth());
  out.push_back(view->GetTextHeight());
  return out;
}

// Element styles that hide or end the line of what they hold, and link styles.
const Orl::StyleTable* Styles() {
  static Orl::StyleTable* table = [] {
    auto* t = new Orl::StyleTable;
    const char css[] = "x{display:none} y{display:block} z{text-align:right;color:#00FF00} a{color:#0000FF} "
                       "a:link{text-decoration:underline} .c{display:none;font-size:20} p{text-align:center}";
    Orl::ParseStyleSheet(t, css, sizeof css - 1);
    return t;
  }();
  return table;
}

void FormatAndQuery(const uint8_t* data, size_t size, const std::string& html) {
  if (size < 3) return;
  Orl::FontHandle* handle = Testing::MakeBoxFontHandle();
  auto* view = new Orl::TextView(nullptr, nullptr, nullptr);
  Orl::TextFormat format;
  format.InitByDefaultValues();
  format.SetFontHandle(handle);
  format.SetFontSizeTwips(uint16_t(200 + data[0] % 40 * 10));
  view->GetDocument()->SetDefaultTextFormat(format);
  Orl::ParagraphFormat paragraph;
  paragraph.InitByDefaultValues();
  paragraph.SetAlignment(Orl::ParagraphFormat::Align(data[1] & 3));
  view->GetDocument()->SetDefaultParagraphFormat(paragraph);
  view->SetMultiline(true);
  view->SetWordWrap((data[1] & 4) != 0);
  view->SetViewRect(Render::RectF{0, 0, float(100 + data[2] * 40), 4000});
  view->SetVerticalAlignment(Orl::TextView::VAlign((data[1] >> 4) & 3));
  view->AppendHtml(html.c_str(), ptrdiff_t(html.size()), (data[1] & 8) ? Styles() : nullptr);
  const uint32_t lines = view->GetNumLines();
  const int64_t length = view->GetTextLength();
  for (int64_t p = -1; p <= length + 1; ++p) {
    Render::RectF box;
    const bool has = view->GetCharBoundaries(p, &box);
    const int64_t line = view->GetLineIndexOfChar(p);
    if (has && (line < 0 || line >= int64_t(lines))) std::abort();
    if (view->GetExactCharBoundaries(p, &box) != (line >= 0)) std::abort();
    view->GetFirstCharInParagraph(p);
    view->GetParagraphLength(p);
  }
  // The layout's glyph walk and the queries' look-up must agree on each glyph's font and image,
  // or a character's box would not be where it is drawn.
  const Orl::LineBuffer& buffer = view->GetLineBuffer();
  Orl::LineLookup lookup;
  for (uint32_t l = 0; l < buffer.GetLineCount(); ++l) {
    const Orl::Line* line = buffer.GetLine(l);
    int64_t at = line->GetTextPosition();
    for (Orl::GlyphIterator it(line, nullptr); !it.IsFinished(); it.Next()) {
      const Orl::LineGlyph& g = it.GetGlyph();
      if (g.GetCharCount() == 0) continue;
      Orl::LineLookup::Found found;
      if (!lookup.GlyphOfPosition(buffer, l, at, &found) || found.Glyph != &g) std::abort();
      if ((found.FontSlot ? Orl::Line::SlotFont(*found.FontSlot) : nullptr) != it.GetFontHandle()) std::abort();
      if ((found.ImageSlot ? Orl::Line::SlotImage(*found.ImageSlot) : nullptr) != it.GetImage()) std::abort();
      at += g.GetCharCount();
    }
  }
  for (int64_t l = -1; l <= int64_t(lines); ++l) {
    Orl::TextView::LineMetrics m;
    view->GetLineMetrics(l, &m);
    const int64_t offset = view->GetLineOffset(l);
    const int64_t count = view->GetLineLength(l);
    if (offset >= 0 && (offset > length || count < 0)) std::abort();
  }
  // Points over the text and a little past it on each side: further out every point takes the
  // same path as the first ones past the text (no line, or no glyph on the line).
  const float viewWidth = float(100 + data[2] * 40);
  const float xEnd = std::min(12000.0f, std::max(viewWidth, view->GetTextWidth()) + 2 * 211);
  const float yEnd = std::min(4000.0f, view->GetTextHeight() + 2 * 173);
  for (float y = 0; y < yEnd; y += 173) {
    for (float x = 0; x < xEnd; x += 211) {
      const int64_t at = view->GetCharIndexAtPoint(x, y);
      if (at >= length + 1) std::abort();
    }
  }
  // Edits from the input's last bytes; the partial pass after each must give the full pass's lines.
  for (size_t k = 3; k + 2 < size && k < 3 + 3 * 8; k += 3) {
    const int64_t len = view->GetTextLength();
    Orl::TextView::EditArgs args;
    args.Position = len > 0 ? int64_t(data[size - k] % (len + 1)) : 0;
    args.End = len > 0 ? int64_t(data[size - k - 1] % (len + 1)) : 0;
    args.Char = char16_t(data[size - k - 2] % 3 == 0 ? '\n' : 'a' + data[size - k - 2] % 26);
    args.Text = u"xy z\nw";
    view->EditCommand(Orl::TextView::EditKind(data[size - k - 2] % 9), args);
    view->EnsureFormatted();
    const std::vector<double> partial = LinesOf(view);
    view->SetFormatNeeded();
    view->EnsureFormatted();
    // Compared bit for bit: a width that overflowed to NaN is the same NaN both times.
    const std::vector<double> whole = LinesOf(view);
    if (partial.size() != whole.size() ||
        std::memcmp(partial.data(), whole.data(), partial.size() * sizeof(double)) != 0) {
      std::abort();
    }
  }
  if (lines > 0) view->ScrollLineToBottom(lines - 1);
  view->SetVScroll(view->GetMaxVScroll());
  view->SetHScroll(view->GetMaxHScroll());
  if (view->GetBottomVScroll() < view->GetVScroll()) std::abort();
  view->Release();
  handle->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  Fuzz::ForgetCheckedTypes();
  auto* def = new Orl::EditTextChar;
  def->SetBuiltInDefaults();
  def->TextRect = Render::RectF{0, 0, 4000, 2000};
  // A single-line field takes no breaks from tags, so only a multiline one reads its own
  // paragraphs back.
  def->TextFlags |= Orl::EditTextChar::Multiline;
  const std::string input(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const std::string first = HtmlOf(def, input);
  const std::string second = HtmlOf(def, first);
  def->Release();
  if (first != second) std::abort();
  FormatAndQuery(data, size, input);
  return 0;
}
