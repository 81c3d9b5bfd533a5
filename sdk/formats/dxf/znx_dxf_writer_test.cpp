// The DXF writer through the exporter: the file's layout for an empty scene and a triangle, the
// LAYER table and colours, fans of larger polygons, world coordinates and baked blend shapes,
// failures, and the scene left as it was. ezdxf audits and reads the written files, assimp counts
// their faces and the project's DXF reader reads them back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/formats/dxf/znx_dxf_test_fixture.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_export_test_scene.h"

namespace {

using export_test::AddBox;
using export_test::BoxCorner;
using export_test::Fingerprint;
using export_test::WorldTriangles;

constexpr const char* kDxfPython = "/usr/bin/python3";

std::string DxfTestdata(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

// The file up to its TABLES section, as every written drawing begins.
const std::string kDxfHeader =
    "999\nZNX Plotwyn (*.DXF) exporter\n  0\nSECTION\n  2\nHEADER\n  9\n$PLDRVER\n  1\nPL1008\n"
    "  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
    "  9\n$TILEMODE\n 70\n   1\n  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n";
const std::string kDxfLineTypes =
    "  0\nTABLE\n  2\nLTYPE\n 70\n   1\n  0\nLTYPE\n  2\nCONTINUOUS\n 70\n   64\n  3\nSolid line\n"
    " 72\n   65\n 73\n   0\n 40\n0.0\n  0\nENDTAB\n";

// The triangles of a list of corner coordinates, each turned to start at its least corner, in
// order: triangles compare whatever corner a file starts them with.
std::vector<std::array<double, 9>> Triangles(const std::vector<double>& corners, bool reversed = false) {
  std::vector<std::array<double, 9>> out;
  for (size_t t = 0; t + 9 <= corners.size(); t += 9) {
    std::array<std::array<double, 3>, 3> c;
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t from = reversed ? 2 - k : k;
      c[k] = {corners[t + 3 * from], corners[t + 3 * from + 1], corners[t + 3 * from + 2]};
    }
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out.push_back({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// World coordinates (x, y, z) of a Y-up scene, in threes, on a drawing's axes: the scene's up
// (y) is the drawing's up (z), turned without a mirror.
std::vector<double> DrawingAxes(std::vector<double> xyz) {
  for (size_t i = 0; i + 3 <= xyz.size(); i += 3) {
    const double y = xyz[i + 1], z = xyz[i + 2];
    xyz[i + 1] = -z;
    xyz[i + 2] = y;
  }
  return xyz;
}

void ExpectSameTriangles(const std::vector<std::array<double, 9>>& back,
                         const std::vector<std::array<double, 9>>& ours, double tolerance = 1e-6) {
  ASSERT_EQ(back.size(), ours.size());
  for (size_t t = 0; t < ours.size(); ++t) {
    for (int32_t k = 0; k < 9; ++k) EXPECT_NEAR(back[t][k], ours[t][k], tolerance) << t;
  }
}

class DxfWriterTest : public DxfReaderTest {
 protected:
  void SetUp() override {
    DxfReaderTest::SetUp();
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
  }

  bool Export(const std::string& path, const std::function<void()>& choose = nullptr, int32_t format = -1) {
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    bool ok = exporter->Initialize(path.c_str(), format, mSettings) && exporter->GetExportOptions();
    if (choose) choose();
    ok = ok && exporter->Export(mScene);
    mStatus = exporter->GetStatus().GetErrorString();
    mStatusCode = exporter->GetStatus().GetCode();
    exporter->Destroy();
    return ok;
  }

  // A node with a mesh of one polygon of the corners given.
  ZnxNode* AddPolygon(const char* name, const std::vector<ZnxVector4>& corners) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, (std::string(name) + "Mesh").c_str());
    mesh->InitControlPoints(int32_t(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i) mesh->SetControlPointAt(corners[i], int32_t(i));
    mesh->BeginPolygon(-1, -1, -1, false);
    for (size_t i = 0; i < corners.size(); ++i) mesh->AddPolygon(int32_t(i));
    mesh->EndPolygon();
    ZnxNode* node = ZnxNode::Create(mManager, name);
    node->SetNodeAttribute(mesh);
    Root()->AddChild(node);
    return node;
  }

  static void GiveColour(ZnxNode* node, const char* name, const ZnxVector3& colour) {
    ZnxMesh* mesh = node->GetMesh();
    if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
    ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mesh, "");
    mesh->GetLayer(0)->SetMaterials(element);
    element->SetMappingMode(ZnxLayerElement::eAllSame);
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    element->GetIndexArray().Add(0);
    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(node->GetManager(), name);
    phong->DiffuseColor.Set(colour);
    phong->DiffuseFactor.Set(1.0);
    node->AddMaterial(phong);
  }

  // ezdxf's audit: its error count and one row per polyface (layer, 71, 72, vertex and face
  // records).
  std::vector<std::vector<std::string>> Audit(const std::string& path) {
    std::string out;
    EXPECT_TRUE(ZnxRunTool({kDxfPython, DxfTestdata("dxf_audit.py"), path}, out)) << out;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string word; words >> word;) row.push_back(word);
      rows.push_back(row);
    }
    return rows;
  }

  ZnxIOSettings* mSettings = nullptr;
};

TEST_F(DxfWriterTest, AnEmptySceneGivesTheSectionsAlone) {
  const std::string path = mFolder.Sub("empty.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  EXPECT_EQ(mFolder.ReadFile(path), kDxfHeader +
                                        "  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
                                        "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  if (ZnxHasPythonModules("ezdxf")) {
    const auto audit = Audit(path);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0], (std::vector<std::string>{"ERRORS", "0"}));
  }
}

