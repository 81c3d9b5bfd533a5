#pragma once
// Test support: writes the SWF font tags from the public SWF format: DefineFont (10),
// DefineFont2 (48) and DefineFont3 (75) with their offset and code tables and layout,
// DefineFontInfo (13) and DefineFontInfo2 (62), and the kit's DefineCompactedFont (1005) around a
// block the caller made. Glyph outlines are SHAPE records with one fill bit and no line bits
// (SwfGlyphRecords). Header-only and outside the library, beside test_swf_writer.h.

#include "uikit/orl/test_swf_shape_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Calyxa::Testing {

// A glyph outline: closed polygons and curves filled with style 1, in the tag's units.
class SwfGlyphRecords {
 public:
  explicit SwfGlyphRecords(uint32_t tagType = 75) : records_(tagType, 1, 0) {}
  void MoveTo(int32_t x, int32_t y) {
    records_.Change(true, x, y, first_ ? 1 : -1);
    first_ = false;
    x_ = x;
    y_ = y;
  }
  void LineTo(int32_t x, int32_t y) {
    records_.Line(x - x_, y - y_);
    x_ = x;
    y_ = y;
  }
  void CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
    records_.Curve(cx - x_, cy - y_, ax - cx, ay - cy);
    x_ = ax;
    y_ = ay;
  }
  // A closed axis-aligned rectangle.
  void Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    MoveTo(x1, y1);
    LineTo(x2, y1);
    LineTo(x2, y2);
    LineTo(x1, y2);
    LineTo(x1, y1);
  }
  SwfBytes Finish() { return records_.Finish(); }

 private:
  SwfShapeRecords records_;
  bool first_ = true;
  int32_t x_ = 0, y_ = 0;
};

struct SwfKerningPair {
  uint16_t Code1, Code2;
  int16_t Adjustment;
};

struct SwfFont2 {
  uint32_t TagType = 75;  // 48 or 75
  uint16_t Id = 1;
  std::string Name = "TestFont";
  bool HasLayout = true, ShiftJis = false, SmallText = false, Ansi = false;
  bool WideOffsets = false, WideCodes = true, Italic = false, Bold = false;
  std::vector<SwfBytes> Glyphs;  // SHAPE records
  std::vector<uint16_t> Codes;
  int16_t Ascent = 0, Descent = 0, Leading = 0;
  std::vector<uint16_t> Advances;
  std::vector<std::vector<int32_t>> Bounds;  // x1, x2, y1, y2 per glyph (empty: zeros)
  std::vector<SwfKerningPair> Kerning;
  // Damage: a first offset of 0 (no outlines), and an offset replaced.
  bool ZeroFirstOffset = false;
  int ReplaceOffsetIndex = -1;
  uint32_t ReplaceOffsetValue = 0;

  SwfBytes Body() const {
    SwfBitWriter w;
    w.U16(Id);
    w.U8((HasLayout ? 0x80 : 0) | (ShiftJis ? 0x40 : 0) | (SmallText ? 0x20 : 0) | (Ansi ? 0x10 : 0) |
         (WideOffsets ? 0x08 : 0) | (WideCodes ? 0x04 : 0) | (Italic ? 0x02 : 0) | (Bold ? 0x01 : 0));
    w.U8(1);  // language code
    w.StringWithLength(Name);
    w.U16(uint32_t(Codes.size()));
    const uint32_t count = uint32_t(Codes.size());
    const uint32_t offsetSize = WideOffsets ? 4 : 2;
    std::vector<uint32_t> offsets;
    uint32_t at = (ZeroFirstOffset ? 0 : count) * offsetSize + offsetSize;
    SwfBytes shapes;
    if (!ZeroFirstOffset) {
      for (uint32_t i = 0; i < count; ++i) {
        offsets.push_back(at);
        const SwfBytes& g = i < Glyphs.size() ? Glyphs[i] : SwfBytes{0x10, 0x00};
        shapes.insert(shapes.end(), g.begin(), g.end());
        at += uint32_t(g.size());
      }
    }
    if (ReplaceOffsetIndex >= 0 && size_t(ReplaceOffsetIndex) < offsets.size()) offsets[ReplaceOffsetIndex] = ReplaceOffsetValue;
    auto offset = [&](uint32_t v) { WideOffsets ? w.U32(v) : w.U16(v); };
    if (ZeroFirstOffset && count) {
      offset(0);
      at = 2 * offsetSize;
    }
    for (uint32_t o : offsets) offset(o);
    offset(at);  // the code table
    w.Bytes(shapes);
    for (uint16_t c : Codes) WideCodes ? w.U16(c) : w.U8(c);
    if (HasLayout) {
      w.U16(uint16_t(Ascent));
      w.U16(uint16_t(Descent));
      w.U16(uint16_t(Leading));
      for (uint32_t i = 0; i < count; ++i) w.U16(i < Advances.size() ? Advances[i] : 0);
      for (uint32_t i = 0; i < count; ++i) {
        if (i < Bounds.size() && Bounds[i].size() == 4) {
          w.Rect(Bounds[i][0], Bounds[i][1], Bounds[i][2], Bounds[i][3]);
        } else {
          w.Rect(0, 0, 0, 0);
        }
      }
      w.U16(uint32_t(Kerning.size()));
      for (const SwfKerningPair& k : Kerning) {
        WideCodes ? w.U16(k.Code1) : w.U8(k.Code1);
        WideCodes ? w.U16(k.Code2) : w.U8(k.Code2);
        w.U16(uint16_t(k.Adjustment));
      }
    }
    return w.Take();
  }
  SwfBytes Tag() const { return SwfTag(TagType, Body(), true); }
};

// DefineFont (10): the offset table and the glyphs.
inline SwfBytes SwfDefineFontTag(uint16_t id, const std::vector<SwfBytes>& glyphs) {
  SwfBitWriter w;
  w.U16(id);
  uint32_t at = uint32_t(glyphs.size()) * 2;
  for (const SwfBytes& g : glyphs) {
    w.U16(at);
    at += uint32_t(g.size());
  }
  for (const SwfBytes& g : glyphs) w.Bytes(g);
  return SwfTag(10, w.Data(), true);
}

// DefineFontInfo (13) or DefineFontInfo2 (62): name, flags byte, the language code of 62, codes.
inline SwfBytes SwfDefineFontInfoTag(uint32_t tagType, uint16_t id, const std::string& name, uint8_t flags,
                                     const std::vector<uint16_t>& codes) {
  SwfBitWriter w;
  w.U16(id);
  w.StringWithLength(name);
  w.U8(flags);
  if (tagType == 62) w.U8(1);
  for (uint16_t c : codes) (flags & 0x01) ? w.U16(c) : w.U8(c);
  return SwfTag(tagType, w.Data(), true);
}

// DefineCompactedFont (1005): the id, then the block.
inline SwfBytes SwfDefineCompactedFontTag(uint16_t id, const std::vector<uint8_t>& block) {
  SwfBitWriter w;
  w.U16(id);
  w.Bytes(SwfBytes(block.begin(), block.end()));
  return SwfTag(1005, w.Data(), true);
}

}  // namespace Calyxa::Testing
