// The marker reader base, driven by a motion file object of the test's own, and the registered
// motion readers whose cores come later.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/motion/znx_c3d_reader.h"
#include "sdk/formats/motion/znx_mcd_aoa_reader.h"
#include "sdk/formats/motion/znx_motion_file.h"
#include "sdk/formats/motion/znx_motion_reader.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_optical_reference.h"

namespace {

// What the test's motion file gives: a header, names and frames of samples.
struct MarkerData {
  // Two markers over three frames at 60 a second, with positions scaled by ten, unless a test
  // changes them.
  int32_t markerCount = 2;
  int32_t frameCount = 3;
  double rate = 60.0;
  double scale = 10.0;
  ZnxTime start;
  std::vector<std::string> names = {"a", "b"};
  // Empty by default; each test gives its own frames.
  std::vector<std::vector<ZnxVector4>> frames;
};

class TestMotionFile : public ZnxMotionFile {
 public:
  explicit TestMotionFile(const MarkerData& data) : mData(data) {}
  bool Open(const char*, const char*) override { return true; }
  bool Close() override { return true; }
  // Resets the frame cursor, so the second header read of an import starts the frames over.
  bool ReadHeader(int32_t& markerCount, ZnxTime& start, int32_t& frameCount, double& rate, double& scale) override {
    mNext = 0;
    markerCount = mData.markerCount;
    start = mData.start;
    frameCount = mData.frameCount;
    rate = mData.rate;
    scale = mData.scale;
    return true;
  }
  bool ReadMarkerNames(ZnxArray<ZnxString*>& names, bool) override {
    // Fills only as many names as both sides have; a longer header leaves the rest empty.
    for (int32_t i = 0; i < names.GetCount() && i < int32_t(mData.names.size()); ++i) *names[i] = mData.names[i].c_str();
    return true;
  }
  // Ignores the count, time and period arguments. It fails once the given frames run out, so a
  // header promising more frames than are given fails the read.
  bool ReadFrame(ZnxMotionFrame& frame, int32_t, ZnxTime&, int32_t&, ZnxTime, bool) override {
    if (mNext >= mData.frames.size()) return false;
    for (const ZnxVector4& sample : mData.frames[mNext]) frame.Add(sample);
    ++mNext;
    return true;
  }
  bool EndRead() override { return true; }
  bool WriteHeader(int32_t, ZnxTime, int32_t, double, double) override { return false; }
  bool WriteMarkerNames(const ZnxArray<ZnxString*>&) override { return false; }
  bool WriteFrame(const ZnxVector4*, int32_t, ZnxTime, int32_t) override { return false; }
  bool EndWrite() override { return false; }

 private:
  // Held by reference, so a test that changes mData between reads changes what the next file
  // gives. The data must outlive the file object.
  const MarkerData& mData;
  size_t mNext = 0;
};

class TestMarkerReader : public ZnxMotionReader {
 public:
  TestMarkerReader(ZnxManager* manager, ZnxStatus* status, const MarkerData& data)
      : ZnxMotionReader(manager, 0, status), mData(data) {
    mDescription = "Test File Importer";
    // Gives the reference node its name, "TST:optical".
    mFormatName = "TST";
  }
  // A new file object for each open; the reader deletes it on close or destruction.
  ZnxMotionFile* CreateMotionFile(const char*) override { return ZnxNew<TestMotionFile>(mData); }
  void AdjustReadOptions() override {}

 private:
  const MarkerData& mData;
};

// A fourth value of 0 is seen and of 1 hidden, the value the reader tests for.
ZnxVector4 Seen(double x, double y, double z) { return ZnxVector4(x, y, z, 0.0); }
ZnxVector4 Hidden(double x, double y, double z) { return ZnxVector4(x, y, z, 1.0); }

class MarkerReaderTest : public MotionTest {
 protected:
  // The same paths as ZnxMotionOptions::kRenameDuplicates and kOccludedToLastValid.
  static constexpr const char* kRename = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
  static constexpr const char* kFill = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos";

