// Point caches read frame by frame through the cache object, the display's buffered read:
// - a one-file VC cache of 10^5 float-vector points with 100 and 1,000 frames
//   (BM_VcFrameRead/100, /1000): the cost per frame should stay flat as the file grows, and
//   stay within 3x of BM_VcFreadSwap, one fread of the frame's array and the byte swap of its
//   floats (the file is big-endian);
// - a PC2 file of 10^5 points (BM_Pc2FrameRead) against one fread of the same sample
//   (BM_Pc2Fread): within 1.5x.
// The files are written once per process into a temporary folder and removed at exit.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sdk/cache/pc2_cache_file.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_manager.h"
#include "sdk/shading/znx_cache.h"

namespace {

constexpr int32_t kPoints = 100000;
constexpr int32_t kPc2Samples = 8;
// ZnxTime of one VC frame at 24 frames a second (250 VC ticks).
constexpr int64_t kFrameTicks = 250 * (46186158000 / 6000);

// The benchmark's files: a VC cache per frame count and a PC2 file, in one temporary folder.
class PointCacheFiles {
 public:
  PointCacheFiles() {
    char folder[] = "/tmp/point-cache-bench-XXXXXX";
    if (mkdtemp(folder)) mFolder = folder;
  }
  ~PointCacheFiles() {
    for (const std::string& file : mFiles) unlink(file.c_str());
    if (!mFolder.empty()) rmdir(mFolder.c_str());
  }

  // take<frames>.xml with its one data file: channel "p", points (i + f, 2 i, -f).
  std::string Vc(int32_t frames) {
    auto found = mVc.find(frames);
    if (found != mVc.end()) return found->second;
    const std::string base = mFolder + "/take" + std::to_string(frames);
    ZnxManager* manager = ZnxManager::Create();
    ZnxCache* cache = ZnxCache::Create(manager, "writer");
    cache->SetCacheFileFormat(ZnxCache::eVC);
    cache->SetCacheFileName((base + ".xml").c_str(), (base + ".xml").c_str());
    bool written = cache->OpenFileForWrite(ZnxCache::eOneFile, 24.0, "p", ZnxCache::eVcc, 6, "position");
    std::vector<float> values(size_t(kPoints) * 3);
    for (int32_t f = 0; written && f < frames; ++f) {
      for (int32_t i = 0; i < kPoints; ++i) {
        values[size_t(i) * 3] = float(i + f), values[size_t(i) * 3 + 1] = float(2 * i), values[size_t(i) * 3 + 2] = -float(f);
      }
      written = cache->Write(0, ZnxTime(f * kFrameTicks), values.data(), kPoints);
    }
    written = cache->CloseFile() && written;
    manager->Destroy();
    mFiles.push_back(base + ".xml");
    mFiles.push_back(base + ".vc");
    return mVc[frames] = written ? base + ".xml" : "";
  }

  std::string Pc2() {
    if (!mPc2.empty()) return mPc2;
    const std::string path = mFolder + "/points.pc2";
    Pc2CacheFile pc2;
    std::vector<float> sample(size_t(kPoints) * 3, 1.5f);
    bool written = pc2.Open(path.c_str(), true) && pc2.WriteHeader(kPoints, kPc2Samples, 0.0f, 1.0f);
    for (int32_t s = 0; written && s < kPc2Samples; ++s) written = pc2.WriteSample(s, sample.data());
    written = pc2.Close() && written;
    mFiles.push_back(path);
    return mPc2 = written ? path : "";
  }

