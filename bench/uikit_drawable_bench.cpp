// The drawable images' CPU bodies on 2048 x 2048 images of pixel words:
// - copyPixels of a whole image against memcpy of the same rows (goal: within 1.5x);
// - colorTransform and merge (goal: within 4x of memcpy);
// - floodFill of a maze-like area at 256^2 and 2048^2 (goal: time per filled pixel at 2048^2
//   within 1.3x of that at 256^2).
// And BitmapData's members as scripts call them (through the members' thunks, on a playing
// movie's machine) on 2048 x 2048 images:
// - getPixels, setPixels and copyPixels of the whole image against memcpy of the rows, fillRect
//   against memset (goal: within 3x);
// - histogram and threshold against numpy's bincount and masked where on the same image, timed by
//   bench/peers/bitmap_vs_numpy.py (goal: not slower).

#include "uikit/kernel/render_matrix.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/test_script_scene.h"
#include "uikit/orl/loader.h"
#include "uikit/render/drawable/pixel_ops.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Calyxa::Render;
using Calyxa::Orl::AS3::Value;

constexpr uint32_t kSide = 2048;

struct Pixels {
  explicit Pixels(uint32_t side, uint32_t seed) : Side(side), Words(size_t(side) * side) {
    std::mt19937 rng(seed);
    for (uint32_t& w : Words) w = rng() | 0x01000000u;  // some alpha everywhere
    Data.Format = Format_B8G8R8A8;
    Data.Levels = 1;
    Data.InlinePlane = ImagePlane{side, side, uint64_t(side) * 4, Words.size() * 4, reinterpret_cast<uint8_t*>(Words.data())};
  }
  uint32_t Side;
  std::vector<uint32_t> Words;
  ImageData Data;
};

SourceClip Whole() { return SourceClip{Rect{0, 0, int32_t(kSide), int32_t(kSide)}, 0, 0}; }

void BM_MemcpyRows(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y) std::memcpy(&dst.Words[size_t(y) * kSide], &src.Words[size_t(y) * kSide], kSide * 4);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMillisecond);

void BM_CopyPixels(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  PixelSurface t(dst.Data, true), s(src.Data, true);
  for (auto _ : state) {
    DrawableCopyPixels(t, s, Whole(), Rect{0, 0, int32_t(kSide), int32_t(kSide)}, nullptr, 0, 0, false);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_CopyPixels)->Unit(benchmark::kMillisecond);

void BM_ColorTransform(benchmark::State& state) {
  Pixels img(kSide, 1);
  PixelSurface t(img.Data, true), s(img.Data, true);
  const Cxform cx{{{0.5f, 1.25f, 0.75f, 0.9f}, {0.1f, -0.2f, 0.3f, 0.0f}}};
  for (auto _ : state) {
    DrawableColorTransform(t, s, Whole(), cx);
    benchmark::DoNotOptimize(img.Words.data());
  }
}
BENCHMARK(BM_ColorTransform)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  PixelSurface t(dst.Data, true), s(src.Data, true);
  const int32_t m[4] = {128, 64, 200, 256};
  for (auto _ : state) {
    DrawableMerge(t, s, Whole(), m);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

void BM_CopyChannel(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  PixelSurface t(dst.Data, true), s(src.Data, true);
  for (auto _ : state) {
    DrawableCopyChannel(t, s, Whole(), 1, 8);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_CopyChannel)->Unit(benchmark::kMillisecond);

// A serpentine: rows of walls with a gap alternately at the right and the left end, so the fill
// winds through the whole image, one corridor after the other.
void BM_FloodFill(benchmark::State& state) {
  const uint32_t side = uint32_t(state.range(0));
  Pixels img(side, 3);
  auto paint = [&] {
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        const bool wall = y % 2 == 1 && !(y % 4 == 1 ? x == side - 1 : x == 0);
        img.Words[size_t(y) * side + x] = wall ? 0xFF000000u : 0xFFFFFFFFu;
      }
  };
  size_t filled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    paint();
    state.ResumeTiming();
    PixelSurface t(img.Data, true);
    DrawableFloodFill(t, 0, 0, 0xFF00FF00u);
    benchmark::DoNotOptimize(img.Words.data());
  }
  for (uint32_t w : img.Words) filled += w == 0xFF00FF00u;
  // items_per_second: filled pixels per second.
  state.SetItemsProcessed(int64_t(filled) * int64_t(state.iterations()));
}
BENCHMARK(BM_FloodFill)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_MemsetRows(benchmark::State& state) {
  Pixels dst(kSide, 2);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y) std::memset(&dst.Words[size_t(y) * kSide], 0x5A, kSide * 4);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_MemsetRows)->Unit(benchmark::kMillisecond);

