#pragma once
// The loader's parse control, kept as state 16: its flags word turns on the parse trace of the
// movie-data stream. Apart from the loader, so that the stream (kernel) can read it without the
// loader (movie layer) above it.

#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa {

class LoaderOptionsState : public State {
 public:
  LoaderOptionsState() : State(State_LoaderOptions) {}
  int32_t Value = 0;
};

}  // namespace Calyxa
