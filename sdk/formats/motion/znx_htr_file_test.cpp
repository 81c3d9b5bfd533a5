// HTR files: the header, hierarchy and base-position steps against hand-written files, the
// scene import with its base options, frame range, end nodes, filters, rest pose and rollback,
// the written form against a hand-written file, and the keyed rotations of every Euler order
// against scipy.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/formats/motion/znx_htr_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/formats/motion/znx_motion_test_math.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Each section's body is kept as its own string so that a case can replace just one of them. The
// header declares 2 segments and 3 frames at 30 per second, in millimetres, degrees and ZYX order.
struct HtrParts {
  std::string header = "FileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 2\nNumFrames 3\n"
                       "DataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                       "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n";
  std::string hierarchy = "Hips\tGLOBAL\nChest\tHips\n";
  // Each base line holds the name, the translation, the rotation angles and the bone length. Hips'
  // 100 mm reads as 10 cm, and Chest's length of 30 reads as 3 cm.
  std::string base = "Hips\t100\t0\t0\t0\t90\t0\t50\nChest\t0\t200\t0\t0\t0\t0\t30\n";
  // Each frame line holds the frame number, the translation, the rotation and the scale. For
  // example, Hips' frame 3 has ry 12, which is keyed as 12 degrees.
  std::string frames = "[Hips]\n1\t10\t20\t30\t5\t10\t15\t1\n2\t11\t21\t31\t6\t11\t16\t1\n3\t12\t22\t32\t7\t12\t17\t1\n"
                       "[Chest]\n1\t0\t0\t0\t1\t2\t3\t1\n2\t0\t0\t0\t2\t3\t4\t1\n3\t0\t0\t0\t3\t4\t5\t1\n";

  // No section header goes between the base positions and the frames, because each frame section
  // opens with its own "[name]" line.
  std::string Text() const {
    return "# an HTR file\n[Header]\n" + header + "[SegmentNames&Hierarchy]\n" + hierarchy + "[BasePosition]\n" +
           base + frames + "[EndOfFile]\n";
  }
};

class HtrTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // Errors and warnings are collected separately, so a case can check which kind of report a
    // message was.
    mFile.SetErrorCallback(&HtrTest::Note, &mErrors);
    mFile.SetWarningCallback(&HtrTest::Note, &mWarnings);
  }
  // The context is the vector registered with the callback, and each report text is copied into
  // it.
  static void Note(void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); }
  // The messages are cleared first, so each case sees only the reports of its own read. The same
  // mFile is reopened on a new file.htr each time.
  bool OpenText(const std::string& text) {
    mErrors.clear();
    mWarnings.clear();
    return mFile.Open(Write("file.htr", text).c_str(), "r");
  }
  // Imports with the options pass run first, then the options the test chooses.
  bool ImportWith(const std::string& name, const std::string& text, const std::function<void()>& choose = nullptr) {
    const std::string path = Write(name, text);
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    bool ok = importer->Initialize(path.c_str(), -1, mSettings);
    importer->GetTakeCount();
    // The choices run after Initialize and GetTakeCount. ReadOptions sets both HTR base options to
    // true, so a false chosen earlier would be overwritten.
    if (choose) choose();
    // Import is skipped when Initialize has already failed.
    ok = ok && importer->Import(mScene);
    // The status text is copied before the importer is destroyed.
    mStatus = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }
  // Returns the keys of the node's translation channel when rotation is false, or of its rotation
  // channel when it is true, in the given take.
  std::vector<float> Channel(const char* node, bool rotation, int32_t channel, const char* take = "take") const {
    return Keys(Curve(node, rotation, channel, take));
  }
  // A new scene lets each import start empty, so the failure cases can check that the root has no
  // children afterwards.
  void FreshScene() {
    mScene->Destroy();
    mScene = ZnxScene::Create(mManager, "scene");
  }

  // True turns reports on, so errors and warnings reach the callbacks set in SetUp.
  ZnxHtrFile mFile{true};
  std::vector<std::string> mErrors, mWarnings;
};

const char kErrorPrefix[] = "HTR read error (line ";

