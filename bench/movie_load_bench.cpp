// The movie loader's read of a compressed movie: a generated CWS of N tags of mixed sizes (short
// and long headers, bodies of 0 to 300 bytes of half-predictable text), whose header is checked
// and every tag body read through the Stream over the kit's ZlibFile, against zlib's uncompress
// of the same body in the same run. Goal: within 1.3x the inflate time, with a flat cost per tag.

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/stream.h"
#include "uikit/orl/test_swf_writer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

Calyxa::System gMovieLoadBenchKit;

struct MovieLoadBenchMovie {
  Calyxa::Testing::SwfBytes file;  // the CWS file
  size_t bodySize = 0;             // inflated bytes after the 8-byte header
};

const MovieLoadBenchMovie& MovieLoadBenchMake(size_t tags) {
  static std::map<size_t, MovieLoadBenchMovie> cache;
  auto found = cache.find(tags);
  if (found != cache.end()) return found->second;
  static const uint32_t kSizes[] = {0, 3, 12, 40, 62, 63, 150, 8, 20, 300};
  Calyxa::Testing::SwfMovie movie;
  movie.Magic = "CWS";
  movie.FrameCount = 1;
  movie.Tags.reserve(tags + 1);
  uint32_t seed = 12345;
  for (size_t i = 0; i < tags; ++i) {
    Calyxa::Testing::SwfBytes body(kSizes[i % 10]);
    for (uint8_t& b : body) {
      seed = seed * 1664525u + 1013904223u;
      b = uint8_t('a' + (seed >> 28));  // 16 letters: deflate gets about half
    }
    movie.Tags.push_back(Calyxa::Testing::SwfTag(uint32_t(2 + i % 80), body));
  }
  movie.Tags.push_back(Calyxa::Testing::SwfEndTag());
  MovieLoadBenchMovie& out = cache[tags];
  out.file = movie.Bytes();
  out.bodySize = movie.Body().size();
  return out;
}

void BM_StreamOverZlibFile(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMake(size_t(state.range(0)));
  auto* zlib = new Calyxa::ZlibSupport;
  std::vector<uint8_t> scratch(65536);
  size_t read = 0;
  for (auto _ : state) {
    Calyxa::File* file = new Calyxa::MemoryFile("bench.swf", movie.file.data(), int32_t(movie.file.size()));
    Calyxa::Orl::Stream stream(nullptr, nullptr);
    Calyxa::Orl::MovieHeaderInfo header;
    Calyxa::Orl::MovieBodyInfo body;
    if (!Calyxa::Orl::ReadMovieHeader(&stream, &header, &body, file, nullptr, zlib, nullptr, false)) {
      state.SkipWithError("header check failed");
      break;
    }
    size_t tags = 0;
    while (stream.GetPosition() < body.DataEnd) {
      Calyxa::Orl::TagInfo tag;
      const uint32_t type = stream.ReadTagHeader(&tag);
      read += size_t(stream.ReadToBuffer(scratch.data(), int32_t(tag.TagLength)));
      stream.CloseTag();
      ++tags;
      if (type == 0) break;
    }
    benchmark::DoNotOptimize(tags);
    stream.ShutDown();
    file->Release();
  }
  benchmark::DoNotOptimize(read);
  zlib->Release();
  state.counters["per_tag"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
}

void BM_ZlibUncompress(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMake(size_t(state.range(0)));
  std::vector<uint8_t> out(movie.bodySize);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, movie.file.data() + 8, uLong(movie.file.size() - 8)) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_tag"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
}

}  // namespace

BENCHMARK(BM_StreamOverZlibFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
