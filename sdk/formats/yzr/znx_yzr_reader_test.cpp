// The YZR reader through the importer, on files the tests' chunk writer makes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_test_writer.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace yzr_test;

// A quad of two triangles in the file's XY plane with one material and texture coordinates.
YzrTestChunk QuadObject(const std::string& name, const std::string& material = "") {
  // Both triangles are in smoothing group 1, and when a material is given its group covers faces 0
  // and 1, so the whole quad uses it.
  YzrTestChunk faces = FaceArray({{0, 1, 2}, {0, 2, 3}}, {SmoothGroup({1, 1})});
  if (!material.empty()) faces.Add(MaterialGroup(material, {0, 1}));
  return MeshObject(name, {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                           TexVerts({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), faces});
}

// A material entry with a red diffuse, 25 percent shininess and a decal chunk. A non-empty `map`
// adds a first texture map at 100 percent, and a non-empty `map2` adds a second map at 50 percent;
// each map names its own file.
YzrTestChunk Material(const std::string& name, const std::string& map, const std::string& map2 = "") {
  YzrTestChunk entry(MAT_ENTRY);
  entry.Add({Name(MAT_NAME, name), YzrTestChunk(MAT_DIFFUSE).Add(Color24(255, 0, 0)),
             YzrTestChunk(MAT_SHININESS).Add(IntPercent(25)), YzrTestChunk(MAT_DECAL)});
  if (!map.empty()) entry.Add(YzrTestChunk(MAT_TEXMAP).Add({IntPercent(100), Name(MAT_MAPNAME, map)}));
  if (!map2.empty()) entry.Add(YzrTestChunk(MAT_TEX2MAP).Add({IntPercent(50), Name(MAT_MAPNAME, map2)}));
  return entry;
}

// Each test gets a fresh manager and scene from SetUp, and files are written into a per-fixture
// folder.
class YzrReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }
  // Destroys the manager and makes a new manager and scene, so that the next Read imports into an
  // empty scene.
  void Reset() {
    TearDown();
    SetUp();
  }

  // Writes the bytes to `name` inside the test folder and records a failed write as a test
  // failure. The path is returned either way.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = mFolder + "/" + name;
    EXPECT_TRUE(WriteFile(path, bytes));
    return path;
  }

  // Imports `bytes` into mScene through a new importer. The reader's ReferenceNode and Filter
  // options are set after Initialize and before Import. The importer's error string is saved in
  // mStatusText before the importer is destroyed, so failing tests can print it. Read returns
  // false as soon as Initialize fails.
  bool Read(const std::string& bytes, bool referenceNode = false, const std::string& name = "scene.yzr",
            bool filter = false) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    const std::string path = Write(name, bytes);
    if (!importer->Initialize(path.c_str())) return false;
    importer->GetIOSettings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Vep_yzr|ReferenceNode", referenceNode);
    importer->GetIOSettings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Vep_yzr|Filter", filter);
    const bool ok = importer->Import(mScene);
    mStatusText = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }

  // Depth-first search from the root node with an explicit stack. It returns the first node with
  // that exact name, so when names repeat it gives whichever one the traversal pops first, and
  // nullptr when none matches.
  ZnxNode* Find(const char* name) const {
    std::vector<ZnxNode*> stack{mScene->GetRootNode()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (std::string(node->GetName()) == name) return node;
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    return nullptr;
  }

  // The first layer of the scene's first animation stack, or nullptr when the import made no
  // stack.
  ZnxAnimLayer* Layer() const {
    ZnxAnimStack* stack = mScene->GetSourceObject<ZnxAnimStack>(0);
    return stack ? stack->GetLayer(0) : nullptr;
  }

  // Looks up the curve without creating it (last argument false), so a channel the reader never
  // animated gives nullptr.
  ZnxAnimCurve* Curve(ZnxProperty& property, const char* channel) const {
    return property.GetCurveInLayer(Layer(), property.GetName(), channel, false);
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxTestFolder mTestFolder;
  // mTestFolder is declared before mFolder and so is constructed first, which lets mFolder take
  // its path during member initialisation.
  const std::string mFolder = mTestFolder.Path();
  std::string mStatusText;
};

// Compares only the first three components within 1e-5; the fourth component is not checked.
void ExpectPoint(const ZnxVector4& p, double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-5);
  EXPECT_NEAR(p[1], y, 1e-5);
  EXPECT_NEAR(p[2], z, 1e-5);
}

