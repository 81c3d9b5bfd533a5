/*
 * Exercises the input queue, key translation and mouse state on their own, then a mouse state's
 * weak targets against objects made in a loaded, playing movie. The queue test fills past capacity
 * and checks both the drop order and how mouse moves are merged behind keyed records. The
 * translation tests run table cases through KeyToAscii and KeyToEditCode. The mouse tests trace
 * button masks, wheel delta, the moved flag and what Reset and Clear keep.
 */
#include "uikit/orl/movie/input_queue.h"
#include "uikit/orl/movie/key_translation.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl {
namespace {

// Takes a slot from Push and marks it a key record with the code, so that a pop can later be
// checked by KeyCode.
InputRecord* PushKey(InputQueue& queue, uint32_t keyCode) {
  InputRecord* r = queue.Push();
  r->RecordKind = InputRecord::Kind_Key;
  r->Key.KeyCode = keyCode;
  return r;
}

TEST(InputQueueTest, AFullRingDropsItsOldestAndMovesComeLastOncePerMouse) {
  InputQueue queue;
  // 150 pushes go into a queue that holds 100, so the first 50 (codes 0 to 49) are dropped and the
  // pops below expect codes 50 to 149 in order.
  for (uint32_t i = 0; i < 150; ++i) PushKey(queue, i);
  EXPECT_EQ(queue.GetCount(), 100u);
  // Mouse 3 moves twice, then mouse 1: each comes out once, at its last point, mice in order,
  // after every queued record.
  queue.SetMousePosition(3, 1, 2);
  queue.SetMousePosition(3, 30, 40);
  queue.SetMousePosition(1, 5, 6);
  // The test expects no record at all for this index: only mice 1 and 3 come out below.
  queue.SetMousePosition(6, 9, 9);  // no such mouse
  for (uint32_t i = 50; i < 150; ++i) {
    InputRecord* r = queue.Pop();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Key.KeyCode, i);
  }
  // Mouse 1 comes out first although it moved after mouse 3, because pending moves leave in mouse
  // order rather than call order.
  InputRecord* first = queue.Pop();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RecordKind, InputRecord::Kind_Mouse);
  EXPECT_EQ(first->Mouse.Mouse, 1);
  EXPECT_EQ(first->Mouse.Action, InputRecord::Action_Move);
  InputRecord* second = queue.Pop();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Mouse.Mouse, 3);
  // Only the last position of mouse 3, (30, 40), survives; the earlier (1, 2) is merged away.
  EXPECT_EQ(second->Mouse.X, 30);
  EXPECT_EQ(second->Mouse.Y, 40);
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(queue.GetPendingMoves(), 0u);

  // Clear drops a pending move and a queued key alike.
  queue.SetMousePosition(0, 1, 1);
  PushKey(queue, 7);
  queue.Clear();
  EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(KeyTranslationTest, UsLayoutCharacters) {
  constexpr uint8_t S = 0x01, C = 0x08;
  struct Case {
    uint32_t key;
    uint8_t mods;
    char expect;
  };
  // Traced cases: {65, S | C} gives 'a' because Shift and Caps Lock cancel on letters; {105, C} is
  // keypad 9, which ignores both; 108, 112, 193, 218 and 223 fall outside every range and give 0.
  const Case cases[] = {
      {65, 0, 'a'},   {65, S, 'A'},   {65, C, 'A'},   {65, S | C, 'a'}, {90, S, 'Z'},  {32, S, ' '},
      {48, 0, '0'},   {57, 0, '9'},   {96, S, '0'},   {105, C, '9'},    {106, S, '*'}, {107, 0, '+'},
      {108, 0, 0},    {109, S, '-'},  {110, 0, '.'},  {111, S, '/'},    {112, 0, 0},   {186, 0, ';'},
      {186, S, ':'},  {186, C, ';'},  {187, 0, '='},  {187, S, '+'},  {188, 0, ','},    {188, S, '<'}, {189, 0, '-'},
      {189, S, '_'},  {190, 0, '.'},  {190, S, '>'},  {191, 0, '/'},    {191, S, '?'}, {192, 0, '`'},
      {192, S, '~'},  {193, 0, 0},    {218, S, 0},    {219, 0, '['},    {219, S, '{'}, {220, 0, '\\'},
      {220, S, '|'},  {221, 0, ']'},  {221, S, '}'},  {222, 0, '\''},   {222, S, '"'}, {223, 0, 0},
      {31, 0, 0},     {47, 0, 0},     {1000, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyToAscii(c.key, c.mods), uint8_t(c.expect)) << "key " << c.key << " mods " << int(c.mods);
  }
  const char shiftedDigits[] = ")!@#$%^&*(";
  // Shift maps each digit through the shifted row, so 50 gives '@'; Caps Lock alone leaves digits
  // as they are.
  for (uint32_t key = 48; key <= 57; ++key) {
    EXPECT_EQ(KeyToAscii(key, S), uint8_t(shiftedDigits[key - 48])) << key;
    EXPECT_EQ(KeyToAscii(key, C), uint8_t('0' + (key - 48))) << "caps lock leaves digits " << key;
  }
}

