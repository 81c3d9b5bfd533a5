/*
 * Turns outlines drawn as moves, lines and quadratic curves into one compact font block. Points
 * are clamped and collected per contour, and a contour is normalised when the next one starts or
 * the glyph ends. EndGlyph then encodes the glyph as bounds, a contour count and, per contour, a
 * start point followed by packed edge records. StartFont writes the name and an 18-byte header,
 * which each EndGlyph keeps current. EndFont must come last, after every glyph, code, advance and
 * pair, because it writes the glyph table and the sorted kerning pairs from what was gathered.
 * With deduplication, hashes confirmed by byte comparison let a whole glyph, or a contour's edges,
 * point back to an earlier copy.
 */
#include "uikit/orl/text/font_compactor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

namespace {

bool Within(int32_t v, int32_t lo, int32_t hiExclusive) { return v >= lo && v < hiExclusive; }

// Start points and bounds are SI15: a coordinate beyond it is clamped, never wrapped. Within it
// every difference fits the widest edge record too.
constexpr int32_t kMinCoord = -16384, kMaxCoord = 16383;
int32_t Clamp15(int32_t v) { return std::clamp(v, kMinCoord, kMaxCoord); }

// The glyph data's contour count is UI15.
constexpr size_t kMaxContours = 0x7FFF;
// The header's metrics, advances and kerning adjustments are S16.
int16_t Clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }
// The kerning section counts its pairs in UI30.
constexpr size_t kMaxPairs = (size_t(1) << 30) - 1;
// A contour reference is UI30 of position x 2 + 1.
constexpr uint32_t kMaxReferencePosition = (uint32_t(1) << 29) - 1;

// Edge record: the 4-bit type, then the operands least significant bit first.
void PutEdge(std::vector<uint8_t>* out, unsigned type, const int32_t* values, unsigned count, unsigned bits) {
  // Two 64-bit words give 128 bits. The widest record, a curve with four 19-bit operands, needs 4
  // + 76 = 80.
  uint64_t word[2] = {type, 0};
  unsigned pos = 4;
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t v = uint64_t(uint32_t(values[i])) & mask;
    word[pos >> 6] |= v << (pos & 63);
    // An operand that crosses into the next word puts its high bits there. The shift is never 64,
    // since this runs only when the operand starts inside a word.
    if ((pos & 63) + bits > 64) word[(pos >> 6) + 1] |= v >> (64 - (pos & 63));
    pos += bits;
  }
  // Whole bytes are written, little-endian: a 12-bit horizontal line takes 4 + 12 = 16 bits, which
  // is two bytes.
  const unsigned bytes = (pos + 7) / 8;
  for (unsigned i = 0; i < bytes; ++i) out->push_back(uint8_t(word[i >> 3] >> ((i & 7) * 8)));
}

void PutLine(std::vector<uint8_t>* out, int32_t dx, int32_t dy) {
  // Axis-aligned lines carry one operand. Types 0 and 1 are horizontal and 2 and 3 vertical, each
  // using the odd type's 20 bits when 12 bits cannot hold the value.
  if (dx == 0 || dy == 0) {
    const int32_t d = dx == 0 ? dy : dx;
    const unsigned base = dx == 0 ? 2 : 0;
    if (Within(d, -2048, 2048)) {
      PutEdge(out, base, &d, 1, 12);
    } else {
      PutEdge(out, base + 1, &d, 1, 20);
    }
    return;
  }
  const int32_t v[2] = {dx, dy};
  // Diagonal lines use types 4 to 7, with 6, 10, 14 or 18 bits per operand: the first width whose
  // signed range holds both values. Differences between clamped coordinates stay within 18 bits.
  if (Within(dx, -32, 32) && Within(dy, -32, 32)) {
    PutEdge(out, 4, v, 2, 6);
  } else if (Within(dx, -512, 512) && Within(dy, -512, 512)) {
    PutEdge(out, 5, v, 2, 10);
  } else if (Within(dx, -8192, 8192) && Within(dy, -8192, 8192)) {
    PutEdge(out, 6, v, 2, 14);
  } else {
    PutEdge(out, 7, v, 2, 18);
  }
}

void PutCurve(std::vector<uint8_t>* out, int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
  const int32_t v[4] = {cdx, cdy, adx, ady};
  const int32_t lo = std::min({cdx, cdy, adx, ady}), hi = std::max({cdx, cdy, adx, ady});
  unsigned k = 0;
  while (k < 7 && !(lo >= -(int32_t(1) << (4 + 2 * k)) && hi < (int32_t(1) << (4 + 2 * k)))) ++k;
  PutEdge(out, 8 + k, v, 4, 5 + 2 * k);
}

}  // namespace