TEST_F(YzrReaderTest, PositionsTurnYUpAndScaleOnTheRootOrOnEveryPoint) {
  // The file point (1, 2, 3) turned Y-up is (1, 3, -2). Without a reference node every coordinate
  // is multiplied by 2.54 times the master scale 2, which is 5.08, giving (5.08, 15.24, -10.16).
  const std::string file =
      MeshFile({FloatChunk(MASTER_SCALE, 2.0f),
                MeshObject("Tri", {PointArray({{1, 2, 3}, {0, 0, 0}, {1, 0, 0}}), FaceArray({{0, 1, 2}})})})
          .Bytes();
  ASSERT_TRUE(Read(file)) << mStatusText;
  ZnxNode* node = Find("Tri");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetParent(), mScene->GetRootNode());
  // No key-framer: one node per mesh at the origin; the take runs 0 to 150 frames at 30 fps.
  EXPECT_EQ(node->LclTranslation.Get<ZnxVector3>(), ZnxVector3(0, 0, 0));
  EXPECT_EQ(node->LclScaling.Get<ZnxVector3>(), ZnxVector3(1, 1, 1));
  ExpectPoint(node->GetMesh()->GetControlPoints()[0], 2.54 * 2, 3 * 2.54 * 2, -2 * 2.54 * 2);
  ZnxTakeInfo* take = mScene->GetTakeInfo("Take 001");
  ASSERT_NE(take, nullptr);
  // A stop of 5.0 seconds is 150 frames at 30 per second.
  EXPECT_DOUBLE_EQ(take->mLocalTimeSpan.GetStop().GetSecondDouble(), 5.0);
  EXPECT_EQ(take->mLocalTimeSpan.GetStart().Get(), 0);

  // The same file with the reference node on: the 5.08 factor moves onto the scaling of the
  // Znx_Root node, the mesh hangs under that node, and its points stay in file units, only turned
  // to (1, 3, -2).
  Reset();
  ASSERT_TRUE(Read(file, true)) << mStatusText;
  ZnxNode* root = Find("Znx_Root");
  ASSERT_NE(root, nullptr);
  const ZnxVector3 scaling = root->LclScaling.Get<ZnxVector3>();
  EXPECT_NEAR(scaling.mData[0], 5.08, 1e-6);
  ASSERT_NE(Find("Tri"), nullptr);
  EXPECT_EQ(Find("Tri")->GetParent(), root);
  ExpectPoint(Find("Tri")->GetMesh()->GetControlPoints()[0], 1, 3, -2);
}

TEST_F(YzrReaderTest, CubeWithSixSmoothingGroupsHasFlatNormals) {
  const std::vector<Point> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Sides (outward): -z, +z, -y, +x, +y, -x; two triangles each, counter-clockwise from outside.
  const std::vector<Face> faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  // Each pair of triangles has its own single-bit smoothing group, so no two sides share a group.
  // The reader therefore splits corners per side: 6 sides times 4 corners gives 24 control points
  // instead of 8.
  const std::vector<uint32_t> groups = {1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32};
  ASSERT_TRUE(Read(MeshFile({MeshObject("Cube", {PointArray(corners), FaceArray(faces, {SmoothGroup(groups)})})}).Bytes(),
                   true))
      << mStatusText;
  ZnxMesh* mesh = Find("Cube")->GetMesh();
  ASSERT_EQ(mesh->GetControlPointsCount(), 24);
  ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  // The file's side normals, turned Y-up: (x, y, z) -> (x, z, -y).
  const double expected[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
  std::vector<int32_t> uses(24, 0);
  // Faces come in pairs per side in the order of `expected`, so polygon p lies on side p / 2.
  // Every corner of that polygon must carry that side's normal, and `uses` then confirms that each
  // of the 24 control points belongs to some polygon.
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t cp = mesh->GetPolygonVertex(p, c);
      ++uses[size_t(cp)];
      const ZnxVector4 n = normals->GetDirectArray().GetAt(cp);
      ExpectPoint(n, expected[p / 2][0], expected[p / 2][1], expected[p / 2][2]);
    }
  }
  for (int32_t u : uses) EXPECT_GT(u, 0);
}

