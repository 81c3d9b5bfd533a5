// Poses of version-5 files: bind and rest pose entries bounded by the fields present, local
// flags and matrices, character poses read as nested scenes (and how deep they may nest), and
// the Character option.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_native_legacy_pose_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Writes a null model named Model::<name>, so that pose entries can refer to it by name.
void PoseNull(ZnxFieldStream& w, const char* name) {
  WriteLegacyV5Object(w, "Model", (std::string("Model::") + name).c_str(), nullptr,
                      [&] { w.WriteStringField("Type", "Null"); });
}

// A "PoseNode" entry; a matrix whose first element is `scale` on the diagonal, or none.
void PoseNodeField(ZnxFieldStream& w, const char* node, double scale, int32_t local) {
  // Writes Node, then an optional Matrix, then Local, in that order.
  WriteLegacyV5Object(w, "PoseNode", "", nullptr, [&] {
    w.WriteStringField("Node", node);
    // A scale of 0.0 means no Matrix field at all.
    if (scale != 0.0) {
      // The translation 1, 2, 3 sits in the last row, so Get(3, 1) reads 2.
      double matrix[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 1, 2, 3, 1};
      w.WriteDoublesField("Matrix", matrix, 16);
    }
    w.WriteIntField("Local", local);
  });
}

// Writes a Pose object of the given type; the body is optional.
void PoseField(ZnxFieldStream& w, const char* name, const char* type, const std::function<void()>& body) {
  WriteLegacyV5Object(w, "Pose", name, nullptr, [&] {
    w.WriteStringField("Type", type);
    if (body) body();
  });
}

// A character pose whose nested scene holds a model, and inside it `depth` more levels.
void CharacterPoseField(ZnxFieldStream& w, const char* name, int depth) {
  PoseField(w, name, "CharacterPose", [&] {
    WriteLegacyV5Object(w, "PoseScene", "", nullptr, [&] {
      // Each level holds a model named Inside<depth>. For example, depth 1 gives Inside1, then a
      // pose Deeper1 whose scene holds Inside0.
      PoseNull(w, ("Inside" + std::to_string(depth)).c_str());
      // The next level sits under SceneGenericPersistence inside the pose scene, the same place
      // the outer poses use.
      if (depth > 0) {
        WriteLegacyV5Object(w, "SceneGenericPersistence", "", nullptr,
                            [&] { CharacterPoseField(w, ("Pose::Deeper" + std::to_string(depth)).c_str(), depth - 1); });
      }
    });
  });
}

class LegacyV5PosesTest : public LegacyV5ReaderFixture {
 protected:
  // Each test writes models A to D and then its poses under SceneGenericPersistence.
  void Read(const std::function<void(ZnxFieldStream&)>& poses) {
    const std::string path = mFolder.Sub("poses.znx");
    ASSERT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [&](ZnxFieldStream& w) {
      for (const char* name : {"A", "B", "C", "D"}) PoseNull(w, name);
      WriteLegacyV5Object(w, "SceneGenericPersistence", "", nullptr, [&] { poses(w); });
    }));
    ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  }
  // Searches the scene's poses by exact name and returns null when there is none.
  ZnxPose* FindPose(const char* name) {
    for (int32_t i = 0; i < mScene->GetPoseCount(); ++i) {
      if (std::string(mScene->GetPose(i)->GetName()) == name) return mScene->GetPose(i);
    }
    return nullptr;
  }

  ZnxTestFolder mFolder;
};

TEST_F(LegacyV5PosesTest, EntriesAreBoundedByTheFieldsPresent) {
  Read([](ZnxFieldStream& w) {
    PoseField(w, "Pose::Short", "BindPose", [&] {
      // The file claims three entries but has only two, so the count is bounded by the entries
      // present. Entry B has no matrix.
      w.WriteIntField("NbPoseNodes", 3);
      PoseNodeField(w, "A", 2.0, 1);
      PoseNodeField(w, "B", 0.0, 0);
    });
    PoseField(w, "Pose::Long", "RestPose", [&] {
      // The file claims three entries but has four. Missing names no model and is dropped, and D
      // lies past the count, so A and C remain.
      w.WriteIntField("NbPoseNodes", 3);
      PoseNodeField(w, "A", 2.0, 1);
      PoseNodeField(w, "Missing", 2.0, 0);
      PoseNodeField(w, "C", 3.0, 0);
      PoseNodeField(w, "D", 4.0, 0);
    });
    // The largest int32 count with no entries yields a pose with no entries.
    PoseField(w, "Pose::Huge", "BindPose", [&] { w.WriteIntField("NbPoseNodes", 2147483647); });
    // An unknown type is not made into a pose, which leaves three.
    PoseField(w, "Pose::Other", "SomethingElse", nullptr);
  });
  // Short, Long and Huge are the only poses made.
  ASSERT_EQ(mScene->GetPoseCount(), 3);
  ZnxPose* bind = FindPose("Short");
  ZnxPose* rest = FindPose("Long");
  ASSERT_TRUE(bind && rest && FindPose("Huge"));
  EXPECT_TRUE(bind->IsBindPose());
  EXPECT_TRUE(rest->IsRestPose());
  ASSERT_EQ(bind->GetCount(), 2);
  EXPECT_FALSE(bind->IsLocalMatrix(0)) << "bind-pose entries are global";
  EXPECT_DOUBLE_EQ(bind->GetMatrix(0).Get(0, 0), 2.0);
  // The translation row gives element (3,1) the value 2.
  EXPECT_DOUBLE_EQ(bind->GetMatrix(0).Get(3, 1), 2.0);
  EXPECT_TRUE(bind->GetMatrix(1) == ZnxMatrix()) << "no matrix is the identity";
  // Three entries are read; the one naming no model is skipped.
  ASSERT_EQ(rest->GetCount(), 2);
  EXPECT_TRUE(rest->IsLocalMatrix(0));
  EXPECT_STREQ(rest->GetNode(1)->GetName(), "C");
  EXPECT_EQ(FindPose("Huge")->GetCount(), 0);
}

