/*
 * Tests blend-shape channels and blend shapes with a fixture that makes a new manager for each
 * test. Each channel built by the fixture has one target per weight, and that target's second
 * control point has the weight as its x, so copies can be compared point by point. The tests check
 * several things. Copy and type-0 Clone must give new targets and channels with the source's
 * weights and percentages and leave the source intact. A clone table must record each channel and
 * target. Targets and weights must stay the same length through adds, removals and resizes.
 * Clusters must keep their link and associate model as property sources.
 */
#include "sdk/shading/znx_blend_shape.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"

namespace {

class BlendShapeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  // Objects made in a test are not destroyed one by one; the manager is destroyed at tear-down.
  void TearDown() override { mManager->Destroy(); }

  ZnxBlendShapeChannel* Channel(std::vector<double> weights, double percent = 0.0) {
    ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
    for (double weight : weights) {
      ZnxShape* shape = ZnxShape::Create(mManager, "target");
      // Two control points, the second with the weight as x: weight 60 gives point 1 = (60, 0, 0,
      // 1).
      shape->InitControlPoints(2);
      shape->SetControlPointAt(ZnxVector4(weight, 0, 0, 1), 1);
      // The same number doubles as the target's full weight.
      channel->AddTargetShape(shape, weight);
    }
    ZnxBlendShapeChannel::SetDeformPercent(channel, percent);
    return channel;
  }

  ZnxBlendShape* BlendShape(int32_t channels) {
    ZnxBlendShape* blendShape = ZnxBlendShape::Create(mManager, "blend");
    // Each channel has one target of weight 100 and a percentage of 0.
    for (int32_t i = 0; i < channels; ++i) blendShape->AddBlendShapeChannel(Channel({100.0}));
    return blendShape;
  }