// The scene's (0, 2, 0.5) is the drawing's (0, -0.5, 2); the corners go out in their order.
TEST_F(DxfWriterTest, ATriangleNamedBoxWithoutMaterial) {
  AddPolygon("Box", {ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1), ZnxVector4(0, 2, 0.5, 1)});
  // A camera's node is no layer: the table counts the entries it holds.
  ZnxNode* eye = ZnxNode::Create(mManager, "eye");
  eye->SetNodeAttribute(ZnxCamera::Create(mManager, ""));
  Root()->AddChild(eye);
  const std::string path = mFolder.Sub("box.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  const std::string vertex = "  0\nVERTEX\n  8\nBox\n";
  EXPECT_EQ(mFolder.ReadFile(path),
            kDxfHeader + kDxfLineTypes +
                "  0\nTABLE\n  2\nLAYER\n 70\n   1\n  0\nLAYER\n  2\nBox\n 70\n   0\n 62\n   250\n  6\nCONTINUOUS\n"
                "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                "  0\nPOLYLINE\n  8\nBox\n 66\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   64\n 71\n   3\n 72\n   1\n" +
                vertex + " 10\n0.000000\n 20\n0.000000\n 30\n0.000000\n 70\n   192\n" + vertex +
                " 10\n1.000000\n 20\n0.000000\n 30\n0.000000\n 70\n   192\n" + vertex +
                " 10\n0.000000\n 20\n-0.500000\n 30\n2.000000\n 70\n   192\n" + vertex +
                " 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n 71\n   1\n 72\n   2\n 73\n   3\n"
                "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n");
  if (ZnxHasPythonModules("ezdxf")) {
    const auto audit = Audit(path);
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0], (std::vector<std::string>{"ERRORS", "0"}));
    EXPECT_EQ(audit[1], (std::vector<std::string>{"POLYFACE", "Box", "3", "1", "3", "1"}));
  }
}

TEST_F(DxfWriterTest, AHiddenRedNodeHasANegativeLayerColour) {
  ZnxNode* node = AddPolygon("Red", {ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1), ZnxVector4(0, 1, 0, 1)});
  GiveColour(node, "red", ZnxVector3(1, 0, 0));
  node->SetVisibility(false);
  const std::string path = mFolder.Sub("red.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  const std::string text = mFolder.ReadFile(path);
  EXPECT_NE(text.find("  0\nLAYER\n  2\nRed\n 70\n   0\n 62\n   -1\n  6\nCONTINUOUS\n"), std::string::npos) << text;
  // The polyline and its face take the colour; it is written all the same.
  EXPECT_NE(text.find("  0\nPOLYLINE\n  8\nRed\n 62\n   1\n 66\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  0\nVERTEX\n  8\nRed\n 62\n   1\n 10\n0.0\n"), std::string::npos) << text;
}

