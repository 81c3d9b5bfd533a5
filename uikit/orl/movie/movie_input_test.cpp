/*
 * Tests of how a movie takes host input, from the records it queues to the objects and script root
 * that hear them. Events go in through HandleEvent, directly or through the fixture's Key and
 * Mouse helpers. HandleEvent checks each event and stores keys, presses and host records in a
 * bounded ring, while mouse moves wait as one pending move. ProcessInput then feeds keyboard and
 * mouse states, finds the object under each mouse, and reports to boxes and the script root. The
 * tests read those reports back through TakeLog and support_->root->input, so each check depends
 * on what earlier steps in the same test left behind.
 */
#include "uikit/kernel/keyboard_state.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/input_test_support.h"
#include "uikit/orl/movie/movie_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Strings = std::vector<std::string>;

class MovieInputTest : public Testing::InputTestBase {
 protected:
  // The movie's own input queue, so tests can count, pop and clear records between calls to
  // HandleEvent.
  InputQueue& Queue() { return movie_->GetInputQueue(); }
};

TEST_F(MovieInputTest, KeysQueueAKeyAndACharacterRecordAndTheRingKeepsTheLastHundred) {
  for (uint32_t i = 0; i < 150; ++i) {
    // Key codes cycle through 65..90 and characters through 'a'..'z', so each key's records can be
    // matched again by its index; 3 is the value HandleEvent returns for an accepted event.
    ASSERT_EQ(Key(InputEvent::KeyDown, 65 + i % 26, 'a' + i % 26), 3u);
  }
  ASSERT_EQ(Queue().GetCount(), 100u);
  // 300 records were pushed: the ring holds the key and character records of the last 50 keys.
  for (uint32_t i = 100; i < 150; ++i) {
    // Records come out in push order: each key record is followed by its character record.
    const InputRecord key = *Queue().Pop();
    EXPECT_EQ(key.Key.KeyCode, 65 + i % 26);
    EXPECT_EQ(key.Key.Down, 1);
    const InputRecord character = *Queue().Pop();
    // A character record has no key code and carries kCharacterMark in Modifiers, which is how it
    // differs from a key record.
    EXPECT_EQ(character.Key.KeyCode, 0u);
    EXPECT_EQ(character.Key.CharCode, 'a' + i % 26);
    EXPECT_EQ(character.Key.Modifiers, InputRecord::kCharacterMark);
  }
  // Pop on an empty queue with no pending move yields null.
  EXPECT_EQ(Queue().Pop(), nullptr);

  // Delete queues no character, Enter does; a release never does.
  struct Case {
    uint32_t type, key, character;
    uint64_t records;
  };
  // Tab (9) queues only its key record, and space (32) also queues a character.
  const Case cases[] = {{InputEvent::KeyDown, 46, 127, 1}, {InputEvent::KeyDown, 13, 13, 2},
                        {InputEvent::KeyDown, 9, 9, 1},    {InputEvent::KeyUp, 65, 'a', 1},
                        {InputEvent::KeyDown, 32, 32, 2}};
  for (const Case& c : cases) {
    // Clearing first makes each count cover only that case's records.
    Queue().Clear();
    Key(c.type, c.key, c.character);
    EXPECT_EQ(Queue().GetCount(), c.records) << "key " << c.key;
  }
}

TEST_F(MovieInputTest, MovesCoalesceAndAPressCarriesItsOwnPosition) {
  // Each move is accepted, yet none enters the ring; they fold into the single pending move.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Mouse(InputEvent::MouseMove, float(i), 2), 3u);
  EXPECT_EQ(Queue().GetCount(), 0u) << "moves wait outside the ring";
  Mouse(InputEvent::MouseDown, 20, 30, 0);
  const InputRecord press = *Queue().Pop();
  EXPECT_EQ(press.Mouse.Action, InputRecord::Action_Down);
  EXPECT_EQ(press.Mouse.Buttons, 1);
  EXPECT_FLOAT_EQ(press.Mouse.X, 400);  // 20 pixels in twips
  EXPECT_FLOAT_EQ(press.Mouse.Y, 600);
  EXPECT_EQ(Queue().Pop(), nullptr) << "the press spent the pending move";

  // Popping with an empty ring returns the pending move itself.
  for (int i = 0; i < 10; ++i) Mouse(InputEvent::MouseMove, float(i), 2);
  const InputRecord move = *Queue().Pop();
  EXPECT_EQ(move.Mouse.Action, InputRecord::Action_Move);
  // Only the last of the ten moves survives: x = 9 pixels, 9 × 20 = 180 twips.
  EXPECT_FLOAT_EQ(move.Mouse.X, 180);
  EXPECT_EQ(Queue().Pop(), nullptr);
}