TEST_F(YzrReaderTest, KeysWithFallingFramesAreDroppedAndFramesAreThirtiethsOfASecond) {
  // Frames run 0, 10, 10, 5, 20, 15. Only 0, 10 and 20 keep rising, so three keys remain, and the
  // 9 values of the dropped keys never appear. The key at frame 20 has spline flag 1 with a
  // tension of 0.5.
  const std::vector<Key> keys = {{0, 0, {}, {0, 0, 0}}, {10, 0, {}, {1, 0, 0}}, {10, 0, {}, {9, 9, 9}},
                                 {5, 0, {}, {9, 9, 9}}, {20, 1, {0.5f}, {2, 0, 0}}, {15, 0, {}, {9, 9, 9}}};
  const std::string file = MeshFile({QuadObject("Box")}, {KfHeader(5, "", 100),
                                                          Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF,
                                                               {Track(POS_TRACK_TAG, keys)})})
                               .Bytes();
  ASSERT_TRUE(Read(file, true)) << mStatusText;
  ZnxNode* node = Find("Box");
  ASSERT_NE(node, nullptr);
  ZnxAnimCurve* x = Curve(node->LclTranslation, "X");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->KeyGetCount(), 3);
  EXPECT_DOUBLE_EQ(x->KeyGetTime(1).GetSecondDouble(), 10.0 / 30.0);
  EXPECT_DOUBLE_EQ(x->KeyGetTime(2).GetSecondDouble(), 20.0 / 30.0);
  EXPECT_FLOAT_EQ(x->KeyGetValue(2), 2.0f);
  // The take ends at the last accepted frame: 20 / 30 of a second.
  ZnxTakeInfo* take = mScene->GetTakeInfo("Take 001");
  ASSERT_NE(take, nullptr);
  EXPECT_NEAR(take->mLocalTimeSpan.GetStop().GetSecondDouble(), 20.0 / 30.0, 1e-9);
}

TEST_F(YzrReaderTest, RelativeRotationKeysCompose) {
  // Each key is a quarter turn about the file's Z axis relative to the key before it. Key 2
  // therefore holds the composition of two quarter turns.
  const float quarter = float(M_PI / 2);
  const std::string file =
      MeshFile({QuadObject("Box")},
               {Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF,
                     {Track(ROT_TRACK_TAG, {{0, 0, {}, {0, 0, 0, 1}}, {10, 0, {}, {quarter, 0, 0, 1}},
                                            {20, 0, {}, {quarter, 0, 0, 1}}})})})
          .Bytes();
  ASSERT_TRUE(Read(file, true)) << mStatusText;
  ZnxNode* node = Find("Box");
  ZnxAnimCurve* curves[3] = {Curve(node->LclRotation, "X"), Curve(node->LclRotation, "Y"), Curve(node->LclRotation, "Z")};
  for (ZnxAnimCurve* c : curves) ASSERT_NE(c, nullptr);
  ASSERT_EQ(curves[0]->KeyGetCount(), 3);
  // Two quarter turns about the file's Z axis are a half turn about the scene's Y axis.
  ZnxAffineMatrix m;
  // Rebuilds the matrix from the three Euler curves at key 2 and compares it element by element
  // with a half turn about Y.
  m.SetRotation(ZnxVector4(curves[0]->KeyGetValue(2), curves[1]->KeyGetValue(2), curves[2]->KeyGetValue(2), 0));
  const double halfTurnAboutY[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.Get(r, c), halfTurnAboutY[r][c], 1e-5) << r << "," << c;
  }
}

