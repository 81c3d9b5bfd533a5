/*
 * Tests Pc2CacheFile against files that a Python script writes from the format's layout. It checks
 * which headers open for reading, reads samples in any order, compares written bytes with the
 * script's, and covers failures from a file cut short and from a full device. The Pc2Files fixture
 * fills a fresh test folder before each of its tests, while the two plain TEST cases make their
 * own files. Every sample's values follow Value, so any sample can be rebuilt and compared.
 */
#include "sdk/cache/pc2_cache_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"
#include "platform/machine_skip_test_support.h"

namespace {

// The folder with the files Python writes from the format's layout.
class Pc2Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails where python3 or its struct module is absent, since the fixture's
    // files come only from the script.
    if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
    std::string ignored;
    // Only the script's success matters here; the files it leaves in the folder are what the tests
    // open.
    ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/pc2_files.py", mFolder.Path()}, ignored));
  }
  std::string Path(const char* name) const { return mFolder.Sub(name); }

  ZnxTestFolder mFolder;
};

// The value Python puts at sample s, point i, coordinate k.
float Value(int s, int i, int k) { return static_cast<float>(s * 100 + i * 3 + k) + 0.25f; }

// The points * 3 floats of sample s in file order, point by point and x, y, z within a point: for
// s 1 it starts 100.25, 101.25, 102.25, 103.25.
std::vector<float> Sample(int s, int points) {
  std::vector<float> v;
  for (int i = 0; i < points; ++i)
    for (int k = 0; k < 3; ++k) v.push_back(Value(s, i, k));
  return v;
}

}  // namespace

TEST_F(Pc2Files, HeadersThatOpenAndHeadersThatDoNot) {
  struct Case {
    const char* file;
    bool opens;
  } const cases[] = {
      {"good.pc2", true},          {"version2.pc2", false},      {"no_points.pc2", false},
      {"rate_zero.pc2", false},    {"rate_negative.pc2", false}, {"no_samples.pc2", false},
      {"rate_nan.pc2", true},      {"twelfth_byte.pc2", true},   {"wrong_signature.pc2", false},
      {"short_header.pc2", false}, {"ten_bytes.pc2", false},     {"cut_short.pc2", false},
      {"huge_counts.pc2", false},  {"missing.pc2", false},
  };
  for (const Case& c : cases) {
    Pc2CacheFile file;
    // Each case uses a fresh object, so a failed open cannot affect the next case; the file name
    // is streamed out to identify a failing case.
    EXPECT_EQ(file.Open(Path(c.file).c_str(), false), c.opens) << c.file;
  }
  Pc2CacheFile good;
  ASSERT_TRUE(good.Open(Path("good.pc2").c_str(), false));
  EXPECT_EQ(good.GetVersion(), 1);
  EXPECT_EQ(good.GetPointCount(), 4);
  // 1.0 and 0.5 are exact in a float, so plain equality suffices without a tolerance.
  EXPECT_EQ(good.GetStartFrame(), 1.0f);
  EXPECT_EQ(good.GetSampleRate(), 0.5f);
  EXPECT_EQ(good.GetSampleCount(), 3);
  EXPECT_EQ(Pc2CacheFile::GetHeaderSize(), 32);
}

TEST_F(Pc2Files, SamplesRead) {
  Pc2CacheFile file;
  ASSERT_TRUE(file.Open(Path("good.pc2").c_str(), false));
  int32_t points = 0;
  // Twelve floats are four points of three coordinates, the size good.pc2's header announces.
  std::vector<float> buffer(12, -1.0f);
  // points starts at 0, which differs from the header's 4, so this read fails and only reports the
  // count.
  EXPECT_FALSE(file.ReadSample(0, buffer.data(), points));  // the caller learns the count
  EXPECT_EQ(points, 4);
  // Reading 2, then 0, then 1 shows that samples are reached by their offset, not in sequence.
  for (int s : {2, 0, 1}) {
    ASSERT_TRUE(file.ReadSample(s, buffer.data(), points)) << s;
    EXPECT_EQ(buffer, Sample(s, 4)) << s;
  }
  // Index 3 equals the sample count, one past the last sample.
  EXPECT_FALSE(file.ReadSample(3, buffer.data(), points));
  EXPECT_FALSE(file.ReadSample(-1, buffer.data(), points));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.ReadSample(1, buffer.data(), points));
}

