// The Collada writer: scenes built by hand and the reader's fixtures exported, checked in the
// written document, read back by our reader, and validated against the COLLADA 1.4.1 schema
// by xmllint when it is installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <iostream>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_test_scene_builder.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_test_tools.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_native_scene_summary.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_light.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace collada_test;
using namespace ZnxColladaUtils;

// SchemaAvailable checks for this schema and the XML namespace schema it imports; without either,
// validation is skipped.
const char* kSchemaFile = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";
const char* kXmlSchemaFile = "/usr/lib/python3/dist-packages/collada/resources/xsd.xml";

// A fixed clock makes the asset timestamps constant, so two exports of one scene can be compared
// byte for byte.
std::time_t FrozenClock() { return 1700000000; }

std::string ReadFile(const std::string& path) {
  // A path that cannot be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

ZnxMesh* Cube(ZnxManager* manager, const char* name) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, name);
  mesh->InitControlPoints(8);
  // Bits 0, 1 and 2 of the index give x, y and z; vertex 5 is (1, 0, 1). The six quads triangulate
  // to the 12 triangles the tests expect.
  for (int i = 0; i < 8; ++i) mesh->GetControlPoints()[i] = ZnxVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1);
  if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : faces) {
    mesh->BeginPolygon(-1, -1, -1, false);
    for (int c : face) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  return mesh;
}

class ColladaWriterTest : public ColladaTest {
 protected:
  void SetUp() override {
    ColladaTest::SetUp();
    // The clock is a static of the writer, so it is reset in TearDown to keep it from leaking into
    // other tests.
    ZnxColladaWriter::SetClock(FrozenClock);
  }
  void TearDown() override {
    ZnxColladaWriter::SetClock(nullptr);
    ColladaTest::TearDown();
  }

  ZnxNode* AddNode(const char* name, ZnxNodeAttribute* attribute = nullptr, ZnxNode* parent = nullptr) {
    return AddTestNode(mScene, name, attribute, parent);
  }
  ZnxAnimLayer* Layer() { return TestAnimLayer(mScene, "take", mLayer); }
  void Keys(ZnxProperty& property, const char* channel, const std::vector<std::pair<double, float>>& keys) {
    SetTestKeys(Layer(), property, channel, keys);
  }

  // Exports the scene; the written text, or "" when the export failed.
  std::string Export(const std::string& name, bool triangulate = true, bool singleMatrix = true,
                     ZnxScene* scene = nullptr) {
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(settings, nullptr);
    FillColladaWriterIOSettings(settings, nullptr);
    settings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", triangulate);
    settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", singleMatrix);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    // An absolute path is used as it is, which the failure test relies on; any other name goes
    // into the test folder.
    mPath = name.front() == '/' ? name : mFolder.Sub(name);
    bool ok = exporter->Initialize(mPath.c_str(), -1, settings);
    if (ok) ok = exporter->Export(scene ? scene : mScene);
    mStatusText = exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    settings->Destroy();
    // The parsed document is dropped before the result is checked, so after a failed export All
    // and First find nothing.
    mDocument.reset();
    if (!ok) return "";
    const std::string text = ReadFile(mPath);
    mDocument = std::make_unique<Snippet>(text);
    return text;
  }
  // Elements of the written document by name, in document order.
  std::vector<_xmlNode*> All(const char* name) const {
    std::vector<_xmlNode*> found;
    if (mDocument) CollectDescendantElements(mDocument->Root(), name, found);
    return found;
  }
  _xmlNode* First(const char* name) const {
    std::vector<_xmlNode*> found = All(name);
    return found.empty() ? nullptr : found.front();
  }
  static std::string Text(_xmlNode* element) {
    ZnxColladaText text(element);
    return text.GetText() ? text.GetText() : "";
  }
  std::vector<std::string> ChildNames(_xmlNode* element) const {
    std::vector<std::string> names;
    for (_xmlNode* child : ChildElements(element)) names.push_back(NameOf(child));
    return names;
  }

