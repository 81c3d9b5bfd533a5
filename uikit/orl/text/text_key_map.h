#pragma once
// The key map through which text fields turn keys into editing actions (state 26). The loader
// installs one; its entries and their use belong to the text engine.

#include "uikit/orl/state_bag.h"

namespace Calyxa::Orl {

class TextKeyMap : public State {
 public:
  TextKeyMap() : State(State_TextKeyMap) {}
};

}  // namespace Calyxa::Orl
