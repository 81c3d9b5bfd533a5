#pragma once
// Test support: writes the SWF text tags from the public SWF format: DefineEditText (37),
// DefineText (11) and DefineText2 (33) with their glyph runs, and CSMTextSettings (74).
// Header-only and outside the library.

#include "uikit/orl/test_swf_writer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Testing {

// A DefineEditText body; an empty optional text or a value below 0 is left out.
struct SwfEditText {
  uint16_t id = 1;
  int32_t xMin = 0, xMax = 2000, yMin = 0, yMax = 400;
  bool hasText = false, wordWrap = false, multiline = false, password = false, readOnly = false;
  bool autoSize = false, noSelect = false, border = false, wasStatic = false, html = false, useOutlines = false;
  int32_t fontId = -1;    // HasFont
  std::string fontClass;  // HasFontClass (with `hasFontClass`)
  bool hasFontClass = false;
  uint16_t fontHeight = 240;
  int64_t color = -1;     // RGBA as 0xRRGGBBAA
  int32_t maxLength = -1;
  bool hasLayout = false;
  uint8_t align = 0;
  uint16_t leftMargin = 0, rightMargin = 0, indent = 0, leading = 0;
  std::string variableName = "field";
  std::string initialText;
  bool textWithoutNul = false;  // the initial text runs to the tag's end

  SwfBytes Body() const {
    SwfBitWriter w;
    w.U16(id);
    w.Rect(xMin, xMax, yMin, yMax);
    for (bool bit : {hasText, wordWrap, multiline, password, readOnly, color >= 0, maxLength >= 0, fontId >= 0,
                     hasFontClass, autoSize, hasLayout, noSelect, border, wasStatic, html, useOutlines}) {
      w.UBits(1, bit);
    }
    if (fontId >= 0) w.U16(uint32_t(fontId));
    if (hasFontClass && fontId < 0) w.String(fontClass);
    if (fontId >= 0 || hasFontClass) w.U16(fontHeight);
    if (color >= 0) w.U32(((uint32_t(color) >> 24) & 0xFF) | (((uint32_t(color) >> 16) & 0xFF) << 8) |
                          (((uint32_t(color) >> 8) & 0xFF) << 16) | ((uint32_t(color) & 0xFF) << 24));
    if (maxLength >= 0) w.U16(uint32_t(maxLength));
    if (hasLayout) {
      w.U8(align);
      w.U16(leftMargin);
      w.U16(rightMargin);
      w.U16(indent);
      w.U16(leading);
    }
    w.String(variableName);
    if (hasText) {
      if (textWithoutNul) {
        w.Bytes(initialText);
      } else {
        w.String(initialText);
      }
    }
    return w.Take();
  }
  SwfBytes Tag() const { return SwfTag(37, Body()); }
};

// One DefineText run: an optional style change, then its glyphs (index, advance).
struct SwfTextRun {
  int32_t fontId = -1;    // with `height`
  uint16_t height = 240;
  int64_t color = -1;     // 0xRRGGBBAA; DefineText writes the three colour bytes
  int32_t x = INT32_MIN, y = INT32_MIN;
  uint8_t styleBits = 0;  // extra bits of the style byte (0x80, the record type)
  std::vector<std::pair<uint32_t, int32_t>> glyphs;
};

// A DefineText (11) or DefineText2 (33) tag. GlyphBits and AdvanceBits are the least that hold the
// runs unless given.
struct SwfText {
  uint16_t id = 2;
  uint32_t tagType = 11;
  int32_t xMin = 0, xMax = 4000, yMin = -400, yMax = 200;
  int32_t translateX = 0, translateY = 0;
  int32_t scaleX = 0x10000, scaleY = 0x10000;  // 16.16; written only when not 1
  std::vector<SwfTextRun> runs;
  int32_t glyphBits = -1, advanceBits = -1;
  bool endByte = true;  // the 0 that ends the records

  unsigned GlyphBits() const {
    if (glyphBits >= 0) return unsigned(glyphBits);
    unsigned n = 1;
    for (const auto& r : runs)
      for (const auto& g : r.glyphs)
        while (n < 32 && g.first >= (1u << n)) ++n;
    return n;
  }
  unsigned AdvanceBits() const {
    if (advanceBits >= 0) return unsigned(advanceBits);
    unsigned n = 1;
    for (const auto& r : runs)
      for (const auto& g : r.glyphs) n = std::max(n, SwfBitWriter::SignedBits(g.second));
    return n;
  }

  SwfBytes Body() const {
    SwfBitWriter w;
    w.U16(id);
    w.Rect(xMin, xMax, yMin, yMax);
    w.Matrix(scaleX != 0x10000 || scaleY != 0x10000, scaleX, scaleY, false, 0, 0, translateX, translateY);
    const unsigned gb = GlyphBits(), ab = AdvanceBits();
    w.U8(gb);
    w.U8(ab);
    for (const SwfTextRun& r : runs) {
      const bool hasX = r.x != INT32_MIN, hasY = r.y != INT32_MIN;
      w.U8(r.styleBits | (r.fontId >= 0 ? 0x08 : 0) | (r.color >= 0 ? 0x04 : 0) | (hasY ? 0x02 : 0) |
           (hasX ? 0x01 : 0));
      if (r.fontId >= 0) w.U16(uint32_t(r.fontId));
      if (r.color >= 0) {
        const uint32_t c = uint32_t(r.color);
        w.U8(c >> 24);
        w.U8((c >> 16) & 0xFF);
        w.U8((c >> 8) & 0xFF);
        if (tagType != 11) w.U8(c & 0xFF);
      }
      if (hasX) w.U16(uint32_t(r.x) & 0xFFFF);
      if (hasY) w.U16(uint32_t(r.y) & 0xFFFF);
      if (r.fontId >= 0) w.U16(r.height);
      w.U8(uint32_t(r.glyphs.size()));
      for (const auto& g : r.glyphs) {
        w.UBits(gb, g.first);
        w.SBits(ab, g.second);
      }
      w.Align();
    }
    if (endByte) w.U8(0);
    return w.Take();
  }
  SwfBytes Tag() const { return SwfTag(tagType, Body()); }
};

// CSMTextSettings (74): id, UseFlashType UB[2], GridFit UB[3], thickness, sharpness and the
// reserved byte.
inline SwfBytes SwfCSMTextSettingsTag(uint16_t id, uint32_t flashType = 1, uint32_t gridFit = 1,
                                      float thickness = 0, float sharpness = 0) {
  SwfBitWriter w;
  w.U16(id);
  w.UBits(2, flashType);
  w.UBits(3, gridFit);
  w.Align();
  for (float v : {thickness, sharpness}) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    w.U32(bits);
  }
  w.U8(0);
  return SwfTag(74, w.Data());
}

}  // namespace Calyxa::Testing
