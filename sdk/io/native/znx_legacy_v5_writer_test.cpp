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
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_native_container.h"
#include "sdk/io/native/znx_native_scene_dump.h"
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

std::string V5Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string V5Num(double value) { return DumpNumber(std::fabs(value) < 1e-9 ? 0.0 : value); }

// What the writer and the reader must agree on: names, polygons, control points, cluster
// weights and matrices, shapes, materials, textures, lights, cameras and keys.
std::string V5Dump(ZnxScene* scene) {
  std::string out;
  std::vector<ZnxNode*> nodes;
  for (int32_t i = 0; i < scene->GetNodeCount(); ++i) nodes.push_back(scene->GetNode(i));
  for (ZnxNode* node : nodes) {
    out += std::string("node ") + node->GetName() + " parent " +
           (node->GetParent() ? node->GetParent()->GetName() : "-");
    const ZnxVector4 t = node->LclTranslation.Get<ZnxVector4>();
    out += " t" + V5Num(t[0]) + " " + V5Num(t[1]) + " " + V5Num(t[2]);
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) {
      auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(node->GetMaterial(m));
      out += std::string(" material ") + node->GetMaterial(m)->GetName();
      if (lambert) {
        const ZnxVector4 d = lambert->DiffuseColor.Get<ZnxVector4>();
        out += " d" + V5Num(d[0] * lambert->DiffuseFactor.Get<double>()) + " " +
               V5Num(d[1] * lambert->DiffuseFactor.Get<double>()) + " " +
               V5Num(d[2] * lambert->DiffuseFactor.Get<double>());
        // Textures sit on the material's diffuse channel or, unconverted, in the layer.
        for (int32_t t = 0; t < lambert->DiffuseColor.CountSources(); ++t) {
          auto* file = ZnxObjectCast<ZnxFileTexture>(lambert->DiffuseColor.GetSource(t));
          if (file) out += std::string(" texture ") + file->GetName() + " " + ZnxPathUtils::GetFileName(file->GetFileName()).CStr();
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
        auto* skin = static_cast<ZnxSkin*>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
        for (int32_t c = 0; c < skin->GetClusterCount(); ++c) {
          ZnxCluster* cluster = skin->GetCluster(c);
          out += std::string("  cluster ") + (cluster->GetLink() ? cluster->GetLink()->GetName() : "-");
          for (int32_t i = 0; i < cluster->GetControlPointIndicesCount(); ++i)
            out += " " + std::to_string(cluster->GetControlPointIndices()[i]) + ":" +
                   V5Num(cluster->GetControlPointWeights()[i]);
          for (const ZnxAffineMatrix& m : {cluster->GetTransformMatrix(), cluster->GetTransformLinkMatrix()}) {
            out += " |";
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
    ZnxNode* node = ZnxNode::Create(mScene, name);
    (parent ? parent : mScene->GetRootNode())->AddChild(node);
    if (attribute) node->SetNodeAttribute(attribute);
    return node;
  }
  ZnxAnimLayer* Layer() {
    if (!mLayer) {
      ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "Take 001");
      mLayer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
      stack->AddMember(mLayer);
    }
    return mLayer;
  }
  void Keys(ZnxProperty& property, const char* channel, const std::vector<std::pair<double, float>>& keys) {
    ZnxAnimCurve* curve = property.GetCurveInLayer(Layer(), property.GetName(), channel, true);
    curve->KeyModifyBegin();
    for (const auto& [seconds, value] : keys) {
      ZnxTime time;
      time.SetSecondDouble(seconds);
      const int32_t index = curve->KeyAdd(time);
      curve->KeySet(index, time, value, 4, 0, 0, 0, 0, 1.0f / 3, 1.0f / 3, 0, 0);
    }
    curve->KeyModifyEnd();
  }
  void SetOption(const char* name, bool value) {
    mWriteSettings->SetBoolProp((std::string("Export|AdvOptGrp|Znx|") + name).c_str(), value);
  }

  // A mesh of control points and polygons on a new node, with a layer.
  ZnxMesh* Mesh(const char* name, const std::vector<ZnxVector4>& points, const std::vector<std::vector<int>>& polygons) {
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
    mTexturePath = mFolder.WriteFile("wood.png", "not really a picture");
    ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, "wood");
    texture->SetFileName(mTexturePath.c_str());
    ZnxLayerElementTexture* textures = ZnxLayerElementTexture::Create(mesh, "");
    mesh->GetLayer(0)->SetTextures(ZnxLayerElement::eTextureDiffuse, textures);
    textures->SetMappingMode(ZnxLayerElement::eAllSame);
    textures->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    textures->GetDirectArray().Add(texture);
    textures->GetIndexArray().Add(0);
    phong->DiffuseColor.ConnectSource(texture);

    ZnxCamera* camera = ZnxCamera::Create(mManager, "eyeShape");
    camera->FocalLength.Set(50.0);
    ZnxNode* eye = AddNode("eye", camera);
    eye->LclTranslation.Set(ZnxVector4(0, 0, 10, 0));
    ZnxLight* light = ZnxLight::Create(mManager, "lampShape");
    light->Color.Set(ZnxVector4(1, 0.5, 0.25, 0));
    light->Intensity.Set(75.0);
    AddNode("lamp", light);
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

}  // namespace
namespace {
void PrintField(const WrittenField& f, int depth) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += f.mName + ":";
  for (size_t i = 0; i < f.mValues.size() && i < 12; ++i) line += " " + f.mValues[i];
  printf("%s\n", line.c_str());
  for (const WrittenField& c : f.mChildren) PrintField(c, depth + 1);
}
TEST_F(LegacyV5WriterTest, DISABLED_Print) {
  BuildAcceptanceScene();
  ASSERT_EQ(Write("first.znx"), "");
  PrintField(Fields(), 0);
}
}  // namespace
