/*
 * Tests ZnxDocument with a fresh manager and a document "Doc" in each test. The areas covered are
 * anim stacks and take records, content unloading through a handler, nesting and path names,
 * membership and root members, and references through instances. StackTest adds bake sample
 * counting and the cases where BakeLayers refuses to run.
 */
#include "sdk/scene/znx_document.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mDocument = ZnxDocument::Create(mManager, "Doc");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxAnimStack* Stack(ZnxDocument* document, const char* name) {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
    // Searches the sources of the document's root property with a filter for stacks, matching by
    // name.
    return static_cast<ZnxAnimStack*>(
        document->GetRootProperty().FindSourceByNameMatching(filter.Get(), name, 0));
  }

  ZnxManager* mManager = nullptr;
  ZnxDocument* mDocument = nullptr;
};

class CountingHandler : public ZnxContentHandler {
 public:
  // Answers every request with mAnswer, so a test can make each member succeed or fail.
  bool UnloadContent(ZnxObject*) override { return mAnswer; }
  bool LoadContent(ZnxObject*) override { return mAnswer; }
  bool mAnswer = true;
};

TEST_F(DocumentTest, CreateAnimStackMakesTheBaseLayer) {
  ZnxStatus status;
  EXPECT_TRUE(mDocument->CreateAnimStack("Walk", &status));
  // The stack and its base layer are both members.
  ASSERT_EQ(mDocument->GetMemberCount(), 2);
  ZnxAnimStack* stack = Stack(mDocument, "Walk");
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->GetLayerCount(), 1);
  EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Layer0");
  EXPECT_TRUE(mDocument->IsMember(stack->GetLayer(0)));
  EXPECT_FALSE(mDocument->CreateAnimStack("Walk", &status));
  EXPECT_EQ(status.GetCode(), 1);
  EXPECT_STREQ(status.GetErrorString(), "An AnimStack with this name already exists: Walk");
  ZnxArray<ZnxString*> names;
  // The stale entry does not survive the fill: afterwards only "Walk" is left.
  names.Add(ZnxNew<ZnxString>("stale"));
  mDocument->FillAnimStackNameArray(names);
  ASSERT_EQ(names.GetCount(), 1);
  EXPECT_STREQ(names[0]->Buffer(), "Walk");
  names.Clear();
  EXPECT_TRUE(mDocument->DestroyAnimStack("Walk"));
  // Destroying a name that no longer exists returns false.
  EXPECT_FALSE(mDocument->DestroyAnimStack("Walk"));
}

TEST_F(DocumentTest, TakeInfoNeedsItsStack) {
  ZnxTakeInfo take;
  take.mName = "Walk";
  take.mDescription = "a walk";
  take.mLocalTimeSpan.Set(ZnxTime(10), ZnxTime(20));
  take.mReferenceTimeSpan.Set(ZnxTime(5), ZnxTime(30));
  // A take record is refused until a stack of its name exists.
  EXPECT_FALSE(mDocument->SetTakeInfo(take));
  EXPECT_EQ(mDocument->GetTakeInfoCount(), 0);
  ASSERT_TRUE(mDocument->CreateAnimStack("Walk"));
  EXPECT_TRUE(mDocument->SetTakeInfo(take));
  EXPECT_TRUE(mDocument->SetTakeInfo(take));
  // The second set replaced the record, so the count stays 1.
  EXPECT_EQ(mDocument->GetTakeInfoCount(), 1);
  ASSERT_NE(mDocument->GetTakeInfo("Walk"), nullptr);
  // Take names are matched case by case.
  EXPECT_EQ(mDocument->GetTakeInfo("walk"), nullptr);
  ZnxAnimStack* stack = Stack(mDocument, "Walk");
  // Storing the record reset the stack's description and both spans from it.
  EXPECT_STREQ(stack->Description.GetString().Buffer(), "a walk");
  EXPECT_EQ(stack->GetLocalTimeSpan(), take.mLocalTimeSpan);
  EXPECT_EQ(stack->GetReferenceTimeSpan(), take.mReferenceTimeSpan);
  // Resetting the stack with null empties them; the document still holds its record.
  stack->Reset(nullptr);
  EXPECT_TRUE(stack->Description.GetString().IsEmpty());
  EXPECT_EQ(stack->GetLocalTimeSpan(), ZnxTimeSpan());
  EXPECT_EQ(stack->GetReferenceTimeSpan(), ZnxTimeSpan());
  // A copy appends the take records and keeps the active name.
  const ZnxString active("Walk");
  mDocument->ActiveAnimStackName.Set(&active, 18);
  ZnxDocument* copy = ZnxDocument::Create(mManager, "copy");
  copy->Copy(*mDocument);
  EXPECT_EQ(copy->GetTakeInfoCount(), 1);
  EXPECT_STREQ(copy->ActiveAnimStackName.GetString().Buffer(), "Walk");
  // The copy takes the take records and the active stack name, but no members.
  EXPECT_EQ(copy->GetMemberCount(), 0);
}