void FontCompactor::WriteSI15(std::vector<uint8_t>* out, int32_t v) {
  // Values in -64..63 take one byte, shifted left with the low bit clear. Other values set the low
  // bit, keep their low seven bits in the first byte and the arithmetically shifted rest in the
  // second. So 100 becomes 0xC9 0x00 and -65 becomes 0x7F 0xFF.
  if (v >= -64 && v <= 63) {
    out->push_back(uint8_t(v * 2));
  } else {
    out->push_back(uint8_t(v * 2 + 1));
    out->push_back(uint8_t(v >> 7));
  }
}

void FontCompactor::WriteUI15(std::vector<uint8_t>* out, uint32_t v) {
  // The same scheme unsigned: one byte below 128, otherwise two, which caps the value at 32767.
  if (v < 128) {
    out->push_back(uint8_t(v * 2));
  } else {
    out->push_back(uint8_t(v * 2 + 1));
    out->push_back(uint8_t(v >> 7));
  }
}

void FontCompactor::WriteUI30(std::vector<uint8_t>* out, uint32_t v) {
  // The low two bits count the bytes that follow, and the first byte carries the value's low six
  // bits. For 100, the code is 1 and the bytes are 0x91 0x01. The value must be below 2^30.
  const unsigned code = v < 64 ? 0 : v < 16384 ? 1 : v < 4194304 ? 2 : 3;
  out->push_back(uint8_t((v << 2) | code));
  for (unsigned i = 0; i < code; ++i) out->push_back(uint8_t(v >> (6 + 8 * i)));
}

// Overwrites two little-endian bytes that already exist in the buffer, so at + 1 must be in range.
void FontCompactor::Put16(uint32_t at, uint32_t v) {
  (*out_)[at] = uint8_t(v);
  (*out_)[at + 1] = uint8_t(v >> 8);
}

void FontCompactor::Put32(uint32_t at, uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

// A multiply-by-33 and xor hash. Equal hashes only select candidates; each match is confirmed by a
// byte comparison.
uint32_t FontCompactor::HashBytes(const uint8_t* data, size_t size) {
  uint32_t h = 0;
  for (size_t i = 0; i < size; ++i) h = (h * 33) ^ data[i];
  return h;
}

// Both ranges lie in the output buffer, since a contour run stores the absolute offset of its edge
// data.
bool FontCompactor::SameBytes(const Run& a, uint32_t position, uint32_t length) const {
  return a.Length == length && std::memcmp(out_->data() + a.Position, out_->data() + position, length) == 0;
}

void FontCompactor::StartFont(const char* name, uint32_t flags, uint32_t nominalSize, int32_t ascent, int32_t descent,
                              int32_t leading) {
  // Table and reference positions are taken relative to start_, so the block works wherever it
  // lands in the buffer.
  start_ = uint32_t(out_->size());
  if (name) out_->insert(out_->end(), name, name + std::strlen(name));
  out_->push_back(0);
  header_ = uint32_t(out_->size());
  // The 18 bytes hold flags, nominal size, ascent, descent and leading at offsets 0 to 8, the
  // glyph count at 10 and the data total at 14. They are zeroed here and filled below and by each
  // EndGlyph.
  out_->resize(out_->size() + 18, 0);
  Put16(header_, flags & 0xFFFF);
  Put16(header_ + 2, std::min<uint32_t>(nominalSize, 0xFFFF));
  SetFontMetrics(ascent, descent, leading);
  // All per-font state starts empty, so deduplication never matches across fonts.
  codes_.clear();
  glyphs_.clear();
  pairs_.clear();
  contourRuns_.clear();
  glyphRuns_.clear();
  inlineStore_.clear();
  dataTotal_ = 0;
  ClearGlyph();
}

// Writes straight into the header, so it may be called any time after StartFont.
void FontCompactor::SetFontMetrics(int32_t ascent, int32_t descent, int32_t leading) {
  Put16(header_ + 4, uint16_t(Clamp16(ascent)));
  Put16(header_ + 6, uint16_t(Clamp16(descent)));
  Put16(header_ + 8, uint16_t(Clamp16(leading)));
}

void FontCompactor::ClearGlyph() {
  points_.clear();
  contours_.clear();
  contourOpen_ = false;
}

void FontCompactor::MoveTo(int32_t x, int32_t y) {
  CloseContour();
  // Contours past what the count can say are dropped, with their edges.
  if (contours_.size() >= kMaxContours) return;
  // A contour is a run of points_ starting at First, with the start point counted as its first
  // point.
  contours_.push_back({uint32_t(points_.size()), 1});
  points_.push_back({Clamp15(x), Clamp15(y), false});
  contourOpen_ = true;
}

void FontCompactor::LineTo(int32_t x, int32_t y) {
  // A line drawn with no open contour starts one at the line's end point.
  if (!contourOpen_) return MoveTo(x, y);
  x = Clamp15(x);
  y = Clamp15(y);
  const Point& last = points_.back();
  // Segments of zero length, including those made so by clamping, add no point.
  if (last.X == x && last.Y == y) return;
  points_.push_back({x, y, false});
  ++contours_.back().Count;
}

void FontCompactor::QuadTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  // With no open contour, the curve starts one at its control point. If MoveTo dropped that
  // contour for being past the limit, the curve is dropped as well.
  if (!contourOpen_) MoveTo(cx, cy);
  if (!contourOpen_) return;
  cx = Clamp15(cx);
  cy = Clamp15(cy);
  ax = Clamp15(ax);
  ay = Clamp15(ay);
  const Point& last = points_.back();
  // The cross product of anchor-to-control and start-to-anchor is computed in 64 bits. At
  // magnitude 5 or less the curve is stored as a line: from (0, 0) through (2, 1) to (5, 0) it is
  // -5.
  const int64_t cross = int64_t(cx - ax) * (ay - last.Y) - int64_t(cy - ay) * (ax - last.X);
  if (cross >= -5 && cross <= 5) return LineTo(ax, ay);
  // Both points carry the Curve flag, and WriteEdges reads them as a pair.
  points_.push_back({cx, cy, true});
  points_.push_back({ax, ay, true});
  contours_.back().Count += 2;
}

