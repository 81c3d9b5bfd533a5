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
//
// Bitmap tags: a 2048 x 2048 picture as DefineBitsLossless2 (32-bit ARGB, premultiplied) and as
// DefineBitsJPEG2 (quality 90), loaded once, then the image's decode timed against zlib's
// uncompress of the lossless body alone and libjpeg decoding the same JPEG stream directly.
// Goals: lossless within 1.3x the inflate, JPEG within 1.2x libjpeg.
//
// Font texture packing: the 300 DejaVu glyphs packed at 32 pixels to the em (GenerateFontTextures
// with the default parameters), against the cell rasterizer run on each glyph one by one at the
// same scale into a scratch buffer. Goal: within 1.2x the rasterization.

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/stream.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_packer.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/font/font_tag_readers.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_image_writers.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/text/cell_rasterizer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <map>
#include <vector>

namespace {

// The kit's System object, built during static initialization, lasts through every benchmark of
// the file.
Calyxa::System gMovieLoadBenchKit;

// One generated movie, kept by a builder's static cache so every benchmark with the same argument
// reads the same bytes.
struct MovieLoadBenchMovie {
  Calyxa::Testing::SwfBytes file;  // the CWS file
  size_t bodySize = 0;             // inflated bytes after the 8-byte header
};

// Builds the CWS of `tags` tags once per count and caches it. Later calls return a reference into
// the map, which stays valid because std::map never moves its elements on insert.
const MovieLoadBenchMovie& MovieLoadBenchMake(size_t tags) {
  static std::map<size_t, MovieLoadBenchMovie> cache;
  auto found = cache.find(tags);
  if (found != cache.end()) return found->second;
  // Body sizes cycle in groups of ten and average 65.8 bytes a tag. 62 and 63 sit on either side
  // of the point where a tag header switches to the long form, so both header shapes are read.
  static const uint32_t kSizes[] = {0, 3, 12, 40, 62, 63, 150, 8, 20, 300};
  Calyxa::Testing::SwfMovie movie;
  movie.Magic = "CWS";
  movie.FrameCount = 1;
  // One extra slot for the end tag.
  movie.Tags.reserve(tags + 1);
  uint32_t seed = 12345;
  for (size_t i = 0; i < tags; ++i) {
    Calyxa::Testing::SwfBytes body(kSizes[i % 10]);
    for (uint8_t& b : body) {
      // A linear congruential step. Its top four bits pick one of 16 letters, 'a' to 'p', so the
      // text is only partly predictable.
      seed = seed * 1664525u + 1013904223u;
      b = uint8_t('a' + (seed >> 28));  // 16 letters: deflate gets about half
    }
    // Tag types run from 2 to 81 and are never 0, so only the end tag below ends the read loop
    // early.
    movie.Tags.push_back(Calyxa::Testing::SwfTag(uint32_t(2 + i % 80), body));
  }
  movie.Tags.push_back(Calyxa::Testing::SwfEndTag());
  MovieLoadBenchMovie& out = cache[tags];
  out.file = movie.Bytes();
  // The inflated size of everything after the 8-byte header. The uncompress baselines size their
  // output buffer from it.
  out.bodySize = movie.Body().size();
  return out;
}

// Each iteration makes a fresh MemoryFile and Stream, so the timed work includes the header check
// and the inflater setup, not only the tag reads.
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
    // Checks the CWS header and sets up the body read through zlib. On failure the run is marked
    // as an error and the loop stops, so no counters come from a broken movie.
    if (!Calyxa::Orl::ReadMovieHeader(&stream, &header, &body, file, nullptr, zlib, nullptr, false)) {
      state.SkipWithError("header check failed");
      break;
    }
    size_t tags = 0;
    // Reads tag after tag until the stream reaches the body's end or hits the end tag. Every body
    // is at most 300 bytes, so it fits the 64 KiB scratch buffer.
    while (stream.GetPosition() < body.DataEnd) {
      Calyxa::Orl::TagInfo tag;
      const uint32_t type = stream.ReadTagHeader(&tag);
      // The bytes read are added up and passed to DoNotOptimize after the loop, so the reads
      // cannot be dropped.
      read += size_t(stream.ReadToBuffer(scratch.data(), int32_t(tag.TagLength)));
      stream.CloseTag();
      ++tags;
      if (type == 0) break;
    }
    benchmark::DoNotOptimize(tags);
    // The stream is shut down before its file is released, once per iteration.
    stream.ShutDown();
    file->Release();
  }
  benchmark::DoNotOptimize(read);
  zlib->Release();
  // kIsRate with kInvert turns tags per second into seconds per tag. For example, 100 iterations
  // of 10,000 tags in 2 s give 2 µs a tag.
  state.counters["per_tag"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
}

