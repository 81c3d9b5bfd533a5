/*
 * Tests qvCacheFile against RecordingIO, a back end that writes nothing and logs each call it
 * gets, so every test can compare the exact order of back-end calls with an expected list. The
 * tests cover the one-file write path, per-frame file naming from ticks per frame, writes with no
 * layout or no array form, channel indices and defaults, a description saved to disk and read
 * back, and reference counting. Each test builds its own Cache and Log. A back end is handed to
 * the cache with SetIO, and the cache then destroys it, so a test keeps only a raw pointer to
 * drive it.
 */
#include "sdk/cache/qv/qv_cache_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/cache/qv/qv_cache_channel.h"
#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_cache_description.h"
#include "sdk/cache/qv/qv_cache_file_io.h"
#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// A back end that writes nothing and keeps a line per call, with its arguments; array calls
// show their count and first value. Opens fail for names containing "unopenable"; writes fail
// once failWrites is set.
class RecordingIO : public qvCacheFileIO {
 public:
  // The log and the destroyed flag are borrowed: both must outlive the back end, which the cache
  // destroys when it is released.
  RecordingIO(int32_t mode, const char* format, std::vector<std::string>* log, bool* destroyed = nullptr)
      : qvCacheFileIO(mode, QvText(format)), mLog(log), mDestroyed(destroyed) {}
  // Setting the flag lets ReferenceCounting see when the cache destroys its back end. The extra
  // log line shows whether the file was still open at that moment.
  ~RecordingIO() override {
    if (mDestroyed) *mDestroyed = true;
    if (mOpen) Add("Close (destructor)");
  }

  // Only calls that go through Written check this flag. Open, Close, BeginFrame, EndFrame and
  // LeaveFrame succeed regardless.
  bool failWrites = false;

  bool Open(const qvWString& name) override {
    Add("Open " + QvUtf8(name));
    // A failed open is still logged, so a test can check which name the cache tried, for example
    // "unopenableFrame5.vc".
    mOpen = QvUtf8(name).find("unopenable") == std::string::npos;
    return mOpen;
  }
  void Close() override {
    Add("Close");
    mOpen = false;
  }
  bool IsOpen() const override { return mOpen; }
  // Read calls log an "unexpected" line and fail. A write-path test that triggers a read therefore
  // shows up as a mismatch in the log comparison.
  bool ReadHeader() override { return Unused("ReadHeader"); }
  bool WriteHeader(const qvWString& version, int32_t start, int32_t end) override {
    return Written("WriteHeader " + QvUtf8(version) + " " + std::to_string(start) + " " + std::to_string(end));
  }
  void BeginFrame() override { Add("BeginFrame"); }
  void EndFrame() override { Add("EndFrame"); }
  bool EnterFrame() override { return Unused("EnterFrame"); }
  void LeaveFrame() override { Add("LeaveFrame"); }
  bool WriteTime(int32_t time) override { return Written("WriteTime " + std::to_string(time)); }
  bool ReadTime(int32_t&) override { return Unused("ReadTime"); }
  bool FindFrame(int32_t, int32_t&) override { return Unused("FindFrame"); }
  bool ReadFrameTime(int32_t&) override { return Unused("ReadFrameTime"); }
  // Unused returns false, which converts to an element count of 0.
  int32_t ReadElementCount() override { return Unused("ReadElementCount"); }
  // d[0] is read unconditionally, so every array write must pass at least one element.
  bool WriteDoubleArray(const double* d, int32_t n) override { return Array("WriteDoubleArray", n, d[0]); }
  bool ReadDoubleArray(double*, int32_t) override { return Unused("ReadDoubleArray"); }
  bool WriteFloatArray(const float* d, int32_t n) override { return Array("WriteFloatArray", n, d[0]); }
  bool ReadInt32Array(int32_t*, int32_t) override { return Unused("ReadInt32Array"); }
  bool WriteInt32Array(const int32_t* d, int32_t n) override { return Array("WriteInt32Array", n, d[0]); }
  bool ReadFloatArray(float*, int32_t) override { return Unused("ReadFloatArray"); }
  bool WriteDoubleVectorArray(const double* d, int32_t n) override {
    return Array("WriteDoubleVectorArray", n, d[0]);
  }
  bool ReadDoubleVectorArray(double*, int32_t) override { return Unused("ReadDoubleVectorArray"); }
  bool WriteFloatVectorArray(const float* d, int32_t n) override { return Array("WriteFloatVectorArray", n, d[0]); }
  bool ReadFloatVectorArray(float*, int32_t) override { return Unused("ReadFloatVectorArray"); }
  bool WriteChannelName(const qvWString& name) override { return Written("WriteChannelName " + QvUtf8(name)); }
  bool FindChannel(const qvWString&) override { return Unused("FindChannel"); }
  bool ReadChannelName(qvWString&) override { return Unused("ReadChannelName"); }
  bool Rewind() override { return Unused("Rewind"); }