  // Same targets count, weights and percentage, target points alike, no target shared.
  static void ExpectLike(ZnxBlendShapeChannel* copy, ZnxBlendShapeChannel* original) {
    const int32_t count = original->GetTargetShapeCount();
    // ASSERT ends the helper when the counts differ, before the loop indexes the copy's targets.
    ASSERT_EQ(copy->GetTargetShapeCount(), count);
    EXPECT_EQ(ZnxBlendShapeChannel::GetDeformPercent(copy),
              ZnxBlendShapeChannel::GetDeformPercent(original));
    for (int32_t t = 0; t < count; ++t) {
      // Different pointers show that the target was copied, not shared.
      EXPECT_NE(copy->GetTargetShape(t), original->GetTargetShape(t));
      // Each copied target must report the copy, not the original, as its channel.
      EXPECT_EQ(copy->GetTargetShape(t)->GetBlendShapeChannel(), copy);
      EXPECT_EQ(copy->GetTargetShape(t)->GetControlPointAt(1)[0],
                original->GetTargetShape(t)->GetControlPointAt(1)[0]);
      EXPECT_EQ(copy->GetTargetShapeFullWeights()[t], original->GetTargetShapeFullWeights()[t]);
    }
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(BlendShapeCopyTest, ChannelCopyHasItsOwnTargetsAndTheSourceWeights) {
  // The source has three targets at 30, 60 and 100 and a percentage of 40. The target starts with
  // one target at 10, which the copy must drop.
  ZnxBlendShapeChannel* source = Channel({30.0, 60.0, 100.0}, 40.0);
  ZnxBlendShapeChannel* target = Channel({10.0});
  ZnxShape* own = target->GetTargetShape(0);
  target->Copy(*source);
  ExpectLike(target, source);
  // The old target is detached but not destroyed, so it can still be queried.
  EXPECT_EQ(own->GetBlendShapeChannel(), nullptr);  // let go, not kept
  // The source keeps exactly its own targets: the copies join only the copy.
  EXPECT_EQ(source->GetTargetShapeCount(), 3);

  // A blend shape is another class, so Copy returns without change and the three copied targets
  // remain.
  target->Copy(*ZnxBlendShape::Create(mManager, "other class"));  // ignored
  EXPECT_EQ(target->GetTargetShapeCount(), 3);
}

TEST_F(BlendShapeCopyTest, BlendShapeCopyReplacesTheChannels) {
  // Five channels against four: the result must have exactly five, with the old ones replaced
  // rather than added to.
  ZnxBlendShape* source = BlendShape(5);
  ZnxBlendShape* target = BlendShape(4);
  ZnxBlendShapeChannel* old = target->GetBlendShapeChannel(0);
  target->Copy(*source);
  ASSERT_EQ(target->GetBlendShapeChannelCount(), 5);
  for (int32_t c = 0; c < 5; ++c) {
    EXPECT_NE(target->GetBlendShapeChannel(c), source->GetBlendShapeChannel(c));
    ExpectLike(target->GetBlendShapeChannel(c), source->GetBlendShapeChannel(c));
  }
  // The replaced channel is detached from the target blend shape.
  EXPECT_EQ(old->GetBlendShapeDeformer(), nullptr);
  EXPECT_EQ(source->GetBlendShapeChannelCount(), 5);
}

TEST_F(BlendShapeCopyTest, ClonesBringChannelsAndTargetsAndRecordThem) {
  ZnxBlendShape* source = ZnxBlendShape::Create(mManager, "blend");
  source->AddBlendShapeChannel(Channel({50.0}, 10.0));
  source->AddBlendShapeChannel(Channel({40.0, 80.0}, 20.0));
  // Runs the same checks with and without a clone table; the run without one expects the local
  // table to stay empty.
  for (bool withTable : {true, false}) {
    ZnxCloneTable table;
    // Cloned with no container; the name is taken from the source.
    auto* clone = ZnxObjectCast<ZnxBlendShape>(source->Clone(0, nullptr, withTable ? &table : nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "blend");
    ASSERT_EQ(clone->GetBlendShapeChannelCount(), 2);
    for (int32_t c = 0; c < 2; ++c) {
      ZnxBlendShapeChannel* original = source->GetBlendShapeChannel(c);
      ZnxBlendShapeChannel* channel = clone->GetBlendShapeChannel(c);
      ExpectLike(channel, original);
      if (!withTable) continue;
      ASSERT_NE(table.Find(original), nullptr);
      EXPECT_EQ(table.Find(original)->GetValue().mClone, channel);
      for (int32_t t = 0; t < original->GetTargetShapeCount(); ++t) {
        ASSERT_NE(table.Find(original->GetTargetShape(t)), nullptr);
        EXPECT_EQ(table.Find(original->GetTargetShape(t))->GetValue().mClone, channel->GetTargetShape(t));
      }
    }
    // With a table there are 2 channels plus 1 and 2 targets, 5 records in all. The blend shape's
    // own Clone does not record the blend shape itself.
    EXPECT_EQ(table.GetCount(), withTable ? 5 : 0);  // two channels, three targets
  }
  // The source's second channel still has both targets after the two clones.
  EXPECT_EQ(source->GetBlendShapeChannel(1)->GetTargetShapeCount(), 2);
}

TEST_F(BlendShapeCopyTest, TargetsAndWeightsStayInStep) {
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
  // The channel reports the sub-deformer type and type name fixed in its class.
  EXPECT_EQ(channel->GetSubDeformerType(), ZnxSubDeformer::eBlendShapeChannel);
  EXPECT_STREQ(channel->GetTypeName(), "SubDeformer");
  ZnxShape* a = ZnxShape::Create(mManager, "a");
  ZnxShape* b = ZnxShape::Create(mManager, "b");
  EXPECT_TRUE(channel->AddTargetShape(a, 50.0));
  EXPECT_TRUE(channel->AddTargetShape(b, 100.0));
  EXPECT_EQ(channel->GetTargetShapeIndex(b), 1);
  EXPECT_EQ(channel->GetTargetShapeIndex(nullptr), -1);
  // A refused connection (the same shape again) takes its weight back.
  EXPECT_FALSE(channel->AddTargetShape(a, 20.0));
  // Two weights for two targets after the refused add.
  EXPECT_EQ(channel->GetFullWeightCount(), channel->GetTargetShapeCount());

  ZnxShape* stranger = ZnxShape::Create(mManager, "stranger");
  // A shape that is not a target gives null and leaves both weights.
  EXPECT_EQ(channel->RemoveTargetShape(stranger), nullptr);
  EXPECT_EQ(channel->GetFullWeightCount(), 2);
  EXPECT_EQ(channel->RemoveTargetShape(a), a);
  ASSERT_EQ(channel->GetTargetShapeCount(), 1);
  EXPECT_EQ(channel->GetTargetShape(0), b);
  ASSERT_EQ(channel->GetFullWeightCount(), 1);
  // The weight left is b's 100, not a's 50, so removal took the weight at a's index 0.
  EXPECT_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);

  ZnxBlendShapeChannel* copy = ZnxBlendShapeChannel::Create(mManager, "copy");
  copy->Copy(*channel);
  // The copy's weights are cut to the targets it holds.
  EXPECT_EQ(copy->GetFullWeightCount(), copy->GetTargetShapeCount());
  auto* clone = ZnxObjectCast<ZnxBlendShapeChannel>(channel->Clone(0, nullptr, nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFullWeightCount(), 1);
  EXPECT_EQ(clone->GetTargetShapeCount(), 1);

  EXPECT_FALSE(channel->ResizeFullWeights(-1));
  // Resizing past the single target is allowed. The weights then outnumber the targets, and the
  // new ones are 0.
  EXPECT_TRUE(channel->ResizeFullWeights(3));
  EXPECT_EQ(channel->GetTargetShapeFullWeights()[2], 0.0);

  ZnxBlendShapeChannel::SetDeformPercent(channel, 30.0);
  // Reset clears the percentage set just before, the single target and all three weights.
  channel->Reset();
  EXPECT_EQ(ZnxBlendShapeChannel::GetDeformPercent(channel), 0.0);
  EXPECT_EQ(channel->GetTargetShapeCount(), 0);
  EXPECT_EQ(channel->GetFullWeightCount(), 0);
}

TEST_F(BlendShapeCopyTest, ChannelsJoinAndLeave) {
  ZnxBlendShape* blendShape = BlendShape(5);
  ZnxBlendShapeChannel* first = blendShape->GetBlendShapeChannel(0);
  // The first removal returns the channel; the second finds it already gone and returns null.
  EXPECT_EQ(blendShape->RemoveBlendShapeChannel(first), first);
  EXPECT_EQ(blendShape->RemoveBlendShapeChannel(first), nullptr);
  // Reconnecting from the channel's side brings the blend shape's count back to 5.
  EXPECT_TRUE(first->SetBlendShapeDeformer(blendShape));
  EXPECT_EQ(first->GetBlendShapeDeformer(), blendShape);
  EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 5);
  blendShape->RemoveAllBlendShapeChannels();
  EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 0);
  // RemoveAll detaches both ways: the channel no longer reports a blend shape.
  EXPECT_EQ(first->GetBlendShapeDeformer(), nullptr);
}

// ---- clusters ---------------------------------------------------------------------------------

TEST_F(BlendShapeCopyTest, ClusterAssociateModelIsAPropertySource) {
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  ZnxNode* model = ZnxNode::Create(mManager, "model");
  EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
  cluster->SetAssociateModel(model);
  EXPECT_EQ(cluster->GetAssociateModel(), model);
  EXPECT_STREQ(cluster->GetAssociateModelName(), "model");
  // The model is connected as a source of SrcModelReference, and GetLink is not affected by it.
  EXPECT_TRUE(cluster->SrcModelReference.IsConnectedSource(model));
  EXPECT_EQ(cluster->GetLink(), nullptr);  // not a link of the cluster itself
  cluster->SetAssociateModel(nullptr);
  EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
  // After clearing, the name reads as empty text, not null.
  EXPECT_STREQ(cluster->GetAssociateModelName(), "");

  cluster->SetAssociateModel(model);
  // Reset also lets go of the associate model.
  cluster->Reset();
  EXPECT_EQ(cluster->GetAssociateModel(), nullptr);
}

TEST_F(BlendShapeCopyTest, ClusterCopySharesLinkAndAssociateModel) {
  ZnxNode* bone = ZnxNode::Create(mManager, "bone");
  ZnxNode* model = ZnxNode::Create(mManager, "model");
  ZnxCluster* source = ZnxCluster::Create(mManager, "source");
  source->SetLink(bone);
  source->SetAssociateModel(model);
  source->AddControlPointIndex(3, 0.5);
  source->SetLinkMode(2);
  // The first vector is the translation; its y of 2 is read back after the copy.
  source->SetTransformLinkMatrix(
      ZnxAffineMatrix(ZnxVector4(1, 2, 3, 1), ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 1, 1, 1)));

