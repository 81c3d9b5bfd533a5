// The motion writer plug-ins through the exporter: BVH, ASF and AMC, and HTR written from the
// motion generator's fixtures and read back to numpy's joint positions; assimp and a Python
// reading of the Acclaim description on the written files; the marker writers' round trips and
// the C3D frame range; the skeleton writers' refusals; and the scene left as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// The interpreter that runs the fixture generator and the Acclaim check script.
constexpr const char* kWritersPython = "/usr/bin/python3";
// The frame rate used both for the export timing and for reading positions back; 25 frames at this
// rate are the range most tests export.
constexpr double kWritersRate = 30.0;

std::string Testdata(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

// What a write must leave as it was: every member of the scene by class and name, the nodes'
// transforms and pivots, and every curve's keys.
std::string Fingerprint(ZnxScene* scene) {
  std::ostringstream out;
  // 17 significant digits print a double so that any change of its value changes the string.
  out.precision(17);
  // Members are printed in scene order, so a reordered member also changes the fingerprint.
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    ZnxObject* object = scene->GetMember(i);
    out << object->GetClassId().GetName() << " " << object->GetName() << "\n";
    if (ZnxNode* node = ZnxObjectCast<ZnxNode>(object)) {
      for (ZnxProperty* p : {&node->LclTranslation, &node->LclRotation, &node->LclScaling}) {
        const ZnxVector3 v = p->Get<ZnxVector3>();
        out << " " << v[0] << " " << v[1] << " " << v[2];
      }
      // Both pivot sets, 0 and 1, with their offsets, pre- and post-rotations, rotation order and
      // pivot state.
      for (int32_t set = 0; set < 2; ++set) {
        for (const ZnxVector4& v : {node->GetRotationOffset(set), node->GetPreRotation(set), node->GetPostRotation(set)}) {
          out << " " << v[0] << " " << v[1] << " " << v[2];
        }
        int32_t order = 0, state = 0;
        node->GetRotationOrder(set, order);
        node->GetPivotState(set, state);
        out << " " << order << " " << state;
      }
      // The child count catches nodes that were added or moved under this one.
      out << " " << node->GetChildCount() << "\n";
    } else if (ZnxAnimCurve* curve = ZnxObjectCast<ZnxAnimCurve>(object)) {
      // Each key is printed as raw time and value.
      for (int32_t k = 0; k < curve->KeyGetCount(); ++k) out << " " << curve->KeyGetTime(k).Get() << ":" << curve->KeyGetValue(k);
      out << "\n";
    }
  }
  return out.str();
}

// A limb node under the parent with its rotation offset; animated, with two rotation keys in
// the take "take" (made when missing).
ZnxNode* ZnxCreateTestJoint(ZnxManager* manager, ZnxNode* parent, const char* name, const ZnxVector4& offset,
                            bool animated = false) {
  ZnxNode* node = ZnxNode::Create(manager, name);
  ZnxSkeleton* skeleton = ZnxSkeleton::Create(manager, "");
  skeleton->SetSkeletonType(ZnxSkeleton::eLimbNode);
  node->SetNodeAttribute(skeleton);
  // The tests use the source pivot's rotation offset as the joint's placement relative to its
  // parent.
  node->SetRotationOffset(ZnxNode::eSourcePivot, offset);
  parent->AddChild(node);
  if (animated) {
    ZnxScene* scene = parent->GetScene();
    // The loop below keeps the last stack named "take" it finds, and the curve is made in that
    // stack's first layer.
    scene->CreateAnimStack("take");
    ZnxAnimStack* stack = nullptr;
    for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxAnimStack>(); ++i) {
      if (std::string(scene->GetSourceObject<ZnxAnimStack>(i)->GetName()) == "take") stack = scene->GetSourceObject<ZnxAnimStack>(i);
    }
    ZnxAnimCurve* curve = node->LclRotation.GetCurveInLayer(stack->GetLayer(0), "Lcl Rotation", "X", true);
    // Key edits are bracketed by KeyModifyBegin and KeyModifyEnd. The keys hold 5 and 15 at time 0
    // and at the second time as given.
    curve->KeyModifyBegin();
    curve->KeySetValue(curve->KeyAdd(ZnxTime(0)), 5.0f);
    curve->KeySetValue(curve->KeyAdd(ZnxTime(1539538600)), 15.0f);
    curve->KeyModifyEnd();
  }
  return node;
}

