#pragma once
// The host's hook for a script's fscommand: it receives the command and argument texts as data.
// A movie has none unless its host sets one (MovieImpl::SetFSCommandHandler); what the commands
// mean is the host's choice, and a host should act only on commands it knows.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Orl {

class MovieImpl;

class FSCommandHandler : public RefCountBase {
 public:
  // Both texts are NUL-terminated UTF-8.
  virtual void Callback(MovieImpl* movie, const char* command, const char* args) = 0;
};

}  // namespace Calyxa::Orl
