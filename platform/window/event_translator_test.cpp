/*
 * Feeds synthetic SDL events to an EventTranslator and checks the records it returns: resize
 * pairs, wheel notches, button sets and capture, pixel scaling, virtual keys and modifiers, and
 * drop handling. Several tests run one translator through steps in order, because its kept state
 * (last size, held buttons, key modifiers, drop flag) is what they check.
 */
#include "platform/window/event_translator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

SDL_Event WindowEvent(uint8_t kind, int32_t w = 0, int32_t h = 0) {
  // Value-initialised, so every field the helper does not set is zero.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = kind;
  e.window.data1 = w;
  e.window.data2 = h;
  return e;
}

SDL_Event Button(uint32_t type, uint8_t button, uint8_t clicks, int32_t x, int32_t y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Drop(uint32_t type, const char* file = nullptr) {
  SDL_Event e{};
  e.type = type;
  // SDL's field is a non-const pointer; the translator only copies the text out of it.
  e.drop.file = const_cast<char*>(file);
  return e;
}

TEST(EventTranslatorTest, SizeChangesAreWholeResizes) {
  EventTranslator t;
  struct Case {
    SDL_Event event;
    int32_t width, height;
  } cases[] = {
      {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), 800, 600},
      {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), 1, 1},
      {WindowEvent(SDL_WINDOWEVENT_RESTORED), 800, 600},  // back to the last size
      {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0), 1, 1},
  };
  // Cases run in order on one translator: the restore gives back the 800 x 600 of the earlier size
  // change, and a 0 x 0 size still ends as 1 x 1.
  for (const Case& c : cases) {
    TranslatedEvent out = t.Translate(c.event, {});
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out.events[0].kind, kInputResizeBegin);
    EXPECT_EQ(out.events[0].size.width, 1);
    EXPECT_EQ(out.events[0].size.height, 1);
    EXPECT_EQ(out.events[1].kind, kInputResizeEnd);
    EXPECT_EQ(out.events[1].size.width, c.width);
    EXPECT_EQ(out.events[1].size.height, c.height);
    EXPECT_EQ(out.events[1].size.flag, 0);
  }
  // Window events other than a size change, minimise or restore give no record.
  EXPECT_EQ(t.Translate(WindowEvent(SDL_WINDOWEVENT_MOVED), {}).count, 0);
}

TEST(EventTranslatorTest, WheelStepsAreNotchesAtThePointer) {
  EventTranslator t;
  InputState state;
  state.pointerX = 40;
  state.pointerY = -3;
  state.modState = KMOD_LCTRL;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 1.0f;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  TranslatedEvent out = t.Translate(e, state);
  ASSERT_EQ(out.count, 1);
  EXPECT_EQ(out.events[0].kind, kInputWheel);
  EXPECT_EQ(out.events[0].mouse.wheel, 1.0f);
  EXPECT_EQ(out.events[0].mouse.x, 40.0f);
  EXPECT_EQ(out.events[0].mouse.y, -3.0f);
  EXPECT_EQ(out.events[0].mouse.modifiers, 0u) << "wheel events carry no modifiers";
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // A flipped direction negates the notches; fractional steps pass through unchanged.
  EXPECT_EQ(t.Translate(e, state).events[0].mouse.wheel, -1.0f);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.preciseY = -0.5f;
  EXPECT_EQ(t.Translate(e, state).events[0].mouse.wheel, -0.5f);
}

TEST(EventTranslatorTest, ButtonsClicksAndCapture) {
  EventTranslator t;
  InputState state;
  state.modState = KMOD_RALT;
  // No key event has been translated yet, so the modifiers come from the polled right Alt.
  TranslatedEvent down = t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 10, 20), state);
  ASSERT_EQ(down.count, 1);
  EXPECT_EQ(down.events[0].kind, kInputButtonDown);
  EXPECT_EQ(down.events[0].mouse.buttons, kButtonRight);
  EXPECT_EQ(down.events[0].mouse.modifiers, 0x44u);
  EXPECT_EQ(down.events[0].mouse.x, 10.0f);
  EXPECT_EQ(down.capture, 1);
  // A press with a click count of 2 is a double click, and the left bit joins the right one still
  // held; releasing right then leaves only left.
  TranslatedEvent twice = t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20), {});
  EXPECT_EQ(twice.events[0].kind, kInputDoubleClick);
  EXPECT_EQ(twice.events[0].mouse.buttons, kButtonRight | kButtonLeft);
  TranslatedEvent up = t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, -5, 20), {});
  EXPECT_EQ(up.events[0].kind, kInputButtonUp);
  EXPECT_EQ(up.events[0].mouse.buttons, kButtonLeft);
  EXPECT_EQ(up.events[0].mouse.x, -5.0f) << "positions outside the window stay signed";
  EXPECT_EQ(up.capture, -1);
}

TEST(EventTranslatorTest, PixelScaleAppliesToPositionsAndSizes) {
  EventTranslator t;
  // At scale 2 the motion at 10, 7 becomes 20, 14 and a width of 512 becomes 1024; the middle
  // button comes from the motion's mask.
  t.SetPixelScale(2.0f, 2.0f);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 10;
  move.motion.y = 7;
  move.motion.state = SDL_BUTTON_MMASK;
  TranslatedEvent out = t.Translate(move, {});
  EXPECT_EQ(out.events[0].kind, kInputMouseMove);
  EXPECT_EQ(out.events[0].mouse.x, 20.0f);
  EXPECT_EQ(out.events[0].mouse.y, 14.0f);
  EXPECT_EQ(out.events[0].mouse.buttons, kButtonMiddle);
  EXPECT_EQ(t.Translate(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 512, 600), {}).events[1].size.width,
            1024);
}

