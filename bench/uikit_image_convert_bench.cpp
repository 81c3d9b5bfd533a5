// The UI kit's row conversion on a 2048 x 2048 image, converted row by row through a
// ScanlineBuffer as the image readers do (each row staged in the buffer, converted, then copied
// into the destination plane), against memcpy of the same rows:
// - the byte copy and SwapRB32 (goal: within 1.5x of memcpy);
// - the 24-to-32-bit converters and the 16-bit one (goal: within 3x);
// - Downsample of a 2048^2 RGBA plane against memcpy of the source plane (goal: within 3x).

#include "uikit/kernel/system.h"
#include "uikit/render/image/image_convert.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

constexpr uint32_t kSide = 2048;

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(7);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Source rows of `source`'s width in a buffer, each converted to `target` into the destination.
void ConvertRows(benchmark::State& state, ImageFormat source, ImageFormat target) {
  Calyxa::System kit;
  const uint64_t srcPitch = GetPitch(source, kSide), dstPitch = GetPitch(target, kSide);
  const std::vector<uint8_t> src = RandomBytes(size_t(srcPitch) * kSide);
  std::vector<uint8_t> dst(size_t(dstPitch) * kSide);
  uint8_t stack[4096];
  ScanlineBuffer buffer;
  buffer.Init(source, kSide, target, stack, sizeof stack);
  if (!buffer.SourceRow) {
    state.SkipWithError("no converter");
    return;
  }
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y) {
      std::memcpy(buffer.SourceRow, src.data() + y * srcPitch, size_t(buffer.SourceBytes));
      buffer.StoreRow(dst.data() + y * dstPitch, nullptr, CopyScanline, nullptr);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(srcPitch) * kSide);
}

// The baseline: memcpy of the same source rows, once into the staging row and once out of it.
void MemcpyRows(benchmark::State& state, uint32_t bytesPerPixel) {
  const size_t pitch = size_t(bytesPerPixel) * kSide;
  const std::vector<uint8_t> src = RandomBytes(pitch * kSide);
  std::vector<uint8_t> dst(pitch * kSide);
  std::vector<uint8_t> row(pitch);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y) {
      std::memcpy(row.data(), src.data() + y * pitch, pitch);
      std::memcpy(dst.data() + y * pitch, row.data(), pitch);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pitch) * kSide);
}

void BM_Memcpy32(benchmark::State& state) { MemcpyRows(state, 4); }
void BM_Memcpy24(benchmark::State& state) { MemcpyRows(state, 3); }
void BM_Memcpy16(benchmark::State& state) { MemcpyRows(state, 2); }
void BM_CopyRGBA(benchmark::State& state) { ConvertRows(state, Format_R8G8B8A8, Format_R8G8B8A8); }
void BM_SwapRB32(benchmark::State& state) { ConvertRows(state, Format_R8G8B8A8, Format_B8G8R8A8); }
void BM_Expand24(benchmark::State& state) { ConvertRows(state, Format_R8G8B8, Format_R8G8B8A8); }
void BM_ExpandSwap24(benchmark::State& state) { ConvertRows(state, Format_R8G8B8, Format_B8G8R8A8); }
void BM_X1R5G5B5ToRGBA(benchmark::State& state) { ConvertRows(state, Format_X1R5G5B5, Format_R8G8B8A8); }

void BM_DownsampleRGBA(benchmark::State& state) {
  const std::vector<uint8_t> src = RandomBytes(size_t(kSide) * kSide * 4);
  std::vector<uint8_t> dst(size_t(kSide / 2) * (kSide / 2) * 4);
  ImagePlane s{kSide, kSide, kSide * 4, src.size(), const_cast<uint8_t*>(src.data())};
  ImagePlane d{kSide / 2, kSide / 2, kSide * 2, dst.size(), dst.data()};
  for (auto _ : state) {
    d.Downsample(s, Format_R8G8B8A8);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void BM_MemcpyPlane(benchmark::State& state) {
  const std::vector<uint8_t> src = RandomBytes(size_t(kSide) * kSide * 4);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

BENCHMARK(BM_Memcpy32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapRB32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expand24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandSwap24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X1R5G5B5ToRGBA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPlane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownsampleRGBA)->Unit(benchmark::kMillisecond);

}  // namespace
