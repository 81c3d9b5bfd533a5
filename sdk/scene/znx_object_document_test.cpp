#include "sdk/object/znx_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class CountingHandler : public ZnxContentHandler {
 public:
  bool UnloadContent(ZnxObject*) override {
    ++mUnloads;
    return true;
  }
  bool LoadContent(ZnxObject*) override {
    ++mLoads;
    return true;
  }
  int mUnloads = 0;
  int mLoads = 0;
};

class DocumentObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(DocumentObjectTest, ContentLoadsThroughTheDocumentHandler) {
  ZnxDocument* document = ZnxDocument::Create(mManager, "doc");
  CountingHandler handler;
  document->SetContentHandler(&handler);
  ZnxObject* loose = ZnxObject::Create(mManager, "loose");
  EXPECT_EQ(loose->LoadContent(), 0);
  ZnxObject* o = ZnxObject::Create(document, "o");
  EXPECT_EQ(o->GetContentHandler(), &handler);
  EXPECT_EQ(o->LoadContent(), 2);
  EXPECT_EQ(o->GetContentLoadCount(), 2);
  EXPECT_EQ(o->ReleaseContent(), 0);
  EXPECT_EQ(o->GetContentLoadCount(), 1);
  EXPECT_EQ(handler.mUnloads, 0);
  EXPECT_EQ(o->ReleaseContent(), 1);
  EXPECT_EQ(handler.mUnloads, 1);
  EXPECT_FALSE(o->IsContentLoaded());
  EXPECT_EQ(o->ReleaseContent(), 2);
  EXPECT_EQ(o->LoadContent(), 1);
  EXPECT_EQ(handler.mLoads, 1);
}

TEST_F(DocumentObjectTest, ObjectsJoinTheDocumentOfWhatTheyAreConnectedTo) {
  ZnxDocument* document = ZnxDocument::Create(mManager, "doc");
  ZnxObject* parent = ZnxObject::Create(mManager, "parent");
  // A chain of sources below the parent, long enough to show the walk is not recursive.
  ZnxObject* below = parent;
  for (int i = 0; i < 2000; ++i) {
    ZnxObject* next = ZnxObject::Create(mManager, "link");
    below->GetRootProperty().ConnectSource(next);
    below = next;
  }
  EXPECT_EQ(below->GetDocument(), nullptr);
  document->GetRootProperty().ConnectSource(parent);
  EXPECT_EQ(parent->GetDocument(), document);
  EXPECT_EQ(below->GetDocument(), document);

  // An object connected under an object that is in a document joins it too.
  ZnxObject* late = ZnxObject::Create(parent, "late");
  EXPECT_EQ(late->GetDocument(), document);

  late->JoinDocument(nullptr);
  EXPECT_EQ(late->GetDocument(), nullptr);
}

// Joining brings the sources of every property along, nested ones too: first the root's, then
// each property's in the order the properties were made, whatever order they were connected in.
TEST_F(DocumentObjectTest, SourcesOfEveryPropertyJoinInPropertyOrder) {
  ZnxDocument* document = ZnxDocument::Create(mManager, "doc");
  ZnxObject* owner = ZnxObject::Create(mManager, "owner");
  ZnxProperty first = ZnxProperty::Create(owner, ZnxObjectDT, "first", "", true);
  ZnxProperty group = ZnxProperty::Create(owner, ZnxCompoundDT, "group", "", true);
  ZnxProperty nested = ZnxProperty::CreateUnder(group, ZnxObjectDT, "nested", "", true);
  ZnxProperty emptied = ZnxProperty::Create(owner, ZnxObjectDT, "emptied", "", true);
  ZnxProperty last = ZnxProperty::Create(owner, ZnxObjectDT, "last", "", true);
  ZnxObject* onLast = ZnxObject::Create(mManager, "onLast");
  ZnxObject* onNested = ZnxObject::Create(mManager, "onNested");
  ZnxObject* onFirst = ZnxObject::Create(mManager, "onFirst");
  ZnxObject* onRoot = ZnxObject::Create(mManager, "onRoot");
  ZnxObject* gone = ZnxObject::Create(mManager, "gone");
  last.ConnectSource(onLast);
  emptied.ConnectSource(gone);
  emptied.DisconnectSource(gone);
  nested.ConnectSource(onNested);
  first.ConnectSource(onFirst);
  owner->GetRootProperty().ConnectSource(onRoot);

  document->GetRootProperty().ConnectSource(owner);
  const std::vector<ZnxObject*> expected = {owner, onRoot, onFirst, onNested, onLast};
  std::vector<ZnxObject*> members;
  for (int32_t i = 0; i < document->GetRootProperty().CountSources(); ++i) {
    members.push_back(document->GetRootProperty().GetSource(i));
  }
  EXPECT_EQ(members, expected);
  EXPECT_EQ(gone->GetDocument(), nullptr);

  // A second document does not take what the first holds; a source connected later to a
  // property of a member joins the member's document.
  ZnxDocument* second = ZnxDocument::Create(mManager, "second");
  second->GetRootProperty().ConnectSource(owner);
  EXPECT_EQ(owner->GetDocument(), document);
  ZnxObject* late = ZnxObject::Create(mManager, "late");
  nested.ConnectSource(late);
  EXPECT_EQ(late->GetDocument(), document);
}

