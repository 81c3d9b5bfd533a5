#pragma once
// How the movie layer turns a file name that a movie names into a URL. A host may install its
// own URLBuilder as the loader's state 13; without one, the default resolves the name relative
// to the movie's folder, with "." and ".." folded.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa {

class URLBuilder : public State {
 public:
  struct LocationInfo {
    int32_t Use = 0;  // 0 the movie a host asked for, 1 a movie it imports, 2 an image
    String FileName;
    String ParentPath;
  };

  URLBuilder() : State(State_URLBuilder) {}

  // The default unless a host overrides it.
  virtual void BuildURL(String* out, const LocationInfo& location) { DefaultBuildURL(out, location); }

  static void DefaultBuildURL(String* out, const LocationInfo& location);
};

}  // namespace Calyxa
