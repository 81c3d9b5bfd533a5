#pragma once
// Starting SDL's video on a display a user can see. With no display, SDL falls through its
// drivers to one that draws into memory only, and a window made there shows nothing while the
// program runs on: that is refused and explained instead, unless the user named the driver.

#include <string>

// Starts SDL's video subsystem. When SDL_VIDEODRIVER (or SDL's hint of that name) names a driver,
// that is what SDL takes, as the headless runs with "offscreen" want. Otherwise SDL tries only its
// drivers that show a window, and with none of them starting `noDisplay` is set and `error` says
// why (NoDisplayReason). False with SDL's reason in `error` on any other failure.
bool StartVideoOnADisplay(std::string& error, bool& noDisplay);

// Whether an error box can reach the user: SDL's started video driver shows on a display, or
// DISPLAY or WAYLAND_DISPLAY names one for the boxes SDL falls back to. A box tried without one
// fails in ways SDL may take for a box shown, and its text would be lost.
bool CanShowAMessageBox();

// Why no display could be opened, from the values of DISPLAY and WAYLAND_DISPLAY (null or empty
// when unset), in one line: "no display to show the window on: DISPLAY and WAYLAND_DISPLAY are
// not set", or which server named there refuses the connection.
std::string NoDisplayReason(const char* x11Display, const char* waylandDisplay);
