/*
 * Exercises the 7.x pose, container and scene reference sections. Each test exports a small scene
 * and reads the written file back as a field tree to check its fields. For character poses it also
 * imports the file and compares nodes and transforms. The fixture's Section finds an object's
 * field under "Objects" by kind and by name. ExportAndRead gives every export a fresh file name,
 * so several exports in one test never overwrite each other.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_reference.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_pose.h"

namespace {

class NativePoseSections : public NativeWriterScene {
 protected:
  // Compares the name written as the field's second value, with the text up to and including the
  // first "::" dropped. So "Model::Cube" matches "Cube", and a name with no "::" is compared
  // whole. Returns null when there is no Objects field or no match.
  const WrittenField* Section(const char* kind, const std::string& name) {
    const WrittenField* objects = mFile.Get("Objects");
    if (!objects) return nullptr;
    for (const WrittenField* field : objects->All(kind)) {
      const std::string written = field->Value(1);
      const size_t separator = written.find("::");
      if ((separator == std::string::npos ? written : written.substr(separator + 2)) == name) return field;
    }
    return nullptr;
  }
  void ExportAndRead(int32_t writer) {
    // The counter makes the names poses0.znx, poses1.znx and so on. A failed export stops the test
    // with the exporter's status.
    ASSERT_TRUE(Export(std::string("poses") + std::to_string(mFiles++) + ".znx", writer, "ZNX201600"))
        << ExportStatus();
    mFile = ReadWrittenFile(mPath);
  }
  WrittenField mFile;
  int32_t mFiles = 0;
};

// One bind pose with one node, one rest pose with two nodes and a scene reference, all written in
// one export.
TEST_F(NativePoseSections, BindAndRestPosesListTheirNodes) {
  ZnxPose* bind = ZnxPose::Create(mScene, "Bind");
  bind->SetIsBindPose(true);
  bind->Add(mCube, ZnxMatrix());
  ZnxPose* rest = ZnxPose::Create(mScene, "Rest");
  rest->SetIsBindPose(false);
  rest->Add(mScene->GetRootNode(), ZnxMatrix(), true);
  rest->Add(mCube, ZnxMatrix(), false);
  ZnxSceneReference::Create(mScene, "Elsewhere");
  ExportAndRead(1);
  const WrittenField* bindField = Section("Pose", "Bind");
  ASSERT_NE(bindField, nullptr);
  // The header's third value is the subclass, which for a pose is its type name.
  EXPECT_EQ(bindField->Value(2), "BindPose");
  EXPECT_EQ(bindField->Get("Type")->Value(0), "BindPose");
  EXPECT_EQ(bindField->Get("NbPoseNodes")->Value(0), "1");
  ASSERT_EQ(bindField->All("PoseNode").size(), 1u);
  // Bind poses write no Local flag.
  EXPECT_EQ(bindField->Get("PoseNode")->Get("Local"), nullptr);
  EXPECT_NE(bindField->Get("PoseNode")->Get("Matrix"), nullptr);
  const WrittenField* restField = Section("Pose", "Rest");
  ASSERT_NE(restField, nullptr);
  EXPECT_EQ(restField->Get("Type")->Value(0), "RestPose");
  ASSERT_EQ(restField->All("PoseNode").size(), 2u);
  // The root node is written as 0; the other node by its id of this export.
  EXPECT_EQ(restField->Get("PoseNode", 0)->Get("Node")->Value(0), "0");
  EXPECT_EQ(restField->Get("PoseNode", 0)->Get("Local")->Value(0), "1");
  // The cube's node id must equal the first value of its Model header, which in the 7.x form is
  // the object id.
  EXPECT_EQ(restField->Get("PoseNode", 1)->Get("Node")->Value(0), Section("Model", "Cube")->Value(0));
  EXPECT_EQ(restField->Get("PoseNode", 1)->Get("Local")->Value(0), "0");
  const WrittenField* reference = Section("SceneReference", "Elsewhere");
  ASSERT_NE(reference, nullptr);
  // A scene reference gets only its header, the version and its properties.
  EXPECT_EQ(reference->Get("Version")->Value(0), "100");
}

// Four containers point at a template beside the output, the same file a second time, a file
// outside the output folder and a file that does not exist.
TEST_F(NativePoseSections, ContainersEmbedTemplatesFromBesideTheOutputOnly) {
  const std::string inside = mFolder.Sub("template.txt");
  std::ofstream(inside) << "template bytes";
  ZnxContainer* first = ZnxContainer::Create(mScene, "First");
  first->TemplatePath.Set(ZnxString(inside.c_str()));
  ZnxContainer* second = ZnxContainer::Create(mScene, "Second");
  second->TemplatePath.Set(ZnxString(inside.c_str()));
  ZnxContainer* outside = ZnxContainer::Create(mScene, "Outside");
  outside->TemplatePath.Set(ZnxString("/etc/hostname"));
  ZnxContainer* missing = ZnxContainer::Create(mScene, "Missing");
  missing->TemplatePath.Set(ZnxString(mFolder.Sub("gone.txt").c_str()));

  SetOption("EMBEDDED", false);
  // With EMBEDDED off, a container has a Version field but no Content field at all.
  ExportAndRead(0);
  ASSERT_NE(Section("Container", "First"), nullptr);
  EXPECT_EQ(Section("Container", "First")->Get("Content"), nullptr);
  EXPECT_NE(Section("Container", "First")->Get("Version"), nullptr);

  SetOption("EMBEDDED", true);
  ExportAndRead(0);
  struct Case {
    const char* container;
    bool bytes;
  };
  // The second container names a file already in the output, and the third one outside the
  // output's folder: both keep an empty field.
  for (const Case& c : {Case{"First", true}, Case{"Second", false}, Case{"Outside", false}, Case{"Missing", false}}) {
    SCOPED_TRACE(c.container);
    const WrittenField* section = Section("Container", c.container);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->All("Content").size(), 1u);
    // With EMBEDDED on, every container gets exactly one Content field, but only the first one
    // holds values. The missing file also leaves an empty field.
    EXPECT_EQ(!section->Get("Content")->mValues.empty(), c.bytes);
  }
}

// Builds a character pose whose pose scene has Hips under the root and Spine under Hips, with one
// translation and one rotation set. It then checks both the written fields and what an import
// reads back.
TEST_F(NativePoseSections, CharacterPoseNodesAndEmbeddedPoseScenesReadBack) {
  ZnxCharacterPose* pose = mScene->GetCharacterPose(mScene->CreateCharacterPose("Stance"));
  ASSERT_NE(pose, nullptr);
  ZnxScene* poseScene = pose->GetPoseScene();
  ZnxNode* hips = ZnxNode::Create(poseScene, "Hips");
  ZnxNode* spine = ZnxNode::Create(poseScene, "Spine");
  poseScene->GetRootNode()->AddChild(hips);
  hips->AddChild(spine);
  hips->LclTranslation.Set(ZnxVector3(1.0, 2.0, 3.0));
  spine->LclRotation.Set(ZnxVector3(0.0, 45.0, 0.0));

  // From 7300 on: the nodes, depth first, with their parents and local transforms.
  ExportAndRead(0);
  const WrittenField* section = Section("Pose", "Stance");
  ASSERT_NE(section, nullptr);
  const WrittenField* scene = section->Get("PoseScene");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(WrittenValues(scene->Get("NbPoseNodes")), "2");
  const std::vector<const WrittenField*> nodes = scene->All("PoseNode");
  ASSERT_EQ(nodes.size(), 2u);
  // Nodes are written by name, Hips before its child Spine, and Spine names Hips as its parent.
  EXPECT_EQ(WrittenValues(nodes[0]->Get("Node")), "Hips");
  EXPECT_EQ(WrittenValues(nodes[1]->Get("Node")), "Spine");
  EXPECT_EQ(WrittenValues(nodes[1]->Get("Parent")), "Hips");

  // The import uses its own settings, filled with the defaults and the native reader's settings,
  // and later imports reuse them.
  ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "ReadSettings");
  ZnxFillIOSettingsDefaults(settings, true);
  FillNativeFormatReaderIOSettings(settings, nullptr);
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  importer->SetIOSettings(settings);
  ZnxScene* read = ZnxScene::Create(mManager, "read");
  ASSERT_TRUE(importer->Initialize(mPath.c_str(), -1, settings)) << importer->GetStatus().GetErrorString();
  ASSERT_TRUE(importer->Import(read)) << importer->GetStatus().GetErrorString();
  ASSERT_EQ(read->GetCharacterPoseCount(), 1);
  ZnxScene* readPose = read->GetCharacterPose(0)->GetPoseScene();
  ASSERT_NE(readPose, nullptr);
  ZnxNode* readHips = readPose->FindNodeByName("Hips");
  ZnxNode* readSpine = readPose->FindNodeByName("Spine");
  ASSERT_NE(readHips, nullptr);
  ASSERT_NE(readSpine, nullptr);
  EXPECT_EQ(readSpine->GetParent(), readHips);
  EXPECT_EQ(readHips->LclTranslation.Get<ZnxVector3>(), ZnxVector3(1.0, 2.0, 3.0));
  EXPECT_EQ(readSpine->LclRotation.Get<ZnxVector3>(), ZnxVector3(0.0, 45.0, 0.0));

  // The embedded form (6.x, 7.x before 7300): the pose scene as version-5 content, read back
  // by the same readers; the options the pose write turned off are back.
  SetOption("Model", true);
  const struct {
    int32_t writer;
    const char* version;
  } embedded[] = {{0, "ZNX201200"}, {3, "ZNX201000"}};
  for (const auto& c : embedded) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(Export(std::string("embedded") + c.version + ".znx", c.writer, c.version)) << ExportStatus();
    EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Znx|Model", false));
    ZnxImporter* again = ZnxImporter::Create(mManager, "again");
    ZnxScene* back = ZnxScene::Create(mManager, "back");
    ASSERT_TRUE(again->Initialize(mPath.c_str(), -1, settings)) << again->GetStatus().GetErrorString();
    ASSERT_TRUE(again->Import(back)) << again->GetStatus().GetErrorString();
    again->Destroy();
    ASSERT_EQ(back->GetCharacterPoseCount(), 1);
    ZnxScene* backPose = back->GetCharacterPose(0)->GetPoseScene();
    ZnxNode* backHips = backPose ? backPose->FindNodeByName("Hips") : nullptr;
    ZnxNode* backSpine = backPose ? backPose->FindNodeByName("Spine") : nullptr;
    ASSERT_NE(backHips, nullptr);
    ASSERT_NE(backSpine, nullptr);
    EXPECT_EQ(backSpine->GetParent(), backHips);
    EXPECT_EQ(backHips->LclTranslation.Get<ZnxVector3>(), ZnxVector3(1.0, 2.0, 3.0));
    EXPECT_EQ(backSpine->LclRotation.Get<ZnxVector3>(), ZnxVector3(0.0, 45.0, 0.0));
  }
  // Without the character option no pose is written, and nothing fails.
  SetOption("Character", false);
  ASSERT_TRUE(Export("nopose.znx", 3, "ZNX201000")) << ExportStatus();
  mFile = ReadWrittenFile(mPath);
  EXPECT_EQ(Section("Pose", "Stance"), nullptr);
}

}  // namespace
