/*
 * Checks the converter's scene-level work: triangulating every node attribute connected to a
 * scene, replacing or keeping the original on each node that uses it, stripping bad polygons and
 * destroying meshes left empty, and moving far-off content under a new translated root. Each test
 * gets a fresh manager and scene. The helpers create nodes under the root or a given parent and
 * build four-point meshes through the shared MakeMesh helper, connecting each mesh to the scene's
 * root property so the scene lists it among the source objects that TriangulateScene walks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_geometry_converter_test_meshes.h"

using namespace converter_test;

namespace {

class ConverterSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // Without a parent the node goes under the scene root; a null attribute leaves the node empty.
  ZnxNode* Node(const char* name, ZnxNodeAttribute* attribute, ZnxNode* parent = nullptr) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    (parent ? parent : mScene->GetRootNode())->AddChild(node);
    if (attribute) node->AddNodeAttribute(attribute);
    return node;
  }
  ZnxMesh* Quad(const char* name, double x = 0) {
    // The quad spans x to x + 1 and 0 to 1 at z = 0 as one four-corner polygon.
    ZnxMesh* mesh = MakeMesh(mManager, name, {{x, 0, 0, 1}, {x + 1, 0, 0, 1}, {x + 1, 1, 0, 1}, {x, 1, 0, 1}},
                             {{0, 1, 2, 3}});
    mScene->GetRootProperty().ConnectSource(mesh);
    return mesh;
  }
  ZnxMesh* Mesh(const char* name, const Polygons& polygons) {
    ZnxMesh* mesh = MakeMesh(mManager, name, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, polygons);
    mScene->GetRootProperty().ConnectSource(mesh);
    return mesh;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(ConverterSceneTest, SharedMeshIsReplacedOnBothNodesAndDestroyedOnce) {
  ZnxMesh* quad = Quad("quad");
  ZnxNode* a = Node("a", quad);
  ZnxNode* b = Node("b", quad);
  ZnxGeometryConverter converter(mManager);
  // With replace on and legacy off, the shared quad is triangulated once and swapped on both nodes
  // that hold it.
  EXPECT_TRUE(converter.TriangulateScene(mScene, true, false));
  ZnxMesh* made = a->GetMesh();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, quad);
  EXPECT_EQ(b->GetMesh(), made);
  // The old quad was removed from the node, not kept beside the new mesh.
  EXPECT_EQ(a->GetNodeAttributeCount(), 1);
  // The four-corner polygon becomes two triangles.
  EXPECT_EQ(made->GetPolygonCount(), 2);
  // The topology it was made from.
  ASSERT_EQ(made->GetSourcePolygons().GetCount(), 1);
  EXPECT_EQ(made->GetSourcePolygons()[0].mSize, 4);
  EXPECT_EQ(made->GetSourcePolygonVertices().GetCount(), 4);
  EXPECT_EQ(made->GetSourceControlPointCount(), 4);
  // Only one mesh is left among the scene's sources, so the quad did not survive.
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxMesh>(), 1);
}

TEST_F(ConverterSceneTest, WithoutReplaceTheNewMeshFollowsTheOldAndBecomesDefault) {
  ZnxMesh* quad = Quad("quad");
  ZnxNode* node = Node("n", quad);
  ZnxGeometryConverter converter(mManager);
  // Without replace, the node keeps the quad at index 0 and gains the triangulated mesh after it.
  ZnxNodeAttribute* made = converter.TriangulateNodeRecursive(quad, false, false);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(node->GetNodeAttributeCount(), 2);
  EXPECT_EQ(node->GetNodeAttributeByIndex(0), quad);
  EXPECT_EQ(node->GetNodeAttributeByIndex(1), made);
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 1);
  EXPECT_EQ(node->GetNodeAttribute(), made);
}

TEST_F(ConverterSceneTest, BadPolygonFailsTheSceneButTheOthersAreConverted) {
  // {0, 1} has only two corners, which makes the whole mesh fail.
  ZnxMesh* bad = Mesh("bad", {{0, 1, 2, 3}, {0, 1}});
  ZnxMesh* good = Quad("good");
  ZnxNode* badNode = Node("bad", bad);
  ZnxNode* goodNode = Node("good", good);
  ZnxCamera* camera = ZnxCamera::Create(mManager, "camera");
  mScene->GetRootProperty().ConnectSource(camera);
  ZnxNode* cameraNode = Node("camera", camera);
  ZnxGeometryConverter converter(mManager);
  // A failing mesh gives nullptr, while a camera has no polygons and comes back as itself.
  EXPECT_EQ(converter.TriangulateNodeRecursive(bad, true, false), nullptr);
  EXPECT_EQ(converter.TriangulateNodeRecursive(camera, true, false), camera);
  // The scene result is false because one mesh failed, yet the loop goes on, so the good quad is
  // triangulated and the bad mesh stays on its node.
  EXPECT_FALSE(converter.TriangulateScene(mScene, true, false));
  EXPECT_EQ(badNode->GetMesh(), bad);
  EXPECT_TRUE(goodNode->GetMesh()->HasOnlyTriangles());
  EXPECT_EQ(cameraNode->GetNodeAttribute(), camera);
  // Meshes without control points are refused as well.
  ZnxMesh* empty = ZnxMesh::Create(mManager, "empty");
  empty->BeginPolygon();
  for (int32_t c : {0, 1, 2, 3}) empty->AddPolygon(c);
  EXPECT_EQ(converter.TriangulateNodeRecursive(empty, false, false), nullptr);
}

TEST_F(ConverterSceneTest, TrianglesOnlyOrNoAttributesChangeNothing) {
  ZnxGeometryConverter converter(mManager);
  // An empty scene has nothing to fail, so the result is true.
  EXPECT_TRUE(converter.TriangulateScene(mScene, true, false));
  ZnxMesh* triangles = Mesh("t", {{0, 1, 2}, {0, 2, 3}});
  ZnxNode* node = Node("t", triangles);
  // A mesh made only of triangles comes back as itself and stays on its node.
  EXPECT_TRUE(converter.TriangulateScene(mScene, true, false));
  EXPECT_EQ(node->GetMesh(), triangles);
  EXPECT_FALSE(converter.TriangulateScene(nullptr, true, false));
}

// ---- clean-up ----------------------------------------------------------------------------------

TEST_F(ConverterSceneTest, BadPolygonsGoAndEmptiedMeshesAreDestroyed) {
  // {0, 1, 1} repeats a corner, and as the mesh's only polygon its removal leaves the mesh empty.
  ZnxNode* lost = Node("lost", Mesh("lost", {{0, 1, 1}}));
  // Only the two-corner polygon {2, 3} goes; the quad stays.
  ZnxMesh* kept = Mesh("kept", {{0, 1, 2, 3}, {2, 3}});
  // The kept mesh's node is a child of lost, so the walk must still reach nodes below one whose
  // mesh is destroyed.
  ZnxNode* keptNode = Node("kept", kept, lost);
  ZnxMesh* clean = Mesh("clean", {{0, 1, 2}});
  ZnxNode* cleanNode = Node("clean", clean);
  ZnxArray<ZnxNode*> nodes;
  nodes.Add(cleanNode);  // emptied first
  ZnxGeometryConverter converter(mManager);
  converter.RemoveBadPolygonsFromMeshes(mScene, &nodes);
  // The passed list is cleared first: cleanNode, whose triangle is fine, is gone, and the two
  // nodes whose meshes lost polygons follow, the parent lost ahead of its child.
  ASSERT_EQ(nodes.GetCount(), 2);
  EXPECT_EQ(nodes[0], lost);
  EXPECT_EQ(nodes[1], keptNode);
  EXPECT_EQ(lost->GetMesh(), nullptr);
  EXPECT_EQ(lost->GetNodeAttributeCount(), 0);
  EXPECT_EQ(keptNode->GetMesh(), kept);
  EXPECT_EQ(kept->GetPolygonCount(), 1);
  EXPECT_EQ(clean->GetPolygonCount(), 1);
  // Either argument may be null; with no scene the list is still emptied.
  converter.RemoveBadPolygonsFromMeshes(mScene, nullptr);
  converter.RemoveBadPolygonsFromMeshes(nullptr, &nodes);
  EXPECT_EQ(nodes.GetCount(), 0);
}

TEST_F(ConverterSceneTest, RecentringMovesFarContentUnderANewRoot) {
  // x and y place each quad's lower corner, threshold goes to RecenterScene, and moved is the
  // expected result.
  struct Case {
    double x, y;
    double threshold;
    bool moved;
  };
  // Quads of size 1 whose box centre is (x + 0.5, y + 0.5, 0).
  const Case cases[] = {
      {19999.5, -0.5, 10000, true},
      {2999.5, 3999.5, 5000, true},     // centre (3000, 4000): length exactly 5000
      {2999.5, 3999.5, 5000.1, false},
      {-0.5, -0.5, 0.0, true},          // the threshold is not above 0
  };
  // In the first case the centre (20000, 0) lies 20000 from the origin, above 10000; the third
  // differs from the second only by a threshold just above the centre's length of 5000.
  for (const Case& c : cases) {
    ZnxScene* scene = ZnxScene::Create(mManager, "far");
    auto place = [&](const char* name, double dx) {
      ZnxMesh* mesh = MakeMesh(mManager, name,
                               {{c.x + dx, c.y, 0, 1}, {c.x + dx + 1, c.y, 0, 1}, {c.x + dx + 1, c.y + 1, 0, 1},
                                {c.x + dx, c.y + 1, 0, 1}},
                               {{0, 1, 2, 3}});
      scene->GetRootProperty().ConnectSource(mesh);
      ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), name);
      scene->GetRootNode()->AddChild(node);
      node->AddNodeAttribute(mesh);
      return node;
    };
    ZnxNode* first = place("first", 0);
    ZnxNode* second = place("second", 0);
    ZnxGeometryConverter converter(mManager);
    ASSERT_EQ(converter.RecenterScene(scene, c.threshold), c.moved) << c.x << " " << c.threshold;
    ZnxNode* root = scene->GetRootNode();
    if (!c.moved) {
      EXPECT_EQ(root->GetChildCount(), 2);
      continue;
    }
    // When moved, both original children hang under one new child of the root.
    ASSERT_EQ(root->GetChildCount(), 1);
    ZnxNode* recenter = root->GetChild(0);
    EXPECT_STREQ(recenter->GetName(), "Re-center Root Node");
    double t[3] = {};
    // The new node's translation must be the box centre negated.
    ASSERT_TRUE(recenter->LclTranslation.Get(t, 14));
    EXPECT_DOUBLE_EQ(t[0], -(c.x + 0.5));
    EXPECT_DOUBLE_EQ(t[1], -(c.y + 0.5));
    EXPECT_DOUBLE_EQ(t[2], 0.0);
    ASSERT_EQ(recenter->GetChildCount(), 2);
    // The children keep their original order.
    EXPECT_EQ(recenter->GetChild(0), first);
    EXPECT_EQ(recenter->GetChild(1), second);
  }
  ZnxGeometryConverter converter(mManager);
  EXPECT_FALSE(converter.RecenterScene(nullptr, 1));
  EXPECT_FALSE(converter.RecenterScene(ZnxScene::Create(mManager, "empty"), 0)) << "no children";
}

}  // namespace
