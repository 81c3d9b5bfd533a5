#pragma once
// The six interface movies the program carries: compiled from their haxe sources in viewer/movies
// by the build, their bytes written into the program by cmake/EmbedMovies.cmake. Each is a
// compressed SWF ("CWS", version 12).

#include <cstddef>
#include <cstdint>
#include <string_view>

struct BuiltInMovie {
  const char* Name;
  const uint8_t* Data;
  size_t Size;
};

inline constexpr size_t kBuiltInMovieCount = 6;

// In the order the movie file opener compares names: "about.swf", "hud.swf", "loading.swf",
// "menu.swf", "message.swf", "settings.swf".
extern const BuiltInMovie kBuiltInMovies[kBuiltInMovieCount];

// The movie of exactly this name (case-sensitive, no folder), or null.
const BuiltInMovie* FindBuiltInMovie(std::string_view name);