  // xmllint against the schema, when installed; the output when it fails, "" when valid.
  bool SchemaAvailable() const { return access("/usr/bin/xmllint", X_OK) == 0 && access(kSchemaFile, R_OK) == 0 && access(kXmlSchemaFile, R_OK) == 0; }
  std::string Validate(const std::string& path) {
    const std::string catalog = Write("catalog.xml",
                                      "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                                      "<uri name=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://" + std::string(kXmlSchemaFile) + "\"/>\n"
                                      "<system systemId=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://" + std::string(kXmlSchemaFile) + "\"/>\n"
                                      "</catalog>\n");
    std::string output;
    const int status = RunProgram({"xmllint", "--noout", "--nonet", "--schema", kSchemaFile, path}, {"XML_CATALOG_FILES=" + catalog}, output);
    // Exit status 0 gives "". A failure with no output still gives a non-empty text, so EXPECT_EQ
    // against "" fails.
    return status == 0 ? "" : output.empty() ? "xmllint failed" : output;
  }

  // Validates the last export when the schema check is installed.
  void ExpectValid(const std::string& what) {
    if (SchemaAvailable()) {
      EXPECT_EQ(Validate(mPath), "") << what << " " << mPath;
    }
  }

  // The cube scene of the acceptance check: one Phong material, a camera and a spot light.
  void BuildCubeScene() {
    ZnxMesh* cube = Cube(mManager, "cubeMesh");
    ZnxNode* node = AddNode("cube", cube);
    // One material index with all-same mapping gives every polygon material 0, the Phong "red".
    ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(cube, "");
    cube->GetLayer(0)->SetMaterials(materials);
    materials->SetMappingMode(ZnxLayerElement::eAllSame);
    materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mManager, "red");
    SetVector3(phong->DiffuseColor, ZnxVector4(1, 0, 0, 0));
    phong->DiffuseFactor.Set(0.5);
    node->AddMaterial(phong);
    ZnxNode* cameraNode = AddNode("eye", ZnxCamera::Create(mManager, "eyeShape"));
    SetVector3(cameraNode->LclTranslation, ZnxVector4(0, 0, 10, 0));
    ZnxLight* spot = ZnxLight::Create(mManager, "spotShape");
    spot->LightType.Set(int32_t(2));
    AddNode("spot", spot);
  }

  ZnxAnimLayer* mLayer = nullptr;
  std::string mPath;
  std::unique_ptr<Snippet> mDocument;
};

TEST_F(ColladaWriterTest, CubeSceneValidatesAndReadsBack) {
  BuildCubeScene();
  const std::string summary = NativeSceneSummary(mScene);
  // The default options triangulate and write single matrices.
  const std::string first = Export("cube.dae");
  ASSERT_FALSE(first.empty()) << mStatusText;
  // The export changed nothing, and a second one writes the same bytes.
  EXPECT_EQ(NativeSceneSummary(mScene), summary);
  // Only equal with the frozen clock; any timestamp that differed would change the bytes.
  EXPECT_EQ(Export("cube.dae"), first);
  EXPECT_EQ(NativeSceneSummary(mScene), summary);

  EXPECT_EQ(Text(First("created")), "2023-11-14T22:13:20Z");
  EXPECT_EQ(Text(First("modified")), "2023-11-14T22:13:20Z");
  // Only libraries with content are written, in this order.
  EXPECT_EQ(ChildNames(mDocument->Root()),
            (std::vector<std::string>{"asset", "library_materials", "library_effects", "library_geometries",
                                      "library_lights", "library_cameras", "library_visual_scenes", "scene"}));
  _xmlNode* diffuse = First("diffuse");
  ASSERT_NE(diffuse, nullptr);
  // The diffuse color is the colour scaled by the factor: (1, 0, 0) × 0.5, with an alpha of one.
  EXPECT_EQ(Text(FindChildElement(diffuse, "color")), "0.500000 0.000000 0.000000 1.000000");
  ASSERT_NE(First("triangles"), nullptr);
  EXPECT_EQ(GetAttribute(First("triangles"), "count"), "12");
  EXPECT_EQ(GetAttribute(First("triangles"), "material"), "red");
  EXPECT_NE(First("spot"), nullptr);
  EXPECT_NE(First("instance_camera"), nullptr);

  if (SchemaAvailable()) {
    EXPECT_EQ(Validate(mPath), "") << "cube.dae does not validate";
    std::cout << "cube.dae validates\n";
  }

  ZnxScene* original = mScene;
  mScene = ZnxScene::Create(mManager, "read");
  ASSERT_TRUE(ImportFile(mPath)) << mStatusText;
  ASSERT_NE(Node("cube"), nullptr);
  ASSERT_NE(Node("cube")->GetMesh(), nullptr);
  EXPECT_EQ(Node("cube")->GetMesh()->GetPolygonCount(), 12);
  EXPECT_EQ(Node("cube")->GetMesh()->GetControlPointsCount(), 8);
  ASSERT_NE(Node("eye"), nullptr);
  EXPECT_NE(Node("eye")->GetCamera(), nullptr);
  ASSERT_NE(Node("spot"), nullptr);
  ASSERT_NE(Node("spot")->GetLight(), nullptr);
  EXPECT_EQ(Node("spot")->GetLight()->LightType.Get<int32_t>(), 2);
  // The camera sits where it stood, read back from the matrix.
  const ZnxAffineMatrix eye = Node("eye")->EvaluateGlobalTransform();
  // Row 3 holds the translation, so column 2 is z.
  EXPECT_NEAR(eye.Get(3, 2), 10.0, 1e-9);
  (void)original;
}

