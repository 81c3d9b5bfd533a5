// Playback over a take's range (loop, stop, snap), stepping, the time slider, the time-text
// fields, take and camera switching, and the playback keys.
#include <gtest/gtest.h>

#include <string>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/viewer_test_support.h"

namespace {

// Starts graphics, registers the test scene reader, loads a one-node scene written to a temporary
// folder and sets the global time mode to 30 frames a second. TearDown clears the scene and
// restores the saved mode, so the time mode does not carry over to other tests.
class ViewerPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSavedMode = ZnxTime::GetGlobalTimeMode();
    ASSERT_TRUE(mCore.StartGraphics());
    viewer_test::RegisterSceneFileReader(mCore.GetManager());
    viewer_test::SceneSpec spec;
    spec.nodes = {{"Only", "", "null"}};
    std::string path = mFolder.Sub("scene.tnx");
    ASSERT_TRUE(viewer_test::WriteSceneFile(path, spec));
    // The scene must be loaded before Take is used, since takes are created in the core's scene.
    ASSERT_TRUE(mCore.LoadScene(path.c_str()));
    // 30 frames a second: one frame is 1539538600 ticks.
    ZnxTime::SetGlobalTimeMode(ZnxTime::TimeModeFromFrameRate(30.0, 0.001));
  }
  void TearDown() override {
    mCore.ClearScene();
    ZnxTime::SetGlobalTimeMode(mSavedMode);
  }
  // Creates a take in the loaded scene that spans zero to the given number of ticks;
  // SetCurrentTake must still be called before it is used.
  ZnxAnimStack* Take(const char* name, int64_t stopTicks) {
    ZnxAnimStack* take = ZnxAnimStack::Create(mCore.GetScene(), name);
    take->SetLocalTimeSpan(ZnxTimeSpan(ZnxTime(0), ZnxTime(stopTicks)));
    return take;
  }
  // Sends a single key event through HandleInput, the same path real input takes.
  void Key(int32_t code, uint32_t modifiers = 0, int32_t kind = kInputKeyDown) {
    ViewerInputEvent event;
    event.kind = kind;
    event.key.keyCode = code;
    event.key.modifiers = modifiers;
    mCore.HandleInput(event);
  }
  // One frame at 30 frames a second, in ticks; the first test checks it against GetOneFrameValue.
  static constexpr int64_t kFrame = ZnxTime::kOneSecond / 30;

  int32_t mSavedMode = 0;
  ZnxTestFolder mFolder;
  viewer_test::TestCore mCore;
};

TEST_F(ViewerPlaybackTest, LoopStopAndSnap) {
  ASSERT_EQ(ZnxTime::GetOneFrameValue(0), kFrame);
  mCore.SetCurrentTake(Take("One", ZnxTime::kOneSecond));
  struct Case {
    bool loop;
    int64_t expected;
    bool playing;
  } const cases[] = {{true, 0, true}, {false, ZnxTime::kOneSecond, false}};
  // Each case starts again from the start. Two advances of 0.6 s overshoot the one-second take, so
  // looping lands on 0 and keeps playing, while without looping the time stays at the stop and
  // playback ends.
  for (const Case& c : cases) {
    mCore.SetLoopEnabled(c.loop);
    mCore.GoToStart();
    mCore.TogglePlay();
    mCore.Advance(0.6f);
    EXPECT_EQ(mCore.GetCurrentTime().Get(), 18 * kFrame);  // 0.6 s is frame 18
    mCore.Advance(0.6f);                                   // reaches the end
    EXPECT_EQ(mCore.GetCurrentTime().Get(), c.expected) << c.loop;
    EXPECT_EQ(mCore.GetExactTime().Get(), c.expected) << c.loop;
    EXPECT_EQ(mCore.IsPlaying(), c.playing) << c.loop;
    // Pausing here lets the next case's TogglePlay start playback again.
    if (mCore.IsPlaying()) mCore.TogglePlay();
  }
  // Snapping: the shown time stays on frames while the exact time keeps the real steps.
  mCore.SetLoopEnabled(true);
  mCore.GoToStart();
  mCore.TogglePlay();
  // Seven steps of 0.01 s bring the exact time to 0.07 s, which is 2.1 frames, while the shown
  // time stays on whole frames and ends at frame 2.
  for (int i = 0; i < 7; ++i) {
    mCore.Advance(0.01f);
    EXPECT_EQ(mCore.GetCurrentTime().Get() % kFrame, 0) << i;
  }
  EXPECT_NEAR(mCore.GetExactTime().GetSecondDouble(), 0.07, 1e-6);
  EXPECT_EQ(mCore.GetCurrentTime().Get(), 2 * kFrame);
  mCore.TogglePlay();
  // With snapping off, a time of a third of a frame is shown as it was set.
  mCore.SetSnapOnFrames(false);
  mCore.SetTime(ZnxTime(kFrame / 3));
  EXPECT_EQ(mCore.GetCurrentTime().Get(), kFrame / 3);
  // Outside the range the time is clamped.
  mCore.SetTime(ZnxTime(-5));
  EXPECT_EQ(mCore.GetCurrentTime().Get(), 0);
  mCore.SetTime(ZnxTime(ZnxTime::kOneHour));
  EXPECT_EQ(mCore.GetCurrentTime().Get(), ZnxTime::kOneSecond);
}

