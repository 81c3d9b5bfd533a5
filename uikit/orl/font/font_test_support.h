/*
 * Gives font tests a fixture that loads a one-frame movie built from given tags and looks up fonts
 * by id in the loaded data. It also gives a decoder that turns packed glyph path bytes back into
 * paths of absolute points. The fixture keeps one loaded definition at a time and releases it on
 * reload and on teardown. The decoder reads a kind byte, three style indices and a start point for
 * each path, then edge records until an end marker; a zero kind byte ends the stream.
 */
#pragma once
// Test support for the font tests: a loader fixture that loads writer-made movies and finds their
// fonts by id, and a decoder of the packed glyph path bytes that DecodeGlyphShape writes.

#include "uikit/orl/font/font.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_font_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Calyxa::Testing {

class FontLoaderTest : public LoaderTestBase {
 protected:
  void TearDown() override {
    if (def_) def_->Release();
    def_ = nullptr;
    LoaderTestBase::TearDown();
  }
  // Releases any earlier definition first, then wraps the tags between a file-attributes tag and a
  // show-frame plus end tag. A failed load leaves def_ null and stops the test.
  void LoadTags(std::vector<SwfBytes> tags) {
    if (def_) def_->Release();
    SwfMovie movie;
    movie.Tags.push_back(SwfFileAttributesTag(0x08));
    for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
    movie.Tags.push_back(SwfShowFrameTag());
    movie.Tags.push_back(SwfEndTag());
    def_ = FromBytes(movie.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr) << Messages();
  }
  // Null before any load has succeeded.
  Orl::Font* FontOf(uint32_t id) const { return def_ ? def_->GetDataDef()->FindFont(id) : nullptr; }

  Orl::MovieDefImpl* def_ = nullptr;
};

// One path of packed glyph path data: absolute points, curves as control and anchor.
struct DecodedPath {
  struct Point {
    int32_t x, y;
    bool control;
  };
  uint32_t kind = 0, fill0 = 0, fill1 = 0, stroke = 0;
  std::vector<Point> points;
};

// Reads the bytes back (paths until the 0 byte); false on a malformed stream.
inline bool DecodePackedPaths(const uint8_t* p, size_t size, std::vector<DecodedPath>* out) {
  size_t i = 0;
  // Reads past the end yield 0 instead of touching memory, so only the explicit size checks detect
  // truncation.
  auto byte = [&]() -> uint32_t { return i < size ? p[i++] : 0; };
  // The low two bits of the first byte count the extra bytes (0 to 3); its upper six bits are the
  // low bits of the value. Each extra byte supplies the next 8 bits; for example, 0x05 0x02 gives
  // 1 | 2 << 6 = 129.
  auto unsignedValue = [&]() {
    const uint32_t b0 = byte();
    const unsigned k = b0 & 3;
    uint32_t v = b0 >> 2;
    for (unsigned j = 0; j < k; ++j) v |= byte() << (6 + 8 * j);
    return v;
  };
  // Same layout as unsignedValue, then sign-extended from 6 + 8k bits; for example, the single
  // byte 0xFC gives 63, read as -1 in 6 bits.
  auto signedValue = [&]() {
    const uint32_t b0 = byte();
    const unsigned k = b0 & 3;
    uint32_t v = b0 >> 2;
    for (unsigned j = 0; j < k; ++j) v |= byte() << (6 + 8 * j);
    const unsigned bits = 6 + 8 * k;
    return bits >= 32 ? int32_t(v) : int32_t(v << (32 - bits)) >> (32 - bits);
  };
  while (i < size) {
    uint32_t kind = byte();
    if (kind == 0) return true;
    // An odd first byte means the kind continues into the next byte, which is shifted in above its
    // 7 remaining bits.
    if (kind & 1) kind = (kind >> 1) | (byte() << 7);
    else kind >>= 1;
    DecodedPath path;
    path.kind = kind;
    path.fill0 = unsignedValue();
    path.fill1 = unsignedValue();
    path.stroke = unsignedValue();
    int32_t x = signedValue(), y = signedValue();
    path.points.push_back({x, y, false});
    for (;;) {
      if (i >= size) return false;
      // Peeks at the byte without consuming it: its low four bits select the edge type, and 15
      // ends the path.
      const uint32_t first = p[i];
      const unsigned type = first & 15;
      if (type == 15) {
        ++i;
        break;
      }
      // Gives the number of bytes after the first in each edge record. The record is read
      // little-endian into a 128-bit word, with fields starting above the 4-bit type; type 14
      // spans all 16 bytes.
      static const unsigned extra[15] = {1, 3, 1, 3, 1, 2, 3, 7, 2, 3, 4, 5, 6, 7, 15};
      unsigned __int128 word = 0;
      for (unsigned j = 0; j <= extra[type]; ++j) word |= (unsigned __int128)byte() << (8 * j);
      auto field = [&](unsigned at, unsigned bits) {
        const uint64_t v = uint64_t(word >> at) & ((uint64_t(1) << bits) - 1);
        return int32_t(int64_t(v << (64 - bits)) >> (64 - bits));
      };
      // Types 0 and 1 move x, types 2 and 3 move y; even types carry a 12-bit delta and odd types
      // a 28-bit delta.
      if (type < 4) {
        const int32_t d = field(4, (type & 1) ? 28 : 12);
        if (type < 2) x += d; else y += d;
        path.points.push_back({x, y, false});
      } else if (type < 8) {
        static const unsigned bits[4] = {6, 10, 14, 30};
        const unsigned b = bits[type - 4];
        x += field(4, b);
        y += field(4 + b, b);
        path.points.push_back({x, y, false});
      } else {
        // Each curve carries four deltas of equal width, for example 5 bits for type 8 in a 3-byte
        // record. The control point is relative to the current point, and the anchor is also
        // relative to the current point, not to the control point.
        const unsigned b = type == 14 ? 31 : 5 + 2 * (type - 8);
        const int32_t cx = x + field(4, b), cy = y + field(4 + b, b);
        x += field(4 + 2 * b, b);
        y += field(4 + 3 * b, b);
        path.points.push_back({cx, cy, true});
        path.points.push_back({x, y, false});
      }
    }
    out->push_back(path);
  }
  // Running out of bytes before a zero kind byte is malformed; the paths already decoded stay in
  // out.
  return false;
}

}  // namespace Calyxa::Testing
