/*
 * Builds small scenes and documents, exports them with each writer, reads the written file back as
 * a field tree and checks the selection sections. Selection nodes name their selected model, and
 * only non-empty index lists appear. Set members list selection nodes first. Plain collections
 * appear only for a document, never for a scene. 6.x poses carry one PoseNode per entry, with
 * Local only on rest poses. Each export must also leave the scene's dump unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

class NativeSelectionSections : public NativeWriterScene {
 protected:
  // Every block of the given type under "Objects", or an empty list when the file has no "Objects"
  // block.
  static std::vector<const WrittenField*> Sections(const WrittenField& file, const char* type) {
    const WrittenField* objects = file.Get("Objects");
    return objects ? objects->All(type) : std::vector<const WrittenField*>{};
  }
  // Flattens the values of every field with the name, in written order. An absent field gives an
  // empty vector, so comparing with {} checks that the field is missing. The block must not be
  // null.
  static std::vector<std::string> Fields(const WrittenField* block, const char* name) {
    std::vector<std::string> values;
    for (const WrittenField* field : block->All(name))
      for (const std::string& value : field->mValues) values.push_back(value);
    return values;
  }
};

// The set's sources are connected as cube, picked node, then material. The expected member order
// puts the picked node first, and the material is named with "Model::" like the cube.
TEST_F(NativeSelectionSections, SetsListSelectionNodesFirstAndCollectionsOnlyOfTheirOwnClass) {
  ZnxSelectionNode* picked = ZnxSelectionNode::Create(mScene, "Picked");
  picked->SetSelectionObject(mCube);
  picked->mIsTheNodeInSet = true;
  ZnxSelectionSet* set = ZnxSelectionSet::Create(mScene, "Set");
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mScene, "Paint");
  set->GetRootProperty().ConnectSource(mCube);
  set->GetRootProperty().ConnectSource(picked);
  set->GetRootProperty().ConnectSource(material);
  ZnxCollection::Create(mScene, "Bag");

  const std::string before = DumpScene(mScene);
  for (int32_t writer : {0, 3}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("selection" + std::to_string(writer) + ".znx", writer, "")) << ExportStatus();
    // Each export must leave the scene's dump exactly as it was before the first export.
    EXPECT_EQ(DumpScene(mScene), before);
    const WrittenField file = ReadWrittenFile(mPath);
    const std::vector<const WrittenField*> nodes = Sections(file, "SelectionNode");
    ASSERT_EQ(nodes.size(), 1u);
    // The node field names the selected cube, not the selection node's own name "Picked".
    EXPECT_EQ(Fields(nodes[0], "Node"), std::vector<std::string>({"Model::Cube"}));
    EXPECT_EQ(Fields(nodes[0], "IsTheNodeInSet"), std::vector<std::string>({"1"}));
    EXPECT_EQ(nodes[0]->Get("VertexIndexArray"), nullptr);  // empty lists are left out

    // Only the set: a scene writes no plain collections, and never itself, though it is a
    // collection too.
    const std::vector<const WrittenField*> collections = Sections(file, "Collection");
    ASSERT_EQ(collections.size(), 1u);
    const WrittenField* written = collections[0];
    // The single Collection section is the selection set, and NbMembers counts all three connected
    // sources.
    EXPECT_EQ(Fields(written, "NbMembers"), std::vector<std::string>({"3"}));
    EXPECT_EQ(Fields(written, "Member"),
              std::vector<std::string>({"SelectionNode::Picked", "Model::Cube", "Model::Paint"}));
  }
}

// The document holds a plain collection and a selection set. Only the plain one is expected among
// the Collection sections.
TEST_F(NativeSelectionSections, ADocumentWritesItsPlainCollections) {
  ZnxDocument* library = ZnxDocument::Create(mManager, "Library");
  ZnxCollection* bag = ZnxCollection::Create(mManager, "Bag");
  library->AddMember(bag);
  library->AddMember(ZnxSelectionSet::Create(mManager, "NotPlain"));
  for (int32_t writer : {0, 3}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("library" + std::to_string(writer) + ".znx", writer, "", library)) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    const std::vector<const WrittenField*> collections = Sections(file, "Collection");
    ASSERT_EQ(collections.size(), 1u);
    // The first two header values are joined, so the test passes whichever of them carries "Bag".
    const std::string name = collections[0]->Value(0) + collections[0]->Value(1);
    EXPECT_NE(name.find("Bag"), std::string::npos);
  }
}

// One bind pose and one rest pose with a local matrix, on the same cube, exported only with writer
// 3.
TEST_F(NativeSelectionSections, SixLayoutPosesNameTheirNodes) {
  ZnxPose* bind = ZnxPose::Create(mScene, "Bind");
  bind->SetIsBindPose(true);
  bind->Add(mCube, ZnxMatrix());
  mScene->AddPose(bind);
  ZnxPose* rest = ZnxPose::Create(mScene, "Rest");
  rest->SetIsBindPose(false);
  rest->Add(mCube, ZnxMatrix(), true);
  mScene->AddPose(rest);
  ASSERT_TRUE(Export("poses.znx", 3, "")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const std::vector<const WrittenField*> poses = Sections(file, "Pose");
  ASSERT_EQ(poses.size(), 2u);
  for (const WrittenField* pose : poses) {
    // Which section is the bind pose is read from its Type field, so the test does not depend on
    // the order of the sections.
    const bool isBind = Fields(pose, "Type") == std::vector<std::string>({"BindPose"});
    SCOPED_TRACE(isBind);
    EXPECT_EQ(Fields(pose, "NbPoseNodes"), std::vector<std::string>({"1"}));
    const WrittenField* entry = pose->Get("PoseNode");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Fields(entry, "Node"), std::vector<std::string>({"Model::Cube"}));
    // The 4x4 matrix is written as sixteen single values in one field.
    EXPECT_EQ(Fields(entry, "Matrix").size(), 16u);
    // A bind pose writes no Local field, which gives the empty vector, while the rest pose writes
    // 1.
    EXPECT_EQ(Fields(entry, "Local"), isBind ? std::vector<std::string>{} : std::vector<std::string>({"1"}));
  }
}

}  // namespace