 private:
  std::string mFolder;
  std::vector<std::string> mFiles;
  std::map<int32_t, std::string> mVc;
  std::string mPc2;
};

PointCacheFiles& Files() {
  static PointCacheFiles files;
  return files;
}

// The cache object open for reading on the file, or null.
ZnxCache* OpenCache(ZnxManager* manager, ZnxCache::EFileFormat format, const std::string& path) {
  ZnxCache* cache = ZnxCache::Create(manager, "reader");
  cache->SetCacheFileFormat(format);
  cache->SetCacheFileName(path.c_str(), path.c_str());
  return cache->OpenFileForRead() ? cache : nullptr;
}

void BM_VcFrameRead(benchmark::State& state) {
  const int32_t frames = static_cast<int32_t>(state.range(0));
  const std::string path = Files().Vc(frames);
  ZnxManager* manager = ZnxManager::Create();
  ZnxCache* cache = path.empty() ? nullptr : OpenCache(manager, ZnxCache::eVC, path);
  if (!cache) {
    manager->Destroy();
    return state.SkipWithError("no VC cache");
  }
  int32_t f = 0;
  for (auto _ : state) {
    float* values = nullptr;
    uint32_t count = 0;
    if (!cache->Read(&values, count, ZnxTime(f * kFrameTicks), 0) || count != uint32_t(kPoints) * 3) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(values[count - 1]);
    f = (f + 1) % frames;
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kPoints) * 12);
  manager->Destroy();
}
BENCHMARK(BM_VcFrameRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The floor of a VC frame read: the frame's float array found by its offset in the data file
// (taken once, before timing, by scanning for the arrays' chunk ids), read with one fread and
// byte-swapped in place.
void BM_VcFreadSwap(benchmark::State& state) {
  const int32_t frames = static_cast<int32_t>(state.range(0));
  const std::string path = Files().Vc(frames);
  std::FILE* file = path.empty() ? nullptr : std::fopen((path.substr(0, path.size() - 4) + ".vc").c_str(), "rb");
  if (!file) return state.SkipWithError("no VC data file");
  // The offsets of the frames' float arrays: each follows its "FVCA" id and 4-byte size.
  std::vector<int64_t> offsets;
  std::vector<char> bytes(1 << 20);
  int64_t base = 0;
  size_t got = 0;
  while ((got = std::fread(bytes.data(), 1, bytes.size(), file)) > 0 && int32_t(offsets.size()) < frames) {
    for (size_t i = 0; i + 4 <= got; ++i) {
      if (std::memcmp(&bytes[i], "FVCA", 4) == 0) offsets.push_back(base + int64_t(i) + 8);
    }
    base += int64_t(got) - 3;
    fseeko(file, base, SEEK_SET);
  }
  if (int32_t(offsets.size()) < frames) {
    std::fclose(file);
    return state.SkipWithError("frames not found");
  }
  std::vector<uint32_t> values(size_t(kPoints) * 3);
  int32_t f = 0;
  for (auto _ : state) {
    fseeko(file, offsets[size_t(f)], SEEK_SET);
    benchmark::DoNotOptimize(std::fread(values.data(), 4, values.size(), file));
    for (uint32_t& v : values) v = __builtin_bswap32(v);
    benchmark::DoNotOptimize(values.back());
    f = (f + 1) % frames;
  }
  std::fclose(file);
  state.SetBytesProcessed(state.iterations() * int64_t(kPoints) * 12);
}
BENCHMARK(BM_VcFreadSwap)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Pc2FrameRead(benchmark::State& state) {
  const std::string path = Files().Pc2();
  ZnxManager* manager = ZnxManager::Create();
  ZnxCache* cache = path.empty() ? nullptr : OpenCache(manager, ZnxCache::ePC2, path);
  if (!cache) {
    manager->Destroy();
    return state.SkipWithError("no PC2 file");
  }
  int32_t s = 0;
  for (auto _ : state) {
    ZnxTime time;
    time.SetFrame(s);
    float* values = nullptr;
    uint32_t count = 0;
    if (!cache->Read(&values, count, time, 0)) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(values[count - 1]);
    s = (s + 1) % kPc2Samples;
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kPoints) * 12);
  manager->Destroy();
}
BENCHMARK(BM_Pc2FrameRead)->Unit(benchmark::kMicrosecond);

void BM_Pc2Fread(benchmark::State& state) {
  const std::string path = Files().Pc2();
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!file) return state.SkipWithError("no PC2 file");
  std::vector<float> points(size_t(kPoints) * 3);
  int32_t s = 0;
  for (auto _ : state) {
    fseeko(file, Pc2CacheFile::kHeaderSize + int64_t(s) * kPoints * 12, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(points.data(), 12, kPoints, file));
    s = (s + 1) % kPc2Samples;
  }
  std::fclose(file);
  state.SetBytesProcessed(state.iterations() * int64_t(kPoints) * 12);
}
BENCHMARK(BM_Pc2Fread)->Unit(benchmark::kMicrosecond);

}  // namespace
