/*
 * Tests the font compactor by decoding its output with a separate reader built on the block
 * format. Names, header fields, the glyph table, kerning pairs and each contour's start point and
 * edges are compared with expected values. Decode walks the block in order: the name up to its
 * NUL, the 18-byte header, a skip over the outline data by its total, the glyph table and the
 * pairs, then a check that nothing follows. It then decodes each glyph at its table position,
 * following contour references to the edges they share. The tests cover contour normalisation,
 * sharing, kerning and clamping, and the lengths of the number encodings.
 */
#include "uikit/orl/text/font_compactor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace font_compactor_test {

using Bytes = std::vector<uint8_t>;

// A decoder of the block written from the format's rules alone, so the writer's bytes are
// checked against the format rather than against the writer's own reading of it.
struct Edge {
  bool curve;
  int32_t v[4];  // dx, dy (lines); cdx, cdy, adx, ady (curves)
  bool operator==(const Edge& o) const {
    return curve == o.curve && std::memcmp(v, o.v, sizeof(v)) == 0;
  }
};
struct DecodedContour {
  int32_t x, y;
  bool reference;  // its edges came from an earlier contour
  std::vector<Edge> edges;
};
struct DecodedGlyph {
  uint16_t code;
  int16_t advance;
  uint32_t position;
  // xMin, yMin, xMax and yMax, in the order they are written.
  int32_t bounds[4];
  std::vector<DecodedContour> contours;
};
struct DecodedFont {
  std::string name;
  uint16_t flags, nominal;
  int16_t ascent, descent, leading;
  uint32_t glyphCount, dataTotal;
  std::vector<DecodedGlyph> glyphs;
  // Each pair is held as code1, code2, adjustment.
  std::vector<std::vector<int32_t>> pairs;
};

