// The user's display choices kept between runs: each change is written at once under its
// name, and the stored values are read back through the same setters at start-up.
#include <cstring>

#include "platform/settings_store.h"
#include "viewer/scene_renderer.h"
#include "viewer/view_options.h"
#include "viewer/viewer_app.h"
#include "viewer/viewer_settings.h"

namespace {

// The store location that every read and write of a setting uses.
constexpr const char* kSettingsKeyPath = "SOFTWARE\\Quarnell\\Vistrel\\Settings";

// How a value is kept in the store: as an unsigned 32-bit word or as a double.
enum SettingsKind { kSettingsDword, kSettingsDouble };

// Links a setting id to the name it is stored under and to the kind of value stored.
struct SettingsEntry {
  int32_t id;
  const char* name;
  SettingsKind kind;
};

// In the order they are read back.
const SettingsEntry kSettingsEntries[] = {
    {kSettingShowGrid, "ShowGrid", kSettingsDword},
    {kSettingShowAxis, "ShowAxis", kSettingsDword},
    {kSettingShowStatistics, "ShowStatistics", kSettingsDword},
    {kSettingDisplayMode, "DisplayMode", kSettingsDword},
    {kSettingShadingMode, "ShadingMode", kSettingsDword},
    {kSettingLightsEnable, "LightsEnable", kSettingsDword},
    {kSettingShadowsEnable, "ShadowsEnable", kSettingsDword},
    {kSettingWireframeOverlayEnable, "WireframeOverlayEnable", kSettingsDword},
    {kSettingTessellationEnable, "TessellationEnable", kSettingsDword},
    {kSettingTessellationMode, "TessellationMode", kSettingsDword},
    {kSettingTessellationFactor, "TessellationFactor", kSettingsDouble},
    {kSettingTimeProtocol, "TimeProtocol", kSettingsDword},
    {kSettingSnapOnFramesEnable, "SnapOnFramesEnable", kSettingsDword},
    {kSettingLoopEnable, "LoopEnable", kSettingsDword},
    {kSettingDeformationsEnable, "DeformationsEnable", kSettingsDword},
    {kSettingVerticalSyncEnable, "VerticalSyncEnable", kSettingsDword},
    {kSettingInterfaceScale, "InterfaceScale", kSettingsDouble},
    {kSettingCullingEnable, "CullingEnable", kSettingsDword},
};

// A linear search; it returns null for an id without an entry, and SaveViewerSetting treats that
// as nothing to save.
const SettingsEntry* SettingsFind(int32_t id) {
  for (const SettingsEntry& entry : kSettingsEntries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// Passes a stored value to the core's setter. Settings stored as words ignore `real`, and settings
// stored as doubles ignore `dword`. Any non-zero word means on, mode numbers are read as signed,
// and ids not listed are ignored.
void SettingsApply(ViewerCore& core, int32_t id, uint32_t dword, double real) {
  const bool on = dword != 0;
  const auto number = static_cast<int32_t>(dword);
  switch (id) {
    case kSettingTimeProtocol: core.SetTimeProtocol(number); break;
    case kSettingLoopEnable: core.SetLoopEnabled(on); break;
    case kSettingSnapOnFramesEnable: core.SetSnapOnFrames(on); break;
    case kSettingShowGrid: core.SetShowGrid(on); break;
    case kSettingShowAxis: core.SetShowAxis(on); break;
    case kSettingShowStatistics: core.SetShowStatistics(on); break;
    case kSettingDisplayMode: core.SetDisplayMode(number); break;
    case kSettingLightsEnable: core.SetLightsEnabled(on); break;
    case kSettingShadowsEnable: core.SetShadowsEnabled(on); break;
    case kSettingShadingMode: core.SetShadingMode(number); break;
    case kSettingWireframeOverlayEnable: core.SetWireframeOverlay(on); break;
    case kSettingTessellationEnable: core.SetTessellationEnabled(on); break;
    case kSettingTessellationMode: core.SetTessellationMode(number); break;
    case kSettingTessellationFactor: core.SetTessellationFactor(static_cast<float>(real)); break;
    case kSettingDeformationsEnable: core.SetDeformationsEnabled(on); break;
    case kSettingVerticalSyncEnable: core.SetVerticalSync(on); break;
    case kSettingInterfaceScale: core.SetInterfaceScale(static_cast<float>(real)); break;
    case kSettingCullingEnable: core.SetCullingEnabled(on); break;
    default: break;
  }
}

// The current value of a setting, as it is stored.
bool SettingsCurrent(const ViewerCore& core, int32_t id, uint32_t* dword, double* real) {
  // Values that the core holds are answered first. The others come from the renderer's view
  // options, so without a renderer only the core's own settings can be read.
  SceneRenderer* renderer = core.GetRenderer();
  const ViewOptions* options = renderer ? &renderer->GetViewOptions() : nullptr;
  *dword = 0;
  *real = 0.0;
  switch (id) {
    case kSettingTimeProtocol: *dword = static_cast<uint32_t>(core.GetTimeProtocol()); return true;
    case kSettingLoopEnable: *dword = core.IsLoopEnabled(); return true;
    case kSettingSnapOnFramesEnable: *dword = core.IsSnapOnFramesEnabled(); return true;
    case kSettingInterfaceScale: *real = core.GetInterfaceScale(); return true;
    case kSettingVerticalSyncEnable:
      if (!renderer) return false;
      *dword = renderer->GetStartupDesc().verticalSync;
      return true;
    default: break;
  }
  if (!options) return false;
  switch (id) {
    case kSettingShowGrid: *dword = options->ShowGrid; return true;
    case kSettingShowAxis: *dword = options->ShowAxis; return true;
    case kSettingShowStatistics: *dword = options->ShowStatistics; return true;
    case kSettingDisplayMode: *dword = static_cast<uint32_t>(options->DisplayMode); return true;
    case kSettingLightsEnable: *dword = options->LightsEnable; return true;
    case kSettingShadowsEnable: *dword = options->ShadowsEnable; return true;
    case kSettingShadingMode: *dword = static_cast<uint32_t>(options->ShadingMode); return true;
    case kSettingWireframeOverlayEnable: *dword = options->WireframeOverlayEnable; return true;
    case kSettingTessellationEnable: *dword = options->TessellationEnable; return true;
    case kSettingTessellationMode: *dword = static_cast<uint32_t>(options->TessellationMode); return true;
    case kSettingTessellationFactor: *real = options->TessellationFactor; return true;
    case kSettingDeformationsEnable: *dword = options->DeformationsEnable; return true;
    case kSettingCullingEnable: *dword = options->CullingEnable; return true;
    // An id that is in neither switch yields false, and nothing is written.
    default: return false;
  }
}

}  // namespace

// Returns false when the store cannot be opened; in that case the handlers stay as they were.
bool LoadViewerSettings(ViewerCore& core, const ViewerEventHandler& saver) {
  vistrel::platform::SettingsKey key;
  if (!key.Open(kSettingsKeyPath)) return false;
  // The setters below would otherwise write each value straight back.
  core.RemoveEventHandler(kEventSaveSetting);
  for (const SettingsEntry& entry : kSettingsEntries) {
    // A name missing from the store leaves the core's current value, so the defaults remain for
    // settings that were never saved.
    if (!key.Query(entry.name, nullptr)) continue;
    if (entry.kind == kSettingsDword) {
      SettingsApply(core, entry.id, key.ReadDword(entry.name), 0.0);
    } else {
      SettingsApply(core, entry.id, 0, key.ReadDouble(entry.name));
    }
  }
  // Installed even when no saver was present before the load. It replaces any earlier save
  // handler, since each event has a single slot.
  core.AddEventHandler(kEventSaveSetting, saver);
  return true;
}

// Returns true for an id without an entry. Returns false when the current value cannot be read,
// for example a view option with no renderer, or when the write fails.
bool SaveViewerSetting(const ViewerCore& core, int32_t id) {
  const SettingsEntry* entry = SettingsFind(id);
  if (!entry) return true;
  uint32_t dword = 0;
  double real = 0.0;
  if (!SettingsCurrent(core, id, &dword, &real)) return false;
  if (entry->kind == kSettingsDword) {
    return vistrel::platform::SettingsKey::WriteDword(kSettingsKeyPath, entry->name, dword);
  }
  return vistrel::platform::SettingsKey::WriteDouble(kSettingsKeyPath, entry->name, real);
}

// The app itself is the context, so SaveSettings can reach mCore through it.
bool ViewerApp::LoadSettings() { return LoadViewerSettings(mCore, {&ViewerApp::SaveSettings, this}); }

bool ViewerApp::SaveSettings(void* context, void* argument) {
  auto* app = static_cast<ViewerApp*>(context);
  if (!app || !argument) return false;
  int32_t id;
  // The argument must point at an int32_t, as the fired id does in the core test; memcpy reads its
  // four bytes without depending on the pointer's alignment.
  std::memcpy(&id, argument, sizeof id);
  return SaveViewerSetting(app->mCore, id);
}
