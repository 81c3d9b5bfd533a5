#pragma once
// The host's handler of a movie's ExternalInterface calls (the movie's state 6): every call a
// script makes reaches it with the call's name and its arguments converted to host values, and
// it may store the call's result in the movie root's return slot (MovieRoot::SetHostValue)
// before it returns. A movie has no handler unless its host installs one. The name is whatever
// the script chose: a handler must act only on the names it knows.

#include "uikit/kernel/state_bag.h"

namespace Calyxa::Orl {

class MovieImpl;

namespace AS3 {
struct HostValue;
}

class ExternalInterface : public State {
 public:
  ExternalInterface() : State(State_ExternalInterface) {}
  // Runs synchronously inside the script's call. `methodName` is NUL-terminated UTF-8, or null
  // for a call without a name; the values live until the call returns.
  virtual void Callback(MovieImpl* movie, const char* methodName, const AS3::HostValue* args, unsigned argCount) = 0;
};

}  // namespace Calyxa::Orl