  // The three steps of an import; the file only gives the reader its size.
  bool Read(size_t fileBytes = 4096) {
    TestMarkerReader reader(mManager, &mReaderStatus, mData);
    reader.SetIOSettings(mSettings);
    // The test file object ignores the content. Only the size matters, since it bounds the marker
    // count and the keys.
    const std::string path = Write("motion.tst", std::string(fileBytes, 'x'));
    // Stops at the first step that fails; the status is kept either way.
    const bool ok = reader.FileOpen(path.c_str()) && reader.GetReadOptions(true) && reader.Read(mScene);
    mStatus = mReaderStatus.GetErrorString();
    return ok;
  }
  // Keys of one translation channel in the take named after motion.tst.
  std::vector<float> Channel(const char* node, int32_t channel) const { return Keys(Curve(node, false, channel, "motion")); }
  std::vector<float> Occlusion(const char* node) const {
    ZnxNode* n = Node(node);
    ZnxAnimStack* stack = Stack("motion");
    if (!n || !stack || !n->GetMarker()) return {};
    ZnxProperty occlusion = n->GetMarker()->GetOcclusionProperty();
    ZnxAnimCurveNode* curveNode = occlusion.GetCurveNodeForStack(stack, false);
    // Empty when the node, the take or the occlusion curve is missing.
    return curveNode ? Keys(curveNode->GetCurve(0)) : std::vector<float>();
  }

  MarkerData mData;
  ZnxStatus mReaderStatus;
};

TEST_F(MarkerReaderTest, MarkersBecomeNodesWithTranslationAndOcclusionCurves) {
  // The take starts at frame 2 at 60 frames a second.
  mData.start = Frame(2, 60);
  mData.frames = {{Seen(1, 2, 3), Seen(4, 5, 6)}, {Seen(1.5, 2, 3), Hidden(0, 0, 0)}, {Seen(2, 2, 3), Seen(7, 8, 9)}};
  ASSERT_TRUE(Read()) << mStatus;
  ZnxNode* reference = Node("TST:optical");
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetParent(), Root());
  EXPECT_NE(reference->GetOpticalReference(), nullptr);
  ASSERT_EQ(reference->GetChildCount(), 2);
  EXPECT_STREQ(reference->GetChild(1)->GetName(), "b");
  ASSERT_NE(Node("a")->GetMarker(), nullptr);
  EXPECT_EQ(Node("a")->GetMarker()->GetType(), ZnxMarker::eOptical);
  // Positions scaled to centimetres; a hidden sample keeps the last seen position.
  EXPECT_EQ(Channel("a", 0), (std::vector<float>{10, 15, 20}));
  // For b's Z, 6 and 9 scale to 60 and 90, and the hidden middle sample takes frame 0's 60.
  EXPECT_EQ(Channel("b", 2), (std::vector<float>{60, 60, 90}));
  // One constant key a frame: 0 seen, 1 hidden.
  EXPECT_EQ(Occlusion("b"), (std::vector<float>{0, 1, 0}));
  ZnxAnimCurve* ax = Curve("a", false, 0, "motion");
  EXPECT_EQ(ax->KeyGetTime(1).Get(), Frame(3, 60).Get()) << "start plus one period";
  // The stop is start plus two periods, the time of the third frame.
  EXPECT_EQ(Stack("motion")->GetLocalTimeSpan().GetStop().Get(), Frame(4, 60).Get());
  EXPECT_STREQ(mScene->ActiveAnimStackName.Get<ZnxString>().CStr(), "motion");
  // The header's rate reaches the scene as its time mode.
  EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), ZnxTime::TimeModeFromFrameRate(60, 0.001));
}

