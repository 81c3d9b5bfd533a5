// The BVH reader: hierarchy and motion header, channels and their order, keys, limits, the take,
// and hostile files.

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/motion/znx_bvh_file.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/formats/motion/znx_motion_test_math.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_skeleton.h"

namespace {


// A BVH file from a hierarchy body (after "HIERARCHY"), a frame time and frame lines.
std::string Bvh(const std::string& hierarchy, const std::vector<std::string>& frames,
                const std::string& frameTime = "0.0333333", int frameCount = -1) {
  std::ostringstream text;
  // A negative frameCount, the default, writes the number of lines given; the tests pass other
  // counts, as -5 or 2000000000 below, to make the header disagree with the lines.
  text << "HIERARCHY\n" << hierarchy << "MOTION\nFrames: " << (frameCount < 0 ? int(frames.size()) : frameCount)
       << "\nFrame Time: " << frameTime << "\n";
  // Each frame is its own line, so an empty string still yields an empty line after the header.
  for (const std::string& line : frames) text << line << "\n";
  return text.str();
}

// The acceptance skeleton: a root with six channels (rotations Z X Y), a child with Y X Z and
// an end site.
const char* kThreeJoints =
    "ROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT Chest\n  {\n    OFFSET 1 10 -2\n    CHANNELS 3 Yrotation Xrotation Zrotation\n"
    "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n";
// Nine values a frame: the first six are Hips' channels in its CHANNELS order, the last three are
// Chest's; the end site has none.
const std::vector<std::string> kThreeJointFrames = {
    "1 2 3 10 20 30 5 -40 60", "1.5 2 3 100 -80 170 -90 45 10",
    "2 2.5 3 -170 85 -175 179 -1 89", "3 2 3.25 12.5 -33 0.5 0 0 0"};

class BvhReaderTest : public MotionTest {
 protected:
  double Rate() const { return mSettings->GetDoubleProp(kFrameRate, 0); }
};

TEST_F(BvhReaderTest, AcceptanceFileKeysAndWorldPositionsFollowTheChannelOrder) {
  // 0.0083333 s is 1/120 s written short, yet the rate must come out as exactly 120, which the key
  // times below rely on.
  ASSERT_TRUE(Import("walk.bvh", Bvh(kThreeJoints, kThreeJointFrames, "0.0083333"))) << mStatus;
  EXPECT_EQ(Rate(), 120.0);
  // The reference node exists because its option is on by default, and the root hangs under it.
  ASSERT_NE(Node("BVH:reference"), nullptr);
  EXPECT_EQ(Node("Hips")->GetParent(), Node("BVH:reference"));
  EXPECT_EQ(Node("Chest")->GetParent(), Node("Hips"));
  // An end site becomes a node named after its parent with _End appended.
  ASSERT_NE(Node("Chest_End"), nullptr);
  EXPECT_EQ(Node("Chest_End")->GetSkeleton()->GetSkeletonType(), ZnxSkeleton::eLimbNode);

  // Each frame's rotation is the product of the channels in CHANNELS order; its keys hold the
  // Euler XYZ form of it closest to the previous frame's.
  const double values[4][9] = {{1, 2, 3, 10, 20, 30, 5, -40, 60},
                               {1.5, 2, 3, 100, -80, 170, -90, 45, 10},
                               {2, 2.5, 3, -170, 85, -175, 179, -1, 89},
                               {3, 2, 3.25, 12.5, -33, 0.5, 0, 0, 0}};
  for (int joint = 0; joint < 2; ++joint) {
    const char* name = joint == 0 ? "Hips" : "Chest";
    // With true the helper returns the rotation curves, 0 to 2 for X to Z; the calls with false
    // further down get the translation curves.
    ZnxAnimCurve* x = Curve(name, true, 0, "walk");
    ZnxAnimCurve* y = Curve(name, true, 1, "walk");
    ZnxAnimCurve* z = Curve(name, true, 2, "walk");
    ASSERT_TRUE(x && y && z);
    ASSERT_EQ(x->KeyGetCount(), 4);
    ASSERT_EQ(y->KeyGetCount(), 4);
    ASSERT_EQ(z->KeyGetCount(), 4);
    for (int f = 0; f < 4; ++f) {
      // Hips' rotations sit at indices 3 to 5 after its three positions, and Chest's at 6 to 8.
      const double* v = values[f] + (joint == 0 ? 3 : 6);
      // Hips lists Z X Y, so its expected rotation is the product in that order; Chest lists Y X
      // Z.
      const TestRotation expected = joint == 0
          ? TestRotation::About(2, v[0]) * TestRotation::About(0, v[1]) * TestRotation::About(1, v[2])
          : TestRotation::About(1, v[0]) * TestRotation::About(0, v[1]) * TestRotation::About(2, v[2]);
      // Keys are compared as a rotation, not angle by angle, because the closest-Euler choice may
      // key a triple unlike the file's, as for frame 2 whose angles lie near the half turn.
      const TestRotation keyed = TestRotation::EulerXYZ(x->KeyGetValue(f), y->KeyGetValue(f), z->KeyGetValue(f));
      // The 2e-6 bound leaves room for keys stored as float.
      EXPECT_LT(keyed.MaxDifference(expected), 2e-6) << name << " frame " << f;
      EXPECT_EQ(x->KeyGetTime(f).Get(), Frame(f, 120).Get());
      if (f > 0) {
        // Closest Euler: no jump of half a turn or more between neighbouring keys.
        for (ZnxAnimCurve* c : {x, y, z}) EXPECT_LT(std::fabs(c->KeyGetValue(f) - c->KeyGetValue(f - 1)), 180.0);
      }
    }
  }
  // Root translation keys are the position channels; the child keeps its offset unkeyed.
  EXPECT_EQ(Keys(Curve("Hips", false, 0, "walk")), (std::vector<float>{1, 1.5f, 2, 3}));
  // Chest has three channels, so its translation curves get no keys and it sits at its OFFSET.
  EXPECT_EQ(Keys(Curve("Chest", false, 1, "walk")).size(), 0u);

  // World positions from the model's forward kinematics.
  for (int f = 0; f < 4; ++f) {
    const double* v = values[f];
    const TestRotation hips = TestRotation::About(2, v[3]) * TestRotation::About(0, v[4]) * TestRotation::About(1, v[5]);
    const TestRotation chest = TestRotation::About(1, v[6]) * TestRotation::About(0, v[7]) * TestRotation::About(2, v[8]);
    // Chest's world position is the Hips position plus the Hips rotation applied to Chest's
    // offset; with every rotation zero, frame 0 would give (1+1, 2+10, 3-2) = (2, 12, 1).
    const double chestOffset[3] = {1, 10, -2}, endOffset[3] = {0, 5, 0};
    double chestWorld[3], endLocal[3], endWorld[3];
    hips.Apply(chestOffset, chestWorld);
    (hips * chest).Apply(endOffset, endLocal);
    for (int i = 0; i < 3; ++i) {
      chestWorld[i] += v[i];
      endWorld[i] = chestWorld[i] + endLocal[i];
    }
    // WorldPosition evaluates the node at frame f of a 120 fps timeline.
    const ZnxVector4 chestPosition = WorldPosition("Chest", "walk", f, 120);
    const ZnxVector4 endPosition = WorldPosition("Chest_End", "walk", f, 120);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(chestPosition[i], chestWorld[i], 1e-3) << "frame " << f << " axis " << i;
      EXPECT_NEAR(endPosition[i], endWorld[i], 1e-3) << "frame " << f << " axis " << i;
    }
  }
}

