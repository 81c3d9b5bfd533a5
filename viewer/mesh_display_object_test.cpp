#include "viewer/mesh_display_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/scene_shaders.h"
#include "viewer/skin_display_object.h"
#include "viewer/vertex_format.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::TestCore;

class MeshDisplayObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mCore.StartGraphics());
    mScene = ZnxScene::Create(mCore.GetManager(), "scene");
  }
  // The display objects made on request (skins, bone nodes) belong to this scene, not to the
  // core's: they go with it.
  void TearDown() override { DestroyDisplayObjects(mScene); }

  // A mesh of the given points and triangles on a node of its own.
  ZnxMesh* Mesh(const std::vector<ZnxVector4>& points, const std::vector<std::vector<int32_t>>& polygons) {
    ZnxNode* node = ZnxNode::Create(mScene, "node");
    ZnxMesh* mesh = ZnxMesh::Create(mScene, "mesh");
    mesh->InitControlPoints(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) mesh->SetControlPointAt(points[i], static_cast<int32_t>(i));
    for (const auto& polygon : polygons) {
      mesh->BeginPolygon();
      for (int32_t c : polygon) mesh->AddPolygon(c);
      mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    mScene->GetRootNode()->AddChild(node);
    return mesh;
  }

  // Two triangles over the unit square in the XY plane.
  ZnxMesh* Square() {
    return Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
  }

  // A UV set with the given mapping, one UV per control point or per polygon vertex.
  void AddUVs(ZnxMesh* mesh, int32_t mapping, const std::vector<ZnxVector2>& uvs) {
    ZnxLayerElementUV* element = mesh->CreateElementUV("uv");
    element->SetMappingMode(mapping);
    element->SetReferenceMode(0);
    for (const ZnxVector2& uv : uvs) element->GetDirectArray().Add(uv);
  }

  // Normals by control point (generated ones would be per polygon vertex and end indexing).
  void AddControlPointNormals(ZnxMesh* mesh) {
    auto* normals = static_cast<ZnxLayerElementNormal*>(mesh->CreateElement(1));
    normals->SetMappingMode(1);
    normals->SetReferenceMode(0);
    for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 0));
  }

  TestCore mCore;
  ZnxScene* mScene = nullptr;
};

TEST(VertexFormatTest, EachStandardFormatSelectsItsPrograms) {
  BuildStandardVertexFormats();
  const VertexFormat* formats[] = {&LineVertexFormat, &MeshVertexFormat, &SkinnedMeshVertexFormat,
                                   &TangentMeshVertexFormat, &SkinnedTangentMeshVertexFormat};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(FindStandardVertexFormat(*formats[i]), i);
  // A mesh format grown by tangents then skin data is format 4; another order is no format.
  VertexFormat grown = MeshVertexFormat;
  grown.AddElement({kSemanticTangent, 0, 3});
  grown.AddElement({kSemanticBinormal, 0, 3});
  grown.AddElement({kSemanticBlendIndices, 0, 7});
  grown.AddElement({kSemanticBlendWeights, 0, 7});
  EXPECT_EQ(FindStandardVertexFormat(grown), 4);
  VertexFormat reordered = MeshVertexFormat;
  reordered.AddElement({kSemanticBinormal, 0, 3});
  reordered.AddElement({kSemanticTangent, 0, 3});
  EXPECT_EQ(FindStandardVertexFormat(reordered), -1);
}

