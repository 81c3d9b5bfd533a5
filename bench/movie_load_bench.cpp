// The movie loader's read of a compressed movie: a generated CWS of N tags of mixed sizes (short
// and long headers, bodies of 0 to 300 bytes of half-predictable text), whose header is checked
// and every tag body read through the Stream over the kit's ZlibFile, against zlib's uncompress
// of the same body in the same run. Goal: within 1.3x the inflate time, with a flat cost per tag.
//
// The full load of a movie of shapes: a generated CWS of N DefineShape3 tags (two fills and a
// line each, 20 to 200 straight and curved edges) with a PlaceObject2 per shape over 100 frames,
// loaded and bound by the loader from its bytes (waiting for completion), against zlib's
// uncompress of the same body. Goals: within 3x the inflate time; the movie's heaps hold at most
// twice the uncompressed movie afterwards (mem_ratio).
//
// The load of a font: a CWS with one DefineFont3 of about 300 DejaVu Sans glyphs written from
// FreeType's outlines, with layout, loaded and bound as shapes (FontData) and compacted while
// loading (nominal size 256, shared contours), against zlib's uncompress. Goal: within 3x the
// inflate time either way.

#include "uikit/kernel/loader.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/stream.h"
#include "uikit/orl/font/font_tag_readers.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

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

// zlib's uncompress of the movie's body into one buffer: the baseline of every load.
void MovieLoadBenchUncompress(benchmark::State& state, const MovieLoadBenchMovie& movie) {
  std::vector<uint8_t> out(movie.bodySize);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, movie.file.data() + 8, uLong(movie.file.size() - 8)) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
}

void BM_ZlibUncompress(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMake(size_t(state.range(0)));
  MovieLoadBenchUncompress(state, movie);
  state.counters["per_tag"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const MovieLoadBenchMovie& MovieLoadBenchMakeShapes(size_t shapes) {
  static std::map<size_t, MovieLoadBenchMovie> cache;
  auto found = cache.find(shapes);
  if (found != cache.end()) return found->second;
  using namespace Calyxa::Testing;
  SwfMovie movie;
  movie.Magic = "CWS";
  movie.FrameCount = 100;
  movie.Tags.reserve(2 * shapes + 110);
  movie.Tags.push_back(SwfFileAttributesTag(0x08));
  uint32_t seed = 987654321;
  auto next = [&](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % range);
  };
  const size_t perFrame = shapes / 100;
  uint32_t framesWritten = 0;
  for (size_t i = 0; i < shapes; ++i) {
    const std::vector<SwfFillStyle> fills = {SwfFillStyle::Solid(0xFF000000u | uint32_t(next(1 << 24))),
                                             SwfFillStyle::Solid(0x80FFFFFFu)};
    SwfLineStyle line;
    line.Width = uint16_t(20 + next(100));
    const std::vector<SwfLineStyle> lines = {line};
    SwfShapeRecords records(32, fills.size(), lines.size());
    records.Change(true, next(4000), next(4000), 1, 2, 1);
    const int edges = 20 + next(181);
    for (int e = 0; e < edges; ++e) {
      if (next(2)) {
        records.Line(next(400) - 200, next(400) - 200);
      } else {
        records.Curve(next(400) - 200, next(400) - 200, next(400) - 200, next(400) - 200);
      }
    }
    const int32_t bounds[4] = {-10000, 10000, -10000, 10000};
    const uint16_t id = uint16_t(1 + i % 60000);
    movie.Tags.push_back(SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish()));
    movie.Tags.push_back(SwfPlaceObject2Tag(uint16_t(1 + i % 60000), id, next(10000), next(8000)));
    if ((i + 1) % perFrame == 0 && framesWritten < 100) {
      movie.Tags.push_back(SwfShowFrameTag());
      ++framesWritten;
    }
  }
  movie.Tags.push_back(SwfEndTag());
  MovieLoadBenchMovie& out = cache[shapes];
  out.file = movie.Bytes();
  out.bodySize = movie.Body().size();
  return out;
}

// The movie's heaps: the data's (with its image heap) and the binding's.
size_t MovieLoadBenchHeapFootprint(Calyxa::Orl::MovieDefImpl* def) {
  return def->GetDataHeap()->GetTotalFootprint() + def->GetBindHeap()->GetTotalFootprint();
}