void FontCompactor::CloseContour() {
  if (!contourOpen_) return;
  contourOpen_ = false;
  Contour& c = contours_.back();
  const Point first = points_[c.First];
  const Point last = points_.back();
  // A line back onto the start is implied by closing, so the repeated start is removed. A curve
  // that ends on the start is kept, because its control point still shapes the edge.
  if (c.Count > 1 && !last.Curve && last.X == first.X && last.Y == first.Y) {
    points_.pop_back();
    --c.Count;
  }
  // Two points or fewer enclose nothing, so a lone point or line is removed along with its points.
  if (c.Count <= 2) {
    points_.resize(c.First);
    contours_.pop_back();
    return;
  }
  // The start becomes the lowest on-curve point (smallest y, then smallest x).
  uint32_t best = c.First;
  for (uint32_t i = c.First; i < c.First + c.Count; ++i) {
    const Point& p = points_[i];
    // Curve-flagged points, anchors included, are skipped, so the new start is always a MoveTo or
    // LineTo point. If none is lower than the first point, nothing moves.
    if (p.Curve) continue;
    const Point& b = points_[best];
    if (p.Y < b.Y || (p.Y == b.Y && p.X < b.X)) best = i;
  }
  if (best == c.First) return;
  std::vector<Point> rotated;
  rotated.reserve(c.Count);
  // Drawn from (100, 100) to (0, 100), (0, 0) and (100, 0), then curving through (150, 50) back to
  // (100, 100), the walk starts at (0, 0). It skips the old start after the curve's anchor,
  // leaving five points.
  for (uint32_t k = 0; k < c.Count; ++k) {
    const Point& p = points_[c.First + (best - c.First + k) % c.Count];
    // A curve's control point always follows its start, so only an on-curve point is dropped,
    // also the one that repeats the anchor of a curve closing the contour.
    if (!rotated.empty() && !p.Curve && rotated.back().X == p.X && rotated.back().Y == p.Y) continue;
    rotated.push_back(p);
  }
  // The rotated list is never longer than the original, and this contour's points are the last in
  // points_, so they are overwritten in place and the tail is trimmed.
  std::copy(rotated.begin(), rotated.end(), points_.begin() + c.First);
  points_.resize(c.First + rotated.size());
  c.Count = uint32_t(rotated.size());
}

