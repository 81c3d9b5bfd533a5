#include "sdk/cache/vc_cache_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

// What Python puts at sample s, point i, coordinate k of its PC2 files, printed as the
// independent VC reader prints doubles.
std::string PythonValue(int s, int i, int k) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(static_cast<float>(s * 100 + i * 3 + k) + 0.25f));
  return text;
}

}  // namespace

// A Python-written PC2 (start 1.0, rate 0.5, 3 samples, 5 points) converted at 250 ticks a frame:
// a description xmllint accepts with one regular "Points" channel named after the file from 250
// to 500 at 125, and a data file an independent reader finds as the header and three time
// groups holding the points; converted back, the PC2's own bytes.
TEST(VcCacheFile, Pc2ConvertedBothWays) {
  if (!ZnxHasPythonModules("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is needed";
  ZnxTestFolder folder;
  std::string ignored;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/pc2_files.py", folder.Path()}, ignored));
  const std::string pc2 = folder.Sub("five_points.pc2");
  const std::string directory = folder.Sub("");
  ASSERT_TRUE(ConvertPc2ToVc(pc2.c_str(), directory.c_str(), "take", 0, "vcc", 250));

  const std::string description = folder.Sub("take.xml");
  std::string lint;
  if (access("/usr/bin/xmllint", X_OK) == 0) {
    EXPECT_TRUE(ZnxRunTool({"/usr/bin/xmllint", "--noout", "--nonet", description}, lint)) << lint;
  } else {
    ADD_FAILURE() << "xmllint (libxml2-utils) is needed";
  }
  std::string fields;
  ASSERT_TRUE(ZnxRunTool(
      {"/usr/bin/python3", VISTREL_SOURCE_DIR "/sdk/cache/qv/testdata/description_fields.py", description}, fields));
  EXPECT_NE(fields.find("channel0|ChannelName=five_points|ChannelType=DoubleVectorArray|ChannelInterpretation=Points|"
                        "SamplingType=Regular|SamplingRate=125|StartTime=250|EndTime=500\n"),
            std::string::npos)
      << fields;

  std::string expected = "CACH 0.1 0 1\n";
  for (int s = 0; s < 3; ++s) {
    expected += "PVCH\nTIME " + std::to_string(250 + 125 * s) + "\nfive_points 5 DVCA";
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 3; ++k) expected += " " + PythonValue(s, i, k);
    expected += "\n";
  }
  std::string read;
  ZnxRunTool({"/usr/bin/python3", VISTREL_SOURCE_DIR "/sdk/cache/qv/testdata/vc_reader.py", folder.Sub("take.vc"), "4"},
             read);
  EXPECT_EQ(read, expected);

  const std::string back = folder.Sub("back.pc2");
  ASSERT_TRUE(ConvertVcToPc2(back.c_str(), directory.c_str(), "take", 0, 0));
  EXPECT_EQ(folder.ReadFile(back), folder.ReadFile(pc2));
}

// The adapter over a per-frame cache it wrote: channels, times in ticks, reads, and the data
// files listed with the description first.
TEST(VcCacheFile, WrittenAndReadPerFrame) {
  ZnxTestFolder folder;
  const std::string directory = folder.Sub("");
  {
    VcCacheFile writer;
    ASSERT_TRUE(writer.OpenWrite(directory.c_str(), "take", 1, "vcx", 200));
    int32_t channel = -1;
    ASSERT_TRUE(writer.AddChannel("n", "Normal", qvCacheFloatVectorArray, channel));
    for (int32_t t : {0, 200, 400}) {
      const float normal[3] = {0, 0, static_cast<float>(t)};
      ASSERT_TRUE(writer.BeginFrame(t));
      ASSERT_TRUE(writer.WriteSamples(channel, t, normal, 1));
      ASSERT_TRUE(writer.EndFrame());
    }
    ASSERT_TRUE(writer.SaveDescription());
  }
  VcCacheFile reader;
  ASSERT_TRUE(reader.OpenRead("take", directory.c_str()));
  EXPECT_TRUE(reader.IsOneFilePerFrame());
  EXPECT_EQ(reader.GetTicksPerFrame(), 200);
  int32_t channel = -1;
  ASSERT_TRUE(reader.FindChannel("n", channel));
  char* interpretation = nullptr;
  ASSERT_TRUE(reader.GetChannelInterpretation(channel, interpretation));
  EXPECT_STREQ(interpretation, "Normal");
  ZnxFree(interpretation);
  EXPECT_EQ(reader.GetChannelSampleCount(channel), 3);
  EXPECT_EQ(reader.GetDataFileCount(), 4);
  char* name = nullptr;
  ASSERT_TRUE(reader.GetDataFileName(3, name));
  EXPECT_EQ(std::string(name), directory + "takeFrame2.vcx");
  ZnxFree(name);
  float normal[3] = {};
  void* buffer = normal;
  int32_t count = 1;
  ASSERT_TRUE(reader.ReadSamples(channel, 300, &buffer, count));
  EXPECT_EQ(normal[2], 300.0f);
}

// Caches Python writes from the data-file layout (one file and per frame, "vc" and "vcx") read
// through the adapter: exact samples, and the linear blend at 125 of the samples at 0 and 250.
TEST(VcCacheFile, PythonWrittenCachesRead) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ZnxTestFolder folder;
  std::string ignored;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/vc_writer.py", folder.Path()}, ignored));
  const auto value = [](double t, int i, int k) { return (t / 250.0) * (t / 250.0) + i + k / 4.0; };
  for (const char* variant : {"one_vcc", "one_vcx", "frames_vcc", "frames_vcx"}) {
    SCOPED_TRACE(variant);
    VcCacheFile cache;
    ASSERT_TRUE(cache.OpenRead("take", folder.Sub(std::string(variant) + "/").c_str()));
    int32_t channel = -1;
    ASSERT_TRUE(cache.FindChannel("pts", channel));
    EXPECT_EQ(cache.GetChannelSampleCount(channel), 3);
    double points[6] = {};
    void* buffer = points;
    int32_t count = 2;
    ASSERT_TRUE(cache.ReadSamples(channel, 500, &buffer, count));
    for (int n = 0; n < 6; ++n) EXPECT_EQ(points[n], value(500, n / 3, n % 3));
    ASSERT_TRUE(cache.ReadSamples(channel, 125, &buffer, count));
    for (int n = 0; n < 6; ++n) EXPECT_NEAR(points[n], 0.5 * value(0, n / 3, n % 3) + 0.5 * value(250, n / 3, n % 3), 1e-12);
  }
}