TEST_F(YzrReaderTest, CamerasLightsTargetsAndHierarchy) {
  // A camera object whose eighth float is the lens value handed in, with every other float fixed.
  auto camera = [](const std::string& name, float lens) {
    return YzrTestChunk(NAMED_OBJECT).Str(name).Add(YzrTestChunk(N_CAMERA).Floats({0, 0, 0, 1, 1, 1, 0, lens}));
  };
  const std::string file =
      MeshFile({QuadObject("Box"), QuadObject("Lid"), camera("Cam", 48), camera("Zero", 0),
                YzrTestChunk(NAMED_OBJECT).Str("Spot").Add(YzrTestChunk(N_DIRECT_LIGHT).Floats({0, 0, 0}).Add(
                    {YzrTestChunk(DL_SPOTLIGHT).Floats({1, 1, 1, 30, 40}), FloatChunk(DL_MULTIPLIER, 0.5f)})),
                YzrTestChunk(NAMED_OBJECT).Str("Omni").Add(YzrTestChunk(N_DIRECT_LIGHT).Floats({0, 0, 0}))},
               {Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF, {YzrTestChunk(PIVOT).Floats({1, 0, 0})}),
                Node(OBJECT_NODE_TAG, 1, "Lid", 0), Node(OBJECT_NODE_TAG, 2, "A", 3),
                Node(OBJECT_NODE_TAG, 3, "B", 2), Node(CAMERA_NODE_TAG, 4, "Cam", 1),
                Node(TARGET_NODE_TAG, 5, "Cam", 0xFFFF), Node(CAMERA_NODE_TAG, 6, "Zero", 0xFFFF),
                Node(SPOTLIGHT_NODE_TAG, 7, "Spot", 0xFFFF,
                     {Track(HOT_TRACK_TAG, {{0, 0, {}, {33}}})}),
                Node(L_TARGET_NODE_TAG, 8, "Spot", 0xFFFF), Node(LIGHT_NODE_TAG, 9, "Omni", 0)})
          .Bytes();
  ASSERT_TRUE(Read(file, true)) << mStatusText;
  ZnxNode* box = Find("Box");
  ZnxNode* lid = Find("Lid");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->GetParent(), box);
  // The pivot moves the mesh's points: file x 1 comes off every point.
  ExpectPoint(box->GetMesh()->GetControlPoints()[1], 0, 0, 0);
  // Parent ids in a cycle: one of the two ends under the root node.
  ZnxNode* a = Find("A");
  ZnxNode* b = Find("B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Exactly one of A and B may be the other's parent; both being each other's parent would be a
  // cycle in the scene.
  EXPECT_TRUE((a->GetParent() == b) != (b->GetParent() == a));

  ZnxNode* cam = Find("Cam");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->GetParent(), lid);
  ASSERT_NE(Find("Cam.Target"), nullptr);
  EXPECT_EQ(cam->GetTarget(), Find("Cam.Target"));
  // The camera's target node has a parent id of 0xFFFF, yet the test expects it under the same
  // parent as its camera, which is Lid.
  EXPECT_EQ(Find("Cam.Target")->GetParent(), lid);
  auto* camera48 = static_cast<ZnxCamera*>(cam->GetNodeAttribute());
  ASSERT_NE(camera48, nullptr);
  EXPECT_NEAR(camera48->FocalLength.Get<double>(), 48.0, 1e-4);
  auto* camera0 = static_cast<ZnxCamera*>(Find("Zero")->GetNodeAttribute());
  ASSERT_NE(camera0, nullptr);
  // A lens of 0 must still give a finite focal length.
  EXPECT_TRUE(std::isfinite(camera0->FocalLength.Get<double>()));

  ZnxNode* spot = Find("Spot");
  ASSERT_NE(spot, nullptr);
  auto* light = static_cast<ZnxLight*>(spot->GetNodeAttribute());
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->LightType.Get<int32_t>(), int32_t(ZnxLight::eSpot));
  // The hotspot track's single key, 33, becomes OuterAngle, and the multiplier 0.5 becomes an
  // intensity of 100 × 0.5 = 50.
  EXPECT_EQ(light->OuterAngle.Get<double>(), 33.0);
  EXPECT_EQ(light->Intensity.Get<double>(), 50.0);
  EXPECT_EQ(spot->GetTarget(), Find("Spot.Target"));
  ZnxNode* omni = Find("Omni");
  ASSERT_NE(omni, nullptr);
  EXPECT_EQ(omni->GetParent(), box);
  EXPECT_EQ(static_cast<ZnxLight*>(omni->GetNodeAttribute())->LightType.Get<int32_t>(), int32_t(ZnxLight::ePoint));
}

