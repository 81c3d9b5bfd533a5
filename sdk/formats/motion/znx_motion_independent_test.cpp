// The motion readers against independent readings: numpy's forward kinematics of one motion
// written as BVH, as ASF plus AMC and as HTR, and its joints' positions written as TRC, MCD, AOA
// and C3D marker trajectories (testdata/make_motion_fixtures.py), scipy's
// rotations of the BVH channels, a few lines of Python reading the AMC numbers, and assimp's
// node and channel counts. A check whose tool is missing is skipped.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_tool.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/formats/motion/znx_motion_test_math.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kAssimp = "/usr/bin/assimp";
constexpr double kRate = 30.0;

std::string Script(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

std::vector<std::vector<std::string>> Lines(const std::string& text) { return MotionTestLines(text); }

// The Euler triple a equals b but for whole turns, or equals b's other form
// (b0 + 180, 180 - b1, b2 + 180) but for whole turns.
bool SameEulerTriple(const double a[3], const double b[3], double tolerance) {
  auto turns = [&](double x, double y) {
    const double d = std::fmod(std::fabs(x - y), 360.0);
    return std::fmin(d, 360.0 - d) <= tolerance;
  };
  return (turns(a[0], b[0]) && turns(a[1], b[1]) && turns(a[2], b[2])) ||
         (turns(a[0], b[0] + 180) && turns(a[1], 180 - b[1]) && turns(a[2], b[2] + 180));
}

class MotionIndependentTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    mHaveNumpy = ZnxHasPythonModules("numpy");
    if (mHaveNumpy) {
      std::string out;
      ASSERT_TRUE(ZnxRunTool({kPython, Script("make_motion_fixtures.py"), mFolder.Path()}, out));
    }
  }

  // Every joint position numpy computed, against the node of that name in the scene (the
  // leaves' ends too unless the format places them itself).
  void ExpectPositions(const char* take, const char* what, bool ends = true) {
    const std::string facts = mFolder.ReadFile(mFolder.Sub("walk_positions.txt"));
    int checked = 0;
    for (const auto& row : Lines(facts)) {
      ASSERT_EQ(row.size(), 5u);
      if (!ends && row[1].find("_End") != std::string::npos) continue;
      const int frame = std::stoi(row[0]);
      const ZnxVector4 p = WorldPosition(row[1].c_str(), take, frame, kRate);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], std::stod(row[2 + i]), 1e-4) << what << ": " << row[1] << " frame " << frame << " axis " << i;
      }
      ++checked;
    }
    EXPECT_GE(checked, 3 * 11) << what;
  }

  // The markers' keys, in file order, against numpy's positions of the joints they follow.
  void ExpectMarkers(const char* take, bool named, const char* what) {
    const std::string facts = mFolder.ReadFile(mFolder.Sub("walk_positions.txt"));
    ZnxNode* reference = Root()->GetChildCount() > 0 ? Root()->GetChild(0) : nullptr;
    ASSERT_NE(reference, nullptr) << what;
    int checked = 0, index = 0, lastFrame = -1;
    for (const auto& row : Lines(facts)) {
      const int frame = std::stoi(row[0]);
      if (frame != lastFrame) index = 0;
      lastFrame = frame;
      ASSERT_LT(index, reference->GetChildCount()) << what;
      ZnxNode* marker = reference->GetChild(index++);
      if (named) {
        EXPECT_EQ(row[1], marker->GetName()) << what;
      }
      for (int c = 0; c < 3; ++c) {
        ZnxAnimCurve* curve = Curve(marker->GetName(), false, c, take);
        ASSERT_NE(curve, nullptr) << what;
        ASSERT_GT(curve->KeyGetCount(), frame) << what;
        EXPECT_NEAR(curve->KeyGetValue(frame), std::stod(row[2 + c]), 2e-4) << what << " " << row[1] << " frame " << frame;
      }
      ++checked;
    }
    EXPECT_EQ(checked, 3 * 15) << what;
  }

  bool mHaveNumpy = false;
};

TEST_F(MotionIndependentTest, BvhAndAcclaimFilesOfOneMotionGiveNumpysJointPositions) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.bvh"))) << mStatus;
  ExpectPositions("walk", "BVH");

  mScene->Destroy();
  mScene = ZnxScene::Create(mManager, "acclaim");
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.asf"))) << mStatus;
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.amc"))) << mStatus;
  ExpectPositions("walk", "ASF and AMC");
}

TEST_F(MotionIndependentTest, HtrSegmentsGiveNumpysJointPositions) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  // Base positions in the rotation offsets and pre-rotations, frames keyed as read.
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.htr"))) << mStatus;
  ExpectPositions("walk", "HTR", false);
}

TEST_F(MotionIndependentTest, MarkerFilesGiveNumpysJointPositions) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  for (const char* file : {"walk.trc", "walk.c3d", "walk.mcd", "walk.aoa"}) {
    mScene->Destroy();
    mScene = ZnxScene::Create(mManager, file);
    ASSERT_TRUE(ImportFile(mFolder.Sub(file))) << file << ": " << mStatus;
    // MCD and AOA files name no markers.
    ExpectMarkers("walk", file[5] == 't' || file[5] == 'c', file);
  }
}

