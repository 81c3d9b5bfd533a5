// The scene settings of the 6.x layout's "Version5" block (light, fog and shadow settings, time
// settings and markers, default camera) and the "GlobalSettings" object of both layouts.

#include <cstring>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_legacy_settings.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The default stop of the timeline span when "TimeLineStopTime" is absent; the start defaults to
// zero.
constexpr int64_t kOneSecond = 46186158000LL;

// The text after the first "::", or the whole text without one.
ZnxString WithoutTypePrefix(const char* text) {
  // Only the first "::" is cut: "Marker::Start" gives "Start", "A::B::C" gives "B::C", and a null
  // text gives an empty string.
  const char* cut = text ? std::strstr(text, "::") : nullptr;
  return ZnxString(cut ? cut + 2 : (text ? text : ""));
}

// Without an "AmbientRenderSettings" field nothing changes. With the field but no block or no
// "AmbientLightColor", the colour stays all zeros and both settings are still set to it.
void ReadAmbient(ZnxFieldStream* stream, ZnxGlobalLightSettings* light, ZnxGlobalSettings* settings) {
  if (!stream->OpenField("AmbientRenderSettings")) return;
  double color[4] = {0.0, 0.0, 0.0, 0.0};
  if (stream->EnterBlock()) {
    if (stream->OpenField("AmbientLightColor")) {
      stream->ReadDoubles(color, 4);
      stream->CloseField();
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  // The legacy settings hold a colour inside 0..1; the scene's own setting takes the file's.
  const ZnxColor ambient(color[0], color[1], color[2], color[3]);
  double clamped[4];
  // Each component is clamped on its own: a file colour of (1.5, -0.2, 0.5, 1) gives the light
  // settings (1, 0, 0.5, 1), while the global settings keep (1.5, -0.2, 0.5, 1).
  for (int i = 0; i < 4; ++i) clamped[i] = color[i] < 0.0 ? 0.0 : (color[i] > 1.0 ? 1.0 : color[i]);
  light->SetAmbientColor(ZnxColor(clamped[0], clamped[1], clamped[2], clamped[3]));
  if (settings) settings->SetAmbientColor(ambient);
}

void ReadFog(ZnxFieldStream* stream, ZnxGlobalLightSettings* light) {
  if (!stream->OpenField("FogOptions")) return;
  if (stream->EnterBlock()) {
    // The field name is spelled so in the files.
    light->SetFogEnable(stream->ReadBoolField("FlogEnable", false));
    // A missing fog field falls back to the fixed default given here, not to the light's current
    // value.
    light->SetFogMode(stream->ReadIntField("FogMode", 0));
    light->SetFogDensity(stream->ReadDoubleField("FogDensity", 0.0));
    light->SetFogStart(stream->ReadDoubleField("FogStart", 0.0));
    light->SetFogEnd(stream->ReadDoubleField("FogEnd", 0.0));
    double color[4] = {0.0, 0.0, 0.0, 0.0};
    if (stream->OpenField("FogColor")) {
      stream->ReadDoubles(color, 4);
      stream->CloseField();
    }
    // Four components are read but only three are used, and alpha is always 1.
    light->SetFogColor(ZnxColor(color[0], color[1], color[2], 1.0));
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ReadShadows(ZnxFieldStream* stream, ZnxGlobalLightSettings* light) {
  if (!stream->OpenField("ShadowPlanes")) return;
  if (stream->EnterBlock()) {
    const int32_t count = stream->ReadIntField("Count", 0);
    if (count > 0) {
      // A plane needs a "Plane" field of its own, so the fields bound the count.
      const int32_t planes = stream->GetFieldCount("Plane");
      // E.g. a "Count" of 5 with three "Plane" fields reads three planes, and a "Count" of 3 with
      // five fields also reads three.
      const int32_t n = count < planes ? count : planes;
      for (int32_t i = 0; i < n; ++i) {
        if (!stream->OpenFieldOccurrence("Plane", i)) continue;
        ZnxShadowPlane plane;
        double origin[3] = {0.0, 0.0, 0.0};
        double normal[3] = {0.0, 0.0, 0.0};
        // A plane field's values are taken in order: origin, then normal, then the enable flag.
        stream->ReadDoubles(origin, 3);
        stream->ReadDoubles(normal, 3);
        plane.mEnable = stream->ReadBool();
        plane.mOrigin = ZnxVector4(origin[0], origin[1], origin[2], 0.0);
        plane.mNormal = ZnxVector4(normal[0], normal[1], normal[2], 0.0);
        light->AddShadowPlane(plane);
        stream->CloseField();
      }
      // These two are read only when "Count" is positive; with no planes the shadow enable and
      // intensity are not set here.
      light->SetShadowEnable(stream->ReadBoolField("UseShadow", false));
      light->SetShadowIntensity(stream->ReadDoubleField("ShadowIntensity", 0.0));
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
}

}  // namespace

void ZnxNativeReadLegacyLightSettings(ZnxFieldStream* stream, ZnxScene* scene) {
  ZnxGlobalLightSettings* light = scene ? scene->GetGlobalLightSettings() : nullptr;
  if (!stream || !light) return;
  // Restoring the defaults first means a block missing one of the three fields leaves that part at
  // its defaults instead of at the scene's earlier values.
  light->RestoreDefaultSettings();
  ReadAmbient(stream, light, scene->GetGlobalSettings());
  ReadFog(stream, light);
  ReadShadows(stream, light);
}

void ZnxNativeReaderA::ReadLegacyLightSettings(ZnxScene* scene) { ZnxNativeReadLegacyLightSettings(mStream, scene); }

void ZnxNativeReadLegacyTimeFields(ZnxFieldStream* stream, ZnxGlobalSettings* settings) {
  if (!stream || !settings) return;
  // A "FrameRate" of "0.0", or none at all, falls back to the stored "TimeMode" code, with the
  // current mode as the default; any other text is taken as a frame-rate name.
  const ZnxString frameRate(stream->ReadStringField("FrameRate", "0.0"));
  int32_t mode;
  if (frameRate == "0.0") {
    mode = ZnxTime::GetTimeModeFromStoredCode(stream->ReadIntField("TimeMode", settings->GetTimeMode()));
  } else {
    mode = ZnxTime::GetTimeModeFromName(frameRate.CStr());
  }
  settings->SetTimeMode(mode);
  settings->SetTimeProtocol(stream->ReadIntField("TimeFormat", settings->GetTimeProtocol()));
  settings->SetSnapOnFrameMode(stream->ReadIntField("SnapOnFrames", settings->GetSnapOnFrameMode()));
  const int64_t start = stream->ReadInt64Field("TimeLineStartTime", 0);
  const int64_t stop = stream->ReadInt64Field("TimeLineStopTime", kOneSecond);
  settings->SetTimelineDefaultTimeSpan(ZnxTimeSpan(ZnxTime(start), ZnxTime(stop)));

  // The index is read once: the markers before the last one would refuse an index past them.
  const bool hasReference = stream->GetFieldCount("ReferenceTimeIndex") > 0;
  const int32_t reference = stream->ReadIntField("ReferenceTimeIndex", 0);
  const int32_t markers = stream->GetFieldCount("TimeMarker");
  // Markers already on the settings are dropped, so the file's list replaces them instead of
  // adding to them.
  settings->RemoveAllTimeMarkers();
  for (int32_t i = 0; i < markers; ++i) {
    ZnxTimeMarker marker;
    if (!stream->OpenFieldOccurrence("TimeMarker", i)) continue;
    // A marker field with no value gives an empty name; a stored "Marker::Start" becomes "Start".
    marker.mName = WithoutTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
    // A marker without a block is not added, but its field is still closed.
    if (stream->EnterBlock()) {
      marker.mTime = stream->ReadTimeField("Time");
      // A missing "Loop" keeps the new marker's own default.
      marker.mLoop = stream->ReadIntField("Loop", marker.mLoop ? 1 : 0) != 0;
      stream->LeaveBlock();
      settings->AddTimeMarker(marker);
    }
    stream->CloseField();
  }
  // The index is applied only when the field exists and at least one marker was added.
  if (hasReference && settings->GetTimeMarkerCount() > 0) settings->SetCurrentTimeMarker(reference);
}

void ZnxNativeReaderA::ReadLegacyTimeSettings(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  // Nothing is read without a stream, settings or a "Settings" field, and the field is closed even
  // when it has no block.
  if (!stream || !settings || !stream->OpenField("Settings")) return;
  if (stream->EnterBlock()) {
    ZnxNativeReadLegacyTimeFields(stream, settings);
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxNativeReaderA::ReadLegacyRendererSettings(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!stream || !settings || !stream->OpenField("RendererSetting")) return;
  // A "RendererSetting" field without a block is closed and the settings stay unchanged.
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return;
  }
  const ZnxString current = settings->GetDefaultCamera();
  // The current default camera is the fallback, so a missing "DefaultCamera" keeps it, though it
  // still passes through the prefix cut and the legacy name lookup.
  const ZnxString stored(stream->ReadStringField("DefaultCamera", current.CStr()));
  const ZnxString name = GetLegacyCameraName(WithoutTypePrefix(stored.CStr()).CStr());
  settings->SetDefaultCamera(name.CStr());
  // The global settings and the camera settings get the same name, and the viewing mode is read
  // only when the scene has camera settings.
  ZnxGlobalCameraSettings* camera = scene->GetGlobalCameraSettings();
  if (camera) {
    camera->SetDefaultCamera(name.CStr());
    camera->SetDefaultViewingMode(stream->ReadIntField("DefaultViewingMode", camera->GetDefaultViewingMode()));
  }
  stream->LeaveBlock();
  stream->CloseField();
}

bool ZnxNativeReaderA::ReadGlobalSettingsObject(ZnxGlobalSettings* settings) {
  // Returns true even when there is nothing to read, so a missing stream or settings never fails
  // the read.
  if (!mStream || !settings) return true;
  mStream->ReadIntField("Version", 1000);  // read and not used
  // The progress moves only when one is attached and not suppressed.
  if (mProgress && !mProgressSuppressed) mProgress->Update(1.0f, settings->GetName());
  ReadPropertiesBlock(this, settings, mStream, true);
  return true;
}

bool ZnxNativeReaderB::ReadGlobalSettingsObject(ZnxGlobalSettings* settings) {
  ZnxNativeReadContext& c = *GetContext();
  if (!c.mStream || !settings) return true;
  c.mStream->ReadIntField("Version", 1000);  // read and not used
  // Unlike the reader above, this one sends no progress and reads the properties through its
  // context's stream.
  ReadObjectProperties(settings);
  return true;
}