// A conversion that fails part way (the per-frame cache has lost the data file of its third
// frame) or from the start (no cache) leaves the PC2 target as it was: absent when it was
// absent, an earlier file's bytes when there was one, and no temporary file in the folder.
TEST(VcCacheFile, FailedPc2ConversionLeavesTargetAlone) {
  ZnxTestFolder folder;
  const std::string directory = folder.Sub("");
  {
    VcCacheFile writer;
    ASSERT_TRUE(writer.OpenWrite(directory.c_str(), "take", 1, "vcx", 200));
    int32_t channel = -1;
    ASSERT_TRUE(writer.AddChannel("p", "Points", qvCacheFloatVectorArray, channel));
    for (int32_t t : {0, 200, 400}) {
      const float point[3] = {1, 2, static_cast<float>(t)};
      ASSERT_TRUE(writer.BeginFrame(t));
      ASSERT_TRUE(writer.WriteSamples(channel, t, point, 1));
      ASSERT_TRUE(writer.EndFrame());
    }
    ASSERT_TRUE(writer.SaveDescription());
  }
  const std::string complete = folder.Sub("complete.pc2");
  ASSERT_TRUE(ConvertVcToPc2(complete.c_str(), directory.c_str(), "take", 0, 0));
  // 32 header bytes and three samples of one point.
  EXPECT_EQ(folder.ReadFile(complete).size(), 32u + 3 * 12);

  ASSERT_EQ(std::remove(folder.Sub("takeFrame2.vcx").c_str()), 0);
  const std::string fresh = folder.Sub("fresh.pc2");
  EXPECT_FALSE(ConvertVcToPc2(fresh.c_str(), directory.c_str(), "take", 0, 0));
  EXPECT_NE(access(fresh.c_str(), F_OK), 0) << "a partial file was left";

  const std::string earlier = folder.WriteFile("earlier.pc2", "earlier bytes");
  EXPECT_FALSE(ConvertVcToPc2(earlier.c_str(), directory.c_str(), "take", 0, 0));
  EXPECT_EQ(folder.ReadFile(earlier), "earlier bytes");
  EXPECT_FALSE(ConvertVcToPc2(earlier.c_str(), directory.c_str(), "missing", 0, 0));
  EXPECT_EQ(folder.ReadFile(earlier), "earlier bytes");

  std::string listing;
  ASSERT_TRUE(ZnxRunTool({"/bin/ls", "-A", directory}, listing));
  EXPECT_EQ(listing.find(".tmp"), std::string::npos) << listing;
}