TEST_F(DxfWriterTest, APentagonIsAFanWithItsCount) {
  std::vector<ZnxVector4> corners;
  for (int32_t i = 0; i < 5; ++i) {
    const double a = 2.0 * M_PI * i / 5.0;
    corners.emplace_back(std::cos(a), std::sin(a), 0.25, 1.0);
  }
  AddPolygon("Five", corners);
  const std::string path = mFolder.Sub("five.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  const std::string text = mFolder.ReadFile(path);
  EXPECT_NE(text.find(" 71\n   5\n 72\n   3\n"), std::string::npos) << text;
  int32_t records = 0;
  for (size_t at = 0; (at = text.find(" 70\n   128\n", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, 3);
  if (ZnxHasPythonModules("ezdxf")) {
    const auto audit = Audit(path);
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(audit[0], (std::vector<std::string>{"ERRORS", "0"}));
    EXPECT_EQ(audit[1], (std::vector<std::string>{"POLYFACE", "Five", "5", "3", "5", "3"}));
  }
  // The fan covers the pentagon: its three triangles' areas add up to the pentagon's.
  Reset();
  ASSERT_TRUE(ImportFile(path));
  const std::vector<double> back = WorldTriangles(mScene);
  ASSERT_EQ(back.size(), 27u);
  double area = 0.0;
  for (size_t t = 0; t < back.size(); t += 9) {
    const double u[3] = {back[t + 3] - back[t], back[t + 4] - back[t + 1], back[t + 5] - back[t + 2]};
    const double v[3] = {back[t + 6] - back[t], back[t + 7] - back[t + 1], back[t + 8] - back[t + 2]};
    area += std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]) / 2.0;
  }
  EXPECT_NEAR(area, 2.5 * std::sin(2.0 * M_PI / 5.0), 1e-6);
}

TEST_F(DxfWriterTest, BoxesInWorldSpaceReadBackByEzdxfAssimpAndTheReader) {
  AddBox(mManager, mScene, "Small", ZnxVector4(0, 0, 0, 0), 2.0);
  AddBox(mManager, mScene, "Moved", ZnxVector4(10, -3, 0.5, 0));
  const std::vector<double> expected = WorldTriangles(mScene);
  const std::string before = Fingerprint(mScene);
  const std::string path = mFolder.Sub("boxes.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before) << "the scene is left as it was";
  const std::string text = mFolder.ReadFile(path);
  ASSERT_TRUE(Export(path)) << mStatus;
  EXPECT_EQ(mFolder.ReadFile(path), text) << "the same scene writes the same file";
  EXPECT_NE(text.find("  0\nTABLE\n  2\nLAYER\n 70\n   2\n"), std::string::npos);

  if (ZnxHasPythonModules("ezdxf, numpy")) {
    const auto audit = Audit(path);
    ASSERT_EQ(audit.size(), 3u);
    EXPECT_EQ(audit[0], (std::vector<std::string>{"ERRORS", "0"}));
    EXPECT_EQ(audit[1], (std::vector<std::string>{"POLYFACE", "Small", "8", "12", "8", "12"}));
    EXPECT_EQ(audit[2], (std::vector<std::string>{"POLYFACE", "Moved", "8", "12", "8", "12"}));
    // ezdxf's corners of each face, in the polygon's order, against the scene's world triangles
    // on the drawing's axes.
    std::string out;
    ASSERT_TRUE(ZnxRunTool({kDxfPython, DxfTestdata("dxf_facts.py"), path}, out));
    std::vector<double> faces;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string kind, layer;
      words >> kind >> layer;
      for (double x; kind == "FACE" && words >> x;) faces.push_back(x);
    }
    ExpectSameTriangles(Triangles(faces), Triangles(DrawingAxes(expected)));
  }
  if (access("/usr/bin/assimp", X_OK) == 0) {
    std::string out;
    ASSERT_TRUE(ZnxRunTool({"/usr/bin/assimp", "info", path, "-r"}, out));
    EXPECT_NE(out.find("Faces:              24"), std::string::npos) << out;
  }
  // The project's reader: with its reference node the world holds the drawing's coordinates in
  // a Z-up scene, without it the scene's own; corners in their order.
  Reset();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  ExpectSameTriangles(Triangles(WorldTriangles(mScene)), Triangles(DrawingAxes(expected)));
  Reset();
  DxfReadOptions noReference;
  noReference.reference = false;
  ASSERT_TRUE(ImportFile(path, noReference)) << mStatus;
  ExpectSameTriangles(Triangles(WorldTriangles(mScene)), Triangles(expected));
}

// A box three times taller (along the scene's up, y) than wide, standing on y = 7: ezdxf finds it
// standing on z = 7 of the drawing, from z 7 to 13, with every face's front (the right-hand rule
// over its corners) outside. A scene that says it is Z up already goes out as it stands.
TEST_F(DxfWriterTest, ACadReaderSeesTheSceneUpright) {
  if (!ZnxHasPythonModules("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
  ZnxNode* tower = AddBox(mManager, mScene, "Tower", ZnxVector4(2, 10, -4, 0));
  tower->LclScaling.Set(ZnxVector3(1, 3, 1));
  const std::string path = mFolder.Sub("tower.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  std::string out;
  ASSERT_TRUE(ZnxRunTool({kDxfPython, DxfTestdata("dxf_orientation.py"), path}, out)) << out;
  EXPECT_EQ(out, "MESH Tower 1.000000 3.000000 3.000000 5.000000 7.000000 13.000000 12 0\n");

  mScene->GetGlobalSettings()->SetAxisSystem(
      ZnxAxisSystem(ZnxAxisSystem::eZAxis, -ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded));
  ASSERT_TRUE(Export(path)) << mStatus;
  ASSERT_TRUE(ZnxRunTool({kDxfPython, DxfTestdata("dxf_orientation.py"), path}, out)) << out;
  EXPECT_EQ(out, "MESH Tower 1.000000 3.000000 7.000000 13.000000 -5.000000 -3.000000 12 0\n");
}

// Scene to drawing to scene gives the scene back, corners in order, whichever way round its
// faces turn and however the reader groups them: read without the reference node, or with it
// and then turned to Y up as the viewer does. A drawing read with the reference node (a Z-up
// scene) writes the same drawing again.
TEST_F(DxfWriterTest, ARoundTripReturnsTheScene) {
  ZnxNode* leaning = AddBox(mManager, mScene, "Leaning", ZnxVector4(1, 2, 3, 0));
  leaning->LclRotation.Set(ZnxVector3(10, 20, 30));
  ZnxNode* flipped = AddBox(mManager, mScene, "Flipped", ZnxVector4(-5, 0, 0, 0));
  flipped->LclRotation.Set(ZnxVector3(180, 0, 0));
  const auto ours = Triangles(WorldTriangles(mScene));
  const std::string path = mFolder.Sub("trip.dxf");
  ASSERT_TRUE(Export(path)) << mStatus;
  const auto readBack = [&](const std::string& file) {
    // By layer, by entity and as one block alike.
    for (int derivation = 0; derivation < 3; ++derivation) {
      SCOPED_TRACE(testing::Message() << file << " derivation " << derivation);
      Reset();
      DxfReadOptions noReference;
      noReference.derivation = derivation;
      noReference.reference = false;
      ASSERT_TRUE(ImportFile(file, noReference)) << mStatus;
      ExpectSameTriangles(Triangles(WorldTriangles(mScene)), ours, 1e-5);
      Reset();
      ASSERT_TRUE(ImportFile(file, {.derivation = derivation})) << mStatus;
      ZnxAxisSystem().ConvertScene(mScene);
      ExpectSameTriangles(Triangles(WorldTriangles(mScene)), ours, 1e-5);
    }
  };
  readBack(path);

  Reset();
  ASSERT_TRUE(ImportFile(path)) << mStatus;
  ASSERT_NE(Reference(), nullptr);
  const std::string again = mFolder.Sub("again.dxf");
  ASSERT_TRUE(Export(again)) << mStatus;
  readBack(again);
}

TEST_F(DxfWriterTest, BlendShapesAreBakedOnACopy) {
  ZnxNode* node = AddBox(mManager, mScene, "Shape");
  ZnxMesh* mesh = node->GetMesh();
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  mesh->AddDeformer(blend);
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
  blend->AddBlendShapeChannel(channel);
  ZnxShape* target = ZnxShape::Create(mManager, "target");
  target->InitControlPoints(8);
  for (int32_t i = 0; i < 8; ++i) target->SetControlPointAt(BoxCorner(i) + ZnxVector4(0, 0, 4, 0), i);
  channel->AddTargetShape(target, 100.0);
  ZnxBlendShapeChannel::SetDeformPercent(channel, 100.0);
  const std::string before = Fingerprint(mScene);
  ASSERT_TRUE(Export(mFolder.Sub("shape.dxf"))) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before);
  // The first point, at its full weight: (-1, -1, -1) moved 4 along z, on the drawing's axes
  // (x, -z, y).
  EXPECT_NE(mFolder.ReadFile(mFolder.Sub("shape.dxf")).find(" 10\n-1.000000\n 20\n-3.000000\n 30\n-1.000000\n"),
            std::string::npos);
  ASSERT_TRUE(Export(mFolder.Sub("rest.dxf"), [&] { mSettings->SetBoolProp("Export|AdvOptGrp|Dxf|Deformation", false); }));
  EXPECT_NE(mFolder.ReadFile(mFolder.Sub("rest.dxf")).find(" 10\n-1.000000\n 20\n1.000000\n 30\n-1.000000\n"),
            std::string::npos);
}

TEST_F(DxfWriterTest, AFailedWriteFailsTheExport) {
  AddBox(mManager, mScene, "Box");
  struct stat info {};
  if (stat("/dev/full", &info) == 0) {
    const int32_t format = mManager->GetIOPluginRegistry()->FindWriterByExtension("dxf");
    EXPECT_FALSE(Export("/dev/full", nullptr, format));
    EXPECT_NE(mStatusCode, 0);
    EXPECT_FALSE(mStatus.empty());
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
  }
  EXPECT_FALSE(Export(mFolder.Sub("missing/folder/box.dxf")));
  EXPECT_NE(mStatusCode, 0);
  EXPECT_FALSE(ZnxFileUtils::Exist(mFolder.Sub("missing/folder/box.dxf").c_str()));
}

}  // namespace
