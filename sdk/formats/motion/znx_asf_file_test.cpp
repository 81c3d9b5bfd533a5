// The ASF reader: sections, units, bones, hierarchy, rest pose and the skeleton's nodes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/formats/motion/znx_acclaim_test_text.h"
#include "sdk/formats/motion/znx_asf_file.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/formats/motion/znx_motion_test_fixture.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// Each ASF import option is a bool property whose path starts with this prefix; Options appends
// the option's own name to it.
constexpr const char* kAsf = "Import|AdvOptGrp|FileFormat|Acclaim_ASF|";

// Reads a skeleton straight through the core, with its reports collected.
struct AsfRead {
  // Reports go to reports through both callbacks, and the core is built with reports enabled. The
  // read passes true for both rest-pose flags. removeDofLess defaults to false, so bones without
  // DOFs stay unless a test asks otherwise.
  AsfRead(ZnxTestFolder& folder, const std::string& text, bool removeDofLess = false) : file(true) {
    skeleton = ZnxAsfSkeleton::Create();
    // The lambda captures nothing, so it converts to a plain callback; the context pointer is the
    // reports vector.
    auto collect = [](void* context, const char* message) {
      static_cast<std::vector<std::string>*>(context)->push_back(message);
    };
    file.SetWarningCallback(collect, &reports);
    file.SetErrorCallback(collect, &reports);
    file.Open(folder.WriteFile("s.asf", text).c_str(), "r");
    ok = file.Read(skeleton, removeDofLess, true, true);
  }
  // Read leaves every bone it made with the skeleton, even when it fails, so destroying the
  // skeleton here frees them in every case.
  ~AsfRead() { skeleton->Destroy(); }
  // A substring match, so a case needs to name only the distinctive part of a message.
  bool Reported(const std::string& text) const {
    for (const std::string& r : reports) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }
  ZnxAsfFile file;
  ZnxAsfSkeleton* skeleton;
  std::vector<std::string> reports;
  bool ok = false;
};

class AsfReaderTest : public MotionTest {
 protected:
  // Sets all four ASF options on every call, so one test's choices never leak into the next; the
  // rest-pose flags default to true, putting the rest pose in the pivots.
  void Options(bool dummy, bool limits, bool tIn = true, bool rIn = true) {
    mSettings->SetBoolProp((std::string(kAsf) + "MotionDummyNodes").c_str(), dummy);
    mSettings->SetBoolProp((std::string(kAsf) + "MotionLimits").c_str(), limits);
    mSettings->SetBoolProp((std::string(kAsf) + "MotionBaseTInOffset").c_str(), tIn);
    mSettings->SetBoolProp((std::string(kAsf) + "MotionBaseRInPrerotation").c_str(), rIn);
  }
  // Widens a three-component property to a vector with w 0, so channel values and pivots go
  // through the same ExpectVector check.
  static ZnxVector4 Lcl(const ZnxProperty& property) {
    const ZnxVector3 v = property.Get<ZnxVector3>();
    return ZnxVector4(v[0], v[1], v[2], 0.0);
  }
  // The values come through matrix and angle conversions, so each is compared within 1e-9 rather
  // than exactly.
  static void ExpectVector(const ZnxVector4& v, double x, double y, double z, const char* what) {
    EXPECT_NEAR(v[0], x, 1e-9) << what;
    EXPECT_NEAR(v[1], y, 1e-9) << what;
    EXPECT_NEAR(v[2], z, 1e-9) << what;
  }
};