TEST_F(ViewerPlaybackTest, SteppingAndTheSlider) {
  mCore.SetCurrentTake(Take("One", ZnxTime::kOneSecond));
  // Stepping back from frame 0 is clamped at the start of the range.
  mCore.StepBackward();
  EXPECT_EQ(mCore.GetCurrentTime().Get(), 0);
  mCore.StepForward();
  EXPECT_EQ(mCore.GetCurrentTime().Get(), kFrame);
  mCore.GoToEnd();
  // Stepping past the end is clamped to the one-second stop.
  mCore.StepForward();
  EXPECT_EQ(mCore.GetCurrentTime().Get(), ZnxTime::kOneSecond);
  // Stepping stops playback.
  mCore.TogglePlay();
  mCore.StepBackward();
  EXPECT_FALSE(mCore.IsPlaying());
  // One step back from the stop, which is frame 30, gives frame 29.
  EXPECT_EQ(mCore.GetCurrentTime().Get(), 29 * kFrame);
  mCore.SetTimeFromSlider(10.0);
  EXPECT_DOUBLE_EQ(mCore.GetCurrentFrame(), 10.0);
  mCore.TogglePlay();
  mCore.SetTimeFromSlider(20.0);
  EXPECT_DOUBLE_EQ(mCore.GetCurrentFrame(), 10.0);  // ignored while playing
  mCore.TogglePlay();
  // Frame 500 lies beyond the 30-frame take, so it is clamped to the stop.
  mCore.SetTimeFromSlider(500.0);
  EXPECT_EQ(mCore.GetCurrentTime().Get(), ZnxTime::kOneSecond);
}

TEST_F(ViewerPlaybackTest, TimeTextsStartAtTheFieldTheRangeNeeds) {
  // At 30 frames a second: time code from the first field the range needs to the frames, a
  // star for a part frame; frame counts are stop × 30.
  struct Case {
    int64_t stop;
    int32_t field;
    const char* timeCode;
    const char* frames;
  } const cases[] = {
      {30 * ZnxTime::kOneSecond, 2, "30:00", "900"},
      {ZnxTime::kOneMinute - 1, 2, "59:29*", "1799*"},
      {ZnxTime::kOneMinute, 1, "01:00:00", "1800"},
      {10 * ZnxTime::kOneMinute, 1, "10:00:00", "18000"},
      {ZnxTime::kOneHour, 0, "001:00:00:00", "108000"},
      {2 * ZnxTime::kOneHour, 0, "002:00:00:00", "216000"},
  };
  // Each case sets a take from zero to the stop, checks which first field is chosen, then checks
  // the stop text under both protocols. A stop one tick short of a minute still gets field 2,
  // because it lies below a minute.
  for (const Case& c : cases) {
    mCore.SetCurrentTake(Take("Range", c.stop));
    EXPECT_EQ(mCore.GetFirstTimeField(), c.field) << c.stop;
    mCore.SetTimeProtocol(0);
    EXPECT_STREQ(mCore.GetStopTimeText().Buffer(), c.timeCode) << c.stop;
    mCore.SetTimeProtocol(1);
    EXPECT_STREQ(mCore.GetStopTimeText().Buffer(), c.frames) << c.stop;
  }
  // Without a take: one take called "Take 001" and five seconds.
  mCore.SetCurrentTake(nullptr);
  ZnxTime start, stop;
  mCore.GetPlayRange(&start, &stop);
  EXPECT_EQ(stop.Get(), 5 * ZnxTime::kOneSecond);
  EXPECT_EQ(mCore.GetTakeCount(), 1);
  EXPECT_STREQ(mCore.GetTakeName(0), "Take 001");
  EXPECT_STREQ(mCore.GetTakeName(-1), "Take 001");
}

