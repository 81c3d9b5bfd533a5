/*
 * Tests the structure of channel node trees. They cover construction from data types and the
 * children each type makes, lookup, and sorted insertion. They also cover how the layer type adds
 * or removes a W child, and the layer chain kept in id order with its neutral defaults. Shared
 * time warps that refuse cycles, lock and tag propagation, references, callback order and holding,
 * and curve replacement with layer copies that share info are covered too. Leaf makes bare number
 * nodes, and Recorder with RecordA and RecordB logs which callback ran in what order.
 */
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_data_type.h"

namespace {

using Node = CurveChannelNode;

using Owned = OwnedChannelTree;

// Without withCurve the node has no curve, which makes it a group rather than an animated leaf.
Node* Leaf(const char* name, bool withCurve = true) {
  Node* node = Node::Create(name, CurveChannelDataType::Number());
  if (withCurve) node->ReplaceCurve(CreateCurveCore());
  return node;
}

// calls counts every callback and order keeps which one ran for the first four calls (1 for
// RecordA, 2 for RecordB); flags collects the pending flags RecordA sees.
struct Recorder {
  int32_t calls = 0;
  uint32_t flags = 0;
  int32_t order[4] = {};
};

void RecordA(Node*, CurveChannelCallbackRecord* record, void* data) {
  auto* r = static_cast<Recorder*>(data);
  r->flags |= record->mPendingFlags;
  // The bound stops calls beyond the fourth from writing past order.
  if (r->calls < 4) r->order[r->calls] = 1;
  ++r->calls;
}

void RecordB(Node*, CurveChannelCallbackRecord*, void* data) {
  auto* r = static_cast<Recorder*>(data);
  if (r->calls < 4) r->order[r->calls] = 2;
  ++r->calls;
}

}  // namespace

TEST(CurveChannelNode, ConstructionNamingAndChildren) {
  Owned root(Node::CreateForDataType(CurveChannelDataType::LclQuaternion(), "Q"));
  // A quaternion data type starts with the additive layer type; it gains the quaternion type only
  // through SetLayerType.
  EXPECT_EQ(root->GetLayerType(), Node::kLayerAdditive);
  ASSERT_EQ(root->GetCount(), 4);
  EXPECT_STREQ(root->Get(0)->GetName(), "X");
  EXPECT_STREQ(root->Get(3)->GetName(), " ");
  EXPECT_EQ(root->Get(3)->GetParent(), root.get());
  // Indexes outside 0..count-1 return nullptr in both directions.
  EXPECT_EQ(root->Get(4), nullptr);
  EXPECT_EQ(root->Get(-1), nullptr);
  EXPECT_EQ(root->GetFlags(), 0x60u);
  EXPECT_STREQ(root->GetUserName(), "Q");
  EXPECT_STREQ(root->GetDataTypeName(), "Lcl Quaternion");

  Owned rotation(Node::CreateForDataType(CurveChannelDataType::LclRotation(), "R"));
  EXPECT_EQ(rotation->GetLayerType(), Node::kLayerEuler);
  // Types are chosen by name here; a scaling type gets the multiply layer type.
  Owned scaling(Node::CreateForDataType(CurveChannelDataType::FindDataType("Scaling UV"), "S"));
  EXPECT_EQ(scaling->GetLayerType(), Node::kLayerMultiply);

  Owned warp(Node::Create("W", CurveChannelDataType::TimeWarp()));
  EXPECT_STREQ(warp->GetUserName(), "");
  // An unknown type name leaves the node untyped, and its type name reads as the empty string.
  Owned untyped(Node::CreateByTypeName("U", "user", "no such type"));
  EXPECT_EQ(untyped->GetDataType(), nullptr);
  EXPECT_STREQ(untyped->GetDataTypeName(), "");

  EXPECT_EQ(root->Find("y"), 1);
  EXPECT_EQ(root->Find("nothing"), -1);
  // With false only direct children count; with true the search goes down into grandchildren.
  EXPECT_TRUE(root->IsChild(root->Get(2), false));
  Node* deep = Leaf("deep");
  root->Get(0)->Add(deep);
  EXPECT_FALSE(root->IsChild(deep, false));
  EXPECT_TRUE(root->IsChild(deep, true));

  // Deleting a child also takes it out of the list; destroying a child unlinks it.
  root->Delete(3);
  EXPECT_EQ(root->GetCount(), 3);
  Node::Destroy(root->Get(2));
  EXPECT_EQ(root->GetCount(), 2);
  root->RemoveAndDelete(root->Get(0));
  EXPECT_EQ(root->GetCount(), 1);
}

