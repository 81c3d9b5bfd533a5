/*
 * Collects the characters of static texts into one position space and answers the text snapshot's
 * queries over it. AddStaticText turns each line's glyphs into code points through their fonts and
 * appends them to text_, with a line-break marker before each line that starts a new row. It also
 * records the text with the number of positions it added, so a text's first position is the sum of
 * the counts before it. Text, search and selection queries walk text_ and skip markers, or map a
 * global range onto each text's own highlight ranges. Run information and hit tests read each
 * text's line buffer and matrix.
 */
#include "uikit/orl/text/text_snapshot.h"

#include "uikit/orl/character_def.h"
#include "uikit/orl/display/display_list.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/static_text_character.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Calyxa::Orl {

namespace {

// Marker stored in text_ at row starts; every scan skips it when counting positions.
constexpr uint32_t kLineBreak = '\n';

// A missing handle or resource gives null, and callers skip glyphs without a font.
Font* FontOfHandle(const FontHandle* handle) {
  FontResource* resource = handle ? handle->GetResource() : nullptr;
  return resource ? resource->GetFont() : nullptr;
}

// Only ASCII letters are folded: 'b' (98) becomes 'B' (66); every other code point is compared as
// it is.
uint32_t FoldAscii(uint32_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// The glyph's size in points: twelve bits, in sixteenths with the flag.
float GlyphPoints(const LineGlyph& g) {
  // Low twelve bits: a raw 160 gives 10 points with the sixteenths flag and 160 without it.
  const float size = float(g.SizeAndCount & 0x0FFF);
  return (g.Flags & LineGlyph::Flag_SizeInSixteenths) ? size / 16 : size;
}

}  // namespace

TextSnapshotData::~TextSnapshotData() {
  // Each entry holds the reference that AddStaticText took.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) it->Text->Release();
}

void TextSnapshotData::AddStaticText(StaticTextCharacter* text) {
  if (!text) return;
  const LineBuffer& lines = text->GetLineBuffer();
  uint64_t count = 0;
  bool fontSeen = false;
  int32_t firstX = 0;
  for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
    const Line* line = lines.GetLine(i);
    // Until a line with a font glyph is seen, every line's x replaces firstX, so a fontless line
    // cannot anchor rows. Example: runs at x 0 "ab", x 500 "cd", x 0 "e" give "abcd\ne".
    if (!fontSeen) {
      firstX = line->GetX();
    } else if (line->GetX() == firstX) {
      text_.push_back(kLineBreak);
    }
    bool lineHasFont = false;
    for (GlyphIterator it(line, nullptr); !it.IsFinished(); it.Next()) {
      const Font* font = FontOfHandle(it.GetFontHandle());
      if (!font) continue;
      lineHasFont = true;
      const LineGlyph& g = it.GetGlyph();
      // Index 0xFFFF is passed as uint32_t(-1); a code of -1 adds no character and no position.
      const int32_t code = font->GetCharCode(g.Index == 0xFFFF ? uint32_t(-1) : g.Index);
      if (code == -1) continue;
      text_.push_back(uint32_t(code));
      ++count;
    }
    fontSeen = fontSeen || lineHasFont;
  }
  // Balanced by the destructor's Release; a text that added no characters is still kept as an
  // entry with count 0.
  text->AddRef();
  entries_.push_back(Entry{text, count});
}

void TextSnapshotData::AddStaticTexts(const DisplayList& children) {
  for (size_t i = 0; i < children.GetCount(); ++i) {
    DisplayObject* child = children.GetDisplayObject(i);
    if (!child || child->GetType() != DisplayObject::Type_StaticText) continue;
    const CharacterDef* def = child->GetCharacterDef();
    // A child needs both the static-text display type and a 0x82xx definition; a child without a
    // definition is skipped.
    if (!def || (def->GetResourceTypeCode() >> 8) != 0x82) continue;
    AddStaticText(static_cast<StaticTextCharacter*>(child));
  }
}

uint64_t TextSnapshotData::GetCharCount() const {
  uint64_t n = 0;
  for (const Entry& e : entries_) n += e.Count;
  return n;
}

