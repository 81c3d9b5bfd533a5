#include "sdk/object/znx_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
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
