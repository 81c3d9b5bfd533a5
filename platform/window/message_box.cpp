#include "platform/window/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/window/platform_window.h"

void ShowErrorMessageBox(const PlatformWindow* owner, const char* text) {
  const char* message = text ? text : "";
  SDL_Window* window = owner ? owner->GetSdlWindow() : nullptr;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", message, window) != 0) {
    std::fprintf(stderr, "Error: %s\n", message);
  }
}