// zlib's uncompress of the movie's body into one buffer: the baseline of every load.
void MovieLoadBenchUncompress(benchmark::State& state, const MovieLoadBenchMovie& movie) {
  // The buffer holds exactly the body. If the inflated data were larger, uncompress would fail and
  // the run would stop with an error.
  std::vector<uint8_t> out(movie.bodySize);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    // The first 8 bytes of a CWS stay uncompressed, so the zlib stream starts right after them.
    if (uncompress(out.data(), &size, movie.file.data() + 8, uLong(movie.file.size() - 8)) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["body_MB"] = double(movie.bodySize) / 1e6;
}

// Same movie and the same per_tag counter as BM_StreamOverZlibFile, so the two rows compare
// directly.
void BM_ZlibUncompress(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMake(size_t(state.range(0)));
  MovieLoadBenchUncompress(state, movie);
  state.counters["per_tag"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Builds and caches the shape movie, with one DefineShape3 and one PlaceObject2 per shape, spread
// over 100 frames.
const MovieLoadBenchMovie& MovieLoadBenchMakeShapes(size_t shapes) {
  static std::map<size_t, MovieLoadBenchMovie> cache;
  auto found = cache.find(shapes);
  if (found != cache.end()) return found->second;
  using namespace Calyxa::Testing;
  SwfMovie movie;
  movie.Magic = "CWS";
  movie.FrameCount = 100;
  // Two tags per shape, plus the file attributes, up to 100 ShowFrames and the end tag.
  movie.Tags.reserve(2 * shapes + 110);
  movie.Tags.push_back(SwfFileAttributesTag(0x08));
  uint32_t seed = 987654321;
  auto next = [&](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    // Uses the generator's higher bits. The lowest bits of this kind of generator repeat after
    // short cycles.
    return int32_t((seed >> 8) % range);
  };
  // With 1,000 shapes, perFrame is 10, so a ShowFrame follows shapes 10, 20, … 1,000 and the movie
  // has exactly 100 frames. The shape count must be at least 100 for this to work.
  const size_t perFrame = shapes / 100;
  uint32_t framesWritten = 0;
  for (size_t i = 0; i < shapes; ++i) {
    // An opaque fill of random colour, and a half-transparent white.
    const std::vector<SwfFillStyle> fills = {SwfFillStyle::Solid(0xFF000000u | uint32_t(next(1 << 24))),
                                             SwfFillStyle::Solid(0x80FFFFFFu)};
    SwfLineStyle line;
    line.Width = uint16_t(20 + next(100));
    const std::vector<SwfLineStyle> lines = {line};
    // 32 is the DefineShape3 tag type, matching the first argument of SwfDefineShapeTag below.
    SwfShapeRecords records(32, fills.size(), lines.size());
    records.Change(true, next(4000), next(4000), 1, 2, 1);
    // Between 20 and 200 edges. Each is a line or a curve with equal odds, and its deltas run from
    // -200 to 199.
    const int edges = 20 + next(181);
    for (int e = 0; e < edges; ++e) {
      if (next(2)) {
        records.Line(next(400) - 200, next(400) - 200);
      } else {
        records.Curve(next(400) - 200, next(400) - 200, next(400) - 200, next(400) - 200);
      }
    }
    const int32_t bounds[4] = {-10000, 10000, -10000, 10000};
    // Ids wrap after 60,000. In the 100,000-shape movie, ids and depths repeat from shape 60,001
    // on.
    const uint16_t id = uint16_t(1 + i % 60000);
    movie.Tags.push_back(SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish()));
    movie.Tags.push_back(SwfPlaceObject2Tag(uint16_t(1 + i % 60000), id, next(10000), next(8000)));
    // The framesWritten check keeps the ShowFrame count at the header's FrameCount of 100.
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
  // Adds the footprints of the data heap and the bind heap. mem_ratio divides this by the inflated
  // body size.
  return def->GetDataHeap()->GetTotalFootprint() + def->GetBindHeap()->GetTotalFootprint();
}

void BM_LoadShapeMovie(benchmark::State& state) {
  const MovieLoadBenchMovie& movie = MovieLoadBenchMakeShapes(size_t(state.range(0)));
  auto* zlib = new Calyxa::ZlibSupport;
  auto* loader = new Calyxa::Loader(nullptr, zlib);
  Calyxa::Orl::LoaderImpl* impl = loader->GetLoaderImpl();
  size_t footprint = 0;
  uint32_t frames = 0;
  // Each iteration loads and binds the whole movie from its bytes and waits for completion.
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
    // The footprint, the frame count and the release run with the timer paused, so only the load
    // is measured. The counters report the last iteration's values.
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
  // A value of 2 means the heaps hold twice the uncompressed movie.
  state.counters["mem_ratio"] = double(footprint) / double(movie.bodySize);
  state.counters["frames"] = frames;
}

void BM_ZlibUncompressShapes(benchmark::State& state) {
  MovieLoadBenchUncompress(state, MovieLoadBenchMakeShapes(size_t(state.range(0))));
}

// Glyph outlines of FreeType, in DefineFont3 units (20 x 1024 to the em, y down).
struct MovieLoadBenchPen {
  // The glyph's record writer. It is filled by the FreeType callbacks below.
  Calyxa::Testing::SwfGlyphRecords* records;
  // Font units times scale give DefineFont3 units. For example, a font of 2048 units to the em
  // gives scale 10, so x = 100 becomes 1000.
  double scale;
  int32_t X(const FT_Vector* v) const { return int32_t(double(v->x) * scale); }
  // Negated because FreeType's y axis points up, and the glyph records use y down.
  int32_t Y(const FT_Vector* v) const { return -int32_t(double(v->y) * scale); }
};
// Each FreeType callback returns 0 so the outline walk continues.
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
// A quadratic segment maps straight onto a curve record with one control point.
int MovieLoadBenchConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  auto* p = static_cast<MovieLoadBenchPen*>(u);
  p->records->CurveTo(p->X(c), p->Y(c), p->X(to), p->Y(to));
  return 0;
}
// A cubic segment is written as a straight line to its end point, and its control points are
// dropped.
int MovieLoadBenchCubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) {
  return MovieLoadBenchLine(to, u);
}

// Builds the font movie once. If FreeType or the font file fails, it returns an empty file, which
// callers take to mean the font is missing. A failed build is retried on the next call.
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
  // 75 is the DefineFont3 tag type, which the record writer is also given.
  font.TagType = 75;
  font.WideOffsets = true;
  const double scale = 20.0 * 1024.0 / double(face->units_per_EM);
  // Walks code points from the space upward and keeps at most 300 that have a glyph.
  for (FT_ULong code = 0x20; code < 0x250 && font.Codes.size() < 300; ++code) {
    // FT_LOAD_NO_SCALE keeps the outline in font units, so the pen's scale is the only scaling
    // applied.
    if (FT_Get_Char_Index(face, code) == 0 || FT_Load_Char(face, code, FT_LOAD_NO_SCALE) != 0) continue;
    SwfGlyphRecords records(75);
    MovieLoadBenchPen pen{&records, scale};
    // The shift and delta of 0 pass coordinates to the callbacks unchanged.
    FT_Outline_Funcs funcs = {MovieLoadBenchMove, MovieLoadBenchLine, MovieLoadBenchConic, MovieLoadBenchCubic, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen);
    font.Codes.push_back(uint16_t(code));
    font.Glyphs.push_back(records.Finish());
    // The advance is in font units, so the same scale applies to it.
    font.Advances.push_back(uint16_t(double(face->glyph->metrics.horiAdvance) * scale));
  }
  font.Ascent = int16_t(double(face->ascender) * scale);
  // FreeType's descender is negative. It is negated here to give a positive Descent.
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
    // Compaction at nominal size 256 with shared contours, set on the loader before any load.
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
    // Font 1 must be found in the data, or the row stops with an error.
    if (!def || !def->GetDataDef()->FindFont(1)) {
      state.SkipWithError("the font did not load");
      break;
    }
    // Only the load is timed. The release runs with the timer paused.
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

// ---------------------------------------------------------------------------------------------
// Bitmap tags

constexpr uint32_t kBitmapBenchSide = 2048;

struct BitmapBenchData {
  Calyxa::Testing::SwfBytes losslessBody;  // the zlib body of the lossless tag
  std::string jpeg;
  Calyxa::Testing::SwfBytes file;  // a movie with both tags: id 1 lossless, id 2 JPEG
};

const BitmapBenchData& BitmapBenchMake() {
  static BitmapBenchData out;
  if (!out.file.empty()) return out;
  const uint32_t n = kBitmapBenchSide;
  // Two copies of one picture: premultiplied ARGB for the lossless tag and plain RGB for the JPEG.
  std::vector<uint8_t> argb(size_t(n) * n * 4), rgb(size_t(n) * n * 3);
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      // Alpha falls from 255 at x = 0 to 128 at x = 2047, since 2047 × 255 / 2048 is 254 and half
      // of that is 127.
      const uint8_t a = uint8_t(255 - (x * 255 / n) / 2);
      const uint8_t r = uint8_t((x * 3 + y) >> 3), g = uint8_t((y * 5) >> 4), b = uint8_t(((x ^ y) & 0x3F) + 64);
      uint8_t* p = &argb[(size_t(y) * n + x) * 4];
      // Each colour channel is scaled by alpha to premultiply it. At a = 128, r = 200 is stored as
      // 100.
      p[0] = a, p[1] = uint8_t(r * a / 255), p[2] = uint8_t(g * a / 255), p[3] = uint8_t(b * a / 255);
      uint8_t* q = &rgb[(size_t(y) * n + x) * 3];
      q[0] = r, q[1] = g, q[2] = b;
    }
  }
  using namespace Calyxa::Testing;
  // The zlib stream of the raw ARGB, kept so the lossless baseline inflates exactly this body.
  out.losslessBody = SwfZlib(argb);
  out.jpeg = Calyxa::Render::Testing::WriteJpeg(rgb, n, n, 3, false, 90);
  SwfMovie movie;
  // Character 1 is the lossless image and character 2 the JPEG. BM_DecodeBitmapTag looks up its
  // argument as this id.
  movie.Tags = {SwfDefineBitsLosslessTag(true, 1, 5, uint16_t(n), uint16_t(n), 0, out.losslessBody),
                SwfDefineBitsTag(21, 2, SwfBytes(out.jpeg.begin(), out.jpeg.end())), SwfShowFrameTag(), SwfEndTag()};
  out.file = movie.Bytes();
  return out;
}