TEST_F(ColladaWriterTest, EmptySceneAndAmbient) {
  std::string text = Export("empty.dae");
  ASSERT_FALSE(text.empty()) << mStatusText;
  // Without any material, geometry, light or camera, no library besides the visual scene is
  // written.
  EXPECT_EQ(ChildNames(mDocument->Root()), (std::vector<std::string>{"asset", "library_visual_scenes", "scene"}));
  // The schema wants a node in every visual scene: an empty one is written all the same.
  EXPECT_NE(First("extra"), nullptr);

  SetVector3(mScene->GetGlobalSettings()->AmbientColor, ZnxVector4(0.2, 0.2, 0.2, 0));
  text = Export("ambient.dae");
  ASSERT_FALSE(text.empty()) << mStatusText;
  // An ambient colour is enough to create a light library with an ambient light.
  EXPECT_EQ(ChildNames(mDocument->Root()), (std::vector<std::string>{"asset", "library_lights", "library_visual_scenes", "scene"}));
  EXPECT_EQ(Text(FindChildElement(First("ambient"), "color")), "0.200000 0.200000 0.200000");
  ExpectValid("");
}

TEST_F(ColladaWriterTest, AssetUnitAndNodeIds) {
  mScene->GetGlobalSettings()->SetSystemUnit(ZnxSystemUnit(100.0));
  ZnxNode* node = AddNode("box");
  SetNameAndColladaId(node, "box", "box-1");
  ASSERT_FALSE(Export("unit.dae").empty()) << mStatusText;
  EXPECT_EQ(GetAttribute(First("unit"), "meter"), "1.000000");
  EXPECT_EQ(GetAttribute(First("unit"), "name"), "centimeter");
  _xmlNode* written = FindChildElementByAttribute(First("visual_scene"), "name", "box");
  ASSERT_NE(written, nullptr);
  // The COLLADA_ID property becomes the id, while name and sid keep the node name.
  EXPECT_EQ(GetAttribute(written, "id"), "box-1");
  EXPECT_EQ(GetAttribute(written, "sid"), "box");
}

