// The interface movies the program carries: the six names, found exactly as written, each a
// compressed version-12 SWF whose header length is its inflated length, byte for byte the movie
// the build compiled from viewer/movies.
#include "viewer/built_in_movies.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The length of a zlib stream once inflated, or -1 when it is not one whole stream.
long MovieStoreInflatedLength(const uint8_t* data, size_t size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  std::vector<Bytef> chunk(1 << 16);
  long total = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = uInt(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    total += long(chunk.size() - z.avail_out);
  }
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? total : -1;
}

TEST(BuiltInMovies, SixNamesFoundExactly) {
  const char* const names[] = {"about.swf", "hud.swf", "loading.swf", "menu.swf", "message.swf", "settings.swf"};
  for (size_t i = 0; i < kBuiltInMovieCount; ++i) {
    EXPECT_STREQ(kBuiltInMovies[i].Name, names[i]);
    EXPECT_EQ(FindBuiltInMovie(names[i]), &kBuiltInMovies[i]);
  }
  for (const char* other : {"HUD.swf", "hud", "hud.swf ", "./hud.swf", "", "hud.SWF", "movies/hud.swf"}) {
    EXPECT_EQ(FindBuiltInMovie(other), nullptr) << other;
  }
}

TEST(BuiltInMovies, CompressedVersion12WithTheirInflatedLength) {
  for (const BuiltInMovie& movie : kBuiltInMovies) {
    SCOPED_TRACE(movie.Name);
    ASSERT_GT(movie.Size, 8u);
    EXPECT_EQ(std::memcmp(movie.Data, "CWS", 3), 0);
    EXPECT_EQ(movie.Data[3], 12);
    const uint32_t headerLength = uint32_t(movie.Data[4]) | uint32_t(movie.Data[5]) << 8 |
                                  uint32_t(movie.Data[6]) << 16 | uint32_t(movie.Data[7]) << 24;
    EXPECT_EQ(long(headerLength), 8 + MovieStoreInflatedLength(movie.Data + 8, movie.Size - 8));
  }
}

#ifdef VISTREL_MOVIES_DIR
TEST(BuiltInMovies, AreTheMoviesTheBuildCompiled) {
  for (const BuiltInMovie& movie : kBuiltInMovies) {
    std::ifstream file(std::string(VISTREL_MOVIES_DIR) + "/" + movie.Name, std::ios::binary);
    ASSERT_TRUE(file) << movie.Name;
    const std::vector<uint8_t> built((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(built == std::vector<uint8_t>(movie.Data, movie.Data + movie.Size)) << movie.Name;
  }
}
#endif

}  // namespace
