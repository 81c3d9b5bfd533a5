#pragma once
// Seeds of the drawing API and BitmapData targets, written by the corpus writer: the Graphics
// and BitmapData tests' cases in the targets' operation streams (see graphics_path_fuzz.cpp and
// bitmapdata_fuzz.cpp for the forms). Numbers are written whole (the 0xFF form), so each seed
// passes the values the tests pass.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace DisplayClassSeeds {

class Ops {
 public:
  Ops& B(int b) {
    s_.push_back(char(uint8_t(b)));
    return *this;
  }
  Ops& W(uint32_t w) {
    for (int shift = 24; shift >= 0; shift -= 8) B(int(w >> shift) & 0xFF);
    return *this;
  }
  Ops& N(double d) {
    B(0xFF);
    char raw[8];
    std::memcpy(raw, &d, 8);
    s_.append(raw, 8);
    return *this;
  }
  Ops& Ns(std::initializer_list<double> values) {
    for (double d : values) N(d);
    return *this;
  }
  // A special number by its selector byte (0xF8 NaN, 0xF9 +infinity, 0xFB 1e300).
  Ops& Special(int selector) { return B(selector); }
  const std::string& Bytes() const { return s_; }

 private:
  std::string s_;
};

// drawPath's or a GraphicsPath's commands, data and winding (0 evenOdd, 1 nonZero, 2 "odd").
inline Ops& PathArgs(Ops& o, std::initializer_list<int> commands, std::initializer_list<double> data, int winding) {
  o.B(int(commands.size()));
  for (int c : commands) o.B(c);
  o.B(int(data.size())).Ns(data);
  return o.B(winding);
}

// A gradient's arguments: `n` colours, alphas one fewer than spreadByte says, ratios, no matrix.
inline Ops& Gradient(Ops& o, int type, std::initializer_list<uint32_t> colors, std::initializer_list<double> alphas,
                     std::initializer_list<double> ratios, int spread, double focal, int argCount) {
  o.B(int(colors.size())).B(int(alphas.size() - colors.size() + 1)).B(type);
  for (uint32_t c : colors) o.W(c);
  o.Ns(alphas);
  if (ratios.size() == 0) {
    o.B(1);
  } else {
    o.B(0).Ns(ratios);
  }
  return o.B(1).B(spread).B(0).N(focal).B(argCount - 3);
}

template <typename StoreF>
bool WriteGraphicsPathSeeds(const std::string& corpus, StoreF Store) {
  const std::string folder = corpus + "/graphics_path_fuzz";
  bool ok = true;
  {
    Ops o;  // fills, alpha 0.5, the shape methods
    o.B(3).W(0xFF0000).N(0.5);
    o.B(11).Ns({0, 0, 100, 50});
    o.B(0x1B).Ns({0, 0, 10});
    o.B(0x1C).Ns({0, 0, 400, 200});
    o.B(12).Ns({10, 10, 80, 60, 30});
    o.B(13).Ns({0, 0, 100, 100, 30, 10, 0, 50});
    o.B(14);
    ok = Store(folder, "shapes", o.Bytes()) && ok;
  }
  {
    Ops o;  // an even-odd path, then [1, 2, 6] running past its data, then "odd"
    o.B(3).W(0x00FF00).N(1);
    PathArgs(o.B(0), {1, 2, 2, 2, 3}, {0, 0, 100, 0, 100, 100, 0, 100, 50, 150, 0, 0}, 0);
    PathArgs(o.B(0), {1, 2, 6}, {0, 0, 10, 10, 20}, 1);
    PathArgs(o.B(0), {1, 2}, {0, 0, 10, 10}, 2);
    o.B(14);
    ok = Store(folder, "paths", o.Bytes()) && ok;
  }
  {
    Ops o;  // lines of every cap and joint, linear and radial gradients, focal 3, null ratios
    o.B(6).N(4).W(0x336699).N(1).B(0).B(2).B(1).N(3);
    o.B(9).Ns({100, 0});
    o.B(10).Ns({150, 50, 100, 100});
    o.B(6).N(0).W(0).N(1).B(4).B(1).B(2).N(1);
    o.B(8).Ns({0, 0});
    o.B(9).Ns({50, 50});
    Gradient(o.B(4), 1, {0xFF0000, 0x0000FF, 0x00FF00}, {2, -1, 0.5}, {}, 1, 3, 8);
    o.B(11).Ns({0, 0, 200, 100});
    Gradient(o.B(7), 0, {0, 0xFFFFFF}, {1, 1}, {0, 255}, 2, 0.5, 6);
    o.B(9).Ns({200, 200});
    o.B(0x0F);
    ok = Store(folder, "lines_gradients", o.Bytes()) && ok;
  }
  {
    Ops o;  // drawGraphicsData: a stroke with a gradient fill, a solid fill, a path, an end fill
    o.B(1).B(5);
    o.B(4).N(2).B(0).B(1).B(1).N(3).B(1);
    Gradient(o.B(2), 0, {0, 0xFFFFFF}, {1, 1}, {0, 255}, 0, 0, 4);
    o.B(1).W(0x123456).N(0.5);
    PathArgs(o.B(0), {1, 2, 2}, {0, 0, 10, 0, 10, 10}, 1);
    o.B(3).B(1).B(1).B(1);
    o.B(5);
    ok = Store(folder, "graphics_data", o.Bytes()) && ok;
  }
  {
    Ops o;  // NaN, infinity and huge values; a bitmap fill; a path built by its appends
    o.B(3).W(0xFF).N(1);
    o.B(11).Special(0xF8).N(0).N(10).N(10);
    o.B(11).N(0).N(0).Special(0xF9).N(10);
    o.B(9).Special(0xFB).Special(0xFC);
    o.B(5).B(1).B(1);
    o.B(11).Ns({0, 0, 30, 30});
    o.B(2).B(4).B(0).B(0).Ns({0, 0}).B(0).B(1).Ns({40, 0}).B(1).Ns({40, 40, 0, 40}).B(0).B(3).Special(0xF8).N(1);
    o.B(14);
    ok = Store(folder, "wild_values", o.Bytes()) && ok;
  }
  return ok;
}