// Matches by suffix, so the "HTR read error (line N" prefix and its line number never affect the
// match.
bool HasMessage(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& m : messages) {
    if (m.size() >= text.size() && m.compare(m.size() - text.size(), text.size(), text) == 0) return true;
  }
  return false;
}

// ---- header and structure -------------------------------------------------------------------

TEST_F(HtrTest, HeaderKeywordsAndValues) {
  // When ok is false, the read stops with an error. When ok is true and a message is given, the
  // message is only a warning.
  const struct {
    std::string header;
    bool ok;
    const char* message;  // an error or warning the read reports
  } cases[] = {
      {"filetype HTR\ndatatype htrs\n", true, nullptr},
      {"FILETYPE htr\nDataType HTRS2\n", true, nullptr},
      {"FileType TRC\n", false, "Unknown file type"},
      {"DataType GTR\n", false, "Unknown data type"},
      {"CalibrationUnits dm\n", true, "Unknown calibration units"},
      {"RotationUnits Grads\n", false, "Unknown rotation units"},
      {"EulerRotationOrder ZZZ\n", false, "Unknown euler rotation order"},
      {"BoneLengthAxis W\n", false, "Unknown bone length axis"},
      {"GlobalAxisofGravity W\n", true, "Unknown axis of gravity"},
      {"FileVersion x\n", true, "Can't read version"},
      {"ScaleFactor 0\n", false, "Can't read scale factor"},
      {"NumFrames many\n", false, "Can't read frame count"},
  };
  for (const auto& c : cases) {
    // Each case ends its header with the hierarchy section's keyword.
    ASSERT_TRUE(OpenText("[Header]\n" + c.header + "[SegmentNames&Hierarchy]\n"));
    EXPECT_EQ(mFile.ReadHeaderOnly(), c.ok) << c.header;
    if (c.message) {
      EXPECT_TRUE(HasMessage(c.ok ? mWarnings : mErrors, c.message)) << c.header;
    }
  }
  // Two keywords on one line; units that read.
  ASSERT_TRUE(OpenText("[Header]\nNumSegments 4 NumFrames 7\nCalibrationUnits in\nRotationUnits Radians\n"
                       "EulerRotationOrder yxz\n[SegmentNames&Hierarchy]\n"));
  mFile.settings = mSettings;
  ASSERT_TRUE(mFile.ReadHeaderOnly());
  EXPECT_EQ(mFile.segmentCount, 4);
  EXPECT_EQ(mFile.frameCount, 7);
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, 0), 7);
  // Inches give 2.54 cm per file unit.
  EXPECT_EQ(mFile.calibrationFactor, 2.54);
  // Radians give 180/pi degrees per file unit.
  EXPECT_EQ(mFile.rotationFactor, 57.29577951308232);
  EXPECT_EQ(mFile.rotationOrder, 4) << "YXZ is the node order ZXY";
  // A calibration unit the file does not know leaves millimetres.
  ASSERT_TRUE(OpenText("[Header]\nCalibrationUnits dm\n[SegmentNames&Hierarchy]\n"));
  // A separate file object with reports off, whose header is ended by the base-position section
  // instead.
  ZnxHtrFile fresh(false);
  ASSERT_TRUE(fresh.Open(Write("dm.htr", "[Header]\nCalibrationUnits dm\n[BasePosition]\n").c_str(), "r"));
  ASSERT_TRUE(fresh.ReadHeaderOnly());
  // 0.1 is the millimetre factor, kept because "dm" is not a known unit.
  EXPECT_EQ(fresh.calibrationFactor, 0.1);
  // No header before another section; no section after the header.
  ASSERT_TRUE(OpenText("[SegmentNames&Hierarchy]\n[Header]\n"));
  EXPECT_FALSE(mFile.ReadHeaderOnly());
  ASSERT_TRUE(OpenText("[Header]\nNumFrames 1\n"));
  EXPECT_FALSE(mFile.ReadHeaderOnly());
  EXPECT_TRUE(HasMessage(mErrors, "Unexpected end of file"));
}

