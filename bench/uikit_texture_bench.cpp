// The UI kit's GPU textures offscreen on the platform GPU layer (Mesa's llvmpipe when headless).
// BM_TextureUpdate fills a 2048 x 2048 RGBA texture from a raw image through Texture::Update
// (decoded into the texture's layout, then uploaded); BM_PlainUpload uploads the same pixels
// straight through platform/gpu. Both wait on a fence, so the GPU's copy is inside the loop.
// BM_KitResample and BM_StbResize scale the same image to 1000 x 700 with the kit's integer
// bilinear scaler and stb_image_resize. BM_BlurFrame draws a 256 x 256 layer blurred (quality 2)
// every frame: `allocs/frame` counts the kit's heap calls and operator new after the first frame,
// `targets made` the render targets the pool made past the first frame.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench/bench/uikit_texture_bench

#include "bench/counting_new.h"
#include "bench/uikit_counting_heap.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/d3d1x/d3d1x_texture_manager.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/image/image_resampler.h"
#include "uikit/render/image/raw_image.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#include <vector>


namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

constexpr uint32_t kSide = 2048;

struct Device {
  PlatformWindow window;
  GpuDevice device;
  GpuFence* fence = nullptr;
  bool ok = false;
  Device() { ok = window.Create("texture bench", 256, 256, 0, 0) && device.Create(window, 256, 256); }
  ~Device() { GpuRelease(fence); }
  // Waits for the GPU to finish what was issued, with one fence set again each time.
  void Finish() {
    if (fence ? fence->Rearm() : device.CreateFence(&fence)) fence->Wait();
  }
};

void FillPattern(RawImage* image) {
  ImagePlane& p = image->GetData().Planes[0];
  for (uint64_t i = 0; i < p.Pitch * p.Height; ++i) p.Data[i] = uint8_t(i * 31 + (i >> 11));
}

void BM_TextureUpdate(benchmark::State& state) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  BenchSupport::Kit kit;
  {
    Device d;
    if (!d.ok) {
      state.SkipWithError("no device");
      return;
    }
    auto* manager = new D3D1x::TextureManager(&d.device, nullptr);
    RawImage* image = RawImage::Create(Format_R8G8B8A8, 1, {kSide, kSide}, 0, nullptr, nullptr);
    FillPattern(image);
    Texture* texture = manager->CreateTexture(Format_R8G8B8A8, 1, {kSide, kSide}, 0, image, nullptr);
    for (auto _ : state) {
      texture->Update();
      d.Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
    texture->Release();
    image->Release();
    manager->DetachAllTextures();
    manager->Release();
  }
}
BENCHMARK(BM_TextureUpdate)->Unit(benchmark::kMillisecond);

void BM_PlainUpload(benchmark::State& state) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  Device d;
  if (!d.ok) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 31 + (i >> 11));
  GpuTexture* texture = nullptr;
  d.device.CreateTexture2D(GpuFormat::kRgba8, kSide, kSide, 1, nullptr, &texture);
  for (auto _ : state) {
    d.device.GetContext().UpdateTextureRegion(texture, 0, 0, 0, kSide, kSide, pixels.data(), kSide * 4);
    d.Finish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
  GpuRelease(texture);
}
BENCHMARK(BM_PlainUpload)->Unit(benchmark::kMillisecond);

void BM_KitResample(benchmark::State& state) {
  std::vector<uint8_t> in(size_t(kSide) * kSide * 4), out(1000 * 700 * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 31 + (i >> 11));
  BenchSupport::Kit kit;
  for (auto _ : state) {
    ImageResampler::Resample(out.data(), 1000, 700, 4000, in.data(), kSide, kSide, kSide * 4, ImageResampler::Kind_RGBA);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_KitResample)->Unit(benchmark::kMillisecond);

void BM_StbResize(benchmark::State& state) {
  std::vector<uint8_t> in(size_t(kSide) * kSide * 4), out(1000 * 700 * 4);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 31 + (i >> 11));
  for (auto _ : state) {
    stbir_resize_uint8(in.data(), kSide, kSide, kSide * 4, out.data(), 1000, 700, 4000, 4);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_StbResize)->Unit(benchmark::kMillisecond);

void BM_BlurFrame(benchmark::State& state) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  BenchSupport::Kit kit;
  {
    Device d;
    if (!d.ok) {
      state.SkipWithError("no device");
      return;
    }
    auto* hal = new D3D1x::HAL();
    D3D1x::InitParams params;
    params.Device = &d.device;
    if (!hal->InitHAL(params)) {
      state.SkipWithError("no HAL");
      return;
    }
    auto* blur = new Filter(Filter::Type_Blur);
    blur->BlurX = blur->BlurY = 100;
    blur->Passes = 2;
    auto* set = new FilterSet(blur);
    auto* primitive = new FilterPrimitive(set);
    Matrix2x4 bounds;
    bounds.SetIdentity();
    bounds.M[0][0] = bounds.M[1][1] = 256;
    primitive->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(bounds));
    Viewport view;
    view.BufferWidth = view.BufferHeight = view.Width = view.Height = 256;
    Matrix2x4 identity;
    identity.SetIdentity();
    auto frame = [&] {
      d.device.BeginFrame(0, 0, 0, 1);
      hal->BeginFrame();
      hal->BeginDisplay(0xFF000000, view, false, identity);
      // Every frame filters anew: the cached result is dropped, as a changed content does.
      primitive->Cache.Set(0, nullptr, 0);
      hal->PushFilters(primitive);
      hal->ClearSolidRectangle(RectI{64, 64, 192, 192}, 0xFFFFFFFF, false);
      hal->PopFilters();
      hal->EndDisplay();
      hal->EndFrame();
      d.Finish();
    };
    frame();
    const uint64_t heapCalls = kit.counting.calls, news = BenchSupport::NewCalls();
    const size_t textures = hal->GetTextureManager()->GetLiveTextureCount();
    uint64_t frames = 0;
    for (auto _ : state) {
      frame();
      ++frames;
    }
    state.counters["allocs/frame"] = double(kit.counting.calls - heapCalls + (BenchSupport::NewCalls() - news)) / double(frames ? frames : 1);
    state.counters["targets made"] = double(hal->GetTextureManager()->GetLiveTextureCount()) - double(textures);
    primitive->Release();
    set->Release();
    blur->Release();
    hal->ShutdownHAL();
    hal->Release();
  }
}
BENCHMARK(BM_BlurFrame)->Unit(benchmark::kMillisecond);

}  // namespace
