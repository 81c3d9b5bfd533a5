// Bitmap fills and scale-9 grids drawn on the real driver (Mesa's llvmpipe, headless): a movie
// with a bitmap-filled square, a sprite of solid shapes under a scale-9 grid and a sprite of the
// bitmap square under another grid is loaded, advanced and displayed through the OpenGL back
// end, and the frame read back. Each check is placed where plain scaling would show another
// colour than the grid does. The scenario runs in a child process: the driver keeps threads and
// allocations until the process ends.

#include "platform/scoped_environment.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/image/image_creator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {
// Kept apart from the other drawn test's helpers in unity builds.
namespace grid_drawn {

#define GRID_CHECK(condition, message)                                   \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

constexpr int kSize = 64;
constexpr int32_t kTwips = 20;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

// A square of `size` pixels at (x, y) of the shape's space with fill style 1, no outline.
Testing::SwfBytes SquareTag(uint16_t id, int32_t x, int32_t y, int32_t size, const Testing::SwfFillStyle& fill) {
  const std::vector<Testing::SwfFillStyle> fills = {fill};
  const std::vector<Testing::SwfLineStyle> lines;
  Testing::SwfShapeRecords records(32, fills.size(), lines.size());
  const int32_t s = size * kTwips;
  records.Change(true, x * kTwips, y * kTwips, -1, 1);
  records.Line(s, 0);
  records.Line(0, s);
  records.Line(-s, 0);
  records.Line(0, -s);
  const int32_t bounds[4] = {x * kTwips, x * kTwips + s, y * kTwips, y * kTwips + s};
  return Testing::SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish());
}

// 2 x 2 pixels: red, green on top; blue, yellow below.
Testing::SwfBytes QuadrantBitmapTag(uint16_t id) {
  const Testing::SwfBytes rows = {0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0};
  return Testing::SwfDefineBitsLosslessTag(false, id, 5, 2, 2, 0, Testing::SwfZlib(rows));
}

// The bitmap clipped and unsmoothed, one bitmap pixel to 8 screen pixels.
Testing::SwfFillStyle QuadrantFill(uint16_t bitmap) {
  Testing::SwfFillStyle fill = Testing::SwfFillStyle::Bitmap(0x43, bitmap);
  fill.Matrix.HasScale = true;
  fill.Matrix.ScaleX = fill.Matrix.ScaleY = 8 * kTwips * 65536;
  return fill;
}

Testing::SwfBytes Place(uint16_t depth, uint16_t id, int32_t x, int32_t y, int32_t scaleX16 = 0x10000) {
  Testing::SwfBitWriter w;
  w.U8(0x02 | 0x04);
  w.U16(depth);
  w.U16(id);
  w.Matrix(scaleX16 != 0x10000, scaleX16, 0x10000, false, 0, 0, x * kTwips, y * kTwips);
  return Testing::SwfTag(26, w.Data());
}

// Ids: bitmap 9, bitmap square 10, red square 11, blue corner 12, outlined square 13, solid grid
// sprite 20, bitmap grid sprite 21.
Testing::SwfMovie GridMovie() {
  Testing::SwfMovie m;
  m.XMax = kSize * kTwips;
  m.YMax = kSize * kTwips;
  m.FrameCount = 1;
  m.FrameRate = 0x0A00;
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(QuadrantBitmapTag(9));
  m.Tags.push_back(SquareTag(10, 0, 0, 16, QuadrantFill(9)));
  m.Tags.push_back(SquareTag(11, 0, 0, 10, Testing::SwfFillStyle::Solid(0xFFFF0000u)));
  m.Tags.push_back(SquareTag(12, 0, 0, 2, Testing::SwfFillStyle::Solid(0xFF0000FFu)));
  // A 10-pixel red square with a 2-pixel blue corner; the grid's margins are 3 pixels.
  m.Tags.push_back(Testing::SwfDefineSpriteTag(
      20, 1, {Place(1, 11, 0, 0), Place(2, 12, 0, 0), Testing::SwfShowFrameTag(), Testing::SwfEndTag()}));
  m.Tags.push_back(Testing::SwfDefineScalingGridTag(20, 3 * kTwips, 7 * kTwips, 3 * kTwips, 7 * kTwips));
  // The bitmap square under a grid whose left margin is 1 pixel and right margin 8.
  m.Tags.push_back(Testing::SwfDefineSpriteTag(21, 1, {Place(1, 10, 0, 0), Testing::SwfShowFrameTag(), Testing::SwfEndTag()}));
  m.Tags.push_back(Testing::SwfDefineScalingGridTag(21, 1 * kTwips, 8 * kTwips, 1 * kTwips, 8 * kTwips));
  m.Tags.push_back(Place(1, 10, 4, 4));
  m.Tags.push_back(Place(2, 20, 24, 4, 0x20000));
  m.Tags.push_back(Place(3, 21, 4, 28, 0x20000));
  // A red square with a black outline (two layers) at (44, 28), 12 pixels.
  m.Tags.push_back(Testing::SwfSquareShapeTag(13, 0, 0, 12 * kTwips));
  m.Tags.push_back(Place(4, 13, 44, 28));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  return m;
}

