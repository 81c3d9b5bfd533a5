/*
 * Exercises the cache object end to end in a scratch folder. PC2 and VC files made by Python
 * scripts from the cache test data are opened and read by sample, by time and through the buffered
 * read. Files written through the cache are read back by Python or by the cache itself, and
 * conversions, refused opens and tick arithmetic are checked. Each test gets a new manager and one
 * cache, which Named reconfigures for every file, so a test naming several files keeps reusing the
 * same object. Tests that need python3 with struct skip themselves without it.
 */
#include "sdk/shading/znx_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_manager.h"

namespace {

constexpr const char* kCacheTestdata = VISTREL_SOURCE_DIR "/sdk/cache/testdata";
// ZnxTime ticks in one VC tick (1/6000 s).
constexpr int64_t kTicksPerVcTick = 46186158000 / 6000;

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mCache = ZnxCache::Create(mManager, "cache");
  }
  void TearDown() override { mManager->Destroy(); }

  // A cache of the format named by its absolute name (and a relative name, the same by default).
  ZnxCache* Named(ZnxCache::EFileFormat format, const std::string& absolute, const std::string& relative = "") {
    // Format and names are set on the fixture's single cache. An empty relative name stores the
    // absolute name in both properties.
    mCache->SetCacheFileFormat(format);
    mCache->SetCacheFileName(relative.empty() ? absolute.c_str() : relative.c_str(), absolute.c_str());
    return mCache;
  }
  // Runs a test-data script with the scratch folder as its argument; its output is dropped and
  // only success counts.
  bool RunPython(const std::string& script, const std::string& folder) {
    std::string ignored;
    return ZnxRunTool({"/usr/bin/python3", std::string(kCacheTestdata) + "/" + script, folder}, ignored);
  }

  ZnxManager* mManager = nullptr;
  ZnxCache* mCache = nullptr;
  ZnxTestFolder mFolder;
  ZnxStatus mStatus;
};

// What Python's PC2 writer puts at sample s, point i, coordinate k.
float Pc2Value(int s, int i, int k) { return static_cast<float>(s * 100 + i * 3 + k) + 0.25f; }

// What Python's VC writer puts at VC time t, point i, coordinate k.
double VcValue(double t, int i, int k) { return (t / 250.0) * (t / 250.0) + i + k / 4.0; }

// Frames at 30 a second. kOneSecond / 30 is divided in integers first and then scaled by the
// frame, so 1.5 gives 1.5 × (kOneSecond / 30), truncated.
ZnxTime AtFrame(double frame) { return ZnxTime(static_cast<int64_t>(frame * (ZnxTime::kOneSecond / 30))); }

}  // namespace

