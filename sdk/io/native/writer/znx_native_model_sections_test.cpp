/*
 * Tests the 7.x model and attribute sections by exporting scenes built on the NativeWriterScene
 * fixture. The written file is then either imported again and compared by scene dump, or parsed
 * into WrittenField trees whose sections are checked field by field. The fixture adds helpers that
 * attach nodes under a parent, read the file into a new scene of the same manager, and find an
 * object's section by its name with the class prefix removed. Other tests cover the depth-ordered
 * object collector, the savable flag and cancellation through the progress callback.
 */
#include "sdk/io/native/writer/znx_native_writer_b.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_cache.h"

namespace {

class NativeModelSections : public NativeWriterScene {
 protected:
  // A null attribute leaves the node without one, as the "Empty" node in the first test needs.
  ZnxNode* AddNode(ZnxNode* parent, const char* name, ZnxNodeAttribute* attribute) {
    ZnxNode* node = ZnxNode::Create(mScene, name);
    parent->AddChild(node);
    if (attribute) node->SetNodeAttribute(attribute);
    return node;
  }
  // Reads the written file into a fresh scene of the same manager.
  ZnxScene* ReadBack() {
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "ReadSettings");
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    importer->SetIOSettings(settings);
    ZnxScene* read = ZnxScene::Create(mManager, "read");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function. A failed
    // import still returns the scene, and the dump comparison then fails.
    EXPECT_TRUE(importer->Initialize(mPath.c_str(), -1, settings)) << importer->GetStatus().GetErrorString();
    EXPECT_TRUE(importer->Import(read)) << importer->GetStatus().GetErrorString();
    return read;
  }
  // Returns the first matching section or null. Value(1) holds the name, so "Model::Cube" is
  // compared as "Cube", and a name without "::" is compared whole.
  static const WrittenField* Section(const WrittenField& file, const char* name, const std::string& objectName) {
    const WrittenField* objects = file.Get("Objects");
    if (!objects) return nullptr;
    // Names go out with their class prefix ("Model::Cube").
    for (const WrittenField* field : objects->All(name)) {
      const std::string written = field->Value(1);
      const size_t separator = written.find("::");
      if ((separator == std::string::npos ? written : written.substr(separator + 2)) == objectName) return field;
    }
    return nullptr;
  }
};

// The scene mixes a null, a camera, a skeleton with a light below it, and a node without an
// attribute. Both writers must leave it unchanged and read back to the same dump.
TEST_F(NativeModelSections, NodesWithTheirAttributesReadBackAsWritten) {
  ZnxNode* base = AddNode(mScene->GetRootNode(), "Base", ZnxNull::Create(mScene, "NullAttr"));
  base->LclTranslation.Set(ZnxVector4(1.5, 0, -2, 0));
  AddNode(base, "Cam", ZnxCamera::Create(mScene, "CamAttr"));
  ZnxNode* bone = AddNode(base, "Bone", ZnxSkeleton::Create(mScene, "BoneAttr"));
  AddNode(bone, "Lamp", ZnxLight::Create(mScene, "LampAttr"));
  AddNode(mScene->GetRootNode(), "Empty", nullptr);
  const std::string before = DumpScene(mScene);
  // Writer ids 0 and 1 each export to their own file name.
  for (int32_t writer : {0, 1}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("nodes" + std::to_string(writer) + ".znx", writer, "ZNX201600")) << ExportStatus();
    EXPECT_EQ(DumpScene(mScene), before);  // the export leaves the scene as it was
    EXPECT_EQ(DumpScene(ReadBack()), before);
  }
}

