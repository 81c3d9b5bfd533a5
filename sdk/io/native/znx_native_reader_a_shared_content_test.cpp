#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records_six.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

class NativeRead6SharedContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
  }
  void TearDown() override { mManager->Destroy(); }

  // Writes a 6100 file in binary and ASCII and imports each into a new document (a scene
  // unless asked otherwise); check runs on every document.
  void ImportBothForms(const std::function<void(ZnxFieldStream&)>& body, const std::function<void(ZnxDocument*)>& check,
                       bool scene = true) {
    for (bool binary : {true, false}) {
      SCOPED_TRACE(binary ? "binary" : "ascii");
      const std::string path = mFolder.Sub((binary ? "shared" : "shared_a") + std::to_string(mFiles++) + ".znx");
      ZnxNativeTestFile form;
      form.mVersion = 6100;
      form.mBinary = binary;
      ASSERT_TRUE(WriteNativeTestFile(path, form, body));
      ZnxDocument* document = scene ? ZnxScene::Create(mManager, "scene") : ZnxDocument::Create(mManager, "document");
      ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
      ASSERT_TRUE(mImporter->Import(document)) << mImporter->GetStatus().GetErrorString();
      check(document);
    }
  }

  // The document's source objects of the class named so.
  template <typename T>
  static std::vector<T*> Named(ZnxDocument* document, const char* name) {
    std::vector<T*> found;
    for (int32_t i = 0; i < document->GetSourceObjectCount<T>(); ++i) {
      T* object = document->GetSourceObject<T>(i);
      if (std::string(object->GetName()) == name) found.push_back(object);
    }
    return found;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  int32_t mFiles = 0;
};

void Shared6Objects(ZnxFieldStream& w, const std::function<void()>& body) {
  w.BeginField("Objects");
  w.BeginBlock();
  body();
  w.EndBlock();
  w.EndField();
}

// A properties block of one entry; value writes the entry's values.
void Shared6Property(ZnxFieldStream& w, const char* name, const char* type, const char* flags,
                     const std::function<void()>& value) {
  w.BeginField("Properties60");
  w.BeginBlock();
  w.BeginField("Property");
  w.WriteString(name);
  w.WriteString(type);
  w.WriteString(flags);
  value();
  w.EndField();
  w.EndBlock();
  w.EndField();
}

}  // namespace

// The 6.x video states its original form from version 101 on; a later "Filename" field never
// names the file, the "Path" property does.
TEST_F(NativeRead6SharedContentTest, VideoOriginalFormByVersion) {
  const struct {
    int32_t version;
    bool originalFormat;
    const char* originalName;
  } cases[] = {
      {101, false, "first.avi"},
      {100, true, ""},  // the fields are there but not read: the video's defaults stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ImportBothForms(
        [&](ZnxFieldStream& w) {
          Read6Definitions(w, {"Video"});
          Shared6Objects(w, [&] {
            Read6Declare(w, "Video", "Clip", "Clip", [&] {
              w.WriteIntField("Version", c.version);
              w.WriteIntField("UseMipMap", 1);
              w.WriteIntField("OriginalFormat", 0);
              w.WriteStringField("OriginalFilename", "first.avi");
              w.WriteStringField("Filename", "ignored.avi");
              w.WriteStringField("RelativeFilename", "clips/clip.avi");
              Shared6Property(w, "Path", "WqString", "", [&] { w.WriteString("/nowhere/clip.avi"); });
            });
          });
        },
        [&](ZnxDocument* document) {
          const auto videos = Named<ZnxVideo>(document, "Clip");
          ASSERT_EQ(videos.size(), 1u);
          ZnxVideo* video = videos[0];
          EXPECT_TRUE(video->GetUseMipMap());
          EXPECT_EQ(video->GetOriginalFormat(), c.originalFormat);
          EXPECT_STREQ(video->GetOriginalFilename(), c.originalName);
          // Missing beside the scene too: the stored names stay.
          EXPECT_STREQ(video->GetFileName().CStr(), "/nowhere/clip.avi");
          EXPECT_STREQ(video->GetRelativeFileName(), "clips/clip.avi");
        });
  }
}

