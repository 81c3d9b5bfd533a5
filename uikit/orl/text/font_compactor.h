#pragma once
// Writes a font as one compact byte block (the format compacted_font.h reads): the name and
// header, each glyph's outline as packed edge records with identical contours and glyphs
// optionally stored once, the glyph table and the sorted kerning pairs. The loader streams the
// outlines of a DefineFont2/3 tag through it; coordinates arrive already scaled to the nominal
// size. Coordinates beyond the format's signed 15 bits are clamped to it, and so are metrics,
// advances and kerning adjustments to their 16 bits; contours past the 32767 a glyph can count
// are dropped.

#include "uikit/kernel/ref_count.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Calyxa::Orl {

class FontCompactor : public RefCountBase {
 public:
  // The block is appended to `out`, which must outlive the compactor.
  explicit FontCompactor(std::vector<uint8_t>* out) : out_(out) {}

  void StartFont(const char* name, uint32_t flags, uint32_t nominalSize, int32_t ascent, int32_t descent,
                 int32_t leading);
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void QuadTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
  // Encodes the glyph built since the last one and appends its table entry.
  void EndGlyph(bool deduplicate);
  void ClearGlyph();
  // Ignored for an index at or past the glyph count.
  void SetGlyphCode(uint32_t index, uint16_t code);
  void SetGlyphAdvance(uint32_t index, int32_t advance);
  void SetFontMetrics(int32_t ascent, int32_t descent, int32_t leading);
  // Kept only when both codes belong to glyphs.
  void AddKerningPair(uint16_t code1, uint16_t code2, int32_t adjustment);
  // Writes the glyph table and the kerning section.
  void EndFont();

  uint32_t GetGlyphCount() const { return uint32_t(glyphs_.size()); }

  // The encodings, for the writer and its tests.
  static void WriteSI15(std::vector<uint8_t>* out, int32_t v);
  static void WriteUI15(std::vector<uint8_t>* out, uint32_t v);
  static void WriteUI30(std::vector<uint8_t>* out, uint32_t v);

 private:
  struct Point {
    int32_t X, Y;
    bool Curve;  // a control point or the anchor that ends a curve
  };
  struct Contour {
    uint32_t First, Count;
  };
  struct Glyph {
    uint16_t Code;
    int16_t Advance;
    uint32_t Position;
  };
  struct Pair {
    uint16_t Code1, Code2;
    int16_t Adjustment;
  };
  // A stored run of the stream: position and length.
  struct Run {
    uint32_t Position, Length;
    uint32_t Value;  // a glyph's position in the block
  };

  void CloseContour();
  void Put16(uint32_t at, uint32_t v);
  void Put32(uint32_t at, uint32_t v);
  void WriteEdges(std::vector<uint8_t>* out, const Contour& c) const;
  bool SameBytes(const Run& a, uint32_t position, uint32_t length) const;
  static uint32_t HashBytes(const uint8_t* data, size_t size);

  std::vector<uint8_t>* out_;
  uint32_t start_ = 0;   // first byte of the block
  uint32_t header_ = 0;  // right after the name
  uint32_t dataTotal_ = 0;
  std::vector<Point> points_;
  std::vector<Contour> contours_;
  bool contourOpen_ = false;
  std::vector<Glyph> glyphs_;
  std::vector<Pair> pairs_;
  std::unordered_set<uint16_t> codes_;
  std::unordered_multimap<uint32_t, Run> contourRuns_, glyphRuns_;
  std::vector<uint8_t> inlineStore_;  // every distinct glyph, fully inline
};

}  // namespace Calyxa::Orl