TEST_F(HtrTest, StructureSectionsAndTheirErrors) {
  HtrParts parts;
  ASSERT_TRUE(OpenText(parts.Text()));
  ASSERT_TRUE(mFile.ReadStructure());
  ASSERT_EQ(mFile.GetSegmentCount(), 2);
  EXPECT_STREQ(mFile.GetSegment(1)->parentName, "Hips");
  // Millimetres to centimetres; the rotation as the matrix of its angles.
  EXPECT_EQ(mFile.GetSegment(0)->baseTranslation[0], 10.0);
  EXPECT_EQ(mFile.GetSegment(1)->boneLength, 3.0);
  // The 90-degree y angle is recovered from the base rotation matrix.
  EXPECT_NEAR(mFile.GetSegment(0)->baseRotation.GetRotation()[1], 90.0, 1e-9);
  // The cursor is left on the first frame section's token, so the animation step can start from
  // it.
  EXPECT_STREQ(mFile.GetCursor(), "[Hips]") << "the first frame section is next";

  const struct {
    std::string text;
    const char* error;  // null: stops without a message
  } cases[] = {
      {[] { HtrParts p; p.hierarchy = "Hips\tGLOBAL\n"; return p.Text(); }(), "Bad segment count"},
      {[] { HtrParts p; p.base = "Chest\t0\t200\t0\t0\t0\t0\t30\nHips\t100\t0\t0\t0\t90\t0\t50\n"; return p.Text(); }(),
       nullptr},
      {"[Header]\nNumSegments 1\n[SegmentNames&Hierarchy]\nA GLOBAL\n[BasePosition]\nA 0 0 0 0 0 0 1\n[EndOfFile]\n",
       "Animation data not found"},
      {"[SegmentNames&Hierarchy]\nA GLOBAL\n", "Header not found"},
      {"[Header]\nNumSegments 1\n[BasePosition]\n", "Hierarchy not found"},
      {"[Header]\nNumSegments 1\n[SegmentNames&Hierarchy]\nA\n", "Unexpected end of file"},
      {"[Header]\nNumSegments 1\n[SegmentNames&Hierarchy]\nA GLOBAL\n[BasePosition]\nA 0 0\n",
       "Can't read segment base rotation"},
      {"[Header]\nNumSegments 1\n[SegmentNames&Hierarchy]\n" + std::string(300, 'n') + " GLOBAL\n",
       "Can't read parent name"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenText(c.text));
    EXPECT_FALSE(mFile.ReadStructure()) << c.text;
    if (c.error) {
      EXPECT_TRUE(HasMessage(mErrors, c.error)) << c.text;
      // Checks that the first error begins with the prefix: rfind at position 0 returns 0 only
      // when the string starts with it.
      EXPECT_EQ(mErrors.front().rfind(kErrorPrefix, 0), 0u) << mErrors.front();
    } else {
      EXPECT_TRUE(mErrors.empty()) << c.text;
    }
  }
  // A three-word hierarchy line: the second word is the parent, the third is passed over.
  HtrParts three;
  three.hierarchy = "Hips\tGLOBAL\nChest Hips extra\n";
  ASSERT_TRUE(OpenText(three.Text()));
  ASSERT_TRUE(mFile.ReadStructure());
  EXPECT_STREQ(mFile.GetSegment(1)->parentName, "Hips");
}

// ---- the scene ------------------------------------------------------------------------------