TEST_F(ColladaWriterTest, TransformsPivotsAndRotationOrders) {
  ZnxNode* pivoted = AddNode("pivoted", Cube(mManager, "m"));
  pivoted->SetGeometricTranslation(ZnxNode::eSourcePivot, ZnxVector4(1, 2, 3, 0));
  ZnxNode* zyx = AddNode("zyx");
  zyx->SetRotationOrder(ZnxNode::eSourcePivot, 5);
  AddNode("plain");
  ZnxNode* parent = AddNode("parent");
  SetVector3(parent->LclTranslation, ZnxVector4(5, 0, 0, 0));
  ZnxNode* child = AddNode("child", nullptr, parent);
  SetVector3(child->LclTranslation, ZnxVector4(0, 2, 0, 0));

  // Triangulate stays on but SingleMatrix is off, so separate transform elements are written.
  ASSERT_FALSE(Export("components.dae", true, false).empty()) << mStatusText;
  _xmlNode* pivot = FindChildElementByAttribute(FindChildElementByAttribute(First("visual_scene"), "name", "pivoted"),
                                                "name", "pivoted-Pivot");
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(Text(FindChildElement(pivot, "translate")), "1.000000 2.000000 3.000000");
  // A zero geometric rotation gives a zero axis and angle 0, yet the rotate is still written
  // inside the pivot.
  EXPECT_EQ(Text(FindChildElement(pivot, "rotate")), "0.000000 0.000000 0.000000 0.000000");
  EXPECT_NE(FindChildElement(pivot, "instance_geometry"), nullptr);
  std::vector<std::string> sids;
  for (_xmlNode* rotate : ChildElements(FindChildElementByAttribute(First("visual_scene"), "name", "zyx"))) {
    if (IsNamed(rotate, "rotate")) sids.push_back(GetAttribute(rotate, "sid").CStr());
  }
  // Order 5 writes X, then Y, then Z, the reverse of order 0.
  EXPECT_EQ(sids, (std::vector<std::string>{"rotateX", "rotateY", "rotateZ"}));
  _xmlNode* plain = FindChildElementByAttribute(First("visual_scene"), "name", "plain");
  // With order 0 and every component at rest, no transform element is written; only the extra
  // remains.
  EXPECT_EQ(ChildNames(plain), (std::vector<std::string>{"extra"}));
  ExpectValid("");

  ASSERT_FALSE(Export("matrix.dae").empty()) << mStatusText;
  _xmlNode* parentElement = FindChildElementByAttribute(First("visual_scene"), "name", "parent");
  _xmlNode* childElement = FindChildElementByAttribute(parentElement, "name", "child");
  ASSERT_NE(childElement, nullptr);
  // The child's matrix carries its own y of 2 in the eighth value, with no trace of the parent's x
  // of 5, because the writer divides out the parent's global transform.
  EXPECT_EQ(Text(FindChildElement(childElement, "matrix")),
            "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 2.000000 0.000000 0.000000 1.000000 "
            "0.000000 0.000000 0.000000 0.000000 1.000000");
}

TEST_F(ColladaWriterTest, PolygonsByMaterial) {
  ZnxMesh* cube = Cube(mManager, "m");
  ZnxNode* node = AddNode("cube", cube);
  // Without triangulation the quads stay as a polylist, one vcount of 4 per face, with indices in
  // the order the faces were built.
  ASSERT_FALSE(Export("quads.dae", false).empty()) << mStatusText;
  ASSERT_NE(First("polylist"), nullptr);
  EXPECT_EQ(GetAttribute(First("polylist"), "count"), "6");
  EXPECT_EQ(Text(First("vcount")), "4 4 4 4 4 4 ");
  EXPECT_EQ(Text(First("p")), " 0 2 3 1 4 5 7 6 0 1 5 4 2 6 7 3 0 4 6 2 1 3 7 5");

  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(cube, "");
  cube->GetLayer(0)->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  // By polygon, material a takes faces 0 and 3 and material b takes the other four; triangulated,
  // that is 2 × 2 = 4 and 4 × 2 = 8 triangles.
  for (int m : {0, 1, 1, 0, 1, 1}) materials->GetIndexArray().Add(m);
  node->AddMaterial(ZnxSurfaceLambert::Create(mManager, "a"));
  node->AddMaterial(ZnxSurfaceLambert::Create(mManager, "b"));
  ASSERT_FALSE(Export("two.dae").empty()) << mStatusText;
  const std::vector<_xmlNode*> triangles = All("triangles");
  ASSERT_EQ(triangles.size(), 2u);
  EXPECT_EQ(GetAttribute(triangles[0], "material"), "a");
  EXPECT_EQ(GetAttribute(triangles[0], "count"), "4");
  EXPECT_EQ(GetAttribute(triangles[1], "material"), "b");
  EXPECT_EQ(GetAttribute(triangles[1], "count"), "8");
  ExpectValid("");
}