TEST_F(AsfReaderTest, ASkeletonFileBecomesLimbNodes) {
  Options(true, true);
  ASSERT_TRUE(Import("arm.asf", AcclaimTestText::Skeleton())) << mStatus;
  ZnxNode* reference = Node("arm:reference");
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetParent(), Root());
  const std::vector<std::pair<const char*, const char*>> tree = {
      {"root", "arm:reference"}, {"upper", "root"}, {"lower", "upper"}, {"hand", "lower"},
      {"finger", "hand"},        {"finger_End", "finger"}};
  for (const auto& [child, parent] : tree) {
    ASSERT_NE(Node(child), nullptr) << child;
    EXPECT_STREQ(Node(child)->GetParent()->GetName(), parent) << child;
    ASSERT_NE(Node(child)->GetSkeleton(), nullptr) << child;
    EXPECT_EQ(Node(child)->GetSkeleton()->GetSkeletonType(), ZnxSkeleton::eLimbNode) << child;
  }
  // The rest pose sits in the pivots: each bone's offset from its parent in the parent's
  // axes, its axis relative to the parent's as pre-rotation; the channels hold zeros.
  ExpectVector(Node("lower")->GetRotationOffset(0), 0, -10, 0, "upper's 10 along x, in its axis turned 90 about z");
  ExpectVector(Node("upper")->GetPreRotation(0), 0, 0, 90, "upper's axis");
  ExpectVector(Node("lower")->GetPreRotation(0), 0, 0, -90, "lower's axis relative to upper's");
  ExpectVector(Node("finger_End")->GetRotationOffset(0), 0, 1, 0, "the finger's tip");
  EXPECT_EQ(Node("lower")->LclRotation.Get<ZnxVector3>(), ZnxVector3(0, 0, 0));
  // Starts at -1 so the check fails if GetRotationOrder leaves the value untouched.
  int32_t order = -1;
  Node("upper")->GetRotationOrder(0, order);
  EXPECT_EQ(order, 0) << "rx ry rz";
  EXPECT_TRUE(Node("upper")->GetRotationActive());

  // Limits by DOF kind; an infinite side is inactive.
  const ZnxLimits& limits = Node("upper")->GetRotationLimits();
  // upper's limits: x is bounded on both sides, y only below and z only above, so an inactive side
  // reads as 0 in GetMin or GetMax.
  bool x, y, z;
  limits.GetMinActive(x, y, z);
  EXPECT_TRUE(x && !y && z);
  limits.GetMaxActive(x, y, z);
  EXPECT_TRUE(x && y && !z);
  EXPECT_EQ(limits.GetMin(), ZnxVector3(-160, 0, -60));
  EXPECT_EQ(limits.GetMax(), ZnxVector3(20, 30, 0));
  // ReadScene hands its skeleton to the import timing with SetASFScene(skeleton, true), and the
  // test expects this property to be true after the import.
  EXPECT_EQ(mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned", false), true);
}

// dummy false makes ReadScene pass removeDofLessBones as true, limits false leaves every axis
// inactive, and both rest-pose flags false put the rest pose in the channels.
TEST_F(AsfReaderTest, OptionsChooseDummyNodesLimitsAndWhereTheRestPoseGoes) {
  // The reader's options pass leaves the caller's choices alone.
  Options(false, false, false, false);
  ASSERT_TRUE(Import("arm.asf", AcclaimTestText::Skeleton())) << mStatus;
  EXPECT_EQ(Node("hand"), nullptr) << "a bone without DOFs goes";
  ASSERT_NE(Node("finger"), nullptr);
  EXPECT_EQ(Node("finger")->GetParent(), Node("lower")) << "its children move up";
  EXPECT_FALSE(Node("upper")->GetRotationLimits().IsAnyAxisActive());
  // Without the pivots the rest pose is in the channels: the finger sits the hand's 2 and the
  // lower's 5 along y from the lower bone's start, in lower's axis.
  ExpectVector(Lcl(Node("finger")->LclTranslation), 0, 7, 0, "the finger's base translation");
  ExpectVector(Node("finger")->GetRotationOffset(0), 0, 0, 0, "no rotation offset");
  ExpectVector(Lcl(Node("upper")->LclRotation), 0, 0, 90, "upper's axis in its base rotation");
  ExpectVector(Lcl(Node("lower")->LclTranslation), 0, -10, 0, "upper's 10 along x in its axis");
}

