/*
 * Tests for the channel-tree handles and the collapse helpers. A tree is written to a memory field
 * stream in both formats and read back, both whole and into an existing tree with defaults only.
 * An additive layer is collapsed into the base while the base's curve engines are kept. The tests
 * also check installing and removing the time warp registry, and that null arguments are refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/utils/znx_animation_handles.h"
#include "sdk/utils/znx_animation_utils.h"

namespace {

// A three-channel additive tree: base keys 1 at 0 s and 1 s, a layer keyed 2 at the same times.
CurveChannelNode* CollapseLayeredTree() {
  CurveChannelNode* node = CurveChannelNode::CreateForDataType(CurveChannelDataType::Vector(), "T");
  node->SetLayerType(CurveChannelNode::kLayerAdditive);
  node->CreateMissingCurves();
  // Layer id 1, which the round-trip test checks after reading.
  CurveChannelNode* layer = node->GetLayerCreate(1, true);
  for (int32_t i = 0; i < 3; ++i) {
    for (double t : {0.0, 1.0}) {
      const CurveKeyRecord base = MakeKey(t, 1.0f, CurveKeyFlag::kLinear);
      node->Get(i)->GetCurve()->KeyAdd(base.time, base);
      const CurveKeyRecord upper = MakeKey(t, 2.0f, CurveKeyFlag::kLinear);
      layer->Get(i)->GetCurve()->KeyAdd(upper.time, upper);
    }
  }
  return node;
}

// Writes the handle into a memory stream in version 7 mode with file version 7500 and returns the
// bytes.
std::string CollapseWrite(const ZnxCurveNodeHandle& handle, bool channels) {
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  EXPECT_TRUE(w.CreateMemory(ZnxMalloc(1), 0, nullptr, true, false, &info));
  EXPECT_TRUE(channels ? handle.WriteChannelsTo(&w) : handle.WriteTo(&w));
  void* block = nullptr;
  int64_t size = 0;
  // Close hands back the written block and its size; the bytes are copied before the block is
  // freed.
  w.Close(&block, &size);
  std::string bytes(static_cast<const char*>(block), static_cast<size_t>(size));
  ZnxFree(block);
  return bytes;
}

}  // namespace

// Both write formats must read back three channels, two keys on a channel, and the layer with id
// 1.
TEST(AnimationCollapse, ChannelTreesGoThroughTheStreamAndBack) {
  OwnedChannelTree tree(CollapseLayeredTree());
  ZnxCurveNodeHandle handle(tree.get());
  for (bool channels : {false, true}) {
    SCOPED_TRACE(channels);
    const std::string bytes = CollapseWrite(handle, channels);
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())));
    OwnedChannelTree back(ZnxCurveNodeHandle::ReadFrom(&r));
    ASSERT_NE(back.get(), nullptr);
    ASSERT_EQ(back->GetCount(), 3);
    EXPECT_EQ(back->Get(1)->GetCurve()->GetKeyCount(), 2);
    ASSERT_NE(back->GetNextLayer(), nullptr);
    EXPECT_EQ(back->GetNextLayer()->GetLayerId(), 1);

    // Into an existing tree, keys skipped.
    ZnxFieldStream again(&status, true);
    again.SetVersion7Mode(true);
    ASSERT_TRUE(again.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())));
    OwnedChannelTree target(CurveChannelNode::CreateForDataType(CurveChannelDataType::Vector(), "T"));
    target->CreateMissingCurves();
    // With only kReadDefaultsOnly set, the existing tree takes no keys from the stream.
    EXPECT_TRUE(ZnxCurveNodeHandle::ReadInto(&again, target.get(),
                                             ZnxCurveNodeHandle::kReadDefaultsOnly));
    EXPECT_EQ(target->Get(0)->GetCurve()->GetKeyCount(), 0);
  }
  // An empty handle, a null stream, and a null stream with a tree all fail.
  ZnxCurveNodeHandle empty;
  EXPECT_FALSE(empty.WriteTo(nullptr));
  EXPECT_EQ(ZnxCurveNodeHandle::ReadFrom(nullptr), nullptr);
  EXPECT_FALSE(ZnxCurveNodeHandle::ReadInto(nullptr, tree.get(), 0));
}

// Base 1 plus the additive layer 2 gives 3 at every merge sample. With samples from 0 to 1 s there
// are kOneSecond / period + 1 keys, held in the same engine the base had.
TEST(AnimationCollapse, ChainCollapsesIntoTheBaseKeepingItsEngines) {
  OwnedChannelTree tree(CollapseLayeredTree());
  AnimCurveCore* engine = tree->Get(0)->GetCurve();
  ZnxCurveNodeHandle handle(tree.get());
  ASSERT_TRUE(handle.CollapseChain(nullptr));
  // The same engine, now holding the sum every merge period over the key span.
  ASSERT_EQ(tree->Get(0)->GetCurve(), engine);
  const int64_t period = GetMergePeriod().Get();
  const int32_t expected = int32_t(ZnxTime::kOneSecond / period) + 1;
  EXPECT_EQ(engine->GetKeyCount(), expected);
  for (int32_t k = 0; k < engine->GetKeyCount(); ++k) {
    EXPECT_FLOAT_EQ(engine->GetKeyValue(k), 3.0f) << k;
  }
  // A tree without layers, and an empty handle, have nothing to collapse.
  OwnedChannelTree flat(CurveChannelNode::CreateForDataType(CurveChannelDataType::Vector(), "T"));
  // A tree without layers and an empty handle both return false.
  EXPECT_FALSE(ZnxCurveNodeHandle(flat.get()).CollapseChain(nullptr));
  EXPECT_FALSE(ZnxCurveNodeHandle().CollapseChain(nullptr));
}

// The registry holds the set until null is installed. The collapse with null arguments must return
// without effect.
TEST(AnimationCollapse, TimeWarpSetIsInstalledAndRemoved) {
  ZnxSortedSet set(8);
  ZnxAnimationUtils::SetCurrentTimeWarpSet(&set);
  EXPECT_EQ(GetTimeWarpRegistry(), &set);
  ZnxAnimationUtils::SetCurrentTimeWarpSet(nullptr);
  EXPECT_EQ(GetTimeWarpRegistry(), nullptr);
  ZnxAnimationUtils::CollapseLayeredCurveNodes(nullptr, nullptr);
}
