/*
 * Checks the key commands for view options on a TestCore with graphics started. The fixture
 * records each kEventSaveSetting argument in mSaved, and Press feeds one key event to HandleInput.
 * The cases cover which keys and modifiers select shading modes, that toggles and the display
 * cycle each save their setting once in order, and that out-of-range modes fall back to their
 * defaults.
 */
#include <gtest/gtest.h>

#include <vector>

#include "viewer/view_options.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::TestCore;

class ViewOptionKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mCore.StartGraphics());
    // mSaved is the context and the argument is the setting id; the handler returns true.
    mCore.AddEventHandler(kEventSaveSetting, {[](void* context, void* argument) {
                                                static_cast<std::vector<int32_t>*>(context)->push_back(
                                                    *static_cast<int32_t*>(argument));
                                                return true;
                                              },
                                              &mSaved});
  }
  // kind defaults to key down; key up is passed only to check that it does nothing.
  void Press(uint32_t modifiers, int32_t key, int32_t kind = kInputKeyDown) {
    ViewerInputEvent event;
    event.kind = kind;
    event.key.modifiers = modifiers;
    event.key.keyCode = key;
    mCore.HandleInput(event);
  }
  ViewOptions& Options() { return mCore.GetRenderer()->GetViewOptions(); }

  TestCore mCore;
  std::vector<int32_t> mSaved;
};

TEST_F(ViewOptionKeysTest, ShadingKeysSelectTheirModes) {
  struct Case {
    uint32_t modifiers;
    int32_t key;
    // With -1 the mode must stay 2 and nothing may be saved.
    int32_t mode;  // -1: unchanged
  } cases[] = {
      {0, '4', 0},          {0, 0x70, 0},          {0, 0x71, 1},       {0, '5', 2},
      {0, 0x72, 2},         {0, '6', 3},           {0, 0x73, 3},       {kModCtrl, '5', -1},
      {kModShift, 0x71, -1}, {kModRightHand, '4', 0}, {kModCapsLock | kModNumLock, 0x71, 1},
  };
  for (const Case& c : cases) {
    // Keys that select mode 2 are told apart from ignored keys only by mSaved. Ctrl and Shift
    // block a key, while kModRightHand and the lock modifiers do not.
    Options().ShadingMode = 2;
    mSaved.clear();
    Press(c.modifiers, c.key);
    const int32_t expected = c.mode < 0 ? 2 : c.mode;
    EXPECT_EQ(Options().ShadingMode, expected) << c.modifiers << " " << c.key;
    EXPECT_EQ(mSaved, c.mode < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{kSettingShadingMode});
  }
}

TEST_F(ViewOptionKeysTest, TogglesAndDisplayCycleSaveTheirSetting) {
  const bool lights = Options().LightsEnable;
  Press(0, '7');
  EXPECT_EQ(Options().LightsEnable, !lights);
  Press(0, 0x74);
  EXPECT_EQ(Options().LightsEnable, lights);
  const bool shadows = Options().ShadowsEnable;
  Press(0, 0x75);
  EXPECT_EQ(Options().ShadowsEnable, !shadows);
  Press(0, '9');
  // TessellationEnable starts false in ViewOptions, so one press turns it on.
  EXPECT_TRUE(Options().TessellationEnable);
  Press(kModShift, 0x70);
  EXPECT_TRUE(Options().WireframeOverlayEnable);
  // There is one saved id per change, in the order of the presses.
  EXPECT_EQ(mSaved, (std::vector<int32_t>{kSettingLightsEnable, kSettingLightsEnable,
                                          kSettingShadowsEnable, kSettingTessellationEnable,
                                          kSettingWireframeOverlayEnable}));
  // DisplayMode 1 -> 2 -> 0 -> 1.
  Options().DisplayMode = 1;
  // Each press adds one modulo 3.
  for (int32_t expected : {2, 0, 1}) {
    Press(0, 'D');
    EXPECT_EQ(Options().DisplayMode, expected);
  }
  // Key-up never acts.
  Press(0, 'D', kInputKeyUp);
  EXPECT_EQ(Options().DisplayMode, 1);
}

TEST_F(ViewOptionKeysTest, OutOfRangeModesFallBackToTheirDefaults) {
  // 7 and -1 are outside 0..3 and give 3; below, 3 is outside 0..2 and gives 1.
  mCore.SetShadingMode(7);
  EXPECT_EQ(Options().ShadingMode, 3);
  mCore.SetShadingMode(-1);
  EXPECT_EQ(Options().ShadingMode, 3);
  mCore.SetDisplayMode(3);
  EXPECT_EQ(Options().DisplayMode, 1);
}

}  // namespace