TEST_F(MotionIndependentTest, AmcNumbersAreTheRawRotationKeys) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.asf"))) << mStatus;
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.amc"))) << mStatus;
  std::string out;
  ASSERT_TRUE(ZnxRunTool({kPython, Script("amc_rotation_values.py"), mFolder.Sub("walk.asf"), mFolder.Sub("walk.amc")}, out));
  int checked = 0;
  for (const auto& row : Lines(out)) {
    const int frame = std::stoi(row[0]);
    ZnxAnimCurve* curve = Curve(row[1].c_str(), true, std::stoi(row[2]), "walk");
    ASSERT_NE(curve, nullptr) << row[1];
    ASSERT_GT(curve->KeyGetCount(), frame) << row[1];
    const double key = curve->KeyGetValue(frame), value = std::stod(row[3]);
    const double apart = std::fmod(std::fabs(key - value), 360.0);
    EXPECT_LT(std::fmin(apart, 360.0 - apart), 1e-4) << row[1] << " frame " << frame << ": " << key << " vs " << value;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

TEST_F(MotionIndependentTest, BvhRotationKeysAreScipysProductsOfTheChannels) {
  if (!ZnxHasPythonModules("scipy.spatial.transform")) GTEST_SKIP() << "python3-scipy is not installed";
  // The acceptance file: a root with six channels (Z X Y), a child with Y X Z, an end site.
  const std::string acceptance =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
      "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Yrotation Xrotation Zrotation\n"
      "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\nMOTION\nFrames: 4\nFrame Time: 0.0083333\n"
      "0 0 0 10 20 30 5 -40 60\n1 0 0 100 -80 170 -90 45 10\n2 0 0 -170 85 -175 179 -1 89\n3 0 0 12.5 -33 0.5 30 60 90\n";
  std::vector<std::string> files = {Write("accept.bvh", acceptance)};
  if (mHaveNumpy) files.push_back(mFolder.Sub("walk.bvh"));
  for (const std::string& file : files) {
    mScene->Destroy();
    mScene = ZnxScene::Create(mManager, "scipy");
    ASSERT_TRUE(ImportFile(file)) << mStatus;
    const std::string take = file.find("accept") != std::string::npos ? "accept" : "walk";
    const double rate = mSettings->GetDoubleProp(kFrameRate, 0);
    EXPECT_EQ(rate, take == "accept" ? 120.0 : 30.0);
    std::string out;
    ASSERT_TRUE(ZnxRunTool({kPython, Script("bvh_scipy_rotations.py"), file}, out));
    int checked = 0;
    for (const auto& row : Lines(out)) {
      ASSERT_EQ(row.size(), 14u);
      const int frame = std::stoi(row[0]);
      ZnxAnimCurve* curves[3];
      for (int c = 0; c < 3; ++c) curves[c] = Curve(row[1].c_str(), true, c, take.c_str());
      double key[3], euler[3];
      for (int c = 0; c < 3; ++c) {
        ASSERT_NE(curves[c], nullptr) << row[1];
        // A curve reduced to its value holds the same angle at every frame.
        key[c] = curves[c]->KeyGetCount() > 0 ? curves[c]->KeyGetValue(frame)
                                              : curves[c]->Evaluate(Frame(frame, rate));
        euler[c] = std::stod(row[2 + c]);
      }
      EXPECT_TRUE(SameEulerTriple(key, euler, 1e-4))
          << take << " " << row[1] << " frame " << frame << ": " << key[0] << " " << key[1] << " " << key[2] << " vs "
          << euler[0] << " " << euler[1] << " " << euler[2];
      TestRotation scipy;
      for (int i = 0; i < 9; ++i) scipy.m[i / 3][i % 3] = std::stod(row[5 + i]);
      EXPECT_LT(TestRotation::EulerXYZ(key[0], key[1], key[2]).MaxDifference(scipy), 2e-6) << row[1] << " " << frame;
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

// Nodes under the reference node, and those with rotation keys (end nodes aside).
void CountJoints(ZnxNode* top, int& nodes, int& animated, ZnxAnimStack* take) {
  std::vector<ZnxNode*> pending;
  for (int32_t i = 0; i < top->GetChildCount(); ++i) pending.push_back(top->GetChild(i));
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    ++nodes;
    ZnxAnimCurveNode* rotation = node->LclRotation.GetCurveNodeForStack(take, false);
    const std::string name = node->GetName();
    const bool end = node->GetChildCount() == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, "_End") == 0;
    if (rotation && !end) ++animated;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
  }
}

// The BVH writer's files against assimp are checked with the writers (znx_motion_writers_test).
TEST_F(MotionIndependentTest, AssimpCountsTheSameJointsAsTheReader) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.bvh"))) << mStatus;
  if (access(kAssimp, X_OK) != 0) GTEST_SKIP() << "assimp-utils is not installed";
  std::string out;
  ASSERT_TRUE(ZnxRunTool({kAssimp, "info", mFolder.Sub("walk.bvh"), "-r"}, out));
  int assimpNodes = -1, assimpChannels = -1;
  for (const auto& row : Lines(out)) {
    if (row.size() == 2 && row[0] == "Nodes:") assimpNodes = std::stoi(row[1]);
    if (row.size() == 3 && row[0] == "Animation" && row[1] == "Channels:") assimpChannels = std::stoi(row[2]);
  }
  int nodes = 0, animated = 0;
  CountJoints(Node("BVH:reference"), nodes, animated, Stack("walk"));
  EXPECT_EQ(nodes, assimpNodes);
  EXPECT_EQ(animated, assimpChannels);
}

}  // namespace
