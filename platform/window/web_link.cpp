/*
 * Accepts only http or https addresses without spaces or control bytes, then opens them with
 * SDL_OpenURL. If that fails, it starts xdg-open directly and reports its exit status.
 */
#include "platform/window/web_link.h"

#include <SDL2/SDL_misc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <strings.h>

extern char** environ;

bool IsWebLink(const char* url) {
  if (!url) return false;
  size_t prefix = 0;
  if (strncasecmp(url, "http://", 7) == 0) {
    prefix = 7;
  } else if (strncasecmp(url, "https://", 8) == 0) {
    prefix = 8;
  } else {
    return false;
  }
  if (url[prefix] == '\0') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p; ++p) {
    // At or below 0x20 covers space and the control characters, and 0x7F is DEL. Bytes above 0x7F
    // pass.
    if (*p <= 0x20 || *p == 0x7F) return false;
  }
  return true;
}

bool OpenWebLink(const char* url) {
  if (!IsWebLink(url)) return false;
  if (SDL_OpenURL(url) == 0) return true;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(url), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // Waits for xdg-open's own exit, whose status is the result.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