// Reads forward from pos_, which callers may set to any position. at() throws std::out_of_range
// rather than reading past the block.
class Reader {
 public:
  explicit Reader(const Bytes& b) : b_(b) {}
  uint8_t U8() { return b_.at(pos_++); }
  uint16_t U16() { return uint16_t(U8() | (U8() << 8)); }
  uint32_t U32() { return U16() | (uint32_t(U16()) << 16); }
  int32_t SI15() {
    const uint8_t b0 = U8();
    // In the one-byte form the signed byte is shifted right with its sign kept, so 0xFE reads as
    // -1.
    if (!(b0 & 1)) return int8_t(b0) >> 1;
    // In the two-byte form the signed second byte gives the high part and the first byte's upper
    // seven bits give the low part.
    return (int32_t(int8_t(U8())) * 128) | (b0 >> 1);
  }
  uint32_t UI15() {
    const uint8_t b0 = U8();
    return b0 & 1 ? (b0 >> 1) | (uint32_t(U8()) << 7) : b0 >> 1;
  }
  uint32_t UI30() {
    const uint8_t b0 = U8();
    uint32_t v = b0 >> 2;
    // The low two bits count the extra bytes, each adding eight bits above the first six.
    for (unsigned i = 0; i < (b0 & 3u); ++i) v |= uint32_t(U8()) << (6 + 8 * i);
    return v;
  }
  Edge ReadEdge() {
    // This table gives the bytes after the first for each type: 4 type bits plus the operand bits,
    // rounded up to whole bytes, less one. Type 15 has four 19-bit operands, 80 bits in all, so
    // nine more bytes.
    static const unsigned kMore[16] = {1, 2, 1, 2, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t b0 = U8();
    const unsigned type = b0 & 15;
    // 128 bits hold the ten bytes of the widest record.
    unsigned __int128 bits = b0;
    for (unsigned i = 0; i < kMore[type]; ++i) bits |= (unsigned __int128)U8() << (8 * (i + 1));
    unsigned at = 4;
    auto field = [&](unsigned width) {
      const uint64_t raw = uint64_t(bits >> at) & ((uint64_t(1) << width) - 1);
      at += width;
      // Sign-extends the field by moving its top bit to bit 63 and shifting back arithmetically.
      return int32_t(int64_t(raw << (64 - width)) >> (64 - width));
    };
    Edge e{};
    // Types 0 and 1 carry only dx, and 2 and 3 only dy. Types 4 to 7 carry both at 6, 10, 14 or 18
    // bits, and types 8 to 15 carry four curve operands at 5 to 19 bits.
    if (type < 2) {
      e.v[0] = field(type == 0 ? 12 : 20);
    } else if (type < 4) {
      e.v[1] = field(type == 2 ? 12 : 20);
    } else if (type < 8) {
      const unsigned w = 6 + 4 * (type - 4);
      e.v[0] = field(w);
      e.v[1] = field(w);
    } else {
      e.curve = true;
      for (int32_t& v : e.v) v = field(5 + 2 * (type - 8));
    }
    return e;
  }
  size_t pos_ = 0;

 private:
  const Bytes& b_;
};

// An even UI30 is twice the inline edge count. An odd one is a reference whose (v - 1) / 2 is the
// block-relative position of the shared edges. reference is set only for the contour asked about.
std::vector<Edge> EdgesAt(const Bytes& block, uint32_t position, bool* reference) {
  Reader r(block);
  r.pos_ = position;
  const uint32_t v = r.UI30();
  if (v & 1) {
    *reference = true;
    bool again = false;
    return EdgesAt(block, (v - 1) / 2, &again);
  }
  std::vector<Edge> edges;
  for (uint32_t i = 0; i < v / 2; ++i) edges.push_back(r.ReadEdge());
  return edges;
}

DecodedFont Decode(const Bytes& block) {
  DecodedFont f{};
  Reader r(block);
  for (uint8_t c; (c = r.U8()) != 0;) f.name += char(c);
  f.flags = r.U16();
  f.nominal = r.U16();
  f.ascent = int16_t(r.U16());
  f.descent = int16_t(r.U16());
  f.leading = int16_t(r.U16());
  f.glyphCount = r.U32();
  f.dataTotal = r.U32();
  // The glyph table follows the outline data, so the data total is what locates it.
  r.pos_ += f.dataTotal;
  for (uint32_t g = 0; g < f.glyphCount; ++g) {
    DecodedGlyph glyph{};
    glyph.code = r.U16();
    glyph.advance = int16_t(r.U16());
    glyph.position = r.U32();
    f.glyphs.push_back(glyph);
  }
  const uint32_t pairs = r.UI30();
  for (uint32_t i = 0; i < pairs; ++i) f.pairs.push_back({r.U16(), r.U16(), int16_t(r.U16())});
  EXPECT_EQ(r.pos_, block.size()) << "nothing after the kerning pairs";
  for (DecodedGlyph& glyph : f.glyphs) {
    Reader g(block);
    g.pos_ = glyph.position;
    for (int32_t& v : glyph.bounds) v = g.SI15();
    const uint32_t contours = g.UI15();
    for (uint32_t c = 0; c < contours; ++c) {
      DecodedContour contour{};
      contour.x = g.SI15();
      contour.y = g.SI15();
      // The edges are read by a separate reader. This reader then steps over the UI30, and for an
      // inline contour over its edges, to reach the next contour.
      const size_t at = g.pos_;
      contour.edges = EdgesAt(block, uint32_t(at), &contour.reference);
      const uint32_t v = g.UI30();
      if (!(v & 1)) {
        for (uint32_t i = 0; i < v / 2; ++i) g.ReadEdge();
      }
      glyph.contours.push_back(contour);
    }
  }
  return f;
}

// These helpers build expected edges in the decoder's operand layout: H and V for axis-aligned
// lines, L for diagonals, Q for curves.
Edge H(int32_t dx) { return {false, {dx, 0, 0, 0}}; }
Edge V(int32_t dy) { return {false, {0, dy, 0, 0}}; }
Edge L(int32_t dx, int32_t dy) { return {false, {dx, dy, 0, 0}}; }
Edge Q(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) { return {true, {cdx, cdy, adx, ady}}; }

// Contours are closed, start at their top-left on-curve point (least y, then least x) and keep
// no point that repeats the one before; degenerate contours and flat curves go.
TEST(FontCompactor, ContoursAreNormalised) {
  struct Case {
    const char* what;
    void (*draw)(FontCompactor&);
    int32_t bounds[4];
    std::vector<DecodedContour> contours;
  };
  const Case cases[] = {
      {"a square given as five points, from its bottom-right corner",
       [](FontCompactor& c) {
         // The closing (100, 100) repeats the start and is removed. Rotating to (0, 0) leaves
         // three edges, with the fourth, back to the start, implied.
         c.MoveTo(100, 100);
         c.LineTo(0, 100);
         c.LineTo(0, 0);
         c.LineTo(100, 0);
         c.LineTo(100, 100);
       },
       {0, 0, 100, 100},
       {{0, 0, false, {H(100), V(100), H(-100)}}}},
      {"a curve closing the contour on its start: the start is not repeated after it",
       [](FontCompactor& c) {
         c.MoveTo(100, 100);
         c.LineTo(0, 100);
         c.LineTo(0, 0);
         c.LineTo(100, 0);
         c.QuadTo(150, 50, 100, 100);
       },
       // Bounds take in every point, the control point too.
       {0, 0, 150, 100},
       {{0, 0, false, {H(100), Q(50, 50, -50, 50), H(-100)}}}},
      {"a single line is no contour, a curve with its control on the chord is a line",
       [](FontCompactor& c) {
         // The line from (5, 5) to (50, 50) has two points and is dropped at the next MoveTo. The
         // curve's cross product of -5 turns it into H(5). The lowest point, (3000, -9000), then
         // starts the contour.
         c.MoveTo(5, 5);
         c.LineTo(50, 50);
         c.MoveTo(0, 0);
         c.QuadTo(2, 1, 5, 0);
         c.LineTo(3000, 40);
         c.LineTo(3000, -9000);
       },
       {0, -9000, 3000, 40},
       {{3000, -9000, false, {L(-3000, 9000), H(5), L(2995, 40)}}}},
      {"no contour at all", [](FontCompactor&) {}, {16383, 16383, -16383, -16383}, {}},
  };
  for (const Case& c : cases) {
    Bytes out;
    FontCompactor w(&out);
    // Each case is a one-glyph font without deduplication, so every contour is inline.
    w.StartFont("N", 0, 1024, 0, 0, 0);
    c.draw(w);
    w.EndGlyph(false);
    w.EndFont();
    const DecodedFont f = Decode(out);
    ASSERT_EQ(f.glyphs.size(), 1u) << c.what;
    const DecodedGlyph& g = f.glyphs[0];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g.bounds[i], c.bounds[i]) << c.what << ", bound " << i;
    ASSERT_EQ(g.contours.size(), c.contours.size()) << c.what;
    for (size_t k = 0; k < c.contours.size(); ++k) {
      EXPECT_EQ(g.contours[k].x, c.contours[k].x) << c.what;
      EXPECT_EQ(g.contours[k].y, c.contours[k].y) << c.what;
      EXPECT_TRUE(g.contours[k].edges == c.contours[k].edges) << c.what;
    }
  }
}