TEST_F(YzrReaderTest, MaterialsTexturesAndTheirNames) {
  const std::string file =
      MeshFile({Material("Red", "wood.png"), Material("Blue", "wood.png", "wood.png"),
                Material("Far", "../../outside/x.png"), Material("Win", "C:\\tex\\a.jpg"), QuadObject("Box", "Blue"),
                MeshObject("Short", {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), TexVerts({{0.5f, 0.5f}}),
                                     FaceArray({{0, 1, 2}}, {MaterialGroup("Red", {0})})})},
               {})
          .Bytes();
  // Reads without a reference node, under a name that differs from the default.
  ASSERT_TRUE(Read(file, false, "textured.yzr")) << mStatusText;
  std::vector<std::string> names;
  std::vector<std::string> paths;
  for (int32_t i = 0; i < mScene->GetSourceObjectCount<ZnxFileTexture>(); ++i) {
    ZnxFileTexture* texture = mScene->GetSourceObject<ZnxFileTexture>(i);
    names.push_back(texture->GetName());
    paths.push_back(texture->GetFileName());
  }
  // Three maps name wood.png (one in Red, two in Blue). The texture names must still be unique:
  // the first keeps the plain name, then `-1` and `-1.2` are appended in turn.
  EXPECT_EQ(names, (std::vector<std::string>{"wood.png", "wood.png-1", "wood.png-1.2", "../../outside/x.png",
                                             "C:\\tex\\a.jpg"}));
  EXPECT_EQ(paths[0], mFolder + "/wood.png");
  EXPECT_EQ(paths[1], mFolder + "/wood.png");
  // Names that leave the scene's folder keep only their file name inside it.
  EXPECT_EQ(paths[3], mFolder + "/x.png");
  EXPECT_EQ(paths[4], mFolder + "/a.jpg");

  ZnxNode* box = Find("Box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetMaterialCount(), 1);
  EXPECT_STREQ(box->GetMaterial(0)->GetName(), "Blue");
  auto* phong = static_cast<ZnxSurfacePhong*>(box->GetMaterial(0));
  // For Blue's 25 percent shininess the test expects a shininess exponent of 2 to the fifth power,
  // 32.
  EXPECT_NEAR(phong->ShininessExponent.Get<double>(), std::pow(2.0, 5.0), 1e-9);
  ZnxMesh* mesh = box->GetMesh();
  // Blue has two texture maps, and the test expects its mesh to have two layers.
  EXPECT_EQ(mesh->GetLayerCount(), 2);
  // A TEX_VERTS shorter than the points gives (0, 0) to the points it lacks.
  ZnxLayerElementUV* uvs = Find("Short")->GetMesh()->GetLayer(0)->GetUVs();
  ASSERT_NE(uvs, nullptr);
  ASSERT_EQ(uvs->GetDirectArray().GetCount(), 3);
  EXPECT_EQ(uvs->GetDirectArray().GetAt(0)[0], 0.5);
  EXPECT_EQ(uvs->GetDirectArray().GetAt(2)[0], 0.0);
}