TEST_F(BvhReaderTest, MotionHeaderGivesRateAndFrameCount) {
  // A frame time of 1/120 s written short still gives 120 frames per second.
  ASSERT_TRUE(Import("a.bvh", Bvh(kThreeJoints, kThreeJointFrames, "0.0083333"))) << mStatus;
  EXPECT_EQ(Rate(), 120.0);
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, -1), 4);
  ASSERT_TRUE(Import("b.bvh", Bvh(kThreeJoints, kThreeJointFrames, "0.04"))) << mStatus;
  EXPECT_EQ(Rate(), 25.0);
  // Four frames at 25 fps: the take stops at frame 3, 0.12 s, the time of the last key.
  EXPECT_EQ(Stack("b")->GetLocalTimeSpan().GetStop().Get(), Frame(3, 25).Get());

  // A negative count reads as no frames: the take is one instant and no curve has keys.
  ASSERT_TRUE(Import("c.bvh", Bvh(kThreeJoints, {}, "0.04", -5))) << mStatus;
  // The options end with 0, not the header's -5.
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, -1), 0);
  EXPECT_EQ(Stack("c")->GetLocalTimeSpan().GetStart().Get(), Stack("c")->GetLocalTimeSpan().GetStop().Get());
  EXPECT_TRUE(Keys(Curve("Chest", true, 0, "c")).empty());

  // A frame time of 0 leaves the rate as the options had it.
  ASSERT_TRUE(Import("d.bvh", Bvh(kThreeJoints, kThreeJointFrames, "0"))) << mStatus;
  EXPECT_EQ(Rate(), ZnxTime::GetFrameRate(ZnxTime::GetGlobalTimeMode()));
  // The take is named after the file without its extension and is made the active stack.
  EXPECT_EQ(std::string(mScene->ActiveAnimStackName.Get<ZnxString>().CStr()), "d");
}

