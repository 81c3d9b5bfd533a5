/*
 * Tests the character pose through a fixture that builds a manager, a scene and one pose made by
 * that scene, and that destroys the manager on teardown. The tests cover the pose's own scene and
 * character, offsets and positions read through links, and what Clone, Copy and SetPoseSceneFrom
 * leave behind. They also check that creating and destroying scenes that hold poses brings the
 * manager's document and object counts back.
 */
#include "sdk/shading/znx_character_pose.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"

namespace {

class CharacterPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    // CreateCharacterPose returns the value that GetCharacterPose takes to find the new pose.
    mPose = mScene->GetCharacterPose(mScene->CreateCharacterPose("pose"));
  }
  // The manager takes down every remaining document, pose scenes included.
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxCharacterPose* mPose = nullptr;
};

}  // namespace

TEST_F(CharacterPoseTest, NewPoseHoldsOnePoseCharacter) {
  ASSERT_NE(mPose, nullptr);
  EXPECT_STREQ(mPose->GetClassNamePrefix(), "Pose::");
  ZnxScene* poseScene = mPose->GetPoseScene();
  ASSERT_NE(poseScene, nullptr);
  // The pose scene is a separate scene from the one holding the pose.
  EXPECT_NE(poseScene, mScene);
  EXPECT_EQ(poseScene->GetCharacterCount(), 1);
  ASSERT_NE(mPose->GetCharacter(), nullptr);
  EXPECT_STREQ(mPose->GetCharacter()->GetName(), "PoseCharacter");
  EXPECT_EQ(mPose->GetRootNode(), poseScene->GetRootNode());
  ZnxAffineMatrix offset;
  // A fresh pose character has no link set, so even index 0 has no offset.
  EXPECT_FALSE(mPose->GetOffset(0, offset));
  // The pose is a member of its scene once.
  EXPECT_EQ(mScene->GetCharacterPoseCount(), 1);
}

TEST_F(CharacterPoseTest, OffsetsAndPositionsFromTheLinks) {
  ZnxCharacter* character = mPose->GetCharacter();
  ZnxCharacterLink link;
  link.mTemplateName = "Hips";
  link.mOffsetT = ZnxVector4(0, 10, 0, 1);
  // A link with a template name but no node, so the offset can be answered but the positions
  // cannot.
  ASSERT_TRUE(character->SetLink(1, link));
  ZnxAffineMatrix offset;
  ASSERT_TRUE(mPose->GetOffset(1, offset));
  // A pure translation: identity rows above the translation row.
  EXPECT_EQ(offset.GetRow(0), ZnxVector4(1, 0, 0, 0));
  EXPECT_EQ(offset.GetRow(1), ZnxVector4(0, 1, 0, 0));
  EXPECT_EQ(offset.GetRow(2), ZnxVector4(0, 0, 1, 0));
  // The translation sits in the last row, with w set to 1.
  EXPECT_EQ(offset.GetRow(3), ZnxVector4(0, 10, 0, 1));
  ZnxAffineMatrix global;
  ZnxVector4 t;
  ZnxVector4 r;
  ZnxVector4 s;
  // Both position queries need mNode, which this link lacks.
  EXPECT_FALSE(mPose->GetGlobalPosition(1, global));
  EXPECT_FALSE(mPose->GetLocalPosition(1, t, r, s));

  // The node is made inside the pose scene and hung under its root, so the global row checked
  // below equals its local translation.
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mPose->GetPoseScene()), "hips");
  mPose->GetRootNode()->AddChild(node);
  node->LclTranslation.Set(ZnxVector3(1, 2, 3));
  link.mNode = node;
  ASSERT_TRUE(character->SetLink(1, link));
  ASSERT_TRUE(mPose->GetLocalPosition(1, t, r, s));
  EXPECT_DOUBLE_EQ(t[0], 1.0);
  EXPECT_DOUBLE_EQ(t[1], 2.0);
  EXPECT_DOUBLE_EQ(t[2], 3.0);
  ASSERT_TRUE(mPose->GetGlobalPosition(1, global));
  EXPECT_EQ(global.GetRow(3), ZnxVector4(1, 2, 3, 1));

  // ResetScene makes a new pose character, so the link set above is gone.
  mPose->ResetScene();
  ASSERT_NE(mPose->GetCharacter(), nullptr);
  EXPECT_FALSE(mPose->GetOffset(1, offset));
}

TEST_F(CharacterPoseTest, CloneOwnsACloneOfTheSceneAndCopyOwnsNone) {
  ZnxCharacterLink link;
  link.mTemplateName = "kept";
  mPose->GetCharacter()->SetLink(3, link);
  // Clone type 0 takes the path that also clones the pose scene, so the link on index 3 comes
  // along.
  ZnxCharacterPose* clone = ZnxObjectCast<ZnxCharacterPose>(mPose->Clone(0, nullptr, nullptr));
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone->GetPoseScene(), nullptr);
  EXPECT_NE(clone->GetPoseScene(), mPose->GetPoseScene());
  ASSERT_NE(clone->GetCharacter(), nullptr);
  EXPECT_NE(clone->GetCharacter(), mPose->GetCharacter());
  ZnxAffineMatrix offset;
  EXPECT_TRUE(clone->GetOffset(3, offset));

  ZnxCharacterPose* copy = ZnxCharacterPose::Create(mManager, "copy");
  // The pose made by Create had its own scene from Construct; Copy destroys it and leaves none.
  copy->Copy(*mPose);
  EXPECT_EQ(copy->GetPoseScene(), nullptr);
  EXPECT_EQ(copy->GetCharacter(), nullptr);
  EXPECT_FALSE(copy->GetOffset(3, offset));
  // A scene is given back by cloning the original pose's scene.
  copy->SetPoseSceneFrom(mPose->GetPoseScene(), 0, nullptr, nullptr);
  EXPECT_NE(copy->GetPoseScene(), nullptr);
  // Destroying a pose takes its scene along; the rest goes with the manager.
  ZnxObject::Destroy(clone);
}

// Scenes that hold poses go down with their pose scenes, whichever goes first.
TEST_F(CharacterPoseTest, TeardownDestroysEveryPoseSceneOnce) {
  // The manager knows every document: the fixture's scene and its pose scene are two.
  const int32_t documents = mManager->GetDocumentCount();
  // The object count before, to show that destroying a scene with a pose leaves nothing behind.
  const int32_t objects = mManager->GetObjectCount();
  ZnxScene* other = ZnxScene::Create(mManager, "other");
  other->CreateCharacterPose("second");
  // One scene with one pose adds two documents: the scene itself and the pose's private scene.
  EXPECT_EQ(mManager->GetDocumentCount(), documents + 2);
  ZnxScene::DestroyScene(other);
  EXPECT_EQ(mManager->GetDocumentCount(), documents);
  EXPECT_EQ(mManager->GetObjectCount(), objects);
  // Destroying the fixture's scene removes both it and its pose scene, two below the starting
  // count. mScene is cleared so that nothing refers to it afterwards.
  ZnxScene::DestroyScene(mScene);
  mScene = nullptr;
  EXPECT_EQ(mManager->GetDocumentCount(), documents - 2);
  // A scene made after those destructions still gets its pose scene, which brings the count back
  // to the start.
  ZnxScene* kept = ZnxScene::Create(mManager, "kept");
  kept->CreateCharacterPose("third");
  EXPECT_EQ(mManager->GetDocumentCount(), documents);
}