// Arg 1: the lossless image; 2: the JPEG.
void BM_DecodeBitmapTag(benchmark::State& state) {
  const BitmapBenchData& data = BitmapBenchMake();
  auto* zlib = new Calyxa::ZlibSupport;
  auto* loader = new Calyxa::Loader(nullptr, zlib);
  // The image file handler registry is set on the loader before the movie is loaded.
  auto* registry = new Calyxa::Render::ImageFileHandlerRegistry(true);
  loader->SetState(Calyxa::State_ImageFileRegistry, registry);
  registry->Release();
  Calyxa::Orl::LoaderImpl* impl = loader->GetLoaderImpl();
  auto* states = new Calyxa::Orl::LoadStates(impl);
  Calyxa::Orl::MovieDefImpl* def = impl->CreateMovieFromBytes(states, data.file.data(), data.file.size(),
                                                              Calyxa::Orl::LoaderImpl::Load_WaitCompletion, nullptr, 0);
  states->Release();
  Calyxa::Render::Image* image = nullptr;
  {
    Calyxa::Orl::CharacterLookup found;
    // The movie is loaded once outside the timed loop. A missing character or resource leaves
    // image null, and the row is skipped.
    if (def && def->LookupCharacter(uint32_t(state.range(0)), &found) && found.Entry.GetResource()) {
      image = static_cast<Calyxa::Orl::ImageResource*>(found.Entry.GetResource())->GetImage();
    }
  }
  // One output image of the source's format and size. It is reused by every decode.
  Calyxa::Render::RawImage* raw =
      image ? Calyxa::Render::RawImage::Create(image->GetFormat(), 1, image->GetSize(), 0, nullptr, nullptr) : nullptr;
  if (!raw) {
    state.SkipWithError("the image did not load");
  } else {
    for (auto _ : state) {
      // Only the decode into the raw image is timed. A failed decode stops the loop with an error.
      if (!image->Decode(&raw->GetData(), Calyxa::Render::CopyScanline, nullptr)) {
        state.SkipWithError("the decode failed");
        break;
      }
    }
    raw->Release();
  }
  if (def) def->Release();
  loader->Release();
  zlib->Release();
  state.counters["pixels_M"] = double(kBitmapBenchSide) * kBitmapBenchSide / 1e6;
}

