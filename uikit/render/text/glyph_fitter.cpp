/*
 * Collects a glyph outline as integer points packed two to a word, then builds per-coordinate snap
 * tables that FitY and FitX read back. MoveTo, LineTo and ClosePath append points and contours.
 * FitGlyph then trims closing duplicates and measures bounds and orientation. For each requested
 * direction it runs FlagExtrema, which marks turning rows in flags_, and then BuildSnapTable,
 * which turns those marks into (row, target) pairs and interpolates a full table. flags_ and
 * pairs_ are scratch shared by both passes, so each pass must finish before the next one starts.
 */
#include "uikit/render/text/glyph_fitter.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

// Each coordinate is truncated toward zero and clamped to the int16 range, with x in the low half
// and y in the high half. NaN fails the first test and packs as -32768, and 10.7 and 10.2 both
// give 10.
uint32_t GlyphFitter::Pack(float x, float y) {
  auto half = [](float v) {
    if (!(v > -32768.0f)) return uint32_t(uint16_t(int16_t(-32768)));
    if (v > 32767.0f) return uint32_t(32767);
    return uint32_t(uint16_t(int16_t(std::trunc(v))));
  };
  return half(x) | (half(y) << 16);
}

// With both tables empty, FitX and FitY return every input unchanged until FitGlyph builds them
// again.
void GlyphFitter::Clear() {
  contours_.clear();
  points_.clear();
  flags_.clear();
  pairs_.clear();
  hTable_.clear();
  vTable_.clear();
}

void GlyphFitter::MoveTo(float x, float y) {
  // A contour records where its points begin in points_ and starts with the single point pushed
  // next.
  contours_.push_back({uint32_t(points_.size()), 1});
  points_.push_back(Pack(x, y));
  startX_ = lastX_ = x;
  startY_ = lastY_ = y;
}

void GlyphFitter::LineTo(float x, float y) {
  // Without an open contour the point starts one.
  if (contours_.empty()) return MoveTo(x, y);
  const uint32_t p = Pack(x, y);
  // A point that packs to the same value as the previous one is dropped, but its unrounded
  // position still becomes the last point.
  if (p != points_.back()) {
    points_.push_back(p);
    ++contours_.back().Count;
  }
  lastX_ = x;
  lastY_ = y;
}

void GlyphFitter::ClosePath() {
  // This compares the unrounded floats, so LineTo may still drop the closing point if it packs
  // equal to the last one.
  if (lastX_ != startX_ || lastY_ != startY_) LineTo(startX_, startY_);
}

void GlyphFitter::Coords(uint32_t packed, int direction, int32_t* along, int32_t* across) const {
  // The halves are read back as signed 16-bit values.
  const int32_t x = int16_t(packed & 0xFFFF), y = int16_t(packed >> 16);
  if (direction == 2) {
    *along = y;
    *across = x;
  } else {
    *along = x;
    *across = -y;
  }
}

void GlyphFitter::FitGlyph(int32_t v, int32_t h, int32_t xHeight, int32_t capHeight) {
  // A step below one unit would divide by zero: sizes above the nominal size snap to units.
  hStep_ = h > 0 ? std::max(nominalSize_ / h, 1) : 1;
  vStep_ = v > 0 ? std::max(nominalSize_ / v, 1) : 1;
  // grid_ is the nominal size rounded down to a multiple of the vertical step (1024 with step 64
  // stays 1024). Both passes add it so that coordinates stay positive before integer division.
  grid_ = vStep_ * (nominalSize_ / vStep_);
  if (v == 0 && h == 0) return;
  for (Contour& c : contours_) {
    // A final point equal to the first is removed so that the turning test in FlagExtrema sees
    // each vertex once.
    if (c.Count > 2 && points_[c.Start + c.Count - 1] == points_[c.Start]) --c.Count;
  }
  // The box accumulates over all contours without reset, so each contour that widens it replaces
  // the stored bounds and sets orientation_ from its own signed area: 1 when the area is zero or
  // negative, 2 when positive. Contours of two points or fewer take no part, and if none remain,
  // min stays above max and neither pass runs.
  int32_t bx1 = 32767, by1 = 32767, bx2 = -32767, by2 = -32767;
  minX_ = minY_ = 32767;
  maxX_ = maxY_ = -32767;
  orientation_ = 1;
  for (const Contour& c : contours_) {
    if (c.Count <= 2) continue;
    int64_t area = 0;
    uint32_t prev = points_[c.Start + c.Count - 1];
    for (uint32_t i = c.Start; i < c.Start + c.Count; ++i) {
      const int32_t x = int16_t(points_[i] & 0xFFFF), y = int16_t(points_[i] >> 16);
      const int32_t px = int16_t(prev & 0xFFFF), py = int16_t(prev >> 16);
      area += int64_t(y) * px - int64_t(x) * py;
      bx1 = std::min(bx1, x);
      by1 = std::min(by1, y);
      bx2 = std::max(bx2, x);
      by2 = std::max(by2, y);
      prev = points_[i];
    }
    if (bx1 < minX_ || by1 < minY_ || bx2 > maxX_ || by2 > maxY_) {
      minX_ = bx1;
      minY_ = by1;
      maxX_ = bx2;
      maxY_ = by2;
      orientation_ = area <= 0 ? 1 : 2;
    }
  }
  if (v != 0 && minY_ < maxY_) {
    FlagExtrema(2);
    // Rows up to the lower third of the height snap from bit 1 and higher rows from bit 2. For
    // example, minY -700 and maxY 0 put that boundary at -700 + 233 = -467.
    BuildSnapTable(2, vStep_, minY_ + (maxY_ - minY_) / 3, xHeight, capHeight);
  }
  if (h != 0 && minY_ < maxY_) {
    FlagExtrema(1);
    BuildSnapTable(1, hStep_, minX_ + (maxX_ - minX_) / 3, 0, 0);
  }
}