// 6.x layered textures have no alphas of their own: an "Alphas" field is not theirs and is
// not reported; the blend modes are read as in the current layout.
TEST_F(NativeRead6SharedContentTest, LayeredTextureTakesModesButNoAlphas) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"LayeredTexture"});
        Shared6Objects(w, [&] {
          Read6Declare(w, "LayeredTexture", "Stack", "", [&] {
            Read6Ints(w, "BlendModes", {3, 40, -1});
            Read6Doubles(w, "Alphas", {0.5, 0.25, 0.0, 0.75});
          });
        });
      },
      [this](ZnxDocument* document) {
        EXPECT_FALSE(mImporter->GetStatus().Error()) << mImporter->GetStatus().GetErrorString();
        const auto textures = Named<ZnxLayeredTexture>(document, "Stack");
        ASSERT_EQ(textures.size(), 1u);
        ASSERT_EQ(textures[0]->GetInputCount(), 3);
        const int32_t modes[] = {3, 5, 5};
        for (int32_t i = 0; i < 3; ++i) {
          int32_t mode = -1;
          double alpha = -1.0;
          EXPECT_TRUE(textures[0]->GetTextureBlendMode(i, mode));
          EXPECT_TRUE(textures[0]->GetTextureAlpha(i, alpha));
          EXPECT_EQ(mode, modes[i]) << i;
          EXPECT_EQ(alpha, 1.0) << i;
        }
      });
}

// The switcher model carries its attribute inline: "CameraId" and the camera names without
// their prefixes; the global camera settings take it over.
TEST_F(NativeRead6SharedContentTest, CameraSwitcherModelGivesNamesAndIndex) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Model"});
        Shared6Objects(w, [&] {
          // An empty sub type under this name is the switcher's.
          Read6Declare(w, "Model", "Camera Switcher", "", [&] {
            w.WriteIntField("Version", 232);
            w.WriteIntField("CameraId", 2);
            w.BeginField("CameraIndexName");
            w.WriteString("Model::CamA");
            w.WriteString("CamB");
            w.EndField();
          });
        });
      },
      [](ZnxDocument* document) {
        auto* scene = ZnxObjectCast<ZnxScene>(document);
        ZnxCameraSwitcher* switcher = scene->GetGlobalCameraSettings()->GetCameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        EXPECT_EQ(switcher->GetDefaultCameraIndex(), 2);
        ASSERT_EQ(switcher->GetCameraNameCount(), 2);
        EXPECT_STREQ(switcher->GetCameraName(0), "CamA");
        EXPECT_STREQ(switcher->GetCameraName(1), "CamB");
      });
}

// Constrained objects were connected as destinations of the reference property in 6.x files;
// after the read they are its source.
TEST_F(NativeRead6SharedContentTest, ConstraintLinksAreTurnedRound) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Model", "Constraint"});
        Shared6Objects(w, [&] {
          Read6Declare(w, "Model", "Box", "Null", [&] { w.WriteIntField("Version", 232); });
          Read6Declare(w, "Constraint", "Follow", "Position From Positions");
        });
        Read6Connections(w, {{"OO", "Model::Box", "Model::Scene"},
                             {"PO", "Constraint::Follow", "Constrained Object", "Model::Box"}});
      },
      [](ZnxDocument* document) {
        const auto constraints = Named<ZnxConstraint>(document, "Follow");
        ASSERT_EQ(constraints.size(), 1u);
        EXPECT_EQ(constraints[0]->GetConstraintKind(), ZnxConstraint::ePosition);
        ZnxNode* box = ZnxObjectCast<ZnxScene>(document)->FindNodeByName("Box");
        ASSERT_NE(box, nullptr);
        const ZnxProperty reference = constraints[0]->FindProperty("Constrained Object");
        ASSERT_TRUE(reference.IsValid());
        EXPECT_EQ(reference.GetSource(0), box);
        EXPECT_EQ(reference.CountDestinations(), 0);
      });
}

// A 6.x character has no version field but a "CHARACTERIZE" flag; the fix-ups convert its
// legacy values and bring it to the current version. A character pose without its pose scene is dropped.
TEST_F(NativeRead6SharedContentTest, CharacterAndCharacterPose) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Character", "Pose"});
        Shared6Objects(w, [&] {
          Read6Declare(w, "Constraint", "Rig", "Character", [&] {
            w.WriteIntField("Version", 460);
            w.WriteBoolField("CHARACTERIZE", true);
            w.WriteBoolField("LOCK_PICK", true);
            Shared6Property(w, "RightForeArmRoll", "double", "A", [&] { w.WriteDouble(30.0); });
          });
          Read6Declare(w, "Pose", "Stance", "CharacterPose", [&] { w.WriteIntField("Version", 100); });
        });
      },
      [](ZnxDocument* document) {
        auto* scene = ZnxObjectCast<ZnxScene>(document);
        ASSERT_EQ(scene->GetCharacterCount(), 1);
        ZnxCharacter* character = scene->GetCharacter(0);
        EXPECT_STREQ(character->GetName(), "Rig");
        EXPECT_TRUE(character->FindProperty("Characterize").Get<bool>());
        EXPECT_TRUE(character->FindProperty("LockPick").Get<bool>());
        // Read as legacy whatever "Version" says: the roll is inverted (100 - 30).
        EXPECT_DOUBLE_EQ(character->FindProperty("RightForeArmRoll").Get<double>(), 70.0);
        EXPECT_EQ(character->GetCharacterVersion(), ZnxCharacter::kCurrentVersion);
        EXPECT_EQ(scene->GetCharacterPoseCount(), 0);
      });
}

