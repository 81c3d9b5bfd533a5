#pragma once
// The settings panel ("settings.swf", slot 3): eighteen controls under "root.SettingsPanel."
// that show and change the view options and the playback settings. Its lists get their entries
// once; every refresh moves their selection and sets the check boxes and the factor slider.
#include "viewer/ui_screen.h"

class SettingsScreen : public UiScreen {
 public:
  enum Control {
    kShowGridCb, kShowAxisCb, kShowStatisticsCb, kDisplayModeList, kShadingModeList, kWireframeOverlayCb, kLightsCb,
    kShadowsCb, kTessellationCb, kTessellationModeList, kTessellationFactorSlider, kTessellationFactor, kTimeModeList,
    kSnapOnFramesCb, kDeformationsCb, kInterfaceScaleList, kVerticalSyncCb, kCullingCb, kControlCount
  };

  SettingsScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader);
  ~SettingsScreen() override;

  void Refresh() override;

  static void OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count);
  // The list index of an interface scale (2, "100%", for one not listed) and the scale of an
  // index (1.0 for one not listed).
  static int32_t InterfaceScaleIndex(float scale);
  static float InterfaceScaleOf(int32_t index);
  // The factor label's text: "%.0f pixels" in the dynamic mode (not 0), "%.1f" in the static.
  static std::string FactorText(int32_t mode, float factor);
  const ScreenControl& GetControl(Control c) const { return mControls[c]; }

 private:
  ScreenControl mControls[kControlCount];
};
