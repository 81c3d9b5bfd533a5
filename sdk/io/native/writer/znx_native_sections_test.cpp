/*
 * Exports the shared scene through both native layouts and reads the files back to check whole
 * sections: the order and counts of Definitions, Connections entries, References, SceneInfo and
 * sub-documents. The fixture adds a mesh attribute, a Lambert material and a display layer to the
 * scene. The helpers turn read-back fields into strings or ids for comparison. In these checks
 * writer 4 gives the 6.x layout, with name-based "Connect" entries, and writers 1 and 0 give the
 * 7.x layout, with id-based "C" entries.
 */
#include "sdk/io/native/writer/znx_native_write_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/writer/znx_object_type_table.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

class NativeSections : public NativeWriterScene {
 protected:
  void SetUp() override {
    NativeWriterScene::SetUp();
    mMesh = ZnxMesh::Create(mScene, "CubeMesh");
    mCube->SetNodeAttribute(mMesh);
    mMaterial = ZnxSurfaceLambert::Create(mScene, "Paint");
    mCube->AddMaterial(mMaterial);
    mLayer = ZnxDisplayLayer::Create(mScene, "Layer");
  }
  // Exports with the given writer and optional version text, then reads back the file at mPath.
  WrittenField Written(const std::string& name, int32_t writer, const char* version = "") {
    EXPECT_TRUE(Export(name, writer, version)) << ExportStatus();
    return ReadWrittenFile(mPath);
  }
  // The first value of each ObjectType in Definitions, in file order; empty when the section is
  // absent.
  static std::vector<std::string> TypeNames(const WrittenField& file) {
    std::vector<std::string> names;
    if (const WrittenField* definitions = file.Get("Definitions"))
      for (const WrittenField* type : definitions->All("ObjectType")) names.push_back(type->Value(0));
    return names;
  }
  // Every connection entry as one text: the values joined by blanks.
  static std::vector<std::string> Entries(const WrittenField& file, const char* field) {
    std::vector<std::string> entries;
    if (const WrittenField* connections = file.Get("Connections")) {
      for (const WrittenField* entry : connections->All(field)) {
        std::string text;
        for (const std::string& value : entry->mValues) text += (text.empty() ? "" : " ") + value;
        entries.push_back(text);
      }
    }
    return entries;
  }
  static bool Has(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
  }
  // Writes through the 7.x writer itself, whose core keeps the ids of its last write.
  WrittenField WrittenSeven(const std::string& name, int32_t writerId) {
    mPath = mFolder.Sub(name);
    mExporter->SetIOSettings(mSettings);
    ZnxFormatWriter* writer = mManager->GetIOPluginRegistry()->CreateWriterForId(mManager, mExporter, writerId);
    auto* seven = dynamic_cast<ZnxNativeWriterB*>(writer);
    EXPECT_NE(seven, nullptr);
    if (!seven) return WrittenField();
    EXPECT_TRUE(writer->FileCreate(mPath.c_str()));
    EXPECT_TRUE(writer->Write(mScene)) << ExportStatus();
    EXPECT_TRUE(writer->FileClose());
    // The ids are read before ZnxDelete, refilled each call, in the order cube, mesh, scene, root.
    mIds.clear();
    for (ZnxObject* object : std::vector<ZnxObject*>{mCube, mMesh,
                                                     mScene, mScene->GetRootNode()})
      mIds.push_back(std::to_string(seven->GetCore().GetObjectId(object)));
    ZnxDelete(writer);
    return ReadWrittenFile(mPath);
  }
  std::vector<std::string> mIds;  // cube, mesh, scene, root

  std::string Id(const WrittenField& file, const std::string& prefixedName) {
    // The id of an object header in the 7.x "Objects" section, or of a document.
    for (const char* section : {"Objects", "Documents"}) {
      const WrittenField* objects = file.Get(section);
      if (!objects) continue;
      for (const WrittenField& field : objects->mChildren)
        if (field.Value(1) == prefixedName) return field.Value(0);
    }
    return "<none>";
  }

  ZnxMesh* mMesh = nullptr;
  ZnxSurfaceMaterial* mMaterial = nullptr;
  ZnxDisplayLayer* mLayer = nullptr;
};