TEST_F(YzrReaderTest, LongNamesMatchTheirOwnNodes) {
  // The node records list the meshes in the opposite order to the objects, so finding the mesh by
  // position would swap them. The 2-polygon quad and the 1-triangle mesh must stay with their own
  // names.
  const std::string file =
      MeshFile({QuadObject("LongMeshName1"), MeshObject("LongMeshName2", {PointArray({{5, 5, 5}, {6, 5, 5}, {6, 6, 5}}),
                                                                          FaceArray({{0, 1, 2}})})},
               {Node(OBJECT_NODE_TAG, 0, "LongMeshName2", 0xFFFF), Node(OBJECT_NODE_TAG, 1, "LongMeshName1", 0xFFFF)})
          .Bytes();
  ASSERT_TRUE(Read(file, true)) << mStatusText;
  ASSERT_NE(Find("LongMeshName1"), nullptr);
  EXPECT_EQ(Find("LongMeshName1")->GetMesh()->GetPolygonCount(), 2);
  EXPECT_EQ(Find("LongMeshName2")->GetMesh()->GetPolygonCount(), 1);
}

TEST_F(YzrReaderTest, RefusedDocumentsAndMissingFiles) {
  ZnxStatus status;
  // A bare reader outside the importer, reporting into a local status so that each refusal's
  // message can be checked.
  ZnxYzrReader reader(mManager, 0, &status);
  EXPECT_FALSE(reader.Read(nullptr));
  EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
  ZnxDocument* document = ZnxDocument::Create(mManager, "document");
  EXPECT_FALSE(reader.Read(document));
  EXPECT_STREQ(status.GetErrorString(), "Document not supported");
  status.Clear();
  // FileOpen succeeds on a path that does not exist. The failure shows up only at Read, with code
  // 1 and the toolkit's open-error text.
  EXPECT_TRUE(reader.FileOpen((mFolder + "/missing.yzr").c_str()));
  EXPECT_FALSE(reader.Read(mScene));
  EXPECT_EQ(status.GetCode(), 1);
  EXPECT_STREQ(status.GetErrorString(), "YZR-ERR_OPENING_FILE: Could not open requested file");
}

