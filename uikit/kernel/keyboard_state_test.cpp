/*
 * Tests KeyboardState on a fresh instance per test, released in TearDown. The tests cover the 228
 * code limit, the 100-record queue dropping overflow, the modifier bits and Reset, and which event
 * kinds reach the listener.
 */
#include "uikit/kernel/keyboard_state.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa {
namespace {

class KeyboardStateTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    keys = new KeyboardState;
  }
  void TearDown() override {
    // KeyboardState is reference counted, so it is released rather than deleted.
    keys->Release();
    KitTest::TearDown();
  }
  KeyboardState* keys = nullptr;
};

TEST_F(KeyboardStateTest, KeyCodesUpTo228AreRecorded) {
  keys->SetKeyDown(228, 0, 0, true);
  keys->SetKeyDown(229, 0, 0, true);
  EXPECT_TRUE(keys->IsKeyDown(228));
  EXPECT_FALSE(keys->IsKeyDown(229));
  // Code 229 is ignored entirely, including its queue request.
  EXPECT_EQ(keys->GetQueuedCount(), 1u);
  keys->SetKeyUp(228, 0, 0, false);
  EXPECT_FALSE(keys->IsKeyDown(228));
  // With queue false only the bitset changes.
  EXPECT_EQ(keys->GetQueuedCount(), 1u);
}

TEST_F(KeyboardStateTest, TheRingHoldsOneHundredEvents) {
  // Codes stay 0 to 100, all valid; the 101st call, charValue 100, is the one dropped.
  for (uint32_t i = 0; i < 101; ++i) keys->SetKeyDown(i % 200, i, uint8_t(i), true);
  EXPECT_EQ(keys->GetQueuedCount(), 100u);
  EXPECT_EQ(keys->GetQueued(0).charValue, 0u);
  EXPECT_EQ(keys->GetQueued(99).charValue, 99u);  // the 101st was dropped
  EXPECT_EQ(keys->GetQueued(99).type, uint32_t(KeyboardState::Event_KeyDown));
  EXPECT_EQ(keys->GetQueued(99).reserved, 0u);
}

TEST_F(KeyboardStateTest, ModifiersAndReset) {
  keys->SetToggle(KeyboardState::Key_CapsLock, true);
  keys->SetKeyDown(KeyboardState::Key_Shift, 0, 0, false);
  // Shift 0x01 plus Caps Lock 0x08 gives 9.
  EXPECT_EQ(keys->GetModifiers(), 9);
  keys->SetKeyDown(KeyboardState::Key_Control, 0, 0, false);
  keys->SetKeyDown(KeyboardState::Key_Alt, 0, 0, false);
  keys->SetToggle(KeyboardState::Key_NumLock, true);
  keys->SetToggle(KeyboardState::Key_ScrollLock, true);
  // 65 is not a lock key, so SetToggle ignores it; 0x3F is all six modifier bits.
  keys->SetToggle(65, true);
  EXPECT_EQ(keys->GetModifiers(), 0x3F);
  keys->SetKeyDown(65, 'a', 0, true);
  keys->Reset();
  EXPECT_EQ(keys->GetModifiers(), 0);
  EXPECT_EQ(keys->GetQueuedCount(), 0u);
  EXPECT_FALSE(keys->IsKeyDown(65));
}

TEST_F(KeyboardStateTest, ListenerGetsKeyDownAndKeyUpOnly) {
  struct Listener : KeyboardListener {
    void OnKeyDown(const KeyEvent& e) override { seen.push_back(e.KeyCode); }
    void OnKeyUp(const KeyEvent& e) override { seen.push_back(1000 + e.KeyCode); }
    std::vector<uint32_t> seen;
  } listener;
  keys->NotifyListener(KeyEvent{KeyEvent::KeyDown, 1, 0, 0});  // no listener yet
  keys->SetListener(&listener);
  keys->NotifyListener(KeyEvent{KeyEvent::KeyDown, 2, 0, 0});
  keys->NotifyListener(KeyEvent{KeyEvent::KeyUp, 3, 0, 0});
  // Kind 32 is neither KeyDown nor KeyUp, so only codes 2 and 1003 are recorded.
  keys->NotifyListener(KeyEvent{32, 4, 0, 0});
  EXPECT_EQ(listener.seen, (std::vector<uint32_t>{2, 1003}));
}

}  // namespace
}  // namespace Calyxa
