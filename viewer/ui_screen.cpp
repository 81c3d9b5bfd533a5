/*
 * Wraps one interface movie for a screen. UiMovieSource loads the definition through the loader
 * and keeps it only if fully loaded; UiScreen creates an instance on the manager's command queue,
 * keeps its display handle for the manager's Render, and calls into the movie's script through
 * Invoke with paths such as root.Resize. SetVisible, Show, Hide and Toggle keep mVisible and
 * mShown together, and each refreshes the screen when it becomes visible. Mouse input reaches the
 * movie only while the screen is visible and input is enabled, and script calls to the host arrive
 * through ScreenCallbackHandler, whose arguments the ScreenArg helpers read.
 */
#include "viewer/ui_screen.h"

#include <cmath>
#include <cstdarg>

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/orl/script_support.h"
#include "uikit/render/context/context.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/scene_renderer.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"

using Calyxa::Orl::InputEvent;
using HostValue = Calyxa::Orl::AS3::HostValue;

UiMovieSource::UiMovieSource(const char* fileName, Calyxa::Loader* loader) {
  if (loader && fileName) mMovieDef = loader->CreateMovie(fileName, Calyxa::Orl::LoaderImpl::Load_WaitFrame1);
  // The loader has no task manager and reads on this thread: the whole file is read on return.
  // A movie cut short (a damaged replacement beside the program) would play its first frames
  // without the rest its scripts expect; the screen goes without.
  const Calyxa::Orl::MovieDataDef* data = mMovieDef ? mMovieDef->GetDataDef() : nullptr;
  const Calyxa::Orl::MovieLoadData* load = data ? data->GetLoadData() : nullptr;
  // Any of three signs of a partial load drops the definition: no load data, a state other than
  // finished, or fewer loaded frames than the movie declares; mMovieDef is then null and UiScreen
  // creates no movie.
  if (mMovieDef && (!load || load->GetLoadState() != Calyxa::Orl::MovieLoadData::Load_Finished ||
                    mMovieDef->GetLoadingFrame() < mMovieDef->GetFrameCount())) {
    mMovieDef->Release();
    mMovieDef = nullptr;
  }
}

UiMovieSource::~UiMovieSource() {
  if (mMovieDef) mMovieDef->Release();
  mMovieDef = nullptr;
}

void ScreenCallbackHandler::Callback(Calyxa::Orl::MovieImpl* movie, const char* methodName, const MovieValue* args,
                                     unsigned argCount) {
  (void)movie;
  if (!mFunction || !methodName) return;
  // The movie is ignored and the function gets the core given at construction; args is passed only
  // with a nonzero count and the count is forced to 0 when args is null, so the function never
  // sees a count without an array.
  mFunction(mCore, methodName, argCount > 0 ? args : nullptr, args ? argCount : 0);
}

// Only the first argument is read, and *out is written only when true is returned; NaN and
// infinities are refused, as are types such as strings.
bool ScreenArgBool(const MovieValue* args, unsigned count, bool* out) {
  if (!args || count == 0) return false;
  const MovieValue& v = args[0];
  switch (v.GetType()) {
    case HostValue::Type_Boolean: *out = v.Payload.Boolean; return true;
    case HostValue::Type_Int: *out = v.Payload.Int != 0; return true;
    case HostValue::Type_UInt: *out = v.Payload.UInt != 0; return true;
    case HostValue::Type_Number:
      if (!std::isfinite(v.Payload.Number)) return false;
      *out = v.Payload.Number != 0;
      return true;
    default: return false;
  }
}

bool ScreenArgInt(const MovieValue* args, unsigned count, int32_t* out) {
  if (!args || count == 0) return false;
  const MovieValue& v = args[0];
  switch (v.GetType()) {
    case HostValue::Type_Int: *out = v.Payload.Int; return true;
    case HostValue::Type_UInt:
      if (v.Payload.UInt > 0x7FFFFFFFu) return false;
      *out = static_cast<int32_t>(v.Payload.UInt);
      return true;
    case HostValue::Type_Number: {
      const double n = v.Payload.Number;
      if (!std::isfinite(n) || n != std::floor(n) || n < -2147483648.0 || n > 2147483647.0) return false;
      *out = static_cast<int32_t>(n);
      return true;
    }
    default: return false;
  }
}

// Int and UInt values widen to double exactly; only non-finite numbers are refused.
bool ScreenArgNumber(const MovieValue* args, unsigned count, double* out) {
  if (!args || count == 0) return false;
  const MovieValue& v = args[0];
  switch (v.GetType()) {
    case HostValue::Type_Int: *out = v.Payload.Int; return true;
    case HostValue::Type_UInt: *out = v.Payload.UInt; return true;
    case HostValue::Type_Number:
      if (!std::isfinite(v.Payload.Number)) return false;
      *out = v.Payload.Number;
      return true;
    default: return false;
  }
}

