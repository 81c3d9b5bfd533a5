/*
 * Exercises the editing side of CurveChannelNode trees: key queries across all children, cloning
 * with or without keys, copying layer chains, splicing a span with Euler continuity, snapshot
 * round trips and key statistics. Most tests build a rotation root with three linear-keyed
 * children through EditRotationTree, add keys with EditAddKey, and wrap the root in
 * OwnedChannelTree. Each expectation pins a concrete time or count so the shown numbers can be
 * traced by hand.
 */
#include <gtest/gtest.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_snapshot.h"
#include "sdk/animation/curve_channel_test_support.h"

namespace {

// An Euler rotation tree "R" with "X", "Y", "Z" children holding linear keys.
CurveChannelNode* EditRotationTree(int32_t layerId = 0) {
  // The root gets layer type kLayerEuler so the rotation-specific paths (quaternion interpolation,
  // angle continuity) apply to its three children.
  CurveChannelNode* root =
      CurveChannelNode::Create("R", nullptr, CurveChannelNode::kLayerEuler, layerId);
  for (const char* name : {"X", "Y", "Z"}) {
    CurveChannelNode* child = CurveChannelNode::Create(name, nullptr, 0, layerId);
    // Each axis child gets its own fresh curve, so keys can be added per axis.
    child->SetCurve(CreateCurveCore(), true);
    root->Add(child);
  }
  return root;
}

// child indexes the axes in the order EditRotationTree added them: X is 0, Y is 1, Z is 2.
void EditAddKey(CurveChannelNode* tree, int32_t child, double seconds, float value) {
  const CurveKeyRecord key = MakeKey(seconds, value, CurveKeyFlag::kLinear);
  tree->Get(child)->GetCurve()->KeyAdd(key.time, key);
}

TEST(CurveChannelEdit, KeyQueriesOverTheWholeTree) {
  OwnedChannelTree tree(EditRotationTree());
  ZnxTime start, stop;
  // An empty tree has no time span, FirstKeyTime reports minus infinity, and NextKeyTime hands
  // back the query time unchanged.
  EXPECT_FALSE(tree->GetTimeSpan(start, stop));
  EXPECT_EQ(tree->FirstKeyTime(nullptr, false).Get(), ZnxTime::kMinusInfinite);
  EXPECT_EQ(tree->NextKeyTime(Sec(3), nullptr, false).Get(), Sec(3).Get());
  EditAddKey(tree.get(), 0, 1, 0);
  EditAddKey(tree.get(), 0, 4, 0);
  EditAddKey(tree.get(), 2, 2, 0);
  // Keys are counted over every child: two on X at 1 s and 4 s plus one on Z at 2 s give 3.
  EXPECT_EQ(tree->KeyCount(false), 3);
  ASSERT_TRUE(tree->GetTimeSpan(start, stop));
  EXPECT_EQ(start.Get(), Sec(1).Get());
  EXPECT_EQ(stop.Get(), Sec(4).Get());
  EXPECT_EQ(tree->NextKeyTime(Sec(0), nullptr, false).Get(), Sec(1).Get());
  // NextKeyTime looks strictly past the query over all children: from 1 s the next key is Z's at 2
  // s, and from the last key at 4 s it returns 4 s itself.
  EXPECT_EQ(tree->NextKeyTime(Sec(1), nullptr, false).Get(), Sec(2).Get());
  EXPECT_EQ(tree->NextKeyTime(Sec(4), nullptr, false).Get(), Sec(4).Get());
  EXPECT_EQ(tree->PreviousKeyTime(Sec(4), nullptr).Get(), Sec(2).Get());
  EditAddKey(tree.get(), 2, 3, 0);
  // Nothing lies before the earliest key at 1 s, so PreviousKeyTime returns the query time.
  EXPECT_EQ(tree->PreviousKeyTime(Sec(1), nullptr).Get(), Sec(1).Get());
  // The mask has one entry per child in child order; with only Z enabled, Z's 2 s key is first
  // even though X has one at 1 s.
  const uint8_t onlyZ[3] = {0, 0, 1};
  EXPECT_EQ(tree->FirstKeyTime(onlyZ, false).Get(), Sec(2).Get());
  EXPECT_EQ(tree->LastKeyTime(nullptr, false).Get(), Sec(4).Get());

  // Tolerance is in key indices: 2.2 s lies a fifth of a key after the key at 2 s.
  EXPECT_FALSE(tree->RemoveKeysAt(Sec(2.2), nullptr, 0.0));
  // With only Z masked in and a 0.25 tolerance, Z's key at 2 s is removed; X keeps 1 s and 4 s,
  // and Z keeps 3 s, so three keys remain.
  EXPECT_TRUE(tree->RemoveKeysAt(Sec(2.2), onlyZ, 0.25));
  EXPECT_EQ(tree->KeyCount(false), 3);
  EXPECT_EQ(tree->FirstKeyTime(onlyZ, false).Get(), Sec(3).Get());
}

TEST(CurveChannelEdit, CloneWithEmptyCurvesAndANewLayerId) {
  OwnedChannelTree tree(EditRotationTree());
  EditAddKey(tree.get(), 1, 1, 5);
  tree->SetRotationOrder(3);
  // With these arguments every child's curve is empty, and layer id 5 is stamped on the root and
  // on each child, while rotation order 3 is carried over.
  OwnedChannelTree clone(tree->Clone(false, false, true, 5));
  EXPECT_EQ(clone->GetLayerId(), 5);
  EXPECT_EQ(clone->GetRotationOrder(), 3);
  ASSERT_EQ(clone->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(clone->Get(i)->GetLayerId(), 5);
    ASSERT_NE(clone->Get(i)->GetCurve(), nullptr);
    EXPECT_EQ(clone->Get(i)->GetCurve()->GetKeyCount(), 0);
  }
  // With only the first argument false, the clone keeps the single key on Y.
  OwnedChannelTree full(tree->Clone(false));
  EXPECT_EQ(full->KeyCount(false), 1);
}

TEST(CurveChannelEdit, CopyLayersMatchesTheSourceChain) {
  OwnedChannelTree source(EditRotationTree());
  source->CreateLayer(1, true);
  source->GetNextLayer()->CreateLayer(3, true);
  OwnedChannelTree target(EditRotationTree());
  target->CreateLayer(2, true);
  target->GetNextLayer()->CreateLayer(3, true);
  EditAddKey(source->GetNextLayer(), 0, 1, 7);
  // The target's layer chain 2 then 3 becomes the source's 1 then 3 and ends there, and the key on
  // source layer 1 is copied along with it.
  target->CopyLayers(source.get(), false);
  ASSERT_NE(target->GetNextLayer(), nullptr);
  EXPECT_EQ(target->GetNextLayer()->GetLayerId(), 1);
  ASSERT_NE(target->GetNextLayer()->GetNextLayer(), nullptr);
  EXPECT_EQ(target->GetNextLayer()->GetNextLayer()->GetLayerId(), 3);
  EXPECT_EQ(target->GetNextLayer()->GetNextLayer()->GetNextLayer(), nullptr);
  EXPECT_EQ(target->GetNextLayer()->KeyCount(false), 1);
}

TEST(CurveChannelEdit, ReplaceSpanKeepsEulerAnglesContinuous) {
  OwnedChannelTree target(EditRotationTree());
  // The target turned one whole turn before the span: the spliced keys continue from there.
  for (int i = 0; i < 3; ++i) {
    // X reads 360, 370 and 380 degrees at 0, 5 and 10 s, while Y and Z stay at 0.
    EditAddKey(target.get(), i, 0, i == 0 ? 360.0f : 0.0f);
    EditAddKey(target.get(), i, 5, i == 0 ? 370.0f : 0.0f);
    EditAddKey(target.get(), i, 10, i == 0 ? 380.0f : 0.0f);
  }
  OwnedChannelTree source(EditRotationTree());
  for (int i = 0; i < 3; ++i) {
    EditAddKey(source.get(), i, 4, i == 0 ? 5.0f : 0.0f);
    EditAddKey(source.get(), i, 6, i == 0 ? 15.0f : 0.0f);
  }
  // The source values 5 and 15 at 4 s and 6 s are shifted by a whole turn to 365 and 375. The 5 s
  // key inside the span is replaced, leaving X keyed at 0, 4, 6 and 10 s.
  target->ReplaceSpan(*source.get(), Sec(4), Sec(6), false, true, ZnxTime(0));
  AnimCurveCore* x = target->Get(0)->GetCurve();
  ASSERT_EQ(x->GetKeyCount(), 4);
  EXPECT_NEAR(x->Evaluate(Sec(4)), 365.0f, 1e-3);
  EXPECT_NEAR(x->Evaluate(Sec(6)), 375.0f, 1e-3);
  EXPECT_NEAR(x->Evaluate(Sec(10)), 380.0f, 1e-3);
}

TEST(CurveChannelEdit, SnapshotsRoundTripEveryChild) {
  // Five children: more than the four a fixed record would hold.
  OwnedChannelTree tree(CurveChannelNode::Create("V", nullptr));
  for (int i = 0; i < 5; ++i) {
    CurveChannelNode* child = CurveChannelNode::Create("c", nullptr);
    child->SetCurve(CreateCurveCore(), true);
    child->GetCurve()->SetDefaultValue(float(i));
    // The first two stored values are i and i + 1, so the restore can be checked against the
    // second one.
    child->SetValues(i, i + 1, 0, 0);
    tree->Add(child);
  }
  CurveChannelSnapshot* snapshot = CurveChannelNode::CreateSnapshot();
  // The snapshot holds every child's default value and stored values; both are overwritten with -1
  // before the restore.
  tree->SaveSnapshot(snapshot);
  for (int i = 0; i < 5; ++i) {
    tree->Get(i)->GetCurve()->SetDefaultValue(-1);
    tree->Get(i)->SetValues(-1, -1, -1, -1);
  }
  tree->RestoreSnapshot(snapshot, false);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(tree->Get(i)->GetCurve()->GetDefaultValue(), float(i));
    EXPECT_DOUBLE_EQ(tree->Get(i)->GetValues()[1], i + 1);
  }
  // Saving again into the same record frees its previous children.
  tree->SaveSnapshot(snapshot);
  CurveChannelNode::DeleteSnapshot(snapshot);
  // A null snapshot is also passed to DeleteSnapshot, and the test needs that call to return
  // normally.
  CurveChannelNode::DeleteSnapshot(nullptr);
}

