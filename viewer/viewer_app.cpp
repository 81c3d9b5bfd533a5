/*
 * Runs the viewer application around a window and a ViewerCore. Create constructs the app inside a
 * ZnxMalloc block, and Destroy runs its destructor and frees that block. Initialize creates the
 * window, starts graphics at the drawable size, registers the core's event handlers, then loads
 * settings and the scene given on the command line. Run repeats pump, update, render and a wait
 * that limits the frame rate, until the window stops pumping or maxFrames is reached.
 */
#include "viewer/viewer_app.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "platform/window/message_box.h"
#include "platform/window/open_file_dialog.h"
#include "platform/window/web_link.h"
#include "sdk/foundation/znx_alloc.h"
#include "viewer/error_text.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/open_file_filters.h"

#ifndef VISTREL_PRODUCT_NAME
// Without these definitions the title becomes " (v)".
#define VISTREL_PRODUCT_NAME ""
#endif
#ifndef VISTREL_PRODUCT_VERSION
#define VISTREL_PRODUCT_VERSION ""
#endif

namespace {

// Frames are not drawn faster than this while nothing asks for more: the loop would otherwise
// spin a core whenever presenting does not wait for the display.
constexpr int64_t kMinimumFrameNs = 1000000000 / 60;

// A steady clock keeps the pacing unaffected by wall-clock changes.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Truncated(std::string text) {
  // The text is cut to at most kErrorTextSize - 1 characters.
  if (text.size() > kErrorTextSize - 1) text.resize(kErrorTextSize - 1);
  return text;
}

}  // namespace

// Null parts count as empty: "Viewer" and "1.2" give "Viewer (v1.2)".
std::string MakeWindowTitle(const char* productName, const char* productVersion) {
  return Truncated(std::string(productName ? productName : "") + " (v" +
                   (productVersion ? productVersion : "") + ")");
}

// argv[0] and null entries are skipped and arguments are joined by single spaces, without quoting:
// {"app", "a b", "c"} gives "a b c".
std::string JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  return line;
}

ViewerApp* ViewerApp::Create() {
  // The block comes from ZnxMalloc, so only Destroy may end the object, not delete.
  void* block = ZnxMalloc(sizeof(ViewerApp));
  if (!block) return nullptr;
  return new (block) ViewerApp();
}

void ViewerApp::Destroy(ViewerApp* app) {
  if (!app) return;
  // The destructor must run before the memory is returned.
  app->~ViewerApp();
  ZnxFree(app);
}

int32_t ViewerApp::Initialize(const char* commandLine) {
  mTitle = MakeWindowTitle(VISTREL_PRODUCT_NAME, VISTREL_PRODUCT_VERSION);
  if (!mWindow.Create(mTitle.c_str(), kClientWidth, kClientHeight, kMinimumClientSize,
                      kMinimumClientSize)) {
    std::string text = Truncated("Failed to create the main window!\n\nReason:\n" + mWindow.GetError());
    // No box can show without a display: the reason goes to standard error alone, on one line.
    if (mWindow.HasNoDisplay()) {
      std::fprintf(stderr, "Error: %s\n", OneLineText(text).c_str());
    } else {
      ShowErrorMessageBox(nullptr, text.c_str());
    }
    return 1;
  }
  mWindow.Show();

  GraphicsStartupDesc desc;
  int32_t width = kClientWidth, height = kClientHeight;
  // If the call leaves them unchanged, the client size stays in use.
  mWindow.GetDrawableSize(width, height);
  desc.viewport.width = static_cast<float>(width);
  desc.viewport.height = static_cast<float>(height);
  desc.window = &mWindow;
  desc.fullScreen = false;
  desc.verticalSync = true;
  // The window exists by now, so the message box gets it as its owner.
  if (!mCore.InitGraphics(desc, 0)) {
    std::string text =
        Truncated(std::string("Failed to initialize graphic context!\n\nReason:\n") + GetLastErrorText());
    ShowErrorMessageBox(&mWindow, text.c_str());
    return 1;
  }

  // Each handler gets this as context, so the app must outlive the core's use of it. The handlers
  // are registered before settings and scene load, so events those steps raise are handled.
  mCore.AddEventHandler(kEventPumpFrame, {&ViewerApp::PumpFrame, this});
  mCore.AddEventHandler(kEventOpenDialog, {&ViewerApp::OpenFileDialog, this});
  mCore.AddEventHandler(kEventOpenUrl, {&ViewerApp::OpenUrl, this});
  mCore.AddEventHandler(kEventSaveSetting, {&ViewerApp::SaveSettings, this});
  LoadSettings();

  // A file that cannot be read is explained, and the viewer stays open with no scene (the message
  // screen keeps the reason), so that the user can open another.
  if (!mCore.LoadScene(commandLine)) {
    std::string text = Truncated(SceneOpenErrorText(commandLine, mCore.GetLoadError().Buffer()));
    ShowErrorMessageBox(&mWindow, text.c_str());
  }
  // The result is 0 even when the scene failed, because the viewer stays usable.
  return 0;
}

void ViewerApp::WaitForNextFrame() {
  // Example: after 10 ms of work the thread sleeps the remaining 16.67 - 10 ≈ 6.67 ms.
  int64_t elapsed = NowNs() - mFrameStartNs;
  if (elapsed < kMinimumFrameNs) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(kMinimumFrameNs - elapsed));
  }
  // Taking the start after the sleep measures the next frame from here.
  mFrameStartNs = NowNs();
}

int32_t ViewerApp::Run(int64_t maxFrames) {
  mFrameStartNs = NowNs();
  // A negative maxFrames runs until PumpEvents returns false.
  while (maxFrames < 0 || mFrames < maxFrames) {
    if (!mWindow.PumpEvents(*this)) break;
    mCore.Update();
    mCore.Render();
    ++mFrames;
    WaitForNextFrame();
  }
  return 0;
}

// Draws one extra frame on request, without counting it in mFrames or waiting.
bool ViewerApp::PumpFrame(void* context, void*) {
  ViewerApp* app = static_cast<ViewerApp*>(context);
  app->mCore.Update();
  app->mCore.Render();
  return true;
}

bool ViewerApp::OpenFileDialog(void* context, void*) {
  ViewerApp* app = static_cast<ViewerApp*>(context);
  std::string path;
  // A cancelled dialog returns false and loads nothing.
  if (!RunOpenFileDialog(kOpenDialogTitle, GetOpenFileFilters(), path)) return false;
  return app->mCore.LoadScene(path.c_str());
}

bool ViewerApp::OpenUrl(void*, void* argument) {
  // Only http and https addresses are opened; other texts are ignored.
  OpenWebLink(static_cast<const char*>(argument));
  return true;
}

// A dropped file replaces the scene just as opening one from the dialog does.
bool ViewerApp::OnDropFile(const char* utf8Path) { return mCore.LoadScene(utf8Path); }

void ViewerApp::OnInput(const ViewerInputEvent& event) { mCore.HandleInput(event); }