TEST_F(HtrTest, SkeletonWithBaseInOffsetAndPrerotation) {
  HtrParts parts;
  ASSERT_TRUE(ImportWith("take.htr", parts.Text())) << mStatus;
  // The reference node is made by default and placed under the scene root.
  ZnxNode* reference = Node("HTR:reference");
  ASSERT_NE(reference, nullptr);
  ZnxNode* hips = Node("Hips");
  ASSERT_NE(hips, nullptr);
  EXPECT_EQ(hips->GetParent(), reference);
  ASSERT_NE(hips->GetSkeleton(), nullptr);
  EXPECT_EQ(hips->GetSkeleton()->GetSkeletonType(), ZnxSkeleton::eLimbNode);
  EXPECT_EQ(Node("Chest")->GetParent(), hips);
  // With the default options, the base translation goes into the rotation offset (100 mm becomes
  // 10) and the base rotation goes into the pre-rotation.
  const ZnxVector4 offset = hips->GetRotationOffset(ZnxNode::eSourcePivot);
  EXPECT_EQ(offset[0], 10.0);
  EXPECT_NEAR(hips->GetPreRotation(ZnxNode::eSourcePivot)[1], 90.0, 1e-9);
  // Keys as read, in centimetres and degrees.
  EXPECT_EQ(Channel("Hips", false, 0), (std::vector<float>{1.0f, 1.1f, 1.2f}));
  const std::vector<float> ry = Channel("Hips", true, 1);
  ASSERT_EQ(ry.size(), 3u);
  EXPECT_NEAR(ry[2], 12.0, 1e-4);
  // Scaling is keyed 1; the leaf ends in a node on the bone-length axis.
  EXPECT_EQ(Channel("Chest", false, 0).size(), 0u) << "constant keys are reduced";
  // Scale z is keyed 1 on each of the three frames.
  EXPECT_EQ(Keys(hips->LclScaling.GetCurveNodeForStack(Stack("take"), false)->GetCurve(2)),
            (std::vector<float>{1, 1, 1}));
  // Chest is the only leaf, so only it gets an end node, placed on the Y bone-length axis.
  ZnxNode* end = Node("Chest_End");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->GetParent(), Node("Chest"));
  EXPECT_EQ(end->LclTranslation.Get<ZnxVector3>()[1], 1.0);
  EXPECT_EQ(Node("Hips_End"), nullptr);
  // The take and its rest pose.
  EXPECT_STREQ(mScene->ActiveAnimStackName.Get<ZnxString>().CStr(), "take");
  // Frames 1 to 3 become times 0 to 2 at 30 per second, so the take stops at frame 2.
  EXPECT_EQ(Stack("take")->GetLocalTimeSpan().GetStop().Get(), Frame(2, 30).Get());
  // The rest pose is named after the parent node. "HTR" alone finds nothing, because the whole
  // name must match.
  ZnxPose* pose = ZnxHtrFile::FindRestPose(mScene, "HTR:reference");
  ASSERT_NE(pose, nullptr);
  EXPECT_EQ(pose->GetCount(), 2);
  EXPECT_TRUE(pose->IsLocalMatrix(0));
  EXPECT_EQ(ZnxHtrFile::FindRestPose(mScene, "HTR"), nullptr);
}

TEST_F(HtrTest, BaseInTheLocalTransformFrameRangeAndStart) {
  HtrParts parts;
  // A second NumFrames replaces the 3, so all ten frame lines per section are allowed.
  parts.header += "NumFrames 10\n";
  parts.frames = "";
  for (const char* name : {"Hips", "Chest"}) {
    parts.frames += std::string("[") + name + "]\n";
    // Frame f puts f mm on tx, zeros on the rotation and 1 on the scale.
    for (int f = 1; f <= 10; ++f) parts.frames += std::to_string(f) + "\t" + std::to_string(f) + "\t0\t0\t0\t0\t0\t1\n";
  }
  // Chosen after the options pass: the base goes into the local transform, and 5 frames are
  // imported starting at frame 30.
  ASSERT_TRUE(ImportWith("range.htr", parts.Text(), [&] {
    mSettings->SetBoolProp(ZnxMotionOptions::kHtrBaseTInOffset, false);
    mSettings->SetBoolProp(ZnxMotionOptions::kHtrBaseRInPrerotation, false);
    mSettings->SetIntProp(kFrameCount, 5);
    mSettings->SetTimeProp(kStart, Frame(30, 30));
  })) << mStatus;
  ZnxNode* hips = Node("Hips");
  // The base translation of 100 mm now becomes LclTranslation x = 10 cm, and the offset stays 0.
  EXPECT_EQ(hips->LclTranslation.Get<ZnxVector3>()[0], 10.0);
  EXPECT_EQ(hips->GetRotationOffset(ZnxNode::eSourcePivot)[0], 0.0);
  // Keys are base + frame: 10 cm + f mm.
  EXPECT_EQ(Channel("Hips", false, 0, "range"), (std::vector<float>{10.1f, 10.2f, 10.3f, 10.4f, 10.5f}));
  // The base rotation (0, 90, 0) times the frame's none.
  EXPECT_NEAR(Channel("Hips", true, 1, "range").empty() ? hips->LclRotation.Get<ZnxVector3>()[1]
                                                        : Channel("Hips", true, 1, "range")[0],
              90.0, 1e-3);
  ZnxAnimCurve* x = Curve("Hips", false, 0, "range");
  EXPECT_EQ(x->KeyGetTime(0).Get(), Frame(30, 30).Get());
  EXPECT_EQ(x->KeyGetTime(1).Get(), Frame(31, 30).Get());
  // Five frames starting at frame 30 end at frame 34.
  EXPECT_EQ(Stack("range")->GetLocalTimeSpan().GetStop().Get(), Frame(34, 30).Get());
}

