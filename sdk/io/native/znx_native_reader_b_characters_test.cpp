/*
 * Tests that write small native files holding one record, import them and check the characters,
 * character poses and camera switcher that come out. The fixture owns one manager, importer and
 * settings for each test. Read writes a new numbered file and imports it into a new scene, so a
 * loop inside one test never reuses a file and mScene always holds the latest import. Character
 * looks a character up by exact name among the scene's source objects. The last test builds its
 * scene by hand and calls the camera-switcher remap on a reader that has no importer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_nodes.h"
#include "sdk/shading/znx_character_pose.h"

namespace {

class NativeRead7CharacterTest : public ::testing::Test {
 protected:
  // The settings get the defaults and the native reader's options before the importer is given
  // them. Read hands the importer's settings to Initialize.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
  }
  // Only the manager is destroyed; every other object here was created through it.
  void TearDown() override { mManager->Destroy(); }

  // The default file version is 7500. The import's result is not checked; each test checks the
  // scene instead.
  void Read(const std::vector<const char*>& types, const NativeTestBody& objects, int32_t version = 7500) {
    const std::string path = mFolder.Sub("characters" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    form.mVersion = version;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) { NativeTestRecords(w, types, objects); }));
    mScene = ZnxScene::Create(mManager, "scene");
    EXPECT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    mImporter->Import(mScene);
  }
  ZnxCharacter* Character(const char* name) const {
    for (int32_t i = 0; i < mScene->GetSourceObjectCount<ZnxCharacter>(); ++i) {
      ZnxCharacter* character = mScene->GetSourceObject<ZnxCharacter>(i);
      if (std::string(character->GetName()) == name) return character;
    }
    return nullptr;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
  int mFiles = 0;
};

// A "LINK" field; its block gives a translation offset x and whatever `more` writes.
void Char7Link(ZnxFieldStream& w, const char* name, double offsetX, const NativeTestBody& more = nullptr) {
  w.BeginField("LINK");
  w.WriteString(name);
  w.BeginBlock();
  w.WriteDoubleField("TOFFSETX", offsetX);
  if (more) more(w);
  w.EndBlock();
  w.EndField();
}

void Char7Block(ZnxFieldStream& w, const char* name, const NativeTestBody& body) {
  w.BeginField(name);
  w.BeginBlock();
  body(w);
  w.EndBlock();
  w.EndField();
}

void Char7Triple(ZnxFieldStream& w, const char* name, double x, double y, double z) {
  w.BeginField(name);
  w.WriteDouble(x);
  w.WriteDouble(y);
  w.WriteDouble(z);
  w.EndField();
}

// Assumes the character has a link record for that node id.
double Char7OffsetX(ZnxCharacter* character, int32_t node) { return character->GetLinkRecord(node)->mOffsetT[0]; }

// Node ids of the two links the tests check.
constexpr int32_t kChar7Hips = 0;
constexpr int32_t kChar7Spine1 = 10;

}  // namespace

// Named links are looked up from the block's group down; a match in a lower group narrows
// the search of the later links to the groups up to it.
TEST_F(NativeRead7CharacterTest, NamedGroupLinksNarrowTheSearch) {
  // In case 1, Hips (group BASE) matches first and takes 1.0. That match narrows the search to
  // groups up to BASE, so Spine1 is not found and keeps 0.0. In case 2, Spine1 takes 1.0, and Hips
  // is still in reach and takes 2.0.
  const struct {
    const char* first;
    const char* second;
    double hips;
    double spine1;
  } cases[] = {
      {"Character::Hips", "Character::Spine1", 1.0, 0.0},
      {"Character::Spine1", "Character::Hips", 2.0, 1.0},
  };
  for (const auto& c : cases) {
    Read({"Constraint"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Constraint", 90, "Rig", "Character", [&](ZnxFieldStream& s) {
        s.WriteIntField("Version", 460);
        Char7Block(s, "SPINE", [&](ZnxFieldStream& b) {
          Char7Link(b, c.first, 1.0);
          Char7Link(b, c.second, 2.0);
        });
      });
    });
    ZnxCharacter* character = Character("Rig");
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetCharacterVersion(), 460);
    EXPECT_EQ(Char7OffsetX(character, kChar7Hips), c.hips) << c.first;
    EXPECT_EQ(Char7OffsetX(character, kChar7Spine1), c.spine1) << c.first;
  }
}

// Unnamed links take the group's elements in order; links beyond the group are skipped.
TEST_F(NativeRead7CharacterTest, PositionalGroupLinksStopAtTheGroupsEnd) {
  // The loop writes one more link than the group has elements. For a group of n elements, the
  // offsets 10 through 10+n-1 land in order and 10+n is dropped.
  const int32_t elements = GetCharacterGroupCount(eCharacterGroupLeftHand);
  Read({"Constraint"}, [&](ZnxFieldStream& w) {
    NativeTestRecord(w, "Constraint", 90, "Rig", "Character", [&](ZnxFieldStream& s) {
      Char7Block(s, "LEFTHAND", [&](ZnxFieldStream& b) {
        for (int32_t i = 0; i <= elements; ++i) Char7Link(b, "", 10.0 + i);
      });
    });
  });
  ZnxCharacter* character = Character("Rig");
  ASSERT_NE(character, nullptr);
  for (int32_t i = 0; i < elements; ++i) {
    EXPECT_EQ(Char7OffsetX(character, GetCharacterGroupElementByIndex(eCharacterGroupLeftHand, i)), 10.0 + i) << i;
  }
}

// Defaults and the rotation space of one link: scaling offsets default to 1, a missing
// "MAX" repeats "MIN", a missing "ROTATIONSPACE" clears the flag.
TEST_F(NativeRead7CharacterTest, LinkOffsetsAndRotationSpace) {
  Read({"Constraint"}, [](ZnxFieldStream& w) {
    NativeTestRecord(w, "Constraint", 90, "Rig", "Character", [](ZnxFieldStream& s) {
      s.WriteBoolField("LOCK_PICK", true);
      // "REFERENCE" is a single-link block, so its fields go straight to the reference node's
      // record.
      Char7Block(s, "REFERENCE", [](ZnxFieldStream& b) {
        b.WriteStringField("NAME", "Root");
        b.WriteDoubleField("SOFFSETX", 2.0);
        b.WriteDoubleField("ROFFSETZ", 45.0);
      });
      Char7Block(s, "BASE", [](ZnxFieldStream& b) {
        Char7Link(b, "Hips", 1.0, [](ZnxFieldStream& l) {
          Char7Block(l, "ROTATIONSPACE", [](ZnxFieldStream& r) {
            Char7Triple(r, "PRE", 10, 20, 30);
            r.WriteIntField("ORDER", 3);
            r.WriteDoubleField("AXISLEN", 5.0);
            r.WriteIntField("YMINENABLE", 1);
            Char7Triple(r, "MIN", 1, 2, 3);
          });
        });
      });
    });
  });
  ZnxCharacter* character = Character("Rig");
  ASSERT_NE(character, nullptr);
  EXPECT_TRUE(character->FindProperty("LockPick").Get<bool>());
  const ZnxCharacterLink* reference = character->GetLinkRecord(kZnxCharacterReferenceNode);
  EXPECT_STREQ(reference->mTemplateName.CStr(), "Root");
  EXPECT_EQ(reference->mOffsetS[0], 2.0);
  EXPECT_EQ(reference->mOffsetS[1], 1.0);
  EXPECT_EQ(reference->mOffsetS[2], 1.0);
  EXPECT_EQ(reference->mOffsetR[2], 45.0);
  EXPECT_FALSE(reference->mHasRotSpace);

  const ZnxCharacterLink* hips = character->GetLinkRecord(kChar7Hips);
  EXPECT_TRUE(hips->mHasRotSpace);
  EXPECT_EQ(hips->mPreRotation[1], 20.0);
  EXPECT_EQ(hips->mRotationOrder, 3);
  EXPECT_EQ(hips->mAxisLength, 5.0);
  // Each output starts opposite to its expected value, so an output left unwritten fails its
  // check.
  bool x = true, y = false, z = true;
  hips->mRLimits.GetMinActive(x, y, z);
  EXPECT_FALSE(x);
  EXPECT_TRUE(y);
  EXPECT_FALSE(z);
  // Only "MIN" (1, 2, 3) is written, so the maximum repeats it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hips->mRLimits.GetMin()[i], i + 1.0);
    EXPECT_EQ(hips->mRLimits.GetMax()[i], i + 1.0);
  }
}

// From 7300 on a character pose carries its nodes: names, parents and local transforms.
TEST_F(NativeRead7CharacterTest, CharacterPoseBuildsItsNodes) {
  // The k-th "P" field holds k*10+1 to k*10+3: translation 1..3, rotation 11..13, scaling 21..23.
  // Only translation carries "+", so only its animated flag is set.
  auto transform = [](ZnxFieldStream& n, int occurrences) {
    const char* names[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    for (int k = 0; k < occurrences; ++k) {
      BeginP(n, names[k], names[k], "", k == 0 ? "A+" : "A");
      for (int i = 0; i < 3; ++i) n.WriteDouble(k * 10.0 + i + 1);
      n.EndField();
    }
  };
  Read({"Pose"},
       [&](ZnxFieldStream& w) {
         NativeTestRecord(w, "Pose", 95, "Stance", "CharacterPose", [&](ZnxFieldStream& s) {
           Char7Block(s, "PoseScene", [&](ZnxFieldStream& p) {
             // The stated count far exceeds the three "PoseNode" fields, which are all that get
             // read.
             p.WriteIntField("NbPoseNodes", 1000000);
             const struct {
               const char* name;
               const char* parent;
               int occurrences;
             } nodes[] = {{"Hips", "RootNode", 3}, {"Spine", "Hips", 2}, {"Stray", "Nowhere", 3}};
             for (const auto& node : nodes) {
               Char7Block(p, "PoseNode", [&](ZnxFieldStream& n) {
                 n.WriteStringField("Node", node.name);
                 n.WriteStringField("Parent", node.parent);
                 transform(n, node.occurrences);
               });
             }
             // This link belongs to the pose's character and is read after the nodes.
             Char7Block(p, "BASE", [](ZnxFieldStream& b) { Char7Link(b, "Hips", 4.0); });
           });
         });
       },
       7300);
  ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
  ZnxCharacterPose* pose = mScene->GetCharacterPose(0);
  ZnxScene* poseScene = pose->GetPoseScene();
  ASSERT_NE(poseScene, nullptr);
  ZnxNode* root = poseScene->GetRootNode();
  ZnxNode* hips = root->FindChild("Hips", false);
  ASSERT_NE(hips, nullptr);
  ZnxNode* spine = hips->FindChild("Spine", false);
  ASSERT_NE(spine, nullptr);
  // The search is recursive, so Stray is found nowhere under the root.
  EXPECT_EQ(root->FindChild("Stray", true), nullptr) << "a node of an unknown parent is attached nowhere";
  EXPECT_EQ(hips->LclRotation.GetDouble4()[2], 13.0);
  EXPECT_TRUE(hips->LclTranslation.HasFlag(ZnxPropertyFlags::eAnimated));
  EXPECT_EQ(spine->LclTranslation.GetDouble4()[0], 1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(spine->LclScaling.GetDouble4()[i], 0.0) << "occurrence 2 is missing";
  ASSERT_NE(pose->GetCharacter(), nullptr);
  EXPECT_EQ(pose->GetCharacter()->GetLinkRecord(kChar7Hips)->mOffsetT[0], 4.0);
}

// Before 7300 the pose scene is version-5 content, read with the shared options switched off
// for the nested read; they are back afterwards, whatever the nested read made of the block.
TEST_F(NativeRead7CharacterTest, OldCharacterPoseRestoresTheSharedOptions) {
  const char* model = "Import|AdvOptGrp|FileFormat|Znx|Model";
  const char* animation = "Import|AdvOptGrp|FileFormat|Znx|Animation";
  mSettings->SetBoolProp(model, true);
  mSettings->SetBoolProp(animation, true);
  // Version 7200 takes the legacy path. The pose scene holds only a version field, and the pose
  // itself is not checked.
  Read({"Pose"},
       [](ZnxFieldStream& w) {
         NativeTestRecord(w, "Pose", 95, "Stance", "CharacterPose", [](ZnxFieldStream& s) {
           Char7Block(s, "PoseScene", [](ZnxFieldStream& p) { p.WriteIntField("Version", 5000); });
         });
       },
       7200);
  EXPECT_TRUE(mSettings->GetBoolProp(model, false));
  EXPECT_TRUE(mSettings->GetBoolProp(animation, false));
}

// "CameraId" becomes the default index. "Model::CamA" loses its prefix, while a bare "CamB" is
// kept as it is.
TEST_F(NativeRead7CharacterTest, SwitcherAttributeNamesWithoutPrefix) {
  Read({"NodeAttribute"}, [](ZnxFieldStream& w) {
    NativeTestRecord(w, "NodeAttribute", 96, "Switch", "CameraSwitcher", [](ZnxFieldStream& s) {
      s.WriteIntField("CameraId", 2);
      s.BeginField("CameraIndexName");
      s.WriteString("Model::CamA");
      s.WriteString("CamB");
      s.EndField();
    });
  });
  ZnxCameraSwitcher* switcher = nullptr;
  // The loop stops at the first switcher among the scene's members.
  for (int32_t i = 0; i < mScene->GetMemberCount() && !switcher; ++i) {
    switcher = ZnxObjectCast<ZnxCameraSwitcher>(mScene->GetMember(i));
  }
  ASSERT_NE(switcher, nullptr);
  EXPECT_EQ(switcher->GetDefaultCameraIndex(), 2);
  ASSERT_EQ(switcher->GetCameraNameCount(), 2);
  EXPECT_STREQ(switcher->GetCameraName(0), "CamA");
  EXPECT_STREQ(switcher->GetCameraName(1), "CamB");
}

// The switcher's values count positions in its name list; after the read they count positions
// among the scene's cameras.
TEST(NativeRead7SwitcherRemap, KeysAndDefaultFollowTheCamerasOrder) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  auto camera = [&](const char* nodeName, const char* cameraName) {
    ZnxNode* node = ZnxNode::Create(scene, nodeName);
    ZnxCamera* attribute = ZnxCamera::Create(scene, cameraName);
    node->SetNodeAttribute(attribute);
    scene->GetRootNode()->AddChild(node);
  };
  camera("CamA", "CamA");
  camera("CamB", "");  // matched by its node's name
  camera("CamA2", "CamA");  // a second CamA: the first one wins
  ZnxNode* holder = ZnxNode::Create(scene, "Switcher");
  ZnxCameraSwitcher* switcher = ZnxCameraSwitcher::Create(scene, "Switcher");
  holder->SetNodeAttribute(switcher);
  // The switcher is both a node attribute and the global camera settings' switcher before the
  // remap.
  scene->GetGlobalCameraSettings()->SetCameraSwitcher(switcher);
  // Name list position 1 is CamB (camera 2), 2 is CamA (camera 1), 3 names no camera.
  switcher->AddCameraName("CamB");
  switcher->AddCameraName("CamA");
  switcher->AddCameraName("Gone");
  ZnxAnimStack* stack = ZnxAnimStack::Create(scene, "Take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(scene, "Base");
  stack->AddMember(layer);
  // The curve node's channel value 2 names CamA in the list, which becomes camera 1 after the
  // remap.
  ZnxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNodeInLayer(layer, true);
  ASSERT_NE(curveNode, nullptr);
  curveNode->SetChannelValue(0, 2);
  ZnxAnimCurve* curve = switcher->CameraIndex.GetCurve(layer, true);
  ASSERT_NE(curve, nullptr);
  const float values[] = {1.0f, 2.0f, 3.0f, 1.9f, 0.0f, 7.0f};
  // By position: 1 is CamB and becomes 2, 2 is CamA and becomes 1, and 3 ("Gone") stays 3. 1.9
  // acts as 1 and becomes 2. 0 stays 0, and 7, beyond the list, stays 7.
  const float expected[] = {2.0f, 1.0f, 3.0f, 2.0f, 0.0f, 7.0f};
  curve->KeyModifyBegin();
  for (int i = 0; i < 6; ++i) {
    const int32_t index = curve->KeyAdd(ZnxTime(i * 1000));
    curve->KeySetValue(index, values[i]);
  }
  curve->KeyModifyEnd();

  {
    // The reader goes before its manager.
    ZnxStatus status;
    // A reader with no importer and id 0 serves only for this one call.
    ZnxNativeReaderB reader(manager, nullptr, 0, &status);
    reader.RemapCameraSwitcherIndices(scene);
  }
  EXPECT_EQ(curveNode->GetChannelValue(0, -1.0f), 1.0f);
  ASSERT_EQ(curve->KeyGetCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(curve->KeyGetValue(i), expected[i]) << i;
  // This test has no fixture, so it destroys its own manager.
  manager->Destroy();
}