TEST_F(MeshDisplayObjectTest, ControlPointDataIsIndexedAndPolygonVertexDataIsNot) {
  ZnxMesh* indexed = Square();
  AddUVs(indexed, 1, {{0.25, 0.75}, {1, 0}, {1, 1}, {0, 1}});
  AddControlPointNormals(indexed);
  MeshDisplayObject a(indexed, &mCore);
  ASSERT_TRUE(a.IsValid());
  EXPECT_TRUE(a.IsIndexed());
  VertexData* data = a.GetVertexData(false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetVertexCount(), 4u);
  ASSERT_EQ(data->GetIndexCount(), 6u);
  const int32_t expectedIndices[6] = {0, 1, 2, 0, 2, 3};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(data->GetIndexData()[i], expectedIndices[i]);
  // (u, v) is stored as (u, -v); the missing second and third sets read set 0.
  for (int32_t set = 0; set < 3; ++set) {
    const float* uv = data->GetElement(0, kSemanticTexCoord, set);
    EXPECT_FLOAT_EQ(uv[0], 0.25f) << set;
    EXPECT_FLOAT_EQ(uv[1], -0.75f) << set;
  }
  const float* p = data->GetElement(2, kSemanticPosition, 0);
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  EXPECT_FLOAT_EQ(p[1], 1.0f);
  // The generated normals face +Z.
  EXPECT_NEAR(std::fabs(data->GetElement(0, kSemanticNormal, 0)[2]), 1.0, 1e-6);

  ZnxMesh* perCorner = Square();
  AddUVs(perCorner, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0.5, 0.5}});
  MeshDisplayObject b(perCorner, &mCore);
  ASSERT_TRUE(b.IsValid());
  EXPECT_FALSE(b.IsIndexed());
  data = b.GetVertexData(false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetVertexCount(), 6u);
  EXPECT_EQ(data->GetIndexCount(), 0u);
  EXPECT_FLOAT_EQ(data->GetElement(5, kSemanticTexCoord, 0)[1], -0.5f);
  EXPECT_FLOAT_EQ(data->GetElement(5, kSemanticPosition, 0)[1], 1.0f);
  EXPECT_EQ(mCore.GetPolygonCount(), 4);
}

TEST_F(MeshDisplayObjectTest, TangentsComeWithTheAnisotropicSpecularModel) {
  // A shading implementation asking for specular model 2 needs tangent space; a plain
  // material does not.
  ZnxMesh* plain = Square();
  AddUVs(plain, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ZnxSurfacePhong* simple = ZnxSurfacePhong::Create(mScene, "simple");
  plain->GetNode(0)->AddMaterial(simple);
  MeshDisplayObject a(plain, &mCore);
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(FindStandardVertexFormat(a.GetVertexData(false)->GetFormat()), 1);

  ZnxMesh* brushed = Square();
  AddUVs(brushed, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ZnxSurfacePhong* metal = ZnxSurfacePhong::Create(mScene, "metal");
  ZnxProperty::Create(metal, ZnxIntegerDT, "SpecularModel").Set(int32_t(2));
  ZnxImplementation* implementation = ZnxImplementation::Create(mScene, "hlsl");
  implementation->RenderAPI.Set(ZnxString("DirectX"));
  implementation->ShaderLanguage.Set(ZnxString("HLSL"));
  implementation->RootBindingName.Set(ZnxString("root"));
  ZnxBindingTableEntry& entry = implementation->AddNewTable("root", "shader")->AddNewEntry();
  entry.SetSource("SpecularModel");
  entry.SetDestination("SpecularModel");
  ASSERT_TRUE(metal->AttachImplementation(implementation));
  brushed->GetNode(0)->AddMaterial(metal);
  MeshDisplayObject b(brushed, &mCore);
  ASSERT_TRUE(b.IsValid());
  VertexData* data = b.GetVertexData(false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(FindStandardVertexFormat(data->GetFormat()), 3);
  // U runs along X on this square: the tangent is the X axis (either way round).
  const float* tangent = data->GetElement(0, kSemanticTangent, 0);
  ASSERT_NE(tangent, nullptr);
  EXPECT_NEAR(std::fabs(tangent[0]), 1.0, 1e-5);
  EXPECT_NEAR(tangent[1], 0.0, 1e-5);
}

TEST_F(MeshDisplayObjectTest, ACornerOutsideTheControlPointsInvalidatesTheMesh) {
  // Per-corner UVs make the fill non-indexed, where the corner would index the points.
  ZnxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}}, {{0, 1, 7}});
  AddUVs(mesh, 2, {{0, 0}, {1, 0}, {1, 1}});
  MeshDisplayObject display(mesh, &mCore);
  EXPECT_FALSE(display.IsValid());
}