TEST(CurveChannelEdit, KeysAtTimeAppendAndSpanClones) {
  OwnedChannelTree tree(EditRotationTree());
  for (int i = 0; i < 3; ++i) EditAddKey(tree.get(), i, 1, 5);
  // The results seen here: 2 when all three channels have a key at the time with equal values, 1
  // once Y's key becomes 50, and 0 at 3 s where no key exists.
  EXPECT_EQ(tree->KeysAtTime(Sec(1), nullptr, nullptr, 0.0, 0, 10), 2);
  tree->Get(1)->GetCurve()->KeySetValue(0, 50);
  EXPECT_EQ(tree->KeysAtTime(Sec(1), nullptr, nullptr, 0.0, 0, 10), 1);
  EXPECT_EQ(tree->KeysAtTime(Sec(3), nullptr, nullptr, 0.0, 0, 10), 0);
  const uint8_t none[3] = {0, 0, 0};
  // Passing an all-zero mask as the third argument turns the keyless 3 s case into 2.
  EXPECT_EQ(tree->KeysAtTime(Sec(3), nullptr, none, 0.0, 0, 10), 2);

  // Appending 350 after 5 with continuity takes the nearer -10.
  tree->Get(1)->GetCurve()->KeySetValue(0, 0);
  tree->Get(2)->GetCurve()->KeySetValue(0, 0);
  const double values[3] = {350, 0, 0};
  // AppendKeys takes one value per child and returns the pointer just past the last value it used,
  // here values + 3.
  EXPECT_EQ(tree->AppendKeys(Sec(2), values, true), values + 3);
  EXPECT_FLOAT_EQ(tree->Get(0)->GetCurve()->GetKeyValue(1), -10.0f);

  int32_t curves = 0, total = 0, fewest = 0, most = 0;
  // After the append every child holds keys at 1 s and 2 s: three curves, six keys, and two keys
  // for both the fewest and the most.
  tree->GetKeyStatistics(curves, total, fewest, most);
  EXPECT_EQ(curves, 3);
  EXPECT_EQ(total, 6);
  EXPECT_EQ(fewest, 2);
  EXPECT_EQ(most, 2);

  tree->CreateLayer(4, true);
  // Over the infinite span, all six keys and the layer with id 4 created above are kept.
  OwnedChannelTree all(tree->CloneSpanWithLayers(ZnxTime(ZnxTime::kMinusInfinite),
                                                 ZnxTime(ZnxTime::kInfinite)));
  EXPECT_EQ(all->KeyCount(false), 6);
  ASSERT_NE(all->GetNextLayer(), nullptr);
  EXPECT_EQ(all->GetNextLayer()->GetLayerId(), 4);
  // The span from 0 s to 1 s keeps the three children but here carries no keys and no layer.
  OwnedChannelTree part(tree->CloneSpan(Sec(0), Sec(1)));
  EXPECT_EQ(part->KeyCount(false), 0);
  EXPECT_EQ(part->GetNextLayer(), nullptr);
  EXPECT_EQ(part->GetCount(), 3);
}

}  // namespace