UiScreen::UiScreen(UiMovieManager* manager, ViewerCore* core, const char* fileName, Calyxa::Loader* loader)
    : UiMovieSource(fileName, loader), mManager(manager), mCore(core) {
  // Without a definition the screen has no movie; every method checks mMovie, and Render skips it
  // for lack of a display handle, so it draws nothing and takes no input.
  if (!mMovieDef) return;
  Calyxa::Orl::MemoryParams params;
  // With the back end from the start: the first frame's scripts may already draw into bitmaps.
  mMovie = mMovieDef->CreateInstance(params, true, nullptr, 0, manager ? manager->GetCommandQueue() : nullptr);
  if (!mMovie) return;
  mDisplayHandle = mMovie->GetDisplayHandle();
  // The handle gets its own reference, released in the destructor before the movie.
  if (mDisplayHandle) mDisplayHandle->AddRef();
  // The movie starts hidden so that only the manager's visibility set decides what shows.
  mMovie->SetVisible(false);
  mMovie->SetBackgroundAlpha(0.0f);
  mMovie->SetMouseCount(1);
  // Initialize runs before any viewport is set, with the manager's UI flag as its only argument.
  Invoke("root.Initialize", "%d", manager ? int32_t(manager->GetUiFlag()) : 0);
  SceneRenderer* renderer = core ? core->GetRenderer() : nullptr;
  if (renderer) {
    // The startup viewport size serves as both buffer and view, with no flags, until a resize-end
    // event replaces it.
    const GraphicsViewport& view = renderer->GetStartupDesc().viewport;
    const int32_t width = static_cast<int32_t>(view.width);
    const int32_t height = static_cast<int32_t>(view.height);
    if (width > 0 && height > 0) {
      SetViewport(width, height, width, height, 0);
      Invoke("root.Resize", "%d, %d", width, height);
    }
  }
}

UiScreen::~UiScreen() {
  if (mDisplayHandle) mDisplayHandle->Release();
  mDisplayHandle = nullptr;
  if (mMovie) {
    // The handler goes with the movie; the movie's reference to it is dropped first so that
    // no callback reaches a screen being destroyed.
    mMovie->SetState(Calyxa::State_ExternalInterface, nullptr);
    mMovie->Release();
  }
  mMovie = nullptr;
}

void UiScreen::SetCallbackHandler(ScreenCallbackFunction function) {
  if (!mMovie) return;
  auto* handler = new ScreenCallbackHandler(mCore, function);
  if (!handler) return;
  // The movie's state keeps the handler alive; the local reference is dropped at once.
  mMovie->SetState(Calyxa::State_ExternalInterface, handler);
  handler->Release();
}

bool UiScreen::Invoke(const char* path, const char* format, ...) {
  if (!mMovie || !path) return false;
  Calyxa::Orl::MovieRootHooks* root = mMovie->GetRootHooks();
  if (!root) return false;
  va_list args;
  va_start(args, format);
  // A null format becomes an empty one; false means no movie, no root hooks or a failed call.
  const bool done = root->InvokeV(path, nullptr, format ? format : "", args);
  va_end(args);
  return done;
}

// Callers must have a movie: the constructor and HandleInput check mMovie first. The view always
// starts at the origin with unit scale and aspect ratio.
void UiScreen::SetViewport(int32_t bufferWidth, int32_t bufferHeight, int32_t width, int32_t height, uint32_t flags) {
  Calyxa::Orl::MovieViewport viewport;
  viewport.BufferWidth = bufferWidth;
  viewport.BufferHeight = bufferHeight;
  viewport.Left = 0;
  viewport.Top = 0;
  viewport.Width = width;
  viewport.Height = height;
  viewport.Flags = flags;
  viewport.Scale = 1.0f;
  viewport.AspectRatio = 1.0f;
  mMovie->SetViewport(viewport);
}

void UiScreen::SetVisible(bool visible) {
  if (visible == mVisible) return;
  // Refresh runs before the movie is made visible, and even when the screen has no movie.
  mVisible = mShown = visible;
  if (visible) Refresh();
  if (!mMovie) return;
  mMovie->SetVisible(visible);
  if (!visible) return;
  mMovie->PostShow(0);
  // The movie may have hidden its content while the screen was away (the HUD toggled off, then
  // the menu came and went): the screen is shown now, so the movie shows too.
  if (mAnimatesItself) Invoke("root.Show", "");
}

void UiScreen::Show() {
  // Unlike SetVisible, showing never invokes root.Show on the movie.
  mShown = true;
  if (mVisible) return;
  mVisible = mShown = true;
  Refresh();
  if (!mMovie) return;
  mMovie->SetVisible(true);
  mMovie->PostShow(0);
}

void UiScreen::Hide() {
  // Hiding only hides the movie, with no refresh and no script call.
  mShown = false;
  if (!mVisible) return;
  mVisible = mShown = false;
  if (mMovie) mMovie->SetVisible(false);
}

void UiScreen::Toggle() {
  mShown = !mShown;
  // The branch follows mVisible rather than the flipped mShown: a visible screen is hidden, a
  // hidden one is refreshed and shown.
  if (mVisible) {
    mVisible = mShown = false;
    if (mMovie) mMovie->SetVisible(false);
  } else {
    mVisible = mShown = true;
    Refresh();
    if (!mMovie) return;
    mMovie->SetVisible(true);
    mMovie->PostShow(0);
  }
}