TEST(CurveChannelNode, FindRecursiveAndSortedInsertion) {
  Owned root(Node::Create("root", nullptr));
  // FindOrAdd creates a missing child, with a curve only when the second argument is true, and
  // returns the existing one on a second call.
  Node* group = root->FindOrAdd("group", false);
  Node* t = Node::Create("Translation", CurveChannelDataType::LclTranslation());
  group->Add(t);
  Node* small = group->FindOrAdd("t", true);
  ASSERT_NE(small->GetCurve(), nullptr);
  EXPECT_EQ(root->FindOrAdd("group", false), group);

  // FindRecursive matches "T" by the translation type even though the node is named "Translation";
  // "R" fails because no rotation-typed node exists.
  EXPECT_EQ(root->FindRecursive("T"), t);      // the type shortcut, reached first
  EXPECT_EQ(root->FindRecursive("t"), small);  // no shortcut for lower case: by name
  EXPECT_EQ(root->FindRecursive("R"), nullptr);
  EXPECT_EQ(root->FindTypeRecursive(CurveChannelDataType::LclTranslation()), t);

  Owned sorted(Node::Create("sorted", nullptr));
  Node* names[3] = {Leaf("b"), Leaf("C"), Leaf("a")};
  // Insertion order is b, C, a, but the children end up a, b, C: the comparison ignores case.
  for (Node* n : names) sorted->InsertSorted(n);
  EXPECT_STREQ(sorted->Get(0)->GetName(), "a");
  EXPECT_STREQ(sorted->Get(1)->GetName(), "b");
  EXPECT_STREQ(sorted->Get(2)->GetName(), "C");
  EXPECT_EQ(sorted->Get(0)->GetParent(), nullptr);
}

TEST(CurveChannelNode, LayerTypeAddsAndRemovesTheWChild) {
  Owned r(Node::CreateForDataType(CurveChannelDataType::LclTranslation(), "R"));
  // Switching a three-channel node to quaternion appends a W child with its own curve; leaving
  // quaternion removes it again.
  r->SetLayerType(Node::kLayerQuaternion);
  ASSERT_EQ(r->GetCount(), 4);
  EXPECT_STREQ(r->Get(3)->GetName(), "W");
  EXPECT_NE(r->Get(3)->GetCurve(), nullptr);
  r->SetLayerType(Node::kLayerEuler);
  EXPECT_EQ(r->GetCount(), 3);

  Owned four(Node::CreateForDataType(CurveChannelDataType::Vector4(), "V"));
  four->SetLayerType(Node::kLayerEuler);  // not coming from quaternions: children stay
  EXPECT_EQ(four->GetCount(), 4);
}

TEST(CurveChannelNode, LayerChainCreationOrderAndDefaults) {
  Owned s(Node::CreateForDataType(CurveChannelDataType::LclScaling(), "S"));
  s->CreateMissingCurves();
  EXPECT_TRUE(s->AllLeavesHaveCurves());
  // Layers come in as 5, 2, 9 and 5 again, yet the chain after the base runs 2, 5, 9 and the
  // duplicate adds nothing.
  s->EnsureLayer(5);
  s->EnsureLayer(2);
  s->EnsureLayer(9);
  s->EnsureLayer(5);  // present: nothing
  int32_t ids[4] = {};
  int32_t n = 0;
  // The n < 4 bound keeps the walk inside ids even if a longer chain were built.
  for (Node* layer = s.get(); layer && n < 4; layer = layer->GetNextLayer()) {
    ids[n++] = layer->GetLayerId();
  }
  ASSERT_EQ(n, 4);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 5);
  EXPECT_EQ(ids[3], 9);

  Node* layer2 = s->GetLayer(2);
  ASSERT_NE(layer2, nullptr);
  EXPECT_EQ(layer2->GetCount(), 3);
  EXPECT_EQ(layer2->GetOwner(), s.get());
  EXPECT_STREQ(layer2->Get(1)->GetName(), "Y");
  // A scaling layer copies the base's child names and starts each curve at the multiply neutral,
  // 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layer2->Get(i)->GetCurve()->GetDefaultValue(), 1.0f);
  EXPECT_EQ(s->GetLayer(3), nullptr);
  // FindLayerBefore returns the layer with the next lower id, and nullptr when no layer precedes
  // the given id.
  EXPECT_EQ(s->FindLayerBefore(5), layer2);
  EXPECT_EQ(s->FindLayerBefore(0), nullptr);

  // Detaching unlinks layer 5 and hands it to the caller to destroy; asking again finds nothing.
  Node* detached = s->DetachLayer(5, false);
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(layer2->GetNextLayer()->GetLayerId(), 9);
  Node::Destroy(detached);
  EXPECT_EQ(s->DetachLayer(5, true), nullptr);

  // With layers disabled, lookups fall back to the base, creation refuses, and the setting reaches
  // the children.
  s->SetLayersEnabled(false);
  EXPECT_EQ(s->GetLayer(5), s.get());  // every id reads as the base layer
  EXPECT_EQ(s->CreateLayer(7, false), nullptr);
  EXPECT_FALSE(s->Get(0)->GetLayersEnabled());
}