TEST_F(HtrTest, FailedImportsLeaveTheSceneAsItWas) {
  HtrParts twoRoots;
  // NOBODY is not a segment, so Chest becomes a second root.
  twoRoots.hierarchy = "Hips\tGLOBAL\nChest\tNOBODY\n";
  HtrParts loop;
  loop.hierarchy = "Hips\tChest\nChest\tHips\n";
  HtrParts duplicate;
  duplicate.hierarchy = "Hips\tGLOBAL\nHips\tHips\n";
  duplicate.base = "Hips\t100\t0\t0\t0\t90\t0\t50\nHips\t0\t200\t0\t0\t0\t0\t30\n";
  HtrParts shortSection;
  // Each section has only one frame line while NumFrames is 3.
  shortSection.frames = "[Hips]\n1\t10\t20\t30\t5\t10\t15\t1\n[Chest]\n1\t0\t0\t0\t1\t2\t3\t1\n";
  HtrParts badFrame;
  badFrame.frames.replace(badFrame.frames.find("2\t11"), 4, "2\tx1");
  HtrParts unknownSection;
  // A frame section for a segment that is not in the hierarchy.
  unknownSection.frames.replace(unknownSection.frames.find("[Chest]"), 7, "[Neck]");
  for (const HtrParts* parts : {&twoRoots, &loop, &duplicate, &shortSection, &badFrame, &unknownSection}) {
    FreshScene();
    // The manager's object count is taken before the import, so the rollback must destroy every
    // object it made, not just unlink it.
    const int32_t objects = mManager->GetObjectCount();
    EXPECT_FALSE(ImportWith("bad.htr", parts->Text())) << parts->Text();
    EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
    EXPECT_EQ(Root()->GetChildCount(), 0);
    EXPECT_EQ(mScene->GetSourceObjectCount<ZnxAnimStack>(), 0);
    EXPECT_EQ(mScene->GetPoseCount(), 0);
    EXPECT_EQ(mManager->GetObjectCount(), objects) << parts->Text();
  }
  // A child listed before its parent is linked all the same.
  HtrParts childFirst;
  // Chest names Hips as its parent before Hips is listed.
  childFirst.hierarchy = "Chest\tHips\nHips\tGLOBAL\n";
  childFirst.base = "Chest\t0\t200\t0\t0\t0\t0\t30\nHips\t100\t0\t0\t0\t90\t0\t50\n";
  FreshScene();
  ASSERT_TRUE(ImportWith("child.htr", childFirst.Text())) << mStatus;
  EXPECT_EQ(Node("Chest")->GetParent(), Node("Hips"));
  EXPECT_EQ(Node("Hips")->GetParent(), Node("HTR:reference"));
}

TEST_F(HtrTest, HugeFrameCountFailsWithoutAllocatingForIt) {
  HtrParts parts;
  // A frame count of 2,000,000,000 over three real frame lines. The import fails, and the largest
  // allocation stays under 1 << 20 bytes (1 MiB), so nothing is sized by the header count.
  parts.header += "NumFrames 2000000000\n";
  const std::string path = Write("huge.htr", parts.Text());
  LargestAllocationWatch watch;
  const bool ok = ImportFile(path);
  const size_t largest = watch.Stop();
  EXPECT_FALSE(ok);
  EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
  EXPECT_LT(largest, size_t(1) << 20);
}