TEST_F(NativeModelSections, ModelAndAttributeSectionsCarryTheirFields) {
  struct Case {
    int32_t shading;
    int32_t culling;
    const char* shadingLetter;  // null: no field
    const char* cullingText;
  };
  // Shading 0 and 6 lie outside 1..5 and so expect no field. Culling 7 is not 1 or 2 and so
  // expects "CullingOff".
  const Case cases[] = {{0, 7, nullptr, "CullingOff"},
                        {1, 1, "W", "CullingOnCCW"},
                        {3, 2, "Y", "CullingOnCW"},
                        {5, 0, "U", "CullingOff"},
                        {6, 0, nullptr, "CullingOff"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ZnxNode* node = AddNode(mScene->GetRootNode(), ("N" + std::to_string(i)).c_str(), nullptr);
    node->SetShadingMode(cases[i].shading);
    node->SetCullingMode(cases[i].culling);
  }
  mCube->SetNodeAttribute(ZnxMesh::Create(mScene, "CubeMesh"));
  AddNode(mScene->GetRootNode(), "Cam", ZnxCamera::Create(mScene, "CamAttr"));
  // The generic node and the cache are attached to no node, yet they must still be written as
  // members of the scene.
  ZnxGenericNode::Create(mScene, "Generic");
  ZnxCache::Create(mScene, "Frames");
  // Only writer 1 is checked here.
  ASSERT_TRUE(Export("fields.znx", 1, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const WrittenField* model = Section(file, "Model", "N" + std::to_string(i));
    ASSERT_NE(model, nullptr);
    // Value(2) is the kind name, and a node without an attribute is written as "Null".
    EXPECT_EQ(model->Value(2), "Null");
    ASSERT_NE(model->Get("Version"), nullptr);
    EXPECT_EQ(model->Get("Version")->Value(0), "232");
    const WrittenField* shading = model->Get("Shading");
    if (cases[i].shadingLetter) {
      ASSERT_NE(shading, nullptr);
      EXPECT_EQ(shading->Value(0), cases[i].shadingLetter);
    } else {
      EXPECT_EQ(shading, nullptr);
    }
    ASSERT_NE(model->Get("Culling"), nullptr);
    EXPECT_EQ(model->Get("Culling")->Value(0), cases[i].cullingText);
  }
  // The scene's root node is no model of its own.
  EXPECT_EQ(Section(file, "Model", "RootNode"), nullptr);
  const WrittenField* cube = Section(file, "Model", "Cube");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->Value(2), "Mesh");
  const WrittenField* mesh = Section(file, "Geometry", "CubeMesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Value(2), "Mesh");
  const WrittenField* camera = Section(file, "NodeAttribute", "CamAttr");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->Value(2), "Camera");
  // The cache was created as "Frames" and the generic node as "Generic", hence the name picked for
  // each kind.
  for (const char* kind : {"GenericNode", "Cache"}) {
    SCOPED_TRACE(kind);
    const WrittenField* section = Section(file, kind, std::strcmp(kind, "Cache") == 0 ? "Frames" : "Generic");
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->Get("Version"), nullptr);
    EXPECT_EQ(section->Get("Version")->Value(0), "100");
    for (const WrittenField& child : section->mChildren)
      EXPECT_TRUE(child.mName == "Version" || child.mName == "Properties70") << child.mName;
  }
}

