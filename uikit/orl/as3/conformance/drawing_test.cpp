// The drawing API as a movie uses it: the haxe program testdata/haxe/draw of the display classes
// draws on its main timeline; the frame, drawn headless through the kit's back end and read back,
// is compared by draw_oracle.py with what cairo draws from the same definitions (interior pixels
// within 2 steps a channel, gradients within 4). A failing frame is kept as failed.png beside the
// movie.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/test_drawn_movie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_CASES
const std::string kDrawDir = std::string(VISTREL_TWIN_DIR) + "/draw";
const char* const kOraclePython = VISTREL_TWIN_PYTHON;
#else
const std::string kDrawDir;
const char* const kOraclePython = "";
#endif

// Plays the movie's first frames, draws it and writes the frame's RGBA rows to `framePath`.
std::string DrawFrame(const std::string& framePath, int* width, int* height) {
  TestMoviePlayer player;
  DRAWN_CHECK(player.Open(kDrawDir + "/t.swf").empty(), "the movie opened");
  Orl::MovieImpl* movie = player.GetMovie();
  *width = int(player.GetMovieDef()->GetWidth());
  *height = int(player.GetMovieDef()->GetHeight());
  DrawnMovieTarget target;
  const std::string opened = target.Open("drawing", *width, *height);
  if (!opened.empty()) return opened;
  target.FitViewport(movie);
  movie->SetBackgroundColor(0xFFFFFFFFu);
  DRAWN_CHECK(player.PlayUntil([&] { return !player.Lines().empty(); }, 5), "the program drew");
  for (const std::string& error : player.Errors()) return "the movie's log: " + error;
  movie->Advance(0.0f, 0, true);
  movie->Capture(false);
  const std::string drawn = target.Draw(movie);
  if (!drawn.empty()) return drawn;
  FILE* out = std::fopen(framePath.c_str(), "wb");
  DRAWN_CHECK(out, "the frame file");
  for (int y = 0; y < *height; ++y) std::fwrite(target.PixelAt(0, y), 4, size_t(*width), out);
  std::fclose(out);
  target.Close();
  return "";
}

using DrawingTest = KitTest;

TEST_F(DrawingTest, GraphicsAgreesWithCairo) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kDrawDir + "/frame.rgba";
  std::remove(frame.c_str());
  // The movie's size is known only in the child: the stage of the program is 400 x 300.
  ExpectDrawnInChild("drawing", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawFrame(frame, &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared = RunChildProcess({kOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/display/testdata/draw_oracle.py",
                                                frame, "400", "300", kDrawDir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

}  // namespace
}  // namespace Calyxa::Testing