void FontCompactor::WriteEdges(std::vector<uint8_t>* out, const Contour& c) const {
  // Each point after the first gives one edge, with a control point taking its anchor along. The
  // edge from the last point back to the start is not written.
  for (uint32_t i = c.First + 1; i < c.First + c.Count; ++i) {
    const Point& prev = points_[i - 1];
    const Point& p = points_[i];
    // A Curve point with no point after it is written as a line.
    if (p.Curve && i + 1 < c.First + c.Count) {
      const Point& a = points_[i + 1];
      PutCurve(out, p.X - prev.X, p.Y - prev.Y, a.X - p.X, a.Y - p.Y);
      ++i;
    } else {
      PutLine(out, p.X - prev.X, p.Y - prev.Y);
    }
  }
}

void FontCompactor::EndGlyph(bool deduplicate) {
  CloseContour();
  const uint32_t glyphStart = uint32_t(out_->size());
  // The bounds start inverted, so a glyph with no contour is written with xMin 16383 and xMax
  // -16383.
  int32_t xMin = 16383, yMin = 16383, xMax = -16383, yMax = -16383;
  auto grow = [&](int32_t x, int32_t y) {
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    xMax = std::max(xMax, x);
    yMax = std::max(yMax, y);
  };
  for (const Contour& c : contours_) {
    for (uint32_t i = c.First; i < c.First + c.Count; ++i) {
      const Point& p = points_[i];
      grow(p.X, p.Y);
      // Control points widen the bounds too. Then each axis's turning point inside the curve and
      // the curve's anchor are added.
      if (p.Curve && i > c.First && i + 1 < c.First + c.Count) {
        const Point& p0 = points_[i - 1];
        const Point& p2 = points_[i + 1];
        // Where the curve turns in x or in y inside the segment.
        for (int axis = 0; axis < 2; ++axis) {
          const double a = axis ? p0.Y : p0.X, b = axis ? p.Y : p.X, d = axis ? p2.Y : p2.X;
          const double denom = 2 * b - a - d;
          if (denom == 0) continue;
          // Setting the derivative of (1-t)^2 a + 2t(1-t) b + t^2 d to zero gives t = (b - a) /
          // (2b - a - d). Only a turn strictly inside the segment adds a point.
          const double t = (b - a) / denom;
          if (!(t > 0 && t < 1)) continue;
          const double x = (1 - t) * (1 - t) * p0.X + 2 * t * (1 - t) * p.X + t * t * p2.X;
          const double y = (1 - t) * (1 - t) * p0.Y + 2 * t * (1 - t) * p.Y + t * t * p2.Y;
          grow(int32_t(std::trunc(std::floor(x) + 0.5)), int32_t(std::trunc(std::floor(y) + 0.5)));
        }
        ++i;
        grow(points_[i].X, points_[i].Y);
      }
    }
  }
  // The glyph fully inline: an earlier glyph with the same outline is shared whole.
  std::vector<uint8_t> inl;
  // The glyph is first encoded whole, with every contour inline. This serves both to compare it
  // with earlier glyphs and to supply the header bytes.
  WriteSI15(&inl, xMin);
  WriteSI15(&inl, yMin);
  WriteSI15(&inl, xMax);
  WriteSI15(&inl, yMax);
  WriteUI15(&inl, uint32_t(contours_.size()));
  const size_t glyphHeaderSize = inl.size();
  for (const Contour& c : contours_) {
    WriteSI15(&inl, points_[c.First].X);
    WriteSI15(&inl, points_[c.First].Y);
    uint32_t edges = 0;
    for (uint32_t i = c.First + 1; i < c.First + c.Count; ++i, ++edges) {
      if (points_[i].Curve) ++i;
    }
    // The count is stored doubled, so its low bit stays 0; a set low bit marks a reference
    // instead.
    WriteUI30(&inl, edges * 2);
    WriteEdges(&inl, c);
  }
  uint32_t position = glyphStart - start_;
  if (deduplicate) {
    // Glyphs are compared against inlineStore_ rather than out_, because a stored copy in out_ may
    // hold contour references instead of inline bytes.
    const uint32_t hash = HashBytes(inl.data(), inl.size());
    auto range = glyphRuns_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
      const Run& r = it->second;
      if (r.Length == inl.size() && std::memcmp(inlineStore_.data() + r.Position, inl.data(), inl.size()) == 0) {
        // A shared glyph writes no data. Its table entry takes the earlier glyph's position, the
        // header count grows and the data total stays the same.
        glyphs_.push_back({0, 0, r.Value});
        Put32(header_ + 10, uint32_t(glyphs_.size()));
        ClearGlyph();
        return;
      }
    }
    // A new glyph is remembered by its inline bytes and by the position it is about to be written
    // at.
    glyphRuns_.emplace(hash, Run{uint32_t(inlineStore_.size()), uint32_t(inl.size()), position});
    inlineStore_.insert(inlineStore_.end(), inl.begin(), inl.end());
  }
  // Header and contours; with deduplication a contour equal to an earlier one refers to its edges.
  out_->insert(out_->end(), inl.begin(), inl.begin() + long(glyphHeaderSize));
  for (const Contour& c : contours_) {
    WriteSI15(out_, points_[c.First].X);
    WriteSI15(out_, points_[c.First].Y);
    const uint32_t p = uint32_t(out_->size());
    uint32_t edges = 0;
    for (uint32_t i = c.First + 1; i < c.First + c.Count; ++i, ++edges) {
      if (points_[i].Curve) ++i;
    }
    WriteUI30(out_, edges * 2);
    WriteEdges(out_, c);
    if (!deduplicate) continue;
    // The run starts at the edge count, after the start point, so an equal shape anywhere matches.
    // For example, squares of side 10 at (0, 0) and (50, 20) share their edges.
    const uint32_t length = uint32_t(out_->size()) - p;
    const uint32_t hash = HashBytes(out_->data() + p, length);
    auto range = contourRuns_.equal_range(hash);
    const Run* same = nullptr;
    for (auto it = range.first; it != range.second && !same; ++it) {
      if (SameBytes(it->second, p, length)) same = &it->second;
    }
    // The reference is UI30 of position x 2 + 1, so the position must fit in 29 bits. The
    // contour's count and edges are cut away and replaced by the reference, while its start point
    // stays.
    if (same && same->Position - start_ <= kMaxReferencePosition) {
      const uint32_t at = same->Position;
      out_->resize(p);
      WriteUI30(out_, (at - start_) * 2 + 1);
    } else {
      // Only inline contours are recorded, so a reference always points at edge data and never at
      // another reference.
      contourRuns_.emplace(hash, Run{p, length, 0});
    }
  }
  // The total counts only bytes written here. Because the glyph table follows the outline data,
  // the header plus this total locates the table.
  dataTotal_ += uint32_t(out_->size()) - glyphStart;
  glyphs_.push_back({0, 0, position});
  // The count and total are refreshed after every glyph, so the header is correct whichever glyph
  // comes last.
  Put32(header_ + 10, uint32_t(glyphs_.size()));
  Put32(header_ + 14, dataTotal_);
  ClearGlyph();
}

