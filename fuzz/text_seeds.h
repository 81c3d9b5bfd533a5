#pragma once
// The text target's seeds, written by the corpus writer: writer-made text fields and static
// texts, and the damage the readers bound (glyph fields of 33 bits, a run past the tag end, HTML
// initial text without its NUL). The movie target gets a movie that places both kinds of text in
// a font with layout metrics.

#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"

#include <string>

template <typename StoreF>
bool WriteTextSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa::Testing;
  const std::string folder = corpus + "/swf_text_fuzz";
  auto store = [&](const std::string& name, uint8_t selector, const SwfBytes& body) {
    // The target writes the tag header itself.
    std::string bytes(1, char(selector));
    bytes.append(body.begin(), body.end());
    return Store(folder, name, bytes);
  };
  SwfEditText field;
  field.id = 2;  // 1 is the target's font
  field.fontId = 1;
  field.color = 0x102030FF;
  field.maxLength = 20;
  field.hasLayout = true;
  field.indent = 0xFFFF;
  field.hasText = true;
  field.initialText = "Hello";
  bool ok = store("edit_text", 0, field.Body());
  SwfEditText html;
  html.id = 2;
  html.hasFontClass = true;
  html.fontClass = "Sans";
  html.html = html.hasText = html.textWithoutNul = true;
  html.initialText = "<b>no end</b>";
  ok = store("edit_text_html_cut", 0, html.Body()) && ok;
  for (uint8_t selector : {1, 2}) {
    SwfText text;
    text.tagType = selector == 1 ? 11 : 33;
    SwfTextRun a;
    a.fontId = 1;
    a.color = 0x11223344;
    a.x = 40;
    a.y = 300;
    a.glyphs = {{0, 600}, {0, -120}};
    SwfTextRun b;
    b.y = -1;
    b.glyphs = {{0, 600}};
    text.runs = {a, b, a};
    const std::string n = std::to_string(selector);
    ok = store("text_" + n, selector, text.Body()) && ok;
    SwfText wide = text;
    wide.glyphBits = 33;
    ok = store("glyph_bits_33_" + n, selector, wide.Body()) && ok;
    SwfBytes cut = text.Body();
    cut.resize(cut.size() - 3);
    ok = store("run_past_end_" + n, selector, cut) && ok;
  }

  SwfFont2 font;
  font.Codes = {'A'};
  SwfGlyphRecords glyph(75);
  glyph.Rect(0, -700, 600, 0);
  font.Glyphs = {glyph.Finish()};
  font.Advances = {600};
  font.Descent = 4000;
  SwfText text;
  text.id = 3;
  text.tagType = 33;
  text.scaleX = text.scaleY = 0x18000;
  SwfTextRun run;
  run.fontId = 1;
  run.height = 250;
  run.color = 0x80402010;
  run.x = -20;
  run.y = 150;
  run.glyphs = {{0, 600}, {0, -120}, {0, 600}};
  text.runs = {run, run};
  SwfMovie movie;
  movie.Tags = {SwfFileAttributesTag(0x08), font.Tag(), field.Tag(), text.Tag(), SwfCSMTextSettingsTag(text.id),
                SwfPlaceObject2Tag(1, text.id, 100, 100), SwfPlaceObject2Tag(2, field.id, 0, 400), SwfShowFrameTag(),
                SwfEndTag()};
  const SwfBytes bytes = movie.Bytes();
  ok = Store(corpus + "/swf_movie_fuzz", "texts.swf", std::string(bytes.begin(), bytes.end())) && ok;
  return ok;
}
