/*
 * Checks the SDL-to-viewer input conversions against tables of expected values: key codes to
 * virtual-key numbers, modifier states to key and mouse modifier bits, and an SDL button mask to
 * the viewer's button bits.
 */
#include "platform/window/key_codes.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>

#include "platform/window/viewer_input_event.h"

namespace {

TEST(KeyCodesTest, SdlKeysBecomeVirtualKeys) {
  struct Case {
    SDL_Keycode sdl;
    int32_t vk;
  } cases[] = {
      {SDLK_a, 'A'},         {SDLK_o, 'O'},        {SDLK_z, 'Z'},      {SDLK_0, '0'},
      {SDLK_9, '9'},         {SDLK_F1, 0x70},      {SDLK_F7, 0x76},    {SDLK_RETURN, 0x0D},
      {SDLK_SPACE, 0x20},    {SDLK_BACKSPACE, 0x08}, {SDLK_HOME, 0x24}, {SDLK_END, 0x23},
      {SDLK_LEFT, 0x25},     {SDLK_RIGHT, 0x27},   {SDLK_COMMA, 0xBC}, {SDLK_PERIOD, 0xBE},
      {SDLK_ESCAPE, 0x1B},   {SDLK_UNKNOWN, 0},    {SDLK_AUDIOPLAY, 0},
  };
  // Keys without a virtual-key number, such as SDLK_UNKNOWN and a media key, must give 0, and the
  // key's name labels a failing row.
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

TEST(KeyCodesTest, ModifierBits) {
  struct Case {
    uint16_t mod;
    uint32_t key;
    uint32_t mouse;
  } cases[] = {
      {KMOD_NONE, 0, 0},
      {KMOD_LCTRL, 0x02, 0x02},
      {KMOD_RCTRL, 0x42, 0x02},
      {KMOD_LSHIFT, 0x01, 0x01},
      {KMOD_RSHIFT, 0x41, 0x01},
      {KMOD_LALT, 0x04, 0x04},
      {KMOD_RALT, 0x44, 0x44},
      {static_cast<uint16_t>(KMOD_LCTRL | KMOD_CAPS), 0x0A, 0x02},
      {static_cast<uint16_t>(KMOD_NUM | KMOD_SCROLL), 0x30, 0},
  };
  // Mouse modifiers keep the right-hand bit only for Alt, so right Ctrl is 0x42 for keys but 0x02
  // for the mouse. Lock states drop out of the mouse value: Ctrl with Caps gives 0x0A for keys and
  // 0x02 for the mouse.
  for (const Case& c : cases) {
    EXPECT_EQ(KeyModifiersFromSdl(c.mod), c.key) << std::hex << c.mod;
    EXPECT_EQ(MouseModifiersFromSdl(c.mod), c.mouse) << std::hex << c.mod;
  }
  // Left 0x01, middle 0x04 and the second extra button 0x10 add up to 0x15.
  EXPECT_EQ(ButtonsFromSdl(SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_X2MASK), 0x15u);
}

}  // namespace
