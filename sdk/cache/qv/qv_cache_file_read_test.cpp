#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_file.h"
#include "sdk/cache/qv/qv_cache_file_iff_io.h"
#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

struct ReadCache {
  qvCacheFile* file = qvCacheFile::Create();
  ~ReadCache() { file->Release(); }
  qvCacheFile* operator->() const { return file; }
};

// The value written at time t for element i, component k: far from linear in t, so that the
// blends differ.
double Value(int32_t t, int32_t i, int32_t k) {
  const double f = t / 250.0;
  return f * f * f + 10 * i + 0.5 * k + 0.125;
}

constexpr int32_t kTimes[] = {0, 250, 500, 750};

// Writes a cache of two points ("pts"), two integers ("ids") and one float vector ("w") at 0,
// 250, 500 and 750, one data file or one per frame, and its description. (Descriptions have no
// name for plain float arrays.)
void WriteCache(const ZnxTestFolder& folder, int32_t mode) {
  ReadCache c;
  c->SetDirectory(QvText(folder.Sub("").c_str()));
  c->SetBaseName(QvText("take"));
  c->SetMode(mode);
  c->SetFormat(QvText("vcc"));
  qvCacheFileIffIO* io = ZnxNew<qvCacheFileIffIO>(1, QvText("vcc"));
  c->SetIO(io);
  if (mode == qvCacheFile::kOneFile) {
    qvWString data;
    ASSERT_TRUE(c->DataFileName(data));
    ASSERT_TRUE(io->Open(data));
    ASSERT_TRUE(io->WriteHeader(QvText("0.1"), 0, 1));
  }
  int32_t pts = 0, ids = 0, w = 0;
  ASSERT_TRUE(c->AddChannel(QvText("pts"), QvText("Points"), qvCacheDoubleVectorArray, pts));
  ASSERT_TRUE(c->AddChannel(QvText("ids"), QvText("Ids"), qvCacheInt32Array, ids));
  ASSERT_TRUE(c->AddChannel(QvText("w"), QvText("Weight"), qvCacheFloatVectorArray, w));
  for (int32_t t : kTimes) {
    double points[6];
    for (int32_t i = 0; i < 2; ++i)
      for (int32_t k = 0; k < 3; ++k) points[i * 3 + k] = Value(t, i, k);
    const int32_t values[2] = {t / 250 * 3, -(t / 250 * 3)};
    const float weight[3] = {static_cast<float>(Value(t, 0, 0)), static_cast<float>(Value(t, 0, 1)),
                             static_cast<float>(Value(t, 0, 2))};
    ASSERT_TRUE(c->BeginFrame(t));
    ASSERT_TRUE(c->WriteSamples(pts, t, points, 2));
    ASSERT_TRUE(c->WriteSamples(ids, t, values, 2));
    ASSERT_TRUE(c->WriteSamples(w, t, weight, 1));
    ASSERT_TRUE(c->EndFrame());
  }
  if (io->IsOpen()) io->Close();
  ASSERT_TRUE(c->SaveDescription());
}

// Opens the cache written above for reading.
void OpenCache(qvCacheFile* c, const ZnxTestFolder& folder) {
  ASSERT_TRUE(c->ReadDescription(QvText("take"), QvText(folder.Sub("").c_str())));
  qvCacheFileIffIO* io = ZnxNew<qvCacheFileIffIO>(0, QvText("vcc"));
  c->SetIO(io);
  if (c->GetMode() == qvCacheFile::kOneFile) {
    qvWString data;
    ASSERT_TRUE(c->DataFileName(data));
    ASSERT_TRUE(io->Open(data));
  }
}

// Catmull-Rom of the formula, in the precision given.
template <class F>
F CatmullRom(F p0, F p1, F p2, F p3, F w) {
  return F(0.5) * (F(2) * p1 + (p2 - p0) * w + (F(2) * p0 - F(5) * p1 + F(4) * p2 - p3) * w * w +
                   (F(3) * p1 - p0 - F(3) * p2 + p3) * w * w * w);
}

}  // namespace

