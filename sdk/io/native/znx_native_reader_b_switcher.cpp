// The camera switcher of a 7.x file: its camera names, from the node attribute and from the
// file-level "Switcher" block, and after the read the turn of its "Camera Index" values from
// positions in that name list into positions among the scene's cameras.

#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_scene_fixups.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

const char* SwitcherCutPrefix(const char* name) {
  const char* cut = std::strstr(name, "::");
  return cut ? cut + 2 : name;
}

}  // namespace

bool ZnxNativeReaderB::ReadCameraSwitcherAttribute(ZnxCameraSwitcher* switcher) {
  ZnxFieldStream* stream = GetStream();
  if (!switcher || !stream) return true;
  switcher->SetDefaultCameraIndex(stream->ReadIntField("CameraId", 0));
  switcher->ClearCameraNames();
  if (stream->OpenField("CameraIndexName")) {
    while (stream->GetRemainingValueCount() > 0) switcher->AddCameraName(SwitcherCutPrefix(stream->ReadString()));
    stream->CloseField();
  }
  return true;
}

void ZnxNativeReaderB::ReadSwitcherBlock(ZnxScene* scene) {
  ZnxFieldStream* stream = GetStream();
  if (!scene || !stream || !stream->OpenField("Switcher")) return;
  if (stream->HasBlock() && stream->EnterBlock()) {
    ZnxGlobalCameraSettings* settings = scene->GetGlobalCameraSettings();
    if (settings && settings->GetCameraSwitcher()) ReadCameraSwitcherAttribute(settings->GetCameraSwitcher());
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void ZnxNativeReaderB::RemapCameraSwitcherIndices(ZnxScene* scene) { ZnxNativeRemapCameraSwitcherIndices(scene); }
