#pragma once
// The UI kit's image file targets' seeds, written by the corpus writer: PNG files from libpng's
// writer and JPEG streams from libjpeg's, and TGA, DDS and YIF files from the readers' test
// header builders.

#include "uikit/render/image/test_image_headers.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ImageFileSeeds {

struct PngSpec {
  const char* name;
  int color, depth;
  bool interlace, trns, gamma;
};

inline void AppendPng(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

inline std::string WritePng(const PngSpec& s, uint32_t w, uint32_t h) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, w, h, s.depth, s.color, s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s.color == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 7)};
    png_set_PLTE(png, info, palette, 1 << (s.depth < 4 ? s.depth : 4));
  }
  if (s.trns) {
    png_byte alphas[4] = {0, 64, 128, 200};
    png_color_16 colour{};
    colour.gray = colour.red = 1;
    png_set_tRNS(png, info, alphas, 4, &colour);
  }
  if (s.gamma) png_set_gAMA(png, info, 1.0);
  png_write_info(png, info);
  const int channels = s.color == 2 ? 3 : s.color == 4 ? 2 : s.color == 6 ? 4 : 1;
  const size_t rowBytes = (size_t(w) * channels * s.depth + 7) / 8;
  std::vector<png_byte> rows(rowBytes * h);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = png_byte(i * 37 + i / rowBytes);
  if (s.color == PNG_COLOR_TYPE_PALETTE && s.depth == 8) {
    for (png_byte& b : rows) b &= 15;
  }
  std::vector<png_bytep> pointers(h);
  for (uint32_t y = 0; y < h; ++y) pointers[y] = rows.data() + y * rowBytes;
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of w x h pixels; with `tablesOut` the tables go there as a tables-only stream and the
// result is the abbreviated image without them.
inline std::string WriteJpeg(uint32_t w, uint32_t h, int components, bool progressive, std::string* tablesOut = nullptr) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  if (tablesOut) {
    jpeg_mem_dest(&c, &buffer, &size);
    jpeg_write_tables(&c);
    tablesOut->assign(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    buffer = nullptr, size = 0;
  }
  jpeg_mem_dest(&c, &buffer, &size);
  jpeg_start_compress(&c, tablesOut ? FALSE : TRUE);
  std::vector<JSAMPLE> row(size_t(w) * components);
  for (uint32_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < row.size(); ++x) row[x] = JSAMPLE((x * 5 + y * 3) & 0xFF);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  jpeg_destroy_compress(&c);
  return out;
}

inline std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

template <typename StoreF>
bool WriteImageFileSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa::Render::Testing;
  bool ok = true;
  const std::string png = corpus + "/png_image_fuzz";
  const PngSpec pngs[] = {
      {"rgba8.png", 6, 8, false, false, false},    {"rgb16_interlaced.png", 2, 16, true, false, false},
      {"grey2.png", 0, 2, false, false, false},    {"grey16_trns.png", 0, 16, false, true, false},
      {"palette4_trns.png", 3, 4, false, true, false}, {"palette8_interlaced.png", 3, 8, true, false, false},
      {"grey_alpha8.png", 4, 8, false, false, true},   {"rgb8_gamma.png", 2, 8, false, false, true},
  };
  for (const PngSpec& s : pngs) ok = Store(png, s.name, WritePng(s, 13, 7)) && ok;
  const std::string full = WritePng(pngs[0], 13, 7);
  ok = Store(png, "cut.png", full.substr(0, full.size() / 2)) && ok;

  const std::string jpeg = corpus + "/jpeg_image_fuzz";
  const std::string base = WriteJpeg(21, 11, 3, false);
  ok = Store(jpeg, "file_base.jpg", std::string(1, '\0') + base) && ok;
  ok = Store(jpeg, "file_progressive.jpg", std::string(1, '\0') + WriteJpeg(21, 11, 3, true)) && ok;
  ok = Store(jpeg, "file_grey.jpg", std::string(1, '\0') + WriteJpeg(9, 17, 1, false)) && ok;
  ok = Store(jpeg, "file_cut.jpg", std::string(1, '\0') + base.substr(0, base.size() * 2 / 3)) && ok;
  ok = Store(jpeg, "stream_stray_marker.jpg", std::string("\x01\xFF\xD9\xFF\xD8", 5) + base) && ok;
  std::string tables;
  const std::string abbreviated = WriteJpeg(21, 11, 3, false, &tables);
  std::string split = "\x02";
  split += char(tables.size() & 0xFF), split += char(tables.size() >> 8);
  ok = Store(jpeg, "tables_split.jpg", split + tables + abbreviated) && ok;
  ok = Store(jpeg, "stream_tables_first.jpg", "\x01" + tables + abbreviated) && ok;
  ok = Store(jpeg, "memory_progressive_cut.jpg", "\x03" + WriteJpeg(21, 11, 3, true).substr(0, 300)) && ok;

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
