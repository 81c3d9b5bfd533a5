/*
 * Exercises the viewer core through TestCore: its defaults before graphics start, the table that
 * holds one handler per event, how a failed renderer start leaves the core and how Shutdown
 * releases it, and how input reaches the renderer or fires the open-dialog event. Handlers are
 * function-and-context pairs, so Record and RecordTwice write into an int passed as context, and
 * the test can see which handler ran. The open-dialog test also shows that a key pressed before
 * StartGraphics has no effect.
 */
#include <gtest/gtest.h>

#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::TestCore;

// Writes the int that the argument points at into the context, or -1 when the event fires without
// an argument, and reports the event as handled.
bool Record(void* context, void* argument) {
  *static_cast<int*>(context) = argument ? *static_cast<int*>(argument) : -1;
  return true;
}

// Ignores the argument and always writes 2, so the test can tell it from Record, which writes the
// id that was fired (7 here).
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
  // A handler with no function still takes the slot, and firing it returns false instead of
  // calling through null.
  EXPECT_TRUE(core.AddEventHandler(kEventRefreshScreens, {nullptr, &seen}));
  EXPECT_FALSE(core.FireEvent(kEventRefreshScreens));
  // Removing the handler empties the slot, so the next fire of the same event reports that it was
  // not handled.
  EXPECT_TRUE(core.RemoveEventHandler(kEventSaveSetting));
  EXPECT_FALSE(core.FireEvent(kEventSaveSetting, &id));
}

TEST(ViewerCoreTest, AFailingRendererLeavesTheCoreNotReadyAndStillShutsDown) {
  // Built so that StartGraphics fails, as the assertion below requires.
  TestCore core(false);
  EXPECT_FALSE(core.StartGraphics());
  EXPECT_NE(core.GetRenderer(), nullptr) << "the renderer stays allocated";
  EXPECT_EQ(core.GetUiMovieManager(), nullptr);
  EXPECT_FALSE(core.IsSceneReady());
  core.Shutdown();
  EXPECT_EQ(core.GetRenderer(), nullptr);
  EXPECT_EQ(core.GetManager(), nullptr);
  // A second Shutdown, after the renderer and manager are gone, must do no harm.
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
  // The test renderer records the window events it was given, and the key pressed between resize
  // begin and end is not among them.
  auto* renderer = static_cast<viewer_test::TestRenderer*>(core.GetRenderer());
  EXPECT_EQ(renderer->mWindowEvents, (std::vector<int32_t>{11, 13}));
}

TEST(ViewerCoreTest, CtrlOAsksForTheOpenDialog) {
  TestCore core;
  int opened = 0;
  core.AddEventHandler(kEventOpenDialog, {[](void* context, void*) {
                                            ++*static_cast<int*>(context);
                                            return true;
                                          },
                                          &opened});
  ViewerInputEvent key;
  key.kind = kInputKeyDown;
  key.key.keyCode = 'O';
  key.key.modifiers = kModCtrl;
  core.HandleInput(key);
  EXPECT_EQ(opened, 0) << "without a renderer input is dropped";
  ASSERT_TRUE(core.StartGraphics());
  struct Case {
    int32_t kind;
    uint32_t modifiers;
    int32_t code;
    int opens;
  } cases[] = {
      {kInputKeyDown, kModCtrl, 'O', 1},
      {kInputKeyDown, kModCtrl | kModRightHand | kModCapsLock, 'O', 1},
      {kInputKeyUp, kModCtrl, 'O', 0},
      {kInputKeyDown, 0, 'O', 0},
      {kInputKeyDown, kModCtrl | kModShift, 'O', 0},
      {kInputKeyDown, kModCtrl, 'P', 0},
  };
  // Each case resets the counter, so an expected 1 means exactly one open-dialog fire; the extra
  // right-hand and caps-lock bits still open the dialog, while key-up, no Ctrl, Ctrl+Shift or
  // another key do not.
  for (const Case& c : cases) {
    opened = 0;
    key.kind = c.kind;
    key.key.modifiers = c.modifiers;
    key.key.keyCode = c.code;
    core.HandleInput(key);
    EXPECT_EQ(opened, c.opens) << c.kind << " " << c.modifiers << " " << c.code;
  }
}

}  // namespace