TEST(KeyTranslationTest, EditCodes) {
  // Pairs of key code and expected editing code; the ASCII byte passed does not matter for these
  // keys.
  const std::pair<uint32_t, int32_t> keys[] = {{8, 8},   {9, 18},  {13, 13}, {27, 19}, {33, 16},
                                               {34, 17}, {35, 4},  {36, 3},  {37, 1},  {38, 14},
                                               {39, 2},  {40, 15}, {45, 5},  {46, 6}};
  for (const auto& [key, code] : keys) EXPECT_EQ(KeyToEditCode(key, 'x'), code) << key;
  EXPECT_EQ(KeyToEditCode(65, 'a'), 'a');
  // A byte below 32 on a key without an editing code gives Edit_None (0), while 1000 with ' '
  // passes 32 through.
  EXPECT_EQ(KeyToEditCode(65, 31), 0);
  EXPECT_EQ(KeyToEditCode(1000, ' '), ' ');
}

// Fills the mouse fields by position: the wheel delta comes before the action, and the last field
// is zero.
InputRecord::MouseFields MouseRecord(float x, float y, uint16_t buttons, uint8_t action, int8_t wheel = 0) {
  return InputRecord::MouseFields{x, y, buttons, wheel, action, 0};
}

TEST(MouseStateTest, UpdateFollowsButtonsWheelAndMoves) {
  MouseState m;
  m.Clear();
  // Measured from the cleared position (0, 0), the point (10, 20) counts as a move, and the record
  // sets HasPosition.
  m.Update(MouseRecord(10, 20, 1, InputRecord::Action_Down));
  EXPECT_EQ(m.Buttons, 1u);
  EXPECT_EQ(m.PreviousButtons, 0u);
  EXPECT_EQ(m.Flags & (MouseState::Flag_Moved | MouseState::Flag_HasPosition),
            MouseState::Flag_Moved | MouseState::Flag_HasPosition);
  // The point is the same as before, so Moved clears, and the mask 4 is ORed in: 1 | 4 = 5.
  m.Update(MouseRecord(10, 20, 4, InputRecord::Action_Move));
  EXPECT_EQ(m.Buttons, 5u) << "a move with a mask adds it";
  EXPECT_EQ(m.Flags & MouseState::Flag_Moved, 0);
  // An up record removes its mask (5 & ~1 = 4), and the buttons before it, 5, become
  // PreviousButtons.
  m.Update(MouseRecord(10, 21, 1, InputRecord::Action_Up));
  EXPECT_EQ(m.Buttons, 4u);
  EXPECT_EQ(m.PreviousButtons, 5u);
  m.Update(MouseRecord(10, 21, 0, InputRecord::Action_Wheel, -3));
  EXPECT_EQ(m.WheelDelta, -3);
  m.Update(MouseRecord(10, 21, 0, InputRecord::Action_Move, -3));
  EXPECT_EQ(m.WheelDelta, 0) << "only wheel records carry a delta";

  m.ForcedCursor = 3;
  // 0x80 lies above Flag_ResetBits (0x1F), which is all that Reset clears.
  m.Flags |= 0x80;
  m.Reset();
  EXPECT_EQ(m.Buttons, 0u);
  EXPECT_EQ(m.ForcedCursor, -1);
  EXPECT_EQ(m.Flags, 0x80) << "the high bits survive";
}

class MouseTargetTest : public Testing::MovieTestBase {};

TEST_F(MouseTargetTest, TargetChangesRollOverChainAndDeadObjects) {
  MovieDefImpl* def = Load();
  MovieImpl* movie = Play(def);
  ASSERT_NE(movie, nullptr);
  AS3::MovieRoot* root = movie->GetScriptRoot();
  auto* a = new Testing::RecordingObject(root);
  auto* b = new Testing::RecordingObject(root);
  MouseState m;
  m.Clear();
  // After Clear neither side holds an object and TopmostNone is unset, so PreviousNone takes that
  // unset bit and setting none still reports a change.
  m.SetTarget(nullptr);
  EXPECT_TRUE(m.TargetChanged()) << "nothing set before: a change to none";
  // TopmostNone has now moved into PreviousNone, so setting none twice is no change.
  m.SetTarget(nullptr);
  EXPECT_FALSE(m.TargetChanged());
  m.SetTarget(a);
  EXPECT_TRUE(m.TargetChanged());
  m.SetTarget(a);
  EXPECT_FALSE(m.TargetChanged());
  m.SetTarget(b);
  EXPECT_TRUE(m.TargetChanged());
  EXPECT_EQ(m.GetPreviousTarget(), a);

  // Setting index 2 grows the chain to 3, with empty entries 0 and 1; index 9 is past the end.
  EXPECT_TRUE(m.SetRolloverEntry(2, a));
  EXPECT_EQ(m.GetRolloverCount(), 3u);
  EXPECT_EQ(m.GetRolloverEntry(0), nullptr);
  EXPECT_EQ(m.GetRolloverEntry(2), a);
  EXPECT_EQ(m.GetRolloverEntry(9), nullptr);

  m.SetTarget(b);
  // After b is released, both weak sides read null, yet neither None flag is set.
  b->Release();
  // Both sides were set to an object that went: that is a change, not "none twice".
  EXPECT_TRUE(m.TargetChanged());
  EXPECT_EQ(m.GetTarget(), nullptr);
  m.Reset();
  EXPECT_EQ(m.GetRolloverEntry(2), a) << "reset keeps the chain";
  // Once a is released, its chain entry reads null.
  a->Release();
  EXPECT_EQ(m.GetRolloverEntry(2), nullptr);
  m.Clear();
  EXPECT_EQ(m.GetRolloverCount(), 0u);
  movie->Release();
  def->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
