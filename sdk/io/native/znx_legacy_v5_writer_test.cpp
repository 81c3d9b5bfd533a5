// The version-5 writer, checked against the version-5 reader: scenes built in code are
// written, read back and compared; written fields are checked where the reader keeps less
// than the file says. The scene must be the same after every write.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_test_scene_builder.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_native_container.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/native/znx_native_scene_summary.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node_limits_helper.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Reads the whole file as raw bytes for a byte-for-byte comparison of two writes. A missing file
// gives an empty string.
std::string V5Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Values within 1e-9 of zero print as 0, so negative zero and round-trip noise do not make two
// dumps differ.
std::string V5Num(double value) { return DumpNumber(std::fabs(value) < 1e-9 ? 0.0 : value); }

// What the writer and the reader must agree on: names, polygons, control points, cluster
// weights and matrices, shapes, materials, textures, lights, cameras and keys.
// Nodes below the root only: nodes outside the tree are not part of a version-5 file. Texture
// files that do not exist come back without a name.
std::string V5Dump(ZnxScene* scene, bool withMaterials = true) {
  std::string out;
  // Breadth-first walk that grows the vector while iterating over it, so it uses an index: a
  // push_back can invalidate iterators. The order is root, its children, then grandchildren.
  std::vector<ZnxNode*> nodes{scene->GetRootNode()};
  for (size_t i = 0; i < nodes.size(); ++i)
    for (int32_t c = 0; c < nodes[i]->GetChildCount(); ++c) nodes.push_back(nodes[i]->GetChild(c));
  for (ZnxNode* node : nodes) {
    out += std::string("node ") + node->GetName() + " parent " +
           (node->GetParent() ? node->GetParent()->GetName() : "-");
    const ZnxVector4 t = node->LclTranslation.Get<ZnxVector4>();
    out += " t" + V5Num(t[0]) + " " + V5Num(t[1]) + " " + V5Num(t[2]);
    for (int32_t m = 0; withMaterials && m < node->GetMaterialCount(); ++m) {
      auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(node->GetMaterial(m));
      out += std::string(" material ") + node->GetMaterial(m)->GetName();
      if (lambert) {
        const ZnxVector4 d = lambert->DiffuseColor.Get<ZnxVector4>();
        // The diffuse colour is printed multiplied by its factor, matching what
        // ExtractMaterialValues writes: (1, 0.5, 0) × 0.5 gives 0.5 0.25 0.
        out += " d" + V5Num(d[0] * lambert->DiffuseFactor.Get<double>()) + " " +
               V5Num(d[1] * lambert->DiffuseFactor.Get<double>()) + " " +
               V5Num(d[2] * lambert->DiffuseFactor.Get<double>());
        // Textures sit on the material's diffuse channel or, unconverted, in the layer.
        for (int32_t t = 0; t < lambert->DiffuseColor.CountSources(); ++t) {
          auto* file = ZnxObjectCast<ZnxFileTexture>(lambert->DiffuseColor.GetSource(t));
          if (!file) continue;
          out += std::string(" texture ") + file->GetName();
          if (ZnxFileUtils::Exist(file->GetFileName()))
            out += std::string(" ") + ZnxPathUtils::GetFileName(file->GetFileName()).CStr();
        }
      }
    }
    out += "\n";
    auto* mesh = ZnxObjectCast<ZnxMesh>(node->GetNodeAttribute());
    if (mesh) {
      out += "  points";
      for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i)
        for (int32_t k = 0; k < 3; ++k) out += " " + V5Num(mesh->GetControlPoints()[i][k]);
      out += "\n  polygons";
      for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
        out += " (";
        for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) out += " " + std::to_string(mesh->GetPolygonVertex(p, c));
        out += " )";
      }
      out += "\n";
      if (mesh->GetDeformerCount(ZnxDeformer::eSkin) > 0) {
        // Only the first skin and the first blend shape of a mesh are dumped, and only the first
        // target shape of each channel.
        auto* skin = static_cast<ZnxSkin*>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
        for (int32_t c = 0; c < skin->GetClusterCount(); ++c) {
          ZnxCluster* cluster = skin->GetCluster(c);
          out += std::string("  cluster ") + (cluster->GetLink() ? cluster->GetLink()->GetName() : "-");
          for (int32_t i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
            out += " " + std::to_string(cluster->GetControlPointIndices()[i]) + ":" +
                   V5Num(cluster->GetControlPointWeights()[i]);
          for (const ZnxAffineMatrix& m : {cluster->GetTransformMatrix(), cluster->GetTransformLinkMatrix()}) {
            out += " |";
            // Matrix entries are rounded to nine decimals before printing, so tiny differences
            // after a round trip disappear.
            for (int32_t k = 0; k < 16; ++k) out += " " + V5Num(std::round(m.Data()[k] * 1e9) / 1e9);
          }
          out += "\n";
        }
      }
      if (mesh->GetDeformerCount(ZnxDeformer::eBlendShape) > 0) {
        auto* blend = static_cast<ZnxBlendShape*>(mesh->GetDeformer(0, ZnxDeformer::eBlendShape));
        for (int32_t c = 0; c < blend->GetBlendShapeChannelCount(); ++c) {
          ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
          ZnxShape* shape = channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
          out += std::string("  shape ") + (shape ? shape->GetName() : "-");
          for (int32_t i = 0; shape && i < shape->GetControlPointsCount(); ++i)
            for (int32_t k = 0; k < 3; ++k) out += " " + V5Num(shape->GetControlPoints()[i][k]);
          out += "\n";
        }
      }
    }
    if (auto* light = ZnxObjectCast<ZnxLight>(node->GetNodeAttribute())) {
      const ZnxVector4 c = light->Color.Get<ZnxVector4>();
      out += "  light" + V5Num(c[0]) + " " + V5Num(c[1]) + " " + V5Num(c[2]) + " " +
             V5Num(light->Intensity.Get<double>()) + " " + std::to_string(light->LightType.Get<int32_t>()) + "\n";
    }
    if (auto* camera = ZnxObjectCast<ZnxCamera>(node->GetNodeAttribute())) {
      out += "  camera " + V5Num(camera->FocalLength.Get<double>()) + " " + V5Num(camera->GetNearPlane()) + " " +
             V5Num(camera->GetFarPlane()) + "\n";
    }
  }
  // Keys come from each stack's first layer, for the local translation, rotation and scaling of
  // the tree's nodes. Curves without keys are skipped, and times are in seconds, for example "keys
  // mover.Lcl Translation.0 0.5=1 2=4".
  for (int32_t s = 0; s < scene->GetSourceObjectCount<ZnxAnimStack>(); ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    out += std::string("take ") + stack->GetName() + "\n";
    ZnxAnimLayer* layer = stack->GetLayer(0);
    for (ZnxNode* node : nodes) {
      for (ZnxProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling}) {
        ZnxAnimCurveNode* curveNode = layer ? property->GetCurveNodeInLayer(layer, false) : nullptr;
        for (int32_t c = 0; curveNode && c < curveNode->GetChannelCount(); ++c) {
          ZnxAnimCurve* curve = curveNode->GetCurve(c);
          if (!curve || curve->KeyGetCount() == 0) continue;
          out += std::string("  keys ") + node->GetName() + "." + property->GetName() + "." + std::to_string(c);
          for (int32_t k = 0; k < curve->KeyGetCount(); ++k)
            out += " " + V5Num(curve->KeyGetTime(k).GetSecondDouble()) + "=" + V5Num(curve->KeyGetValue(k));
          out += "\n";
        }
      }
    }
  }
  return out;
}

