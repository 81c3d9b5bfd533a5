// The point-cache library's hot paths against their baselines:
// - an irregular channel's neighbour queries as its time list grows (10^4 to 10^6 times): the
//   cost per call should stay flat;
// - a PC2 sample of 10^6 points through Pc2CacheFile::ReadSample against one fread of the same
//   bytes;
// - the UTF-8 form of a 10^6-unit qvWString against glibc's iconv from UTF-16LE.

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sdk/cache/pc2_cache_file.h"
#include "sdk/cache/qv/qv_cache_channel.h"
#include "sdk/cache/qv/qv_wstring.h"

namespace {

void BM_IrregularNeighbours(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  qvCacheChannel channel(qvWString(u"c"), qvWString(u"Points"), 3);
  channel.SetIrregular(1);
  // Increasing times with uneven gaps, as a cache written at irregular frames has them.
  std::mt19937 random(7);
  int32_t t = 0;
  for (int32_t i = 0; i < count; ++i) {
    t += 1 + static_cast<int32_t>(random() % 7);
    channel.AddTime(t);
  }
  std::uniform_int_distribution<int32_t> probe(0, t);
  std::vector<int32_t> probes(4096);
  for (int32_t& p : probes) p = probe(random);
  size_t i = 0;
  for (auto _ : state) {
    int32_t previous = 0;
    int32_t next = 0;
    const int32_t at = probes[i++ & 4095];
    benchmark::DoNotOptimize(channel.GetPreviousTime(at, previous));
    benchmark::DoNotOptimize(channel.GetNextTime(at, next));
    benchmark::DoNotOptimize(channel.HasTime(at));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IrregularNeighbours)->Arg(10000)->Arg(100000)->Arg(1000000);

constexpr int32_t kPoints = 1000000;
constexpr int32_t kSamples = 4;

// A PC2 file of kSamples samples of kPoints points, written once and removed at exit.
class Pc2Fixture {
 public:
  Pc2Fixture() {
    char folder[] = "/tmp/cache-bench-XXXXXX";
    if (!mkdtemp(folder)) return;
    mFolder = folder;
    const std::string file = mFolder + "/points.pc2";
    Pc2CacheFile pc2;
    std::vector<float> sample(static_cast<size_t>(kPoints) * 3, 1.5f);
    if (!pc2.Open(file.c_str(), true) || !pc2.WriteHeader(kPoints, kSamples, 0.0f, 1.0f)) return;
    for (int32_t s = 0; s < kSamples; ++s) pc2.WriteSample(s, sample.data());
    if (pc2.Close()) mPath = file;
  }
  ~Pc2Fixture() {
    if (!mPath.empty()) unlink(mPath.c_str());
    if (!mFolder.empty()) rmdir(mFolder.c_str());
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mFolder;
  std::string mPath;
};

const std::string& Pc2Path() {
  static const Pc2Fixture fixture;
  return fixture.Path();
}

void BM_Pc2ReadSample(benchmark::State& state) {
  Pc2CacheFile pc2;
  if (!pc2.Open(Pc2Path().c_str(), false)) return state.SkipWithError("no PC2 file");
  std::vector<float> points(static_cast<size_t>(kPoints) * 3);
  int32_t count = kPoints;
  int32_t sample = 0;
  for (auto _ : state) {
    if (!pc2.ReadSample(sample, points.data(), count)) return state.SkipWithError("read failed");
    sample = (sample + 1) % kSamples;
    benchmark::DoNotOptimize(points.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kPoints) * 12);
}
BENCHMARK(BM_Pc2ReadSample)->Unit(benchmark::kMillisecond);

void BM_Pc2RawFread(benchmark::State& state) {
  std::FILE* file = std::fopen(Pc2Path().c_str(), "rb");
  if (!file) return state.SkipWithError("no PC2 file");
  std::vector<float> points(static_cast<size_t>(kPoints) * 3);
  int32_t sample = 0;
  for (auto _ : state) {
    fseeko(file, 32 + int64_t(sample) * kPoints * 12, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(points.data(), 12, kPoints, file));
    sample = (sample + 1) % kSamples;
  }
  std::fclose(file);
  state.SetBytesProcessed(state.iterations() * int64_t(kPoints) * 12);
}
BENCHMARK(BM_Pc2RawFread)->Unit(benchmark::kMillisecond);

// A million units of mixed text: mostly ASCII, some Latin and CJK, a few astral pairs.
std::u16string MixedText() {
  std::u16string text;
  text.reserve(1000000);
  std::mt19937 random(3);
  while (text.size() < 999998) {
    const uint32_t r = random() % 100;
    if (r < 80) {
      text.push_back(static_cast<char16_t>(u'a' + random() % 26));
    } else if (r < 90) {
      text.push_back(static_cast<char16_t>(0xC0 + random() % 0x40));
    } else if (r < 98) {
      text.push_back(static_cast<char16_t>(0x4E00 + random() % 0x1000));
    } else {
      text.push_back(char16_t(0xD83D));
      text.push_back(static_cast<char16_t>(0xDE00 + random() % 0x40));
    }
  }
  return text;
}

void BM_WideStringUtf8Form(benchmark::State& state) {
  const std::u16string units = MixedText();
  qvWString text(units.data(), static_cast<uint32_t>(units.size()));
  for (auto _ : state) {
    text.replace(0, 1, u'a');  // a change: the next request converts again
    benchmark::DoNotOptimize(text.utf8Text());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(units.size()));
}
BENCHMARK(BM_WideStringUtf8Form)->Unit(benchmark::kMillisecond);

void BM_IconvUtf16ToUtf8(benchmark::State& state) {
  const std::u16string units = MixedText();
  iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
  std::string out(units.size() * 3, '\0');
  for (auto _ : state) {
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units.data()));
    size_t inLeft = units.size() * 2;
    char* to = out.data();
    size_t outLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(converter, &in, &inLeft, &to, &outLeft));
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(converter);
  state.SetItemsProcessed(state.iterations() * int64_t(units.size()));
}
BENCHMARK(BM_IconvUtf16ToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