class MotionWritersTest : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    // Numpy is checked once per test; without it no fixtures are made, and the tests that need
    // them skip.
    mHaveNumpy = ZnxHasPythonModules("numpy");
    if (mHaveNumpy) {
      std::string out;
      // Writes the walk.* fixtures and walk_positions.txt into the test folder.
      ASSERT_TRUE(ZnxRunTool({kWritersPython, Testdata("make_motion_fixtures.py"), mFolder.Path()}, out)) << out;
    }
  }

  // One export through the exporter with the fixture's settings: the writer's options pass,
  // then the test's choices.
  bool Export(const std::string& path, const std::function<void()>& choose = nullptr, ZnxScene* scene = nullptr,
              int32_t format = -1) {
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    // The /dev/full cases pass an explicit writer, because that path has no extension.
    bool ok = exporter->Initialize(path.c_str(), format, mSettings) && exporter->GetExportOptions();
    // choose runs after GetExportOptions, so the test's settings override the values the writer's
    // options pass set. It runs even when initialization failed.
    if (choose) choose();
    ok = ok && exporter->Export(scene ? scene : mScene);
    // Status text and code are read before Destroy, since they belong to the exporter.
    mStatus = exporter->GetStatus().GetErrorString();
    mStatusCode = exporter->GetStatus().GetCode();
    exporter->Destroy();
    return ok;
  }
  // The frames of the take at the rate, from 0.
  void Range(int32_t frames) {
    mSettings->SetIntProp(ZnxMotionOptions::kExportFrameCount, frames);
    mSettings->SetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0));
    // Timing mode 0 with the rate; frames are counted from time 0.
    mSettings->GetExportTiming().SetTimeMode(0, kWritersRate);
  }
  void Select(const char* name) {
    ZnxNode* node = Node(name);
    ASSERT_NE(node, nullptr) << name;
    node->SetSelected(true);
  }
  void FreshScene(const char* name = "read") {
    // Imports after this go into a new, empty scene; the old scene and everything in it are
    // destroyed.
    mScene->Destroy();
    mScene = ZnxScene::Create(mManager, name);
  }
  // Every joint position numpy computed (bone starts; leaf ends when asked), against the
  // scene's node of that name in the take.
  void ExpectPositions(const char* take, const char* what, bool ends, double tolerance) {
    // Each row holds a frame, a joint name and x, y, z. Rows for "_End" nodes are skipped unless
    // ends is set.
    int checked = 0;
    for (const auto& row : MotionTestLines(mFolder.ReadFile(mFolder.Sub("walk_positions.txt")))) {
      if (!ends && row[1].find("_End") != std::string::npos) continue;
      const ZnxVector4 p = WorldPosition(row[1].c_str(), take, std::stoi(row[0]), kWritersRate);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], std::stod(row[2 + i]), tolerance) << what << ": " << row[1] << " frame " << row[0];
      }
      ++checked;
    }
    // At least 33 rows must be checked, so a missing or truncated table fails instead of passing
    // empty.
    EXPECT_GE(checked, 3 * 11) << what;
  }

  bool mHaveNumpy = false;
};

TEST_F(MotionWritersTest, BvhWrittenFromTheWalkReadsBackToNumpysPositions) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.bvh"))) << mStatus;
  Select("root");
  const std::string before = Fingerprint(mScene);
  const std::string path = mFolder.Sub("written.bvh");
  ASSERT_TRUE(Export(path, [&] {
    Range(25);
    // The first export samples motion from global positions. The second export uses the default,
    // and its bytes must still be the same.
    mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", true);
  })) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before) << "the scene is left as it was";
  const std::string first = mFolder.ReadFile(path);
  ASSERT_TRUE(Export(path, [&] { Range(25); }));
  EXPECT_EQ(mFolder.ReadFile(path), first) << "the same scene writes the same file";
  FreshScene();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  // Checks positions from the reimported take "written" against numpy to 1e-4.
  ExpectPositions("written", "BVH", false, 1e-4);

  // The assimp cross-check runs last, so a skip here leaves the earlier checks done.
  if (access("/usr/bin/assimp", X_OK) != 0) GTEST_SKIP() << "assimp-utils is not installed";
  std::string out;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/assimp", "info", path, "-r"}, out));
  int nodes = -1, channels = -1;
  for (const auto& row : MotionTestLines(out)) {
    if (row.size() == 2 && row[0] == "Nodes:") nodes = std::stoi(row[1]);
    if (row.size() == 3 && row[0] == "Animation" && row[1] == "Channels:") channels = std::stoi(row[2]);
  }
  // Twelve joints, each a channel, and the four leaves' end sites.
  EXPECT_EQ(nodes, 16);
  EXPECT_EQ(channels, 12);
}

