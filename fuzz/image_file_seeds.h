/*
 * Builds the seed files for the UI kit's image targets and passes each one, with its folder and
 * file name, to the caller's Store callback. PNG seeds are encoded from a table of libpng write
 * options at 13 by 7 pixels, and one of them is also stored cut in half. JPEG seeds get a leading
 * byte that picks the JPEG target's way in, and the TGA and DDS seeds get a leading byte too. The
 * YIF seeds are stored with no prefix. The result is false if any store fails.
 */
#pragma once
// The UI kit's image file targets' seeds, written by the corpus writer: PNG files from libpng's
// writer and JPEG streams from libjpeg's, and TGA, DDS and YIF files from the readers' test
// header builders.

#include "uikit/render/image/test_image_headers.h"
#include "uikit/render/image/test_image_writers.h"

#include <string>
#include <vector>

namespace ImageFileSeeds {

struct PngSeed {
  const char* name;
  Calyxa::Render::Testing::PngWriteOptions spec;
};

inline std::string SeedPng(const Calyxa::Render::Testing::PngWriteOptions& s, uint32_t w, uint32_t h) {
  // Channels per PNG colour type: RGB (2) has 3, grey with alpha (4) has 2, RGBA (6) has 4, and
  // grey and palette have 1.
  const int channels = s.color == 2 ? 3 : s.color == 4 ? 2 : s.color == 6 ? 4 : 1;
  // Rounds the bits of a row up to whole bytes: for example 13 grey pixels at depth 2 are 26 bits,
  // and (26 + 7) / 8 gives 4 bytes.
  const size_t rowBytes = (size_t(w) * channels * s.depth + 7) / 8;
  std::vector<uint8_t> rows(rowBytes * h);
  // Adding the row index shifts the pattern from row to row, so rows are not identical.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 37 + i / rowBytes);
  // Palette indices stay inside the 16 colours.
  if (s.color == PNG_COLOR_TYPE_PALETTE && s.depth == 8) {
    // Only depth 8 needs the mask, since at depth 4 every index already fits in its four bits.
    for (uint8_t& b : rows) b &= 15;
  }
  return Calyxa::Render::Testing::WritePng(s, w, h, rows);
}

inline std::string SeedJpeg(uint32_t w, uint32_t h, int components, bool progressive, std::string* tables = nullptr) {
  std::vector<uint8_t> pixels(size_t(w) * h * components);
  // Adds 3 per row so each row of the image differs.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 5 + i / (size_t(w) * components) * 3);
  return Calyxa::Render::Testing::WriteJpeg(pixels, w, h, components, progressive, 75, tables);
}

inline std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

template <typename StoreF>
bool WriteImageFileSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa::Render::Testing;
  // Each store below puts its call before the `&& ok`, so the remaining seeds are still stored
  // after a failure.
  bool ok = true;
  const std::string png = corpus + "/png_image_fuzz";
  const PngSeed pngs[] = {
      {"rgba8.png", {6, 8}},
      {"rgb16_interlaced.png", {2, 16, true}},
      {"grey2.png", {0, 2}},
      {"grey16_trns.png", {0, 16, false, true}},
      {"palette4_trns.png", {3, 4, false, true}},
      {"palette8_interlaced.png", {3, 8, true}},
      {"grey_alpha8.png", {4, 8, false, false, true}},
      {"rgb8_gamma.png", {2, 8, false, false, true}},
  };
  for (const PngSeed& s : pngs) ok = Store(png, s.name, SeedPng(s.spec, 13, 7)) && ok;
  const std::string full = SeedPng(pngs[0].spec, 13, 7);
  // Half of the RGBA seed, so the file ends partway through its data.
  ok = Store(png, "cut.png", full.substr(0, full.size() / 2)) && ok;