TEST_F(LegacyV5PosesTest, CharacterPosesAreNestedScenesAndTheOptionsComeBack) {
  const char* options[] = {"Model", "Material", "Texture", "Shape", "Gobo", "Pivot", "Animation", "Global_Settings"};
  for (size_t i = 0; i < 8; ++i) {
    // Sets the eight options alternately, with even indices on. The check below requires every one
    // of them to have the same value after the character pose's nested scene has been read.
    mSettings->SetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Znx|") + options[i]).c_str(), i % 2 == 0);
  }
  Read([](ZnxFieldStream& w) {
    CharacterPoseField(w, "Pose::Stance", 1);
    PoseField(w, "Pose::Bind", "BindPose", [&] {
      w.WriteIntField("NbPoseNodes", 1);
      PoseNodeField(w, "A", 1.0, 0);
    });
  });
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(mSettings->GetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Znx|") + options[i]).c_str(), false),
              i % 2 == 0)
        << options[i];
  }
  ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
  // A character pose holds a scene of its own, built from the nested PoseScene.
  ZnxScene* inner = mScene->GetCharacterPose(0)->GetPoseScene();
  ASSERT_TRUE(inner);
  EXPECT_EQ(DumpScene(inner), "RootNode\n  Inside1 [ZnxNull ]\n");
  ASSERT_EQ(inner->GetCharacterPoseCount(), 1) << "a nested character pose is read too";
  // The pose scene's own character pose holds the deeper level, Inside0.
  EXPECT_EQ(DumpScene(inner->GetCharacterPose(0)->GetPoseScene()), "RootNode\n  Inside0 [ZnxNull ]\n");
  // The bind pose after the character pose was read as well.
  ASSERT_EQ(mScene->GetPoseCount(), 1);
  // The bind pose holds its single entry, A.
  EXPECT_EQ(mScene->GetPose(0)->GetCount(), 1);
  // None of the Inside models appear in the outer scene.
  EXPECT_EQ(DumpScene(mScene).find("Inside"), std::string::npos) << "the nested models stay in their scene";
}

TEST_F(LegacyV5PosesTest, WithoutCharactersOnlyBindAndRestPoses) {
  // With the Character option off, the character pose is skipped and the rest pose after it is
  // still read.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Character", false);
  Read([](ZnxFieldStream& w) {
    CharacterPoseField(w, "Pose::Stance", 0);
    PoseField(w, "Pose::Rest", "RestPose", nullptr);
  });
  EXPECT_EQ(mScene->GetCharacterPoseCount(), 0);
  ASSERT_EQ(mScene->GetPoseCount(), 1);
  EXPECT_TRUE(mScene->GetPose(0)->IsRestPose());
}

TEST_F(LegacyV5PosesTest, PoseScenesNestOnlySoDeep) {
  // Writes the limit plus three nested levels. The read still succeeds, because Read asserts that
  // it does.
  Read([](ZnxFieldStream& w) { CharacterPoseField(w, "Pose::Deep", kZnxLegacyPoseSceneDepthLimit + 2); });
  int depth = 0;
  // Counts the levels by following the first character pose of each scene until one has none.
  for (ZnxScene* scene = mScene; scene->GetCharacterPoseCount() > 0; ++depth) {
    scene = scene->GetCharacterPose(0)->GetPoseScene();
  }
  EXPECT_EQ(depth, kZnxLegacyPoseSceneDepthLimit);
  // The status keeps a message about the nesting, even though the read succeeded.
  EXPECT_NE(std::string(mStatus.GetErrorString()).find("nested more than"), std::string::npos)
      << mStatus.GetErrorString();
}

}  // namespace