 private:
  void Add(const std::string& line) { mLog->push_back(line); }
  bool Written(const std::string& line) {
    Add(line);
    return !failWrites;
  }
  bool Array(const char* call, int32_t count, double first) {
    // Casting the first value to int makes 7.0 log as "7" rather than as std::to_string's
    // "7.000000".
    return Written(std::string(call) + " " + std::to_string(count) + " " + std::to_string(static_cast<int>(first)));
  }
  bool Unused(const char* call) {
    Add(std::string("unexpected ") + call);
    return false;
  }

  // The log is not owned. It is shared by every back end a test creates.
  std::vector<std::string>* mLog;
  bool* mDestroyed;
  bool mOpen = false;
};

using Log = std::vector<std::string>;

// Releases the object at the end of the test.
struct Cache {
  // The object from Create is freed by one Release, as ReferenceCounting shows. This guard
  // therefore ends the cache and its back end together.
  qvCacheFile* file = qvCacheFile::Create();
  ~Cache() { file->Release(); }
  qvCacheFile* operator->() const { return file; }
};

// EXPECT rather than ASSERT, so a failed name is reported and an empty name is still returned for
// the caller's comparison.
qvWString Name(qvCacheFile* c, int32_t time) {
  qvWString name;
  EXPECT_TRUE(c->FrameFileName(time, name));
  return name;
}

}  // namespace

