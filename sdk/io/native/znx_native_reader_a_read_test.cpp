#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_native_import_events.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records_six.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_emitter.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// Attributes carried inline without "NodeAttributeName" are unnamed.
// A null with a camera and a bone below it; a declaration of an undefined type, a link of an
// unknown kind and links to names nobody declared, all of which must change nothing.
void Read6SmallScene(ZnxFieldStream& w) {
  Read6Document(w, "Shot");
  Read6Definitions(w, {"Model"});
  w.BeginField("Objects");
  w.BeginBlock();
  Read6Declare(w, "Model", "Base", "Null", [&] {
    w.WriteIntField("Version", 232);
    w.BeginField("Properties");
    w.BeginBlock();
    w.WriteDoubleField("Size", 42.0);
    w.EndBlock();
    w.EndField();
    Read6Translation(w, 1.5, 0.0, -2.0);
  });
  Read6Declare(w, "Model", "Cam", "Camera", [&] {
    const double position[3] = {1.0, 2.0, 3.0};
    w.WriteDoublesField("Position", position, 3);
  });
  Read6Declare(w, "Model", "Bone", "LimbNode", [&] {
    w.WriteCharField("Shading", 'Y');
    w.WriteDoubleField("Size", 0.5);
  });
  Read6Declare(w, "Ghost", "Hidden", "Null");
  Read6Declare(w, "Model", "Lonely", "Subdiv");
  w.EndBlock();
  w.EndField();
  Read6Connections(w, {{"OO", "Model::Base", "Model::Scene"},
                       {"OO", "Model::Cam", "Model::Base"},
                       {"OO", "Model::Bone", "Model::Base"},
                       {"OO", "Model::Lonely", "Model::Scene"},
                       {"OOX", "Model::Cam", "Model::Bone"},
                       {"OO", "Ghost::Hidden", "Model::Scene"},
                       {"OO", "Model::Base", "Model::Nowhere"}});
}

constexpr const char* kRead6SmallDump =
    "RootNode\n"
    "  Base [ZnxNull ] T=1.5,0,-2\n"
    "    Cam [ZnxCamera ]\n"
    "    Bone [ZnxSkeleton ]\n"
    "  Lonely\n";

class NativeRead6Test : public ::testing::Test {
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

  std::string Write(const char* name, const std::function<void(ZnxFieldStream&)>& body, int32_t version = 6100,
                    bool binary = true, const char* password = nullptr) {
    const std::string path = mFolder.Sub(name);
    ZnxNativeTestFile form;
    form.mVersion = version;
    form.mBinary = binary;
    form.mPassword = password;
    EXPECT_TRUE(WriteNativeTestFile(path, form, body));
    return path;
  }
  bool Import(const std::string& path) {
    if (!mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings())) return false;
    return mImporter->Import(mScene);
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace

TEST_F(NativeRead6Test, FilesOfEveryFormBecomeTheSameScene) {
  const struct {
    const char* mName;
    int32_t mVersion;
    bool mBinary;
    const char* mPassword;
  } cases[] = {
      {"b6100.znx", 6100, true, nullptr},
      {"a6100.znx", 6100, false, nullptr},
      {"locked.znx", 6100, true, "pw"},
      // Files of the first 6.x products, which the import path used to refuse.
      {"b6000.znx", 6000, true, nullptr},
      {"a6000.znx", 6000, false, nullptr},
      {"locked6000.znx", 6000, true, "pw"},
  };
  for (const auto& form : cases) {
    SCOPED_TRACE(form.mName);
    const std::string path = Write(form.mName, Read6SmallScene, form.mVersion, form.mBinary, form.mPassword);
    // A set to the value the settings already show answers false: the read-back tells.
    const char* password = form.mPassword ? form.mPassword : "";
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", password);
    ASSERT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", "-").CStr(), password);
    // An open that reads the settings from "Objects" first hands the read the same blocks.
    mImporter->SetOpenReadsGlobalSettings(true);
    ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
    EXPECT_EQ(DumpScene(mScene), kRead6SmallDump);
    mImporter->SetOpenReadsGlobalSettings(false);
    ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
    int32_t major = 0, minor = 0, revision = 0;
    mImporter->GetFileVersionNumbers(major, minor, revision);
    EXPECT_EQ(major * 1000 + minor * 100 + revision, form.mVersion);
    EXPECT_EQ(DumpScene(mScene), kRead6SmallDump);
    EXPECT_STREQ(mScene->GetName(), "Shot");
    const auto* null = ZnxObjectCast<ZnxNull>(mScene->FindNodeByName("Base")->GetNodeAttribute());
    ASSERT_NE(null, nullptr);
    EXPECT_DOUBLE_EQ(null->Size.Get<double>(), 42.0);
    const auto* camera = ZnxObjectCast<ZnxCamera>(mScene->FindNodeByName("Cam")->GetNodeAttribute());
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(camera->Position.GetDouble4()[2], 3.0);
    // A limb node without "Properties" stores its size in hundredths.
    const auto* bone = ZnxObjectCast<ZnxSkeleton>(mScene->FindNodeByName("Bone")->GetNodeAttribute());
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->GetSkeletonType(), ZnxSkeleton::eLimbNode);
    EXPECT_DOUBLE_EQ(bone->Size.Get<double>(), 50.0);
    EXPECT_EQ(mScene->FindNodeByName("Bone")->GetShadingMode(), 3);
    // Models older than version 232 are marked for the inheritance fix-up.
    EXPECT_FALSE(mScene->FindNodeByName("Base")->GetInheritFixUpPending());
  }
}

