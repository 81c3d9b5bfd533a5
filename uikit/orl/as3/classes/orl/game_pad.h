#pragma once
// calyxa.orl.GamePad: the key codes the kit reserves for game-pad buttons (0xFF00 to 0xFF1B),
// for scripts to compare with the key code of key events, and supportsAnalogEvents.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

// The button codes in the class's constant order (PAD_NONE first).
inline constexpr unsigned kGamePadCodeCount = 29;
extern const char* const kGamePadCodeNames[kGamePadCodeCount];
extern const uint32_t kGamePadCodes[kGamePadCodeCount];

extern const ClassInfoRecord kGamePadClassInfo;

}  // namespace Calyxa::Orl::AS3