void BM_ZlibUncompressLosslessBody(benchmark::State& state) {
  const BitmapBenchData& data = BitmapBenchMake();
  // The lossless body alone, inflated into a buffer of 2048 × 2048 × 4 bytes.
  std::vector<uint8_t> out(size_t(kBitmapBenchSide) * kBitmapBenchSide * 4);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    if (uncompress(out.data(), &size, data.losslessBody.data(), uLong(data.losslessBody.size())) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_LibjpegDecode(benchmark::State& state) {
  const BitmapBenchData& data = BitmapBenchMake();
  std::vector<uint8_t> row(size_t(kBitmapBenchSide) * 3);
  for (auto _ : state) {
    // The decoder is created, run and destroyed in every iteration, so its setup is counted as
    // well.
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.jpeg.data()), data.jpeg.size());
    jpeg_read_header(&info, TRUE);
    // Asks for 3-channel RGB output, which fits the single row buffer.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      // Every scanline is decoded into the same row, each one overwriting the one before.
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(row.data());
  }
}

// ---------------------------------------------------------------------------------------------
// Font texture packing

struct PackBenchFont {
  Calyxa::Loader* loader = nullptr;
  Calyxa::Orl::MovieDefImpl* def = nullptr;
  Calyxa::Orl::Font* font = nullptr;
};