// Freezes the creation time in SetUp and unfreezes it in TearDown, so two writes of one scene can
// match byte for byte. Write settings are filled with the native writer defaults.
class LegacyV5WriterTest : public LegacyV5ReaderFixture {
 protected:
  void SetUp() override {
    LegacyV5ReaderFixture::SetUp();
    ZnxCreationTime frozen;
    frozen.year = 2026;
    frozen.month = 1;
    frozen.day = 2;
    ZnxCreationTime::Freeze(&frozen);
    mWriteSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(mWriteSettings, nullptr);
  }
  void TearDown() override {
    ZnxCreationTime::Freeze(nullptr);
    LegacyV5ReaderFixture::TearDown();
  }

  ZnxNode* AddNode(const char* name, ZnxNodeAttribute* attribute = nullptr, ZnxNode* parent = nullptr) {
    return AddTestNode(mScene, name, attribute, parent);
  }
  ZnxAnimLayer* Layer() { return TestAnimLayer(mScene, "Take 001", mLayer); }
  void Keys(ZnxProperty& property, const char* channel, const std::vector<std::pair<double, float>>& keys) {
    SetTestKeys(Layer(), property, channel, keys);
  }
  // Options live under "Export|AdvOptGrp|Znx|"; SetOption("Template", false) sets
  // "Export|AdvOptGrp|Znx|Template".
  void SetOption(const char* name, bool value) {
    mWriteSettings->SetBoolProp((std::string("Export|AdvOptGrp|Znx|") + name).c_str(), value);
  }

  // A mesh of control points and polygons on a new node, with a layer.
  ZnxMesh* Mesh(const char* name, const std::vector<ZnxVector4>& points, const std::vector<std::vector<int>>& polygons) {
    // The helper only builds the mesh; callers attach it to a node with AddNode. Layer 0 is
    // created when missing, so material and texture elements always have a layer to go into.
    ZnxMesh* mesh = ZnxMesh::Create(mManager, (std::string(name) + "Mesh").c_str());
    mesh->InitControlPoints(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) mesh->GetControlPoints()[i] = points[i];
    if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
    for (const auto& polygon : polygons) {
      mesh->BeginPolygon(-1, -1, -1, false);
      for (int c : polygon) mesh->AddPolygon(c);
      mesh->EndPolygon();
    }
    return mesh;
  }

