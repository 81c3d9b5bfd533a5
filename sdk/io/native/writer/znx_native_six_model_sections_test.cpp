/*
 * Checks what the 6.x native writer puts into a file by building small scenes on the
 * NativeWriterScene fixture, exporting them with one of the two writer ids and reading the written
 * field tree back. The tests look for model, geometry and deformer sections under "Objects" and
 * test single fields in them. Where a test takes a scene dump before exporting, it compares it
 * with a dump taken afterwards, so a write must leave the scene as it found it. The first test
 * also imports the file again to check the node kinds that come back. The other tests cover meshes
 * against separate curve geometry, clusters and blend shapes, texture layer elements, and the
 * polygon-to-edge smoothing done for old version names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

// Writer ids of the 6.x writer: 3 binary, 4 ASCII.
constexpr int32_t kSixBinary = 3;
constexpr int32_t kSixAscii = 4;

// Adds scene-building helpers to the shared writer fixture, plus a counter for file names.
class NativeSixModelSections : public NativeWriterScene {
 protected:
  // Adds the node under the root, so the order of calls sets the child order seen on read-back. A
  // null attribute leaves the node bare, as for "Empty".
  ZnxNode* AddNode(const char* name, ZnxNodeAttribute* attribute) {
    ZnxNode* node = ZnxNode::Create(mScene, name);
    mScene->GetRootNode()->AddChild(node);
    if (attribute) node->SetNodeAttribute(attribute);
    return node;
  }
  // Control point i is placed at (i, 0, 0), so the written "Vertices" can be predicted: 5 points
  // give "0 0 0 1 0 0 2 0 0 3 0 0 4 0 0". Each inner vector becomes one polygon, in order.
  ZnxMesh* MakeMesh(ZnxNode* node, int32_t points, const std::vector<std::vector<int32_t>>& polygons) {
    ZnxMesh* mesh = ZnxMesh::Create(mScene, "Mesh");
    mesh->InitControlPoints(points);
    for (int32_t i = 0; i < points; ++i) mesh->SetControlPointAt(ZnxVector4(i, 0, 0, 1), i);
    for (const std::vector<int32_t>& polygon : polygons) {
      mesh->BeginPolygon();
      for (int32_t index : polygon) mesh->AddPolygon(index);
      mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    return mesh;
  }
  // The block of the section with the type name whose object name ends in the name.
  static const WrittenField* Section(const WrittenField& file, const char* type, const std::string& name) {
    const WrittenField* objects = file.Get("Objects");
    // A file without "Objects" loops over an empty list and returns null.
    for (const WrittenField* section : objects ? objects->All(type) : std::vector<const WrittenField*>{}) {
      const std::string value = section->Value(0);
      // The match is on the end of the first value, so a prefix the writer adds before the name is
      // ignored. The first section whose value ends in the name wins.
      if (value.size() >= name.size() && value.compare(value.size() - name.size(), name.size(), name) == 0)
        return section;
    }
    return nullptr;
  }
  // Gives each export in a loop its own file name: nodes0.znx, nodes1.znx.
  int32_t mFiles = 0;
};

TEST_F(NativeSixModelSections, NodesCamerasAndSkeletonsReadBack) {
  AddNode("Empty", nullptr);
  AddNode("Locator", ZnxNull::Create(mScene, "LocatorAttribute"));
  ZnxSkeleton* bone = ZnxSkeleton::Create(mScene, "BoneAttribute");
  bone->SetSkeletonType(ZnxSkeleton::eLimbNode);
  AddNode("Bone", bone);
  ZnxCamera* camera = ZnxCamera::Create(mScene, "CameraAttribute");
  camera->OrthoZoom.Set(2.5);
  AddNode("Cam", camera);
  mCube->SetShadingMode(2);
  mCube->SetCullingMode(7);

  // Taken once, before both writes, so each write in turn must leave the scene unchanged.
  const std::string before = DumpScene(mScene);
  // Both the binary and the ASCII writer get the same scene and the same checks.
  for (int32_t writer : {kSixBinary, kSixAscii}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("nodes" + std::to_string(mFiles++) + ".znx", writer, "")) << ExportStatus();
    EXPECT_EQ(DumpScene(mScene), before);

    const WrittenField file = ReadWrittenFile(mPath);
    const WrittenField* cube = Section(file, "Model", "Cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(WrittenValues(cube->Get("Version")), "232");
    // The letter 'F'; the text form reads back as its code.
    const std::string shading = WrittenValues(cube->Get("Shading"));
    EXPECT_TRUE(shading == "F" || shading == "70") << shading;
    EXPECT_EQ(WrittenValues(cube->Get("Culling")), "CullingOff");  // mode 7 is no mode
    EXPECT_EQ(WrittenValues(cube->Get("TypeFlags")), "Null");     // no attribute: no name fields
    EXPECT_EQ(cube->Get("NodeAttributeName"), nullptr);
    const WrittenField* cam = Section(file, "Model", "Cam");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(WrittenValues(cam->Get("CameraOrthoZoom")), "2.5");
    EXPECT_EQ(WrittenValues(cam->Get("NodeAttributeName")), "NodeAttribute::CameraAttribute");
    EXPECT_EQ(WrittenValues(Section(file, "Model", "Bone")->Get("TypeFlags")), "Skeleton");

    // Reads the file just written into a fresh scene, using the default reader settings.
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "ReadSettings");
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    importer->SetIOSettings(settings);
    ZnxScene* read = ZnxScene::Create(mManager, "read");
    ASSERT_TRUE(importer->Initialize(mPath.c_str(), -1, settings)) << importer->GetStatus().GetErrorString();
    ASSERT_TRUE(importer->Import(read)) << importer->GetStatus().GetErrorString();
    // Each entry is name:attribute type, with -1 where a node has no attribute.
    std::vector<std::string> kinds;
    for (int32_t i = 0; i < read->GetRootNode()->GetChildCount(); ++i) {
      ZnxNode* node = read->GetRootNode()->GetChild(i);
      ZnxNodeAttribute* attribute = node->GetNodeAttribute();
      kinds.push_back(std::string(node->GetName()) + ":" +
                      std::to_string(attribute ? attribute->GetAttributeType() : -1));
    }
    // Cube comes first because the fixture made it before the nodes this test added.
    EXPECT_EQ(kinds, std::vector<std::string>({"Cube:-1", "Empty:-1", "Locator:1", "Bone:3", "Cam:7"}));
    // Child 4 is "Cam", going by the order checked just above.
    ZnxCamera* readCamera = ZnxObjectCast<ZnxCamera>(read->GetRootNode()->GetChild(4)->GetNodeAttribute());
    ASSERT_NE(readCamera, nullptr);
    EXPECT_EQ(readCamera->OrthoZoom.Get<double>(), 2.5);
  }
}

TEST_F(NativeSixModelSections, MeshesInsideTheirModelAndOtherGeometryOnTheirOwn) {
  // A quad and a triangle over 5 points.
  MakeMesh(mCube, 5, {{0, 1, 2, 3}, {3, 2, 4}});
  ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mScene, "Curve");
  curve->SetOrder(2);
  curve->InitControlPoints(2, ZnxNurbsCurve::eOpen);
  AddNode("CurveNode", curve);
  ZnxCameraSwitcher* switcher = ZnxCameraSwitcher::Create(mScene, "Switcher");
  AddNode("SwitcherNode", switcher);

  ASSERT_TRUE(Export("geometry.znx", kSixBinary, "")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* cube = Section(file, "Model", "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(WrittenValues(cube->Get("Vertices")), "0 0 0 1 0 0 2 0 0 3 0 0 4 0 0");  // always moved: as stored here
  // The last index of each polygon is stored as -(index + 1): 3 becomes -4 and 4 becomes -5.
  EXPECT_EQ(WrittenValues(cube->Get("PolygonVertexIndex")), "0 1 2 -4 3 2 -5");
  EXPECT_EQ(WrittenValues(cube->Get("GeometryVersion")), "124");
  EXPECT_EQ(WrittenValues(cube->Get("NodeAttributeName")), "Geometry::Mesh");
  // The curve's model holds nothing of it; the curve is a section of its own.
  const WrittenField* curveModel = Section(file, "Model", "CurveNode");
  ASSERT_NE(curveModel, nullptr);
  EXPECT_EQ(curveModel->Get("NurbsCurveVersion"), nullptr);
  EXPECT_EQ(curveModel->Get("NodeAttributeName"), nullptr);
  // The curve is looked up under "Geometry" by its own name, not by its node's name.
  const WrittenField* curveSection = Section(file, "Geometry", "Curve");
  ASSERT_NE(curveSection, nullptr);
  EXPECT_EQ(WrittenValues(curveSection->Get("Type")), "NurbsCurve");
  EXPECT_EQ(WrittenValues(curveSection->Get("KnotVector")), "0 0 0 0");  // count + order knots
  // A switcher without cameras: an empty name list.
  const WrittenField* switcherModel = Section(file, "Model", "SwitcherNode");
  ASSERT_NE(switcherModel, nullptr);
  EXPECT_EQ(WrittenValues(switcherModel->Get("CameraIndexName")), "");
  EXPECT_EQ(WrittenValues(switcherModel->Get("Name")), "Model::Camera Switcher");

  // Without the model option the mesh is only flagged; cameras and the like would keep theirs.
  SetOption("Model", false);
  ASSERT_TRUE(Export("nomodel.znx", kSixBinary, "")) << ExportStatus();
  const WrittenField bare = ReadWrittenFile(mPath);
  cube = Section(bare, "Model", "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(WrittenValues(cube->Get("TypeFlags")), "Null");
  EXPECT_EQ(cube->Get("Vertices"), nullptr);
  EXPECT_EQ(cube->Get("NodeAttributeName"), nullptr);
  // With the option off, the separate curve section is not written at all.
  EXPECT_EQ(Section(bare, "Geometry", "Curve"), nullptr);
}

TEST_F(NativeSixModelSections, ClustersAndExactShapeChanges) {
  ZnxMesh* mesh = MakeMesh(mCube, 3, {{0, 1, 2}});
  ZnxSkin* skin = ZnxSkin::Create(mScene, "Skin");
  mesh->AddDeformer(skin);
  struct Case {
    const char* name;
    int32_t mode;
    const char* modeField;
  };
  // Each case pairs a link mode with the text the "Mode" field should hold.
  const Case cases[] = {{"Plain", 0, "<none>"}, {"Sum", 2, "Total1"}, {"Added", 1, "Additive"}};
  // Translation (1, 2, 3), no rotation and unit scale, so the written matrix ends in the row "1 2
  // 3 1".
  ZnxAffineMatrix transform(ZnxVector4(1, 2, 3, 1), ZnxVector4(0, 0, 0, 0), ZnxVector4(1, 1, 1, 1));
  for (const Case& c : cases) {
    ZnxCluster* cluster = ZnxCluster::Create(mScene, c.name);
    cluster->SetLinkMode(c.mode);
    // Every cluster gives control point 2 the weight 0.5.
    cluster->AddControlPointIndex(2, 0.5);
    cluster->SetTransformMatrix(transform);
    skin->AddCluster(cluster);
  }
  ZnxBlendShape* blend = ZnxBlendShape::Create(mScene, "Blend");
  mesh->AddDeformer(blend);
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, "Channel");
  blend->AddBlendShapeChannel(channel);
  ZnxShape* shape = ZnxShape::Create(mScene, "Nudge");
  shape->InitControlPoints(3);
  // The shape starts as an exact copy of the mesh points, so only the point changed below differs.
  for (int32_t i = 0; i < 3; ++i) shape->SetControlPointAt(mesh->GetControlPoints()[i], i);
  shape->SetControlPointAt(ZnxVector4(1 + 5e-7, 0, 0, 1), 1);  // a change for the exact test only
  channel->AddTargetShape(shape);

  const std::string before = DumpScene(mScene);
  ASSERT_TRUE(Export("deformers.znx", kSixBinary, "")) << ExportStatus();
  EXPECT_EQ(DumpScene(mScene), before);
  const WrittenField file = ReadWrittenFile(mPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WrittenField* cluster = Section(file, "Deformer", c.name);
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(WrittenValues(cluster->Get("Mode")), c.modeField);
    EXPECT_EQ(WrittenValues(cluster->Get("Indexes")), "2");
    EXPECT_EQ(WrittenValues(cluster->Get("Weights")), "0.5");
    // An identity link: "Transform" is the stored transform, row by row.
    EXPECT_EQ(WrittenValues(cluster->Get("Transform")), "1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1");
    EXPECT_EQ(cluster->Get("AssociateModel"), nullptr);
  }
  const WrittenField* cube = Section(file, "Model", "Cube");
  ASSERT_NE(cube, nullptr);
  const WrittenField* written = cube->Get("Shape");
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->Value(0), "Nudge");
  // Only point 1 differs from the mesh, so it is the only index listed. The change of 5e-7 passes
  // only because the comparison is exact.
  EXPECT_EQ(WrittenValues(written->Get("Indexes")), "1");
  // Three values: a single point's worth.
  ASSERT_EQ(written->Get("Vertices")->mValues.size(), 3u);
}

TEST_F(NativeSixModelSections, TextureElementsNameTheNodesTextures) {
  ZnxMesh* mesh = MakeMesh(mCube, 3, {{0, 1, 2}});
  ZnxFileTexture* first = ZnxFileTexture::Create(mScene, "First");
  ZnxFileTexture* second = ZnxFileTexture::Create(mScene, "Second");
  // "Stranger" is never connected to the node; only the layer element refers to it.
  ZnxFileTexture* stranger = ZnxFileTexture::Create(mScene, "Stranger");
  mCube->GetRootProperty().ConnectSource(first);
  mCube->GetRootProperty().ConnectSource(second);
  // Layer 0 is used, and created first if the mesh has no layers.
  ZnxLayer* layer = mesh->GetLayer(mesh->GetLayerCount() > 0 ? 0 : mesh->CreateLayer());
  ZnxLayerElementTexture* textures = ZnxLayerElementTexture::Create(mesh, "Diffuse");
  textures->SetMappingMode(ZnxLayerElement::eByPolygon);
  textures->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  textures->SetBlendMode(12);
  textures->GetDirectArray().Add(second);
  textures->GetDirectArray().Add(stranger);
  // Entries point at Second, at none, at Stranger, and past the two-entry direct array.
  for (int32_t index : {0, -1, 1, 7}) textures->GetIndexArray().Add(index);
  layer->SetTextures(ZnxLayerElement::eTextureDiffuse, textures);

  ASSERT_TRUE(Export("textures.znx", kSixBinary, "")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* cube = Section(file, "Model", "Cube");
  ASSERT_NE(cube, nullptr);
  const WrittenField* element = cube->Get("LayerElementTexture");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->Value(0), "0");
  EXPECT_EQ(WrittenValues(element->Get("BlendMode")), "Screen\t");
  // The second of the node's textures; none; one only the layer names, which the 6.x write
  // connects to the node for the file's sake, so it comes third; past the array.
  EXPECT_EQ(WrittenValues(element->Get("TextureId")), "1 -1 2 -1");
  // The "Layer" block also lists the element by its type.
  const WrittenField* entry = cube->Get("Layer")->Get("LayerElement");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(WrittenValues(entry->Get("Type")), "LayerElementTexture");
}

TEST_F(NativeSixModelSections, OldVersionNamesWritePolygonSmoothingAsEdgesWithoutConvertingTheMesh) {
  // Two quads sharing the edge 1-4.
  ZnxMesh* mesh = MakeMesh(mCube, 6, {{0, 1, 4, 3}, {1, 2, 5, 4}});
  // GetLayer(0) below needs this layer to exist.
  mesh->CreateLayer();
  ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
  mesh->GetLayer(0)->SetSmoothing(smoothing);
  smoothing->SetMappingMode(ZnxLayerElement::eByPolygon);
  // The edges as the mesh builds them, on a mesh of the same polygons.
  ZnxMesh* reference = MakeMesh(ZnxNode::Create(mScene, "Reference"), 6, {{0, 1, 4, 3}, {1, 2, 5, 4}});
  reference->BuildMeshEdges();
  // Two quads sharing one edge: 4 + 4 - 1 = 7 edges.
  ASSERT_EQ(reference->GetMeshEdgeCount(), 7);

  // Masks 1 and 3 share a bit: the shared edge is soft; 1 and 2 do not; 0 makes its polygon's
  // own edges hard.
  for (const std::vector<int32_t>& masks : {std::vector<int32_t>{1, 3}, {1, 2}, {0, 2}}) {
    smoothing->GetDirectArray().Clear();
    for (int32_t m : masks) smoothing->GetDirectArray().Add(m);
    std::string expected;
    // Expected value per edge. The shared edge gets masks[0] & masks[1] != 0. Every other edge
    // gets whether its own polygon's mask is nonzero, and an edge touching vertex 0 or 3 belongs
    // to the first quad. For {0, 2}: the shared edge is 0, the first quad's edges are 0 and the
    // second quad's edges are 1.
    for (int32_t e = 0; e < reference->GetMeshEdgeCount(); ++e) {
      int32_t a = 0, b = 0;
      reference->GetMeshEdgeEnds(e, a, b);
      const bool shared = (a == 1 && b == 4) || (a == 4 && b == 1);
      const bool left = !shared && (a == 0 || b == 0 || a == 3 || b == 3);
      const int32_t value = shared ? ((masks[0] & masks[1]) != 0) : (masks[left ? 0 : 1] != 0);
      expected += (expected.empty() ? "" : " ") + std::to_string(value);
    }
    const std::string before = DumpScene(mScene);
    // This old version name makes the writer turn the polygon values into edge values, "ByEdge",
    // in the file only.
    ASSERT_TRUE(Export("smoothing.znx", kSixAscii, "ZNX200611")) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    const WrittenField* cube = Section(file, "Model", "Cube");
    ASSERT_NE(cube, nullptr);
    const WrittenField* element = cube->Get("LayerElementSmoothing");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(WrittenValues(element->Get("Version")), "101");
    EXPECT_EQ(WrittenValues(element->Get("MappingInformationType")), "ByEdge");
    EXPECT_EQ(WrittenValues(element->Get("Smoothing")), expected) << masks[0] << "," << masks[1];
    // The scene's mesh has neither edges nor edge smoothing afterwards.
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
    EXPECT_EQ(smoothing->GetMappingMode(), ZnxLayerElement::eByPolygon);
    EXPECT_EQ(smoothing->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(DumpScene(mScene), before);
  }
  // Later version names keep the polygon values as they are.
  ASSERT_TRUE(Export("smoothing102.znx", kSixAscii, "ZNX201000")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* cube = Section(file, "Model", "Cube");
  ASSERT_NE(cube, nullptr);
  const WrittenField* element = cube->Get("LayerElementSmoothing");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(WrittenValues(element->Get("Version")), "102");
  EXPECT_EQ(WrittenValues(element->Get("MappingInformationType")), "ByPolygon");
  EXPECT_EQ(WrittenValues(element->Get("Smoothing")), "0 2");
}

}  // namespace
