/*
 * Builds the seed files for the point-cache fuzz targets by having the cache library write real
 * files into a scratch folder, then reading each file back into memory and deleting it. Pc2,
 * Description and Vc return the file bytes, or an empty string when any write step fails.
 * WriteCacheSeeds passes each result, with a folder and a name, to the caller's Store. It calls
 * Store for every seed even after a failure, so one bad seed makes the run return false while the
 * others are still stored.
 */
#pragma once
// Seeds of the point-cache targets, written by the corpus writer with the cache library's own
// writers: PC2 files, descriptions of caches of either layout, and whole VC caches (the
// description's length in two bytes, the description, then one data file).

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/cache/pc2_cache_file.h"
#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_description.h"
#include "sdk/cache/vc_cache_file.h"

namespace CacheSeeds {

// A file that cannot be opened gives an empty string. The file is removed after reading, so the
// scratch folder never keeps a seed.
inline std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  unlink(path.c_str());
  return bytes.str();
}

// Each sample holds points * 3 floats with the value s + i * 0.5. For example, five points in
// sample 1 give 15 floats running from 1.0 to 8.0.
inline std::string Pc2(const std::string& scratch, int32_t points, int32_t samples, float start, float rate) {
  const std::string path = scratch + "/seed.pc2";
  Pc2CacheFile file;
  if (!file.Open(path.c_str(), true) || !file.WriteHeader(points, samples, start, rate)) return {};
  // The cast comes before the multiply so that the product is computed in size_t.
  std::vector<float> sample(static_cast<size_t>(points) * 3);
  for (int32_t s = 0; s < samples; ++s) {
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = static_cast<float>(s) + static_cast<float>(i) * 0.5f;
    if (!file.WriteSample(s, sample.data())) return {};
  }
  return file.Close() ? ReadBack(path) : std::string();
}

// The time range is 0 to 500 at 250 per frame. A regular point channel has rate 250, and an
// irregular one has rate 0.
inline std::string Description(const std::string& scratch, int32_t layout, bool irregular) {
  const std::string path = scratch + "/seed.xml";
  qvCacheDescription d(qvWString(path.c_str(), qvTextModeUtf8));
  d.SetCacheType(layout);
  d.SetVersion(qvWString(u"2.0"));
  d.SetTimeRange(0, 500);
  d.SetTimePerFrame(250);
  d.AddExtra(qvWString(u"seed & extra"));
  d.AddChannel(qvWString(u"points"), qvCacheDoubleVectorArray, qvWString(u"Points"), irregular ? 1 : 0,
               irregular ? 0 : 250, 0, 500);
  // The start and end are both 250, so this channel covers a single time.
  d.AddChannel(qvWString(u"ids"), qvCacheInt32Array, qvWString(u"Ids"), 0, 0, 250, 250);
  return d.Write() ? ReadBack(path) : std::string();
}

// A cache of one point channel and one normal channel at 0, 250 and 500, one data file or one
// per frame; the seed holds the description and the data file of the first frame.
inline std::string Vc(const std::string& scratch, int32_t perFrame, const char* format) {
  // This is declared outside the writer's scope because it must outlive the writer.
  std::string data;
  {
    // The inner scope ends the writer's life before its files are read back and unlinked.
    VcCacheFile cache;
    if (!cache.OpenWrite((scratch + "/").c_str(), "seed", perFrame, format, 250)) return {};
    int32_t points = -1;
    int32_t normals = -1;
    if (!cache.AddChannel("points", "Points", qvCacheDoubleVectorArray, points) ||
        !cache.AddChannel("normals", "Normal", qvCacheFloatVectorArray, normals))
      return {};
    for (int32_t t : {0, 250, 500}) {
      const double p[6] = {0, 1, 2, 3, 4, double(t)};
      const float n[3] = {0, 0, 1};
      // Normals are skipped at 250, so that channel has samples only at 0 and 500, while points
      // has two three-double samples at every time.
      if (!cache.BeginFrame(t) || !cache.WriteSamples(points, t, p, 2) || (t != 250 && !cache.WriteSamples(normals, t, n, 1)) ||
          !cache.EndFrame())
        return {};
    }
    if (!cache.SaveDescription()) return {};
  }
  // The format "vcx" gives ".vcx"; any other format gives ".vc".
  const std::string extension = std::string(".") + (std::string(format) == "vcx" ? "vcx" : "vc");
  const std::string description = ReadBack(scratch + "/seed.xml");
  // Only frame 0 goes into the seed. Frames 1 and 2 are read back just to delete them.
  if (perFrame) {
    data = ReadBack(scratch + "/seedFrame0" + extension);
    ReadBack(scratch + "/seedFrame1" + extension);
    ReadBack(scratch + "/seedFrame2" + extension);
  } else {
    data = ReadBack(scratch + "/seed" + extension);
  }
  // The description's length must fit in the two-byte prefix.
  if (description.empty() || data.empty() || description.size() > 0xFFFF) return {};
  std::string seed;
  // The length is stored low byte first. For example, a 0x0312-byte description gives 0x12 and
  // then 0x03.
  seed += static_cast<char>(description.size() & 0xFF);
  seed += static_cast<char>(description.size() >> 8);
  return seed + description + data;
}

template <typename StoreF>
bool WriteCacheSeeds(const std::string& corpus, const std::string& scratch, StoreF Store) {
  const std::string pc2 = corpus + "/pc2_file_fuzz";
  bool ok = Store(pc2, "five_points_three_samples.pc2", Pc2(scratch, 5, 3, 1.0f, 0.5f));
  ok = Store(pc2, "one_point_one_sample.pc2", Pc2(scratch, 1, 1, 0.0f, 1.0f)) && ok;
  const std::string description = corpus + "/cache_description_fuzz";
  ok = Store(description, "per_frame_regular.xml", Description(scratch, qvCacheDescription::kOneFilePerFrame, false)) && ok;
  ok = Store(description, "one_file_irregular.xml", Description(scratch, qvCacheDescription::kOneFile, true)) && ok;
  // This description is written by hand with a different root element, so the reader meets a
  // layout the library's own writer does not produce.
  ok = Store(description, "older_root.xml",
             "<?xml version=\"1.0\"?>\n<Vorul_Cache_File>\n  <cacheType Type=\"OneFile\" Format=\"vcx\"/>\n"
             "  <time Range=\"0-250\"/>\n  <cacheTimePerFrame TimePerFrame=\"200\"/>\n"
             "  <cacheVersion Version=\"2.0\"/>\n  <Channels>\n    <channel0 ChannelName=\"n\" "
             "ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"Normal\" SamplingType=\"Irregular\" "
             "SamplingRate=\"0\" StartTime=\"0\" EndTime=\"250\"/>\n  </Channels>\n</Vorul_Cache_File>\n") && ok;
  const std::string vc = corpus + "/vc_cache_fuzz";
  ok = Store(vc, "one_file_vc.bin", Vc(scratch, 0, "vcc")) && ok;
  ok = Store(vc, "one_file_vcx.bin", Vc(scratch, 0, "vcx")) && ok;
  ok = Store(vc, "per_frame_vc.bin", Vc(scratch, 1, "vcc")) && ok;
  return ok;
}

}  // namespace CacheSeeds
