// The IFF stream layer against plain stdio, in both builds: 10^5 chunks of 64 bytes in groups
// of 100, written to a file, then walked back.
// - BM_IffWrite<S> against BM_StdioWrite: one fwrite per chunk (header and data) into a FILE
//   with a 5 MiB setvbuf buffer; within 1.3x.
// - BM_IffRead<S> against BM_StdioRead: one fread per chunk of the same bytes; within 2x.
// The counter heap_calls counts the SDK allocator's calls after the first group of a pass.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_stream.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// 100,000 chunks in groups of 100 give 1,000 groups per file, each chunk carrying 64 bytes of
// data.
constexpr int kChunks = 100000;
constexpr int kPerGroup = 100;
constexpr int kData = 64;

// Frees are not wrapped, so only calls that take or resize memory add to this, and only while
// gCounting is set.
int64_t gHeapCalls = 0;
bool gCounting = false;

// Each wrapper forwards to the SDK's default handler, not to whatever handler was installed
// before.
void* CountingMalloc(size_t size) {
  if (gCounting) ++gHeapCalls;
  return ZnxGetDefaultMallocHandler()(size);
}
void* CountingCalloc(size_t count, size_t size) {
  if (gCounting) ++gHeapCalls;
  return ZnxGetDefaultCallocHandler()(count, size);
}
void* CountingRealloc(void* block, size_t size) {
  if (gCounting) ++gHeapCalls;
  return ZnxGetDefaultReallocHandler()(block, size);
}

// Installs the wrappers for the scope of one benchmark; the destructor puts the defaults back, so
// allocations made before construction go uncounted.
struct CountHeap {
  CountHeap() {
    ZnxSetMallocHandler(CountingMalloc);
    ZnxSetCallocHandler(CountingCalloc);
    ZnxSetReallocHandler(CountingRealloc);
  }
  ~CountHeap() {
    ZnxSetMallocHandler(ZnxGetDefaultMallocHandler());
    ZnxSetCallocHandler(ZnxGetDefaultCallocHandler());
    ZnxSetReallocHandler(ZnxGetDefaultReallocHandler());
  }
};

// Prefers /dev/shm when it is writable, else /tmp; the process id keeps concurrent runs from
// sharing a file.
std::string Path(const char* name) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/iff-bench-" + std::to_string(getpid()) + "-" + name;
}

// Streams whose offsets are 8 bytes wide write FOR8 groups, the others FOR4.
template <class S>
constexpr IffTag GroupId() {
  return sizeof(typename S::Width::Offset) == 8 ? IffMakeTag('F', 'O', 'R', '8') : IffMakeTag('F', 'O', 'R', '4');
}

template <class S>
void WriteFile(const std::string& path) {
  char data[kData];
  std::memset(data, 7, sizeof data);
  S* s = IffOpen<S>(path.c_str(), "w");
  for (int i = 0; i < kChunks; ++i) {
    if (i % kPerGroup == 0) IffBeginGroup(s, GroupId<S>(), IffMakeTag('P', 'V', 'C', 'H'));
    IffWriteChunk(s, IffMakeTag('D', 'A', 'T', 'A'), kData, data);
    if (i % kPerGroup == kPerGroup - 1) IffEndGroup(s);
    // Counting starts only after the second group's header and first chunk are written and stops
    // before IffClose, so opening, the first group and closing go uncounted.
    if (i == kPerGroup) gCounting = true;
  }
  gCounting = false;
  IffClose(s);
}

template <class S>
void BM_IffWrite(benchmark::State& state) {
  const std::string path = Path("write");
  CountHeap heap;
  gHeapCalls = 0;
  for (auto _ : state) WriteFile<S>(path);
  // gHeapCalls is reset once before the loop, so dividing by iterations gives the mean count per
  // pass.
  state.counters["heap_calls"] = static_cast<double>(gHeapCalls) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kChunks);
  unlink(path.c_str());
}
BENCHMARK_TEMPLATE(BM_IffWrite, IffStream)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_IffWrite, IffStream8)->Unit(benchmark::kMillisecond);

void BM_StdioWrite(benchmark::State& state) {
  const std::string path = Path("stdio");
  // A 5 MiB buffer set with setvbuf, which must come before any I/O on the stream; one pass writes
  // 1,000 × 12 + 100,000 × 72 = 7,212,000 bytes.
  std::vector<char> buffer(5 << 20);
  char chunk[8 + kData];
  std::memset(chunk, 7, sizeof chunk);
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    for (int i = 0; i < kChunks; ++i) {
      // 12 bytes stand for each group header, then 8 bytes of chunk header plus 64 of data follow
      // per chunk.
      if (i % kPerGroup == 0) std::fwrite(chunk, 1, 12, f);
      std::fwrite(chunk, 1, sizeof chunk, f);
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
  unlink(path.c_str());
}
BENCHMARK(BM_StdioWrite)->Unit(benchmark::kMillisecond);

template <class S>
void BM_IffRead(benchmark::State& state) {
  const std::string path = Path("read");
  // The input file is written before CountHeap is installed and outside the timed loop.
  WriteFile<S>(path);
  CountHeap heap;
  gHeapCalls = 0;
  int64_t chunks = 0;
  for (auto _ : state) {
    S* s = IffOpen<S>(path.c_str(), "r");
    IffTag id = 0;
    IffTag type = 0;
    typename S::Width::Size size = 0;
    int groups = 0;
    while (IffReadGroupHeader(s, &id, &type) == 0) {
      // IffReadChunk returns null at the end of the group, which ends the inner loop.
      while (void* data = IffReadChunk(s, &id, &size)) {
        benchmark::DoNotOptimize(data);
        ++chunks;
      }
      IffEndReadGroup(s);
      // Counting turns on once the first group has been read and closed.
      if (++groups == 1) gCounting = true;
    }
    gCounting = false;
    IffClose(s);
  }
  // chunks sums over all passes, so a single short pass triggers the error.
  if (chunks != static_cast<int64_t>(state.iterations()) * kChunks) state.SkipWithError("chunks missing");
  state.counters["heap_calls"] = static_cast<double>(gHeapCalls) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kChunks);
  unlink(path.c_str());
}
BENCHMARK_TEMPLATE(BM_IffRead, IffStream)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_IffRead, IffStream8)->Unit(benchmark::kMillisecond);

void BM_StdioRead(benchmark::State& state) {
  const std::string path = Path("stdio-read");
  // Reads a file written by the 4-byte stream, stepping through it with the same 12- and 72-byte
  // reads the write baseline uses; the bytes read are not checked.
  WriteFile<IffStream>(path);
  char chunk[8 + kData];
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    for (int i = 0; i < kChunks; ++i) {
      if (i % kPerGroup == 0) benchmark::DoNotOptimize(std::fread(chunk, 1, 12, f));
      benchmark::DoNotOptimize(std::fread(chunk, 1, sizeof chunk, f));
    }
    std::fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * kChunks);
  unlink(path.c_str());
}
BENCHMARK(BM_StdioRead)->Unit(benchmark::kMillisecond);

}  // namespace