TEST_F(DocumentTest, ContentLoading) {
  ZnxStatus status(ZnxStatus::IndexOutOfRange);
  EXPECT_EQ(mDocument->LoadContent(&status), 0);
  // On an empty document the status keeps the code it was given.
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mDocument), "node");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(mDocument->UnloadContent(&status), 0);
  // Without a handler nothing unloads, and the status says so.
  EXPECT_EQ(status.GetCode(), 1);
  EXPECT_STREQ(status.GetErrorString(),
               "There is no Off-load peripheral associated to the Document");
  CountingHandler handler;
  mDocument->SetContentHandler(&handler);
  EXPECT_EQ(mDocument->UnloadContent(&status), 1);
  EXPECT_FALSE(status.Error());
  // Members already unloaded are not counted again; loading them counts one.
  EXPECT_EQ(mDocument->UnloadContent(&status), 0);
  EXPECT_EQ(mDocument->LoadContent(&status), 1);
  handler.mAnswer = false;
  EXPECT_EQ(mDocument->UnloadContent(&status), 0);
  EXPECT_STREQ(status.GetErrorString(), "Failed to off-load one or more objects");
  // The handler is a local the document does not own, so it is detached before it goes out of
  // scope.
  mDocument->SetContentHandler(nullptr);
}

TEST_F(DocumentTest, PathsAndNesting) {
  ZnxDocument* outer = ZnxDocument::Create(mManager, "A");
  ZnxDocument* inner = ZnxDocument::Create(mManager, "B");
  EXPECT_TRUE(inner->SetDocument(outer));
  ZnxNode* box = ZnxNode::Create(static_cast<ZnxObject*>(inner), "Box");
  box->SetNameSpace("NS");
  ZnxArray<ZnxObject*> path;
  // Outermost document first, then the object.
  ZnxDocument::GetDocumentPath(box, path, true);
  ASSERT_EQ(path.GetCount(), 3);
  EXPECT_EQ(path[0], outer);
  EXPECT_EQ(path[1], inner);
  EXPECT_EQ(path[2], box);
  // The name space "NS" is left out of the path.
  EXPECT_STREQ(ZnxDocument::GetPathName(box).Buffer(), "A::B::Box");
  ZnxNode* loose = ZnxNode::Create(mManager, "Loose");
  // An object in no document is named alone.
  EXPECT_STREQ(ZnxDocument::GetPathName(loose).Buffer(), "Loose");

  // Nesting never loops, whichever way it is asked for.
  EXPECT_FALSE(outer->SetDocument(inner));
  EXPECT_FALSE(outer->SetDocument(outer));
  EXPECT_FALSE(inner->AddMember(outer));
  EXPECT_FALSE(inner->IsMember(outer));
  EXPECT_TRUE(inner->SetDocument(nullptr));
  // Taking out a document that is not in any fails.
  EXPECT_FALSE(inner->SetDocument(nullptr));
  EXPECT_TRUE(outer->SetDocument(inner));
  // After the reversal the box's outermost document is B, so A drops out of the path.
  EXPECT_STREQ(ZnxDocument::GetPathName(box).Buffer(), "B::Box");
}

TEST_F(DocumentTest, MembersOnceAndRootMembers) {
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  EXPECT_TRUE(mDocument->AddMember(node));
  // The same object cannot be a member twice.
  EXPECT_FALSE(mDocument->AddMember(node));
  EXPECT_EQ(mDocument->GetMemberCount(), 1);
  EXPECT_FALSE(mDocument->IsRootMember(node));
  mDocument->SourceObject.ConnectSource(node);
  // Membership alone is not enough; a root member is also a source of SourceObject.
  EXPECT_TRUE(mDocument->IsRootMember(node));
  EXPECT_EQ(mDocument->GetRootMemberCount(), 1);
  EXPECT_EQ(mDocument->GetRootMember(0), node);
  // A new document already has an information record.
  EXPECT_NE(mDocument->GetDocumentInfo(), nullptr);
  mDocument->Clear();
  EXPECT_EQ(mDocument->GetDocumentInfo(), nullptr);
  EXPECT_EQ(mDocument->GetMemberCount(), 0);
  mDocument->SetDocumentInfo(ZnxDocumentInfo::Create(mManager, "info"));
  EXPECT_NE(mDocument->GetDocumentInfo(), nullptr);
}