void GlyphFitter::FlagExtrema(int direction) {
  const int32_t lo = direction == 2 ? minY_ : minX_, hi = direction == 2 ? maxY_ : maxX_;
  // One byte per coordinate from lo to hi; the lowest row gets both bits for every contour.
  flags_.assign(size_t(hi - lo + 1), 0);
  const uint8_t a = orientation_ == 1 ? 2 : 1, b = orientation_ == 1 ? 1 : 2;
  for (const Contour& c : contours_) {
    if (c.Count <= 2) continue;
    flags_[0] |= 3;
    for (uint32_t k = 0; k < c.Count; ++k) {
      int32_t y0, x0, y1, x1, y2, x2;
      Coords(points_[c.Start + (k + c.Count - 1) % c.Count], direction, &y0, &x0);
      Coords(points_[c.Start + k], direction, &y1, &x1);
      Coords(points_[c.Start + (k + 1) % c.Count], direction, &y2, &x2);
      // A vertex counts when the along coordinate does not pass through it monotonically,
      // including the ends of flat runs. The direction of the across coordinate then picks bit a
      // or b, and their meaning swaps with orientation_.
      const bool turning = (y0 >= y1 && y2 >= y1) || (y0 < y1 && y2 <= y1) || (y0 == y1 && y2 < y1);
      if (!turning) continue;
      uint8_t& f = flags_[size_t(y1 - lo)];
      bool set = false;
      if (x0 <= x1 && x1 <= x2) {
        f |= a;
        set = true;
      }
      if (x0 >= x1 && x1 >= x2) {
        f |= b;
        set = true;
      }
      if (!set && y0 == y1) {
        if (x0 < x1) f |= a;
        if (x0 > x1) f |= b;
      }
    }
  }
}

void GlyphFitter::BuildSnapTable(int direction, int32_t step, int32_t end, int32_t xHeight, int32_t capHeight) {
  const int32_t g = grid_;
  const int32_t m = direction == 2 ? minY_ : minX_;
  auto store = [](int32_t v) { return int32_t(int16_t(v)); };
  pairs_.clear();
  // Pairs hold (row, target) control points in rising row order between sentinels at -4g and 4g.
  pairs_.push_back({store(-4 * g), store(-4 * g)});
  // Each snap is the first grid line strictly above the height. With g 1024, step 64 and cap 700,
  // (1024 + 64 + 700) / 64 = 27 and 27 x 64 - 1024 = 704.
  const int32_t capSnap = step * ((g + step + capHeight) / step) - g;
  const int32_t xSnap = step * ((g + step + xHeight) / step) - g;
  int32_t last = -32767;
  for (size_t i = 0; i < flags_.size(); ++i) {
    const int32_t y = m + int32_t(i);
    if (y <= end || direction == 1) {
      // A lower row is taken only if it lies more than step + 1 rows past the last taken row, and
      // it rounds to a near grid line. For y -700, (-700 + 1024 + 33) / 64 = 5, so 320 - 1024 =
      // -704; a target equal to the previous one adds no pair.
      if ((flags_[i] & 1) && y > last + step + 1) {
        const int32_t target = step * ((y + g + step / 2 + 1) / step) - g;
        if (pairs_.back().Value != store(target)) pairs_.push_back({store(y), store(target)});
        last = y;
      }
    } else if (flags_[i] & 2) {
      // An upper row replaces the previous pair when it lies within step + 1 rows of it, or when
      // that pair's target plus a step reaches this target, so the higher row wins.
      int32_t target;
      if (capHeight != 0 && capHeight <= y && y < capHeight + step + 1) {
        target = capSnap;
      } else if (capHeight != 0 && xHeight <= y && y < xHeight + step + 1) {
        target = xSnap;
      } else {
        // Other upper rows go to the first grid line strictly above them, so 712 goes to 768.
        target = step * ((y + g + step) / step) - g;
      }
      // The sentinel stays.
      if (pairs_.size() > 1 && (y <= last + step + 1 || pairs_.back().Value + step >= target)) pairs_.pop_back();
      pairs_.push_back({store(y), store(target)});
      last = y;
    }
  }
  pairs_.push_back({store(4 * g), store(4 * g)});
  std::vector<int16_t>& table = direction == 2 ? vTable_ : hTable_;
  table.assign(flags_.size(), 0);
  // Rows rise one at a time and keys strictly increase, so advancing at most one pair per row
  // keeps prev and nx around y; the guard holds nx at the last sentinel.
  size_t next = 1;
  Pair prev = pairs_[0], nx = pairs_[1];
  for (size_t i = 0; i < table.size(); ++i) {
    const int32_t y = m + int32_t(i);
    if (y >= nx.Key && next + 1 < pairs_.size()) {
      prev = nx;
      nx = pairs_[++next];
    }
    // Keys that do not increase (coordinates past the sentinels) give no slope.
    const int32_t span = nx.Key - prev.Key;
    // This interpolates linearly: pairs (100 to 128) and (300 to 320) map row 200 to 128 + 192 x
    // 100 / 200 = 224. The table stores the result minus m, and Fit adds the minimum back.
    const int32_t moved = span > 0 ? int32_t(int64_t(nx.Value - prev.Value) * (y - prev.Key) / span) : 0;
    table[i] = int16_t(moved + prev.Value - m);
  }
}

}  // namespace Calyxa::Render