TEST_F(NativeRead6Test, WrongPasswordGivesStatusFiveAndNoPostImport) {
  const std::string path = Write("locked.znx", Read6SmallScene, 6100, true, "right");
  ZnxNode* mine = ZnxNode::Create(mManager, "Mine");
  mScene->GetRootNode()->AddChild(mine);
  int32_t postImports = 0;
  mScene->GetEmitter().AddHandler(ZnxNew<ZnxFunctionEventHandler<ZnxEventPostImport>>(
      [](const ZnxEventPostImport*, void* data) { ++*static_cast<int32_t*>(data); }, &postImports));
  ASSERT_TRUE(mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", "wrong"));
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::InvalidPassword);
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Wrong password");
  EXPECT_EQ(postImports, 0);
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Mine\n");
}

TEST_F(NativeRead6Test, DocumentNameAndConnectionKinds) {
  const std::string path = Write("kinds.znx", [](ZnxFieldStream& w) {
    // No "Document" field: the document's name becomes empty.
    Read6Definitions(w, {"Model", "Model", "Character"});
    w.BeginField("Objects");
    w.BeginBlock();
    // A file's own "Model::Scene" does not take connections away from the root.
    Read6Declare(w, "Model", "Scene", "Null");
    Read6Declare(w, "Model", "A", "Null", [&] { Read6Translation(w, 1.0, 0.0, 0.0); });
    Read6Declare(w, "Model", "B", "Null");
    // A second declaration under a taken name is read; the name keeps the first object.
    Read6Declare(w, "Model", "A", "Null");
    // An empty sub type named "Camera Switcher" makes the switcher.
    Read6Declare(w, "Model", "Camera Switcher", "");
    w.EndBlock();
    w.EndField();
    Read6Connections(w, {{"OO", "Model::A", "Model::Scene"},
                         {"OO", "Model::B", "Model::A"},
                         {"OO", "Model::Camera Switcher", "Model::Scene"},
                         {"PP", "Model::A", "Lcl Translation", "Model::B", "Lcl Translation"}});
  });
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  EXPECT_STREQ(mScene->GetName(), "");
  const std::string dump = DumpScene(mScene);
  EXPECT_EQ(dump.find("RootNode\n  A [ZnxNull ] T=1,0,0\n    B [ZnxNull ]\n"), 0u) << dump;
  EXPECT_NE(dump.find("Camera Switcher [ZnxCameraSwitcher"), std::string::npos) << dump;
  ZnxNode* b = mScene->FindNodeByName("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->LclTranslation.GetSourcePropertyCount(), 1);
}

// "Model::Scene" names the root node: as a child of a node of the file it went with that node
// when the scene was cleared.
TEST_F(NativeRead6Test, TheRootNodeIsNeverMadeAChild) {
  const std::string path = Write("root_child.znx", [](ZnxFieldStream& w) {
    Read6Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read6Declare(w, "Model", "A", "Null");
    w.EndBlock();
    w.EndField();
    Read6Connections(w, {{"OO", "Model::A", "Model::Scene"}, {"OO", "Model::Scene", "Model::A"}});
  });
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  ZnxNode* root = mScene->GetRootNode();
  EXPECT_EQ(root->GetParent(), nullptr);
  ASSERT_TRUE(mScene->Clear());
  EXPECT_EQ(mScene->GetRootNode(), root);
  EXPECT_EQ(root->GetChildCount(), 0);
}

TEST_F(NativeRead6Test, CyclesFailStrictAndAreCutWhenRelaxed) {
  const std::string path = Write("cycle.znx", [](ZnxFieldStream& w) {
    Read6Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read6Declare(w, "Model", "A", "Null");
    Read6Declare(w, "Model", "B", "Null");
    w.EndBlock();
    w.EndField();
    Read6Connections(w, {{"OO", "Model::A", "Model::B"}, {"OO", "Model::B", "Model::A"}});
  });
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::MalformedScene);
  ASSERT_TRUE(mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", true));
  EXPECT_TRUE(Import(path));
  // Whatever links were cut, a walk from the root ends.
  EXPECT_FALSE(DumpScene(mScene).empty());
}

namespace {

// A "References" section of an internal and an external entry and one that names no object.
void Read6References(ZnxFieldStream& w) {
  w.BeginField("References");
  w.BeginBlock();
  w.BeginField("Reference");
  w.WriteString("Inside");
  w.WriteString("Internal");
  w.BeginBlock();
  w.WriteStringField("Object", "Model::Base");
  w.EndBlock();
  w.EndField();
  for (const char* object : {"Shared", "Nowhere"}) {
    w.BeginField("Reference");
    w.WriteString(object);
    w.WriteString("External");
    w.BeginBlock();
    // Objects of other documents are named with their name-space prefix.
    w.WriteStringField("Object", (std::string("Model::") + object).c_str());
    w.BeginField("Document");
    w.WriteString("Lib");
    w.EndField();
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

}  // namespace

TEST_F(NativeRead6Test, ReferencesNameObjectsOfThisFileAndOfOtherDocuments) {
  // The other document the external entries point at.
  ZnxDocument* library = ZnxDocument::Create(mManager, "Lib");
  ZnxNode* shared = ZnxNode::Create(mManager, "Shared");
  library->GetRootProperty().ConnectSource(shared);
  const double moved[3] = {0.0, 7.0, 0.0};
  shared->LclTranslation.Set(moved, 14);
  const std::string path = Write("references.znx", [](ZnxFieldStream& w) {
    Read6References(w);
    Read6Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    auto copy = [&w](const char* name, const char* reference) {
      w.BeginField("Model");
      w.WriteString((std::string("Model::") + name).c_str());
      w.WriteString("Null");
      w.WriteString("ReferenceTo");
      w.WriteString(reference);
      w.BeginBlock();
      w.EndBlock();
      w.EndField();
    };
    // Declared before the object its internal reference names: gets nothing from it.
    copy("CopyInsideEarly", "Inside");
    Read6Declare(w, "Model", "Base", "Null", [&] { Read6Translation(w, 1.5, 0.0, -2.0); });
    copy("CopyInside", "Inside");
    copy("CopyShared", "Shared");
    w.EndBlock();
    w.EndField();
  });
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  // "Nowhere" names nothing in "Lib": reported, and the read still succeeds.
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Unresolved external references");
  auto translationY = [this](const char* name) {
    ZnxObject* object = mScene->GetRootProperty().FindSourceByName(name);
    auto* node = ZnxObjectCast<ZnxNode>(object);
    return node ? node->LclTranslation.GetDouble4()[1] : -1.0;
  };
  auto translationZ = [this](const char* name) {
    auto* node = ZnxObjectCast<ZnxNode>(mScene->GetRootProperty().FindSourceByName(name));
    return node ? node->LclTranslation.GetDouble4()[2] : -1.0;
  };
  EXPECT_DOUBLE_EQ(translationZ("CopyInside"), -2.0);
  EXPECT_DOUBLE_EQ(translationZ("CopyInsideEarly"), 0.0);
  EXPECT_DOUBLE_EQ(translationY("CopyShared"), 7.0);
}