TEST_F(MotionWritersTest, BvhWithoutFramesAndItsEndSites) {
  // An animated limb leaf named "_End", the only child of its parent, is an end site; an
  // animated leaf beside another child is a joint with an end site of its own.
  ZnxNode* root = ZnxCreateTestJoint(mManager, Root(), "hips", ZnxVector4(0, 90, 0, 0), true);
  // arm has two children only if hand_End counts, so hand_End is its only child and becomes an end
  // site; leg is a leaf beside arm and gets an end site of its own.
  ZnxNode* arm = ZnxCreateTestJoint(mManager, root, "arm", ZnxVector4(10, 0, 0, 0), true);
  ZnxCreateTestJoint(mManager, arm, "hand_End", ZnxVector4(5, 0, 0, 0), true);
  ZnxCreateTestJoint(mManager, root, "leg", ZnxVector4(0, -10, 0, 0), true);
  root->SetSelected(true);
  const std::string path = mFolder.Sub("empty.bvh");
  // Zero frames: the header must end right after the "Frame Time:" line.
  ASSERT_TRUE(Export(path, [&] { Range(0); })) << mStatus;
  const std::string text = mFolder.ReadFile(path);
  EXPECT_NE(text.find("Frames:\t0\n"), std::string::npos) << text;
  const size_t frameTime = text.find("Frame Time:");
  ASSERT_NE(frameTime, std::string::npos);
  EXPECT_EQ(text.find('\n', frameTime) + 1, text.size()) << "no frame lines";
  EXPECT_NE(text.find("JOINT arm"), std::string::npos);
  EXPECT_NE(text.find("JOINT leg"), std::string::npos);
  EXPECT_EQ(text.find("hand_End"), std::string::npos) << text;
  size_t sites = 0;
  for (size_t at = text.find("End Site"); at != std::string::npos; at = text.find("End Site", at + 1)) ++sites;
  // Two end sites: one in place of hand_End, one for leg.
  EXPECT_EQ(sites, 2u) << text;
}

TEST_F(MotionWritersTest, AsfAndAmcWrittenFromTheWalkReadBackToNumpysPositions) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.asf"))) << mStatus;
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.amc"))) << mStatus;
  Select("root");
  const std::string before = Fingerprint(mScene);
  const std::string asf = mFolder.Sub("written.asf"), amc = mFolder.Sub("written.amc");
  // In fresh settings an AMC export has no skeleton and says so.
  EXPECT_FALSE(Export(amc, [&] { Range(25); }));
  EXPECT_EQ(mStatusCode, 1);
  EXPECT_FALSE(mStatus.empty());
  EXPECT_FALSE(ZnxFileUtils::Exist(amc.c_str())) << "a failed export leaves no file";
  auto choose = [&](const char* group) {
    Range(25);
    // Each Acclaim writer has its own MotionTranslation option under its format group.
    const std::string path = std::string("Export|AdvOptGrp|FileFormat|") + group + "|MotionTranslation";
    mSettings->SetBoolProp(path.c_str(), true);
  };
  ASSERT_TRUE(Export(asf, [&] { choose("Acclaim_ASF"); })) << mStatus;
  ASSERT_TRUE(Export(amc, [&] { choose("Acclaim_AMC"); })) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before) << "the scene is left as it was";
  std::string out;
  ASSERT_TRUE(ZnxRunTool({kWritersPython, Testdata("acclaim_check.py"), asf, amc}, out)) << out;
  const auto lines = MotionTestLines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  // The script prints three rows. The second row's value must be 25, and the third must equal 25
  // times the first row's value.
  EXPECT_EQ(lines[1][1], "25");
  EXPECT_EQ(std::stoi(lines[2][1]), 25 * std::stoi(lines[0][1])) << out;

  FreshScene();
  ZnxIOSettings* fresh = ZnxIOSettings::Create(mManager, "IOSRoot");
  // The import reads with fresh settings, so the export choices do not shape the reading; the swap
  // back restores the fixture's settings.
  std::swap(fresh, mSettings);
  ASSERT_TRUE(ImportFile(asf)) << mStatus;
  ASSERT_TRUE(ImportFile(amc)) << mStatus;
  std::swap(fresh, mSettings);
  ExpectPositions("written", "ASF and AMC", false, 1e-4);
}