TEST_F(MovieInputTest, WheelDeltasSaturateInsteadOfTurningAround) {
  // The delta clamps to -128..127 and truncates toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN
  // gives 0 and 1e30 clamps to 127.
  const std::pair<float, int> cases[] = {{240, 127}, {-240, -128}, {3.9f, 3}, {-3.9f, -3}, {NAN, 0}, {1e30f, 127}};
  for (const auto& [wheel, expect] : cases) {
    Queue().Clear();
    EXPECT_EQ(Mouse(InputEvent::MouseWheel, 1, 1, 0, 0, wheel), 3u);
    const InputRecord r = *Queue().Pop();
    EXPECT_EQ(r.Mouse.WheelDelta, expect) << wheel;
    EXPECT_EQ(r.Mouse.Action, InputRecord::Action_Wheel);
  }
}

TEST_F(MovieInputTest, HostRecordsAreCheckedBeforeTheyAreQueued) {
  // Mouse 1 of a one-mouse movie, keyboard 6, a key beyond the key tables, a controller 6.
  EXPECT_EQ(Mouse(InputEvent::MouseDown, 1, 1, 0, 1), 0u);
  // A mouse index of -1 is refused like one past the count.
  EXPECT_EQ(Mouse(InputEvent::MouseMove, 1, 1, 0, -1), 0u);
  EXPECT_EQ(Key(InputEvent::KeyDown, 65, 'a', 0, 6), 0u);
  EXPECT_EQ(Key(InputEvent::KeyDown, 229, 0), 0u);
  InputEvent analog;
  analog.EventType = InputEvent::Analog;
  analog.AnalogData = InputEvent::AnalogFields{1, 6, 0.5f, 0.5f};
  EXPECT_EQ(movie_->HandleEvent(analog), 0u);
  InputEvent unknown;
  // An event type the movie does not know is dropped and returns 0.
  unknown.EventType = 7;
  EXPECT_EQ(movie_->HandleEvent(unknown), 0u);
  EXPECT_EQ(Queue().GetCount(), 0u);
  // Rejected events touch neither the ring nor the pending move.
  EXPECT_EQ(Queue().GetPendingMoves(), 0u);
  // Controller 5 is accepted where 6 was refused, so the limit lies between them.
  analog.AnalogData.Controller = 5;
  EXPECT_EQ(movie_->HandleEvent(analog), 3u);
  EXPECT_EQ(Queue().GetCount(), 1u);
}

// The right-hand bit makes Shift (16) also mark 161 and leave 160 clear.
TEST_F(MovieInputTest, ShiftMarksItsSideAndLockBitsSetTheToggles) {
  Key(InputEvent::KeyDown, 16, 0, InputEvent::Mod_RightHand);
  KeyboardState* keys = movie_->GetKeyboardState(0);
  EXPECT_TRUE(keys->IsKeyDown(16));
  EXPECT_TRUE(keys->IsKeyDown(161));
  EXPECT_FALSE(keys->IsKeyDown(160));
  ASSERT_EQ(keys->GetQueuedCount(), 1u) << "only the key itself is recorded";
  EXPECT_EQ(keys->GetQueued(0).keyCode, 16u);
  // Without the right-hand bit, Control marks 162. The caps-lock bit sets the toggle in the
  // keyboard's modifiers.
  Key(InputEvent::KeyDown, 17, 0, InputEvent::Mod_CapsLock);
  EXPECT_TRUE(keys->IsKeyDown(162));
  EXPECT_NE(keys->GetModifiers() & KeyboardState::Mod_CapsLock, 0);
}

