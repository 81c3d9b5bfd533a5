#pragma once
// For the tests that compare a movie's drawn frame with an independent oracle: plays a haxe
// program's movie headless until it traces, draws the frame through the kit's back end and
// writes its RGBA rows, top row first, to a file the oracle reads.

#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/movie/test_drawn_movie.h"

#include <cstdio>
#include <string>

namespace Calyxa::Testing {

// Writes the frame of `moviePath` to `framePath` and its stage size to `width` and `height`;
// "" or what failed.
inline std::string DrawMovieFrame(const std::string& moviePath, const std::string& framePath, const char* title, int* width,
                                  int* height) {
  TestMoviePlayer player;
  DRAWN_CHECK(player.Open(moviePath).empty(), "the movie opened");
  Orl::MovieImpl* movie = player.GetMovie();
  *width = int(player.GetMovieDef()->GetWidth());
  *height = int(player.GetMovieDef()->GetHeight());
  DrawnMovieTarget target;
  const std::string opened = target.Open(title, *width, *height);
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

}  // namespace Calyxa::Testing
