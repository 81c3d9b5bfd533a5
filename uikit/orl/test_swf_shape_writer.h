#pragma once
// Test support: writes SWF shapes from the public SWF format: fill style arrays (solid, linear,
// radial and focal gradients, bitmap fills), line style arrays (LINESTYLE and DefineShape4's
// LINESTYLE2), and SHAPE records (style changes with moves, style indices and new style arrays,
// straight and curved edges, the end record), in DefineShape 1-4 tags or as a bare glyph outline.
// Header-only and outside the library, beside test_swf_writer.h.

#include "uikit/orl/test_swf_writer.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Testing {

struct SwfMatrixSpec {
  bool HasScale = false;
  int32_t ScaleX = 0, ScaleY = 0;  // 16.16
  bool HasRotate = false;
  int32_t Rotate0 = 0, Rotate1 = 0;
  int32_t TranslateX = 0, TranslateY = 0;

  void Write(SwfBitWriter& w) const {
    w.Matrix(HasScale, ScaleX, ScaleY, HasRotate, Rotate0, Rotate1, TranslateX, TranslateY);
  }
};

struct SwfFillStyle {
  uint8_t Type = 0x00;  // 0x00 solid, 0x10/0x12/0x13 gradients, 0x40-0x43 bitmaps
  uint32_t Color = 0xFF000000u;  // 0xAARRGGBB
  SwfMatrixSpec Matrix;
  uint8_t GradientHead = 0;  // spread and interpolation bits (the count byte's top nibble)
  std::vector<std::pair<uint8_t, uint32_t>> Records;  // ratio, colour
  int16_t Focal = 0;
  uint16_t BitmapId = 0;
  // Overrides the count nibble when not -1 (damaged gradients).
  int RecordCountOverride = -1;

  static SwfFillStyle Solid(uint32_t color) {
    SwfFillStyle f;
    f.Color = color;
    return f;
  }
  static SwfFillStyle Bitmap(uint8_t type, uint16_t id) {
    SwfFillStyle f;
    f.Type = type;
    f.BitmapId = id;
    return f;
  }
};

struct SwfLineStyle {
  uint16_t Width = 20;
  uint32_t Color = 0xFF000000u;
  uint16_t Flags = 0;  // DefineShape4: the LINESTYLE2 flag word, first byte low
  uint16_t Miter = 0;  // DefineShape4 with a miter join: 8.8
  SwfFillStyle Fill;   // DefineShape4 with flag 0x08
};

// Colours are RGB up to DefineShape2 (22), RGBA above.
inline void SwfWriteColor(SwfBitWriter& w, uint32_t tagType, uint32_t color) {
  w.U8((color >> 16) & 0xFF);
  w.U8((color >> 8) & 0xFF);
  w.U8(color & 0xFF);
  if (tagType > 22) w.U8(color >> 24);
}

inline void SwfWriteFillStyle(SwfBitWriter& w, uint32_t tagType, const SwfFillStyle& f) {
  w.U8(f.Type);
  if (f.Type == 0x00) {
    SwfWriteColor(w, tagType, f.Color);
  } else if (f.Type & 0x10) {
    f.Matrix.Write(w);
    const uint32_t count = f.RecordCountOverride >= 0 ? uint32_t(f.RecordCountOverride) : uint32_t(f.Records.size());
    w.U8((f.GradientHead & 0xF0) | (count & 0x0F));
    for (const auto& r : f.Records) {
      w.U8(r.first);
      SwfWriteColor(w, tagType, r.second);
    }
    if (f.Type == 0x13) w.U16(uint16_t(f.Focal));
  } else if (f.Type & 0x40) {
    w.U16(f.BitmapId);
    f.Matrix.Write(w);
  }
}

// A count byte, extended by a 16-bit count when it is 255 (always for lines, from DefineShape2
// for fills).
inline void SwfWriteStyleCount(SwfBitWriter& w, size_t count, bool extended) {
  if (count >= 255 && extended) {
    w.U8(255);
    w.U16(uint32_t(count));
  } else {
    w.U8(uint32_t(count));
  }
}

inline void SwfWriteFillStyles(SwfBitWriter& w, uint32_t tagType, const std::vector<SwfFillStyle>& fills) {
  SwfWriteStyleCount(w, fills.size(), tagType > 2);
  for (const SwfFillStyle& f : fills) SwfWriteFillStyle(w, tagType, f);
}

inline void SwfWriteLineStyles(SwfBitWriter& w, uint32_t tagType, const std::vector<SwfLineStyle>& lines) {
  SwfWriteStyleCount(w, lines.size(), true);
  for (const SwfLineStyle& l : lines) {
    w.U16(l.Width);
    if (tagType == 83) {
      w.U16(l.Flags);
      if (((l.Flags >> 4) & 3) == 2) w.U16(l.Miter);
      if (l.Flags & 0x08) {
        SwfWriteFillStyle(w, tagType, l.Fill);
        continue;
      }
    }
    SwfWriteColor(w, tagType, l.Color);
  }
}

// Bits to hold style indices up to `count`.
inline unsigned SwfIndexBits(size_t count) {
  unsigned bits = 0;
  while ((size_t(1) << bits) <= count) ++bits;
  return bits;
}

// SHAPE records, with the index bit counts that the style arrays in force give.
class SwfShapeRecords {
 public:
  SwfShapeRecords(uint32_t tagType, size_t fills, size_t lines)
      : tagType_(tagType), fillBits_(SwfIndexBits(fills)), lineBits_(SwfIndexBits(lines)) {
    w_.UBits(4, fillBits_);
    w_.UBits(4, lineBits_);
  }