// Loads the font movie once for a packing benchmark. On any failure, the fields left unset stay
// null.
PackBenchFont PackBenchLoad() {
  PackBenchFont out;
  const MovieLoadBenchMovie& movie = MovieLoadBenchMakeFont();
  if (movie.file.empty()) return out;
  auto* zlib = new Calyxa::ZlibSupport;
  out.loader = new Calyxa::Loader(nullptr, zlib);
  zlib->Release();
  Calyxa::Orl::LoaderImpl* impl = out.loader->GetLoaderImpl();
  auto* states = new Calyxa::Orl::LoadStates(impl);
  out.def = impl->CreateMovieFromBytes(states, movie.file.data(), movie.file.size(),
                                       Calyxa::Orl::LoaderImpl::Load_WaitCompletion, nullptr, 0);
  states->Release();
  out.font = out.def ? out.def->GetDataDef()->FindFont(1) : nullptr;
  return out;
}

// Releases the definition before the loader. It accepts the nulls a failed load leaves behind.
void PackBenchDone(PackBenchFont& f) {
  if (f.def) f.def->Release();
  if (f.loader) f.loader->Release();
}

void BM_PackFontTextures(benchmark::State& state) {
  PackBenchFont f = PackBenchLoad();
  if (!f.font) {
    state.SkipWithError("DejaVu Sans is not installed");
    PackBenchDone(f);
    return;
  }
  auto* params = new Calyxa::Orl::FontPackParams;
  auto* creator = new Calyxa::Render::ImageCreator;
  // A resource over the loaded font with no binding. It is the single entry of the array given to
  // the packer.
  auto* resource = new Calyxa::Orl::FontResource(f.font, static_cast<Calyxa::Orl::ResourceBinding*>(nullptr));
  // Passed by address, so the packer gets the same counter on every pass.
  uint32_t ids = 0x90000;
  for (auto _ : state) {
    // The texture glyph data is reset before each pass, and once more after the loop before the
    // packer's objects are released.
    f.font->SetTextureGlyphData(nullptr);
    Calyxa::Orl::GenerateFontTextures(params, &resource, 1, creator, nullptr, &ids, nullptr);
  }
  f.font->SetTextureGlyphData(nullptr);
  resource->Release();
  creator->Release();
  params->Release();
  state.counters["glyphs"] = f.font->GetGlyphShapeCount();
  PackBenchDone(f);
}