TEST_F(MotionWritersTest, HtrWrittenFromTheWalkReadsBackToNumpysPositions) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  ASSERT_TRUE(ImportFile(mFolder.Sub("walk.htr"))) << mStatus;
  Select("root");
  const std::string before = Fingerprint(mScene);
  const std::string path = mFolder.Sub("written.htr");
  ASSERT_TRUE(Export(path, [&] { Range(25); })) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before) << "the scene is left as it was";
  const std::string text = mFolder.ReadFile(path);
  // Twelve joints are segments; the "_End" nodes are neither segments nor written by name.
  EXPECT_NE(text.find("NumSegments 12\n"), std::string::npos) << "end nodes are no segments";
  EXPECT_EQ(text.find("_End"), std::string::npos);
  FreshScene();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  ExpectPositions("written", "HTR", false, 1e-4);
}

TEST_F(MotionWritersTest, MarkerWritersRoundTripTheWalksMarkers) {
  if (!mHaveNumpy) GTEST_SKIP() << "python3-numpy is not installed";
  for (const char* extension : {"trc", "c3d", "mcd", "aoa"}) {
    FreshScene("markers");
    const std::string source = mFolder.Sub(std::string("walk.") + extension);
    ASSERT_TRUE(ImportFile(source)) << mStatus;
    // The reference node and every marker under it are selected; CollectMarkers writes the
    // selected nodes.
    ZnxNode* reference = Root()->GetChild(0);
    reference->SetSelected(true);
    for (int32_t i = 0; i < reference->GetChildCount(); ++i) reference->GetChild(i)->SetSelected(true);
    const std::string before = Fingerprint(mScene);
    const std::string written = mFolder.Sub(std::string("again.") + extension);
    ASSERT_TRUE(Export(written, [&] {
      Range(25);
      // Starts the export at the first key of the first marker's X curve, so the 25 frames cover
      // the take's keys.
      mSettings->SetTimeProp(ZnxMotionOptions::kExportStart, Curve(reference->GetChild(0)->GetName(), false, 0, "walk")
                                                                 ->KeyGetTime(0));
    })) << extension << ": " << mStatus;
    EXPECT_EQ(Fingerprint(mScene), before) << extension;
    ZnxScene* first = mScene;
    mScene = ZnxScene::Create(mManager, "again");
    ASSERT_TRUE(ImportFile(written)) << extension << ": " << mStatus;
    ZnxNode* again = Root()->GetChild(0);
    ASSERT_EQ(again->GetChildCount(), reference->GetChildCount()) << extension;
    // Every fourth marker, each of its three components, is compared at key indices 0, 10 and 24.
    for (int32_t m = 0; m < again->GetChildCount(); m += 4) {
      for (int32_t c = 0; c < 3; ++c) {
        ZnxAnimCurve* a = Curve(again->GetChild(m)->GetName(), false, c, "again");
        // Curve searches mScene, so mScene is switched to the first scene for the reference curve
        // and back again.
        mScene = first;
        ZnxAnimCurve* b = Curve(reference->GetChild(m)->GetName(), false, c, "walk");
        mScene = again->GetScene();
        ASSERT_TRUE(a && b) << extension;
        // MCD and AOA hold six significant digits ("%g").
        for (int32_t f : {0, 10, 24}) {
          // The tolerance is absolute near zero and relative for large values: a value of 1234.5
          // allows 0.0123.
          const double tolerance = std::max(2e-4, 1e-5 * std::fabs(b->KeyGetValue(f)));
          EXPECT_NEAR(a->KeyGetValue(f), b->KeyGetValue(f), tolerance) << extension << " " << m;
        }
      }
    }
    // The reimported scene stays in mScene; the next FreshScene destroys it.
    first->Destroy();
  }
}

TEST_F(MotionWritersTest, C3dFrameRangeAndStartFrame) {
  ZnxNode* marker = ZnxNode::Create(mManager, "M");
  Root()->AddChild(marker);
  marker->SetSelected(true);
  const std::string path = mFolder.Sub("range.c3d");
  const struct {
    int32_t count;
    double startFrames;
    bool ok;
  } cases[] = {{65536, 0, true}, {65537, 0, false}, {0, 0, false}, {1, 65535, true}, {1, 65535.5, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Export(path, [&] {
                Range(c.count);
                ZnxTime start;
                start.SetSecondDouble(c.startFrames / kWritersRate);
                mSettings->SetTimeProp(ZnxMotionOptions::kExportStart, start);
              }),
              c.ok)
        << c.count << " " << c.startFrames << ": " << mStatus;
    if (!c.ok) {
      EXPECT_EQ(mStatus, "Vicon C3D only support frame range [0, 65536]");
    }
  }
  // A start of 1.5 frames is frame 2.
  ASSERT_TRUE(Export(path, [&] {
    Range(1);
    ZnxTime start;
    start.SetSecondDouble(1.5 / kWritersRate);
    mSettings->SetTimeProp(ZnxMotionOptions::kExportStart, start);
  })) << mStatus;
  const std::string bytes = mFolder.ReadFile(path);
  // Reads the 16-bit little-endian value at byte offsets 6 and 7, which must be the start frame 2.
  EXPECT_EQ(uint8_t(bytes[6]) | uint8_t(bytes[7]) << 8, 2);
}

