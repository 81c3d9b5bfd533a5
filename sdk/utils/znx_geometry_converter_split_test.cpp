/*
 * Tests the converter's split of a mesh into one mesh per material, on a unit box whose six
 * triangles carry chosen material indices. The fixture builds the box with per-corner UVs,
 * per-point normals whose x is the point's index, and a node holding a given number of materials.
 * PointIds turns a part's points back into source indices, so each test can trace which source
 * point, corner and weight ended up in which part. The tests cover the names and order of the
 * parts, what the parts carry over, the inputs that are left unsplit or refused, skin clusters,
 * and animated blend shapes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_geometry_converter_test_meshes.h"

using namespace converter_test;

namespace {

class SplitTest : public ::testing::Test {
 protected:
  // Each test gets a fresh manager and scene, so parts and names from one test do not show up in
  // another.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Only the manager is destroyed here; the tests release none of the objects they make on their
  // own.
  void TearDown() override { mManager->Destroy(); }

  // The unit cube's points with point i at (i & 1, i >> 1 & 1, i >> 2 & 1); triangles of
  // materials 0, 1, 2 interleaved: part 0 uses 0 2 3 1, part 1 uses 4 5 7 6, part 2 uses 0 1 5 4.
  ZnxMesh* Box(const std::vector<int32_t>& materials, int32_t materialCount, ZnxNode** nodeOut = nullptr) {
    std::vector<ZnxVector4> points;
    // Coordinates are the three low bits of i, so point 5 is (1, 0, 1); PointIds depends on this
    // encoding.
    for (int i = 0; i < 8; ++i) points.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1);
    // Triangle t's corners sit at corner positions 3t to 3t + 2, which is how the tests name the
    // source corners.
    ZnxMesh* mesh = MakeMesh(mManager, "box", points,
                             {{0, 2, 3}, {4, 5, 7}, {0, 1, 5}, {0, 3, 1}, {4, 7, 6}, {0, 5, 4}});
    // Hooking the mesh to the scene's root property makes it a source object of the scene, which
    // the first test counts to see the source go away.
    mScene->GetRootProperty().ConnectSource(mesh);
    AddCornerUVs(mesh);
    // One material index per triangle, in triangle order: {0, 1, 2, 0, 1, 2} gives material 0 to
    // triangles 0 and 3, material 1 to triangles 1 and 4, and material 2 to triangles 2 and 5.
    AddPolygonMaterials(mesh, materials);
    ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mesh, "");
    mesh->GetLayer(0)->SetNormals(normals);
    // Normals are mapped by control point, one per point, with x set to the point's index, so a
    // part's normals show which source points it took and in what order.
    normals->SetMappingMode(ZnxLayerElement::eByVertice);
    for (int32_t i = 0; i < 8; ++i) normals->GetDirectArray().Add(ZnxVector4(i, 0, 0, 0));
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "Box");
    mScene->GetRootNode()->AddChild(node);
    node->AddNodeAttribute(mesh);
    // materialCount can differ from the indices used: one test gives 2 materials to indices -1 and
    // 7, another gives 3 materials with index 1 unused.
    for (int32_t m = 0; m < materialCount; ++m) {
      node->AddMaterial(ZnxSurfaceMaterial::Create(mManager, ("material" + std::to_string(m)).c_str()));
    }
    // nodeOut is optional; the tests that inspect the node's attributes pass it.
    if (nodeOut) *nodeOut = node;
    return mesh;
  }
  // Inverts the encoding in Box: point (1, 0, 1) gives 1 + 0 + 4 = 5. The cast is exact because
  // the coordinates Box writes are 0 or 1.
  static std::vector<int32_t> PointIds(ZnxMesh* mesh) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
      const ZnxVector4& p = mesh->GetControlPoints()[i];
      out.push_back(static_cast<int32_t>(p[0] + 2 * p[1] + 4 * p[2]));
    }
    return out;
  }
  // Names are listed in attribute index order, so one comparison checks both which parts exist and
  // their order on the node.
  static std::vector<std::string> AttributeNames(ZnxNode* node) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < node->GetNodeAttributeCount(); ++i) out.push_back(node->GetNodeAttributeByIndex(i)->GetName());
    return out;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// Splitting the whole scene with replace on leaves the node with exactly three parts, named after
// the node plus the material index, and the first part is the default attribute.
TEST_F(SplitTest, BoxSplitsIntoOneMeshPerMaterialWithPointsInFirstUseOrder) {
  ZnxNode* node = nullptr;
  Box({0, 1, 2, 0, 1, 2}, 3, &node);
  ZnxGeometryConverter converter(mManager);
  ASSERT_TRUE(converter.SplitMeshesPerMaterial(mScene, true));
  EXPECT_EQ(AttributeNames(node), (std::vector<std::string>{"Box_Material0", "Box_Material1", "Box_Material2"}));
  EXPECT_EQ(node->GetDefaultNodeAttributeIndex(), 0);
  // First-use order: part 1 takes triangle {4, 5, 7} and then {4, 7, 6}, so point 6 comes last,
  // after 7.
  const std::vector<int32_t> expectedPoints[3] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}};
  // Source corner positions of each part's corners: triangles 0 and 3, 1 and 4, 2 and 5.
  const std::vector<int32_t> sourceCorners[3] = {{0, 1, 2, 9, 10, 11}, {3, 4, 5, 12, 13, 14}, {6, 7, 8, 15, 16, 17}};
  for (int32_t m = 0; m < 3; ++m) {
    auto* part = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(m));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(PointIds(part), expectedPoints[m]) << m;
    EXPECT_EQ(part->GetPolygonCount(), 2);
    ZnxLayer* layer = part->GetLayer(0);
    ZnxLayerElementMaterial* materials = layer->GetMaterials();
    ASSERT_NE(materials, nullptr);
    // Each part keeps one material index for all its polygons, and that index is the source's
    // index m, so the part still names material m of the node's list.
    EXPECT_EQ(materials->GetMappingMode(), ZnxLayerElement::eAllSame);
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(materials->GetIndexArray().GetAt(0), m);
    // Normals by control point: once per point, in first-use order.
    ZnxLayerElementNormal* normals = layer->GetNormals();
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
    // Normal x equals the source index of the part's i-th point, so the normals moved with their
    // points rather than staying in source order.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(normals->GetDirectArray().GetAt(i)[0], expectedPoints[m][i]);
    // UVs by corner: every corner's own value.
    ZnxLayerElementUV* uvs = layer->GetUVs();
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 6);
    for (int32_t j = 0; j < 6; ++j) {
      // The UV's second coordinate is checked against the source corner position, so each corner
      // kept its own UV, in the order of its triangles.
      EXPECT_EQ(uvs->GetDirectArray().GetAt(j)[1], sourceCorners[m][j]) << m << " " << j;
      // The first coordinate is checked against the source index of the point that corner j now
      // uses: GetPolygonVertices()[j] is a local index, mapped back through expectedPoints.
      EXPECT_EQ(uvs->GetDirectArray().GetAt(j)[0], expectedPoints[m][part->GetPolygonVertices()[j]]);
    }
  }
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxMesh>(), 3) << "the source mesh is destroyed";
}

// Covers the inputs that leave the source alone or are refused, then the extra part for
// out-of-range material indices, then a material that gets no part.
TEST_F(SplitTest, WhatIsNotSplitAndTheExtraPart) {
  ZnxGeometryConverter converter(mManager);
  {
    ZnxNode* node = nullptr;
    ZnxMesh* mesh = Box({0, 0, 0, 0, 0, 0}, 1, &node);
    // When all polygons use one material, the call returns true and the node still holds the
    // source.
    EXPECT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    EXPECT_EQ(node->GetNodeAttribute(), mesh) << "one material";
  }
  {
    ZnxNode* node = nullptr;
    ZnxMesh* mesh = Box({0, 1, 0, 1, 0, 1}, 2, &node);
    // With eAllSame, one index applies to every polygon whatever the six entries say, so there is
    // nothing to split and the source stays.
    mesh->GetLayer(0)->GetMaterials()->SetMappingMode(ZnxLayerElement::eAllSame);
    EXPECT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    EXPECT_EQ(node->GetNodeAttribute(), mesh) << "materials all same";
  }
  {
    ZnxNode* node = nullptr;
    ZnxMesh* mesh = Box({0, 1, 0, 1, 0, 1}, 2, &node);
    // A material element on a second layer makes the split refuse: it returns false and the node
    // is unchanged.
    mesh->CreateLayer();
    mesh->GetLayer(1)->SetMaterials(ZnxLayerElementMaterial::Create(mesh, ""));
    EXPECT_FALSE(converter.SplitMeshPerMaterial(mesh, true)) << "two material layers";
    EXPECT_EQ(node->GetNodeAttribute(), mesh);
  }
  // A mesh with no node and a null mesh are both refused.
  EXPECT_FALSE(converter.SplitMeshPerMaterial(ZnxMesh::Create(mManager, "no node"), true));
  EXPECT_FALSE(converter.SplitMeshPerMaterial(nullptr, true));
  {
    // -1 and an index past the materials go to the extra part M = 2; without replace the
    // source stays first.
    ZnxNode* node = nullptr;
    // Triangles 2 and 5 are the out-of-range ones, so the extra part takes {0, 1, 5} and {0, 5,
    // 4}, giving points 0 1 5 4. The kept source carries the mesh's name "box" while the parts
    // carry the node's "Box", and the parts move to indices 1 to 3.
    ZnxMesh* mesh = Box({0, 1, -1, 0, 1, 7}, 2, &node);
    EXPECT_TRUE(converter.SplitMeshPerMaterial(mesh, false));
    EXPECT_EQ(AttributeNames(node),
              (std::vector<std::string>{"box", "Box_Material0", "Box_Material1", "Box_Material2"}));
    EXPECT_EQ(PointIds(ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(3))),
              (std::vector<int32_t>{0, 1, 5, 4}));
  }
  {
    // A material no polygon uses gets no part.
    ZnxNode* node = nullptr;
    // Material 1 has no triangles, so the names jump from Material0 to Material2: a part is named
    // by its material index, not by its position.
    ZnxMesh* mesh = Box({0, 2, 2, 0, 2, 2}, 3, &node);
    EXPECT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
    EXPECT_EQ(AttributeNames(node), (std::vector<std::string>{"Box_Material0", "Box_Material2"}));
  }
}

// The skin and its cluster are rebuilt per part with indices turned into the part's local point
// indices; source points the part lacks are dropped, and the rest keep their weights and their
// source list order.
TEST_F(SplitTest, SkinClustersKeepOnlyTheirPartsPoints) {
  ZnxNode* node = nullptr;
  ZnxMesh* mesh = Box({0, 1, 2, 0, 1, 2}, 3, &node);
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  ZnxNode* bone = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "bone");
  cluster->SetLink(bone);
  cluster->SetLinkMode(1);
  // Cluster weights: point 0 at 0.5, point 5 at 1.0, point 7 at 0.25.
  for (auto [index, weight] : std::vector<std::pair<int32_t, double>>{{0, 0.5}, {5, 1.0}, {7, 0.25}}) {
    cluster->AddControlPointIndex(index, weight);
  }
  skin->AddCluster(cluster);
  // The skin's own blend weights list point 5 before point 0, which shows in part 2's expected
  // order.
  skin->AddControlPointIndex(5, 0.7);
  skin->AddControlPointIndex(0, 0.3);
  mesh->AddDeformer(skin);
  ZnxGeometryConverter converter(mManager);
  ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
  // Part points: 0 2 3 1 | 4 5 7 6 | 0 1 5 4.
  const std::vector<std::pair<int32_t, double>> expected[3] = {{{0, 0.5}}, {{1, 1.0}, {2, 0.25}}, {{0, 0.5}, {2, 1.0}}};
  // Blend weights keep the skin's list order: part 2 gets (2, 0.7) from point 5 before (0, 0.3)
  // from point 0, even though local 2 is larger.
  const std::vector<std::pair<int32_t, double>> blendWeights[3] = {{{0, 0.3}}, {{1, 0.7}}, {{2, 0.7}, {0, 0.3}}};
  for (int32_t m = 0; m < 3; ++m) {
    auto* part = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(m));
    auto* partSkin = ZnxObjectCast<ZnxSkin>(part->GetDeformer(0, ZnxDeformer::eSkin));
    ASSERT_NE(partSkin, nullptr);
    ASSERT_EQ(partSkin->GetClusterCount(), 1);
    ZnxCluster* c = partSkin->GetCluster(0);
    std::vector<std::pair<int32_t, double>> got;
    for (int32_t i = 0; i < c->GetControlPointIndicesCount(); ++i) {
      got.emplace_back(c->GetControlPointIndices()[i], c->GetControlPointWeights()[i]);
    }
    EXPECT_EQ(got, expected[m]) << m;
    // Each part's cluster keeps the source cluster's link and link mode.
    EXPECT_EQ(c->GetLink(), bone);
    std::vector<std::pair<int32_t, double>> own;
    for (int32_t i = 0; i < partSkin->GetControlPointIndicesCount(); ++i) {
      own.emplace_back(partSkin->GetControlPointIndices()[i], partSkin->GetControlPointBlendWeights()[i]);
    }
    EXPECT_EQ(own, blendWeights[m]) << m;
    EXPECT_EQ(c->GetLinkMode(), 1);
  }
}

// With a keyed DeformPercent curve, each part gets its own blend shape, channel and cut-down
// target. Every part's channel reads the same curve object, which still holds its key after the
// source is destroyed.
TEST_F(SplitTest, AnimatedBlendShapeCurvesOutliveTheSource) {
  ZnxNode* node = nullptr;
  // Material 0 is on triangles 0 and 3 and material 1 on the other four, giving two parts.
  ZnxMesh* mesh = Box({0, 1, 1, 0, 1, 1}, 2, &node);
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  blend->AddBlendShapeChannel(ZnxBlendShapeChannel::Create(mManager, "channel"));
  mesh->AddDeformer(blend);
  // A target of only 6 points: the parts read it within its size.
  ZnxShape* shape = ZnxShape::Create(mManager, "target");
  shape->InitControlPoints(6);
  // Target point i has x = 10 i, so a part's target x values tell which source points it took.
  for (int32_t i = 0; i < 6; ++i) shape->GetControlPoints()[i] = ZnxVector4(10 * i, 0, 0, 1);
  // The target's own index list names source points 1, 4 and 5.
  for (int32_t i : {1, 4, 5}) shape->AddControlPointIndex(i);
  ASSERT_TRUE(mesh->AddShape(0, 0, shape));
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(ZnxAnimStack::Create(mScene, "take"), "base");
  // With create set, this yields a curve for channel 0 of blend shape 0 in the layer; the loop
  // below checks that each part refers to this same curve.
  ZnxAnimCurve* curve = mesh->GetShapeChannel(0, 0, layer, true);
  ASSERT_NE(curve, nullptr);
  curve->KeyModifyBegin();
  curve->KeyAdd(ZnxTime(0));
  curve->KeyModifyEnd();

  ZnxGeometryConverter converter(mManager);
  ASSERT_TRUE(converter.SplitMeshPerMaterial(mesh, true));
  ASSERT_EQ(node->GetNodeAttributeCount(), 2);
  // Part points: 0 2 3 1, and 4 5 7 0 1 6 for triangles 1, 2, 4 and 5; points 6 and 7 lie
  // beyond the target's size and read as the origin.
  const std::vector<double> expectedX[2] = {{0, 20, 30, 10}, {40, 50, 0, 0, 10, 0}};
  // Index lists keep the source order 1, 4, 5: part 0 has only point 1, at local 3; part 1 has 1,
  // 4 and 5 at locals 4, 0 and 1.
  const std::vector<int32_t> expectedIndices[2] = {{3}, {4, 0, 1}};
  for (int32_t m = 0; m < 2; ++m) {
    auto* part = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(m));
    auto* partBlend = ZnxObjectCast<ZnxBlendShape>(part->GetDeformer(0, ZnxDeformer::eBlendShape));
    ASSERT_NE(partBlend, nullptr);
    ZnxBlendShapeChannel* channel = partBlend->GetBlendShapeChannel(0);
    // Each part's channel must already have a curve node in the take's layer; a null here means it
    // was not connected.
    ZnxAnimCurveNode* curveNode = channel->DeformPercent.GetCurveNodeInLayer(layer, false);
    ASSERT_NE(curveNode, nullptr) << m;
    EXPECT_EQ(curveNode->GetCurve(0), curve) << m;
    ZnxShape* target = channel->GetTargetShape(0);
    ASSERT_EQ(target->GetControlPointsCount(), static_cast<int32_t>(expectedX[m].size()));
    std::vector<double> x;
    for (int32_t i = 0; i < target->GetControlPointsCount(); ++i) x.push_back(target->GetControlPoints()[i][0]);
    EXPECT_EQ(x, expectedX[m]) << m;
    std::vector<int32_t> indices(target->GetControlPointIndices(),
                                 target->GetControlPointIndices() + target->GetControlPointIndicesCount());
    EXPECT_EQ(indices, expectedIndices[m]) << m;
  }
  // The curve survived the source's destruction with its key.
  EXPECT_EQ(curve->KeyGetCount(), 1);
}

}  // namespace