TEST_F(MovieInputTest, WindowFocusGatesInputAndLosingItResetsTheStates) {
  Key(InputEvent::KeyDown, 65, 'a');
  Mouse(InputEvent::MouseDown, 5, 5);
  // Key and button states change only when ProcessInput delivers the queued records.
  movie_->ProcessInput();
  EXPECT_EQ(movie_->GetMouse(0)->Buttons, 1u);
  InputEvent lost;
  lost.EventType = InputEvent::FocusLost;
  // Losing focus returns 0, leaves the movie unfocused and clears held keys and mouse buttons.
  EXPECT_EQ(movie_->HandleEvent(lost), 0u);
  EXPECT_FALSE(movie_->IsMovieFocused());
  EXPECT_FALSE(movie_->GetKeyboardState(0)->IsKeyDown(65));
  EXPECT_EQ(movie_->GetMouse(0)->Buttons, 0u);
  // While unfocused, both keys and moves are refused before queuing.
  EXPECT_EQ(Key(InputEvent::KeyDown, 66, 'b'), 0u);
  EXPECT_EQ(Mouse(InputEvent::MouseMove, 5, 5), 0u);
  EXPECT_EQ(Queue().GetCount() + Queue().GetPendingMoves(), 0u);

  InputEvent gained;
  gained.EventType = InputEvent::FocusGained;
  // The lock bits sent with the regained focus set the keyboard's toggles; this event returns 1.
  gained.LockBytes[0] = InputEvent::Mod_NumLock | InputEvent::Mod_ScrollLock;
  EXPECT_EQ(movie_->HandleEvent(gained), 1u);
  EXPECT_TRUE(movie_->IsMovieFocused());
  EXPECT_EQ(movie_->GetKeyboardState(0)->GetModifiers() & 0x38, KeyboardState::Mod_NumLock | KeyboardState::Mod_ScrollLock);
  // The root heard the one mouse update from the earlier ProcessInput, then both focus changes in
  // order.
  EXPECT_EQ(support_->root->input, (Strings{"mouse 0", "focus off", "focus on"}));
}

TEST_F(MovieInputTest, PressReleaseAndWheelReachTheObjectUnderTheMouse) {
  // Box a spans 200..600 twips, so pixel 15 (300 twips) is inside it and box b is far to the
  // right.
  Testing::Box* a = AddBox("a", 200, 200, 400, 400);  // pixels 10..30
  AddBox("b", 2000, 200, 400, 400);
  Mouse(InputEvent::MouseMove, 15, 15);
  movie_->ProcessInput();
  EXPECT_EQ(movie_->GetMouse(0)->GetTarget(), a);
  // The move reaches every interactive object of the level, and the script side's mouse update
  // the target. (Roll and over events go to the kit's own script companions, which keep the
  // counts of mice over them; these boxes' parts are not.)
  EXPECT_EQ(TakeLog(), (Strings{"b event 8 c0", "a event 8 c0", "a mouse 8 c0"}));

  // A press, a release and a wheel step are all queued before one ProcessInput, so the log shows
  // them in queue order.
  Mouse(InputEvent::MouseDown, 15, 15);
  Mouse(InputEvent::MouseUp, 15, 15);
  Mouse(InputEvent::MouseWheel, 15, 15, 0, 0, -2);
  movie_->ProcessInput();
  // The levels hear of the press and release; the script side hands them to the target: a
  // release over the pressed object is a release outside to it, then the release and the click;
  // the wheel follows.
  EXPECT_EQ(TakeLog(), (Strings{"b event 16 c0", "a event 16 c0", "a mouse 16 c0", "a got c0 k1", "b event 32 c0",
                                "a event 32 c0", "a mouse 4096 c0", "a mouse 32 c0", "a mouse 16777228 c0", "a wheel -2",
                                "a mouse 16777230 c0"}));
  // Pressing on a gave it the focus for controller 0.
  EXPECT_EQ(movie_->GetFocusedObject(0), a);

  // The right button sends no button event, but hides the focus rectangle, telling the focused
  // object first; an object that refuses keeps it.
  movie_->GetFocusGroup(0).FocusRectShown = true;
  // A refusing object keeps the focus, so the rectangle stays shown after this right click.
  a->refuseToLose = true;
  Mouse(InputEvent::MouseDown, 15, 15, 1);
  Mouse(InputEvent::MouseUp, 15, 15, 1);
  movie_->ProcessInput();
  EXPECT_TRUE(movie_->IsFocusRectShown(0));
  a->refuseToLose = false;
  // Drops the log of the refused attempt so the next check sees only the new one.
  TakeLog();
  Mouse(InputEvent::MouseDown, 15, 15, 1);
  movie_->ProcessInput();
  EXPECT_EQ(TakeLog(), (Strings{"a losing c0 k2"}));
  EXPECT_FALSE(movie_->IsFocusRectShown(0));
  // The right button is the second bit, so Buttons reads 2 while it is held.
  EXPECT_EQ(movie_->GetMouse(0)->Buttons, 2u);

  // Released away from the object it was pressed on: a release outside.
  Mouse(InputEvent::MouseUp, 15, 15, 1);
  // Press on a at 15 pixels, move to 40 pixels (outside a's 10..30), and release there.
  Mouse(InputEvent::MouseDown, 15, 15);
  Mouse(InputEvent::MouseMove, 40, 15);
  Mouse(InputEvent::MouseUp, 40, 15);
  movie_->ProcessInput();
  // The move is spent by the release, which carries the position: the pressed object gets its
  // release outside, and no click.
  const Strings outside = TakeLog();
  EXPECT_NE(std::find(outside.begin(), outside.end(), "a mouse 4096 c0"), outside.end());
  EXPECT_EQ(std::find(outside.begin(), outside.end(), "a mouse 16777228 c0"), outside.end());

  // Leaving: roll-out; a click on nothing takes the focus away.
  Mouse(InputEvent::MouseMove, 1, 1);
  Mouse(InputEvent::MouseDown, 1, 1);
  movie_->ProcessInput();
  EXPECT_EQ(movie_->GetFocusedObject(0), nullptr);
  const Strings log = TakeLog();
  ASSERT_GE(log.size(), 1u);
  // The focus loss is the last thing logged after the press on empty space.
  EXPECT_EQ(log.back(), "a losing c0 k1");
}

