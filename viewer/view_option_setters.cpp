// The view-option setters behind the key commands: each stores its value, lets the screens
// refresh, asks for the setting to be saved and makes the next frame evaluate the scene again.
#include <cmath>

#include "sdk/foundation/znx_time.h"
#include "viewer/scene_renderer.h"
#include "viewer/view_options.h"
#include "viewer/ui_movie_manager.h"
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

void ViewerCore::SetShowGrid(bool on) { SetBoolOption(&ViewOptions::ShowGrid, on, kSettingShowGrid); }

void ViewerCore::SetShowAxis(bool on) { SetBoolOption(&ViewOptions::ShowAxis, on, kSettingShowAxis); }

void ViewerCore::SetShowStatistics(bool on) {
  SetBoolOption(&ViewOptions::ShowStatistics, on, kSettingShowStatistics);
}

void ViewerCore::SetDeformationsEnabled(bool on) {
  SetBoolOption(&ViewOptions::DeformationsEnable, on, kSettingDeformationsEnable);
}

void ViewerCore::SetCullingEnabled(bool on) {
  SetBoolOption(&ViewOptions::CullingEnable, on, kSettingCullingEnable);
}

void ViewerCore::SetTessellationMode(int32_t mode) {
  if (!mRenderer) return;
  // 0 a fixed factor, 1 by screen size; anything else is the default.
  mRenderer->GetViewOptions().TessellationMode = (mode == 0 || mode == 1) ? mode : 1;
  OnViewOptionChanged(kSettingTessellationMode);
}

void ViewerCore::SetTessellationFactor(float factor) {
  if (!mRenderer) return;
  // The hull program's factors run from 1 to 64; a non-finite stored value is the default.
  float value = std::isfinite(factor) ? factor : 16.0f;
  mRenderer->GetViewOptions().TessellationFactor = value < 1.0f ? 1.0f : value > 64.0f ? 64.0f : value;
  OnViewOptionChanged(kSettingTessellationFactor);
}

void ViewerCore::SetVerticalSync(bool on) {
  if (!mRenderer) return;
  mRenderer->GetStartupDescRef().verticalSync = on;
  OnViewOptionChanged(kSettingVerticalSyncEnable);
}

void ViewerCore::SetTimeProtocol(int32_t protocol) {
  mTimeProtocol = (protocol >= 0 && protocol <= 2) ? protocol : 1;
  ZnxTime::SetGlobalTimeProtocol(mTimeProtocol);
  OnViewOptionChanged(kSettingTimeProtocol);
}

void ViewerCore::SetLoopEnabled(bool on) {
  mLoop = on;
  OnViewOptionChanged(kSettingLoopEnable);
}

void ViewerCore::SetSnapOnFrames(bool on) {
  mSnapOnFrames = on;
  OnViewOptionChanged(kSettingSnapOnFramesEnable);
}

void ViewerCore::SetInterfaceScale(float scale) {
  // The movies are laid out for scales around 1; a stored value outside a sane range, or not a
  // number, is brought back into it.
  float value = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
  value = value < 0.25f ? 0.25f : value > 4.0f ? 4.0f : value;
  if (mUiMovieManager) mUiMovieManager->SetInterfaceScale(value);
  OnViewOptionChanged(kSettingInterfaceScale);
}

float ViewerCore::GetInterfaceScale() const { return mUiMovieManager ? mUiMovieManager->GetInterfaceScale() : 1.0f; }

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