// The write path of a one-file cache as a writer drives it: its one data file opened with the
// header "0.1", 0, 1, then per frame a group with its time, each channel's name and array.
TEST(QvCacheFile, OneFileWritePath) {
  Log log;
  Cache c;
  c->SetDirectory(QvText("/caches/"));
  c->SetBaseName(QvText("take"));
  c->SetMode(qvCacheFile::kOneFile);
  RecordingIO* io = ZnxNew<RecordingIO>(1, "vcc", &log);
  c->SetIO(io);
  qvWString data;
  // In one-file mode the test opens the data file and writes the header itself. The expected log
  // holds exactly one Open and one WriteHeader, both from these two calls.
  ASSERT_TRUE(c->DataFileName(data));
  ASSERT_TRUE(io->Open(data));
  ASSERT_TRUE(io->WriteHeader(QvText("0.1"), 0, 1));
  int32_t pts = -1;
  int32_t ids = -1;
  ASSERT_TRUE(c->AddChannel(QvText("pts"), QvText("Points"), qvCacheDoubleVectorArray, pts));
  ASSERT_TRUE(c->AddChannel(QvText("ids"), QvText("Ids"), qvCacheInt32Array, ids));
  // Channel indices follow the order in which channels are added, starting at 0.
  EXPECT_EQ(pts, 0);
  EXPECT_EQ(ids, 1);
  const double points[6] = {7, 0, 0, 8, 0, 0};
  const int32_t values[2] = {4, 5};
  for (int32_t t : {0, 250}) {
    EXPECT_TRUE(c->BeginFrame(t));
    // The count 2 is in elements, not doubles: two three-component vectors are passed, and the log
    // shows "2 7".
    EXPECT_TRUE(c->WriteSamples(pts, t, points, 2));
    EXPECT_TRUE(c->WriteSamples(ids, t, values, 2));
    EXPECT_TRUE(c->EndFrame());
  }
  // Each one-file frame is logged as BeginFrame, WriteTime, then the name and array of each
  // channel, then EndFrame. No Close appears, because the file stays open across frames.
  EXPECT_EQ(log, Log({"Open /caches/take.vc", "WriteHeader 0.1 0 1",
                      "BeginFrame", "WriteTime 0", "WriteChannelName pts", "WriteDoubleVectorArray 2 7",
                      "WriteChannelName ids", "WriteInt32Array 2 4", "EndFrame",
                      "BeginFrame", "WriteTime 250", "WriteChannelName pts", "WriteDoubleVectorArray 2 7",
                      "WriteChannelName ids", "WriteInt32Array 2 4", "EndFrame"}));
  int32_t start = 0;
  int32_t end = 0;
  ASSERT_TRUE(c->GetTimeRange(start, end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 250);
  EXPECT_TRUE(c->IsChannelRegular(pts));
  int32_t rate = 0;
  EXPECT_TRUE(c->GetSamplingRate(pts, rate));
  // Two samples at 0 and 250 give a regular channel with a step of 250.
  EXPECT_EQ(rate, 250);
  log.clear();
  // A failed write of the back end fails the samples.
  io->failWrites = true;
  // The IO's BeginFrame returns nothing. The failure therefore comes from WriteTime, which now
  // returns false.
  EXPECT_FALSE(c->BeginFrame(500));
  EXPECT_FALSE(c->WriteSamples(pts, 500, points, 2));
}

// In per-frame mode each frame opens its own file, writes a header whose start and end are both
// the frame time, skips WriteTime, and closes at EndFrame. File names use the default of 250 ticks
// per frame: 500 becomes Frame2, and 125 becomes Frame0Tick125.
TEST(QvCacheFile, PerFrameFilesAndTheirNames) {
  Log log;
  Cache c;
  c->SetDirectory(QvText("/caches/"));
  c->SetBaseName(QvText("take"));
  c->SetMode(qvCacheFile::kOneFilePerFrame);
  c->SetIO(ZnxNew<RecordingIO>(1, "vcc", &log));
  int32_t pts = -1;
  ASSERT_TRUE(c->AddChannel(QvText("pts"), QvText("Points"), qvCacheFloatVectorArray, pts));
  const float points[3] = {1, 2, 3};
  for (int32_t t : {0, 250, 500, 125}) {
    EXPECT_TRUE(c->BeginFrame(t));
    EXPECT_TRUE(c->WriteSamples(pts, t, points, 1));
    EXPECT_TRUE(c->EndFrame());
  }
  EXPECT_EQ(log, Log({"Open /caches/takeFrame0.vc", "WriteHeader 0.1 0 0", "BeginFrame",
                      "WriteChannelName pts", "WriteFloatVectorArray 1 1", "EndFrame", "Close",
                      "Open /caches/takeFrame1.vc", "WriteHeader 0.1 250 250", "BeginFrame",
                      "WriteChannelName pts", "WriteFloatVectorArray 1 1", "EndFrame", "Close",
                      "Open /caches/takeFrame2.vc", "WriteHeader 0.1 500 500", "BeginFrame",
                      "WriteChannelName pts", "WriteFloatVectorArray 1 1", "EndFrame", "Close",
                      "Open /caches/takeFrame0Tick125.vc", "WriteHeader 0.1 125 125", "BeginFrame",
                      "WriteChannelName pts", "WriteFloatVectorArray 1 1", "EndFrame", "Close"}));
  // 125 broke the step: the channel lists its times now.
  EXPECT_FALSE(c->IsChannelRegular(pts));
  // The 99 shows that a failed GetSamplingRate still overwrites its output, here with 0.
  int32_t rate = 99;
  EXPECT_FALSE(c->GetSamplingRate(pts, rate));
  EXPECT_EQ(rate, 0);

  // Worked names at 250 ticks per frame: 510 gives 2 frames plus 10 ticks. The expected name for
  // -260 is the same as for -250.
  struct Case {
    int32_t time;
    const char* name;
  } const names[] = {{500, "/caches/takeFrame2.vc"},         {510, "/caches/takeFrame2Tick10.vc"},
                     {125, "/caches/takeFrame0Tick125.vc"},  {-250, "/caches/takeFrame-1.vc"},
                     {-260, "/caches/takeFrame-1.vc"},       {0, "/caches/takeFrame0.vc"}};
  for (const Case& k : names) EXPECT_EQ(QvUtf8(Name(c.file, k.time)), k.name) << k.time;
  // A zero or negative tick count is rejected. After 200 is accepted, 450 becomes frame 2 with 50
  // ticks left over.
  EXPECT_FALSE(c->SetTicksPerFrame(0));
  EXPECT_FALSE(c->SetTicksPerFrame(-250));
  EXPECT_TRUE(c->SetTicksPerFrame(200));
  EXPECT_EQ(QvUtf8(Name(c.file, 450)), "/caches/takeFrame2Tick50.vc");

  // A frame file that cannot be opened: the time is still recorded, the writes fail.
  log.clear();
  // The new base name applies to the next frame file. 1000 ticks at 200 per frame names Frame5.
  c->SetBaseName(QvText("unopenable"));
  EXPECT_FALSE(c->BeginFrame(1000));
  EXPECT_FALSE(c->WriteSamples(pts, 1000, points, 1));
  EXPECT_FALSE(c->EndFrame());
  EXPECT_EQ(log, Log({"Open /caches/unopenableFrame5.vc"}));
  // The time is kept in the channel even though the open failed and nothing was written.
  EXPECT_TRUE(c->GetChannel(pts)->HasTime(1000));

  // With no directory or base name set, the data file name is just a dot and the back end's
  // format, "vcx". SetFormat was never called here.
  Cache vcx;
  vcx->SetIO(ZnxNew<RecordingIO>(1, "vcx", &log));
  qvWString name;
  ASSERT_TRUE(vcx->DataFileName(name));
  EXPECT_EQ(QvUtf8(name), ".vcx");
  // With no back end, naming fails and so does BeginFrame.
  Cache bare;
  EXPECT_FALSE(bare->DataFileName(name));
  EXPECT_FALSE(bare->FrameFileName(0, name));
  EXPECT_FALSE(bare->BeginFrame(0));
}

TEST(QvCacheFile, SamplesWithoutALayoutOrAnArrayForm) {
  Log log;
  Cache c;
  int32_t one = -1;
  int32_t floats = -1;
  ASSERT_TRUE(c->AddChannel(QvText("one"), QvText("Value"), qvCacheDouble, one));
  ASSERT_TRUE(c->AddChannel(QvText("floats"), QvText("Weights"), qvCacheFloatArray, floats));
  const double value = 1.5;
  // No layout yet: only the time is recorded.
  EXPECT_TRUE(c->WriteSamples(one, 10, &value, 1));
  EXPECT_TRUE(c->GetChannel(one)->HasTime(10));
  // There is no channel 2, so the write fails.
  EXPECT_FALSE(c->WriteSamples(2, 10, &value, 1));
  c->SetMode(qvCacheFile::kOneFile);
  RecordingIO* io = ZnxNew<RecordingIO>(1, "vcc", &log);
  c->SetIO(io);
  ASSERT_TRUE(io->Open(QvText("data.vc")));
  // One double has no array form: the time is recorded, nothing is written.
  EXPECT_FALSE(c->WriteSamples(one, 20, &value, 1));
  EXPECT_TRUE(c->GetChannel(one)->HasTime(20));
  const float weights[1] = {3};
  EXPECT_TRUE(c->WriteSamples(floats, 20, weights, 1));
  // The log holds no name for "one". A rejected single double therefore writes nothing at all, not
  // even its channel name.
  EXPECT_EQ(log, Log({"Open data.vc", "WriteChannelName floats", "WriteFloatArray 1 3"}));
}

TEST(QvCacheFile, ChannelsAndTheirSettings) {
  Cache c;
  int32_t index = -1;
  ASSERT_TRUE(c->AddChannel(QvText("a"), QvText("Points"), qvCacheFloatVectorArray, index));
  // A duplicate name fails whatever its type, and sets index to the current channel count (1), not
  // to the existing channel's index.
  EXPECT_FALSE(c->AddChannel(QvText("a"), QvText("Other"), qvCacheDouble, index));
  EXPECT_EQ(index, 1);  // the count, not the existing channel
  EXPECT_EQ(c->GetChannelCount(), 1);
  const int32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7};
  // These are the default interpolation values per data type: types 0, 4 and 7 get 1, all others
  // get 3. Array data is reported only for types 2 to 6.
  const int32_t interpolation[] = {1, 3, 3, 3, 1, 3, 3, 1};
  for (int32_t i = 0; i < 8; ++i) {
    int32_t at = -1;
    ASSERT_TRUE(c->AddChannel(QvText(("t" + std::to_string(i)).c_str()), QvText("x"), types[i], at));
    int32_t kind = -1;
    EXPECT_TRUE(c->GetInterpolation(at, kind));
    EXPECT_EQ(kind, interpolation[i]) << "data type " << i;
    EXPECT_EQ(c->HasArrayData(at), i >= 2 && i <= 6) << "data type " << i;
  }
  EXPECT_TRUE(c->FindChannel(QvText("t4"), index));
  // "t4" sits at index 5 because channel "a" holds index 0. The next lookup shows that names are
  // matched case-sensitively.
  EXPECT_EQ(index, 5);
  EXPECT_FALSE(c->FindChannel(QvText("T4"), index));
  qvWString text;
  EXPECT_TRUE(c->GetChannelInterpretation(0, text));
  EXPECT_EQ(QvUtf8(text), "Points");
  EXPECT_FALSE(c->GetChannelName(9, text));
  EXPECT_FALSE(c->GetChannelName(-1, text));
  EXPECT_EQ(c->GetChannel(9), nullptr);
  EXPECT_TRUE(c->SetStartTime(0, -100));
  EXPECT_TRUE(c->SetEndTime(0, 900));
  EXPECT_TRUE(c->SetSamplingRate(0, 10));
  EXPECT_TRUE(c->SetInterpolation(0, 4));
  EXPECT_FALSE(c->SetStartTime(20, 0));
  int32_t start = 0;
  int32_t end = 0;
  EXPECT_TRUE(c->GetTimeRange(start, end));
  EXPECT_EQ(start, -100);  // the empty channels count with start 0 and end -1
  EXPECT_EQ(end, 900);
  // Clamping moves channel 0 from [-100, 900] to [0, 500].
  EXPECT_TRUE(c->ClampTimeRange(0, 500));
  EXPECT_TRUE(c->GetStartTime(0, start));
  EXPECT_TRUE(c->GetEndTime(0, end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 500);
  int32_t type = -1;
  EXPECT_TRUE(c->GetSamplingType(0, type));
  // Type 0 is the regular sampling type. DescriptionSavedAndRead shows a broken step stored as 1.
  EXPECT_EQ(type, 0);
  Cache none;
  // With no channels there is no time range, and the call fails.
  EXPECT_FALSE(none->GetTimeRange(start, end));
}

// The description is written as directory + base name + ".xml" and read back both through
// qvCacheDescription and through ReadDescription.
TEST(QvCacheFile, DescriptionSavedAndRead) {
  ZnxTestFolder folder;
  const qvWString directory = QvText((std::string(folder.Path()) + "/").c_str());
  {
    Log log;
    Cache c;
    c->SetDirectory(directory);
    c->SetBaseName(QvText("walk"));
    c->SetMode(qvCacheFile::kOneFilePerFrame);
    c->SetFormat(QvText("vcx"));
    c->SetTicksPerFrame(200);
    c->AddExtra(QvText("made by a test"));
    c->SetIO(ZnxNew<RecordingIO>(1, "vcx", &log));
    int32_t pts = -1;
    int32_t empty = -1;
    ASSERT_TRUE(c->AddChannel(QvText("pts"), QvText("Points"), qvCacheDoubleVectorArray, pts));
    ASSERT_TRUE(c->AddChannel(QvText("empty"), QvText("Points"), qvCacheDoubleVectorArray, empty));
    const double p[3] = {0, 0, 0};
    // The times 0, 10 and 20 set a step of 10, and 35 breaks it, so channel 0 ends up irregular.
    // The "empty" channel gets no samples.
    for (int32_t t : {0, 10, 20, 35}) {
      c->BeginFrame(t);
      c->WriteSamples(pts, t, p, 1);
      c->EndFrame();
    }
    ASSERT_TRUE(c->SaveDescription());
  }
  qvCacheDescription d(QvText((std::string(folder.Path()) + "/walk.xml").c_str()));
  ASSERT_TRUE(d.Read());
  EXPECT_EQ(d.GetCacheType(), qvCacheDescription::kOneFilePerFrame);
  EXPECT_EQ(QvUtf8(d.GetVersion()), "2.0");
  EXPECT_EQ(QvUtf8(d.GetFormat()), "vcx");
  EXPECT_EQ(d.GetTimePerFrame(), 200);
  EXPECT_EQ(d.GetRangeStart(), 0);
  EXPECT_EQ(d.GetRangeEnd(), 35);
  EXPECT_EQ(d.GetChannelSamplingType(0), 1);  // the step broke at 35
  EXPECT_EQ(d.GetChannelStartTime(0), 0);
  EXPECT_EQ(d.GetChannelEndTime(0), 35);
  EXPECT_EQ(d.GetChannelStartTime(1), 0);
  // A channel with no samples is described with start 0 and end -1.
  EXPECT_EQ(d.GetChannelEndTime(1), -1);

  // Read into an object that already holds an extra: the file's come after it.
  Cache in;
  // Extras already held are kept, and the file's extras are appended after them, so "made by a
  // test" lands at index 1.
  in->AddExtra(QvText("mine"));
  ASSERT_TRUE(in->ReadDescription(QvText("walk"), directory));
  EXPECT_EQ(in->GetMode(), qvCacheFile::kOneFilePerFrame);
  EXPECT_EQ(QvUtf8(in->GetFormat()), "vcx");
  EXPECT_EQ(in->GetTicksPerFrame(), 200);
  ASSERT_EQ(in->GetExtraCount(), 2);
  qvWString extra;
  EXPECT_TRUE(in->GetExtra(1, extra));
  EXPECT_EQ(QvUtf8(extra), "made by a test");
  EXPECT_FALSE(in->GetExtra(2, extra));
  ASSERT_EQ(in->GetChannelCount(), 2);
  EXPECT_FALSE(in->IsChannelRegular(0));
  const qvCacheChannel* pts = in->GetChannel(0);
  EXPECT_EQ(pts->GetSampleCount(), 0);  // the times come from the data files when read
  int32_t rate = 0;
  // The sample-less channel is still regular and reports a rate.
  EXPECT_TRUE(in->GetSamplingRate(1, rate));

  // A failed read changes only the directory and the base name.
  EXPECT_FALSE(in->ReadDescription(QvText("missing"), QvText("/nowhere/")));
  // The failed read has already stored the new base name and directory. Mode, channels and ticks
  // per frame stay as they were.
  EXPECT_EQ(QvUtf8(in->GetBaseName()), "missing");
  EXPECT_EQ(QvUtf8(in->GetDirectory()), "/nowhere/");
  EXPECT_EQ(in->GetMode(), qvCacheFile::kOneFilePerFrame);
  EXPECT_EQ(in->GetChannelCount(), 2);
  EXPECT_EQ(in->GetTicksPerFrame(), 200);

  // A description that names a channel twice gives one channel: the first entry.
  folder.WriteFile("twice.xml",
                   "<Quarnell_Cache_File><Channels>"
                   "<channel0 ChannelName=\"c\" ChannelType=\"Int32Array\" ChannelInterpretation=\"first\" "
                   "SamplingType=\"Regular\" SamplingRate=\"5\" StartTime=\"0\" EndTime=\"10\"/>"
                   "<channel1 ChannelName=\"c\" ChannelType=\"Double\" ChannelInterpretation=\"second\" "
                   "SamplingType=\"Irregular\" SamplingRate=\"0\" StartTime=\"0\" EndTime=\"0\"/>"
                   "</Channels></Quarnell_Cache_File>");
  Cache twice;
  ASSERT_TRUE(twice->ReadDescription(QvText("twice"), directory));
  ASSERT_EQ(twice->GetChannelCount(), 1);
  qvWString interpretation;
  twice->GetChannelInterpretation(0, interpretation);
  EXPECT_EQ(QvUtf8(interpretation), "first");
  // The kept entry is regular with rate 5 from 0 to 10, which gives times 0, 5 and 10: a sample
  // count of 3.
  EXPECT_EQ(twice->GetChannel(0)->GetSampleCount(), 3);
  // Without a layout there is nothing to describe.
  Cache bare;
  // No mode was set on this cache, so WriteDescription fails.
  EXPECT_FALSE(bare->WriteDescription(QvText((std::string(folder.Path()) + "/bare.xml").c_str())));
}

TEST(QvCacheFile, ReferenceCounting) {
  Log log;
  bool destroyed = false;
  qvCacheFile* fresh = qvCacheFile::Create();
  fresh->SetIO(ZnxNew<RecordingIO>(1, "vcc", &log, &destroyed));
  // A count that was never raised is ended by a single Release. Once raised by two AddRefs, it
  // takes two Releases.
  fresh->Release();  // never given an AddRef: the first Release destroys it
  EXPECT_TRUE(destroyed);

  destroyed = false;
  qvCacheFile* shared = qvCacheFile::Create();
  RecordingIO* io = ZnxNew<RecordingIO>(1, "vcc", &log, &destroyed);
  shared->SetIO(io);
  io->Open(QvText("open.vc"));
  shared->AddRef();
  shared->AddRef();
  shared->Release();
  EXPECT_FALSE(destroyed);
  log.clear();
  shared->Release();
  EXPECT_TRUE(destroyed);
  // The object closed the file before destroying its back end.
  EXPECT_EQ(log, Log({"Close"}));
}
