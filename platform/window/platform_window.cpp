/*
 * Owns the main SDL window. Create starts SDL video once, installing the quit handlers first, then
 * sets the OpenGL attributes and creates a hidden window; Destroy releases the window, then video.
 * PumpEvents drains SDL's queue and hands each event, with the current modifier and pointer state,
 * to the EventTranslator. It applies the mouse capture the translator asks for, forwards its
 * events and dropped file to the sink, and returns false on a close or a quit request.
 */
#include "platform/window/platform_window.h"

#include <SDL2/SDL.h>

#include "platform/window/display_presence.h"
#include "platform/window/quit_request.h"

PlatformWindow::~PlatformWindow() { Destroy(); }

bool PlatformWindow::Create(const char* title, int32_t width, int32_t height, int32_t minWidth,
                            int32_t minHeight) {
  // A second Create on a live window succeeds without change. After a failed window creation,
  // video stays started and is not started again.
  if (mWindow) return true;
  if (!mVideoStarted) {
    // Must precede starting video, because it sets the hint that keeps SDL from installing its own
    // signal handlers.
    InstallQuitRequestHandlers();
    if (!StartVideoOnADisplay(mError, mNoDisplay)) return false;
    mVideoStarted = true;
  }
  // Set before SDL_CreateWindow so that they apply to the window's GL context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  // Drops arrive as SDL_DROPFILE events only when enabled.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  // Created hidden; Show makes it visible.
  mWindow = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                                 SDL_WINDOW_ALLOW_HIGHDPI);
  if (!mWindow) {
    mError = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(mWindow, minWidth, minHeight);
  int32_t dw = width, dh = height;
  GetDrawableSize(dw, dh);
  // Pixel scale is the drawable size over the window size, so an 800x600 window drawn at 1600x1200
  // gives 2.0 on each axis. A zero size is skipped to avoid dividing by zero, and an unreadable
  // drawable size leaves dw and dh at the window size, which gives 1.0.
  if (width > 0 && height > 0) {
    mTranslator.SetPixelScale(static_cast<float>(dw) / static_cast<float>(width),
                              static_cast<float>(dh) / static_cast<float>(height));
  }
  return true;
}

void PlatformWindow::Destroy() {
  if (mWindow) {
    // The capture is released before the window goes, so the mouse is not left captured.
    SDL_CaptureMouse(SDL_FALSE);
    SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
  }
  if (mVideoStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    mVideoStarted = false;
  }
}

void PlatformWindow::Show() {
  if (mWindow) SDL_ShowWindow(mWindow);
}

void PlatformWindow::GetDrawableSize(int32_t& width, int32_t& height) const {
  if (!mWindow) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(mWindow, &w, &h);
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  }
}

bool PlatformWindow::PumpEvents(WindowEventSink& sink) {
  bool running = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Window events for any other window are skipped without being translated.
    if (event.type == SDL_WINDOWEVENT && mWindow &&
        event.window.windowID != SDL_GetWindowID(mWindow)) {
      continue;
    }
    InputState state;
    state.modState = static_cast<uint16_t>(SDL_GetModState());
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    state.pointerX = x;
    state.pointerY = y;
    TranslatedEvent translated = mTranslator.Translate(event, state);
    // droppedFile is a std::string, so the text SDL allocated can be freed before the sink sees
    // it.
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
      translated.quit = true;
    }
    if (translated.capture > 0) SDL_CaptureMouse(SDL_TRUE);
    if (translated.capture < 0) SDL_CaptureMouse(SDL_FALSE);
    // Input events go to the sink before the dropped file, in the order the translator produced
    // them.
    for (int32_t i = 0; i < translated.count; ++i) sink.OnInput(translated.events[i]);
    if (!translated.droppedFile.empty()) sink.OnFileDropped(translated.droppedFile.c_str());
    if (translated.quit) running = false;
  }
  // SIGTERM and SIGINT, recorded by their handler.
  if (TakeQuitRequest()) running = false;
  return running;
}