TEST_F(MeshDisplayObjectTest, AdjacencyPairsSeamsAcrossVertexIndicesAndBordersAnswerThemselves) {
  // Two triangles sharing the edge (1,0,0)-(0,1,0), the second through its own copies of the
  // two points (a UV seam), one of them off by less than the fuzz.
  ZnxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0.000004, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}},
                       {{0, 1, 2}, {3, 5, 4}});
  AddControlPointNormals(mesh);
  MeshDisplayObject display(mesh, &mCore);
  ASSERT_TRUE(display.IsIndexed());
  ASSERT_TRUE(display.BuildAdjacencyIndices());
  ASSERT_EQ(display.GetAdjacencyCount(), 18);
  const int32_t* a = display.GetAdjacencyIndices();
  // Triangle 0: corners, then its edges 0-1 (border), 1-2 (the seam: the other's 3-4 pair
  // in this edge's direction), 2-0 (border).
  const int32_t first[9] = {0, 1, 2, 0, 1, 3, 4, 2, 0};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(a[i], first[i]) << i;
  // Triangle 1: edges 3-5 and 5-4 border, 4-3 the seam seen from the first triangle.
  const int32_t second[9] = {3, 5, 4, 3, 5, 5, 4, 2, 1};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(a[9 + i], second[i]) << i;
}

TEST_F(MeshDisplayObjectTest, NoAdjacencyPast100000Polygons) {
  std::vector<std::vector<int32_t>> triangles(100001, std::vector<int32_t>{0, 1, 2});
  ZnxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, triangles);
  MeshDisplayObject display(mesh, &mCore);
  ASSERT_TRUE(display.IsValid());
  EXPECT_FALSE(display.BuildAdjacencyIndices());
  EXPECT_EQ(display.GetAdjacencyIndices(), nullptr);
}