// Each remaining kind makes an object of its own class that reads its properties; outside a
// scene the scene-only kinds are plain objects.
TEST_F(NativeRead6SharedContentTest, EveryKindMakesItsObject) {
  const struct {
    const char* type;
    const char* subType;
    ZnxClassId classId;
    bool sceneOnly;
  } cases[] = {
      {"Implementation", "", ZnxImplementation::ClassId, false},
      {"BindingTable", "", ZnxBindingTable::ClassId, false},
      {"BindingOperator", "", ZnxBindingOperator::ClassId, false},
      {"SelectionNode", "", ZnxSelectionNode::ClassId, false},
      {"Collection", "SelectionSet", ZnxSelectionSet::ClassId, false},
      {"Collection", "Group", ZnxCollection::ClassId, false},
      {"Document", "", ZnxDocument::ClassId, false},
      {"Container", "", ZnxContainer::ClassId, true},
      {"GenericNode", "", ZnxGenericNode::ClassId, true},
      {"Cache", "", ZnxCache::ClassId, true},
      {"ControlSetPlug", "ControlSetPlug", ZnxControlSetPlug::ClassId, true},
  };
  for (const auto& c : cases) {
    for (bool scene : {true, false}) {
      SCOPED_TRACE(std::string(c.type) + "/" + c.subType + (scene ? " in a scene" : " in a document"));
      ImportBothForms(
          [&](ZnxFieldStream& w) {
            Read6Definitions(w, {c.type});
            Shared6Objects(w, [&] {
              Read6Declare(w, c.type, "Item", c.subType, [&] {
                Shared6Property(w, "Tag", "double", "U", [&] { w.WriteDouble(0.5); });
              });
            });
          },
          [&](ZnxDocument* document) {
            const auto items = Named<ZnxObject>(document, "Item");
            ASSERT_EQ(items.size(), 1u);
            // Outside a scene a scene-only kind is an object of whatever class is registered
            // for its type, read as any other type.
            if (scene || !c.sceneOnly) {
              EXPECT_TRUE(items[0]->GetClassId().Is(c.classId));
            }
            EXPECT_DOUBLE_EQ(items[0]->FindProperty("Tag").Get<double>(), 0.5);
          },
          scene);
    }
  }
}

// A 6.x binding table embeds the files its descriptions name: the extracted ones (a block
// without content is not) are joined by "|"; with extraction off the properties stay as the
// block gave them.
TEST_F(NativeRead6SharedContentTest, BindingTableFilesAreExtracted) {
  for (bool extract : {true, false}) {
    SCOPED_TRACE(extract ? "extracting" : "not extracting");
    mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData", extract);
    ImportBothForms(
        [](ZnxFieldStream& w) {
          Read6Definitions(w, {"BindingTable"});
          Shared6Objects(w, [&] {
            Read6Declare(w, "BindingTable", "Binding", "", [&] {
              Shared6Property(w, "DescAbsoluteURL", "WqString", "", [&] { w.WriteString("kept.xml"); });
              w.BeginField("Entry");
              for (const char* text : {"Diffuse", "FbxPropertyEntry", "color", "FbxSemanticEntry"}) w.WriteString(text);
              w.EndField();
              for (const char* name : {"one.xml", "none.xml", "two.xml"}) {
                w.BeginField("File");
                w.BeginBlock();
                w.WriteStringField("Filename", (std::string("/gone/") + name).c_str());
                w.WriteStringField("RelativeFilename", name);
                if (std::string(name) != "none.xml") w.WriteRawField("Content", name, 7);
                w.EndBlock();
                w.EndField();
              }
            });
          });
        },
        [&](ZnxDocument* document) {
          const auto tables = Named<ZnxBindingTable>(document, "Binding");
          ASSERT_EQ(tables.size(), 1u);
          EXPECT_EQ(tables[0]->GetEntryCount(), 1u);
          const std::string absolute = tables[0]->DescAbsoluteURL.Get<ZnxString>().CStr();
          const std::string relative = tables[0]->DescRelativeURL.Get<ZnxString>().CStr();
          if (!extract) {
            EXPECT_EQ(absolute, "kept.xml");
            return;
          }
          const size_t bar = absolute.find('|');
          ASSERT_NE(bar, std::string::npos) << absolute;
          EXPECT_EQ(absolute.find('|', bar + 1), std::string::npos) << absolute;
          for (const std::string& file : {absolute.substr(0, bar), absolute.substr(bar + 1)}) {
            std::ifstream in(file);
            EXPECT_TRUE(in.good()) << file;
          }
          EXPECT_NE(absolute.find("one.xml"), std::string::npos) << absolute;
          EXPECT_NE(absolute.find("two.xml"), std::string::npos) << absolute;
          EXPECT_EQ(relative.find("none.xml"), std::string::npos) << relative;
        });
  }
}

