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

void ViewerCore::SetBoolOption(bool ViewOptions::*option, bool on, int32_t settingId) {
  if (!mRenderer) return;
  mRenderer->GetViewOptions().*option = on;
  OnViewOptionChanged(settingId);
}

void ViewerCore::SetLightsEnabled(bool on) {
  SetBoolOption(&ViewOptions::LightsEnable, on, kSettingLightsEnable);
}

void ViewerCore::SetShadowsEnabled(bool on) {
  SetBoolOption(&ViewOptions::ShadowsEnable, on, kSettingShadowsEnable);
}

void ViewerCore::SetWireframeOverlay(bool on) {
  SetBoolOption(&ViewOptions::WireframeOverlayEnable, on, kSettingWireframeOverlayEnable);
}

void ViewerCore::SetTessellationEnabled(bool on) {
  SetBoolOption(&ViewOptions::TessellationEnable, on, kSettingTessellationEnable);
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