// Welded as it is filled, a block is the plain block read through its index list, byte for
// byte, including the zero vertices of corners past the third of an untriangulated polygon, and
// its adjacency list is the plain one renamed. Blocks by control point are never welded.
TEST_F(MeshDisplayObjectTest, AWeldedBlockIsThePlainBlockReadThroughItsIndices) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> polygons;
    int32_t uvMapping;  // 0: no UVs
    std::vector<ZnxVector2> uvs;
    bool welded;
    uint32_t distinct;
  } const cases[] = {
      {"square, UVs shared at the diagonal", {{0, 1, 2}, {0, 2, 3}}, 2,
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}, true, 4},
      {"square, a UV seam at the diagonal", {{0, 1, 2}, {0, 2, 3}}, 2,
       {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {0.5, 1}, {0, 1}}, true, 5},
      {"every corner its own UV", {{0, 1, 2}, {0, 2, 3}}, 2,
       {{0, 0}, {1, 0}, {1, 1}, {0.1, 0}, {1, 0.9}, {0, 1}}, false, 6},
      // The quad's fourth corner is not drawn: a zero vertex, the same one twice.
      {"two quads left whole", {{0, 1, 2, 3}, {0, 1, 2, 3}}, 0, {}, true, 4},
      {"UVs by control point", {{0, 1, 2}, {0, 2, 3}}, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, 4},
  };
  for (const Case& c : cases) {
    ZnxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, c.polygons);
    if (c.uvMapping) AddUVs(mesh, c.uvMapping, c.uvs);
    if (c.uvMapping == 1) AddControlPointNormals(mesh);
    MeshDisplayObject plain(mesh, &mCore);
    MeshDisplayObject welded(mesh, &mCore, true);
    ASSERT_TRUE(plain.IsValid() && welded.IsValid()) << c.name;
    EXPECT_EQ(welded.IsWelded(), c.welded) << c.name;
    EXPECT_EQ(welded.IsIndexed(), plain.IsIndexed()) << c.name;
    const VertexData* a = plain.GetVertexData(false);
    const VertexData* b = welded.GetVertexData(false);
    ASSERT_TRUE(a && b) << c.name;
    ASSERT_EQ(a->GetStrideBytes(), b->GetStrideBytes()) << c.name;
    EXPECT_EQ(b->GetVertexCount(), c.distinct) << c.name;
    const uint32_t stride = a->GetStrideBytes();
    const auto* plainBytes = reinterpret_cast<const uint8_t*>(a->GetVertexData());
    const auto* weldedBytes = reinterpret_cast<const uint8_t*>(b->GetVertexData());
    if (!c.welded) {
      // As filled: the same vertices and indices as the plain block.
      ASSERT_EQ(b->GetVertexCount(), a->GetVertexCount()) << c.name;
      ASSERT_EQ(b->GetIndexCount(), a->GetIndexCount()) << c.name;
      EXPECT_EQ(std::memcmp(plainBytes, weldedBytes, size_t(a->GetVertexCount()) * stride), 0) << c.name;
      for (uint32_t i = 0; i < a->GetIndexCount(); ++i) EXPECT_EQ(a->GetIndexData()[i], b->GetIndexData()[i]) << c.name;
      continue;
    }
    ASSERT_EQ(b->GetIndexCount(), a->GetVertexCount()) << c.name;
    const int32_t* indices = b->GetIndexData();
    for (uint32_t k = 0; k < a->GetVertexCount(); ++k) {
      ASSERT_LT(uint32_t(indices[k]), b->GetVertexCount()) << c.name;
      EXPECT_EQ(std::memcmp(weldedBytes + size_t(indices[k]) * stride, plainBytes + size_t(k) * stride, stride), 0)
          << c.name << " corner " << k;
    }
    ASSERT_TRUE(plain.BuildAdjacencyIndices() && welded.BuildAdjacencyIndices()) << c.name;
    ASSERT_EQ(welded.GetAdjacencyCount(), plain.GetAdjacencyCount()) << c.name;
    for (int32_t n = 0; n < plain.GetAdjacencyCount(); ++n) {
      EXPECT_EQ(welded.GetAdjacencyIndices()[n], indices[plain.GetAdjacencyIndices()[n]]) << c.name << " " << n;
    }
  }
}

TEST(FuzzyPositionTest, PositionsWithinTheFuzzCompareEqual) {
  const float a[3] = {1, 2, 3};
  const float near[3] = {1.000009f, 1.999991f, 3.000009f};
  const float greaterY[3] = {1, 2.0001f, 0};
  EXPECT_FALSE(FuzzyPositionLess(a, near));
  EXPECT_FALSE(FuzzyPositionLess(near, a));
  EXPECT_TRUE(FuzzyPositionLess(a, greaterY));
  EXPECT_FALSE(FuzzyPositionLess(greaterY, a));
}

class SkinDisplayObjectTest : public MeshDisplayObjectTest {
 protected:
  // A skin on the mesh with one cluster per weight on control point 0, each linked to a bone
  // node at the given translation (bind pose at the origin).
  ZnxSkin* Skin(ZnxMesh* mesh, const std::vector<double>& weights, const std::vector<ZnxVector4>& moves) {
    ZnxSkin* skin = ZnxSkin::Create(mScene, "skin");
    mesh->AddDeformer(skin);
    for (size_t i = 0; i < weights.size(); ++i) {
      ZnxCluster* cluster = ZnxCluster::Create(mScene, "cluster");
      ZnxNode* bone = ZnxNode::Create(mScene, "bone");
      mScene->GetRootNode()->AddChild(bone);
      if (i < moves.size()) bone->LclTranslation.Set(ZnxVector3(moves[i][0], moves[i][1], moves[i][2]));
      cluster->SetLink(bone);
      cluster->SetLinkMode(ZnxCluster::eNormalize);
      cluster->AddControlPointIndex(0, weights[i]);
      skin->AddCluster(cluster);
    }
    return skin;
  }
};