int64_t TextSnapshotData::Clamp(int64_t position) const {
  const int64_t count = int64_t(GetCharCount());
  // With 6 characters: -3 gives 0, 100 gives 6, INT64_MIN gives 0; afterwards end - begin cannot
  // overflow.
  return position < 0 ? 0 : position > count ? count : position;
}

String TextSnapshotData::GetText(int64_t begin, int64_t end, bool lineBreaks) const {
  String out;
  begin = Clamp(begin), end = Clamp(end);
  size_t i = 0;
  int64_t position = 0;
  // Stops at the first element after position reaches begin, which can be a marker: with
  // lineBreaks, [2, 5) of "ab\ncdef" starts with the break.
  for (; i < text_.size() && position < begin; ++i) {
    if (text_[i] != kLineBreak) ++position;
  }
  // Line breaks take no position: a range of the whole text holds all of it, breaks or not.
  for (; i < text_.size() && position < end; ++i) {
    if (text_[i] == kLineBreak) {
      if (lineBreaks) out.AppendChar(kLineBreak);
      continue;
    }
    out.AppendChar(text_[i]);
    ++position;
  }
  return out;
}

// begin is not clamped; a negative begin acts as 0 because every position then passes the test.
int64_t TextSnapshotData::FindText(int64_t begin, const String& pattern, bool caseSensitive) const {
  const size_t length = pattern.GetLength();
  if (length == 0) return -1;
  std::vector<uint32_t> wanted(length);
  for (size_t k = 0; k < length; ++k) wanted[k] = caseSensitive ? pattern.GetCharAt(k) : FoldAscii(pattern.GetCharAt(k));
  auto same = [caseSensitive](uint32_t c, uint32_t w) { return (caseSensitive ? c : FoldAscii(c)) == w; };
  int64_t position = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == kLineBreak) continue;
    if (position >= begin && same(text_[i], wanted[0])) {
      size_t j = i + 1, k = 1;
      for (; k < length; ++j, ++k) {
        while (j < text_.size() && text_[j] == kLineBreak) ++j;
        // Running out of text mid-pattern ends the search, since any later start has even fewer
        // characters left.
        if (j >= text_.size()) return -1;
        if (!same(text_[j], wanted[k])) break;
      }
      // Example: "bc" in "ab\ncdef" matches 'b' at position 1, passes over the marker to 'c', and
      // returns 1.
      if (k == length) return position;
    }
    ++position;
  }
  return -1;
}

bool TextSnapshotData::Overlaps(int64_t begin, int64_t end, int64_t offset, uint64_t count) {
  // True when the entry's start lies strictly inside the range, or begin lies in [offset, offset +
  // count). A count-0 entry meets a range only through the first clause.
  return (begin < offset && offset < end) || (offset <= begin && begin < offset + int64_t(count));
}

bool TextSnapshotData::IsSelected(int64_t begin, int64_t end) const {
  begin = Clamp(begin), end = Clamp(end);
  int64_t offset = 0;
  for (const Entry& e : entries_) {
    const Highlighter* h = e.Text->PeekHighlighter();
    if (h && Overlaps(begin, end, offset, e.Count)) {
      // Range in the entry's own positions. Example: texts of 5 with [3, 7) selected;
      // IsSelected(6, 7) gives b = 1, en = 2 in the second text, which its range start 0 length 2
      // holds.
      const int64_t b = begin - offset, en = end - offset;
      for (size_t r = 0; r < h->GetCount(); ++r) {
        const int64_t p = int64_t(h->GetDesc(r).Start), n = int64_t(h->GetDesc(r).Length);
        if ((p <= b && b < p + n) || (b <= p && p < en)) return true;
      }
    }
    offset += int64_t(e.Count);
  }
  return false;
}

