// libFuzzer target of the compact font writer: outlines from the input are written through the
// writer and the block read back by the compacted font reader, which must read every glyph,
// path and edge the writer wrote, with every point inside the format's signed 15 bits.
// Input: byte 0 bit 0 deduplication on; then records, each an op byte (low three bits: 0 MoveTo,
// 1 LineTo, 2 QuadTo, 3 the glyph's end, 4 a kerning pair, 5-7 metrics) and its operands:
// coordinates as little-endian 16-bit values, or 24-bit ones when the op byte's bit 7 is set.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/font/compacted_font.h"
#include "uikit/orl/text/font_compactor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Calyxa;

namespace {

struct FuzzInput {
  const uint8_t* data;
  size_t size, at;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Coord(bool wide) {
    uint32_t v = Byte();
    v |= uint32_t(Byte()) << 8;
    if (!wide) return int16_t(v);
    v |= uint32_t(Byte()) << 16;
    return int32_t(v << 8) >> 8;
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

bool InRange(int64_t v) { return v >= -16384 && v <= 16383; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1 || size > (1u << 16)) return 0;
  FuzzInput in{data, size, 1};
  const bool dedupe = data[0] & 1;
  std::vector<uint8_t> block;
  {
    Orl::FontCompactor writer(&block);
    writer.StartFont("Fuzz", 0x2000, 1024, 900, 200, 0);
    while (in.More()) {
      const uint8_t op = in.Byte();
      const bool wide = op & 0x80;
      switch (op & 7) {
        case 0: {
          const int32_t x = in.Coord(wide), y = in.Coord(wide);
          writer.MoveTo(x, y);
          break;
        }
        case 1: {
          const int32_t x = in.Coord(wide), y = in.Coord(wide);
          writer.LineTo(x, y);
          break;
        }
        case 2: {
          const int32_t cx = in.Coord(wide), cy = in.Coord(wide), ax = in.Coord(wide), ay = in.Coord(wide);
          writer.QuadTo(cx, cy, ax, ay);
          break;
        }
        case 3:
          writer.EndGlyph(dedupe);
          break;
        case 4: {
          const uint8_t a = in.Byte(), b = in.Byte();
          writer.AddKerningPair(uint16_t(32 + a), uint16_t(32 + b), in.Coord(false));
          break;
        }
        default: {
          const int32_t a = in.Coord(false), d = in.Coord(false);
          writer.SetFontMetrics(a, d, 0);
          break;
        }
      }
    }
    writer.EndGlyph(dedupe);
    for (uint32_t i = 0; i < writer.GetGlyphCount(); ++i) {
      writer.SetGlyphCode(i, uint16_t(32 + i));
      writer.SetGlyphAdvance(i, int32_t(i));
    }
    writer.EndFont();
  }

  auto* font = new Orl::CompactedFont;
  ArrayBuf<uint8_t>& buffer = font->GetBuffer();
  if (buffer.Resize(block.size())) {
    for (size_t i = 0; i < block.size(); ++i) buffer[i] = block[i];
    Check(font->ReadHeader() == block.size());
    const Orl::CompactedFontView& view = font->GetView();
    for (uint32_t g = 0; g < view.GetGlyphCount(); ++g) {
      Orl::CompactedGlyphReader reader;
      Check(view.ReadGlyphHeader(g, &reader));
      const uint32_t pathCount = reader.PathCount;
      Orl::CompactedPath path;
      uint32_t paths = 0;
      while (view.ReadPath(&reader, &path)) {
        ++paths;
        Check(InRange(path.X) && InRange(path.Y));
        int64_t x = path.X, y = path.Y;
        uint32_t pos = path.EdgePos;
        Orl::CompactedEdge e;
        for (uint32_t i = 0; i < path.EdgeCount; ++i) {
          Check(view.ReadEdge(&pos, &e));
          x += e.Cx;
          y += e.Cy;
          if (e.Curve) {
            Check(InRange(x) && InRange(y));
            x += e.Ax;
            y += e.Ay;
          }
          Check(InRange(x) && InRange(y));
        }
      }
      Check(paths == pathCount);
    }
  }
  font->Release();
  return 0;
}