  // A style-change record; -1 leaves a style as it is, a move when `move`.
  void Change(bool move, int32_t x, int32_t y, int fill0 = -1, int fill1 = -1, int line = -1) {
    w_.UBits(1, 0);
    w_.UBits(1, 0);  // no new styles
    w_.UBits(1, line >= 0);
    w_.UBits(1, fill1 >= 0);
    w_.UBits(1, fill0 >= 0);
    w_.UBits(1, move);
    WriteChangeFields(move, x, y, fill0, fill1, line);
  }
  // A style-change record with new style arrays, then the styles chosen from them.
  void NewStyles(const std::vector<SwfFillStyle>& fills, const std::vector<SwfLineStyle>& lines, bool move, int32_t x,
                 int32_t y, int fill0 = -1, int fill1 = -1, int line = -1) {
    w_.UBits(1, 0);
    w_.UBits(1, 1);
    w_.UBits(1, line >= 0);
    w_.UBits(1, fill1 >= 0);
    w_.UBits(1, fill0 >= 0);
    w_.UBits(1, move);
    // The SWF order: move and the old-width indices come first, the arrays last.
    WriteChangeFields(move, x, y, fill0, fill1, line);
    w_.Align();
    SwfWriteFillStyles(w_, tagType_, fills);
    SwfWriteLineStyles(w_, tagType_, lines);
    fillBits_ = SwfIndexBits(fills.size());
    lineBits_ = SwfIndexBits(lines.size());
    w_.UBits(4, fillBits_);
    w_.UBits(4, lineBits_);
  }
  void Line(int32_t dx, int32_t dy) {
    w_.UBits(1, 1);
    w_.UBits(1, 1);
    const unsigned bits = EdgeBits({dx, dy});
    w_.UBits(4, bits - 2);
    if (dx != 0 && dy != 0) {
      w_.UBits(1, 1);
      w_.SBits(bits, dx);
      w_.SBits(bits, dy);
    } else {
      w_.UBits(1, 0);
      w_.UBits(1, dx == 0);
      w_.SBits(bits, dx == 0 ? dy : dx);
    }
  }
  void Curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
    w_.UBits(1, 1);
    w_.UBits(1, 0);
    const unsigned bits = EdgeBits({cdx, cdy, adx, ady});
    w_.UBits(4, bits - 2);
    for (int32_t v : {cdx, cdy, adx, ady}) w_.SBits(bits, v);
  }
  // The end record; the records are complete.
  SwfBytes Finish() {
    w_.UBits(6, 0);
    w_.Align();
    return w_.Take();
  }
  // The bits so far without an end record (damaged shapes).
  SwfBytes Cut() {
    w_.Align();
    return w_.Take();
  }

 private:
  static unsigned EdgeBits(std::initializer_list<int32_t> values) {
    const unsigned n = SwfBitWriter::SignedBits(values);
    return n < 2 ? 2 : n;
  }
  void WriteChangeFields(bool move, int32_t x, int32_t y, int fill0, int fill1, int line) {
    if (move) {
      const unsigned n = SwfBitWriter::SignedBits({x, y});
      w_.UBits(5, n);
      w_.SBits(n, x);
      w_.SBits(n, y);
    }
    if (fill0 >= 0) w_.UBits(fillBits_, uint32_t(fill0));
    if (fill1 >= 0) w_.UBits(fillBits_, uint32_t(fill1));
    if (line >= 0) w_.UBits(lineBits_, uint32_t(line));
  }

  uint32_t tagType_;
  unsigned fillBits_, lineBits_;
  SwfBitWriter w_;
};

// The body of a DefineShape tag of type 2, 22, 32 or 83: id, bounds (DefineShape4: edge bounds
// and a flags byte), the style arrays and the records (made with SwfShapeRecords for the same
// counts).
inline SwfBytes SwfDefineShapeBody(uint32_t tagType, uint16_t id, const int32_t bounds[4],
                                   const std::vector<SwfFillStyle>& fills, const std::vector<SwfLineStyle>& lines,
                                   const SwfBytes& records) {
  SwfBitWriter w;
  w.U16(id);
  w.Rect(bounds[0], bounds[1], bounds[2], bounds[3]);
  if (tagType == 83) {
    w.Rect(bounds[0], bounds[1], bounds[2], bounds[3]);
    w.U8(0);
  }
  SwfWriteFillStyles(w, tagType, fills);
  SwfWriteLineStyles(w, tagType, lines);
  w.Bytes(records);
  return w.Take();
}

inline SwfBytes SwfDefineShapeTag(uint32_t tagType, uint16_t id, const int32_t bounds[4],
                                  const std::vector<SwfFillStyle>& fills, const std::vector<SwfLineStyle>& lines,
                                  const SwfBytes& records) {
  return SwfTag(tagType, SwfDefineShapeBody(tagType, id, bounds, fills, lines, records));
}

// A red square of `size` twips at (x, y) with a black outline: the shape most tests need.
inline SwfBytes SwfSquareShapeTag(uint16_t id, int32_t x, int32_t y, int32_t size, uint32_t tagType = 32) {
  const std::vector<SwfFillStyle> fills = {SwfFillStyle::Solid(0xFFFF0000u)};
  const std::vector<SwfLineStyle> lines = {SwfLineStyle()};
  SwfShapeRecords records(tagType, fills.size(), lines.size());
  records.Change(true, x, y, -1, 1, 1);
  records.Line(size, 0);
  records.Line(0, size);
  records.Line(-size, 0);
  records.Line(0, -size);
  const int32_t bounds[4] = {x - 10, x + size + 10, y - 10, y + size + 10};
  return SwfDefineShapeTag(tagType, id, bounds, fills, lines, records.Finish());
}

}  // namespace Calyxa::Testing
