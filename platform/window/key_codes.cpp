/*
 * Converts SDL's key codes, modifier state and button masks into the viewer's numbers: Windows
 * virtual-key codes for keys, and the viewer's bit sets for modifiers and buttons. Each function
 * is a pure lookup, and EventTranslator calls them for each event.
 */
#include "platform/window/key_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>

#include "platform/window/viewer_input_event.h"

namespace {

// Several SDL keys share one code (left and right Shift, Return and keypad Enter), so a code does
// not tell which of them was pressed.
struct KeyEntry {
  SDL_Keycode sdl;
  int32_t vk;
};

// Keys outside the letter and digit ranges, in Windows virtual-key order.
constexpr KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},       {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},  {SDLK_LSHIFT, 0x10},    {SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, 0x11},     {SDLK_RCTRL, 0x11},     {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},      {SDLK_PAUSE, 0x13},     {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},     {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},  {SDLK_END, 0x23},       {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},      {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},    {SDLK_KP_0, 0x60},      {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},      {SDLK_KP_3, 0x63},      {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},      {SDLK_KP_6, 0x66},      {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},      {SDLK_KP_9, 0x69},      {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},   {SDLK_KP_MINUS, 0x6D},  {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_F1, 0x70},        {SDLK_F2, 0x71},
    {SDLK_F3, 0x72},        {SDLK_F4, 0x73},        {SDLK_F5, 0x74},
    {SDLK_F6, 0x75},        {SDLK_F7, 0x76},        {SDLK_F8, 0x77},
    {SDLK_F9, 0x78},        {SDLK_F10, 0x79},       {SDLK_F11, 0x7A},
    {SDLK_F12, 0x7B},       {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB},    {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},     {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

}  // namespace

// SDLK_o gives 'O'. Anything that is not a letter, a digit or in the table gives 0, which
// EventTranslator takes as no record.
int32_t VirtualKeyFromSdl(SDL_Keycode key) {
  // Letters and digits are their upper-case ASCII codes.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<int32_t>(key - SDLK_a + 'A');
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<int32_t>(key - SDLK_0 + '0');
  // Linear search, and the first match wins.
  for (const KeyEntry& entry : kKeys) {
    if (entry.sdl == key) return entry.vk;
  }
  return 0;
}

uint32_t KeyModifiersFromSdl(uint16_t modState) {
  uint32_t bits = 0;
  if (modState & KMOD_SHIFT) bits |= kModShift;
  if (modState & KMOD_CTRL) bits |= kModCtrl;
  if (modState & KMOD_ALT) bits |= kModAlt;
  // Any right-side Shift, Ctrl or Alt sets the right-hand bit, whatever side the other modifiers
  // are on: right Ctrl alone gives Ctrl plus right-hand.
  if (modState & (KMOD_RSHIFT | KMOD_RCTRL | KMOD_RALT)) bits |= kModRightHand;
  if (modState & KMOD_CAPS) bits |= kModCapsLock;
  if (modState & KMOD_NUM) bits |= kModNumLock;
  if (modState & KMOD_SCROLL) bits |= kModScrollLock;
  return bits;
}

// Unlike the key version, this one leaves out the lock keys, and only right Alt sets the
// right-hand bit: right Shift gives Shift alone.
uint32_t MouseModifiersFromSdl(uint16_t modState) {
  uint32_t bits = 0;
  if (modState & KMOD_SHIFT) bits |= kModShift;
  if (modState & KMOD_CTRL) bits |= kModCtrl;
  if (modState & KMOD_LALT) bits |= kModAlt;
  if (modState & KMOD_RALT) bits |= kModAlt | kModRightHand;
  return bits;
}

// Used for motion events, whose mask holds every button that is down at once.
uint32_t ButtonsFromSdl(uint32_t mask) {
  uint32_t bits = 0;
  if (mask & SDL_BUTTON_LMASK) bits |= kButtonLeft;
  if (mask & SDL_BUTTON_RMASK) bits |= kButtonRight;
  if (mask & SDL_BUTTON_MMASK) bits |= kButtonMiddle;
  if (mask & SDL_BUTTON_X1MASK) bits |= kButtonExtra1;
  if (mask & SDL_BUTTON_X2MASK) bits |= kButtonExtra2;
  return bits;
}
