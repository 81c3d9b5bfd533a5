// Members leaving a scene in the order they came, as a scene's teardown takes them: the
// filtered views of the scene (its nodes, its meshes) lose exactly the members that go.
#include <gtest/gtest.h>

#include <vector>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

TEST(SceneTeardownTest, FilteredViewsLoseExactlyTheMembersThatGo) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  std::vector<ZnxNode*> nodes;
  std::vector<ZnxMesh*> meshes;
  // Interleaved as a reader makes them: a node, its mesh, the next node...
  for (int i = 0; i < 300; ++i) {
    ZnxNode* node = ZnxNode::Create(scene, "node");
    ZnxMesh* mesh = ZnxMesh::Create(scene, "mesh");
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    nodes.push_back(node);
    meshes.push_back(mesh);
  }
  const int32_t nodesBefore = scene->GetSourceObjectCount<ZnxNode>();
  const int32_t meshesBefore = scene->GetSourceObjectCount<ZnxMesh>();
  ASSERT_EQ(meshesBefore, 300);
  // A node takes its mesh with it.
  for (int i = 0; i < 300; i += 2) nodes[size_t(i)]->Destroy();
  EXPECT_EQ(scene->GetSourceObjectCount<ZnxNode>(), nodesBefore - 150);
  EXPECT_EQ(scene->GetSourceObjectCount<ZnxMesh>(), meshesBefore - 150);
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxMesh>(); ++i) {
    EXPECT_EQ(scene->GetSourceObject<ZnxMesh>(i), meshes[size_t(2 * i + 1)]);
  }
  EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 150);
  manager->Destroy();
}