// Damaged files each fail with a toolkit message or import what they hold, and a good file
// read after them imports whole.
TEST_F(YzrReaderTest, HostileFilesFailCleanlyAndLaterImportsWork) {
  const std::string good = MeshFile({QuadObject("Box", "Red"), Material("Red", "wood.png")},
                                    {Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF,
                                          {Track(POS_TRACK_TAG, {{0, 0, {}, {1, 2, 3}}})})})
                               .Bytes();
  // 100000 nested 0x3D3D headers. Each has a two-byte id and a four-byte little-endian length. The
  // length of entry i is (100000 - i) * 6, so each entry claims exactly the headers after it: the
  // first claims 600000 bytes and the last claims 6.
  std::string deep;
  for (int32_t i = 0; i < 100000; ++i) {
    const uint32_t length = uint32_t((100000 - i) * 6);
    deep += std::string("\x3D\x3D", 2);
    for (int b = 0; b < 4; ++b) deep.push_back(char((length >> (8 * b)) & 0xFF));
  }
  // The bytes at offsets 16 to 19 of a one-key position track are overwritten with 0xFF. The
  // damaged track is then appended raw after a node's id and header.
  std::string keyCount = Track(POS_TRACK_TAG, {{0, 0, {}, {1, 2, 3}}}).Bytes();
  for (int i = 16; i < 20; ++i) keyCount[size_t(i)] = char(0xFF);
  std::vector<std::string> variants;
  // Truncations of the good file: at 3 bytes, at 6 bytes, at 40 bytes, at half its size, and one
  // byte short.
  for (size_t cut : {size_t(3), size_t(6), size_t(40), good.size() / 2, good.size() - 1}) variants.push_back(good.substr(0, cut));
  // Chunk lengths forced to 0, to 5 (under the six-byte header) and to 400 (past the end of the
  // data).
  variants.push_back(YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).ForceLength(0)).Bytes());
  variants.push_back(YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).ForceLength(5)).Bytes());
  variants.push_back(YzrTestChunk(0x4D4D).Add(YzrTestChunk(0x3D3D).Add(Name(NAMED_OBJECT, "x")).ForceLength(400)).Bytes());
  variants.push_back(YzrTestChunk(0x4D4D).Raw(deep.data(), deep.size()).Bytes());
  variants.push_back(MeshFile({}, {YzrTestChunk(OBJECT_NODE_TAG).Add({U16Chunk(NODE_ID, 0), NodeHeader("K", 0xFFFF)})
                                       .Raw(keyCount.data(), keyCount.size())})
                         .Bytes());
  // Mesh edge cases: fewer texture vertices than points, face indices past a one-point array, an
  // empty smoothing list for two faces, empty material entries, an 80-character name, and a point
  // count of 60000 with no points after it.
  variants.push_back(MeshFile({MeshObject("T", {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), TexVerts({{1, 1}}),
                                                FaceArray({{0, 1, 2}})})})
                         .Bytes());
  variants.push_back(MeshFile({MeshObject("F", {PointArray({{0, 0, 0}}), FaceArray({{0, 1, 2}})})}).Bytes());
  variants.push_back(MeshFile({MeshObject("S", {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                                                FaceArray({{0, 1, 2}, {0, 2, 1}}, {SmoothGroup({})})})})
                         .Bytes());
  variants.push_back(MeshFile({YzrTestChunk(MAT_ENTRY).Add(YzrTestChunk(MAT_DIFFUSE))}).Bytes());
  variants.push_back(MeshFile({YzrTestChunk(MAT_ENTRY)}).Bytes());
  variants.push_back(MeshFile({YzrTestChunk(NAMED_OBJECT).Str(std::string(80, 'n'))}).Bytes());
  variants.push_back(MeshFile({YzrTestChunk(POINT_ARRAY).U16(60000)}).Bytes());
  // Two nodes share id 0, and a face group names a material that does not exist and lists faces 9
  // and 60000 of a one-face mesh.
  variants.push_back(MeshFile({}, {Node(OBJECT_NODE_TAG, 0, "P", 0), Node(OBJECT_NODE_TAG, 0, "Q", 0)}).Bytes());
  variants.push_back(MeshFile({MeshObject("M", {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                                                FaceArray({{0, 1, 2}}, {MaterialGroup("none", {0, 9, 60000})})})})
                         .Bytes());
  // An all-zero mesh matrix, which the reader needs to invert when it transforms the points.
  variants.push_back(MeshFile({MeshObject("Z", {YzrTestChunk(MESH_MATRIX).Floats({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                                                PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), FaceArray({{0, 1, 2}})})})
                         .Bytes());
  ASSERT_GE(variants.size(), 20u);
  // Each variant starts in a fresh scene, with ReferenceNode switched on for even indices and
  // Filter always on. A variant may either import or fail, but a failure must leave a non-empty
  // message.
  for (size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(i);
    Reset();
    const bool ok = Read(variants[i], i % 2 == 0, "hostile.yzr", true);
    if (!ok) {
      EXPECT_NE(mStatusText, "") << "a failure says why";
    }
  }
  // After all the damaged inputs, the good file must still import with its Box node and one
  // material.
  Reset();
  ASSERT_TRUE(Read(good)) << mStatusText;
  ASSERT_NE(Find("Box"), nullptr);
  EXPECT_EQ(Find("Box")->GetMaterialCount(), 1);
}

#ifdef VISTREL_YZR_PYTHON3

// Runs a command and gives its standard output; the exit status goes into `status`.
std::string RunCommand(const std::string& command, int* status) {
  // The command's output is read in 4096-byte blocks until fread returns 0. `status` is written
  // only when popen succeeds, so callers start it at -1 to tell a pipe that never opened from a
  // success.
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, got);
  *status = pclose(pipe);
  return output;
}

std::string FileBytes(const std::string& path) {
  // The whole file as binary bytes; a missing file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kYzrFixtures[] = {"box.yzr", "quad_short_uvs.yzr", "material_library.yzr", "extension_data.yzr",
                                    "crate.png"};

