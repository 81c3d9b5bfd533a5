#pragma once
// Test support: PNG and JPEG files written in memory by libpng's and libjpeg's own writers, for
// the fuzzers' seeds and the readers' benchmark.

// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Calyxa::Render::Testing {

struct PngWriteOptions {
  int color = PNG_COLOR_TYPE_RGB_ALPHA, depth = 8;
  bool interlace = false, trns = false, gamma = false;
  int compression = 6;
};

inline void AppendPngBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// `rows` holds h packed rows in the layout that `s` describes; empty on a libpng error.
inline std::string WritePng(const PngWriteOptions& s, uint32_t w, uint32_t h, const std::vector<uint8_t>& rows) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, AppendPngBytes, nullptr);
  png_set_compression_level(png, s.compression);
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
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> pointers(h);
  for (uint32_t y = 0; y < h; ++y) pointers[y] = const_cast<png_bytep>(rows.data() + y * rowBytes);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of `pixels` (w x h, 3 components RGB or 1 grey); with `tablesOut` the tables go there
// as a tables-only stream and the result is the image without them.
inline std::string WriteJpeg(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h, int components, bool progressive,
                             int quality = 75, std::string* tablesOut = nullptr) {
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
  jpeg_set_quality(&c, quality, TRUE);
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
  for (uint32_t y = 0; y < h; ++y) {
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(pixels.data() + size_t(y) * w * components)};
    jpeg_write_scanlines(&c, row, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  jpeg_destroy_compress(&c);
  return out;
}

}  // namespace Calyxa::Render::Testing