  const std::string jpeg = corpus + "/jpeg_image_fuzz";
  const std::string base = SeedJpeg(21, 11, 3, false);
  // Prefix 0 sends the bytes down the JPEG target's file path.
  ok = Store(jpeg, "file_base.jpg", std::string(1, '\0') + base) && ok;
  ok = Store(jpeg, "file_progressive.jpg", std::string(1, '\0') + SeedJpeg(21, 11, 3, true)) && ok;
  ok = Store(jpeg, "file_grey.jpg", std::string(1, '\0') + SeedJpeg(9, 17, 1, false)) && ok;
  ok = Store(jpeg, "file_cut.jpg", std::string(1, '\0') + base.substr(0, base.size() * 2 / 3)) && ok;
  // Prefix 1 is the movie-stream path, here with stray marker bytes placed before a whole image.
  ok = Store(jpeg, "stream_stray_marker.jpg", std::string("\x01\xFF\xD9\xFF\xD8", 5) + base) && ok;
  std::string tables;
  const std::string abbreviated = SeedJpeg(21, 11, 3, false, &tables);
  std::string split = "\x02";
  // Mode 2's layout: the tables' length as two bytes, low byte first, then the tables, then the
  // image.
  split += char(tables.size() & 0xFF), split += char(tables.size() >> 8);
  ok = Store(jpeg, "tables_split.jpg", split + tables + abbreviated) && ok;
  // The same tables and image through the stream path, with no length in front.
  ok = Store(jpeg, "stream_tables_first.jpg", "\x01" + tables + abbreviated) && ok;
  // Prefix 3 feeds the memory decoder only the first 300 bytes of a progressive stream.
  ok = Store(jpeg, "memory_progressive_cut.jpg", "\x03" + SeedJpeg(21, 11, 3, true).substr(0, 300)) && ok;

  const std::string tgaDds = corpus + "/tga_dds_image_fuzz";
  ok = Store(tgaDds, "tga_rgb.tga", std::string(1, '\0') + Str(BuildTga({.width = 3, .height = 2}, std::vector<uint8_t>(18, 7)))) && ok;
  ok = Store(tgaDds, "tga_mapped_top.tga",
             std::string(1, '\x06') + Str(BuildTga({.mapType = 1, .imageType = 1, .entrySize = 32, .depth = 8, .descriptor = 0x20,
                                                    .mapLength = 4, .width = 3, .height = 2, .idLength = 3},
                                                   {0, 1, 2, 3, 9, 200}))) &&
       ok;
  ok = Store(tgaDds, "tga_16.tga", "\x02" + Str(BuildTga({.depth = 16, .width = 2, .height = 2}, std::vector<uint8_t>(8, 0x5A)))) && ok;
  ok = Store(tgaDds, "tga_grey8.tga", std::string(1, '\0') + Str(BuildTga({.depth = 8, .width = 2, .height = 2}, {1, 2, 3, 4}))) && ok;
  ok = Store(tgaDds, "dds_dxt1_mips.dds",
             "\x01" + Str(BuildDds({.flags = 0x21007, .height = 8, .width = 6, .mipCount = 3}, std::vector<uint8_t>(48, 0x33)))) &&
       ok;
  ok = Store(tgaDds, "dds_bc7.dds", "\x01" + Str(BuildDds({.fourCC = "DX10", .dx10 = true}, std::vector<uint8_t>(16, 0x44)))) && ok;
  DdsHeader masked{.height = 2, .width = 2, .pfFlags = 0x41, .bits = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
  ok = Store(tgaDds, "dds_masked.dds", "\x03" + Str(BuildDds(masked, std::vector<uint8_t>(16, 0x66)))) && ok;
  DdsHeader alpha{.height = 2, .width = 2, .pfFlags = 0x2, .bits = 8};
  ok = Store(tgaDds, "dds_alpha.dds", "\x01" + Str(BuildDds(alpha, std::vector<uint8_t>(4, 0x77)))) && ok;

  const std::string yif = corpus + "/yif_image_fuzz";
  ok = Store(yif, "rgba.yif", Str(BuildYif({.records = {{16, 64}}}))) && ok;
  ok = Store(yif, "yuv_mips.yif",
             Str(BuildYif({.format = 200, .mips = 3, .planes = 3, .width = 8, .height = 8, .records = {{8, 84}, {4, 21}, {4, 21}}}))) &&
       ok;
  ok = Store(yif, "alpha_plane.yif", Str(BuildYif({.format = 58, .planes = 2, .records = {{2, 8}, {2, 8}}}))) && ok;
  ok = Store(yif, "palette.yif",
             Str(BuildYif({.format = 100, .records = {{4, 16}}, .palette = {0xFF112233, 0x80445566}, .paletteAlpha = true}))) &&
       ok;
  return ok;
}

}  // namespace ImageFileSeeds