// A file cut short after it was opened: its last sample is no longer whole. The samples are
// larger than the stream's buffer, so the read reaches the file.
TEST(Pc2CacheFile, SampleOfAFileCutShort) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("cut.pc2");
  // 2000 points make each sample 2000 * 12 = 24000 bytes.
  constexpr int32_t kPoints = 2000;
  Pc2CacheFile writer;
  ASSERT_TRUE(writer.Open(path.c_str(), true));
  ASSERT_TRUE(writer.WriteHeader(kPoints, 3, 0.0f, 1.0f));
  for (int s = 0; s < 3; ++s) ASSERT_TRUE(writer.WriteSample(s, Sample(s, kPoints).data()));
  ASSERT_TRUE(writer.Close());
  Pc2CacheFile file;
  ASSERT_TRUE(file.Open(path.c_str(), false));
  // Truncation comes after Open, so the header check has already passed with all three samples
  // present. The new length 32 + 12 * 2000 * 3 - 1 = 72031 is one byte short of sample 2's end at
  // 72032, while sample 1 ends at 48032 and stays whole.
  ASSERT_EQ(truncate(path.c_str(), 32 + 12 * kPoints * 3 - 1), 0);
  int32_t points = kPoints;
  std::vector<float> buffer(3 * kPoints);
  // points already equals the header's count, so this read fails only because the sample is short.
  EXPECT_FALSE(file.ReadSample(2, buffer.data(), points));
  ASSERT_TRUE(file.ReadSample(1, buffer.data(), points));
  EXPECT_EQ(buffer, Sample(1, kPoints));
}

// Our writer's bytes are Python's for the same header and points, and the file is
// 32 + 12 * points * samples bytes long.
TEST_F(Pc2Files, WrittenAsPythonWritesThem) {
  const std::string path = mFolder.Sub("ours.pc2");
  Pc2CacheFile file;
  ASSERT_TRUE(file.Open(path.c_str(), true));
  // Because refused headers leave the file untouched, the accepted header below becomes the file's
  // first 32 bytes and the byte comparison holds.
  EXPECT_FALSE(file.WriteHeader(4, 3, 1.0f, 0.0f));  // writes nothing
  EXPECT_FALSE(file.WriteHeader(-1, 3, 1.0f, 0.5f));
  ASSERT_TRUE(file.WriteHeader(4, 3, 1.0f, 0.5f));
  EXPECT_FALSE(file.WriteSample(1, Sample(1, 4).data()));  // in order only
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(file.WriteSample(s, Sample(s, 4).data())) << s;
  // Index 3 would be next in order, but the header announced three samples and the call is
  // expected to fail.
  EXPECT_FALSE(file.WriteSample(3, Sample(3, 4).data()));
  EXPECT_FALSE(file.WriteSample(2, Sample(2, 4).data()));  // each once
  ASSERT_TRUE(file.Close());
  const std::string ours = mFolder.ReadFile(path);
  // 32 header bytes plus 12 bytes for each of 4 points in each of 3 samples: 176.
  EXPECT_EQ(ours.size(), 32u + 12u * 4u * 3u);
  EXPECT_EQ(ours, mFolder.ReadFile(Path("good.pc2")));

  // Zero counts write a header that no reader takes.
  Pc2CacheFile empty;
  ASSERT_TRUE(empty.Open(mFolder.Sub("empty.pc2").c_str(), true));
  EXPECT_TRUE(empty.WriteHeader(0, 0, 0.0f, 1.0f));
  // A header that announces no samples leaves no room for index 0, so the call is refused even
  // with a null points pointer.
  EXPECT_FALSE(empty.WriteSample(0, nullptr));
  EXPECT_TRUE(empty.Close());
  EXPECT_EQ(mFolder.ReadFile(mFolder.Sub("empty.pc2")).size(), 32u);
  // The object is reused after Close; the 32-byte file announces no points, and the read-side
  // header check rejects it.
  EXPECT_FALSE(empty.Open(mFolder.Sub("empty.pc2").c_str(), false));

  Pc2CacheFile closed;
  EXPECT_FALSE(closed.WriteHeader(1, 1, 0.0f, 1.0f));
  // The folder in the path does not exist, so the file cannot be created.
  EXPECT_FALSE(closed.Open(mFolder.Sub("no/such/folder.pc2").c_str(), true));
  EXPECT_FALSE(closed.Open(nullptr, false));
}

TEST(Pc2CacheFile, FullDiskFailsTheClose) {
  // Opening /dev/full for writing succeeds, but every write to it fails with no space left.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << kMachineSkip << "no /dev/full";
  Pc2CacheFile file;
  ASSERT_TRUE(file.Open("/dev/full", true));
  // These results are ignored because stdio may buffer the writes, so the failure can first appear
  // at the flush inside Close, which is what the test checks.
  file.WriteHeader(1, 1, 0.0f, 1.0f);
  const float points[3] = {1, 2, 3};
  file.WriteSample(0, points);
  EXPECT_FALSE(file.Close());
}
