// Timeline shapes drawn on the real driver (Mesa's llvmpipe, headless): a movie of DefineShape3
// squares is loaded, advanced and displayed through the OpenGL back end, and the frame read
// back. The scenario runs in a child process: the driver keeps threads and allocations until
// the process ends.

#include "platform/scoped_environment.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

#define DRAWN_CHECK(condition, message)                                  \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

constexpr int kSize = 64;
constexpr int32_t kTwips = 20;

// A filled square of `size` pixels with its corner at the shape's origin, no outline.
Testing::SwfBytes SquareTag(uint16_t id, int32_t size, uint32_t color) {
  const std::vector<Testing::SwfFillStyle> fills = {Testing::SwfFillStyle::Solid(color)};
  const std::vector<Testing::SwfLineStyle> lines;
  Testing::SwfShapeRecords records(32, fills.size(), lines.size());
  const int32_t s = size * kTwips;
  records.Change(true, 0, 0, -1, 1);
  records.Line(s, 0);
  records.Line(0, s);
  records.Line(-s, 0);
  records.Line(0, -s);
  const int32_t bounds[4] = {0, s, 0, s};
  return Testing::SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish());
}

Testing::SwfBytes Place(uint16_t depth, int32_t id, int32_t x, int32_t y, bool move = false, int32_t blend = -1,
                        int32_t clipDepth = -1) {
  Testing::SwfPlace p;
  p.placeObject3 = blend >= 0;
  p.depth = depth;
  p.id = id;
  p.matrix = true;
  p.tx = x * kTwips;
  p.ty = y * kTwips;
  p.move = move;
  p.blend = blend;
  p.clipDepth = clipDepth;
  return Testing::SwfPlaceTag(p);
}

// Frame 1: a red square at (4, 4) and a green one at (36, 4). Frame 2 moves the green one down
// to (36, 36), multiplies a half-grey square over the red one, and shows a blue square at
// (4, 36) only where a 10-pixel mask at (8, 40) lets it.
Testing::SwfMovie DrawnMovie() {
  Testing::SwfMovie m;
  m.XMax = kSize * kTwips;
  m.YMax = kSize * kTwips;
  m.FrameCount = 2;
  m.FrameRate = 0x0A00;  // 10 a second: each Advance of 0.1 s is one frame
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(SquareTag(1, 20, 0xFFFF0000u));
  m.Tags.push_back(SquareTag(2, 20, 0xFF00FF00u));
  m.Tags.push_back(SquareTag(3, 20, 0xFF808080u));
  m.Tags.push_back(SquareTag(4, 20, 0xFF0000FFu));
  m.Tags.push_back(SquareTag(5, 10, 0xFF000000u));
  m.Tags.push_back(Place(1, 1, 4, 4));
  m.Tags.push_back(Place(2, 2, 36, 4));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Place(2, -1, 36, 36, true));
  m.Tags.push_back(Place(3, 3, 4, 4, false, 3));
  m.Tags.push_back(Place(4, 5, 8, 40, false, -1, 5));
  m.Tags.push_back(Place(5, 4, 4, 36));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  return m;
}

class ShapeDrawnTest : public Testing::MovieTestBase {
 protected:
  std::string Scenario() {
    Testing::DrawnMovieTarget target;
    const std::string opened = target.Open("drawn shapes", kSize, kSize);
    if (!opened.empty()) return opened;

    MovieDefImpl* def = FromBytes(DrawnMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    DRAWN_CHECK(def, "movie loaded");
    MovieImpl* movie = Play(def);
    DRAWN_CHECK(movie, "movie made");
    MovieViewport view;
    view.BufferWidth = view.BufferHeight = view.Width = view.Height = kSize;
    movie->SetViewport(view);
    movie->SetBackgroundColor(0xFFFFFFFFu);
    // Advances the movie by `seconds` and draws it.
    auto frame = [&](float seconds) {
      movie->Advance(seconds, 0, true);
      return target.Draw(movie);
    };

    // The movie shows its first frame once made.
    std::string f = frame(0.0f);
    if (!f.empty()) return f;
    struct Expect {
      int x, y;
      uint32_t rgb;
    };
    const Expect first[] = {{14, 14, 0xFF0000}, {5, 5, 0xFF0000}, {22, 22, 0xFF0000}, {46, 14, 0x00FF00}, {30, 14, 0xFFFFFF},
                            {2, 2, 0xFFFFFF},   {46, 46, 0xFFFFFF}, {14, 46, 0xFFFFFF}};
    for (const Expect& e : first) DRAWN_CHECK(target.Near(e.x, e.y, e.rgb), "frame 1" + target.Where(e.x, e.y));

    f = frame(0.1f);
    if (!f.empty()) return f;
    // Multiply: red x grey 0x80 = 0x80 0 0; the masked blue only inside the mask's square.
    const Expect second[] = {{14, 14, 0x800000}, {46, 46, 0x00FF00}, {46, 14, 0xFFFFFF}, {12, 44, 0x0000FF},
                             {16, 48, 0x0000FF}, {6, 38, 0xFFFFFF},  {22, 52, 0xFFFFFF}, {30, 46, 0xFFFFFF}};
    for (const Expect& e : second) DRAWN_CHECK(target.Near(e.x, e.y, e.rgb), "frame 2" + target.Where(e.x, e.y));

    movie->Release();
    def->Release();
    target.Close();
    return "";
  }
};

TEST_F(ShapeDrawnTest, TimelineSquaresAreDrawnWhereTheyArePlaced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
        const std::string failure = Scenario();
        if (!failure.empty()) std::fprintf(stderr, "drawn shapes: %s\n", failure.c_str());
        std::fflush(stderr);
        std::_Exit(failure.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Calyxa::Orl
