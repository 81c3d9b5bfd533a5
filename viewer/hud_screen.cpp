/*
 * Drives the HUD movie. Construction resolves each path in kHudPaths into mControls and installs
 * OnCallback. Refresh pushes the viewer's camera and take lists, view options and play range into
 * those controls, and Advance writes the per-frame playback values after the base screen advances.
 * The movie's user actions come back as named callbacks that OnCallback matches by exact string
 * and forwards to ViewerCore. Show, Hide and Toggle run the movie's own script and move the
 * message screen along with the HUD.
 */
#include "viewer/hud_screen.h"

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_time.h"
#include "viewer/scene_renderer.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/view_options.h"
#include "viewer/viewer_core.h"

namespace {

// The order must match the Control enum, because entry i is read into mControls[i].
const char* const kHudPaths[HudScreen::kControlCount] = {
    "root.CameraList",    "root.TakeList", "root.ShadingModeBtn", "root.WireframeOverlayCb",
    "root.LightsCb",      "root.TessellationCb", "root.PlayBtn", "root.LoopCb",
    "root.TimeSlider",    "root.TimeLabel", "root.TimeRemainingLabel"};

// Indexed by ViewOptions::ShadingMode 0 to 3. Each label is the frame the shading button stops on.
const char* const kShadingLabels[4] = {"wireframe", "faceted", "shaded", "textured"};

}  // namespace

HudScreen::HudScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader)
    : UiScreen(manager, core, "hud.swf", loader) {
  // Without a movie no handler is installed and every control keeps its default state.
  if (!HasMovie()) return;
  SetAnimatesItself(true);
  SetCallbackHandler(&HudScreen::OnCallback);
  for (int32_t i = 0; i < kControlCount; ++i) mControls[i].Read(GetMovie(), kHudPaths[i]);
}

HudScreen::~HudScreen() {
  // Releases every control the constructor read.
  for (ScreenControl& control : mControls) control.Release();
}

void HudScreen::Show() {
  // Show and Hide return early when the state already matches, so the movie script and message
  // screen are not told twice.
  if (IsShown()) return;
  SetShown(true);
  Invoke("root.Show", "");
  if (GetManager()) GetManager()->ShowScreen(kScreenMessage);
}

void HudScreen::Hide() {
  if (!IsShown()) return;
  SetShown(false);
  Invoke("root.Hide", "");
  if (GetManager()) GetManager()->HideScreen(kScreenMessage);
}

void HudScreen::Toggle() {
  // Toggle has no guard: it always flips the shown flag and toggles the message screen.
  SetShown(!IsShown());
  Invoke("root.Toggle", "");
  if (GetManager()) GetManager()->ToggleScreen(kScreenMessage);
}

void HudScreen::Refresh() {
  ViewerCore* core = GetCore();
  if (!core) return;
  SceneRenderer* renderer = core->GetRenderer();
  // A list holds every name; only the rows shown are limited.
  auto fill = [this, core](const ScreenControl& list, int32_t count, const char* (ViewerCore::*name)(int32_t) const,
                           int32_t selected) {
    // A path that did not resolve to an object is skipped.
    if (!list.IsObject()) return;
    std::vector<const char*> names;
    for (int32_t i = 0; i < count; ++i) names.push_back((core->*name)(i));
    SetList(list, names.data(), count, selected, count < kHudListRows ? count : kHudListRows);
  };
  fill(mControls[kCameraList], core->GetCameraCount(), &ViewerCore::GetCameraName, core->GetCurrentCameraIndex());
  if (renderer) {
    const ViewOptions& options = renderer->GetViewOptions();
    // A ShadingMode outside 0 to 3 leaves the button on its current frame.
    if (options.ShadingMode >= 0 && options.ShadingMode < 4) mControls[kShadingModeBtn].GotoAndStop(kShadingLabels[options.ShadingMode]);
    mControls[kWireframeOverlayCb].SetBool("selected", options.WireframeOverlayEnable);
    mControls[kLightsCb].SetBool("selected", options.LightsEnable);
    mControls[kTessellationCb].SetBool("selected", options.TessellationEnable);
    // The checkbox mirrors the option even when it is disabled because tessellation is
    // unsupported.
    mControls[kTessellationCb].SetBool("enabled", renderer->IsTessellationSupported());
  }
  fill(mControls[kTakeList], core->GetTakeCount(), &ViewerCore::GetTakeName, core->GetCurrentTakeIndex());
  mControls[kLoopCb].SetBool("selected", core->IsLoopEnabled());
  const ScreenControl& slider = mControls[kTimeSlider];
  // The slider's range and value are in frames. When snapping is on it snaps to every whole frame;
  // otherwise the interval is 0.
  if (slider.IsObject()) {
    ZnxTime start, stop;
    core->GetPlayRange(&start, &stop);
    slider.SetNumber("minimum", start.GetFrameCountExact(0));
    slider.SetNumber("maximum", stop.GetFrameCountExact(0));
    const bool snapping = core->IsSnapOnFramesEnabled();
    slider.SetBool("snapping", snapping);
    slider.SetNumber("snapInterval", snapping ? 1.0 : 0.0);
  }
}