void FontCompactor::SetGlyphCode(uint32_t index, uint16_t code) {
  // Codes are collected for AddKerningPair, so codes must be set before pairs are added.
  if (index >= glyphs_.size()) return;
  glyphs_[index].Code = code;
  codes_.insert(code);
}

void FontCompactor::SetGlyphAdvance(uint32_t index, int32_t advance) {
  if (index < glyphs_.size()) glyphs_[index].Advance = Clamp16(advance);
}

void FontCompactor::AddKerningPair(uint16_t code1, uint16_t code2, int32_t adjustment) {
  // A pair is kept only when both codes were set on glyphs. Duplicate pairs are kept as given.
  if (!codes_.count(code1) || !codes_.count(code2) || pairs_.size() >= kMaxPairs) return;
  pairs_.push_back({code1, code2, Clamp16(adjustment)});
}

void FontCompactor::EndFont() {
  // Each glyph gets eight bytes: code, advance, and position relative to the block start. A code
  // or advance never set is written as 0.
  for (const Glyph& g : glyphs_) {
    const uint32_t at = uint32_t(out_->size());
    out_->resize(at + 8);
    Put16(at, g.Code);
    Put16(at + 2, uint16_t(g.Advance));
    Put32(at + 4, g.Position);
  }
  // Sorting by first code, then second, puts ('a', 'b') before ('b', 'a').
  std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
    return a.Code1 != b.Code1 ? a.Code1 < b.Code1 : a.Code2 < b.Code2;
  });
  // The pair count is a UI30, bounded by kMaxPairs, and each pair takes six bytes.
  WriteUI30(out_, uint32_t(pairs_.size()));
  for (const Pair& p : pairs_) {
    const uint32_t at = uint32_t(out_->size());
    out_->resize(at + 6);
    Put16(at, p.Code1);
    Put16(at + 2, p.Code2);
    Put16(at + 4, uint16_t(p.Adjustment));
  }
}

}  // namespace Calyxa::Orl
