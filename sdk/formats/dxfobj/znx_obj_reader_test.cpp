/*
 * Tests the OBJ reader mostly through the importer. Each test writes OBJ and MTL text into a test
 * folder, imports it into the fixture's scene, then finds nodes by name and checks meshes, layers,
 * materials, NURBS and the reader's notification details. Table tests call Reset between rows, so
 * every row starts with a new manager and scene. A few tests build a ZnxObjReader directly to
 * drive FileOpen, Read and ReadText without the importer. The last test checks the number scanner
 * from the OBJ text helpers against strtod, bit for bit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Holds one manager and one scene per test, plus a test folder that every written file goes into;
// nodes are looked up by name afterwards.
class ObjReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Only the manager is destroyed; the scene and any importer or notification made through it are
  // not released one by one here.
  void TearDown() override { mManager->Destroy(); }
  // A fresh manager and scene for the next row of a table.
  void Reset() {
    // TearDown comes first so that the old manager is gone before SetUp replaces mManager and
    // mScene; a notification made before Reset belongs to the old manager and must be made again.
    TearDown();
    SetUp();
  }

  // Writes into mFolder and returns the full path, which the importer and the reader's side-file
  // lookups resolve against.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = mFolder + "/" + name;
    // Binary mode keeps "\r\n" and lone "\r" bytes as written, which the line-ending test needs.
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // read.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Reads the text as model.obj without the reference node unless asked.
  bool Read(const std::string& text, bool referenceNode = false,
            const std::string& name = "model.obj") {
    // A new importer for each call, so the status text is that of this import only.
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    const std::string path = Write(name, text);
    if (!importer->Initialize(path.c_str())) return false;
    const char* option = "Import|AdvOptGrp|FileFormat|Obj|ReferenceNode";
    importer->GetIOSettings()->SetBoolProp(option, referenceNode);
    // The default passed to GetBoolProp is the opposite of the value set, so this check passes
    // only if the setting really holds the value rather than falling back to the default.
    EXPECT_EQ(importer->GetIOSettings()->GetBoolProp(option, !referenceNode), referenceNode);
    const bool ok = importer->Import(mScene);
    // The status text is copied before the importer is destroyed, because it belongs to the
    // importer.
    mStatusText = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }

  // Depth-first search from the root, the root itself included, returning the first node whose
  // name matches exactly; nullptr when none does.
  ZnxNode* Node(const char* name) const {
    std::vector<ZnxNode*> stack{mScene->GetRootNode()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (std::string(node->GetName()) == name) return node;
      // Children are pushed in order and popped last first, so later siblings are searched before
      // earlier ones.
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    return nullptr;
  }

  // nullptr both when no node has the name and when the node has no mesh.
  ZnxMesh* Mesh(const char* name) const {
    ZnxNode* node = Node(name);
    return node ? node->GetMesh() : nullptr;
  }

  // The control-point index of each corner, in the polygon's own order.
  static std::vector<int32_t> Polygon(ZnxMesh* mesh, int32_t polygon) {
    std::vector<int32_t> corners;
    for (int32_t c = 0; c < mesh->GetPolygonSize(polygon); ++c) {
      corners.push_back(mesh->GetPolygonVertex(polygon, c));
    }
    return corners;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxTestFolder mTestFolder;
  // Initialised from mTestFolder, which is declared on the line above and so is already built when
  // Path() is called.
  const std::string mFolder = mTestFolder.Path();
  std::string mStatusText;
};

// Reads from "testdata" relative to the working directory. A file that cannot be opened gives an
// empty string.
std::string ObjTestFixture(const char* name) {
  std::ifstream in(std::string("testdata/") + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ObjReaderTest, CubeBecomesOneMeshUnderTheReferenceNode) {
  // With the option on, the reference node is named after the file's stem: "model.obj" gives
  // "model_root".
  ASSERT_TRUE(Read(ObjTestFixture("cube.obj"), true));
  ZnxNode* reference = Node("model_root");
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetParent(), mScene->GetRootNode());
  ZnxNode* node = Node("default");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetParent(), reference);
  ZnxMesh* mesh = node->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // Eight control points and six faces. Corner lists keep the file's order, turned into zero-based
  // indices.
  EXPECT_EQ(mesh->GetControlPointsCount(), 8);
  ASSERT_EQ(mesh->GetPolygonCount(), 6);
  EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{0, 3, 2, 1}));
  EXPECT_EQ(Polygon(mesh, 5), (std::vector<int32_t>{3, 0, 4, 7}));
  EXPECT_EQ(mesh->GetControlPoints()[6][0], 1.0);
  // The fourth component of a position is 1.0 when the statement gives none.
  EXPECT_EQ(mesh->GetControlPoints()[6][3], 1.0);
  EXPECT_EQ(mesh->GetLayer(0)->GetNormals(), nullptr);
  EXPECT_EQ(mesh->GetLayer(0)->GetUVs(), nullptr);
  // The fixture gives no normals, texture coordinates or smoothing groups, so no layer element is
  // created for any of them.
  EXPECT_EQ(mesh->GetLayer(0)->GetSmoothing(), nullptr);
}

TEST_F(ObjReaderTest, GroupsCutTheSharedPoolsIntoTheirOwnRanges) {
  // Both groups index the same shared pools, yet each mesh holds only its own four points,
  // renumbered from 0.
  ASSERT_TRUE(Read(ObjTestFixture("two_groups.obj")));
  for (const char* name : {"lower", "upper"}) {
    ZnxMesh* mesh = Mesh(name);
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(mesh->GetControlPointsCount(), 4);
    EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{0, 1, 2, 3}));
    ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
    EXPECT_EQ(normals->GetDirectArray().GetAt(3)[2], 1.0);
  }
  // "upper" starts at z = 2, which shows its points come from its own slice of the shared pool.
  EXPECT_EQ(Mesh("upper")->GetControlPoints()[0][2], 2.0);
}

TEST_F(ObjReaderTest, IndexResolutionDropsCornersThatReachNothing) {
  struct Case {
    const char* face;
    std::vector<int32_t> corners;  // control-point indices; empty: no face
  };
  // Three positions precede the face: x = 10, 20, 30.
  const Case cases[] = {
      {"f 1 2 3", {0, 1, 2}},
      {"f -1 -2 -3", {2, 1, 0}},
      {"f 1 2 3 9", {0, 1, 2}},
      {"f 1 2 9", {}},      // two corners left: no face
      {"f 1 -4 3", {}},     // -4 reaches before the first position
      {"f 0 1 2", {}},
      {"f 1 2", {}},
      {"f 1 x 3", {}},
      {"f\t1\t2\t3", {0, 1, 2}},
      {"f 1/1 2/2 3/3", {0, 1, 2}},
      {"f 1//4 2//5 3//6", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Reset();
    // Every row must read successfully: a bad corner only drops that corner. Compare this with the
    // malformed pool statements below, which fail the whole read.
    const bool ok = Read(std::string("v 10 0 0\nv 20 0 0\nv 30 0 0\n") + c.face + "\n");
    ASSERT_TRUE(ok) << c.face;
    ZnxMesh* mesh = Mesh("default");
    // An empty expected list means no mesh exists at all.
    if (c.corners.empty()) {
      EXPECT_EQ(mesh, nullptr) << c.face;
    } else {
      ASSERT_NE(mesh, nullptr) << c.face;
      ASSERT_EQ(mesh->GetPolygonCount(), 1) << c.face;
      EXPECT_EQ(Polygon(mesh, 0), c.corners) << c.face;
    }
  }
}

TEST_F(ObjReaderTest, FacesLeftWithFewerThanThreeCornersAreCounted) {
  // The notification is created before the import so that the reader has somewhere to add its
  // details.
  ZnxUserNotification* notification = ZnxUserNotification::Create(mManager, "", "");
  // Trace: "f 1 2 7" keeps 2 corners, "f 8 9" keeps 0 and "f 1" keeps 1, so these three are
  // dropped. "f 1 2 3 4" keeps 3 and stays. That leaves two polygons and one detail with the count
  // 3.
  ASSERT_TRUE(Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 7\nf 8 9\nf 1 2 3 4\nf 1\n"));
  ASSERT_NE(Mesh("default"), nullptr);
  EXPECT_EQ(Mesh("default")->GetPolygonCount(), 2);
  // Entry 7 is the reader's kNotificationEntry.
  ZnxUserNotificationEntry* entry = notification->GetEntry(7);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->GetDetailCount(), 1);
  EXPECT_STREQ(entry->GetDetail(0)->CStr(), "3 face(s) with fewer than three corners dropped\n");
}

TEST_F(ObjReaderTest, PositionRangeAndNumbersFromTheStatements) {
  // The face uses positions 1 and 3. The mesh copies the whole range from the lowest to the
  // highest index used, so its points are 1, 2 and 3. A "vt" with a single value after the face is
  // accepted.
  ASSERT_TRUE(Read("v 1 2 3 0.5\nv 0 0 0\nv 5 5 5\nf 1 3 1\nvt 0.25\n"));
  ZnxMesh* mesh = Mesh("default");
  ASSERT_NE(mesh, nullptr);
  // Positions 1..3 are copied, the unused second one included.
  ASSERT_EQ(mesh->GetControlPointsCount(), 3);
  // A given fourth component (0.5) is kept; the second position, which has none, gets 1.0.
  EXPECT_EQ(mesh->GetControlPoints()[0][3], 0.5);
  EXPECT_EQ(mesh->GetControlPoints()[1][3], 1.0);
  EXPECT_EQ(mesh->GetControlPoints()[2][0], 5.0);
}

TEST_F(ObjReaderTest, MalformedPoolStatementsFailTheRead) {
  // Too few numbers, no numbers, or a word in place of a number all fail the read.
  for (const char* text : {"v 1 2\n", "vn 1 2\n", "vt\n", "vt x\n", "vp\n"}) {
    Reset();
    EXPECT_FALSE(Read(std::string("v 0 0 0\n") + text + "f 1 1 1\n")) << text;
    // The keyword is the text up to the first space or line break: "vt\n" gives "vt" and "vn 1
    // 2\n" gives "vn".
    const std::string keyword(text, std::string(text).find_first_of(" \n"));
    EXPECT_EQ(mStatusText, "Invalid OBJ statement \"" + keyword + "\"") << text;
    // No node is built because the read stops before the scene is built.
    EXPECT_EQ(Node("default"), nullptr) << text;
  }
}

TEST_F(ObjReaderTest, LinesJoinAndLastLineNeedsNoBreak) {
  const std::string longLine = "v 1 2 3" + std::string(5000, ' ') + "4\n";
  // "\r\n", a lone "\r" and "\n" each end a line. A backslash before a line end, even before
  // "\r\n", joins the next line on. The last line "4" has no line break and is still read, so the
  // face becomes 1 2 3 4.
  ASSERT_TRUE(Read("v 0 0 0\r\nv 1 0 0\rv 1 1 0\n" + longLine + "f 1 2 \\\n 3 \\\r\n4"));
  ZnxMesh* mesh = Mesh("default");
  ASSERT_NE(mesh, nullptr);
  // The fourth position's w is 4, read past 5000 spaces.
  EXPECT_EQ(mesh->GetControlPoints()[3][3], 4.0);
  EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ObjReaderTest, GroupNamesFoldCaseAndRenameClashes) {
  // Group names match without regard to case: "g body" goes back to the "Body" group, so Body has
  // two faces and no "body" node exists. The space in "left arm" becomes "_". A bare "g" returns
  // to "default".
  ASSERT_TRUE(Read("v 0 0 0\nv 1 0 0\nv 1 1 0\n"
                   "g Body\nf 1 2 3\ng left arm\nf 1 2 3\ng body\nf 3 2 1\ng\nf 1 2 3\n"));
  ZnxMesh* body = Mesh("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetPolygonCount(), 2);
  EXPECT_EQ(Node("body"), nullptr);
  EXPECT_NE(Mesh("left_arm"), nullptr);
  EXPECT_NE(Mesh("default"), nullptr);
}

TEST_F(ObjReaderTest, PolygonsFollowAscendingSmoothingGroups) {
  // Trace: groups per face in file order are 2, 1, 1 (since "s foo" is no number and the group
  // stays 1) and 0 (since "s off"). The polygons are then ordered by group, keeping file order
  // within a group. So 4 1 2 comes first, then 2 3 4 and 3 4 1, then 1 2 3.
  ASSERT_TRUE(Read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                   "s 2\nf 1 2 3\ns 1\nf 2 3 4\ns foo\nf 3 4 1\ns off\nf 4 1 2\n"));
  ZnxMesh* mesh = Mesh("default");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetPolygonCount(), 4);
  EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{3, 0, 1}));  // s off: group 0
  EXPECT_EQ(Polygon(mesh, 1), (std::vector<int32_t>{1, 2, 3}));  // group 1, file order
  EXPECT_EQ(Polygon(mesh, 2), (std::vector<int32_t>{2, 3, 0}));  // "s foo" kept group 1
  EXPECT_EQ(Polygon(mesh, 3), (std::vector<int32_t>{0, 1, 2}));  // group 2
  ZnxLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
  ASSERT_NE(smoothing, nullptr);
  // The smoothing layer holds one group per polygon, in the new polygon order.
  ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 4);
  const int32_t expected[] = {0, 1, 1, 2};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(smoothing->GetDirectArray().GetAt(i), expected[i]);
}

TEST_F(ObjReaderTest, CornersWithoutTextureCoordinatesCarryTheLastOne) {
  // The second face gives no texture coordinates, so its three corners repeat the last one read
  // (0.5, 0.6). Each corner gets its own direct entry, and the index array is the identity.
  ASSERT_TRUE(Read("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
                   "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nf 1/1 2/2 3/3\nf 4 5 6\n"
                   "g bare\nf 1 2 3\n"));
  ZnxMesh* mesh = Mesh("default");
  ASSERT_NE(mesh, nullptr);
  ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  ASSERT_EQ(uvs->GetDirectArray().GetCount(), 6);
  for (int32_t i = 3; i < 6; ++i) {
    EXPECT_EQ(uvs->GetDirectArray().GetAt(i)[0], 0.5);
    EXPECT_EQ(uvs->GetIndexArray().GetAt(i), i);
  }
  // The "bare" group gives no coordinates on any face. It still gets a UV layer, filled with zeros
  // rather than with the other group's last value.
  ZnxLayerElementUV* bare = Mesh("bare")->GetLayer(0)->GetUVs();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetDirectArray().GetAt(2)[1], 0.0);
}

TEST_F(ObjReaderTest, UnsupportedStatementsAreReportedOnce) {
  ZnxUserNotification* notification = ZnxUserNotification::Create(mManager, "", "");
  ASSERT_NE(notification, nullptr);
  // Each unsupported keyword and each missing material is reported once, however often it occurs.
  // The details keep the order in which each was first met. Without "mtllib" no material can be
  // found.
  ASSERT_TRUE(Read("v 0 0 0\nl 1 1\nl 1 1\nend\nusemtl nowhere\nusemtl nowhere\nf 1 1 1\n"));
  ZnxUserNotificationEntry* entry = notification->GetEntry(7);
  ASSERT_NE(entry, nullptr);
  std::vector<std::string> details;
  for (int32_t i = 0; i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i)->CStr());
  EXPECT_EQ(details, (std::vector<std::string>{"Object not supported : l\n",
                                                "Object not supported : end\n",
                                                "Unable to read material \"nowhere\" in .mtl file\n"}));
}

TEST_F(ObjReaderTest, MaterialLibraryGivesLambertAndPhongWithTextures) {
  // The library is written beside the model, where the reader looks for it.
  Write("shaded.mtl", ObjTestFixture("shaded.mtl"));
  ASSERT_TRUE(Read(ObjTestFixture("shaded.obj")));
  ZnxNode* node = Node("default");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetShadingMode(), 5);
  // After import the textures are sources of the materials' diffuse colour, one material per
  // material and texture pair of the polygons.
  ZnxSurfacePhong* wood = nullptr;
  ZnxSurfaceLambert* plain = nullptr;
  for (int32_t m = 0; m < node->GetMaterialCount(); ++m) {
    ZnxSurfaceMaterial* material = node->GetMaterial(m);
    if (material->GetClassId().Is(ZnxSurfacePhong::ClassId) &&
        static_cast<ZnxSurfacePhong*>(material)->DiffuseColor.CountSources() > 0) {
      wood = static_cast<ZnxSurfacePhong*>(material);
    } else if (std::string(material->GetName()) == "plain") {
      plain = static_cast<ZnxSurfaceLambert*>(material);
    }
  }
  ASSERT_NE(wood, nullptr);
  // Under a texture the diffuse colour is 1.0 in the first channel.
  EXPECT_EQ(wood->DiffuseColor.Get<ZnxVector3>()[0], 1.0);  // black under a texture
  EXPECT_EQ(wood->ShininessExponent.Get<double>(), 20.0);
  EXPECT_EQ(wood->SpecularColor.Get<ZnxVector3>()[1], 0.5);
  ZnxObject* source = wood->DiffuseColor.GetSource(0);
  ASSERT_TRUE(source->GetClassId().Is(ZnxFileTexture::ClassId));
  // The texture name in the library is resolved against the model's folder.
  EXPECT_EQ(std::string(static_cast<ZnxFileTexture*>(source)->GetFileName()),
            mFolder + "/textures/wood.png");

  ASSERT_NE(plain, nullptr);
  // "plain" is a Lambert material, not a Phong one.
  EXPECT_FALSE(plain->GetClassId().Is(ZnxSurfacePhong::ClassId));
  EXPECT_DOUBLE_EQ(plain->DiffuseColor.Get<ZnxVector3>()[2], 0.6);
  EXPECT_DOUBLE_EQ(plain->TransparencyFactor.Get<double>(), 0.75);
  // Untextured polygons of a partly textured mesh carry the transparent "_empty_" texture.
  ASSERT_EQ(plain->DiffuseColor.CountSources(), 1);
  auto* empty = static_cast<ZnxTexture*>(plain->DiffuseColor.GetSource(0));
  EXPECT_STREQ(empty->GetName(), "_empty_");
  EXPECT_EQ(empty->GetTextureAlpha(), 0.0);
}

TEST_F(ObjReaderTest, TransparencyStatementsAndExactNames) {
  struct Case {
    const char* statements;
    double factor;  // < 0: none given
  };
  // "d" is opacity, so the factor is 1 - d: "d 0.25" gives 0.75. "Tr" is taken as the factor
  // itself, and "Tf" gives its first value here. When both "d" and "Tr" appear, the later line
  // decides. An empty block leaves the values of a newly created Lambert.
  const Case cases[] = {
      {"d 0.25", 0.75}, {"Tr 0.25", 0.25}, {"Tf 0.5 0.5 0.5", 0.5}, {"d 0.25\nTr 0.1", 0.1},
      // The last statement wins, as assimp has it.
      {"Tr 0.1\nd 0.25", 0.75},
      {"", -1.0},
  };
  for (const Case& c : cases) {
    Reset();
    Write("m.mtl", std::string("newmtl Red\n") + c.statements + "\n");
    ASSERT_TRUE(Read("mtllib m.mtl\nv 0 0 0\nusemtl Red\nf 1 1 1\n")) << c.statements;
    ZnxNode* node = Node("default");
    ASSERT_GE(node->GetMaterialCount(), 1);
    ZnxSurfaceLambert* material = nullptr;
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) {
      if (std::string(node->GetMaterial(m)->GetName()) == "Red") {
        material = static_cast<ZnxSurfaceLambert*>(node->GetMaterial(m));
      }
    }
    ASSERT_NE(material, nullptr) << c.statements;
    if (c.factor >= 0) {
      EXPECT_DOUBLE_EQ(material->TransparencyFactor.Get<double>(), c.factor) << c.statements;
      // Whenever any transparency statement is given, the transparent colour is 1.0 in the first
      // channel.
      EXPECT_EQ(material->TransparentColor.Get<ZnxVector3>()[0], 1.0);
    } else {
      ZnxSurfaceLambert* fresh = ZnxSurfaceLambert::Create(mManager, "fresh");
      EXPECT_EQ(material->TransparencyFactor.Get<double>(), fresh->TransparencyFactor.Get<double>());
      EXPECT_EQ(material->TransparentColor.Get<ZnxVector3>()[0],
                fresh->TransparentColor.Get<ZnxVector3>()[0]);
    }
  }
  // The library search is exact; the faces then carry no material of the library, only the
  // default one that every mesh gets.
  Reset();
  Write("m.mtl", "newmtl Red\nKd 1 0 0\n");
  // "usemtl red" does not match "newmtl Red", so the only material is the default one.
  ASSERT_TRUE(Read("mtllib m.mtl\nv 0 0 0\nusemtl red\nf 1 1 1\n"));
  ASSERT_EQ(Node("default")->GetMaterialCount(), 1);
  EXPECT_STREQ(Node("default")->GetMaterial(0)->GetName(), "defaultMat");
}

TEST_F(ObjReaderTest, FacesSwitchingAmongMaterialsKeepEachOnesMaterial) {
  // Faces that come back to a material take the index it was first given.
  Write("m.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\nnewmtl c\nKd 0 0 1\n");
  // Material order is b, a, a, b, c, a. Each polygon's index in the material layer must name the
  // material of its own face, including when a face returns to "b" or "a" after another material.
  ASSERT_TRUE(Read("mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                   "usemtl b\nf 1 2 3\nusemtl a\nf 1 2 3\nf 1 2 3\nusemtl b\nf 1 2 3\n"
                   "usemtl c\nf 1 2 3\nusemtl a\nf 1 2 3\n"));
  ZnxNode* node = Node("default");
  ASSERT_NE(node, nullptr);
  auto* mesh = static_cast<ZnxMesh*>(node->GetNodeAttribute());
  ASSERT_NE(mesh, nullptr);
  ZnxLayerElementMaterial* element = mesh->GetLayer(0)->GetMaterials();
  ASSERT_NE(element, nullptr);
  std::vector<std::string> names;
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    const ZnxSurfaceMaterial* material = node->GetMaterial(element->GetIndexArray().GetAt(p));
    names.push_back(material ? material->GetName() : "?");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "a", "b", "c", "a"}));
}

TEST_F(ObjReaderTest, TheFirstLibraryThatDefinesAMaterialWins) {
  Write("one.mtl", "newmtl other\nKd 0 0 1\nnewmtl a\nKd 0 1 0\nunknown 1\nillum 1\nnewmtl a\nKd 1 1 1\n");
  Write("two.mtl", "newmtl a\nKd 1 0 0\n");
  // Two libraries are listed on separate lines; neither defines "A", because the search is exact,
  // so only "defaultMat" is given.
  ASSERT_TRUE(Read("mtllib two.mtl\nmtllib one.mtl\nv 0 0 0\nusemtl A\nf 1 1 1\n"));
  // "usemtl A" finds no "A" (exact) in either library.
  EXPECT_STREQ(Node("default")->GetMaterial(0)->GetName(), "defaultMat");
  Reset();
  Write("one.mtl", "newmtl other\nKd 0 0 1\nnewmtl a\nKd 0 1 0\nunknown 1\nillum 1\nnewmtl a\nKd 1 1 1\n");
  Write("two.mtl", "newmtl a\nKd 1 0 0\n");
  // One "mtllib" line lists two libraries. "a" is found in one.mtl, the first one listed. The
  // block also holds an unknown statement and "illum 1", neither of which fails the read. It stops
  // at the next "newmtl", so the later "Kd 1 1 1" is not applied and the colour stays (0, 1, 0).
  ASSERT_TRUE(Read("mtllib one.mtl two.mtl\nv 0 0 0\nusemtl a\nf 1 1 1\n"));
  ZnxNode* node = Node("default");
  ASSERT_EQ(node->GetMaterialCount(), 1);
  ZnxSurfaceMaterial* material = node->GetMaterial(0);
  // The first definition of the first library, with the statements up to the next "newmtl".
  EXPECT_FALSE(material->GetClassId().Is(ZnxSurfacePhong::ClassId));
  EXPECT_EQ(static_cast<ZnxSurfaceLambert*>(material)->DiffuseColor.Get<ZnxVector3>()[1], 1.0);
  EXPECT_EQ(static_cast<ZnxSurfaceLambert*>(material)->DiffuseColor.Get<ZnxVector3>()[0], 0.0);
}

TEST_F(ObjReaderTest, SideFilesStayInTheModelFolder) {
  // The names try to go up a level, use an absolute path, a drive letter and a double-backslash
  // share. "outside.mtl" really exists one level above sub/model.obj, so the refusal comes from
  // the name, not from a missing file.
  for (const char* name : {"../outside.mtl", "/etc/passwd", "C:\\x.mtl", "\\\\srv\\share\\x.mtl"}) {
    Reset();
    ZnxUserNotification* notification = ZnxUserNotification::Create(mManager, "", "");
    Write("outside.mtl", "newmtl a\n");
    ASSERT_TRUE(ZnxPathUtils::Create((mFolder + "/sub").c_str()));
    ASSERT_TRUE(Read(std::string("mtllib ") + name + "\nv 0 0 0\nusemtl a\nf 1 1 1\n", false,
                     "sub/model.obj"))
        << name;
    ZnxUserNotificationEntry* entry = notification->GetEntry(7);
    ASSERT_NE(entry, nullptr);
    ASSERT_GE(entry->GetDetailCount(), 1);
    // Each refused name gives "Unable to load material library" as the first detail, and "usemtl
    // a" then falls back to "defaultMat".
    EXPECT_STREQ(entry->GetDetail(0)->CStr(), "Unable to load material library\n") << name;
    ASSERT_EQ(Node("default")->GetMaterialCount(), 1) << name;
    EXPECT_STREQ(Node("default")->GetMaterial(0)->GetName(), "defaultMat") << name;
  }
  // A texture named outside the folder is looked for beside the model.
  Reset();
  // The texture's absolute path is not followed: only its last part, "a.jpg", is looked for in the
  // model's folder.
  Write("m.mtl", "newmtl a\nmap_Kd C:\\tex\\a.jpg\n");
  ASSERT_TRUE(Read("mtllib m.mtl\nv 0 0 0\nusemtl a\nf 1 1 1\n"));
  ZnxNode* node = Node("default");
  ASSERT_EQ(node->GetMaterialCount(), 1);
  auto* material = static_cast<ZnxSurfaceLambert*>(node->GetMaterial(0));
  ASSERT_EQ(material->DiffuseColor.CountSources(), 1);
  auto* file = static_cast<ZnxFileTexture*>(material->DiffuseColor.GetSource(0));
  EXPECT_EQ(std::string(file->GetFileName()), mFolder + "/a.jpg");
}

// 4 x 4 control points of a bicubic patch, rows along the OBJ u direction.
std::string ObjTestSurface(const char* cstype) {
  // Builds 16 positions with x = u, y = v, and w = 2 in the u = 1 column, w = 1 elsewhere. Then
  // come the given type line, degree 3 in both directions, a surface over 0..1 using points 1 to
  // 16, and two knot vectors of eight values each (four points plus order four). An empty type
  // gives a blank line, so the surface has no type.
  std::string text;
  for (int v = 0; v < 4; ++v) {
    for (int u = 0; u < 4; ++u) {
      text += "v " + std::to_string(u) + " " + std::to_string(v) + " 0 " + (u == 1 ? "2" : "1") + "\n";
    }
  }
  text += std::string(cstype) + "\ndeg 3 3\nsurf 0 1 0 1";
  for (int i = 1; i <= 16; ++i) text += " " + std::to_string(i);
  text += "\nparm u 0 0 0 0 1 1 1 1\nparm v 0 0 0 0 1 1 1 1\nend\n";
  return text;
}

TEST_F(ObjReaderTest, RationalBSplineSurfacesBecomeNurbs) {
  // The surface takes the name "default" as soon as its block ends, so the mesh built from the
  // face after it is renamed "default1". The face's indices reach the surface's positions in the
  // shared pool.
  ASSERT_TRUE(Read(ObjTestSurface("cstype rat bspline") + "v 0 0 0\nf 1 2 3\n"));
  ZnxNode* surfaceNode = Node("default");
  ASSERT_NE(surfaceNode, nullptr);
  EXPECT_EQ(surfaceNode->GetParent(), mScene->GetRootNode());
  ZnxNodeAttribute* attribute = surfaceNode->GetNodeAttribute();
  ASSERT_NE(attribute, nullptr);
  ASSERT_EQ(attribute->GetAttributeType(), ZnxNodeAttribute::eNurbs);
  auto* nurbs = static_cast<ZnxNurbs*>(attribute);
  // Order 4 is degree 3 plus one; each direction has four control points.
  EXPECT_EQ(nurbs->GetUOrder(), 4);
  EXPECT_EQ(nurbs->GetVOrder(), 4);
  EXPECT_EQ(nurbs->GetUCount(), 4);
  EXPECT_EQ(nurbs->GetVCount(), 4);
  // OBJ point k = v * 4 + u goes to (k mod 4) * 4 + k div 4: OBJ u runs along NURBS V.
  EXPECT_EQ(nurbs->GetControlPoints()[1 * 4 + 2][0], 1.0);
  EXPECT_EQ(nurbs->GetControlPoints()[1 * 4 + 2][1], 2.0);
  EXPECT_EQ(nurbs->GetControlPoints()[1 * 4 + 2][3], 2.0);
  EXPECT_EQ(nurbs->GetUKnotVector()[4], 1.0);
  EXPECT_NE(Mesh("default1"), nullptr);
}

TEST_F(ObjReaderTest, OtherSurfacesVanishAndSurfWithoutTypeFails) {
  // Non-rational B-splines and rational Bezier surfaces are not built, yet each still uses up the
  // name "default"; the root then has only the mesh.
  for (const char* cstype : {"cstype bspline", "cstype rat bezier"}) {
    Reset();
    ASSERT_TRUE(Read(ObjTestSurface(cstype) + "f 1 2 3\n")) << cstype;
    // The block leaves nothing, but its name was taken.
    ZnxNode* mesh = Node("default1");
    ASSERT_NE(mesh, nullptr) << cstype;
    EXPECT_EQ(mesh->GetParent(), mScene->GetRootNode());
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1) << cstype;
  }
  Reset();
  // Unlike the lone "cstype bspline" row, a rational type given first still leaves a node named
  // "default".
  ASSERT_TRUE(Read(ObjTestSurface("cstype rat bspline\ncstype bspline")));
  EXPECT_NE(Node("default"), nullptr);
  Reset();
  // "surf" with no "cstype" before it fails the whole read, and the status names "surf".
  EXPECT_FALSE(Read(ObjTestSurface("")));
  EXPECT_EQ(mStatusText, "Invalid OBJ statement \"surf\"");
  Reset();
  // Curve blocks are skipped whole, unknown statements inside included.
  ASSERT_TRUE(Read("v 0 0 0\ncstype bspline\ncurv 0 1 1 1\nfoo\nend\nf 1 1 1\n"));
  EXPECT_NE(Mesh("default"), nullptr);
}

// A reader used again starts from nothing: the second text's "f 1 2 3" reaches its own
// positions, not those of the first.
TEST_F(ObjReaderTest, AReaderReadsEachTextOnItsOwn) {
  ZnxStatus status;
  // One reader for both texts. Each text goes into its own new scene in the same manager.
  ZnxObjReader reader(mManager, 0, &status);
  for (const double x : {1.0, 7.0}) {
    mScene = ZnxScene::Create(mManager, "next");
    const std::string text = "v " + std::to_string(x) + " 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n";
    // The position pools start empty for each text, so the first point's x is 1 and then 7. The
    // name counter is kept between reads.
    ASSERT_TRUE(reader.ReadText(text, mScene)) << x;
    // Names already given stay taken: the second mesh's node is renamed.
    ZnxMesh* mesh = Mesh(x == 1.0 ? "default" : "default1");
    ASSERT_NE(mesh, nullptr) << x;
    ASSERT_EQ(mesh->GetControlPointsCount(), 3) << x;
    EXPECT_EQ(mesh->GetControlPoints()[0][0], x);
  }
}

TEST_F(ObjReaderTest, EmptyAndFailedInputs) {
  // A file holding only a comment still gives the reference node, with no children.
  ASSERT_TRUE(Read("# nothing but a comment", true));
  EXPECT_NE(Node("model_root"), nullptr);
  EXPECT_EQ(Node("model_root")->GetChildCount(), 0);

  ZnxStatus status;
  ZnxObjReader reader(mManager, 0, &status);
  // Errors are written to the status passed to the constructor.
  EXPECT_FALSE(reader.FileOpen((mFolder + "/missing.obj").c_str()));
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
  // Read checks for a null document before doing anything else.
  EXPECT_FALSE(reader.Read(nullptr));
  EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
}

// FIFOs named as the model or as its library are refused at once; nothing waits for a writer.
TEST_F(ObjReaderTest, FifosAreRefusedWithoutBlocking) {
  const std::string fifo = mFolder + "/pipe.obj";
  // If the reader opened a FIFO in a way that waits for a writer, the test would hang here rather
  // than fail.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ZnxStatus status;
  ZnxObjReader reader(mManager, 0, &status);
  EXPECT_FALSE(reader.FileOpen(fifo.c_str()));
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
  ASSERT_EQ(mkfifo((mFolder + "/pipe.mtl").c_str(), 0600), 0);
  // The FIFO library is refused, but the read still succeeds, and the face falls back to
  // "defaultMat".
  ASSERT_TRUE(Read("mtllib pipe.mtl\nv 0 0 0\nusemtl a\nf 1 1 1\n"));
  EXPECT_STREQ(Node("default")->GetMaterial(0)->GetName(), "defaultMat");
}

// A public model from a Debian package, against counts made here line by line: positions are
// the "v " lines, polygons the "f " lines, corners the tokens after "f".
TEST_F(ObjReaderTest, PackagedModelsMatchTheirLineCounts) {
  // The test is skipped where the system model file is absent.
  const char* path = "/usr/share/glmark2/models/bunny.obj";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << path << " is not installed (glmark2-data)";
  int64_t positions = 0, polygons = 0, corners = 0;
  for (std::string line; std::getline(in, line);) {
    // The "v " prefix counts positions only: "vn" and "vt" lines are not counted. Corners are the
    // space-separated tokens after "f ", whatever their slash form.
    if (line.rfind("v ", 0) == 0) ++positions;
    if (line.rfind("f ", 0) != 0) continue;
    ++polygons;
    std::istringstream tokens(line.substr(2));
    for (std::string token; tokens >> token;) ++corners;
  }
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(path));
  ASSERT_TRUE(importer->Import(mScene));
  ZnxMesh* mesh = Mesh("default");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointsCount(), positions);
  EXPECT_EQ(mesh->GetPolygonCount(), polygons);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), corners);
}

// Numbers are read to the same double, and end at the same character, as the C library's strtod
// reads them: short plain decimals take a quicker road than the rest.
TEST(ObjText, NumbersReadAsTheCLibraryReadsThem) {
  // Fixed cases cover forms such as a bare trailing or leading dot, exponents, a leading "+",
  // "-0", fifteen and sixteen digits, and text that stops early.
  std::vector<std::string> cases = {"0.1", "-0.000001", "123456789012345", "1234567890123456", "1.", ".5",
                                    "1e3", "2.5E-3", "0.30000000000000004", "+7", "-0", "1.5.3", "12abc",
                                    "999999999999999.9", "0.000000000000001", "4.", "00000000000000001.25"};
  // A fixed seed makes the random cases the same on every run.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Two random numbers are joined into a digit string and cut to a length between 1 and its full
    // size. A dot is then put at any place, ends included, and a minus sign is added half the
    // time.
    std::string digits = std::to_string(rng() % 1000000000) + std::to_string(rng() % 1000000);
    digits.resize(1 + rng() % digits.size());
    digits.insert(rng() % (digits.size() + 1), ".");
    cases.push_back((rng() % 2 ? "-" : "") + digits);
  }
  for (const std::string& text : cases) {
    std::string_view cursor(text);
    double value = 0;
    ASSERT_TRUE(ZnxObjScanDouble(cursor, value)) << text;
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    // The bytes are compared because EXPECT_EQ on doubles treats -0 and 0 as equal.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
    // The scanner must stop where strtod stops: "1.5.3" uses 3 characters and "12abc" uses 2.
    EXPECT_EQ(text.size() - cursor.size(), size_t(end - text.c_str())) << text;
  }
}

}  // namespace
