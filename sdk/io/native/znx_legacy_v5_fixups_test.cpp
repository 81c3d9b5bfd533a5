// The repairs after a version-5 read: producer cameras and the switcher from new-layout models,
// merged duplicate textures and materials (hashed, first of a kind kept), the switcher's index
// remap, light angles and character versions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Writes one object-to-object link as a "Connect" field holding "OO", then the child's full name,
// then the parent's. The tests link every model they write to "Model::Scene" this way.
void FixupsConnect(ZnxFieldStream& w, const char* child, const char* parent) {
  w.BeginField("Connect");
  w.WriteString("OO");
  w.WriteString(child);
  w.WriteString(parent);
  w.EndField();
}

class LegacyV5FixupsTest : public LegacyV5ReaderFixture {
 protected:
  // Adds a camera node under the root, with a fresh unnamed camera as its attribute. Nodes sit
  // under the root in call order, so calling this for "A" before "B" gives the scene's camera
  // order A, B.
  ZnxNode* AddCameraNode(const char* name) {
    ZnxNode* node = ZnxNode::Create(mScene, name);
    node->SetNodeAttribute(ZnxCamera::Create(mScene, ""));
    mScene->GetRootNode()->AddChild(node);
    return node;
  }
  // The mesh node is always named "Box". CreateLayer is called so that GetLayer(0) exists before
  // any element is set on it.
  ZnxMesh* AddMesh() {
    ZnxNode* node = ZnxNode::Create(mScene, "Box");
    ZnxMesh* mesh = ZnxMesh::Create(mScene, "");
    node->SetNodeAttribute(mesh);
    mScene->GetRootNode()->AddChild(node);
    mesh->CreateLayer();
    return mesh;
  }

  // Sub builds the paths that the tests write their files to.
  ZnxTestFolder mFolder;
};

// Reads a new-layout file with two camera models. The producer model "Producer Top" leaves the
// hierarchy and the reader's objects, but its Position reaches the global settings' top producer
// camera. "Keep" stays as an object.
TEST_F(LegacyV5FixupsTest, ProducerCameraModelsLeaveTheScene) {
  const std::string path = mFolder.Sub("producers.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5801, true, nullptr}, [](ZnxFieldStream& w) {
    // The Definitions block declares the Model type ahead of the Objects block that holds the
    // models.
    WriteLegacyV5Object(w, "Definitions", "", nullptr,
                        [&] { WriteLegacyV5Object(w, "ObjectType", "Model", nullptr, nullptr); });
    WriteLegacyV5Object(w, "Objects", "", nullptr, [&] {
      WriteLegacyV5Object(w, "Model", "Model::Producer Top", "Camera", [&] {
        w.WriteStringField("Type", "Camera");
        const double position[3] = {5, 6, 7};
        // Three doubles are written here; the reader gives them back as a 4-vector, and the test
        // checks x = 5 and z = 7 on it.
        w.WriteDoublesField("Position", position, 3);
      });
      WriteLegacyV5Object(w, "Model", "Model::Keep", "Camera", [&] { w.WriteStringField("Type", "Camera"); });
    });
    WriteLegacyV5Object(w, "Connections", "", nullptr, [&] {
      FixupsConnect(w, "Model::Producer Top", "Model::Scene");
      FixupsConnect(w, "Model::Keep", "Model::Scene");
    });
  }));
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  ASSERT_TRUE(reader->FileOpen(path.c_str()));
  reader->GetReadOptions(true);
  ASSERT_TRUE(reader->Read(mScene)) << mStatus.GetErrorString();
  EXPECT_EQ(mScene->GetRootNode()->FindChild("Producer Top"), nullptr);
  // FindObject is asked before FileClose, while the reader still holds the objects of its read.
  EXPECT_EQ(reader->FindObject("Model::Producer Top"), nullptr);
  EXPECT_NE(reader->FindObject("Model::Keep"), nullptr);
  reader->FileClose();
  // The producer camera belongs to the scene's global camera settings, so it is still there after
  // the file is closed.
  ZnxCamera* top = mScene->GetGlobalCameraSettings()->GetCameraProducerTop();
  ASSERT_TRUE(top);
  const ZnxVector4 position = top->Position.GetDouble4();
  EXPECT_DOUBLE_EQ(position[0], 5.0);
  EXPECT_DOUBLE_EQ(position[2], 7.0);
}