TEST_F(MovieInputTest, CursorsFollowTheTargetUnlessForced) {
  Testing::Box* a = AddBox("a", 200, 200, 400, 400);
  a->cursor = 2;
  Mouse(InputEvent::MouseMove, 15, 15);
  movie_->ProcessInput();
  EXPECT_EQ(movie_->GetMouse(0)->Cursor, 2);
  Mouse(InputEvent::MouseMove, 16, 15);
  movie_->ProcessInput();  // the same target: nothing to tell
  // A forced cursor overrides the one the target asks for, as the check below shows.
  movie_->GetMouse(0)->ForcedCursor = 5;
  Mouse(InputEvent::MouseMove, 1, 1);
  movie_->ProcessInput();
  EXPECT_EQ(movie_->GetMouse(0)->Cursor, 5) << "a forced cursor wins";
  // A cursor report comes only when the target changes: on entering a, and on leaving it with 0,
  // even though the forced 5 is what the mouse shows.
  EXPECT_EQ(support_->root->input, (Strings{"cursor 0 2", "mouse 0", "mouse 0", "cursor 0 0", "mouse 0"}));
}

TEST_F(MovieInputTest, HostRecordsReachTheScriptRootInOrder) {
  InputEvent e;
  e.EventType = InputEvent::TouchB;
  e.TouchBData.Id = 4;
  e.TouchBData.Values[7] = 2.5;
  EXPECT_EQ(movie_->HandleEvent(e), 3u);
  // The TouchB record is popped here, so it never reaches the root.
  EXPECT_EQ(Queue().Pop()->TouchBData.Values[7], 2.5) << "copied unchanged";
  for (uint32_t type : {InputEvent::Analog, InputEvent::TouchC, InputEvent::TouchA}) {
    InputEvent h;
    h.EventType = type;
    EXPECT_EQ(movie_->HandleEvent(h), 3u);
  }
  // Only the three records queued after the pop remain, and they reach the root in the order they
  // were queued.
  movie_->ProcessInput();
  EXPECT_EQ(support_->root->input, (Strings{"host 4", "host 7", "host 5"}));
}

