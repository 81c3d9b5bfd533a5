#pragma once
// For the tests that compare a movie's drawn frame with an independent oracle: plays a haxe
// program's movie headless until it traces, draws the frame through the kit's back end and
// writes its RGBA rows, top row first, to a file the oracle reads.

#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/render/image/render_interfaces.h"

#include <cstdio>
#include <string>

namespace Calyxa::Testing {

// How the movie is played before its frame is drawn.
struct DrawFrameOptions {
  // The program has this many frames to trace in.
  int Frames = 5;
  // Every frame is drawn as it is played, so that the render tree is built before the program
  // changes it.
  bool DrawEachFrame = false;
  // The stage's size when the movie gets the back end as its host from the start (what a
  // script's BitmapData.draw needs); 0 leaves the movie without a host.
  int HostWidth = 0, HostHeight = 0;
};

// Writes the frame of `moviePath` to `framePath` and its stage size to `width` and `height`;
// "" or what failed.
inline std::string DrawMovieFrame(const std::string& moviePath, const std::string& framePath, const char* title, int* width,
                                  int* height, const DrawFrameOptions& options = {}) {
  // The host outlives the back end, whose caches may hold the movie's images to the end, and
  // the player.
  Render::RenderInterfaceProvider host;
  DrawnMovieTarget target;
  const bool hosted = options.HostWidth > 0 && options.HostHeight > 0;
  if (hosted) {
    const std::string opened = target.Open(title, options.HostWidth, options.HostHeight);
    if (!opened.empty()) return opened;
    host.SetHal(target.GetHal());
  }
  TestMoviePlayer player;
  if (hosted) player.SetHostContext(&host);
  DRAWN_CHECK(player.Open(moviePath).empty(), "the movie opened");
  Orl::MovieImpl* movie = player.GetMovie();
  *width = int(player.GetMovieDef()->GetWidth());
  *height = int(player.GetMovieDef()->GetHeight());
  if (hosted) {
    DRAWN_CHECK(*width == options.HostWidth && *height == options.HostHeight, "the stage of the size given");
  } else {
    const std::string opened = target.Open(title, *width, *height);
    if (!opened.empty()) return opened;
  }
  target.FitViewport(movie);
  movie->SetBackgroundColor(0xFFFFFFFFu);
  std::string played;
  DRAWN_CHECK(player.PlayUntil(
                  [&] {
                    if (options.DrawEachFrame && played.empty()) {
                      movie->Capture(false);
                      played = target.Draw(movie);
                    }
                    return !player.Lines().empty();
                  },
                  options.Frames),
              "the program drew");
  if (!played.empty()) return "a frame while playing: " + played;
  for (const std::string& error : player.Errors()) return "the movie's log: " + error;
  movie->Advance(0.0f, 0, true);
  movie->Capture(false);
  const std::string drawn = target.Draw(movie);
  if (!drawn.empty()) return drawn;
  FILE* out = std::fopen(framePath.c_str(), "wb");
  DRAWN_CHECK(out, "the frame file");
  for (int y = 0; y < *height; ++y) std::fwrite(target.PixelAt(0, y), 4, size_t(*width), out);
  std::fclose(out);
  // A hosted movie's images go back to the back end as the player ends: it stays open till then.
  if (!hosted) target.Close();
  return "";
}

}  // namespace Calyxa::Testing
