/*
 * Tests the native strategy on a scene of nodes and a shape. On encode, repeated names get
 * numbered suffixes, names that differ only in case or carry a name space keep their spelling, and
 * shapes keep their names. Decoding strips the suffixes again. Scene names get a suffix whose
 * number is shared across strategy instances.
 */
#include "sdk/utils/znx_native_renaming_strategy.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

class NativeRenamingStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(NativeRenamingStrategyTest, EncodingNumbersRepeatsAndKeepsShapes) {
  ZnxNode* cubes[] = {ZnxNode::Create(mScene, "Cube"), ZnxNode::Create(mScene, "Cube"),
                      ZnxNode::Create(mScene, "Cube"), ZnxNode::Create(mScene, "Cube_ncl1_1"),
                      ZnxNode::Create(mScene, "cube"), ZnxNode::Create(mScene, "Ns:Ball")};
  ZnxShape* shape = ZnxShape::Create(mScene, "Cube");
  ZnxNativeRenamingStrategy strategy;
  EXPECT_TRUE(strategy.EncodeScene(mScene));
  // The second Cube takes Cube_ncl1_1, so the node already called that collides with it and
  // becomes Cube_ncl1_1_ncl1_1.
  const char* expected[] = {"Cube", "Cube_ncl1_1", "Cube_ncl1_2", "Cube_ncl1_1_ncl1_1", "cube", "Ns:Ball"};
  for (size_t i = 0; i < std::size(cubes); ++i) EXPECT_STREQ(cubes[i]->GetName(), expected[i]) << i;
  EXPECT_STREQ(cubes[5]->GetNameSpace(), "Ns");
  EXPECT_STREQ(shape->GetName(), "Cube");

  ZnxNativeRenamingStrategy decoder;
  EXPECT_TRUE(decoder.DecodeScene(mScene));
  EXPECT_STREQ(cubes[2]->GetName(), "Cube");
}

TEST_F(NativeRenamingStrategyTest, SceneNamesAlwaysGetASuffixCountedAcrossStrategies) {
  ZnxNativeRenamingStrategy first;
  ZnxObjectName a("scene");
  EXPECT_TRUE(first.EncodeString(a, false));
  const std::string firstName = a.GetCurrentName();
  ASSERT_EQ(firstName.rfind("scene_ncl1_", 0), 0u) << firstName;
  // The number follows the 11-character prefix scene_ncl1_. The counter is process-wide, so the
  // test reads it back instead of assuming a value.
  const int counter = std::stoi(firstName.substr(11));
  ZnxNativeRenamingStrategy second;
  ZnxObjectName b("SCENE");
  EXPECT_TRUE(second.EncodeString(b, false));
  EXPECT_EQ(std::string(b.GetCurrentName()), "SCENE_ncl1_" + std::to_string(counter + 1));
  // The flag leaves the name to the clash check alone.
  ZnxObjectName c("Scene");
  EXPECT_FALSE(second.EncodeString(c, true));
  EXPECT_STREQ(c.GetCurrentName(), "Scene");
  ZnxObjectName plain("Plain");
  EXPECT_FALSE(second.DecodeString(plain));
}

}  // namespace