// The merges run on a scene built by hand, with no file opened. "first" and "second" share a name
// and a file, so they merge. "other" differs only in its file and stays. Red and Again differ only
// in name and merge. Shiny (other shininess) and the Lambert (other type) stay. The counts go from
// 3 to 2 file textures and from 4 to 3 materials.
TEST_F(LegacyV5FixupsTest, EqualFileTexturesAndMaterialsMergeIntoTheFirst) {
  ZnxMesh* mesh = AddMesh();
  ZnxFileTexture* first = ZnxFileTexture::Create(mScene, "Wood");
  ZnxFileTexture* second = ZnxFileTexture::Create(mScene, "Wood");
  ZnxFileTexture* other = ZnxFileTexture::Create(mScene, "Wood");
  for (ZnxFileTexture* texture : {first, second}) texture->SetFileName("wood.png");
  other->SetFileName("oak.png");
  ZnxLayeredTexture::Create(mScene, "Stack");
  ZnxLayeredTexture::Create(mScene, "Stack");
  auto* textures = ZnxLayerElementTexture::Create(mesh, "");
  mesh->GetLayer(0)->SetTextures(ZnxLayerElement::eTextureDiffuse, textures);
  // The layer points at the duplicate, not the first, so the test can see references being
  // rewritten onto the kept texture.
  textures->GetDirectArray().Add(second);
  textures->GetDirectArray().Add(other);

  ZnxSurfacePhong* red = ZnxSurfacePhong::Create(mScene, "Red");
  ZnxSurfacePhong* again = ZnxSurfacePhong::Create(mScene, "Again");
  ZnxSurfacePhong* shiny = ZnxSurfacePhong::Create(mScene, "Shiny");
  shiny->ShininessExponent.Set<double>(99.0);
  ZnxSurfaceLambert::Create(mScene, "Lambert");
  auto* materials = ZnxLayerElementMaterial::Create(mesh, "");
  mesh->GetLayer(0)->SetMaterials(materials);
  // Again is referenced so that its slot must come out as Red after the merge.
  materials->GetDirectArray().Add(again);
  materials->GetDirectArray().Add(shiny);

  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  reader->MergeDuplicateTextures(mScene);
  reader->MergeDuplicateMaterials(mScene);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxFileTexture>(), 2);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxLayeredTexture>(), 2) << "only file textures merge";
  EXPECT_EQ(textures->GetDirectArray().GetAt(0), first);
  EXPECT_EQ(textures->GetDirectArray().GetAt(1), other);
  ASSERT_EQ(mScene->GetMaterialCount(), 3) << "Again joins Red; Shiny and the Lambert stay";
  // Red keeps index 0: the first material of a kind is the one kept.
  EXPECT_EQ(mScene->GetMaterial(0), red);
  EXPECT_EQ(materials->GetDirectArray().GetAt(0), red);
  EXPECT_EQ(materials->GetDirectArray().GetAt(1), shiny);
}

// The camera settings hold a switcher whose node is the scene's: clearing the scene takes
// both, by the caller or by a read (which clears first and then looks at the settings).
TEST_F(LegacyV5FixupsTest, TheSwitcherGoesWithTheClearedScene) {
  // Runs twice with a fresh switcher each time: first cleared by the caller, then cleared by a
  // read.
  for (const bool byRead : {false, true}) {
    ZnxNode* node = ZnxNode::Create(mScene, "Camera Switcher");
    auto* switcher = ZnxCameraSwitcher::Create(mScene, "");
    node->SetNodeAttribute(switcher);
    mScene->GetRootNode()->AddChild(node);
    switcher->AddCameraName("A");
    // The settings pointer fetched before the clear is used after it. The settings object itself
    // outlives the clear; only the switcher it holds goes.
    ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
    settings->SetCameraSwitcher(switcher);
    if (byRead) {
      EXPECT_TRUE(ReadFile(std::string(VISTREL_TESTDATA_DIR) + "/v5/old_layout_models.znx")) << mStatus.GetErrorString();
    } else {
      mScene->Clear();
    }
    // byRead is printed so that a failure shows which pass broke.
    EXPECT_EQ(settings->GetCameraSwitcher(), nullptr) << byRead;
    EXPECT_EQ(mScene->GetRootNode()->FindChild("Camera Switcher"), nullptr) << byRead;
  }
}

// RunSceneFixups on a hand-built scene does three things. It remaps the switcher's CameraIndex
// keys from the switcher's name order to the scene's camera order. It carries the light's "Cone
// angle" into OuterAngle. It raises the character to the current version.
TEST_F(LegacyV5FixupsTest, AfterTheReadSwitcherLightsAndCharacters) {
  // The switcher lists B then A; the scene holds A first.
  AddCameraNode("A");
  AddCameraNode("B");
  ZnxNode* switcherNode = ZnxNode::Create(mScene, "Camera Switcher");
  auto* switcher = ZnxCameraSwitcher::Create(mScene, "");
  switcherNode->SetNodeAttribute(switcher);
  mScene->GetRootNode()->AddChild(switcherNode);
  mScene->GetGlobalCameraSettings()->SetCameraSwitcher(switcher);
  // B is added first, so the switcher's list is the reverse of the scene's camera order.
  switcher->AddCameraName("B");
  switcher->AddCameraName("A");
  auto* stack = ZnxAnimStack::Create(mScene, "Take");
  auto* layer = ZnxAnimLayer::Create(mScene, "Base");
  stack->AddMember(layer);
  ZnxAnimCurve* curve = switcher->CameraIndex.GetCurve(layer, true);
  ASSERT_TRUE(curve);
  const float values[] = {0, 1, 2, 3};
  // Four keys at equal time steps, with values 0, 1, 2 and 3.
  for (int i = 0; i < 4; ++i) curve->KeySetValue(curve->KeyAdd(ZnxTime(46186158000LL * i)), values[i]);

  ZnxNode* lampNode = ZnxNode::Create(mScene, "Lamp");
  auto* light = ZnxLight::Create(mScene, "");
  lampNode->SetNodeAttribute(light);
  mScene->GetRootNode()->AddChild(lampNode);
  // "Cone angle" is added as a dynamic number property of the light. The fixup is expected to copy
  // its 60 into OuterAngle.
  ZnxProperty cone = ZnxProperty::Create(light, ZnxNumberDT, "Cone angle");
  cone.Set<double>(60.0);

  // CreateCharacter gives an index, which GetCharacter turns into the character.
  ZnxCharacter* character = mScene->GetCharacter(mScene->CreateCharacter("Actor"));

  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  reader->RunSceneFixups(mScene);
  // Read as one-based places, key 1 names B, first in the switcher, and becomes 2, B's place in
  // the scene. Key 2 (A) becomes 1. Keys 0 and 3 name no listed camera and are left unchanged.
  const float expected[] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(curve->KeyGetValue(i), expected[i]) << i;
  EXPECT_DOUBLE_EQ(light->OuterAngle.Get<double>(), 60.0);
  EXPECT_EQ(character->GetCharacterVersion(), ZnxCharacter::kCurrentVersion);
}

}  // namespace