// A playing movie's machine with two 2048 x 2048 BitmapData filled from the same generator as
// the CPU bodies' images (bench/peers/bitmap_vs_numpy.py makes the same words with numpy's own
// generator: the operations' times do not depend on the values).
struct ScriptImages {
  ScriptImages() {
    // One kit for the process: the benchmarks' repetitions make their images again on it.
    static Calyxa::System kit;
    zlib = new Calyxa::ZlibSupport;
    loader = new Calyxa::Loader(nullptr, zlib);
    auto* as3 = new Calyxa::Orl::AS3::AS3Support;
    loader->SetState(Calyxa::State_AS3Support, as3);
    as3->Release();
    scene = std::make_unique<Calyxa::Orl::AS3::Testing::ScriptScene>(loader);
    const Value side{int32_t(kSide)};
    source = scene->New("flash.display.BitmapData", {side, side, Value(true), Value(0u)});
    target = scene->New("flash.display.BitmapData", {side, side, Value(true), Value(0u)});
    whole = scene->New("flash.geom.Rectangle", {Value(0.0), Value(0.0), Value(double(kSide)), Value(double(kSide))});
    origin = scene->New("flash.geom.Point", {Value(0.0), Value(0.0)});
    // The source's words through setVector, as a script fills an image.
    Value words = scene->Construct(scene->Machine()->GetBuiltinClass(Calyxa::Orl::AS3::VM::Builtin_VectorUInt));
    Pixels filled(kSide, 1);
    auto* vector = Calyxa::Orl::AS3::AsVector(words);
    for (uint32_t word : filled.Words) vector->PushValue(Value(word));
    scene->Call(source, "setVector", {whole, words});
  }
  ~ScriptImages() {
    // The values before the machine that made them.
    source = target = whole = origin = Value();
    scene.reset();
    loader->Release();
    zlib->Release();
  }
  Value Text(const char* text) { return scene->Text(text); }
  Value Call(const Value& object, const char* name, std::vector<Value> args) { return scene->Call(object, name, std::move(args)); }

  Calyxa::ZlibSupport* zlib;
  Calyxa::Loader* loader;
  std::unique_ptr<Calyxa::Orl::AS3::Testing::ScriptScene> scene;
  Value source, target, whole, origin;
};

void BM_NativeGetPixels(benchmark::State& state) {
  ScriptImages s;
  for (auto _ : state) {
    Value bytes = s.Call(s.source, "getPixels", {s.whole});
    benchmark::DoNotOptimize(bytes);
    // The 16 MB of each call go at once: the machine collects only when scripts run.
    state.PauseTiming();
    if (auto* array = Calyxa::Orl::AS3::AsByteArray(bytes)) array->Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NativeGetPixels)->Unit(benchmark::kMillisecond);

void BM_NativeSetPixels(benchmark::State& state) {
  ScriptImages s;
  Value bytes = s.Call(s.source, "getPixels", {s.whole});
  Calyxa::Orl::AS3::ByteArrayInstance* array = Calyxa::Orl::AS3::AsByteArray(bytes);
  for (auto _ : state) {
    array->SetPosition(0);
    s.Call(s.target, "setPixels", {s.whole, bytes});
  }
}
BENCHMARK(BM_NativeSetPixels)->Unit(benchmark::kMillisecond);

void BM_NativeCopyPixels(benchmark::State& state) {
  ScriptImages s;
  for (auto _ : state) s.Call(s.target, "copyPixels", {s.source, s.whole, s.origin});
}
BENCHMARK(BM_NativeCopyPixels)->Unit(benchmark::kMillisecond);

void BM_NativeFillRect(benchmark::State& state) {
  ScriptImages s;
  const Value color(0x805A5A5Au);
  for (auto _ : state) s.Call(s.target, "fillRect", {s.whole, color});
}
BENCHMARK(BM_NativeFillRect)->Unit(benchmark::kMillisecond);

void BM_NativeHistogram(benchmark::State& state) {
  ScriptImages s;
  for (auto _ : state) benchmark::DoNotOptimize(s.Call(s.source, "histogram", {}));
}
BENCHMARK(BM_NativeHistogram)->Unit(benchmark::kMillisecond);

// Every pixel whose red byte is below 0x80 becomes opaque green, the rest copy the source: the
// masked where of the numpy script.
void BM_NativeThreshold(benchmark::State& state) {
  ScriptImages s;
  const Value op = s.Text("<");
  for (auto _ : state) {
    s.Call(s.target, "threshold", {s.source, s.whole, s.origin, op, Value(0x00800000u), Value(0xFF00FF00u), Value(0x00FF0000u), Value(true)});
  }
}
BENCHMARK(BM_NativeThreshold)->Unit(benchmark::kMillisecond);

}  // namespace
