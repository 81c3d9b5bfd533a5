// libFuzzer target: reads arbitrary bytes as an Acclaim skeleton (ASF) and, after the first NUL
// byte, its motion (AMC), both through their readers with one IO settings object as a host
// would: the skeleton's sections, bones and hierarchy, its nodes, then the motion's frames and
// keys on them. The input's size picks the options (DOF-less bones kept, limits, where the rest
// pose goes) and the rotation filter, so each seed reaches all of them as it grows.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_amc_reader.h"
#include "sdk/formats/motion/znx_asf_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

void SetAcclaimOptions(ZnxIOSettings* settings, const char* group, size_t choice) {
  const char* names[] = {"MotionDummyNodes", "MotionLimits", "MotionBaseTInOffset", "MotionBaseRInPrerotation",
                         "MotionCreateReferenceNode"};
  for (size_t i = 0; i < 5; ++i) {
    char path[128];
    std::snprintf(path, sizeof path, "Import|AdvOptGrp|FileFormat|%s|%s", group, names[i]);
    settings->SetBoolProp(path, ((choice >> i) & 1) == 0);
  }
}

template <typename Reader>
void ReadFile(ZnxManager* manager, ZnxIOSettings* settings, ZnxScene* scene, const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return;
  ZnxStatus status;
  Reader reader(manager, 0, &status);
  reader.SetIOSettings(settings);
  if (reader.FileOpen(input.Path()) && reader.GetReadOptions(true)) reader.Read(scene);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t asfSize = split ? size_t(split - data) : size;
  static ZnxIOSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get(
      [](FuzzSceneContext& made) { settings = ZnxIOSettings::Create(made.Manager(), "IOSRoot"); });
  ZnxManager* manager = context.Manager();
  ZnxScene* scene = context.FreshScene();
  SetAcclaimOptions(settings, "Acclaim_ASF", size);
  SetAcclaimOptions(settings, "Acclaim_AMC", size / 32);
  SetRotationFilterMode(int32_t(size % 3));
  ReadFile<ZnxAsfReader>(manager, settings, scene, data, asfSize);
  if (split) ReadFile<ZnxAmcReader>(manager, settings, scene, split + 1, size - asfSize - 1);
  ResetFilterSettings();
  context.Finish();
  return 0;
}