void BM_RasterizeGlyphsOneByOne(benchmark::State& state) {
  PackBenchFont f = PackBenchLoad();
  if (!f.font) {
    state.SkipWithError("DejaVu Sans is not installed");
    PackBenchDone(f);
    return;
  }
  // One scale for every coordinate of every glyph.
  const float s = 48.0f / 1536.0f;
  Calyxa::Render::CellRasterizer raster;
  Calyxa::Render::MeshTolerances tol;
  // A one-row scratch buffer. It grows when a glyph is wider than 4096 cells.
  std::vector<uint8_t> scratch(64 * 64);
  for (auto _ : state) {
    for (uint32_t i = 0; i < f.font->GetGlyphShapeCount(); ++i) {
      const Calyxa::Orl::GlyphShapeData* outline = f.font->GetGlyphShape(i);
      if (!outline) continue;
      raster.Clear();
      Calyxa::Orl::ShapePathState path;
      float start[2], c[4];
      uint32_t styles[3];
      bool open = false;
      // Each new path closes the one before it, and the last path is closed after the loop, so
      // every contour reaches the rasterizer closed.
      while (outline->ReadPathInfo(&path, start, styles) != Calyxa::Orl::ShapeData::Path_End) {
        if (open) raster.ClosePath();
        raster.MoveTo(start[0] * s, start[1] * s);
        open = true;
        // Any edge that is not a line is a quadratic. QuadTo flattens it into the rasterizer
        // within the tolerances.
        for (int e; (e = outline->ReadEdge(&path, c)) != Calyxa::Orl::ShapeData::Edge_End;) {
          if (e == Calyxa::Orl::ShapeData::Edge_Line) {
            raster.LineTo(c[0] * s, c[1] * s);
          } else {
            Calyxa::Render::QuadTo(&raster, tol, c[0] * s, c[1] * s, c[2] * s, c[3] * s);
          }
        }
      }
      if (open) raster.ClosePath();
      // A glyph with no cells, such as the space, is skipped before any row is rendered.
      if (!raster.SortCells()) continue;
      const int32_t cols = raster.GetMaxX() - raster.GetMinX() + 1;
      if (size_t(cols) > scratch.size()) scratch.resize(size_t(cols));
      // Renders every row of the glyph's cell bounds into the same scratch row.
      for (int32_t r = 0; r <= raster.GetMaxY() - raster.GetMinY(); ++r) raster.RenderRow(r, scratch.data(), 1, 0);
    }
    benchmark::DoNotOptimize(scratch.data());
  }
  PackBenchDone(f);
}

}  // namespace

// Bitmap rows and their baselines: the character id, then zlib and libjpeg on the same data.
BENCHMARK(BM_DecodeBitmapTag)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressLosslessBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackFontTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterizeGlyphsOneByOne)->Unit(benchmark::kMillisecond);
// Arg 0 loads the glyphs as shapes, and arg 1 compacts them.
BENCHMARK(BM_LoadFontMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressFont)->Unit(benchmark::kMillisecond);
// Every shape count is at least 100, as the frame split in MovieLoadBenchMakeShapes needs.
BENCHMARK(BM_LoadShapeMovie)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressShapes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The largest movie has a million tags and about 66 MB of tag bodies, checked against the zlib row
// below it.
BENCHMARK(BM_StreamOverZlibFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