// The square starts at its lowest-left corner and so needs no rotation. Its edges are H(size),
// V(size), H(-size) wherever it sits.
void Square(FontCompactor& c, int32_t x, int32_t y, int32_t size) {
  c.MoveTo(x, y);
  c.LineTo(x + size, y);
  c.LineTo(x + size, y + size);
  c.LineTo(x, y + size);
}

// With deduplication a contour equal to an earlier one (wherever it starts) refers to its edges,
// and a glyph equal to an earlier one is not stored again: the data total counts it once (the
// decoder finds the glyph table through that total).
TEST(FontCompactor, SharedContoursAndGlyphs) {
  // The plain pass runs first and keeps its glyph size, which the deduplicated pass must then
  // beat.
  uint32_t plainSize = 0;
  for (bool dedup : {false, true}) {
    Bytes out = {0xEE};  // the block need not start the buffer
    FontCompactor w(&out);
    w.StartFont("Shared", 0x1234, 2048, 900, -200, 10);
    for (int g = 0; g < 2; ++g) {
      // Glyphs 0 and 1 are identical, and within each the second square has the same shape as the
      // first.
      Square(w, 0, 0, 10);
      Square(w, 50, 20, 10);
      w.EndGlyph(dedup);
    }
    Square(w, 0, 0, 30);
    w.EndGlyph(dedup);
    w.EndFont();
    // Positions are relative to the block, so the leading byte is stripped before decoding.
    const DecodedFont f = Decode(Bytes(out.begin() + 1, out.end()));
    EXPECT_EQ(f.name, "Shared");
    EXPECT_EQ(f.flags, 0x1234);
    EXPECT_EQ(f.nominal, 2048);
    EXPECT_EQ(f.ascent, 900);
    EXPECT_EQ(f.descent, -200);
    EXPECT_EQ(f.leading, 10);
    EXPECT_EQ(f.glyphCount, 3u);
    ASSERT_EQ(f.glyphs.size(), 3u);
    // "Shared" and its NUL take 7 bytes and the header 18, so the first glyph starts at 25.
    const uint32_t dataStart = 7 + 18;
    EXPECT_EQ(f.glyphs[0].position, dataStart);
    // Without deduplication glyphs 0 and 1 are stored back to back, so glyph 2 starts two glyph
    // sizes in. With deduplication glyph 1 reuses glyph 0, so glyph 2 starts one glyph size in.
    const uint32_t size0 = (f.glyphs[2].position - dataStart) / (dedup ? 1 : 2);
    // Glyph 2 is stored last, so it runs to the end of the outline data.
    const uint32_t size2 = dataStart + f.dataTotal - f.glyphs[2].position;
    EXPECT_EQ(f.dataTotal, (dedup ? 1 : 2) * size0 + size2);
    EXPECT_EQ(f.glyphs[1].position, dedup ? dataStart : dataStart + size0);
    if (dedup) {
      EXPECT_LT(size0, plainSize) << "the second square is a reference";
    } else {
      plainSize = size0;
    }
    for (size_t g = 0; g < 3; ++g) {
      ASSERT_EQ(f.glyphs[g].contours.size(), g == 2 ? 1u : 2u);
      for (const DecodedContour& c : f.glyphs[g].contours) EXPECT_EQ(c.edges.size(), 3u);
    }
    const DecodedContour& second = f.glyphs[0].contours[1];
    EXPECT_EQ(second.reference, dedup);
    EXPECT_EQ(second.x, 50);
    EXPECT_EQ(second.y, 20);
    EXPECT_TRUE(second.edges == f.glyphs[0].contours[0].edges);
    // The square of side 30 has different edges, so it stays inline.
    EXPECT_FALSE(f.glyphs[2].contours[0].reference);
  }
}