  ZnxCluster* target = ZnxCluster::Create(mManager, "target");
  // The target starts with its own link, model and control point 7, all of which the copy must
  // replace.
  target->SetLink(ZnxNode::Create(mManager, "other bone"));
  target->SetAssociateModel(ZnxNode::Create(mManager, "other model"));
  target->AddControlPointIndex(7, 1.0);
  target->Copy(*source);
  EXPECT_EQ(target->GetLink(), bone);
  EXPECT_EQ(target->GetRootProperty().CountSources(), 1);  // the old link is gone
  EXPECT_EQ(target->GetAssociateModel(), model);
  ASSERT_EQ(target->GetControlPointIndicesCount(), 1);
  EXPECT_EQ(target->GetControlPointIndices()[0], 3);
  EXPECT_EQ(target->GetControlPointWeights()[0], 0.5);
  EXPECT_EQ(target->GetLinkMode(), 2);
  EXPECT_EQ(target->GetTransformLinkMatrix().GetTranslation()[1], 2.0);
  EXPECT_EQ(source->GetLink(), bone);  // shared, not moved

  // The object clone goes through the same copy.
  auto* clone = ZnxObjectCast<ZnxCluster>(source->Clone(0, nullptr, nullptr));
  // Type 0 with no table. The clone shares the bone and model with the source rather than getting
  // copies of them.
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetLink(), bone);
  EXPECT_EQ(clone->GetAssociateModel(), model);
}

}  // namespace