// The switcher's keys count positions in its own name list (CamB, CamA); after the read they
// count positions among the scene's cameras. A value past the list is left alone.
TEST_F(NativeRead6SharedContentTest, SwitcherKeysAreRemappedToTheScenesCameras) {
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"Model", "Model", "Model"});
        Shared6Objects(w, [&] {
          for (const char* camera : {"CamA", "CamB"}) {
            Read6Declare(w, "Model", camera, "Camera", [&] { w.WriteIntField("Version", 232); });
          }
          Read6Declare(w, "Model", "Camera Switcher", "CameraSwitcher", [&] {
            w.WriteIntField("Version", 232);
            w.BeginField("CameraIndexName");
            w.WriteString("Model::CamB");
            w.WriteString("Model::CamA");
            w.EndField();
          });
        });
        Read6Connections(w, {{"OO", "Model::CamA", "Model::Scene"},
                             {"OO", "Model::CamB", "Model::Scene"},
                             {"OO", "Model::Camera Switcher", "Model::Scene"}});
        w.BeginField("Takes");
        w.BeginBlock();
        w.WriteStringField("Current", "Shot");
        w.BeginField("Take");
        w.WriteString("Shot");
        w.BeginBlock();
        w.BeginField("Model");
        w.WriteString("Model::Camera Switcher");
        w.BeginBlock();
        OwnedChannelTree index(CurveChannelNode::Create("Camera Index", nullptr));
        index->SetCurve(CreateCurveCore(), true);
        for (int32_t k = 0; k < 4; ++k) {
          ZnxTime time;
          time.SetSecondDouble(k);
          // 1 and 2 name the switcher's entries; 1.9 is entry 1; 3 lies past the list.
          const float values[] = {1.0f, 2.0f, 1.9f, 3.0f};
          index->GetCurve()->KeyAppendFast(time, values[k]);
        }
        CurveChannelStorage::Store(*index, &w, false, false, false, "Channel", false, 4005);
        w.EndBlock();
        w.EndField();
        w.EndBlock();
        w.EndField();
        w.EndBlock();
        w.EndField();
      },
      [](ZnxDocument* document) {
        auto* scene = ZnxObjectCast<ZnxScene>(document);
        // 1-based positions of the two cameras among the scene's cameras.
        int32_t camA = 0;
        int32_t camB = 0;
        for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxCamera>(); ++i) {
          ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(i);
          const std::string name = camera->GetNode(0) ? camera->GetNode(0)->GetName() : "";
          if (name == "CamA" && camA == 0) camA = i + 1;
          if (name == "CamB" && camB == 0) camB = i + 1;
        }
        ASSERT_GT(camA, 0);
        ASSERT_GT(camB, 0);
        ZnxCameraSwitcher* switcher = scene->GetGlobalCameraSettings()->GetCameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(0);
        ASSERT_NE(stack, nullptr);
        ZnxAnimCurveNode* node = switcher->CameraIndex.GetCurveNodeInLayer(stack->GetLayer(0), false);
        ASSERT_NE(node, nullptr);
        ZnxAnimCurve* curve = node->GetCurve(0);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 4);
        const float expected[] = {static_cast<float>(camB), static_cast<float>(camA), static_cast<float>(camB), 3.0f};
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(curve->KeyGetValue(k), expected[k]) << k;
      });
}

// Plug-in parameters go to the loaded extension of that name and version; one that is not
// loaded is reported to the user, and the declaration makes no object.
TEST_F(NativeRead6SharedContentTest, PluginParametersOfAMissingExtensionAreReported) {
  ZnxUserNotification* note = ZnxUserNotification::Create(mManager, "", "");
  ASSERT_NE(note, nullptr);
  ImportBothForms(
      [](ZnxFieldStream& w) {
        Read6Definitions(w, {"PluginParameters"});
        Shared6Objects(w, [&] { Read6Declare(w, "PluginParameters", "Hair", "1.0"); });
      },
      [&](ZnxDocument* document) {
        EXPECT_TRUE(Named<ZnxObject>(document, "Hair").empty());
        const ZnxUserNotificationEntry* entry = note->GetEntry(7);  // the missing-extension entry
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->GetDetailCount(), 1);
        EXPECT_NE(std::string(entry->GetDetail(0)->CStr()).find("extension Hair version 1.0 "), std::string::npos);
      });
}