TEST_F(MovieInputTest, CharactersGoToTheFocusedObjectOfTheKeyboardsGroup) {
  Testing::Box* a = AddBox("a", 0, 0, 400, 400);
  Testing::Box* b = AddBox("b", 1000, 0, 400, 400);
  // Two controllers, with keyboard 1 moved to focus group 1, so each box holds the focus of its
  // own group.
  movie_->SetControllerCount(2);
  ASSERT_TRUE(movie_->SetControllerFocusGroup(1, 1));
  ASSERT_TRUE(movie_->SetFocus(a, 0, MovieImpl::Focus_Host));
  ASSERT_TRUE(movie_->SetFocus(b, 1, MovieImpl::Focus_Host));
  TakeLog();
  // Character 'x' (120) typed on keyboard 1 goes to b, the focus of group 1.
  Key(InputEvent::KeyDown, 65, 'x', 0, 1);
  InputEvent character;
  character.EventType = InputEvent::Char;
  // 0x263A is 9786 in decimal; the event names no keyboard and reaches a under controller 0.
  character.CharData = InputEvent::CharFields{0x263A, 0};
  EXPECT_EQ(movie_->HandleEvent(character), 3u);
  movie_->ProcessInput();
  const Strings log = TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "b char 120 c1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "a char 9786 c0"), log.end());
}

TEST_F(MovieInputTest, AMouseWithoutRecordsIsReevaluatedWhenTheTreeChanged) {
  Testing::Box* a = AddBox("a", 0, 0, 400, 400);
  movie_->SetMouseCount(2);
  Mouse(InputEvent::MouseMove, 5, 5, 0, 0);
  Mouse(InputEvent::MouseMove, 10, 10, 0, 1);
  movie_->Advance(0.1f, 0, false);  // a frame runs: the tree counts as changed afterwards
  EXPECT_EQ(movie_->GetMouse(1)->GetTarget(), a);
  TakeLog();
  support_->root->input.clear();
  // a shrinks to 0..100 twips (0..5 pixels), so mouse 1 at 10 pixels is no longer over it.
  a->SetRect(Render::RectF{0, 0, 100, 100});
  // Only mouse 0 gets a record, but mouse 1 is still searched again because the frame changed the
  // tree.
  Mouse(InputEvent::MouseMove, 2, 2, 0, 0);
  movie_->ProcessInput();
  EXPECT_EQ(movie_->GetMouse(1)->GetTarget(), nullptr);
  EXPECT_EQ(movie_->GetMouse(0)->GetTarget(), a);
  // Mouse 1 is updated again, then reported as evaluated again.
  EXPECT_EQ(support_->root->input, (Strings{"mouse 0", "mouse 1", "again 1"}));
  TakeLog();
  // Without a change no mouse is evaluated again.
  support_->root->input.clear();
  Mouse(InputEvent::MouseMove, 3, 3, 0, 0);
  movie_->ProcessInput();
  EXPECT_EQ(support_->root->input, (Strings{"mouse 0"}));
}

