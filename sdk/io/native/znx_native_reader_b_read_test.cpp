/*
 * Checks that the native reader for 7.x scene files turns hand-written files into the expected
 * scenes, statuses, settings and runtime classes. The helpers in the anonymous namespace write a
 * file record by record through a ZnxFieldStream: a Documents section, Definitions, an Objects
 * block built from per-object lambdas, and Connections. The fixture creates the manager first,
 * then the importer, settings and scene through it, and destroys the manager after each test.
 * Write puts a file in the test folder, and Import runs it through the importer into the one
 * fixture scene. Each test then compares a scene dump, members, properties, the importer's status
 * or the manager's class and document counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_statistics.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_native_import_events.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_emitter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/scene/znx_scene_graph_check.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

// ---- Writing 7.x scene files record by record ----------------------------------------------

void Read7Documents(ZnxFieldStream& w, const char* name = "Scene") {
  // Writes one document with id 1000, the given name and a root node id of 0; the tests use these
  // two ids when a link names the root or the document.
  w.BeginField("Documents");
  w.BeginBlock();
  w.WriteIntField("Count", 1);
  w.BeginField("Document");
  w.WriteInt64(1000);
  w.WriteString(name);
  w.WriteString("Scene");
  w.BeginBlock();
  w.WriteInt64Field("RootNode", 0);
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
}

// Each listed type claims a count of 1 whatever number of objects follow, so Read7SmallScene lists
// Model once and still writes three models.
void Read7Definitions(ZnxFieldStream& w, const std::vector<const char*>& types) {
  w.BeginField("Definitions");
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  for (const char* type : types) {
    w.BeginField("ObjectType");
    w.WriteString(type);
    w.BeginBlock();
    w.WriteIntField("Count", 1);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

// One object record; body writes its block's fields.
void Read7Object(ZnxFieldStream& w, const char* type, int64_t id, const char* name, const char* subType,
                 const std::function<void()>& body = nullptr) {
  // The header is the type as the field name, then the id, the qualified name and the subtype;
  // "Model" with name "Base" gives "Model::Base". With no body the block is written empty.
  w.BeginField(type);
  w.WriteInt64(id);
  w.WriteString((std::string(type) + "::" + name).c_str());
  w.WriteString(subType);
  w.BeginBlock();
  if (body) body();
  w.EndBlock();
  w.EndField();
}

// A model's "Properties70": its translation, and the index of its attribute as writers store
// it for a model that has one.
void Read7ModelProperties(ZnxFieldStream& w, double x, double y, double z) {
  // BeginP opens a property field that the caller fills with values and closes with EndField, so
  // each property here is a BeginP, its values and an EndField.
  w.BeginField("Properties70");
  w.BeginBlock();
  BeginP(w, "Lcl Translation", "Lcl Translation", "", "A");
  // The comma operator writes x, y and z in that order as the three values of the translation.
  w.WriteDouble(x), w.WriteDouble(y), w.WriteDouble(z);
  w.EndField();
  BeginP(w, "DefaultAttributeIndex", "int", "Integer", "");
  w.WriteInt(0);
  w.EndField();
  w.EndBlock();
  w.EndField();
}

// One connection record; mKind is written as given, and mProperty stays null unless the link names
// a property.
struct Read7Link {
  const char* mKind;
  int64_t mSource;
  int64_t mDestination;
  const char* mProperty = nullptr;
};

void Read7Connections(ZnxFieldStream& w, const std::vector<Read7Link>& links) {
  w.BeginField("Connections");
  w.BeginBlock();
  for (const Read7Link& link : links) {
    w.BeginField("C");
    w.WriteString(link.mKind);
    // An "EP" link writes only its destination and property, so its mSource is never written;
    // {"EP", 0, 1, "Visibility"} puts just 1 and "Visibility" in the file.
    if (std::string(link.mKind) == "EP") {
      w.WriteInt64(link.mDestination);
      w.WriteString(link.mProperty);
    } else {
      w.WriteInt64(link.mSource);
      w.WriteInt64(link.mDestination);
      // An "OO" link ends after the two ids, while an "OP" link adds the property name.
      if (link.mProperty) w.WriteString(link.mProperty);
    }
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

// A small scene: a null with a camera child and a skeleton chain below it.
void Read7SmallScene(ZnxFieldStream& w) {
  // Node attributes 10, 11 and 12 belong to models 20, 21 and 22 through the links at the end.
  Read7Documents(w);
  Read7Definitions(w, {"Model", "NodeAttribute"});
  w.BeginField("Objects");
  w.BeginBlock();
  Read7Object(w, "NodeAttribute", 10, "NullAttr", "Null", [&] {
    w.BeginField("Properties");
    w.BeginBlock();
    w.WriteDoubleField("Size", 42.0);
    w.EndBlock();
    w.EndField();
  });
  Read7Object(w, "NodeAttribute", 11, "CamAttr", "Camera", [&] {
    const double position[3] = {1.0, 2.0, 3.0};
    w.WriteDoublesField("Position", position, 3);
  });
  Read7Object(w, "NodeAttribute", 12, "BoneAttr", "LimbNode", [&] { w.WriteDoubleField("Size", 0.5); });
  Read7Object(w, "Model", 20, "Base", "Null", [&] { Read7ModelProperties(w, 1.5, 0.0, -2.0); });
  Read7Object(w, "Model", 21, "Cam", "Camera", [&] { Read7ModelProperties(w, 0.0, 0.0, 0.0); });
  Read7Object(w, "Model", 22, "Bone", "LimbNode", [&] {
    w.WriteCharField("Shading", 'Y');
    Read7ModelProperties(w, 0.0, 0.0, 0.0);
  });
  w.EndBlock();
  w.EndField();
  // 20 goes under the root (0), 21 and 22 under 20, and each attribute under its model; the last
  // three links name the absent id 999 in both directions and an unknown kind "XY", and the
  // expected dump shows none of them changing the tree.
  Read7Connections(w, {{"OO", 20, 0}, {"OO", 21, 20}, {"OO", 22, 20}, {"OO", 10, 20}, {"OO", 11, 21},
                       {"OO", 12, 22}, {"OO", 999, 20}, {"OO", 20, 999}, {"XY", 21, 22}});
}

// Each depth adds two spaces, and the brackets hold the attribute's class and name; only Base
// carries the translation 1.5, 0, -2 set in Read7SmallScene.
constexpr const char* kRead7SmallDump =
    "RootNode\n"
    "  Base [ZnxNull NullAttr] T=1.5,0,-2\n"
    "    Cam [ZnxCamera CamAttr]\n"
    "    Bone [ZnxSkeleton BoneAttr]\n";

// Every test reuses one scene and one importer, so a second import in a test reads into a scene
// that an earlier one already filled.
class NativeRead7Test : public ::testing::Test {
 protected:
  // The manager comes first because every other object is created through it; the settings get
  // their defaults and the reader's own options before the importer receives them.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Only the manager is destroyed here; the importer, settings, scene and the objects tests create
  // are made through it.
  void TearDown() override { mManager->Destroy(); }

  // By default a file is binary, version 7500 and unlocked. A failed write is only an EXPECT, so
  // the path is still returned and the import that follows fails on it.
  std::string Write(const char* name, const std::function<void(ZnxFieldStream&)>& body, int32_t version = 7500,
                    bool binary = true, const char* password = nullptr) {
    const std::string path = mFolder.Sub(name);
    ZnxNativeTestFile form;
    form.mVersion = version;
    form.mBinary = binary;
    form.mPassword = password;
    EXPECT_TRUE(WriteNativeTestFile(path, form, body));
    return path;
  }
  // Imports the file into the scene through the importer, as the viewer does.
  bool Import(const std::string& path) {
    // A failed Initialize ends the import with false; either way the reason is left in the
    // importer's status.
    if (!mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings())) return false;
    return mImporter->Import(mScene);
  }
  // A set to the value the settings already show answers false: the read-back tells.
  void SetOption(const char* path, bool value) {
    mSettings->SetBoolProp(path, value);
    // Reading back with !value as the default makes an absent property fail too: setting true and
    // reading with a default of false gives false.
    ASSERT_EQ(mSettings->GetBoolProp(path, !value), value) << path;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace

// Five forms of one scene: binary 7500 and 7100, ASCII 7500 and 7300, and a locked binary 7500;
// every one must give the same dump.
TEST_F(NativeRead7Test, FilesOfEveryFormBecomeTheSameScene) {
  const struct {
    const char* mName;
    int32_t mVersion;
    bool mBinary;
    const char* mPassword;
  } cases[] = {
      {"b7500.znx", 7500, true, nullptr}, {"b7100.znx", 7100, true, nullptr},
      {"a7500.znx", 7500, false, nullptr}, {"a7300.znx", 7300, false, nullptr},
      {"locked.znx", 7500, true, "pw"},
  };
  for (const auto& form : cases) {
    // Failures inside the loop are labelled with the file name of the form being read.
    SCOPED_TRACE(form.mName);
    const std::string path = Write(form.mName, Read7SmallScene, form.mVersion, form.mBinary, form.mPassword);
    // A set to the value the settings already show answers false: the read-back tells.
    const char* password = form.mPassword ? form.mPassword : "";
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", password);
    ASSERT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", "-").CStr(), password);
    ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
    // The same dump on every pass into the same scene shows that each import replaces what the
    // previous one left rather than adding to it.
    EXPECT_EQ(DumpScene(mScene), kRead7SmallDump);
    EXPECT_STREQ(mScene->GetName(), "Scene");
    const auto* null = ZnxObjectCast<ZnxNull>(mScene->FindNodeByName("Base")->GetNodeAttribute());
    ASSERT_NE(null, nullptr);
    // 42 comes from the "Size" inside the "Properties" block of attribute 10.
    EXPECT_DOUBLE_EQ(null->Size.Get<double>(), 42.0);
    const auto* camera = ZnxObjectCast<ZnxCamera>(mScene->FindNodeByName("Cam")->GetNodeAttribute());
    ASSERT_NE(camera, nullptr);
    // Index 2 of the camera position is the third written value, 3.0.
    EXPECT_DOUBLE_EQ(camera->Position.GetDouble4()[2], 3.0);
    EXPECT_DOUBLE_EQ(camera->OrthoZoom.Get<double>(), 1.0);  // absent: 1
    // A limb node without "Properties" stores its size in hundredths.
    const auto* bone = ZnxObjectCast<ZnxSkeleton>(mScene->FindNodeByName("Bone")->GetNodeAttribute());
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->GetSkeletonType(), ZnxSkeleton::eLimbNode);
    // The 0.5 written for BoneAttr reads back as 50.0.
    EXPECT_DOUBLE_EQ(bone->Size.Get<double>(), 50.0);
    // The 'Y' written as Bone's "Shading" field reads back as mode 3.
    EXPECT_EQ(mScene->FindNodeByName("Bone")->GetShadingMode(), 3);
  }
}

// The scene is filled first with a node and a document info of the test's own, so a refused read
// can be seen to leave both in place.
TEST_F(NativeRead7Test, WrongPasswordLeavesTheSceneAlone) {
  const std::string path = Write("locked.znx", Read7SmallScene, 7500, true, "right");
  ZnxNode* mine = ZnxNode::Create(mManager, "Mine");
  mScene->GetRootNode()->AddChild(mine);
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "mine");
  // The info is taken off the manager's object list before it is set on the scene; the check below
  // compares the same pointer.
  mManager->UnregisterObject(info);
  mScene->SetDocumentInfo(info);
  ASSERT_TRUE(mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", "wrong"));
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(mScene->GetDocumentInfo(), info);
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::InvalidPassword);
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Wrong password");
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Mine\n");
}

TEST_F(NativeRead7Test, ObjectTypesAreReadInDependencyOrder) {
  ZnxNativeTypeList types = {"Geometry", "Model", "Material", "NodeAttribute", "Constraint", "Deformer",
                             "Folder", "Video"};
  // OrderObjectTypes reorders the list in place; the expected string fixes the order for all eight
  // types given.
  ZnxNativeReaderB::OrderObjectTypes(types);
  std::string order;
  for (const ZnxString& type : types) order += std::string(type.CStr()) + " ";
  EXPECT_EQ(order, "NodeAttribute Model Material Video Geometry Deformer Constraint Folder ");
}

// Two models share id 1, and texture, material and geometry links are each written twice.
TEST_F(NativeRead7Test, IdsAndDuplicateLinks) {
  const std::string path = Write("links.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"Model", "Texture", "LayeredTexture", "Material", "Geometry"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "Model", 1, "First", "Null");
    // Every link naming id 1 reaches First only, so SameId ends up with no parent.
    Read7Object(w, "Model", 1, "SameId", "Null");  // the first object keeps the id
    Read7Object(w, "Texture", 2, "Wood", "");
    Read7Object(w, "LayeredTexture", 3, "Layers", "");
    Read7Object(w, "Material", 4, "Paint", "");
    Read7Object(w, "Geometry", 5, "Body", "Mesh");
    w.EndBlock();
    w.EndField();
    // The "OP" link ties the texture to the material's DiffuseColor; the "EP" link names model 1's
    // Visibility.
    Read7Connections(w, {{"OO", 1, 0}, {"OO", 2, 3}, {"OO", 2, 3}, {"OO", 4, 1}, {"OO", 4, 1},
                         {"OO", 5, 1}, {"OO", 5, 1}, {"OP", 2, 4, "DiffuseColor"}, {"EP", 0, 1, "Visibility"}});
  });
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  const ZnxNode* first = mScene->FindNodeByName("First");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetParent(), mScene->GetRootNode());
  EXPECT_EQ(mScene->FindNodeByName("SameId")->GetParent(), nullptr);
  const ZnxObject* layers = nullptr;
  const ZnxObject* wood = nullptr;
  // Textures are not nodes, so they are found by name among the scene's members.
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    const ZnxObject* member = mScene->GetMember(i);
    if (std::string(member->GetName()) == "Layers") layers = member;
    if (std::string(member->GetName()) == "Wood") wood = member;
  }
  ASSERT_NE(layers, nullptr);
  ASSERT_NE(wood, nullptr);
  // "Texture" objects become file textures and "LayeredTexture" objects layered textures.
  EXPECT_TRUE(ZnxObjectCast<ZnxLayeredTexture>(layers));
  EXPECT_TRUE(ZnxObjectCast<ZnxFileTexture>(wood));
  // The object model holds a pair of objects connected once, so a repeated link changes
  // nothing, whatever the kinds.
  EXPECT_EQ(layers->GetRootProperty().CountSources(), 1);
  int32_t materials = 0;
  int32_t meshes = 0;
  // Both the material and the mesh were linked twice to First, yet each name must appear once
  // among its sources.
  for (int32_t i = 0; i < first->GetRootProperty().CountSources(); ++i) {
    const std::string name = first->GetRootProperty().GetSource(i)->GetName();
    materials += name == "Paint";
    meshes += name == "Body";
  }
  EXPECT_EQ(materials, 1);
  EXPECT_EQ(meshes, 1);
  // "EP" connects the document itself.
  EXPECT_TRUE(first->FindProperty("Visibility").IsConnectedSource(mScene));
}

// The links form the loop 1 -> 3 -> 2 -> 1 below the root: 1 under 0, 2 under 1, 3 under 2, then 1
// under 3.
TEST_F(NativeRead7Test, CyclesFailTheReadOrAreCutWhenRelaxed) {
  auto body = [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "Model", 1, "A", "Null");
    Read7Object(w, "Model", 2, "B", "Null");
    Read7Object(w, "Model", 3, "C", "Null");
    w.EndBlock();
    w.EndField();
    Read7Connections(w, {{"OO", 1, 0}, {"OO", 2, 1}, {"OO", 3, 2}, {"OO", 1, 3}});
  };
  const std::string path = Write("loop.znx", body);
  // The default strict check refuses the file with MalformedScene and the message checked below.
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::MalformedScene);
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Cycle(s) detected in the scene graph");
  // The refused read hands back no loop: a caller that walks the scene anyway gets to an end.
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, nullptr).Validate());

  // With the relaxed check the same file is read again into the same scene, the loop is cut, and
  // all three models stay in the tree.
  SetOption("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", true);
  EXPECT_TRUE(Import(path));
  EXPECT_TRUE(ZnxSceneGraphCheck(mScene, nullptr).Validate());
  EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), 3);
}

// Links naming the root node (id 0) or the document (its id, 1000) as a child put them under a
// node of the file; clearing the scene then destroyed that node with its children, the root or
// the scene itself among them.
TEST_F(NativeRead7Test, TheRootNodeAndTheDocumentAreNeverMadeChildren) {
  // 1 -> 0 places A under the root; 0 -> 1 names the root as A's child and 1000 -> 1 names the
  // document as A's child. The file is ASCII 7300.
  const std::string path = Write("root_child.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "Model", 1, "A", "Null");
    w.EndBlock();
    w.EndField();
    Read7Connections(w, {{"OO", 1, 0}, {"OO", 0, 1}, {"OO", 1000, 1}});
  }, 7300, false);
  // Clearing must not destroy any document, so the count before the loop is the one to match after
  // every clear.
  const int32_t documents = mManager->GetDocumentCount();
  // The same checks hold under both the strict and the relaxed check.
  for (bool relaxed : {false, true}) {
    SetOption("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", relaxed);
    ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
    ZnxNode* root = mScene->GetRootNode();
    EXPECT_EQ(root->GetParent(), nullptr);
    ASSERT_NE(mScene->FindNodeByName("A"), nullptr);
    EXPECT_EQ(mScene->FindNodeByName("A")->GetParent(), root);
    // The document link is dropped, so A is not a source of the scene.
    EXPECT_FALSE(mScene->FindNodeByName("A")->GetRootProperty().IsConnectedSource(mScene));
    // After Clear the scene keeps its own root node with no children left.
    ASSERT_TRUE(mScene->Clear());
    EXPECT_EQ(mScene->GetRootNode(), root);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(mManager->GetDocumentCount(), documents);
  }
}

TEST_F(NativeRead7Test, DamagedRecordsEndTheReadWithTheFormatsStatus) {
  // A Documents section that declares no document and is followed by nothing else.
  const std::string path = Write("damaged.znx", [](ZnxFieldStream& w) {
    w.BeginField("Documents");
    w.BeginBlock();
    w.WriteIntField("Count", 0);
    w.EndBlock();
    w.EndField();
  });
  EXPECT_FALSE(Import(path));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::InvalidFile);
}

// The object types are NodeAttribute and Gadget with new subtypes, plus a record typed as the
// importer class itself.
TEST_F(NativeRead7Test, UnknownTypesBecomeOneRuntimeClassPerPair) {
  const std::string path = Write("unknown.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"NodeAttribute", "Gadget", "ZnxImporter"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "NodeAttribute", 1, "g1", "Read7Gizmo");
    Read7Object(w, "NodeAttribute", 2, "g2", "Read7Gizmo");
    Read7Object(w, "Gadget", 3, "x1", "Read7Kind");
    Read7Object(w, "Gadget", 4, "x2", "Read7Kind");
    Read7Object(w, "ZnxImporter", 5, "evil", "");
    w.EndBlock();
    w.EndField();
  });
  const int32_t classes = mManager->GetRegisteredClassCount();
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  // Three classes are added: one per distinct type and subtype pair, whatever the number of
  // objects with that pair, and each named type, underscore, subtype.
  EXPECT_EQ(mManager->GetRegisteredClassCount(), classes + 3);
  const ZnxClassId gizmo = mManager->FindClass("NodeAttribute_Read7Gizmo");
  ASSERT_TRUE(gizmo.IsValid());
  // The class made for a NodeAttribute subtype derives from ZnxNodeAttribute.
  EXPECT_TRUE(gizmo.Is(ZnxNodeAttribute::ClassId));
  const ZnxClassId gadget = mManager->FindClass("Gadget_Read7Kind");
  ASSERT_TRUE(gadget.IsValid());
  int32_t importers = 0;
  // The "ZnxImporter" record adds no importer to the scene's members.
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    importers += mScene->GetMember(i)->GetClassId().Is(ZnxImporter::ClassId) ? 1 : 0;
  }
  EXPECT_EQ(importers, 0);
  // The empty subtype leaves the name "ZnxImporter_" with a trailing underscore; the three added
  // classes are unregistered at the end.
  for (const char* name : {"NodeAttribute_Read7Gizmo", "Gadget_Read7Kind", "ZnxImporter_"}) {
    mManager->UnregisterClass(mManager->FindClass(name));
  }
}

TEST_F(NativeRead7Test, OpenTimeReads) {
  // A 7.0 file: its global settings sit inside "Objects"; its current take is not among its
  // takes, so the first one is current.
  const std::string path = Write("v70.znx", [](ZnxFieldStream& w) {
    // A top-level Model field with a single string comes before Objects in this 7.0 file.
    w.BeginField("Model");
    w.WriteString("Model::Scene:~znxexport~");
    w.EndField();
    w.BeginField("Objects");
    w.BeginBlock();
    w.BeginField("GlobalSettings");
    w.BeginBlock();
    w.WriteIntField("Version", 1000);
    w.BeginField("Properties70");
    w.BeginBlock();
    BeginP(w, "TimeMode", "enum", "", ""), w.WriteInt(6), w.EndField();
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
    Read7Definitions(w, {"Model", "Material"});
    w.BeginField("Takes");
    w.BeginBlock();
    // "Missing" names no take written below.
    w.WriteStringField("Current", "Missing");
    for (const char* take : {"Walk", "Run"}) {
      w.BeginField("Take");
      w.WriteString(take);
      w.BeginBlock();
      w.WriteStringField("Comments", take);
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
  }, 7000);
  // Set before Initialize, so the global settings are read while the file is opened and the time
  // mode is known without an import.
  mImporter->SetOpenReadsGlobalSettings(true);
  ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()))
      << mImporter->GetStatus().GetErrorString();
  ASSERT_EQ(mImporter->GetTakeCount(), 2);  // collects the read options
  int32_t mode = 0;
  EXPECT_TRUE(mImporter->GetFileTimeMode(mode));
  // 6 is the TimeMode written in the GlobalSettings that sit inside Objects.
  EXPECT_EQ(mode, 6);
  ZnxIOSettings* settings = mImporter->GetIOSettings();
  EXPECT_EQ(settings->GetStringProp("Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name", "?"), "Walk");
  EXPECT_TRUE(settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Template", false));
  // Model_Count 1 is the count Read7Definitions wrote for "Model".
  EXPECT_EQ(settings->GetIntProp("Import|AdvOptGrp|FileFormat|Znx|Model_Count", -1), 1);
  // Take 1 is "Run", whose Comments become its description.
  EXPECT_EQ(mImporter->GetTakeInfo(1)->mDescription, "Run");
  ZnxStatistics statistics;
  ASSERT_TRUE(mImporter->GetFileStatistics(&statistics));
  // Two items, as many as the object types listed in Definitions.
  EXPECT_EQ(statistics.GetItemCount(), 2);
}

TEST_F(NativeRead7Test, TemplatesOfContentClassesOnly) {
  // One NodeAttribute type carries templates for ZnxNull, for the importer class and for an
  // unknown class, each setting Size to 7.
  const std::string path = Write("templates.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    w.BeginField("Definitions");
    w.BeginBlock();
    w.BeginField("ObjectType");
    w.WriteString("NodeAttribute");
    w.BeginBlock();
    for (const char* className : {"ZnxNull", "ZnxImporter", "NoSuchClass"}) {
      w.BeginField("PropertyTemplate");
      w.WriteString(className);
      w.BeginBlock();
      w.BeginField("Properties70");
      w.BeginBlock();
      BeginP(w, "Size", "double", "Number", ""), w.WriteDouble(7.0), w.EndField();
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
    w.BeginField("ObjectType");
    // A second ObjectType record for the same type, with no block.
    w.WriteString("NodeAttribute");  // a repeated type is read once
    w.EndField();
    w.EndBlock();
    w.EndField();
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "NodeAttribute", 1, "Plain", "Null");
    Read7Object(w, "NodeAttribute", 2, "Own", "Null", [&] {
      w.BeginField("Properties");
      w.BeginBlock();
      w.WriteDoubleField("Size", 3.0);
      w.EndBlock();
      w.EndField();
    });
    Read7Object(w, "NodeAttribute", 0, "IdZero", "Null");  // id 0 names the root: no attribute
    w.EndBlock();
    w.EndField();
  });
  // Counts importer objects across the whole manager, so an importer built from the template would
  // show up even outside the scene.
  auto countImporters = [this] {
    int32_t count = 0;
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
      count += mManager->GetObject(i)->GetClassId().Is(ZnxImporter::ClassId) ? 1 : 0;
    }
    return count;
  };
  const int32_t importers = countImporters();
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  // The importer template creates no importer object.
  EXPECT_EQ(countImporters(), importers);
  std::vector<std::pair<std::string, double>> sizes;
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    if (const auto* null = ZnxObjectCast<ZnxNull>(mScene->GetMember(i))) {
      sizes.emplace_back(null->GetName(), null->Size.Get<double>());
    }
  }
  // Plain has no Size of its own and takes 7 from the ZnxNull template; Own keeps its 3; IdZero
  // yields no null attribute, so only two entries appear.
  const std::vector<std::pair<std::string, double>> expected = {{"Plain", 7.0}, {"Own", 3.0}};
  EXPECT_EQ(sizes, expected);
}

TEST_F(NativeRead7Test, SelectedTakesReachTheScene) {
  // The take file lives beside the scene; the file names it through a path that climbs out of
  // the scene's folder, and only its file name is used.
  Write("walk.znx", [](ZnxFieldStream& w) { w.WriteStringField("Comments", "from the take file"); });
  const std::string path = Write("takes.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"AnimationStack"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "AnimationStack", 1, "Walk", "");
    Read7Object(w, "AnimationStack", 2, "Run", "");
    Read7Object(w, "AnimationStack", 3, "Jump", "");
    w.EndBlock();
    w.EndField();
    w.BeginField("Takes");
    w.BeginBlock();
    w.WriteStringField("Current", "Run");
    for (const char* take : {"Walk", "Run", "Jump"}) {
      w.BeginField("Take");
      w.WriteString(take);
      w.BeginBlock();
      // Only Walk names a file; its folder part is dropped and walk.znx is read from the scene's
      // folder.
      if (std::string(take) == "Walk") w.WriteStringField("FileName", "../../elsewhere/walk.znx");
      w.WriteStringField("Comments", take);
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
  });
  ZnxStatus status;
  // The reader is driven directly so the take list can be changed between reading the options and
  // reading the scene; errors go to status.
  ZnxNativeReaderB reader(mManager, nullptr, 0, &status);
  reader.SetIOSettings(mSettings);
  ASSERT_TRUE(reader.FileOpen(path.c_str()));
  // GetReadOptions fills the take list that GetTakeInfoList returns.
  ASSERT_TRUE(reader.GetReadOptions(true));
  ZnxArray<ZnxTakeInfo*>& takes = *reader.GetTakeInfoList();
  ASSERT_EQ(takes.GetCount(), 3);
  // Walk's description comes from the take file rather than its own Comments; Run keeps its own.
  EXPECT_EQ(takes[0]->mDescription, "from the take file");
  EXPECT_EQ(takes[1]->mDescription, "Run");
  // Deselecting Jump before Read leaves it out of the scene, so two takes arrive.
  takes[2]->mSelected = false;
  ASSERT_TRUE(reader.Read(mScene)) << status.GetErrorString();
  EXPECT_EQ(mScene->GetTakeInfoCount(), 2);
  EXPECT_NE(mScene->GetTakeInfo("Walk"), nullptr);
  EXPECT_EQ(mScene->GetTakeInfo("Jump"), nullptr);

  // With animation import switched off, the importer brings no takes at all.
  SetOption("Import|AdvOptGrp|FileFormat|Znx|Animation", false);
  ASSERT_TRUE(Import(path));
  EXPECT_EQ(mScene->GetTakeInfoCount(), 0);
}

TEST_F(NativeRead7Test, PlainDocumentsAndSubDocuments) {
  const std::string path = Write("documents.znx", [](ZnxFieldStream& w) {
    // Two documents: Main with root node -1, and Library whose root node is id 50.
    w.BeginField("Documents");
    w.BeginBlock();
    w.WriteIntField("Count", 2);
    const struct {
      int64_t mId;
      const char* mName;
      int64_t mRoot;
    } documents[] = {{1, "Main", -1}, {2, "Library", 50}};
    for (const auto& document : documents) {
      w.BeginField("Document");
      w.WriteInt64(document.mId);
      w.WriteString(document.mName);
      w.WriteString("Scene");
      w.BeginBlock();
      w.WriteInt64Field("RootNode", document.mRoot);
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
    Read7Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    w.BeginField("Model");
    w.WriteInt64(3);
    w.WriteString("Model::Kept");
    w.WriteString("Null");
    // The extra "Doc" string and id 2 tie model 3 to the second document.
    w.WriteString("Doc");
    w.WriteInt64(2);
    w.BeginBlock();
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
    // Id 50 is Library's root node, so the model goes under that root.
    Read7Connections(w, {{"OO", 3, 50}});
  });
  ZnxDocument* document = ZnxDocument::Create(mManager, "target");
  // The import targets a plain document, which takes the first document's name, Main.
  ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mSettings));
  ASSERT_TRUE(mImporter->Import(document)) << mImporter->GetStatus().GetErrorString();
  EXPECT_STREQ(document->GetName(), "Main");
  // The second document became a scene of its own, holding the model under its root.
  ZnxScene* library = nullptr;
  // The second document is found among the manager's documents and must be a scene.
  for (int32_t i = 0; i < mManager->GetDocumentCount(); ++i) {
    if (std::string(mManager->GetDocument(i)->GetName()) == "Library") {
      library = ZnxObjectCast<ZnxScene>(mManager->GetDocument(i));
    }
  }
  ASSERT_NE(library, nullptr);
  const ZnxNode* kept = library->GetRootNode()->GetChild(0);
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->GetName(), "Kept");
  EXPECT_TRUE(library->GetRootProperty().IsConnectedSource(const_cast<ZnxNode*>(kept)));
}

TEST_F(NativeRead7Test, ACallersStreamIsReadWithoutThePasswordCheck) {
  const std::string path = Write("locked.znx", Read7SmallScene, 7500, true, "pw");
  ZnxStatus status;
  ZnxNativeReaderB reader(mManager, nullptr, 0, &status);
  // The reader opens the locked file but gets no settings and so no password.
  ASSERT_TRUE(reader.FileOpen(path.c_str()));
  ZnxStatus otherStatus;
  // A second stream on the same file in 7.x mode, read in place of the reader's own.
  ZnxFieldStream other(&otherStatus, true);
  other.SetVersion7Mode(true);
  ASSERT_TRUE(other.OpenFile(path.c_str()));
  // Reading from the caller's stream succeeds without the password and gives the usual dump.
  ASSERT_TRUE(reader.Read(mScene, &other)) << status.GetErrorString();
  EXPECT_EQ(DumpScene(mScene), kRead7SmallDump);
  // The reader does not adopt the caller's stream as its own.
  EXPECT_NE(reader.GetStream(), &other);
  // Without a stream of its own the reader reads the file it opened, and checks the password.
  EXPECT_FALSE(reader.Read(mScene, nullptr));
  EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidPassword);
  // The caller owns its stream and closes it.
  other.Close();
}

TEST_F(NativeRead7Test, ExternalReferencesResolveAgainstTheManagersDocuments) {
  // A document already loaded holds the chair that the file's model refers to.
  ZnxDocument* library = ZnxDocument::Create(mManager, "Lib");
  ZnxNode* chair = ZnxNode::Create(mManager, "Chair");
  chair->LclTranslation.Set(ZnxVector4(4.0, 5.0, 6.0, 0.0));
  ASSERT_TRUE(library->GetRootProperty().ConnectSource(chair));
  ASSERT_STREQ(chair->GetNameWithNameSpacePrefix().CStr(), "Model::Chair");
  // body returns a writer lambda for a file whose model is a reference to the object named by
  // objectName in document Lib.
  auto body = [](const char* objectName) {
    return [objectName](ZnxFieldStream& w) {
      Read7Documents(w);
      w.BeginField("References");
      w.BeginBlock();
      w.BeginField("Reference");
      w.WriteString("R1");
      // Reference R1 is external and names the object and the document path it lives in.
      w.WriteString("External");
      w.BeginBlock();
      w.BeginField("Object");
      w.WriteString(objectName);
      w.EndField();
      w.BeginField("DocumentPath");
      w.WriteString("Lib");
      w.EndField();
      w.EndBlock();
      w.EndField();
      // The file path entry ties lib.znx to the document Lib.
      w.BeginField("FilePathUrl");
      w.WriteString("lib.znx");
      w.BeginBlock();
      w.WriteStringField("ObjectType", "Document");
      w.BeginField("DocumentPath");
      w.WriteString("Lib");
      w.EndField();
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
      Read7Definitions(w, {"Model"});
      w.BeginField("Objects");
      w.BeginBlock();
      w.BeginField("Model");
      w.WriteInt64(5);
      w.WriteString("Model::Copy");
      w.WriteString("Null");
      // "ReferenceTo" R1 makes model 5 stand for the referenced object.
      w.WriteString("ReferenceTo");
      w.WriteString("R1");
      w.BeginBlock();
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
      Read7Connections(w, {{"OO", 5, 0}});
    };
  };
  // Collects what the handler sees; it is passed as the handler's data pointer and cast back
  // inside.
  struct Seen {
    int32_t mCount = 0;
    std::string mUrl;
  } seen;
  mScene->GetEmitter().AddHandler(ZnxNew<ZnxFunctionEventHandler<ZnxEventReferencedDocument>>(
      [](const ZnxEventReferencedDocument* event, void* data) {
        auto* s = static_cast<Seen*>(data);
        ++s->mCount;
        s->mUrl = event->mFilePathUrl.CStr();
      },
      &seen));
  // The reference to Model::Chair resolves against Lib in the manager's documents.
  ASSERT_TRUE(Import(Write("reference.znx", body("Model::Chair")))) << mImporter->GetStatus().GetErrorString();
  EXPECT_FALSE(mImporter->GetStatus().Error()) << mImporter->GetStatus().GetErrorString();
  // One referenced-document event carries the file path lib.znx.
  EXPECT_EQ(seen.mCount, 1);
  EXPECT_EQ(seen.mUrl, "lib.znx");
  ZnxNode* copy = mScene->FindNodeByName("Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, chair);
  // Index 1 of the chair's translation is 5.0.
  EXPECT_EQ(copy->LclTranslation.GetDouble4()[1], 5.0);  // the clone takes the chair's values

  // A reference that no document answers is reported, and the read goes on.
  ASSERT_TRUE(Import(Write("missing.znx", body("Model::Table"))));
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Unresolved external references");
  EXPECT_NE(mScene->FindNodeByName("Copy"), nullptr);
}

TEST_F(NativeRead7Test, GlobalSettingsAndMarkerFields) {
  // Writes a GlobalSettings record whose only property is TimeMode.
  auto globalSettings = [](ZnxFieldStream& w, int32_t timeMode) {
    w.BeginField("GlobalSettings");
    w.BeginBlock();
    w.WriteIntField("Version", 1000);
    w.BeginField("Properties70");
    w.BeginBlock();
    BeginP(w, "TimeMode", "enum", "", ""), w.WriteInt(timeMode), w.EndField();
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
  };
  // 7.1 and later keep the settings at the top; 7.0 files among the objects.
  const std::string top = Write("top.znx", [&](ZnxFieldStream& w) {
    globalSettings(w, 6);
    Read7Documents(w);
    Read7Definitions(w, {"NodeAttribute"});
    w.BeginField("Objects");
    w.BeginBlock();
    // An IKEffector attribute with display fields in "Properties" and IK values beside them.
    Read7Object(w, "NodeAttribute", 1, "Reach", "IKEffector", [&] {
      w.BeginField("Properties");
      w.BeginBlock();
      w.WriteIntField("Look", 3);
      w.WriteDoubleField("Size", 2.5);
      const double color[3] = {0.25, 0.5, 0.75};
      w.WriteDoublesField("Color", color, 3);
      w.EndBlock();
      w.EndField();
      w.WriteDoubleField("IKReachTranslation", 10.0);
      w.WriteDoubleField("IKPull", 0.5);
    });
    w.EndBlock();
    w.EndField();
  }, 7100);
  ASSERT_TRUE(Import(top)) << mImporter->GetStatus().GetErrorString();
  EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), 6);
  const ZnxMarker* marker = nullptr;
  // Stops at the first member that is a marker.
  for (int32_t i = 0; i < mScene->GetMemberCount() && !marker; ++i) marker = ZnxObjectCast<ZnxMarker>(mScene->GetMember(i));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetType(), ZnxMarker::eEffectorIK);
  EXPECT_EQ(marker->Look.Get<int32_t>(), 3);
  EXPECT_DOUBLE_EQ(marker->Size.Get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(marker->GetColor()[2], 0.75);
  EXPECT_DOUBLE_EQ(marker->GetIKReachTranslation(), 10.0);
  // IKReachRotation was not written, so it stays 0.
  EXPECT_DOUBLE_EQ(marker->GetIKReachRotation(), 0.0);
  EXPECT_DOUBLE_EQ(marker->GetIKPull(), 0.5);

  // A 7.0 file keeps GlobalSettings among the objects, here with TimeMode 11.
  const std::string old = Write("old.znx", [&](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"GlobalSettings"});
    w.BeginField("Objects");
    w.BeginBlock();
    globalSettings(w, 11);
    w.EndBlock();
    w.EndField();
  }, 7000);
  ASSERT_TRUE(Import(old)) << mImporter->GetStatus().GetErrorString();
  EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), 11);
}

TEST_F(NativeRead7Test, CurveNodesTakeTheKindOfTheirOneProperty) {
  const std::string path = Write("curves.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"Model", "AnimationStack", "AnimationCurveNode"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read7Object(w, "Model", 1, "Mover", "Null");
    Read7Object(w, "AnimationStack", 2, "Take 001", "");
    Read7Object(w, "AnimationCurveNode", 3, "T", "");
    Read7Object(w, "AnimationCurveNode", 4, "R", "");
    Read7Object(w, "AnimationCurveNode", 5, "Both", "");
    w.EndBlock();
    w.EndField();
    // T is tied to translation and to an unknown property, R to rotation, Both to translation and
    // scaling.
    Read7Connections(w, {{"OO", 1, 0},
                         {"OP", 3, 1, "Lcl Translation"},
                         {"OP", 4, 1, "Lcl Rotation"},
                         {"OP", 5, 1, "Lcl Translation"},
                         {"OP", 5, 1, "Lcl Scaling"},
                         {"OP", 3, 1, "NoSuchProperty"}});
    // One take named after the animation stack, with no block.
    w.BeginField("Takes");
    w.BeginBlock();
    w.BeginField("Take");
    w.WriteString("Take 001");
    w.EndField();
    w.EndBlock();
    w.EndField();
  });
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  std::map<std::string, int32_t> kinds;
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    if (const auto* node = ZnxObjectCast<ZnxAnimCurveNode>(mScene->GetMember(i))) {
      kinds[node->GetName()] = node->GetTransformKind();
    }
  }
  // One transform property gives its kind, 1 for translation and 2 for rotation; Both, tied to
  // two, gets 0, and T's link to an unknown property leaves its kind at 1.
  const std::map<std::string, int32_t> expected = {{"T", 1}, {"R", 2}, {"Both", 0}};
  EXPECT_EQ(kinds, expected);
}

TEST_F(NativeRead7Test, ConstraintsOfARegisteredKindUseTheirClass) {
  // Registers a class deriving ZnxConstraint for the type and subtype pair Constraint and
  // Read7Aim.
  const ZnxClassId aim = mManager->RegisterClass("Read7AimConstraint", ZnxConstraint::ClassId,
                                                 &ZnxConstraint::Allocate, "Constraint", "Read7Aim");
  ASSERT_TRUE(aim.IsValid());
  const std::string path = Write("constraints.znx", [](ZnxFieldStream& w) {
    Read7Documents(w);
    Read7Definitions(w, {"Constraint"});
    w.BeginField("Objects");
    w.BeginBlock();
    // Aim uses the registered subtype; Other's subtype has no class yet.
    Read7Object(w, "Constraint", 1, "Aim", "Read7Aim");
    Read7Object(w, "Constraint", 2, "Other", "Read7Unknown");
    w.EndBlock();
    w.EndField();
  });
  ASSERT_TRUE(Import(path)) << mImporter->GetStatus().GetErrorString();
  std::map<std::string, std::string> classes;
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    const ZnxObject* member = mScene->GetMember(i);
    // Maps each member's name to the class it was created from.
    classes[member->GetName()] = member->GetCreationClass().GetName();
  }
  EXPECT_EQ(classes["Aim"], "Read7AimConstraint");
  EXPECT_EQ(classes["Other"], "Constraint_Read7Unknown");
  // Both are constraints: the unknown kind is a generic constraint.
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxConstraint>(), 2);
  // Both the registered class and the one made during the read are unregistered.
  mManager->UnregisterClass(aim);
  mManager->UnregisterClass(mManager->FindClass("Constraint_Read7Unknown"));
}
