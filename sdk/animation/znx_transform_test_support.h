#pragma once
// Shared pieces of the transform and evaluation tests: vector checks, vector property writes
// and a scene with a current take, nodes hanging under its root node.

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace transform_test {

inline void ExpectXYZ(const ZnxVector4& v, double x, double y, double z,
                      double tolerance = 1e-9) {
  EXPECT_NEAR(v[0], x, tolerance);
  EXPECT_NEAR(v[1], y, tolerance);
  EXPECT_NEAR(v[2], z, tolerance);
}

inline void SetVector(ZnxProperty& property, double x, double y, double z) {
  const ZnxVector3 value(x, y, z);
  property.Set(&value, 14, true);
}

inline ZnxVector3 GetVector(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, 14);
  return value;
}

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }
  // A fresh scene for the next row of a table.
  void Restart() {
    TearDown();
    SetUp();
  }

  ZnxNode* NewNode(const char* name, ZnxNode* parent = nullptr) {
    ZnxNode* node = ZnxNode::Create(mScene, name);
    (parent ? parent : mScene->GetRootNode())->AddChild(node);
    return node;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace transform_test
