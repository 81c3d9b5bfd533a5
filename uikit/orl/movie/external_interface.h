#pragma once
// The host's external-interface handler, the movie's state 6: a script's call to the host
// reaches its Callback, synchronously, while the movie runs its scripts inside one of the host's
// calls into it (an advance or an input event). The movie keeps its own reference.

#include "uikit/kernel/state_bag.h"

namespace Calyxa::Orl {

class MovieImpl;

namespace AS3 {
struct HostValue;
}

class ExternalInterface : public State {
 public:
  ExternalInterface() : State(State_ExternalInterface) {}

  // `methodName` is the name the script called (null when it gave none); the arguments are
  // valid during the call only.
  virtual void Callback(MovieImpl* movie, const char* methodName, const AS3::HostValue* args, unsigned argCount) = 0;
};

}  // namespace Calyxa::Orl