TEST_F(SkinDisplayObjectTest, TheFourHeaviestInfluencesBlendDividedByTheirSum) {
  ZnxMesh* mesh = Square();
  const std::vector<double> weights = {0.05, 0.5, 0.04, 0.3, 0.1};
  const std::vector<ZnxVector4> moves = {{0, 0, 8, 0}, {2, 0, 0, 0}, {0, 0, 100, 0}, {0, 4, 0, 0}, {1, 1, 1, 0}};
  ZnxSkin* skin = Skin(mesh, weights, moves);
  mCore.GetRenderer()->SetHardwareSkinning(false);
  SkinDisplayObject display(skin, &mCore);
  ASSERT_EQ(display.GetLinkedClusterCount(), 5);
  const SkinDisplayObject::Influence* record = display.GetInfluence(0);
  ASSERT_NE(record, nullptr);
  // Largest first: clusters 1 (0.5), 3 (0.3), 4 (0.1), 0 (0.05); cluster 2 (0.04) falls out.
  const int32_t bones[4] = {1, 3, 4, 0};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(record->bones[i], bones[i]);
  uint8_t bytes[4];
  display.FetchBlendWeights(0, bytes);
  EXPECT_EQ(bytes[0], 127);  // 0.5 x 255 truncated
  EXPECT_EQ(display.GetInfluence(1)->bones[0], -1);
  display.FetchBlendIndices(1, bytes);
  EXPECT_EQ(bytes[0], 255);

  ASSERT_TRUE(display.Update(ZnxTime(0)) == false);  // no target yet: nothing to blend into
  VertexData source(MeshVertexFormat, nullptr, 4, nullptr, 0);
  VertexData target(MeshVertexFormat, nullptr, 4, nullptr, 0);
  source.GetElement(0, kSemanticPosition, 0)[0] = 10.0f;
  source.GetElement(1, kSemanticPosition, 0)[1] = 3.0f;
  ASSERT_TRUE(display.BlendVertices(source, target, true));
  // (10,0,0) moved by each bone's translation, weighted, over 0.95.
  const double sum = 0.5 + 0.3 + 0.1 + 0.05;
  const double expected[3] = {(0.5 * 12 + 0.3 * 10 + 0.1 * 11 + 0.05 * 10) / sum,
                              (0.3 * 4 + 0.1 * 1) / sum, (0.1 * 1 + 0.05 * 8) / sum};
  const float* p = target.GetElement(0, kSemanticPosition, 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(p[i], expected[i], 1e-4) << i;
  // A control point without influence keeps its position.
  EXPECT_FLOAT_EQ(target.GetElement(1, kSemanticPosition, 0)[1], 3.0f);
}

TEST_F(SkinDisplayObjectTest, ClusterMatricesFollowTheLinkMode) {
  // One bone at (2, 0, 0) weighting control point 0 fully; the mesh's node at (0, 5, 0); in the
  // additive case an associate model at (0, 0, 3). Bind poses and transforms are identities,
  // so the normal mode moves a point by the bone less the mesh node (G^-1 L), and the additive
  // mode by the bone less the associate model (Ag^-1 L).
  const struct {
    int32_t mode;
    bool associate;
    double expected[3];
  } cases[] = {{ZnxCluster::eNormalize, false, {12, -5, 0}}, {ZnxCluster::eAdditive, true, {12, 0, -3}},
               {ZnxCluster::eAdditive, false, {12, -5, 0}}};
  mCore.GetRenderer()->SetHardwareSkinning(false);
  for (const auto& c : cases) {
    ZnxMesh* mesh = Square();
    mesh->GetNode(0)->LclTranslation.Set(ZnxVector3(0, 5, 0));
    ZnxSkin* skin = Skin(mesh, {1.0}, {{2, 0, 0, 0}});
    ZnxCluster* cluster = skin->GetCluster(0);
    cluster->SetLinkMode(c.mode);
    if (c.associate) {
      ZnxNode* model = ZnxNode::Create(mScene, "model");
      mScene->GetRootNode()->AddChild(model);
      model->LclTranslation.Set(ZnxVector3(0, 0, 3));
      cluster->SetAssociateModel(model);
    }
    SkinDisplayObject display(skin, &mCore);
    ASSERT_EQ(display.GetLinkMode(), c.mode);
    display.Update(ZnxTime(0));
    VertexData source(MeshVertexFormat, nullptr, 4, nullptr, 0);
    VertexData target(MeshVertexFormat, nullptr, 4, nullptr, 0);
    source.GetElement(0, kSemanticPosition, 0)[0] = 10.0f;
    ASSERT_TRUE(display.BlendVertices(source, target, true));
    const float* p = target.GetElement(0, kSemanticPosition, 0);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.expected[i], 1e-5) << c.mode << " " << c.associate << " " << i;
  }
}