class ShapeGridDrawnTest : public Testing::MovieTestBase {
 protected:
  // With `hostCreator` the host's image creator makes the bitmaps' images for the HAL's
  // textures at once; without, they decode when first drawn.
  std::string Scenario(bool hostCreator) {
    Testing::DrawnMovieTarget target;
    const std::string opened = target.Open("grid shapes", kSize, kSize);
    if (!opened.empty()) return opened;
    Render::D3D1x::HAL* hal = target.GetHal();

    if (hostCreator) {
      auto* creator = new Render::ImageCreator(nullptr, hal->GetTextureManager());
      loader_->SetState(State_ImageCreator, creator);
      creator->Release();
    }
    MovieDefImpl* def = FromBytes(GridMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    GRID_CHECK(def, "movie loaded");
    MovieImpl* movie = Play(def);
    GRID_CHECK(movie, "movie made");
    MovieViewport view;
    view.BufferWidth = view.BufferHeight = view.Width = view.Height = kSize;
    movie->SetViewport(view);
    movie->SetBackgroundColor(0xFFFFFFFFu);

    movie->Advance(0.0f, 0, true);
    const std::string drawn = target.Draw(movie);
    if (!drawn.empty()) return drawn;

    struct Expect {
      int x, y;
      uint32_t rgb;
      const char* what;
    };
    const Expect expected[] = {
        // The bitmap square at (4, 4), 16 pixels: one bitmap pixel per 8 x 8 block.
        {7, 7, kRed, "bitmap top left"},
        {17, 7, kGreen, "bitmap top right"},
        {7, 17, kBlue, "bitmap bottom left"},
        {17, 17, kYellow, "bitmap bottom right"},
        {2, 2, kWhite, "outside the bitmap"},
        // The solid sprite at (24, 4) twice as wide: 20 x 10. The blue corner keeps its 2
        // pixels; scaled plainly it would reach x = 28.
        {25, 5, kBlue, "the grid's corner"},
        {27, 5, kRed, "past the unscaled corner"},
        {42, 12, kRed, "the far corner"},
        {46, 8, kWhite, "right of the sprite"},
        // The bitmap sprite at (4, 28), 32 x 16: the left margin keeps 1 pixel, the right one 8,
        // so the middle stretches 7 pixels to 23 and the red half ends at x = 4 + 24, where
        // plain scaling would end it at 4 + 16.
        {6, 31, kRed, "cut bitmap, left"},
        {25, 31, kRed, "cut bitmap, stretched red"},
        {31, 31, kGreen, "cut bitmap, unscaled right corner"},
        {25, 41, kBlue, "cut bitmap, stretched blue"},
        {33, 41, kYellow, "cut bitmap, bottom right"},
        {40, 36, kWhite, "right of the cut bitmap"},
        // The outlined square: both layers where it is placed, once.
        {50, 34, kRed, "outlined square's fill"},
        // The 1-pixel outline on the left edge x = 44, moved a quarter pixel right as unhinted
        // lines are, covers [43.75, 44.75]: three quarters of pixel 44 over the red fill.
        {44, 34, 0x400000, "outlined square's outline"},
        {58, 34, kWhite, "right of the outlined square"},
    };
    std::string failures;
    for (const Expect& e : expected) {
      if (target.Near(e.x, e.y, e.rgb)) continue;
      char text[128];
      std::snprintf(text, sizeof(text), "%s at (%d, %d): %06X, expected %06X; ", e.what, e.x, e.y, unsigned(target.At(e.x, e.y)), e.rgb);
      failures += text;
    }

    movie->Release();
    def->Release();
    target.Close();
    return failures;
  }
};

TEST_F(ShapeGridDrawnTest, BitmapFillsAndScaleNineGridsAreDrawnWhereTheGridPutsThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool hostCreator : {false, true}) {
    EXPECT_EXIT(
        {
          ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
          const std::string failure = Scenario(hostCreator);
          if (!failure.empty()) std::fprintf(stderr, "grid shapes: %s\n", failure.c_str());
          std::fflush(stderr);
          std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << (hostCreator ? "images made by the host's creator" : "images decoded when drawn");
  }
}

}  // namespace grid_drawn
}  // namespace
}  // namespace Calyxa::Orl
