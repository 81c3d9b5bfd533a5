// The node's typed geometry getters look past the default attribute.

#include <gtest/gtest.h>

#include <functional>

#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Each test gets a fresh manager holding one scene, and TearDown destroys that manager after the
// test.
class NodeGeometryGetters : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// For every geometry kind, the typed getter must find the attribute both when another attribute is
// the default and when the node has no default at all.
TEST_F(NodeGeometryGetters, EachGetterFindsItsKindBehindAnotherDefault) {
  struct Case {
    const char* name;
    // make creates one attribute of the kind under the given object, and get reads it back through
    // the node's matching typed getter.
    std::function<ZnxNodeAttribute*(ZnxObject*)> make;
    std::function<ZnxNodeAttribute*(const ZnxNode*)> get;
  };
  const Case cases[] = {
      {"mesh", [](ZnxObject* s) { return ZnxMesh::Create(s, "a"); }, [](const ZnxNode* n) { return n->GetMesh(); }},
      {"nurbs", [](ZnxObject* s) { return ZnxNurbs::Create(s, "a"); }, [](const ZnxNode* n) { return n->GetNurbs(); }},
      {"patch", [](ZnxObject* s) { return ZnxPatch::Create(s, "a"); }, [](const ZnxNode* n) { return n->GetPatch(); }},
      {"curve", [](ZnxObject* s) { return ZnxNurbsCurve::Create(s, "a"); },
       [](const ZnxNode* n) { return n->GetNurbsCurve(); }},
      {"trimmed", [](ZnxObject* s) { return ZnxTrimNurbsSurface::Create(s, "a"); },
       [](const ZnxNode* n) { return n->GetTrimNurbsSurface(); }},
      {"surface", [](ZnxObject* s) { return ZnxNurbsSurface::Create(s, "a"); },
       [](const ZnxNode* n) { return n->GetNurbsSurface(); }},
      {"subdiv", [](ZnxObject* s) { return ZnxSubDiv::Create(s, "a"); }, [](const ZnxNode* n) { return n->GetSubdiv(); }},
      {"line", [](ZnxObject* s) { return ZnxLine::Create(s, "a"); }, [](const ZnxNode* n) { return n->GetLine(); }},
  };
  for (const Case& c : cases) {
    // The scene is the parent object for the node and for every attribute created in this pass of
    // the loop.
    ZnxObject* scene = mScene;
    ZnxNode* node = ZnxNode::Create(scene, c.name);
    // A fresh node holds no attribute, so every getter starts out null.
    EXPECT_EQ(c.get(node), nullptr) << c.name;
    // Behind a camera that is the default.
    ZnxCamera* camera = ZnxCamera::Create(scene, "camera");
    node->AddNodeAttribute(camera);
    ZnxNodeAttribute* geometry = c.make(scene);
    node->AddNodeAttribute(geometry);
    // The first attribute added became the default, so here the geometry sits behind the camera.
    ASSERT_EQ(node->GetNodeAttribute(), camera) << c.name;
    EXPECT_EQ(c.get(node), geometry) << c.name;
    // With no default at all.
    node->FindProperty("DefaultAttributeIndex").Set<int32_t>(-1);
    ASSERT_EQ(node->GetNodeAttribute(), nullptr) << c.name;
    EXPECT_EQ(c.get(node), geometry) << c.name;
  }
  // A camera is found only as the default attribute.
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "cameraSecond");
  node->AddNodeAttribute(ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "first"));
  node->AddNodeAttribute(ZnxCamera::Create(static_cast<ZnxObject*>(mScene), "second"));
  EXPECT_EQ(node->GetCamera(), nullptr);
  EXPECT_NE(node->GetMesh(), nullptr);
}

}  // namespace