// With no format every open fails and the channel count is -1, yet closing still succeeds with
// code 0.
TEST_F(CacheTest, ANewCacheHasNoFormat) {
  EXPECT_EQ(mCache->GetCacheFileFormat(), ZnxCache::eUnknownFileFormat);
  EXPECT_FALSE(mCache->OpenFileForRead(&mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Invalid/unspecified cache format");
  EXPECT_EQ(mCache->GetChannelCount(&mStatus), -1);
  EXPECT_FALSE(mCache->IsOpen(&mStatus));
  EXPECT_TRUE(mCache->CloseFile(&mStatus));
  EXPECT_EQ(mStatus.GetCode(), 0);
}

// A PC2 file from Python's struct (4 points, start frame 1, a sample every half frame, 3
// samples) read sample by sample and through the display's buffered read at frame times.
TEST_F(CacheTest, Pc2FilesReadBySampleAndByTime) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(RunPython("pc2_files.py", mFolder.Path()));
  ZnxCache* cache = Named(ZnxCache::ePC2, mFolder.Sub("good.pc2"));
  ASSERT_TRUE(cache->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
  // A second read open of an open file succeeds, while a write open of it fails.
  EXPECT_TRUE(cache->OpenFileForRead(&mStatus));  // already open for reading
  EXPECT_FALSE(cache->OpenFileForWrite(0.0, 30.0, 1, 4, &mStatus));
  EXPECT_TRUE(cache->IsOpen());
  EXPECT_EQ(cache->GetChannelCount(), 1);
  // The name starts as x to show that the call overwrites it. A PC2 file has one unnamed channel,
  // and any name maps to index 0.
  ZnxString name("x");
  EXPECT_TRUE(cache->GetChannelName(0, name));
  EXPECT_STREQ(name.CStr(), "");
  EXPECT_EQ(cache->GetChannelIndex("anything"), 0);
  EXPECT_EQ(cache->GetSampleCount(), 3);
  EXPECT_EQ(cache->GetValueCount(), 12);
  EXPECT_EQ(cache->GetStartFrame(), 1.0);
  // The sampling frame rate is the file's sample rate, half a frame here.
  EXPECT_EQ(cache->GetSamplingFrameRate(), 0.5);

  std::vector<double> frame(12);
  ASSERT_TRUE(cache->ReadFrame(2, frame.data(), 4, &mStatus));
  for (int n = 0; n < 12; ++n) EXPECT_EQ(frame[n], Pc2Value(2, n / 3, n % 3));
  // Asking for three points from the file's four is refused, and so is sample 3, one past the last
  // of three.
  EXPECT_FALSE(cache->ReadFrame(0, frame.data(), 3, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Error reading sample data");
  EXPECT_FALSE(cache->ReadFrame(3, frame.data(), 4, &mStatus));

  // Sample s stands at frame 1 + s / 2; a time between two samples takes the earlier one.
  struct {
    double frame;
    int sample;
  } const cases[] = {{1.0, 0}, {1.25, 0}, {1.5, 1}, {2.0, 2}, {0.5, -1}, {2.5, -1}, {-40.0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    float* values = nullptr;
    // count starts at 99 to show that a failed read resets it to 0.
    uint32_t count = 99;
    EXPECT_EQ(cache->Read(&values, count, AtFrame(c.frame), 0), c.sample >= 0);
    if (c.sample < 0) {
      EXPECT_EQ(values, nullptr);
      EXPECT_EQ(count, 0u);
      continue;
    }
    ASSERT_EQ(count, 12u);
    for (int n = 0; n < 12; ++n) EXPECT_EQ(values[n], Pc2Value(c.sample, n / 3, n % 3));
  }
  uint32_t count = 0;
  // Time 0 lies before the first sample. A read without a buffer still succeeds, because it
  // returns the count before the time is looked at.
  EXPECT_TRUE(cache->Read(nullptr, count, ZnxTime(0), 0));
  EXPECT_EQ(count, 12u);
  EXPECT_TRUE(cache->CloseFile(&mStatus));
  EXPECT_FALSE(cache->IsOpen());
}

TEST_F(CacheTest, UnsoundPc2FilesDoNotOpen) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(RunPython("pc2_files.py", mFolder.Path()));
  // Each of these generated files must fail to open. A buffered read afterwards fails too, since
  // no file is open.
  for (const char* file : {"version2.pc2", "cut_short.pc2", "huge_counts.pc2", "wrong_signature.pc2"}) {
    SCOPED_TRACE(file);
    ZnxCache* cache = Named(ZnxCache::ePC2, mFolder.Sub(file));
    EXPECT_FALSE(cache->OpenFileForRead(&mStatus));
    EXPECT_FALSE(cache->IsOpen());
    float* values = nullptr;
    uint32_t count = 0;
    EXPECT_FALSE(cache->Read(&values, count, ZnxTime(0), 0));
  }
}

// The stored absolute name fails, the relative name resolved against the working folder
// succeeds; with neither, the message names both candidates.
TEST_F(CacheTest, Pc2FoundByItsRelativeName) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(RunPython("pc2_files.py", mFolder.Path()));
  // The working folder is saved and restored so that the relative name resolves against the
  // scratch folder only within this test.
  char before[4096] = {};
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(mFolder.Path()), 0);
  ZnxCache* cache = Named(ZnxCache::ePC2, "/no/such/folder/good.pc2", "good.pc2");
  EXPECT_TRUE(cache->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
  EXPECT_EQ(cache->GetSampleCount(), 3);
  ZnxString relative, absolute;
  cache->GetCacheFileName(relative, absolute);
  EXPECT_STREQ(absolute.CStr(), "/no/such/folder/good.pc2");  // the names stay as stored
  cache->CloseFile();
  // The backslash in the relative name becomes a slash. With neither file present, the message
  // lists the stored absolute name and the resolved candidate.
  cache = Named(ZnxCache::ePC2, "/no/such/folder/gone.pc2", "sub\\gone.pc2");
  EXPECT_FALSE(cache->OpenFileForRead(&mStatus));
  EXPECT_EQ(std::string(mStatus.GetErrorString()),
            "Cache file not found: /no/such/folder/gone.pc2, " + mFolder.Sub("sub/gone.pc2"));
  ASSERT_EQ(chdir(before), 0);
}

// Written through the cache, read back by Python's struct: the header and the samples in order;
// a sample out of order is refused.
TEST_F(CacheTest, Pc2FilesWrittenInOrder) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ZnxCache* cache = Named(ZnxCache::ePC2, mFolder.Sub("written.pc2"));
  ASSERT_TRUE(cache->OpenFileForWrite(5.0, 24.0, 2, 2, &mStatus)) << mStatus.GetErrorString();
  // Sample counts are given only for files open for reading, so a write-open file reports 0 with
  // Invalid open flag.
  EXPECT_EQ(cache->GetSampleCount(&mStatus), 0);
  EXPECT_STREQ(mStatus.GetErrorString(), "Invalid open flag");
  const double first[6] = {1, 2, 3, 4, 5, 6};
  const double second[6] = {-1, -2, -3, 0.5, 0.25, 1e6};
  // Sample 1 before sample 0 is refused: samples are written in order.
  EXPECT_FALSE(cache->WriteFrame(1, second, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Error writing sample data");
  EXPECT_FALSE(cache->WriteFrame(0, nullptr, &mStatus));
  EXPECT_EQ(mStatus.GetCode(), ZnxStatus::InvalidParameter);
  EXPECT_TRUE(cache->WriteFrame(0, first, &mStatus));
  EXPECT_TRUE(cache->WriteFrame(1, second, &mStatus));
  ASSERT_TRUE(cache->CloseFile(&mStatus));
  std::string out;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", "-c",
                          "import struct,sys\nd=open(sys.argv[1],'rb').read()\n"
                          "print(struct.unpack('<12siiffi',d[:32])[1:], struct.unpack('<12f',d[32:]), len(d))",
                          mFolder.Sub("written.pc2")},
                         out));
  // 80 bytes: a 32-byte header and 12 floats of 4 bytes, that is two samples of two points with
  // three coordinates each.
  EXPECT_EQ(out,
            "(1, 2, 5.0, 1.0, 2) (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, -1.0, -2.0, -3.0, 0.5, 0.25, 1000000.0) 80\n");
}

// VC caches written by Python from the data-file layout (one file and per frame, FOR4 and FOR8):
// the channel's queries, exact reads, and linear blends between samples in each number type.
TEST_F(CacheTest, PythonWrittenVcCachesRead) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(RunPython("vc_writer.py", mFolder.Path()));
  for (const char* variant : {"one_vcc", "one_vcx", "frames_vcc", "frames_vcx"}) {
    SCOPED_TRACE(variant);
    // Variants starting with frames hold one file per frame.
    const bool perFrame = std::string(variant).rfind("frames", 0) == 0;
    ZnxCache* cache = Named(ZnxCache::eVC, mFolder.Sub(std::string(variant) + "/take.xml"),
                            std::string(variant) + "\\take.xml");
    ASSERT_TRUE(cache->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
    ASSERT_EQ(cache->GetChannelCount(), 1);
    const int32_t channel = cache->GetChannelIndex("pts");
    ASSERT_EQ(channel, 0);
    EXPECT_EQ(cache->GetChannelIndex("other"), -1);
    ZnxString text;
    EXPECT_TRUE(cache->GetChannelName(0, text));
    EXPECT_STREQ(text.CStr(), "pts");
    EXPECT_TRUE(cache->GetChannelInterpretation(0, text));
    EXPECT_STREQ(text.CStr(), "Points");
    EXPECT_FALSE(cache->GetChannelInterpretation(1, text, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), ZnxStatus::IndexOutOfRange);
    int32_t type = 0;
    EXPECT_TRUE(cache->GetChannelDataType(0, type));
    EXPECT_EQ(type, 3);
    EXPECT_TRUE(cache->GetChannelSamplingType(0, type));
    EXPECT_EQ(type, 0);
    ZnxTime rate, start, stop;
    EXPECT_TRUE(cache->GetChannelSamplingRate(0, rate));
    // Samples lie 250 VC ticks apart from 0 to 500, three of them; 6000 / 250 gives the 24 frames
    // a second checked below.
    EXPECT_EQ(rate.Get(), 250 * kTicksPerVcTick);
    EXPECT_TRUE(cache->GetAnimationRange(0, start, stop));
    EXPECT_EQ(start.Get(), 0);
    EXPECT_EQ(stop.Get(), 500 * kTicksPerVcTick);
    uint32_t count = 0;
    EXPECT_TRUE(cache->GetChannelSampleCount(0, count));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(cache->GetChannelPointCount(0, stop, count));
    EXPECT_EQ(count, 2u);
    // One ZnxTime tick past the last sample is out of range.
    EXPECT_FALSE(cache->GetChannelPointCount(0, ZnxTime(stop.Get() + 1), count, &mStatus));
    EXPECT_STREQ(mStatus.GetErrorString(), "Specified time is out of range");
    EXPECT_EQ(cache->GetSamplingFrameRate(), 24.0);
    ZnxCache::EFileDistribution distribution;
    EXPECT_TRUE(cache->GetFileDistribution(distribution));
    EXPECT_EQ(distribution, perFrame ? ZnxCache::eOneFilePerFrame : ZnxCache::eOneFile);
    // Per frame, there is one data file for each of the three samples.
    ASSERT_EQ(cache->GetCacheDataFileCount(), perFrame ? 3 : 1);
    ZnxString relative, absolute;
    ASSERT_TRUE(cache->GetCacheDataFileName(0, relative, absolute, &mStatus)) << mStatus.GetErrorString();
    const std::string file = perFrame ? "takeFrame0.vc" : "take.vc";
    const std::string ext = std::string(variant).back() == 'x' ? "x" : "";
    EXPECT_EQ(std::string(absolute.CStr()), mFolder.Sub(std::string(variant) + "/" + file + ext));
    EXPECT_EQ(std::string(relative.CStr()), std::string(variant) + "/" + file + ext);
    EXPECT_FALSE(cache->GetCacheDataFileName(3, relative, absolute, &mStatus));
    EXPECT_STREQ(mStatus.GetErrorString(), "The file index is invalid");

    double doubles[6] = {};
    ASSERT_TRUE(cache->Read(0, ZnxTime(500 * kTicksPerVcTick), doubles, 2, &mStatus));
    for (int n = 0; n < 6; ++n) EXPECT_EQ(doubles[n], VcValue(500, n / 3, n % 3));
    // 125 lies halfway between samples 0 and 250, so each value is their mean. For point 0,
    // coordinate 0, that is 0.5 × 0 + 0.5 × 1 = 0.5.
    ASSERT_TRUE(cache->Read(0, ZnxTime(125 * kTicksPerVcTick), doubles, 2, &mStatus));
    for (int n = 0; n < 6; ++n)
      EXPECT_NEAR(doubles[n], 0.5 * VcValue(0, n / 3, n % 3) + 0.5 * VcValue(250, n / 3, n % 3), 1e-12);
    float floats[6] = {};
    // A float read at 375 blends samples 250 and 500 the same way, then narrows to float.
    ASSERT_TRUE(cache->Read(0, ZnxTime(375 * kTicksPerVcTick), floats, 2, &mStatus));
    for (int n = 0; n < 6; ++n)
      EXPECT_EQ(floats[n], static_cast<float>(0.5 * VcValue(250, n / 3, n % 3) + 0.5 * VcValue(500, n / 3, n % 3)));
    int32_t ints[6] = {};
    // An integer read of a double channel sets code 1.
    EXPECT_FALSE(cache->Read(0, ZnxTime(0), ints, 2, &mStatus));
    EXPECT_EQ(mStatus.GetCode(), 1);
    float* values = nullptr;
    // The buffered read of a double channel comes back narrowed to float; 2 points × 3 give 6
    // values.
    ASSERT_TRUE(cache->Read(&values, count, ZnxTime(250 * kTicksPerVcTick), 0));
    ASSERT_EQ(count, 6u);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(values[n], static_cast<float>(VcValue(250, n / 3, n % 3)));
    EXPECT_TRUE(cache->CloseFile());
  }
}

// Written by the cache at 30 frames a second, read back: 200 ticks a frame; doubles written to
// a float-vector channel are stored as three floats a point; a two-channel cache needs
// BeginWriteAt, a one-channel cache brackets its own writes.
TEST_F(CacheTest, VcCachesWrittenAndReadBack) {
  ZnxCache* cache = Named(ZnxCache::eVC, mFolder.Sub("anim.xml"));
  // At 30 frames a second a frame is 6000 / 30 = 200 VC ticks, and 200 × kTicksPerVcTick =
  // 1539538600 ZnxTime ticks. The first channel gets no name and comes back named after the file,
  // with data type 6.
  ASSERT_TRUE(cache->OpenFileForWrite(ZnxCache::eOneFile, 30.0, nullptr, ZnxCache::eVcc, 6, nullptr, &mStatus))
      << mStatus.GetErrorString();
  EXPECT_EQ(cache->GetSamplingFrameRate(), 30.0);
  EXPECT_EQ(cache->GetCacheTimePerFrame().Get(), 1539538600);
  int32_t second = -1;
  // A second channel of type 2 takes index 1.
  ASSERT_TRUE(cache->AddChannel("sizes", 2, "Scalars", second, &mStatus));
  EXPECT_EQ(second, 1);
  const double points[2][12] = {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0.1, 0.2, 0.3}, {0, 0, 1, 1, 0, 1, 1, 1, 1, 2, 2, 2}};
  const double sizes[2][2] = {{1.5, 2.5}, {3.5, 4.5}};
  // With two channels and no open frame, the write is refused.
  EXPECT_FALSE(cache->Write(0, ZnxTime(0), points[0], 4, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "BeginWriteAt not called");
  for (int f = 0; f < 2; ++f) {
    const ZnxTime at(f * 1539538600LL);
    ASSERT_TRUE(cache->BeginWriteAt(at, &mStatus));
    // Doubles written into the float-vector channel are narrowed on the way.
    EXPECT_TRUE(cache->Write(0, at, points[f], 4, &mStatus)) << mStatus.GetErrorString();
    EXPECT_TRUE(cache->Write(1, at, sizes[f], 2, &mStatus)) << mStatus.GetErrorString();
    EXPECT_TRUE(cache->EndWriteAt(&mStatus));
  }
  ASSERT_TRUE(cache->CloseFile(&mStatus)) << mStatus.GetErrorString();

  ASSERT_TRUE(cache->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
  EXPECT_EQ(cache->GetSamplingFrameRate(), 30.0);
  EXPECT_EQ(cache->GetCacheTimePerFrame().Get(), 1539538600);
  ZnxString text;
  EXPECT_TRUE(cache->GetChannelName(0, text));
  EXPECT_STREQ(text.CStr(), "anim");  // named after the file when no name is given
  EXPECT_TRUE(cache->GetChannelInterpretation(0, text));
  EXPECT_STREQ(text.CStr(), "Points");
  int32_t type = 0;
  EXPECT_TRUE(cache->GetChannelDataType(0, type));
  EXPECT_EQ(type, 6);
  // The float channel (48 bytes) first, then the double channel (16 bytes) in the same buffer.
  float* values = nullptr;
  uint32_t count = 0;
  // The second frame's time reads the second frame's points; 4 points × 3 give 12 values.
  ASSERT_TRUE(cache->Read(&values, count, ZnxTime(1539538600), 0));
  ASSERT_EQ(count, 12u);
  for (int n = 0; n < 12; ++n) EXPECT_EQ(values[n], static_cast<float>(points[1][n]));
  // The double channel comes back through the conversion buffer as 2 floats.
  ASSERT_TRUE(cache->Read(&values, count, ZnxTime(1539538600), 1));
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(values[0], 3.5f);
  EXPECT_EQ(values[1], 4.5f);
  double doubles[12] = {};
  // Reading doubles from the float channel widens the stored floats, so they equal the written
  // values rounded to float.
  ASSERT_TRUE(cache->Read(0, ZnxTime(0), doubles, 4, &mStatus));
  for (int n = 0; n < 12; ++n) EXPECT_EQ(doubles[n], static_cast<double>(static_cast<float>(points[0][n])));
  // A file open for reading refuses writes.
  EXPECT_FALSE(cache->Write(0, ZnxTime(0), doubles, 4, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Invalid open flag");
  cache->CloseFile();

  // One channel: each write brackets itself.
  ZnxCache* single = Named(ZnxCache::eVC, mFolder.Sub("single.xml"));
  // A single channel with one file per frame: the write below needs no BeginWriteAt.
  ASSERT_TRUE(single->OpenFileForWrite(ZnxCache::eOneFilePerFrame, 24.0, "p", ZnxCache::eVcx, 3, "Position"));
  EXPECT_TRUE(single->Write(0, ZnxTime(0), points[0], 4, &mStatus)) << mStatus.GetErrorString();
  ASSERT_TRUE(single->CloseFile(&mStatus));
  ASSERT_TRUE(single->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
  ASSERT_TRUE(single->Read(0, ZnxTime(0), doubles, 4, &mStatus));
  // Doubles in a double channel come back exactly.
  for (int n = 0; n < 12; ++n) EXPECT_EQ(doubles[n], points[0][n]);
  // One frame written gives one data file.
  EXPECT_EQ(single->GetCacheDataFileCount(), 1);
}

TEST_F(CacheTest, RefusedOpensAndWrites) {
  struct {
    ZnxCache::EFileFormat format;
    double rate;
    const char* message;
  } const cases[] = {
      {ZnxCache::eAlembic, 24.0, "Alembic Cache file write is not supported"},
      {ZnxCache::eVC, 0.0, "Invalid sampling rate"},
      {ZnxCache::eVC, 1e-300, "Invalid sampling rate"},
      {ZnxCache::eUnknownFileFormat, 24.0, "Invalid/unspecified cache format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ZnxCache* cache = Named(c.format, mFolder.Sub("refused.xml"));
    // Each case is refused at open with its own message, and the cache stays closed.
    EXPECT_FALSE(cache->OpenFileForWrite(ZnxCache::eOneFile, c.rate, "c", ZnxCache::eVcc, 3, nullptr, &mStatus));
    EXPECT_STREQ(mStatus.GetErrorString(), c.message);
    EXPECT_FALSE(cache->IsOpen());
  }
  ZnxCache* cache = Named(ZnxCache::eVC, mFolder.Sub("no/such/folder/x.xml"));
  // A folder that does not exist cannot take the file; the message names the target without its
  // .xml extension.
  EXPECT_FALSE(cache->OpenFileForWrite(ZnxCache::eOneFile, 24.0, "c", ZnxCache::eVcc, 3, nullptr, &mStatus));
  EXPECT_EQ(std::string(mStatus.GetErrorString()), "Cache file could not be created: " + mFolder.Sub("no/such/folder/x"));
  ZnxString name;
  // With nothing open, a negative channel gives InvalidParameter, and the other channel queries
  // fail with their own wording.
  EXPECT_FALSE(cache->GetChannelName(-1, name, &mStatus));
  EXPECT_EQ(mStatus.GetCode(), ZnxStatus::InvalidParameter);
  int32_t type = 0;
  EXPECT_FALSE(cache->GetChannelDataType(0, type, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Cache file not opened");
  EXPECT_EQ(cache->GetChannelIndex("c", &mStatus), -1);
  EXPECT_STREQ(mStatus.GetErrorString(), "Cache file not open!");
}

TEST_F(CacheTest, TimesBecomeVcTicks) {
  // ToCacheTicks truncates toward zero: one ZnxTime tick short of 250 VC ticks gives 249, and of
  // -250 gives -249. It saturates at the int32 range.
  EXPECT_EQ(ZnxCache::ToCacheTicks(ZnxTime(250 * kTicksPerVcTick)), 250);
  EXPECT_EQ(ZnxCache::ToCacheTicks(ZnxTime(250 * kTicksPerVcTick - 1)), 249);
  EXPECT_EQ(ZnxCache::ToCacheTicks(ZnxTime(-250 * kTicksPerVcTick + 1)), -249);
  EXPECT_EQ(ZnxCache::ToCacheTicks(ZnxTime(INT64_MAX)), INT32_MAX);
  EXPECT_EQ(ZnxCache::ToCacheTicks(ZnxTime(INT64_MIN)), INT32_MIN);
  EXPECT_EQ(ZnxCache::FromCacheTicks(6000).Get(), ZnxTime::kOneSecond);
  // FromCacheTicks clamps ticks past INT32_MAX before scaling.
  EXPECT_EQ(ZnxCache::FromCacheTicks(int64_t(INT32_MAX) + 5).Get(), int64_t(INT32_MAX) * kTicksPerVcTick);
}

// A PC2 converted to a VC cache beside it and back to a PC2 of the same bytes.
TEST_F(CacheTest, ConversionsBetweenPc2AndVc) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(RunPython("pc2_files.py", mFolder.Path()));
  ZnxCache* cache = Named(ZnxCache::ePC2, mFolder.Sub("five_points.pc2"));
  // A zero rate is refused before any file is looked up.
  EXPECT_FALSE(cache->ConvertFromPC2ToVC(ZnxCache::eOneFile, 0.0, ZnxCache::eVcc, &mStatus));
  EXPECT_STREQ(mStatus.GetErrorString(), "Invalid sampling rate");
  ASSERT_TRUE(cache->ConvertFromPC2ToVC(ZnxCache::eOneFile, 24.0, ZnxCache::eVcc, &mStatus))
      << mStatus.GetErrorString();
  const std::string original = mFolder.ReadFile(mFolder.Sub("five_points.pc2"));
  ASSERT_FALSE(original.empty());
  // The original PC2 is deleted so that the conversion back must write it anew; its bytes are then
  // compared.
  ASSERT_EQ(unlink(mFolder.Sub("five_points.pc2").c_str()), 0);
  // The same cache object, now reconfigured as a VC cache of the converted description.
  ZnxCache* vc = Named(ZnxCache::eVC, mFolder.Sub("five_points.xml"));
  ASSERT_TRUE(vc->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
  EXPECT_EQ(vc->GetChannelCount(), 1);
  vc->CloseFile();
  ASSERT_TRUE(vc->ConvertFromVCToPC2(24.0, 0, &mStatus)) << mStatus.GetErrorString();
  EXPECT_EQ(mFolder.ReadFile(mFolder.Sub("five_points.pc2")), original);
  // Both names are the same missing path, so the message lists it twice.
  ZnxCache* missing = Named(ZnxCache::ePC2, mFolder.Sub("gone.pc2"), mFolder.Sub("gone.pc2"));
  EXPECT_FALSE(missing->ConvertFromPC2ToVC(ZnxCache::eOneFile, 24.0, ZnxCache::eVcc, &mStatus));
  EXPECT_EQ(std::string(mStatus.GetErrorString()),
            "Cache file not found: " + mFolder.Sub("gone.pc2") + ", " + mFolder.Sub("gone.pc2"));
}

// Frame by frame, the display's reads of a one-file cache go on from where the last one ended:
// none goes back to reopen the file (removed here once open), at any frame.
TEST_F(CacheTest, FrameByFrameReadsNeverReopenTheDataFile) {
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  ASSERT_TRUE(RunPython("vc_writer.py", mFolder.Path()));
  for (const char* variant : {"one_vcc", "one_vcx"}) {
    SCOPED_TRACE(variant);
    ZnxCache* cache = Named(ZnxCache::eVC, mFolder.Sub(std::string(variant) + "/take.xml"));
    ASSERT_TRUE(cache->OpenFileForRead(&mStatus)) << mStatus.GetErrorString();
    float* values = nullptr;
    uint32_t count = 0;
    // The first read opens the data file. Deleting it afterwards shows that the later reads at
    // 250, 500 and 500 again use the file already open.
    ASSERT_TRUE(cache->Read(&values, count, ZnxTime(0), 0));
    // variant[6] is the character after one_vc: x for the vcx files.
    ASSERT_EQ(unlink(mFolder.Sub(std::string(variant) + "/take.vc" + (variant[6] == 'x' ? "x" : "")).c_str()), 0);
    for (const int64_t t : {250, 500, 500}) {
      ASSERT_TRUE(cache->Read(&values, count, ZnxTime(t * kTicksPerVcTick), 0)) << t;
      ASSERT_EQ(count, 6u);
      for (int n = 0; n < 6; ++n) EXPECT_EQ(values[n], static_cast<float>(VcValue(double(t), n / 3, n % 3)));
    }
    cache->CloseFile();
  }
}
