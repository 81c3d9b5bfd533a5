// The mesh cache fill's vertex conversion and index rebasing over 10^4 to 10^6 vertices, against
// memcpy of the destination bytes:
// - each converter of the table, in a conversion of the shape format (12 bytes: 16-bit position,
//   packed colour, two factors) into 16-byte vertices (goal: within 2x of memcpy);
// - RebaseIndices with equal alignment (SSE2) and the plain loop (goal: within 1.5x).

#include "uikit/render/mesh/vertex_convert.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(7);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// 16-byte destinations: each exercises the named converter, the rest of the vertex copied.
const VertexElement kToShort3[] = {{0, 0x133}, {6, 0x214}, {10, 0x1211}, {11, 0x2211}, {12, 0x10411}, {0, 0}};
const VertexElement kToFloat2[] = {{0, 0x162}, {8, 0x251}, {12, 0x1211}, {13, 0x2211}, {0, 0}};
const VertexFormat kShort3{16, kToShort3};
const VertexFormat kFloat2{16, kToFloat2};
// From byte colours back to the packed form.
const VertexElement kByteColor[] = {{0, 0x132}, {4, 0x214}, {8, 0x1211}, {9, 0x2211}, {0, 0}};
const VertexFormat kByteColorFormat{12, kByteColor};

void Convert(benchmark::State& state, const VertexFormat& from, const VertexFormat& to, bool chunked) {
  const uint32_t count = uint32_t(state.range(0));
  const std::vector<uint8_t> src = RandomBytes(size_t(count) * from.Size);
  std::vector<uint8_t> dst(size_t(count) * to.Size);
  for (auto _ : state) {
    if (chunked) {
      ConvertVerticesChunked(from, src.data(), to, dst.data(), count, 3);
    } else {
      ConvertVertices(from, src.data(), to, dst.data(), count, 3);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_ConvertShortTriple(benchmark::State& s) { Convert(s, *GetDefaultVertexFormat(), kShort3, false); }
void BM_ConvertShortTripleChunked(benchmark::State& s) { Convert(s, *GetDefaultVertexFormat(), kShort3, true); }
void BM_ConvertFloatPair(benchmark::State& s) { Convert(s, *GetDefaultVertexFormat(), kFloat2, false); }
void BM_ConvertByteColorToPacked(benchmark::State& s) {
  Convert(s, kByteColorFormat, *GetDefaultVertexFormat(), false);
}

// The baseline: memcpy of the destination's bytes.
void BM_MemcpyVertices(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(1));
  const std::vector<uint8_t> src = RandomBytes(bytes);
  std::vector<uint8_t> dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void Rebase(benchmark::State& state, bool scalar) {
  const uint32_t count = uint32_t(state.range(0));
  std::vector<uint16_t> src(count + 8), dst(count + 8);
  for (uint32_t i = 0; i < count; ++i) src[i] = uint16_t(i * 7);
  for (auto _ : state) {
    if (scalar) {
      RebaseIndicesScalar(dst.data(), src.data(), count, 1234);
    } else {
      RebaseIndices(dst.data(), src.data(), count, 1234);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
void BM_RebaseIndices(benchmark::State& s) { Rebase(s, false); }
void BM_RebaseIndicesScalar(benchmark::State& s) { Rebase(s, true); }
void BM_MemcpyIndices(benchmark::State& state) {
  const size_t count = size_t(state.range(0));
  std::vector<uint16_t> src(count), dst(count);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), count * 2);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

}  // namespace

BENCHMARK(BM_ConvertShortTriple)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ConvertShortTripleChunked)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ConvertFloatPair)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ConvertByteColorToPacked)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_MemcpyVertices)->ArgsProduct({{10000, 100000, 1000000}, {12, 16}});
BENCHMARK(BM_RebaseIndices)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_RebaseIndicesScalar)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_MemcpyIndices)->RangeMultiplier(10)->Range(10000, 1000000);
