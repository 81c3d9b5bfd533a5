#pragma once
// SDL key codes and modifier states as the Windows virtual-key numbers and modifier bits that
// the viewer's keyboard commands and UI movies are written against.
#include <SDL2/SDL_keycode.h>

#include <cstdint>

// 0 for a key that has no virtual-key number in the table.
int32_t VirtualKeyFromSdl(SDL_Keycode key);

// Shift, Ctrl and Alt (with 0x40 for a right-hand key) and the three lock states.
uint32_t KeyModifiersFromSdl(uint16_t modState);

// Shift and Ctrl; Alt as 0x04, or 0x44 when it is the right-hand Alt. No lock states.
uint32_t MouseModifiersFromSdl(uint16_t modState);

// SDL's button mask as the viewer's button bits.
uint32_t ButtonsFromSdl(uint32_t sdlButtonMask);
