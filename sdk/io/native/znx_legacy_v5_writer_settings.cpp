// Scene-wide sections of a version-5 file outside the models: the camera switcher, the gobo
// manager, the ambient, fog and shadow-plane settings, and the renderer settings with the
// producer cameras, the time settings and the time markers.

#include <string>
#include <vector>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// One candidate gobo per light: its generated name, the light's FileName value, and three draw
// flags in the order ground projection, volumetric light, front-facing volumetric light. Two
// lights share a gobo only when the path and all three flags are equal.
struct SettingsGobo {
  ZnxString mName;
  ZnxString mPath;
  bool mFlags[3] = {false, false, false};
};

// Comments go only into text output, so binary and text streams carry the same fields.
void SettingsComment(ZnxFieldStream* s, const char* text) {
  if (!s->IsBinary()) s->WriteComment(text);
}

}  // namespace

// The whole section is omitted when the scene has no cameras, and the result is true in every
// case. CameraIndexName lists the cameras' prefixed names in source-object order, so a camera's
// position in that list is its index. A null camera is skipped, which moves every later camera
// down by one.
bool ZnxLegacyV5Writer::WriteSwitcherSection(ZnxScene* scene) {
  const int32_t cameras = scene->GetSourceObjectCount<ZnxCamera>();
  if (cameras == 0) return true;
  mStream->BeginField("Switcher");
  mStream->BeginBlock();
  ZnxGlobalCameraSettings* settings = scene->GetGlobalCameraSettings();
  ZnxCameraSwitcher* switcher = settings ? settings->GetCameraSwitcher() : nullptr;
  // The switcher's model body comes first and is optional: without camera settings, a switcher or
  // its node, the block holds only the name list.
  if (ZnxNode* node = switcher ? switcher->GetNode() : nullptr) WriteModelBody(node);
  mStream->BeginField("CameraIndexName");
  for (int32_t i = 0; i < cameras; ++i)
    if (ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(i))
      mStream->WriteZnxString(camera->GetNameWithNameSpacePrefix());
  mStream->EndField();
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

// Gobos are deduplicated while the lights are scanned, then written, followed by one LightGobo
// link per light. The counter advances for every non-null light, even when its candidate is
// dropped, so the kept names are not consecutive. For paths spot, spot, other, the second light's
// candidate gobo-1 is discarded, and the names written are gobo-0 and gobo-2.
void ZnxLegacyV5Writer::WriteGoboManager(ZnxScene* scene) {
  std::vector<SettingsGobo> gobos;
  std::vector<std::pair<ZnxLight*, ZnxString>> entries;
  int32_t counter = 0;
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxLight>(); ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    if (!light) continue;
    SettingsGobo gobo;
    gobo.mName = ("gobo-" + std::to_string(counter++)).c_str();
    const ZnxProperty file = light->FindProperty("FileName");
    // A light without a FileName property keeps an empty path, so all such lights with equal flags
    // share one gobo.
    if (file.IsValid()) gobo.mPath = file.GetString();
    gobo.mFlags[0] = ZnxV5Bool(light, "DrawGroundProjection");
    gobo.mFlags[1] = ZnxV5Bool(light, "DrawVolumetricLight");
    gobo.mFlags[2] = ZnxV5Bool(light, "DrawFrontFacingVolumetricLight");
    const SettingsGobo* same = nullptr;
    // Linear scan of the gobos kept so far, stopping at the first match, so a light always takes
    // the name of the oldest equal gobo.
    for (const SettingsGobo& earlier : gobos) {
      if (earlier.mPath == gobo.mPath && earlier.mFlags[0] == gobo.mFlags[0] && earlier.mFlags[1] == gobo.mFlags[1] &&
          earlier.mFlags[2] == gobo.mFlags[2]) {
        same = &earlier;
        break;
      }
    }
    // The name is copied here. The pointer into gobos is only non-null when no push_back follows,
    // so it is never used after the vector could reallocate.
    entries.emplace_back(light, same ? same->mName : gobo.mName);
    if (!same) gobos.push_back(gobo);
  }
  mStream->BeginField("GoboManager");
  mStream->BeginBlock();
  // Gobos are written in reverse order of creation, the last added first, while the LightGobo
  // links below keep the lights' order.
  for (auto gobo = gobos.rbegin(); gobo != gobos.rend(); ++gobo) {
    mStream->BeginField("Gobo");
    mStream->BeginBlock();
    mStream->WriteIntField("Version", 250);
    mStream->WriteStringField("GoboName", gobo->mName.CStr());
    mStream->WriteStringField("GoboPath", gobo->mPath.CStr());
    mStream->BeginField("DrawComponent");
    // DrawComponent holds the three flags as 0 or 1, in the order they were read above.
    for (bool flag : gobo->mFlags) mStream->WriteInt(flag ? 1 : 0);
    mStream->EndField();
    mStream->EndBlock();
    mStream->EndField();
  }
  // Each link names the light's first node (an empty string when the light has none) and the gobo
  // chosen for it in the scan.
  for (const auto& entry : entries) {
    ZnxNode* node = entry.first->GetNode(0);
    mStream->BeginField("LightGobo");
    mStream->WriteZnxString(node ? node->GetNameWithNameSpacePrefix() : ZnxString());
    mStream->WriteZnxString(entry.second);
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
}

// The three sections are written in a fixed order: ambient, fog, then shadow planes.
void ZnxLegacyV5Writer::WriteGlobalLightSettings(ZnxScene* scene) {
  WriteAmbientRenderSettings(scene);
  WriteFogOptions(scene);
  WriteShadowPlanesSection(scene);
}

// This section is always written. Without global settings, the ambient colour is a
// default-constructed ZnxColor.
void ZnxLegacyV5Writer::WriteAmbientRenderSettings(ZnxScene* scene) {
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  const ZnxColor ambient = settings ? settings->GetAmbientColor() : ZnxColor();
  mStream->BeginField("AmbientRenderSettings");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 101);
  // All four components are written, the colour's fourth included, unlike the fog colour below.
  const double values[4] = {ambient[0], ambient[1], ambient[2], ambient[3]};
  ZnxV5WriteDoubles(mStream, "AmbientLightColor", values, 4);
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxLegacyV5Writer::WriteFogOptions(ZnxScene* scene) {
  ZnxGlobalLightSettings* light = scene->GetGlobalLightSettings();
  // Without global light settings, neither fog nor shadow planes are written.
  if (!light) return;
  mStream->BeginField("FogOptions");
  mStream->BeginBlock();
  mStream->WriteIntField("FlogEnable", light->GetFogEnable() ? 1 : 0);
  mStream->WriteIntField("FogMode", light->GetFogMode());
  mStream->WriteDoubleField("FogDensity", ZnxV5Finite(light->GetFogDensity()));
  mStream->WriteDoubleField("FogStart", ZnxV5Finite(light->GetFogStart()));
  mStream->WriteDoubleField("FogEnd", ZnxV5Finite(light->GetFogEnd()));
  const ZnxColor fog = light->GetFogColor();
  // The fog colour's fourth value is always 1.0, whatever the colour holds.
  const double values[4] = {fog[0], fog[1], fog[2], 1.0};
  ZnxV5WriteDoubles(mStream, "FogColor", values, 4);
  mStream->EndBlock();
  mStream->EndField();
}

void ZnxLegacyV5Writer::WriteShadowPlanesSection(ZnxScene* scene) {
  ZnxGlobalLightSettings* light = scene->GetGlobalLightSettings();
  // The section is skipped when the plane count is zero or negative.
  if (!light || light->GetShadowPlaneCount() <= 0) return;
  mStream->BeginField("ShadowPlanes");
  mStream->BeginBlock();
  SettingsComment(mStream, "Shadow Planes Section ");
  SettingsComment(mStream, "----------------------------------------------------");
  mStream->WriteIntField("Version", 108);
  mStream->WriteIntField("Count", light->GetShadowPlaneCount());
  // Each Plane field holds seven values: origin x, y, z, normal x, y, z, then the enable flag as 0
  // or 1.
  for (int32_t i = 0; i < light->GetShadowPlaneCount(); ++i) {
    const ZnxShadowPlane plane = light->GetShadowPlane(i);
    mStream->BeginField("Plane");
    for (int32_t k = 0; k < 3; ++k) mStream->WriteDouble(ZnxV5Finite(plane.mOrigin[k]));
    for (int32_t k = 0; k < 3; ++k) mStream->WriteDouble(ZnxV5Finite(plane.mNormal[k]));
    mStream->WriteInt(plane.mEnable ? 1 : 0);
    mStream->EndField();
  }
  mStream->WriteIntField("UseShadow", light->GetShadowEnable() ? 1 : 0);
  mStream->WriteDoubleField("ShadowIntensity", ZnxV5Finite(light->GetShadowIntensity()));
  mStream->EndBlock();
  mStream->EndField();
}

// Two sections are written. RendererSetting always appears, falling back to an empty camera name
// and viewing mode 0 when the settings objects are missing. Settings holds the producer cameras
// and the time data, each only when its settings object exists, so the Settings block can be
// empty.
void ZnxLegacyV5Writer::WriteRendererSettings(ZnxScene* scene) {
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
  mStream->BeginField("RendererSetting");
  mStream->BeginBlock();
  mStream->WriteStringField("DefaultCamera", settings ? settings->GetDefaultCamera().CStr() : "");
  mStream->WriteIntField("DefaultViewingMode", cameras ? cameras->GetDefaultViewingMode() : 0);
  mStream->EndBlock();
  mStream->EndField();

  mStream->BeginField("Settings");
  mStream->BeginBlock();
  if (cameras) {
    // The seven producer cameras in a fixed order. Each label becomes the value of its Camera
    // field.
    const std::pair<const char*, ZnxCamera*> producers[] = {
        {"Producer Perspective", cameras->GetCameraProducerPerspective()},
        {"Producer Top", cameras->GetCameraProducerTop()},
        {"Producer Front", cameras->GetCameraProducerFront()},
        {"Producer Right", cameras->GetCameraProducerRight()},
        {"Producer Left", cameras->GetCameraProducerLeft()},
        {"Producer Back", cameras->GetCameraProducerBack()},
        {"Producer Bottom", cameras->GetCameraProducerBottom()}};
    for (const auto& producer : producers) {
      ZnxCamera* camera = producer.second;
      ZnxNode* node = camera ? camera->GetNode(0) : nullptr;
      // A null producer camera is skipped. The node is looked up first but only used after this
      // check.
      if (!camera) continue;
      mStream->BeginField("Camera");
      mStream->WriteString(producer.first);
      mStream->BeginBlock();
      mStream->WriteIntField("Version", 194);
      mStream->WriteIntField("MultiLayer", 0);
      mStream->WriteIntField("MultiTake", 0);
      // Without a node, only the three header integers and the camera data are written.
      if (node) {
        // Written hidden with shading 1 as the layout keeps producer cameras; the node keeps
        // its own settings.
        WriteVisibilityAndShading(node, true);
        WriteCulling(node);
        WriteLimits(node);
        // Static properties are left out when the stream's no-definitions flag is set; animated
        // properties are written either way.
        if (!mStream->GetNoDefinitionsFlag()) WriteProperties(node);
        WriteAnimatedProperties(node);
      }
      WriteCamera(camera, true);
      mStream->EndBlock();
      mStream->EndField();
    }
  }
  if (settings) {
    // TimeMode is stored as the file's code for the mode, and FrameRate is the mode's short name.
    // When that name is null or empty, the custom frame rate is written as text instead.
    const int32_t mode = settings->GetTimeMode();
    mStream->WriteIntField("TimeMode", ZnxTime::GetStoredTimeModeCode(mode));
    const char* rate = ZnxTime::GetTimeModeShortName(mode);
    const ZnxString rateText = rate && *rate ? ZnxString(rate) : ZnxString(settings->GetCustomFrameRate());
    mStream->WriteStringField("FrameRate", rateText.CStr());
    mStream->WriteIntField("TimeFormat", settings->GetTimeProtocol());
    mStream->WriteIntField("SnapOnFrames", settings->GetSnapOnFrameMode());
    // ReferenceTimeIndex is the current marker's index into the markers written below, which
    // appear in index order.
    mStream->WriteIntField("ReferenceTimeIndex", settings->GetCurrentTimeMarker());
    for (int32_t i = 0; i < settings->GetTimeMarkerCount(); ++i) {
      const ZnxTimeMarker marker = settings->GetTimeMarker(i);
      mStream->BeginField("TimeMarker");
      mStream->WriteZnxString(marker.mName);
      mStream->BeginBlock();
      mStream->WriteTimeField("Time", marker.mTime);
      mStream->WriteIntField("Loop", marker.mLoop ? 1 : 0);
      mStream->EndBlock();
      mStream->EndField();
    }
  }
  mStream->EndBlock();
  mStream->EndField();
}
