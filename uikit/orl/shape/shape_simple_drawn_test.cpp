// Layers drawn with one fill go to the GPU as simple shape items (plain meshes whose vertices
// the cache maps out of the provider's 16-bit box); the same movie drawn with every layer as a
// complex mesh must give the same frame. Runs on Mesa's llvmpipe in a child process, like the
// other drawn tests.

#include "platform/scoped_environment.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/shape/shape_cache_node.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {
namespace simple_drawn {

constexpr int kSize = 64;

#define SIMPLE_CHECK(condition, message)                                 \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

// A round shape of 24 pixels (four quadratic curves) with a 1-pixel outline: two layers, each
// drawn with one fill.
Testing::SwfBytes RoundTag(uint16_t id) {
  const std::vector<Testing::SwfFillStyle> fills = {Testing::SwfFillStyle::Solid(0xFFE03010u)};
  const std::vector<Testing::SwfLineStyle> lines = {Testing::SwfLineStyle()};
  Testing::SwfShapeRecords records(32, fills.size(), lines.size());
  records.Change(true, 480, 240, -1, 1, 1);
  records.Curve(0, 240, -240, 0);
  records.Curve(-240, 0, 0, -240);
  records.Curve(0, -240, 240, 0);
  records.Curve(240, 0, 0, 240);
  const int32_t bounds[4] = {0, 480, 0, 480};
  return Testing::SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish());
}

// A 24-pixel square filled by a linear gradient from red to blue: the fill's texture matrix
// reaches the GPU through the item's matrix handle.
Testing::SwfBytes GradientSquareTag(uint16_t id) {
  Testing::SwfFillStyle gradient;
  gradient.Type = 0x10;
  gradient.Matrix.HasScale = true;
  gradient.Matrix.ScaleX = gradient.Matrix.ScaleY = 960;  // 32768 gradient units over 480 twips
  gradient.Matrix.TranslateX = gradient.Matrix.TranslateY = 240;
  gradient.Records = {{0, 0xFFFF0000u}, {255, 0xFF0000FFu}};
  const std::vector<Testing::SwfFillStyle> fills = {gradient};
  const std::vector<Testing::SwfLineStyle> lines;
  Testing::SwfShapeRecords records(32, fills.size(), lines.size());
  records.Change(true, 0, 0, -1, 1);
  records.Line(480, 0);
  records.Line(0, 480);
  records.Line(-480, 0);
  records.Line(0, -480);
  const int32_t bounds[4] = {0, 480, 0, 480};
  return Testing::SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish());
}

// A 22-pixel gear of 320 corners: enough vertices that its mesh goes into a cache item of its
// own instead of being merged with others.
Testing::SwfBytes GearTag(uint16_t id) {
  const std::vector<Testing::SwfFillStyle> fills = {Testing::SwfFillStyle::Solid(0xFF2040C0u)};
  const std::vector<Testing::SwfLineStyle> lines;
  Testing::SwfShapeRecords records(32, fills.size(), lines.size());
  constexpr int kCorners = 320;
  int32_t x = 0, y = 0;
  for (int i = 0; i <= kCorners; ++i) {
    const double a = 6.283185307179586 * (i % kCorners) / kCorners;
    const double r = (i % 2) ? 220.0 : 180.0;
    const int32_t nx = 220 + int32_t(std::lround(r * std::cos(a))), ny = 220 + int32_t(std::lround(r * std::sin(a)));
    if (i == 0) records.Change(true, nx, ny, -1, 1);
    else records.Line(nx - x, ny - y);
    x = nx, y = ny;
  }
  const int32_t bounds[4] = {0, 440, 0, 440};
  return Testing::SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish());
}

Testing::SwfBytes PlaceAt(uint16_t depth, int32_t id, int32_t txTwips, int32_t tyTwips) {
  Testing::SwfPlace p;
  p.depth = depth;
  p.id = id;
  p.matrix = true;
  p.tx = txTwips;
  p.ty = tyTwips;
  return Testing::SwfPlaceTag(p);
}

// Off whole pixels, so that every edge falls inside pixels.
Testing::SwfMovie SimpleMovie() {
  Testing::SwfMovie m;
  m.XMax = kSize * 20;
  m.YMax = kSize * 20;
  m.FrameCount = 1;
  m.FrameRate = 0x0A00;
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(RoundTag(1));
  m.Tags.push_back(GradientSquareTag(2));
  m.Tags.push_back(GearTag(3));
  m.Tags.push_back(PlaceAt(1, 1, 87, 93));
  m.Tags.push_back(PlaceAt(2, 2, 713, 707));
  m.Tags.push_back(PlaceAt(3, 3, 733, 91));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  return m;
}