// The first block: "angle rad" makes angleUnit the degrees per radian. The lower bone's file
// length of 5 becomes 5 × 2.54 / 0.45, about 28.22, once length 0.45 is applied.
TEST_F(AsfReaderTest, UnitsVersionsAndWarnings) {
  {
    AsfRead read(mFolder, AcclaimTestText::Skeleton("  mass 1.0\n  length 0.45\n  angle rad\n"));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.skeleton->angleUnit, 57.29577951308232);
    EXPECT_EQ(read.skeleton->lengthUnit, 0.45);
    EXPECT_DOUBLE_EQ(read.skeleton->root->Find("lower")->length, 5 * 2.54 / 0.45);
    EXPECT_TRUE(read.reports.empty());
  }
  {
    // A version of 1.2, an angle unit of grad and a unit named weight each give a warning. None of
    // them stops the read, and grad falls back to degrees, so angleUnit is 1.0.
    std::string text = AcclaimTestText::Skeleton("  angle grad\n  weight 3\n");
    text.replace(text.find("1.10"), 4, "1.2");
    AsfRead read(mFolder, text);
    ASSERT_TRUE(read.ok) << "the reading goes on";
    EXPECT_EQ(read.skeleton->angleUnit, 1.0);
    EXPECT_TRUE(read.Reported("Bad File format version"));
    EXPECT_TRUE(read.Reported("Unknown angle unit, using default (deg)"));
    EXPECT_TRUE(read.Reported("Unknown unit token"));
  }
  {
    // "1.1" is accepted as 1.10. The "l" entry is reported as an unknown DOF and not kept, so
    // finger ends with three DOFs. The skin section and the unknown ":other section" are skipped.
    std::string text = AcclaimTestText::Skeleton();
    text.replace(text.find("1.10"), 4, "1.1");
    text.replace(text.find("dof rx\n"), 7, "dof rx ry rz l\n");
    text += ":skin\n  skin.obj\n:other section\n  with lines\n";
    AsfRead read(mFolder, text);
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.Reported("version")) << "1.1 is 1.10";
    EXPECT_TRUE(read.Reported("Unknown degree of freedom"));
    EXPECT_TRUE(read.Reported("Ignoring unknown keyword (:other section)"));
    EXPECT_EQ(read.skeleton->root->Find("finger")->dofCount, 3);
  }
}

TEST_F(AsfReaderTest, UnusableFilesFail) {
  const std::string good = AcclaimTestText::Skeleton();
  // Replaces the first match only. The EXPECT_NE makes a case fail loudly when the test text no
  // longer holds the pattern, instead of passing on an unchanged file.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    const char* report;
  } cases[] = {
      {with("    length 10\n", ""), "Bone has no length"},
      {with("name upper", "name root"), "Forbidden bone name"},
      {with("direction 1 0 0", "direction 1 0"), "Can't read bone direction"},
      {with("axis 0 0 90 XYZ", "axis 0 0 90 QRS"), "Unknown rotation order"},
      {with("limits (0 150)", "limits (0 x)"), "Can't read dof limits"},
      {with("    root upper\n", "    root upper\n    lower upper\n"), "below itself"},
      {with("    hand finger\n", "    hand finger\n    hand thumb\n"), "Unknown child bone name (thumb)"},
      {with("    upper lower\n", "    elbow lower\n"), "Unknown parent bone name (elbow)"},
      {":version 1.10\n:name a\n:documentation\n  nothing follows\n", nullptr},
      {":version 1.10\n:bonedata\n  begin\n    name b\n    direction 0 1 0\n    length 1\n  end\n:root\n", "Bone data before the root"},
      {":version 1.10\n:name a\n:units\n  length 1\n", nullptr},
  };
  // Cases with a null report check only that the read fails; the last three have no complete root
  // or bone data.
  for (const auto& c : cases) {
    AsfRead read(mFolder, c.text);
    EXPECT_FALSE(read.ok) << c.text;
    if (c.report) {
      EXPECT_TRUE(read.Reported(c.report)) << c.report;
    }
  }
  // Through the reader: code 7 and the skeleton goes.
  EXPECT_FALSE(Import("bad.asf", cases[0].text));
  EXPECT_EQ(mStatusCode, 7);
  EXPECT_EQ(mStatus, "File is corrupted (or invalid)");
  EXPECT_EQ(mSettings->GetImportTiming().GetASFScene(), nullptr);
}