// Exact, linear and Catmull-Rom reads in both layouts: doubles to 1e-12 of the formulas,
// floats in single precision, integers truncated; the end intervals take their end samples
// twice; a count that differs from the stored one fails and reports the stored count.
TEST(QvCacheFileRead, ExactAndInterpolatedSamples) {
  for (int32_t mode : {qvCacheFile::kOneFile, qvCacheFile::kOneFilePerFrame}) {
    SCOPED_TRACE(mode);
    ZnxTestFolder folder;
    WriteCache(folder, mode);
    ReadCache c;
    OpenCache(c.file, folder);
    int32_t pts = -1, ids = -1, w = -1;
    ASSERT_TRUE(c->FindChannel(QvText("pts"), pts));
    ASSERT_TRUE(c->FindChannel(QvText("ids"), ids));
    ASSERT_TRUE(c->FindChannel(QvText("w"), w));

    double points[6] = {};
    void* buffer = points;
    int32_t count = 2;
    ASSERT_TRUE(c->ReadSamples(pts, 500, count, &buffer));
    EXPECT_EQ(points[4], Value(500, 1, 1));
    // A wrong count: false, the stored count; then the read with it succeeds.
    count = 1;
    EXPECT_FALSE(c->ReadExact(pts, 500, count, points));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(c->ReadExact(pts, 500, count, points));
    int32_t stored = 0;
    EXPECT_TRUE(c->GetSampleCount(ids, 300, stored));
    EXPECT_EQ(stored, 2);

    // Linear at 0.5 between 0 and 3: 1.5 truncated to 1.
    int32_t values[2] = {};
    buffer = values;
    count = 2;
    ASSERT_TRUE(c->SetInterpolation(ids, 3));
    ASSERT_TRUE(c->ReadSamples(ids, 125, count, &buffer));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], -1);

    ASSERT_TRUE(c->SetInterpolation(pts, 3));
    buffer = points;
    ASSERT_TRUE(c->ReadSamples(pts, 300, count, &buffer));
    const double lw = 50.0 / 250.0;
    EXPECT_NEAR(points[5], (1 - lw) * Value(250, 1, 2) + lw * Value(500, 1, 2), 1e-12);

    ASSERT_TRUE(c->SetInterpolation(pts, 4));
    struct Case {
      int32_t time, t0, t1, before, after;
    };
    for (const Case& k : {Case{100, 0, 250, 0, 500}, Case{400, 250, 500, 0, 750}, Case{700, 500, 750, 250, 750}}) {
      SCOPED_TRACE(k.time);
      ASSERT_TRUE(c->ReadSamples(pts, k.time, count, &buffer));
      const double cw = double(k.time - k.t0) / double(k.t1 - k.t0);
      for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(points[i],
                    CatmullRom(Value(k.before, i / 3, i % 3), Value(k.t0, i / 3, i % 3), Value(k.t1, i / 3, i % 3),
                               Value(k.after, i / 3, i % 3), cw),
                    1e-12);
    }
    ASSERT_TRUE(c->SetInterpolation(w, 4));
    float weight[3] = {};
    buffer = weight;
    count = 1;
    ASSERT_TRUE(c->ReadSamples(w, 400, count, &buffer));
    const auto f = [](int32_t t) { return static_cast<float>(Value(t, 0, 2)); };
    EXPECT_EQ(weight[2], CatmullRom<float>(f(0), f(250), f(500), f(750), float(150.0 / 250.0)));

    // Times before the start and after the end read the end samples; exact-only reads fail
    // between samples.
    buffer = points;
    count = 2;
    ASSERT_TRUE(c->ReadSamples(pts, -100, count, &buffer));
    EXPECT_EQ(points[0], Value(0, 0, 0));
    ASSERT_TRUE(c->SetInterpolation(pts, 0));
    EXPECT_FALSE(c->ReadSamples(pts, 300, count, &buffer));
  }
}

// A per-frame cache: frame times from the folder's names (ticks counted, other names skipped,
// times out of range dropped); a regular channel whose 250 file is missing turns irregular and
// is read from the frames that exist.
TEST(QvCacheFileRead, PerFrameFolders) {
  ZnxTestFolder folder;
  WriteCache(folder, qvCacheFile::kOneFilePerFrame);
  std::ofstream(folder.Sub("takeFrame1Tick100.bak")) << "x";
  std::ofstream(folder.Sub("takeFrame9.vc")) << "x";
  std::ofstream(folder.Sub("other.vc")) << "x";
  ReadCache c;
  OpenCache(c.file, folder);
  std::vector<int32_t> times;
  ASSERT_TRUE(c->ListFrameTimes(times));
  std::sort(times.begin(), times.end());
  EXPECT_EQ(times, (std::vector<int32_t>{0, 250, 350, 500, 750}));
  EXPECT_EQ(c->GetDataFileCount(), 5);
  qvWString name;
  ASSERT_TRUE(c->GetDataFileName(2, name));
  EXPECT_EQ(QvUtf8(name), folder.Sub("takeFrame1.vc"));

  ASSERT_EQ(unlink(folder.Sub("takeFrame1.vc").c_str()), 0);
  ReadCache gap;
  OpenCache(gap.file, folder);
  int32_t pts = -1;
  ASSERT_TRUE(gap->FindChannel(QvText("pts"), pts));
  ASSERT_TRUE(gap->SetInterpolation(pts, 3));
  EXPECT_TRUE(gap->IsChannelRegular(pts));
  double points[6] = {};
  void* buffer = points;
  int32_t count = 2;
  ASSERT_TRUE(gap->ReadSamples(pts, 125, count, &buffer));
  EXPECT_FALSE(gap->IsChannelRegular(pts));
  EXPECT_NEAR(points[3], 0.75 * Value(0, 1, 0) + 0.25 * Value(500, 1, 0), 1e-12);
  EXPECT_FALSE(gap->HasSample(pts, 250));
  EXPECT_TRUE(gap->HasSample(pts, 500));
}
