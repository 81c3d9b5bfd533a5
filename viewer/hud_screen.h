#pragma once
// The HUD ("hud.swf", slot 1): the camera and take lists, the shading-mode button, the overlay,
// lights and tessellation toggles, the playback bar and the open and settings buttons. It keeps
// the controls in step with the viewer and turns the movie's callbacks into viewer operations.
// Its movie animates its own appearance: show, hide and toggle go to the movie's script and
// take the statistics overlay (the message screen) along.
#include "viewer/ui_screen.h"

class HudScreen : public UiScreen {
 public:
  HudScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader);
  ~HudScreen() override;

  void Show() override;
  void Hide() override;
  void Toggle() override;
  bool Advance(float seconds) override;
  void Refresh() override;

  // The movie's callbacks (exact names; without the argument a callback needs, nothing).
  static void OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count);

  enum Control { kCameraList, kTakeList, kShadingModeBtn, kWireframeOverlayCb, kLightsCb, kTessellationCb, kPlayBtn,
                 kLoopCb, kTimeSlider, kTimeLabel, kTimeRemainingLabel, kControlCount };
  const ScreenControl& GetControl(Control c) const { return mControls[c]; }

 private:
  ScreenControl mControls[kControlCount];
};

// The rows a list shows at most.
inline constexpr int32_t kHudListRows = 10;
