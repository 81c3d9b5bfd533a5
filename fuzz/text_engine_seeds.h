#pragma once
// Seeds of the filter-list and compact-font targets (the text engine's readers and writer),
// written by the corpus writer.

#include "uikit/orl/test_swf_writer.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// Filter lists of every kind the reader builds, a convolution to skip and an unknown record.
template <typename StoreF>
bool WriteFilterListSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa::Testing;
  const std::string folder = corpus + "/filter_list_fuzz";
  auto store = [&](const std::string& name, const SwfBytes& bytes) {
    return Store(folder, name, std::string(bytes.begin(), bytes.end()));
  };
  float matrix[20] = {};
  for (int i = 0; i < 20; i += 6) matrix[i] = 1.0f;
  const SwfBytes bevel = {3, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0x21};
  const SwfBytes gradientGlow = {4, 2, 0xFF, 0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0, 255, 0, 0, 2, 0, 0, 0, 2, 0,
                                 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0xA3};
  bool ok = store("blur_and_shadow", SwfFilterList({SwfBlurFilter(0x40000, 0x40000, 3),
                                                    SwfDropShadowFilter(0x000000FF, 0x40000, 51472, 0x40000, 0x100, 1)}));
  ok = store("bevels", SwfFilterList({bevel, gradientGlow})) && ok;
  ok = store("matrix_and_convolution", SwfFilterList({SwfColorMatrixFilter(matrix), SwfConvolutionFilter(3, 3)})) && ok;
  SwfBytes unknown = {2, 9};
  const SwfBytes blur = SwfBlurFilter(0x10000, 0x10000, 1);
  unknown.insert(unknown.end(), blur.begin(), blur.end());
  ok = store("unknown_id", unknown) && ok;
  return ok;
}

// Outline records as the compact-font target reads them: a square, a curve, a glyph twice (for
// deduplication), coordinates past the format's range and a kerning pair.
template <typename StoreF>
bool WriteCompactFontSeeds(const std::string& corpus, StoreF Store) {
  const std::string folder = corpus + "/compact_font_fuzz";
  auto point = [](std::string* s, int32_t x, int32_t y) {
    for (int32_t v : {x, y}) {
      s->push_back(char(v & 0xFF));
      s->push_back(char((v >> 8) & 0xFF));
    }
  };
  std::string square(1, '\1');
  for (int copy = 0; copy < 2; ++copy) {
    square.push_back(0);
    point(&square, 0, 0);
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{500, 0}, {500, -700}, {0, -700}, {0, 0}}) {
      square.push_back(1);
      point(&square, x, y);
    }
    square.push_back(3);
  }
  square.push_back(4);
  square.push_back(0);
  square.push_back(1);
  point(&square, -40, 0);
  bool ok = Store(folder, "two_squares_deduplicated", square);
  std::string curve(1, '\0');
  curve.push_back(0);
  point(&curve, 0, 0);
  curve.push_back(2);
  point(&curve, 250, -900);
  point(&curve, 500, 0);
  curve.push_back(1);
  point(&curve, 0, 0);
  ok = Store(folder, "curve", curve) && ok;
  // Wide coordinates (24-bit) far beyond 15 bits.
  std::string wide(1, '\0');
  for (auto [op, x, y] : std::vector<std::tuple<int, int32_t, int32_t>>{
           {0x80, -3000000, -3000000}, {0x81, 3000000, -3000000}, {0x81, 3000000, 3000000}, {0x81, -100, 3000000}}) {
    wide.push_back(char(op));
    for (int32_t v : {x, y}) {
      for (int b = 0; b < 3; ++b) wide.push_back(char((v >> (8 * b)) & 0xFF));
    }
  }
  ok = Store(folder, "beyond_range", wide) && ok;
  return ok;
}