TEST_F(MarkerReaderTest, HiddenMarkersAndSurplusSamples) {
  // Hidden in frames 3 to 5 after being seen in frame 2; hidden from frame 0 on; a third sample
  // the header did not announce.
  mData.frameCount = 6;
  mData.frames = {
      {Hidden(1, 1, 1), Seen(0, 0, 0)},          {Hidden(2, 2, 2), Seen(1, 0, 0)},
      {Seen(3, 3, 3), Seen(2, 0, 0), Seen(5, 5, 5)}, {Hidden(0, 0, 0), Seen(3, 0, 0)},
      {Hidden(0, 0, 0), Seen(4, 0, 0)},          {Hidden(9, 9, 9), Seen(5, 0, 0)}};
  mData.scale = 1.0;
  ASSERT_TRUE(Read()) << mStatus;
  // Frames 0 and 1 are hidden before a is ever seen, so the file's 1 and 2 stay. It is seen at 3
  // in frame 2, which then fills frames 3 to 5.
  EXPECT_EQ(Channel("a", 0), (std::vector<float>{1, 2, 3, 3, 3, 3}));
  EXPECT_EQ(Occlusion("a"), (std::vector<float>{1, 1, 0, 1, 1, 1}));
  // The extra sample exists only in frame 2; in every other frame the reader keys 0 and hidden.
  EXPECT_EQ(Channel("*Unnamed_3", 0), (std::vector<float>{0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(Occlusion("*Unnamed_3"), (std::vector<float>{1, 1, 0, 1, 1, 1}));

  mScene->Destroy();
  // A fresh scene, so the lookups find only the second read's nodes.
  mScene = ZnxScene::Create(mManager, "again");
  ASSERT_TRUE(mSettings->SetBoolProp(kFill, false));
  ASSERT_TRUE(Read()) << mStatus;
  // Without filling, frames 3 to 5 keep the file's 0, 0 and 9.
  EXPECT_EQ(Channel("a", 0), (std::vector<float>{1, 2, 3, 0, 0, 9})) << "the file's values";
}

TEST_F(MarkerReaderTest, NamesAreMadeUniqueUnlessAsked) {
  // The first name loses its blanks; the second, equal to it in all but case, becomes "marker 1".
  mData.names = {" Marker ", "marker"};
  mData.frames = {{Seen(0, 0, 0), Seen(0, 0, 0)}, {Seen(0, 0, 0), Seen(0, 0, 0)}, {Seen(0, 0, 0), Seen(0, 0, 0)}};
  ASSERT_TRUE(Read()) << mStatus;
  EXPECT_NE(Node("Marker"), nullptr);
  EXPECT_NE(Node("marker 1"), nullptr);

  // Without renaming, names that differ in letter case are different names; equal ones fail
  // the read, which then adds nothing.
  mScene->Destroy();
  mScene = ZnxScene::Create(mManager, "again");
  ASSERT_TRUE(mSettings->SetBoolProp(kRename, false));
  mData.names = {"Marker", "marker"};
  ASSERT_TRUE(Read()) << mStatus;
  mData.names = {"same", "same"};
  // The node count before the failing read; the same count after it shows nothing stayed.
  const int32_t before = mScene->GetSourceObjectCount<ZnxNode>();
  EXPECT_FALSE(Read());
  EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxNode>(), before);
  EXPECT_EQ(Node("same"), nullptr);
}

TEST_F(MarkerReaderTest, EmptyAndDamagedFiles) {
  mData.markerCount = 0;
  ASSERT_TRUE(Read()) << mStatus;
  EXPECT_EQ(Root()->GetChildCount(), 0) << "no markers, nothing made";
  EXPECT_EQ(Stack("motion"), nullptr);

  mData.markerCount = 2;
  // One frame for the three the header declares.
  mData.frames = {{Seen(0, 0, 0), Seen(0, 0, 0)}};
  EXPECT_FALSE(Read()) << "the frames run out before the count";
  EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
  EXPECT_EQ(Root()->GetChildCount(), 0);

  // A count beyond what the file could name fails before anything is made for it.
  mData.markerCount = 2000000000;
  // Two billion is above the 4096 bytes of the file, so the read fails before any names are made.
  // The watch checks that no allocation reached 1 MiB.
  LargestAllocationWatch watch;
  const bool read = Read();
  EXPECT_FALSE(read);
  EXPECT_LT(watch.Stop(), size_t(1) << 20);

  // More markers and frames than the file's bytes can key.
  mData.markerCount = 2;
  mData.frameCount = 3;
  // 4099 samples a frame give a surplus of 4097, one above kMaxExtraMarkers.
  mData.frames.assign(3, std::vector<ZnxVector4>(ZnxMotionReader::kMaxExtraMarkers + 3, Seen(0, 0, 0)));
  EXPECT_FALSE(Read()) << "more than the extra markers a frame may add";
}

TEST_F(MarkerReaderTest, FileStateAndOptions) {
  TestMarkerReader reader(mManager, &mReaderStatus, mData);
  reader.SetIOSettings(mSettings);
  // Without an open file, both close and read fail.
  EXPECT_FALSE(reader.FileClose());
  EXPECT_STREQ(mReaderStatus.GetErrorString(), "File not opened");
  EXPECT_FALSE(reader.Read(mScene));
  EXPECT_FALSE(reader.Read(nullptr));
  EXPECT_STREQ(mReaderStatus.GetErrorString(), "Invalid document handle");
  // A one-byte file is enough, since the test file object gives the header.
  ASSERT_TRUE(reader.FileOpen(Write("m.tst", "x").c_str()));
  ASSERT_TRUE(reader.GetReadOptions(true));
  // The options pass wrote the header's frame count and rate.
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, 0), 3);
  EXPECT_EQ(mSettings->GetDoubleProp(kFrameRate, 0), 60.0);
  ZnxObject* notAScene = ZnxObject::Create(mManager, "thing");
  EXPECT_FALSE(reader.Read(reinterpret_cast<ZnxDocument*>(notAScene)));
  EXPECT_STREQ(mReaderStatus.GetErrorString(), "Document not supported");
  EXPECT_TRUE(reader.FileClose());
  EXPECT_FALSE(reader.FileClose());
}

