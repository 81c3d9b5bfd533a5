// Filters applied to bitmap data inside a played movie: oracle/BitmapFilters.hx applies blurs, a
// colour matrix and a glow with BitmapData.applyFilter, reads every pixel back with getPixel32
// and shows the blurred bitmap on the stage. The movie plays headless on the kit's back end as a host plays
// it; its traces and its drawn frame go to bitmap_filter_oracle.py, which computes the same
// pictures with numpy and scipy from the filters' public definitions. A failing frame is kept as
// bitmap_filters_failed.png beside the movie.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/render/image/render_interfaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Testing {
namespace {

#if defined(VISTREL_CONFORMANCE_DIR) && defined(VISTREL_PYTHON3)
const std::string kBitmapOracleDir = std::string(VISTREL_CONFORMANCE_DIR) + "/oracle";
const char* const kFilterOracleScriptPython = VISTREL_PYTHON3;
#else
const std::string kBitmapOracleDir;
const char* const kFilterOracleScriptPython = "";
#endif

// Plays the movie until it ends its traces, `withHost` giving it the back end from the start (as
// the movie drawing test does) or leaving it to find the back end at its first drawn frame (as
// the viewer does); writes the traces and the frame.
std::string PlayBitmapFilters(bool withHost, const std::string& linesPath, const std::string& framePath) {
  // The stage is haxe's default, 400 x 300.
  const int width = 400, height = 300;
  DrawnMovieTarget target;
  const std::string opened = target.Open("bitmap filters", width, height);
  if (!opened.empty()) return opened;
  Render::RenderInterfaceProvider host(target.GetHal());
  TestMoviePlayer player;
  if (withHost) player.SetHostContext(&host);
  DRAWN_CHECK(player.Open(kBitmapOracleDir + "/BitmapFilters.swf").empty(), "the movie opened");
  Orl::MovieImpl* movie = player.GetMovie();
  DRAWN_CHECK(int(player.GetMovieDef()->GetWidth()) == width && int(player.GetMovieDef()->GetHeight()) == height, "a 400 x 300 stage");
  target.FitViewport(movie);
  movie->SetBackgroundColor(0xFFFFFFFFu);
  DRAWN_CHECK(player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back().ends_with(": end"); }, 5),
              "the program ended");
  for (const std::string& error : player.Errors()) return "the movie's log: " + error;
  movie->Advance(0.0f, 0, true);
  movie->Capture(false);
  const std::string drawn = target.Draw(movie);
  if (!drawn.empty()) return drawn;
  FILE* lines = std::fopen(linesPath.c_str(), "wb");
  DRAWN_CHECK(lines, "the lines file");
  for (const std::string& line : player.Lines()) std::fprintf(lines, "%s\n", line.c_str());
  std::fclose(lines);
  FILE* frame = std::fopen(framePath.c_str(), "wb");
  DRAWN_CHECK(frame, "the frame file");
  for (int y = 0; y < height; ++y) std::fwrite(target.PixelAt(0, y), 4, size_t(width), frame);
  std::fclose(frame);
  return "";
}

using BitmapFiltersDrawnTest = KitTest;

TEST_F(BitmapFiltersDrawnTest, AppliedFiltersAgreeWithTheDefinitions) {
  if (kBitmapOracleDir.empty()) GTEST_SKIP() << "haxe or Debian's python3 is missing";
  for (const bool withHost : {true, false}) {
    SCOPED_TRACE(withHost ? "with the host's back end" : "finding the back end at the first frame");
    const std::string lines = kBitmapOracleDir + "/bitmap_filters.txt", frame = kBitmapOracleDir + "/bitmap_filters.rgba";
    std::remove(lines.c_str());
    std::remove(frame.c_str());
    ExpectDrawnInChild("bitmap filters", [&] { return PlayBitmapFilters(withHost, lines, frame); });
    std::vector<std::string> oracle = {kFilterOracleScriptPython,
                                       std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/conformance/oracle/bitmap_filter_oracle.py",
                                       lines, frame, kBitmapOracleDir + "/bitmap_filters_failed.png"};
    // Bitmaps made before the movie found its back end have none for the glow.
    if (!withHost) oracle.push_back("--without-back-end");
    const ChildResult compared = RunChildProcess(oracle);
    EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
    std::printf("%s", compared.Output.c_str());
  }
}

}  // namespace
}  // namespace Calyxa::Testing
