#include "platform/window/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/window/platform_window.h"
#include "platform/window/quit_request.h"

void ShowErrorMessageBox(const PlatformWindow* owner, const char* text) {
  const char* message = text ? text : "";
  SDL_Window* window = owner ? owner->GetSdlWindow() : nullptr;
  // SDL shows the box from a process of its own and waits for it: a quit request ends that
  // process, and the text then goes to stderr like that of a box that could not open.
  bool shown = false;
  if (!IsQuitRequested()) {
    QuitEndsNewChildren box;
    shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message, window) == 0;
  }
  if (!shown) std::fprintf(stderr, "Error: %s\n", message);
}
