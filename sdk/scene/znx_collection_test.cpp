/*
 * Tests collections against a manager made fresh for each test. A test class derived from the
 * exclusive collection is registered in SetUp, so membership rules can be checked across related
 * classes. The tests cover the empty case, ordered membership, selection, exclusivity across
 * classes, creation inside a document and cleanup when a member is destroyed. Objects made in a
 * test are never destroyed one by one; they are left to the manager's Destroy in TearDown.
 */
#include "sdk/scene/znx_collection.h"

#include <gtest/gtest.h>

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_collection_exclusive.h"
#include "sdk/scene/znx_document.h"

namespace collection_test {

// Stands for the display layer: an exclusive collection of a derived class.
class LayerLike : public ZnxCollectionExclusive {
  ZNX_OBJECT_DECLARE(LayerLike);

 protected:
  LayerLike(ZnxManager* manager, const char* name) : ZnxCollectionExclusive(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(LayerLike)

}  // namespace collection_test

namespace {

using collection_test::LayerLike;

// Each test gets its own manager, so objects and connections never carry from one test to the
// next.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // LayerLike::Create needs this registration, which names the exclusive collection as parent;
    // without it the derived-class checks below have nothing to test.
    mManager->RegisterClass("TestLayerLike", ZnxCollectionExclusive::ClassId,
                            &LayerLike::Allocate, "CollectionExclusive", "DisplayLayer",
                            &LayerLike::ClassId);
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxObject* NewObject(const char* name) { return ZnxObject::Create(mManager, name); }

  ZnxManager* mManager = nullptr;
};

TEST_F(CollectionTest, Registration) {
  EXPECT_STREQ(ZnxCollection::ClassId.GetFileType(false), "Collection");
  EXPECT_STREQ(ZnxCollection::ClassId.GetNamePrefix(), "Collection::");
  EXPECT_STREQ(ZnxCollectionExclusive::ClassId.GetFileType(false), "CollectionExclusive");
  EXPECT_STREQ(ZnxCollectionExclusive::ClassId.GetNamePrefix(), "CollectionExclusive::");
  EXPECT_TRUE(ZnxCollectionExclusive::ClassId.Is(ZnxCollection::ClassId));
  ZnxCollection* collection = ZnxCollection::Create(mManager, "c");
  // Membership adds no declared properties, because members live only on the root property's
  // connections.
  EXPECT_EQ(collection->GetPropertyCount(), 0);
}

// Every operation must be harmless on an empty collection, and each null argument gives false
// rather than a crash.
TEST_F(CollectionTest, EmptyCollection) {
  ZnxCollection* collection = ZnxCollection::Create(mManager, "empty");
  EXPECT_EQ(collection->GetMemberCount(), 0);
  // Index 0 of an empty collection reads as null, not as an error.
  EXPECT_EQ(collection->GetMember(0), nullptr);
  collection->SetSelectedAll(true);
  EXPECT_TRUE(collection->Clear());
  EXPECT_FALSE(collection->AddMember(nullptr));
  EXPECT_FALSE(collection->RemoveMember(nullptr));
  EXPECT_FALSE(collection->IsMember(nullptr));
}

// Members keep the order in which they were added, and removing one shifts the later ones down.
TEST_F(CollectionTest, MembersAreSourcesInOrder) {
  ZnxCollection* collection = ZnxCollection::Create(mManager, "c");
  ZnxObject* members[3] = {NewObject("a"), NewObject("b"), NewObject("c")};
  for (ZnxObject* m : members) EXPECT_TRUE(collection->AddMember(m));
  EXPECT_EQ(collection->GetMemberCount(), 3);
  EXPECT_EQ(collection->GetMember(2), members[2]);
  EXPECT_EQ(collection->GetMember(3), nullptr);
  EXPECT_TRUE(collection->IsMember(members[1]));
  EXPECT_TRUE(collection->RemoveMember(members[1]));
  // A second removal finds no connection left, so it fails.
  EXPECT_FALSE(collection->RemoveMember(members[1]));
  EXPECT_FALSE(collection->IsMember(members[1]));
  // With b removed, c moves from index 2 to index 1.
  EXPECT_EQ(collection->GetMember(1), members[2]);

  ZnxCollection* inner = ZnxCollection::Create(mManager, "inner");
  collection->AddMember(inner);
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxCollection::ClassId);
  // The class filter counts only the inner collection, so the three plain objects added earlier
  // are skipped.
  EXPECT_EQ(collection->GetMemberCount(filter.Get()), 1);
  EXPECT_EQ(collection->GetMember(filter.Get(), 0), inner);