TEST(CurveChannelNode, NeutralLayerDefaultsByType) {
  struct Case {
    int32_t layerType;
    float expected[4];
  };
  // The neutral per layer type is 0 for additive, 1 for multiply and the identity quaternion for
  // quaternion.
  const Case cases[] = {
      {Node::kLayerAdditive, {0, 0, 0, 0}},
      {Node::kLayerMultiply, {1, 1, 1, 1}},
      {Node::kLayerQuaternion, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layerType);
    Owned q(Node::CreateForDataType(CurveChannelDataType::Vector4(), "V"));
    q->CreateMissingCurves();
    q->SetLayerType(c.layerType);
    Node* layer = q->CreateLayer(1, true);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(layer->Get(i)->GetCurve()->GetDefaultValue(), c.expected[i]);
    }
  }
  // Wider nodes than the value store still get a neutral default on every channel.
  Owned matrix(Node::CreateForDataType(CurveChannelDataType::FindDataType("Matrix Scaling"), "M"));
  matrix->CreateMissingCurves();
  Node* layer = matrix->CreateLayer(1, true);
  ASSERT_EQ(layer->GetCount(), 16);
  EXPECT_EQ(layer->Get(15)->GetCurve()->GetDefaultValue(), 1.0f);
  // A single-curve node gets its own default.
  Owned single(Leaf("single"));
  single->SetLayerType(Node::kLayerMultiply);
  EXPECT_EQ(single->CreateLayer(3, true)->GetCurve()->GetDefaultValue(), 1.0f);
}

TEST(CurveChannelNode, TimeWarpsAreSharedAndNeverCyclic) {
  // The warp is not wrapped in Owned: its lifetime follows the reference count that each holder
  // adds.
  Node* warp = Leaf("warp");
  {
    Owned a(Leaf("a"));
    Owned b(Leaf("b"));
    EXPECT_TRUE(a->SetTimeWarp(warp));
    EXPECT_TRUE(b->SetTimeWarp(warp));
    EXPECT_EQ(warp->GetReferenceCount(), 2);
    // SetTimeWarp refuses any warp that would make the chain reach the node again, including
    // itself, a node it already warps and its own parent.
    EXPECT_FALSE(a->SetTimeWarp(a.get()));          // warps itself
    EXPECT_FALSE(warp->SetTimeWarp(a.get()));       // a -> warp -> a
    Node* child = Leaf("child");
    a->Add(child);
    EXPECT_FALSE(child->SetTimeWarp(a.get()));      // its parent, which owns it
    Owned c(Leaf("c"));
    Node* d = Leaf("d");
    EXPECT_TRUE(c->SetTimeWarp(d));                 // c owns d through its count
    Node* e = Leaf("e");
    EXPECT_TRUE(d->SetTimeWarp(e));                 // a chain, not a loop
    // c reaches d and d reaches e, so e may warp neither c nor d.
    EXPECT_FALSE(e->SetTimeWarp(c.get()));          // c -> d -> e -> c
    EXPECT_FALSE(e->SetTimeWarp(d));
    EXPECT_EQ(a->GetTimeWarp(), warp);
  }
  // Both holders are gone: the warp went with the last of them (checked by the sanitizer).
}