TEST_F(ColladaWriterTest, CamerasAndLights) {
  ZnxCamera* half = ZnxCamera::Create(mManager, "half");
  half->FindProperty("FilmHeight").Set(0.5);
  AddNode("halfNode", half);
  ZnxCamera* flat = ZnxCamera::Create(mManager, "flat");
  flat->FindProperty("FilmHeight").Set(0.0);
  flat->ApertureMode.Set(int32_t(1));
  AddNode("flatNode", flat);
  ZnxLight* area = ZnxLight::Create(mManager, "area");
  area->LightType.Set(int32_t(3));
  AddNode("areaNode", area);
  ASSERT_FALSE(Export("optics.dae").empty()) << mStatusText;
  std::vector<std::string> heights;
  for (_xmlNode* element : All("vertical_aperture")) heights.push_back(Text(element));
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_EQ(heights[0], "1.269990");
  EXPECT_EQ(heights[1], "0.000000");
  _xmlNode* flatCamera = FindChildElementByAttribute(First("library_cameras"), "id", "flat");
  std::vector<_xmlNode*> ratios;
  CollectDescendantElements(flatCamera, "aspect_ratio", ratios);
  EXPECT_TRUE(ratios.empty());
  // An unknown light type is reported, and the node gets no instance_light.
  EXPECT_TRUE(HasDetail("ERROR: Unknown light type: 3"));
  EXPECT_EQ(First("instance_light"), nullptr);
  ExpectValid("");
}

TEST_F(ColladaWriterTest, SkinAndMorphControllers) {
  ZnxMesh* mesh = Cube(mManager, "m");
  ZnxNode* node = AddNode("body", mesh);
  ZnxNode* boneA = AddNode("boneA");
  ZnxNode* boneB = AddNode("boneB");
  ZnxSkin* skin = ZnxSkin::Create(mScene, "skin");
  mesh->AddDeformer(skin);
  // Both clusters weight only control point 0: 0.25 to boneA and 0.75 to boneB.
  for (auto [bone, weight] : {std::pair{boneA, 0.25}, std::pair{boneB, 0.75}}) {
    ZnxCluster* cluster = ZnxCluster::Create(mScene, "cluster");
    cluster->SetLink(bone);
    cluster->AddControlPointIndex(0, weight);
    skin->AddCluster(cluster);
  }
  ZnxBlendShape* blend = ZnxBlendShape::Create(mScene, "blend");
  mesh->AddDeformer(blend);
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, "channel");
  blend->AddBlendShapeChannel(channel);
  ZnxShape* shape = ZnxShape::Create(mScene, "smile");
  shape->InitControlPoints(8);
  for (int i = 0; i < 8; ++i) shape->GetControlPoints()[i] = ZnxVector4(i, 0, 0, 1);
  channel->AddTargetShape(shape);
  // A deform percent of 50 is written as a morph weight of 0.5.
  ZnxBlendShapeChannel::SetDeformPercent(channel, 50.0);
  (void)node;

  const std::string summary = NativeSceneSummary(mScene);
  ASSERT_FALSE(Export("skin.dae").empty()) << mStatusText;
  EXPECT_EQ(NativeSceneSummary(mScene), summary);
  _xmlNode* weights = First("vertex_weights");
  ASSERT_NE(weights, nullptr);
  // Only control point 0 has influences, two of them; the other seven have none.
  EXPECT_EQ(Text(FindChildElement(weights, "vcount")), "2 0 0 0 0 0 0 0");
  // Pairs of joint index and weight index: joint 0 with weight 1 (0.25), joint 1 with weight 2
  // (0.75). Weight 0 is the leading 1.000000 of the array.
  EXPECT_EQ(Text(FindChildElement(weights, "v")), "0 1 1 2");
  std::vector<_xmlNode*> arrays = All("float_array");
  bool weightsSeen = false;
  for (_xmlNode* array : arrays) {
    if (GetAttribute(array, "id") == "bodyController-Weights-array") {
      EXPECT_EQ(Text(array), "\n1.000000 0.250000 0.750000");
      weightsSeen = true;
    }
    if (GetAttribute(array, "id") == "body-lib-morph-weights-array") {
      EXPECT_EQ(Text(array), "\n0.500000");
    }
  }
  EXPECT_TRUE(weightsSeen);
  // The skin is stacked on the morph by naming the morph controller as its source.
  EXPECT_EQ(GetAttribute(FindChildElement(First("controller"), "skin"), "source"), "#body-lib-morph");
  EXPECT_NE(FindChildElementByAttribute(First("library_geometries"), "id", "smile-lib"), nullptr);
  ExpectValid("");

  ZnxScene* original = mScene;
  mScene = ZnxScene::Create(mManager, "read");
  ASSERT_TRUE(ImportFile(mPath)) << mStatusText;
  ASSERT_NE(Node("body"), nullptr);
  (void)original;
}