TEST_F(BvhReaderTest, DamagedFilesAreRefused) {
  // The deep file nests kMaxDepth + 1 joints under the root and closes all kMaxDepth + 2 braces,
  // so depth is the only thing wrong with it.
  std::string deep = "ROOT r\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
  for (int i = 0; i < ZnxBvhFile::kMaxDepth + 1; ++i) deep += "JOINT j" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
  for (int i = 0; i < ZnxBvhFile::kMaxDepth + 2; ++i) deep += "}\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a short frame line", Bvh(kThreeJoints, {"1 2 3 10 20 30 5 -40"})},
      {"seven channels", Bvh("ROOT a\n{\nOFFSET 0 0 0\nCHANNELS 7 Xposition Yposition Zposition Xrotation "
                             "Yrotation Zrotation Xrotation\n}\n", {"0 0 0 0 0 0 0"})},
      {"a negative channel count", Bvh("ROOT a\n{\nOFFSET 0 0 0\nCHANNELS -1\n}\n", {""})},
      {"an unknown channel", Bvh("ROOT a\n{\nOFFSET 0 0 0\nCHANNELS 1 Wrotation\n}\n", {"0"})},
      {"an end site without its brace", Bvh("ROOT a\n{\nOFFSET 0 0 0\nCHANNELS 0\nEnd Site\nOFFSET 0 1 0\n}\n}\n", {""})},
      {"an offset of two numbers", Bvh("ROOT a\n{\nOFFSET 0 0\nCHANNELS 0\n}\n", {""})},
      {"a root without a name", Bvh("ROOT\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n", {""})},
      {"no motion section", "HIERARCHY\nROOT a\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n"},
      {"joints nested too deep", Bvh(deep, {""})},
      {"a repeated joint name", Bvh("ROOT a\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT a\n{\nOFFSET 0 1 0\nCHANNELS 0\n}\n}\n", {""})},
  };
  // Every case must be refused with one and the same message and code, whatever is wrong with it,
  // since the reader reports all its failures alike.
  for (const auto& c : cases) {
    EXPECT_FALSE(Import("bad.bvh", c.text)) << c.what;
    EXPECT_EQ(mStatus, "File is corrupted (or invalid)") << c.what;
    // The reader fails with ZnxStatus::UnknownError, which the fixture sees as code 1.
    EXPECT_EQ(mStatusCode, 1) << c.what;
  }
}

TEST_F(BvhReaderTest, ChannelKindsAndNames) {
  // Letter case does not matter; position-only channels key nothing; an end site takes its
  // parent's name.
  const char* hierarchy =
      "root Hips\n{\noffset 0 0 0\nchannels 3 xposition YPOSITION Zposition\n"
      "joint LeftHand\n{\nOFFSET 2 0 0\nCHANNELS 3 zrotation Xrotation yrotation\n"
      "End Site\n{\nOFFSET 3 0 0\n}\n}\n}\n";
  // Each frame line holds Hips' three positions, then LeftHand's Z, X and Y rotations: 0, 0 and
  // 90.
  ASSERT_TRUE(Import("hand.bvh", Bvh(hierarchy, {"1 2 3 0 0 90", "4 5 6 0 0 90"}))) << mStatus;
  // Hips has no rotation channels, so its rotation is the same every frame, and the end site is
  // never keyed.
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(Keys(Curve("Hips", false, c, "hand")).empty()) << "only six-channel joints get translation keys";
    EXPECT_TRUE(Keys(Curve("Hips", true, c, "hand")).empty()) << "a constant rotation is reduced away";
    EXPECT_TRUE(Keys(Curve("LeftHand_End", true, c, "hand")).empty());
  }
  ASSERT_NE(Node("LeftHand_End"), nullptr);
  EXPECT_EQ(Node("LeftHand_End")->GetParent(), Node("LeftHand"));
  EXPECT_NE(Node("LeftHand_End")->GetSkeleton(), nullptr);
  // The constant rotation stays as the channel's value: 90 about Y.
  const ZnxVector4 end = WorldPosition("LeftHand_End", "hand", 1, 30);
  // The root's translation stays zero because only six-channel joints key it; LeftHand sits at (2,
  // 0, 0) and turns its end offset (3, 0, 0) by 90 about Y onto (0, 0, -3), so the end lands at
  // (2, 0, -3).
  EXPECT_NEAR(end[0], 2.0, 1e-4);
  EXPECT_NEAR(end[2], -3.0, 1e-4);
}

