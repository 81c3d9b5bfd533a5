#pragma once
// The clipboard that text fields of every movie of a loader share (state 25). The loader
// installs one; what it keeps and how text fields use it belongs to the text engine.

#include "uikit/orl/state_bag.h"

namespace Calyxa::Orl {

class TextClipboard : public State {
 public:
  TextClipboard() : State(State_TextClipboard) {}
};

}  // namespace Calyxa::Orl