TEST(EventTranslatorTest, KeysCarryVirtualKeyAndModifiers) {
  EventTranslator t;
  InputState state;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_o;
  // Right Ctrl and Caps Lock both reach the key's modifiers, and the letter maps to its upper-case
  // code.
  key.key.keysym.mod = KMOD_RCTRL | KMOD_CAPS;
  TranslatedEvent out = t.Translate(key, state);
  ASSERT_EQ(out.count, 1);
  EXPECT_EQ(out.events[0].kind, kInputKeyDown);
  EXPECT_EQ(out.events[0].key.keyCode, 'O');
  EXPECT_EQ(out.events[0].key.modifiers, 0x4Au);
  key.type = SDL_KEYUP;
  EXPECT_EQ(t.Translate(key, state).events[0].kind, kInputKeyUp);
  // This key is not in the key table, so it gives no record.
  key.key.keysym.sym = SDLK_AUDIOPLAY;
  EXPECT_EQ(t.Translate(key, state).count, 0) << "keys without a virtual-key number are dropped";
}

SDL_Event Key(uint32_t type, SDL_Keycode sym, uint16_t mod) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Events are polled after the fact: a quick Shift+4 or Ctrl+click may be over by then, or a
// modifier pressed after it. The modifiers are those of the queue at the event's place, not
// those of the moment it is polled.
TEST(EventTranslatorTest, ModifiersAreThoseOfTheEventNotOfThePoll) {
  EventTranslator t;
  InputState released;
  InputState shiftHeld;
  shiftHeld.modState = KMOD_LSHIFT;
  // Before any key event the polled state is all there is.
  EXPECT_EQ(t.Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 0, 0), shiftHeld).events[0].mouse.modifiers,
            kModShift);
  // Releases the left button so that the cases below start with no button held.
  t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 0, 0), released);
  // Each row holds the event, the state as polled and the modifiers its record must carry. Key
  // rows take their own modifiers, and pointer rows take those of the last key row whatever the
  // poll says. The Ctrl+click row (polled as released) and the button-up after Ctrl's release
  // (polled with Shift) show this.
  struct Case {
    SDL_Event event;
    InputState polled;
    uint32_t modifiers;
  } cases[] = {
      {Key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), released, kModShift},
      {Key(SDL_KEYDOWN, SDLK_4, KMOD_LSHIFT), released, kModShift},  // Shift+4, released before the poll
      {Key(SDL_KEYUP, SDLK_4, KMOD_LSHIFT), released, kModShift},
      {Key(SDL_KEYUP, SDLK_LSHIFT, KMOD_NONE), released, 0},
      {Key(SDL_KEYDOWN, SDLK_4, KMOD_NONE), shiftHeld, 0},  // 4, with Shift pressed after it
      {Key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL), released, kModCtrl},
      {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 5), released, kModCtrl},  // Ctrl+click
      {Key(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE), released, 0},
      {Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 5), shiftHeld, 0},
      {Key(SDL_KEYDOWN, SDLK_RALT, KMOD_RALT), released, kModAlt | kModRightHand},
      {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 5, 5), released, kModAlt | kModRightHand},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    TranslatedEvent out = t.Translate(cases[i].event, cases[i].polled);
    ASSERT_EQ(out.count, 1) << "case " << i;
    // Key records keep their modifiers in `key`, and pointer records keep them in `mouse`.
    const uint32_t modifiers = out.events[0].kind == kInputKeyDown || out.events[0].kind == kInputKeyUp
                                   ? out.events[0].key.modifiers
                                   : out.events[0].mouse.modifiers;
    EXPECT_EQ(modifiers, cases[i].modifiers) << "case " << i;
  }
  // A key without a virtual-key number gives no record but still tells the state.
  EXPECT_EQ(t.Translate(Key(SDL_KEYDOWN, SDLK_LGUI, KMOD_LSHIFT), released).count, 0);
  // The left GUI key has no number, yet its Shift state now applies to this release.
  EXPECT_EQ(t.Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 5, 5), released).events[0].mouse.modifiers,
            kModShift);
}

TEST(EventTranslatorTest, OnlyTheFirstFileOfADropIsTaken) {
  EventTranslator t;
  EXPECT_TRUE(t.Translate(Drop(SDL_DROPBEGIN), {}).droppedFile.empty());
  EXPECT_EQ(t.Translate(Drop(SDL_DROPFILE, "/a.znx"), {}).droppedFile, "/a.znx");
  // Later files of the same drop are ignored.
  EXPECT_TRUE(t.Translate(Drop(SDL_DROPFILE, "/b.znx"), {}).droppedFile.empty());
  EXPECT_TRUE(t.Translate(Drop(SDL_DROPFILE, "/c.znx"), {}).droppedFile.empty());
  t.Translate(Drop(SDL_DROPCOMPLETE), {});
  // The next drop starts afresh.
  t.Translate(Drop(SDL_DROPBEGIN), {});
  // After a complete and a new begin, the first file is taken again.
  EXPECT_EQ(t.Translate(Drop(SDL_DROPFILE, "/d.znx"), {}).droppedFile, "/d.znx");
  // A null name gives no file.
  EXPECT_TRUE(t.Translate(Drop(SDL_DROPFILE, nullptr), {}).droppedFile.empty());
}

TEST(EventTranslatorTest, QuitEndsTheLoop) {
  EventTranslator t;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(t.Translate(quit, {}).quit);
}

}  // namespace
