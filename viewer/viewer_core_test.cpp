#include <gtest/gtest.h>

#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::TestCore;

bool Record(void* context, void* argument) {
  *static_cast<int*>(context) = argument ? *static_cast<int*>(argument) : -1;
  return true;
}

bool RecordTwice(void* context, void*) {
  *static_cast<int*>(context) = 2;
  return true;
}

TEST(ViewerCoreTest, StartsWithItsDefaults) {
  TestCore core;
  EXPECT_NE(core.GetManager(), nullptr);
  EXPECT_EQ(core.GetScene(), nullptr);
  EXPECT_EQ(core.GetRenderer(), nullptr);
  EXPECT_FALSE(core.IsSceneReady());
  EXPECT_FALSE(core.IsPlaying());
  EXPECT_EQ(core.GetTimeMode(), 3);
  EXPECT_EQ(core.GetCurrentTime().Get(), 0);
}

TEST(ViewerCoreTest, OneHandlerPerEvent) {
  TestCore core;
  int seen = 0;
  EXPECT_FALSE(core.FireEvent(kEventOpenUrl)) << "no handler: nothing happens";
  EXPECT_TRUE(core.AddEventHandler(kEventSaveSetting, {&Record, &seen}));
  int id = 7;
  EXPECT_TRUE(core.FireEvent(kEventSaveSetting, &id));
  EXPECT_EQ(seen, 7);
  EXPECT_TRUE(core.AddEventHandler(kEventSaveSetting, {&RecordTwice, &seen}));
  EXPECT_TRUE(core.FireEvent(kEventSaveSetting, &id));
  EXPECT_EQ(seen, 2) << "the second handler replaced the first";
  EXPECT_TRUE(core.AddEventHandler(kEventRefreshScreens, {nullptr, &seen}));
  EXPECT_FALSE(core.FireEvent(kEventRefreshScreens));
  EXPECT_TRUE(core.RemoveEventHandler(kEventSaveSetting));
  EXPECT_FALSE(core.FireEvent(kEventSaveSetting, &id));
}

TEST(ViewerCoreTest, AFailingRendererLeavesTheCoreNotReadyAndStillShutsDown) {
  TestCore core(false);
  EXPECT_FALSE(core.StartGraphics());
  EXPECT_NE(core.GetRenderer(), nullptr) << "the renderer stays allocated";
  EXPECT_EQ(core.GetUiMovieManager(), nullptr);
  EXPECT_FALSE(core.IsSceneReady());
  core.Shutdown();
  EXPECT_EQ(core.GetRenderer(), nullptr);
  EXPECT_EQ(core.GetManager(), nullptr);
  core.Shutdown();
}

TEST(ViewerCoreTest, ResizeEventsGoToTheRenderer) {
  TestCore core;
  ASSERT_TRUE(core.StartGraphics());
  ViewerInputEvent begin;
  begin.kind = kInputResizeBegin;
  ViewerInputEvent key;
  key.kind = kInputKeyDown;
  ViewerInputEvent end;
  end.kind = kInputResizeEnd;
  core.HandleInput(begin);
  core.HandleInput(key);
  core.HandleInput(end);
  auto* renderer = static_cast<viewer_test::TestRenderer*>(core.GetRenderer());
  EXPECT_EQ(renderer->mWindowEvents, (std::vector<int32_t>{11, 13}));
}

}  // namespace