TEST_F(MotionWritersTest, SkeletonWritersRefuseWhatTheyCannotWrite) {
  // A scene root with two children: no single root for any skeleton writer.
  ZnxNode* a = ZnxCreateTestJoint(mManager, Root(), "a", ZnxVector4(0, 0, 0, 0));
  ZnxCreateTestJoint(mManager, Root(), "b", ZnxVector4(1, 0, 0, 0));
  a->SetSelected(true);
  const struct {
    const char* file;
    const char* message;
  } cases[] = {{"x.bvh", "Can not find root node"},
               {"x.htr", "Can not find root node"},
               {"x.asf", "Scene must have a single root node"},
               {"x.amc", "Scene must have a single root node"}};
  for (const auto& c : cases) {
    EXPECT_FALSE(Export(mFolder.Sub(c.file))) << c.file;
    EXPECT_EQ(mStatus, c.message) << c.file;
    // Each refused export must leave no file behind.
    EXPECT_FALSE(ZnxFileUtils::Exist(mFolder.Sub(c.file).c_str())) << c.file;
  }
  // Blanks in names; a node "root" below the exported node.
  Root()->RemoveChild(Node("b"));
  ZnxNode* spaced = ZnxCreateTestJoint(mManager, a, "left arm", ZnxVector4(1, 0, 0, 0));
  EXPECT_FALSE(Export(mFolder.Sub("x.bvh")));
  EXPECT_EQ(mStatus, "Spaces are not allowed in BVH node names:\n    left arm");
  EXPECT_FALSE(Export(mFolder.Sub("x.asf")));
  EXPECT_EQ(mStatus, "Spaces are not allowed in ASF node names");
  spaced->SetName("root");
  EXPECT_FALSE(Export(mFolder.Sub("x.asf")));
  EXPECT_EQ(mStatus, "Model name \"root\" is only allowed for the ASF root node");
  spaced->SetName("arm");
  a->SetName("root");
  // The name "root" is refused below the exported node but allowed on the exported node itself.
  EXPECT_TRUE(Export(mFolder.Sub("x.asf"))) << mStatus << ": the exported node may be named root";
  // No folder to write in.
  EXPECT_FALSE(Export(mFolder.Sub("missing/x.bvh")));
  EXPECT_EQ(mStatus, "Cannot open file \"" + mFolder.Sub("missing/x.bvh") + "\" for writing");
  // A device that takes no byte: every skeleton writer fails with a status, never as a success.
  struct stat info {};
  // Writes to /dev/full fail for lack of space, so each writer must report an error with code 1
  // instead of returning success.
  if (stat("/dev/full", &info) == 0) {
    for (const char* extension : {"bvh", "htr", "asf"}) {
      const int32_t format = mManager->GetIOPluginRegistry()->FindWriterByExtension(extension);
      EXPECT_FALSE(Export("/dev/full", [&] { Range(5); }, nullptr, format)) << extension;
      EXPECT_EQ(mStatusCode, 1) << extension;
      EXPECT_FALSE(mStatus.empty()) << extension;
    }
  }
}

TEST_F(MotionWritersTest, AsfDummyBonesWhereChildrenStartApart) {
  ZnxNode* root = ZnxCreateTestJoint(mManager, Root(), "hips", ZnxVector4(0, 0, 0, 0));
  root->SetSelected(true);
  // Children at +5 and -5 start apart, so each one gets a dummy bone.
  ZnxCreateTestJoint(mManager, root, "left", ZnxVector4(5, 0, 0, 0), true);
  ZnxCreateTestJoint(mManager, root, "right", ZnxVector4(-5, 0, 0, 0), true);
  const std::string path = mFolder.Sub("dummy.asf");
  ASSERT_TRUE(Export(path)) << mStatus;
  std::string text = mFolder.ReadFile(path);
  EXPECT_NE(text.find("name leftDummy"), std::string::npos) << text;
  EXPECT_NE(text.find("name rightDummy"), std::string::npos) << text;
  // Two children at one place take none.
  Node("right")->SetRotationOffset(ZnxNode::eSourcePivot, ZnxVector4(5, 0, 0, 0));
  ASSERT_TRUE(Export(path)) << mStatus;
  text = mFolder.ReadFile(path);
  EXPECT_EQ(text.find("Dummy"), std::string::npos) << text;
}

}  // namespace
