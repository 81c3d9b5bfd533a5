// The AMC reader: header lines, frames and their keys, the skeleton it lands on, the take, and
// damaged files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/formats/motion/znx_acclaim_test_text.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/formats/motion/znx_motion_test_math.h"

namespace {


// A frame of the test skeleton.
std::string AmcFrame(int number, const std::string& root, const std::string& upper, const std::string& lower,
                  const std::string& finger = "0") {
  // Builds one frame of the test skeleton: the frame-number line, then one line per bone (root,
  // upper, lower, finger), each made of the bone's name and its values; finger defaults to "0", so
  // its channel stays constant unless a test sets it.
  return std::to_string(number) + "\nroot " + root + "\nupper " + upper + "\nlower " + lower + "\nfinger " + finger + "\n";
}

// Each motion below starts with this header; it gives no rate, range or format line, so those come
// from the frames and the defaults.
const std::string kHeader = "# a motion\n:FULLY-SPECIFIED\n:DEGREES\n";

class AmcReaderTest : public MotionTest {
 protected:
  // The arm skeleton is imported first with the same settings, because the AMC reader only
  // animates a skeleton that an ASF read left in those settings.
  void SetUp() override {
    MotionTest::SetUp();
    ASSERT_TRUE(Import("arm.asf", AcclaimTestText::Skeleton())) << mStatus;
  }
};

TEST_F(AmcReaderTest, FramesBecomeKeysOnTheSkeletonOfTheSameSettings) {
  // Three frames in which the root's x translation goes 1, 1.5, 2, upper and lower change by one
  // degree per frame, and finger stays at 5.
  const std::string frames = AmcFrame(1, "1 2 3 10 20 30", "15 -25 40", "30", "5") +
                             AmcFrame(2, "1.5 2 3 11 21 31", "16 -24 41", "31", "5") +
                             AmcFrame(3, "2 2 3 12 22 32", "17 -23 42", "32", "5");
  // The ":SAMPLES-PER-SECOND 120" line becomes the frame rate of the settings.
  ASSERT_TRUE(Import("walk.amc", kHeader + ":SAMPLES-PER-SECOND 120\n" + frames)) << mStatus;
  EXPECT_EQ(mSettings->GetDoubleProp(kFrameRate, 0), 120.0);
  ZnxAnimStack* take = Stack("walk");
  ASSERT_NE(take, nullptr);
  // Frames 1..3 are keyed 0, 1 and 2 periods after the start, so the take stops two periods of
  // 1/120 s on.
  EXPECT_EQ(take->GetLocalTimeSpan().GetStop().Get(), Frame(2, 120).Get());
  EXPECT_STREQ(mScene->ActiveAnimStackName.Get<ZnxString>().CStr(), "walk");

  // Keys at the start and one and two periods on; the root's translation as read, the angles
  // as the DOFs gave them.
  ZnxAnimCurve* tx = Curve("root", false, 0, "walk");
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(Keys(tx), (std::vector<float>{1, 1.5f, 2}));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(tx->KeyGetTime(k).Get(), Frame(k, 120).Get());
  EXPECT_EQ(Keys(Curve("upper", true, 1, "walk")), (std::vector<float>{-25, -24, -23}));
  EXPECT_EQ(Keys(Curve("lower", true, 2, "walk")), (std::vector<float>{30, 31, 32}));
  EXPECT_TRUE(Keys(Curve("lower", true, 0, "walk")).empty()) << "a bone has all three curves of a kind";
  // A constant channel loses its keys and keeps its value.
  EXPECT_TRUE(Keys(Curve("finger", true, 0, "walk")).empty());
  EXPECT_EQ(Node("finger")->LclRotation.Get<ZnxVector3>()[0], 5.0);
  EXPECT_EQ(Node("upper"), Root()->FindChild("upper", true)) << "the ASF's nodes took the motion: no second copy";
  EXPECT_EQ(Root()->GetChildCount(), 1);

  // The world pose against the model: each bone turns by axis * motion * axis^-1 in its
  // parent's frame, and its children start at its end.
  const double root[6] = {2, 2, 3, 12, 22, 32}, upper[3] = {17, -23, 42}, lower = 32;
  const TestRotation axisUpper = TestRotation::About(2, 90);
  const TestRotation axisUpperInverse = TestRotation::About(2, -90);
  const TestRotation rootTurn = TestRotation::EulerXYZ(root[3], root[4], root[5]);
  const TestRotation upperTurn =
      rootTurn * axisUpper * TestRotation::EulerXYZ(upper[0], upper[1], upper[2]) * axisUpperInverse;
  const TestRotation lowerTurn = upperTurn * TestRotation::About(2, lower);
  // These are the vectors by which upper and lower reach their children in the expected positions.
  const double upperBone[3] = {10, 0, 0}, lowerBone[3] = {0, 5, 0};
  double a[3], b[3];
  upperTurn.Apply(upperBone, a);
  lowerTurn.Apply(lowerBone, b);
  const ZnxVector4 lowerStart = WorldPosition("lower", "walk", 2, 120);
  const ZnxVector4 handStart = WorldPosition("hand", "walk", 2, 120);
  // At the third frame, lower starts where upper ends (the root position plus upper's turned
  // vector), and hand starts where lower ends (that point plus lower's turned vector).
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lowerStart[i], root[i] + a[i], 1e-4) << i;
    EXPECT_NEAR(handStart[i], root[i] + a[i] + b[i], 1e-4) << i;
  }
}