// Checks the 6.x Definitions section: version 100, Model then Material first, and a total Count
// equal to the sum of the per-type counts.
TEST_F(NativeSections, SixDefinitionsOrderCountAndNoTemplates) {
  const WrittenField file = Written("six.znx", 4);
  const WrittenField* definitions = file.Get("Definitions");
  ASSERT_NE(definitions, nullptr);
  EXPECT_EQ(definitions->Get("Version")->Value(0), "100");
  const std::vector<std::string> names = TypeNames(file);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Model");
  EXPECT_EQ(names[1], "Material");
  // The mesh is written inside its model: it is no type of its own.
  EXPECT_EQ(std::find(names.begin(), names.end(), "Geometry"), names.end());
  int32_t sum = 0;
  for (const WrittenField* type : definitions->All("ObjectType")) {
    sum += std::stoi(type->Get("Count")->Value(0));
    // The plain 6.x layout writes no templates for any type.
    EXPECT_EQ(type->Get("PropertyTemplate"), nullptr) << type->Value(0);
  }
  EXPECT_EQ(definitions->Get("Count")->Value(0), std::to_string(sum));
}

// With "ZNX200900v7" the Model type carries two templates, node then mesh; each mesh entry has 'N'
// in its fourth column, the flags column once the sub-type is present.
TEST_F(NativeSections, SixCompatibleVariantCarriesNodeAndAttributeTemplates) {
  const WrittenField file = Written("compat.znx", 4, "ZNX200900v7");
  const WrittenField* model = file.Get("Definitions")->Get("ObjectType", 0);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->Value(0), "Model");
  const std::vector<const WrittenField*> templates = model->All("PropertyTemplate");
  ASSERT_EQ(templates.size(), 2u);
  EXPECT_EQ(templates[0]->Value(0), "ZnxNode");
  EXPECT_EQ(templates[1]->Value(0), "ZnxMesh");
  const std::vector<const WrittenField*> entries = templates[1]->Get("Properties70")->All("Property");
  ASSERT_FALSE(entries.empty());
  for (const WrittenField* entry : entries) EXPECT_NE(entry->Value(3).find('N'), std::string::npos) << entry->Value(0);
}

TEST_F(NativeSections, SevenDefinitionsFollowTheOrderMetAndSkipSomeTemplates) {
  const WrittenField file = Written("seven.znx", 1);
  const WrittenField* definitions = file.Get("Definitions");
  ASSERT_NE(definitions, nullptr);
  // The expected order comes from adding the savable members, without the root node, in member
  // order.
  ZnxObjectTypeTable expected;
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    ZnxObject* member = mScene->GetMember(i);
    if (member != mScene->GetRootNode() && member->GetObjectFlag(ZnxObject::eSavable)) expected.AddObject(member);
  }
  std::vector<std::string> names;
  for (int32_t i = 0; i < expected.GetCount(); ++i) names.push_back(expected.GetAt(i)->mTypeName.CStr());
  EXPECT_EQ(TypeNames(file), names);
  EXPECT_EQ(definitions->Get("Count")->Value(0), std::to_string(expected.GetTotal()));
  for (const WrittenField* type : definitions->All("ObjectType")) {
    // Only GlobalSettings and SceneInfo go without a template; every other type has one.
    const bool none = type->Value(0) == "GlobalSettings" || type->Value(0) == "SceneInfo";
    EXPECT_EQ(type->Get("PropertyTemplate") == nullptr, none) << type->Value(0);
  }
}

// In 6.x the cube connects to the root by the name "Model::Scene"; in 7.x it connects to id 0, the
// id the document gives its RootNode.
TEST_F(NativeSections, ConnectionsNameTheRootSceneOrZeroAndKeepItsName) {
  const std::string rootName = mScene->GetRootNode()->GetName();
  WrittenField file = Written("c6.znx", 4);
  std::vector<std::string> six = Entries(file, "Connect");
  EXPECT_TRUE(Has(six, "OO Model::Cube Model::Scene"));
  EXPECT_TRUE(Has(six, "OO " + std::string(mMaterial->GetNameWithNameSpacePrefix().CStr()) + " Model::Cube"));
  // The mesh lives inside its model in the 6.x layout.
  for (const std::string& entry : six) EXPECT_EQ(entry.find("CubeMesh"), std::string::npos) << entry;
  // Writing must leave the root node's name as it was.
  EXPECT_EQ(rootName, mScene->GetRootNode()->GetName());

  file = WrittenSeven("c7.znx", 0);
  const std::vector<std::string> seven = Entries(file, "C");
  const std::string cube = mIds[0], mesh = mIds[1];
  EXPECT_NE(cube, "0");
  EXPECT_NE(mesh, "0");
  EXPECT_EQ(file.Get("Documents")->Get("Document")->Value(0), mIds[2]);
  EXPECT_TRUE(Has(seven, "OO " + cube + " 0"));
  EXPECT_TRUE(Has(seven, "OO " + mesh + " " + cube));
  EXPECT_EQ(file.Get("Documents")->Get("Document")->Get("RootNode")->Value(0), "0");

  // Ids are numbered per export: the same scene gives the same entries.
  const WrittenField again = WrittenSeven("c7again.znx", 0);
  EXPECT_EQ(Entries(again, "C"), seven);
  // With Model off the mesh-to-cube entry is gone, while the cube still connects to the root.
  SetOption("Model", false);
  const std::vector<std::string> noModel = Entries(WrittenSeven("c7nomodel.znx", 0), "C");
  EXPECT_FALSE(Has(noModel, "OO " + mIds[1] + " " + mIds[0]));
  EXPECT_TRUE(Has(noModel, "OO " + mIds[0] + " 0"));
}