// Ranges are read in the order each highlighter holds them, and the cursor i only moves forward,
// so a range starting behind it yields only its part after the cursor. Markers between ranges are
// never copied.
String TextSnapshotData::GetSelectedText(bool lineBreaks) const {
  String out;
  size_t i = 0;
  int64_t position = 0;
  int64_t offset = 0;
  for (const Entry& e : entries_) {
    if (const Highlighter* h = e.Text->PeekHighlighter()) {
      for (size_t r = 0; r < h->GetCount(); ++r) {
        const int64_t start = offset + int64_t(h->GetDesc(r).Start);
        const int64_t stop = start + int64_t(h->GetDesc(r).Length);
        for (; i < text_.size() && position < start; ++i) {
          if (text_[i] != kLineBreak) ++position;
        }
        for (; i < text_.size() && position < stop; ++i) {
          if (text_[i] == kLineBreak) {
            if (lineBreaks) out.AppendChar(kLineBreak);
            continue;
          }
          out.AppendChar(text_[i]);
          ++position;
        }
      }
    }
    offset += int64_t(e.Count);
  }
  return out;
}

void TextSnapshotData::SetSelected(int64_t begin, int64_t end, bool select) {
  begin = Clamp(begin), end = Clamp(end);
  // Caps the total highlighted across entries. Example over two texts of 5, [3, 7): the first gets
  // start 3 length min(4, 2) = 2, the second start max(-2, 0) = 0 length min(2, 5) = 2.
  int64_t remaining = end - begin;
  int64_t offset = 0;
  for (const Entry& e : entries_) {
    const int64_t count = int64_t(e.Count);
    if (remaining > 0 && Overlaps(begin, end, offset, e.Count)) {
      const int64_t start = std::max<int64_t>(begin - offset, 0);
      const int64_t length = std::min(remaining, count - start);
      // A highlighter is asked for only when there is something to add or remove.
      Highlighter* h = length > 0 ? e.Text->GetHighlighter() : nullptr;
      if (h) {
        if (select) {
          HighlightDesc desc;
          desc.Flags = HighlightDesc::Flag_Background;
          desc.BackgroundColor = selectColor_;
          h->AddRange(uint64_t(start), uint64_t(length), desc);
        } else {
          h->RemoveRange(uint64_t(start), uint64_t(length));
        }
        // Each changed text lays out again so the highlight change is shown.
        e.Text->Relayout();
        remaining -= length;
      }
    }
    offset += count;
  }
}

void TextSnapshotData::SetSelectColor(uint32_t argb) {
  // Stored for later SetSelected calls; existing highlighters take it too, and texts without one
  // get none.
  selectColor_ = argb;
  for (const Entry& e : entries_) {
    if (Highlighter* h = e.Text->PeekHighlighter()) h->SetBackgroundColor(argb);
  }
}

void TextSnapshotData::GetTextRunInfo(int64_t begin, int64_t end, TextRunSink* sink) const {
  if (!sink) return;
  // i counts every glyph the line iterator yields, over all entries.
  int64_t i = 0;
  for (const Entry& e : entries_) {
    const LineBuffer& lines = e.Text->GetLineBuffer();
    const Render::Matrix2x4 placement = e.Text->GetMatrix();
    // Only the rotation of the text's matrix is kept for records; scale and skew are dropped.
    const float angle = std::atan2(placement.M[1][0], placement.M[0][0]);
    const float c = std::cos(angle), s = std::sin(angle);
    int32_t penX = 0;
    for (uint32_t l = 0; l < lines.GetLineCount(); ++l) {
      const Line* line = lines.GetLine(l);
      // The pen starts at 0 for each text and carries its advances over lines; a line moves it
      // back only to a smaller x. Example with 100-twip advances: "ab" at 0 and 100, then the next
      // line at x 0 gives "cd" at 0 and 100; a text at x 50 still starts at 0.
      penX = std::min(penX, line->GetX());
      const int64_t baseline = int64_t(line->GetY()) + line->GetRawLeading();
      GlyphIterator it(line, nullptr);
      // The font and colour at the line's start serve its glyphs.
      Font* font = it.IsFinished() ? nullptr : FontOfHandle(it.GetFontHandle());
      const char* fontName = font && it.GetFontHandle() ? it.GetFontHandle()->GetName() : nullptr;
      const uint32_t color = it.IsFinished() ? 0 : it.GetColor();
      uint64_t reported = 0;
      for (; !it.IsFinished(); it.Next()) {
        const LineGlyph& g = it.GetGlyph();
        if (i >= begin && i < end) {
          TextRunRecord r;
          r.IndexInRun = reported++;
          r.Height = GlyphPoints(g);
          r.Matrix.M[0][0] = c, r.Matrix.M[0][1] = -s, r.Matrix.M[0][2] = 0;
          r.Matrix.M[1][0] = s, r.Matrix.M[1][1] = c, r.Matrix.M[1][2] = 0;
          r.Matrix.M[0][3] = placement.M[0][3] + float(penX);
          r.Matrix.M[1][3] = placement.M[1][3] + float(baseline);
          if (font) r.Matrix.EncloseTransform(&r.Corners, font->GetGlyphBounds(g.Index == 0xFFFF ? uint32_t(-1) : g.Index));
          // Asked per glyph, so each glyph walks every entry and highlight range.
          r.Selected = IsSelected(i, i + 1);
          r.GlyphFont = font;
          r.FontName = fontName;
          r.Color = color;
          sink->AddRun(r);
        }
        penX += g.GetAdvance();
        ++i;
      }
    }
  }
}

