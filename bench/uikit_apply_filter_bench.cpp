// BitmapData.applyFilter's road with the GPU back end: a blur of 16 x 16 pixels, quality 3, from
// a 1024 x 1024 drawable image into another (DrawableImage::ApplyFilter, which runs the blur on
// its CPU body, then a pixel read that waits for the queue), on llvmpipe offscreen. BM_BoxPassesCpu is the baseline: three box passes
// of 16 along each axis over the same pixel words in plain C++ (running sums).
// Goal: within 2x of the baseline.
//
//   ./build/bench/bench/uikit_apply_filter_bench

#include "bench/uikit_counting_heap.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/image/render_interfaces.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

constexpr uint32_t kSide = 1024;
constexpr int kBox = 16;
constexpr int kPasses = 3;

std::vector<uint32_t> RandomWords() {
  std::vector<uint32_t> words(size_t(kSide) * kSide);
  std::mt19937 rng(7);
  for (uint32_t& w : words) w = rng() | 0xFF000000u;
  return words;
}

struct Images {
  PlatformWindow window;
  GpuDevice device;
  D3D1x::HAL* hal = nullptr;
  RenderInterfaceProvider* provider = nullptr;
  Context* movie = nullptr;
  DrawableImageContext* context = nullptr;
  DrawableImage* source = nullptr;
  DrawableImage* target = nullptr;
  Filter* blur = nullptr;
  bool ok = false;

  Images() {
    if (!window.Create("apply filter bench", 64, 64, 0, 0) || !device.Create(window, 64, 64)) return;
    hal = new D3D1x::HAL();
    D3D1x::InitParams params;
    params.Device = &device;
    if (!hal->InitHAL(params)) return;
    provider = new RenderInterfaceProvider(hal);
    movie = Context::Create(GlobalHeap);
    context = movie ? DrawableImageContext::Create(movie, provider) : nullptr;
    if (!context) return;
    source = DrawableImage::Create(Format_R8G8B8A8, {kSide, kSide}, true, 0, context);
    target = DrawableImage::Create(Format_R8G8B8A8, {kSide, kSide}, true, 0, context);
    if (!source || !target) return;
    const std::vector<uint32_t> words = RandomWords();
    bool complete = false;
    source->SetPixels(Rect{0, 0, int32_t(kSide), int32_t(kSide)}, words.data(), words.size(), &complete);
    blur = new Filter(Filter::Type_Blur);
    blur->BlurX = blur->BlurY = kBox * 20.0f;
    blur->Passes = kPasses;
    ok = true;
  }
  ~Images() {
    if (blur) blur->Release();
    if (source) source->Release();
    if (target) target->Release();
    if (movie) movie->Shutdown(true);
    if (context) context->Release();
    if (movie) movie->Release();
    delete provider;
    if (hal) {
      hal->ShutdownHAL();
      hal->Release();
    }
    device.Destroy();
  }
};

void BM_ApplyFilterBlur(benchmark::State& state) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  BenchSupport::Kit kit;
  Images images;
  if (!images.ok) {
    state.SkipWithError("no GPU back end (run with SDL_VIDEODRIVER=offscreen)");
    return;
  }
  for (auto _ : state) {
    images.target->ApplyFilter(images.source, Rect{0, 0, int32_t(kSide), int32_t(kSide)}, 0, 0, images.blur);
    // The read waits for the queue, and so for the filter.
    benchmark::DoNotOptimize(images.target->GetPixel32(int32_t(kSide / 2), int32_t(kSide / 2)));
  }
}
BENCHMARK(BM_ApplyFilterBlur)->Unit(benchmark::kMillisecond);

// One box pass of kBox along rows (step 1) or columns (step kSide), each channel a running sum.
void BoxPass(const std::vector<uint32_t>& in, std::vector<uint32_t>& out, bool columns) {
  const size_t lines = kSide, step = columns ? kSide : 1, stride = columns ? 1 : kSide;
  const int half = kBox / 2;
  for (size_t line = 0; line < lines; ++line) {
    const uint32_t* src = in.data() + line * stride;
    uint32_t* dst = out.data() + line * stride;
    uint32_t sum[4] = {};
    auto add = [&](int i, int sign) {
      if (i < 0 || i >= int(kSide)) return;
      const uint32_t w = src[size_t(i) * step];
      for (int c = 0; c < 4; ++c) sum[c] += sign * ((w >> (8 * c)) & 0xFF);
    };
    for (int i = -half; i < kBox - half; ++i) add(i, 1);
    for (int i = 0; i < int(kSide); ++i) {
      uint32_t w = 0;
      for (int c = 0; c < 4; ++c) w |= (sum[c] / kBox) << (8 * c);
      dst[size_t(i) * step] = w;
      add(i - half, -1);
      add(i + kBox - half, 1);
    }
  }
}

void BM_BoxPassesCpu(benchmark::State& state) {
  std::vector<uint32_t> a = RandomWords(), b(a.size());
  for (auto _ : state) {
    for (int pass = 0; pass < kPasses; ++pass) {
      BoxPass(a, b, false);
      BoxPass(b, a, true);
    }
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_BoxPassesCpu)->Unit(benchmark::kMillisecond);

}  // namespace