  // The acceptance scene: a skinned mesh with two clusters, a blend shape, a Phong material
  // with a file texture, a camera, a light and one take.
  void BuildAcceptanceScene() {
    // Points 0 to 3 form a unit square and point 4 sits beside it. The polygons are that quad and
    // a triangle sharing the edge 3-2.
    ZnxMesh* mesh = Mesh("body",
                         {ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1), ZnxVector4(1, 1, 0, 1), ZnxVector4(0, 1, 0, 1),
                          ZnxVector4(2, 0.5, 0, 1)},
                         {{0, 1, 2, 3}, {3, 2, 4}});
    ZnxNode* body = AddNode("body", mesh);
    body->LclTranslation.Set(ZnxVector4(1, 2, 3, 0));
    ZnxNode* boneA = AddNode("boneA");
    ZnxNode* boneB = AddNode("boneB", nullptr, boneA);
    boneB->LclTranslation.Set(ZnxVector4(0, 2, 0, 0));
    ZnxSkin* skin = ZnxSkin::Create(mScene, "skin");
    mesh->AddDeformer(skin);
    int32_t n = 0;
    // Cluster n weights point n by 0.25 and point n + 2 by 0.75, so boneA affects points 0 and 2
    // and boneB affects points 1 and 3. Link translations differ only in x: 0.5 and 1.5.
    for (ZnxNode* bone : {boneA, boneB}) {
      ZnxCluster* cluster = ZnxCluster::Create(mScene, "cluster");
      cluster->SetLink(bone);
      cluster->AddControlPointIndex(n, 0.25);
      cluster->AddControlPointIndex(n + 2, 0.75);
      ZnxAffineMatrix link;
      link.SetTranslation(ZnxVector4(0.5 + n, 1.25, -2, 1));
      cluster->SetTransformLinkMatrix(link);
      ZnxAffineMatrix transform;
      transform.SetTranslation(ZnxVector4(1, 2, 3, 1));
      cluster->SetTransformMatrix(transform);
      skin->AddCluster(cluster);
      ++n;
    }
    ZnxBlendShape* blend = ZnxBlendShape::Create(mScene, "blend");
    mesh->AddDeformer(blend);
    ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, "smileChannel");
    blend->AddBlendShapeChannel(channel);
    ZnxShape* shape = ZnxShape::Create(mScene, "smile");
    shape->InitControlPoints(5);
    for (int32_t i = 0; i < 5; ++i) shape->GetControlPoints()[i] = mesh->GetControlPoints()[i];
    // The shape copies the mesh's points and moves only point 3, from (0, 1, 0) to (0, 1, 0.5).
    // The file therefore lists index 3 with the offset 0 0 0.5.
    shape->GetControlPoints()[3] = ZnxVector4(0, 1, 0.5, 1);
    channel->AddTargetShape(shape);

    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mManager, "skinMaterial");
    phong->DiffuseColor.Set(ZnxVector4(1, 0.5, 0, 0));
    phong->DiffuseFactor.Set(0.5);
    body->AddMaterial(phong);
    ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
    mesh->GetLayer(0)->SetMaterials(materials);
    materials->SetMappingMode(ZnxLayerElement::eAllSame);
    materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    materials->GetIndexArray().Add(0);
    // The texture file exists, so V5Dump includes its file name on both sides.
    mTexturePath = mFolder.WriteFile("wood.png", "not really a picture");
    ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, "wood");
    texture->SetFileName(mTexturePath.c_str());
    ZnxLayerElementTexture* textures = ZnxLayerElementTexture::Create(mesh, "");
    mesh->GetLayer(0)->SetTextures(ZnxLayerElement::eTextureDiffuse, textures);
    textures->SetMappingMode(ZnxLayerElement::eAllSame);
    textures->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    textures->GetDirectArray().Add(texture);
    textures->GetIndexArray().Add(0);
    // The texture is reachable both from the layer element and from the material's diffuse
    // channel.
    phong->DiffuseColor.ConnectSource(texture);

    ZnxCamera* camera = ZnxCamera::Create(mManager, "eyeShape");
    camera->FocalLength.Set(50.0);
    ZnxNode* eye = AddNode("eye", camera);
    eye->LclTranslation.Set(ZnxVector4(0, 0, 10, 0));
    ZnxLight* light = ZnxLight::Create(mManager, "lampShape");
    light->Color.Set(ZnxVector4(1, 0.5, 0.25, 0));
    light->Intensity.Set(75.0);
    AddNode("lamp", light);
    // Rotation X keys on boneA at 0, 1 and 2 seconds.
    Keys(boneA->LclRotation, "X", {{0.0, 0.0f}, {1.0, 45.0f}, {2.0, 90.0f}});
  }

  // Writes the scene as a version-5 file of the writer's own; the status text ("" on success).
  std::string Write(const std::string& name, ZnxScene* scene = nullptr) {
    mPath = mFolder.Sub(name);
    ZnxStatus status;
    ZnxLegacyV5Writer writer(mManager, nullptr, 0, &status);
    writer.SetIOSettings(mWriteSettings);
    if (!writer.FileCreate(mPath.c_str())) return std::string("create: ") + status.GetErrorString();
    const bool written = writer.Write(scene ? scene : mScene);
    const bool closed = writer.FileClose();
    if (!written || !closed) return std::string("write: ") + status.GetErrorString();
    return "";
  }

  // The written file read into a new scene.
  ZnxScene* ReadBack(const std::string& path) {
    ZnxScene* back = ZnxScene::Create(mManager, "back");
    std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
    EXPECT_TRUE(reader->FileOpen(path.c_str())) << mStatus.GetErrorString();
    reader->GetReadOptions(true);
    EXPECT_TRUE(reader->Read(back)) << mStatus.GetErrorString();
    reader->FileClose();
    return back;
  }

  WrittenField Fields() { return ReadWrittenFile(mPath); }
  // The fields of the file's last section (the Summary's).
  WrittenField SummaryFields() {
    WrittenField top;
    ZnxStatus status;
    ZnxFieldStream r(&status, false);
    if (!r.OpenFile(mPath.c_str(), nullptr, false, true, nullptr)) return top;
    const int32_t sections = r.GetSectionCount();
    r.CloseSection();
    if (sections > 1 && r.OpenSection(sections - 1)) ReadWrittenBlock(r, top, 0);
    r.Close();
    return top;
  }
  // The block of the "Model" field of that name.
  static const WrittenField* Model(const WrittenField& top, const std::string& name) {
    for (const WrittenField* model : top.All("Model"))
      if (model->Value(0) == "Model::" + name) return model;
    return nullptr;
  }

  ZnxIOSettings* mWriteSettings = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxTestFolder mFolder;
  std::string mPath;
  std::string mTexturePath;
};

