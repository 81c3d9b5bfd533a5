/*
 * Tests the animation layer inside a manager, scene and stack built fresh for each test; TearDown
 * destroys the manager afterward. The tests check the property defaults and that ResetProperties
 * restores them. They follow SetBlendModeBypass bit changes step by step and check when
 * CreateCurveNode makes a curve node and when it makes none.
 */
#include "sdk/animation/znx_anim_layer.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

namespace {

class AnimLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mStack = ZnxAnimStack::Create(mScene, "take");
    mLayer = ZnxAnimLayer::Create(mStack, "layer");
    // The layer is connected to the scene's root property as a source, unlike the loose layer of
    // the last test.
    mScene->GetRootProperty().ConnectSource(mLayer);
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
};

}  // namespace

TEST_F(AnimLayerTest, DefaultsAndReset) {
  // Run both before and after the changes, so every default is checked as constructed and as
  // reset.
  auto check = [this] {
    EXPECT_EQ(mLayer->Weight.Get<double>(), 100.0);
    EXPECT_FALSE(mLayer->Mute.Get<bool>());
    EXPECT_FALSE(mLayer->Solo.Get<bool>());
    EXPECT_FALSE(mLayer->Lock.Get<bool>());
    ZnxVector3 color;
    mLayer->Color.Get(&color, 14);
    EXPECT_EQ(color[1], 0.8);
    EXPECT_EQ(mLayer->BlendMode.Get<int32_t>(), 0);
    EXPECT_EQ(mLayer->RotationAccumulationMode.Get<int32_t>(), 0);
    EXPECT_EQ(mLayer->ScaleAccumulationMode.Get<int32_t>(), 0);
    EXPECT_EQ(mLayer->BlendModeBypass.Get<uint64_t>(), 0u);
  };
  check();
  EXPECT_TRUE(mLayer->Weight.HasFlag(ZnxPropertyFlags::eAnimatable));
  // Mute carries Static and not Animatable, unlike Weight.
  EXPECT_TRUE(mLayer->Mute.HasFlag(ZnxPropertyFlags::eStatic));
  EXPECT_FALSE(mLayer->Mute.HasFlag(ZnxPropertyFlags::eAnimatable));
  mLayer->Weight.Set(25.0);
  mLayer->Mute.Set(true);
  mLayer->BlendMode.Set(int32_t{2});
  // A bypass bit is changed too, so the reset must bring the whole bit set back to 0.
  mLayer->SetBlendModeBypass(3, true);
  mLayer->ResetProperties();
  check();
}

TEST_F(AnimLayerTest, BlendModeBypassBits) {
  struct Step {
    int32_t code;
    bool bypass;
    uint64_t bits;
  };
  // Each step gives the whole value expected after its call: codes 0 and 25 change nothing,
  // clearing the unset bit 12 changes nothing, and code 24 sets or clears bits 0 to 23 at once.
  const Step steps[] = {
      {14, true, 1u << 14},       {12, false, 1u << 14},
      {0, true, 1u << 14},        {25, true, 1u << 14},
      {24, true, (1u << 24) - 1}, {3, false, ((1u << 24) - 1) & ~(1u << 3)},
      {24, false, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.code);
    mLayer->SetBlendModeBypass(s.code, s.bypass);
    EXPECT_EQ(mLayer->BlendModeBypass.Get<uint64_t>(), s.bits);
  }
  mLayer->SetBlendModeBypass(14, true);
  EXPECT_TRUE(mLayer->GetBlendModeBypass(14));
  EXPECT_FALSE(mLayer->GetBlendModeBypass(12));
  mLayer->SetBlendModeBypass(24, true);
  // After code 24 sets every bit, code 23 reads true while codes 24 and 0 still read false.
  EXPECT_TRUE(mLayer->GetBlendModeBypass(23));
  EXPECT_FALSE(mLayer->GetBlendModeBypass(24));
  EXPECT_FALSE(mLayer->GetBlendModeBypass(0));
}

TEST_F(AnimLayerTest, CurveNodesForAnimatableProperties) {
  ZnxObject* object = ZnxObject::Create(mScene, "object");
  ZnxProperty level = ZnxProperty::Create(object, ZnxNumberDT, "Level");
  // Counting objects before the failing call shows it created none.
  const int32_t objects = mManager->GetObjectCount();
  EXPECT_EQ(mLayer->CreateCurveNode(level), nullptr);  // not animatable: nothing made
  EXPECT_EQ(mManager->GetObjectCount(), objects);
  EXPECT_EQ(level.CountSources(), 0);

  level.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  ZnxAnimCurveNode* node = mLayer->CreateCurveNode(level);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(mLayer->IsMember(node));
  EXPECT_TRUE(level.HasFlag(ZnxPropertyFlags::eAnimated));
  EXPECT_TRUE(level.IsConnectedSource(node));
  // A curve node for a one-number property has one channel and takes the property's name.
  EXPECT_EQ(node->GetChannelCount(), 1);
  EXPECT_STREQ(node->GetName(), "Level");

  ZnxAnimLayer* loose = ZnxAnimLayer::Create(mManager, "loose");
  EXPECT_EQ(loose->CreateCurveNode(level), nullptr);  // in no scene
}