// ---- writing --------------------------------------------------------------------------------

TEST_F(HtrTest, WrittenSectionsAreTheHandWrittenFileAndReadBack) {
  const std::string path = mFolder.Sub("written.htr");
  {
    ZnxHtrFile file(false);
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    // Only the counts and the rate are arguments. The other header lines are written as the fixed
    // values seen in the expected text.
    file.WriteHeader(2, 2, 30);
    file.WriteHierarchyBegin();
    file.WriteHierarchyLine("Hips", nullptr);
    file.WriteHierarchyLine("Chest", "Hips");
    file.WriteBasePositionBegin();
    // The 1/3 is printed to ten decimals, and the bone length of 1.0 is printed as "1".
    file.WriteBasePositionLine("Hips", ZnxVector4(100, 0.1, 1.0 / 3.0, 0), ZnxVector4(0, 90, 0, 0), 1.0);
    file.WriteBasePositionLine("Chest", ZnxVector4(0, 200, 0, 0), ZnxVector4(0, 0, 0, 0), 1.0);
    file.WriteSectionBegin("Hips");
    file.WriteFrameLine(1, ZnxVector4(10, 20, 30, 0), ZnxVector4(5, 10, 15, 0));
    file.WriteFrameLine(2, ZnxVector4(11, 21, 31, 0), ZnxVector4(6, 11, 16, 0));
    file.WriteSectionBegin("Chest");
    file.WriteFrameLine(1, ZnxVector4(0, 0, 0, 0), ZnxVector4(1, 2, 3, 0));
    file.WriteFrameLine(2, ZnxVector4(0, 0, 0, 0), ZnxVector4(-2.5, 3, 4, 0));
    file.WriteEndOfFile();
    ASSERT_TRUE(file.Close());
  }
  // FileType is written as "HTR", and each frame line ends with a scale of "1.0".
  EXPECT_EQ(mFolder.ReadFile(path),
            "[Header]\nFileType HTR\nDataType HTRS\nFileVersion 1\nNumSegments 2\nNumFrames 2\nDataFrameRate 30\n"
            "EulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\nGlobalAxisofGravity Y\n"
            "BoneLengthAxis Y\nScaleFactor 1.0\n"
            "[SegmentNames&Hierarchy]\nHips\tGLOBAL\nChest\tHips\n"
            "[BasePosition]\nHips\t100\t0.1\t0.3333333333\t0\t90\t0\t1\nChest\t0\t200\t0\t0\t0\t0\t1\n"
            "[Hips]\n1\t10\t20\t30\t5\t10\t15\t1.0\n2\t11\t21\t31\t6\t11\t16\t1.0\n"
            "[Chest]\n1\t0\t0\t0\t1\t2\t3\t1.0\n2\t0\t0\t0\t-2.5\t3\t4\t1.0\n"
            "[EndOfFile]\n");
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  // The written 0.3333333333 mm reads back as about 0.0333 cm in the offset.
  EXPECT_NEAR(Node("Hips")->GetRotationOffset(ZnxNode::eSourcePivot)[2], 0.03333333333, 1e-5);
  const std::vector<float> ty = Channel("Hips", false, 1, "written");
  ASSERT_EQ(ty.size(), 2u);
  // Frame 2's ty of 21 mm is keyed as 2.1 cm.
  EXPECT_NEAR(ty[1], 2.1, 1e-5);
  const std::vector<float> rx = Channel("Chest", true, 0, "written");
  ASSERT_EQ(rx.size(), 2u);
  // The negative angle keeps its sign through writing and reading.
  EXPECT_NEAR(rx[1], -2.5, 1e-4);
}

// ---- every Euler order against scipy --------------------------------------------------------