TEST(CurveChannelNode, LockTagsAndReferences) {
  Owned r(Node::CreateForDataType(CurveChannelDataType::LclTranslation(), "T"));
  r->CreateMissingCurves();
  r->EnsureLayer(1);
  // Lock and Unlock reach the children of every layer, not only the base.
  r->Lock();
  EXPECT_TRUE(r->IsLocked());
  EXPECT_TRUE(r->GetLayer(1)->Get(2)->IsLocked());
  r->Unlock();
  EXPECT_FALSE(r->GetLayer(1)->Get(2)->IsLocked());

  // The tag reaches layer children too. A tagged child with a curve packs state 1, while the
  // curveless root packs 0.
  r->SetTag(true, true, true);
  EXPECT_EQ(r->GetLayer(1)->Get(0)->IsTagged(), 1);
  EXPECT_EQ(r->Get(0)->GetPackedState(), 1u);
  EXPECT_EQ(r->GetPackedState(), 0u);  // tagged but without a curve of its own
  // The fourth argument limits untagging to child 1, so child 0 stays tagged.
  r->SetTag(false, false, false, 1);
  EXPECT_EQ(r->Get(1)->IsTagged(), 0);
  EXPECT_EQ(r->Get(0)->IsTagged(), 1);

  Owned other(Node::CreateForDataType(CurveChannelDataType::LclTranslation(), "T2"));
  // With true, each child refers to the matching child of other; GetReferenceRoot follows the
  // chain to other.
  r->SetReference(other.get(), true);
  EXPECT_EQ(r->Get(1)->GetReference(), other->Get(1));
  EXPECT_EQ(r->GetReferenceRoot(), other.get());
  other->SetReference(r.get(), false);  // a loop of references still ends
  EXPECT_NE(r->GetReferenceRoot(), nullptr);
  // A node told to reference itself ends up with no reference.
  r->SetReference(r.get(), false);
  EXPECT_EQ(r->GetReference(), nullptr);
}

TEST(CurveChannelNode, CallbacksRunNewestFirstAndCanBeHeld) {
  Owned node(Leaf("n"));
  Recorder recorder;
  node->AddCallback(RecordA, &recorder);
  node->AddCallback(RecordB, &recorder);
  // Callbacks run newest first, so RecordB comes before RecordA; the single tag change counts
  // once.
  node->SetTag(true, false, false);
  EXPECT_EQ(recorder.calls, 2);
  EXPECT_EQ(recorder.order[0], 2);
  EXPECT_EQ(recorder.order[1], 1);
  EXPECT_EQ(recorder.flags, CurveChannelNotify::kTag);
  EXPECT_EQ(node->GetChangeCount(), 1);

  // While callbacks are disabled the curve change is held and not delivered; enabling them
  // delivers it, with RecordA first this time.
  node->SetCallbacksEnabled(false);
  node->ReplaceCurve(CreateCurveCore());
  EXPECT_EQ(recorder.calls, 2);
  node->SetCallbacksEnabled(true);  // the held change is delivered, oldest callback first
  EXPECT_EQ(recorder.calls, 4);
  EXPECT_EQ(recorder.order[2], 1);

  // Removal needs the same function and datum pair, so a call with nullptr removes nothing and
  // both callbacks still fire.
  node->RemoveCallback(RecordA, nullptr);  // not registered with that datum: no change
  node->SetTag(false, false, false);
  EXPECT_EQ(recorder.calls, 6);
  node->RemoveCallback(RecordA, &recorder);
  node->RemoveCallback(RecordB, &recorder);
  node->SetTag(true, false, false);
  EXPECT_EQ(recorder.calls, 6);
  // Removing a pair that is no longer registered leaves callbacks enabled.
  node->RemoveCallback(RecordB, &recorder);  // no pair left: the record goes
  EXPECT_TRUE(node->GetCallbacksEnabled());
}

TEST(CurveChannelNode, CurvesAndLayerCopies) {
  Owned node(Leaf("n"));
  AnimCurveCore* first = node->GetCurve();
  AnimCurveCore* second = CreateCurveCore();
  // SetCurve returns nullptr when given the node's own curve. Otherwise it returns the old curve
  // for the caller to free, or with true destroys the old curve and returns nullptr.
  EXPECT_EQ(node->SetCurve(first, false), nullptr);  // already its curve
  EXPECT_EQ(node->SetCurve(second, false), first);
  DestroyCurveCore(first);
  EXPECT_EQ(node->SetCurve(CreateCurveCore(), true), nullptr);  // second destroyed

  // A layer copy shares the source's info (its share count rises to 2), points back to the source
  // as template and has no curve; destroying the copy drops the count to 1.
  Node* copy = Node::CreateLayerCopy(*node.get());
  EXPECT_EQ(copy->GetInfo(), node->GetInfo());
  EXPECT_EQ(copy->GetTemplate(), node.get());
  EXPECT_EQ(copy->GetCurve(), nullptr);
  EXPECT_EQ(node->GetInfo()->mShareCount, 2);
  Node::Destroy(copy);
  EXPECT_EQ(node->GetInfo()->mShareCount, 1);
}