TEST_F(ColladaWriterTest, Animation) {
  ZnxNode* node = AddNode("mover");
  Keys(node->LclTranslation, "X", {{0.0, 0.0f}, {1.0, 10.0f}});
  ZnxLight* light = ZnxLight::Create(mManager, "lamp");
  ZnxNode* lamp = AddNode("lampNode", light);
  Keys(light->Intensity, nullptr, {{0.0, 100.0f}, {1.0, 50.0f}});
  Keys(lamp->Visibility, nullptr, {{0.0, 1.0f}});

  ASSERT_FALSE(Export("sampled.dae").empty()) << mStatusText;
  _xmlNode* matrices = nullptr;
  for (_xmlNode* array : All("float_array")) {
    if (GetAttribute(array, "id") == "mover-Matrix-animation-output-transform-array") matrices = array;
  }
  ASSERT_NE(matrices, nullptr);
  // With a single matrix per node, the translation is sampled: 31 samples of 16 floats each is
  // 496.
  EXPECT_EQ(GetAttribute(matrices, "count"), "496");
  for (_xmlNode* array : All("Name_array")) {
    if (GetAttribute(array, "id") == "mover-Interpolations-array") {
      EXPECT_EQ(GetAttribute(array, "count"), "31");
      EXPECT_EQ(Text(array).find("STEP"), std::string::npos);
    }
  }
  bool intensity = false;
  for (_xmlNode* channel : All("channel")) {
    // The channel names the light by its id, which the reader looks the target up by.
    if (GetAttribute(channel, "target") == "lamp/intensity") intensity = true;
    // A visibility curve with a single key produces no channel.
    EXPECT_EQ(GetAttribute(channel, "target").Find("visibility"), -1);
  }
  EXPECT_TRUE(intensity);
  for (_xmlNode* array : All("float_array")) {
    if (GetAttribute(array, "id") == "lamp-intensity-animation-output-array") {
      // Intensity keys of 100 and 50 are written as 1.0 and 0.5.
      EXPECT_EQ(Text(array), "\n1.000000 0.500000");
    }
  }
  ExpectValid("");

  ZnxScene* original = mScene;
  mScene = ZnxScene::Create(mManager, "read");
  ASSERT_TRUE(ImportFile(mPath)) << mStatusText;
  ASSERT_NE(Node("lampNode"), nullptr);
  ASSERT_NE(Node("lampNode")->GetLight(), nullptr);
  EXPECT_TRUE(Node("lampNode")->GetLight()->Intensity.IsAnimated());
  mScene = original;

  // With separate components, the keyed X translation gets its own channel on the "translate" sid.
  ASSERT_FALSE(Export("curves.dae", true, false).empty()) << mStatusText;
  bool translate = false;
  for (_xmlNode* channel : All("channel")) translate |= GetAttribute(channel, "target") == "mover/translate.X";
  EXPECT_TRUE(translate);
  ExpectValid("");
}

TEST_F(ColladaWriterTest, FailedWriteLeavesNoFile) {
  AddNode("a");
  // The folder cannot be created under /proc, so the export fails and reports a status.
  EXPECT_TRUE(Export("/proc/no/such/folder/out.dae").empty());
  EXPECT_FALSE(mStatusText.empty());
  // A name that is a folder cannot be replaced by the document: the export fails, and the
  // folder stays as it was.
  const std::string folder = mFolder.Sub("taken.dae");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string inside = mFolder.WriteFile("taken.dae/keep.txt", "keep");
  EXPECT_TRUE(Export(folder).empty());
  EXPECT_EQ(ReadFile(inside), "keep");
}

TEST_F(ColladaWriterTest, NamesAndUris) {
  // A space becomes %20 and a percent sign %25.
  EXPECT_EQ(ZnxColladaWriter::FileUri("/home/a b/100%.png"), "file:///home/a%20b/100%25.png");
  // The "C|" drive form becomes "C:", and backslashes become forward slashes.
  EXPECT_EQ(ZnxColladaWriter::FileUri("C|\\maps\\wood.png"), "file:///C:/maps/wood.png");
  EXPECT_EQ(DecodePercentEscapes("/home/a%20b/100%25.png"), "/home/a b/100%.png");
  // A name that is not valid XML text is written as valid XML.
  AddNode("bad\x01name\xff");
  ASSERT_FALSE(Export("names.dae").empty()) << mStatusText;
  // Each of the two bytes that are invalid in XML is replaced by an underscore.
  EXPECT_NE(FindChildElementByAttribute(First("visual_scene"), "name", "bad_name_"), nullptr);
}

