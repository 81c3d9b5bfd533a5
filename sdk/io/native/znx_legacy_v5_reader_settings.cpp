// Scene settings of a version-5 file: the camera switcher's names, the legacy light settings
// (ambient, fog, shadow planes, shared with the 6.x layout's "Version5" block), the renderer's
// default camera and the time settings with the old layout's producer cameras.

#include <cstring>

#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_legacy_settings.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The producer camera an old-layout "Camera" field names, or null ("Producer Bottom" too).
ZnxCamera* V5SettingsProducerCamera(ZnxGlobalCameraSettings* cameras, const char* name) {
  struct Entry {
    const char* name;
    ZnxCamera* camera;
  };
  // Every getter runs when the table is built, so all seven cameras are fetched before any name is
  // compared. cameras must not be null here, which ReadSettings ensures by reading no "Camera"
  // field when the scene has no camera settings.
  const Entry entries[] = {
      {"Producer Perspective", cameras->GetCameraProducerPerspective()},
      {"Producer Top", cameras->GetCameraProducerTop()},
      {"Producer Bottom", cameras->GetCameraProducerBottom()},
      {"Producer Front", cameras->GetCameraProducerFront()},
      {"Producer Back", cameras->GetCameraProducerBack()},
      {"Producer Right", cameras->GetCameraProducerRight()},
      {"Producer Left", cameras->GetCameraProducerLeft()},
  };
  for (const Entry& entry : entries) {
    // The match is exact and case-sensitive. A name that differs only in case finds no camera, so
    // its block is skipped.
    if (std::strcmp(entry.name, name) == 0) return entry.camera;
  }
  return nullptr;
}

}  // namespace

// Both the renderer's default camera and each old-layout settings camera pass through here, so the
// two are compared in the same name form.
ZnxString ZnxLegacyV5Reader::NormalizeCameraName(const char* name) {
  return MapProducerCameraName(StripTypePrefix(name));
}

void ZnxLegacyV5Reader::ReadSwitcher(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  // When there is no scene or stream, or the field is absent, nothing was opened, so nothing needs
  // closing.
  if (!scene || !stream || !stream->OpenField("Switcher")) return;
  if (stream->EnterBlock()) {
    ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    // Without a switcher, the block is still entered and left, but none of it is read.
    if (cameras && cameras->GetCameraSwitcher()) ReadCameraSwitcher(cameras->GetCameraSwitcher());
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxLegacyV5Reader::ReadLightSettings(ZnxScene* scene) { ZnxNativeReadLegacyLightSettings(mStream, scene); }

void ZnxLegacyV5Reader::ReadRendererSetting(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  ZnxGlobalCameraSettings* cameras = scene ? scene->GetGlobalCameraSettings() : nullptr;
  if (!settings || !cameras || !stream->OpenField("RendererSetting")) return;
  if (stream->EnterBlock()) {
    const bool old = IsOldLayout();
    // This is the fallback when "DefaultCamera" is absent. The old layout takes the camera
    // settings' current value and the new layout takes the global settings' value, so a missing
    // field keeps the default, only normalised.
    const ZnxString current = old ? ZnxString(cameras->GetDefaultCamera()) : settings->GetDefaultCamera();
    const ZnxString name = NormalizeCameraName(stream->ReadStringField("DefaultCamera", current.CStr()));
    // Only the new layout writes the global settings' default camera. Both layouts update the
    // camera settings.
    if (!old) settings->SetDefaultCamera(name.CStr());
    cameras->SetDefaultCamera(name.CStr());
    // A missing "DefaultViewingMode" keeps the current mode.
    cameras->SetDefaultViewingMode(stream->ReadIntField("DefaultViewingMode", cameras->GetDefaultViewingMode()));
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxLegacyV5Reader::ReadSettings(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!settings || !stream->OpenField("Settings")) return;
  if (stream->EnterBlock()) {
    ZnxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    // Producer cameras are listed only in the old layout. The new layout's block yields just the
    // time fields.
    const int32_t count = IsOldLayout() && cameras ? stream->GetFieldCount("Camera") : 0;
    for (int32_t i = 0; i < count; ++i) {
      // An occurrence that fails to open is skipped without CloseField, since nothing was opened.
      if (!stream->OpenFieldOccurrence("Camera", i)) continue;
      // A "Camera" field with no value gives an empty name, which matches no producer camera.
      const ZnxString name = NormalizeCameraName(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
      ZnxCamera* producer = V5SettingsProducerCamera(cameras, name.CStr());
      // Blocks of unmatched cameras are not entered, but CloseField still runs for every
      // occurrence that opened.
      if (producer && stream->EnterBlock()) {
        ReadCamera(producer);
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    // The time fields are read after the camera loop, inside the same block.
    ZnxNativeReadLegacyTimeFields(stream, settings);
    stream->LeaveBlock();
  }
  stream->CloseField();
}