TEST_F(MovieInputTest, HitTestsForTheHost) {
  // Box a spans 200..600 twips, which is 10..30 pixels.
  AddBox("a", 200, 200, 400, 400);  // pixels 10..30
  struct Case {
    float x, y;
    int32_t kind;
    bool expect;
  };
  // Kinds 0, 1 and 3 test the point against the object's own shape, with edges included (30 hits,
  // 30.05 misses). Kind 2 runs the mouse-target search, and kind 4 matches none of these branches,
  // so it never hits.
  const Case cases[] = {{10.5f, 10.5f, 0, true},  {30, 30, 3, true}, {30.05f, 30, 3, false}, {9.9f, 20, 1, false},
                        {20, 20, 2, true},  {5, 5, 2, false},  {20, 20, 4, false}};
  for (const Case& c : cases) EXPECT_EQ(movie_->HitTest(c.x, c.y, c.kind, 0), c.expect) << c.x << " " << c.kind;
  // The point is kept in normalised device coordinates for 3D objects: the stage's centre is 0.
  movie_->HitTest(275, 200, 0, 0);
  EXPECT_NEAR(movie_->GetView3DBlock().NdcX, 0, 1e-6);
  EXPECT_NEAR(movie_->GetView3DBlock().NdcY, 0, 1e-6);
  movie_->HitTest(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(movie_->GetView3DBlock().NdcX, -1);
  EXPECT_FLOAT_EQ(movie_->GetView3DBlock().NdcY, 1);
  // The mouse search also takes the main timeline's own projection and view. It starts with
  // the default perspective: the eye over stage twips (not the node's screen-adjusted one) at
  // the frame's centre, the focal length (w / 2) / tan(27.5 degrees) in front of the stage.
  DisplayObject* main = root_->GetMainTimeline();
  ASSERT_NE(main, nullptr);
  // Each search rebuilds the 3D block from the stored point, then copies the main timeline's
  // matrices.
  movie_->FindTopMostEntity(0, 0, 0, true, nullptr);
  const Render::RectF frame = movie_->GetVisibleFrame();
  // The focal length is half the frame width over tan(27.5°), in stage twips.
  const double focal = (frame.x2 - frame.x1) / 2 / std::tan(27.5 * 3.14159265358979323846 / 180);
  const Render::Matrix3x4 eye = movie_->GetView3DBlock().View;
  // The eye sits at the frame centre with y and z flipped, and lies focal twips back along z.
  const double expectedEye[3][4] = {{1, 0, 0, -(frame.x1 + frame.x2) / 2}, {0, -1, 0, (frame.y1 + frame.y2) / 2}, {0, 0, -1, -focal}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(eye.M[r][c], expectedEye[r][c], 1e-5 * std::fabs(focal)) << r << "," << c;
  }
  // The default perspective puts -1 in row 3, column 2.
  EXPECT_EQ(movie_->GetView3DBlock().Projection.M[3][2], -1);
  Render::Matrix4x4 projection;
  projection.SetIdentity();
  projection.M[3][2] = -2;
  // A projection set on the main timeline replaces the default in the next search.
  main->SetProjectionMatrix3D(projection);
  movie_->FindTopMostEntity(0, 0, 0, true, nullptr);
  EXPECT_EQ(movie_->GetView3DBlock().Projection, projection);
  // Identity without either.
  main->ClearProjectionMatrix3D();
  main->ClearViewMatrix3D();
  movie_->FindTopMostEntity(0, 0, 0, true, nullptr);
  EXPECT_EQ(movie_->GetView3DBlock().Projection.M[3][2], 0);
  EXPECT_EQ(movie_->GetView3DBlock().View.M[2][3], 0);
  // The panel now takes mouse input and the box does not.
  panel_->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, false);
  boxes_[0]->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, true);
  EXPECT_TRUE(movie_->HitTest(20, 20, 2, 0)) << "the panel above the box takes mouse input";
  // The object to ignore is never the target.
  EXPECT_EQ(movie_->FindTopMostEntity(400, 400, 0, true, boxes_[0]), nullptr);
  EXPECT_EQ(movie_->FindTopMostEntity(400, 400, 0, true, nullptr), boxes_[0]);
}

