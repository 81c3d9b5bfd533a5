/*
 * Binds the settings movie's controls to the renderer's view options and the core's settings. The
 * constructor reads every control path and fills the list controls, Refresh writes the current
 * values into the controls, and OnCallback turns the movie's callbacks into ViewerCore setters
 * after checking their arguments. The control constants index both mControls and kSettingsPaths,
 * and each list's entries sit in the order of the option values they select.
 */
#include "viewer/settings_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "viewer/graphics_startup_desc.h"
#include "viewer/scene_renderer.h"
#include "viewer/view_options.h"
#include "viewer/viewer_core.h"

namespace {

// The order must match the control constants of SettingsScreen.
const char* const kSettingsPaths[SettingsScreen::kControlCount] = {
    "root.SettingsPanel.ShowGridCb",          "root.SettingsPanel.ShowAxisCb",
    "root.SettingsPanel.ShowStatisticsCb",    "root.SettingsPanel.DisplayModeList",
    "root.SettingsPanel.ShadingModeList",     "root.SettingsPanel.WireframeOverlayCb",
    "root.SettingsPanel.LightsCb",            "root.SettingsPanel.ShadowsCb",
    "root.SettingsPanel.TessellationCb",      "root.SettingsPanel.TessellationModeList",
    "root.SettingsPanel.TessellationFactorSlider", "root.SettingsPanel.TessellationFactor",
    "root.SettingsPanel.TimeModeList",        "root.SettingsPanel.SnapOnFramesCb",
    "root.SettingsPanel.DeformationsCb",      "root.SettingsPanel.InterfaceScaleList",
    "root.SettingsPanel.VerticalSyncCb",      "root.SettingsPanel.CullingCb"};

const char* const kDisplayModes[] = {"Presentation", "Models Only", "All"};
const char* const kShadingModes[] = {"Wireframe", "Faceted", "Shaded", "Textured"};
const char* const kTessellationModes[] = {"Static", "Dynamic"};
const char* const kTimeModes[] = {"Timecode", "Frames"};
const char* const kInterfaceScales[] = {"50%", "75%", "100%", "125%", "150%"};
// Runs parallel to kInterfaceScales, one value per entry.
const float kInterfaceScaleValues[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};

// A callback's first argument as a bool, or an int within [low, high].
bool IntIn(const MovieValue* args, unsigned count, int32_t low, int32_t high, int32_t* out) {
  // Fails for a missing argument or one outside [low, high].
  return ScreenArgInt(args, count, out) && *out >= low && *out <= high;
}

}  // namespace

int32_t SettingsScreen::InterfaceScaleIndex(float scale) {
  for (int32_t i = 0; i < 5; ++i) {
    // Matching is exact, so a scale not in the table, such as 1.1, shows as index 2 ("100%").
    if (scale == kInterfaceScaleValues[i]) return i;
  }
  return 2;
}

// An out-of-range index gives 1.0.
float SettingsScreen::InterfaceScaleOf(int32_t index) { return index >= 0 && index < 5 ? kInterfaceScaleValues[index] : 1.0f; }

std::string SettingsScreen::FactorText(int32_t mode, float factor) {
  char text[32];
  // Dynamic mode shows whole pixels and static mode shows one decimal. For example, a factor of 12
  // gives "12 pixels" or "12.0".
  std::snprintf(text, sizeof text, mode != 0 ? "%.0f pixels" : "%.1f", static_cast<double>(factor));
  return text;
}

SettingsScreen::SettingsScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader)
    : UiScreen(manager, core, "settings.swf", loader) {
  // Without a movie, no handler is set and no control is read, so every control stays a non-object
  // and Refresh writes nothing.
  if (!HasMovie()) return;
  SetCallbackHandler(&SettingsScreen::OnCallback);
  SceneRenderer* renderer = core ? core->GetRenderer() : nullptr;
  ViewOptions defaults;
  // Without a renderer, the lists start at a default ViewOptions.
  const ViewOptions& options = renderer ? renderer->GetViewOptions() : defaults;
  for (int32_t i = 0; i < kControlCount; ++i) {
    mControls[i].Read(GetMovie(), kSettingsPaths[i]);
    switch (i) {
      case kDisplayModeList: SetList(mControls[i], kDisplayModes, 3, options.DisplayMode); break;
      case kShadingModeList: SetList(mControls[i], kShadingModes, 4, options.ShadingMode); break;
      case kTessellationModeList: SetList(mControls[i], kTessellationModes, 2, options.TessellationMode); break;
      case kTimeModeList: SetList(mControls[i], kTimeModes, 2, core ? core->GetTimeProtocol() : 1); break;
      case kInterfaceScaleList:
        SetList(mControls[i], kInterfaceScales, 5, InterfaceScaleIndex(core ? core->GetInterfaceScale() : 1.0f));
        break;
      default: break;
    }
  }
}

SettingsScreen::~SettingsScreen() {
  // Releasing here runs before the base destructor, while the movie still exists.
  for (ScreenControl& control : mControls) control.Release();
}

