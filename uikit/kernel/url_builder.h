#pragma once
// How the movie layer resolves a file name that a movie names, when the host installs no URL
// building of its own: relative to the movie's folder, with "." and ".." folded.

#include "uikit/kernel/kit_string.h"

#include <cstdint>

namespace Calyxa {

class URLBuilder {
 public:
  struct LocationInfo {
    int32_t Use = 0;
    String FileName;
    String ParentPath;
  };

  static void DefaultBuildURL(String* out, const LocationInfo& location);
};

}  // namespace Calyxa