// The Euler triple a equals b but for whole turns, or equals b's other form.
bool SameEuler(const double a[3], const double b[3], double tolerance) {
  auto turns = [&](double x, double y) {
    // The difference is taken modulo 360, and the nearer way round is used. For example, 179.9
    // against -180 gives d = 359.9, which counts as 0.1.
    const double d = std::fmod(std::fabs(x - y), 360.0);
    return std::fmin(d, 360.0 - d) <= tolerance;
  };
  // The second form is (a + 180, 180 - b, c + 180), which is the same rotation.
  return (turns(a[0], b[0]) && turns(a[1], b[1]) && turns(a[2], b[2])) ||
         (turns(a[0], b[0] + 180) && turns(a[1], 180 - b[1]) && turns(a[2], b[2] + 180));
}

TEST_F(HtrTest, RotationsOfEveryOrderAreScipysInDegreesAndRadians) {
  if (!ZnxHasPythonModules("scipy.spatial.transform")) GTEST_SKIP() << "python3-scipy is not installed";
  // The rows include a middle angle of 85 degrees and values near ±180.
  const double rows[4][3] = {{10, 20, 30}, {100, -80, 170}, {-170, 85, -175}, {12.5, -33, 0.5}};
  int32_t checked = 0;
  for (const char* order : {"ZYX", "YXZ", "XZY", "ZXY", "YZX", "XYZ"}) {
    for (bool radians : {false, true}) {
      HtrParts parts;
      parts.header += std::string("EulerRotationOrder ") + order + "\nNumFrames 4\n" +
                      (radians ? "RotationUnits Radians\n" : "");
      parts.frames = "";
      for (const char* name : {"Hips", "Chest"}) {
        parts.frames += std::string("[") + name + "]\n";
        for (int f = 0; f < 4; ++f) {
          std::ostringstream line;
          // Seventeen digits let the radian values read back as the same doubles.
          line.precision(17);
          line << f + 1 << "\t" << f << "\t0\t0";
          for (int i = 0; i < 3; ++i) {
            // Chest uses half the angles, so the two segments differ.
            const double degrees = rows[f][i] * (name[0] == 'C' ? 0.5 : 1.0);
            // In radians, the same rotations are written after converting them.
            line << "\t" << (radians ? degrees * M_PI / 180.0 : degrees);
          }
          parts.frames += line.str() + "\t1\n";
        }
      }
      FreshScene();
      const std::string take = std::string("order_") + order + (radians ? "_rad" : "_deg");
      const std::string path = Write(take + ".htr", parts.Text());
      ASSERT_TRUE(ImportFile(path)) << mStatus;
      std::string out;
      // The script's output is parsed as, for each result, the frame, the segment, three Euler
      // angles and nine matrix entries.
      ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", std::string(VISTREL_TESTDATA_DIR) + "/htr_scipy_rotations.py", path},
                             out));
      std::istringstream in(out);
      std::string segment;
      int frame = 0;
      while (in >> frame >> segment) {
        double euler[3], key[3];
        TestRotation scipy;
        for (double& e : euler) in >> e;
        for (int i = 0; i < 9; ++i) in >> scipy.m[i / 3][i % 3];
        for (int c = 0; c < 3; ++c) {
          ZnxAnimCurve* curve = Curve(segment.c_str(), true, c, take.c_str());
          ASSERT_NE(curve, nullptr) << segment;
          // The script's frame is used as the key index. For a curve reduced to no keys, it is
          // used instead as the time at 30 per second.
          key[c] = curve->KeyGetCount() > 0 ? curve->KeyGetValue(frame) : curve->Evaluate(Frame(frame, 30));
        }
        EXPECT_TRUE(SameEuler(key, euler, 1e-4)) << take << " " << segment << " frame " << frame << ": " << key[0]
                                                 << " " << key[1] << " " << key[2] << " vs " << euler[0] << " "
                                                 << euler[1] << " " << euler[2];
        // The keys are also compared as a matrix built from the XYZ Euler angles against scipy's
        // matrix, with the largest entry difference kept under 2e-6.
        EXPECT_LT(TestRotation::EulerXYZ(key[0], key[1], key[2]).MaxDifference(scipy), 2e-6) << take << " " << frame;
        ++checked;
      }
    }
  }
  // 6 orders × 2 units × 2 segments × 4 frames = 96 checks.
  EXPECT_EQ(checked, 6 * 2 * 2 * 4);
}

}  // namespace