void SettingsScreen::Refresh() {
  ViewerCore* core = GetCore();
  SceneRenderer* renderer = core ? core->GetRenderer() : nullptr;
  // A renderer could only come from core, so core is non-null below.
  if (!renderer) return;
  const ViewOptions& o = renderer->GetViewOptions();
  const bool tessellation = renderer->IsTessellationSupported();
  mControls[kShowGridCb].SetBool("selected", o.ShowGrid);
  mControls[kShowAxisCb].SetBool("selected", o.ShowAxis);
  mControls[kShowStatisticsCb].SetBool("selected", o.ShowStatistics);
  mControls[kDisplayModeList].SetInt("selectedIndex", o.DisplayMode);
  mControls[kShadingModeList].SetInt("selectedIndex", o.ShadingMode);
  mControls[kWireframeOverlayCb].SetBool("selected", o.WireframeOverlayEnable);
  mControls[kLightsCb].SetBool("selected", o.LightsEnable);
  mControls[kShadowsCb].SetBool("selected", o.ShadowsEnable);
  mControls[kTessellationCb].SetBool("selected", o.TessellationEnable);
  // The tessellation controls are greyed out when the device lacks tessellation.
  mControls[kTessellationCb].SetBool("enabled", tessellation);
  mControls[kTessellationModeList].SetInt("selectedIndex", o.TessellationMode);
  mControls[kTessellationModeList].SetBool("enabled", tessellation);
  const ScreenControl& slider = mControls[kTessellationFactorSlider];
  // Dynamic mode uses a slider of 4 to 128 in steps of 1, and static mode uses 1 to 32 in steps of
  // 0.1.
  if (o.TessellationMode != 0) {
    slider.SetInt("minimum", 4);
    slider.SetInt("maximum", 128);
    slider.SetBool("snapping", true);
    slider.SetNumber("snapInterval", 1.0);
  } else {
    slider.SetInt("minimum", 1);
    slider.SetInt("maximum", 32);
    slider.SetNumber("snapInterval", 0.1);
  }
  slider.SetNumber("value", static_cast<double>(o.TessellationFactor));
  slider.SetBool("enabled", tessellation);
  slider.SetBool("snapping", true);
  mControls[kTessellationFactor].SetText("text", FactorText(o.TessellationMode, o.TessellationFactor).c_str());
  mControls[kTimeModeList].SetInt("selectedIndex", core->GetTimeProtocol());
  mControls[kSnapOnFramesCb].SetBool("selected", core->IsSnapOnFramesEnabled());
  mControls[kDeformationsCb].SetBool("selected", o.DeformationsEnable);
  mControls[kInterfaceScaleList].SetInt("selectedIndex", InterfaceScaleIndex(core->GetInterfaceScale()));
  mControls[kVerticalSyncCb].SetBool("selected", renderer->GetStartupDesc().verticalSync);
  mControls[kCullingCb].SetBool("selected", o.CullingEnable);
}

void SettingsScreen::OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count) {
  // Every callback needs at least one argument, so calls without one are ignored.
  if (!core || !name || count == 0) return;
  struct BoolSetter {
    const char* name;
    void (ViewerCore::*set)(bool);
  };
  static const BoolSetter kBoolSetters[] = {
      {"OnShowGridCbPress", &ViewerCore::SetShowGrid},
      {"OnShowAxisCbPress", &ViewerCore::SetShowAxis},
      {"OnShowStatisticsCbPress", &ViewerCore::SetShowStatistics},
      {"OnWireframeOverlayCbPress", &ViewerCore::SetWireframeOverlay},
      {"OnLightsCbPress", &ViewerCore::SetLightsEnabled},
      {"OnShadowsCbPress", &ViewerCore::SetShadowsEnabled},
      {"OnTessellationCbPress", &ViewerCore::SetTessellationEnabled},
      {"OnSnapOnFramesCbPress", &ViewerCore::SetSnapOnFrames},
      {"OnDeformationsCbPress", &ViewerCore::SetDeformationsEnabled},
      {"OnVerticalSyncCbPress", &ViewerCore::SetVerticalSync},
      {"OnCullingCbPress", &ViewerCore::SetCullingEnabled},
  };
  // A matching name ends the search even when its argument is not a bool, and the setting then
  // stays as it was.
  for (const BoolSetter& setter : kBoolSetters) {
    if (std::strcmp(name, setter.name) != 0) continue;
    bool on = false;
    if (ScreenArgBool(args, count, &on)) (core->*setter.set)(on);
    return;
  }
  int32_t index = 0;
  double number = 0;
  // Indices outside the lists, and factors that are not finite or outside the slider's widest
  // range, would be stored in the settings: they change nothing.
  if (std::strcmp(name, "OnDisplayModeListChange") == 0) {
    if (IntIn(args, count, 0, 2, &index)) core->SetDisplayMode(index);
  } else if (std::strcmp(name, "OnShadingModeListChange") == 0) {
    if (IntIn(args, count, 0, 3, &index)) core->SetShadingMode(index);
  } else if (std::strcmp(name, "OnTessellationModeListChange") == 0) {
    if (IntIn(args, count, 0, 1, &index)) core->SetTessellationMode(index);
  } else if (std::strcmp(name, "OnTimeModeListChange") == 0) {
    if (IntIn(args, count, 0, 1, &index)) core->SetTimeProtocol(index);
  } else if (std::strcmp(name, "OnInterfaceScaleListChange") == 0) {
    if (IntIn(args, count, 0, 4, &index)) core->SetInterfaceScale(InterfaceScaleOf(index));
  } else if (std::strcmp(name, "OnTessellationFactorSliderChange") == 0) {
    // 1 to 128 spans both slider ranges, static 1 to 32 and dynamic 4 to 128.
    if (ScreenArgNumber(args, count, &number) && number >= 1.0 && number <= 128.0) {
      core->SetTessellationFactor(static_cast<float>(number));
    }
  }
}
