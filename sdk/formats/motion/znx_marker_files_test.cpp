// The TRC and MCD/AOA marker files read through the importer, and scenes written through the
// motion writer base: hand-written files and golden texts, the reader's edge cases, and the
// writer base's choice of markers, names, samples and occlusion.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/formats/motion/znx_marker_test_scene.h"
#include "sdk/formats/motion/znx_marker_text_file.h"
#include "sdk/formats/motion/znx_trc_file.h"

namespace {

constexpr const char* kCorrupted = "File is corrupted (or invalid)";

std::string TrcHeader(const char* units = "mm", int32_t markers = 2, int32_t frames = 3, int32_t type = 4) {
  return "PathFileType\t" + std::to_string(type) + "\t(X/Y/Z)\twalk.trc\n"
         "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n"
         "120.00\t120.00\t" + std::to_string(frames) + "\t" + std::to_string(markers) + "\t" + units +
         "\t120.00\t1\t" + std::to_string(frames) + "\n";
}

class MarkerFilesTest : public MarkerSceneTest {
 protected:
  std::vector<float> Channel(const char* node, int32_t channel, const char* take) const {
    return Keys(Curve(node, false, channel, take));
  }
  std::vector<float> Occlusion(const char* node, const char* take) const {
    ZnxNode* n = Node(node);
    ZnxAnimStack* stack = Stack(take);
    if (!n || !stack || !n->GetMarker()) return {};
    ZnxAnimCurveNode* curveNode = n->GetMarker()->GetOcclusionProperty().GetCurveNodeForStack(stack, false);
    return curveNode ? Keys(curveNode->GetCurve(0)) : std::vector<float>();
  }
  // A fresh scene to read into.
  void FreshScene() {
    mScene->Destroy();
    mScene = ZnxScene::Create(mManager, "read");
  }
  std::string ReadText(const std::string& path) { return mFolder.ReadFile(path); }
};

// ---- TRC reading ----------------------------------------------------------------------------

TEST_F(MarkerFilesTest, TrcFramesBecomeMarkersInCentimetres) {
  const std::string text = TrcHeader() +
                           "Frame#\tTime\tleft knee\t\t\tHip\t\t\n"
                           "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n"
                           "1\t0.000\t10.0\t20.0\t30.0\t1\t2\t3\n"
                           "2\t0.008\t11.0\t21.0\t31.0\t\t\t\n"
                           "3\t0.017\t12.0\t22.0\t32.0\t4\t5\t6\n";
  ASSERT_TRUE(Import("walk.trc", text)) << mStatus;
  ASSERT_NE(Node("TRC:optical"), nullptr);
  EXPECT_EQ(Channel("left_knee", 0, "walk"), (std::vector<float>{1.0f, 1.1f, 1.2f}));
  EXPECT_EQ(Channel("left_knee", 2, "walk"), (std::vector<float>{3.0f, 3.1f, 3.2f}));
  // The line ends before Hip's last field: the sample is cut short and the marker missing
  // from the frame, which keys it hidden at the origin.
  EXPECT_EQ(Channel("Hip", 1, "walk"), (std::vector<float>{0.2f, 0.0f, 0.5f}));
  EXPECT_EQ(Occlusion("Hip", "walk"), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(mSettings->GetDoubleProp(kFrameRate, 0), 120.0);
  // Key times come from the start and the rate, not from the time column.
  EXPECT_EQ(Curve("Hip", false, 0, "walk")->KeyGetTime(2).Get(), Frame(2, 120).Get());
}

TEST_F(MarkerFilesTest, TrcHeaderCases) {
  const std::string names = "Frame#\tTime\tA\t\t\n\t\tX1\tY1\tZ1\n1\t0.0\t10\t20\t30\n";
  const std::string type3 =
      "PathFileType\t3\t(X/Y/Z)\tx.trc\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n"
      "60\t60\t1\t1\tm\n";
  const std::string start121 =
      "PathFileType\t4\t(X/Y/Z)\tx.trc\n"
      "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\n"
      "120\t120\t1\t1\tMM\t120\t121\t1\n";
  const struct {
    std::string text;
    bool ok;
    double start;  // seconds
    float x;       // centimetres
  } cases[] = {
      {type3 + names, true, 0.0, 1000.0f},
      {TrcHeader("MM", 1, 1) + names, true, 0.0, 1.0f},
      {TrcHeader("cm", 1, 1) + names, true, 0.0, 10.0f},
      {start121 + names, true, 1.0, 1.0f},
      {TrcHeader("in", 1, 1) + names, false, 0, 0},
      {TrcHeader("mm", 1, 1, 5) + names, false, 0, 0},
      {TrcHeader("mm", -1, 1) + names, false, 0, 0},
      {"PathFileType\t4\t(X/Y/Z)\tx.trc\nDataRate\tCameraRate\tNumFrames\n0\t0\t1\t1\tmm\t0\t1\t1\n" + names, false, 0,
       0},
  };
  int32_t index = 0;
  for (const auto& c : cases) {
    FreshScene();
    const std::string name = "case" + std::to_string(index++);
    EXPECT_EQ(Import(name + ".trc", c.text), c.ok) << name << ": " << mStatus;
    if (!c.ok) {
      EXPECT_EQ(mStatus, kCorrupted) << name;
      continue;
    }
    EXPECT_EQ(mSettings->GetTimeProp(kStart, ZnxTime(1)).Get(), ZnxTime(int64_t(c.start * 46186158000.0)).Get())
        << name;
    EXPECT_EQ(Channel("A", 0, name.c_str()), std::vector<float>{c.x}) << name;
  }
}

TEST_F(MarkerFilesTest, TrcNamesAndSamplesOfOddLines) {
  // A name with Unnamed, a CR LF file, a line ending after its time, three empty fields, two
  // surplus samples.
  const std::string text =
      "PathFileType\t4\t(X/Y/Z)\tx.trc\r\n"
      "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\r\n"
      "30\t30\t4\t2\tmm\t30\t1\t4\r\n"
      "Frame#\tTime\tA\t\t\tUnnamed 7\t\t\t\r\n"
      "\t\tX1\tY1\tZ1\r\n\tX2\tY2\tZ2\r\n"
      "1\t0.000\t10\t20\t30\t40\t50\t60\r\n"
      "2\t0.033\r\n"
      "3\t0.067\t\t\t\t41\t51\t61\r\n"
      "4\t0.100\t13\t23\t33\t43\t53\t63\t1\t2\t3\t4\t5\t6 \r\n";
  ASSERT_TRUE(Import("odd.trc", text)) << mStatus;
  ASSERT_NE(Node("*Unnamed_2"), nullptr);
  // Frame 2 names no marker: both are keyed hidden at the origin, and A, hidden again in
  // frame 3, has no position of frame 2 to keep.
  EXPECT_EQ(Channel("*Unnamed_2", 0, "odd"), (std::vector<float>{4, 0, 4.1f, 4.3f}));
  EXPECT_EQ(Occlusion("A", "odd"), (std::vector<float>{0, 1, 1, 0}));
  EXPECT_EQ(Channel("A", 1, "odd"), (std::vector<float>{2, 0, 0, 2.3f}));
  EXPECT_EQ(Occlusion("*Unnamed_2", "odd"), (std::vector<float>{0, 1, 0, 0}));
  // The surplus samples of the last frame make two markers, hidden before it.
  ASSERT_NE(Node("*Unnamed_3"), nullptr);
  ASSERT_NE(Node("*Unnamed_4"), nullptr);
  EXPECT_EQ(Channel("*Unnamed_4", 2, "odd"), (std::vector<float>{0, 0, 0, 0.6f}));
  EXPECT_EQ(Occlusion("*Unnamed_4", "odd"), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(Node("TRC:optical")->GetChildCount(), 4);
}

TEST_F(MarkerFilesTest, TrcNameAndLabelErrors) {
  const std::string header = TrcHeader("mm", 2, 1);
  for (const std::string& rest : {
           std::string("Frame\tTime\tA\t\t\tB\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n1\t0\t1\t2\t3\t4\t5\t6\n"),
           std::string("Frame#\tTime\tA\t\t\n"),
           std::string("Frame#\tTime\tA\tB\n\t\tX1\tY1\tZ1\tX2\tZ2\tY2\n1\t0\t1\t2\t3\t4\t5\t6\n"),
           std::string("Frame#\tTime\tA\tB\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\nx\t0\t1\t2\t3\t4\t5\t6\n"),
       }) {
    FreshScene();
    EXPECT_FALSE(Import("bad.trc", header + rest)) << rest;
    EXPECT_EQ(mStatus, kCorrupted);
    EXPECT_EQ(Node("TRC:optical"), nullptr) << "a failed read adds nothing";
  }
}

// ---- MCD and AOA reading --------------------------------------------------------------------

TEST_F(MarkerFilesTest, McdAndAoaFilesReadInSceneUnits) {
  const std::string text =
      "# a comment line\nsome words first\n"
      "FRAMES = 2 Markers = 2 hz = 50 and more\n"
      "1 2 3\n\n4.5 -5 6 trailing\n"
      "0 0 0\n7 8 9.0001\n";
  for (const char* extension : {"mcd", "aoa"}) {
    FreshScene();
    const std::string name = std::string("m.") + extension;
    ASSERT_TRUE(Import(name, text)) << mStatus;
    const std::string reference = std::string(extension[0] == 'm' ? "MCD" : "AOA") + ":optical";
    ASSERT_NE(Node(reference.c_str()), nullptr);
    EXPECT_EQ(Channel("Marker2", 0, "m"), (std::vector<float>{4.5f, 7.0f}));
    // Three exact zeros are a hidden marker, which keeps its last position.
    EXPECT_EQ(Channel("Marker1", 2, "m"), (std::vector<float>{3.0f, 3.0f}));
    EXPECT_EQ(Occlusion("Marker1", "m"), (std::vector<float>{0, 1}));
    EXPECT_EQ(Occlusion("Marker2", "m"), (std::vector<float>{0, 0}));
    EXPECT_EQ(mSettings->GetDoubleProp(kFrameRate, 0), 50.0);
  }
}

TEST_F(MarkerFilesTest, McdHeaderAndFrameFailures) {
  for (const std::string& text : {std::string("frames=3 markers = 1 Hz = 30\n1 2 3\n1 2 3\n1 2 3\n"),
                                  std::string("frames = 1 markers = 1 Hz = 0\n1 2 3\n"),
                                  std::string("frames = -1 markers = 1 Hz = 30\n"),
                                  std::string("frames = 1 markers = 1 Hz = 30\n1 2\n"),
                                  std::string("frames = 2 markers = 1 Hz = 30\n1 2 3\n"),
                                  std::string("no header at all\n")}) {
    FreshScene();
    EXPECT_FALSE(Import("bad.mcd", text)) << text;
    EXPECT_EQ(mStatus, kCorrupted) << text;
  }
  // Asking for fewer frames reads the complete ones.
  FreshScene();
  const std::string cut = "frames = 3 markers = 1 Hz = 30\n1 2 3\n4 5 6\n";
  const std::string path = Write("cut.mcd", cut);
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
  // The options pass first, as a host that shows the options runs it; then the choice.
  importer->GetTakeCount();
  mSettings->SetIntProp(kFrameCount, 2);
  EXPECT_TRUE(importer->Import(mScene)) << importer->GetStatus().GetErrorString();
  importer->Destroy();
  EXPECT_EQ(Channel("Marker1", 0, "cut"), (std::vector<float>{1, 4}));
}

TEST_F(MarkerFilesTest, HugeCountsFailWithoutAllocatingForThem) {
  for (const std::string& text : {std::string("frames = 1 markers = 2000000000 Hz = 30\n1 2 3\n"),
                                  TrcHeader("mm", 2000000000, 1) + "Frame#\tTime\tA\n\t\tX1\tY1\tZ1\n"}) {
    const std::string path = Write(text[0] == 'f' ? "huge.mcd" : "huge.trc", text);
    LargestAllocationWatch watch;
    const bool ok = ImportFile(path);
    const size_t largest = watch.Stop();
    EXPECT_FALSE(ok);
    EXPECT_EQ(mStatus, kCorrupted);
    EXPECT_LT(largest, size_t(1) << 20) << path;
  }
}

// ---- writing --------------------------------------------------------------------------------

// Two markers over three frames, B hidden in the second; values exact in binary.
class GoldenMarkersTest : public MarkerFilesTest {
 protected:
  void SetUp() override {
    MarkerFilesTest::SetUp();
    AddMarker(mReference, "A", {{1, 2, 3, 0}, {1.5, 2, 3, 0}, {2, 2.25, 3, 0}});
    AddMarker(mReference, "actor:B", {{-4, 0, 10.125, 0}, {-4, 0.25, 10.0625, 1}, {-4, 0.5, 10, 0}});
    ExportRange(3);
  }
};

TEST_F(GoldenMarkersTest, TrcTextIsTheHandWrittenFileAndReadsBack) {
  const std::string path = mFolder.Sub("golden.trc");
  ASSERT_TRUE(WriteWith<ZnxTrcFile>(path)) << mStatus;
  const std::string expected =
      "PathFileType\t4\t(X/Y/Z)\tMorvane\t\n"
      "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n"
      "30.00\t30.00\t3\t2\tmm\t30.00\t1\t3\t\n"
      "Frame#\tTime\tA\t\t\tB\t\t\t\n"
      "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\t\n"
      "\n"
      "1\t0.000\t10.00000\t20.00000\t30.00000\t-40.00000\t0.00000\t101.25000 \n"
      "2\t0.033\t15.00000\t20.00000\t30.00000\t\t\t \n"
      "3\t0.067\t20.00000\t22.50000\t30.00000\t-40.00000\t5.00000\t100.00000 \n";
  EXPECT_EQ(ReadText(path), expected);

  FreshScene();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  const std::vector<float> bx = Channel("B", 0, "golden"), bz = Channel("B", 2, "golden");
  const std::vector<float> expectedZ = {10.125f, 10.125f, 10.0f};
  ASSERT_EQ(bz.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(bx[i], -4.0, 1e-5);
    EXPECT_NEAR(bz[i], expectedZ[i], 1e-5);
  }
  EXPECT_EQ(Occlusion("B", "golden"), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(Channel("A", 1, "golden"), (std::vector<float>{2, 2, 2.25f}));
}

TEST_F(GoldenMarkersTest, McdTextIsTheHandWrittenFileAndReadsBack) {
  const std::string path = mFolder.Sub("golden.mcd");
  ASSERT_TRUE(WriteWith<ZnxMarkerTextFile>(path)) << mStatus;
  EXPECT_EQ(ReadText(path),
            "frames = 3 markers = 2 Hz = 30\n"
            "1 2 3\n-4 0 10.125\n"
            "1.5 2 3\n-4 0.25 10.0625\n"
            "2 2.25 3\n-4 0.5 10\n");
  FreshScene();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  const std::vector<float> z = Channel("Marker2", 2, "golden");
  const std::vector<float> expected = {10.125f, 10.0625f, 10.0f};
  ASSERT_EQ(z.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(z[i], expected[i], 1e-5);
}

TEST_F(MarkerFilesTest, WriterChoosesMarkersNamesAndSamples) {
  // A selected optical reference is passed over but its markers are written; an unselected
  // marker is not; an occlusion of exactly 0.5 is visible.
  ZnxNode* inner = ZnxNode::Create(mManager, "inner");
  inner->SetNodeAttribute(ZnxOpticalReference::Create(mManager, ""));
  inner->SetSelected(true);
  mReference->AddChild(inner);
  AddMarker(mReference, "Bob:LFHD", {{1, 1, 1, 0.5}, {2, 2, 2, 0.6}, {3, 3, 3, 0}});
  AddMarker(inner, "x:y:RFHD", {{4, 4, 4, 1}, {5, 5, 5, 0}, {6, 6, 6, 0}});
  AddMarker(mReference, "unselected", {{7, 7, 7, 0}, {7, 7, 7, 0}, {7, 7, 7, 0}}, false);
  ExportRange(2, 1);
  const std::string path = mFolder.Sub("chosen.trc");
  ASSERT_TRUE(WriteWith<ZnxTrcFile>(path)) << mStatus;
  const std::string text = ReadText(path);
  // Depth first, each node before its children: the inner reference's marker comes first.
  EXPECT_NE(text.find("Frame#\tTime\tRFHD\t\t\tLFHD\t\t\t\n"), std::string::npos) << text;
  // Frame 1 is sampled at the start (frame 1 of the take), frame 2 one period later.
  EXPECT_NE(text.find("\n1\t0.033\t50.00000\t50.00000\t50.00000\t\t\t \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n2\t0.067\t60.00000\t60.00000\t60.00000\t30.00000\t30.00000\t30.00000 \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("30.00\t30.00\t2\t2\tmm\t30.00\t2\t2\t\n"), std::string::npos) << "start frame 2: " << text;

  // Gaps as valid data: every sample visible.
  mSettings->SetBoolProp(ZnxMotionOptions::kExportGapsAsValidData, true);
  ASSERT_TRUE(WriteWith<ZnxTrcFile>(path)) << mStatus;
  EXPECT_NE(ReadText(path).find("\n1\t0.033\t50.00000\t50.00000\t50.00000\t20.00000"), std::string::npos);
  // An occlusion of exactly 0.5 is visible, 1 hidden.
  mSettings->SetBoolProp(ZnxMotionOptions::kExportGapsAsValidData, false);
  ExportRange(1, 0);
  ASSERT_TRUE(WriteWith<ZnxTrcFile>(path)) << mStatus;
  EXPECT_NE(ReadText(path).find("\n1\t0.000\t\t\t\t10.00000\t10.00000\t10.00000 \n"), std::string::npos)
      << ReadText(path);
}

TEST_F(MarkerFilesTest, WriterWithNoFramesOrNoMarkers) {
  AddMarker(mReference, "A", {{1, 2, 3, 0}});
  ExportRange(0);
  const std::string path = mFolder.Sub("empty.mcd");
  ASSERT_TRUE(WriteWith<ZnxMarkerTextFile>(path)) << mStatus;
  EXPECT_EQ(ReadText(path), "frames = 0 markers = 1 Hz = 30\n");
  mReference->SetSelected(false);
  Node("A")->SetSelected(false);
  ExportRange(2);
  ASSERT_TRUE(WriteWith<ZnxMarkerTextFile>(path)) << mStatus;
  EXPECT_EQ(ReadText(path), "frames = 2 markers = 0 Hz = 30\n");
}

// A motion file whose frames cannot be written.
class FailingFile : public ZnxMarkerTextFile {
 public:
  bool WriteFrame(const ZnxVector4*, int32_t, ZnxTime, int32_t) override { return false; }
};

TEST_F(MarkerFilesTest, FailedWritesLeaveNoFileAndSayWhy) {
  AddMarker(mReference, "A", {{1, 2, 3, 0}, {1, 2, 3, 0}});
  ExportRange(2);
  const std::string path = mFolder.Sub("failed.mcd");
  EXPECT_FALSE(WriteWith<FailingFile>(path));
  EXPECT_FALSE(mStatus.empty());
  EXPECT_FALSE(ZnxFileUtils::Exist(path.c_str()));
  // An earlier file of that name stays as it was.
  Write("failed.mcd", "earlier");
  EXPECT_FALSE(WriteWith<FailingFile>(path));
  EXPECT_EQ(ReadText(path), "earlier");
  // No folder to write in.
  EXPECT_FALSE(WriteWith<ZnxMarkerTextFile>(mFolder.Sub("missing/out.mcd")));
  EXPECT_EQ(mStatus, "Cannot open file \"" + mFolder.Sub("missing/out.mcd") + "\" for writing");
  // The writer's own checks.
  TestMarkerWriter<ZnxMarkerTextFile> writer(mManager, &mWriterStatus);
  writer.SetIOSettings(mSettings);
  EXPECT_FALSE(writer.Write(mScene));
  EXPECT_STREQ(mWriterStatus.GetErrorString(), "File not opened");
  EXPECT_FALSE(writer.Write(nullptr));
  EXPECT_STREQ(mWriterStatus.GetErrorString(), "Invalid document handle");
  EXPECT_FALSE(writer.FileClose());
  ASSERT_TRUE(writer.FileCreate(path.c_str()));
  EXPECT_TRUE(writer.IsFileOpen());
  ZnxObject* notAScene = ZnxObject::Create(mManager, "thing");
  EXPECT_FALSE(writer.Write(reinterpret_cast<ZnxDocument*>(notAScene)));
  EXPECT_STREQ(mWriterStatus.GetErrorString(), "Document not supported");
  // Closed without a write, the file is not made.
  EXPECT_TRUE(writer.FileClose());
  EXPECT_EQ(ReadText(path), "earlier");
}

}  // namespace
