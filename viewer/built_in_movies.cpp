/*
 * Scans kBuiltInMovies in order and returns the first entry whose name is exactly equal, else
 * null.
 */
#include "viewer/built_in_movies.h"

const BuiltInMovie* FindBuiltInMovie(std::string_view name) {
  for (const BuiltInMovie& movie : kBuiltInMovies) {
    if (name == movie.Name) return &movie;
  }
  return nullptr;
}
