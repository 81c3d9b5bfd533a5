#pragma once
// The base of the viewer's six screens, one interface movie each: it loads and instantiates its
// movie, shows, hides and advances it, passes it the mouse and the window's resizes, calls its
// root functions ("root.Initialize", "root.Resize", "root.SetDPI", "root.SetScale",
// "root.Show", "root.Hide", "root.Toggle") and fills its lists. A screen whose movie did not
// load exists without one: it is never drawn and never takes input.
#include <cstdint>

#include "platform/window/viewer_input_event.h"
#include "uikit/orl/movie/external_interface.h"
#include "viewer/screen_control.h"

namespace Calyxa {
class Loader;
}
namespace Calyxa::Orl {
class MovieDefImpl;
class MovieImpl;
}  // namespace Calyxa::Orl
namespace Calyxa::Render {
class DisplayHandle;
}

class UiMovieManager;
class ViewerCore;

// The movie's definition, loaded from the loader by file name.
class UiMovieSource {
 public:
  UiMovieSource(const char* fileName, Calyxa::Loader* loader);
  virtual ~UiMovieSource();
  UiMovieSource(const UiMovieSource&) = delete;
  UiMovieSource& operator=(const UiMovieSource&) = delete;

 protected:
  Calyxa::Orl::MovieDefImpl* mMovieDef = nullptr;
};

// A screen's callbacks as the movie makes them: the name and the arguments.
using ScreenCallbackFunction = void (*)(ViewerCore* core, const char* name, const MovieValue* args, unsigned count);

// The movie's external-interface handler (state 6): it hands each call to the screen's function.
class ScreenCallbackHandler : public Calyxa::Orl::ExternalInterface {
 public:
  ScreenCallbackHandler(ViewerCore* core, ScreenCallbackFunction function) : mCore(core), mFunction(function) {}
  void Callback(Calyxa::Orl::MovieImpl* movie, const char* methodName, const MovieValue* args, unsigned argCount) override;

 private:
  ViewerCore* mCore;
  ScreenCallbackFunction mFunction;
};

// A callback's first argument as the screens take it; false (nothing written) when there is
// none or it is not of a fitting kind. A whole Number serves as an int and an int as a Number;
// NaN and the infinities serve as neither.
bool ScreenArgBool(const MovieValue* args, unsigned count, bool* out);
bool ScreenArgInt(const MovieValue* args, unsigned count, int32_t* out);
bool ScreenArgNumber(const MovieValue* args, unsigned count, double* out);

class UiScreen : public UiMovieSource {
 public:
  UiScreen(UiMovieManager* manager, ViewerCore* core, const char* fileName, Calyxa::Loader* loader);
  ~UiScreen() override;

  virtual void Show();
  virtual void Hide();
  virtual void Toggle();
  virtual void SetDPI(float dpi);
  virtual void SetScale(float scale);
  // Advances a visible movie; false when nothing advanced, and then the screen updates nothing.
  virtual bool Advance(float seconds);
  // Brings the controls in step with the viewer.
  virtual void Refresh() {}

  void SetVisible(bool visible);
  bool IsVisible() const { return mVisible; }
  bool IsShown() const { return mShown; }
  bool HasMovie() const { return mMovie != nullptr; }
  // Whether the movie took the event (a mouse event on one of its controls).
  bool HandleInput(const ViewerInputEvent& event);
  Calyxa::Render::DisplayHandle* GetDisplayHandle() const { return mDisplayHandle; }
  Calyxa::Orl::MovieImpl* GetMovie() const { return mMovie; }
  // Calls the movie's function at the path; the format's "%d" and "%f" take an int and a double.
  bool Invoke(const char* path, const char* format, ...);
  // The labels as the list's data provider, with the selection; `rows` rows show (all of them
  // when negative).
  void SetList(const ScreenControl& list, const char* const* labels, int32_t count, int32_t selected, int32_t rows = -1);
  void SetDataProvider(const ScreenControl& list, const MovieValue& array, int32_t rows, int32_t selected);

 protected:
  // Installs the handler as the movie's external interface (with a movie only).
  void SetCallbackHandler(ScreenCallbackFunction function);
  void SetInputEnabled(bool on) { mInputEnabled = on; }
  // For screens whose movie plays its own appearance (HUD and message): a visibility set that
  // shows the screen also tells the movie to show, so that movie and screen agree.
  void SetAnimatesItself(bool on) { mAnimatesItself = on; }
  // The screen's own shown state, for screens whose movie animates its appearance.
  void SetShown(bool shown) { mShown = shown; }
  UiMovieManager* GetManager() const { return mManager; }
  ViewerCore* GetCore() const { return mCore; }

 private:
  void SetViewport(int32_t bufferWidth, int32_t bufferHeight, int32_t width, int32_t height, uint32_t flags);
  void SendMouse(uint32_t type, float x, float y, float wheel);

  UiMovieManager* mManager;
  bool mVisible = false;
  bool mShown = false;
  bool mInputEnabled = true;
  bool mAnimatesItself = false;
  Calyxa::Orl::MovieImpl* mMovie = nullptr;
  Calyxa::Render::DisplayHandle* mDisplayHandle = nullptr;
  ViewerCore* mCore;
};
