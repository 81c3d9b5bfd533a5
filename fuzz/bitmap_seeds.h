#pragma once
// Seeds of the bitmap tag targets, written by the corpus writer: tiny images of every lossless
// format, JPEG streams from libjpeg in every tag form, and the damaged cases the decoders must
// refuse safely (a palette index out of range, an alpha offset past the data, a declared
// 65535 x 65535 image), and a PNG file in a DefineBitsJPEG2 tag.

#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/render/image/test_image_writers.h"

#include <string>
#include <vector>

namespace BitmapSeeds {

using Calyxa::Testing::SwfBitWriter;
using Calyxa::Testing::SwfBytes;

// The tag body (without the tag header) of a lossless image.
inline SwfBytes LosslessBody(uint8_t format, uint16_t w, uint16_t h, uint8_t table, const SwfBytes& raw) {
  SwfBitWriter b;
  b.U16(1);
  b.U8(format);
  b.U16(w);
  b.U16(h);
  if (format == 3) b.U8(table);
  b.Bytes(Calyxa::Testing::SwfZlib(raw));
  return b.Take();
}

template <typename StoreF>
bool WriteBitmapSeeds(const std::string& corpus, StoreF Store) {
  const std::string lossless = corpus + "/swf_bitmap_fuzz";
  const std::string jpeg = corpus + "/swf_jpeg_fuzz";
  auto put = [&](const std::string& folder, const char* name, uint8_t selector, const SwfBytes& body) {
    std::string bytes(1, char(selector));
    bytes.append(body.begin(), body.end());
    return Store(folder, name, bytes);
  };
  bool ok = true;
  ok = put(lossless, "mapped_rgb", 0, LosslessBody(3, 3, 2, 1, {1, 2, 3, 4, 5, 6, 0, 1, 1, 0, 1, 0, 0, 0})) && ok;
  ok = put(lossless, "mapped_rgba_index_past_table", 1,
           LosslessBody(3, 3, 1, 0, {255, 0, 0, 255, 0, 7, 9, 0})) && ok;
  ok = put(lossless, "rgb15", 0, LosslessBody(4, 3, 1, 0, {0xFF, 0x7F, 0, 0x7C, 0x1F, 0, 0, 0})) && ok;
  ok = put(lossless, "xrgb32", 0, LosslessBody(5, 2, 1, 0, {0, 1, 2, 3, 0, 4, 5, 6})) && ok;
  ok = put(lossless, "argb32", 1, LosslessBody(5, 2, 2, 0, {128, 64, 32, 0, 255, 1, 2, 3, 0, 0, 0, 0, 8, 200, 0, 0})) && ok;
  ok = put(lossless, "huge_declared", 1, LosslessBody(5, 65535, 65535, 0, {0, 0, 0, 0})) && ok;

  std::vector<uint8_t> pixels(8 * 8 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  std::string tables;
  const std::string abbreviated = Calyxa::Render::Testing::WriteJpeg(pixels, 8, 8, 3, false, 75, &tables);
  const std::string full = Calyxa::Render::Testing::WriteJpeg(pixels, 8, 8, 3, false, 75);
  SwfBytes withTables = {uint8_t(tables.size() & 0xFF), uint8_t(tables.size() >> 8)};
  withTables.insert(withTables.end(), tables.begin(), tables.end());
  withTables.insert(withTables.end(), abbreviated.begin(), abbreviated.end());
  ok = put(jpeg, "tables_and_bits", 0, withTables) && ok;
  ok = put(jpeg, "jpeg2", 1, SwfBytes(full.begin(), full.end())) && ok;
  std::vector<uint8_t> rgba(4 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 11);
  const std::string png = Calyxa::Render::Testing::WritePng({}, 4, 4, rgba);
  ok = put(jpeg, "png_in_jpeg2", 1, SwfBytes(png.begin(), png.end())) && ok;
  const SwfBytes alpha = Calyxa::Testing::SwfZlib(SwfBytes(64, 0x80));
  for (uint8_t form : {uint8_t(2), uint8_t(3)}) {
    SwfBitWriter b;
    b.U32(uint32_t(full.size()));
    if (form == 3) b.U16(0);
    b.Bytes(full);
    b.Bytes(alpha);
    ok = put(jpeg, form == 2 ? "jpeg3" : "jpeg4", form, b.Take()) && ok;
  }
  SwfBitWriter past;
  past.U32(0x7FFFFFFF);
  past.Bytes(full);
  past.Bytes(alpha);
  ok = put(jpeg, "alpha_offset_past_data", 2, past.Take()) && ok;
  return ok;
}

}  // namespace BitmapSeeds