TEST_F(MovieInputTest, NotifyMouseStateQueuesAMoveAndEachChangedButton) {
  // Only mouse 0 exists, so asking about mouse 1 fails.
  EXPECT_TRUE(movie_->GetMouseState(0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(movie_->GetMouseState(1, nullptr, nullptr, nullptr));
  // Buttons 0x5 holds bits 0 and 2: one move record, then a press each for buttons 1 and 4.
  movie_->NotifyMouseState(3, 4, 0x5, 0);
  movie_->NotifyMouseState(3, 4, 0x5, 1);  // no mouse 1
  ASSERT_EQ(Queue().GetCount(), 3u);
  const uint8_t actions[] = {InputRecord::Action_Move, InputRecord::Action_Down, InputRecord::Action_Down};
  const uint16_t buttons[] = {0, 1, 4};
  for (int i = 0; i < 3; ++i) {
    const InputRecord r = *Queue().Pop();
    EXPECT_EQ(r.Mouse.Action, actions[i]);
    EXPECT_EQ(r.Mouse.Buttons, buttons[i]);
  }
  // The state is reported again and then applied by ProcessInput, so the mouse state holds 3,4 and
  // buttons 5.
  movie_->NotifyMouseState(3, 4, 0x5, 0);
  movie_->ProcessInput();
  float x = 0, y = 0;
  uint32_t b = 0;
  ASSERT_TRUE(movie_->GetMouseState(0, &x, &y, &b));
  EXPECT_FLOAT_EQ(x, 3);
  EXPECT_FLOAT_EQ(y, 4);
  EXPECT_EQ(b, 5u);
  // Against buttons 5, value 4 changes only bit 0: a move plus one release.
  movie_->NotifyMouseState(3, 4, 0x4, 0);
  EXPECT_EQ(Queue().GetCount(), 2u) << "a move and the release of button 0";
}

TEST_F(MovieInputTest, DragsFollowTheirMouseAndEndWithTheObject) {
  Testing::Box* a = AddBox("a", 200, 200, 400, 400);
  Mouse(InputEvent::MouseMove, 15, 15);
  movie_->ProcessInput();
  MovieImpl::DragState drag;
  drag.Object = a;
  movie_->ComputeDragOffset(&drag, false, 0);
  EXPECT_FLOAT_EQ(drag.OffsetX, -100);  // the object's x (200) less the mouse's (300)
  EXPECT_EQ(drag.Controller, 0);
  movie_->StartDrag(drag);
  EXPECT_TRUE(movie_->IsDragging(0));
  Mouse(InputEvent::MouseMove, 25, 15);
  movie_->ProcessInput();
  // The mouse moves to 25 pixels (500 twips); with the -100 offset the object's x becomes 400.
  EXPECT_FLOAT_EQ(a->GetMatrix().M[0][3], 400);
  movie_->StopDrag(0);
  EXPECT_FALSE(movie_->IsDragging(0));
  movie_->StartDrag(drag);
  // Ending the object's drags stops controller 0's drag.
  movie_->ReleaseDragsOf(a);
  EXPECT_FALSE(movie_->IsDragging(0));
  // Controller 6 is out of range, so StartDrag starts no drag on any controller 0..5.
  drag.Controller = 6;
  movie_->StartDrag(drag);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_FALSE(movie_->IsDragging(i));
}

class TestInputMethod : public InputMethodState {
 public:
  uint32_t HandleEvent(MovieImpl*, const InputEvent& event) override { return event.EventType == 30 ? 7 : 0; }
  void SetActiveMovie(MovieImpl* movie) override { active = movie; }
  bool HasFocusHandler() const override { return redirect != nullptr; }
  // A non-null next becomes redirect; a null next stays null.
  DisplayObject* ReplaceFocus(MovieImpl*, DisplayObject*, DisplayObject* next, DisplayObject*) override {
    return next ? redirect : nullptr;
  }
  MovieImpl* active = nullptr;
  DisplayObject* redirect = nullptr;
};

TEST_F(MovieInputTest, InputMethodEventsGoWholeToTheManager) {
  InputEvent e;
  e.EventType = InputEvent::InputMethod;
  EXPECT_EQ(movie_->HandleEvent(e), 0u) << "no manager";
  auto* manager = new TestInputMethod;
  // Installing the manager in the state bag is what makes HandleEvent pass input-method events on
  // to it.
  movie_->GetStateBag()->SetState(State_InputMethod, manager);
  EXPECT_EQ(movie_->HandleEvent(e), 7u);
  movie_->SetMovieFocus(true);
  EXPECT_EQ(manager->active, movie_);
  movie_->SetMovieFocus(false);
  EXPECT_EQ(manager->active, nullptr);

  // Its focus handler may send the focus elsewhere, or keep it where it is.
  Testing::Box* a = AddBox("a", 0, 0, 100, 100);
  Testing::Box* b = AddBox("b", 200, 0, 100, 100);
  manager->redirect = b;
  // The change succeeds, but the manager sends the focus to b instead of a.
  EXPECT_TRUE(movie_->SetFocusWithEvents(a, a, 0, MovieImpl::Focus_Mouse, nullptr));
  EXPECT_EQ(movie_->GetFocusedObject(0), b);
  EXPECT_FALSE(movie_->SetFocusWithEvents(a, a, 0, MovieImpl::Focus_Mouse, nullptr)) << "redirected to the focus";
  // A script-driven focus change goes through the same handler and also lands on b.
  movie_->SetFocusFromScript(a, 0, MovieImpl::Focus_Keyboard);
  EXPECT_EQ(movie_->GetFocusedObject(0), b);
  // Removing the manager from the bag comes before Release, which drops the test's own reference.
  movie_->GetStateBag()->SetState(State_InputMethod, nullptr);
  manager->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