// The first text whose view rectangle holds the point, in that text's space, wins at once;
// otherwise the nearest text closer than limit wins, with the point moved onto its rectangle.
int64_t TextSnapshotData::HitTestTextNearPos(float x, float y, float limit) const {
  // A limit that is no number finds nothing near.
  if (!(limit == limit)) limit = 0;
  const Entry* chosen = nullptr;
  int64_t chosenOffset = 0;
  float point[2] = {0, 0};
  float best = FLT_MAX;
  int64_t offset = 0;
  for (const Entry& e : entries_) {
    float local[2];
    e.Text->GetMatrix().TransformByInverse(local, x, y);
    const Render::RectF& r = e.Text->GetLineBuffer().GetViewRect();
    if (local[0] >= r.x1 && local[0] <= r.x2 && local[1] >= r.y1 && local[1] <= r.y2) {
      chosen = &e, chosenOffset = offset;
      point[0] = local[0], point[1] = local[1];
      break;
    }
    const float nx = std::clamp(local[0], r.x1, r.x2), ny = std::clamp(local[1], r.y1, r.y2);
    const float d = std::hypot(local[0] - nx, local[1] - ny);
    if (d < limit && d < best) {
      best = d;
      chosen = &e, chosenOffset = offset;
      point[0] = nx, point[1] = ny;
    }
    offset += int64_t(e.Count);
  }
  if (!chosen) return -1;
  const LineBuffer& lines = chosen->Text->GetLineBuffer();
  const Render::RectF& r = lines.GetViewRect();
  // Measured from the rectangle's top-left before the line lookup and the line-x comparison.
  const float px = point[0] - r.x1, py = point[1] - r.y1;
  const LinePosition found = lines.FindLineByY(py);
  const Line* line = found.Buffer ? lines.GetLine(found.Index) : nullptr;
  if (!line) return -1;
  const float lineX = float(line->GetX());
  // A point beside the line's glyphs gives -1 even inside the rectangle.
  if (px < lineX || px > lineX + float(line->GetWidth())) return -1;
  const float distance = px - lineX;
  int64_t advance = 0, characters = 0;
  const LineGlyph* glyphs = line->GetGlyphs();
  for (uint32_t g = 0; g < line->GetGlyphCount(); ++g) {
    advance += glyphs[g].GetAdvance();
    // Counts the characters of glyphs whose right edge is at or before the point. Example with
    // advances 100: distance 150 passes glyph 0 (100) and stops at glyph 1 (200), giving 1.
    if (float(advance) > distance) break;
    characters += glyphs[g].GetCharCount();
  }
  return chosenOffset + line->GetTextPosition() + characters;
}

}  // namespace Calyxa::Orl
