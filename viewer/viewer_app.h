#pragma once
// The process's application object: the one main window, the idle loop that drives the
// viewer, and the application's event handlers (draw one frame, the Open dialog, opening a
// web link, opening a dropped file).
#include <cstdint>
#include <string>

#include "platform/window/platform_window.h"
#include "viewer/viewer_core.h"

constexpr int32_t kClientWidth = 1024;
constexpr int32_t kClientHeight = 768;
constexpr int32_t kMinimumClientSize = 512;

// "<product> (v<version>)".
std::string MakeWindowTitle(const char* productName, const char* productVersion);

// The command line as the one scene path: the arguments joined with spaces.
std::string JoinCommandLine(int argc, char** argv);

class ViewerApp : public WindowEventSink {
 public:
  // Null when the allocation fails.
  static ViewerApp* Create();
  static void Destroy(ViewerApp* app);

  // Window, graphics, handlers, then the first scene. Returns 0 when the viewer should run,
  // else the exit code: 1 when the window or the graphics could not be started (after the
  // message box), 2 when the scene named on the command line could not be opened.
  int32_t Initialize(const char* commandLine);
  // Runs the idle loop until the window is closed, or for at most maxFrames frames when that
  // is not negative (tests). Returns the exit code.
  int32_t Run(int64_t maxFrames = -1);

  ViewerCore& GetCore() { return mCore; }
  PlatformWindow& GetWindow() { return mWindow; }
  const std::string& GetTitle() const { return mTitle; }
  int64_t GetFrameCount() const { return mFrames; }

  // Event handlers; the context is the application.
  static bool PumpFrame(void* context, void* argument);
  static bool OpenFileDialog(void* context, void* argument);
  static bool OpenUrl(void* context, void* argument);
  // Event 5: writes the setting whose id the argument points at.
  static bool SaveSettings(void* context, void* argument);
  // Reads every stored setting back through the core's setters without writing any; false
  // when nothing is stored.
  bool LoadSettings();
  bool OnDropFile(const char* utf8Path);

  // WindowEventSink
  void OnInput(const ViewerInputEvent& event) override;
  void OnFileDropped(const char* utf8Path) override { OnDropFile(utf8Path); }

 private:
  ViewerApp() = default;
  void WaitForNextFrame();

  PlatformWindow mWindow;
  std::string mTitle;
  ViewerCore mCore;
  int64_t mFrames = 0;
  int64_t mFrameStartNs = 0;
};