TEST_F(MotionTest, RegisteredMarkerAndHtrReadersOpenTheirFilesAndRefuseDamagedOnes) {
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ZnxIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
  for (const char* extension : {"htr", "trc", "c3d", "mcd", "aoa"}) {
    const int32_t id = registry->FindReaderByExtension(extension);
    ASSERT_GE(id, 0) << extension;
    ZnxFormatReader* reader = registry->CreateReaderForId(mManager, importer, id);
    ASSERT_NE(reader, nullptr);
    // A one-byte file opens for each format, but its header cannot be read, so the options pass
    // fails as corrupted.
    EXPECT_TRUE(reader->FileOpen(Write(std::string("m.") + extension, "x").c_str())) << extension;
    EXPECT_FALSE(reader->GetReadOptions(true)) << extension;
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "File is corrupted (or invalid)") << extension;
    // MCD and AOA share one reader class, told apart by the extension.
    if (auto* markers = dynamic_cast<ZnxMcdAoaReader*>(reader)) {
      EXPECT_EQ(markers->IsMcd(), std::string(extension) == "mcd");
      EXPECT_STREQ(markers->GetDescription(),
                   markers->IsMcd() ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer");
    }
    ZnxDelete(reader);
  }
  importer->Destroy();
  // Options the motion formats register in the settings.
  for (const char* option : {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset",
                             "Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionLimits",
                             "Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode",
                             "Import|AdvOptGrp|FileFormat|MotionAnalysis_TRC",
                             "Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix"}) {
    EXPECT_TRUE(mSettings->GetOption(option).IsValid()) << option;
  }
}

}  // namespace