// The scene summary must be the same after each write, two writes must give identical bytes, and
// the scene read back must dump the same as the scene before writing.
TEST_F(LegacyV5WriterTest, AcceptanceSceneComesBackAndStaysAsItWas) {
  BuildAcceptanceScene();
  const std::string before = NativeSceneSummary(mScene);
  const std::string expected = V5Dump(mScene);
  ASSERT_EQ(Write("first.znx"), "");
  EXPECT_EQ(NativeSceneSummary(mScene), before) << "the write changed the scene";
  const std::string first = V5Bytes(mPath);
  ASSERT_EQ(Write("second.znx"), "");
  EXPECT_EQ(NativeSceneSummary(mScene), before);
  EXPECT_EQ(V5Bytes(mPath), first) << "two writes of one scene differ";

  ZnxScene* back = ReadBack(mPath);
  EXPECT_EQ(V5Dump(back), expected);
}


TEST_F(LegacyV5WriterTest, MeshFieldsFollowTheLayout) {
  BuildAcceptanceScene();
  ASSERT_EQ(Write("mesh.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* body = Model(top, "body");
  ASSERT_NE(body, nullptr);
  // The last index of each polygon is stored as -(index + 1): 3 becomes -4 and 4 becomes -5.
  EXPECT_EQ(WrittenValues(body->Get("PolygonVertexIndex")), "0 1 2 -4 3 2 -5");
  EXPECT_EQ(WrittenValues(body->Get("MaterialAssignation")), "AllSame");
  EXPECT_EQ(WrittenValues(body->Get("Materials")), "0");
  // A single texture layer produces no GeometryLayer field.
  EXPECT_EQ(body->Get("GeometryLayer"), nullptr) << "one texture layer travels in the mesh's own fields";
  EXPECT_EQ(body->Get("Type"), nullptr) << "a mesh has no type field";
  const WrittenField* shape = body->Get("Shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(WrittenValues(shape->Get("Indexes")), "3");
  EXPECT_EQ(WrittenValues(shape->Get("Vertices")), "0 0 0.5");
  EXPECT_EQ(WrittenValues(shape->Get("Normals")), "0 0 0");
  const WrittenField* material = body->Get("Material");
  ASSERT_NE(material, nullptr);
  // DiffuseColor (1, 0.5, 0) times DiffuseFactor 0.5.
  EXPECT_EQ(WrittenValues(material->Get("Diffuse")), "0.5 0.25 0");
  EXPECT_EQ(WrittenValues(material->Get("ShadingModel")), "phong");
  const WrittenField* texture = body->Get("Texture");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(WrittenValues(texture->Get("Media")), "wood");
  EXPECT_EQ(WrittenValues(Model(top, "boneA")->Get("Children")), "Model::boneB");
  EXPECT_EQ(Model(top, "boneB")->Get("Children"), nullptr) << "a leaf names no children";
}

TEST_F(LegacyV5WriterTest, MaterialsWithoutAnElementAndTextureLayers) {
  struct Case {
    int32_t mMaterials;
    int32_t mTextureLayers;
    std::string mMaterialValues;
    std::vector<std::string> mLayerIndices;
  };
  // Each case gives the material count, the texture layer count, the expected Materials value, and
  // the LayerIndex of each GeometryLayer expected. One texture layer gives no GeometryLayer; three
  // give two, with indices 0 and 1.
  const Case cases[] = {{0, 1, "0", {}}, {2, 1, "1", {}}, {0, 3, "0", {"0", "1"}}};
  for (const Case& c : cases) {
    mScene->Clear();
    ZnxMesh* mesh = Mesh("quad", {ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1), ZnxVector4(1, 1, 0, 1)}, {{0, 1, 2}});
    ZnxNode* node = AddNode("quad", mesh);
    for (int32_t m = 0; m < c.mMaterials; ++m)
      node->AddMaterial(ZnxSurfaceLambert::Create(mManager, ("m" + std::to_string(m)).c_str()));
    for (int32_t l = 0; l < c.mTextureLayers; ++l) {
      while (mesh->GetLayerCount() <= l) mesh->CreateLayer();
      ZnxLayerElementTexture* textures = ZnxLayerElementTexture::Create(mesh, "");
      mesh->GetLayer(l)->SetTextures(ZnxLayerElement::eTextureDiffuse, textures);
      textures->SetMappingMode(ZnxLayerElement::eAllSame);
      textures->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      textures->GetDirectArray().Add(ZnxFileTexture::Create(mManager, ("t" + std::to_string(l)).c_str()));
      textures->GetIndexArray().Add(0);
    }
    ASSERT_EQ(Write("layers.znx"), "");
    const WrittenField top = Fields();
    const WrittenField* quad = Model(top, "quad");
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(WrittenValues(quad->Get("MaterialAssignation")), "AllSame");
    EXPECT_EQ(WrittenValues(quad->Get("Materials")), c.mMaterialValues) << c.mMaterials << " materials";
    const auto layers = quad->All("GeometryLayer");
    ASSERT_EQ(layers.size(), c.mLayerIndices.size()) << c.mTextureLayers << " texture layers";
    for (size_t i = 0; i < layers.size(); ++i) {
      EXPECT_EQ(WrittenValues(layers[i]->Get("LayerIndex")), c.mLayerIndices[i]);
      ASSERT_NE(layers[i]->Get("LayerTextureInfo"), nullptr);
      EXPECT_EQ(WrittenValues(layers[i]->Get("LayerTextureInfo")->Get("TextureMode")), "2");
    }
  }
}

// An unlimited node writes only the three Auto flags as 1. The limited node's scaling, with min
// (0, 2, 1) and max (1, 1, 1), writes SXMin 0 and SYMin 2. Components equal to 1 (SZMin, SXMax)
// are left out, and the translation limits are left out entirely.
TEST_F(LegacyV5WriterTest, LimitsWriteOnlyWhatDiffersFromNeutral) {
  ZnxNode* free = AddNode("free");
  ZnxNode* limited = AddNode("limited");
  ZnxNodeLimitsHelper limits(limited);
  limits.SetAuto(2, false);
  limits.SetMin(2, ZnxVector4(0, 2, 1, 0));
  limits.SetMax(2, ZnxVector4(1, 1, 1, 0));
  (void)free;
  ASSERT_EQ(Write("limits.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* freeLimits = Model(top, "free")->Get("Limits");
  ASSERT_NE(freeLimits, nullptr);
  std::string names;
  for (const WrittenField& field : freeLimits->mChildren) names += field.mName + "=" + WrittenValues(&field) + " ";
  EXPECT_EQ(names, "RAuto=1 SAuto=1 TAuto=1 ");
  const WrittenField* scaled = Model(top, "limited")->Get("Limits");
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(WrittenValues(scaled->Get("SAuto")), "0");
  EXPECT_EQ(WrittenValues(scaled->Get("SXMin")), "0");
  EXPECT_EQ(WrittenValues(scaled->Get("SYMin")), "2");
  EXPECT_EQ(scaled->Get("SZMin"), nullptr);
  EXPECT_EQ(scaled->Get("SXMax"), nullptr);
  EXPECT_EQ(scaled->Get("TXMin"), nullptr);
}

// Equal transform and link matrices must give an identity Transform in the Link. The second
// cluster has no link node and must produce no Link field.
TEST_F(LegacyV5WriterTest, LinkTransformIsRelativeToTheLinkMatrix) {
  ZnxMesh* mesh = Mesh("skinned", {ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1), ZnxVector4(1, 1, 0, 1)}, {{0, 1, 2}});
  AddNode("skinned", mesh);
  ZnxNode* bone = AddNode("bone");
  ZnxSkin* skin = ZnxSkin::Create(mScene, "skin");
  mesh->AddDeformer(skin);
  ZnxCluster* cluster = ZnxCluster::Create(mScene, "cluster");
  cluster->SetLink(bone);
  cluster->AddControlPointIndex(1, 1.0);
  ZnxAffineMatrix same;
  same.SetTRS(ZnxVector4(1, 2, 3, 1), ZnxVector4(10, 20, 30, 0), ZnxVector4(2, 2, 2, 0));
  cluster->SetTransformMatrix(same);
  cluster->SetTransformLinkMatrix(same);
  skin->AddCluster(cluster);
  ZnxCluster* unlinked = ZnxCluster::Create(mScene, "unlinked");
  skin->AddCluster(unlinked);
  ASSERT_EQ(Write("links.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* model = Model(top, "skinned");
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->All("Link").size(), 1u) << "a cluster without a link node writes no Link";
  const WrittenField* link = model->Get("Link");
  EXPECT_EQ(WrittenValues(link->Get("Transform")), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
  EXPECT_EQ(link->Get("AssociateModel"), nullptr);
  EXPECT_EQ(link->Get("TransformParent"), nullptr);
}

// The Default stack is skipped, and the tab and spaces of the other take's name become underscores
// in the file name. The scene's take-info count must not change, the Summary must list the take
// under its unchanged name, and the keys at 0.5 s and 2 s must come back.
TEST_F(LegacyV5WriterTest, TakesNameTheirFilesAndLeaveTheSceneRecords) {
  ZnxNode* mover = AddNode("mover");
  ZnxAnimStack* defaultStack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "Default");
  defaultStack->AddMember(ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "layer"));
  ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "walk\tfast now");
  mLayer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
  stack->AddMember(mLayer);
  Keys(mover->LclTranslation, "X", {{0.5, 1.0f}, {2.0, 4.0f}});
  const int32_t takeInfos = mScene->GetTakeInfoCount();
  ASSERT_EQ(Write("takes.znx"), "");
  EXPECT_EQ(mScene->GetTakeInfoCount(), takeInfos) << "no take information is added to the scene";
  const WrittenField top = Fields();
  const WrittenField* takes = top.Get("Takes");
  ASSERT_NE(takes, nullptr);
  ASSERT_EQ(takes->All("Take").size(), 1u) << "the stack named Default is not written";
  const WrittenField* take = takes->Get("Take");
  EXPECT_EQ(take->Value(0), "walk\tfast now");
  EXPECT_EQ(WrittenValues(take->Get("FileName")), "walk_fast_now.tak");
  ASSERT_NE(take->Get("Model"), nullptr);
  const WrittenField summary = SummaryFields();
  const WrittenField* summaryTakes = summary.Get("Summary")->Get("Takes");
  ASSERT_NE(summaryTakes, nullptr);
  ASSERT_EQ(summaryTakes->All("Take").size(), 1u);
  EXPECT_EQ(summaryTakes->Get("Take")->Value(0), "walk\tfast now");

  ZnxScene* back = ReadBack(mPath);
  EXPECT_NE(V5Dump(back).find("keys mover.Lcl Translation.0 0.5=1 2=4"), std::string::npos) << V5Dump(back);
}

TEST_F(LegacyV5WriterTest, CharacterWithoutLinksGetsItsForcedLinks) {
  const int32_t index = mScene->CreateCharacter("hero");
  ASSERT_GE(index, 0);
  ASSERT_EQ(Write("character.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* character = top.Get("CHARACTER");
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(WrittenValues(character->Get("CONSTRAINT")), mScene->GetCharacter(0)->GetNameWithNameSpacePrefix().CStr());
  EXPECT_EQ(WrittenValues(character->Get("INPUTOUTPUTTYPE")),
            std::to_string(mScene->GetCharacter(0)->GetInputType()));
  const WrittenField* reference = character->Get("REFERENCE");
  ASSERT_NE(reference, nullptr);
  // The expectations require every forced offset to appear twice, both in REFERENCE and in each
  // LINK under BASE.
  EXPECT_EQ(reference->All("TOFFSETX").size(), 2u) << "forced offsets are written twice";
  EXPECT_EQ(WrittenValues(reference->Get("SOFFSETY")), "1");
  const WrittenField* base = character->Get("BASE");
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(base->All("LINK").empty());
  for (const WrittenField* link : base->All("LINK")) EXPECT_EQ(link->All("ROFFSETZ").size(), 2u) << link->Value(0);
  EXPECT_EQ(character->Get("FILTERSET")->All("PARAM").size(), 243u);
  const WrittenField* constraints = top.Get("Constraints");
  ASSERT_NE(constraints, nullptr);
  EXPECT_EQ(WrittenValues(constraints->Get("Version")), "4");
  EXPECT_EQ(constraints->Get("Group")->All("Constraint").size(), 1u);
  const WrittenField summary = SummaryFields();
  const WrittenField* counts = summary.Get("Summary")->Get("ContentCount");
  EXPECT_EQ(WrittenValues(counts->Get("Character")), "1");
  EXPECT_EQ(WrittenValues(counts->Get("Constraint")), "1");

  ZnxScene* back = ReadBack(mPath);
  EXPECT_EQ(back->GetCharacterCount(), 1);
}

// Lamps 0 and 1 share spot.png and default flags, lamp 2 uses other.png. The trace in
// WriteGoboManager gives gobo-2 first, then gobo-0, with links gobo-0, gobo-0, gobo-2.
TEST_F(LegacyV5WriterTest, LightsSharingAGoboShareItsNumber) {
  const char* files[] = {"spot.png", "spot.png", "other.png"};
  for (int32_t i = 0; i < 3; ++i) {
    ZnxLight* light = ZnxLight::Create(mManager, ("lampShape" + std::to_string(i)).c_str());
    light->FindProperty("FileName").Set(ZnxString(files[i]));
    AddNode(("lamp" + std::to_string(i)).c_str(), light);
  }
  ASSERT_EQ(Write("gobos.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* manager = top.Get("GoboManager");
  ASSERT_NE(manager, nullptr);
  const auto gobos = manager->All("Gobo");
  ASSERT_EQ(gobos.size(), 2u);
  EXPECT_EQ(WrittenValues(gobos[0]->Get("GoboName")), "gobo-2") << "the last added comes first";
  EXPECT_EQ(WrittenValues(gobos[1]->Get("GoboName")), "gobo-0");
  const auto lights = manager->All("LightGobo");
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_EQ(lights[0]->Value(1), "gobo-0");
  EXPECT_EQ(lights[1]->Value(1), "gobo-0");
  EXPECT_EQ(lights[2]->Value(1), "gobo-2");
}

// The paths /maps/a, /maps/b and /maps/c/../d, plus /maps/a/./wall.png, must give three clips
// named wall, wall1 and wall2. The "./" path matches the first and is listed once. The media names
// set on the textures beforehand must survive the write.
TEST_F(LegacyV5WriterTest, MediaNamesAreUniqueAndTheTexturesKeepTheirs) {
  ZnxMesh* mesh = Mesh("wall", {ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 0, 0, 1), ZnxVector4(1, 1, 0, 1)}, {{0, 1, 2}});
  ZnxNode* node = AddNode("wall", mesh);
  ZnxSurfacePhong* material = ZnxSurfacePhong::Create(mManager, "paint");
  node->AddMaterial(material);
  std::vector<ZnxFileTexture*> textures;
  for (const char* folder : {"a", "b", "c/../d"}) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, folder);
    texture->SetFileName((std::string("/maps/") + folder + "/wall.png").c_str());
    material->DiffuseColor.ConnectSource(texture);
    texture->SetMediaName("kept");
    textures.push_back(texture);
  }
  ZnxFileTexture* again = ZnxFileTexture::Create(mManager, "again");
  again->SetFileName("/maps/a/./wall.png");
  material->DiffuseColor.ConnectSource(again);
  ASSERT_EQ(Write("media.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* video = top.Get("Media")->Get("Video");
  ASSERT_NE(video, nullptr);
  std::string names;
  for (const WrittenField* clip : video->All("Video")) names += clip->Value(0) + " ";
  EXPECT_EQ(names, "wall wall1 wall2 ") << "the same file cleaned is listed once";
  for (ZnxFileTexture* texture : textures) EXPECT_STREQ(texture->GetMediaName().CStr(), "kept");
  EXPECT_EQ(WrittenValues(SummaryFields().Get("Summary")->Get("ContentCount")->Get("Media")), "3");
}

TEST_F(LegacyV5WriterTest, SummaryMarksTemplatesAndPasswords) {
  struct Case {
    const char* mNode;
    const char* mPassword;
    bool mEnabled;
    const char* mTemplate;
    const char* mProtected;
  };
  // A root node named ~znxexport~, with or without a namespace, marks the file as a template even
  // with the Template option off. PasswordProtection is 1 only when a non-empty password is
  // enabled, and only then does a NodeId field appear.
  const Case cases[] = {{"plain", "", true, "0", "0"},
                        {"~znxexport~", "", true, "1", "0"},
                        {"ns:~znxexport~", "secret", false, "1", "0"},
                        {"plain", "secret", true, "0", "1"}};
  for (const Case& c : cases) {
    mScene->Clear();
    AddNode(c.mNode);
    mWriteSettings->SetStringProp("Export|AdvOptGrp|Znx|Password", c.mPassword);
    SetOption("Password_Enable", c.mEnabled);
    SetOption("Template", false);
    ASSERT_EQ(Write("summary.znx"), "") << c.mNode;
    const WrittenField summaryFile = SummaryFields();
    const WrittenField* summary = summaryFile.Get("Summary");
    ASSERT_NE(summary, nullptr) << c.mNode;
    EXPECT_EQ(WrittenValues(summary->Get("Template")), c.mTemplate) << c.mNode;
    EXPECT_EQ(WrittenValues(summary->Get("PasswordProtection")), c.mProtected) << c.mNode;
    EXPECT_FALSE(mWriteSettings->GetBoolProp("Export|AdvOptGrp|Znx|Template", true)) << "the caller's option stays";
    EXPECT_EQ(Fields().Get("NodeId") != nullptr, std::string(c.mProtected) == "1") << "the password step";
  }
}

// Refusals are checked in order: a null document, a document that is not a scene, a scene with no
// file created, and closing a file that was never opened.
TEST_F(LegacyV5WriterTest, DocumentsThatAreNotScenesAreRefused) {
  ZnxStatus status;
  ZnxLegacyV5Writer writer(mManager, nullptr, 0, &status);
  EXPECT_FALSE(writer.Write(nullptr));
  EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
  EXPECT_FALSE(writer.Write(ZnxDocument::Create(mManager, "document")));
  EXPECT_STREQ(status.GetErrorString(), "Document not supported");
  EXPECT_FALSE(writer.Write(mScene));
  EXPECT_STREQ(status.GetErrorString(), "File not created");
  EXPECT_FALSE(writer.FileClose());
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

// The exporter writes into a block the host stream opened. The host must then be able to keep
// writing inside that block and after it, and the embedded content adds no Summary section.
TEST_F(LegacyV5WriterTest, EmbeddedContentLeavesTheHostStreamAsFound) {
  BuildAcceptanceScene();
  mPath = mFolder.Sub("host.znx");
  ZnxStatus status;
  {
    ZnxFieldStream host(&status, false);
    ZnxFileHeaderInfo info;
    info.mFileVersion = 6100;
    ASSERT_TRUE(host.CreateFileWithHeader(mPath.c_str(), nullptr, true, false, &info));
    host.BeginField("Host");
    host.BeginBlock();
    host.SetNoDefinitionsFlag(true);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "");
    exporter->SetIOSettings(mWriteSettings);
    EXPECT_TRUE(exporter->ExportLegacyContent(mScene, &host)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    host.WriteIntField("Inside", 1);
    host.EndBlock();
    host.EndField();
    host.WriteIntField("After", 2);
    ASSERT_TRUE(host.Close()) << status.GetErrorString();
  }
  const WrittenField top = Fields();
  const WrittenField* inner = top.Get("Host");
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(Model(*inner, "body"), nullptr);
  EXPECT_EQ(WrittenValues(inner->Get("Inside")), "1") << "the host's block stays open for its own fields";
  EXPECT_EQ(WrittenValues(top.Get("After")), "2");
  EXPECT_EQ(SummaryFields().Get("Summary"), nullptr) << "embedded content has no Summary";
}

TEST_F(LegacyV5WriterTest, NonFiniteNumbersNeverReachTheFile) {
  const double nan = std::nan("");
  ZnxMesh* mesh = Mesh("bad", {ZnxVector4(nan, 1, 2, 1), ZnxVector4(1, HUGE_VAL, 0, 1), ZnxVector4(1, 1, 0, 1)}, {{0, 1, 2}});
  ZnxNode* node = AddNode("bad", mesh);
  node->LclTranslation.Set(ZnxVector4(nan, 0, 0, 0));
  ASSERT_EQ(Write("finite.znx"), "");
  const WrittenField top = Fields();
  const WrittenField* model = Model(top, "bad");
  ASSERT_NE(model, nullptr);
  // NaN and HUGE_VAL coordinates are written as 0, giving "0 1 2 1 0 0 1 1 0".
  EXPECT_EQ(WrittenValues(model->Get("Vertices")), "0 1 2 1 0 0 1 1 0");
}

// Each fixture is read, dumped without materials, written, checked for an unchanged scene, then
// read back and compared with the first dump.
TEST_F(LegacyV5WriterTest, FixturesComeBackThroughTheWriter) {
  for (const char* name : {"old_layout_rig.znx", "old_layout_models.znx", "old_layout_sections.znx",
                           "cube_old_layout.znx", "new_layout_scene.znx", "new_layout_shading.znx"}) {
    mScene->Clear();
    ASSERT_TRUE(ReadFile(std::string(VISTREL_TESTDATA_DIR) + "/v5/" + name)) << name << ": " << mStatus.GetErrorString();
    // Node materials are left out: a mesh whose material element is direct names its last
    // material only (the acceptance scene checks materials).
    const std::string read = V5Dump(mScene, false);
    ASSERT_EQ(Write(std::string(name) + ".5.znx"), "") << name;
    EXPECT_EQ(V5Dump(mScene, false), read) << name << ": the write changed the scene";
    ZnxScene* back = ReadBack(mPath);
    EXPECT_EQ(V5Dump(back, false), read) << name;
  }
}

}  // namespace