TEST_F(ColladaWriterTest, TextureImageUriComesBack) {
  BuildCubeScene();
  const std::string picture = mFolder.WriteFile("my maps 100%.png", "not really a picture");
  ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, "wood");
  texture->SetFileName(picture.c_str());
  auto* phong = static_cast<ZnxSurfacePhong*>(Node("cube")->GetMaterial(0));
  phong->DiffuseColor.ConnectSource(texture);
  const std::string summary = NativeSceneSummary(mScene);
  ASSERT_FALSE(Export("textured.dae").empty()) << mStatusText;
  EXPECT_EQ(NativeSceneSummary(mScene), summary);
  EXPECT_EQ(Text(First("init_from")), ZnxColladaWriter::FileUri(picture.c_str()).CStr());
  // The file name is percent-escaped in the image URI, and the reader decodes it back to the
  // original path, as checked below.
  EXPECT_NE(Text(First("init_from")).find("my%20maps%20100%25.png"), std::string::npos);
  _xmlNode* textureElement = FindChildElement(First("diffuse"), "texture");
  ASSERT_NE(textureElement, nullptr);
  EXPECT_EQ(GetAttribute(textureElement, "texture"), "wood-image");
  EXPECT_EQ(GetAttribute(textureElement, "texcoord"), "CHANNEL0");
  // A connected texture takes the place of the diffuse colour.
  EXPECT_EQ(FindChildElement(First("diffuse"), "color"), nullptr);
  ExpectValid("textured");

  mScene = ZnxScene::Create(mManager, "read");
  ASSERT_TRUE(ImportFile(mPath)) << mStatusText;
  ZnxObjectFilterRef textures = ZnxObjectFilter::OfClass(ZnxFileTexture::ClassId);
  ASSERT_EQ(mScene->GetMemberCount(textures.Get()), 1);
  EXPECT_STREQ(static_cast<ZnxFileTexture*>(mScene->GetMember(textures.Get(), 0))->GetFileName(), picture.c_str());
}

TEST_F(ColladaWriterTest, FixturesRoundTrip) {
  for (const char* name : {"character.dae", "controllers.dae", "effects.dae", "cameras_lights.dae", "animation.dae",
                           "materials.dae", "transforms.dae", "primitive_kinds.dae"}) {
    // TearDown and SetUp give each fixture a fresh manager and scene.
    TearDown();
    SetUp();
    ASSERT_TRUE(ImportFixture(name)) << name << ": " << mStatusText;
    std::map<std::string, int> polygons;
    for (ZnxNode* node : Nodes()) polygons[node->GetName()] = node->GetMesh() ? node->GetMesh()->GetPolygonCount() : -1;
    const std::string summary = NativeSceneSummary(mScene);
    // Without triangulation, polygon counts stay comparable between the imported and re-read
    // scenes.
    const std::string exported = Export(std::string(name) + ".out.dae", false, false);
    ASSERT_FALSE(exported.empty()) << name << ": " << mStatusText;
    EXPECT_EQ(NativeSceneSummary(mScene), summary) << name;
    ExpectValid(name);

    mScene = ZnxScene::Create(mManager, "read");
    ASSERT_TRUE(ImportFile(mPath)) << name << ": " << mStatusText;
    std::map<std::string, int> again;
    for (ZnxNode* node : Nodes()) {
      // The writer adds "-Pivot" nodes for geometric offsets; the reader brings them back as extra
      // nodes, which are skipped.
      if (std::string(node->GetName()).find("-Pivot") != std::string::npos) continue;
      again[node->GetName()] = node->GetMesh() ? node->GetMesh()->GetPolygonCount() : -1;
    }
    for (const auto& [node, count] : polygons) {
      // Nodes without a mesh were recorded as -1 and are not compared.
      if (count < 0) continue;
      ASSERT_TRUE(again.count(node)) << name << " " << node;
      EXPECT_EQ(again[node], count) << name << " " << node;
    }
  }
}

}  // namespace