void UiScreen::SetDPI(float dpi) {
  if (mMovie) Invoke("root.SetDPI", "%f", static_cast<double>(dpi));
}

void UiScreen::SetScale(float scale) {
  if (mMovie) Invoke("root.SetScale", "%f", static_cast<double>(scale));
}

bool UiScreen::Advance(float seconds) {
  // Hidden screens are not advanced; true means the movie advanced.
  if (!mMovie || !mVisible) return false;
  mMovie->Advance(seconds, 2, true);
  return true;
}

// Sends a mouse event with no modifiers and button 0; callers must have checked mMovie.
void UiScreen::SendMouse(uint32_t type, float x, float y, float wheel) {
  InputEvent e;
  e.EventType = type;
  e.Modifiers = 0;
  e.Mouse.X = x;
  e.Mouse.Y = y;
  e.Mouse.Wheel = wheel;
  e.Mouse.Button = 0;
  e.Mouse.Mouse = 0;
  mMovie->HandleEvent(e);
}

bool UiScreen::HandleInput(const ViewerInputEvent& event) {
  if (!mMovie) return false;
  switch (event.kind) {
    case kInputResizeEnd: {
      const int32_t w = event.size.width;
      const int32_t h = event.size.height;
      // Width and height start swapped and only modes 0 and 2 restore them, so modes 1, 3 and any
      // other value give a height × width view inside a width × height buffer: a 1280 × 720 resize
      // in mode 1 sets a 720 × 1280 view with flags 0x30 and calls root.Resize(720, 1280).
      int32_t rw = h, rh = w;
      uint32_t flags = 0;
      switch (event.size.zero) {
        case 0: rw = w, rh = h, flags = 0; break;
        case 2: rw = w, rh = h, flags = 0x20; break;
        case 1: flags = 0x30; break;
        case 3: flags = 0x10; break;
        default: break;
      }
      SetViewport(w, h, rw, rh, flags);
      Invoke("root.Resize", "%d, %d", rw, rh);
      // Every screen, visible or not, takes the new size, and false lets the event reach all other
      // screens.
      return false;
    }
    case kInputButtonDown:
    case kInputDoubleClick:
    case kInputMouseMove:
    case kInputButtonUp:
    case kInputWheel: {
      if (!mVisible || !mInputEnabled) return false;
      // Double clicks reach the movie as plain mouse-downs.
      const uint32_t type = event.kind == kInputMouseMove                                  ? InputEvent::MouseMove
                            : event.kind == kInputButtonUp                                 ? InputEvent::MouseUp
                            : event.kind == kInputWheel                                    ? InputEvent::MouseWheel
                                                                                           : InputEvent::MouseDown;
      SendMouse(type, event.mouse.x, event.mouse.y, event.kind == kInputWheel ? event.mouse.wheel : 0.0f);
      // The event counts as taken only when the movie's hit test at the point succeeds, so a click
      // on empty space goes on to lower screens and the viewer.
      return mMovie->HitTest(event.mouse.x, event.mouse.y, 3, 0);
    }
    case kInputCameraBegin:
      if (!mVisible || !mInputEnabled) return false;
      // A camera start is delivered as a press and release at one point, yet never claimed, so the
      // camera still starts.
      SendMouse(InputEvent::MouseDown, event.mouse.x, event.mouse.y, 0.0f);
      SendMouse(InputEvent::MouseUp, event.mouse.x, event.mouse.y, 0.0f);
      return false;
    default:
      return false;
  }
}

// labels must hold count entries, and a null label becomes an empty string; a negative rows shows
// all of them, so 5 labels with rows -1 set menuRowCount to 5.
void UiScreen::SetList(const ScreenControl& list, const char* const* labels, int32_t count, int32_t selected,
                       int32_t rows) {
  if (!mMovie || !list.IsObject()) return;
  HostValue array;
  if (!mMovie->CreateArray(&array)) return;
  for (int32_t i = 0; i < count; ++i) {
    HostValue label;
    label.SetString(labels[i] ? labels[i] : "");
    array.SetElement(static_cast<uint32_t>(i), label);
  }
  SetDataProvider(list, array, rows < 0 ? count : rows, selected);
}

void UiScreen::SetDataProvider(const ScreenControl& list, const MovieValue& array, int32_t rows, int32_t selected) {
  if (!mMovie || !list.IsObject()) return;
  HostValue provider;
  // The array is the DataProvider constructor's only argument; the list is invalidated for data
  // once the provider is set, and for size after the row count and selection, then validated at
  // once.
  if (!mMovie->CreateObject(&provider, "calyxa.wick.data.DataProvider", &array, 1)) return;
  list.SetMember("dataProvider", provider);
  list.Invoke("invalidateData");
  list.SetInt("menuRowCount", rows);
  list.SetInt("selectedIndex", selected);
  list.Invoke("invalidateSize");
  list.Invoke("validateNow");
}