TEST_F(DocumentTest, ReferencesBetweenDocuments) {
  ZnxDocument* library = ZnxDocument::Create(mManager, "library");
  ZnxNode* original = ZnxNode::Create(static_cast<ZnxObject*>(library), "original");
  // The clone is an instance whose page source is the original, so adding it to mDocument links
  // the two documents.
  ZnxNode* instance = static_cast<ZnxNode*>(original->Clone(1));
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->GetPageSource(), original);
  mDocument->AddMember(instance);
  ZnxArray<ZnxDocument*> documents;
  EXPECT_EQ(library->GetReferencingDocuments(documents), 1);
  EXPECT_EQ(documents[0], mDocument);
  EXPECT_EQ(mDocument->GetReferencedDocuments(documents), 1);
  EXPECT_EQ(documents[0], library);
  ZnxArray<ZnxObject*> objects;
  EXPECT_EQ(library->GetReferencingObjects(mDocument, objects), 1);
  EXPECT_EQ(objects[0], instance);
  EXPECT_EQ(mDocument->GetReferencedObjects(library, objects), 1);
  EXPECT_EQ(objects[0], original);
  // Nothing refers to mDocument, so the count is 0.
  EXPECT_EQ(mDocument->GetReferencingDocuments(documents), 0);
}

class StackTest : public DocumentTest {};

TEST_F(StackTest, BakeSampleCounts) {
  struct Case {
    int64_t start, stop, period, samples;
  } const cases[] = {
      {0, 10, 5, 3},
      {0, 11, 5, 4},
      {0, 0, 5, 1},
      {10, 0, 5, 1},
      {0, 10, 0, 0},
      {0, 10, -5, 0},
      {ZnxTime::kMinusInfinite, ZnxTime::kInfinite, 1, 0},
      {0, ZnxTime::kInfinite, ZnxTime::kInfinite / 2, 0},
      {0, ZnxTime::kInfinite - 1, ZnxTime::kInfinite / 2, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZnxAnimStack::CountBakeSamples(c.start, c.stop, c.period), c.samples)
        << c.start << " " << c.stop << " " << c.period;
  }
}

TEST_F(StackTest, BakeRefusesAndRestoresTheCurrentStack) {
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ASSERT_TRUE(scene->CreateAnimStack("A"));
  ASSERT_TRUE(scene->CreateAnimStack("B"));
  ZnxAnimStack* a = Stack(scene, "A");
  ZnxAnimStack* b = Stack(scene, "B");
  ZnxAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
  // The first stack created is the current one.
  EXPECT_EQ(scene->GetCurrentAnimationStack(), a);
  // One layer, no evaluator, a stack outside a scene, a bad period: nothing changes.
  EXPECT_FALSE(b->BakeLayers(evaluator, 0, 10, 5));
  ZnxAnimLayer* extra = ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), "Layer1");
  b->AddMember(extra);
  EXPECT_FALSE(b->BakeLayers(nullptr, 0, 10, 5));
  EXPECT_FALSE(b->BakeLayers(evaluator, 0, 10, 0));
  EXPECT_FALSE(b->BakeLayers(evaluator, 0, 10, -1));
  EXPECT_FALSE(b->BakeLayers(evaluator, ZnxTime::kMinusInfinite, ZnxTime::kInfinite, 1));
  ZnxAnimStack* loose = ZnxAnimStack::Create(mManager, "loose");
  loose->AddMember(ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), "l0"));
  loose->AddMember(ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), "l1"));
  // The loose stack has two layers but does not belong to any scene.
  EXPECT_FALSE(loose->BakeLayers(evaluator, 0, 10, 5));
  // Nothing animated in the layers.
  EXPECT_FALSE(b->BakeLayers(evaluator, 0, 10, 5));
  EXPECT_EQ(b->GetLayerCount(), 2);
  EXPECT_EQ(scene->GetCurrentAnimationStack(), a);
}

}  // namespace