// Pairs naming a code no glyph carries are dropped, the rest sorted; S16 fields are clamped,
// never wrapped.
TEST(FontCompactor, KerningAndSixteenBitFields) {
  Bytes out;
  FontCompactor w(&out);
  w.StartFont("K", 0, 1024, 40000, -40000, 5);
  for (int g = 0; g < 2; ++g) {
    Square(w, 0, 0, 10 + g);
    w.EndGlyph(true);
  }
  // Codes are set before the pairs because AddKerningPair checks them.
  w.SetGlyphCode(0, 'b');
  w.SetGlyphCode(1, 'a');
  w.SetGlyphCode(2, 'z');  // no glyph 2: ignored, so 'z' is no code of the font
  w.SetGlyphAdvance(0, 70000);
  w.SetGlyphAdvance(1, -12);
  w.AddKerningPair('b', 'a', -5);
  // This pair is dropped, since 'z' was never set on a glyph.
  w.AddKerningPair('a', 'z', 7);
  w.AddKerningPair('a', 'b', -50000);
  w.AddKerningPair('a', 'a', 3);
  w.EndFont();
  const DecodedFont f = Decode(out);
  // 40000 and -40000 clamp to the ends of S16 rather than wrapping.
  EXPECT_EQ(f.ascent, 32767);
  EXPECT_EQ(f.descent, -32768);
  ASSERT_EQ(f.glyphs.size(), 2u);
  EXPECT_EQ(f.glyphs[0].code, 'b');
  EXPECT_EQ(f.glyphs[0].advance, 32767);
  EXPECT_EQ(f.glyphs[1].code, 'a');
  EXPECT_EQ(f.glyphs[1].advance, -12);
  // These are the three kept pairs in sorted order, with -50000 clamped to -32768.
  const std::vector<std::vector<int32_t>> pairs = {{'a', 'a', 3}, {'a', 'b', -32768}, {'b', 'a', -5}};
  EXPECT_EQ(f.pairs, pairs);
}

TEST(FontCompactor, NumberEncodingLengths) {
  enum Kind { SI15, UI15, UI30 };
  struct Case {
    Kind kind;
    int32_t value;
    size_t bytes;
  } cases[] = {
      {SI15, 63, 1},   {SI15, 64, 2},    {SI15, -64, 1},     {SI15, -65, 2},      {SI15, -16384, 2}, {SI15, 16383, 2},
      {UI15, 127, 1},  {UI15, 128, 2},   {UI15, 32767, 2},   {UI30, 63, 1},       {UI30, 64, 2},
      {UI30, 16383, 2}, {UI30, 16384, 3}, {UI30, 4194303, 3}, {UI30, 4194304, 4}, {UI30, (1 << 30) - 1, 4},
  };
  // Each case sits on a length boundary: SI15 at -64 and 63, UI15 at 128, UI30 at 64, 16384 and
  // 4194304. Every value must also read back unchanged through the test's Reader.
  for (const Case& c : cases) {
    Bytes b;
    if (c.kind == SI15) FontCompactor::WriteSI15(&b, c.value);
    if (c.kind == UI15) FontCompactor::WriteUI15(&b, uint32_t(c.value));
    if (c.kind == UI30) FontCompactor::WriteUI30(&b, uint32_t(c.value));
    EXPECT_EQ(b.size(), c.bytes) << c.value;
    Reader r(b);
    const int64_t back = c.kind == SI15 ? r.SI15() : c.kind == UI15 ? int64_t(r.UI15()) : int64_t(r.UI30());
    EXPECT_EQ(back, c.value);
  }
}

}  // namespace font_compactor_test
}  // namespace Calyxa::Orl