void BM_LoadShapeMovie(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMakeShapes(size_t(state.range(0)));
  auto* zlib = new Calyxa::ZlibSupport;
  auto* loader = new Calyxa::Loader(nullptr, zlib);
  Calyxa::Orl::LoaderImpl* impl = loader->GetLoaderImpl();
  size_t footprint = 0;
  uint32_t frames = 0;
  for (auto _ : state) {
    auto* states = new Calyxa::Orl::LoadStates(impl);
    Calyxa::Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, movie.file.data(), movie.file.size(),
                                                                Calyxa::Orl::LoaderImpl::Load_WaitCompletion,
                                                                nullptr, 0);
    states->Release();
    if (!def) {
      state.SkipWithError("the movie did not load");
      break;
    }
    state.PauseTiming();
    footprint = MovieLoadBenchHeapFootprint(def);
    frames = def->GetLoadingFrame();
    def->Release();
    state.ResumeTiming();
  }
  loader->Release();
  zlib->Release();
  state.counters["per_shape"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
  state.counters["mem_ratio"] = double(footprint) / double(movie.bodySize);
  state.counters["frames"] = frames;
}

void BM_ZlibUncompressShapes(benchmark::State& state) {
  MovieLoadBenchUncompress(state, MovieLoadBenchMakeShapes(size_t(state.range(0))));
}

// Glyph outlines of FreeType, in DefineFont3 units (20 x 1024 to the em, y down).
struct MovieLoadBenchPen {
  Calyxa::Testing::SwfGlyphRecords* records;
  double scale;
  int32_t X(const FT_Vector* v) const { return int32_t(double(v->x) * scale); }
  int32_t Y(const FT_Vector* v) const { return -int32_t(double(v->y) * scale); }
};
int MovieLoadBenchMove(const FT_Vector* to, void* u) {
  auto* p = static_cast<MovieLoadBenchPen*>(u);
  p->records->MoveTo(p->X(to), p->Y(to));
  return 0;
}
int MovieLoadBenchLine(const FT_Vector* to, void* u) {
  auto* p = static_cast<MovieLoadBenchPen*>(u);
  p->records->LineTo(p->X(to), p->Y(to));
  return 0;
}
int MovieLoadBenchConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* p = static_cast<MovieLoadBenchPen*>(u);
  p->records->CurveTo(p->X(c), p->Y(c), p->X(to), p->Y(to));
  return 0;
}
int MovieLoadBenchCubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) {
  return MovieLoadBenchLine(to, u);
}

const MovieLoadBenchMovie& MovieLoadBenchMakeFont() {
  static MovieLoadBenchMovie out;
  if (!out.file.empty()) return out;
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) return out;
  if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return out;
  }
  using namespace Calyxa::Testing;
  SwfFont2 font;
  font.TagType = 75;
  font.WideOffsets = true;
  const double scale = 20.0 * 1024.0 / double(face->units_per_EM);
  for (FT_ULong code = 0x20; code < 0x250 && font.Codes.size() < 300; ++code) {
    if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_NO_SCALE) != 0) continue;
    SwfGlyphRecords records(75);
    MovieLoadBenchPen pen{&records, scale};
    FT_Outline_Funcs funcs = {MovieLoadBenchMove, MovieLoadBenchLine, MovieLoadBenchConic, MovieLoadBenchCubic, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen);
    font.Codes.push_back(uint16_t(code));
    font.Glyphs.push_back(records.Finish());
    font.Advances.push_back(uint16_t(double(face->glyph->metrics.horiAdvance) * scale));
  }
  font.Ascent = int16_t(double(face->ascender) * scale);
  font.Descent = int16_t(-double(face->descender) * scale);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  SwfMovie movie;
  movie.Magic = "CWS";
  movie.Tags = {SwfFileAttributesTag(0x08), font.Tag(), SwfShowFrameTag(), SwfEndTag()};
  out.file = movie.Bytes();
  out.bodySize = movie.Body().size();
  return out;
}

// Arg 0: the glyphs kept as shapes; 1: compacted while loading.
void BM_LoadFontMovie(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMakeFont();
  if (movie.file.empty()) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  auto* zlib = new Calyxa::ZlibSupport;
  auto* loader = new Calyxa::Loader(nullptr, zlib);
  if (state.range(0)) {
    auto* params = new Calyxa::Orl::FontCompactorParams(256, true);
    loader->SetState(Calyxa::State_FontCompactorParams, params);
    params->Release();
  }
  Calyxa::Orl::LoaderImpl* impl = loader->GetLoaderImpl();
  for (auto _ : state) {
    auto* states = new Calyxa::Orl::LoadStates(impl);
    Calyxa::Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, movie.file.data(), movie.file.size(),
                                                                Calyxa::Orl::LoaderImpl::Load_WaitCompletion,
                                                                nullptr, 0);
    states->Release();
    if (!def || !def->GetDataDef()->FindFont(1)) {
      state.SkipWithError("the font did not load");
      break;
    }
    state.PauseTiming();
    def->Release();
    state.ResumeTiming();
  }
  loader->Release();
  zlib->Release();
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
}

void BM_ZlibUncompressFont(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMakeFont();
  if (movie.file.empty()) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  MovieLoadBenchUncompress(state, movie);
}

}  // namespace

BENCHMARK(BM_LoadFontMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadShapeMovie)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressShapes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamOverZlibFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