class ShapeSimpleDrawnTest : public Testing::MovieTestBase {
 protected:
  struct Frame {
    std::vector<uint32_t> Pixels;
    uint32_t ComplexDraws = 0;
  };

  std::string DrawFrame(bool plain, Frame* out) {
    SetPlainLayerMeshes(plain);
    Testing::DrawnMovieTarget target;
    const std::string opened = target.Open("simple shapes", kSize, kSize);
    if (!opened.empty()) return opened;
    MovieDefImpl* def = FromBytes(SimpleMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    SIMPLE_CHECK(def, "movie loaded");
    MovieImpl* movie = Play(def);
    SIMPLE_CHECK(movie, "movie made");
    MovieViewport view;
    view.BufferWidth = view.BufferHeight = view.Width = view.Height = kSize;
    movie->SetViewport(view);
    movie->SetBackgroundColor(0xFFFFFFFFu);
    movie->Advance(0.0f, 0, true);
    Render::HalStats stats;
    target.GetHal()->GetStats(&stats, true);
    const std::string drawn = target.Draw(movie);
    if (!drawn.empty()) return drawn;
    target.GetHal()->GetStats(&stats, true);
    out->ComplexDraws = stats.Counters[Render::HalStats::Stat_ComplexMeshDraws];
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) out->Pixels.push_back(target.At(x, y));
    }
    // Enough of the picture to know that both shapes are there at all.
    SIMPLE_CHECK(target.Near(16, 16, 0xE03010), "the round shape's middle" + target.Where(16, 16));
    SIMPLE_CHECK(target.Near(2, 2, 0xFFFFFF), "outside" + target.Where(2, 2));
    SIMPLE_CHECK(target.Near(48, 16, 0x2040C0), "the gear's middle" + target.Where(48, 16));
    const uint32_t left = target.At(37, 47), right = target.At(58, 47);
    SIMPLE_CHECK((left >> 16) > 0xC0 && (left & 0xFF) < 0x40, "the gradient's red end" + target.Where(37, 47));
    SIMPLE_CHECK((right & 0xFF) > 0xC0 && (right >> 16) < 0x40, "the gradient's blue end" + target.Where(58, 47));
    // The HAL goes before the movie's data: complex meshes of a gradient keep its image, whose
    // gradient lives in the data's heap.
    movie->Release();
    target.Close();
    def->Release();
    return "";
  }

  std::string Scenario() {
    Frame simple, complex;
    std::string failure = DrawFrame(true, &simple);
    if (!failure.empty()) return "simple items: " + failure;
    failure = DrawFrame(false, &complex);
    SetPlainLayerMeshes(true);
    if (!failure.empty()) return "complex items: " + failure;
    SIMPLE_CHECK(simple.ComplexDraws == 0, "every layer drawn as a simple item");
    SIMPLE_CHECK(complex.ComplexDraws > 0, "the reference drawn as complex meshes");
    std::string differences;
    int count = 0;
    // The anti-aliased fringes' partial pixels may round a step apart on the two paths.
    const auto near = [](uint32_t a, uint32_t b) {
      for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
      }
      return true;
    };
    for (int i = 0; i < kSize * kSize; ++i) {
      if (near(simple.Pixels[i], complex.Pixels[i])) continue;
      if (++count > 8) continue;
      char text[96];
      std::snprintf(text, sizeof(text), "(%d, %d): %06X, complex %06X; ", i % kSize, i / kSize, unsigned(simple.Pixels[i]),
                    unsigned(complex.Pixels[i]));
      differences += text;
    }
    if (count) return std::to_string(count) + " pixels differ: " + differences;
    return "";
  }
};

TEST_F(ShapeSimpleDrawnTest, SingleFillLayersDrawAsSimpleItemsWithTheSamePixels) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
        const std::string failure = Scenario();
        if (!failure.empty()) std::fprintf(stderr, "simple shapes: %s\n", failure.c_str());
        std::fflush(stderr);
        std::_Exit(failure.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace simple_drawn
}  // namespace
}  // namespace Calyxa::Orl
