#pragma once
// The host's road out of a movie to a web page: a script's navigateToURL hands the URL here. No
// movie has one unless its host installs it as state 37; what is opened, and how, is the host's.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"

namespace Calyxa {

class UrlNavigator : public State {
 public:
  UrlNavigator() : State(State_UrlNavigator) {}

  // Only http and https URLs reach it: a script must not start other programs through the
  // host's opener (file:, javascript:, a shell's own schemes).
  virtual void NavigateToUrl(const String& url) = 0;

  // Whether the URL's scheme is http or https, in either case.
  static bool IsWebUrl(const char* url);
};

}  // namespace Calyxa