// A rectangle or a point with whole coordinates (each byte is a coordinate minus 32).
inline Ops& Rect(Ops& o, int x, int y, int w, int h) { return o.B(0).B(x - 32).B(y - 32).B(w - 32).B(h - 32); }
inline Ops& Point(Ops& o, int x, int y) { return o.B(0).B(x - 32).B(y - 32); }

template <typename StoreF>
bool WriteBitmapDataSeeds(const std::string& corpus, StoreF Store) {
  const std::string folder = corpus + "/bitmapdata_fuzz";
  bool ok = true;
  {
    Ops o;  // fills and copies between the transparent (0) and opaque (1) images
    Rect(o.B(0x01), 4, 4, 20, 10).W(0xFF336699);
    Rect(o.B(0x11), 0, 0, 64, 64).W(0x80FF0000);
    Point(Point(Rect(o.B(0x12), 0, 0, 32, 32), 8, 8).B(1), 0, 0).B(1).B(3);  // copyPixels with an alpha image
    Point(Rect(o.B(0x03), 0, 0, 64, 64), 0, 0).B(1).B(8);                                     // copyChannel red to alpha
    Point(Rect(o.B(0x19), 0, 0, 64, 64), 2, 2).W(128).W(64).W(200).W(256);                    // merge
    o.B(0x07).B(10 - 32).B(10 - 32).W(0xFF00FF00);                                             // floodFill
    o.B(0x08).B(3 - 32).B(-5 - 32);                                                             // scroll
    o.B(0x0E).B(0xFF).B(0).B(1).B(0xFF).B(0);                                                  // compare, hitTest
    ok = Store(folder, "fills_copies", o.Bytes()) && ok;
  }
  {
    Ops o;  // threshold with each operation, "=<" refused; histogram and colour bounds
    for (int op = 0; op < 7; ++op) {
      Point(Rect(o.B(0x05), 0, 0, 64, 64), 0, 0).B(op).W(0x80808080).W(0xFFFF0000).W(0x00FF0000).B(op & 1).B(3);
    }
    Rect(o.B(0x46), 0, 0, 32, 32).W(0xFF000000).W(0xFF000000).B(1);
    ok = Store(folder, "threshold_histogram", o.Bytes()) && ok;
  }
  {
    Ops o;  // colour transform, palette map, noise, perlin noise with huge octaves and 200 offsets
    Rect(o.B(0x04), 0, 0, 64, 64).Ns({0.5, 1.25, 0.75, 0.9, 300, -20, 30, 0});
    Point(Rect(o.B(0x0A), 0, 0, 64, 64), 0, 0).B(0).B(3).W(1).W(2).W(3).B(1).B(1).B(1);
    o.B(0x4B).W(7).B(10).B(200).B(7).B(0);
    o.B(0x0B).B(1).W(4000000000u).N(4).N(4).W(1).B(0).B(1).B(15).B(0).B(0).B(200);
    for (int i = 0; i < 200; ++i) o.N(i).N(i);
    o.B(0x0B).B(0).B(3).N(16).N(8).W(9).B(1).B(0).B(7).B(1).B(1);
    Point(Rect(o.B(0x0C), 0, 0, 64, 64), 0, 0).W(5).W(400).W(0xFF00FF00);
    ok = Store(folder, "transforms_noise", o.Bytes()) && ok;
  }
  {
    Ops o;  // getPixels partly outside into setPixels, getVector into a short setVector, far rects
    Rect(Rect(o.B(0x0D), 60, 60, 8, 8).B(0), 0, 0, 8, 8);
    Rect(Rect(o.B(0x4D), 0, 0, 4, 1), 0, 0, 8, 8);
    o.B(0x01).B(0x80).Special(0xFD).N(0).Special(0xFB).N(1).W(0xFFFFFFFF);
    o.B(0x0D).B(0x80).N(-3e9).N(0).N(1e10).N(1).B(0).B(0).B(0).B(1).B(1).B(0);
    o.B(0x1F);  // clone
    o.B(0x7F);  // dispose, then the rest meets a disposed image
    Rect(o.B(0x11), 0, 0, 4, 4).W(1);
    ok = Store(folder, "pixels_edges", o.Bytes()) && ok;
  }
  return ok;
}

}  // namespace DisplayClassSeeds