TEST_F(ViewerPlaybackTest, CamerasCycleAndTakesSwitch) {
  ASSERT_EQ(mCore.GetCameraCount(), 4);
  const char* expected[] = {"Perspective", "Top", "Front", "Left"};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mCore.GetCurrentCameraIndex(), i);
    EXPECT_STREQ(mCore.GetCameraName(i), expected[i]);
    // Each press of C moves to the next camera, and after the fourth press the index wraps back to
    // 0.
    Key('C');
  }
  EXPECT_EQ(mCore.GetCurrentCameraIndex(), 0);
  // Index 4 is past the end of the list, so the fallback name is returned.
  EXPECT_STREQ(mCore.GetCameraName(4), "No Camera");
  // One take: T does nothing.
  EXPECT_EQ(mCore.GetTakeCount(), 1);
  Key('T');
  EXPECT_EQ(mCore.GetCurrentTakeIndex(), 0);
}

TEST_F(ViewerPlaybackTest, PlaybackKeys) {
  mCore.SetCurrentTake(Take("One", ZnxTime::kOneSecond));
  const int32_t kLeft = 0x25, kRight = 0x27, kComma = 0xBC, kPeriod = 0xBE;
  struct Case {
    int32_t key;
    uint32_t modifiers;
    int64_t before, after;
  } const cases[] = {
      {kRight, 0, 0, kFrame},                                   // step forward
      {kPeriod, 0, 0, kFrame},
      {kPeriod, 4, 0, kFrame},                                  // Alt: the same step
      {kRight, 2, 0, ZnxTime::kOneSecond},                      // Ctrl: to the end
      {kLeft, 0, 5 * kFrame, 4 * kFrame},
      {kComma, 4, 5 * kFrame, 4 * kFrame},
      {kLeft, 2, 5 * kFrame, 0},                                // Ctrl: to the start
      {0x24, 0, 5 * kFrame, 0},                                 // Home
      {0x08, 0, 5 * kFrame, 0},                                 // Backspace
      {0x23, 0, 5 * kFrame, ZnxTime::kOneSecond},               // End
      {kRight, 2 | 0x40, 0, ZnxTime::kOneSecond},               // right-hand bit ignored
      {kRight, 1, 5 * kFrame, 5 * kFrame},                      // Shift: nothing
      {kComma, 2, 5 * kFrame, 5 * kFrame},                      // Ctrl+comma: nothing
  };
  // Each case sets the starting time, presses the key and checks where the time lands. Ctrl sends
  // left and right to the ends, Alt gives the same step as no modifier, and Shift, or Ctrl with
  // comma, leaves the time unchanged.
  for (const Case& c : cases) {
    mCore.SetTime(ZnxTime(c.before));
    Key(c.key, c.modifiers);
    EXPECT_EQ(mCore.GetCurrentTime().Get(), c.after) << std::hex << c.key << " " << c.modifiers;
  }
  // Both keys toggle playback on key-down only, so the key-up between the two presses leaves
  // playback running.
  for (int32_t key : {0x0D, 0x20}) {
    Key(key);
    EXPECT_TRUE(mCore.IsPlaying()) << key;
    Key(key, 0, kInputKeyUp);  // key-up does nothing
    EXPECT_TRUE(mCore.IsPlaying()) << key;
    Key(key);
    EXPECT_FALSE(mCore.IsPlaying()) << key;
  }
}

}  // namespace
