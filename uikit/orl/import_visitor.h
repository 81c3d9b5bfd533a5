#pragma once
// The state a host installs to hear of every import a binding loads (state 18): the importing
// definition, the imported one and the import's URL as the movie names it.

#include "uikit/kernel/state_bag.h"

namespace Calyxa::Orl {

class MovieDefImpl;

class ImportVisitor : public State {
 public:
  ImportVisitor() : State(State_ImportVisitor) {}

  virtual void Visit(MovieDefImpl* importing, MovieDefImpl* imported, const char* importURL) = 0;
};

}  // namespace Calyxa::Orl