TEST_F(AsfReaderTest, HierarchyLinesMoveBonesOnce) {
  // "root" as parent changes nothing; a repeated line moves nothing again; a bone already placed
  // stays where it is.
  std::string text = AcclaimTestText::Skeleton();
  // Adds "root finger", "lower finger" and a repeated "upper lower" after finger is already under
  // hand. finger stays under hand, and the root keeps its single child.
  text.replace(text.find("    hand finger\n"), 16, "    hand finger\n    root finger\n    lower finger\n    upper lower\n");
  AsfRead read(mFolder, text);
  ASSERT_TRUE(read.ok);
  EXPECT_STREQ(read.skeleton->root->Find("finger")->parent->name, "hand");
  EXPECT_EQ(read.skeleton->root->GetChildCount(), 1);

  // A chain deeper than the bone tree may be is refused.
  std::string deep = ":root\n  order RX\n:bonedata\n";
  std::string hierarchy = ":hierarchy\n  begin\n";
  // Makes kMaxDepth + 1 bones, b0 to b256. Each bone after the first gets a hierarchy line hanging
  // it under the one before.
  for (int i = 0; i <= ZnxAsfBone::kMaxDepth; ++i) {
    deep += "  begin\n    name b" + std::to_string(i) + "\n    direction 0 1 0\n    length 1\n    dof rx\n  end\n";
    if (i > 0) hierarchy += "    b" + std::to_string(i - 1) + " b" + std::to_string(i) + "\n";
  }
  AsfRead tooDeep(mFolder, deep + hierarchy + "  end\n");
  EXPECT_FALSE(tooDeep.ok);
  EXPECT_TRUE(tooDeep.Reported("deeper than"));
}

TEST(AsfRotationOrders, FromTheLastTwoRotationDofsAndBack) {
  using B = ZnxAsfBone;
  const struct {
    std::vector<int32_t> dofs;
    int32_t order;
  } cases[] = {
      {{B::eRx, B::eRy, B::eRz}, 0}, {{B::eRx, B::eRz, B::eRy}, 1}, {{B::eRy, B::eRz, B::eRx}, 2},
      {{B::eRy, B::eRx, B::eRz}, 3}, {{B::eRz, B::eRx, B::eRy}, 4}, {{B::eRz, B::eRy, B::eRx}, 5},
      {{B::eTx, B::eTy}, 0},         {{}, 0},
      {{B::eRz, B::eTx, B::eRy, B::eTz, B::eRx}, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(B::GetRotationOrder(c.dofs.data(), int32_t(c.dofs.size())), c.order);
    // Only three-entry lists can be written back, because SetRotationDofs fills exactly the last
    // three slots.
    if (c.dofs.size() == 3 && c.order >= 0) {
      int32_t back[3] = {};
      B::SetRotationDofs(back, 3, c.order);
      EXPECT_EQ(std::vector<int32_t>(back, back + 3), c.dofs) << c.order;
    }
  }
}

TEST_F(AsfReaderTest, DofOrderGivesTheNodesRotationOrderAndLeavesGetEndNodes) {
  std::string text = AcclaimTestText::Skeleton();
  // With "rz ry rx", the last two rotation DOFs are rx then ry, so upper's order becomes 5, ZYX.
  text.replace(text.find("dof rx ry rz"), 12, "dof rz ry rx");
  text.replace(text.find("    length 1\n"), 13, "    length 0\n");
  Options(true, false);
  ASSERT_TRUE(Import("orders.asf", text)) << mStatus;
  int32_t order = -1;
  Node("upper")->GetRotationOrder(0, order);
  EXPECT_EQ(order, 5);
  Node("hand")->GetRotationOrder(0, order);
  EXPECT_EQ(order, 0) << "no rotation DOFs";
  EXPECT_EQ(Node("finger_End"), nullptr) << "a leaf of length 0 has no tip";
}

}  // namespace
