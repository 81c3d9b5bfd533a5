#pragma once
// The sounds a sprite's timeline started. Until sounds play, only their count is kept: a
// stopped sprite stays in the ordered advance list while one of them is active.

#include <cstdint>

namespace Calyxa::Orl {

struct SpriteSoundState {
  uint32_t ActiveCount = 0;
};

}  // namespace Calyxa::Orl