// A node's properties are its class's until written; connecting one gives the node a record of
// its own, and what is connected there comes along into the scene, and stays in it.
TEST_F(DocumentObjectTest, NodesBringTheirTargetsIntoTheirScene) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxScene* other = ZnxScene::Create(mManager, "other");
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  ZnxNode* target = ZnxNode::Create(mManager, "target");
  ZnxNode* up = ZnxNode::Create(mManager, "up");
  node->UpVectorProperty.ConnectSource(up);
  node->LookAtProperty.ConnectSource(target);
  ZnxNode* plain = ZnxNode::Create(mManager, "plain");
  scene->GetRootNode()->AddChild(plain);
  scene->GetRootNode()->AddChild(node);
  for (ZnxNode* each : {plain, node, target, up}) EXPECT_EQ(each->GetScene(), scene);
  EXPECT_EQ(plain->GetRootProperty().CountSources(), 0);

  other->GetRootNode()->AddChild(node);
  EXPECT_EQ(node->GetParent(), other->GetRootNode());
  for (ZnxNode* each : {node, target, up}) EXPECT_EQ(each->GetScene(), scene);
}

TEST_F(DocumentObjectTest, OutermostDocumentStopsOnACycle) {
  ZnxDocument* inner = ZnxDocument::Create(mManager, "inner");
  ZnxDocument* outer = ZnxDocument::Create(mManager, "outer");
  outer->GetRootProperty().ConnectSource(inner);
  ZnxObject* o = ZnxObject::Create(inner, "o");
  EXPECT_EQ(o->GetOutermostDocument(), outer);
  EXPECT_EQ(outer->GetOutermostDocument(), outer);
  EXPECT_EQ(ZnxObject::Create(mManager, "loose")->GetOutermostDocument(), nullptr);
  // Documents that contain each other, as a damaged file could make them.
  inner->GetRootProperty().ConnectSource(outer);
  ZnxDocument* answer = o->GetOutermostDocument();
  EXPECT_TRUE(answer == inner || answer == outer);
}

TEST_F(DocumentObjectTest, DestroyingASceneDestroysWhatItHolds) {
  const int32_t documentsBefore = mManager->GetDocumentCount();  // the manager's libraries
  const int32_t objectsBefore = mManager->GetObjectCount();
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxObject* member = ZnxObject::Create(scene, "member");
  ZnxObject* keeper = ZnxObject::Create(mManager, "keeper");
  keeper->GetRootProperty().ConnectSource(member);
  EXPECT_EQ(member->GetScene(), scene);
  scene->Destroy();
  // Only the keeper is left of what the scene brought and held.
  EXPECT_EQ(mManager->GetObjectCount(), objectsBefore + 1);
  EXPECT_EQ(keeper->GetRootProperty().CountSources(), 0);
  EXPECT_EQ(mManager->GetDocumentCount(), documentsBefore);
}

TEST_F(DocumentObjectTest, ManagerKeepsDocumentsInAddressOrderThroughBatches) {
  std::vector<ZnxDocument*> documents;
  const int32_t libraries = mManager->GetDocumentCount();
  for (int i = 0; i < 6; ++i) documents.push_back(ZnxDocument::Create(mManager, "d"));
  mManager->BeginBatchUnregister();
  documents[1]->Destroy();
  documents[4]->Destroy();
  EXPECT_EQ(mManager->GetDocumentCount(), libraries + 6);
  mManager->EndBatchUnregister();
  ASSERT_EQ(mManager->GetDocumentCount(), libraries + 4);
  for (int32_t i = 1; i < libraries + 4; ++i) {
    EXPECT_LT(reinterpret_cast<uintptr_t>(mManager->GetDocument(i - 1)),
              reinterpret_cast<uintptr_t>(mManager->GetDocument(i)));
  }
  EXPECT_EQ(mManager->GetDocument(libraries + 4), nullptr);
  EXPECT_EQ(mManager->GetDocument(-1), nullptr);
}

}  // namespace