TEST_F(NativeSections, ModelOptionDecidesAttributeEntries) {
  // A curve attribute gets its own 6.x section, so its entry to the holder node can be checked
  // against the option.
  ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mScene, "Curve");
  ZnxNode* holder = ZnxNode::Create(mScene, "Holder");
  mScene->GetRootNode()->AddChild(holder);
  holder->SetNodeAttribute(curve);
  const std::string curveName = curve->GetNameWithNameSpacePrefix().CStr();
  for (bool model : {true, false}) {
    SCOPED_TRACE(model);
    SetOption("Model", model);
    // A curve has its own section in the 6.x layout; its entry to the node follows the option.
    const std::vector<std::string> six = Entries(Written(std::string("m6") + (model ? "1" : "0") + ".znx", 4), "Connect");
    EXPECT_EQ(Has(six, "OO " + curveName + " Model::Holder"), model);
  }
}

// A property whose source is the scene gives "EP" entries: by cube id and property name in 7.x, by
// scene name, model name and property name in 6.x.
TEST_F(NativeSections, DocumentSourceGivesEpEntries) {
  ZnxProperty weight = ZnxProperty::Create(mCube, ZnxNumberDT, "Weight");
  weight.ConnectSource(mScene);
  WrittenField file = WrittenSeven("ep7.znx", 1);
  EXPECT_TRUE(Has(Entries(file, "C"), "EP " + mIds[0] + " Weight"));
  file = Written("ep6.znx", 4);
  EXPECT_TRUE(Has(Entries(file, "Connect"), "EP " + std::string(mScene->GetNameWithNameSpacePrefix().CStr()) +
                                                " Model::Cube Weight"));
}

// A layer that is written while savable loses its header, its connection to Weight and its type
// entry once the flag is cleared.
TEST_F(NativeSections, ObjectsWithoutTheSavableFlagAreNowhere) {
  WrittenField file = Written("saved.znx", 1);
  const std::string layerName = mLayer->GetNameWithNameSpacePrefix().CStr();
  EXPECT_NE(Id(file, layerName), "<none>");  // a generic object
  mLayer->SetObjectFlag(ZnxObject::eSavable, false);
  ZnxProperty weight = ZnxProperty::Create(mCube, ZnxNumberDT, "Weight");
  weight.ConnectSource(mLayer);
  file = Written("unsaved.znx", 1);
  EXPECT_EQ(Id(file, layerName), "<none>");
  for (const std::string& entry : Entries(file, "C")) EXPECT_EQ(entry.find("Weight"), std::string::npos) << entry;
  const std::vector<std::string> names = TypeNames(file);
  EXPECT_EQ(std::find(names.begin(), names.end(), ZnxRuntimeTypeName(mLayer)), names.end());
}

TEST_F(NativeSections, ReferencesShareOneEntryPerReferencedObject) {
  // The library's document info gives the external path that the reference is checked against.
  ZnxLibrary* library = ZnxLibrary::Create(mManager, "Shelf");
  library->SetDocumentInfo(ZnxDocumentInfo::Create(mManager, "ShelfInfo"));
  library->GetDocumentInfo()->SrcDocumentUrl.Set<ZnxString>(ZnxString(mFolder.Sub("lib/shelf.znx").c_str()));
  ZnxDisplayLayer* shared = ZnxDisplayLayer::Create(static_cast<ZnxObject*>(library), "Shared");
  // Two clones of one library object are added to the scene to show that they share one reference.
  ZnxObject* first = shared->Clone(1);
  ZnxObject* second = shared->Clone(1);
  first->SetName("First");
  second->SetName("Second");
  mScene->AddMember(first);
  mScene->AddMember(second);
  // Collapsed externals would make the reference internal.
  mAfterInitialize = [this] { SetOption("COLLAPSE EXTERNALS", false); };
  for (int32_t writer : {1, 4}) {
    SCOPED_TRACE(writer);
    const WrittenField file = Written("ref" + std::to_string(writer) + ".znx", writer);
    const WrittenField* references = file.Get("References");
    ASSERT_NE(references, nullptr);
    // Both writers give exactly one "Reference_1" entry, a path relative to the file, and two
    // headers marked "ReferenceTo" that name it.
    ASSERT_EQ(references->All("Reference").size(), 1u);
    const WrittenField* reference = references->Get("Reference");
    EXPECT_EQ(reference->mValues, (std::vector<std::string>{"Reference_1", "External"}));
    EXPECT_EQ(reference->Get("Object")->mValues.back(), shared->GetNameWithNameSpacePrefix().CStr());
    ASSERT_NE(references->Get("FilePathUrl"), nullptr);
    EXPECT_EQ(references->Get("FilePathUrl")->Value(0), "lib/shelf.znx");
    EXPECT_EQ(references->Get("FilePathUrl")->Get("ObjectType")->Value(0), "Library");
    int32_t headers = 0;
    for (const WrittenField& object : file.Get("Objects")->mChildren) {
      const std::vector<std::string>& v = object.mValues;
      if (std::find(v.begin(), v.end(), "ReferenceTo") == v.end()) continue;
      ++headers;
      EXPECT_EQ(v.back(), "Reference_1");
    }
    EXPECT_EQ(headers, 2);
  }
}