bool HudScreen::Advance(float seconds) {
  // When the base screen does not advance, nothing here is updated.
  if (!UiScreen::Advance(seconds)) return false;
  ViewerCore* core = GetCore();
  if (!core) return true;
  const ScreenControl& play = mControls[kPlayBtn];
  bool selected = false;
  // The play button is written only when its state could be read and differs from the viewer's, so
  // an unchanged state is not rewritten every frame.
  if (play.GetBool("selected", &selected) && selected != core->IsPlaying()) play.SetBool("selected", core->IsPlaying());
  mControls[kTimeSlider].SetNumber("value", core->GetCurrentFrame());
  mControls[kTimeLabel].SetText("text", core->GetCurrentTimeText().Buffer());
  mControls[kTimeRemainingLabel].SetText("text", core->GetStopTimeText().Buffer());
  return true;
}

void HudScreen::OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count) {
  if (!core || !name) return;
  // Callbacks that carry a value are matched only when arguments are present, and the early return
  // keeps argument-less names out of this branch. OnPlayBtnPress sent with an argument does
  // nothing, and OnLoopCbPress sent without one matches nothing below.
  if (count > 0) {
    bool on = false;
    int32_t index = 0;
    double number = 0;
    if (std::strcmp(name, "OnTimeSliderChange") == 0) {
      if (ScreenArgNumber(args, count, &number)) core->SetTimeFromSlider(number);
    } else if (std::strcmp(name, "OnCameraListChange") == 0) {
      // Indices outside the current camera count are ignored, as are negative ones; the take list
      // below is checked the same way.
      if (ScreenArgInt(args, count, &index) && index >= 0 && index < core->GetCameraCount()) core->SelectCamera(index);
    } else if (std::strcmp(name, "OnShadingModeListPress") == 0) {
      // The range 0 to 3 matches the four entries of kShadingLabels.
      if (ScreenArgInt(args, count, &index) && index >= 0 && index <= 3) core->SetShadingMode(index);
    } else if (std::strcmp(name, "OnWireframeOverlayCbPress") == 0) {
      if (ScreenArgBool(args, count, &on)) core->SetWireframeOverlay(on);
    } else if (std::strcmp(name, "OnLightsCbPress") == 0) {
      if (ScreenArgBool(args, count, &on)) core->SetLightsEnabled(on);
    } else if (std::strcmp(name, "OnTessellationCbPress") == 0) {
      if (ScreenArgBool(args, count, &on)) core->SetTessellationEnabled(on);
    } else if (std::strcmp(name, "OnTakeListChange") == 0) {
      if (ScreenArgInt(args, count, &index) && index >= 0 && index < core->GetTakeCount()) core->SelectTake(index);
    } else if (std::strcmp(name, "OnLoopCbPress") == 0) {
      if (ScreenArgBool(args, count, &on)) core->SetLoopEnabled(on);
    }
    return;
  }
  if (std::strcmp(name, "OnPlayBtnPress") == 0) {
    core->TogglePlay();
  } else if (std::strcmp(name, "OnFrameAllBtnPress") == 0) {
    core->FrameScene();
  } else if (std::strcmp(name, "OnOpenBtnPress") == 0) {
    core->FireEvent(kEventOpenDialog);
  } else if (std::strcmp(name, "OnSettingsBtnPress") == 0) {
    // Switches the visible screens to the settings set; nothing happens without a manager.
    if (UiMovieManager* manager = core->GetUiMovieManager()) manager->SetScreensVisible(kScreensSettings);
  } else if (std::strcmp(name, "OnRewindBtnPress") == 0) {
    core->GoToStart();
  } else if (std::strcmp(name, "OnStepBackBtnPress") == 0) {
    core->StepBackward();
  } else if (std::strcmp(name, "OnStepForwardBtnPress") == 0) {
    core->StepForward();
  } else if (std::strcmp(name, "OnFastForwardBtnPress") == 0) {
    core->GoToEnd();
  }
}
