#include "platform/window/display_presence.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace {

bool IsSet(const char* value) { return value && *value; }

// False for SDL's drivers that show nothing ("offscreen", "dummy" and its "evdev" variant).
bool ShowsOnADisplay(const char* driverName) {
  if (!driverName) return false;
  for (const char* memoryOnly : {"offscreen", "dummy", "evdev"}) {
    if (SDL_strcasecmp(driverName, memoryOnly) == 0) return false;
  }
  return true;
}

// libwayland's own rule: without a socket handed over or an absolute display path, it needs an
// absolute XDG_RUNTIME_DIR, and when that is missing it only prints a line of its own and fails.
bool WaylandMayConnect() {
  if (IsSet(std::getenv("WAYLAND_SOCKET"))) return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return (display && display[0] == '/') || (runtime && runtime[0] == '/');
}

// SDL's drivers that can show a window here, in SDL's own order, as a list for its driver hint.
std::string DisplayDriverList() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!ShowsOnADisplay(name)) continue;
    if (SDL_strcasecmp(name, "wayland") == 0 && !WaylandMayConnect()) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

}  // namespace

bool StartVideoOnADisplay(std::string& error, bool& noDisplay) {
  noDisplay = false;
  if (IsSet(SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    return false;
  }
  const std::string drivers = DisplayDriverList();
  bool started = false;
  if (!drivers.empty()) {
    // For this start only: the hint would otherwise pass for the user's choice next time.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  if (started) return true;
  noDisplay = true;
  error = NoDisplayReason(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  return false;
}

bool CanShowAMessageBox() {
  return ShowsOnADisplay(SDL_GetCurrentVideoDriver()) || IsSet(std::getenv("DISPLAY")) ||
         IsSet(std::getenv("WAYLAND_DISPLAY"));
}

std::string NoDisplayReason(const char* x11Display, const char* waylandDisplay) {
  std::string reason = "no display to show the window on: ";
  const bool x11 = IsSet(x11Display), wayland = IsSet(waylandDisplay);
  if (!x11 && !wayland) return reason + "DISPLAY and WAYLAND_DISPLAY are not set";
  if (x11) reason += std::string("the X server that DISPLAY names (\"") + x11Display + "\")";
  if (x11 && wayland) reason += " and ";
  if (wayland) reason += std::string("the Wayland compositor that WAYLAND_DISPLAY names (\"") + waylandDisplay + "\")";
  return reason + (x11 && wayland ? " refuse the connection" : " refuses the connection");
}
