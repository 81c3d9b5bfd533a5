#pragma once
// Where a script's load request may go. A movie's scripts can hand the bytes they load to
// sockets, so a request is confined: a relative URL resolves inside the movie's folder (after
// "." and ".." are folded it may not climb out of it), absolute paths, file URLs and other
// schemes are refused, and http or https reach only the hosts the host application has allowed
// (none until it does), or the host the movie itself came from.

#include "uikit/kernel/kit_string.h"

namespace Calyxa::Orl {

struct ScriptUrl {
  enum Kind { Refused = 0, LocalFile = 1, Remote = 2 };

  // `base` is the movie's folder (GetMovieDirectory), ending in a separator or empty. Writes the
  // full path or URL to load.
  static Kind Resolve(const char* base, const char* url, String* out);

  // Host names compare without case; a port in the URL is not part of the name.
  static void AllowHost(const char* host);
  static void ClearAllowedHosts();
  static bool IsHostAllowed(const char* host);

  // The URL with ".orl" in place of a final ".swf" (any case), tried first for a movie load;
  // empty when the URL does not end so or is only those four characters.
  static String OrlAlternativeUrl(const char* url);
};

}  // namespace Calyxa::Orl
