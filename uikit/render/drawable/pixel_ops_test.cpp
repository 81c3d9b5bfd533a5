#include "uikit/render/drawable/pixel_ops.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/render/drawable/test_pixels.h"
#include "uikit/render/random_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <set>
#include <string>

namespace Calyxa::Render {
namespace {

using Testing::TestPixels;

TEST(DrawableClipTest, SourceRectanglesAgainstHandClippedResults) {
  struct Case {
    uint32_t sw, sh, tw, th;
    Rect rect;
    int32_t dx, dy;
    bool ok;
    Rect dest;
    int32_t ox, oy;
  } cases[] = {
      {4, 4, 4, 4, {0, 0, 4, 4}, 0, 0, true, {0, 0, 4, 4}, 0, 0},
      {4, 4, 4, 4, {0, 0, 4, 4}, 2, -1, true, {2, 0, 4, 3}, 2, -1},
      {4, 4, 4, 4, {-2, -2, 2, 2}, 0, 0, true, {2, 2, 4, 4}, 2, 2},       // source corner clipped, then moved
      {4, 4, 8, 8, {1, 1, 3, 3}, 5, 6, true, {5, 6, 7, 8}, 4, 5},
      {4, 4, 4, 4, {0, 0, 4, 4}, 4, 0, true, {4, 0, 4, 4}, 4, 0},          // touches the right edge: empty
      {4, 4, 4, 4, {0, 0, 4, 4}, 5, 0, false, {}, 0, 0},                   // wholly right of the target
      {4, 4, 8, 8, {1, 1, 3, 3}, -10, 0, false, {}, 0, 0},                 // wholly left
      {4, 4, 4, 4, {5, 0, 6, 4}, 0, 0, false, {}, 0, 0},                   // right of the source
      {4, 4, 4, 4, {0, -3, 4, -1}, 0, 0, false, {}, 0, 0},                 // above the source
      {4, 4, 4, 4, {INT32_MIN, 0, INT32_MAX, 4}, INT32_MAX, 0, false, {}, 0, 0},
      {4, 4, 4, 4, {0, 0, INT32_MAX, INT32_MAX}, INT32_MIN, INT32_MIN, false, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SourceClip clip;
    const bool ok = ClipSourceRects(c.sw, c.sh, c.tw, c.th, c.rect, c.dx, c.dy, &clip);
    SCOPED_TRACE(testing::Message() << "rect " << c.rect.x1 << "," << c.rect.y1 << "," << c.rect.x2 << "," << c.rect.y2 << " to "
                                    << c.dx << "," << c.dy);
    ASSERT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(clip.Dest, c.dest);
    EXPECT_EQ(clip.OffsetX, c.ox);
    EXPECT_EQ(clip.OffsetY, c.oy);
  }
}

SourceClip Whole(uint32_t w, uint32_t h) { return SourceClip{Rect{0, 0, int32_t(w), int32_t(h)}, 0, 0}; }

// Random pixels whose channels favour the values where the arithmetic has its edges.
std::vector<uint32_t> RandomWords(std::mt19937& rng, size_t n) {
  static const uint32_t edges[] = {0, 1, 127, 128, 254, 255};
  std::vector<uint32_t> w(n);
  for (uint32_t& p : w) {
    p = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t v = rng() % 3 == 0 ? edges[rng() % 6] : rng() & 0xFF;
      p |= v << shift;
    }
  }
  return w;
}

std::string JsonWords(const std::vector<uint32_t>& w) {
  std::string s = "[";
  for (size_t i = 0; i < w.size(); ++i) s += (i ? "," : "") + std::to_string(w[i]);
  return s + "]";
}

struct ModelRecords {
  std::string json = "[";
  int count = 0;
  void Add(const char* op, bool targetTransparent, bool sourceTransparent, const std::string& params, const std::vector<uint32_t>& source,
           const std::vector<uint32_t>& second, const std::vector<uint32_t>& dest, const std::vector<uint32_t>& result) {
    json += std::string(count++ ? "," : "") + "{\"op\":\"" + op + "\",\"target_transparent\":" + (targetTransparent ? "true" : "false") +
            ",\"source_transparent\":" + (sourceTransparent ? "true" : "false") + ",\"params\":" + params +
            ",\"source\":" + JsonWords(source) + ",\"second\":" + JsonWords(second) + ",\"dest\":" + JsonWords(dest) +
            ",\"result\":" + JsonWords(result) + "}";
  }
};

std::string FloatText(float f) {
  if (std::isnan(f)) return "NaN";  // as Python's json reads them
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", double(f));  // C locale in the test process
  return buf;
}

// Runs the numpy models on the records; skips without numpy.
void RunModelCheck(ModelRecords& records) {
  records.json += "]";
  const std::string path = std::string(VISTREL_BINARY_DIR) + "/drawable_pixel_ops_cases_" + std::to_string(records.count) + ".json";
  std::ofstream(path) << records.json;
  const auto r = Calyxa::Testing::RunChildProcess(
      {Calyxa::Testing::Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/render/drawable/testdata/pixel_ops_check.py", path});
  std::remove(path.c_str());
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

// Colour arithmetic of every source command on random images, opaque and transparent, against
// numpy models written from the commands' rules.
TEST(DrawablePixelOpsTest, ColourArithmeticMatchesNumpyModels) {
  std::mt19937 rng(71);
  const uint32_t w = 16, h = 8;
  ModelRecords records;
  PixelAccess perPixel;  // not the shared accessor: no rows of words
  // Each case also on images stored R8G8B8A8: the bodies that walk stored words of either order,
  // and those that go pixel by pixel there, must give the same pixels.
  for (int round = 0; round < 16; ++round) {
    const bool tt = (round & 1) != 0, st = (round & 2) != 0;
    PixelAccess* access = round & 4 ? &perPixel : nullptr;
    const ImageFormat format = round & 8 ? Format_R8G8B8A8 : Format_B8G8R8A8;
    // The pixel words of stored words.
    auto argb = [&](std::vector<uint32_t> words) {
      if (format == Format_R8G8B8A8)
        for (uint32_t& p : words) p = PixelSurface::SwapRedBlue(p);
      return words;
    };
    TestPixels src(w, h, RandomWords(rng, w * h), format), dst(w, h, RandomWords(rng, w * h), format),
        second(w, h, RandomWords(rng, w * h), format);
    if (!tt)
      for (uint32_t& p : dst.Words) p |= 0xFF000000u;  // an opaque image only ever holds alpha 255
    // Every other pixel of the second image equals the first, or differs only in alpha.
    for (size_t i = 0; i < second.Words.size(); i += 2) second.Words[i] = i % 4 ? src.Words[i] : (src.Words[i] ^ 0x5A000000u);
    auto run = [&](const char* op, const std::string& params, auto&& body, const std::vector<uint32_t>& secondWords) {
      TestPixels out(dst);
      TestPixels s(src);
      PixelSurface target = out.Surface(tt, access), source = s.Surface(st, access);
      body(target, source);
      records.Add(op, tt, st, params, argb(src.Words), argb(secondWords), argb(dst.Words), argb(out.Words));
    };
    const Cxform cxforms[] = {Cxform{}, Cxform{{{0.5f, 1.25f, -0.75f, 0.3f}, {0.1f, -0.2f, 0.6f, 0.25f}}},
                              Cxform{{{2.0f, 0.0f, 1.0f, 0.7f}, {-1.0f, 0.5f, 0.0f, 0.1f}}},
                              Cxform{{{NAN, INFINITY, -INFINITY, 1.0f}, {0.0f, -INFINITY, INFINITY, NAN}}}};
    for (const Cxform& cx : cxforms) {
      std::string p = "[";
      for (int i = 0; i < 8; ++i) p += (i ? "," : "") + FloatText(cx.M[i / 4][i % 4]);
      // The source is the target itself, as the command issues it.
      TestPixels out(tt == st ? src : dst);
      PixelSurface target = out.Surface(tt, access), source = out.Surface(tt, access);
      DrawableColorTransform(target, source, Whole(w, h), cx);
      records.Add("colorTransform", tt, tt, p + "]", argb(tt == st ? src.Words : dst.Words), {}, {}, argb(out.Words));
    }
    const int32_t merges[][4] = {{256, 256, 256, 256}, {0, 0, 0, 0}, {300, -5, 128, 77}, {1, 255, 257, 64}};
    for (const auto& m : merges)
      run("merge", "[" + std::to_string(m[0]) + "," + std::to_string(m[1]) + "," + std::to_string(m[2]) + "," + std::to_string(m[3]) + "]",
          [&](PixelSurface& t, PixelSurface& s) { DrawableMerge(t, s, Whole(w, h), m); }, {});
    {
      TestPixels out(dst), a(src), b(second);
      PixelSurface target = out.Surface(tt, access), first = a.Surface(st, access), sec = b.Surface(st, access);
      DrawableCompare(target, first, sec, Whole(w, h));
      records.Add("compare", tt, st, "[]", argb(src.Words), argb(second.Words), argb(dst.Words), argb(out.Words));
    }
    for (int32_t op = 0; op <= 6; ++op) {
      const uint32_t thr = rng(), color = rng(), mask = op % 2 ? 0x00FF0000u : 0xFFFFFFFFu;
      run("threshold", "[" + std::to_string(op) + "," + std::to_string(thr) + "," + std::to_string(color) + "," + std::to_string(mask) + "]",
          [&](PixelSurface& t, PixelSurface& s) { DrawableThreshold(t, s, Whole(w, h), op, thr, color, mask); }, {});
    }
    for (uint32_t present : {0xFu, 0x5u, 0x8u, 0u}) {
      std::vector<uint32_t> table(1024);
      for (uint32_t& v : table) v = rng();  // sums overflow 32 bits and must wrap
      std::string p = "[" + std::to_string(present);
      for (uint32_t v : table) p += "," + std::to_string(v);
      run("paletteMap", p + "]", [&](PixelSurface& t, PixelSurface& s) { DrawablePaletteMap(t, s, Whole(w, h), table.data(), present); },
          {});
    }
    const int32_t channels[][2] = {{1, 8}, {8, 2}, {4, 4}, {2, 1}, {3, 1}, {1, 0}};
    for (const auto& c : channels)
      run("copyChannel", "[" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "]",
          [&](PixelSurface& t, PixelSurface& s) { DrawableCopyChannel(t, s, Whole(w, h), c[0], c[1]); }, {});
    for (int mergeAlpha = 0; mergeAlpha < 2; ++mergeAlpha) {
      run("copyPixels", "[" + std::to_string(mergeAlpha) + ",0]",
          [&](PixelSurface& t, PixelSurface& s) { DrawableCopyPixels(t, s, Whole(w, h), Rect{0, 0, int32_t(w), int32_t(h)}, nullptr, 0, 0, mergeAlpha); },
          {});
      TestPixels alphaImage(second);
      run("copyPixels", "[" + std::to_string(mergeAlpha) + ",1]",
          [&](PixelSurface& t, PixelSurface& s) {
            PixelSurface alpha = alphaImage.Surface(true, access);
            DrawableCopyPixels(t, s, Whole(w, h), Rect{0, 0, int32_t(w), int32_t(h)}, &alpha, 0, 0, mergeAlpha);
          },
          second.Words);
    }
  }
  RunModelCheck(records);
}

TEST(DrawablePixelOpsTest, IdentityColourTransformKeepsEveryChannelValue) {
  TestPixels img(256, 1);
  for (uint32_t x = 0; x < 256; ++x) img.At(x, 0) = x * 0x01010101u;
  const std::vector<uint32_t> before = img.Words;
  PixelSurface s = img.Surface(true), t = img.Surface(true);
  DrawableColorTransform(t, s, Whole(256, 1), Cxform{});
  EXPECT_EQ(img.Words, before);
}

TEST(DrawablePixelOpsTest, ComparedPixelsByHand) {
  struct Case {
    uint32_t a, b, want;
  } cases[] = {
      {0x80112233u, 0x80112233u, 0x00000000u},  // equal in all four channels: nothing
      {0x00000000u, 0x00000000u, 0x00000000u},
      {0x80112233u, 0x30112233u, 0x50FFFFFFu},  // alpha alone differs
      {0x30112233u, 0x80112233u, 0xB0FFFFFFu},  // ... and wraps
      {0x80112233u, 0x80102435u, 0xFF01FEFEu},  // colour differences wrap per byte
  };
  for (const Case& c : cases) {
    TestPixels a(1, 1, c.a), b(1, 1, c.b), out(1, 1);
    PixelSurface first = a.Surface(), second = b.Surface(), result = out.Surface();
    DrawableCompare(result, first, second, Whole(1, 1));
    EXPECT_EQ(out.Words[0], c.want) << std::hex << c.a << " " << c.b;
  }
}

TEST(DrawablePixelOpsTest, FillsAndSinglePixels) {
  TestPixels img(4, 3, 0x11223344u);
  PixelSurface t = img.Surface(false);
  DrawableFillRect(t, Rect{-5, 1, 2, 99}, 0x00ABCDEFu);  // clipped; an opaque target gets alpha 255
  EXPECT_EQ(img.At(0, 1), 0xFFABCDEFu);
  EXPECT_EQ(img.At(1, 2), 0xFFABCDEFu);
  EXPECT_EQ(img.At(2, 1), 0x11223344u);
  EXPECT_EQ(img.At(0, 0), 0x11223344u);
  DrawableFillRect(t, Rect{4, 0, 9, 3}, 0);  // wholly outside
  DrawableFillRect(t, Rect{2, 2, 1, 3}, 0);  // right before left
  EXPECT_EQ(img.At(3, 0), 0x11223344u);
  EXPECT_EQ(img.At(1, 2), 0xFFABCDEFu);

  TestPixels px(2, 2, 0x7F000000u);
  PixelSurface p = px.Surface(true);
  DrawableSetPixel(p, 0, 0, 0x12345678u, true);
  DrawableSetPixel(p, 1, 0, 0x12345678u, false);  // keeps the pixel's alpha
  DrawableSetPixel(p, 2, 0, 0xFFFFFFFFu, true);   // outside: nothing
  DrawableSetPixel(p, -1, 1, 0xFFFFFFFFu, true);
  EXPECT_EQ(px.Words, (std::vector<uint32_t>{0x12345678u, 0x7F345678u, 0x7F000000u, 0x7F000000u}));
  EXPECT_EQ(DrawableGetPixel(p, 1, 0), 0x7F345678u);
  EXPECT_EQ(DrawableGetPixel(p, 2, 0), 0u);
  EXPECT_EQ(DrawableGetPixel(p, 0, -1), 0u);

  TestPixels many(3, 2);
  PixelSurface m = many.Surface(true);
  constexpr uint32_t A = 0xFF000000u;
  const uint32_t in[] = {A | 1, A | 2, A | 3, A | 4, A | 5};
  EXPECT_FALSE(DrawableSetPixels(m, Rect{0, 0, 3, 2}, in, 5));  // one short
  EXPECT_EQ(many.Words, (std::vector<uint32_t>{A | 1, A | 2, A | 3, A | 4, A | 5, 0}));
  EXPECT_TRUE(DrawableSetPixels(m, Rect{1, 0, 3, 2}, in, 5));
  EXPECT_EQ(many.Words, (std::vector<uint32_t>{A | 1, A | 1, A | 2, A | 4, A | 3, A | 4}));
  uint32_t out[8] = {};
  EXPECT_EQ(DrawableGetPixels(m, Rect{0, 1, 3, 2}, out, 8), 3u);
  EXPECT_EQ(out[0], A | 4);
  EXPECT_EQ(out[2], A | 4);
  EXPECT_EQ(DrawableGetPixels(m, Rect{0, 0, 3, 2}, out, 2), 2u);  // never past the caller's room
}

// A transparent image stores colour multiplied by alpha: a colour a script stores under alpha 0
// (one pixel, many, a fill) leaves nothing, by the stored words and pixel by pixel alike. An opaque
// image takes the colour with alpha 255.
TEST(DrawablePixelOpsTest, ColourUnderAlphaZeroIsNotKept) {
  PixelAccess perPixel;
  for (PixelAccess* access : {PixelAccess::GetDefault(), static_cast<PixelAccess*>(&perPixel)}) {
    TestPixels img(3, 1, 0xFF102030u);
    PixelSurface t = img.Surface(true, access);
    DrawableSetPixel(t, 0, 0, 0x00FFFFFFu, true);
    const uint32_t words[] = {0x00ABCDEFu, 0x01ABCDEFu};
    EXPECT_TRUE(DrawableSetPixels(t, Rect{1, 0, 3, 1}, words, 2));
    EXPECT_EQ(img.Words, (std::vector<uint32_t>{0u, 0u, 0x01ABCDEFu}));
    DrawableFillRect(t, Rect{0, 0, 2, 1}, 0x00123456u);
    DrawableSetPixel(t, 2, 0, 0x00FFFFFFu, false);  // the pixel's alpha (1) stays: so does the colour
    EXPECT_EQ(img.Words, (std::vector<uint32_t>{0u, 0u, 0x01FFFFFFu}));
    DrawableClear(t, 0x00FFFFFFu);
    EXPECT_EQ(img.Words, (std::vector<uint32_t>{0u, 0u, 0u}));

    TestPixels solid(1, 1, 0xFF000000u);
    PixelSurface o = solid.Surface(false, access);
    DrawableFillRect(o, Rect{0, 0, 1, 1}, 0x00FFFFFFu);
    EXPECT_EQ(solid.Words[0], 0xFFFFFFFFu);
  }
}

// The bulk fill, writes and reads walk stored words of both 32-bit orders: the pixel words they
// give and take are the same, whichever way round red and blue lie in memory.
TEST(DrawablePixelOpsTest, BulkFillsWritesAndReadsInBothStoredOrders) {
  for (ImageFormat format : {Format_B8G8R8A8, Format_R8G8B8A8}) {
    SCOPED_TRACE(format == Format_R8G8B8A8 ? "R8G8B8A8" : "B8G8R8A8");
    const bool rgba = format == Format_R8G8B8A8;
    // The pixel word of a stored pixel, from its bytes as the format lays them out.
    auto argb = [&](TestPixels& img, uint32_t x, uint32_t y) {
      const auto* b = reinterpret_cast<const uint8_t*>(&img.At(x, y));
      const uint32_t r = rgba ? b[0] : b[2], g = b[1], bl = rgba ? b[2] : b[0];
      return uint32_t(b[3]) << 24 | r << 16 | g << 8 | bl;
    };
    auto store = [&](TestPixels& img, uint32_t x, uint32_t y, uint32_t c) {
      auto* b = reinterpret_cast<uint8_t*>(&img.At(x, y));
      b[rgba ? 0 : 2] = uint8_t(c >> 16), b[1] = uint8_t(c >> 8), b[rgba ? 2 : 0] = uint8_t(c), b[3] = uint8_t(c >> 24);
    };
    TestPixels img(4, 3, 0u, format);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 4; ++x) store(img, x, y, 0x11223344u);
    PixelSurface t = img.Surface(false);
    DrawableFillRect(t, Rect{-5, 1, 2, 99}, 0x00ABCDEFu);  // clipped; an opaque target gets alpha 255
    EXPECT_EQ(argb(img, 0, 1), 0xFFABCDEFu);
    EXPECT_EQ(argb(img, 1, 2), 0xFFABCDEFu);
    EXPECT_EQ(argb(img, 2, 1), 0x11223344u);
    EXPECT_EQ(argb(img, 0, 0), 0x11223344u);

    TestPixels many(3, 2, 0u, format);
    PixelSurface m = many.Surface(true);
    const uint32_t in[] = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u, 0x11121314u};
    EXPECT_FALSE(DrawableSetPixels(m, Rect{0, 0, 3, 2}, in, 5));  // one short
    EXPECT_EQ(argb(many, 1, 0), 0x05060708u);
    EXPECT_EQ(argb(many, 1, 1), 0x11121314u);
    EXPECT_EQ(argb(many, 2, 1), 0u);
    EXPECT_TRUE(DrawableSetPixels(m, Rect{1, 0, 3, 2}, in, 5));
    EXPECT_EQ(argb(many, 2, 1), 0x0D0E0F10u);
    uint32_t out[8] = {};
    EXPECT_EQ(DrawableGetPixels(m, Rect{0, 1, 3, 2}, out, 8), 3u);
    EXPECT_EQ(out[0], 0x0D0E0F10u);
    EXPECT_EQ(out[1], 0x090A0B0Cu);
    EXPECT_EQ(DrawableGetPixels(m, Rect{-2, 0, 3, 2}, out, 2), 2u);  // clipped, and never past the caller's room
    EXPECT_EQ(out[0], 0x01020304u);
    EXPECT_EQ(out[1], 0x01020304u);

    // An opaque image takes and gives alpha 255.
    TestPixels opaque(2, 1, 0u, format);
    PixelSurface o = opaque.Surface(false);
    EXPECT_TRUE(DrawableSetPixels(o, Rect{0, 0, 2, 1}, in, 2));
    EXPECT_EQ(argb(opaque, 1, 0), 0xFF060708u);
    store(opaque, 0, 0, 0x00ABCDEFu);
    EXPECT_EQ(DrawableGetPixels(o, Rect{0, 0, 1, 1}, out, 1), 1u);
    EXPECT_EQ(out[0], 0xFFABCDEFu);
  }
}

TEST(DrawablePixelOpsTest, ScrollAgainstACopyingModel) {
  const uint32_t w = 5, h = 4;
  std::vector<uint32_t> base(w * h);
  for (uint32_t i = 0; i < w * h; ++i) base[i] = 0x01000000u * i + i;
  for (int32_t dy = -5; dy <= 5; ++dy)
    for (int32_t dx = -6; dx <= 6; ++dx) {
      TestPixels img(w, h, base);
      PixelSurface t = img.Surface(true);
      DrawableScroll(t, dx, dy);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          const int32_t sx = int32_t(x) - dx, sy = int32_t(y) - dy;
          const bool inside = sx >= 0 && sy >= 0 && sx < int32_t(w) && sy < int32_t(h);
          ASSERT_EQ(img.At(x, y), inside ? base[sy * w + sx] : base[y * w + x]) << dx << "," << dy << " at " << x << "," << y;
        }
    }
  TestPixels opaque(2, 1, std::vector<uint32_t>{0x00000001u, 0x00000002u});
  PixelSurface t = opaque.Surface(false);
  DrawableScroll(t, 1, 0);
  EXPECT_EQ(opaque.At(1, 0), 0xFF000001u);
  DrawableScroll(t, INT32_MIN, INT32_MAX);  // far away: nothing moves
  EXPECT_EQ(opaque.At(1, 0), 0xFF000001u);
}

// A command whose source is its own target reads every source pixel as it was before the
// command, wherever the destination lies: the same result as from a copy of the image.
TEST(DrawablePixelOpsTest, CommandsOnThemselvesReadTheSourceAsItWas) {
  const uint32_t w = 7, h = 6;
  std::mt19937 rng(5);
  std::vector<uint32_t> base(w * h);
  for (uint32_t& p : base) p = rng();
  uint32_t table[1024];
  for (uint32_t i = 0; i < 1024; ++i) table[i] = (i * 2654435761u) & (0xFFu << (i < 768 ? 16 - 8 * (i / 256) : 24));
  const int32_t merge[4] = {100, 200, 256, 30};
  using Body = void (*)(PixelSurface&, PixelSurface&, const SourceClip&, const Rect&, const uint32_t*, const int32_t*);
  const struct {
    const char* name;
    Body run;
  } bodies[] = {
      {"copyPixels", [](PixelSurface& t, PixelSurface& s, const SourceClip& c, const Rect& r, const uint32_t*, const int32_t*) {
         DrawableCopyPixels(t, s, c, r, nullptr, 0, 0, false);
       }},
      {"copyPixels merging alpha", [](PixelSurface& t, PixelSurface& s, const SourceClip& c, const Rect& r, const uint32_t*, const int32_t*) {
         DrawableCopyPixels(t, s, c, r, nullptr, 0, 0, true);
       }},
      {"copyChannel", [](PixelSurface& t, PixelSurface& s, const SourceClip& c, const Rect&, const uint32_t*, const int32_t*) {
         DrawableCopyChannel(t, s, c, 2, 1);
       }},
      {"paletteMap", [](PixelSurface& t, PixelSurface& s, const SourceClip& c, const Rect&, const uint32_t* p, const int32_t*) {
         DrawablePaletteMap(t, s, c, p, 15);
       }},
      {"merge", [](PixelSurface& t, PixelSurface& s, const SourceClip& c, const Rect&, const uint32_t*, const int32_t* m) {
         DrawableMerge(t, s, c, m);
       }},
      {"threshold", [](PixelSurface& t, PixelSurface& s, const SourceClip& c, const Rect&, const uint32_t*, const int32_t*) {
         DrawableThreshold(t, s, c, 2, 0x80000000u, 0xFF00FF00u, 0xFF000000u);
       }},
  };
  PixelAccess perPixel;  // not the shared accessor: no rows of words
  const Rect rect{1, 1, 6, 5};
  for (const auto& body : bodies) {
    for (bool words : {true, false}) {
      for (auto [dx, dy] : {std::pair{3, 2}, {-1, -1}, {2, 1}, {0, 1}, {2, 0}, {-2, 0}, {0, -1}, {1, -1}}) {
        TestPixels self(w, h, base), viaCopy(w, h, base), original(w, h, base);
        PixelSurface t = self.Surface(true, words ? nullptr : &perPixel);
        PixelSurface u = viaCopy.Surface(true, words ? nullptr : &perPixel), o = original.Surface(true, words ? nullptr : &perPixel);
        SourceClip clip;
        ASSERT_TRUE(ClipSourceRects(w, h, w, h, rect, rect.x1 + dx, rect.y1 + dy, &clip));
        body.run(t, t, clip, rect, table, merge);
        body.run(u, o, clip, rect, table, merge);
        EXPECT_EQ(self.Words, viaCopy.Words) << body.name << (words ? " by rows" : " by pixels") << " moved by " << dx << "," << dy;
      }
    }
  }
}

TEST(DrawablePixelOpsTest, SearchesAndCounts) {
  TestPixels img(5, 4, 0x00000000u);
  img.At(1, 2) = 0x80FF0000u;
  img.At(3, 1) = 0x40FF0010u;
  PixelSurface t = img.Surface(true);
  EXPECT_EQ(DrawableGetColorBoundsRect(t, 0x00FF0000u, 0x00FF0000u, true), (Rect{1, 1, 4, 3}));
  EXPECT_EQ(DrawableGetColorBoundsRect(t, 0xFFFFFFFFu, 0x80FF0000u, true), (Rect{1, 2, 2, 3}));
  EXPECT_EQ(DrawableGetColorBoundsRect(t, 0xFFFFFFFFu, 0x12345678u, true), (Rect{}));
  EXPECT_EQ(DrawableGetColorBoundsRect(t, 0xFFFFFFFFu, 0u, false), (Rect{1, 1, 4, 3}));

  std::vector<uint32_t> counts(1024, 0);
  DrawableHistogram(t, Rect{-3, -3, 99, 99}, counts.data());
  EXPECT_EQ(counts[0], 18u);          // red 0
  EXPECT_EQ(counts[255], 2u);         // red 255
  EXPECT_EQ(counts[512 + 0x10], 1u);  // blue 16
  EXPECT_EQ(counts[768 + 0x80], 1u);  // alpha 128
  EXPECT_EQ(counts[768], 18u);

  struct Hit {
    Rect rect;
    int32_t px, py;
    uint32_t threshold;
    bool want;
  } hits[] = {
      {{0, 0, 5, 4}, 0, 0, 0x80, true},   // (1, 2) reaches 0x80
      {{0, 0, 5, 4}, 0, 0, 0x81, false},
      {{3, 3, 4, 4}, 2, 1, 0x40, true},   // the rectangle moved onto (1, 2)
      {{3, 3, 4, 4}, 0, 0, 0x01, false},
      {{9, 9, 12, 12}, 0, 0, 0, false},   // outside the image
  };
  for (const Hit& c : hits) EXPECT_EQ(DrawableHitTest(t, c.rect, c.px, c.py, c.threshold, nullptr, 0, 0, 0), c.want);
  TestPixels other(2, 2, 0xFF000000u);
  PixelSurface o = other.Surface(true);
  EXPECT_TRUE(DrawableHitTest(t, {}, 0, 0, 0x80, &o, 1, 2, 0xFF));   // other's (0, 0) over (1, 2)
  EXPECT_FALSE(DrawableHitTest(t, {}, 0, 0, 0x80, &o, 2, 2, 0xFF));  // over (2..3, 2..3): no alpha there
  EXPECT_FALSE(DrawableHitTest(t, {}, 5, 5, 0x80, &o, 1, 2, 0xFF));
}

TEST(DrawablePixelOpsTest, NoiseDrawsOnlyForSelectedChannelsColumnsFirst) {
  const uint32_t seed = 1234;
  TestPixels img(3, 2);
  PixelSurface t = img.Surface(true);
  DrawableNoise(t, seed, 10, 200, 1 | 4 | 8, false);
  RandomGenerator r(seed);
  auto draw = [&] { return uint32_t(int32_t(r.NextFloat() * 190.0f + 10.0f)) & 0xFF; };
  for (uint32_t x = 0; x < 3; ++x)
    for (uint32_t y = 0; y < 2; ++y) {
      const uint32_t red = draw(), blue = draw(), alpha = draw();
      EXPECT_EQ(img.At(x, y), alpha << 24 | red << 16 | blue) << x << "," << y;
    }
  // Grey: one value in all three colours; alpha from a second draw only when asked, and always
  // 255 on an opaque image.
  TestPixels grey(4, 4);
  PixelSurface g = grey.Surface(false);
  DrawableNoise(g, 99, 0, 255, 8, true);
  std::set<uint32_t> greys;
  for (uint32_t p : grey.Words) {
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
    greys.insert(p);
  }
  EXPECT_GT(greys.size(), 4u);
  // Ranges far past 8 bits keep the low bits and never leave the integer range.
  DrawableNoise(g, 5, INT32_MIN, INT32_MAX, 15, false);
}

TEST(DrawablePixelOpsTest, PerlinNoiseProperties) {
  float offsets[40];
  for (int i = 0; i < 40; ++i) offsets[i] = 0.37f * float(i);
  PerlinParams p;
  p.BaseX = 7.5f, p.BaseY = 5.0f, p.Octaves = 20, p.Seed = 3, p.Channels = 15, p.Offsets = offsets;
  auto render = [&](const PerlinParams& params, bool transparent) {
    TestPixels img(12, 9);
    PixelSurface t = img.Surface(transparent);
    DrawablePerlinNoise(t, params);
    return img.Words;
  };
  PerlinParams sixteen = p, twenty = p, none = p;
  sixteen.OffsetCount = 16, twenty.OffsetCount = 20, none.OffsetCount = 0;
  EXPECT_EQ(render(sixteen, true), render(twenty, true));  // points past 16 are not used
  EXPECT_NE(render(sixteen, true), render(none, true));

  PerlinParams grey = p;
  grey.Grey = true, grey.Channels = 8;
  std::set<uint32_t> values;
  for (uint32_t px : render(grey, false)) {
    EXPECT_EQ(px >> 24, 255u);
    EXPECT_EQ((px >> 16) & 0xFF, px & 0xFF);
    EXPECT_EQ((px >> 8) & 0xFF, px & 0xFF);
    values.insert(px);
  }
  EXPECT_GT(values.size(), 10u);

  PerlinParams noOctaves = p;
  noOctaves.Octaves = 0;
  for (uint32_t px : render(noOctaves, true)) EXPECT_EQ(px, 0u);  // no octaves: every channel 0
  // Exact values against the model (channels within 1: cos may differ in its last bit).
  ModelRecords records;
  const struct {
    float bx, by;
    int32_t octaves, seed;
    uint32_t channels;
    bool grey, transparent;
    uint32_t offsets;
  } cases[] = {{7.5f, 5.0f, 3, 3, 15, false, true, 2}, {20.0f, 3.0f, 1, -9, 7, false, false, 0}, {4.0f, 4.0f, 4, 12345, 9, true, true, 4},
               {-6.0f, 2.5f, 2, 0, 15, true, false, 1}};
  for (const auto& c : cases) {
    PerlinParams q;
    q.BaseX = c.bx, q.BaseY = c.by, q.Octaves = c.octaves, q.Seed = c.seed, q.Channels = c.channels, q.Grey = c.grey;
    q.Offsets = offsets, q.OffsetCount = c.offsets;
    std::string params = "[" + FloatText(c.bx) + "," + FloatText(c.by) + "," + std::to_string(c.octaves) + "," + std::to_string(c.seed) +
                         "," + std::to_string(c.channels) + "," + (c.grey ? "1" : "0") + ",12,9";
    for (uint32_t i = 0; i < 2 * c.offsets; ++i) params += "," + FloatText(offsets[i]);
    records.Add("perlin", c.transparent, true, params + "]", {}, {}, {}, render(q, c.transparent));
  }
  RunModelCheck(records);

  PerlinParams flat = p, huge = p;
  flat.BaseX = 0, flat.BaseY = -0.0f;
  huge.Octaves = INT32_MAX, huge.BaseX = 1e-30f;
  render(flat, true);  // no infinite frequencies, no conversions out of range
  render(huge, true);  // the octaves are capped
}

// A plain breadth-first model of a 4-connected fill.
std::vector<uint32_t> FloodModel(std::vector<uint32_t> px, uint32_t w, uint32_t h, int32_t x, int32_t y, uint32_t color) {
  const uint32_t match = px[y * w + x];
  if (match == color) return px;
  std::deque<std::pair<int32_t, int32_t>> q{{x, y}};
  px[y * w + x] = color;
  while (!q.empty()) {
    auto [cx, cy] = q.front();
    q.pop_front();
    const int32_t n[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& m : n)
      if (m[0] >= 0 && m[1] >= 0 && m[0] < int32_t(w) && m[1] < int32_t(h) && px[m[1] * w + m[0]] == match) {
        px[m[1] * w + m[0]] = color;
        q.emplace_back(m[0], m[1]);
      }
  }
  return px;
}

TEST(DrawablePixelOpsTest, FloodFillMatchesABreadthFirstModel) {
  std::mt19937 rng(7);
  const uint32_t w = 48, h = 40;
  for (int round = 0; round < 12; ++round) {
    const uint32_t colours = 3 + round % 2;
    std::vector<uint32_t> px(w * h);
    for (uint32_t& p : px) p = 0xFF000000u | (rng() % colours) * 0x111111u;
    const int32_t x = int32_t(rng() % w), y = int32_t(rng() % h);
    const uint32_t fill = 0xFF000000u | (rng() % (colours + 1)) * 0x111111u;
    TestPixels img(w, h, px);
    PixelSurface t = img.Surface(true);
    DrawableFloodFill(t, x, y, fill);
    ASSERT_EQ(img.Words, FloodModel(px, w, h, x, y, fill)) << "round " << round;
  }
  TestPixels img(3, 3, 0x00000005u);
  PixelSurface opaque = img.Surface(false);
  DrawableFloodFill(opaque, 3, 0, 0x12u);  // outside: nothing
  DrawableFloodFill(opaque, 0, -1, 0x12u);
  EXPECT_EQ(img.At(0, 0), 0x00000005u);
  DrawableFloodFill(opaque, 1, 1, 0x12u);  // the fill colour gets alpha 255 on an opaque image
  EXPECT_EQ(img.At(2, 2), 0xFF000012u);
  const std::vector<uint32_t> filled = img.Words;
  DrawableFloodFill(opaque, 1, 1, 0x12u);  // its own colour: nothing to do
  EXPECT_EQ(img.Words, filled);
}

// Random 64 x 64 images of 3 or 4 colours filled from random points, against scikit-image's
// 4-connected flood fill (skipped without it).
TEST(DrawablePixelOpsTest, FloodFillMatchesScikitImage) {
  std::mt19937 rng(64);
  const uint32_t side = 64;
  ModelRecords records;
  for (int round = 0; round < 24; ++round) {
    const uint32_t colours = 3 + round % 2;
    std::vector<uint32_t> px(side * side);
    // Runs of a colour, so that regions have shapes and not only single pixels.
    for (size_t i = 0; i < px.size(); ++i) px[i] = i % 5 && rng() % 3 ? px[i - 1] : 0xFF000000u | (rng() % colours) * 0x101010u;
    const int32_t x = int32_t(rng() % side), y = int32_t(rng() % side);
    const uint32_t fill = 0xFF000000u | (rng() % (colours + 1)) * 0x101010u;
    TestPixels img(side, side, px);
    PixelSurface t = img.Surface(true);
    DrawableFloodFill(t, x, y, fill);
    records.Add("floodFill", true, true, "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(fill) + "," +
                                             std::to_string(side) + "]",
                {}, {}, px, img.Words);
  }
  RunModelCheck(records);
}

TEST(DrawablePixelOpsTest, DissolveVisitsEachPixelOncePerRegionAndContinuesFromItsSeed) {
  struct Case {
    uint32_t w, h;
    int32_t seed;
  } cases[] = {{5, 5, 1}, {8, 4, 17}, {7, 3, 0}, {6, 6, -12345}, {1, 1, 1}, {13, 11, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " seed " << c.seed);
    const int32_t n = int32_t(c.w * c.h);
    TestPixels img(c.w, c.h, 0u);
    PixelSurface t = img.Surface(true);
    const Rect whole{0, 0, int32_t(c.w), int32_t(c.h)};
    int32_t s = DrawablePixelDissolve(t, t, true, whole, 0, 0, c.seed, n - 1, 0xFFFFFFFFu);
    size_t filled = 0;
    for (uint32_t p : img.Words) filled += p != 0;
    EXPECT_EQ(filled, size_t(n - 1));  // n - 1 steps: all but one pixel, none twice
    s = DrawablePixelDissolve(t, t, true, whole, 0, 0, s, 1, 0xFFFFFFFFu);
    for (uint32_t p : img.Words) ASSERT_NE(p, 0u);
    EXPECT_GT(s, 0);
    // A count past the region still ends, and the seed handed back continues the sequence.
    TestPixels a(c.w, c.h, 0u), b(c.w, c.h, 0u);
    PixelSurface sa = a.Surface(true), sb = b.Surface(true);
    TestPixels src(c.w, c.h, std::vector<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) src.Words[i] = 0xFF000000u + uint32_t(i) * 7 + 1;
    PixelSurface ss = src.Surface(true);
    const int32_t half = DrawablePixelDissolve(sa, ss, false, whole, 0, 0, c.seed, 3 * n + 1, 0);
    const int32_t all = DrawablePixelDissolve(sb, ss, false, whole, 0, 0, c.seed, 3 * n + 2, 0);
    EXPECT_EQ(DrawablePixelDissolve(sa, ss, false, whole, 0, 0, half, 1, 0), all);
    EXPECT_EQ(a.Words, src.Words);
  }
  // The register's steps by hand: 2 x 2 pixels, taps 0x6, from 1: 6 (past 4), 3 → pixel index 2;
  // then 7, 5, 4 → index 3.
  TestPixels tiny(2, 2, 0u);
  PixelSurface ts = tiny.Surface(true);
  EXPECT_EQ(DrawablePixelDissolve(ts, ts, true, Rect{0, 0, 2, 2}, 0, 0, 1, 1, 9), 3);
  EXPECT_EQ(tiny.Words, (std::vector<uint32_t>{0, 0, 9, 0}));
  EXPECT_EQ(DrawablePixelDissolve(ts, ts, true, Rect{0, 0, 2, 2}, 0, 0, 3, 1, 9), 4);
  EXPECT_EQ(tiny.Words, (std::vector<uint32_t>{0, 0, 9, 9}));

  // The rectangle missing the source leaves the seed as it was.
  TestPixels img(4, 4);
  PixelSurface t = img.Surface(true);
  EXPECT_EQ(DrawablePixelDissolve(t, t, true, Rect{4, 0, 8, 4}, 0, 0, 77, 10, 1), 77);
}

TEST(DrawablePixelOpsTest, DissolveOfARegionPastTwoToTheTwentyThree) {
  // 4096 x 2049 pixels need a 24-bit index, a register of 25 bits.
  const uint32_t w = 4096, h = 2049;
  TestPixels img(w, h, 0u);
  PixelSurface t = img.Surface(true);
  const int32_t steps = 5000;
  DrawablePixelDissolve(t, t, true, Rect{0, 0, int32_t(w), int32_t(h)}, 0, 0, 99, steps, 1);
  size_t filled = 0;
  for (uint32_t p : img.Words) filled += p;
  EXPECT_EQ(filled, size_t(steps));
}

TEST(DrawablePixelOpsTest, DissolveTapsAreMaximalLength) {
  // Every state of the register comes back only after all 2^(b+1) - 1 of them (up to 21 bits
  // here; the longer ones were run once when chosen).
  for (uint32_t b = 0; b <= 20; ++b) {
    const uint32_t taps = DissolveTaps(b);
    uint32_t s = 1, period = 0;
    do s = (s >> 1) ^ ((s & 1) ? taps : 0), ++period;
    while (s != 1 && period <= (2u << b));
    EXPECT_EQ(period, (2u << b) - 1) << "b " << b;
  }
}

TEST(DrawablePixelOpsTest, CopyPixelsOutsideAndChannelThreeDoNothing) {
  TestPixels src(4, 4, 0xFF102030u), dst(4, 4, 0x01020304u);
  PixelSurface s = src.Surface(true), t = dst.Surface(true);
  SourceClip clip;
  EXPECT_FALSE(ClipSourceRects(4, 4, 4, 4, Rect{0, 0, 4, 4}, 9, 0, &clip));
  DrawableCopyChannel(t, s, Whole(4, 4), 3, 1);
  DrawableCopyChannel(t, s, Whole(4, 4), 1, 3);
  EXPECT_EQ(dst.Words, std::vector<uint32_t>(16, 0x01020304u));
  // Copying within the image: the source rectangle's pixels land at the destination point.
  src.At(1, 1) = 0xFFABCDEFu;
  ASSERT_TRUE(ClipSourceRects(4, 4, 4, 4, Rect{1, 1, 2, 2}, 3, 0, &clip));
  DrawableCopyPixels(t, s, clip, Rect{1, 1, 2, 2}, nullptr, 0, 0, false);
  EXPECT_EQ(dst.At(3, 0), 0xFFABCDEFu);
  EXPECT_EQ(dst.At(2, 0), 0x01020304u);
}

}  // namespace
}  // namespace Calyxa::Render
