// The view-option setters behind the key commands: each stores its value, lets the screens
// refresh, asks for the setting to be saved and makes the next frame evaluate the scene again.
#include "viewer/scene_renderer.h"
#include "viewer/view_options.h"
#include "viewer/viewer_core.h"

void ViewerCore::OnViewOptionChanged(int32_t settingId) {
  FireEvent(kEventRefreshScreens);
  FireEvent(kEventSaveSetting, &settingId);
  if (mRenderer) mRenderer->InvalidateDisplayObjects();
}

void ViewerCore::SetDisplayMode(int32_t mode) {
  if (!mRenderer) return;
  // Stored settings come from outside: a mode out of range falls back to the default.
  mRenderer->GetViewOptions().DisplayMode = (mode >= 0 && mode <= 2) ? mode : 1;
  OnViewOptionChanged(kSettingDisplayMode);
}

void ViewerCore::SetShadingMode(int32_t mode) {
  if (!mRenderer) return;
  mRenderer->GetViewOptions().ShadingMode = (mode >= 0 && mode <= 3) ? mode : 3;
  OnViewOptionChanged(kSettingShadingMode);
}

void ViewerCore::SetLightsEnabled(bool on) {
  if (!mRenderer) return;
  mRenderer->GetViewOptions().LightsEnable = on;
  OnViewOptionChanged(kSettingLightsEnable);
}

void ViewerCore::SetShadowsEnabled(bool on) {
  if (!mRenderer) return;
  mRenderer->GetViewOptions().ShadowsEnable = on;
  OnViewOptionChanged(kSettingShadowsEnable);
}

void ViewerCore::SetWireframeOverlay(bool on) {
  if (!mRenderer) return;
  mRenderer->GetViewOptions().WireframeOverlayEnable = on;
  OnViewOptionChanged(kSettingWireframeOverlayEnable);
}

void ViewerCore::SetTessellationEnabled(bool on) {
  if (!mRenderer) return;
  mRenderer->GetViewOptions().TessellationEnable = on;
  OnViewOptionChanged(kSettingTessellationEnable);
}

void ViewerCore::ToggleLights() {
  if (mRenderer) SetLightsEnabled(!mRenderer->GetViewOptions().LightsEnable);
}

void ViewerCore::ToggleShadows() {
  if (mRenderer) SetShadowsEnabled(!mRenderer->GetViewOptions().ShadowsEnable);
}

void ViewerCore::ToggleTessellation() {
  if (mRenderer) SetTessellationEnabled(!mRenderer->GetViewOptions().TessellationEnable);
}

void ViewerCore::ToggleWireframeOverlay() {
  if (mRenderer) SetWireframeOverlay(!mRenderer->GetViewOptions().WireframeOverlayEnable);
}

void ViewerCore::CycleDisplayMode() {
  if (mRenderer) SetDisplayMode((mRenderer->GetViewOptions().DisplayMode + 1) % 3);
}