// The committed fixtures are what their script writes, and a second reading of the chunk
// layout finds every fixture, and every file the C++ chunk writer makes, well nested.
TEST_F(YzrReaderTest, FixturesMatchTheirScriptAndAnIndependentWalker) {
  int status = -1;
  // Regenerates the fixtures into the test folder and compares each of them byte for byte with the
  // committed copy in the test-data folder.
  RunCommand(std::string(VISTREL_YZR_PYTHON3) + " " VISTREL_TESTDATA_DIR "/make_fixtures.py " + mFolder, &status);
  ASSERT_EQ(status, 0);
  std::string files;
  for (const char* name : kYzrFixtures) {
    EXPECT_EQ(FileBytes(mFolder + "/" + name), FileBytes(std::string(VISTREL_TESTDATA_DIR "/") + name)) << name;
    files += std::string(" " VISTREL_TESTDATA_DIR "/") + name;
  }
  // Adds a file from the C++ chunk writer, with two texture maps and a rotation key whose spline
  // flags are 3, to the list of files the walker script checks.
  files += " " + Write("written.yzr", MeshFile({QuadObject("Box", "Red"), Material("Red", "wood.png", "b.png")},
                                               {Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF,
                                                     {Track(ROT_TRACK_TAG, {{0, 3, {0.1f, 0.2f}, {1, 0, 0, 1}}})})})
                                          .Bytes());
  const std::string walked = RunCommand(std::string(VISTREL_YZR_PYTHON3) + " " VISTREL_TESTDATA_DIR "/walk_chunks.py" + files, &status);
  EXPECT_EQ(status, 0) << walked;
  // The walker must exit with status 0 and report 117 chunks for box.yzr.
  EXPECT_NE(walked.find("box.yzr: 117 chunks"), std::string::npos) << walked;
}

// The reader's points (inverse object matrix, axes turned Y-up, pivot) and its composed
// rotation keys against a numpy model of the same file.
TEST_F(YzrReaderTest, GeometryAndRotationsMatchANumpyModel) {
  int status = -1;
  // The script prints whitespace-separated records. A `point` record gives the node name, the
  // control point index and x, y, z. Any other kind gives the node name, a frame and nine
  // row-major matrix entries.
  const std::string model =
      RunCommand(std::string(VISTREL_YZR_PYTHON3) + " " VISTREL_TESTDATA_DIR "/check_numpy.py " VISTREL_TESTDATA_DIR "/box.yzr", &status);
  ASSERT_EQ(status, 0) << "python3-numpy is needed (tools/install-deps.sh installs it)";
  ASSERT_TRUE(Read(FileBytes(VISTREL_TESTDATA_DIR "/box.yzr"), true, "box.yzr")) << mStatusText;
  int32_t points = 0, rotations = 0;
  std::istringstream lines(model);
  for (std::string kind, name; lines >> kind >> name;) {
    ZnxNode* node = Find(name.c_str());
    ASSERT_NE(node, nullptr) << name;
    if (kind == "point") {
      int32_t index;
      double x, y, z;
      lines >> index >> x >> y >> z;
      ExpectPoint(node->GetMesh()->GetControlPoints()[index], x, y, z);
      ++points;
    } else {
      int64_t frame;
      double expected[9];
      lines >> frame;
      for (double& v : expected) lines >> v;
      ZnxTime time;
      time.SetSecondDouble(double(frame) / 30.0);
      ZnxVector4 euler;
      ZnxAnimCurve* x = Curve(node->LclRotation, "X");
      // When the node has no X rotation curve, the static LclRotation is compared instead of
      // evaluated curves.
      if (x) {
        const char* channels[3] = {"X", "Y", "Z"};
        for (int32_t c = 0; c < 3; ++c) euler[c] = Curve(node->LclRotation, channels[c])->Evaluate(time);
      } else {
        const ZnxVector3 value = node->LclRotation.Get<ZnxVector3>();
        euler = ZnxVector4(value[0], value[1], value[2], 0.0);
      }
      ZnxAffineMatrix m;
      m.SetRotation(euler);
      for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(m.Get(r, c), expected[r * 3 + c], 1e-4) << name << " frame " << frame;
      }
      ++rotations;
    }
  }
  // The model is expected to yield exactly 48 point records and 4 rotation records.
  EXPECT_EQ(points, 48);
  EXPECT_EQ(rotations, 4);
}

#endif

}  // namespace
