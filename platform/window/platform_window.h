#pragma once
// The viewer's one main window: an SDL window with an OpenGL 4.5 core context, its event
// pump and its mouse capture.
#include <cstdint>
#include <string>

#include "platform/window/event_translator.h"

struct SDL_Window;

// Receives what the pump translated, in queue order.
class WindowEventSink {
 public:
  virtual ~WindowEventSink() = default;
  virtual void OnInput(const ViewerInputEvent& event) = 0;
  virtual void OnFileDropped(const char* utf8Path) = 0;
};

class PlatformWindow {
 public:
  PlatformWindow() = default;
  ~PlatformWindow();
  PlatformWindow(const PlatformWindow&) = delete;
  PlatformWindow& operator=(const PlatformWindow&) = delete;

  // Starts SDL's video and creates a resizable window of the given client size, not smaller
  // than the minimum, ready for an OpenGL 4.5 core context. False with the reason in
  // GetError() on failure; HasNoDisplay() then tells whether there was no display to show it
  // on (unless SDL_VIDEODRIVER names a driver, one that draws into memory only counts as none).
  bool Create(const char* title, int32_t width, int32_t height, int32_t minWidth,
              int32_t minHeight);
  void Destroy();
  void Show();
  bool IsCreated() const { return mWindow != nullptr; }
  SDL_Window* GetSdlWindow() const { return mWindow; }
  const std::string& GetError() const { return mError; }
  bool HasNoDisplay() const { return mNoDisplay; }

  // The size in pixels of what is drawn, which differs from the window size on high-density
  // displays.
  void GetDrawableSize(int32_t& width, int32_t& height) const;

  // Drains the event queue into the sink. Returns false once the window was closed or the
  // program was asked to quit.
  bool PumpEvents(WindowEventSink& sink);

 private:
  SDL_Window* mWindow = nullptr;
  bool mVideoStarted = false;
  bool mNoDisplay = false;
  std::string mError;
  EventTranslator mTranslator;
};