TEST_F(BvhReaderTest, SecondHierarchyReplacesTheFirstAndTheReferenceNodeIsAnOption) {
  // The first HIERARCHY, holding only Old, is followed by a complete file whose joints replace it.
  const std::string text = std::string("HIERARCHY\nROOT Old\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n") +
                           Bvh(kThreeJoints, kThreeJointFrames);
  // The caller turns the reference node off before the import, and the options pass must keep that
  // setting.
  ASSERT_TRUE(mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", false));
  ASSERT_TRUE(Import("two.bvh", text)) << mStatus;
  EXPECT_EQ(Node("Old"), nullptr);
  EXPECT_EQ(Node("BVH:reference"), nullptr);
  EXPECT_EQ(Node("Hips")->GetParent(), Root()) << "the option of the caller stands";
}

TEST_F(BvhReaderTest, LimitsFollowTheBones) {
  ASSERT_TRUE(Import("walk.bvh", Bvh(kThreeJoints, kThreeJointFrames))) << mStatus;
  ZnxNode* chest = Node("Chest");
  // Chest's translation limits are pinned at its OFFSET: the minimum and the maximum are both (1,
  // 10, -2).
  EXPECT_TRUE(chest->GetTranslationLimits().GetActive());
  EXPECT_EQ(chest->GetTranslationLimits().GetMin(), ZnxVector3(1, 10, -2));
  EXPECT_EQ(chest->GetTranslationLimits().GetMax(), ZnxVector3(1, 10, -2));
  EXPECT_TRUE(chest->GetRotationLimits().GetActive());
  // The bone runs along +Y: the turn of +X onto it is 90 degrees about Z.
  const ZnxVector4 pre = chest->GetPreRotation(0);
  // Chest's one child is its end site at (0, 5, 0): length 5, direction (0, 1, 0), quaternion (0,
  // 0, 1, 1) before normalising, which is a quarter turn about Z.
  EXPECT_NEAR(pre[0], 0.0, 1e-9);
  EXPECT_NEAR(pre[1], 0.0, 1e-9);
  EXPECT_NEAR(pre[2], 90.0, 1e-9);
  EXPECT_NEAR(chest->GetPostRotation(0)[2], 90.0, 1e-9);
  int32_t order = -1;
  chest->GetRotationOrder(0, order);
  EXPECT_EQ(order, 6);
  EXPECT_EQ(chest->GetRotationLimits().GetMin(), ZnxVector3(-180, -150, -150));
  EXPECT_EQ(chest->GetRotationLimits().GetMax(), ZnxVector3(150, 150, 150)) << "no axis pinned";
  EXPECT_TRUE(Node("Chest_End")->GetRotationLimits().GetActive());
  // Limits are set only for joints with a parent.
  EXPECT_FALSE(Node("Hips")->GetTranslationLimits().GetActive()) << "the root has none";
}

TEST_F(BvhReaderTest, AFrameCountBelowTheFilesReadsThatManyFrames) {
  const std::string path = Write("part.bvh", Bvh(kThreeJoints, kThreeJointFrames));
  // The importer is driven by hand so that the frame count can be changed between the options pass
  // and the scene pass.
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
  importer->GetTakeCount();  // the options pass
  EXPECT_EQ(mSettings->GetIntProp(kFrameCount, -1), 4);
  // Two is below the header's 4, so ReadMotion keeps it and reads just the first two frame lines.
  mSettings->SetIntProp(kFrameCount, 2);
  ASSERT_TRUE(importer->Import(mScene));
  importer->Destroy();
  EXPECT_EQ(Keys(Curve("Hips", false, 0, "part")), (std::vector<float>{1, 1.5f}));
}

// The largest block the SDK allocator handed out while installed.
std::atomic<size_t> gLargestBlock{0};
// Each hook records the requested size, then hands the call to the default handler, so the import
// allocates as usual.
void* WatchMalloc(size_t size) {
  gLargestBlock = std::max<size_t>(gLargestBlock, size);
  return ZnxGetDefaultMallocHandler()(size);
}
void* WatchRealloc(void* block, size_t size) {
  gLargestBlock = std::max<size_t>(gLargestBlock, size);
  return ZnxGetDefaultReallocHandler()(block, size);
}
void* WatchCalloc(size_t count, size_t size) {
  gLargestBlock = std::max<size_t>(gLargestBlock, count * size);
  return ZnxGetDefaultCallocHandler()(count, size);
}

TEST_F(BvhReaderTest, AHugeFrameCountAllocatesNothingForIt) {
  // The header claims two billion frames, while the file has four lines.
  const std::string path = Write("huge.bvh", Bvh(kThreeJoints, kThreeJointFrames, "0.04", 2000000000));
  gLargestBlock = 0;
  // The watching hooks are installed only around the import and are restored before the checks.
  ZnxSetMallocHandler(WatchMalloc);
  ZnxSetReallocHandler(WatchRealloc);
  ZnxSetCallocHandler(WatchCalloc);
  const bool read = ImportFile(path);
  ZnxSetMallocHandler(ZnxGetDefaultMallocHandler());
  ZnxSetReallocHandler(ZnxGetDefaultReallocHandler());
  ZnxSetCallocHandler(ZnxGetDefaultCallocHandler());
  EXPECT_FALSE(read) << "the frame lines run out";
  EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
  // No block reaches 1 MiB: buffers follow the channel count and keys grow line by line, not by
  // the header's count.
  EXPECT_LT(gLargestBlock.load(), size_t(1) << 20);
  // The frames that were there are keyed.
  EXPECT_EQ(Keys(Curve("Hips", false, 0, "huge")).size(), 4u);
}

TEST(BvhPrinting, LinesOfAJointTheMotionHeaderAndAFrame) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("out.bvh");
  {
    ZnxBvhFile file(false);
    ASSERT_TRUE(file.Open(path.c_str(), "w"));
    // The root offset's 0.000001 and -0.00001 come out as 0 in the expected text; with both flags
    // true the root lists Zrotation Xrotation Yrotation.
    file.WriteJointHeader("Hips", true, ZnxVector4(0.000001, -0.00001, 2.5, 0), 0, true, true);
    file.WriteJointHeader("Chest", false, ZnxVector4(1, 2, 3, 0), 1, true, true);
    file.WriteEndSite(ZnxVector4(0, 1e-6, 7.125, 0), 2);
    file.WriteJointEnd(1);
    file.WriteJointEnd(0);
    // The frame time of 1/120 prints with ten significant digits: 0.008333333333.
    file.WriteMotionHeader(2, 1.0 / 120.0);
    file.BeginFrameLine();
    // The root writes its translation, then its rotation reversed: 1 2 3, then 30 20 10.
    file.WriteJointValues(true, ZnxVector4(1, 2, 3, 0), ZnxVector4(10, 20, 30, 0), true);
    // A non-root with rotationOnly writes no translation; its reversed rotation keeps -1e-07 and
    // 123456789, and the line ends with a space before the newline.
    file.WriteJointValues(false, ZnxVector4(), ZnxVector4(0.5, -1e-7, 123456789, 0), true);
    file.EndFrameLine();
    // With rotationOnly false a non-root joint gets six channels, and the false order flag gives
    // Zrotation Yrotation Xrotation.
    file.WriteJointHeader("X", false, ZnxVector4(), 0, false, false);
    file.Close();
  }
  EXPECT_EQ(folder.ReadFile(path),
            "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 2.5\n"
            "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
            "  JOINT Chest\n  {\n    OFFSET 1 2 3\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
            "    End Site\n    {\n      OFFSET 0 0 7.125\n    }\n  }\n}\n"
            "MOTION\nFrames:\t2\nFrame Time:\t0.008333333333\n"
            "1 2 3 30 20 10 123456789 -1e-07 0.5 \n"
            "JOINT X\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation\n");
}

}  // namespace