  EXPECT_TRUE(collection->Clear());
  EXPECT_EQ(collection->GetMemberCount(), 0);
  // Members outlive the clearing.
  EXPECT_STREQ(members[0]->GetName(), "a");
}

// SetSelectedAll touches only the member objects and leaves the collection's own selection as it
// was.
TEST_F(CollectionTest, SetSelectedAllLeavesTheCollectionAlone) {
  ZnxCollection* collection = ZnxCollection::Create(mManager, "c");
  ZnxObject* members[3] = {NewObject("a"), NewObject("b"), NewObject("c")};
  for (ZnxObject* m : members) collection->AddMember(m);
  collection->SetSelectedAll(true);
  for (ZnxObject* m : members) EXPECT_TRUE(m->GetSelected());
  EXPECT_FALSE(collection->GetSelected());
  collection->SetSelectedAll(false);
  for (ZnxObject* m : members) EXPECT_FALSE(m->GetSelected());
}

// Exclusivity is counted per collection class, and a collection of a derived class also counts
// against its base class.
TEST_F(CollectionTest, ExclusiveMembershipPerClass) {
  ZnxObject* object = NewObject("object");
  ZnxCollection* plainA = ZnxCollection::Create(mManager, "plainA");
  ZnxCollection* plainB = ZnxCollection::Create(mManager, "plainB");
  EXPECT_TRUE(plainA->AddMember(object));
  // Plain collections have no exclusivity rule, so one object can belong to both.
  EXPECT_TRUE(plainB->AddMember(object));

  LayerLike* first = LayerLike::Create(mManager, "first");
  LayerLike* second = LayerLike::Create(mManager, "second");
  EXPECT_TRUE(first->AddMember(object));
  // Adding the object to the same layer again fails, because that layer already appears among the
  // object's destinations.
  EXPECT_FALSE(first->AddMember(object));
  EXPECT_FALSE(second->AddMember(object));
  // The refused add left no connection behind.
  EXPECT_FALSE(second->IsMember(object));
  // Held by a layer: a plain exclusive collection refuses it too (the layer class derives).
  ZnxCollectionExclusive* exclusive = ZnxCollectionExclusive::Create(mManager, "exclusive");
  // The filter is of the base exclusive class, and the layer matches it as a derived class.
  EXPECT_FALSE(exclusive->AddMember(object));
  EXPECT_TRUE(first->RemoveMember(object));
  // Once removed from the first layer, the object is free to join another.
  EXPECT_TRUE(second->AddMember(object));

  // Held by a plain exclusive collection: a layer still accepts it.
  ZnxObject* other = NewObject("other");
  EXPECT_TRUE(exclusive->AddMember(other));
  // The layer filters by its own derived class, and a base exclusive collection does not match it.
  EXPECT_TRUE(first->AddMember(other));
  EXPECT_FALSE(exclusive->AddMember(nullptr));
}

// Creating with a document as the parent is expected to add the new collection to that document's
// members.
TEST_F(CollectionTest, CreatingInADocumentMakesAMember) {
  ZnxDocument* document = ZnxDocument::Create(mManager, "document");
  ZnxCollection* collection = ZnxCollection::Create(static_cast<ZnxObject*>(document), "c");
  ASSERT_NE(collection, nullptr);
  EXPECT_TRUE(document->IsMember(collection));
  EXPECT_EQ(document->GetMember(0), collection);
  // With a null parent, no object is made.
  EXPECT_EQ(ZnxCollectionExclusive::Create(static_cast<ZnxObject*>(nullptr), "x"), nullptr);
}

// Destroying an object must remove its connections, so it drops out of every collection, exclusive
// or not.
TEST_F(CollectionTest, DestroyingAMemberLeavesEveryCollection) {
  ZnxObject* object = NewObject("object");
  ZnxCollection* a = ZnxCollection::Create(mManager, "a");
  LayerLike* layer = LayerLike::Create(mManager, "layer");
  a->AddMember(object);
  layer->AddMember(object);
  object->Destroy();
  EXPECT_EQ(a->GetMemberCount(), 0);
  EXPECT_EQ(layer->GetMemberCount(), 0);
}

}  // namespace