TEST_F(AmcReaderTest, HeaderLinesSetRateRangeAndStart) {
  std::string frames;
  // Makes 250 frames whose root z rotation equals the frame number, so a key count tells how many
  // frames were read.
  for (int f = 1; f <= 250; ++f) frames += AmcFrame(f, "0 0 0 0 0 " + std::to_string(f), "0 0 0", "0");
  // A "1-100" range makes the frame count 100, and the read stops after 100 frames even though 250
  // follow.
  ASSERT_TRUE(Import("range.amc", kHeader + ":FRAME-RANGE 1-100\n" + frames)) << mStatus;
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, 0), 100);
  EXPECT_EQ(Curve("root", true, 2, "range")->KeyGetCount(), 100) << "the count ends the read";

  // With a "10-5" range the count falls back to all 250 frames in the file.
  ASSERT_TRUE(Import("backwards.amc", kHeader + ":FRAME-RANGE 10-5\n" + frames)) << mStatus;
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, 0), 250) << "a range that runs backwards is ignored";

  // Frames are keyed by their numbers, whatever their order; the first number sets the start.
  const std::string shuffled = AmcFrame(5, "0 0 0 0 0 5", "0 0 0", "0") + AmcFrame(3, "0 0 0 0 0 3", "0 0 0", "0") +
                               AmcFrame(4, "0 0 0 0 0 4", "0 0 0", "0") + AmcFrame(4, "0 0 0 0 0 44", "0 0 0", "0");
  // The file lists frame 5 before frames 3 and 4, and it holds frame 4 twice; the keys come out in
  // frame-number order 3, 4, 5, with the second frame 4 (value 44) in place of the first.
  ASSERT_TRUE(Import("shuffled.amc", kHeader + ":FRAME-RANGE 3-6\n" + shuffled)) << mStatus;
  EXPECT_EQ(mSettings->GetTimeProp(kStart, ZnxTime()).Get(), Frame(3, 30).Get());
  ZnxAnimCurve* rz = Curve("root", true, 2, "shuffled");
  EXPECT_EQ(Keys(rz), (std::vector<float>{3, 44, 5})) << "of two frames with one number the later wins";
  EXPECT_EQ(rz->KeyGetTime(0).Get(), Frame(5, 30).Get());
}

TEST_F(AmcReaderTest, BoneLinesTakeWhatTheyHold) {
  // Frame 1 gives root only three values, gives upper more values than it has DOFs, and gives
  // lower two lines; frame 2 gives upper a single value.
  const std::string frames =
      "1\nroot 1 2 3\nupper 1 2 3 4 5 6 7 8\nlower 7\nlower 9\n2\nroot 2 2 3\nupper 2\nlower 8\n";
  ASSERT_TRUE(Import("lines.amc", kHeader + frames)) << mStatus;
  // The root's rotation values are missing in both frames, so they read as 0 twice; a constant
  // channel keeps no keys.
  EXPECT_EQ(Keys(Curve("root", true, 0, "lines")).size(), 0u) << "missing values are 0";
  EXPECT_EQ(Keys(Curve("upper", true, 0, "lines")), (std::vector<float>{1, 2}));
  // In frame 2 upper's line stops after one value, so its third DOF reads as 0.
  EXPECT_EQ(Keys(Curve("upper", true, 2, "lines")), (std::vector<float>{3, 0}));
  EXPECT_EQ(Keys(Curve("lower", true, 2, "lines")), (std::vector<float>{9, 8})) << "the later line of a bone wins";
}

using AmcUnitsTest = MotionTest;

TEST_F(AmcUnitsTest, RadiansComeOutInDegrees) {
  // The skeleton declares "angle rad", so the AMC angles are read as radians.
  ASSERT_TRUE(Import("rad.asf", AcclaimTestText::Skeleton("  length 2.54\n  angle rad\n", "rad"))) << mStatus;
  const std::string frames = AmcFrame(1, "0 0 0 0 0 0", "0 0 0", "0.5") + AmcFrame(2, "0 0 0 0 0 0", "0 0 0", "1");
  ASSERT_TRUE(Import("rad.amc", kHeader + frames)) << mStatus;
  const std::vector<float> keys = Keys(Curve("lower", true, 2, "rad"));
  ASSERT_EQ(keys.size(), 2u);
  // 0.5 rad is about 28.65 degrees, and 1 rad is about 57.30 degrees.
  EXPECT_FLOAT_EQ(keys[0], float(0.5 * 180.0 / M_PI));
  EXPECT_FLOAT_EQ(keys[1], float(180.0 / M_PI));
}

