/*
 * Tests importing 6.x-layout content. Each test passes a writer lambda that builds the file with
 * the Read6 helpers and a check lambda that inspects the scene. The fixture writes the file in
 * binary and in ASCII form and imports each one into the same scene. The cases cover a mesh
 * carried inline by its model with layer elements, NURBS, patch and subdivision geometry, skin,
 * cluster, pose, material, texture and legacy shapes, and older forms turned into current ones,
 * such as producer cameras, light properties, texture paths and take-animated blend-shape weights.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records_six.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Every object in the fixture is created from mManager, and TearDown destroys only the manager.
// SetUp fills the settings with the defaults and the native reader options before handing them to
// the importer.
class NativeRead6ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // Writes the file in binary and ASCII and imports each; check runs on every scene.
  void ImportBothForms(const std::function<void(ZnxFieldStream&)>& body, const std::function<void()>& check) {
    // The binary form is written and imported first, then the ASCII form. Both imports target the
    // same mScene, and check runs after each one.
    for (bool binary : {true, false}) {
      SCOPED_TRACE(binary ? "binary" : "ascii");
      // Separate file names keep the two written forms apart in the test folder.
      const std::string path = mFolder.Sub(binary ? "content.znx" : "content_a.znx");
      ZnxNativeTestFile form;
      // Version 6100 gives the file the 6.x layout that these tests exercise.
      form.mVersion = 6100;
      form.mBinary = binary;
      ASSERT_TRUE(WriteNativeTestFile(path, form, body));
      ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
      // On failure, the importer's error string is attached to the assertion message.
      ASSERT_TRUE(mImporter->Import(mScene)) << mImporter->GetStatus().GetErrorString();
      check();
    }
  }

  // Finds the node by name and casts its attribute to T. The result is null when the node is
  // missing or its attribute is of another type, so callers assert it is not null.
  template <typename T>
  T* AttributeOf(const char* node) {
    ZnxNode* found = mScene->FindNodeByName(node);
    return found ? ZnxObjectCast<T>(found->GetNodeAttribute()) : nullptr;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
};

// Wraps whatever body writes in the block of an "Objects" field. body must leave its own fields
// balanced.
void Content6Objects(ZnxFieldStream& w, const std::function<void()>& body) {
  w.BeginField("Objects");
  w.BeginBlock();
  body();
  w.EndBlock();
  w.EndField();
}

// A quad of four points split in two triangles, with one normal per corner placed in layer 0.
void Content6QuadMesh(ZnxFieldStream& w) {
  w.WriteIntField("Version", 232);
  Read6Doubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  // A negative index closes a polygon and stands for the bitwise complement of its vertex: -3 is
  // vertex 2 and -1 is vertex 0. This gives the triangles (0,1,2) and (2,3,0).
  Read6Ints(w, "PolygonVertexIndex", {0, 1, -3, 2, 3, -1});
  w.BeginField("LayerElementNormal");
  w.WriteInt(0);
  w.BeginBlock();
  w.WriteIntField("Version", 101);
  w.WriteStringField("Name", "");
  w.WriteStringField("MappingInformationType", "ByPolygonVertex");
  w.WriteStringField("ReferenceInformationType", "Direct");
  std::vector<double> normals;
  // There are six normals, one for each of the six polygon-vertex corners of the two triangles, as
  // ByPolygonVertex mapping needs.
  for (int i = 0; i < 6; ++i) normals.insert(normals.end(), {0.0, 0.0, 1.0});
  Read6Doubles(w, "Normals", normals);
  w.EndBlock();
  w.EndField();
  // Texture elements: one without ids (a direct reference) is left out of the list, so the
  // layer's TypedIndex 0 names the second one.
  for (const char* reference : {"Direct", "IndexToDirect"}) {
    w.BeginField("LayerElementTexture");
    w.WriteInt(0);
    w.BeginBlock();
    w.WriteIntField("Version", 101);
    w.WriteStringField("Name", "Wood");
    w.WriteStringField("MappingInformationType", "ByPolygon");
    w.WriteStringField("ReferenceInformationType", reference);
    // The blend mode is written with a trailing tab; the check expects mode 12 for it.
    w.WriteStringField("BlendMode", "Screen\t");
    // The alpha is written as 2.0, and the check expects 1.0 after import.
    w.WriteDoubleField("TextureAlpha", 2.0);
    // There are two ids, one for each of the two polygons, as ByPolygon mapping needs.
    Read6Ints(w, "TextureId", {0, 0});
    w.EndBlock();
    w.EndField();
  }
  // Layer 0 names its elements by type and TypedIndex rather than holding them.
  w.BeginField("Layer");
  w.WriteInt(0);
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  for (const char* type : {"LayerElementNormal", "LayerElementTexture"}) {
    w.BeginField("LayerElement");
    w.BeginBlock();
    w.WriteStringField("Type", type);
    w.WriteIntField("TypedIndex", 0);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

}  // namespace

// The mesh fields and the model's translation share one Model declaration, and the model is
// connected under the scene root.
TEST_F(NativeRead6ContentTest, AModelCarriesItsMeshInline) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Model"});
        Content6Objects(w, [&] {
          Read6Declare(w, "Model", "Quad", "Mesh", [&] {
            Content6QuadMesh(w);
            Read6Translation(w, 0.0, 2.0, 0.0);
          });
        });
        Read6Connections(w, {{"OO", "Model::Quad", "Model::Scene"}});
      },
      [this] {
        auto* mesh = AttributeOf<ZnxMesh>("Quad");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetControlPointsCount(), 4);
        EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[2][0], 1.0);
        EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[2][1], 1.0);
        ASSERT_EQ(mesh->GetPolygonCount(), 2);
        // Polygon 1 is (2,3,0): it starts at vertex 2 and ends at vertex 0.
        EXPECT_EQ(mesh->GetPolygonVertex(1, 0), 2);
        EXPECT_EQ(mesh->GetPolygonVertex(1, 2), 0);
        const ZnxLayer* layer = mesh->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->GetNormals(), nullptr);
        EXPECT_EQ(layer->GetNormals()->GetDirectArray().GetCount(), 6);
        EXPECT_DOUBLE_EQ(layer->GetNormals()->GetDirectArray().GetAt(5)[2], 1.0);
        const ZnxLayerElementTexture* texture = layer->GetTextures(ZnxLayerElement::eTextureDiffuse);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
        EXPECT_EQ(texture->GetBlendMode(), 12);  // "Screen" with its tab
        EXPECT_DOUBLE_EQ(texture->GetAlpha(), 1.0);
        // The two TextureId entries become two index entries.
        EXPECT_EQ(texture->GetIndexArray().GetCount(), 2);
        // The model's own property block still reaches the node.
        EXPECT_DOUBLE_EQ(mScene->FindNodeByName("Quad")->LclTranslation.GetDouble4()[1], 2.0);
      });
}

TEST_F(NativeRead6ContentTest, SixLayoutGeometryRulesDifferFromTheCurrentOnes) {
  // The knot count a closed-by-open NURBS of order 2 × 2 and 2 × 2 points has: a property of
  // the NURBS object, found here the way the reader's object finds it.
  ZnxNurbs* probe = ZnxNurbs::Create(mManager, "probe");
  probe->SetOrder(2, 2);
  probe->InitControlPoints(2, ZnxNurbs::eClosed, 2, ZnxNurbs::eOpen);
  const int32_t uKnots = probe->GetUKnotCount();
  const int32_t vKnots = probe->GetVKnotCount();
  probe->Destroy();
  ImportBothForms(
      [uKnots, vKnots](ZnxFieldStream& w) {
        Read6Definitions(w, {"Geometry", "Geometry", "Geometry"});
        Content6Objects(w, [&] {
          Read6Declare(w, "Geometry", "Sheet", "Nurb", [&] {
            w.WriteIntField("NurbVersion", 100);
            Read6Ints(w, "NurbOrder", {2, 2});
            w.BeginField("Form");
            w.WriteString("Closed");
            w.WriteString("Open");
            w.EndField();
            Read6Ints(w, "Dimensions", {2, 2});
            // The third point weighs nothing: reported, but kept.
            Read6Doubles(w, "Points", {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1});
            // U gets uKnots + 3 values counting 0, 1, 2 and so on. The check reads index uKnots -
            // 1 and expects uKnots - 1, which shows the leading values are taken in order.
            std::vector<double> u(static_cast<size_t>(uKnots) + 3, 0.0);
            for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<double>(i);
            Read6Doubles(w, "KnotVectorU", u);  // three surplus values, ignored
            Read6Doubles(w, "KnotVectorV", std::vector<double>(static_cast<size_t>(vKnots), 0.5));
          });
          // Seven values for four points: the third takes the last value and zeros.
          Read6Declare(w, "Geometry", "Panel", "Patch", [&] {
            Read6Ints(w, "Dimensions", {2, 2});
            // Patch points are read three coordinates at a time, with weight 1: (1,2,3), (4,5,6),
            // then 7 padded to (7,0,0).
            Read6Doubles(w, "Points", {1, 2, 3, 4, 5, 6, 7});
          });
          Read6Declare(w, "Geometry", "Smooth", "Subdiv", [&] {
            w.WriteIntField("LevelCount", 2);
            w.WriteIntField("CurrentLevel", 1);
            w.WriteIntField("Smoothness", 3);
          });
        });
      },
      [this, uKnots] {
        // The zero weight leaves this error in the status even though Import succeeded.
        EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Weight must be greater than 0 (invalid data).");
        // These geometries are connected to no model, so they are found among the root property's
        // sources by name.
        auto* nurbs = ZnxObjectCast<ZnxNurbs>(mScene->GetRootProperty().FindSourceByName("Sheet"));
        ASSERT_NE(nurbs, nullptr);
        EXPECT_EQ(nurbs->GetUType(), ZnxNurbs::eClosed);
        EXPECT_EQ(nurbs->GetVType(), ZnxNurbs::eOpen);
        EXPECT_DOUBLE_EQ(nurbs->GetUKnotVector()[uKnots - 1], static_cast<double>(uKnots - 1));
        EXPECT_DOUBLE_EQ(nurbs->GetControlPoints()[2][3], 0.0);
        auto* patch = ZnxObjectCast<ZnxPatch>(mScene->GetRootProperty().FindSourceByName("Panel"));
        ASSERT_NE(patch, nullptr);
        ASSERT_EQ(patch->GetControlPointsCount(), 4);
        const ZnxVector4 third = patch->GetControlPoints()[2];
        EXPECT_DOUBLE_EQ(third[0], 7.0);
        EXPECT_DOUBLE_EQ(third[1], 0.0);
        EXPECT_DOUBLE_EQ(third[3], 1.0);
        auto* subdivision = ZnxObjectCast<ZnxSubDiv>(mScene->GetRootProperty().FindSourceByName("Smooth"));
        ASSERT_NE(subdivision, nullptr);
        EXPECT_EQ(subdivision->GetSmoothness(), 3);
      });
}

TEST_F(NativeRead6ContentTest, SkinClusterPoseMaterialTextureAndLegacyShape) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Model", "Deformer", "Pose", "Material", "Texture"});
        Content6Objects(w, [&] {
          // A bone is declared with no body; it serves only as the cluster's link and as the
          // pose's node.
          Read6Declare(w, "Model", "Bone", "LimbNode");
          Read6Declare(w, "Model", "Body", "Mesh", [&] {
            Read6Doubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
            Read6Ints(w, "PolygonVertexIndex", {0, 1, -3});
            // Offsets from the base: points 2 and 0 move; point 1 stays.
            w.BeginField("Shape");
            w.WriteString("Body.Smile");
            w.BeginBlock();
            // Index 7 lies beyond the three base points, and the shape still ends up with exactly
            // three points.
            Read6Ints(w, "Indexes", {2, 0, 7});
            Read6Doubles(w, "Vertices", {1, 0, 0, 0, 1, 0, 5, 5, 5});
            w.EndBlock();
            w.EndField();
          });
          Read6Declare(w, "Model", "Spot", "Light", [&] {
            // Version 202 is above 201, so ConeAngle is read and lands in OuterAngle.
            w.WriteIntField("LightTypeVersion", 202);
            w.WriteDoubleField("ConeAngle", 30.0);
            w.WriteIntField("LightType", 2);
          });
          Read6Declare(w, "Deformer", "Skin", "Skin", [&] { w.WriteIntField("Version", 101); });
          Read6Declare(w, "Deformer", "Link", "Cluster", [&] {
            Read6Ints(w, "Indexes", {0, 2});
            Read6Doubles(w, "Weights", {0.5});  // short: the second weight reads 0
          });
          Read6Declare(w, "Pose", "Rest", "BindPose", [&] {
            // The count says 2, but the second node names a model that was never declared; the
            // check expects only one node in the pose.
            w.WriteIntField("NbPoseNodes", 2);
            w.BeginField("PoseNode");
            w.BeginBlock();
            w.WriteStringField("Node", "Model::Bone");
            std::vector<double> matrix(16, 0.0);
            matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0;
            // Element 12 carries 4.0, which the check reads back as row 3, column 0 of the pose
            // matrix.
            matrix[12] = 4.0;
            Read6Doubles(w, "Matrix", matrix);
            w.EndBlock();
            w.EndField();
            w.BeginField("PoseNode");
            w.BeginBlock();
            w.WriteStringField("Node", "Model::Nobody");
            w.EndBlock();
            w.EndField();
          });
          // An unknown shading model is kept as text on a plain material.
          Read6Declare(w, "Material", "Red", "", [&] {
            w.WriteIntField("Version", 102);
            w.WriteStringField("ShadingModel", "toon");
          });
          // The subtype is TextureVideoClip, yet the object read is a file texture.
          Read6Declare(w, "Texture", "Wood", "TextureVideoClip", [&] {
            w.WriteStringField("FileName", "wood.png");
            Read6Doubles(w, "ModelUVTranslation", {0.25, 0.5});
          });
        });
        // The skin attaches to the body, the cluster to the skin, and the bone to the cluster as
        // its link. The material attaches to the body.
        Read6Connections(w, {{"OO", "Model::Bone", "Model::Scene"},
                             {"OO", "Model::Body", "Model::Scene"},
                             {"OO", "Model::Spot", "Model::Scene"},
                             {"OO", "Deformer::Skin", "Model::Body"},
                             {"OO", "Deformer::Link", "Deformer::Skin"},
                             {"OO", "Model::Bone", "Deformer::Link"},
                             {"OO", "Material::Red", "Model::Body"}});
      },
      [this] {
        auto* mesh = AttributeOf<ZnxMesh>("Body");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eSkin), 1);
        // The count was checked to be 1 above, so index 0 exists.
        auto* skin = static_cast<ZnxSkin*>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
        ASSERT_EQ(skin->GetClusterCount(), 1);
        ZnxCluster* cluster = skin->GetCluster(0);
        ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(cluster->GetControlPointIndices()[1], 2);
        EXPECT_DOUBLE_EQ(cluster->GetControlPointWeights()[0], 0.5);
        EXPECT_DOUBLE_EQ(cluster->GetControlPointWeights()[1], 0.0);
        EXPECT_EQ(cluster->GetLink(), mScene->FindNodeByName("Bone"));

        ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eBlendShape), 1);
        auto* blend = static_cast<ZnxBlendShape*>(mesh->GetDeformer(0, ZnxDeformer::eBlendShape));
        ASSERT_EQ(blend->GetBlendShapeChannelCount(), 1);
        ZnxShape* shape = blend->GetBlendShapeChannel(0)->GetTargetShape(0);
        ASSERT_NE(shape, nullptr);
        ASSERT_EQ(shape->GetControlPointsCount(), 3);
        const ZnxVector4* points = shape->GetControlPoints();
        EXPECT_DOUBLE_EQ(points[0][1], 1.0);  // (0,0,0) + (0,1,0)
        EXPECT_DOUBLE_EQ(points[1][0], 1.0);  // unlisted: the base point
        EXPECT_DOUBLE_EQ(points[2][0], 1.0);  // (0,1,0) + (1,0,0)
        EXPECT_DOUBLE_EQ(points[2][1], 1.0);

        // A bind pose in a scene is added to the scene's pose list.
        ASSERT_EQ(mScene->GetPoseCount(), 1);
        ZnxPose* pose = mScene->GetPose(0);
        EXPECT_TRUE(pose->IsBindPose());
        ASSERT_EQ(pose->GetCount(), 1);
        EXPECT_EQ(pose->GetNode(0), mScene->FindNodeByName("Bone"));
        EXPECT_DOUBLE_EQ(pose->GetMatrix(0).Get(3, 0), 4.0);

        auto* light = AttributeOf<ZnxLight>("Spot");
        ASSERT_NE(light, nullptr);
        EXPECT_DOUBLE_EQ(light->OuterAngle.Get<double>(), 30.0);
        EXPECT_EQ(light->LightType.Get<int32_t>(), 2);

        ZnxNode* body = mScene->FindNodeByName("Body");
        ASSERT_EQ(body->GetMaterialCount(), 1);
        EXPECT_STREQ(body->GetMaterial(0)->ShadingModel.Get<ZnxString>().Buffer(), "toon");
        auto* texture = ZnxObjectCast<ZnxFileTexture>(mScene->GetRootProperty().FindSourceByName("Wood"));
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetFileName(), "wood.png");
        EXPECT_DOUBLE_EQ(texture->GetUVTranslation()[1], 0.5);
      });
}

namespace {

// A "Properties60" entry of one double.
void Content6DoubleProperty(ZnxFieldStream& w, const char* name, const char* flags, double value) {
  // A property entry holds its name, type, flags and value, in that order.
  w.BeginField("Property");
  w.WriteString(name);
  w.WriteString("double");
  w.WriteString(flags);
  w.WriteDouble(value);
  w.EndField();
}

}  // namespace

TEST_F(NativeRead6ContentTest, OlderFormsAreBroughtIntoTheCurrentOnes) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Texture", "Model"});
        Content6Objects(w, [&] {
          Read6Declare(w, "Texture", "Wood", "TextureVideoClip", [&] {
            // The path holds "maps/.."; the check expects it to come back as "wood.png".
            w.WriteStringField("FileName", "maps/../wood.png");
            w.WriteStringField("Media", "Video::WoodClip");
          });
          // A camera named Producer Top is expected not to stay a node of its own.
          Read6Declare(w, "Model", "Producer Top", "Camera", [&] {
            Read6Doubles(w, "Position", {0.0, 4000.0, 0.0});
          });
          Read6Declare(w, "Model", "Spot", "Light", [&] {
            w.BeginField("Properties60");
            w.BeginBlock();
            Content6DoubleProperty(w, "HotSpot", "N", 30.0);
            Content6DoubleProperty(w, "Cone angle", "N", 45.0);
            // A light's picture named by a texture's media name.
            w.BeginField("Property");
            w.WriteString("FileName");
            w.WriteString("WqString");
            w.WriteString("N");
            // The value matches the texture's media name without its "Video::" prefix; the check
            // expects the light's FileName to become the texture's file.
            w.WriteString("WoodClip");
            w.EndField();
            w.EndBlock();
            w.EndField();
          });
          // The blend-shape weight is a property named after the shape, animated by the take.
          Read6Declare(w, "Model", "Body", "Mesh", [&] {
            Read6Doubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
            Read6Ints(w, "PolygonVertexIndex", {0, 1, -3});
            w.BeginField("Shape");
            w.WriteString("Smile");
            w.BeginBlock();
            Read6Ints(w, "Indexes", {1});
            Read6Doubles(w, "Vertices", {0, 1, 0});
            w.EndBlock();
            w.EndField();
            w.BeginField("Properties60");
            w.BeginBlock();
            // The property is named after the shape and flagged "A+"; it carries the shape's
            // weight of 40.
            Content6DoubleProperty(w, "Smile", "A+", 40.0);
            w.EndBlock();
            w.EndField();
          });
        });
        Read6Connections(w, {{"OO", "Texture::Wood", "Model::Scene"},
                             {"OO", "Model::Producer Top", "Model::Scene"},
                             {"OO", "Model::Spot", "Model::Scene"},
                             {"OO", "Model::Body", "Model::Scene"}});
        // One take, named as current, animates the Smile channel of Model::Body.
        w.BeginField("Takes");
        w.BeginBlock();
        w.WriteStringField("Current", "Take 001");
        w.BeginField("Take");
        w.WriteString("Take 001");
        w.BeginBlock();
        w.BeginField("Model");
        w.WriteString("Model::Body");
        w.BeginBlock();
        // The channel holds a curve with two keys: 0 at the first time and 100 at the second.
        OwnedChannelTree smile(CurveChannelNode::Create("Smile", nullptr));
        smile->SetCurve(CreateCurveCore(), true);
        smile->GetCurve()->KeyAppendFast(ZnxTime(0), 0.0f);
        smile->GetCurve()->KeyAppendFast(ZnxTime(46186158000), 100.0f);
        CurveChannelStorage::Store(*smile, &w, false, false, false, "Channel", false, 4005);
        w.EndBlock();
        w.EndField();
        w.EndBlock();
        w.EndField();
        w.EndBlock();
        w.EndField();
      },
      [this] {
        // The producer camera node is gone; the global settings' camera holds its values.
        EXPECT_EQ(mScene->FindNodeByName("Producer Top"), nullptr);
        const ZnxCamera* top = mScene->GetGlobalCameraSettings()->GetCameraProducerTop();
        ASSERT_NE(top, nullptr);
        EXPECT_DOUBLE_EQ(top->Position.GetDouble4()[1], 4000.0);
        // Its node's translation is the camera's position from now on.
        ZnxNode* topNode = top->GetNode(0);
        ASSERT_NE(topNode, nullptr);
        // The node's translation and the camera's position are expected to compare equal.
        EXPECT_EQ(topNode->LclTranslation, top->Position);
        EXPECT_DOUBLE_EQ(topNode->LclTranslation.GetDouble4()[1], 4000.0);

        auto* light = AttributeOf<ZnxLight>("Spot");
        ASSERT_NE(light, nullptr);
        // HotSpot becomes InnerAngle and "Cone angle" becomes OuterAngle.
        EXPECT_DOUBLE_EQ(light->InnerAngle.Get<double>(), 30.0);
        EXPECT_DOUBLE_EQ(light->OuterAngle.Get<double>(), 45.0);
        // Texture names are cleaned, and the light's media name leads to the texture's file.
        auto* texture = ZnxObjectCast<ZnxFileTexture>(mScene->GetRootProperty().FindSourceByName("Wood"));
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetFileName(), "wood.png");
        EXPECT_STREQ(light->FileName.Get<ZnxString>().CStr(), "wood.png");

        ZnxNode* body = mScene->FindNodeByName("Body");
        auto* mesh = AttributeOf<ZnxMesh>("Body");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eBlendShape), 1);
        auto* blend = static_cast<ZnxBlendShape*>(mesh->GetDeformer(0, ZnxDeformer::eBlendShape));
        ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(0);
        ASSERT_NE(channel, nullptr);
        // The Smile property's value 40 reaches the channel's DeformPercent.
        EXPECT_DOUBLE_EQ(channel->DeformPercent.Get<double>(), 40.0);
        // The node no longer carries the Smile property once its weight has moved to the channel.
        EXPECT_FALSE(body->FindProperty("Smile", true).IsValid());
        auto* stack = mScene->GetSourceObject<ZnxAnimStack>(0);
        ASSERT_NE(stack, nullptr);
        // The take's curve is expected on DeformPercent in the first layer of the first animation
        // stack, with its second key at 100.
        ZnxAnimCurveNode* percent = channel->DeformPercent.GetCurveNodeInLayer(stack->GetLayer(0));
        ASSERT_NE(percent, nullptr);
        ASSERT_NE(percent->GetCurve(0), nullptr);
        EXPECT_FLOAT_EQ(percent->GetCurve(0)->KeyGetValue(1), 100.0f);
      });
}