// With nothing referenced the References section is still written but has no children.
TEST_F(NativeSections, EmptyReferencesAndSceneInfoWithThumbnail) {
  ZnxDocumentInfo* info = mScene->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  info->mTitle = "Title text";
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "Thumb");
  thumbnail->SetDataFormat(ZnxThumbnail::eRGB_24);
  thumbnail->SetSize(ZnxThumbnail::e64x64);
  std::vector<uint8_t> pixels(64 * 64 * 3, 7);
  ASSERT_TRUE(thumbnail->SetThumbnailImage(pixels.data()));
  info->SetSceneThumbnail(thumbnail);
  for (int32_t writer : {1, 4}) {
    SCOPED_TRACE(writer);
    const WrittenField file = Written("info" + std::to_string(writer) + ".znx", writer);
    ASSERT_NE(file.Get("References"), nullptr);
    EXPECT_TRUE(file.Get("References")->mChildren.empty());
    // Writer 1 puts SceneInfo in the header extension, writer 4 in the Objects section.
    const WrittenField* sceneInfo =
        writer == 1 ? file.Get("ZNXHeaderExtension")->Get("SceneInfo") : file.Get("Objects")->Get("SceneInfo");
    ASSERT_NE(sceneInfo, nullptr);
    EXPECT_EQ(sceneInfo->mValues, (std::vector<std::string>{"SceneInfo::GlobalInfo", "UserData"}));
    EXPECT_EQ(sceneInfo->Get("MetaData")->Get("Title")->Value(0), "Title text");
    const WrittenField* image = sceneInfo->Get("Thumbnail")->Get("ImageData");
    ASSERT_NE(image, nullptr);
    // Writer 1 stores the pixels as one byte array, writer 4 as one value per byte, 64 * 64 * 3 =
    // 12288 values.
    if (writer == 1) {
      EXPECT_EQ(image->mValues.size(), 1u);  // one byte array
    } else {
      EXPECT_EQ(image->mValues.size(), 64u * 64u * 3u);
      EXPECT_EQ(image->Value(0), "7");
    }
  }
  // A thumbnail with size eNotSet leaves no Thumbnail field in SceneInfo.
  thumbnail->SetSize(ZnxThumbnail::eNotSet);
  const WrittenField file = Written("nothumb.znx", 1);
  EXPECT_EQ(file.Get("ZNXHeaderExtension")->Get("SceneInfo")->Get("Thumbnail"), nullptr);
}

TEST_F(NativeSections, SubDocumentObjectsNameTheirDocument) {
  ZnxDocument* sub = ZnxDocument::Create(mManager, "Sub");
  mScene->AddMember(sub);
  ZnxDisplayLayer* inner = ZnxDisplayLayer::Create(static_cast<ZnxObject*>(sub), "Inner");
  ASSERT_EQ(inner->GetDocument(), sub);
  const WrittenField file = Written("sub.znx", 1);
  // The sub-document is the second of two documents; its id is taken from that entry.
  ASSERT_EQ(file.Get("Documents")->Get("Count")->Value(0), "2");
  const std::string subId = file.Get("Documents")->Get("Document", 1)->Value(0);
  const WrittenField* header = nullptr;
  for (const WrittenField& object : file.Get("Objects")->mChildren)
    if (object.Value(1) == inner->GetNameWithNameSpacePrefix().CStr()) header = &object;
  ASSERT_NE(header, nullptr);
  // An object of a sub-document names it in its header by "Doc" and the document's id, and the
  // sub-document connects to the scene by id.
  EXPECT_EQ(header->Value(3), "Doc");
  EXPECT_EQ(header->Value(4), subId);
  EXPECT_TRUE(Has(Entries(file, "C"), "OO " + subId + " " + Id(file, mScene->GetName())));
}

}  // namespace