TEST_F(AmcReaderTest, TakesAreNamedAfterTheFileAndNumberedWhenTaken) {
  const std::string frames = AmcFrame(1, "0 0 0 0 0 0", "0 0 0", "1") + AmcFrame(2, "0 0 0 0 0 0", "0 0 0", "2");
  // Because takes named "walk" and "walk 1" already exist, the import has to choose "walk 2".
  ASSERT_TRUE(mScene->CreateAnimStack("walk"));
  ASSERT_TRUE(mScene->CreateAnimStack("walk 1"));
  ASSERT_TRUE(Import("walk.amc", kHeader + frames)) << mStatus;
  ASSERT_NE(Stack("walk 2"), nullptr);
  EXPECT_EQ(Keys(Curve("lower", true, 2, "walk 2")).size(), 2u);
  // The skeleton stays for the next motion file of the pair.
  ASSERT_TRUE(Import("walk.amc", kHeader + frames)) << mStatus;
  EXPECT_NE(Stack("walk 3"), nullptr);
}

TEST_F(AmcReaderTest, ASingleFrameGivesNoCurves) {
  // With a single frame every value is constant, so no curve is left on any bone.
  ASSERT_TRUE(Import("one.amc", kHeader + AmcFrame(1, "1 2 3 4 5 6", "1 2 3", "4"))) << mStatus;
  EXPECT_EQ(Curve("root", true, 0, "one"), nullptr);
  EXPECT_EQ(Curve("lower", true, 2, "one"), nullptr);
}

TEST_F(AmcReaderTest, AFrameLimitEndsTheRead) {
  std::string frames;
  for (int f = 1; f <= 12; ++f) frames += AmcFrame(f, "0 0 0 0 0 " + std::to_string(f), "0 0 0", "0");
  const std::string path = Write("limit.amc", kHeader + frames);
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
  // Asking for the take count reads the options, which fills the frame count from the file; the
  // test then lowers the count to 10 before the actual import.
  importer->GetTakeCount();
  mSettings->SetIntProp(kFrameCount, 10);
  ASSERT_TRUE(importer->Import(mScene));
  importer->Destroy();
  EXPECT_EQ(Curve("root", true, 2, "limit")->KeyGetCount(), 10);
}

TEST_F(AmcReaderTest, UnusableFilesFail) {
  const std::string two = AmcFrame(1, "0 0 0 0 0 0", "0 0 0", "0") + AmcFrame(2, "0 0 0 0 0 0", "0 0 0", "0");
  // These cases stop the import. A ":FORMAT FIRSTFRAME-INDEXED" line (in either case), a hugely
  // negative frame number, or text with no frames fail while the options are read ("File is
  // corrupted"). An unknown bone, a repeated root line, or a frame number whose key time is out of
  // range fail while the frames are keyed ("(or invalid)").
  const struct {
    std::string text;
    int32_t code;
    const char* status;
  } cases[] = {
      {":FORMAT FIRSTFRAME-INDEXED\n" + two, 7, "File is corrupted"},
      {":format firstframe-indexed\n" + two, 7, "File is corrupted"},
      {kHeader + two + "3\nelbow 1\n", 7, "File is corrupted (or invalid)"},
      {kHeader + two + "3\nroot 1\nroot 2\n", 7, "File is corrupted (or invalid)"},
      {kHeader + "1e300\nroot 1\n", 7, "File is corrupted (or invalid)"},
      {kHeader + "-9000000000000000000\nroot 1\n", 7, "File is corrupted"},
      {"walk\n", 7, "File is corrupted"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Import("bad.amc", c.text)) << c.text;
    EXPECT_EQ(mStatusCode, c.code) << c.text;
    EXPECT_EQ(mStatus, c.status) << c.text;
  }
  // A bone name that starts with a digit reads as the next frame.
  EXPECT_TRUE(Import("digit.amc", kHeader + two + "3\n9lives 1\n")) << mStatus;
}

// This test uses a fresh manager and settings that no ASF read has touched, so there is no
// skeleton; the status code is 1 and the error string is not empty.
TEST(AmcWithoutSkeleton, FailsWithAMessage) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxTestFolder folder;
  const std::string path = folder.WriteFile("walk.amc", kHeader + AmcFrame(1, "0 0 0 0 0 0", "0 0 0", "0"));
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  ASSERT_TRUE(importer->Initialize(path.c_str()));
  EXPECT_FALSE(importer->Import(scene));
  EXPECT_EQ(importer->GetStatus().GetCode(), 1);
  EXPECT_NE(std::string(importer->GetStatus().GetErrorString()), "");
  importer->Destroy();
  manager->Destroy();
}

}  // namespace
