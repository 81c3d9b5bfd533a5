// The camera switcher of a 7.x file: its camera names, from the node attribute and from the
// file-level "Switcher" block, and after the read the turn of its "Camera Index" values from
// positions in that name list into positions among the scene's cameras.

#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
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

// Position 1..n of name list entry i-1 among the cameras, or -1.
std::vector<int32_t> SwitcherCameraMap(ZnxScene* scene, const ZnxCameraSwitcher* switcher) {
  const int32_t n = switcher->GetCameraNameCount();
  std::vector<int32_t> map(static_cast<size_t>(n) + 1, -1);
  const int32_t cameras = scene->GetSourceObjectCount<ZnxCamera>();
  std::vector<const char*> names(static_cast<size_t>(cameras), "");
  for (int32_t c = 0; c < cameras; ++c) {
    const ZnxCamera* camera = scene->GetSourceObject<ZnxCamera>(c);
    const char* name = camera->GetName();
    if (!*name && camera->GetNode(0)) name = camera->GetNode(0)->GetName();
    names[static_cast<size_t>(c)] = name;
  }
  for (int32_t i = 1; i <= n; ++i) {
    const char* wanted = switcher->GetCameraName(i - 1);
    for (int32_t c = 0; wanted && c < cameras; ++c) {
      if (std::strcmp(names[static_cast<size_t>(c)], wanted) == 0) {
        map[static_cast<size_t>(i)] = c + 1;
        break;
      }
    }
  }
  return map;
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

void ZnxNativeReaderB::RemapCameraSwitcherIndices(ZnxScene* scene) {
  ZnxGlobalCameraSettings* settings = scene ? scene->GetGlobalCameraSettings() : nullptr;
  ZnxCameraSwitcher* held = settings ? settings->GetCameraSwitcher() : nullptr;
  ZnxNode* node = held ? held->GetNode(0) : nullptr;
  ZnxCameraSwitcher* switcher = node ? node->GetCameraSwitcher() : nullptr;
  if (!switcher) return;
  const int32_t n = switcher->GetCameraNameCount();
  if (n == 0) return;
  const std::vector<int32_t> map = SwitcherCameraMap(scene, switcher);
  // Truncated toward zero: a key of 1.9 names the first camera.
  auto remapped = [&](double value, int32_t& to) {
    if (!(value >= 1.0 && value < static_cast<double>(n) + 1.0)) return false;
    const auto position = static_cast<size_t>(value);
    if (map[position] == -1) return false;
    to = map[position];
    return true;
  };
  for (int32_t s = 0, stacks = scene->GetSourceObjectCount<ZnxAnimStack>(); s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    for (int32_t l = 0, layers = stack->GetLayerCount(); l < layers; ++l) {
      ZnxAnimCurveNode* curveNode = switcher->CameraIndex.GetCurveNodeInLayer(stack->GetLayer(l), false);
      if (!curveNode) continue;
      int32_t to = 0;
      // The channel holds an int: its value is taken whole.
      const double value = curveNode->GetChannelValue(0, 0.0f);
      if (remapped(value, to)) curveNode->SetChannelValue(0, to);
      ZnxAnimCurve* curve = curveNode->GetCurveCount(0) > 0 ? curveNode->GetCurve(0) : nullptr;
      for (int32_t k = 0, keys = curve ? curve->KeyGetCount() : 0; k < keys; ++k) {
        if (remapped(curve->KeyGetValue(k), to)) curve->KeySetValue(k, static_cast<float>(to));
      }
    }
  }
}