TEST_F(NativeModelSections, LimitsGoToTheFileFromTheTransformDataButTheSceneKeepsItsProperties) {
  // The file's limits come from the node's transform data; the node's own properties (a local
  // rotation maximum, an inherited scaling maximum of 1) stay as they were, in both layouts.
  ZnxNode* node = AddNode(mScene->GetRootNode(), "Limited", nullptr);
  node->RotationMax.Set(ZnxVector3(5.0, 6.0, 7.0));
  // A precondition: ScalingMax must still be inherited, so the later checks show that the export
  // did not override it.
  ASSERT_FALSE(node->ScalingMax.IsValueOverridden());
  const std::string before = DumpScene(mScene);
  const struct {
    int32_t writer;
    const char* version;
  } cases[] = {{1, "ZNX201600"}, {4, "ZNX201000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(Export(std::string("limits") + c.version + ".znx", c.writer, c.version)) << ExportStatus();
    EXPECT_EQ(node->ScalingMax.Get<ZnxVector3>(), ZnxVector3(1.0, 1.0, 1.0));
    EXPECT_FALSE(node->ScalingMax.IsValueOverridden());
    EXPECT_EQ(node->RotationMax.Get<ZnxVector3>(), ZnxVector3(5.0, 6.0, 7.0));
    EXPECT_EQ(DumpScene(mScene), before);
    const WrittenField file = ReadWrittenFile(mPath);
    // The 6.x header has no id before the name.
    const WrittenField* model = Section(file, "Model", "Limited");
    // In 6.x the name sits in Value(0), so Section misses it and this scan finds it.
    for (const WrittenField* m : file.Get("Objects")->All("Model"))
      if (!model && m->Value(0) == "Model::Limited") model = m;
    ASSERT_NE(model, nullptr);
    const WrittenField* block = model->Get("Properties70") ? model->Get("Properties70") : model->Get("Properties60");
    ASSERT_NE(block, nullptr);
    const WrittenField* scalingMax = nullptr;
    // 7.x entries are named "P" and 6.x entries "Property". Both are searched, and the last match
    // wins.
    for (const char* entry : {"P", "Property"})
      for (const WrittenField* p : block->All(entry))
        if (p->Value(0) == "ScalingMax") scalingMax = p;
    // The transform data's scaling maximum is 0 (no limit set there).
    ASSERT_NE(scalingMax, nullptr);
    ASSERT_GE(scalingMax->mValues.size(), 3u);
    // Only the last three values are checked, because the entry's leading values differ between
    // the two layouts.
    for (size_t i = scalingMax->mValues.size() - 3; i < scalingMax->mValues.size(); ++i)
      EXPECT_DOUBLE_EQ(std::stod(scalingMax->mValues[i]), 0.0);
  }
}

// The collector lists every document's own members before it enters any sub-document. That is why
// "Second", created after the sub-document, still comes before "InSub". The clone then sorts last
// at depth 1.
TEST_F(NativeModelSections, CollectorOrdersByReferenceDepthAcrossSubDocuments) {
  ZnxNull* first = ZnxNull::Create(mScene, "First");
  ZnxObject* instance = first->Clone(1, mScene);
  ASSERT_NE(instance, nullptr);
  instance->SetName("Instance");
  ZnxDocument* sub = ZnxDocument::Create(mScene, "Sub");
  ZnxNull::Create(sub, "InSub");
  ZnxNull::Create(mScene, "Second");
  ZnxCollectedObjects list;
  ZnxCollectObjectsOfClass(mScene, ZnxNull::ClassId, list);
  std::string order;
  for (const ZnxCollectedObject& entry : list) order += std::string(entry.mObject->GetName()) + ":" +
                                                        std::to_string(entry.mDepth) + " ";
  // Depth 0 first in the order found (the sub-document after the scene's own), then the instance.
  EXPECT_EQ(order, "First:0 Second:0 InSub:0 Instance:1 ");
}

TEST_F(NativeModelSections, UnsavableAttributesAreLeftOutAndCancelStopsLaterPasses) {
  ZnxNull* kept = ZnxNull::Create(mScene, "Kept");
  ZnxNull* hidden = ZnxNull::Create(mScene, "Hidden");
  AddNode(mScene->GetRootNode(), "KeptNode", kept);
  AddNode(mScene->GetRootNode(), "HiddenNode", hidden);
  // Clearing the savable flag must keep "Hidden" out of the file while "Kept" is written.
  hidden->SetObjectFlag(ZnxObject::eSavable, false);
  ASSERT_TRUE(Export("flags.znx", 1, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  EXPECT_NE(Section(file, "NodeAttribute", "Kept"), nullptr);
  EXPECT_EQ(Section(file, "NodeAttribute", "Hidden"), nullptr);
  // Restored so that both attributes are candidates in the cancelled run.
  hidden->SetObjectFlag(ZnxObject::eSavable, true);

  // Cancelled while the first attribute is written: the models pass after it writes nothing.
  ZnxProgress progress;
  // A threshold of 0 reports every step. The callback returns false, and so cancels, when the
  // status is "Kept".
  progress.SetStepThreshold(0.0f);
  progress.SetCallback([](void*, float, const char* status) { return std::strcmp(status, "Kept") != 0; }, nullptr);
  mExporter->SetIOSettings(mSettings);
  ZnxFormatWriter* writer = mManager->GetIOPluginRegistry()->CreateWriterForId(mManager, mExporter, 1);
  ASSERT_NE(writer, nullptr);
  writer->SetProgress(&progress);
  const std::string path = mFolder.Sub("cancelled.znx");
  ASSERT_TRUE(writer->FileCreate(path.c_str()));
  // Write returns false once cancelled, but the file must still close and parse.
  EXPECT_FALSE(writer->Write(mScene));
  EXPECT_TRUE(writer->FileClose());
  ZnxDelete(writer);
  const WrittenField cancelled = ReadWrittenFile(path);
  ASSERT_NE(cancelled.Get("Objects"), nullptr);
  // The attribute being written when cancelled still ends up in the file. The later models pass
  // checks the cancel flag first and writes no Model section.
  EXPECT_EQ(cancelled.Get("Objects")->All("NodeAttribute").size(), 1u);
  EXPECT_TRUE(cancelled.Get("Objects")->All("Model").empty());
}

TEST_F(NativeModelSections, AttributeKindsCarryTheirTypeFieldsAndTheModelOptionDropsGeometry) {
  ZnxCamera* camera = ZnxCamera::Create(mScene, "CamAttr");
  camera->Position.Set(ZnxVector4(1, 2, 3, 0));
  camera->OrthoZoom.Set(2.5);
  camera->ShowAudio.Set(true);
  AddNode(mScene->GetRootNode(), "Cam", camera);
  AddNode(mScene->GetRootNode(), "Lamp", ZnxLight::Create(mScene, "LampAttr"));
  AddNode(mScene->GetRootNode(), "Origin", ZnxNull::Create(mScene, "NullAttr"));
  ZnxMesh* mesh = ZnxMesh::Create(mScene, "CubeMesh");
  // Three control points and one triangle give the mesh vertices to write when the option is on.
  mesh->InitControlPoints(3);
  mesh->BeginPolygon();
  for (int32_t i = 0; i < 3; ++i) mesh->AddPolygon(i);
  mCube->SetNodeAttribute(mesh);
  // Joins a field's values with spaces. It gives "<absent>" when the section or the field is
  // missing, so absence can be told apart from an empty value.
  const auto values = [](const WrittenField* attribute, const char* name) {
    const WrittenField* field = attribute ? attribute->Get(name) : nullptr;
    std::string out;
    for (size_t i = 0; field && i < field->mValues.size(); ++i) out += (i ? " " : "") + field->mValues[i];
    return field ? out : std::string("<absent>");
  };
  for (bool model : {true, false}) {
    SCOPED_TRACE(model);
    SetOption("Model", model);
    // Writer 0 is used here, with the option set before each export.
    ASSERT_TRUE(Export(std::string("kinds") + (model ? "1" : "0") + ".znx", 0, "ZNX201600")) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    // Cameras, lights and nulls keep their fields whatever the option says.
    const WrittenField* cam = Section(file, "NodeAttribute", "CamAttr");
    EXPECT_EQ(values(cam, "TypeFlags"), "Camera");
    EXPECT_EQ(values(cam, "GeometryVersion"), "124");
    EXPECT_EQ(values(cam, "Position"), "1.000000 2.000000 3.000000");
    EXPECT_EQ(values(cam, "ShowAudio"), "1");
    EXPECT_EQ(values(cam, "CameraOrthoZoom"), "2.500000");
    const WrittenField* lamp = Section(file, "NodeAttribute", "LampAttr");
    EXPECT_EQ(values(lamp, "TypeFlags"), "Light");
    EXPECT_EQ(values(lamp, "GeometryVersion"), "124");
    EXPECT_EQ(values(Section(file, "NodeAttribute", "NullAttr"), "TypeFlags"), "Null");
    const WrittenField* geometry = Section(file, "Geometry", "CubeMesh");
    // With the option on, the mesh writes vertices and no type flags. With it off, it writes only
    // a "Null" type flag.
    EXPECT_EQ(values(geometry, "TypeFlags"), model ? "<absent>" : "Null");
    EXPECT_EQ(geometry && geometry->Get("Vertices") != nullptr, model);
  }
}

}  // namespace