TEST_F(SkinDisplayObjectTest, BonesPastThePaletteAreDroppedNotWrapped) {
  ZnxMesh* mesh = Square();
  std::vector<double> weights(257, 0.0);
  weights[256] = 1.0;  // only the 257th cluster weighs control point 0
  ZnxSkin* skin = Skin(mesh, weights, {});
  SkinDisplayObject display(skin, &mCore);
  EXPECT_EQ(display.GetLinkedClusterCount(), 255);
  ASSERT_NE(display.GetInfluence(0), nullptr);
  EXPECT_EQ(display.GetInfluence(0)->bones[0], 256);
  uint8_t indices[4], bytes[4];
  display.FetchBlendIndices(0, indices);
  display.FetchBlendWeights(0, bytes);
  // 256 would wrap to bone 0; it is dropped instead.
  EXPECT_EQ(indices[0], 255);
  EXPECT_EQ(bytes[0], 0);
}

TEST_F(SkinDisplayObjectTest, GpuSkinningGrowsTheFormatAndCpuSkinningKeepsACopy) {
  ZnxMesh* gpu = Square();
  Skin(gpu, {1.0}, {});
  MeshDisplayObject onGpu(gpu, &mCore);
  ASSERT_TRUE(onGpu.IsValid());
  EXPECT_FALSE(onGpu.NeedsDeformableCopy());
  EXPECT_FALSE(onGpu.IsIndexed());
  EXPECT_EQ(FindStandardVertexFormat(onGpu.GetVertexData(false)->GetFormat()), 2);
  const uint8_t* blend = reinterpret_cast<const uint8_t*>(onGpu.GetVertexData(false)->GetElement(0, kSemanticBlendIndices, 0));
  EXPECT_EQ(blend[0], 0);
  EXPECT_EQ(blend[1], 255);

  mCore.GetRenderer()->SetHardwareSkinning(false);
  ZnxMesh* cpu = Square();
  Skin(cpu, {1.0}, {{0, 5, 0, 0}});
  MeshDisplayObject onCpu(cpu, &mCore);
  ASSERT_TRUE(onCpu.IsValid());
  EXPECT_TRUE(onCpu.NeedsDeformableCopy());
  EXPECT_EQ(FindStandardVertexFormat(onCpu.GetVertexData(false)->GetFormat()), 1);
  ASSERT_TRUE(onCpu.Update(ZnxTime(0)));
  // The deformable copy follows the bone up by 5; the undeformed block stays.
  EXPECT_NEAR(onCpu.GetVertexData(true)->GetElement(0, kSemanticPosition, 0)[1], 5.0, 1e-5);
  EXPECT_NEAR(onCpu.GetVertexData(false)->GetElement(0, kSemanticPosition, 0)[1], 0.0, 1e-6);
  // With deformations off the undeformed block is drawn.
  mCore.GetRenderer()->GetViewOptions().DeformationsEnable = false;
  EXPECT_EQ(onCpu.GetVertexData(true), onCpu.GetVertexData(false));
}

}  // namespace
