#pragma once
// The font target's seeds, written by the corpus writer: small writer-made fonts of every kind.

#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/text/font_compactor.h"

#include <string>
#include <vector>

// Seeds of the font target: small writer-made fonts of every kind (a square, a curve, a kerning
// pair), offsets that run backwards, no glyphs, and a compacted block whose edge reference
// names itself.
template <typename StoreF>
bool WriteFontSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa::Testing;
  const std::string folder = corpus + "/swf_font_fuzz";
  auto store = [&](const std::string& name, uint8_t selector, const SwfBytes& tag) {
    // The target wraps the body in a tag itself: drop the writer's header (long form, 6 bytes).
    std::string bytes(1, char(selector));
    bytes.append(tag.begin() + 6, tag.end());
    return Store(folder, name, bytes);
  };
  auto glyphs = [](uint32_t tagType) {
    SwfGlyphRecords square(tagType), curve(tagType);
    square.Rect(0, -700, 500, 0);
    curve.MoveTo(0, 0);
    curve.CurveTo(250, -900, 500, 0);
    curve.LineTo(0, 0);
    return std::vector<SwfBytes>{square.Finish(), curve.Finish()};
  };
  bool ok = store("define_font", 0, SwfDefineFontTag(1, glyphs(2)));
  const uint8_t selectors[3] = {1, 2, 6};
  const uint32_t types[3] = {48, 75, 48};
  for (int i = 0; i < 3; ++i) {
    SwfFont2 f;
    f.TagType = types[i];
    f.Codes = {'A', 'V'};
    f.Glyphs = glyphs(types[i]);
    f.Advances = {600, 550};
    f.Kerning = {{'A', 'V', -40}};
    f.Ascent = 900;
    f.Descent = 200;
    ok = store("font_" + std::to_string(selectors[i]), selectors[i], f.Tag()) && ok;
    f.ReplaceOffsetIndex = 1;
    f.ReplaceOffsetValue = 2;
    ok = store("backwards_" + std::to_string(selectors[i]), selectors[i], f.Tag()) && ok;
    SwfFont2 empty;
    empty.TagType = types[i];
    ok = store("empty_" + std::to_string(selectors[i]), selectors[i], empty.Tag()) && ok;
  }
  ok = store("font_info", 3, SwfDefineFontInfoTag(13, 1, "Info", 0x05, {'a', 'b'})) && ok;
  ok = store("font_info2", 4, SwfDefineFontInfoTag(62, 1, "Info2", 0x02, {'a', 'b'})) && ok;
  std::vector<uint8_t> block;
  Calyxa::Orl::FontCompactor compactor(&block);
  compactor.StartFont("Packed", 0x2000, 1024, 900, 200, 0);
  compactor.MoveTo(0, 0);
  compactor.LineTo(500, 0);
  compactor.QuadTo(600, -300, 500, -700);
  compactor.LineTo(0, -700);
  compactor.EndGlyph(true);
  compactor.MoveTo(0, 0);
  compactor.LineTo(500, 0);
  compactor.QuadTo(600, -300, 500, -700);
  compactor.LineTo(0, -700);
  compactor.EndGlyph(true);
  compactor.SetGlyphCode(0, 'o');
  compactor.SetGlyphCode(1, 'p');
  compactor.AddKerningPair('o', 'p', -12);
  compactor.EndFont();
  ok = store("compacted", 5, SwfDefineCompactedFontTag(1, block)) && ok;
  // The first path's edge word made odd: a reference to itself.
  std::vector<uint8_t> looped = block;
  const size_t word = 7 + 18 + 5 + 2;  // name, header, bounds and count, start point
  if (word < looped.size()) looped[word] |= 1;
  ok = store("compacted_loop", 5, SwfDefineCompactedFontTag(1, looped)) && ok;
  return ok;
}

